"""Stage "objects" of gen_api.py: the message maps, commands and entry
functions of the base package's feature objects.

Reads components/mtapi/tables/handlers.tsv (the message maps),
tables/commands.tsv (the operations) and the blocks of tables/entries.tsv
whose name starts with "objects" (the entry functions); the column notation
is in each file's header, the row language (field types, log lines) in
tables/datashare.tsv's header: a handlers.tsv row is a datashare.tsv "ntf"
row, a commands.tsv row a "set" row, each with its object first, and they
are checked and laid out by the share stage's own row functions
(gen_api_share.set_row / ntf_rows). Generates, for every object class C
(interface I: C with "I" for its leading "C"):

  gen_<C>.inc              inside the interface class, public: the
                           operations in table order, the handlers and
                           RegMsgHandlers; struct arguments as elaborated
                           types ("struct X"), so the object's header needs
                           no struct header
  mtapi_objects_rows.cpp   the row tables (ShareSetRow / ShareNtfRow, served
                           by ShareSetPost / ShareNtfPost), the one-line
                           operations and handlers, the route tables and
                           each RegMsgHandlers
  include/mtapi/mtapi_features.h  the extern "C" entry functions and the
                           by-value argument structs no converter names
  mtapi_features.cpp       the entry functions' one-line bodies (MtObjRef:
                           1 when the session or the interface is missing)

Result rows (handlers api "E", "E!", "D" or "F"; see RESULT_KINDS) are
served by MtResultPost of the package's mtapi_result_rows.h: a row table
per object and one-line handlers.

Rows marked hand-written (handlers api "hand", commands conv "hand",
entries call "hand") are declared (and routed) only; their bodies are in
the object's sources. An entry of call "get" calls a getter declared by
hand and stores its value through its first argument (out:...), 0; 1 and
the out memory untouched when the object is not found.

With --package P (not the base package: PACKAGES below) the stage reads
tables/P/ instead: handlers.tsv and every handlers_*.tsv, commands.tsv and
every commands_*.tsv, entries.tsv and every entries_*.tsv, each kind in
file-name order (so that every owner edits a file of its own), and
generates the same kinds of outputs under the package's names (for "vc":
gen_<C>.inc, mtapi_vc_rows.cpp, include/mtapi/mtapi_vc_entries.h and
mtapi_vc_entries.cpp), the entry functions going through the package's
session check (MtVcObjRef).
"""

import os
import re

import gen_api_share as share

HD = 'handlers.tsv'
CM = 'commands.tsv'
EN = 'entries.tsv'

# The classes, in the base function set's member order of this stage's
# outputs, and their private headers.
OBJECTS = {
    'CMtServerLogin': 'mtserverlogin.h',
    'CMtserviceCtrl': 'mtservicectrl.h',
    'CMtAgent': 'mtagent.h',
    'CMtCommon': 'mtcommon.h',
    'CMtNetwork': 'mtapi/mtnetwork.h',
    'CMtEntity': 'mtentity.h',
    'CMtUser': 'mtapi/mtuser.h',
}

