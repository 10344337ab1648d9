#!/usr/bin/env bash
# Sets up, builds and runs Velmora.exe under Wine, in a prefix under the build tree: the x86-64
# Velmora.exe in a 64-bit prefix, which runs on every x86-64 kernel, or with --32bit the 32-bit
# one in a 32-bit prefix, which needs a kernel that runs 32-bit programs.
#
# With a DISPLAY, Velmora runs on it (inside Wine's virtual desktop window) until it is closed;
# the prefix build/<build>/wine/run keeps its settings from one run to the next.
# Without one, it runs on a private X display just long enough to save a screenshot of the
# main window under build/<build>/screenshots/run/, says where, ends what it started, and prints
# how to use Velmora by hand on a virtual display seen through VNC.
# VELMORA_WINE=10 runs it on Wine 10 in the Debian 13 root instead of this machine's Wine 8.
#
# Usage: tools/run.sh [--32bit]
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1

arch=win64
for arg in "$@"; do
    case "$arg" in
    --32bit) arch=win32 ;;
    *)
        echo "usage: ${0##*/} [--32bit]" >&2
        exit 2
        ;;
    esac
done
export VELMORA_WINEARCH="$arch"

bash tools/setup.sh || exit 1
cmake --preset "$arch" >/dev/null || exit 1
# Only what runs here: Velmora.exe, and the small program that takes its picture. The tests are
# tools/test.sh's to build.
cmake --build --preset "$arch" --target Velmora velmora_e2e_snapshot || exit 1

export VELMORA_BUILD_DIR="$repo/build/$arch"
app="$VELMORA_BUILD_DIR/src/app/Velmora.exe"
if [ ! -f "$app" ]; then
    echo "run: $app was not built" >&2
    exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
    VELMORA_TEST_NAME=run VELMORA_TIMEOUT=120 bash tools/wine/run-test.sh \
        "$VELMORA_BUILD_DIR/tests/e2e/velmora_e2e_snapshot.exe" --app="$app" --name=main-window
    rc=$?
    shot="$VELMORA_BUILD_DIR/screenshots/run/main-window.png"
    if [ $rc = 0 ] && [ -f "$shot" ]; then
        echo "run: no DISPLAY, so Velmora ran on a private one; its main window is in $shot"
        cat <<'EOF'
run: to use Velmora by hand here, give it a virtual display and look at it over VNC:
       apt-get install x11vnc                              # once
       Xvfb :7 -screen 0 1024x768x24 &
       x11vnc -display :7 -localhost -forever -quiet &     # only this machine may connect
       DISPLAY=:7 tools/run.sh                             # until Velmora's window is closed
     and connect a VNC viewer to localhost:5900 (from another machine, through
     ssh -L 5900:localhost:5900 to this one). Without a viewer, xdotool presses keys and clicks
     there, and ImageMagick shows what came of it:
       DISPLAY=:7 xdotool key ctrl+space                   # locks the window in front
       DISPLAY=:7 import -window root screen.png           # the whole display, as a picture
EOF
    else
        echo "run: could not take a screenshot of Velmora's main window (exit code $rc)" >&2
        [ $rc != 0 ] || rc=1
    fi
    exit $rc
fi

source tools/wine/common.sh
trap 'stop_wine' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

prepare_template || exit 1
prefix="$WINE_DIR/run"
if [ ! -f "$prefix/.velmora-template" ] || ! cmp -s "$prefix/.velmora-template" "$TEMPLATE/.velmora-template"; then
    copy_template "$prefix" || exit 1
fi
wine_env "$prefix"
OWNED_PREFIX="$prefix"
echo "run: Velmora on $DISPLAY under $(wine_version), prefix $prefix; close its main window to end"
"${IN_WINE[@]}" "$WINE_LOADER" "$app"
