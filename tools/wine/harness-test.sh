#!/usr/bin/env bash
# Checks tools/wine/run-test.sh itself: the program's exit code comes through; a program that
# does not end is ended after its bound; an interrupted run ends too; and after each, no process
# of the run is left (each carries VELMORA_RUN_DIR, so they are found by that mark, not by name).
#
# Usage: tools/wine/harness-test.sh <velmora_e2e_target.exe>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
target="$1"
failures=0
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-harness.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Processes whose environment carries the mark of the run kept in $1.
left_over() {
    local p
    for p in /proc/[0-9]*; do
        if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "VELMORA_RUN_DIR=$1"; then
            echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
        fi
    done
}

# The run folder that run-test.sh reports keeping, from its error output.
kept_dir() { sed -n 's/^run-test.sh: kept //p' "$1" | tail -n 1; }

check_nothing_left() {
    local label="$1" dir
    dir="$(kept_dir "$work/$label.err")"
    if [ -z "$dir" ]; then
        fail "$label: run-test.sh did not report its run folder"
        return
    fi
    local rest
    rest="$(left_over "$dir")"
    [ -z "$rest" ] || fail "$label: processes left behind: $rest"
    rm -rf "$dir"
}

run() {
    local label="$1"
    shift
    VELMORA_TEST_NAME="harness-$label" VELMORA_KEEP_PREFIX=1 bash "$here/run-test.sh" "$target" "$@" \
        >"$work/$label.out" 2>"$work/$label.err"
}

run exit-code --exit-code=3
rc=$?
[ $rc = 3 ] || fail "exit-code: expected the program's exit code 3, got $rc"
check_nothing_left exit-code

VELMORA_TIMEOUT=3 run timeout
rc=$?
[ $rc = 124 ] || fail "timeout: expected 124 for a program that outlives its bound, got $rc"
grep -q "did not end within 3s" "$work/timeout.err" || fail "timeout: no word of the bound"
check_nothing_left timeout

# An interrupt in the middle of a run: once the program's process is up, TERM the harness.
VELMORA_TEST_NAME=harness-interrupt VELMORA_KEEP_PREFIX=1 bash "$here/run-test.sh" "$target" \
    >"$work/interrupt.out" 2>"$work/interrupt.err" &
harness=$!
deadline=$((SECONDS + 60))
up=0
while [ $SECONDS -lt $deadline ] && kill -0 "$harness" 2>/dev/null; do
    for p in /proc/[0-9]*; do
        if tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q "velmora_e2e_target" &&
            tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -q "^VELMORA_RUN_DIR="; then
            up=1
        fi
    done
    [ $up = 1 ] && break
    sleep 0.1
done
[ $up = 1 ] || fail "interrupt: the program never came up"
kill -TERM "$harness" 2>/dev/null
wait "$harness"
rc=$?
[ $rc = 143 ] || fail "interrupt: expected 143 after TERM, got $rc"
check_nothing_left interrupt

if [ $failures = 0 ]; then
    echo "harness: exit code, bound and interrupt all end what they started"
fi
[ $failures = 0 ]
