#!/usr/bin/env python3
"""Checks the project's include graph: no cycle among its modules, and no file
that includes a header of a layer it must not use.

    include_graph.py SOURCE_ROOT

Prints one line for each cycle and each forbidden include, and exits 1 when
there is any. A layer is a top folder (platform/terminal is a layer of its
own); programs, tests, benchmarks and examples may use every layer.
"""
import os
import re
import sys

# What each layer may include besides itself. The lower layers know nothing
# of the upper ones; tqtool compiles through the compiler and never draws.
ALLOWED = {
    "format": set(),
    "system": set(),
    "compiler": {"format", "system"},
    "platform": {"format", "system"},
    "platform/terminal": {"platform", "format", "system"},
    "screen": {"platform", "format"},
    "viewer": {"screen", "platform", "platform/terminal", "format", "system"},
    "tqhelp": {"viewer", "screen", "platform", "platform/terminal", "format", "system"},
    "tqtool": {"compiler", "format", "system"},
    # The viewer program: the viewer over a help file, or over one that
    # tqtool's build makes in memory from a help text or a help source.
    "tqview": {"viewer", "screen", "platform", "platform/terminal", "format", "system", "tqtool"},
}
# Folders above every layer, and generated headers anyone may include.
UNRESTRICTED = {"tests", "bench", "examples"}
GENERATED = {"tq_version.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".cc")


def layer_of(path):
    if path.startswith("platform/terminal/"):
        return "platform/terminal"
    return path.split("/", 1)[0] if "/" in path else None


def project_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


def resolve(root, including, name):
    """The project file an include names: beside the including file first,
    then from the root, as the compiler's quote search finds it."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name)
    return None


def include_graph(root):
    graph = {}
    for path in sorted(project_files(root)):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        graph[path] = [(name, resolve(root, path, name)) for name in INCLUDE.findall(text)]
    return graph


def forbidden_includes(graph):
    faults = []
    for path, includes in graph.items():
        layer = layer_of(path)
        if layer is None or layer in UNRESTRICTED:
            continue
        allowed = ALLOWED.get(layer)
        for name, target in includes:
            if name in GENERATED or target is None:
                continue
            target_layer = layer_of(target)
            if target_layer == layer:
                continue
            if allowed is None:
                faults.append(f"{path}: the folder {layer}/ is no known layer")
                break
            if target_layer not in allowed:
                faults.append(f"{path}: includes {target}, of the layer {target_layer}, "
                              f"which {layer} must not use")
    return faults


def module_of(path):
    return os.path.splitext(path)[0]


def module_graph(graph):
    """A module is a header with its source file: a.cpp that includes b.h
    while b.cpp includes a.h ties the two together as surely as two headers
    that include each other."""
    edges = {}
    for path, includes in graph.items():
        module = module_of(path)
        targets = edges.setdefault(module, [])
        for _, target in includes:
            if target is not None and module_of(target) != module:
                targets.append(module_of(target))
    return edges


def cycles(graph):
    """The strongly connected components of more than one module (Tarjan's
    algorithm, without recursion)."""
    edges = module_graph(graph)
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in edges:
        if start in index:
            continue
        work = [(start, 0)]
        while work:
            node, i = work.pop()
            if i == 0:
                index[node] = low[node] = counter
                counter += 1
                stack.append(node)
                on_stack.add(node)
            if i < len(edges[node]):
                work.append((node, i + 1))
                nxt = edges[node][i]
                if nxt not in index:
                    work.append((nxt, 0))
                elif nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
                continue
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
    return sorted(found)


def main(argv):
    if len(argv) != 2:
        print("usage: include_graph.py SOURCE_ROOT", file=sys.stderr)
        return 2
    graph = include_graph(argv[1])
    faults = forbidden_includes(graph)
    faults += ["include cycle among: " + ", ".join(c) for c in cycles(graph)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