# The packages (--package): their classes in member order with their private
# headers, where their tables live, what the outputs are called and how an
# entry function reaches its object (the reference type of the package's
# session check and its header). null_answer: what a table-driven operation
# of the package answers for a null text or struct argument, before any
# log line or post (by default the row share's "no parameter" code), and a
# getter entry for null out memory (by default none is checked). The base package ("") reads the three
# tables of the tables directory itself (entries.tsv: its "objects" blocks);
# every other package reads tables/<package>/: handlers.tsv and every
# handlers_*.tsv, commands.tsv and commands_*.tsv, entries.tsv and every
# entries_*.tsv, each kind in file-name order (every row of its entries).
PACKAGES = {
    '': dict(objects=OBJECTS, rows='mtapi_objects_rows.cpp', header='mtapi/mtapi_features.h',
             entries='mtapi_features.cpp', ref='MtObjRef', ref_header='mtapi_objref.h',
             table='kMtApiFeatureEntries', count='kMtApiFeatureEntryCount',
             what="the base package's feature objects", block='objects'),
    'vc': dict(objects={
        'CMtConf': 'mtconf.h',
        'CMtCamera': 'mtcamera.h',
        'CMtMonitor': 'mtmonitor.h',
        'CMtAudio': 'mtaudio.h',
        'CMtRemoteCtrl': 'mtremotectrl.h',
        'CMtVod': 'mtvod.h',
        'CMtMC': 'mtmc.h',
        'CMtSnapShot': 'mtsnapshot.h',
    }, rows='mtapi_vc_rows.cpp', header='mtapi/mtapi_vc_entries.h', entries='mtapi_vc_entries.cpp',
        ref='MtVcObjRef', ref_header='mtvc_objref.h', table='kMtVcEntries', count='kMtVcEntryCount',
        what="the video-conference package's member objects", block=None),
    # The diagnose package: an entry answers the session check's code as it
    # is (10800001 while the package is down, 1 for a session without a set).
    'dgns': dict(objects={
        'CMtCallInfo': 'mtcallinfo.h',
        'CMtDeviceInfo': 'mtdeviceinfo.h',
        'CMtTerminalInfo': 'mtterminalinfo.h',
        'CMtServerInfo': 'mtserverinfo.h',
        'CMtDetect': 'mtdetect.h',
    }, rows='mtapi_dgns_rows.cpp', header='mtapi/mtapi_dgns_entries.h', entries='mtapi_dgns_entries.cpp',
        ref='MtDgnsObjRef', ref_header='mtdgns_objref.h', table='kMtDgnsEntries', count='kMtDgnsEntryCount',
        what="the diagnose package's member objects", block=None, fail='o.Code()', null_answer='1'),
    'mg': dict(objects={
        'CMtMeetingCtrl': 'mtmeetingctrl.h',
    }, rows='mtapi_mg_rows.cpp', header='mtapi/mtapi_mg_entries.h', entries='mtapi_mg_entries.cpp',
        ref='MtMgObjRef', ref_header='mtmg_objref.h', table='kMtMgEntries', count='kMtMgEntryCount',
        what="the meeting-manager package's control object", block=None, null_answer='1'),
    # The IM package: an entry answers the session check's code as it is
    # (10500001 while the package is down, 1 for a session without a set).
    'im': dict(objects={
        'CMtChat': 'mtchat.h',
        'CMtFileTransfer': 'mtfiletransfer.h',
    }, rows='mtapi_im_rows.cpp', header='mtapi/mtapi_im_entries.h', entries='mtapi_im_entries.cpp',
        ref='MtImObjRef', ref_header='mtim_objref.h', table='kMtImEntries', count='kMtImEntryCount',
        what="the IM package's member objects", block=None, fail='o.Code()'),
    'dcs': dict(objects={
        'CMtDcsCtrl': 'mtdcsctrl.h',
    }, rows='mtapi_dcs_rows.cpp', header='mtapi/mtapi_dcs_entries.h', entries='mtapi_dcs_entries.cpp',
        ref='MtDcsObjRef', ref_header='mtdcs_objref.h', table='kMtDcsEntries', count='kMtDcsEntryCount',
        what="the data-conference package's control object", block=None, null_answer='1'),
    # The contact-manager package: an entry answers 1 for any failed session
    # check (10500001 while the package is down, a session without a set).
    'cm': dict(objects={
        'CMtLocalContact': 'mtcmlocalcontact.h',
        'CMtCallRecord': 'mtcmcallrecord.h',
        'CMtOrganization': 'mtcmorganization.h',
        'CMtOtherContact': 'mtcmothercontact.h',
    }, rows='mtapi_cm_rows.cpp', header='mtapi/mtapi_cm_entries.h', entries='mtapi_cm_entries.cpp',
        ref='MtCmObjRef', ref_header='mtcm_objref.h', table='kMtCmEntries', count='kMtCmEntryCount',
        what="the contact-manager package's member objects", block=None, null_answer='1'),
}

# Interface names that are not the class name with "I" for its leading "C".
_IFACES = {
    'CMtMC': 'IMtMc',
    # The contact-manager members' generated halves sit below their public
    # interfaces (IMtLocalContact, IMtCallRecord of mtapi/mtapi_cm_*.h).
    'CMtLocalContact': 'CMtLocalContactBase',
    'CMtCallRecord': 'CMtCallRecordBase',
    'CMtOrganization': 'IMtOrganazation',
}


def _tables(model, kind):
    """The table files of one kind ('handlers', 'commands', 'entries') of the
    model's package, relative to the tables directory, in file-name order."""
    pkg = getattr(model, 'package', '')
    if not pkg:
        return [f'{kind}.tsv']
    d = os.path.join(model.tables_dir, pkg)
    if not os.path.isdir(d):
        raise model.GenError('--package', f'no table directory {d}')
    names = sorted(n for n in os.listdir(d)
                   if n == f'{kind}.tsv' or (n.startswith(f'{kind}_') and n.endswith('.tsv')))
    return [f'{pkg}/{n}' for n in names]


