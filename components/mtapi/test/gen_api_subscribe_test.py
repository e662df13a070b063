"""Stage "subscribe" of the API generator: the list it writes, its
byte-identical regeneration and the table lines it refuses.

    gen_api_subscribe_test.py <gen_api.py> <source root>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GEN, ROOT = sys.argv[1], sys.argv[2]
TABLES = os.path.join(ROOT, "components", "mtapi", "tables")


def run(tables, out):
    return subprocess.run(
        [sys.executable, GEN, "--proto-dir", os.path.join(ROOT, "components", "mtpbstruct", "proto"),
         "--messages", os.path.join(ROOT, "tables", "messages.tsv"), "--tables", tables, "--out-dir", out,
         "--stage", "subscribe"], capture_output=True, text=True)


class SubscribeStage(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="gensub")
        self.tables = os.path.join(self.dir, "tables")
        shutil.copytree(TABLES, self.tables)
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, rows):
        with open(os.path.join(self.tables, "subscribe.tsv"), "w") as f:
            f.write("# ---- a block\n" + "".join(r + "\n" for r in rows))

    def refused(self, rows, line, words):
        self.write(rows)
        r = run(self.tables, self.out)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("subscribe.tsv:%d" % line, r.stderr + r.stdout)
        self.assertIn(words, r.stderr + r.stdout)

    def test_list_in_order_and_rewritten_only_when_changed(self):
        r = run(self.tables, self.out)
        self.assertEqual(r.returncode, 0, r.stderr)
        path = os.path.join(self.out, "mtbasefset_subscribe.inc")
        with open(path) as f:
            text = f.read()
        names = [l.split(",")[0][len("ev::"):] for l in text.splitlines() if l.startswith("ev::")]
        self.assertEqual(len(names), 347)
        self.assertEqual(names[0], "Ev_MT_BLL_MTCAddUser_Ntf")
        self.assertEqual(names[346], "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf")
        os.utime(path, (1, 1))
        self.assertEqual(run(self.tables, self.out).returncode, 0)
        self.assertEqual(os.stat(path).st_mtime, 1)
        with open(path) as f:
            self.assertEqual(f.read(), text)

    def test_a_name_twice(self):
        self.refused(["Ev_MT_BLL_SetMTUCfg_Ntf", "Ev_MT_BLL_SetNATCfg_Ntf", "Ev_MT_BLL_SetMTUCfg_Ntf"], 4, "twice")

    def test_a_name_the_bus_does_not_know(self):
        self.refused(["Ev_MT_BLL_SetMTUCfg_Ntf", "Ev_MT_BLL_NoSuchName_Ntf"], 3, "not a name of tables/messages.tsv")

    def test_not_a_message_name(self):
        self.refused(["Ev_MT_BLL_SetMTUCfg_Ntf", "Ev_MT__Bad"], 3, "not a message name")

    def test_two_columns(self):
        self.refused(["Ev_MT_BLL_SetMTUCfg_Ntf\tmt.TU32"], 2, "one name per row")

    def test_no_names(self):
        self.write([])
        r = run(self.tables, self.out)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no names", r.stderr + r.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
