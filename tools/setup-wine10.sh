#!/usr/bin/env bash
# Makes the second Wine the tests run on: a Debian 13 (trixie) root with Wine 10 (both halves) and
# Xvfb, in the cache outside the work tree. tools/wine/in-root.sh runs a command inside it.
# Called by tools/setup.sh. Idempotent: once the root is made and its recipe matches, a run
# costs a fraction of a second. Quiet on success.
#
# The root is built beside its final place and moved there only when apt inside it has
# finished, so an interrupted set-up leaves nothing that looks ready. Mounts are made only in a
# private mount namespace that ends with the command, so none is ever seen on the machine and
# a removal of the cache can never reach through one into /proc, /dev or the work tree.
set -euo pipefail

CACHE="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}"
ROOT="$CACHE/trixie-root"
MIRROR="${VELMORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
# What the harness runs inside the root: Wine with its 32-bit part and its own fonts (the
# template prefix copies them), and an X server. Bump the recipe when this list changes.
ROOT_PACKAGES=(wine wine32:i386 fonts-wine xvfb)
RECIPE="trixie minbase; ${ROOT_PACKAGES[*]}"
# Wine's 64-bit half, for the x86-64 build's tests, is a layer over that root, installed in
# place with a stamp of its own: a checkout of before the layer still finds the root its recipe
# names instead of making it again, and two checkouts never take turns rebuilding it.
LAYER_PACKAGES=(wine64)
LAYER_RECIPE="${LAYER_PACKAGES[*]}"
LOG="$CACHE/setup-wine10.log"

ready() { [ "$(cat "$ROOT/.velmora-root" 2>/dev/null)" = "$RECIPE" ]; }
layer_ready() { [ "$(cat "$ROOT/.velmora-root-layer" 2>/dev/null)" = "$LAYER_RECIPE" ]; }
ready && layer_ready && exit 0

mkdir -p "$CACHE"
: >"$LOG"
fail() {
    echo "setup-wine10: FAILED: $*" >&2
    echo "setup-wine10: last lines of $LOG:" >&2
    tail -n 40 "$LOG" >&2 || true
    exit 1
}
run() { "$@" >>"$LOG" 2>&1 || fail "$*"; }

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# One set-up at a time; a second one waits and then finds the root ready.
exec {lockfd}>"$CACHE/trixie-root.lock"
flock -w 900 "$lockfd" || fail "another set-up holds $CACHE/trixie-root.lock"
ready && layer_ready && exit 0

# Runs a shell script as root inside the root, with a /proc and a /dev for apt and the
# maintainer scripts, and no services started.
in_root() {
    local root="$1"
    shift
    run $SUDO unshare --mount --propagation private sh -euc '
        root="$1"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        printf "#!/bin/sh\nexit 101\n" >"$root/usr/sbin/policy-rc.d"
        chmod +x "$root/usr/sbin/policy-rc.d"
        exec chroot "$root" sh -euc "$2"
    ' sh "$root" "$*"
}

if ! ready; then

if ! command -v debootstrap >/dev/null; then
    run $SUDO apt-get update
    run env DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends debootstrap
fi

    new="$ROOT.new"
    $SUDO rm -rf --one-file-system "$new" "$ROOT"
    run $SUDO debootstrap --variant=minbase --arch=amd64 trixie "$new" "$MIRROR"
    in_root "$new" "
        dpkg --add-architecture i386
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${ROOT_PACKAGES[*]}
        apt-get clean
        rm -rf /var/lib/apt/lists/*"
    run $SUDO sh -c 'echo "$1" >"$2/.velmora-root"' sh "$RECIPE" "$new"
    run $SUDO mv "$new" "$ROOT"
fi

if ! layer_ready; then
    # Only adds files beside the ones tests may be using: Wine's 64-bit loader, server and DLLs.
    in_root "$ROOT" "
        dpkg --configure -a
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${LAYER_PACKAGES[*]}
        apt-get clean
        rm -rf /var/lib/apt/lists/*"
    run $SUDO sh -c 'echo "$1" >"$2/.velmora-root-layer"' sh "$LAYER_RECIPE" "$ROOT"
fi