# Argument kinds beyond the share's (hand-written operations and entries):
# out:<scalar> a pointer the callee writes one value to
OUT_SCALAR = {'u32': 'uint32_t', 's32': 'int32_t', 'u16': 'uint16_t', 'u8': 'uint8_t', 'b32': 'BOOL32'}


def _iface(cls):
    return _IFACES.get(cls, 'I' + cls[1:])


# Result rows of a handlers table: the api column names the pattern, the
# fields column the two data ("first | second", one of them or "-"), the
# record column the bodies in order, the conv column the converter of a "*"
# datum; the log column holds lines "entry:", "pre:", "post:" (the log
# module's info lines), "screen:" and "screen-pre:" (the platform console
# only, before anything is looked at / before the post), written as they
# stand, separated by " || "; logargs "-".
#   E   an error result: the first datum "error" (TRestErrorInfo_Api of body
#       0, mt.TRestErrorInfo) or "pair" (TMgErrKeyPair_Api, key 0); the second
#       read from body 1 only when the error id is 1000 (else all zero)
#   E!  as E, the second datum read whatever the error id
#   D   data: datum i from body i, every body needed
#   F   a final: no body read, no data ("-" in record and fields)
# Data: "*" the converter's struct, "u32" a mt.TU32 (or mt.TBOOL32 as 0 or 1)
# value, "text" a mt.TString's text with its zero (an empty text one zero
# byte), "strN" a mt.TString into char[N], "-" none.
RESULT_KINDS = {'E': 'kError', 'E!': 'kErrorAlways', 'D': 'kData', 'F': 'kFinal'}
_RESULT_LOGS = {'entry': 'kEntry', 'pre': 'kPre', 'post': 'kPost', 'screen': 'kScreenEntry',
                'screen-pre': 'kScreenPre'}


def _result_row(model, r):
    """Checks one result row; its generation data."""
    err = model.GenError
    need = share.Checks(model)
    kind = RESULT_KINDS[r.api]
    recs = [] if r.record == '-' else r.record.split(',')
    for rec in recs:
        need.record(r.line, rec)
    if not r.event.isdigit():
        raise err(r.line, f'event "{r.event}" is no number')
    toks = [t.strip() for t in r.fields.split(' | ')] if r.fields != '-' else []
    if len(toks) > 2:
        raise err(r.line, f'{len(toks)} data, at most two')
    toks += ['-'] * (2 - len(toks))
    convs = [] if r.conv == '-' else r.conv.split(',')
    if len(convs) > 1:
        raise err(r.line, 'a result row has at most one converter')
    if kind == 'kFinal':
        if toks != ['-', '-'] or recs or convs:
            raise err(r.line, 'a final row reads no body: record, conv and fields are "-"')
    elif kind in ('kError', 'kErrorAlways'):
        if toks[0] not in ('error', 'pair'):
            raise err(r.line, f'an error row\'s first datum is "error" or "pair", not "{toks[0]}"')
        if not recs or recs[0] != 'mt.TRestErrorInfo':
            raise err(r.line, 'an error row\'s body 0 is mt.TRestErrorInfo')
    elif toks[0] in ('error', 'pair') or toks[1] in ('error', 'pair'):
        raise err(r.line, 'a data row carries no error payload')
    data = []
    stars = 0
    for i, t in enumerate(toks):
        if i == 0 and t in ('error', 'pair'):
            data.append(('kError' if t == 'error' else 'kPair', 0, 'nullptr', 'nullptr'))
            continue
        rec = recs[i] if i < len(recs) else None
        if t == '-':
            data.append(('kNone', 0, 'nullptr', 'nullptr'))
            continue
        if t == '*':
            if not convs:
                raise err(r.line, '"*" has no converter in the conv column')
            c = need.conv(r.line, convs[0], 'pb2api')
            if rec and rec != c.record:
                raise err(r.line, f'{c.name} reads {c.record}, not {rec} (body {i})')
            size = need.struct(r.line, c.struct).size
            if not size:
                raise err(r.line, f'{c.struct} has no fixed size')
            data.append(('kConv', size, f'&apierased::{c.name}', share._cstr(c.record)))
            stars += 1
            continue
        if t == 'u32':
            if rec and rec not in ('mt.TU32', 'mt.TBOOL32'):
                raise err(r.line, f'"u32" reads mt.TU32 or mt.TBOOL32, not {rec} (body {i})')
            data.append(('kU32', 4, 'nullptr', share._cstr(rec or 'mt.TU32')))
            continue
        m = re.match(r'^str(\d+)$', t)
        if t == 'text' or m:
            if rec and rec != 'mt.TString':
                raise err(r.line, f'"{t}" reads mt.TString, not {rec} (body {i})')
            data.append(('kText', 0, 'nullptr', '"mt.TString"') if t == 'text'
                        else ('kStr', int(m.group(1)), 'nullptr', '"mt.TString"'))
            continue
        raise err(r.line, f'datum "{t}" is none of error, pair, *, u32, text, strN, -')
    if stars != len(convs):
        raise err(r.line, f'{len(convs)} converters, {stars} "*" data')
    logs = []
    if r.log != '-':
        if r.logargs != '-':
            raise err(r.line, 'a result row\'s log lines take no arguments')
        for line in r.log.split(' || '):
            when, _, text = line.partition(':')
            if when not in _RESULT_LOGS or not text:
                raise err(r.line, f'log line "{line}" starts with none of {", ".join(w + ":" for w in _RESULT_LOGS)}')
            logs.append((_RESULT_LOGS[when], text))
    have = model.messages.get(r.notification)
    if have and recs and have[:len(recs)] != recs[:len(have)]:
        raise err(r.line, f'{r.notification} carries {",".join(have)} in tables/messages.tsv, not {",".join(recs)}')
    return dict(kind=kind, data=data, event=r.event, logmod=r.logmod, logs=logs)


