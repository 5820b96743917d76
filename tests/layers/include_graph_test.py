#!/usr/bin/env python3
"""The include graph check finds what it is there to find: it is run on small
trees made here, each with one fault or none."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_graph.py")


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


CLEAN = {
    "format/cp437.h": "#pragma once\n",
    "format/cp437.cpp": '#include "format/cp437.h"\n',
    "compiler/page.h": '#pragma once\n#include "format/cp437.h"\n',
    "compiler/page.cpp": '#include "compiler/page.h"\n#include "tq_version.h"\n',
    "viewer/window.cpp": '#include "format/cp437.h"\n',
    "tests/compiler/page_test.cpp": '#include "compiler/page.h"\n#include "viewer/window.cpp"\n',
}


class IncludeGraphCheck(unittest.TestCase):
    def test_a_tree_that_keeps_its_layers_passes(self):
        self.assertEqual(run_check(CLEAN), (0, ""))

    def test_each_fault_is_found(self):
        cases = [
            ("upward include", {"format/cp437.cpp": '#include "compiler/page.h"\n'},
             "format/cp437.cpp: includes compiler/page.h, of the layer compiler, which format must not use"),
            ("sideways include", {"compiler/page.cpp": '#include "viewer/window.cpp"\n'},
             "compiler/page.cpp: includes viewer/window.cpp, of the layer viewer, which compiler must not use"),
            ("terminal below the screen", {"screen/video.cpp": '#include "platform/terminal/presenter.h"\n',
                                           "platform/terminal/presenter.h": "#pragma once\n"},
             "screen/video.cpp: includes platform/terminal/presenter.h"),
            ("two modules through their sources",
             {"compiler/a.h": "#pragma once\n", "compiler/a.cpp": '#include "compiler/b.h"\n',
              "compiler/b.h": "#pragma once\n", "compiler/b.cpp": '#include "compiler/a.h"\n'},
             "include cycle among: compiler/a, compiler/b"),
            ("three headers", {"format/x.h": '#include "y.h"\n', "format/y.h": '#include "z.h"\n',
                               "format/z.h": '#include "format/x.h"\n'},
             "include cycle among: format/x, format/y, format/z"),
            ("unknown layer", {"gadgets/thing.cpp": '#include "format/cp437.h"\n'},
             "gadgets/thing.cpp: the folder gadgets/ is no known layer"),
        ]
        for name, change, fault in cases:
            with self.subTest(name):
                status, out = run_check({**CLEAN, **change})
                self.assertEqual(status, 1)
                self.assertIn(fault, out)


if __name__ == "__main__":
    unittest.main()
