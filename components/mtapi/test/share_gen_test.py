#!/usr/bin/env python3
"""Runs the data share's stage of tools/gen/gen_api.py (path in argv[1]) on
the real tables and on copies with one row spoiled: the real tables generate
the four outputs, a second run rewrites none of them, and each spoiled row
stops the run with its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
ROOT = None


class ShareGenTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tables = os.path.join(self.tmp.name, "tables")
        shutil.copytree(os.path.join(ROOT, "components", "mtapi", "tables"), self.tables)
        self.out = os.path.join(self.tmp.name, "out")

    def tearDown(self):
        self.tmp.cleanup()

    def run_gen(self):
        return subprocess.run([sys.executable, GENERATOR, "--proto-dir", os.path.join(ROOT, "components", "mtpbstruct", "proto"),
                               "--messages", os.path.join(ROOT, "tables", "messages.tsv"), "--tables", self.tables,
                               "--out-dir", self.out, "--stage", "share"], capture_output=True, text=True)

    def spoil(self, file_name, match, column, value):
        """Sets one column of the first row whose columns start with `match`; its line number."""
        path = os.path.join(self.tables, file_name)
        with open(path) as f:
            lines = f.read().split("\n")
        for i, line in enumerate(lines):
            cols = line.split("\t")
            if not line.startswith("#") and cols[:len(match)] == match:
                cols[column] = value
                lines[i] = "\t".join(cols)
                with open(path, "w") as f:
                    f.write("\n".join(lines))
                return i + 1
        self.fail("no row %s" % match)

    def test_real_tables_generate_and_regenerate_nothing(self):
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("4 outputs, 4 rewritten", r.stdout)
        for rel in ("imtdatashare_ops.inc", "imtdatashare_rows.cpp", "include/mtapi/mtapi_cfgset.h", "mtapi_cfgset.cpp"):
            self.assertTrue(os.path.exists(os.path.join(self.out, rel)), rel)
        with open(os.path.join(self.out, "imtdatashare_rows.cpp")) as f:
            rows = f.read()
        self.assertIn('{"SetMTUCfgCmd", "Ev_MT_BLL_SetMTUCfg_Cmd"', rows)
        self.assertIn('{"Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf", &IMtDataShare::OnAudVolOutCfg_Ntf}', rows)
        self.assertNotIn(".pb.h", rows)  # no schema header in the data share
        # The interface's operations come in the table's order, setters and
        # getters interleaved, before the handlers.
        with open(os.path.join(self.out, "imtdatashare_ops.inc")) as f:
            ops = f.read()
        order = ["virtual uint32_t RestoreDefaultCfgCmd(", "virtual uint32_t SetIPQoSCfgCmd(",
                 "virtual TMTIPQoS_Api GetIPQoSCfg() = 0;", "virtual uint32_t SetMTUCfgCmd(uint32_t a0);",
                 "virtual uint32_t GetMTUCfg() = 0;", "virtual uint32_t SetNATCfgCmd(",
                 "virtual TMTNat_Api GetNATCfg() = 0;", "virtual TDevInfo_Api GetCurVidCapDevCfg() = 0;",
                 "virtual uint32_t SetAPSListCfgCmd(", "uint32_t OnSetIPQoSCfg_Ntf(CMtMsg* msg"]
        places = [ops.find(o) for o in order]
        self.assertNotIn(-1, places, ops[:2000])
        self.assertEqual(places, sorted(places), ops[:2000])
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("4 outputs, 0 rewritten", r.stdout)

    def test_spoiled_rows_stop_at_their_line(self):
        cases = [
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 3, "mt.TNoSuchRecord", "is not in the schema"),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 6, "Ev_MT_BLL_NoSuch_Cmd", "is not in tables/messages.tsv"),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 3, "mt.TBOOL32", "carries mt.TU32"),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 10, "nosuch:u32", "has no field nosuch"),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 10, "value:float", 'field type "float" unknown'),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 4, "u64", 'argument "u64" is no argument kind'),
            ("datashare.tsv", ["set", "SetIPQoSCfgCmd"], 5, "Pb2Api_TMTIPQoS", "converts pb2api, not api2pb"),
            ("datashare.tsv", ["set", "SetIPQoSCfgCmd"], 5, "Api2Pb_NoSuch", "is not generated"),
            ("datashare.tsv", ["set", "SetAudVolOutCfgCmd"], 13, "0.value,1.nosuch", "has no field nosuch"),
            ("datashare.tsv", ["ntf", "OnSetIPQoSCfg_Ntf"], 4, "TMTNat_Api", "fills TMTIPQoS_Api, not TMTNat_Api"),
            ("datashare.tsv", ["ntf", "OnSetIPQoSCfg_Ntf"], 8, "many", "is no number"),
            ("datashare.tsv", ["ntf", "OnHD_SetAutoSleepCfg_Ntf"], 5, "Pb2Api_TMTHDImageNoise", "carries mt.TMTAutoSleep in tables/messages.tsv"),
            ("datashare.tsv", ["ntf", "OnSetSUSCfg_Ntf"], 1, "as 300", "is no handler before this row"),
            ("datashare.tsv", ["ntf", "OnSetMTUCfg_Ntf"], 12, "during:[x] y", "starts with entry:, pre: or post:"),
            ("datashare.tsv", ["set", "SetMTUCfgCmd"], 0, "get it", "is neither set, get nor ntf"),
            # the fields of a generated struct's argument are its members
            ("datashare.tsv", ["set", "SetNMSCfgCmd"], 10, "ip:u32,domain:str128", "domain:str128 reads 128 bytes at offset 4"),
            ("datashare.tsv", ["set", "SetNMSCfgCmd"], 10, "domain:str129", "domain:str129 reads 129 bytes at offset 0"),
            ("entries.tsv", ["ZrtMt_CFGSetMTUCfg"], 1, "SetNoSuchCmd", "is no setter of datashare.tsv"),
            ("entries.tsv", ["ZrtMt_CFGSetMTUCfg"], 3, "mt.TBOOL32", "posts mt.TU32, not mt.TBOOL32"),
        ]
        for file_name, match, column, value, message in cases:
            with self.subTest(file=file_name, row=match, column=column):
                self.tearDown()
                self.setUp()
                line = self.spoil(file_name, match, column, value)
                r = self.run_gen()
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("%s:%d: " % (file_name, line), r.stderr)
                self.assertIn(message, r.stderr)


if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    ROOT = os.path.dirname(os.path.dirname(os.path.dirname(GENERATOR)))
    unittest.main()
