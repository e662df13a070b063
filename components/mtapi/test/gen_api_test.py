#!/usr/bin/env python3
"""Runs tools/gen/gen_api.py (path in argv[1]) on small tables and schemas: a
good table generates the structs and converters, rewrites nothing when run
again and gives the same bytes in another directory; the project's own
tables regenerate byte for byte; a bad record, field, enumeration, message,
kind or a struct given twice stops it with the table's file and line."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

SCHEMA = """
syntax = "proto2";
package mt;
import "enum.proto";
message TAddr {
  optional EmAddrKind kind = 1;
  optional uint32 ip = 2;
  optional string name = 3;
  optional bool on = 4;
}
message TAddrList {
  repeated TAddr addr = 1;
  optional TAddr main = 2;
  optional uint32 num = 3;
  repeated uint32 nums = 4;
  optional string label = 5;
  optional int32 snum = 6;
}
"""
ENUMS = """
syntax = "proto2";
package mt;
enum EmAddrKind { emV4 = 0; emV6 = 1; }
enum EmOther { emX = 0; }
"""
MESSAGES = "# names\nEv_MT_Addr_Ntf\tmt.TAddr\n"
GOOD = [
    "@TAddr_Api\tmt.TAddr\t48\tPb2Api_TAddr Api2Pb_TAddr\t-",
    "TAddr_Api\temKind\tint32\tkind\tenum EmAddrKind",
    "TAddr_Api\tdwIp\tuint32\tip\tcopy",
    "TAddr_Api\tachName\tchar[33]\tname\ttext 33",
    "TAddr_Api\tbOn\tBOOL32\ton\tbool",
    "",
    "@TAddrList_Api\tmt.TAddrList\t-\tPb2Api_TAddrList Api2Pb_TAddrList\t-",
    "TAddrList_Api\tatAddr\tTAddr_Api[4]\taddr\tlist Pb2Api_TAddr/Api2Pb_TAddr 4",
    "TAddrList_Api\tbyAddrNum\tuint8\t-\tcount atAddr",
    "TAddrList_Api\ttMain\tTAddr_Api\tmain\tnested inline",
]
HEADER = "# structs\n# ---- one block\n"
FIRST_ROW = HEADER.count("\n") + 1  # line number of GOOD[0]

PROBE_STAGE = '''
def generate(model):
    for line, _block, cols in model.read_tsv("probe.tsv"):
        model.message(model.where("probe.tsv", line), cols[0])
    return {"probe.txt": "ok\\n"}
'''


class GenApiTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.proto = os.path.join(self.dir, "proto")
        self.tables = os.path.join(self.dir, "tables")
        os.makedirs(self.proto)
        os.makedirs(self.tables)
        for name, text in (("struct.proto", SCHEMA), ("enum.proto", ENUMS)):
            with open(os.path.join(self.proto, name), "w") as f:
                f.write(text)
        self.messages = os.path.join(self.dir, "messages.tsv")
        with open(self.messages, "w") as f:
            f.write(MESSAGES)

    def tearDown(self):
        self.tmp.cleanup()

    def run_gen(self, rows, out="out", stage="convert", generator=None, extra=()):
        with open(os.path.join(self.tables, "structs.tsv"), "w") as f:
            f.write(HEADER + "".join(r + "\n" for r in rows))
        return subprocess.run([sys.executable, generator or GENERATOR, "--proto-dir", self.proto,
                               "--messages", self.messages, "--tables", self.tables,
                               "--out-dir", os.path.join(self.dir, out), "--stage", stage] + list(extra),
                              capture_output=True, text=True)

    def read(self, rel, out="out"):
        with open(os.path.join(self.dir, out, rel)) as f:
            return f.read()

    def assertStopsAt(self, rows, line, text):
        r = self.run_gen(rows)
        self.assertEqual(1, r.returncode, r.stdout + r.stderr)
        where = "%s:%d:" % (os.path.join(self.tables, "structs.tsv"), line)
        self.assertIn(where, r.stderr)
        self.assertIn(text, r.stderr)

    def test_good_table(self):
        r = self.run_gen(GOOD)
        self.assertEqual(0, r.returncode, r.stderr)
        header = self.read("include/mtapi/apistruct_struct.h")
        self.assertIn("struct TAddr_Api {", header)
        self.assertIn("static_assert(sizeof(TAddr_Api) == 48", header)
        self.assertIn("int Pb2Api_TAddr(const mt::TAddr* src, TAddr_Api* dst);", header)
        self.assertNotIn(".pb.h", header)  # the family header stays light
        source = self.read("apiconv_struct.cpp")
        self.assertIn('#include "struct.pb.h"', source)
        self.assertIn("std::min(s.addr_size(), 4)", source)  # lists clip
        self.assertIn("mt::EmAddrKind_IsValid", source)  # enumerations checked
        erased = self.read("include/mtapi/apiconv_erased.h")
        self.assertIn("int Api2Pb_TAddrList(const void* src, void* dst);", erased)
        self.assertIn('#include "mtapi/apistruct_struct.h"', self.read("include/mtapi/mtapi_structs.h"))

        # Run again: nothing is rewritten; into another directory: the same bytes.
        path = os.path.join(self.dir, "out", "apiconv_struct.cpp")
        os.utime(path, ns=(1, 1))
        r = self.run_gen(GOOD)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertIn("0 rewritten", r.stdout)
        self.assertEqual(1, os.stat(path).st_mtime_ns)
        self.assertEqual(0, self.run_gen(GOOD, out="again").returncode)
        cmp = filecmp.dircmp(os.path.join(self.dir, "out"), os.path.join(self.dir, "again"))
        self.assertEqual([], cmp.diff_files + cmp.left_only + cmp.right_only)

    def test_split_family(self):
        # A family split in two: two sources holding every converter of the
        # single source once, in the same order; each compiles on its own.
        self.assertEqual(0, self.run_gen(GOOD).returncode)
        whole = self.read("apiconv_struct.cpp")
        r = self.run_gen(GOOD, out="split", extra=["--split", "struct=2"])
        self.assertEqual(0, r.returncode, r.stderr)
        parts = [self.read("apiconv_struct_%d.cpp" % k, out="split") for k in (1, 2)]
        self.assertFalse(os.path.exists(os.path.join(self.dir, "split", "apiconv_struct.cpp")))

        def bodies(text):
            return [line for line in text.splitlines() if line.startswith("int ")]

        self.assertEqual(bodies(whole), bodies(parts[0]) + bodies(parts[1]))
        self.assertTrue(bodies(parts[0]) and bodies(parts[1]))
        for part in parts:
            self.assertIn('#include "struct.pb.h"', part)
        for bad in ("struct=0", "nofamily=2", "struct"):
            r = self.run_gen(GOOD, out="bad", extra=["--split", bad])
            self.assertEqual(1, r.returncode, bad)
            self.assertIn("malformed split", r.stderr)

    def test_size_is_checked(self):
        rows = list(GOOD)
        rows[0] = rows[0].replace("\t48\t", "\t52\t")
        self.assertStopsAt(rows, FIRST_ROW, "48 bytes by its members, not 52")

    def test_bad_record(self):
        rows = list(GOOD)
        rows[0] = rows[0].replace("mt.TAddr", "mt.TNoSuchRecord")
        self.assertStopsAt(rows, FIRST_ROW, "record 'mt.TNoSuchRecord' is not a message of the schema")

    def test_bad_field(self):
        rows = list(GOOD)
        rows[2] = rows[2].replace("\tip\t", "\tipv4\t")
        self.assertStopsAt(rows, FIRST_ROW + 2, "record mt.TAddr has no field 'ipv4'")

    def test_bad_enum(self):
        for enum, text in (("EmNoSuch", "enumeration 'EmNoSuch' is not in the schema"),
                           ("EmOther", "field kind is of type EmAddrKind, not EmOther")):
            rows = list(GOOD)
            rows[1] = rows[1].replace("EmAddrKind", enum)
            self.assertStopsAt(rows, FIRST_ROW + 1, text)

    def test_duplicate_struct(self):
        self.assertStopsAt(GOOD + ["", GOOD[0]], FIRST_ROW + len(GOOD) + 1, "struct TAddr_Api is given twice")

    def test_bad_kind(self):
        cases = [
            (1, "enum", "kind enum takes 1 argument"),
            (2, "copy loudly", "kind copy takes 0 argument"),
            (3, "texts 33", "unknown kind 'texts 33'"),
            (3, "text 32", "a text of width 32 needs char[32]"),
            (4, "copy", "field on is bool, not an integer"),
            (7, "list Pb2Api_TAddr/Api2Pb_TAddr 5", "capacity '5' is not within the array's 4"),
        ]
        for index, kind, text in cases:
            rows = list(GOOD)
            cols = rows[index].split("\t")
            cols[4] = kind
            rows[index] = "\t".join(cols)
            with self.subTest(kind=kind):
                self.assertStopsAt(rows, FIRST_ROW + index, text)

    SWITCHED = [
        "@TSwitch_Api\tmt.TAddr\t-\tPb2Api_TSwitch Api2Pb_TSwitch\t-",
        "TSwitch_Api\tbOn\tBOOL32\ton\tbool gate",
        "TSwitch_Api\temKind\tint32\tkind\tenum EmAddrKind unset",
        "TSwitch_Api\tdwIp\tuint32\tip\tcopy",
    ]

    def test_gate_and_unset_enumeration(self):
        # A gate: off, back the record holds it alone and in nothing else is
        # read; an enumeration marked unset fails no conversion.
        r = self.run_gen(GOOD + [""] + self.SWITCHED)
        self.assertEqual(0, r.returncode, r.stderr)
        source = self.read("apiconv_struct.cpp")
        out = source[source.index("int Api2Pb_TSwitch("):]
        out = out[:out.index("\n}\n")]
        self.assertLess(out.index("set_on("), out.index("if (a.bOn == 0) return ok;"))
        self.assertLess(out.index("if (a.bOn == 0) return ok;"), out.index("set_kind("))
        self.assertNotIn("ok = 0", out)
        into = source[source.index("int Pb2Api_TSwitch("):]
        into = into[:into.index("\n}\n")]
        self.assertLess(into.index("d.bOn ="), into.index("if (!s.on()) return ok;"))
        self.assertLess(into.index("if (!s.on()) return ok;"), into.index("d.emKind ="))
        # The plain enumeration still fails the conversion.
        plain = source[source.index("int Api2Pb_TAddr("):]
        self.assertIn("ok = 0", plain[:plain.index("\n}\n")])

    def test_gate_rules(self):
        late = list(self.SWITCHED)
        late[1], late[3] = late[3], late[1]
        self.assertStopsAt(GOOD + [""] + late, FIRST_ROW + len(GOOD) + 4,
                           "a gate is the struct's one first member, converted both ways")
        one_way = list(self.SWITCHED)
        one_way[1] += "\tout"
        self.assertStopsAt(GOOD + [""] + one_way, FIRST_ROW + len(GOOD) + 2,
                           "a gate is the struct's one first member, converted both ways")
        inline = GOOD + [""] + self.SWITCHED + [
            "", "@TOuter_Api\tmt.TAddrList\t-\tPb2Api_TOuter\t-",
            "TOuter_Api\ttMain\tTSwitch_Api\tmain\tnested inline"]
        self.assertStopsAt(inline, FIRST_ROW + len(GOOD) + len(self.SWITCHED) + 3,
                           "TSwitch_Api has a gate; it converts by its own converter, not inline")
        for kind, text in (("bool loudly", "kind bool takes 0 argument"),
                           ("enum EmAddrKind never", "kind enum takes 1 argument")):
            rows = list(self.SWITCHED)
            cols = rows[2 if kind.startswith("enum") else 1].split("\t")
            cols[4] = kind
            rows[2 if kind.startswith("enum") else 1] = "\t".join(cols)
            with self.subTest(kind=kind):
                self.assertStopsAt(GOOD + [""] + rows, FIRST_ROW + len(GOOD) + (3 if kind.startswith("enum") else 2),
                                   text)

    def test_count_of_no_list(self):
        rows = GOOD + ["TAddrList_Api\tdwMainNum\tuint32\t-\tcount tMain"]
        self.assertStopsAt(rows, FIRST_ROW + len(GOOD), "count of 'tMain', which is no list member")

    def count_rows(self, field, way=None):
        rows = list(GOOD)
        cols = rows[8].split("\t")
        cols[3] = field
        if way:
            cols.append(way)
        rows[8] = "\t".join(cols)
        return rows

    def test_count_field(self):
        # The record's own unsigned count: read clipped to the elements present
        # (both ways), or the list's size when the count row only goes out.
        for way, reads_field in ((None, True), ("both", True), ("in", True), ("out", False)):
            with self.subTest(way=way):
                r = self.run_gen(self.count_rows("num", way))
                self.assertEqual(0, r.returncode, r.stderr)
                source = self.read("apiconv_struct.cpp")
                self.assertEqual(reads_field, "s.num()" in source, source)
                if not reads_field:
                    self.assertIn("std::min(s.addr_size(), 4)", source)
                self.assertEqual(way != "in", "set_num(" in source)
        cases = [
            ("nums", "count field nums is no single integer"),
            ("label", "count field label is no single integer"),
            ("snum", "count field snum is int32; a count field is unsigned"),
        ]
        for field, text in cases:
            with self.subTest(field=field):
                self.assertStopsAt(self.count_rows(field), FIRST_ROW + 8, text)

    def test_unknown_message(self):
        # A stage module beside the generator checks the names of its table.
        gen_dir = os.path.join(self.dir, "gen")
        os.makedirs(gen_dir)
        generator = os.path.join(gen_dir, "gen_api.py")
        shutil.copy(GENERATOR, generator)
        # with the message table's reader it imports
        shutil.copy(os.path.join(os.path.dirname(GENERATOR), "gen_messages.py"), gen_dir)
        with open(os.path.join(gen_dir, "gen_api_probe.py"), "w") as f:
            f.write(PROBE_STAGE)
        with open(os.path.join(self.tables, "probe.tsv"), "w") as f:
            f.write("# probe\nEv_MT_Addr_Ntf\n\nEv_MT_Nowhere_Ntf\n")
        r = self.run_gen(GOOD, stage="probe", generator=generator)
        self.assertEqual(1, r.returncode, r.stdout)
        self.assertIn("%s:4:" % os.path.join(self.tables, "probe.tsv"), r.stderr)
        self.assertIn("unknown message 'Ev_MT_Nowhere_Ntf'", r.stderr)
        r = self.run_gen(GOOD, stage="nosuch", generator=generator)
        self.assertEqual(1, r.returncode)
        self.assertIn("no stage 'nosuch'", r.stderr)

    def test_bad_message_table(self):
        with open(self.messages, "a") as f:
            f.write("Ev_MT_Addr_Cmd\tmt.TNowhere\n")
        r = self.run_gen(GOOD)
        self.assertEqual(1, r.returncode)
        self.assertIn("%s:3:" % self.messages, r.stderr)
        self.assertIn("'mt.TNowhere' is not a message of the schema", r.stderr)

    def test_project_tables_regenerate_byte_for_byte(self):
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(GENERATOR))))
        outs = []
        for out in ("first", "second"):
            r = subprocess.run([sys.executable, GENERATOR,
                                "--proto-dir", os.path.join(root, "components/mtpbstruct/proto"),
                                "--messages", os.path.join(root, "tables/messages.tsv"),
                                "--tables", os.path.join(root, "components/mtapi/tables"),
                                "--out-dir", os.path.join(self.dir, out), "--stage", "convert"],
                               capture_output=True, text=True)
            self.assertEqual(0, r.returncode, r.stderr)
            outs.append(os.path.join(self.dir, out))
        names = []
        for base, _, files in os.walk(outs[0]):
            names += [os.path.relpath(os.path.join(base, f), outs[0]) for f in files]
        self.assertGreater(len(names), 10)
        match, mismatch, errors = filecmp.cmpfiles(outs[0], outs[1], names, shallow=False)
        self.assertEqual(([], []), (mismatch, errors))


if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
