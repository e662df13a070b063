"""Stage "rmtreq" of tools/gen/gen_api.py: the requests of IMtRmtDataShare and
their entry functions.

Reads the "req" rows of components/mtapi/tables/rmtcache.tsv (columns op,
message, body, log, ret; see that file's header) and writes:

  imtrmtdatashare_requests.inc   the request operations declared inside
                                 IMtRmtDataShare, in row order
  imtrmtdatashare_reqrows.cpp    the row table kRmtReqRows (constexpr) and the
                                 operations' one-line definitions over
                                 RmtReqPost (mtbaseapi/source/imtrmtdatashare.cpp)
  include/mtapi/mtapi_cfgreq.h   the extern "C" entry functions
                                 ZrtMt_CFG<core>Req and ZrtMt_CFGCheckRmtDataShare
  mtapi_cfgreq.cpp               their one-line bodies and the table
                                 kMtCfgReqEntries of every request entry
                                 (name, message, argument count, a caller
                                 with the arguments given as 32-bit words)

Cells of a row:
  op       a C++ identifier, unique among the requests
  message  "Ev_MT_BLL_..._Req", a name of the message table; when the table
           gives its body records, the body column must name the same.
           "Ev_MT_BLL_..._Req/<core>" names the entry function's core
           itself (an entry whose name the message no longer carries)
  body     "-" or comma-separated kinds u32 (mt.TU32), b32 (mt.TBOOL32, true
           when the argument is non-zero), s32 (mt.TS32): one argument and
           one body each, in order
  log      "-" or the line written before the post, in double quotes so that
           its spaces stay (`\\n` is a line end); "%d" (at most once) is the
           first argument and needs one
  ret      "-" (the post's result) or a number returned whatever the post gave

Entry function names: ZrtMt_CFG + the core of the message (between
"Ev_MT_BLL_" and "_Req"; a core "HD_Get<rest>" is written "GetHD<rest>", a
core that does not begin with "Get" gets it in front, or the core the message
cell names after "/") + "Req"; the second request of one message ends in
"Req2" (a third is refused).
Every refusal names the row's file:line.
"""

import re

TABLE = "rmtcache.tsv"
OUT_INC = "imtrmtdatashare_requests.inc"
OUT_ROWS = "imtrmtdatashare_reqrows.cpp"
OUT_H = "include/mtapi/mtapi_cfgreq.h"
OUT_CPP = "mtapi_cfgreq.cpp"

# body kind: (row enumerator, record of the message table, C type of the argument)
KINDS = {"u32": ("kU32", "mt.TU32", "uint32_t"), "b32": ("kB32", "mt.TBOOL32", "BOOL32"),
         "s32": ("kS32", "mt.TS32", "int32_t")}
IDENT = re.compile(r"^[A-Za-z_]\w*$")
MESSAGE = re.compile(r"^Ev_MT_BLL_(\w+)_Req$")


class _Req:
    def __init__(self, where, op, message, kinds, log, ret, entry):
        self.where, self.op, self.message, self.kinds = where, op, message, kinds
        self.log, self.ret, self.entry = log, ret, entry


def _core_name(core):
    if core.startswith("HD_Get"):
        return "GetHD" + core[len("HD_Get"):]
    if not core.startswith("Get"):
        return "Get" + core  # "AssVideoPortStatus": ZrtMt_CFGGetAssVideoPortStatusReq
    return core


def _c_string(text):
    """A C string literal of a log cell: `\\n` stays the line end escape."""
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\\\\n", "\\n")
    return '"' + out + '"'


