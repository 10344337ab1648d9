#!/usr/bin/env bash
# Installs everything Velmora's build and tests need on a Debian 12 machine.
# Idempotent: a second run only checks and costs seconds. Quiet on success.
set -euo pipefail

CACHE="${VELMORA_CACHE:-${HOME:-/root}/.cache/velmora}"
# How the Windows libsodium is configured; a cache built another way is built again. Velmora
# needs only Argon2id and the helpers around it: the minimal build, each function in a section of
# its own so that the linker keeps what is called. -mxsave gives configure the _xgetbv it looks
# for: without it the processor's enabled register state is never read, and the runtime choice of
# Argon2's block code never goes past SSSE3 although the AVX2 and AVX-512F code is compiled in.
# The xgetbv is only reached where cpuid reports OSXSAVE, so older processors are unaffected.
SODIUM_CFLAGS="-O2 -mxsave -ffunction-sections -fdata-sections"
# One change to the source, for Windows only: Argon2's memory comes in with one call, as it
# does on Linux, instead of a page fault at a time (the patch says why).
SODIUM_PATCH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/libsodium-argon2-memory.patch"
SODIUM_RECIPE="--enable-minimal CFLAGS=$SODIUM_CFLAGS patch=$(md5sum <"$SODIUM_PATCH" | cut -c1-32)"
# One build per Windows architecture and recipe, side by side: trees of another recipe (an older
# checkout) keep theirs. cmake/Dependencies.cmake computes the same names.
SODIUM_HOSTS=(i686-w64-mingw32 x86_64-w64-mingw32)
sodium_prefix() { echo "$CACHE/libsodium-$1-$(printf '%s' "$SODIUM_RECIPE" | md5sum | cut -c1-8)"; }
sodium_ready() {
    local prefix
    prefix="$(sodium_prefix "$1")"
    [ -f "$prefix/lib/libsodium.a" ] && [ "$(cat "$prefix/.velmora-recipe" 2>/dev/null)" = "$SODIUM_RECIPE" ]
}
LOG="$CACHE/setup.log"
mkdir -p "$CACHE"
# Two set-ups at once (two checkouts testing side by side) would share apt's lock and the cache.
exec {setup_lock}>"$CACHE/setup.lock"
flock -w 1800 "$setup_lock" || { echo "setup: another set-up holds $CACHE/setup.lock" >&2; exit 1; }
: >"$LOG"

fail() {
    echo "setup: FAILED: $*" >&2
    echo "setup: last lines of $LOG:" >&2
    tail -n 40 "$LOG" >&2 || true
    exit 1
}

run() { "$@" >>"$LOG" 2>&1 || fail "$*"; }

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
    cmake ninja-build g++ clang-format pkg-config
    gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine32 wine64 fonts-wine xvfb x11-utils xdotool imagemagick
    libgtest-dev libgmock-dev googletest libsodium-dev libbenchmark-dev
    dpkg-dev patch autoconf automake libtool make python3
    nsis zip
    qemu-user gcc-i686-linux-gnu libc6-dev-i386-cross
)

missing=()
for p in "${PACKAGES[@]}"; do
    arch_p="$p"
    [ "$p" = wine32 ] && arch_p="wine32:i386"
    dpkg-query -W -f='${Status}' "$arch_p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

need_src=0
for host in "${SODIUM_HOSTS[@]}"; do
    sodium_ready "$host" || need_src=1
done

if [ ${#missing[@]} -gt 0 ] || [ $need_src = 1 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        run $SUDO dpkg --add-architecture i386
    fi
    # `apt-get source` needs a deb-src entry for the same suites as the binaries.
    if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        run $SUDO tee /etc/apt/sources.list.d/velmora-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    fi
    run $SUDO apt-get update
    if [ ${#missing[@]} -gt 0 ]; then
        run env DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
    fi
fi

# libsodium for each Windows build, from Debian's own source package, with the same recipe.
# Each build takes a lock of its own and works in a folder of its own, and the finished build
# takes its place in one rename: a set-up that reads the cache beside it never sees half of one.
build_sodium() {
    local host="$1" prefix lockfd src
    prefix="$(sodium_prefix "$host")"
    exec {lockfd}>"$prefix.lock"
    flock -w 1800 "$lockfd" || fail "another build holds $prefix.lock"
    if ! sodium_ready "$host"; then
        src="$(mktemp -d "$prefix.src.XXXXXX")"
        rm -rf "$prefix"
        (cd "$src" && apt-get source --download-only libsodium >>"$LOG" 2>&1) || fail "apt-get source libsodium"
        (cd "$src" && dpkg-source -x --no-check ./*.dsc tree >>"$LOG" 2>&1) || fail "unpacking libsodium"
        patch -d "$src/tree" -p1 <"$SODIUM_PATCH" >>"$LOG" 2>&1 || fail "patching libsodium"
        (
            cd "$src/tree"
            ./autogen.sh -s
            ./configure --host="$host" --disable-shared --enable-static --enable-minimal \
                --prefix="$prefix" CC="$host-gcc-posix" CFLAGS="$SODIUM_CFLAGS"
            # Without it the run-time choice of Argon2's block code never goes past SSSE3.
            grep -q -- '-DHAVE__XGETBV=1' src/libsodium/Makefile
            make -j"$(nproc)"
            make install DESTDIR="$src/staged"
        ) >>"$LOG" 2>&1 || fail "building libsodium for $host"
        echo "$SODIUM_RECIPE" >"$src/staged$prefix/.velmora-recipe"
        mv "$src/staged$prefix" "$prefix"
        rm -rf "$src"
    fi
    exec {lockfd}>&-
}
for host in "${SODIUM_HOSTS[@]}"; do
    build_sodium "$host"
done


# The second Wine of the tests: Wine 10 in a Debian 13 root, in the same cache.
bash "$(dirname "${BASH_SOURCE[0]}")/setup-wine10.sh"
