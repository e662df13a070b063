#!/usr/bin/env python3
"""The adapter generator's checks: a row naming an entry function that no
public header declares, or a key that is no struct, key or scalar, stops the
run with the row's file and line; good rows generate. A bare key is encoded
as its one member (a text as its bytes), a record as declared with its tag.
A trace row posts as a post row after printing its adapter's and method's
name. An encoding given as a text is what the key's values carry once its
size, alignment and fields are the record's; else the run stops.

The forwarder rows: every entry function of a header is found, also when
declarations follow each other on consecutive lines (the generated entry
headers); an "own" row is checked but declares and generates nothing, a
"hand" row with fixed arguments declares the member without them.

    gen_ctrl_test.py <gen_ctrl.py> <structs.tsv> <include dir>...
"""

import os
import subprocess
import sys
import tempfile

# Declarations over several lines, one right after another, a pointer to
# arrays and an inline entry whose body calls another.
FRAME_HEADER = """#pragma once
extern "C" {
uint32_t ZrtMt_FrameCmd(const char* a0, uint32_t a1,
                        uint32_t dwSessionId);
uint32_t ZrtMt_FrameNextCmd(uint32_t dwSessionId);  // right after another
[[nodiscard]] uint32_t ZrtMt_FrameListCmd(const char (*a0)[64], uint16_t a1, uint32_t dwSessionId);
}
inline uint32_t ZrtMt_FrameInlineReq(uint32_t dwSessionId) { return ZrtMt_FrameNextCmd(dwSessionId); }
"""

# One declaration a line, as the generated entry headers have them.
CONSECUTIVE_HEADER = """#pragma once
extern "C" {
uint32_t ZrtMt_FirstCmd(uint32_t dwSessionId);
uint32_t ZrtMt_SecondCmd(uint32_t dwSessionId);
uint32_t ZrtMt_ThirdCmd(const char* a0, uint32_t dwSessionId);
uint32_t ZrtMt_IsThing(BOOL32* a0, uint32_t dwSessionId);
uint32_t ZrtMt_GetThings(uint32_t a0, TMtId_Api* a1, uint32_t* a2, uint32_t dwSessionId);
}
"""

CONSECUTIVE_ROWS = """CConfCtrl\tFirstCmd\tZrtMt_FirstCmd\t1\t-\tgen
CConfCtrl\tSecondCmd\tZrtMt_SecondCmd\t1\t-\tgen
CConfCtrl\tThirdCmd\tZrtMt_ThirdCmd\tcaller\t-\tgen
CConfCtrl\tGetThingState\tZrtMt_IsThing\t1\ta0=&value\thand
CConfCtrl\tGetThings\tZrtMt_GetThings\t1\t-\town
"""


def run(gen, structs, includes, header, tables):
    """Runs the generator on the tables {file name: text} with the header as
    the one public header of its own include directory (then the given ones);
    answers the exit code, the error text and the outputs {file name: text}."""
    with tempfile.TemporaryDirectory() as tmp:
        tdir = os.path.join(tmp, "tables")
        os.makedirs(tdir)
        for name, text in tables.items():
            with open(os.path.join(tdir, name), "w", encoding="utf-8") as f:
                f.write(text)
        inc = os.path.join(tmp, "include", "mtapi")
        os.makedirs(inc)
        with open(os.path.join(inc, "t_entries.h"), "w", encoding="utf-8") as f:
            f.write(header)
        args = [sys.executable, gen, "--tables", tdir, "--structs", structs, "--out-dir", os.path.join(tmp, "out"),
                "--include-dir", os.path.join(tmp, "include")]
        for i in includes:
            args += ["--include-dir", i]
        p = subprocess.run(args, capture_output=True, text=True)
        out = {}
        if p.returncode == 0:
            for root, _d, files in os.walk(os.path.join(tmp, "out")):
                for fn in files:
                    with open(os.path.join(root, fn), encoding="utf-8") as f:
                        out[fn] = f.read()
        return p.returncode, p.stderr, out


