"""Stage rmtreq of gen_api.py refuses a bad request row, naming its line, and
the real tables give the 233 requests with their entry functions.

Usage: rmt_req_gen_test.py <path of gen_api.py> <source root>

The refusals drive the stage's generate() over small tables with a model of
a few messages, as gen_api.py hands it over; the last case runs gen_api.py
itself over the real tables into a temporary folder.
"""

import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import unittest


class GenError(Exception):
    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))
        self.where = where


MESSAGES = {
    "Ev_MT_BLL_GetMTUCfg_Req": [],
    "Ev_MT_BLL_GetBandWidthRt_Req": [],
    "Ev_MT_BLL_HD_GetDispModeCfg_Req": [],
    "Ev_MT_BLL_GetAudVolOutCfg_Req": ["mt.TBOOL32"],
    "Ev_MT_BLL_GetVidImgParam_Req": ["mt.TS32", "mt.TS32", "mt.TS32"],
    "Ev_MT_BLL_GetMTUCfg_Rsp": [],
}

GOOD = [
    ["req", "GetMTUCfgReq", "Ev_MT_BLL_GetMTUCfg_Req", "-", "-", "-"],
    ["req", "GetBandWidthRtReq", "Ev_MT_BLL_GetBandWidthRt_Req", "-", "-", "-"],
    ["req", "GetHDDispModeCfgReq", "Ev_MT_BLL_HD_GetDispModeCfg_Req", "-", '"[CMtRmtDataShare::GetHDDispModeCfgReq]  \\n"', "1"],
    ["req", "GetAudVolOutCfgReq", "Ev_MT_BLL_GetAudVolOutCfg_Req", "b32",
     '"[CMtRmtDataShare::GetAudVolOutCfgReq] bSoft: %d "', "-"],
    ["req", "GetBandWidthRtReq_2", "Ev_MT_BLL_GetBandWidthRt_Req", "-", "-", "-"],
    ["req", "GetVidImgParamReq", "Ev_MT_BLL_GetVidImgParam_Req", "s32,s32,s32", "-", "-"],
]


class Model:
    GenError = GenError

    def __init__(self, rows):
        self.rows = rows
        self.messages = MESSAGES

    def read_tsv(self, name):
        assert name == "rmtcache.tsv"
        # Data rows from line 10 on; a row of another kind stays out.
        return [(10 + i, "requests", cols) for i, cols in enumerate([["h", "OnX"]] + self.rows)]

    def where(self, name, line):
        return "%s:%d" % (name, line)

    def message(self, where, name):
        if name not in self.messages:
            raise GenError(where, "unknown message %r (not in the message table)" % name)
        return self.messages[name]


