#!/usr/bin/env python3
"""What each part of Velmora.exe takes, from the linker's map beside it.

Usage: tools/size-table.py build/win64/src/app/Velmora.map [build/win32/src/app/Velmora.map]

Sums the input sections the linker kept, per library or, for Velmora's own code, per folder of
src/, in KiB; the output sections' totals below. The file itself is larger: each section is
padded to 4 KiB in the file, and the headers and resources come on top.
"""
import re
import sys
from collections import defaultdict

SECTION = re.compile(r"^ (\.\S+)\s*(?:(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*))?$")
CONTINUED = re.compile(r"^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)")


def part(origin):
    origin = origin.strip()
    m = re.search(r"([^/\\]+\.a)\(", origin)
    if m:
        lib = m.group(1)
        if lib.startswith("libvelmora_"):
            return "Velmora's own code: " + lib[len("libvelmora_"):-2] + "/"
        names = {
            "libstdc++.a": "libstdc++",
            "libsodium.a": "libsodium",
            "libpthread.a": "winpthread (libstdc++'s guard, exception allocator and TLS emulation)",
            "libmingwex.a": "mingwex (C runtime extras: printf family, math)",
            "libmingw32.a": "mingw32 (start-up)",
            "libgcc.a": "libgcc",
            "libgcc_eh.a": "libgcc_eh (unwinder)",
            "libmsvcrt.a": "msvcrt imports",
        }
        return names.get(lib, "import libraries" if lib.startswith("lib") and lib.endswith(".a") else lib)
    if ".ltrans" in origin:
        # Velmora.exe is linked with link-time optimisation: our code comes out as one object.
        return "Velmora's own code (optimised at link time as one)"
    if "velmora_resources" in origin or origin.endswith(".res") or ".rc." in origin:
        return "resources"
    if "/src/app/" in origin or "Velmora.dir" in origin:
        return "Velmora's own code: app/"
    if origin.endswith(".o") or origin.endswith(".obj"):
        return "C runtime objects"
    return "other"


def read(path):
    parts = defaultdict(int)
    outputs = {}
    pending = None
    in_memory_map = False
    for line in open(path, errors="replace"):
        if line.startswith("Linker script and memory map"):
            in_memory_map = True
            continue
        if not in_memory_map:
            continue
        line = line.rstrip("\n")
        m = OUTPUT.match(line)
        if m:
            outputs[m.group(1)] = int(m.group(3), 16)
            pending = None
            continue
        m = SECTION.match(line)
        if m:
            if m.group(2):
                size = int(m.group(3), 16)
                if size:
                    parts[part(m.group(4))] += size
                pending = None
            else:
                pending = m.group(1)
            continue
        if pending:
            m = CONTINUED.match(line)
            if m:
                size = int(m.group(2), 16)
                if size:
                    parts[part(m.group(3))] += size
            pending = None
    return parts, outputs


def main():
    maps = sys.argv[1:]
    if not maps:
        print(__doc__)
        return 2
    read_maps = [read(p) for p in maps]
    names = sorted({n for parts, _ in read_maps for n in parts},
                   key=lambda n: -max(parts.get(n, 0) for parts, _ in read_maps))
    print("| part | " + " | ".join(maps) + " |")
    print("|---|" + "---:|" * len(maps))
    for n in names:
        print(f"| {n} | " + " | ".join(f"{parts.get(n, 0) / 1024:.1f}" for parts, _ in read_maps) + " |")
    sections = sorted({s for _, outputs in read_maps for s in outputs})
    for s in sections:
        if any(outputs.get(s, 0) for _, outputs in read_maps):
            print(f"| section {s} | " + " | ".join(f"{outputs.get(s, 0) / 1024:.1f}" for _, outputs in read_maps) + " |")


if __name__ == "__main__":
    sys.exit(main())