def _result_tables(cls, rows):
    """The result row table of one object: [(row, data)] in table order."""
    o = []
    for n, (r, d) in enumerate(rows):
        if d['logs']:
            o.append(f'constexpr MtRsltLog k{cls}RsltLog{n}[] = {{')
            o += [f'    {{MtRsltLw::{w}, {share._cstr(t)}}},' for w, t in d['logs']]
            o.append('};')
    o.append(f'constexpr MtResultRow k{cls}Rslt[] = {{')
    for n, (r, d) in enumerate(rows):
        da = ', '.join(f'{{MtRsltDt::{t}, {size}, {conv}, {rec}}}' for t, size, conv, rec in d['data'])
        mod = share._cstr(d['logmod']) if d['logmod'] != '-' else 'nullptr'
        logs = f'k{cls}RsltLog{n}, {len(d["logs"])}' if d['logs'] else 'nullptr, 0'
        o.append(f'    {{"{r.notification}", MtRsltKind::{d["kind"]}, {da}, {d["event"]}, {mod}, {logs}}},')
    o.append('};')
    return o


class _Row:
    """A handlers.tsv / commands.tsv row as the share's row functions read it."""

    def __init__(self, line, kind, cols):
        self.line = line
        self.kind = kind
        if kind == 'ntf':
            names = ['object', 'op', 'record', 'api', 'conv', 'notification', 'event', 'fail', 'fields', 'logmod',
                     'log', 'logargs']
        else:
            names = ['object', 'op', 'record', 'api', 'conv', 'command', 'fail', 'fields', 'logmod', 'log',
                     'logargs']
        cols = cols + ['-'] * (len(names) - len(cols))
        if len(cols) > len(names):
            raise ValueError(f'{len(cols)} columns, {len(names)} expected')
        for n, v in zip(names, cols):
            setattr(self, n, v if v != '' else '-')
        self.key = '-'
        if kind == 'ntf':
            self.command = '-'
        else:
            self.notification = '-'
            self.event = '-'


def _extra_kind(model, line, hand):
    """The argument kinds this stage adds to the share's: out:<scalar>,
    out:<struct> (hand-written only), ptr:char[N] (a pointer to an array of
    char[N] texts; hand-written only), strs (const char* const*: an array of
    text pointers; hand-written only), u64 (hand-written only)."""
    err = model.GenError

    def kind(a):
        m = re.match(r'^out:(\w+)$', a)
        if m:
            if not hand:
                raise err(line, f'argument kind {a} serves hand-written rows only')
            t = m.group(1)
            if t in OUT_SCALAR:
                return ('out', OUT_SCALAR[t], None)
            if t not in model.structs:
                raise err(line, f'API struct {t} is not generated')
            return ('outs', t, t)
        m = re.match(r'^ptr:char\[(\d+)\]$', a)
        if m:
            if not hand:
                raise err(line, f'argument kind {a} serves hand-written rows only')
            return ('chars', m.group(1), None)
        if a == 'u64':
            if not hand:
                raise err(line, f'argument kind {a} serves hand-written rows only')
            return ('u64', 'uint64_t', None)
        if a == 'strs':
            if not hand:
                raise err(line, f'argument kind {a} serves hand-written rows only')
            return ('strs', 'const char* const*', None)
        return None
    return kind


# Tag names of the structs declared as "typedef struct tagX {...} X_Api":
# an elaborated type names them by the tag.
_TAGS = {}


