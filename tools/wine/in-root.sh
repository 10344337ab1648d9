#!/usr/bin/env bash
# Runs one command inside the Debian 13 root that tools/setup-wine10.sh makes (Wine 10, Xvfb),
# with this machine's /proc, /dev and /tmp, the work tree and the build tree bound at the same
# paths as outside, so that a path means the same file on both sides.
#
# The mounts live in a mount namespace of the command's own: they are gone when its last
# process ends (a wineserver that lingers keeps them until it goes), whether the command
# passed, failed or was killed, and the machine never sees them. The command keeps this
# script's process id (every step execs the next), so a caller ends it by PID as it would a
# program run outside.
#
# Usage: tools/wine/in-root.sh <command> [arguments...]
# Environment: VELMORA_CACHE and VELMORA_BUILD_DIR as for tools/setup.sh and run-test.sh.
set -euo pipefail

root="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}/trixie-root"
if [ ! -f "$root/.velmora-root" ]; then
    echo "in-root.sh: no Wine 10 root at $root; run tools/setup.sh" >&2
    exit 2
fi

if [ "$(id -u)" != 0 ]; then
    echo "in-root.sh: mounting and chroot need root (as tools/setup.sh does)" >&2
    exit 2
fi
if [ "${_VELMORA_IN_NAMESPACE:-}" != "$root" ]; then
    _VELMORA_IN_NAMESPACE="$root" exec unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$@"
fi
unset _VELMORA_IN_NAMESPACE

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Binds a folder of this machine at its own path in the root, unless the root already sees it
# there through an earlier bind (the build tree inside the work tree, a clone under /tmp).
bind() {
    local path="$1"
    [ -d "$path" ] || return 0
    if [ -e "$root$path" ] && [ "$(stat -c %d:%i "$path")" = "$(stat -c %d:%i "$root$path")" ]; then
        return 0
    fi
    mkdir -p "$root$path"
    mount --rbind "$path" "$root$path"
}

mount --rbind /proc "$root/proc"
mount --rbind /dev "$root/dev"
bind /tmp
[ -z "${TMPDIR:-}" ] || bind "$TMPDIR"
bind "$repo"
[ -z "${VELMORA_BUILD_DIR:-}" ] || bind "$VELMORA_BUILD_DIR"
# chroot starts in /; the command starts where its caller was, as it would outside.
exec chroot "$root" sh -c 'cd "$1" 2>/dev/null || cd /; shift; exec "$@"' sh "$PWD" "$@"
