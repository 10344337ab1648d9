#!/usr/bin/env bash
# The whole test command, for developers and CI alike:
#   set-up, the clang-format check of every C++ source, the host build with its unit tests
#   (ASan and UBSan), and the 32-bit Windows build with its unit, platform and end-to-end tests
#   under Wine, first on this machine's Wine 8, then on Wine 10 in a Debian 13 root (on a kernel
#   that runs 32-bit programs; elsewhere they are reported as not run). A failing
#   stage does not stop the later ones, so one run shows everything; the exit code is non-zero
#   if any stage failed, and the output ends with CTest's summary of each Wine's tests.
#
# Usage: tools/test.sh [--wine=8|--wine=10]    the Windows tests on that Wine alone
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1

wines=(8 10)
for arg in "$@"; do
    case "$arg" in
    --wine=8 | --wine=10) wines=("${arg#--wine=}") ;;
    *)
        echo "usage: ${0##*/} [--wine=8|--wine=10]" >&2
        exit 2
        ;;
    esac
done

failed=()
stage() { echo "==== $*"; }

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
    ctest --preset host || failed+=(host-tests)
else
    failed+=(host-build)
fi

stage "win32: configure, build"
if ! cmake --preset win32; then
    failed+=(win32-configure)
    echo "test: FAILED: ${failed[*]}" >&2
    exit 1
fi
# A failed build still runs CTest, so that its summary shows which tests could not run.
cmake --build --preset win32 || failed+=(win32-build)
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: failed before the Windows tests: ${failed[*]}"
fi
# The Windows tests need a kernel that runs 32-bit programs; where it runs none, no set-up can
# give them one, so the run says so loudly at its end and judges what could run.
source tools/ia32.sh
not_run=""
kernel_runs_32bit || not_run="$(ia32_refused_reason)"
for wine in "${wines[@]}"; do
    stage "win32: tests under Wine $wine"
    if [ -n "$not_run" ]; then
        echo "NOT RUN: $not_run"
        continue
    fi
    ctest --preset "win32-wine$wine" || failed+=("wine$wine-tests")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: FAILED: ${failed[*]}" >&2
    exit 1
fi
if [ -n "$not_run" ]; then
    echo "test: the set-up, the format check, the host tests and the Windows build passed; the" \
        "Windows tests (Wine ${wines[*]}) did NOT RUN, and sodium_block_code ran on qemu's" \
        "processors only: $not_run"
fi