def _param(kind, ctype, i, elaborated):
    name = f'a{i}'
    st = ''
    if elaborated and kind in ('ptr', 'val', 'outs'):
        st = 'struct '
        ctype = _TAGS.get(ctype, ctype)
    if kind == 'ptr':
        return f'const {st}{ctype}* {name}'
    if kind == 'val':
        return f'{st}{ctype} {name}'
    if kind == 'outs':
        return f'{st}{ctype}* {name}'
    if kind == 'out':
        return f'{ctype}* {name}'
    if kind == 'chars':
        return f'const char (*{name})[{ctype}]'
    return f'{ctype} {name}'


def _sig(args, elaborated=False):
    return ', '.join(_param(k, ct, i, elaborated) for i, (k, ct, _) in enumerate(args))


def _rows(model, file_name, log_column):
    """model.read_tsv's rows, but the log column as written: the texts are
    the system's own, trailing spaces included."""
    with open(os.path.join(model.tables_dir, file_name), encoding='utf-8') as f:
        raw = f.read().split('\n')
    out = []
    for line, block, cols in model.read_tsv(file_name):
        cells = raw[line - 1].rstrip('\r').split('\t')
        if len(cols) > log_column and len(cells) > log_column and cols[log_column] != '-':
            cols = cols[:log_column] + [cells[log_column]] + cols[log_column + 1:]
        out.append((line, block, cols))
    return out


def generate(model):
    err = model.GenError
    _TAGS.clear()
    _TAGS.update({name: st.tag for name, st in model.structs.items() if st.tag})
    need = share.Checks(model)
    pkg = getattr(model, 'package', '')
    if pkg not in PACKAGES:
        raise err('--package', f'no package {pkg!r} in the objects stage (known: {", ".join(p for p in PACKAGES if p)})')
    cfg = PACKAGES[pkg]
    objects = cfg['objects']

    # ---- rows, per object -----------------------------------------------
    per = {c: {'sets': [], 'ntfs': []} for c in objects}
    for kind, column, table in (('set', 9, 'commands'), ('ntf', 10, 'handlers')):
        for fname in _tables(model, table):
            for line, _block, cols in _rows(model, fname, column):
                where = f'{fname}:{line}'
                try:
                    r = _Row(where, kind, cols)
                except ValueError as e:
                    raise err(where, str(e))
                if r.object not in objects:
                    raise err(where, f'object {r.object} is none of {", ".join(objects)}')
                per[r.object]['sets' if kind == 'set' else 'ntfs'].append(r)

    extra_structs = {}
    extra_layouts = {}  # by-value structs laid out by the fields: [(type, field, offset, size)]
    hand_structs = []  # (line, struct) of hand-written rows' struct arguments
    out = {}
    for cls, p in per.items():
        used = set()
        sets = []
        for r in p['sets']:
            if r.op in used:
                raise err(r.line, f'operation {r.op} stands twice in {cls}')
            used.add(r.op)
            if r.conv == 'hand':
                if r.command != '-':
                    need.msg(r.line, r.command)
                args = share.parse_args(model, r.line, r.api, None, _extra_kind(model, r.line, True))
                hand_structs += [(r.line, st) for k, _, st in args if k in ('ptr', 'val')]
                sets.append(('hand', r, args))
            else:
                o = share.set_row(model, r, extra_structs, _extra_kind(model, r.line, False), extra_layouts,
                                  check_members=True)
                sets.append(('row', r, o))
        routed = {}
        for r in p['ntfs']:
            if r.notification in routed:
                raise err(r.line, f'{r.notification} is routed twice in {cls} (first at {routed[r.notification]})')
            routed[r.notification] = r.line
        results = {}
        for r in p['ntfs']:
            if r.api in RESULT_KINDS:
                results[id(r)] = _result_row(model, r)
                r.api = 'hand'  # declared and routed as a hand-written handler; served by its row
        ntfs = share.ntf_rows(model, p['ntfs'], used, hand=True, named=True)
        ntfs = [(r, {'result': results[id(r)]} if id(r) in results and d is not None else d, k) for r, d, k in ntfs]
        p['set_out'] = sets
        p['ntf_out'] = ntfs
        p['ops'] = {r.op: o[1] if kind == 'row' else o for kind, r, o in sets}  # the arguments
    for line, st in hand_structs:
        if st not in model.structs and st not in extra_structs:
            raise err(line, f'API struct {st} is not generated')

    # ---- entries ---------------------------------------------------------
    entries = []
    names = set()
    en_rows = [(fname, line, block, cols) for fname in _tables(model, 'entries')
               for line, block, cols in model.read_tsv(fname)]
    for fname, line, block, cols in en_rows:
        if cfg['block'] is not None and not block.startswith(cfg['block']):
            continue
        where = f'{fname}:{line}'
        cols = cols + ['-'] * (5 - len(cols))
        if len(cols) > 5:
            raise err(where, f'{len(cols)} columns, 5 expected (entry object op args call)')
        name, cls, op, argcol, call = cols
        if not re.match(r'^ZrtMt_\w+$', name):
            raise err(where, f'{name} is no entry function name (ZrtMt_...)')
        if name in names:
            raise err(where, f'entry function {name} stands twice')
        names.add(name)
        if cls not in objects:
            raise err(where, f'object {cls} is none of {", ".join(objects)}')
        if call not in ('-', 'hand', 'get'):
            raise err(where, f'call "{call}" is none of "-", "hand", "get"')
        toks = [] if argcol == '-' else argcol.split(',')
        if toks.count('sid') != 1:
            raise err(where, 'the arguments name the session id "sid" exactly once')
        data = ','.join(t for t in toks if t != 'sid') or '-'
        args = share.parse_args(model, where, data, None, _extra_kind(model, where, True))
        for k, _, st in args:
            if k in ('ptr', 'val') and st not in model.structs and st not in extra_structs:
                raise err(where, f'API struct {st} is not generated')
        layout = []  # ('sid', None) or ('arg', i)
        i = 0
        for t in toks:
            if t == 'sid':
                layout.append(('sid', None))
            else:
                layout.append(('arg', i))
                i += 1
        if call == 'get':
            # A getter declared by hand: the first argument (out:<scalar> or
            # out:<struct>) receives what the operation returns.
            if not args or args[0][0] not in ('out', 'outs') or layout[0] != ('arg', 0):
                raise err(where, 'a "get" entry takes its out argument (out:...) first')
            if op == '-' or not re.match(r'^\w+$', op):
                raise err(where, 'a "get" entry names the getter it calls')
        if call == '-':
            ops = per[cls]['ops']
            if op not in ops:
                tables = CM if not pkg else 'the commands tables'
                raise err(where, f'{op} is no operation of {cls} in {tables}')
            opargs = ops[op]
            if [(k, st or ct) for k, ct, st in opargs] != [(k, st or ct) for k, ct, st in args]:
                want = ','.join(_kind_text(a) for a in opargs) or 'none'
                have = ','.join(_kind_text(a) for a in args) or 'none'
                raise err(where, f'{op} takes {want}; the entry passes {have}')
        entries.append(dict(name=name, cls=cls, op=op, args=args, layout=layout, hand=call == 'hand',
                            get=call == 'get'))

    for cls, p in per.items():
        out[f'include/mtapi/gen_{cls}.inc'] = _inc(cls, p)
    out[cfg['rows']] = _rows_cpp(per, model, extra_structs, entries, cfg)
    out[f"include/{cfg['header']}"] = _features_h(entries, extra_structs, model, per, extra_layouts, cfg)
    out[cfg['entries']] = _features_cpp(entries, cfg)
    return out


