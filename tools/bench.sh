#!/usr/bin/env bash
# The benchmarks, never part of the test command: the host micro-benchmarks (preset `bench`)
# and the Windows benchmark against the real Velmora.exe of each build under Wine (presets
# `win64-bench` and `win32-bench`, trees of their own beside build/win64 and build/win32), then
# one table of every figure beside its floor and limit, one part per build.
#
# Usage: tools/bench.sh [--wine=8|--wine=10] [--arch=win64|--arch=win32] [--only=rules|--only=growth]
#                       [--only=onscreen] [--only=start] [--only=two-cores] [--cores=A,B] [--before=Velmora.exe]
#                       [--trace=DIR] [--no-mute] [runs]
#   runs of each Windows figure (default 21), on this machine's Wine 8 (the default) or on
#   Wine 10 in the Debian 13 root of tools/setup-wine10.sh, of both builds or one. The table's
#   first line names the Wine. The 32-bit build needs a kernel that runs 32-bit programs.
#   --only= runs those figures alone; --before= sets another build's exe (of the same width)
#   beside this one in the growth table, taken in turn with it. --trace=DIR leaves Velmora's
#   smaps and status there at each of the growth table's rests and locks (tools/smaps-diff.py
#   reads them); --no-mute runs the growth table's Velmora with muting off. --only=onscreen, a
#   ruled program's colour on the screen alone, --only=start, the start and the memory at rest,
#   and --only=growth have no two-core row. --only=two-cores runs the lock
#   on two cores alone; --cores= names the two (default 0,1), so that it can run on a pair that
#   nothing else of this machine uses.
# Results: build/bench/results/ (host.json, win64.tsv, win32.tsv, table.txt); results-wine10/
# for Wine 10
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1
wine=8
arches=(win64 win32)
runs=21
extra=()
pair=0,1
two_cores_only=0
no_two_cores=0
for arg in "$@"; do
    case "$arg" in
    --only=two-cores) two_cores_only=1 ;;
    --cores=[0-9]*,[0-9]*) pair="${arg#--cores=}" ;;
    --wine=8 | --wine=10) wine="${arg#--wine=}" ;;
    --arch=win64 | --arch=win32) arches=("${arg#--arch=}") ;;
    --only=rules | --before=* | --trace=* | --no-mute) extra+=("$arg") ;;
    --only=growth | --only=onscreen | --only=start)
        extra+=("$arg")
        no_two_cores=1
        ;;
    *) runs="$arg" ;;
    esac
done
results="$repo/build/bench/results"
[ "$wine" = 8 ] || results="$results-wine$wine"
export VELMORA_WINE="$wine"
failed=()
stage() { echo "==== $*"; }

stage "set-up"
bash tools/setup.sh || exit 1
mkdir -p "$results"
rm -f "$results/host.json" "$results"/win64*.tsv "$results"/win32*.tsv

stage "host: build and run the micro-benchmarks"
if cmake --preset bench >/dev/null && cmake --build --preset bench --target velmora_micro_bench velmora_native_hash; then
    build/bench/bench/velmora_micro_bench --benchmark_repetitions=15 --benchmark_min_time=0.2 \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$results/host.json" --benchmark_out_format=json || failed+=(host)
else
    failed+=(host-build)
fi

# The lock on two cores, the whole of it (X server, wineserver, shell, Velmora, target, bench)
# pinned to two cores (0 and 1 unless --cores= names others) as on a busy two-core laptop: once quiet, once with a CPU hog on both
# cores, the hog started here and ended here by its PID. p50 and p99 of each.
two_cores() {
    local win="$1"
    shift
    for load in quiet hog; do
        if [ "$load" = hog ]; then
            if ! command -v stress-ng >/dev/null 2>&1; then
                DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends stress-ng >/dev/null ||
                    { failed+=("$arch-2cores-hog"); return; }
            fi
            taskset -c "$pair" stress-ng --cpu 2 --cpu-method all --quiet &
            hog=$!
            # Ended however the run ends, by its PID only.
            trap 'kill "$hog" 2>/dev/null' EXIT
        fi
        VELMORA_TEST_NAME=bench VELMORA_TIMEOUT=900 taskset -c "$pair" bash tools/wine/run-test.sh \
            "$win/bench/VelmoraBench.exe" "$@" --only=lock --out="$results/$arch-2cores-$load.tsv" ||
            failed+=("$arch-2cores-$load")
        if [ -n "$hog" ]; then
            kill "$hog" 2>/dev/null
            wait "$hog" 2>/dev/null
            hog=""
        fi
    done
    two_core_tables+=("$arch-2cores=$results/$arch-2cores-quiet.tsv,$results/$arch-2cores-hog.tsv")
}

hog=""
tables=()
two_core_tables=()
for arch in "${arches[@]}"; do
    stage "$arch: build, and run VelmoraBench.exe under Wine $wine ($runs runs)"
    win="$repo/build/$arch-bench"
    if cmake --preset "$arch-bench" >/dev/null && cmake --build --preset "$arch-bench" --target velmora_win_bench; then
        # The harness uses the template prefix of the tree named here, and builds it on first use.
        export VELMORA_BUILD_DIR="$win" VELMORA_WINEARCH="$arch"
        if bash tools/wine/prepare-prefix.sh; then
            bench_args=(--app="$win/src/app/Velmora.exe" --target="$win/tests/e2e/velmora_e2e_lock_target.exe"
                --bare="$win/bench/VelmoraBareWindow.exe" --native-hash="$repo/build/bench/bench/velmora_native_hash"
                --scratch="$results/native-hash.txt" --runs="$runs")
            if [ "$two_cores_only" = 0 ]; then
                VELMORA_TEST_NAME=bench VELMORA_TIMEOUT=900 bash tools/wine/run-test.sh "$win/bench/VelmoraBench.exe" \
                    "${bench_args[@]}" --out="$results/$arch.tsv" "${extra[@]}" || failed+=("$arch")
            fi
            [ "$no_two_cores" = 1 ] || two_cores "$win" "${bench_args[@]}"
        else
            failed+=("$arch-wine-prefix")
        fi
    else
        failed+=("$arch-build")
    fi
    [ "$two_cores_only" = 1 ] || tables+=("$arch=$results/$arch.tsv")
done

stage "table"
{
    in_root=()
    [ "$wine" = 8 ] || in_root=(bash tools/wine/in-root.sh)
    # The 64-bit loader answers on every x86-64 kernel, the wine command only where 32-bit programs run.
    version="$("${in_root[@]}" /usr/lib/wine/wine64 --version 2>/dev/null ||
        "${in_root[@]}" wine --version 2>/dev/null)" || version="Wine $wine, which cannot run here"
    echo "Velmora benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, $version"
    VELMORA_BENCH_PAIR="$pair" python3 bench/table.py "$results/host.json" "${tables[@]}" "${two_core_tables[@]}"
} | tee "$results/table.txt"
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench: FAILED: ${failed[*]}" >&2
    exit 1
fi
