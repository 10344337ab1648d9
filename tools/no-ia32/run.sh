#!/usr/bin/env bash
# Runs a command as on a kernel that runs no 32-bit x86 program (see no-ia32.c), for proving
# that the test command still proves the x86-64 Velmora.exe there:
#
#   tools/no-ia32/run.sh tools/test.sh
#
# The filter binary is built into the cache once per source, under a name of its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CACHE="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}"
mkdir -p "$CACHE"
bin="$CACHE/no-ia32-$(md5sum <"$here/no-ia32.c" | cut -c1-8)"
if [ ! -x "$bin" ]; then
    tmp="$(mktemp "$bin.XXXXXX")"
    gcc -std=c11 -O2 -Wall -Wextra -Werror "$here/no-ia32.c" -o "$tmp"
    mv "$tmp" "$bin"
fi
exec "$bin" "$@"