def _kind_text(a):
    k, ct, st = a
    if k in ('ptr', 'val'):
        return f'{k}:{st}'
    if k in ('out', 'outs'):
        return f'out:{st or ct}'
    if k == 'chars':
        return f'ptr:char[{ct}]'
    return k


def _inc(cls, p):
    i = _iface(cls)
    o = [f'// Generated by tools/gen/gen_api.py (stage objects) from tables/commands.tsv and',
         f'// tables/handlers.tsv; do not edit. Inside {i}, public: the operations in',
         '// the interface\'s order, the message handlers and RegMsgHandlers.']
    for kind, r, x in p['set_out']:
        args = x if kind == 'hand' else x[1]
        o.append(f'virtual uint32_t {r.op}({_sig(args, elaborated=True)});')
    for r, d, k in p['ntf_out']:
        if d is not None:
            o.append(f'uint32_t {r.op}(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);')
    o.append('virtual uint32_t RegMsgHandlers();')
    return '\n'.join(o) + '\n'


def _rows_cpp(per, model, extra_structs, entries, cfg):
    o = ['// Generated by tools/gen/gen_api.py (stage objects) from tables/commands.tsv and',
         '// tables/handlers.tsv; do not edit. The feature objects\' row tables, their',
         '// table-driven operations and handlers (one line each), the route tables',
         '// and RegMsgHandlers.']
    o += [f'#include "{h}"' for h in cfg['objects'].values()]
    o += ['#include "imtdatashare_rows.h"', '#include "mtapi/apiconv_erased.h"', f'#include "{cfg["header"]}"',
          '#include "mtutils/mtutils.h"']
    if any(d is not None and d.get('result') for p in per.values() for _, d, _ in p['ntf_out']):
        o.append('#include "mtapi_result_rows.h"')
    o.append('')
    for cls, p in per.items():
        i = _iface(cls)
        rows = [x for kind, r, x in p['set_out'] if kind == 'row']
        tabled = [(r, d, k) for r, d, k in p['ntf_out'] if d is not None and not d.get('hand') and not d.get('result')]
        results = [(r, d['result']) for r, d, k in p['ntf_out'] if d is not None and d.get('result')]
        o.append(f'// ---- {cls}')
        idx = {}
        if rows or tabled or results:
            o.append('namespace {')
            if rows:
                o += share.set_tables(rows, f'k{cls}Set', f'k{cls}SetRows', owner=cls)
            if tabled:
                lines, idx = share.ntf_tables([x for x in p['ntf_out'] if not (x[1] or {}).get('result')],
                                              f'k{cls}Ntf', f'k{cls}NtfRows')
                o += lines
            if results:
                o += _result_tables(cls, results)
            o.append('}  // namespace')
        n = 0
        for kind, r, x in p['set_out']:
            if kind != 'row':
                continue
            args = x[1]
            pas = ', '.join(f'a{j}' if k in share.BYPOINTER or k == 'ptr' else f'&a{j}'
                            for j, (k, _, _) in enumerate(args))
            arr = f'const void* const args[] = {{{pas}}}; ' if args else 'const void* const* args = nullptr; '
            post = f'ShareSetPost(*this, k{cls}SetRows[{n}], args)'
            # A package whose requests need every text and struct they take
            # answers its own code for a missing one, before anything is read.
            nulls = [f'a{j} == nullptr' for j, (k, _, _) in enumerate(args) if k in ('ptr', 'cstr')]
            check = f'if ({" || ".join(nulls)}) return {cfg["null_answer"]}; ' if nulls and cfg.get('null_answer') else ''
            o.append(f'uint32_t {i}::{r.op}({_sig(args)}) {{ {check}{arr}{_wiped(args, post)} }}')
            n += 1
        plain = [x for x in p['ntf_out'] if not (x[1] or {}).get('result')]
        for j, (r, d, k) in enumerate(plain):
            if d is None or d.get('hand'):
                continue
            o.append(f'uint32_t {i}::{r.op}(CMtMsg* msg, uint32_t, uint32_t) {{ return ShareNtfPost(*this, k{cls}NtfRows[{idx[j]}], msg); }}')
        for n, (r, _) in enumerate(results):
            o.append(f'uint32_t {i}::{r.op}(CMtMsg* msg, uint32_t, uint32_t) {{ return MtResultPost(*this, k{cls}Rslt[{n}], msg); }}')
        routes = []
        for r, d, k in p['ntf_out']:
            h = r.op if d is not None else p['ntf_out'][k - 1][0].op
            routes.append(f'    {{"{r.notification}", &{i}::{h}}},')
        if routes:
            o.append('namespace {')
            o.append(f'constexpr TMtMsgRoute<{i}> k{cls}Routes[] = {{')
            o += routes
            o.append('};')
            o.append('}  // namespace')
            o.append(f'uint32_t {i}::RegMsgHandlers() {{')
            o.append(f'  for (const auto& route : k{cls}Routes) (void)RegMsgHandler(route.name, route.fn);  // always 1')
            o.append('  return 1;')
            o.append('}')
        else:
            o.append(f'uint32_t {i}::RegMsgHandlers() {{ return 1; }}  // no handlers')
        o.append('')
    return '\n'.join(o)


