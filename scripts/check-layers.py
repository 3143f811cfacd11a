#!/usr/bin/env python3
"""The include graph between the product's folders, checked against its layers.

Every quoted include of a product source names its folder ("device/devicestate.h"); this reads
them all, prints the edges between folders with their counts, and fails (exit 1) when an edge
runs where the layers allow none (up a layer, or sideways between layers that do not know each
other), when the graph has a cycle, or when an include climbs out of its folder with "..". The
compiler already refuses an include of a library a target does not link (tests/layers); this
keeps the intended direction itself in view, whatever CMake links.

    scripts/check-layers.py            # the check, with the edges
    scripts/check-layers.py --quiet    # the check alone
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each include prefix and the folder that holds it.
PREFIXES = {
    "foundation": "foundation",
    "ui": "ui",
    "vst3": "vst3",
    "device": "zorvani/device",
    "plugin": "zorvani/plugin",
    "presets": "zorvani/presets",
    "editor": "zorvani/editor",
    "hosting": "hosting",
    "cli": "cli",
    "standalone": "standalone",
    "pluginterfaces": "sdk",
    "public.sdk": "sdk",
    "base": "sdk",
}

# What each product folder may include besides itself: the layers below it.
ALLOWED = {
    "foundation": set(),
    "ui": {"foundation"},
    "vst3": {"foundation", "ui", "sdk"},
    "zorvani/device": {"sdk"},
    "zorvani/plugin": {"zorvani/device", "vst3", "foundation", "sdk"},
    "zorvani/presets": {"zorvani/plugin", "zorvani/device", "foundation", "sdk"},
    "zorvani/editor": {"zorvani/presets", "zorvani/plugin", "zorvani/device", "vst3", "ui", "foundation", "sdk"},
    "zorvani/module": {"zorvani/editor", "zorvani/plugin", "zorvani/device", "vst3", "ui", "sdk"},
    "hosting": {"foundation", "sdk"},
    "cli": {"hosting", "foundation", "sdk"},
    "standalone": {"hosting", "zorvani/editor", "zorvani/presets", "zorvani/plugin", "zorvani/device", "vst3",
                   "ui", "foundation", "sdk"},
    "tools": {"zorvani/editor", "zorvani/presets", "zorvani/plugin", "zorvani/device", "ui", "foundation", "sdk"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The product folder a source file belongs to, the longest that matches."""
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def sources():
    for folder in ALLOWED:
        for directory, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                if name.endswith((".cpp", ".h", ".in")):
                    yield os.path.relpath(os.path.join(directory, name), ROOT)


def edges_and_faults():
    edges = {}
    faults = []
    for path in sorted(set(sources())):
        source_folder = folder_of(path)
        with open(os.path.join(ROOT, path), encoding="utf-8") as file:
            text = file.read()
        for included in INCLUDE.findall(text):
            if ".." in included.split("/"):
                faults.append(f"{path}: \"{included}\" climbs out of its folder")
                continue
            prefix = included.split("/")[0] if "/" in included else None
            if prefix is None:
                continue  # a header private to its folder, beside the file
            target = PREFIXES.get(prefix)
            if target is None:
                faults.append(f"{path}: \"{included}\" names no known folder")
                continue
            if target == source_folder:
                continue
            edges[(source_folder, target)] = edges.get((source_folder, target), 0) + 1
            if target not in ALLOWED[source_folder]:
                faults.append(f"{path}: \"{included}\": {source_folder} may not include {target}")
    return edges, faults


def cycle(edges):
    """A cycle among the folders as a list, or None."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for next_node in sorted(graph.get(node, ())):
            if state.get(next_node) == "open":
                return trail[trail.index(next_node):] + [next_node] if next_node in trail else [node, next_node]
            if next_node not in state:
                found = visit(next_node, trail + [next_node])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    quiet = "--quiet" in sys.argv[1:]
    edges, faults = edges_and_faults()
    found = cycle(edges)
    if found:
        faults.append("cycle: " + " -> ".join(found))
    if not quiet:
        internal = {edge: count for edge, count in edges.items() if edge[1] != "sdk"}
        print(f"{len(internal)} edges between the project's folders ({len(edges) - len(internal)} more to the SDK):")
        for (source, target), count in sorted(internal.items()):
            print(f"  {source} -> {target} ({count})")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
