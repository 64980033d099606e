#!/usr/bin/env python3
"""Tests of the layer check: on small trees of its own, that it passes what the rules allow and
fails, naming file and line, on what they forbid; and on the repository, that the tree keeps
them. Usage: check_layers_test.py REPOSITORY_ROOT"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layers.py")
REPOSITORY = None

LAYERS = """# Layers

```layers
platform/base:
platform/registry: platform/base
platform/object:   platform/registry
strings:           platform/object
tools/ctxmgr:      strings
bench:             strings +internal
```
"""


def run_check(root, layers=None):
    command = [sys.executable, CHECK, root]
    if layers:
        command += ["--layers", layers]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


class FixtureTree:
    """A temporary tree with docs/architecture.md and the given files (path -> includes)."""

    def __init__(self, files, layers=LAYERS):
        self.directory = tempfile.TemporaryDirectory()
        self.root = self.directory.name
        self.write("docs/architecture.md", layers)
        for path, includes in files.items():
            self.write(path, "".join(f'#include "{name}"\n' for name in includes) + "int x;\n")

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.directory.cleanup()


# The tree the rules allow; each case below adds one file to it.
ALLOWED = {
    "src/platform/base/types.h": [],
    "src/platform/registry/registry.h": ["platform/base/types.h"],
    "src/platform/registry/internal/store.h": ["platform/registry/registry.h"],
    "src/platform/registry/registry.cc": ["platform/registry/internal/store.h"],
    "src/platform/object/prog_id.cc": ["platform/registry/registry.h", "platform/base/types.h"],
    "src/strings/text.cc": ["platform/object/prog_id.h", "strings/generated_table.h"],
    "tools/ctxmgr/main.cc": ["command_line.h", "strings/text.h"],
    "tools/ctxmgr/command_line.h": [],
    "bench/registry_bench.cc": ["platform/registry/internal/store.h", "platform/base/types.h"],
}


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        with FixtureTree(ALLOWED) as tree:
            self.assertEqual(run_check(tree.root), (0, []))

    def test_each_include_against_the_layers_fails_naming_file_and_line(self):
        cases = [
            ("an upward include",
             "src/platform/registry/key_store.cc",
             ["platform/base/types.h", "platform/object/prog_id.h"],
             "src/platform/registry/key_store.cc:2: platform/registry may not use platform/object "
             '("platform/object/prog_id.h")'),
            ("an upward include of a generated header",
             "src/platform/object/names.cc", ["strings/generated_table.h"],
             'src/platform/object/names.cc:1: platform/object may not use strings '
             '("strings/generated_table.h")'),
            ("a folder's internal header from another folder",
             "src/platform/object/guid.cc", ["platform/registry/internal/store.h"],
             'src/platform/object/guid.cc:1: "platform/registry/internal/store.h" is internal to '
             "platform/registry; platform/object may not use it"),
            ("a file in a folder the list does not name",
             "src/drives/drive.cc", ["platform/base/types.h"],
             "src/drives/drive.cc:1: the file's folder has no line in the layer list"),
            ("an include of a folder the list does not name",
             "src/strings/more.cc", ["drives/drive.h"],
             'src/strings/more.cc:1: "drives/drive.h" is in no folder of the layer list'),
        ]
        for name, path, includes, expected in cases:
            with self.subTest(name), FixtureTree({**ALLOWED, path: includes}) as tree:
                code, lines = run_check(tree.root)
                self.assertEqual(code, 1)
                # An upward include closes a cycle with the includes that run down, named too.
                self.assertEqual([line for line in lines if not line.startswith("folder cycle: ")],
                                 [expected])

    def test_a_folder_cycle_fails_even_when_the_list_allows_each_step(self):
        # Two folders may not use each other; an include each way is named as a cycle as well.
        files = {**ALLOWED, "src/platform/base/flag.h": ["platform/registry/registry.h"]}
        with FixtureTree(files) as tree:
            code, lines = run_check(tree.root)
        self.assertEqual(code, 1)
        self.assertIn("src/platform/base/flag.h:1: platform/base may not use platform/registry "
                      '("platform/registry/registry.h")', lines)
        self.assertIn("folder cycle: platform/base -> platform/registry -> platform/base", lines)

    def test_a_list_with_a_cycle_is_refused(self):
        layers = "```layers\nplatform/base: platform/registry\nplatform/registry: platform/base\n```\n"
        with FixtureTree({}, layers) as tree:
            code, lines = run_check(tree.root)
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["the layer list itself has a cycle: "
                                 "platform/base -> platform/registry -> platform/base"])

    def test_the_repository_keeps_its_layers(self):
        code, lines = run_check(REPOSITORY)
        self.assertEqual((code, lines), (0, []))


if __name__ == "__main__":
    REPOSITORY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
