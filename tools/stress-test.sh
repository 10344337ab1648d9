#!/usr/bin/env bash
# The whole test command, several times in a row, while a CPU hog keeps every core busy: a test
# that passes only on a quiet machine is a broken test. Not part of CI.
#   tools/stress-test.sh [RUNS]      (default 3; needs tools/test.sh's set-up, installs stress-ng)
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1
runs="${1:-3}"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
if ! command -v stress-ng >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends stress-ng >/dev/null ||
        { echo "stress-test: could not install stress-ng" >&2; exit 1; }
fi

stress-ng --cpu "$(nproc)" --cpu-method all --quiet &
hog=$!
# Only the hog this script started is ended, by its PID.
trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null' EXIT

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
echo "stress-test: $passed of $runs runs passed with $(nproc) cores kept busy"
[ "$passed" -eq "$runs" ]
