#!/usr/bin/env bash
# Runs one Windows program under Wine, the way CTest runs a test: in a private X display and a
# private copy of the build tree's prefix, with a bound on its running time. Whatever
# happens (pass, fail, hang, Ctrl+C) it ends exactly what it started and removes the copy.
# The exit code is the program's; 124 means it was ended for running too long.
#
# Usage: tools/wine/run-test.sh <program.exe> [arguments...]
#
# Environment:
#   VELMORA_BUILD_DIR     the win32 build tree (default: build/win32 of this checkout)
#   VELMORA_WINE          8 (default: this machine's Wine) or 10 (the Debian 13 root's)
#   VELMORA_WINEARCH      win32 (default: a 32-bit prefix) or win64 (the x86-64 build's)
#   VELMORA_TEST_NAME     names the screenshot folder (default: the program's base name)
#   VELMORA_TIMEOUT       seconds the program may run (default: 120)
#   VELMORA_KEEP_PREFIX   1 keeps the test's prefix under <build>/wine/runs/ for a post-mortem
# The program sees:
#   VELMORA_SCREENSHOT_DIR  <build>/screenshots/<test>/, emptied before the run
#   VELMORA_RUNS_32BIT      1 where this machine runs 32-bit programs, 0 where it runs none
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 1 ]; then
    echo "usage: ${0##*/} <program.exe> [arguments...]" >&2
    exit 2
fi
exe="$1"
shift
if [ ! -f "$exe" ]; then
    say "no such program: $exe"
    exit 2
fi
name="${VELMORA_TEST_NAME:-$(basename "$exe" .exe)}"
limit="${VELMORA_TIMEOUT:-120}"

APP_PID=""
RUN_DIR=""

cleanup() {
    trap - EXIT INT TERM HUP
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill -TERM "$APP_PID" 2>/dev/null || true
    fi
    stop_wine
    if [ -n "$APP_PID" ]; then
        wait "$APP_PID" 2>/dev/null || true
    fi
    stop_xvfb
    if [ -n "$RUN_DIR" ]; then
        if [ "${VELMORA_KEEP_PREFIX:-0}" = 1 ]; then
            say "kept $RUN_DIR"
        else
            rm -rf "$RUN_DIR"
        fi
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

prepare_template || exit 1

mkdir -p "$WINE_DIR/runs"
RUN_DIR="$(mktemp -d "$WINE_DIR/runs/$name.XXXXXX")"
XVFB_LOG="$RUN_DIR/xvfb.log"
copy_template "$RUN_DIR/prefix" || exit 1
wine_env "$RUN_DIR/prefix"
OWNED_PREFIX="$WINEPREFIX"
# Every process of this run inherits the mark, so a check can tell them from everyone else's.
export VELMORA_RUN_DIR="$RUN_DIR"

shots="$VELMORA_BUILD_DIR/screenshots/$name"
rm -rf "$shots"
mkdir -p "$shots"
export VELMORA_SCREENSHOT_DIR="$shots"
VELMORA_RUNS_32BIT=0
kernel_runs_32bit && VELMORA_RUNS_32BIT=1
export VELMORA_RUNS_32BIT

start_xvfb || exit 1

"${IN_WINE[@]}" "$WINE_LOADER" "$exe" "$@" </dev/null &
APP_PID=$!
deadline=$((SECONDS + limit))
while kill -0 "$APP_PID" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
        say "$name did not end within ${limit}s; ending it"
        exit 124
    fi
    sleep 0.1
done
wait "$APP_PID"
rc=$?
APP_PID=""
exit $rc
