#!/usr/bin/env python3
"""Runs the feature objects' stage of tools/gen/gen_api.py (path in argv[1]):
the real tables generate the ten outputs and a second run rewrites none;
a copy of the tables with this test's own rows generates what the rows say;
each spoiled row stops the run with its file, line and message; the rows of
the objects' tables change no output of the share and getters stages, and
the share stage's outputs are those of its form before it shared its row
functions with this stage."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
ROOT = None

OUTPUTS = ["gen_CMtServerLogin.inc", "gen_CMtserviceCtrl.inc", "gen_CMtAgent.inc", "gen_CMtCommon.inc",
           "gen_CMtNetwork.inc", "gen_CMtEntity.inc", "gen_CMtUser.inc", "mtapi_objects_rows.cpp",
           "include/mtapi/mtapi_features.h", "mtapi_features.cpp"]

# This test's own rows (appended to copies of the tables; the real tables'
# sections belong to the objects' owners). Struct and converter names are
# the test's own so that they never meet a real row.
T = "\t"
STRUCTS = [
    "@TObjGenKeep_Api	mt.TSrvKeepLiveInfo	76	Pb2Api_ObjGenKeep	-",
    "TObjGenKeep_Api	achSysalias	char[65]	sysalias	text 65",
    "TObjGenKeep_Api	dwMtaid	uint32	mtaid	copy",
    "TObjGenKeep_Api	dwTime	uint32	time	copy",
    "@TObjGenErr_Api	mt.TRestErrorInfo	-	Pb2Api_ObjGenErr	-",
    "TObjGenErr_Api	dwErrorId	uint32	errorid	copy",
]
HANDLERS = [
    # two buffers: a field of body 0, a converter struct of body 1
    "CMtserviceCtrl	OnSrvStartResultNtf	mt.TBOOL32,mt.TSrvKeepLiveInfo	two	Pb2Api_ObjGenKeep	Ev_MT_BLL_SrvStartResult_Ntf	1175	-	value:b32 | *	-	-	-",
    "CMtserviceCtrl	OnSrvEndtResultNtf	mt.TBOOL32,mt.TU32	two	-	Ev_MT_BLL_SrvEndtResult_Ntf	1176	-	value:b32 | value:u32	-	-	-",
    # no data
    "CMtserviceCtrl	OnReInitDSS_Ntf	-	fields	-	Ev_MT_BLL_ReInitDss_Ntf	1454	-	-	MDL_MTAPI_BS	pre:[CMtserviceCtrl::OnReInitDSS_Ntf]...	-",
    # hand-written, with a second name
    "CMtServerLogin	OnApsLoginResultNtf	-	hand	-	Ev_MT_BLL_ApsLoginResult_Ntf	-	-	-	-	-	-",
    "CMtServerLogin	as 1	-	-	-	Ev_MT_BLL_GetAPSPlatformInfo_Rsp	-	-	-	-	-	-",
    # the first buffer two fields (136 bytes with the padding), the second a converter's struct
    "CMtEntity	OnUsbUpgradeFileCheckRsp	mt.TBOOL32,mt.TString,mt.TRestErrorInfo	two:2	Pb2Api_ObjGenErr	Ev_MT_BLL_UsbUpgradeFileCheck_Rsp	1045	-	value:b32 | value:str129 | *	-	-	-",
    # two converters, each of its own body
    "CMtAgent	OnTwoStructsNtf	mt.TSrvKeepLiveInfo,mt.TRestErrorInfo	two	Pb2Api_ObjGenKeep,Pb2Api_ObjGenErr	Ev_MT_BLL_UsbUpgradeFileCheck_Rsp	1046	-	* | *	-	-	-",
    # a record payload
    "CMtServerLogin	OnRestUpdatePasswordRsp	mt.TRestErrorInfo	TObjGenErr_Api	Pb2Api_ObjGenErr	Ev_MT_BLL_RestUpdatePassword_Rsp	1378	-	-	-	-	-",
]
COMMANDS = [
    "CMtserviceCtrl	GetDataShareSrvCmd	-	-	-	Ev_MT_BLL_GetDataShareSrvCmd	-	-	-	-	-",
    "CMtserviceCtrl	SrvStartCmd	mt.TString	cstr	-	Ev_MT_BLL_SrvStart_Cmd	-	value:cstr	-	-	-",
    "CMtserviceCtrl	SrvUnBindCmd	-	ptr:char[64],u16	hand	-	-	-	-	-	-",
    "CMtserviceCtrl	ReInitDssCmd	-	-	-	Ev_MT_BLL_ReInitDss_Cmd	-	-	MDL_MTAPI_BS	[CMtserviceCtrl::ReInitDssCmd]... 	-",
    "CMtEntity	ResetSystemCmd	mt.TBOOL32	b32	-	Ev_MT_BLL_ResetSystem_Cmd	-	value:b32	-	-	-",
    "CMtEntity	SetSleepCmd	mt.TU32	u16	-	Ev_MT_BLL_SetMTUCfg_Cmd	-	value:u16	-	-	-",
    # a struct declared under a tag name, by value and through pointers
    "CMtNetwork	SetProxyCmd	-	val:TMtH323PxyCfg_Api,ptr:TMtH323PxyCfg_Api,out:TMtH323PxyCfg_Api	hand	-	-	-	-	-	-",
]
ENTRIES = [
    "ZrtMt_SrvStartCmd	CMtserviceCtrl	SrvStartCmd	cstr,sid	-",
    "ZrtMt_SrvUnBindCmd	CMtserviceCtrl	SrvUnBindCmd	ptr:char[64],u16,sid	-",
    "ZrtMt_ReInitDssCmd	CMtserviceCtrl	ReInitDssCmd	sid	-",
    "ZrtMt_ResetSystemCmd	CMtEntity	ResetSystemCmd	b32,sid	-",
    "ZrtMt_GetSleepCountDown	CMtEntity	-	out:u16,sid	hand",
]
MESSAGES = ["Ev_MT_BLL_GetDataShareSrvCmd", "Ev_MT_BLL_ResetSystem_Cmd	mt.TBOOL32"]


class ObjectsGenTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tables = os.path.join(self.tmp.name, "tables")
        shutil.copytree(os.path.join(ROOT, "components", "mtapi", "tables"), self.tables)
        self.messages = os.path.join(self.tmp.name, "messages.tsv")
        shutil.copy(os.path.join(ROOT, "tables", "messages.tsv"), self.messages)
        self.out = os.path.join(self.tmp.name, "out")

    def tearDown(self):
        self.tmp.cleanup()

    def run_gen(self, stage="objects", out=None, generator=None):
        return subprocess.run([sys.executable, generator or GENERATOR,
                               "--proto-dir", os.path.join(ROOT, "components", "mtpbstruct", "proto"),
                               "--messages", self.messages, "--tables", self.tables,
                               "--out-dir", out or self.out, "--stage", stage], capture_output=True, text=True)

    def append(self, file_name, rows):
        """Appends rows; the line number of the first."""
        path = file_name if os.path.isabs(file_name) else os.path.join(self.tables, file_name)
        with open(path) as f:
            text = f.read()
        if not text.endswith("\n"):
            text += "\n"
        first = text.count("\n") + 1
        with open(path, "w") as f:
            f.write(text + "".join(r + "\n" for r in rows))
        return first

    def drop_object_rows(self):
        """Leaves the objects' tables with their comments only (the test's
        rows never meet the owners' rows)."""
        for name in ("handlers.tsv", "commands.tsv", "entries.tsv"):
            path = os.path.join(self.tables, name)
            with open(path) as f:
                lines = f.read().split("\n")
            keep, objects = [], name != "entries.tsv"
            for line in lines:
                if line.strip().startswith("# ----"):
                    objects = name != "entries.tsv" or line.strip()[len("# ----"):].strip().startswith("objects")
                if objects and line.strip() and not line.strip().startswith("#"):
                    continue
                keep.append(line)
            with open(path, "w") as f:
                f.write("\n".join(keep))

    def add_test_rows(self):
        self.drop_object_rows()
        self.append("structs.tsv", STRUCTS)
        self.append(self.messages, [m for m in MESSAGES if not self.has_message(m.split(T)[0])])
        lines = {}
        for name, rows in (("handlers.tsv", HANDLERS), ("commands.tsv", COMMANDS), ("entries.tsv", ENTRIES)):
            lines[name] = self.append(name, rows)
        return lines

    def has_message(self, name):
        with open(self.messages) as f:
            return any(line.split("\t")[0].strip() == name for line in f)

    def read(self, rel, out=None):
        with open(os.path.join(out or self.out, rel)) as f:
            return f.read()

    def outputs(self, out):
        result = {}
        for base, _, files in os.walk(out):
            for fn in files:
                path = os.path.join(base, fn)
                with open(path, "rb") as f:
                    result[os.path.relpath(path, out)] = f.read()
        return result

    def test_real_tables_generate_and_regenerate_nothing(self):
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("10 outputs, 10 rewritten", r.stdout)
        for rel in OUTPUTS:
            self.assertTrue(os.path.exists(os.path.join(self.out, rel)), rel)
            self.assertNotIn(".pb.h", self.read(rel))  # no schema header in the objects' sources
        for rel in OUTPUTS[:7]:
            self.assertIn("virtual uint32_t RegMsgHandlers();", self.read(rel))
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("10 outputs, 0 rewritten", r.stdout)

    def test_rows_generate_declarations_tables_and_entries(self):
        self.add_test_rows()
        r = self.run_gen()
        self.assertEqual(r.returncode, 0, r.stderr)
        inc = self.read("gen_CMtserviceCtrl.inc")
        # operations in table order, then the handlers, then RegMsgHandlers
        order = ["virtual uint32_t GetDataShareSrvCmd();", "virtual uint32_t SrvStartCmd(const char* a0);",
                 "virtual uint32_t SrvUnBindCmd(const char (*a0)[64], uint16_t a1);",
                 "virtual uint32_t ReInitDssCmd();",
                 "uint32_t OnSrvStartResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);",
                 "uint32_t OnSrvEndtResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);",
                 "uint32_t OnReInitDSS_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);",
                 "virtual uint32_t RegMsgHandlers();"]
        at = [inc.index(x) for x in order]
        self.assertEqual(at, sorted(at))
        self.assertIn("uint32_t OnApsLoginResultNtf(CMtMsg* msg", self.read("gen_CMtServerLogin.inc"))
        # struct arguments as elaborated types, so the header needs no struct header
        self.assertIn("virtual uint32_t SetProxyCmd(struct tagTMtH323PxyCfg a0, const struct tagTMtH323PxyCfg* a1, "
                      "struct tagTMtH323PxyCfg* a2);", self.read("gen_CMtNetwork.inc"))
        rows = self.read("mtapi_objects_rows.cpp")
        # the first buffer a field of body 0, the second the converter's struct of body 1 (80 bytes: 4 + 76)
        self.assertIn('{"Ev_MT_BLL_SrvStartResult_Ntf", kCMtserviceCtrlNtf0R, 2, &apierased::Pb2Api_ObjGenKeep, '
                      '"mt.TSrvKeepLiveInfo", 80, SharePk::kTwo, kCMtserviceCtrlNtf0F, 2, 1175,', rows)
        self.assertIn('constexpr ShareField kCMtserviceCtrlNtf0F[] = {{0, ShareFt::kB32, 0, 0, 4, "value"}, '
                      '{1, ShareFt::kConv, 0, 4, 0, nullptr}};', rows)
        self.assertIn('{"Ev_MT_BLL_UsbUpgradeFileCheck_Rsp", kCMtEntityNtf0R, 3, &apierased::Pb2Api_ObjGenErr, '
                      '"mt.TRestErrorInfo", 140, SharePk::kTwo, kCMtEntityNtf0F, 3, 1045, nullptr, 0, nullptr, 0, '
                      'nullptr, nullptr, 136},', rows)
        self.assertIn('constexpr ShareField kCMtAgentNtf0F[] = {{0, ShareFt::kConv, 0, 0, 0, nullptr}, '
                      '{1, ShareFt::kConv, 1, 76, 0, nullptr}};', rows)
        self.assertIn('"mt.TSrvKeepLiveInfo", 80, SharePk::kTwo, kCMtAgentNtf0F, 2, 1046, nullptr, 0, nullptr, 0, '
                      '&apierased::Pb2Api_ObjGenErr, "mt.TRestErrorInfo", 0},', rows)
        # no data: no bodies needed, no payload
        self.assertIn('{"Ev_MT_BLL_ReInitDss_Ntf", nullptr, 0, nullptr, nullptr, 0, SharePk::kFields, nullptr, 0, 1454,', rows)
        # the operations' rows name their class for the log lines
        self.assertIn('{"SrvStartCmd", "Ev_MT_BLL_SrvStart_Cmd", kCMtserviceCtrlSet1R, 1, nullptr, kCMtserviceCtrlSet1F, '
                      '1, 0, nullptr, 0, "CMtserviceCtrl"},', rows)
        self.assertIn('uint32_t IMtserviceCtrl::SrvStartCmd(const char* a0) { const void* const args[] = {a0}; '
                      'return ShareSetPost(*this, kCMtserviceCtrlSetRows[1], args); }', rows)
        self.assertNotIn("IMtserviceCtrl::SrvUnBindCmd", rows)  # hand-written
        self.assertNotIn("IMtServerLogin::OnApsLoginResultNtf(", rows)
        # a hand-written handler is routed, also by its second name
        self.assertIn('{"Ev_MT_BLL_ApsLoginResult_Ntf", &IMtServerLogin::OnApsLoginResultNtf},', rows)
        self.assertIn('{"Ev_MT_BLL_GetAPSPlatformInfo_Rsp", &IMtServerLogin::OnApsLoginResultNtf},', rows)
        self.assertIn('{0, ShareFt::kU16, 0, 0, 2, "value"}', rows)  # a u16 argument
        # a log text as written, its trailing space kept
        self.assertIn('"MDL_MTAPI_BS", "[CMtserviceCtrl::ReInitDssCmd]... ", nullptr, 0}', rows)
        h = self.read("include/mtapi/mtapi_features.h")
        self.assertIn('uint32_t ZrtMt_SrvStartCmd(const char* a0, uint32_t dwSessionId);', h)
        self.assertIn('uint32_t ZrtMt_SrvUnBindCmd(const char (*a0)[64], uint16_t a1, uint32_t dwSessionId);', h)
        self.assertIn('uint32_t ZrtMt_GetSleepCountDown(uint16_t* a0, uint32_t dwSessionId);', h)
        cpp = self.read("mtapi_features.cpp")
        self.assertIn('uint32_t ZrtMt_ReInitDssCmd(uint32_t dwSessionId) { MtObjRef<IMtserviceCtrl> '
                      'o(dwSessionId, IID_IMtserviceCtrl); return o ? o->ReInitDssCmd() : 1; }', cpp)
        self.assertIn('o ? o->SrvUnBindCmd(a0, a1) : 1;', cpp)
        self.assertNotIn("ZrtMt_GetSleepCountDown(", cpp)  # hand-written

    def test_spoiled_rows_stop_at_their_line(self):
        # (file, row index among this test's rows, column, value, message)
        cases = [
            ("handlers.tsv", 0, 0, "CMtNoSuch", "object CMtNoSuch is none of"),
            ("commands.tsv", 1, 0, "CMtNoSuch", "object CMtNoSuch is none of"),
            ("entries.tsv", 0, 1, "CMtNoSuch", "object CMtNoSuch is none of"),
            ("handlers.tsv", 0, 5, "Ev_MT_BLL_NoSuch_Ntf", "message Ev_MT_BLL_NoSuch_Ntf is not in tables/messages.tsv"),
            ("handlers.tsv", 3, 5, "Ev_MT_BLL_NoSuch_Ntf", "message Ev_MT_BLL_NoSuch_Ntf is not in tables/messages.tsv"),
            ("commands.tsv", 1, 5, "Ev_MT_BLL_NoSuch_Cmd", "message Ev_MT_BLL_NoSuch_Cmd is not in tables/messages.tsv"),
            ("commands.tsv", 1, 2, "mt.TNoSuch", "record mt.TNoSuch is not in the schema"),
            ("handlers.tsv", 1, 2, "mt.TBOOL32,mt.TNoSuch", "record mt.TNoSuch is not in the schema"),
            ("handlers.tsv", 0, 4, "Pb2Api_NoSuch", "converter Pb2Api_NoSuch is not generated"),
            ("commands.tsv", 1, 4, "Pb2Api_ObjGenKeep", "Pb2Api_ObjGenKeep converts pb2api, not api2pb"),
            ("handlers.tsv", 0, 6, "soon", 'event "soon" is no number'),
            ("handlers.tsv", 2, 6, "-", 'event "-" is no number'),
            ("handlers.tsv", 1, 1, "OnSrvStartResultNtf", "handler OnSrvStartResultNtf stands twice"),
            ("handlers.tsv", 1, 5, "Ev_MT_BLL_SrvStartResult_Ntf", "Ev_MT_BLL_SrvStartResult_Ntf is routed twice in CMtserviceCtrl"),
            ("commands.tsv", 1, 1, "GetDataShareSrvCmd", "operation GetDataShareSrvCmd stands twice in CMtserviceCtrl"),
            ("handlers.tsv", 4, 1, "as 3", "row 3 is no handler before this row"),
            ("handlers.tsv", 0, 8, "value:b32 | *,*", '"*" number 2 has no converter'),
            ("handlers.tsv", 0, 2, "mt.TBOOL32,mt.TU32", "Pb2Api_ObjGenKeep reads mt.TSrvKeepLiveInfo, not mt.TU32"),
            ("handlers.tsv", 0, 3, "two:2", '"two:2": the first buffer must leave fields for the second'),
            ("handlers.tsv", 1, 8, "nosuch:b32 | value:u32", "mt.TBOOL32 has no field nosuch"),
            ("handlers.tsv", 1, 8, "value:b33 | value:u32", 'field type "b33" unknown'),
            ("commands.tsv", 1, 3, "u64", 'argument "u64" is no argument kind'),
            ("commands.tsv", 5, 3, "u8", "value:u16 reads 2 bytes of argument 0 (u8: 1)"),
            ("commands.tsv", 4, 7, "value:cstr", 'field type "cstr" cannot read argument 0 (b32)'),
            ("commands.tsv", 1, 3, "ptr:char[64]", "argument kind ptr:char[64] serves hand-written rows only"),
            ("commands.tsv", 2, 3, "ptr:TNoSuch_Api,u16", "API struct TNoSuch_Api is not generated"),
            ("commands.tsv", 3, 10, "- || -", "1 log lines, 2 argument lists"),
            ("commands.tsv", 3, 10, "0.value", "log argument 0.value: no body 0"),
            ("entries.tsv", 0, 2, "SrvNoSuchCmd", "SrvNoSuchCmd is no operation of CMtserviceCtrl in commands.tsv"),
            ("entries.tsv", 0, 3, "u32,sid", "SrvStartCmd takes cstr; the entry passes u32"),
            ("entries.tsv", 1, 3, "ptr:char[64],sid", "SrvUnBindCmd takes ptr:char[64],u16; the entry passes ptr:char[64]"),
            ("entries.tsv", 0, 3, "cstr", 'the arguments name the session id "sid" exactly once'),
            ("entries.tsv", 0, 4, "later", 'call "later" is neither "-" nor "hand"'),
            ("entries.tsv", 1, 0, "ZrtMt_SrvStartCmd", "entry function ZrtMt_SrvStartCmd stands twice"),
            ("entries.tsv", 0, 0, "SrvStart", "SrvStart is no entry function name"),
            ("entries.tsv", 4, 3, "out:TNoSuch_Api,sid", "API struct TNoSuch_Api is not generated"),
        ]
        for file_name, index, column, value, message in cases:
            with self.subTest(file=file_name, row=index, column=column, value=value):
                self.tearDown()
                self.setUp()
                lines = self.add_test_rows()
                line = lines[file_name] + index
                path = os.path.join(self.tables, file_name)
                with open(path) as f:
                    text = f.read().split("\n")
                cols = text[line - 1].split("\t")
                cols[column] = value
                text[line - 1] = "\t".join(cols)
                with open(path, "w") as f:
                    f.write("\n".join(text))
                r = self.run_gen()
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("%s:%d: " % (file_name, line), r.stderr)
                self.assertIn(message, r.stderr)

    def test_objects_rows_change_no_other_stage(self):
        before = {}
        for stage in ("share", "getters"):
            r = self.run_gen(stage, os.path.join(self.tmp.name, "before", stage))
            self.assertEqual(r.returncode, 0, r.stderr)
            before[stage] = self.outputs(os.path.join(self.tmp.name, "before", stage))
        self.add_test_rows()
        for stage in ("share", "getters"):
            r = self.run_gen(stage, os.path.join(self.tmp.name, "after", stage))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(self.outputs(os.path.join(self.tmp.name, "after", stage)), before[stage], stage)

    def test_share_outputs_are_those_of_its_own_form(self):
        # The share stage as it was before its row functions were shared
        # (git history), run on the same tables by the same model.
        old = subprocess.run(["git", "-C", ROOT, "show", "%s:tools/gen/gen_api_share.py" % SHARE_FORM],
                             capture_output=True, text=True)
        self.assertEqual(old.returncode, 0, old.stderr)
        gen_dir = os.path.join(self.tmp.name, "oldgen")
        os.mkdir(gen_dir)
        for fn in ("gen_api.py", "gen_messages.py"):
            shutil.copy(os.path.join(os.path.dirname(GENERATOR), fn), gen_dir)
        with open(os.path.join(gen_dir, "gen_api_share.py"), "w") as f:
            f.write(old.stdout)
        r = self.run_gen("share", os.path.join(self.tmp.name, "old"), os.path.join(gen_dir, "gen_api.py"))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.run_gen("share", os.path.join(self.tmp.name, "new"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.outputs(os.path.join(self.tmp.name, "new")), self.outputs(os.path.join(self.tmp.name, "old")))


# The commit whose gen_api_share.py is the share stage's form before this
# stage shared its row functions.
SHARE_FORM = "25b923f"

if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    ROOT = os.path.dirname(os.path.dirname(os.path.dirname(GENERATOR)))
    unittest.main()