def row_checks(check, frame):
    rc, err, out = frame({
        "events_t.tsv": "# rows\n1379\tCLoginCtrl\tpost\tTMtApsLoginErrcode_Api,u32@2,u32@2:16\tconcurrent\n",
        "forward_t.tsv": "CConfCtrl\tFrameCmd\tZrtMt_FrameCmd\t1\ta1=7\tgen\n"
                         "CConfCtrl\tFrameNextCmd\tZrtMt_FrameNextCmd\tcaller\t-\tgen\n"
                         "CConfCtrl\tFrameListCmd\tZrtMt_FrameListCmd\t1\t-\tgen\n"
                         "CConfCtrl\tFrameInlineReq\tZrtMt_FrameInlineReq\t1\t-\thand\n"})
    check("good rows generate", rc == 0, err)
    src = out.get("ctrl_loginctrl.cpp", "")
    check("the repeated key goes in as u32#2", '"u32#2"' in src, src)
    check("the record's encoding", '"{tagTMtApsLoginErrcode_Api=iII}"' in src, src)
    fwd = out.get("ctrl_confctrl.cpp", "")
    check("the forwarder passes the fixed value and session 1",
          "uint32_t CConfCtrl::FrameCmd(const char* a0) { return ZrtMt_FrameCmd(a0, 7, 1); }" in fwd, fwd)

    check("a declaration right after another",
          "uint32_t CConfCtrl::FrameNextCmd(uint32_t dwSessionId) { return ZrtMt_FrameNextCmd(dwSessionId); }" in fwd,
          fwd)
    check("a pointer to arrays",
          "uint32_t CConfCtrl::FrameListCmd(const char (*a0)[64], uint16_t a1) { return ZrtMt_FrameListCmd(a0, a1, 1); }"
          in fwd, fwd)
    inc = out.get("confctrl.inc", "")
    check("a hand forwarder of an inline entry is declared",
          "  uint32_t FrameInlineReq();" in inc and "FrameInlineReq" not in fwd, inc)

    rc, err, _ = frame({"forward_t.tsv": "# rows\n\nCConfCtrl\tNoCmd\tZrtMt_NoSuchCmd\t1\t-\tgen\n"})
    check("a missing entry function stops the run", rc == 1)
    check("... naming the row", "forward_t.tsv:3:" in err and "ZrtMt_NoSuchCmd" in err, err)

    rc, err, _ = frame({"events_t.tsv": "2030\tCConfCtrl\tpost\tTNoSuchRecord_Api\tconcurrent\n"})
    check("an unknown key stops the run", rc == 1)
    check("... naming the row", "events_t.tsv:1:" in err and "TNoSuchRecord_Api" in err, err)

    rc, err, _ = frame({"events_t.tsv": "2030\tCNoCtrl\tpost\tu32\tconcurrent\n"})
    check("an unknown adapter stops the run", rc == 1 and "events_t.tsv:1:" in err, err)

    rc, err, _ = frame({"events_t.tsv": "2030\tCConfCtrl\tpost\tu32\tsomewhere\n"})
    check("an unknown queue stops the run", rc == 1 and "events_t.tsv:1:" in err, err)

    # A member named in the variant or the queue column.
    rc, err, out = frame({"events_t.tsv": "2030\tCConfCtrl\tpost\tu32\tserial:m_lineQueue\n"
                                          "2031\tCConfCtrl\tpost\tu32\tserial\n"
                                          "2032\tCConfCtrl\thand:OnThing_Ntf\tu32\t-\n"})
    check("named members generate", rc == 0, err)
    src = out.get("ctrl_confctrl.cpp", "")
    check("the named serial queue and the default one",
          "      return m_lineQueue;" in src and "      return m_serialQueue;" in src, src)
    check("the named handler",
          "  AddMsgHandler(2032, BindHandler(this, &CConfCtrl::OnThing_Ntf));" in src
          and "  uint32_t OnThing_Ntf(const MtApiEvent& ev);" in out.get("confctrl.inc", ""), src)
    for what, row, text in (
            ("a malformed handler name", "2030\tCConfCtrl\thand:1bad\tu32\t-\n", "malformed handler name '1bad'"),
            ("a handler without its name", "2030\tCConfCtrl\thand\tu32\t-\n", "unknown variant 'hand'"),
            ("a malformed queue member", "2030\tCConfCtrl\tpost\tu32\tserial:no-member\n",
             "malformed queue member 'no-member'"),
            ("an empty queue member", "2030\tCConfCtrl\tpost\tu32\tserial:\n", "malformed queue member ''")):
        rc, err, _ = frame({"events_t.tsv": row})
        check(what + " stops the run", rc == 1 and "events_t.tsv:1: " + text in err, err)


