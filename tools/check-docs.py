#!/usr/bin/env python3
"""Checks that what README.md and docs/*.md name exists.

Read from every backticked span and every code line of the files:
  - paths: a token with a "/" whose first part is an entry of the tree's top
    (`app/ui/src`, `tools/build.sh`, globs such as `app/ui/test/chat*`) must
    exist in the tree; `build/bin/<program>` and `build/tests/<program>` must
    be programs of the build (built, or defined by the CMake files); any
    other token with a "/" and a source file's ending is a header or source
    under some include/ folder (`mtmsg/msgnames.h`, generated ones in the
    build directory too); a bare file name with a source file's ending
    (`orb_chat_road_test.cpp`) is a file of the tree;
  - options: a `--option` after one of our programs (./run.sh, ./test.sh,
    the scripts of the tree, build/bin/<program>) in the same span or code
    line, or alone in a span after such a program in the same paragraph, must
    be in that script's text or in the program's sources;
  - labels: `ctest -L <label>` and "label `x`" / "label x" must be ctest
    labels of the build (`ctest --print-labels`) or of the CMake files.

Not checked: paths of the running system (with a placeholder such as DIR,
<name>, $XDG_DATA_HOME or ~, absolute paths, URLs), and the options of
programs that are not ours.

Usage: check-docs.py [--root DIR] [--build DIR] [FILE...]
Exit status 0 when everything named exists, 1 otherwise (each miss with its
file and line).
"""

import argparse
import fnmatch
import glob
import os
import re
import subprocess
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c", ".py", ".sh", ".cmake", ".tsv", ".lua", ".proto", ".supp")
OPTION = re.compile(r"^--([A-Za-z][A-Za-z0-9_-]*)")
SPAN = re.compile(r"`([^`]+)`")
LABEL_PROSE = [
    re.compile(r"\blabels?\s+`([^`]+)`"),
    re.compile(r"\blabel\s+([a-z][a-z0-9_.-]*[a-z0-9])"),
]
# Options every test program takes (GoogleTest's own).
GTEST_OPTION = re.compile(r"^gtest_")
SKIP_DIRS = {".git", "node_modules", "__pycache__"}


