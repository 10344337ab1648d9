#!/usr/bin/env bash
# Makes what a Windows user downloads, from the win32 build of this checkout:
#   build/package/Velmora-<version>-portable.zip
#   build/package/Velmora-<version>-setup.exe
# It sets up what is missing (tools/setup.sh, quiet when all is there), configures the win32
# preset if needed, and builds Velmora.exe before packaging it.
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
[ -f build/win32/CMakeCache.txt ] || quietly cmake --preset win32
quietly cmake --build --preset win32 --target Velmora

# The version the build stamped into Velmora.exe's version block, so the names match it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)"
[ -n "$version" ] || { echo "package: no project version in build/win32/CMakeCache.txt" >&2; exit 1; }

icon=()
[ -f build/win32/resources/padlock.ico ] && icon=(build/win32/resources/padlock.ico)
packaging/build-package.sh "$version" build/win32/src/app/Velmora.exe build/package "${icon[@]}"
rm -rf build/package/stage build/package/makensis.log
echo "build/package/Velmora-$version-portable.zip"
echo "build/package/Velmora-$version-setup.exe"
