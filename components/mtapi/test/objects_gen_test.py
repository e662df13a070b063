#!/usr/bin/env python3
"""Runs the feature objects' stage of tools/gen/gen_api.py (path in argv[1]):
the real tables generate the ten outputs and a second run rewrites none;
a copy of the tables with this test's own rows generates what the rows say;
each spoiled row stops the run with its file, line and message; the rows of
the objects' tables change no output of the share and getters stages."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
ROOT = None

OUTPUTS = ["include/mtapi/gen_CMtServerLogin.inc", "include/mtapi/gen_CMtserviceCtrl.inc", "include/mtapi/gen_CMtAgent.inc", "include/mtapi/gen_CMtCommon.inc",
           "include/mtapi/gen_CMtNetwork.inc", "include/mtapi/gen_CMtEntity.inc", "include/mtapi/gen_CMtUser.inc", "mtapi_objects_rows.cpp",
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
    "CMtServerLogin	as OnApsLoginResultNtf	-	-	-	Ev_MT_BLL_GetAPSPlatformInfo_Rsp	-	-	-	-	-	-",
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
    # the fields of a generated struct's argument: its members
    "CMtAgent	SetKeepCmd	mt.TSrvKeepLiveInfo	ptr:TObjGenKeep_Api	-	Ev_MT_BLL_ObjGenKeep_Cmd	-	sysalias:str65,mtaid:u32,time:u32	-	-	-",
    # a by-value struct the fields lay out (a byte, then a 32-bit number at 4)
    "CMtAgent	SetPairCmd	mt.TSrvKeepLiveInfo	val:TObjGenPair_Api	-	Ev_MT_BLL_ObjGenKeep_Cmd	-	mtaid:u8,time:u32	-	-	-",
]
ENTRIES = [
    "ZrtMt_SrvStartCmd	CMtserviceCtrl	SrvStartCmd	cstr,sid	-",
    "ZrtMt_SrvUnBindCmd	CMtserviceCtrl	SrvUnBindCmd	ptr:char[64],u16,sid	-",
    "ZrtMt_ReInitDssCmd	CMtserviceCtrl	ReInitDssCmd	sid	-",
    "ZrtMt_ResetSystemCmd	CMtEntity	ResetSystemCmd	b32,sid	-",
    "ZrtMt_GetSleepCountDown	CMtEntity	-	out:u16,sid	hand",
]
MESSAGES = ["Ev_MT_BLL_GetDataShareSrvCmd", "Ev_MT_BLL_ResetSystem_Cmd	mt.TBOOL32",
            "Ev_MT_BLL_ObjGenKeep_Cmd	mt.TSrvKeepLiveInfo"]


def row_of(text, first, having=None):
    """The cells of the row table entry that begins with first (a quoted
    name) and holds the cell having, split at the commas."""
    for m in re.finditer(r"\{" + re.escape(first) + r", (.*?)\},?\n", text):
        cells = [first] + [c.strip() for c in m.group(1).split(",")]
        if having is None or having in cells:
            return cells
    raise AssertionError(first)


def fields_of(text, table):
    """The fields of a ShareField table: [(body, type, arg, offset, size)]."""
    m = re.search(r"ShareField " + re.escape(table) + r"\[\] = \{(.*?)\};", text)
    assert m, table
    return [(int(a), t, int(b), int(c), int(d))
            for a, t, b, c, d in re.findall(r"\{(\d+), ShareFt::(\w+), (\d+), (\d+), (\d+), [^}]*\}", m.group(1))]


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

    def run_gen(self, stage="objects", out=None, generator=None, package=None):
        extra = ["--package", package] if package is not None else []
        return subprocess.run([sys.executable, generator or GENERATOR,
                               "--proto-dir", os.path.join(ROOT, "components", "mtpbstruct", "proto"),
                               "--messages", self.messages, "--tables", self.tables,
                               "--out-dir", out or self.out, "--stage", stage] + extra, capture_output=True, text=True)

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
        inc = self.read("include/mtapi/gen_CMtserviceCtrl.inc")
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
        self.assertIn("uint32_t OnApsLoginResultNtf(CMtMsg* msg", self.read("include/mtapi/gen_CMtServerLogin.inc"))
        # struct arguments as elaborated types, so the header needs no struct header
        self.assertIn("virtual uint32_t SetProxyCmd(struct tagTMtH323PxyCfg a0, const struct tagTMtH323PxyCfg* a1, "
                      "struct tagTMtH323PxyCfg* a2);", self.read("include/mtapi/gen_CMtNetwork.inc"))
        rows = self.read("mtapi_objects_rows.cpp")
        # the first buffer a field of body 0, the second the converter's struct of body 1 (80 bytes: 4 + 76)
        r0 = row_of(rows, '"Ev_MT_BLL_SrvStartResult_Ntf"')
        self.assertEqual(r0[2:10], ["2", "&apierased::Pb2Api_ObjGenKeep", '"mt.TSrvKeepLiveInfo"', "80",
                                    "SharePk::kTwo", r0[7], "2", "1175"])
        self.assertEqual(fields_of(rows, r0[7]), [(0, "kB32", 0, 0, 4), (1, "kConv", 0, 4, 0)])
        # two fields in the first buffer (cut at 136), the converter's struct after them (140 bytes)
        r0 = row_of(rows, '"Ev_MT_BLL_UsbUpgradeFileCheck_Rsp"', "1045")
        self.assertEqual((r0[3], r0[5], r0[6], r0[9], r0[-1]), ("&apierased::Pb2Api_ObjGenErr", "140",
                                                                "SharePk::kTwo", "1045", "136"))
        # two converters, each of its own body; the second one's struct at 76
        r0 = row_of(rows, '"Ev_MT_BLL_UsbUpgradeFileCheck_Rsp"', "1046")
        self.assertEqual((r0[3], r0[5], r0[6], r0[-3]), ("&apierased::Pb2Api_ObjGenKeep", "80", "SharePk::kTwo",
                                                        "&apierased::Pb2Api_ObjGenErr"))
        self.assertEqual(fields_of(rows, r0[7]), [(0, "kConv", 0, 0, 0), (1, "kConv", 1, 76, 0)])
        # no data: no bodies needed, no payload
        r0 = row_of(rows, '"Ev_MT_BLL_ReInitDss_Ntf"')
        self.assertEqual((r0[2], r0[5], r0[6], r0[8], r0[9]), ("0", "0", "SharePk::kFields", "0", "1454"))
        # the operations' rows name their class for the log lines
        r0 = row_of(rows, '"SrvStartCmd"')
        self.assertEqual((r0[1], r0[3], r0[-1]), ('"Ev_MT_BLL_SrvStart_Cmd"', "1", '"CMtserviceCtrl"'))
        self.assertRegex(rows, r"uint32_t IMtserviceCtrl::SrvStartCmd\(const char\* a0\) \{.*\{a0\}.*"
                               r"ShareSetPost\(\*this, kCMtserviceCtrlSetRows\[1\], args\)")
        # a struct by value: its copy is wiped after the post
        self.assertRegex(rows, r"IMtAgent::SetPairCmd\(TObjGenPair_Api a0\) \{.*ShareSetPost.*"
                               r"mtWipeBytes\(&a0, sizeof a0\);.*\}")
        self.assertNotIn("IMtserviceCtrl::SrvUnBindCmd", rows)  # hand-written
        self.assertNotIn("IMtServerLogin::OnApsLoginResultNtf(", rows)
        # a hand-written handler is routed, also by its second name
        self.assertIn('{"Ev_MT_BLL_ApsLoginResult_Ntf", &IMtServerLogin::OnApsLoginResultNtf},', rows)
        self.assertIn('{"Ev_MT_BLL_GetAPSPlatformInfo_Rsp", &IMtServerLogin::OnApsLoginResultNtf},', rows)
        self.assertIn((0, "kU16", 0, 0, 2), fields_of(rows, row_of(rows, '"SetSleepCmd"')[5]))  # a u16 argument
        # a log text as written, its trailing space kept
        self.assertIn('"[CMtserviceCtrl::ReInitDssCmd]... "', rows)
        h = self.read("include/mtapi/mtapi_features.h")
        self.assertIn('uint32_t ZrtMt_SrvStartCmd(const char* a0, uint32_t dwSessionId);', h)
        self.assertIn('uint32_t ZrtMt_SrvUnBindCmd(const char (*a0)[64], uint16_t a1, uint32_t dwSessionId);', h)
        self.assertIn('uint32_t ZrtMt_GetSleepCountDown(uint16_t* a0, uint32_t dwSessionId);', h)
        # a laid-out struct: its size and offsets as the rows read them
        self.assertIn("static_assert(sizeof(TObjGenPair_Api) == 8", h)
        self.assertIn("static_assert(offsetof(TObjGenPair_Api, byMtaid) == 0", h)
        self.assertIn("static_assert(offsetof(TObjGenPair_Api, dwTime) == 4", h)
        cpp = self.read("mtapi_features.cpp")
        self.assertRegex(cpp, r"uint32_t ZrtMt_ReInitDssCmd\(uint32_t dwSessionId\) \{ MtObjRef<IMtserviceCtrl> "
                              r"o\(dwSessionId, IID_IMtserviceCtrl\);.*o \? o->ReInitDssCmd\(\) : 1")
        self.assertIn('o ? o->SrvUnBindCmd(a0, a1) : 1', cpp)
        self.assertNotIn("ZrtMt_GetSleepCountDown(uint16_t", cpp)  # hand-written
        # every entry function in the address table, the hand-written one too
        table = re.search(r"kMtApiFeatureEntries\[\] = \{(.*?)\};", cpp, re.S).group(1)
        self.assertEqual(re.findall(r"&(ZrtMt_\w+)", table), [e.split(T)[0] for e in ENTRIES])
        self.assertIn("kMtApiFeatureEntryCount = %d;" % len(ENTRIES), cpp)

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
            ("handlers.tsv", 4, 1, "as 3", '"as 3": name the handler ("as <handler>"), not its row number'),
            ("handlers.tsv", 4, 1, "as OnRestUpdatePasswordRsp", "OnRestUpdatePasswordRsp is no handler of an earlier row"),
            ("handlers.tsv", 4, 1, "as OnNoSuchNtf", "OnNoSuchNtf is no handler of an earlier row"),
            ("handlers.tsv", 4, 6, "1379", '"as OnApsLoginResultNtf" takes the handler\'s row whole: event must be "-"'),
            ("handlers.tsv", 4, 3, "hand", "api must be"),
            ("handlers.tsv", 4, 8, "value:b32", "fields must be"),
            ("commands.tsv", 7, 7, "sysalias:str64,mtaid:u32,time:u32", "sysalias:str64 reads 64 bytes at offset 0 of "
             "TObjGenKeep_Api: no member there"),
            ("commands.tsv", 7, 7, "mtaid:u32,time:u32", "mtaid:u32 reads 4 bytes at offset 0 of TObjGenKeep_Api"),
            ("commands.tsv", 7, 7, "sysalias:str65,mtaid:u16,time:u32", "mtaid:u16 reads 2 bytes at offset 66"),
            ("handlers.tsv", 0, 8, "value:b32 | *,*", '"*" number 2 has no converter'),
            ("handlers.tsv", 0, 2, "mt.TBOOL32,mt.TU32", "Pb2Api_ObjGenKeep reads mt.TSrvKeepLiveInfo, not mt.TU32"),
            ("handlers.tsv", 0, 3, "two:2", '"two:2": the first buffer must leave fields for the second'),
            ("handlers.tsv", 1, 8, "nosuch:b32 | value:u32", "mt.TBOOL32 has no field nosuch"),
            ("handlers.tsv", 1, 8, "value:b33 | value:u32", 'field type "b33" unknown'),
            ("commands.tsv", 1, 3, "u128", 'argument "u128" is no argument kind'),
            ("commands.tsv", 1, 3, "u64", "argument kind u64 serves hand-written rows only"),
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
            ("entries.tsv", 0, 4, "later", 'call "later" is none of "-", "hand", "get"'),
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

    def write_package(self, files, package="vc"):
        """The package's table directory (by default the video-conference
        one) holding only these files ({name: rows})."""
        d = os.path.join(self.tables, package)
        if os.path.isdir(d):
            shutil.rmtree(d)
        os.makedirs(d)
        for name, rows in files.items():
            with open(os.path.join(d, name), "w") as f:
                f.write("# " + name + "\n" + "".join(r + "\n" for r in rows))

    def test_package_reads_its_tables_in_file_name_order(self):
        self.append(self.messages, ["Ev_MT_BLL_VcGenA_Ntf	mt.TU32", "Ev_MT_BLL_VcGenB_Ntf	mt.TU32",
                                    "Ev_MT_BLL_VcGenC_Cmd	mt.TU32", "Ev_MT_BLL_VcGenD_Cmd"])
        self.write_package({
            "handlers_b.tsv": ["CMtMonitor	OnVcGenBNtf	mt.TU32	fields	-	Ev_MT_BLL_VcGenB_Ntf	2300	-	value:u32	-	-	-"],
            "handlers.tsv": ["CMtMonitor	OnVcGenANtf	mt.TU32	fields	-	Ev_MT_BLL_VcGenA_Ntf	2301	-	value:u32	-	-	-"],
            "handlers_a.tsv": ["CMtMC	OnVcGenMcNtf	-	hand	-	Ev_MT_BLL_VcGenA_Ntf	-	-	-	-	-	-"],
            "commands_x.tsv": ["CMtMonitor	VcGenDCmd	-	-	-	Ev_MT_BLL_VcGenD_Cmd	-	-	-	-	-",
                               "CMtMonitor	VcGenWideCmd	-	u32,u64	hand	Ev_MT_BLL_VcGenD_Cmd	-	-	-	-	-"],
            "commands.tsv": ["CMtMonitor	VcGenCCmd	mt.TU32	u32	-	Ev_MT_BLL_VcGenC_Cmd	-	value:u32	-	-	-"],
            "entries_m.tsv": ["ZrtMt_VcGenLost	CMtMonitor	GetStreamLostPack	out:u32,sid	get",
                              "ZrtMt_VcGenDCmd	CMtMonitor	VcGenDCmd	sid	-"],
            "entries.tsv": ["ZrtMt_VcGenCCmd	CMtMonitor	VcGenCCmd	u32,sid	-",
                            "ZrtMt_VcGenWideCmd	CMtMonitor	VcGenWideCmd	u32,u64,sid	-"],
            "notes.tsv": ["this file is none of the three kinds and is not read"],
        })
        r = self.run_gen(package="vc")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("11 outputs", r.stdout)
        rows = self.read("mtapi_vc_rows.cpp")
        # handlers.tsv before handlers_a.tsv before handlers_b.tsv
        self.assertLess(rows.index('{"Ev_MT_BLL_VcGenA_Ntf", &IMtMonitor::OnVcGenANtf}'),
                        rows.index('{"Ev_MT_BLL_VcGenB_Ntf", &IMtMonitor::OnVcGenBNtf}'))
        self.assertIn('{"Ev_MT_BLL_VcGenA_Ntf", &IMtMc::OnVcGenMcNtf}', rows)
        self.assertIn('#include "mtmc.h"', rows)
        inc = self.read("include/mtapi/gen_CMtMonitor.inc")
        self.assertLess(inc.index("virtual uint32_t VcGenCCmd(uint32_t a0);"), inc.index("virtual uint32_t VcGenDCmd();"))
        h = self.read("include/mtapi/mtapi_vc_entries.h")
        self.assertLess(h.index("uint32_t ZrtMt_VcGenCCmd(uint32_t a0, uint32_t dwSessionId);"),
                        h.index("uint32_t ZrtMt_VcGenLost(uint32_t* a0, uint32_t dwSessionId);"))
        cpp = self.read("mtapi_vc_entries.cpp")
        self.assertIn("uint32_t ZrtMt_VcGenLost(uint32_t* a0, uint32_t dwSessionId) { MtVcObjRef<IMtMonitor> "
                      "o(dwSessionId, IID_IMtMonitor); if (!o) return 1; *a0 = o->GetStreamLostPack(); return 0; }", cpp)
        self.assertIn("MtVcObjRef<IMtMonitor> o(dwSessionId, IID_IMtMonitor); return o ? o->VcGenCCmd(a0) : 1;", cpp)
        self.assertIn('#include "mtvc_objref.h"', cpp)
        # A 64-bit argument of a hand-written operation, passed on by its entry.
        self.assertIn("virtual uint32_t VcGenWideCmd(uint32_t a0, uint64_t a1);", inc)
        self.assertIn("uint32_t ZrtMt_VcGenWideCmd(uint32_t a0, uint64_t a1, uint32_t dwSessionId);", h)
        self.assertIn("return o ? o->VcGenWideCmd(a0, a1) : 1;", cpp)
        self.assertIn("kMtVcEntryCount = 4;", cpp)
        self.assertFalse(os.path.exists(os.path.join(self.out, "mtapi_features.cpp")), "no base package output")

    def test_diagnose_entries_answer_the_session_checks_code(self):
        self.append(self.messages, ["Ev_MT_BLL_DgGenA_Req"])
        self.write_package({
            "commands_callinfo.tsv": ["CMtCallInfo	DgGenAReq	-	-	-	Ev_MT_BLL_DgGenA_Req	-	-	-	-	-"],
            "entries_callinfo.tsv": ["ZrtMt_DgGenAReq	CMtCallInfo	DgGenAReq	sid	-",
                                     "ZrtMt_DgGenLost	CMtCallInfo	GetLost	out:u32,sid	get"],
        }, package="dgns")
        r = self.run_gen(package="dgns")
        self.assertEqual(r.returncode, 0, r.stderr)
        cpp = self.read("mtapi_dgns_entries.cpp")
        self.assertIn("MtDgnsObjRef<IMtCallInfo> o(dwSessionId, IID_IMtCallInfo); "
                      "return o ? o->DgGenAReq() : o.Code();", cpp)
        self.assertIn("if (!o) return o.Code(); if (a0 == nullptr) return 1; *a0 = o->GetLost(); return 0; }", cpp)
        self.assertIn('#include "mtdgns_objref.h"', cpp)
        self.assertIn("kMtDgnsEntryCount = 2;", cpp)
    def test_result_rows_generate_their_table_and_one_line_handlers(self):
        self.append(self.messages, ["Ev_MT_BLL_RsGenE_Rsp", "Ev_MT_BLL_RsGenF_Rsp", "Ev_MT_BLL_RsGenD_Ntf",
                                    "Ev_MT_BLL_RsGenT_Rsp", "Ev_MT_BLL_RsGenF_Fin_Ntf", "Ev_MT_BLL_RsGenX_Rsp"])
        self.write_package({"handlers_r.tsv": [
            # an error result with a converter's struct, a log line before the post
            "CMtMonitor	OnRsGenE	mt.TRestErrorInfo,mt.TMTConfInfoById	E	Pb2Api_TMTConfInfoById	Ev_MT_BLL_RsGenE_Rsp	4029	-	error | *	MDL_MTAPI_MG	pre:[X::OnRsGenE] ...	-",
            # a final, then a shared name of it
            "CMtMonitor	OnRsGenF	-	F	-	Ev_MT_BLL_RsGenF_Rsp	4031	-	-	-	post:[X::OnRsGenF]...end \\n || screen:[X] Begin	-",
            "CMtMonitor	as OnRsGenF	-	-	-	Ev_MT_BLL_RsGenF_Fin_Ntf	-	-	-	-	-	-",
            # data of two bodies; an always-read error result with a text
            "CMtMonitor	OnRsGenD	mt.TU32,mt.TU32	D	-	Ev_MT_BLL_RsGenD_Ntf	4044	-	u32 | u32	-	-	-",
            "CMtMonitor	OnRsGenT	mt.TRestErrorInfo,mt.TString	E!	-	Ev_MT_BLL_RsGenT_Rsp	4099	-	pair | str33	-	-	-",
            "CMtMonitor	OnRsGenX	mt.TRestErrorInfo	E	-	Ev_MT_BLL_RsGenX_Rsp	4098	-	error | text	-	-	-",
        ]})
        r = self.run_gen(package="vc")
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = self.read("mtapi_vc_rows.cpp")
        self.assertIn('#include "mtapi_result_rows.h"', rows)
        self.assertIn('{"Ev_MT_BLL_RsGenE_Rsp", MtRsltKind::kError, {MtRsltDt::kError, 0, nullptr, nullptr}, '
                      '{MtRsltDt::kConv, 8900024, &apierased::Pb2Api_TMTConfInfoById, "mt.TMTConfInfoById"}, 4029, '
                      '"MDL_MTAPI_MG", kCMtMonitorRsltLog0, 1},', rows)
        self.assertIn('{MtRsltLw::kPre, "[X::OnRsGenE] ..."},', rows)
        self.assertIn('{"Ev_MT_BLL_RsGenF_Rsp", MtRsltKind::kFinal, {MtRsltDt::kNone, 0, nullptr, nullptr}, '
                      '{MtRsltDt::kNone, 0, nullptr, nullptr}, 4031, nullptr, kCMtMonitorRsltLog1, 2},', rows)
        self.assertIn('{MtRsltLw::kPost, "[X::OnRsGenF]...end \\n"},', rows)
        self.assertIn('{MtRsltLw::kScreenEntry, "[X] Begin"},', rows)
        self.assertIn('{"Ev_MT_BLL_RsGenD_Ntf", MtRsltKind::kData, {MtRsltDt::kU32, 4, nullptr, "mt.TU32"}, '
                      '{MtRsltDt::kU32, 4, nullptr, "mt.TU32"}, 4044, nullptr, nullptr, 0},', rows)
        self.assertIn('{"Ev_MT_BLL_RsGenT_Rsp", MtRsltKind::kErrorAlways, {MtRsltDt::kPair, 0, nullptr, nullptr}, '
                      '{MtRsltDt::kStr, 33, nullptr, "mt.TString"}, 4099,', rows)
        self.assertIn('{MtRsltDt::kText, 0, nullptr, "mt.TString"}, 4098,', rows)
        # one-line handlers by row, the shared name routed to its handler
        self.assertIn("uint32_t IMtMonitor::OnRsGenE(CMtMsg* msg, uint32_t, uint32_t) { return MtResultPost(*this, "
                      "kCMtMonitorRslt[0], msg); }", rows)
        self.assertIn("return MtResultPost(*this, kCMtMonitorRslt[3], msg); }", rows)
        self.assertIn('{"Ev_MT_BLL_RsGenF_Fin_Ntf", &IMtMonitor::OnRsGenF},', rows)
        self.assertNotIn("ShareNtfRow", rows)
        self.assertIn("uint32_t OnRsGenT(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);",
                      self.read("include/mtapi/gen_CMtMonitor.inc"))

    def test_spoiled_result_rows_stop_at_their_line(self):
        self.append(self.messages, ["Ev_MT_BLL_RsGenE_Rsp"])
        head = "CMtMonitor	OnRsGenE	"
        tail = "	Ev_MT_BLL_RsGenE_Rsp	4029	-	"
        cases = [
            ("mt.TU32	E	-" + tail + "error	-	-	-", "an error row's body 0 is mt.TRestErrorInfo"),
            ("mt.TRestErrorInfo	E	-" + tail + "u32	-	-	-", "an error row's first datum is \"error\" or \"pair\""),
            ("mt.TU32	D	-" + tail + "pair	-	-	-", "a data row carries no error payload"),
            ("mt.TU32	F	-" + tail + "-	-	-	-", "a final row reads no body"),
            ("mt.TRestErrorInfo,mt.TU32	E	Pb2Api_TMTConfInfoById" + tail + "error | *	-	-	-",
             "Pb2Api_TMTConfInfoById reads mt.TMTConfInfoById, not mt.TU32 (body 1)"),
            ("mt.TRestErrorInfo,mt.TU32	E	-" + tail + "error | text	-	-	-", '"text" reads mt.TString, not mt.TU32'),
            ("mt.TRestErrorInfo	E	-" + tail + "error | *	-	-	-", '"*" has no converter'),
            ("mt.TRestErrorInfo	E	-" + tail + "error | blob	-	-	-", 'datum "blob" is none of'),
            ("mt.TRestErrorInfo	E	-" + tail + "error	-	later:x	-", 'log line "later:x" starts with none of'),
        ]
        for row, message in cases:
            with self.subTest(message=message):
                self.write_package({"handlers_r.tsv": [head + row]})
                r = self.run_gen(package="vc")
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("vc/handlers_r.tsv:2: " + message, r.stderr)

    def test_package_rows_stop_at_their_file_and_line(self):
        cases = [
            ({"entries_c.tsv": ["# a comment", "ZrtMt_VcGenX	CMtMonitor	GetStreamLostPack	sid,out:u32	get"]},
             'vc/entries_c.tsv:3: a "get" entry takes its out argument (out:...) first'),
            ({"handlers_c.tsv": ["CMtUser	OnX	-	hand	-	Ev_MT_BLL_SrvStartResult_Ntf	-	-	-	-	-	-"]},
             "vc/handlers_c.tsv:2: object CMtUser is none of CMtConf"),
            ({"entries.tsv": ["ZrtMt_VcGenY	CMtVod	NoSuchCmd	sid	-"]},
             "vc/entries.tsv:2: NoSuchCmd is no operation of CMtVod in the commands tables"),
        ]
        for files, message in cases:
            with self.subTest(message=message):
                self.write_package(files)
                r = self.run_gen(package="vc")
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(message, r.stderr)
        r = self.run_gen(package="nosuch")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no package 'nosuch'", r.stderr)

    def test_meeting_manager_rows_answer_one_for_a_null_argument(self):
        # The meeting manager's table-driven requests refuse a null text or
        # struct with 1 before the row is looked at; the other packages'
        # rows leave it to the share's "no parameter" code.
        r = self.run_gen(package="mg")
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = self.read("mtapi_mg_rows.cpp")
        self.assertIn("uint32_t IMtMeetingCtrl::PushSrvLoginReq(const TMTPushSrvReq_Api* a0) { if (a0 == nullptr) "
                      "return 1; const void* const args[] = {a0}; return ShareSetPost(", rows)
        self.assertIn("uint32_t IMtMeetingCtrl::RestGetRecordStateReq(const char* a0, const char* a1) { "
                      "if (a0 == nullptr || a1 == nullptr) return 1;", rows)
        self.assertIn("uint32_t IMtMeetingCtrl::RestGetMeetingInfoReq(uint32_t a0) { const void* const args[] = {&a0}; "
                      "return ShareSetPost(", rows, "an id is no pointer")
        self.assertIn("uint32_t IMtMeetingCtrl::RestGetMeetingsListReq(TMTMeetingListParam_Api a0) { "
                      "const void* const args[] = {&a0};", rows, "a struct by value is no pointer")
        self.assertIn("kMtMgEntryCount = 93;", self.read("mtapi_mg_entries.cpp"))
        r = self.run_gen(package="vc", out=os.path.join(self.tmp.name, "vc"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("== nullptr) return 1;", self.read("mtapi_vc_rows.cpp", out=os.path.join(self.tmp.name, "vc")))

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

    def test_im_entries_answer_the_session_checks_code(self):
        # Unlike the video-conference entries, an IM entry answers the
        # package's session check as it is (10500001 before the start).
        self.append(self.messages, ["Ev_MT_BLL_ImGenA_Cmd	mt.TU32"])
        d = os.path.join(self.tables, "im")
        shutil.rmtree(d)
        os.makedirs(d)
        with open(os.path.join(d, "commands_chat.tsv"), "w") as f:
            f.write("CMtChat	ImGenACmd	mt.TU32	u32	-	Ev_MT_BLL_ImGenA_Cmd	-	value:u32	-	-	-\n")
        with open(os.path.join(d, "entries_chat.tsv"), "w") as f:
            f.write("ZrtMt_ImGenACmd	CMtChat	ImGenACmd	u32,sid	-\n")
        r = self.run_gen(package="im")
        self.assertEqual(r.returncode, 0, r.stderr)
        cpp = self.read("mtapi_im_entries.cpp")
        self.assertIn("MtImObjRef<IMtChat> o(dwSessionId, IID_IMtChat); return o ? o->ImGenACmd(a0) : o.Code();", cpp)
        self.assertIn('#include "mtim_objref.h"', cpp)
        self.assertIn("kMtImEntryCount = 1;", cpp)
        self.assertTrue(os.path.exists(os.path.join(self.out, "include/mtapi/gen_CMtFileTransfer.inc")))


if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    ROOT = os.path.dirname(os.path.dirname(os.path.dirname(GENERATOR)))
    unittest.main()
