#!/usr/bin/env python3
"""Checks that every folder includes and links only what its layer may.

The rules are the layer table of docs/layers.md: one row per layer with
its folders and the layers it may include. The check reads every
#include "..." / <...> under the layered folders, resolves which folder the
included header belongs to, and reports each include that goes up or
sideways, with file:line and the rule it breaks. It also reads the
target_link_libraries lines of the libraries' CMakeLists.txt. Exit status 0
when the tree is clean, 1 on a violation, 2 when the table cannot be read.

Rules beyond the table:
  - a folder always includes its own headers (include/, src/, test/);
  - every directory of a folder other than include/, testing/ and the test
    areas holds private sources (src/, and e.g. xmpp's talk/, task/ and
    fileshare/): only the folder itself includes them;
  - a backticked folder in the "may include" cell allows that one folder
    of another layer (the api layer's platform/httpstack);
  - a layer that names itself may include only the folders listed before the
    including folder in its own row (the framework, listed low to high);
    otherwise folders of the same layer never include each other;
  - <folder>/testing is a testing library: it may include its folder (src/
    too) and what its folder may; only tests and other testing libraries
    include it;
  - tests, benchmarks, fuzz targets and black-box tests (test/, bench/,
    fuzz/, blackbox/) may include the public headers of any folder and
    the testing libraries, never another folder's private headers (unless
    that folder's CMakeLists.txt opens its src/ to users);
    a folder's test fixtures (<name>_fixture.h in its test areas) are for
    the tests of any folder too;
  - Qt's headers (<QtWidgets/...>, <QWidget>, ...) are included only in the
    folders of QT_FOLDERS (the desktop's windows);
  - a folder of the second table (| folder | included only by |) is
    included and linked, outside the tests, only by the folders its row
    names, whatever their layers may include; a source file named there
    (`components/mtmisc/src/bandwidth_client.cpp`) is the one file of its
    folder that includes it, and its folder's link lines may link it.

Usage: check-layers.py [--root DIR] [--table FILE] [--graph]
"""