def _wiped(args, call):
    """The return of call; a struct taken by value is wiped after it (its
    copy may hold a password)."""
    vals = [j for j, (k, _, _) in enumerate(args) if k == 'val']
    if not vals:
        return f'return {call};'
    wipes = ' '.join(f'mtWipeBytes(&a{j}, sizeof a{j});' for j in vals)
    return f'const uint32_t ret = {call}; {wipes} return ret;'


def _struct_headers(model, argsets):
    return sorted({model.structs[st].header for args in argsets for k, _, st in args
                   if st and k in ('ptr', 'val', 'outs') and st in model.structs})


def _features_h(entries, extra, model, per, layouts, cfg):
    argsets = [e['args'] for e in entries]
    for p in per.values():
        for kind, r, x in p['set_out']:
            argsets.append(x if kind == 'hand' else x[1])
    if cfg['block'] is not None:
        o = ['// Generated by tools/gen/gen_api.py (stage objects) from tables/entries.tsv; do not edit.',
             '#pragma once',
             '// The entry functions of the base package\'s feature objects: each finds',
             '// the session\'s base function set, queries the object\'s interface and',
             '// calls one operation; 1 when the session or the interface cannot be',
             '// found, else the operation\'s result.', '',
             '#include <cstddef>', '#include <cstdint>', '']
    else:
        o = [f'// Generated by tools/gen/gen_api.py (stage objects) from the entries tables of this package; do not edit.',
             '#pragma once',
             f'// The entry functions of {cfg["what"]}: each passes',
             '// the package\'s session check, finds the session\'s function set, queries',
             '// the object\'s interface and calls one operation; 1 when the check fails',
             '// or the interface cannot be found, else the operation\'s result.', '',
             '#include <cstddef>', '#include <cstdint>', '']
    headers = _struct_headers(model, argsets)
    if headers:
        o += [f'#include "{h}"' for h in headers] + ['']
    o += ['using BOOL32 = int32_t;', '']
    for name, members in sorted(extra.items()):
        o.append(f'struct {name} {{')
        for ct, m, dims in members:
            o.append(f'  {ct} {m}{f"[{dims}]" if dims else ""};')
        o.append('};')
        # the layout the rows' fields read
        lay = layouts.get(name, [])
        size = _struct_size(members, lay)
        o.append(f'static_assert(sizeof({name}) == {size}, "{name}: the rows read {size} bytes");')
        for (_, m, _), (_, _, off, _) in zip(members, lay):
            o.append(f'static_assert(offsetof({name}, {m}) == {off}, "{name}.{m}: the rows read offset {off}");')
        o.append('')
    o += ['extern "C" {']
    for e in entries:
        o.append(f'uint32_t {e["name"]}({_entry_sig(e)});')
    o.append('}')
    return '\n'.join(o) + '\n'