class Tree:
    """The tree, its CMake files and (when given) its build directory."""

    def __init__(self, root, build):
        self.root = os.path.abspath(root)
        self.build = os.path.abspath(build) if build else None
        self.top = set(os.listdir(self.root))
        self.files_by_name = {}
        self.headers = set()  # include-relative paths under every include/
        self.cmake_texts = {}
        for dirpath, dirnames, filenames in os.walk(self.root):
            rel_dir = os.path.relpath(dirpath, self.root)
            first = rel_dir.split(os.sep)[0]
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not (
                rel_dir == "." and (d == "build" or d.startswith("build-")))]
            for name in filenames:
                rel = os.path.normpath(os.path.join(rel_dir, name))
                self.files_by_name.setdefault(name, []).append(rel)
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                        self.cmake_texts[rel] = f.read()
            parts = rel_dir.split(os.sep)
            if "include" in parts:
                below = parts[parts.index("include") + 1:]
                for name in filenames:
                    self.headers.add("/".join(below + [name]))
            del first
        self.build_headers = set()
        self.build_names = set()
        if self.build and os.path.isdir(self.build):
            for dirpath, dirnames, filenames in os.walk(self.build):
                dirnames[:] = [d for d in dirnames if d not in ("CMakeFiles", "Testing", "sanitizer-reports")]
                rel_dir = os.path.relpath(dirpath, self.build).split(os.sep)
                for name in filenames:
                    self.build_names.add(name)
                    if "include" in rel_dir:
                        below = rel_dir[rel_dir.index("include") + 1:]
                        self.build_headers.add("/".join(below + [name]))
                    elif name.endswith((".h", ".hpp")):
                        # generated headers named from their folder (gen/, ...)
                        self.build_headers.add("/".join(rel_dir[-1:] + [name]))
        self._programs = None
        self._labels = None

    # ---- programs
    def programs(self):
        """Program name -> the CMake file that defines it and its source files."""
        if self._programs is not None:
            return self._programs
        progs = {}
        for rel, text in self.cmake_texts.items():
            folder = os.path.dirname(rel)
            for m in re.finditer(r"add_executable\(\s*([A-Za-z0-9_.-]+)([^)]*)\)", text):
                name, rest = m.group(1), m.group(2)
                sources = [self._source(folder, s) for s in rest.split() if s.endswith((".cpp", ".c", ".cc"))]
                progs.setdefault(name, (rel, []))[1].extend(s for s in sources if s)
            for m in re.finditer(r"set_target_properties\(\s*([A-Za-z0-9_.-]+)\s+PROPERTIES\s+OUTPUT_NAME\s+"
                                 r"([A-Za-z0-9_.-]+)", text):
                target, output = m.group(1), m.group(2)
                if target in progs:
                    progs.setdefault(output, (rel, []))[1].extend(progs[target][1])
            for m in re.finditer(r"mt_add_benchmarks\(\s*([A-Za-z0-9_-]+)\s+(\S+)", text):
                prefix, where = m.group(1), self._source(folder, m.group(2))
                if where and os.path.isdir(os.path.join(self.root, where)):
                    for src in glob.glob(os.path.join(self.root, where, "*_bench.cpp")):
                        name = prefix + "_" + os.path.basename(src)[:-len(".cpp")]
                        progs[name] = (rel, [os.path.relpath(src, self.root)])
            for m in re.finditer(r"mt_add_tests\(\s*([A-Za-z0-9_-]+)\s+(\S+)", text):
                prefix, where = m.group(1), self._source(folder, m.group(2))
                progs[prefix + "_tests"] = (rel, [where] if where else [])
            for m in re.finditer(r"mt_add_fuzzers\(\s*([A-Za-z0-9_-]+)\s+(\S+)", text):
                prefix, where = m.group(1), self._source(folder, m.group(2))
                if where:
                    for src in glob.glob(os.path.join(self.root, where, "*_fuzz.cpp")):
                        name = prefix + "_" + os.path.basename(src)[:-len("_fuzz.cpp")] + "_replay"
                        progs[name] = (rel, [os.path.relpath(src, self.root)])
        self._programs = progs
        return progs

    def _source(self, folder, text):
        text = text.replace("${CMAKE_CURRENT_SOURCE_DIR}", folder).replace("${CMAKE_SOURCE_DIR}", ".")
        if "$" in text:
            return None
        path = os.path.normpath(text if text.startswith(folder) or text.startswith(".") else
                                os.path.join(folder, text))
        return path

    def program_exists(self, kind, name):
        """kind: "bin" or "tests"."""
        if self.build and glob.glob(os.path.join(self.build, kind, name)):
            return True
        if "*" in name:
            return any(fnmatch.fnmatch(p, name) for p in self.programs())
        stem = name[:-3] if name.endswith(".so") else name
        if stem in self.programs():
            return True
        # a module or library named by its output name
        return any(re.search(r"\b(add_library|OUTPUT_NAME)\b[^)]*\b%s\b" % re.escape(stem), t)
                   for t in self.cmake_texts.values())

    def program_sources(self, name):
        entry = self.programs().get(name)
        if entry is None:
            return []
        rel, sources = entry
        folders = {os.path.dirname(s) if os.path.splitext(s)[1] else s for s in sources}
        folders.add(os.path.dirname(rel))
        return sorted(f for f in folders if f)

    # ---- labels
    def labels(self):
        if self._labels is not None:
            return self._labels
        labels = {"fuzz"}
        for text in self.cmake_texts.values():
            for m in re.finditer(r"mt_add_tests\(\s*([A-Za-z0-9_-]+)", text):
                labels.add(m.group(1))
            for m in re.finditer(r"\bLABELS\s+([^)\n]+)", text):
                for word in m.group(1).split():
                    if re.match(r"^[A-Za-z0-9_.-]+$", word) and word.upper() != word:
                        labels.add(word)
        if self.build and os.path.exists(os.path.join(self.build, "CTestTestfile.cmake")):
            out = subprocess.run(["ctest", "--print-labels"], cwd=self.build, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True).stdout
            for line in out.splitlines():
                if line.startswith("  "):
                    labels.add(line.strip())
        self._labels = labels
        return labels

    # ---- files
    def text_of(self, rel):
        try:
            with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""


