#!/usr/bin/env python3
"""One table of the benchmarks' figures, each beside its limit.

  bench/table.py HOST.json [BUILD=WINDOWS.tsv ...] [BUILD-2cores=QUIET.tsv,LOADED.tsv ...]

HOST.json is Google Benchmark's JSON output of velmora_micro_bench run with repetitions;
each WINDOWS.tsv is what VelmoraBench.exe of that build (win64, win32) writes with --out.
Host rows show their time over the memory floor. Windows rows are judged as VelmoraBench.exe
wrote them: figure / floor (each pair taken in turn, the median of their quotients), figure -
floor, or the median alone, each beside its limit; a missed limit is marked.
"""
import os
import json
import sys


def host_rows(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    stats = {}
    for r in runs:
        if r.get("run_type") != "aggregate":
            continue
        stats.setdefault(r["run_name"], {})[r["aggregate_name"]] = r
    labels = {
        "MemoryFloor/real_time": "memory floor: copy of m KiB, t passes",
        "SaveLockPassword/real_time": "SaveLockPassword (Argon2id store)",
        "CheckLockPassword/real_time": "CheckLockPassword (Argon2id verify)",
        "PhcParse": "PHC reading of the stored value",
        "LockUnlockCycle/open_gate": "lock + unlock on the sim, no prompt",
        "LockUnlockCycle/password_prompt/real_time": "lock + unlock on the sim, real prompt",
    }
    rows = []
    for name, label in labels.items():
        s = stats.get(name)
        if not s or "median" not in s:
            continue
        unit = s["median"]["time_unit"]
        ratio = s["median"].get("x_floor")
        rows.append((label, s["median"]["real_time"], s.get("min", {}).get("real_time"),
                     s.get("max", {}).get("real_time"), unit, None,
                     f"{ratio:.1f}x floor" if ratio else "-"))
    return rows


def win32_rows(path):
    """Rows of the Windows figures; the judged ones (beside a floor, or under a plain limit) first."""
    judged, others, imports = [], [], []
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "imports":
                imports = parts[1:]
                continue
            (name, median, p10, p90, lo, hi, n, unit, rule, limit, floor_name, floor_median, value,
             label) = parts[:14]
            limit, value = float(limit), float(value)
            if rule == "ratio":
                judge = (f"{value:.2f}x", f"<= {limit:.2f}x", value <= limit)
            elif rule == "quotient":
                judge = (f"{value:.2f}x", "-", True)
            elif rule == "over":
                judge = (f"+{value:.0f} {unit}", f"<= +{limit:.0f}", value <= limit)
            elif rule == "most":
                judge = (f"{value:.1f} {unit}", f"<= {limit:.0f}", value <= limit)
            else:
                judge = None
            floor = float(floor_median) if floor_name != "-" else None
            row = (label, float(median), float(p10), float(p90), unit, floor, judge)
            (judged if judge else others).append(row)
    return judged, others, imports


def lock_row(path):
    """The lock's p50 and p99 (the 15th column) of a run on two cores, or None without one."""
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "lock" and len(parts) > 14:
                return float(parts[1]), float(parts[14]), int(parts[6])
    return None


def show_two_cores(build, quiet, loaded):
    pair = os.environ.get("VELMORA_BENCH_PAIR", "0,1")
    print(f"\n{build}: Ctrl+Space until hidden and its icon drawn, the whole run on two cores (taskset -c {pair})")
    print(f"  {'run':<62} {'p50':>12} {'p99':>10} {'runs':>6}")
    for label, path in (("quiet", quiet), ("a CPU hog on both cores, started and ended by the bench", loaded)):
        try:
            row = lock_row(path)
        except OSError as e:
            row, label = None, f"{label} (no figures: {e.strerror})"
        if row:
            print(f"  {label:<62} {number(row[0]):>8} ms {number(row[1]):>7} ms {row[2]:>6}")
        else:
            print(f"  {label:<62} {'-':>12} {'-':>10} {'-':>6}")


BUILDS = {"win64": "the x86-64 Velmora.exe", "win32": "the 32-bit Velmora.exe"}


def show_win32(build, judged, others):
    print(f"\n{build}: {BUILDS.get(build, 'Velmora.exe')} under Wine, each figure taken in turn with its floor "
          "(QueryPerformanceCounter)")
    print(f"  {'figure':<62} {'median':>12} {'p10 .. p90':>16} {'floor':>9} {'judged':>12} {'limit':>10}")
    for label, median, lo, hi, unit, floor, judge in judged + others:
        spread = f"{number(lo)} .. {number(hi)}"
        value, limit, met = judge if judge else ("-", "-", True)
        mark = "" if met else "  MISSED"
        print(f"  {label:<62} {number(median):>8} {unit:<3} {spread:>16} {number(floor):>9} {value:>12} "
              f"{limit:>10}{mark}")


def number(x):
    return "-" if x is None else (f"{x:.0f}" if x >= 100 else f"{x:.1f}" if x >= 1 else f"{x:.2f}")


def show(title, spread, rows):
    print(f"\n{title}")
    print(f"  {'figure':<55} {'median':>12} {spread:>18} {'limit':>7} {'ratio':>11}")
    for label, median, lo, hi, unit, limit, ratio in rows:
        spread_text = f"{number(lo)} .. {number(hi)}" if lo is not None else "-"
        print(f"  {label:<55} {number(median):>8} {unit:<3} {spread_text:>18} {number(limit):>7} {ratio:>11}")


def main():
    host, windows = sys.argv[1], sys.argv[2:]
    try:
        show("host: x86-64, optimised, simulated desktop (Google Benchmark, 15 repetitions)",
             "min .. max", host_rows(host))
    except (OSError, ValueError, KeyError) as e:
        print(f"\nhost: no figures ({e})")
    for entry in windows:
        build, _, path = entry.partition("=")
        if build.endswith("-2cores"):
            quiet, _, loaded = path.partition(",")
            show_two_cores(build[: -len("-2cores")], quiet, loaded)
            continue
        try:
            judged, others, imports = win32_rows(path)
            show_win32(build, judged, others)
            print(f"  imports: {' '.join(imports)}")
        except (OSError, ValueError) as e:
            print(f"\n{build}: no figures ({e})")


if __name__ == "__main__":
    main()
