#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The walk of the source tree that the layer and licence checks read, on small trees made
here: what .gitignore leaves out, build trees under any name, and both checks on a tree with
no .git while a "git" that always fails comes first on the PATH."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)

from tree_files import tree_files  # noqa: E402


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class Walk(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tree-files-")
        self.addCleanup(shutil.rmtree, self.root)

    def test_gitignore_rules(self):
        make_tree(self.root, {
            ".gitignore": "\n".join([
                "# a comment, then a blank line",
                "",
                "/build*/",      # anchored folders
                "*.o",           # any depth
                "!keep.o",       # taken back
                "cache/",        # folders only, any depth
                "docs/**/gen",   # "**" spans folders
                "/top.txt",      # anchored file
                "spaced.txt   ",  # trailing spaces do not count
                "\\#hash",       # an escaped "#"
                "a?c.tmp",
                "[xy].log",
            ]) + "\n",
            "build/out.cpp": "", "build-asan/x.cpp": "", "src/build/kept.cpp": "",
            "a.o": "", "src/b.o": "", "src/keep.o": "",
            "cache/c.txt": "", "src/cache/d.txt": "", "src/cache.txt": "",
            "docs/gen": "", "docs/a/b/gen": "", "docs/general": "",
            "top.txt": "", "src/top.txt": "",
            "spaced.txt": "", "#hash": "",
            "abc.tmp": "", "abbc.tmp": "", "x.log": "", "z.log": "",
            "src/main.cpp": "",
        })
        self.assertEqual(tree_files(self.root), sorted([
            ".gitignore", "src/build/kept.cpp", "src/keep.o", "src/cache.txt",
            "docs/general", "src/top.txt", "abbc.tmp", "z.log", "src/main.cpp",
        ]))

    def test_a_deeper_gitignore_counts_after_a_shallower_one(self):
        make_tree(self.root, {
            ".gitignore": "*.gen\nlocal.txt\n",
            "sub/.gitignore": "!kept.gen\n/only-here.txt\n",
            "sub/kept.gen": "", "sub/other.gen": "", "kept.gen": "",
            "sub/local.txt": "", "sub/only-here.txt": "", "sub/deeper/only-here.txt": "",
        })
        self.assertEqual(tree_files(self.root), sorted([
            ".gitignore", "sub/.gitignore", "sub/kept.gen", "sub/deeper/only-here.txt",
        ]))

    def test_build_trees_git_and_linked_folders_are_left_out(self):
        make_tree(self.root, {
            "out/CMakeCache.txt": "", "out/gen.cpp": "",          # a build tree by any name
            "a/b/CMakeCache.txt": "", "a/b/gen.h": "", "a/c.h": "",
            ".git/config": "", "sub/.git": "gitdir: elsewhere\n",  # a repository, a worktree's link
            "sub/s.cpp": "", "elsewhere/e.cpp": "",
        })
        os.symlink(os.path.join(self.root, "elsewhere"), os.path.join(self.root, "linked"))
        self.assertEqual(tree_files(self.root), ["a/c.h", "elsewhere/e.cpp", "sub/s.cpp"])


class ChecksWithoutGit(unittest.TestCase):
    """Both checks on a copy of their scripts in a tree without .git, with a failing git on
    the PATH: each reports the fault in the tree's files and nothing from what it skips."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tree-checks-")
        self.addCleanup(shutil.rmtree, self.root)
        os.makedirs(os.path.join(self.root, "scripts"))
        for name in ("tree_files.py", "check-layers.py", "add-spdx.sh"):
            shutil.copy(os.path.join(SCRIPTS, name), os.path.join(self.root, "scripts", name))
        bin_dir = os.path.join(self.root, "fake-bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "git"), "w") as f:
            f.write("#!/bin/sh\necho 'git must not be run' >&2\nexit 128\n")
        os.chmod(os.path.join(bin_dir, "git"), 0o755)
        with open(os.path.join(self.root, ".gitignore"), "w") as f:
            f.write("/fake-bin/\n/scratch/\n")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                        PYTHON=sys.executable, CTCSS_TREE=self.root)

    def run_script(self, *command):
        return subprocess.run(list(command), cwd=self.root, env=self.env, capture_output=True, text=True)

    def test_layers(self):
        spdx = "// SPDX-License-Identifier: GPL-3.0-or-later\n"
        make_tree(self.root, {
            "core/a.h": spdx + '#include "core/b.h"\n',
            "core/b.h": spdx + '#include "qt/ui/w.h"\n',  # up from the core
            "qt/ui/w.h": spdx,
            "scratch/x.h": spdx + '#include "tests/t.h"\n',
            "out/CMakeCache.txt": "", "out/y.h": '#include "tests/t.h"\n',
        })
        done = self.run_script(sys.executable, "scripts/check-layers.py", "--quiet")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(done.stdout.splitlines(),
                         ["core/b.h:2 includes qt/ui/w.h: up from 'core' to 'windows'"])
        os.remove(os.path.join(self.root, "core", "b.h"))
        done = self.run_script(sys.executable, "scripts/check-layers.py", "--quiet")
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)

    def test_spdx_lines(self):
        make_tree(self.root, {
            "core/with.cpp": "// SPDX-License-Identifier: GPL-3.0-or-later\n",
            "core/without.cpp": "int x;\n",
            "scratch/without.cpp": "int y;\n",
            "out/CMakeCache.txt": "", "out/without.cpp": "int z;\n",
        })
        done = self.run_script("sh", "scripts/add-spdx.sh", "--check")
        self.assertEqual((done.returncode, done.stdout), (1, "core/without.cpp\n"), done.stderr)
        done = self.run_script("sh", "scripts/add-spdx.sh")
        self.assertEqual(done.returncode, 0, done.stderr)
        done = self.run_script("sh", "scripts/add-spdx.sh", "--check")
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)
        with open(os.path.join(self.root, "out", "without.cpp")) as f:
            self.assertEqual(f.read(), "int z;\n")

    def test_a_tree_without_its_files_is_an_error_not_a_pass(self):
        # check-layers finds no core; add-spdx is run from a copy whose tree lacks it.
        done = self.run_script(sys.executable, "scripts/check-layers.py", "--quiet")
        self.assertEqual(done.returncode, 1)
        self.assertIn("no C++ file of the core", done.stdout)
        with open(os.path.join(self.root, ".gitignore"), "a") as f:
            f.write("/scripts/add-spdx.sh\n")
        done = self.run_script("sh", "scripts/add-spdx.sh", "--check")
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