def is_runtime_path(token):
    """A path of the running system, not of the tree."""
    if re.search(r"[<>$~%{}@]", token) or token.startswith("/") or "://" in token:
        return True
    first = token.split("/")[0]
    if first.isupper() or first in ("x-scheme-handler",):
        return True
    return False


def clean(token):
    token = token.lstrip("\"'([").rstrip("\"')],;.:")
    token = re.sub(r":\d+(-\d+)?$", "", token)  # file.cpp:24-27
    return token


class Checker:
    def __init__(self, tree):
        self.tree = tree
        self.problems = []

    def problem(self, where, text):
        self.problems.append("%s: %s" % (where, text))

    # ---- one token
    def check_path(self, where, token):
        tree = self.tree
        if "/" not in token:
            if token.endswith(SOURCE_ENDINGS) and re.match(r"^[A-Za-z0-9_.-]+$", token):
                if token not in tree.files_by_name and token not in tree.build_names:
                    self.problem(where, "`%s`: no such file in the tree" % token)
            return
        if is_runtime_path(token):
            return
        first = token.split("/")[0]
        if first in (".", ""):
            token = token[2:] if token.startswith("./") else token
            first = token.split("/")[0]
        if first == "build":
            parts = token.rstrip("/").split("/")
            if len(parts) >= 3 and parts[1] in ("bin", "tests"):
                if not tree.program_exists(parts[1], parts[2]):
                    self.problem(where, "`%s`: no program %s in the build" % (token, parts[2]))
            elif len(parts) > 1 and tree.build and not glob.glob(os.path.join(tree.build, *parts[1:])) \
                    and not self._made_by_script(parts[-1]):
                self.problem(where, "`%s`: not in the build directory" % token)
            return
        if first.startswith("build-"):
            if not self._made_by_script(first):
                self.problem(where, "`%s`: no script makes %s" % (token, first))
            return
        if first in tree.top:
            if not glob.glob(os.path.join(tree.root, token)) and token not in tree.headers \
                    and token not in tree.build_headers:
                self.problem(where, "`%s`: no such path in the tree" % token)
            return
        if token in tree.headers or token in tree.build_headers:
            return
        self.problem(where, "`%s`: neither a path from the tree's top nor a header under an include/ "
                            "folder" % token)

    def _made_by_script(self, name):
        for rel in glob.glob(os.path.join(self.tree.root, "tools", "*")) + \
                glob.glob(os.path.join(self.tree.root, "*.sh")) + glob.glob(os.path.join(self.tree.root, "cmake", "*")):
            if os.path.isfile(rel):
                with open(rel, encoding="utf-8", errors="replace") as f:
                    if name.rstrip("/") in f.read():
                        return True
        return False

    def program_of(self, token):
        """Our program a token names: ("script", path) or ("build", name), or
        None; "outside" for a program that is not ours."""
        tree = self.tree
        token = clean(token)
        if token.startswith("./"):
            token = token[2:]
        parts = token.split("/")
        if len(parts) == 3 and parts[0] == "build" and parts[1] in ("bin", "tests"):
            return ("build", parts[2])
        if "/" in token and parts[0] in tree.top and os.path.isfile(os.path.join(tree.root, token)):
            if token.endswith((".sh", ".py")) or os.access(os.path.join(tree.root, token), os.X_OK):
                return ("script", token)
            return None
        if token.endswith((".sh", ".py")) and token in tree.files_by_name and len(tree.files_by_name[token]) == 1:
            return ("script", tree.files_by_name[token][0])
        if token in tree.programs() and re.match(r"^[A-Za-z][A-Za-z0-9_-]*$", token):
            return ("build", token)
        if re.match(r"^[a-z][a-z0-9_.+-]*$", token):
            return "outside"
        return None

    def check_option(self, where, program, option):
        if GTEST_OPTION.match(option):
            return
        kind, name = program
        needles = ("--" + option, '"' + option + '"')
        if kind == "script":
            if not any(n in self.tree.text_of(name) for n in needles):
                self.problem(where, "`--%s`: %s takes no such option" % (option, name))
            return
        for folder in self.tree.program_sources(name):
            if self._folder_has(folder, needles):
                return
        self.problem(where, "`--%s`: %s takes no such option (not in its sources)" % (option, name))

    def _folder_has(self, folder, needles):
        base = os.path.join(self.tree.root, folder)
        if os.path.isfile(base):
            paths = [base]
        else:
            paths = []
            for dirpath, dirnames, filenames in os.walk(base):
                dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
                paths += [os.path.join(dirpath, f) for f in filenames if f.endswith(SOURCE_ENDINGS + (".in",))]
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if any(n in text for n in needles):
                return True
        return False

    def check_label(self, where, label):
        labels = self.tree.labels()
        label = label.strip("'\"")
        if label in labels:
            return
        try:
            if any(re.search(label, known) for known in labels) and re.search(r"[|.*+?()\[\]^$]", label):
                return
        except re.error:
            pass
        self.problem(where, "label `%s`: no ctest test carries it" % label)

    # ---- one command (a span or a code line)
    def check_command(self, where, text, context):
        """context: the paragraph's last program (a list of one, updated)."""
        words = text.split()
        current = None
        i = 0
        while i < len(words):
            raw = words[i]
            word = clean(raw) if not raw.startswith("--") else raw
            opt = OPTION.match(raw)
            if opt:
                program = current if current is not None else context[0]
                if program not in (None, "outside"):
                    self.check_option(where, program, opt.group(1))
            elif raw == "-L" and i + 1 < len(words) and (current == "outside" or "ctest" in words[:i]):
                self.check_label(where, words[i + 1])
                i += 1
            else:
                self.check_path(where, word)
                prog = self.program_of(word)
                if prog is not None:
                    if prog != "outside" or current is None:
                        current = prog
                    if prog != "outside":
                        context[0] = prog
            i += 1

    # ---- one file
    def check_file(self, rel):
        path = os.path.join(self.tree.root, rel)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        context = [None]
        in_fence = False
        for number, line in enumerate(lines, 1):
            where = "%s:%d" % (rel, number)
            if line.startswith("```"):
                in_fence = not in_fence
                continue
            if in_fence or (line.startswith("    ") and not line.lstrip().startswith(("-", "*", "|"))):
                self.check_command(where, line.split(" # ", 1)[0].strip(), context)
                continue
            if not line.strip() or line.startswith("#"):
                context = [None]
                continue
            for m in SPAN.finditer(line):
                self.check_command(where, m.group(1), context)
            prose = SPAN.sub(lambda m: "`%s`" % m.group(1), line)
            for pattern in LABEL_PROSE:
                for m in pattern.finditer(prose):
                    for label in re.split(r"[`,\s]+", m.group(1)):
                        if label and label not in ("and", "or"):
                            self.check_label(where, label)


def default_files(root):
    files = ["README.md"] if os.path.exists(os.path.join(root, "README.md")) else []
    files += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    return files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", help="the build directory (its programs, generated headers and labels)")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv)
    tree = Tree(args.root, args.build)
    checker = Checker(tree)
    files = args.files or default_files(tree.root)
    for rel in files:
        checker.check_file(rel)
    for p in checker.problems:
        print(p)
    if checker.problems:
        print("check-docs: %d name(s) in %s do not exist" % (len(checker.problems), ", ".join(files)),
              file=sys.stderr)
        return 1
    print("check-docs: %d file(s), everything named exists" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
