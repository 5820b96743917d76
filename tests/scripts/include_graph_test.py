"""The include graph of format/, platform/, screen/ and viewer/: no cycle
between modules (a header and its source file make one module), and each
layer includes only the layers it may use.

    python3 include_graph_test.py PROJECT_ROOT

The layers checked and what each may include are in LAYERS; an include of
any other layer of the project, compiler/ and tqtool/ among them, is a
fault. The tests also run the checks on small trees with a cycle and with
an upward include, so that a check that cannot fail is caught too.
"""

import os
import re
import sys
import tempfile
import unittest

# Each layer and the layers it may include, besides itself.
LAYERS = {
    "system": set(),
    "format": set(),
    "platform": {"format"},
    "screen": {"platform", "format"},
    "viewer": {"screen", "platform", "format", "system"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(path):
    """viewer/help_window.cpp and viewer/help_window.h are viewer/help_window."""
    return os.path.splitext(path)[0]


def layer_of(module):
    return module.split("/")[0]


def include_graph(root, layers):
    """Module -> the modules of the project it includes."""
    graph = {}
    for layer in layers:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                module = module_of(path)
                edges = graph.setdefault(module, set())
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    for included in INCLUDE.findall(f.read()):
                        target = module_of(included)
                        # Only headers of the project: a generated or system
                        # header has no file under the root.
                        if target != module and os.path.exists(os.path.join(root, included)):
                            edges.add(target)
    return graph


def cycles(graph):
    """Every strongly connected group of more than one module, sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found)


def layer_faults(graph, layers):
    """Each include of a layer that the including layer may not use."""
    faults = []
    for module in sorted(graph):
        own = layer_of(module)
        for target in sorted(graph[module]):
            used = layer_of(target)
            if used != own and used not in layers.get(own, set()):
                faults.append(f"{module} includes {target}: {own}/ may not use {used}/")
    return faults


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class IncludeGraph(unittest.TestCase):
    root = None

    def test_the_layers_have_no_cycle_and_no_forbidden_include(self):
        graph = include_graph(self.root, LAYERS)
        self.assertGreater(len(graph), 20, "the layers' files were not found")
        self.assertEqual(cycles(graph), [])
        self.assertEqual(layer_faults(graph, LAYERS), [])

    def test_a_cycle_through_source_files_is_found(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "viewer/window.h": "#pragma once\n",
                "viewer/window.cpp": '#include "viewer/window.h"\n#include "viewer/lookup.h"\n',
                "viewer/lookup.h": "#pragma once\n",
                "viewer/lookup.cpp": '#include "viewer/lookup.h"\n#include "viewer/window.h"\n',
                "viewer/display.h": '#include "viewer/window.h"\n',
            })
            graph = include_graph(root, LAYERS)
            self.assertEqual(cycles(graph), [["viewer/lookup", "viewer/window"]])
            self.assertEqual(layer_faults(graph, LAYERS), [])

    def test_an_include_of_a_layer_above_or_beside_is_found(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {
                "format/links.cpp": '#include "viewer/state.h"\n#include "format/links.h"\n',
                "format/links.h": "#pragma once\n",
                "viewer/state.h": '#include "screen/input.h"\n#include "compiler/driver.h"\n',
                "screen/input.h": '#include <cstdint>\n#include "platform/platform.h"\n',
                "platform/platform.h": '#include "generated/version.h"\n',
                "compiler/driver.h": "#pragma once\n",
            })
            graph = include_graph(root, LAYERS)
            self.assertEqual(layer_faults(graph, LAYERS), [
                "format/links includes viewer/state: format/ may not use viewer/",
                "viewer/state includes compiler/driver: viewer/ may not use compiler/",
            ])
            self.assertEqual(cycles(graph), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: include_graph_test.py PROJECT_ROOT")
    IncludeGraph.root = sys.argv.pop(1)
    unittest.main(verbosity=2)
