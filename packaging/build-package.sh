#!/usr/bin/env bash
# Makes the two artefacts a user downloads from one built Velmora.exe:
#   OUTDIR/Velmora-VERSION-portable.zip   Velmora.exe, README.txt, LICENSE.txt
#   OUTDIR/Velmora-VERSION-setup.exe      the NSIS installer of the same three files
# Usage: packaging/build-package.sh VERSION path/to/Velmora.exe OUTDIR [installer.ico]
#
# The same inputs and the same SOURCE_DATE_EPOCH give the same bytes: file times come from
# SOURCE_DATE_EPOCH (default: the time of the last commit), the zip carries no extra fields,
# and the installer stores no file times at all.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 VERSION path/to/Velmora.exe OUTDIR [installer.ico]" >&2
    exit 64
fi
version="$1"
exe="$2"
outdir="$3"
icon_define=()
if [ $# -eq 4 ]; then
    [ -f "$4" ] || { echo "package: no icon $4" >&2; exit 1; }
    icon_define=("-DICON=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")")
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in makensis zip; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing; run tools/setup.sh" >&2; exit 1; }
done
[ -f "$exe" ] || { echo "package: no $exe; build the win32 preset first" >&2; exit 1; }

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 315619200)"
fi

mkdir -p "$outdir"
outdir="$(cd "$outdir" && pwd)"
stage="$outdir/stage"
rm -rf "$stage"
mkdir -p "$stage"

cp "$exe" "$stage/Velmora.exe"
# Notepad on older Windows shows LF-only text as one long line. Lines starting with "#:" are
# notes to ourselves in the source and never reach a user.
grep -v '^#:' "$here/README.txt" | sed 's/$/\r/' >"$stage/README.txt"
sed 's/$/\r/' "$here/../LICENSE" >"$stage/LICENSE.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip_name="Velmora-$version-portable.zip"
setup_name="Velmora-$version-setup.exe"
rm -f "$outdir/$zip_name.tmp" "$outdir/$setup_name.tmp"
trap 'rm -f "$outdir/$zip_name.tmp" "$outdir/$setup_name.tmp"' EXIT

# zip stores local time: UTC keeps the bytes the same wherever the package is made.
(cd "$stage" && TZ=UTC zip -q -X -D -9 "$outdir/$zip_name.tmp" Velmora.exe README.txt LICENSE.txt)

makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DSTAGE=$stage" "-DOUTFILE=$outdir/$setup_name.tmp" "${icon_define[@]}" \
    "$here/Velmora.nsi" >"$outdir/makensis.log" 2>&1 || {
    cat "$outdir/makensis.log" >&2
    exit 1
}

mv -f "$outdir/$zip_name.tmp" "$outdir/$zip_name"
mv -f "$outdir/$setup_name.tmp" "$outdir/$setup_name"
