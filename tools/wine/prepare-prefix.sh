#!/usr/bin/env bash
# Prepares the build tree's template Wine prefix; once prepared, a call returns at once.
# Registered as the CTest fixture that every Wine test requires, so that tests started in
# parallel copy a finished template instead of racing to build it.
#
# Usage: tools/wine/prepare-prefix.sh     (VELMORA_BUILD_DIR as for run-test.sh)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

trap 'stop_wine; stop_xvfb' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

prepare_template || exit 1
echo "Wine template prefix ready: $TEMPLATE"
