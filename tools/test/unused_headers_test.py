#!/usr/bin/env python3
"""No source of the window is left that nothing uses: every header under
app/ui/src is included by some file of the tree other than its own source
(or named by a CMake file, as the precompiled header is).

Usage: unused_headers_test.py [--root DIR] [FOLDER...]"""

import argparse
import os
import re
import sys

SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c")
SEARCHED = ("app", "components", "platform", "zur", "xmpp", "medianet")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def unused_headers(root, folders):
    includers = {}
    cmake = []
    for top in SEARCHED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            for name in filenames:
                path = os.path.join(dirpath, name)
                if name.endswith(SOURCES):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        for m in INCLUDE.finditer(f.read()):
                            includers.setdefault(os.path.basename(m.group(1)), set()).add(path)
                elif name == "CMakeLists.txt" or name.endswith(".cmake"):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        cmake.append(f.read())
    cmake_text = "\n".join(cmake)
    unused = []
    for folder in folders:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            for name in sorted(filenames):
                if not name.endswith((".h", ".hpp")):
                    continue
                own = os.path.splitext(name)[0]
                users = {u for u in includers.get(name, ()) if os.path.splitext(os.path.basename(u))[0] != own}
                if not users and name not in cmake_text:
                    unused.append(os.path.relpath(os.path.join(dirpath, name), root))
    return sorted(unused)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    parser.add_argument("folders", nargs="*", default=["app/ui/src"])
    args = parser.parse_args(argv)
    unused = unused_headers(os.path.abspath(args.root), args.folders)
    for path in unused:
        print("%s: included by nothing but its own source (remove it, or use it)" % path)
    return 1 if unused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