import argparse
import fnmatch
import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
TEST_AREAS = ("test", "bench", "fuzz", "blackbox")
# Below a folder's top, a testing/ directory (the test programs and peers of a
# library nested in the folder, e.g. app/ui/whiteboard/testing) is a test area
# too; a folder's own top-level testing/ is its testing library.
NESTED_TEST_AREAS = TEST_AREAS + ("testing",)
TABLE_HEADER = re.compile(r"^\|\s*layer\s*\|\s*folders\s*\|\s*may include\s*\|\s*$")
ONLY_BY_HEADER = re.compile(r"^\|\s*folder\s*\|\s*included only by\s*\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SCHEMA_HEADER = re.compile(r"^[A-Za-z0-9_]+\.pb\.h$")
FIXTURE_HEADER = re.compile(r"^[A-Za-z0-9_]+_fixture\.h$")
QT_HEADER = re.compile(r"^(Qt[A-Z][A-Za-z]*/[A-Za-z0-9_.]+|Q[A-Z][A-Za-z0-9]*)$")
# The only folders that include Qt (the desktop's windows and pages).
QT_FOLDERS = ("app/ui",)
# resolve()'s answer for a test fixture of another folder (neither public nor
# private).
FIXTURE = "fixture"


class TableError(Exception):
    pass


class Layer:
    def __init__(self, name, patterns, allowed, line):
        self.name = name
        self.patterns = patterns  # folder names or globs, in the row's order
        self.allowed = allowed  # layer names
        self.folders = []  # single folders of other layers it may include
        self.line = line
        self.ordered = name in allowed


def read_layers(readme):
    """The rows of the layer table: name, folders, layers it may include."""
    try:
        with open(readme, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise TableError(f"{readme}: {e.strerror}") from e
    start = next((i for i, l in enumerate(lines) if TABLE_HEADER.match(l)), None)
    if start is None:
        raise TableError(f"{readme}: no table with the columns | layer | folders | may include |")
    layers = []
    for i in range(start + 2, len(lines)):
        row = lines[i].strip()
        if not row.startswith("|"):
            break
        cells = [c.strip() for c in row.strip("|").split("|")]
        if len(cells) != 3:
            raise TableError(f"{readme}:{i + 1}: a row needs three cells")
        names = re.findall(r"`([^`]+)`", cells[0])
        if len(names) != 1:
            raise TableError(f"{readme}:{i + 1}: the layer cell holds one `name`")
        patterns = [p.rstrip("/") for p in re.findall(r"`([^`]+)`", cells[1])]
        if not patterns:
            raise TableError(f"{readme}:{i + 1}: no `folder` in the folders cell")
        layers.append(Layer(names[0], patterns, re.findall(r"`([^`]+)`", cells[2]), i + 1))
    known = {l.name for l in layers}
    if len(known) != len(layers):
        raise TableError(f"{readme}: a layer is named twice")
    for layer in layers:
        # A backticked folder of another layer (`platform/httpstack`) is that
        # one folder allowed; other words that are no layer (`start.h`,
        # `components/`) are prose.
        layer.folders = [a for a in layer.allowed if a not in known]
        layer.allowed = [a for a in layer.allowed if a in known]
    return layers


def read_only_by(readme):
    """The rows of the second table: folder -> the folders that alone may use it."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, l in enumerate(lines) if ONLY_BY_HEADER.match(l)), None)
    only_by = {}
    if start is None:
        return only_by
    for i in range(start + 2, len(lines)):
        row = lines[i].strip()
        if not row.startswith("|"):
            break
        cells = [c.strip() for c in row.strip("|").split("|")]
        names = re.findall(r"`([^`]+)`", cells[0]) if len(cells) == 2 else []
        if len(names) != 1:
            raise TableError(f"{readme}:{i + 1}: a row of the included-only-by table names one `folder` "
                             "and its users")
        only_by[names[0].rstrip("/")] = [u.rstrip("/") for u in re.findall(r"`([^`]+)`", cells[1])]
    return only_by


class Folder:
    """One library (or program) folder, or the testing library inside one."""

    def __init__(self, path, layer, rank, parent=None):
        self.path = path  # relative to the root, "/"-separated
        self.layer = layer
        self.rank = rank  # position in the layer's row
        self.parent = parent  # the folder a testing library belongs to

    @property
    def base(self):
        return self.parent or self

    def __repr__(self):
        return self.path


def list_dirs(root, rel):
    full = os.path.join(root, rel)
    if not os.path.isdir(full):
        return []
    return sorted(d for d in os.listdir(full) if os.path.isdir(os.path.join(full, d)) and not d.startswith("."))


def private_dirs(root, folder, folders):
    """The top directories of a folder that hold its private sources: every
    one but include/, testing/, the test areas and the folders nested in it."""
    return [d for d in list_dirs(root, folder.path)
            if d not in ("include", "testing") + TEST_AREAS and f"{folder.path}/{d}" not in folders]


def find_folders(root, layers):
    """Every folder of the tree with its layer; explicit names win over globs."""
    explicit = {}
    for layer in layers:
        for rank, pattern in enumerate(layer.patterns):
            if not any(c in pattern for c in "*?["):
                explicit[pattern] = (layer, rank)
    folders = {}
    for path, (layer, rank) in explicit.items():
        if os.path.isdir(os.path.join(root, path)):
            folders[path] = Folder(path, layer, rank)
    for layer in layers:
        for rank, pattern in enumerate(layer.patterns):
            if not any(c in pattern for c in "*?["):
                continue
            parent = os.path.dirname(pattern)
            for name in list_dirs(root, parent):
                path = f"{parent}/{name}" if parent else name
                if path not in explicit and path not in folders and fnmatch.fnmatch(path, pattern):
                    folders[path] = Folder(path, layer, rank)
    for path, folder in list(folders.items()):
        testing = f"{path}/testing"
        if os.path.isdir(os.path.join(root, testing)):
            folders[testing] = Folder(testing, folder.layer, folder.rank, parent=folder)
    return folders


def include_prefixes(root, folders):
    """First path segment of a public header ("mtmsg" of "mtmsg/mtmsg.h") -> folder."""
    prefixes = {}
    for folder in folders.values():
        for name in list_dirs(root, f"{folder.path}/include"):
            prefixes[name] = folder
    return prefixes


INCLUDE_DIRS = re.compile(r"\btarget_include_directories\s*\(([^)]*)\)", re.S)


def opened_folders(root, folders):
    """Folders whose CMakeLists.txt opens src/ to the users of a target
    (PUBLIC or INTERFACE), as the platform's testing library does for the
    tests that read its log internals."""
    opened = set()
    for folder in folders.values():
        try:
            with open(os.path.join(root, folder.path, "CMakeLists.txt"), encoding="utf-8") as f:
                text = re.sub(r"#[^\n]*", "", f.read())
        except OSError:
            continue
        for m in INCLUDE_DIRS.finditer(text):
            scope = None
            for word in m.group(1).split()[1:]:
                if word in ("PUBLIC", "INTERFACE", "PRIVATE", "SYSTEM", "BEFORE", "AFTER"):
                    scope = word if word in ("PUBLIC", "INTERFACE", "PRIVATE") else scope
                elif scope in ("PUBLIC", "INTERFACE") and word.rstrip("/").endswith("/src"):
                    opened.add(folder.path)
    return opened


def owner_of(path, folders):
    """The innermost folder holding the relative path, or None."""
    best = None
    for f in folders.values():
        if path == f.path or path.startswith(f.path + "/"):
            if best is None or len(f.path) > len(best.path):
                best = f
    return best


def area_of(path, folder):
    """"include", "src", "test", "bench", ... : the first directory below the
    folder, or the test area of a library nested in it ("<lib>/test")."""
    rest = path[len(folder.path) + 1:]
    dirs = rest.split("/")[:-1]
    nested = next((d for d in dirs[1:] if d in NESTED_TEST_AREAS), None)
    return nested or (dirs[0] if dirs else "")


class Tree:
    def __init__(self, root, layers, only_by=None):
        self.root = root
        self.layers = {l.name: l for l in layers}
        self.only_by = only_by or {}
        self.folders = find_folders(root, layers)
        self.prefixes = include_prefixes(root, self.folders)
        self.schema = next((f for f in self.folders.values() if f.path.endswith("mtpbstruct")), None)
        self.opened = opened_folders(root, self.folders)
        self.private_tops = {f.path: private_dirs(root, f, self.folders) for f in self.folders.values()}
        self.private_names = {}  # file name -> folders whose private directories or test/ hold it
        for folder in self.folders.values():
            for area in self.private_tops[folder.path] + ["test"]:
                for _, _, files in os.walk(os.path.join(root, folder.path, area)):
                    for name in files:
                        self.private_names.setdefault(name, set()).add(folder.path)

    def exists(self, rel):
        return os.path.isfile(os.path.join(self.root, rel))

    def resolve(self, spec, source, folder):
        """(folder, public) of an included header; None for system and third-party ones."""
        here = os.path.dirname(source)
        local = os.path.normpath(os.path.join(here, spec)).replace(os.sep, "/")
        if self.exists(local):
            target = owner_of(local, self.folders)
            if target is None:
                return None
            return target, area_of(local, target) == "include"
        for area in ("src", "include", "test"):
            if self.exists(f"{folder.base.path}/{area}/{spec}"):
                return folder.base, area == "include"
        if "/" in spec:
            head = spec.split("/", 1)[0]
            if head in self.private_tops.get(folder.base.path, []) and self.exists(f"{folder.base.path}/{spec}"):
                return folder.base, False
            if head in self.prefixes:
                return self.prefixes[head], True
            # A header below another folder's private directory ("talk/...").
            for other in self.folders.values():
                if head in self.private_tops[other.path] and self.exists(f"{other.path}/{spec}"):
                    return other, False
            return None
        if SCHEMA_HEADER.match(spec) and self.schema is not None:
            return self.schema, True
        owners = self.private_names.get(spec, set())
        if len(owners) == 1:
            owner = self.folders[next(iter(owners))]
            if FIXTURE_HEADER.match(spec) and self.in_test_area(owner, spec):
                return owner, FIXTURE
            return owner, False
        return None

    def in_test_area(self, folder, name):
        """True when the file name lies in one of the folder's test areas."""
        for dirpath, _, files in os.walk(os.path.join(self.root, folder.path)):
            if name in files:
                rel = os.path.relpath(os.path.join(dirpath, name), self.root).replace(os.sep, "/")
                if area_of(rel, folder) in NESTED_TEST_AREAS:
                    return True
        return False

    def may_use(self, user, used, in_test, public=True, source_file=None):
        """None when the user may include (or link) the used folder, else the
        rule broken; source_file is the including file (None for a link)."""
        if used.base is user.base:
            return None
        if used.parent is not None and not in_test and user.parent is None:
            return f"{used.path} is a testing library: only tests include or link it"
        if public == FIXTURE:
            return None if in_test else f"{used.path}'s test fixtures are for tests only"
        if not public and not (in_test and used.base.path in self.opened):
            return f"{used.path}'s private headers belong to that folder"
        if in_test:
            return None
        source = user.base
        target = used.base
        users = self.only_by.get(target.path)
        if users is not None and source is not target and not only_by_allows(users, source.path, source_file):
            return f"{target.path} is included only by {', '.join(users) or 'its tests'}"
        if target.layer is source.layer:
            if source.layer.ordered and target.rank < source.rank:
                return None
            if source.layer.ordered:
                return (f"a {source.layer.name} folder includes only the {source.layer.name} folders "
                        f"listed before it ({target.path} comes after {source.path})")
            return f"a {source.layer.name} folder never includes another {source.layer.name} folder"
        if target.path in source.layer.folders:
            return None
        if target.layer.name not in source.layer.allowed:
            allowed = ", ".join(source.layer.allowed) or "nothing of ours"
            return f"a {source.layer.name} folder may include {allowed}, not {target.layer.name}"
        return None


def names_file(user):
    """True when a user of the included-only-by table is a source file, not a folder."""
    return os.path.splitext(user)[1] in SOURCE_EXTENSIONS


def only_by_allows(users, folder, source_file):
    """Whether the row's users admit the folder: named itself, or holding a
    named file that is the including one (any file of it, for a link line)."""
    for user in users:
        if user == folder:
            return True
        if names_file(user) and user.startswith(folder + "/") and source_file in (None, user):
            return True
    return False


def source_files(tree):
    for folder in tree.folders.values():
        top = os.path.join(tree.root, folder.path)
        for dirpath, dirnames, files in os.walk(top):
            rel_dir = os.path.relpath(dirpath, tree.root).replace(os.sep, "/")
            # A testing library inside the folder is scanned as its own folder.
            dirnames[:] = sorted(d for d in dirnames if f"{rel_dir}/{d}" not in tree.folders)
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield folder, f"{rel_dir}/{name}"


def check_includes(tree, edges):
    problems = []
    for folder, rel in source_files(tree):
        in_test = folder.parent is not None or area_of(rel, folder) in NESTED_TEST_AREAS
        with open(os.path.join(tree.root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                spec = m.group(2).strip()
                found = tree.resolve(spec, rel, folder)
                if found is None:
                    if QT_HEADER.match(spec) and folder.base.path not in QT_FOLDERS:
                        problems.append(f"{rel}:{number}: {folder.path} ({folder.layer.name}) includes <{spec}>: "
                                        f"Qt is included only in {', '.join(QT_FOLDERS)}")
                    continue
                used, public = found
                if used.base is not folder.base:
                    edges.add((folder.path + ("/" + area_of(rel, folder) if in_test and not folder.parent else ""),
                               used.path))
                broken = tree.may_use(folder, used, in_test, public, source_file=rel)
                if broken:
                    problems.append(f'{rel}:{number}: {folder.path} ({folder.layer.name}) includes "{spec}" '
                                    f"of {used.path} ({used.layer.name}): {broken}")
    return problems


CMAKE_CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries|set)\s*\(([^)]*)\)", re.S)


def check_links(tree):
    """target_link_libraries of the libraries and programs (not the tests)
    each CMakeLists.txt defines."""
    targets = {}  # library target -> folder
    programs = {}  # program target (not a test) -> folder
    calls = []  # (folder, cmake file, line, target, words)
    for folder in tree.folders.values():
        rel = f"{folder.path}/CMakeLists.txt"
        if not tree.exists(rel):
            continue
        with open(os.path.join(tree.root, rel), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        variables = {}
        for m in CMAKE_CALL.finditer(text):
            words = m.group(2).split()
            if not words:
                continue
            line = text.count("\n", 0, m.start()) + 1
            if m.group(1) == "set":
                variables[words[0]] = words[1:]
            elif m.group(1) == "add_library":
                targets[words[0]] = folder
            elif m.group(1) == "add_executable" and not any(re.search(r"\b(test|bench)/", w) for w in words):
                programs[words[0]] = folder
            elif m.group(1) == "target_link_libraries":
                expanded = []
                for w in words[1:]:
                    v = re.fullmatch(r"\$\{(\w+)\}", w)
                    expanded.extend(variables.get(v.group(1), []) if v else [w])
                calls.append((folder, rel, line, words[0], expanded))
    problems = []
    for folder, rel, line, target, words in calls:
        if (targets.get(target) or programs.get(target)) is not folder:
            continue  # test programs and targets of other folders
        for word in words:
            used = targets.get(word)
            if used is None:
                continue
            broken = tree.may_use(folder, used, in_test=folder.parent is not None)
            if broken:
                problems.append(f"{rel}:{line}: {target} ({folder.layer.name}) links {word} "
                                f"of {used.path} ({used.layer.name}): {broken}")
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--table", "--readme", dest="table",
                        help="file holding the layer table (default: <root>/docs/layers.md)")
    parser.add_argument("--graph", action="store_true", help="print the folder include edges")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        readme = args.table or os.path.join(root, "docs", "layers.md")
        layers = read_layers(readme)
        only_by = read_only_by(readme)
    except TableError as e:
        print(f"check-layers: {e}", file=sys.stderr)
        return 2
    tree = Tree(root, layers, only_by)
    edges = set()
    problems = check_includes(tree, edges) + check_links(tree)
    if args.graph:
        for a, b in sorted(edges):
            print(f"{a} -> {b}")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) or link(s) break the layer table of "
              f"{os.path.relpath(readme, root)}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