def trace_checks(check, frame):
    """A trace row: a post row (its payload and queue) whose handler prints the
    adapter's and method's name without a line end first."""
    rc, err, out = frame({"events_t.tsv": "8065\tCDcsCtrl\ttrace:OnLine_Ntf\tu32,u32@2\tserial\n"
                                          "8066\tCDcsCtrl\tpost\tu32\tconcurrent\n"})
    check("a trace row generates", rc == 0, err)
    src = out.get("ctrl_dcsctrl.cpp", "")
    check("... with the print path", '#include "ctrlprint.h"' in src, src)
    check("... its row as a post row on its queue",
          "{8065, EventVariant::kPost, QueueKind::kSerial, 0, kItems0, 2}," in src, src)
    check("... the name printed first, then the row posted",
          "  AddMsgHandler(8065, [this](const MtApiEvent& ev) {\n"
          '    mtc::ctrl::CtrlPrint("%s", "CDcsCtrl::OnLine_Ntf");\n'
          "    return PostRow(ev, kRows[0]);\n  });\n  AddTableRow(kRows[1]);" in src, src)
    check("... and no member declared", "OnLine_Ntf" not in out.get("dcsctrl.inc", ""), out.get("dcsctrl.inc", ""))
    rc, err, out = frame({"events_t.tsv": "8066\tCDcsCtrl\tpost\tu32\tconcurrent\n"})
    check("without trace rows no print path", rc == 0 and "ctrlprint.h" not in out.get("ctrl_dcsctrl.cpp", ""), err)
    for what, row, text in (
            ("a trace row without a payload", "8065\tCDcsCtrl\ttrace:OnLine_Ntf\t-\tserial\n",
             "a trace row needs a payload"),
            ("a trace row without its name", "8065\tCDcsCtrl\ttrace\tu32\tserial\n", "unknown variant 'trace'"),
            ("a malformed trace name", "8065\tCDcsCtrl\ttrace:On-Line\tu32\tserial\n",
             "malformed trace name 'On-Line'"),
            ("a trace row without a queue", "8065\tCDcsCtrl\ttrace:OnLine_Ntf\tu32\t-\n", "unknown queue '-'")):
        rc, err, _ = frame({"events_t.tsv": row})
        check(what + " stops the run", rc == 1 and "events_t.tsv:1: " + text in err, err)


def key_checks(check, frame):
    """The keys: a bare key is its one member's encoding (a text boxed as its
    bytes), a record keeps the tag it is declared with."""
    rc, err, out = frame({
        "keys_t.tsv": "achText\tbare\tchar[50]\n"
                      "TPairT_Api\ttagPairT_Api\tint32,int32\n"
                      "TListT_Api\ttagListT_Api\tuint32,TPairT_Api[9],int32\n",
        "events_t.tsv": "1346\tCConfigCtrl\tpost\tachText\tconfctrl-concurrent\n"
                        "1244\tCConfigCtrl\tpost\tTMtH323PxyCfg_Api\tconcurrent\n"
                        "1562\tCConfigCtrl\tpost\tTListT_Api\tconcurrent\n"})
    check("key rows generate", rc == 0, err)
    src = out.get("ctrl_configctrl.cpp", "")
    check("a bare key's encoding and size", '{"achText", "[50c]", 50, false, kReadCopy},' in src, src)
    check("... on its queue", "{1346, EventVariant::kPost, QueueKind::kConfCtrlConcurrent, 0, kItems0, 1}," in src, src)
    check("a struct declared with another tag", '"{tagTMtH323PxyCfg=iII[129c][65c]}"' in src, src)
    check("a key's own tag, nested", '"{tagListT_Api=I[9{tagPairT_Api=ii}]i}", 80,' in src, src)
    enc = out.get("ctrl_encodings.cpp", "")
    check("the bare key in the encodings", '    {"achText", "[50c]", 50},' in enc, enc)
    rc, err, _ = frame({"keys_t.tsv": "achText\tbare\tchar[50],uint32\n"})
    check("a bare key of two members stops the run",
          rc == 1 and "keys_t.tsv:1: the bare key achText needs exactly one member" in err, err)


