"""Stage getters of gen_api.py refuses a bad getter or entry row, naming its line.

Usage: share_get_gen_test.py <path of gen_api_getters.py>

Drives the stage's generate() over small tables with a model of a few
records, structs and converters, as gen_api.py hands it over.
"""

import collections
import importlib.util
import sys
import unittest

Field = collections.namedtuple("Field", "name type label number")
Struct = collections.namedtuple("Struct", "name size header")
Conv = collections.namedtuple("Conv", "name direction record struct")


class GenError(Exception):
    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))
        self.where = where


GOOD_GETTERS = [
    ["get", "GetMTUCfg", "emMt_Cfg_MTU", "mt.TU32", "u32", ".value", "-", "-", "-", "1024", "-", "-", "-", "-"],
    ["get", "GetIPQoSCfg", "emMt_Cfg_IPQoS", "mt.TMTIPQoS", "TMTIPQoS_Api", "Pb2Api_TMTIPQoS",
     "-", "-", "-", "0", "-", "-", "-", "-"],
    ["get", "GetAudOutVolCfg", "emMt_Cfg_AudVolOutSoft/emMt_Cfg_AudVolOut", "mt.TU32", "u32", ".value",
     "-", "-", "-", "0", "-", "MDL_MTAPI_BS", "[IMtDataShare::GetAudOutVolCfg] dwAudOutVol=%d", "-"],
]
GOOD_ENTRIES = [
    ["ZrtMt_CFGGetMTUCfg", "GetMTUCfg", "out", "emMt_Cfg_MTU"],
    ["ZrtMt_CFGGetIPQoSCfg", "GetIPQoSCfg", "out", "emMt_Cfg_IPQoS"],
    ["ZrtMt_CFGGetAudVolOutCfg", "GetAudOutVolCfg", "out,arg", "emMt_Cfg_AudVolOutSoft/emMt_Cfg_AudVolOut"],
]


class Model:
    GenError = GenError

    def __init__(self, getters, entries):
        self.tables = {"datashare.tsv": getters, "entries.tsv": entries}
        self.records = {
            "mt.TU32": {"value": Field("value", "uint32", "optional", 1)},
            "mt.TMTIPQoS": {"qos_type": Field("qos_type", "EmQoS", "optional", 1)},
        }
        self.structs = {"TMTIPQoS_Api": Struct("TMTIPQoS_Api", 40, "mtapi/apistruct_structcfg.h")}
        self.converters = {
            "Pb2Api_TMTIPQoS": Conv("Pb2Api_TMTIPQoS", "pb2api", "mt.TMTIPQoS", "TMTIPQoS_Api"),
            "Api2Pb_TMTIPQoS": Conv("Api2Pb_TMTIPQoS", "api2pb", "mt.TMTIPQoS", "TMTIPQoS_Api"),
        }

    def read_tsv(self, name):
        # Data rows from line 10 on, in the data share's block "set, get and
        # notify" and in the entries' block "get".
        block = "set, get and notify" if name == "datashare.tsv" else "get"
        return [(10 + i, block, cols) for i, cols in enumerate(self.tables[name])]