_CALIGN = {'uint32_t': 4, 'int32_t': 4, 'uint16_t': 2, 'uint8_t': 1, 'BOOL32': 4, 'char': 1}


def _struct_size(members, lay):
    """The size of a laid-out struct: its fields' end, rounded to the widest
    member's alignment."""
    end = max((off + size for _, _, off, size in lay), default=0)
    al = max((_CALIGN.get(ct, 1) for ct, _, _ in members), default=1)
    return (end + al - 1) // al * al


def _entry_sig(e):
    parts = []
    for what, i in e['layout']:
        if what == 'sid':
            parts.append('uint32_t dwSessionId')
        else:
            k, ct, _ = e['args'][i]
            parts.append(_param(k, ct, i, False))
    return ', '.join(parts)


def _features_cpp(entries, cfg):
    fail = cfg.get('fail', '1')  # what an entry answers when its object is not reached
    o = ['// Generated by tools/gen/gen_api.py (stage objects) from tables/entries.tsv; do not edit.',
         f'#include "{cfg["header"]}"']
    o += [f'#include "{h}"' for h in cfg['objects'].values()]
    o += [f'#include "{cfg["ref_header"]}"', '#include "mtutils/mtutils.h"', '']
    for e in entries:
        if e['hand']:
            continue
        i = _iface(e['cls'])
        op = e['op']
        if e.get('get'):
            # 1 before the call with the out memory untouched; else 0 and the value.
            call = ', '.join(f'a{j}' for j in range(1, len(e['args'])))
            # A package answering its own code for a missing argument does so
            # for missing out memory too.
            nul = f'if (a0 == nullptr) return {cfg["null_answer"]}; ' if cfg.get('null_answer') else ''
            o.append(f'uint32_t {e["name"]}({_entry_sig(e)}) {{ {cfg["ref"]}<{i}> o(dwSessionId, IID_{i}); '
                     f'if (!o) return {fail}; {nul}*a0 = o->{op}({call}); return 0; }}')
            continue
        call = ', '.join(f'a{j}' for j in range(len(e['args'])))
        o.append(f'uint32_t {e["name"]}({_entry_sig(e)}) {{ {cfg["ref"]}<{i}> o(dwSessionId, IID_{i}); '
                 f'{_wiped(e["args"], f"o ? o->{op}({call}) : {fail}")} }}')
    o += ['', '// Every entry function, hand-written ones too: one missing fails the link.',
          f'extern "C" const void* const {cfg["table"]}[] = {{']
    o += [f'    reinterpret_cast<const void*>(&{e["name"]}),' for e in entries]
    if not entries:
        o.append('    nullptr,')
    o += ['};', f'extern "C" const uint32_t {cfg["count"]} = {len(entries)};']
    return '\n'.join(o) + '\n'