def encoding_checks(check, frame):
    """Encodings given as texts: checked against the record's layout, then
    what the key's values and TypeEncoding carry; the records that nest it
    keep their computed encodings."""
    tables = {
        "keys_t.tsv": "TRoomT_Api\ttagTRoomT_Api\tuint32,char[129]\n"
                      "TRoomsT_Api\ttagTRoomsT_Api\tuint32,TRoomT_Api[2]\n"
                      "TOuterT_Api\ttagTOuterT_Api\tTRoomsT_Api\n"
                      "achText\tbare\tchar[50]\n",
        "events_t.tsv": "4169\tCMeetingCtrl\tpost\tTRestErrorInfo_Api,TRoomsT_Api@2\tconcurrent\n",
        "encodings_t.tsv": "# rows\nTRoomsT_Api\t{tagTRoomsT_Api=I[2{TRoomT_Api=I[129c]}]}\n"
                           "TRestErrorInfo_Api\t{tagTRestErrorInfo_Api=[257c]iIII[4I]}\n"}
    rc, err, out = frame(tables)
    check("encoding rows generate", rc == 0, err)
    enc = out.get("ctrl_encodings.cpp", "")
    check("TypeEncoding answers the given text",
          '    {"TRoomsT_Api", "{tagTRoomsT_Api=I[2{TRoomT_Api=I[129c]}]}", 276},' in enc, enc)
    check("... a record nesting it keeps its computed one",
          '    {"TOuterT_Api", "{tagTOuterT_Api={tagTRoomsT_Api=I[2{tagTRoomT_Api=I[129c]}]}}", 276},' in enc, enc)
    src = out.get("ctrl_meetingctrl.cpp", "")
    check("... and the row posts the given text",
          '{"TRoomsT_Api", "{tagTRoomsT_Api=I[2{TRoomT_Api=I[129c]}]}", 276, true, kReadCopy},' in src, src)
    for what, row, text in (
            ("a size that differs", "TRoomsT_Api\t{tagTRoomsT_Api=I[3{tagTRoomT_Api=I[129c]}]}",
             "TRoomsT_Api: the encoding has 412 bytes, alignment 4; the record 276 bytes, alignment 4"),
            ("an alignment that differs", "TRoomT_Api\t{tagTRoomT_Api=[4c][129c]}",
             "TRoomT_Api: the encoding has 133 bytes, alignment 1; the record 136 bytes, alignment 4"),
            ("fields that differ in sign", "TRoomT_Api\t{tagTRoomT_Api=i[129c]}",
             "TRoomT_Api: the encoding's fields differ from the record's {tagTRoomT_Api=I[129c]}"),
            ("an unknown key", "TNoSuchT_Api\t{tagTNoSuchT_Api=I}", "TNoSuchT_Api is no struct"),
            ("a bare key", "achText\t[50c]", "achText is a bare key"),
            ("a malformed text", "TRoomT_Api\t{tagTRoomT_Api=I[129c]", "TRoomT_Api: malformed encoding"),
            ("an unknown letter", "TRoomT_Api\t{tagTRoomT_Api=X[129c]}", "TRoomT_Api: malformed encoding"),
            ("a row without its text", "TRoomT_Api", "an encoding row needs: key, encoding")):
        rc, err, _ = frame({"keys_t.tsv": tables["keys_t.tsv"], "encodings_t.tsv": row + "\n"})
        check(what + " stops the run", rc == 1 and "encodings_t.tsv:1: " + text in err, err)
    rc, err, _ = frame({"keys_t.tsv": tables["keys_t.tsv"],
                        "encodings_t.tsv": "TRoomT_Api\t{tagTRoomT_Api=I[129c]}\nTRoomT_Api\t{tagTRoomT_Api=I[129c]}\n"})
    check("a key given twice stops the run",
          rc == 1 and "encodings_t.tsv:2: the encoding of TRoomT_Api is given twice" in err, err)


def forwarder_checks(check, consecutive):
    rc, err, out = consecutive({"forward_t.tsv": CONSECUTIVE_ROWS})
    check("every entry of consecutive declarations is found", rc == 0, err)
    src = out.get("ctrl_confctrl.cpp", "")
    inc = out.get("confctrl.inc", "")
    for line in ("uint32_t CConfCtrl::FirstCmd() { return ZrtMt_FirstCmd(1); }",
                 "uint32_t CConfCtrl::SecondCmd() { return ZrtMt_SecondCmd(1); }",
                 "uint32_t CConfCtrl::ThirdCmd(const char* a0, uint32_t dwSessionId) "
                 "{ return ZrtMt_ThirdCmd(a0, dwSessionId); }"):
        check("the forwarder", line in src, src)
    check("a hand row without its fixed argument", "  uint32_t GetThingState();" in inc, inc)
    check("... and no body", "GetThingState" not in src, src)
    check("an own row declares nothing", "GetThings" not in inc, inc)
    check("... and generates nothing", "GetThings" not in src, src)

    rc, err, _ = consecutive({"forward_t.tsv": "CConfCtrl\tGetThings\tZrtMt_NoThings\t1\t-\town\n"})
    check("an own row's entry is checked", rc == 1 and "forward_t.tsv:1:" in err and "ZrtMt_NoThings" in err, err)
    rc, err, _ = consecutive({"forward_t.tsv": "CConfCtrl\tFirstCmd\tZrtMt_FirstCmd\t1\t-\tmine\n"})
    check("an unknown body stops the run", rc == 1 and "forward_t.tsv:1:" in err, err)


def main():
    gen, structs, includes = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = 0
    checks = 0

    def check(what, cond, detail=""):
        nonlocal failures, checks
        checks += 1
        if not cond:
            failures += 1
            print("FAIL: %s %s" % (what, detail))

    row_checks(check, lambda tables: run(gen, structs, includes, FRAME_HEADER, tables))
    trace_checks(check, lambda tables: run(gen, structs, includes, FRAME_HEADER, tables))
    key_checks(check, lambda tables: run(gen, structs, includes, FRAME_HEADER, tables))
    encoding_checks(check, lambda tables: run(gen, structs, includes, FRAME_HEADER, tables))
    forwarder_checks(check, lambda tables: run(gen, structs, includes, CONSECUTIVE_HEADER, tables))

    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
