#!/usr/bin/env python3
"""Runs tools/gen/gen_messages.py (path in argv[1]) on small tables and
schemas: a good table generates both outputs (rewritten only on a change);
a name given twice, a malformed name or a body record the schema does not
have stops it with the line."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

SCHEMA = """
syntax = "proto2";
package mt;
// message TInComment { }
message TU32 { optional uint32 value = 1; }
message TOuter {
  message TInner { optional string text = 1; }
  enum EmKind { emA = 0; }
  optional TInner inner = 1;
}
"""
OTHER = """
syntax = "proto2";
package mt.port;
message TPort { optional uint32 port = 1; }
"""


class GenMessagesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        os.makedirs(os.path.join(self.dir, "proto"))
        for name, text in (("base.proto", SCHEMA), ("port.proto", OTHER)):
            with open(os.path.join(self.dir, "proto", name), "w") as f:
                f.write(text)
        self.header = os.path.join(self.dir, "out", "mtmsg", "msgnames.h")
        self.source = os.path.join(self.dir, "out", "msgtable.cpp")

    def tearDown(self):
        self.tmp.cleanup()

    def run_gen(self, rows):
        table = os.path.join(self.dir, "messages.tsv")
        with open(table, "w") as f:
            f.write("# names\n\n" + "".join(r + "\n" for r in rows))
        return subprocess.run([sys.executable, GENERATOR, "--table", table,
                               "--proto-dir", os.path.join(self.dir, "proto"),
                               "--header", self.header, "--source", self.source],
                              capture_output=True, text=True)

    def read(self, path):
        with open(path) as f:
            return f.read()

    def test_good_table(self):
        rows = ["Ev_MT_Zeta_Ntf\tmt.TU32\tmt.TOuter.TInner",
                "Ev_MT_Alpha_Cmd",
                "Ev_HD_Port_Req\tmt.port.TPort\t"]
        r = self.run_gen(rows)
        self.assertEqual(0, r.returncode, r.stderr)
        header = self.read(self.header)
        self.assertIn('inline constexpr char Ev_MT_Zeta_Ntf[] = "Ev_MT_Zeta_Ntf";', header)
        self.assertIn('inline constexpr char Ev_HD_Port_Req[] = "Ev_HD_Port_Req";', header)
        self.assertNotIn("#include", header)  # included nearly everywhere: stays light
        source = self.read(self.source)
        # rows sorted by name; equal body lists shared; no list for no bodies
        alpha, port, zeta = (source.index('{"%s"' % n) for n in ("Ev_HD_Port_Req", "Ev_MT_Alpha_Cmd", "Ev_MT_Zeta_Ntf"))
        self.assertLess(alpha, port)
        self.assertLess(port, zeta)
        self.assertIn('{"Ev_MT_Alpha_Cmd", nullptr, 0}', source)
        self.assertIn('{"mt.TU32", "mt.TOuter.TInner"}', source)
        self.assertIn('{"mt.port.TPort"}', source)

        # Unchanged text: neither file is rewritten (nothing rebuilds).
        os.utime(self.header, ns=(1, 1))
        os.utime(self.source, ns=(1, 1))
        self.assertEqual(0, self.run_gen(rows).returncode)
        self.assertEqual([1, 1], [os.stat(p).st_mtime_ns for p in (self.header, self.source)])
        # A changed body list rewrites the source only.
        self.assertEqual(0, self.run_gen(rows[:1] + ["Ev_MT_Alpha_Cmd\tmt.TU32"] + rows[2:]).returncode)
        self.assertEqual(1, os.stat(self.header).st_mtime_ns)
        self.assertNotEqual(1, os.stat(self.source).st_mtime_ns)

    def test_refused_tables(self):
        cases = [
            ("duplicate", ["Ev_MT_A_Cmd", "Ev_MT_B_Cmd\tmt.TU32", "Ev_MT_A_Cmd\tmt.TU32"],
             "messages.tsv:5: Ev_MT_A_Cmd is given twice (first at line 3)"),
            ("no prefix", ["EV_MT_A_Cmd"], "malformed message name 'EV_MT_A_Cmd'"),
            ("trailing underscore", ["Ev_MT_"], "malformed message name 'Ev_MT_'"),
            ("double underscore", ["Ev_MT__A_Cmd"], "malformed message name 'Ev_MT__A_Cmd'"),
            ("one word", ["Ev_MT"], "malformed message name 'Ev_MT'"),
            ("space", ["Ev_MT_A Cmd"], "malformed message name 'Ev_MT_A Cmd'"),
            ("not an identifier", ["Ev_MT_A-Cmd"], "malformed message name 'Ev_MT_A-Cmd'"),
            ("unknown record", ["Ev_MT_A_Cmd\tmt.TU32\tmt.TU64"],
             "Ev_MT_A_Cmd: body record 'mt.TU64' is not a message of the schema"),
            ("record without package", ["Ev_MT_A_Cmd\tTU32"], "body record 'TU32' is not a message"),
            ("enum as record", ["Ev_MT_A_Cmd\tmt.TOuter.EmKind"], "body record 'mt.TOuter.EmKind' is not a message"),
            ("record in a comment", ["Ev_MT_A_Cmd\tmt.TInComment"], "body record 'mt.TInComment' is not a message"),
        ]
        for label, rows, message in cases:
            with self.subTest(label):
                r = self.run_gen(rows)
                self.assertEqual(1, r.returncode, label)
                self.assertIn("gen_messages: ", r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.header), label)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main(verbosity=2)
