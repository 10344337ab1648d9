#!/usr/bin/env bash
# Makes the two artefacts a user downloads from the built Velmora.exe of each architecture:
#   OUTDIR/Velmora-VERSION-portable.zip   Velmora.exe (x86-64), Velmora-32bit.exe, README.txt,
#                                          LICENSE.txt
#   OUTDIR/Velmora-VERSION-setup.exe      the NSIS installer, which installs the build that
#                                          matches the Windows it runs on, README and LICENSE
# Usage: packaging/build-package.sh VERSION OUTDIR [--exe64=Velmora.exe] [--exe32=Velmora.exe]
#                                   [--icon=installer.ico] [--amd64-installer]
# A release passes both builds (tools/package.sh); a test tree may pass only the one it has.
# --amd64-installer also makes OUTDIR/Velmora-VERSION-setup-amd64.exe: the same installer as a
# 64-bit program, which the x86-64 build's tests run where no 32-bit program can.
#
# The same inputs and the same SOURCE_DATE_EPOCH give the same bytes: file times come from
# SOURCE_DATE_EPOCH (default: the time of the last commit), the zip carries no extra fields,
# and the installer stores no file times at all.
set -euo pipefail

usage() {
    echo "usage: $0 VERSION OUTDIR [--exe64=Velmora.exe] [--exe32=Velmora.exe] [--icon=installer.ico]" \
        "[--amd64-installer]" >&2
    exit 64
}
[ $# -ge 2 ] || usage
version="$1"
outdir="$2"
shift 2
exe64=""
exe32=""
amd64=0
icon_define=()
for arg in "$@"; do
    case "$arg" in
    --exe64=*) exe64="${arg#--exe64=}" ;;
    --exe32=*) exe32="${arg#--exe32=}" ;;
    --amd64-installer) amd64=1 ;;
    --icon=*)
        icon="${arg#--icon=}"
        [ -f "$icon" ] || { echo "package: no icon $icon" >&2; exit 1; }
        icon_define=("-DICON=$(cd "$(dirname "$icon")" && pwd)/$(basename "$icon")")
        ;;
    *) usage ;;
    esac
done
[ -n "$exe64$exe32" ] || { echo "package: name at least one Velmora.exe (--exe64, --exe32)" >&2; exit 64; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in makensis zip; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing; run tools/setup.sh" >&2; exit 1; }
done
for exe in "$exe64" "$exe32"; do
    [ -z "$exe" ] || [ -f "$exe" ] || { echo "package: no $exe; build its preset first" >&2; exit 1; }
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 315619200)"
fi

mkdir -p "$outdir"
outdir="$(cd "$outdir" && pwd)"
stage="$outdir/stage"
rm -rf "$stage"
mkdir -p "$stage"

# The names tell a user which to run without a README: the plain one is for the 64-bit Windows
# nearly everyone has, the other says what it is for.
files=()
defines=()
if [ -n "$exe64" ]; then
    cp "$exe64" "$stage/Velmora.exe"
    files+=(Velmora.exe)
    defines+=(-DEXE64)
fi
if [ -n "$exe32" ]; then
    cp "$exe32" "$stage/Velmora-32bit.exe"
    files+=(Velmora-32bit.exe)
    defines+=(-DEXE32)
fi
# Notepad on older Windows shows LF-only text as one long line. Lines starting with "#:" are
# notes to ourselves in the source and never reach a user.
grep -v '^#:' "$here/README.txt" | sed 's/$/\r/' >"$stage/README.txt"
sed 's/$/\r/' "$here/../LICENSE" >"$stage/LICENSE.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip_name="Velmora-$version-portable.zip"
setup_name="Velmora-$version-setup.exe"
amd64_name="Velmora-$version-setup-amd64.exe"
rm -f "$outdir/$zip_name.tmp" "$outdir/$setup_name.tmp" "$outdir/$amd64_name.tmp"
trap 'rm -f "$outdir/$zip_name.tmp" "$outdir/$setup_name.tmp" "$outdir/$amd64_name.tmp"' EXIT

# zip stores local time: UTC keeps the bytes the same wherever the package is made.
(cd "$stage" && TZ=UTC zip -q -X -D -9 "$outdir/$zip_name.tmp" "${files[@]}" README.txt LICENSE.txt)

installer() {
    makensis -V2 -INPUTCHARSET UTF8 \
        "-DVERSION=$version" "-DSTAGE=$stage" "-DOUTFILE=$1" "${defines[@]}" "${icon_define[@]}" "${@:2}" \
        "$here/Velmora.nsi" >"$outdir/makensis.log" 2>&1 || {
        cat "$outdir/makensis.log" >&2
        exit 1
    }
}
installer "$outdir/$setup_name.tmp"
[ $amd64 = 0 ] || installer "$outdir/$amd64_name.tmp" -DAMD64

mv -f "$outdir/$zip_name.tmp" "$outdir/$zip_name"
mv -f "$outdir/$setup_name.tmp" "$outdir/$setup_name"
[ $amd64 = 0 ] || mv -f "$outdir/$amd64_name.tmp" "$outdir/$amd64_name"
