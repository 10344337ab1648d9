#!/usr/bin/env bash
# Makes what a Windows user downloads, from the win64 and win32 builds of this checkout:
#   build/package/Velmora-<version>-portable.zip   both builds: Velmora.exe and Velmora-32bit.exe
#   build/package/Velmora-<version>-setup.exe      one installer that installs the matching one
# It sets up what is missing (tools/setup.sh, quiet when all is there), configures each preset
# if needed, and builds both Velmora.exe before packaging them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

quietly() {
    local log
    log="$(mktemp)"
    "$@" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; echo "package: FAILED: $*" >&2; exit 1; }
    rm -f "$log"
}

tools/setup.sh
for preset in win64 win32; do
    [ -f "build/$preset/CMakeCache.txt" ] || quietly cmake --preset "$preset"
    quietly cmake --build --preset "$preset" --target Velmora
done

# The version the build stamped into Velmora.exe's version block, so the names match it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)"
[ -n "$version" ] || { echo "package: no project version in build/win64/CMakeCache.txt" >&2; exit 1; }

icon=()
[ -f build/win64/resources/padlock.ico ] && icon=(--icon=build/win64/resources/padlock.ico)
packaging/build-package.sh "$version" build/package --exe64=build/win64/src/app/Velmora.exe \
    --exe32=build/win32/src/app/Velmora.exe "${icon[@]}"
rm -rf build/package/stage build/package/makensis.log
echo "build/package/Velmora-$version-portable.zip"
echo "build/package/Velmora-$version-setup.exe"