def read_rows(model):
    err = model.GenError
    reqs = []
    ops, entries, per_message = set(), set(), {}
    for line_no, _block, cols in model.read_tsv(TABLE):
        if cols[0] != "req":
            continue
        where = model.where(TABLE, line_no)
        if len(cols) != 6:
            raise err(where, "a request has 6 cells (req, op, message, body, log, ret), not %d" % len(cols))
        _, op, message, body, log, ret = cols
        if not IDENT.match(op):
            raise err(where, "operation %r is no C++ name" % op)
        if op in ops:
            raise err(where, "operation %s stands twice" % op)
        ops.add(op)
        core = None
        if "/" in message:
            message, core = message.split("/", 1)
            if not IDENT.match(core):
                raise err(where, "entry core %r is no C name" % core)
        m = MESSAGE.match(message)
        if not m:
            raise err(where, "request %r does not begin with Ev_MT_BLL_ and end in _Req" % message)
        records = model.message(where, message)
        kinds = [] if body == "-" else [k.strip() for k in body.split(",")]
        for k in kinds:
            if k not in KINDS:
                raise err(where, "body kind %r is none of %s" % (k, ", ".join(sorted(KINDS))))
        if records and [KINDS[k][1] for k in kinds] != records:
            raise err(where, "%s carries %s, not %s" % (message, ", ".join(records),
                                                          ", ".join(KINDS[k][1] for k in kinds) or "no body"))
        if log == "-":
            log = None
        else:
            if len(log) < 2 or not (log.startswith('"') and log.endswith('"')):
                raise err(where, "a log line is written in double quotes")
            log = log[1:-1]
            if not log.startswith("[CMtRmtDataShare::%s]" % op):
                raise err(where, "the log line begins with [CMtRmtDataShare::%s]" % op)
            conversions = re.findall(r"%(.)", log.replace("%%", ""))
            if any(c != "d" for c in conversions) or len(conversions) > 1:
                raise err(where, "a log line takes one %d at most (the first argument)")
            if conversions and not kinds:
                raise err(where, "%d in the log line of a request without arguments")
        if ret == "-":
            ret = None
        else:
            if not re.match(r"^\d+$", ret):
                raise err(where, "ret is - or a number, not %r" % ret)
            ret = int(ret)
        seen = per_message.get(message, 0)
        if seen >= 2:
            raise err(where, "%s is posted by a third request" % message)
        per_message[message] = seen + 1
        entry = "ZrtMt_CFG" + (core or _core_name(m.group(1))) + ("Req2" if seen else "Req")
        if entry in entries:
            raise err(where, "entry function %s stands twice" % entry)
        entries.add(entry)
        reqs.append(_Req(where, op, message, kinds, log, ret, entry))
    if not reqs:
        raise err(model.where(TABLE, 1), "no request rows")
    return reqs


def _params(req, names=True):
    return ", ".join("%s%s" % (KINDS[k][2], " a%d" % i if names else "") for i, k in enumerate(req.kinds))


def _inc(reqs):
    o = ["// Generated by tools/gen/gen_api.py (stage rmtreq) from tables/" + TABLE + "; do not edit.",
         "// Inside IMtRmtDataShare: the requests, in the interface's order. Each posts",
         "// one request to the session's terminal and returns the post's result."]
    for r in reqs:
        o.append("virtual uint32_t %s(%s);" % (r.op, _params(r)))
    return "\n".join(o) + "\n"


