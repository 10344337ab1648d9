#!/usr/bin/env python3
"""Where a process's private memory went between two moments, from Linux's /proc/PID/smaps.

Usage: tools/smaps-diff.py BEFORE.smaps AFTER.smaps [--top=N]

Sums the Anonymous field (the pages of the process's own, file-backed pages copied on write
included: what RssAnon in /proc/PID/status adds up, and what Wine reports as another process's
PagefileUsage, with the swap) per mapped file, per named region ([heap], [stack]) and, for the
mappings without a name, per start address, and prints what grew or shrank, largest first, then
the totals beside the status files' RssAnon where they lie beside the smaps (NAME.status).
"""

import os
import re
import sys

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$")


def read(path):
    """{key: [anonymous KiB, size KiB]} and the total of Anonymous."""
    regions = {}
    key = None
    total = 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                name = m.group(4).strip()
                key = name if name else "anonymous at " + m.group(1)
                regions.setdefault(key, [0, 0])
                continue
            if key is None:
                continue
            field, _, rest = line.partition(":")
            if field == "Anonymous":
                kib = int(rest.split()[0])
                regions[key][0] += kib
                total += kib
            elif field == "Size":
                regions[key][1] += int(rest.split()[0])
    return regions, total


def rss_anon(smaps_path):
    status = os.path.splitext(smaps_path)[0] + ".status"
    try:
        with open(status, encoding="utf-8") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main(argv):
    top = 40
    files = []
    for arg in argv[1:]:
        if arg.startswith("--top="):
            top = int(arg[len("--top="):])
        else:
            files.append(arg)
    if len(files) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    before, before_total = read(files[0])
    after, after_total = read(files[1])
    rows = []
    for key in set(before) | set(after):
        a = before.get(key, [0, 0])
        b = after.get(key, [0, 0])
        if b[0] != a[0]:
            new = "" if key in before else " (new)"
            rows.append((b[0] - a[0], key + new, b[1]))
    rows.sort(key=lambda r: (-abs(r[0]), r[1]))
    print(f"{'KiB':>7}  {'mapped':>8}  region")
    for delta, key, size in rows[:top]:
        print(f"{delta:+7d}  {size:8d}  {key}")
    rest = sum(r[0] for r in rows[top:])
    if len(rows) > top:
        print(f"{rest:+7d}  {'':8}  {len(rows) - top} more regions")
    print(f"{after_total - before_total:+7d}  {'':8}  total Anonymous ({before_total} -> {after_total} KiB)")
    ra, rb = rss_anon(files[0]), rss_anon(files[1])
    if ra is not None and rb is not None:
        print(f"{rb - ra:+7d}  {'':8}  RssAnon of the status files ({ra} -> {rb} KiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
