#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of the source tree, found by walking it: what the layer check and the licence
check read. No git is needed (a source archive has no .git, and git need not be installed):
the walk leaves out .git, every build tree (a folder that holds a CMakeCache.txt, wherever
it is and whatever its name), folders reached through a symbolic link, and what the tree's
.gitignore files exclude, read with git's rules (the last matching pattern wins, a deeper
file's patterns after a shallower one's, "!" takes a path back, a trailing "/" matches only
folders, a "/" at the start or inside anchors the pattern at its file's folder, "**" spans
folders; a folder left out takes all it holds with it).

  tree_files.py [ROOT]    prints the files under ROOT (default: this script's tree), one
                          path relative to ROOT a line, with "/" between folders, sorted
"""

import os
import re
import sys


def _translate(glob):
    """A gitignore glob (no leading "!", no trailing "/") as a regular expression over a
    path relative to its .gitignore's folder."""
    anchored = "/" in glob
    glob = glob.lstrip("/")
    out, i, n = [], 0, len(glob)
    while i < n:
        c = glob[i]
        if c == "*":
            if glob.startswith("**", i) and (i == 0 or glob[i - 1] == "/") and (i + 2 == n or glob[i + 2] == "/"):
                if i + 2 == n:
                    out.append(".*")  # "x/**": everything inside x
                    i += 2
                else:
                    out.append("(?:[^/]*/)*")  # "**/": no folder or any number of them
                    i += 3
                continue
            while i < n and glob[i] == "*":
                i += 1
            out.append("[^/]*")
            continue
        if c == "?":
            out.append("[^/]")
        elif c == "[":
            end = glob.find("]", i + 2 if glob.startswith("[!", i) or glob.startswith("[^", i) else i + 1)
            if end < 0:
                out.append(re.escape(c))
            else:
                body = glob[i + 1:end]
                if body[:1] in ("!", "^"):
                    body = "^" + body[1:]
                out.append("[" + body.replace("\\", "\\\\") + "]")
                i = end
        elif c == "\\" and i + 1 < n:
            i += 1
            out.append(re.escape(glob[i]))
        else:
            out.append(re.escape(c))
        i += 1
    return re.compile(("" if anchored else "(?:.*/)?") + "".join(out))


def parse_gitignore(text):
    """The rules of one .gitignore: (pattern, negated, folders only), in the file's order."""
    rules = []
    for line in text.splitlines():
        line = line.rstrip("\r")
        # Trailing spaces do not count unless escaped.
        while line.endswith(" ") and not line.endswith("\\ "):
            line = line[:-1]
        if not line or line.startswith("#"):
            continue
        negated = line.startswith("!")
        if negated:
            line = line[1:]
        elif line.startswith(("\\!", "\\#")):
            line = line[1:]
        folders_only = line.endswith("/")
        line = line.rstrip("/")
        if line:
            rules.append((_translate(line), negated, folders_only))
    return rules


def _ignored(rules, path, is_dir):
    """Whether the last rule that matches PATH (relative to the top) leaves it out. RULES
    holds (folder of the .gitignore relative to the top, its rules), shallowest first."""
    ignored = False
    for base, own in rules:
        rel = path[len(base) + 1:] if base else path
        for pattern, negated, folders_only in own:
            if folders_only and not is_dir:
                continue
            if pattern.fullmatch(rel):
                ignored = not negated
    return ignored


def tree_files(root):
    """The files under ROOT, relative to it, sorted."""
    root = os.path.abspath(root)
    found = []

    def walk(folder, rules):
        here = os.path.join(root, folder) if folder else root
        try:
            with open(os.path.join(here, ".gitignore"), encoding="utf-8", errors="replace") as f:
                rules = rules + [(folder, parse_gitignore(f.read()))]
        except FileNotFoundError:
            pass
        with os.scandir(here) as entries:
            entries = sorted(entries, key=lambda e: e.name)
        for entry in entries:
            if entry.name == ".git":
                continue
            path = f"{folder}/{entry.name}" if folder else entry.name
            if entry.is_dir(follow_symlinks=False):
                if os.path.exists(os.path.join(entry.path, "CMakeCache.txt")):
                    continue  # a build tree
                if not _ignored(rules, path, True):
                    walk(path, rules)
            elif entry.is_symlink() and entry.is_dir():
                continue
            elif not _ignored(rules, path, False):
                found.append(path)

    walk("", [])
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for path in tree_files(root):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
