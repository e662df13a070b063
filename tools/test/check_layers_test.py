#!/usr/bin/env python3
"""The layering check against small trees built in a temporary directory."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "check-layers.py")

README = """# Fake

## Layout

| layer | folders | may include |
|---|---|---|
| `platform` | `zur` | standard library |
| `schema` | `components/mtpbstruct` | protobuf |
| `framework` | `components/fwlow`, `components/fwhigh` | `platform`, `schema`, lower `framework` |
| `service` | `components/*` | `platform`, `schema`, `framework` |
| `app` | `app/*` | `platform`, `framework`, `service` |
"""

LIBRARY_CMAKE = "add_library({name} STATIC src/{name}.cpp)\ntarget_link_libraries({name} PRIVATE {links})\n"

# A clean tree: every include and link goes down or stays inside its folder.
CLEAN_TREE = {
    "docs/layers.md": README,
    "zur/include/zur/zur.h": "#pragma once\n#include <string>\n",
    "zur/src/zur.cpp": '#include "zur/zur.h"\n#include "zur_internal.h"\n',
    "zur/src/zur_internal.h": "#pragma once\n",
    "zur/testing/include/zurtest/capture.h": '#pragma once\n#include "zur_internal.h"\n#include <gtest/gtest.h>\n',
    "zur/CMakeLists.txt": ("add_library(zur STATIC src/zur.cpp)\nadd_library(zurtest INTERFACE)\n"
                           "target_include_directories(zurtest INTERFACE testing/include ${CMAKE_CURRENT_SOURCE_DIR}/src)\n"),
    "components/mtpbstruct/include/mtpbstruct/schema.h": "#pragma once\n",
    "components/fwlow/include/fwlow/fwlow.h": '#pragma once\n#include "zur/zur.h"\n',
    "components/fwlow/src/fwlow.cpp": '#include "fwlow/fwlow.h"\n#include "enum.pb.h"\n#include "low_private.h"\n',
    "components/fwlow/src/low_private.h": "#pragma once\n",
    "components/fwlow/CMakeLists.txt": LIBRARY_CMAKE.format(name="fwlow", links="zur"),
    "components/fwhigh/include/fwhigh/fwhigh.h": "#pragma once\n",
    "components/fwhigh/src/fwhigh.cpp": '#include "fwhigh/fwhigh.h"\n#include "fwlow/fwlow.h"\n',
    "components/fwhigh/testing/include/fwhightest/harness.h": '#pragma once\n#include "fwhigh/fwhigh.h"\n',
    "components/fwhigh/testing/src/harness.cpp": '#include "fwhightest/harness.h"\n#include "../../src/high_private.h"\n',
    "components/fwhigh/src/high_private.h": "#pragma once\n",
    "components/fwhigh/CMakeLists.txt": (LIBRARY_CMAKE.format(name="fwhigh", links="fwlow zur")
                                         + "add_subdirectory(testing)\n"),
    "components/fwhigh/testing/CMakeLists.txt": "add_library(fwhightest STATIC src/harness.cpp)\n"
                                                "target_link_libraries(fwhightest PRIVATE fwhigh)\n",
    "components/svca/include/svca/start.h": "#pragma once\n",
    "components/svca/src/svca.cpp": '#include "svca/start.h"\n#include "fwhigh/fwhigh.h"\n#include "svca_private.h"\n',
    "components/svca/src/svca_private.h": "#pragma once\n",
    # Tests assemble stacks: public headers of any folder, testing libraries,
    # their own private headers and what a testing library opens (zur/src).
    "components/svca/test/svca_test.cpp": ('#include "svca_private.h"\n#include "svcb/start.h"\n'
                                           '#include "fwhightest/harness.h"\n#include "zurtest/capture.h"\n'
                                           '#include "zur_internal.h"\n'),
    "components/svca/CMakeLists.txt": LIBRARY_CMAKE.format(name="svca", links="fwhigh fwlow zur")
                                      + "add_executable(svca_test test/svca_test.cpp)\n"
                                        "target_link_libraries(svca_test PRIVATE svca svcb fwhightest)\n",
    "components/svcb/include/svcb/start.h": "#pragma once\n",
    "components/svcb/src/svcb.cpp": '#include "svcb/start.h"\n',
    "components/svcb/CMakeLists.txt": "set(SVCB_LIBS fwlow zur)\n"
                                      + LIBRARY_CMAKE.format(name="svcb", links="${SVCB_LIBS}"),
    # A folder whose private sources sit in folders of their own (not src/).
    "components/svcc/include/svcc/start.h": "#pragma once\n",
    "components/svcc/talk/core/core.h": "#pragma once\n",
    "components/svcc/talk/core/core.cpp": '#include "talk/core/core.h"\n#include "svcc/start.h"\n',
    "components/svcc/test/svcc_test.cpp": '#include "talk/core/core.h"\n',
    "components/svcc/test/svcc_fixture.h": "#pragma once\n",
    "app/main/main.cpp": '#include "svca/start.h"\n#include "svcb/start.h"\n#include "zur/zur.h"\n',
    "app/main/CMakeLists.txt": "add_executable(main main.cpp)\ntarget_link_libraries(main PRIVATE svca svcb zur)\n",
}


class CheckLayers(unittest.TestCase):
    def run_on(self, changes):
        """Exit status and output of the check over the clean tree with the changes."""
        files = dict(CLEAN_TREE)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                if text is None:
                    continue
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True,
                                  timeout=60)
        return done.returncode, done.stdout + done.stderr

    def test_clean_tree_passes(self):
        code, out = self.run_on({})
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")

    def test_windows_include_qt_and_tests_share_fixtures(self):
        code, out = self.run_on({
            "app/ui/src/window.cpp": '#include <QtWidgets/QWidget>\n#include <QString>\n#include "svca/start.h"\n',
            "components/svca/test/svca_fixture.h": '#pragma once\n#include "svca_private.h"\n',
            "components/svcb/test/svcb_test.cpp": '#include "svca_fixture.h"\n#include "svcb/start.h"\n',
        })
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")

    def test_each_broken_rule_is_reported_with_file_and_line(self):
        cases = [
            # (what, file, text, expected location, expected rule)
            ("framework includes a service", "components/fwhigh/src/fwhigh.cpp",
             '#include "fwhigh/fwhigh.h"\n#include "svca/start.h"\n',
             "components/fwhigh/src/fwhigh.cpp:2:", "a framework folder may include platform, schema, framework, "
                                                    "not service"),
            ("lower framework includes a higher one", "components/fwlow/include/fwlow/fwlow.h",
             '#pragma once\n#include "zur/zur.h"\n#include <fwhigh/fwhigh.h>\n',
             "components/fwlow/include/fwlow/fwlow.h:3:", "includes only the framework folders listed before it"),
            ("component includes another component", "components/svcb/src/svcb.cpp",
             '#include "svcb/start.h"\n#include "svca/start.h"\n',
             "components/svcb/src/svcb.cpp:2:", "a service folder never includes another service folder"),
            ("platform includes the framework", "zur/src/zur.cpp",
             '#include "zur/zur.h"\n#include "fwlow/fwlow.h"\n',
             "zur/src/zur.cpp:2:", "a platform folder may include nothing of ours, not framework"),
            ("private header of another folder", "components/svcb/src/svcb.cpp",
             '#include "svca_private.h"\n',
             "components/svcb/src/svcb.cpp:1:", "components/svca's private headers belong to that folder"),
            ("private header by a relative path", "components/svcb/src/svcb.cpp",
             '#include "../../svca/src/svca_private.h"\n',
             "components/svcb/src/svcb.cpp:1:", "components/svca's private headers belong to that folder"),
            ("private header in a folder other than src/", "components/svcb/src/svcb.cpp",
             '#include "svcb/start.h"\n#include "talk/core/core.h"\n',
             "components/svcb/src/svcb.cpp:2:", "components/svcc's private headers belong to that folder"),
            ("test includes a private header no testing library opens", "components/svca/test/svca_test.cpp",
             '#include "high_private.h"\n',
             "components/svca/test/svca_test.cpp:1:", "components/fwhigh's private headers belong to that folder"),
            ("product code includes a testing library", "components/svca/src/svca.cpp",
             '#include "fwhightest/harness.h"\n',
             "components/svca/src/svca.cpp:1:", "components/fwhigh/testing is a testing library"),
            ("Qt outside the windows' folder", "app/main/main.cpp",
             '#include "svca/start.h"\n#include <QtCore/QString>\n',
             "app/main/main.cpp:2:", "Qt is included only in app/ui"),
            ("Qt class header outside the windows' folder", "components/svcb/src/svcb.cpp",
             '#include <QWidget>\n',
             "components/svcb/src/svcb.cpp:1:", "Qt is included only in app/ui"),
            ("product code includes another folder's test fixture", "components/svcb/src/svcb.cpp",
             '#include "svcc_fixture.h"\n',
             "components/svcb/src/svcb.cpp:1:", "components/svcc's test fixtures are for tests only"),
            ("library links a service", "components/fwhigh/CMakeLists.txt",
             LIBRARY_CMAKE.format(name="fwhigh", links="fwlow\n  svcb zur"),
             "components/fwhigh/CMakeLists.txt:2: fwhigh (framework) links svcb",
             "a framework folder may include platform, schema, framework, not service"),
            ("program links a testing library", "app/main/CMakeLists.txt",
             "add_executable(main main.cpp)\ntarget_link_libraries(main PRIVATE svca fwhightest)\n",
             "app/main/CMakeLists.txt:2: main (app) links fwhightest",
             "components/fwhigh/testing is a testing library"),
            ("link through a variable", "components/svcb/CMakeLists.txt",
             "set(SVCB_LIBS fwlow svca)\n" + LIBRARY_CMAKE.format(name="svcb", links="${SVCB_LIBS}"),
             "components/svcb/CMakeLists.txt:3: svcb (service) links svca",
             "a service folder never includes another service folder"),
        ]
        for what, rel, text, where, rule in cases:
            with self.subTest(what):
                code, out = self.run_on({rel: text})
                self.assertEqual(code, 1, out)
                lines = [l for l in out.splitlines() if l.startswith(where)]
                self.assertEqual(len(lines), 1, out)
                self.assertIn(rule, lines[0])

    def test_a_plain_folder_inside_the_windows_folder_refuses_qt(self):
        # A folder of its own under app/ui (listed before app/ui in its row)
        # is not the windows' folder: Qt is refused there, tests included,
        # while app/ui itself keeps it.
        readme = README.replace("| `app` | `app/*` | `platform`, `framework`, `service` |",
                                "| `app` | `app/main`, `app/ui/board`, `app/ui` | `platform`, `framework`, `service`, "
                                "lower `app` |")
        base = {"docs/layers.md": readme,
                "app/ui/board/include/board/board.h": "#pragma once\n#include <vector>\n",
                "app/ui/board/src/board.cpp": '#include "board/board.h"\n#include "svca/start.h"\n',
                "app/ui/src/window.cpp": '#include <QWidget>\n#include "board/board.h"\n'}
        code, out = self.run_on(base)
        self.assertEqual(code, 0, out)
        cases = [
            ("a source", "app/ui/board/src/board.cpp", '#include "board/board.h"\n#include <QtGui/QPainter>\n',
             "app/ui/board/src/board.cpp:2:"),
            ("a public header", "app/ui/board/include/board/board.h", "#pragma once\n#include <QImage>\n",
             "app/ui/board/include/board/board.h:2:"),
            ("a test", "app/ui/board/test/board_test.cpp", '#include "board/board.h"\n#include <QtCore/QString>\n',
             "app/ui/board/test/board_test.cpp:2:"),
        ]
        for what, rel, text, where in cases:
            with self.subTest(what):
                changes = dict(base)
                changes[rel] = text
                code, out = self.run_on(changes)
                self.assertEqual(code, 1, out)
                lines = [l for l in out.splitlines() if l.startswith(where)]
                self.assertEqual(len(lines), 1, out)
                self.assertIn("Qt is included only in app/ui", lines[0])

    def test_a_testing_directory_inside_a_folders_sources_is_a_test_area(self):
        # A nested library's test peer (app/main/board/testing) may use what
        # tests use; the same include from the folder's sources is refused.
        peer = {"app/main/board/testing/peer.cpp": '#include "fwhightest/harness.h"\n#include "svca/start.h"\n'}
        code, out = self.run_on(peer)
        self.assertEqual(code, 0, out)
        code, out = self.run_on({"app/main/board/src/board.cpp": '#include "fwhightest/harness.h"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("app/main/board/src/board.cpp:1:", out)

    def test_a_folder_named_in_may_include_is_that_folder_only(self):
        # The framework may use the one service folder its row names (svcb),
        # and no other.
        readme = README.replace("| `platform`, `schema`, lower `framework` |",
                                "| `platform`, `schema`, lower `framework`, `components/svcb` |")
        uses_b = '#include "fwhigh/fwhigh.h"\n#include "svcb/start.h"\n'
        links_b = LIBRARY_CMAKE.format(name="fwhigh", links="fwlow svcb zur")
        code, out = self.run_on({"docs/layers.md": readme, "components/fwhigh/src/fwhigh.cpp": uses_b,
                                 "components/fwhigh/CMakeLists.txt": links_b})
        self.assertEqual(code, 0, out)
        code, out = self.run_on({"docs/layers.md": readme,
                                 "components/fwhigh/src/fwhigh.cpp": uses_b + '#include "svca/start.h"\n'})
        self.assertEqual(code, 1, out)
        lines = [l for l in out.splitlines() if l.startswith("components/fwhigh/src/fwhigh.cpp:3:")]
        self.assertEqual(len(lines), 1, out)
        self.assertIn("not service", lines[0])
        code, out = self.run_on({"components/fwhigh/src/fwhigh.cpp": uses_b})
        self.assertEqual(code, 1, "without the row's word the folder is refused: " + out)

    def test_a_folder_included_only_by_one_user(self):
        # svcb may be used by app/main alone: app/other's include and link are
        # refused although its layer may include services, app/main's pass,
        # and the tests of any folder still include it.
        readme = README + ("\n| folder | included only by |\n|---|---|\n"
                           "| `components/svcb` | `app/main` (its one user) |\n")
        other = {"docs/layers.md": readme,
                 "app/other/other.cpp": '#include "svca/start.h"\n#include "svcb/start.h"\n',
                 "app/other/CMakeLists.txt": "add_executable(other other.cpp)\n"
                                             "target_link_libraries(other PRIVATE svca svcb)\n"}
        code, out = self.run_on(other)
        self.assertEqual(code, 1, out)
        self.assertIn('app/other/other.cpp:2: app/other (app) includes "svcb/start.h"', out)
        self.assertIn("components/svcb is included only by app/main", out)
        self.assertIn("app/other/CMakeLists.txt:2: other (app) links svcb", out)
        self.assertNotIn("app/main", out.replace("only by app/main", ""))
        code, out = self.run_on({"docs/layers.md": readme, "app/other/test/other_test.cpp": '#include "svcb/start.h"\n'})
        self.assertEqual(code, 0, out)

    def test_a_folder_included_only_by_one_file_of_its_user(self):
        # svcb may be used by app/main's main.cpp alone: another source of
        # app/main is refused, main.cpp and app/main's link line pass.
        readme = README + ("\n| folder | included only by |\n|---|---|\n"
                           "| `components/svcb` | `app/main/main.cpp` (its one seam) |\n")
        code, out = self.run_on({"docs/layers.md": readme})
        self.assertEqual(code, 0, out)
        code, out = self.run_on({"docs/layers.md": readme, "app/main/other.cpp": '#include "svcb/start.h"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn('app/main/other.cpp:1: app/main (app) includes "svcb/start.h"', out)
        self.assertIn("components/svcb is included only by app/main/main.cpp", out)
        self.assertNotIn("main.cpp:", out)
        self.assertNotIn("CMakeLists.txt", out)

    def test_unreadable_table_is_an_error_of_its_own(self):
        for what, readme in [("no table", "# Fake\n"),
                             ("row without a layer name", README.replace("| `app` |", "| app |"))]:
            with self.subTest(what):
                code, out = self.run_on({"docs/layers.md": readme})
                self.assertEqual(code, 2, out)
                self.assertIn("docs/layers.md", out)


if __name__ == "__main__":
    unittest.main()