def load_stage(path):
    spec = importlib.util.spec_from_file_location("gen_api_getters", path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


class GettersStageTest(unittest.TestCase):
    def run_stage(self, getters, entries=None):
        return STAGE.generate(Model(getters, GOOD_ENTRIES if entries is None else entries))

    def test_good_tables_give_every_output(self):
        out = self.run_stage(GOOD_GETTERS)
        self.assertEqual(sorted(out), sorted([
            "mtlocdateshare_getters.inc", "mtlocdateshare_rows.h",
            "mtlocdateshare_rows.cpp", "include/mtapi/mtapi_cfgget.h", "mtapi_cfgget.cpp"]))
        pure = {g.name: STAGE.pure_declaration(g) for g in STAGE.load_getters(Model(GOOD_GETTERS, GOOD_ENTRIES))}
        self.assertEqual("virtual uint32_t GetMTUCfg() = 0;", pure["GetMTUCfg"])
        self.assertEqual("virtual uint32_t GetAudOutVolCfg(BOOL32 bSoft) = 0;", pure["GetAudOutVolCfg"])
        rows = out["mtlocdateshare_rows.cpp"]
        self.assertIn('{"emMt_Cfg_MTU", nullptr, "mt.TU32", "value", nullptr, 0, 1024}', rows)
        self.assertIn('{"emMt_Cfg_AudVolOutSoft", "emMt_Cfg_AudVolOut", "mt.TU32"', rows)
        # One generated line for the plain getters; the logging two-key getter is hand-written.
        self.assertIn("CMtLocDataShare::GetMTUCfg()", rows)
        self.assertIn("CMtLocDataShare::GetIPQoSCfg()", rows)
        self.assertNotIn("CMtLocDataShare::GetAudOutVolCfg", rows)
        self.assertIn("uint32_t ZrtMt_CFGGetAudVolOutCfg(uint32_t* pOut, BOOL32 arg, uint32_t dwSessionId);",
                      out["include/mtapi/mtapi_cfgget.h"])
        # Struct results are built in the caller's output.
        self.assertIn("new (out) TMTIPQoS_Api(ds->GetIPQoSCfg())", out["mtapi_cfgget.cpp"])

    def test_generation_is_repeatable(self):
        self.assertEqual(self.run_stage(GOOD_GETTERS), self.run_stage(GOOD_GETTERS))

    def assert_refused(self, getters, entries, where, text):
        with self.assertRaises(GenError) as cm:
            self.run_stage(getters, entries)
        self.assertEqual(cm.exception.where, where)
        self.assertIn(text, str(cm.exception))

    def test_bad_getter_rows_are_refused_at_their_line(self):
        cases = [  # name, row changed, its changed columns, text of the error
            ("unknown record", 0, {"record": "mt.TNoSuch"}, "is not in the schema"),
            ("unknown field", 0, {"conv": ".val"}, "has no field val"),
            ("converter of another record", 1, {"record": "mt.TU32"}, "reads mt.TMTIPQoS"),
            ("struct the converter does not fill", 1, {"api": "TMTNat_Api"}, "fills TMTIPQoS_Api"),
            ("converter not generated", 1, {"conv": "Pb2Api_TNoSuch"}, "no record-to-struct converter"),
            ("struct-to-record converter", 1, {"conv": "Api2Pb_TMTIPQoS"}, "conversion must be"),
            ("malformed key", 0, {"key": "MTU"}, "malformed store key"),
            ("failure value", 0, {"fail": "many"}, "failure value"),
            ("struct failing other than zero", 1, {"fail": "3"}, "zeroed struct"),
            ("log without module", 0, {"log": "[x]"}, "needs its module"),
            ("setter column in a getter", 0, {"command": "Ev_MT_BLL_SetMTUCfg_Cmd"}, "no command"),
        ]
        for name, i, change, text in cases:
            rows = [list(r) for r in GOOD_GETTERS]
            for col, value in change.items():
                rows[i][COLUMNS.index(col)] = value
            with self.subTest(name):
                self.assert_refused(rows, GOOD_ENTRIES, "datashare.tsv:%d" % (10 + i), text)

    def test_a_getter_given_twice_is_refused(self):
        self.assert_refused(GOOD_GETTERS + [GOOD_GETTERS[0]], GOOD_ENTRIES, "datashare.tsv:13", "given twice")

    def test_a_short_row_is_refused(self):
        self.assert_refused([GOOD_GETTERS[0][:7]], [], "datashare.tsv:10", "columns")

    def test_bad_entry_rows_are_refused_at_their_line(self):
        cases = [
            ("unknown getter", ["ZrtMt_CFGGetMTUCfg", "GetNoSuch", "out", "emMt_Cfg_MTU"], "no getter GetNoSuch"),
            ("key of another item", ["ZrtMt_CFGGetMTUCfg", "GetMTUCfg", "out", "emMt_Cfg_NAT"], "reads emMt_Cfg_MTU"),
            ("argument the getter lacks", ["ZrtMt_CFGGetMTUCfg", "GetMTUCfg", "out,arg", "emMt_Cfg_MTU"],
             "does not fit"),
            ("argument form", ["ZrtMt_CFGGetMTUCfg", "GetMTUCfg", "ptr", "emMt_Cfg_MTU"], "unknown argument form"),
            ("name", ["ZrtMt_CFGSetMTUCfg", "GetMTUCfg", "out", "emMt_Cfg_MTU"], "must begin with ZrtMt_CFGGet"),
        ]
        for name, entry, text in cases:
            with self.subTest(name):
                self.assert_refused(GOOD_GETTERS, [GOOD_ENTRIES[1], entry], "entries.tsv:11", text)


if __name__ == "__main__":
    STAGE = load_stage(sys.argv.pop(1))
    COLUMNS = STAGE.COLUMNS
    unittest.main()
