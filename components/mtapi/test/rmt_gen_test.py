#!/usr/bin/env python3
"""Runs the remote data share's cache stage of tools/gen/gen_api.py (path in
argv[1]) on the real tables and on copies with one bad row added: the real
tables generate the five outputs, a second run rewrites none of them, and
each bad row stops the run with its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
ROOT = None
OUTPUTS = ("mtrmtdatashare_cache.h", "mtrmtdatashare_handlers.inc", "mtrmtdatashare_getters.inc",
           "mtrmtdatashare_rowids.inc", "mtrmtdatashare_rows.cpp")
MTU = ["h", "OnMTUCfg", "Ev_MT_BLL_GetMTUCfg_Rsp=1062,Ev_MT_BLL_SetMTUCfg_Ntf=1061", "mt.TU32", "emMt_Cfg_MTU", "u32",
       "4", "value", "1024", "-", "-"]
GOOD = ["h", "OnGenTestCfg", "Ev_MT_BLL_GetH323Cfg_Rsp=1300,Ev_MT_BLL_SetH323Cfg_Ntf=1299", "mt.TMtH323Cfg",
        "emMt_Cfg_H323", "TMtH323Cfg_Api", "LEN", "Pb2Api_TMtH323Cfg", "-", "-", "-"]


class RmtGenTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tables = os.path.join(self.tmp.name, "tables")
        shutil.copytree(os.path.join(ROOT, "components", "mtapi", "tables"), self.tables)
        self.out = os.path.join(self.tmp.name, "out")

    def tearDown(self):
        self.tmp.cleanup()

    def run_gen(self):
        return subprocess.run([sys.executable, GENERATOR, "--proto-dir",
                               os.path.join(ROOT, "components", "mtpbstruct", "proto"), "--messages",
                               os.path.join(ROOT, "tables", "messages.tsv"), "--tables", self.tables, "--out-dir",
                               self.out, "--stage", "rmtcache"], capture_output=True, text=True)

    def keep_only_mtu(self):
        """Leaves the cache table with its comments, its requests and one MTU
        row: the added rows then meet no row of the sections as they grow."""
        path = os.path.join(self.tables, "rmtcache.tsv")
        with open(path) as f:
            lines = f.read().split("\n")
        kept = [l for l in lines if l.startswith("#") or not l.strip() or l.split("\t")[0] == "req"]
        kept.append("\t".join(MTU))
        with open(path, "w") as f:
            f.write("\n".join(kept) + "\n")

    def keep_all_but(self, *handlers):
        """Leaves the cache table whole but for the rows of the named
        handlers: every getter keeps its item, and the added rows take the
        dropped rows' names and items."""
        path = os.path.join(self.tables, "rmtcache.tsv")
        with open(path) as f:
            lines = f.read().split("\n")
        kept = [l for l in lines if not (l.split("\t")[0] in ("h", "item") and l.split("\t")[1] in handlers)]
        self.assertEqual(len(lines) - len(kept), len(handlers))
        with open(path, "w") as f:
            f.write("\n".join(kept))

    def add_row(self, cols):
        """Appends a row to the cache table; its line number."""
        path = os.path.join(self.tables, "rmtcache.tsv")
        with open(path) as f:
            text = f.read()
        if not text.endswith("\n"):
            text += "\n"
        text += "\t".join(cols) + "\n"
        with open(path, "w") as f:
            f.write(text)
        return text.count("\n")

    def test_real_tables_generate_and_regenerate_nothing(self):
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("5 outputs, 5 rewritten", r.stdout)
        for rel in OUTPUTS:
            self.assertTrue(os.path.exists(os.path.join(self.out, rel)), rel)
        with open(os.path.join(self.out, "mtrmtdatashare_rows.cpp")) as f:
            rows = f.read()
        self.assertIn('{"Ev_MT_BLL_GetMTUCfg_Rsp", &CMtRmtDataShare::OnMTUCfg}', rows)
        self.assertIn("c.emMt_Cfg_MTU = uint32_t(1024);", rows)
        self.assertNotIn(".pb.h", rows)  # the rows see no schema header
        # the responses are bound before every other name
        routes = [l for l in rows.split("\n") if l.startswith('    {"Ev_') and "&CMtRmtDataShare::" in l]
        kinds = [l.split('"')[1].endswith("_Rsp") for l in routes]
        self.assertEqual(kinds, sorted(kinds, reverse=True))
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("5 outputs, 0 rewritten", r.stdout)

    def test_a_good_added_row_generates(self):
        self.keep_all_but("OnH323Cfg_Ntf")
        row = list(GOOD)
        row[6] = "1"
        r0 = self.add_row(row)
        r = self.run_gen()
        self.assertIn("len 1 is not the size of TMtH323Cfg_Api", r.stderr)
        size = int(r.stderr.split("(")[-1].split(")")[0])
        path = os.path.join(self.tables, "rmtcache.tsv")
        with open(path) as f:
            lines = f.read().split("\n")
        row[6] = str(size)
        lines[r0 - 1] = "\t".join(row)
        with open(path, "w") as f:
            f.write("\n".join(lines))
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.out, "mtrmtdatashare_rows.cpp")) as f:
            rows = f.read()
        self.assertIn("TMtH323Cfg_Api CMtRmtDataShare::GetH323Cfg() {", rows)
        self.assertIn("return m_ptCache->emMt_Cfg_H323;", rows)

    def test_bad_rows_stop_the_run_with_their_line(self):
        def good(**change):
            row = list(GOOD)
            row[6] = "8"
            for k, v in change.items():
                row[int(k[1:])] = v
            return row
        mtu = "h\tOnMtu2\tEv_MT_BLL_SetMTUCfg_Ntf=1061\tmt.TU32\temMt_Cfg_X\tu32\t4\tvalue\t-\t-\t-".split("\t")
        cases = [
            ("unknown name", good(c2="Ev_MT_BLL_NoSuchThing_Ntf=1300"), "Ev_MT_BLL_NoSuchThing_Ntf is not in"),
            ("name twice", mtu, "name Ev_MT_BLL_SetMTUCfg_Ntf is bound twice"),
            ("handler twice", good(c1="OnMTUCfg"), "handler OnMTUCfg given twice"),
            ("item twice", good(c4="emMt_Cfg_MTU"), "item emMt_Cfg_MTU is given twice"),
            ("unknown converter", good(c7="Pb2Api_NoSuch"), "converter Pb2Api_NoSuch is not generated"),
            ("converter of another record", good(c3="mt.TMtSipCfg"), "Pb2Api_TMtH323Cfg reads mt.TMtH323Cfg"),
            ("converter of another struct", good(c5="TMtSipCfg_Api"), "Pb2Api_TMtH323Cfg fills TMtH323Cfg_Api"),
            ("unknown struct", good(c5="TNoSuch_Api"), "API struct TNoSuch_Api is not generated"),
            ("unknown record", good(c3="mt.TNoSuch"), "record mt.TNoSuch is not in the schema"),
            ("len", good(c6="7"), "len 7 is not the size of TMtH323Cfg_Api"),
            ("getter type", "h\tOnMtu2\tEv_MT_BLL_SetH323Cfg_Ntf=1299\tmt.TU32\temMt_Cfg_H323\tu32\t4\tvalue\t-\t-\t-"
             .split("\t"), "getter GetH323Cfg returns TMtH323Cfg_Api, the item emMt_Cfg_H323 is u32"),
            ("event", good(c2="Ev_MT_BLL_GetH323Cfg_Rsp=x"), "event 'x' of Ev_MT_BLL_GetH323Cfg_Rsp is no number"),
            ("no event", good(c2="Ev_MT_BLL_GetH323Cfg_Rsp"), "posts no event"),
            ("unknown conv", good(c7="magic"), "conv must be"),
            ("field", good(c7="fields", c9="nosuch:u32"), "mt.TMtH323Cfg has no field nosuch"),
            ("kind", ["x"] + GOOD[1:], 'kind "x"'),
            ("getter row", ["get", "GetNoSuch"], "IMtDataShare has no getter GetNoSuch"),
        ]
        for name, row, message in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.keep_only_mtu()
                line = self.add_row(row)
                r = self.run_gen()
                self.assertEqual(r.returncode, 1, name + ": " + r.stdout)
                self.assertIn("rmtcache.tsv:%d: " % line, r.stderr, name)
                self.assertIn(message, r.stderr, name)


    def test_the_stub_keeps_nothing(self):
        self.keep_all_but("OnGetMtFeatureInfo_Rsp")
        self.add_row(["h", "OnStubCfg", "Ev_MT_BLL_GetMtFeatureInfo_Rsp", "-", "-", "-", "-", "stub", "-", "-", "-"])
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.out, "mtrmtdatashare_rows.cpp")) as f:
            rows = f.read()
        self.assertRegex(rows, r'\{"OnStubCfg", kRmtNames\d+, 1, nullptr, RmtMode::kStub, nullptr')
        self.assertIn('{"Ev_MT_BLL_GetMtFeatureInfo_Rsp", &CMtRmtDataShare::OnStubCfg}', rows)
        self.tearDown()
        self.setUp()
        self.keep_all_but("OnH323Cfg_Ntf")
        line = self.add_row(["h", "OnX", "Ev_MT_BLL_GetH323Cfg_Rsp=1300", "mt.TMtH323Cfg", "emMt_Cfg_H323", "-", "-",
                             "Pb2Api_TMtH323Cfg", "-", "-", "-"])
        r = self.run_gen()
        self.assertEqual(r.returncode, 1)
        self.assertIn("rmtcache.tsv:%d: only a hand-written handler or the stub" % line, r.stderr)

    def test_start_values(self):
        self.keep_all_but("OnServerLoginPortCfg_Ntf")
        self.add_row(["h", "OnPortCfg", "Ev_MT_BLL_GetServerLoginPortCfg_Rsp=1480,Ev_MT_BLL_SetServerLoginPortCfg_Ntf=1479",
                      "mt.TServerLoginPort", "emMt_Cfg_ServerLoginPort", "TServerLoginPort_Api", "8",
                      "Pb2Api_TServerLoginPort", "60080,60090", "-", "-"])
        self.add_row(["item", "-", "-", "-", "emMt_Rt_HD_MtStreamStatus", "s32", "4", "-", "20", "-", "-"])
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.out, "mtrmtdatashare_rows.cpp")) as f:
            rows = f.read()
        scalars = rows.split("void RmtCacheScalarStarts")[1].split("}")[0]
        structs = rows.split("void RmtCacheStructStarts")[1].split("\n}\n")[0]
        self.assertIn("c.emMt_Cfg_MTU = uint32_t(1024);", scalars)
        self.assertIn("c.emMt_Rt_HD_MtStreamStatus = int32_t(20);", scalars)
        self.assertNotIn("ServerLoginPort", scalars)  # Init leaves the ports alone
        self.assertIn("const uint32_t v[] = {60080, 60090};", structs)
        self.assertIn("std::memcpy(static_cast<void*>(&c.emMt_Cfg_ServerLoginPort), v, sizeof(v));", structs)
        for start, message in (("1,2,3", "3 start values do not fit TServerLoginPort_Api"),
                               ("x", "start value 'x' is no number")):
            with self.subTest(start):
                self.tearDown()
                self.setUp()
                self.keep_all_but("OnServerLoginPortCfg_Ntf")
                line = self.add_row(["item", "-", "-", "-", "emMt_Cfg_ServerLoginPort", "TServerLoginPort_Api", "8",
                                     "-", start, "-", "-"])
                r = self.run_gen()
                self.assertEqual(r.returncode, 1)
                self.assertIn("rmtcache.tsv:%d: %s" % (line, message), r.stderr)


if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    ROOT = os.path.dirname(os.path.dirname(os.path.dirname(GENERATOR)))
    unittest.main()
