#!/usr/bin/env python3
"""Checks every #include of the tree against the layer list of docs/architecture.md.

The list is the fenced block marked `layers` in that document: one line per folder,
"folder: folders it may use". A folder may use what it lists and, through them, what they may
use; a folder's own files may use each other. A header under a folder's internal/ is for that
folder alone (and for a folder whose line carries +internal: the benchmarks and fuzz targets).
Each include is given to the folder whose name is the longest prefix of the path it names.
Besides the rules, the include graph between folders must have no cycle.

Usage: check_layers.py ROOT [--layers FILE]
Prints one line per fault, "file:line: message", and exits 1 when there is one.
"""

import argparse
import os
import re
import sys

SCANNED = ("src", "tools", "bench", "fuzz", "tests")
SOURCE_SUFFIXES = (".h", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
INTERNAL_RIGHT = "+internal"


class Layers:
    def __init__(self, uses, internal_readers):
        self.uses = uses  # folder -> the folders it lists
        self.internal_readers = internal_readers
        self.below = {folder: self._closure(folder) for folder in uses}

    def _closure(self, folder):
        seen, stack = set(), list(self.uses[folder])
        while stack:
            other = stack.pop()
            if other not in seen:
                seen.add(other)
                stack.extend(self.uses.get(other, ()))
        return seen

    def folder_of(self, path):
        """The folder that `path` (relative to the root, '/' separated) belongs to, or None."""
        best = None
        for folder in self.uses:
            prefix = folder_root(folder) + "/"
            if path.startswith(prefix) and (best is None or len(folder) > len(best)):
                best = folder
        return best


def folder_root(folder):
    """Where a listed folder stands in the tree: src/ folders are named without src/."""
    return folder if folder.split("/")[0] in SCANNED[1:] else "src/" + folder


def read_layers(path):
    text = open(path, encoding="utf-8").read()
    block = re.search(r"^```layers\n(.*?)^```", text, re.S | re.M)
    if not block:
        raise SystemExit(f"{path}: no ```layers block")
    uses, internal_readers = {}, set()
    start = text[: block.start(1)].count("\n") + 1
    for number, line in enumerate(block.group(1).splitlines(), start):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, colon, rest = line.partition(":")
        folder = folder.strip()
        if not colon or not folder or folder in uses:
            raise SystemExit(f"{path}:{number}: expected one 'folder: uses...' line per folder")
        names = rest.split()
        if INTERNAL_RIGHT in names:
            internal_readers.add(folder)
            names.remove(INTERNAL_RIGHT)
        uses[folder] = names
    for folder, names in uses.items():
        for name in names:
            if name not in uses:
                raise SystemExit(f"{path}: {folder} uses {name}, which has no line of its own")
    return Layers(uses, internal_readers)


def find_cycle(edges):
    """One cycle of the directed graph `edges` (node -> set of nodes) as a list, or None."""
    state, path = {}, []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for other in sorted(edges.get(node, ())):
            if state.get(other) == "open":
                return path[path.index(other):] + [other]
            if other not in state:
                cycle = visit(other)
                if cycle:
                    return cycle
        state[node] = "done"
        path.pop()
        return None

    for node in sorted(edges):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def source_files(root):
    for top in SCANNED:
        for directory, folders, files in os.walk(os.path.join(root, top)):
            folders[:] = sorted(f for f in folders if not f.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def resolve(root, including, named):
    """The path (relative to the root) that an include names: beside the including file when
    such a file is there, else below src/ (where generated headers also take their place)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), named)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return "src/" + os.path.normpath(named).replace(os.sep, "/")


def check(root, layers):
    faults, edges = [], {}
    for path in source_files(root):
        here = layers.folder_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            named = match.group(1)
            if here is None:
                faults.append(f"{path}:{number}: the file's folder has no line in the layer list")
                break
            target = resolve(root, path, named)
            there = layers.folder_of(target)
            where = f"{path}:{number}"
            if there is None:
                faults.append(f'{where}: "{named}" is in no folder of the layer list')
                continue
            internal = "/internal/" in target[len(folder_root(there)):]
            if internal and there != here and here not in layers.internal_readers:
                faults.append(f'{where}: "{named}" is internal to {there}; {here} may not use it')
                continue
            if there == here:
                continue
            edges.setdefault(here, set()).add(there)
            if there not in layers.below[here]:
                faults.append(f'{where}: {here} may not use {there} ("{named}")')
    cycle = find_cycle(edges)
    if cycle:
        faults.append("folder cycle: " + " -> ".join(cycle))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--layers", help="the document with the list (ROOT/docs/architecture.md)")
    args = parser.parse_args()
    layers = read_layers(args.layers or os.path.join(args.root, "docs", "architecture.md"))
    cycle = find_cycle({folder: set(names) for folder, names in layers.uses.items()})
    if cycle:
        print("the layer list itself has a cycle: " + " -> ".join(cycle))
        return 1
    faults = check(args.root, layers)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