def load_stage(gen_api):
    path = os.path.join(os.path.dirname(gen_api), "gen_api_rmtreq.py")
    spec = importlib.util.spec_from_file_location("gen_api_rmtreq", path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


class RmtReqStage(unittest.TestCase):
    def test_good_rows_give_the_operations_and_entry_functions(self):
        out = STAGE.generate(Model([list(r) for r in GOOD]))
        inc = out["imtrmtdatashare_requests.inc"]
        self.assertIn("virtual uint32_t GetMTUCfgReq();", inc)
        self.assertIn("virtual uint32_t GetAudVolOutCfgReq(BOOL32 a0);", inc)
        self.assertIn("virtual uint32_t GetVidImgParamReq(int32_t a0, int32_t a1, int32_t a2);", inc)
        header = out["include/mtapi/mtapi_cfgreq.h"]
        for decl in ("uint32_t ZrtMt_CFGCheckRmtDataShare(uint32_t dwSessionId);",
                     "uint32_t ZrtMt_CFGGetMTUCfgReq(uint32_t dwSessionId);",
                     "uint32_t ZrtMt_CFGGetBandWidthRtReq(uint32_t dwSessionId);",
                     "uint32_t ZrtMt_CFGGetBandWidthRtReq2(uint32_t dwSessionId);",
                     "uint32_t ZrtMt_CFGGetHDDispModeCfgReq(uint32_t dwSessionId);",
                     "uint32_t ZrtMt_CFGGetAudVolOutCfgReq(BOOL32 a0, uint32_t dwSessionId);"):
            self.assertIn(decl, header)
        rows = out["imtrmtdatashare_reqrows.cpp"]
        self.assertIn('{"GetHDDispModeCfgReq", ev::Ev_MT_BLL_HD_GetDispModeCfg_Req, nullptr, 0, '
                      '"[CMtRmtDataShare::GetHDDispModeCfgReq]  \\n", true, 1u},', rows)
        self.assertIn('"[CMtRmtDataShare::GetAudVolOutCfgReq] bSoft: %d ", false, 0},', rows)
        self.assertIn("constexpr RmtReqBody kRmtReqB5[] = {RmtReqBody::kS32, RmtReqBody::kS32, RmtReqBody::kS32};",
                      rows)
        self.assertIn("ZrtMt_CFGGetBandWidthRtReq2(uint32_t dwSessionId) { RmtReqRef s(dwSessionId); "
                      "return s ? s->GetBandWidthRtReq_2() : 1; }", out["mtapi_cfgreq.cpp"])

    def test_bad_rows_are_refused_with_their_line(self):
        mtu = ["req", "GetMTUCfgReq", "Ev_MT_BLL_GetMTUCfg_Req", "-", "-", "-"]
        vol = "Ev_MT_BLL_GetAudVolOutCfg_Req"
        cases = [  # name, the good rows before, the bad row, part of the refusal
            ("short row", [], ["req", "GetMTUCfgReq", "Ev_MT_BLL_GetMTUCfg_Req"], "6 cells"),
            ("operation twice", [mtu], mtu, "twice"),
            ("no C++ name", [], ["req", "Get MTU", "Ev_MT_BLL_GetMTUCfg_Req", "-", "-", "-"], "no C++ name"),
            ("not a request", [], ["req", "GetX", "Ev_MT_BLL_GetMTUCfg_Rsp", "-", "-", "-"], "_Req"),
            ("unknown message", [], ["req", "GetX", "Ev_MT_BLL_GetNothing_Req", "-", "-", "-"], "unknown message"),
            ("unknown body kind", [], ["req", "GetX", "Ev_MT_BLL_GetMTUCfg_Req", "u64", "-", "-"], "body kind"),
            ("bodies against the table", [], ["req", "GetX", vol, "u32", "-", "-"], "carries mt.TBOOL32"),
            ("missing body", [], ["req", "GetX", vol, "-", "-", "-"], "not no body"),
            ("unquoted log", [], ["req", "GetX", vol, "b32", "[CMtRmtDataShare::GetX]", "-"], "double quotes"),
            ("log of another name", [], ["req", "GetX", vol, "b32", '"[CMtRmtDataShare::GetY] "', "-"], "begins with"),
            ("%s in a log", [], ["req", "GetX", vol, "b32", '"[CMtRmtDataShare::GetX] %s"', "-"], "one %d at most"),
            ("two %d in a log", [], ["req", "GetX", vol, "b32", '"[CMtRmtDataShare::GetX] %d %d"', "-"],
             "one %d at most"),
            ("%d without an argument", [],
             ["req", "GetX", "Ev_MT_BLL_GetMTUCfg_Req", "-", '"[CMtRmtDataShare::GetX] %d"', "-"], "without arguments"),
            ("ret not a number", [], ["req", "GetX", "Ev_MT_BLL_GetMTUCfg_Req", "-", "-", "one"], "ret is"),
            ("third request of a message", [GOOD[1], GOOD[4]],
             ["req", "GetBandWidthRtReq_3", "Ev_MT_BLL_GetBandWidthRt_Req", "-", "-", "-"], "third request"),
        ]
        for name, before, row, part in cases:
            with self.subTest(name):
                with self.assertRaises(GenError) as ctx:
                    STAGE.generate(Model([list(r) for r in before] + [row]))
                self.assertEqual(ctx.exception.where, "rmtcache.tsv:%d" % (11 + len(before)))
                self.assertIn(part, str(ctx.exception))

    def test_no_request_rows_is_refused(self):
        with self.assertRaises(GenError) as ctx:
            STAGE.generate(Model([]))
        self.assertIn("no request rows", str(ctx.exception))

    def test_the_real_tables_give_233_requests(self):
        root = SOURCE_ROOT
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, GEN_API, "--proto-dir", os.path.join(root, "components/mtpbstruct/proto"),
                            "--messages", os.path.join(root, "tables/messages.tsv"),
                            "--tables", os.path.join(root, "components/mtapi/tables"), "--out-dir", out,
                            "--stage", "rmtreq"], check=True, capture_output=True)
            with open(os.path.join(out, "include/mtapi/mtapi_cfgreq.h"), encoding="utf-8") as f:
                header = f.read()
        entries = re.findall(r"^uint32_t (ZrtMt_CFG\w+)\(", header, re.M)
        self.assertEqual(entries[0], "ZrtMt_CFGCheckRmtDataShare")
        self.assertEqual(len(entries), 234)
        self.assertEqual(len(set(entries)), 234)
        for name in ("ZrtMt_CFGGetIPQoSCfgReq", "ZrtMt_CFGGetHDVideoMatrixSchemeCfgReq",
                     "ZrtMt_CFGGetAssVideoPortStatusReq", "ZrtMt_CFGGetBandWidthRtReq2",
                     "ZrtMt_CFGGetHDLimitIpCfgListCfgReq", "ZrtMt_CFGGetDCSSrvStateRtReq"):
            self.assertIn(name, entries)
        self.assertEqual(entries[1], "ZrtMt_CFGGetIPQoSCfgReq")
        self.assertEqual(entries[-1], "ZrtMt_CFGGetDCSSrvStateRtReq")


if __name__ == "__main__":
    GEN_API = sys.argv[1]
    SOURCE_ROOT = sys.argv[2]
    STAGE = load_stage(GEN_API)
    unittest.main(argv=sys.argv[:1])