def _rows_cpp(reqs):
    o = ["// Generated by tools/gen/gen_api.py (stage rmtreq) from tables/" + TABLE + "; do not edit.",
         "// The requests' row table and their one-line definitions.",
         '#include "imtrmtdatashare.h"', '#include "imtrmtdatashare_rows.h"', '#include "mtmsg/msgnames.h"', "",
         "namespace {", ""]
    for i, r in enumerate(reqs):
        if r.kinds:
            o.append("constexpr RmtReqBody kRmtReqB%d[] = {%s};" % (
                i, ", ".join("RmtReqBody::" + KINDS[k][0] for k in r.kinds)))
    o += ["", "}  // namespace", "", "const TRmtReqRow kRmtReqRows[] = {"]
    for i, r in enumerate(reqs):
        bodies = "kRmtReqB%d" % i if r.kinds else "nullptr"
        log = _c_string(r.log) if r.log is not None else "nullptr"
        fixed = "true, %du" % r.ret if r.ret is not None else "false, 0"
        o.append('    {"%s", ev::%s, %s, %d, %s, %s},' % (r.op, r.message, bodies, len(r.kinds), log, fixed))
    o += ["};", "const uint32_t kRmtReqRowCount = %d;" % len(reqs), ""]
    for i, r in enumerate(reqs):
        if r.kinds:
            words = ", ".join("uint32_t(a%d)" % j for j in range(len(r.kinds)))
            o.append("uint32_t IMtRmtDataShare::%s(%s) { const uint32_t args[] = {%s}; "
                     "return RmtReqPost(*this, kRmtReqRows[%d], args); }" % (r.op, _params(r), words, i))
        else:
            o.append("uint32_t IMtRmtDataShare::%s() { return RmtReqPost(*this, kRmtReqRows[%d], nullptr); }"
                     % (r.op, i))
    return "\n".join(o) + "\n"


def _cfgreq_h(reqs):
    o = ["// Generated by tools/gen/gen_api.py (stage rmtreq) from tables/" + TABLE + "; do not edit.",
         "#pragma once",
         "// The remote configuration requests: in a session whose terminal runs in",
         "// another process, each asks the terminal for the current value of one",
         "// item and returns at once (0 posted, else the post's error code; 1 when",
         "// the session cannot be found or its data share is the local one). The",
         "// value reaches the session's cache with the answer, announced by the",
         "// item's observer event, and is read with the ZrtMt_CFGGet... functions.",
         "// ZrtMt_CFGCheckRmtDataShare: 0 when the session's data share is the",
         "// remote one, else 1.", "",
         "#include <cstdint>", "", "using BOOL32 = int32_t;", "", 'extern "C" {',
         "uint32_t ZrtMt_CFGCheckRmtDataShare(uint32_t dwSessionId);"]
    for r in reqs:
        params = _params(r)
        o.append("uint32_t %s(%suint32_t dwSessionId);" % (r.entry, params + ", " if params else ""))
    o.append("}")
    return "\n".join(o) + "\n"


def _cfgreq_cpp(reqs):
    o = ["// Generated by tools/gen/gen_api.py (stage rmtreq) from tables/" + TABLE + "; do not edit.",
         '#include "mtapi/mtapi_cfgreq.h"', '#include "imtrmtdatashare.h"', '#include "mtapi_cfgreq_entries.h"', "",
         "uint32_t ZrtMt_CFGCheckRmtDataShare(uint32_t dwSessionId) { return RmtReqRef(dwSessionId) ? 0 : 1; }"]
    for r in reqs:
        params = _params(r)
        call = ", ".join("a%d" % i for i in range(len(r.kinds)))
        o.append("uint32_t %s(%suint32_t dwSessionId) { RmtReqRef s(dwSessionId); return s ? s->%s(%s) : 1; }"
                 % (r.entry, params + ", " if params else "", r.op, call))
    o += ["", "const TMtCfgReqEntry kMtCfgReqEntries[] = {"]
    for r in reqs:
        args = ", ".join("%s(w[%d])" % (KINDS[k][2], i) for i, k in enumerate(r.kinds))
        o.append('    {"%s", "%s", %d, [](const uint32_t* w, uint32_t s) { (void)w; return %s(%s%s); }},'
                 % (r.entry, r.message, len(r.kinds), r.entry, args, ", s" if args else "s"))
    o += ["};", "const uint32_t kMtCfgReqEntryCount = %d;" % len(reqs)]
    return "\n".join(o) + "\n"


def generate(model):
    reqs = read_rows(model)
    return {OUT_INC: _inc(reqs), OUT_ROWS: _rows_cpp(reqs), OUT_H: _cfgreq_h(reqs), OUT_CPP: _cfgreq_cpp(reqs)}
