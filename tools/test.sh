#!/usr/bin/env bash
# The whole test command, for developers and CI alike:
#   set-up, the clang-format check of every C++ source, the host build with its unit tests
#   (ASan and UBSan), and both Windows builds, x86-64 and 32-bit, each with its unit, platform,
#   end-to-end and installer tests under Wine, on this machine's Wine 8 and on Wine 10 in a
#   Debian 13 root. The x86-64 build's tests run in 64-bit prefixes on every x86-64 kernel; the
#   32-bit build's need a kernel that runs 32-bit programs, and elsewhere are reported as not
#   run, with the reason. A run in which neither build's tests could run fails. A failing stage
#   does not stop the later ones, so one run shows everything; the exit code is non-zero if any
#   stage failed, and each build's Wine ends with its own CTest summary.
#
# Usage: tools/test.sh [--wine=8|--wine=10] [--arch=win64|--arch=win32]
#   the Windows tests on that Wine alone, of that build alone
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1

wines=(8 10)
arches=(win64 win32)
for arg in "$@"; do
    case "$arg" in
    --wine=8 | --wine=10) wines=("${arg#--wine=}") ;;
    --arch=win64 | --arch=win32) arches=("${arg#--arch=}") ;;
    *)
        echo "usage: ${0##*/} [--wine=8|--wine=10] [--arch=win64|--arch=win32]" >&2
        exit 2
        ;;
    esac
done

failed=()
stage() { echo "==== $*"; }

# As many tests at once as this process has cores (nproc counts only those it may run on, so a
# run under taskset gets its own share), never fewer than one: four Windows tests at once on two
# cores were four X servers, wineservers and Velmoras fighting for them, and their waits ran out.
jobs="$(nproc 2>/dev/null || echo 1)"
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
echo "test: $jobs tests at once (the cores this run may use)"

stage "set-up"
if ! bash tools/setup.sh; then
    echo "test: set-up failed; nothing else can run" >&2
    exit 1
fi

stage "clang-format"
mapfile -d '' sources < <(find src tests bench tools -type f \
    \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print0 2>/dev/null | sort -z)
if [ ${#sources[@]} -gt 0 ] && ! clang-format --dry-run --Werror "${sources[@]}"; then
    failed+=(clang-format)
fi

stage "host: configure, build, unit tests"
if cmake --preset host && cmake --build --preset host; then
    ctest --preset host --parallel "$jobs" || failed+=(host-tests)
else
    failed+=(host-build)
fi

# The 32-bit build's tests need a kernel that runs 32-bit programs; where it runs none, no
# set-up can give them one, so the run says so loudly at its end and judges what could run. The
# x86-64 build's need only wine64, which runs on every x86-64 kernel.
source tools/ia32.sh
not_run32=""
kernel_runs_32bit || not_run32="$(ia32_refused_reason)"

# The 32-bit build first, on any kernel (building runs nothing 32-bit): the x86-64 build's tree
# takes its Velmora.exe into its package and its test of the record both builds share.
for arch in win32 win64; do
    [[ " ${arches[*]} " == *" $arch "* ]] || continue
    stage "$arch: configure, build"
    if ! cmake --preset "$arch"; then
        failed+=("$arch-configure")
        continue
    fi
    # A failed build still runs CTest, so that its summary shows which tests could not run.
    cmake --build --preset "$arch" || failed+=("$arch-build")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: failed before the Windows tests: ${failed[*]}"
fi

ran=0
for arch in "${arches[@]}"; do
    [[ " ${failed[*]} " == *" $arch-configure "* ]] && continue
    for wine in "${wines[@]}"; do
        stage "$arch: tests under Wine $wine"
        if [ "$arch" = win32 ] && [ -n "$not_run32" ]; then
            echo "NOT RUN: $not_run32"
            continue
        fi
        ran=1
        ctest --preset "$arch-wine$wine" --parallel "$jobs" || failed+=("$arch-wine$wine-tests")
    done
done
# A machine where no build's tests ran has proven no Velmora.exe at all.
if [ $ran = 0 ]; then
    failed+=("no-windows-tests-ran")
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: FAILED: ${failed[*]}" >&2
    exit 1
fi
if [ -n "$not_run32" ] && [[ " ${arches[*]} " == *" win32 "* ]]; then
    echo "test: everything passed but the 32-bit build's Windows tests (Wine ${wines[*]}), which" \
        "did NOT RUN, and sodium_block_code ran on qemu's processors only: $not_run32"
fi
