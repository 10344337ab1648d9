#!/usr/bin/env bash
# Argon2id through every block code libsodium can choose at run time, on processors that have
# and lack AVX: the same libsodium recipe as the Windows build (tools/setup.sh), built for i686
# Linux, run natively and under qemu-i386 as older processors. Each run must choose the code its
# processor calls for, pass the reference vectors, and give the same hash at Velmora's cost.
#
# Usage: tools/sodium-paths.sh        (a CTest test of the host preset; quiet on success)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}"
eval "$(grep '^SODIUM_CFLAGS=' "$repo/tools/setup.sh")"
SODIUM_PATCH="$repo/tools/libsodium-argon2-memory.patch"
RECIPE="$SODIUM_CFLAGS patch=$(md5sum <"$SODIUM_PATCH" | cut -c1-32)"
PREFIX="$CACHE/libsodium-i686-linux-gnu"
mkdir -p "$CACHE"
# Several clones may run this at once against one cache: the library is built under a lock, in
# a folder of its own, and put in place by one rename; the program and its outputs are this
# run's own.
work="$(mktemp -d "$CACHE/sodium-paths.XXXXXX")"
trap 'rm -rf "$work"' EXIT
LOG="$work/log"
: >"$LOG"
fail() {
    echo "sodium-paths: FAILED: $*" >&2
    tail -n 30 "$LOG" >&2 || true
    exit 1
}
for tool in i686-linux-gnu-gcc qemu-i386; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run tools/setup.sh"
done

library_ready() { [ "$(cat "$PREFIX/.velmora-recipe" 2>/dev/null)" = "$RECIPE" ] && [ -f "$PREFIX/lib/libsodium.a" ]; }
exec {lockfd}>"$PREFIX.lock"
flock -w 1800 "$lockfd" || fail "another run holds $PREFIX.lock"
if ! library_ready; then
    src="$work/src"
    rm -rf "$PREFIX"
    mkdir -p "$src/shim"
    # configure looks for _xgetbv in <intrin.h>, which MinGW has and glibc does not; MinGW's
    # includes GCC's <x86intrin.h>, and so does this one, so that the processor detection
    # compiled here is the one compiled into the Windows build.
    echo '#include <x86intrin.h>' >"$src/shim/intrin.h"
    # set -e does not reach into a subshell whose status is tested, hence the chain.
    (
        cd "$src" && apt-get source --download-only libsodium &&
            dpkg-source -x --no-check ./*.dsc tree && cd tree && patch -p1 <"$SODIUM_PATCH" &&
            ./autogen.sh -s &&
            ./configure --build=x86_64-linux-gnu --host=i686-linux-gnu --disable-shared --enable-static \
                --enable-minimal --prefix="$PREFIX" CC=i686-linux-gnu-gcc CFLAGS="$SODIUM_CFLAGS" \
                CPPFLAGS="-I$src/shim" &&
            grep -q -- '-DHAVE__XGETBV=1' src/libsodium/Makefile && make -j"$(nproc)" &&
            make install DESTDIR="$src/staged"
    ) >>"$LOG" 2>&1 || fail "building libsodium for i686-linux-gnu"
    echo "$RECIPE" >"$src/staged$PREFIX/.velmora-recipe"
    mv "$src/staged$PREFIX" "$PREFIX"
    rm -rf "$src"
fi
exec {lockfd}>&-

exe="$work/ArgonPaths"
i686-linux-gnu-gcc -std=c11 -O2 -Wall -Wextra -Werror -static -I"$PREFIX/include" \
    "$repo/tests/sodium/ArgonPaths.c" "$PREFIX/lib/libsodium.a" -o "$exe" >>"$LOG" 2>&1 ||
    fail "compiling ArgonPaths.c"

flags="$(grep -m1 '^flags' /proc/cpuinfo)"
native=ref
for f in ssse3 avx2 avx512f; do
    [[ " $flags " == *" $f "* ]] && native=$f
done
# processor (qemu's model, or this machine's own) and the block code it must get
pids=()
runs=("native $native" "Haswell avx2" "SandyBridge ssse3" "Penryn ssse3" "pentium3 ref")
# A kernel that runs no 32-bit programs leaves only qemu's processors; this one's own code
# (AVX-512F, where it has it: qemu has none) is then unproven here, and the test says so.
source "$repo/tools/ia32.sh"
if ! kernel_runs_32bit; then
    echo "sodium-paths: native ($native) NOT RUN: $(ia32_refused_reason)"
    runs=("${runs[@]:1}")
fi
# Each run is a process of its own; under qemu a run takes tens of seconds, so they run at once.
for run in "${runs[@]}"; do
    read -r cpu want <<<"$run"
    emulate=(qemu-i386 -cpu "$cpu")
    [ "$cpu" = native ] && emulate=()
    "${emulate[@]}" "$exe" >"$work/ArgonPaths.$cpu" 2>>"$LOG" &
    pids+=($!)
done
stored=""
for i in "${!runs[@]}"; do
    read -r cpu want <<<"${runs[$i]}"
    wait "${pids[$i]}" || fail "$cpu: the reference vectors"
    out="$(cat "$work/ArgonPaths.$cpu")"
    echo "$cpu: $out" >>"$LOG"
    [ "${out%% *}" = "path=$want" ] || fail "$cpu: chose ${out%% *}, not $want"
    [ -z "$stored" ] || [ "${out#* }" = "$stored" ] || fail "$cpu: another hash at the stored cost"
    stored="${out#* }"
done
