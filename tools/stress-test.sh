#!/usr/bin/env bash
# The whole test command, several times in a row, while a CPU hog keeps every core busy: a test
# that passes only on a quiet machine is a broken test. Not part of CI.
#   tools/stress-test.sh [--two-cores] [--cores=A,B] [--no-hog] [RUNS]
#     RUNS        how many runs (default 3); needs tools/test.sh's set-up, installs stress-ng
#     --two-cores the whole run, hog included, on cores 0 and 1 (taskset -c 0,1), as a busy
#                 two-core laptop or CI machine has them
#     --cores=A,B the two cores for --two-cores (default 0,1), so that runs can go side by side on
#                 pairs of their own, each its own two-core machine
#     --no-hog    no CPU hog: the same cores, only as busy as the rest of the machine makes them
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1
runs=3
two_cores=0
pair=0,1
hog_wanted=1
for arg in "$@"; do
    case "$arg" in
    --two-cores) two_cores=1 ;;
    --cores=[0-9]*,[0-9]*) pair="${arg#--cores=}" ;;
    --no-hog) hog_wanted=0 ;;
    [0-9]*) runs="$arg" ;;
    *)
        echo "usage: ${0##*/} [--two-cores] [--cores=A,B] [--no-hog] [RUNS]" >&2
        exit 2
        ;;
    esac
done
# Pinned once, here, so that every process of the run (Xvfb, the wineservers, Velmora, the tests
# and the hog) inherits the two cores, and tools/test.sh's nproc sees two.
if [ "$two_cores" = 1 ] && [ -z "${VELMORA_STRESS_PINNED:-}" ]; then
    VELMORA_STRESS_PINNED=1 exec taskset -c "$pair" bash "$0" "$@"
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
if [ "$hog_wanted" = 1 ] && ! command -v stress-ng >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends stress-ng >/dev/null ||
        { echo "stress-test: could not install stress-ng" >&2; exit 1; }
fi

hog=""
if [ "$hog_wanted" = 1 ]; then
    stress-ng --cpu "$(nproc)" --cpu-method all --quiet &
    hog=$!
    # Only the hog this script started is ended, by its PID.
    trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null' EXIT
fi

mkdir -p build
passed=0
for run in $(seq 1 "$runs"); do
    start=$SECONDS
    if bash tools/test.sh >"build/stress-run-$run.log" 2>&1; then
        passed=$((passed + 1))
        echo "stress-test: run $run of $runs passed in $((SECONDS - start)) s"
    else
        echo "stress-test: run $run of $runs FAILED in $((SECONDS - start)) s; see build/stress-run-$run.log"
        tail -n 30 "build/stress-run-$run.log"
    fi
done
if [ -n "$hog" ]; then
    echo "stress-test: $passed of $runs runs passed with $(nproc) cores kept busy"
else
    echo "stress-test: $passed of $runs runs passed on $(nproc) cores without a hog"
fi
[ "$passed" -eq "$runs" ]
