#!/usr/bin/env python3
"""scripts/check-layers on small hand-made trees: what it must refuse and pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

README = """# Demo

## Layout
- `src/`, bottom to top:
   1. `base` — includes nothing of ours.
   2. `engine` — includes `base`.
   3. `left`, `right` — views.
   4. `top` — the shell.

## Later
   5. `ignored` — a numbered line outside the Layout section.
"""

BASE_FILES = {
    "base/Clock.h": "#pragma once\n#include <string>\n",
    "engine/Link.h": '#pragma once\n#include "base/Clock.h"\n#include "Local.h"\n#include "qcustomplot.h"\n',
    "engine/Local.h": "#pragma once\n",
    "left/View.h": '#pragma once\n#include "engine/Link.h"\n#include "base/Clock.h"\n',
    "right/Other.h": '#pragma once\n#include "engine/Link.h"\n',
    "top/Frame.cpp": '#include "left/View.h"\n#include "right/Other.h"\n',
    "main.cpp": '#include "top/Frame.h"\n',
    "top/Frame.h": "#pragma once\n",
}


def run(files, readme=README):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write(readme)
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        code, lines = run(BASE_FILES)
        self.assertEqual((code, lines), (0, []))

    def test_each_include_against_the_order_gets_one_line(self):
        cases = [
            ("engine/Link.cpp", '#include "engine/Link.h"\n\n#include "top/Frame.h"\n',
             "src/engine/Link.cpp:3: includes \"top/Frame.h\": 'top' (layer 4) is above 'engine' (layer 2)"),
            ("left/Grid.cpp", '  #  include "right/Other.h"\n',
             "src/left/Grid.cpp:1: includes \"right/Other.h\": 'right' and 'left' share layer 3"),
            ("base/Io.h", '#include "../engine/Link.h"\n',
             "src/base/Io.h:1: includes \"../engine/Link.h\": relative path"),
            ("ignored/X.h", "#pragma once\n",
             "src/ignored/: folder is not listed in README.md's Layout"),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel=rel, text=text):
                code, lines = run({**BASE_FILES, rel: text})
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(expected), lines[0])

    def test_an_include_inside_a_comment_block_of_text_is_not_read_as_one(self):
        code, lines = run({**BASE_FILES, "base/Note.h": '// see #include "top/Frame.h"\n'})
        self.assertEqual((code, lines), (0, []))

    def test_a_readme_without_the_order_fails(self):
        code, lines = run(BASE_FILES, readme="# Demo\n\n## Layout\nNo list.\n")
        self.assertEqual(code, 1)
        self.assertIn("no numbered folder lines", lines[0])


if __name__ == "__main__":
    unittest.main()
