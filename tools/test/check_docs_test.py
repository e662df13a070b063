#!/usr/bin/env python3
"""The documentation check against small trees built in a temporary
directory: what exists passes; a made-up path, program, option or label
fails, named with its file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "check-docs.py")

TREE = {
    "run.sh": "#!/bin/bash\ncase \"$1\" in --demo) ;; --headless) ;; esac\n",
    "tools/build.sh": "#!/bin/bash\n",
    "tools/demo/demo.py": "import argparse\np = argparse.ArgumentParser()\np.add_argument(\"--room\")\n",
    "CMakeLists.txt": "add_subdirectory(zur)\nadd_subdirectory(app)\n",
    "zur/CMakeLists.txt": "add_library(zur STATIC src/zur.cpp)\nmt_add_tests(zur ${CMAKE_CURRENT_SOURCE_DIR}/test)\n"
                          "mt_add_benchmarks(zur ${CMAKE_CURRENT_SOURCE_DIR}/bench LIBS zur)\n",
    "zur/include/zur/app.h": "#pragma once\n",
    "zur/src/zur.cpp": "\n",
    "zur/test/app_test.cpp": "\n",
    "zur/bench/ping_bench.cpp": "// ping_bench [--count N]\nif (arg == \"--count\") {}\n",
    "app/CMakeLists.txt": "add_executable(tool ${CMAKE_CURRENT_SOURCE_DIR}/tool/main.cpp)\n"
                          "set_tests_properties(x PROPERTIES LABELS tool-road)\n",
    "app/tool/main.cpp": "int main() { const char* o = \"--base\"; }\n",
}

GOOD = """# Fake

    ./run.sh --demo
    build/bin/tool --base DIR

`zur/include/zur/app.h`, `zur/app.h` (a header), `app_test.cpp` and
`tools/demo/demo.py --room full`; `build/bin/zur_ping_bench [--count N]`,
`build/tests/zur_tests --gtest_filter=A.B`; `ctest -L zur`, label
`tool-road`. Runtime paths are not the tree's: `DIR/log/mtlog.txt`,
`~/.local/share/orb`, `<install root>/current/bin/orb`, `/dev/video0`,
`$XDG_DATA_HOME/orb`.

An option alone belongs to the paragraph's last program: `./run.sh` takes
`--headless`.
"""


class CheckDocsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for rel, text in TREE.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        os.chmod(os.path.join(self.root, "run.sh"), 0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def check(self, readme, doc=None):
        with open(os.path.join(self.root, "README.md"), "w") as f:
            f.write(readme)
        if doc is not None:
            os.makedirs(os.path.join(self.root, "docs"), exist_ok=True)
            with open(os.path.join(self.root, "docs", "layer.md"), "w") as f:
                f.write(doc)
        proc = subprocess.run([sys.executable, SCRIPT, "--root", self.root], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        return proc.returncode, proc.stdout

    def test_what_exists_passes(self):
        code, out = self.check(GOOD, "# A layer\n\nSee `zur/src/zur.cpp` and `app/tool`.\n")
        self.assertEqual(0, code, out)
        self.assertIn("2 file(s)", out)

    def test_made_up_names_fail_with_their_place(self):
        cases = [
            ("a made-up path", "`tools/nothing.sh`", "`tools/nothing.sh`: no such path"),
            ("a made-up header", "`zur/nothing.h`", "`zur/nothing.h`: no such path"),
            ("a path not from the top", "`src/zur.cpp`", "`src/zur.cpp`: neither a path"),
            ("a made-up file name", "`nothing_test.cpp`", "`nothing_test.cpp`: no such file"),
            ("a made-up program", "`build/bin/nothing`", "no program nothing"),
            ("a made-up script option", "`./run.sh --frobnicate`", "`--frobnicate`: run.sh takes no such option"),
            ("a made-up program option", "`build/bin/tool --frobnicate`",
             "`--frobnicate`: tool takes no such option"),
            ("an option alone after a program", "`./run.sh`, then `--frobnicate`",
             "`--frobnicate`: run.sh takes no such option"),
            ("a made-up label", "`ctest -L nolabel`", "label `nolabel`: no ctest test carries it"),
            ("a made-up label in prose", "label `nolabel`", "label `nolabel`: no ctest test carries it"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                code, out = self.check(GOOD + "\n" + text + "\n")
                self.assertEqual(1, code, out)
                self.assertIn(message, out)
                self.assertIn("README.md:%d:" % (GOOD.count("\n") + 2), out)
        with self.subTest("a made-up path in docs/"):
            code, out = self.check(GOOD, "# A layer\n\n`app/nothing/`\n")
            self.assertEqual(1, code, out)
            self.assertIn("docs/layer.md:3:", out)

    def test_the_options_of_programs_not_ours_are_not_checked(self):
        code, out = self.check(GOOD + "\n`ctest --print-labels`, `xvfb-run -a ./run.sh`, `openssl genpkey -algorithm x`\n")
        self.assertEqual(0, code, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
