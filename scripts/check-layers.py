#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The house's layers, read from the #include lines of every C++ file of the source tree.

Each folder sits on a floor; a file may include its own folder's files and those of the
floors below it, never a floor above, a neighbour on its own floor (sim/ and cli/, the two
platforms) or the other platform. Nothing includes tools/, bench/ or tests/ from outside.
Controls (qt/ui/controls/, win32/ui/controls/) never include a serial port. The core includes no system header of a platform or toolkit: its angle-bracket includes are the C++ standard library's (no ".h" and
no folder in the name). Modules (a header and its source) must not include each other round
in a circle.

  check-layers.py            prints the floors, every arrow that runs back up, the circles
                             and the largest files; exits 1 when there are arrows or circles
  check-layers.py --quiet    the same check, printing only what is wrong
"""

import os
import sys
from collections import defaultdict

from tree_files import tree_files

ROOT = os.environ.get("CTCSS_TREE") or os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Floors from the bottom up; each unit is a folder prefix.
FLOORS = [
    ("core", ["core/"]),
    ("simulator and command line", ["sim/", "cli/"]),
    ("platform helpers", ["win32/common/", "win32/res/"]),
    ("serial ports", ["qt/serial/", "win32/serial/"]),
    ("windows", ["qt/ui/", "win32/ui/"]),
    ("programs", ["programs/"]),
    ("development tools, benchmarks, tests", ["tools/", "bench/", "tests/"]),
]
# The controls and the serial ports of both platforms.
CONTROLS = ("qt/ui/controls/", "win32/ui/controls/")
SERIAL_PORTS = ("qt/serial/", "win32/serial/")
# Folders an unqualified include may be found through, besides the including file's own
# folder and the top of the tree (the targets' include directories).
SEARCH = ["", "qt/ui/", "win32/ui/", "win32/res/", "bench/"]


def tree_sources():
    return [path for path in tree_files(ROOT) if path.endswith((".cpp", ".h"))]


def unit_of(path):
    best = None
    for floor, (_, units) in enumerate(FLOORS):
        for unit in units:
            if path.startswith(unit) and (best is None or len(unit) > len(best[1])):
                best = (floor, unit)
    return best


def platform_of(path):
    return path.split("/", 1)[0] if path.startswith(("qt/", "win32/")) else None


def includes(path, opening='"', closing='"'):
    """The names a file includes between `opening` and `closing`, with their line numbers:
    '"' for the project's own headers, '<' and '>' for the system's."""
    found = []
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if text.startswith("#include") and opening in text:
                found.append((number, text.split(opening, 1)[1].split(closing, 1)[0]))
    return found


def standard_header(name):
    # <cstring>, <vector>, <filesystem>; not <windows.h>, <sys/ioctl.h>, <QObject>, <QtCore/QString>.
    return "." not in name and "/" not in name and not name.startswith("Q")


def resolve(path, name, files):
    own = os.path.dirname(path)
    for base in [own] + [s.rstrip("/") for s in SEARCH]:
        candidate = os.path.normpath(os.path.join(base, name)) if base else os.path.normpath(name)
        if candidate in files:
            return candidate
    # Found through a target's include directory: the one file of that name in the tree.
    named = [f for f in files if os.path.basename(f) == os.path.basename(name) and f.endswith(name)]
    return named[0] if len(named) == 1 else None  # else generated in the build folder


def module_of(path):
    stem, _ = os.path.splitext(path)
    return stem


def circles(edges):
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return result


def main():
    quiet = "--quiet" in sys.argv[1:]
    files = set(tree_sources())
    if not any(path.startswith("core/") for path in files):
        print(f"{ROOT}: no C++ file of the core found; is this the top of the source tree?")
        return 1
    wrong = []
    module_edges = defaultdict(set)
    lines_of = {}
    per_floor = defaultdict(lambda: [0, 0])
    for path in sorted(files):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            lines_of[path] = sum(1 for _ in f)
        where = unit_of(path)
        if where is None:
            wrong.append(f"{path}: lies on no floor")
            continue
        per_floor[where[0]][0] += 1
        per_floor[where[0]][1] += lines_of[path]
        if path.startswith("core/"):
            for number, name in includes(path, "<", ">"):
                if not standard_header(name):
                    wrong.append(f"{path}:{number} includes <{name}>: the core includes no platform's system header")
        for number, name in includes(path):
            target = resolve(path, name, files)
            if target is None:
                continue
            if module_of(target) != module_of(path):
                module_edges[module_of(path)].add(module_of(target))
            there = unit_of(target)
            if there is None:
                continue
            at = f"{path}:{number} includes {target}"
            if there[0] > where[0]:
                wrong.append(f"{at}: up from '{FLOORS[where[0]][0]}' to '{FLOORS[there[0]][0]}'")
            elif there[0] == where[0] and there[1] != where[1]:
                wrong.append(f"{at}: sideways, to a neighbour on the same floor")
            elif platform_of(path) and platform_of(target) and platform_of(path) != platform_of(target):
                wrong.append(f"{at}: across platforms")
            elif path.startswith(CONTROLS) and target.startswith(SERIAL_PORTS):
                wrong.append(f"{at}: a control includes a serial port")
    loops = circles(module_edges)
    for loop in loops:
        wrong.append("circle: " + " -> ".join(loop) + " -> " + loop[0])

    if not quiet:
        print("floors (bottom up): files, lines")
        for floor, (name, units) in enumerate(FLOORS):
            count, lines = per_floor[floor]
            print(f"  {floor}. {name} ({', '.join(units)}): {count} files, {lines} lines")
        print(f"arrows back up or sideways: {sum(1 for w in wrong if not w.startswith('circle'))}")
        print(f"circles: {len(loops)}")
        print("largest files:")
        for path, lines in sorted(lines_of.items(), key=lambda kv: -kv[1])[:10]:
            print(f"  {lines:5d} {path}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
