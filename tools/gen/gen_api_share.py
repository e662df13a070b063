"""Stage "share" of gen_api.py: the data share's setters and notification
handlers, and the configuration change entry functions.

Reads the block "set, get and notify" of components/mtapi/tables/datashare.tsv
(column notation in that file's header) and the block "set" of
components/mtapi/tables/entries.tsv, and generates:

  imtdatashare_ops.inc       the interface's operations inside IMtDataShare
                             in the table's order (setters and the pure
                             getters of stage getters interleaved), then the
                             handlers' declarations
  imtdatashare_rows.cpp      the row tables (constexpr), one-line setters and
                             handlers, the route table and RegMsgHandlers
  include/mtapi/mtapi_cfgset.h  the extern "C" change entry functions and the
                             by-value argument structs no converter names
  mtapi_cfgset.cpp           the entry functions' one-line bodies

Every name is checked against the model: records and fields against the
schema, messages and their bodies against tables/messages.tsv, converters
and API structs against the generated converters.
"""

import re

import gen_api_getters as getters_stage

DS = 'datashare.tsv'
EN = 'entries.tsv'

# C type and log name of each scalar argument kind; how it reaches the routine
SCALAR = {'u32': 'uint32_t', 's32': 'int32_t', 'u16': 'uint16_t', 'u8': 'uint8_t', 'b32': 'BOOL32',
          'pu32': 'const uint32_t*', 'pb32': 'const BOOL32*', 'cstr': 'const char*'}
BYPOINTER = {'pu32', 'pb32', 'cstr'}  # passed to the routine as they are
FT = {'u32': ('kU32', 4), 's32': ('kS32', 4), 'u16': ('kU16', 2), 'u8': ('kU8', 1), 'b32': ('kB32', 4),
      'nz32': ('kNz32', 4), 'softb32': ('kSoftB32', 4)}
CTYPE = {'u32': 'uint32_t', 's32': 'int32_t', 'u16': 'uint16_t', 'u8': 'uint8_t', 'b32': 'BOOL32', 'nz32': 'BOOL32',
         'softb32': 'BOOL32'}


PREFIX = {'u32': 'dw', 's32': 'n', 'u16': 'w', 'u8': 'by', 'b32': 'b'}


def _align(off, a):
    return (off + a - 1) // a * a


class _Row:
    def __init__(self, line, cols):
        self.line = line
        names = ['kind', 'op', 'key', 'record', 'api', 'conv', 'command', 'notification', 'event', 'fail', 'fields',
                 'logmod', 'log', 'logargs']
        cols = cols + ['-'] * (len(names) - len(cols))
        for n, v in zip(names, cols):
            setattr(self, n, v)


def _toks(spec):
    """'a:u32,b:str129@1 | c:b32' -> [[(field, type, arg or None)], ...]"""
    if spec == '-':
        return []
    bodies = []
    for body in spec.split(' | '):
        toks = []
        for t in body.split(','):
            t = t.strip()
            arg = None
            m = re.match(r'^(.*)@(\d+)$', t)
            if m:
                t, arg = m.group(1), int(m.group(2))
            if t in ('*', '*check', '-'):
                toks.append((None, t, arg))
            else:
                f, ty = t.split(':')
                toks.append((f, ty, arg))
        bodies.append(toks)
    return bodies


def _width(ty):
    """(size, alignment, ShareFt name) of a field type."""
    if ty in FT:
        return FT[ty][1], FT[ty][1], FT[ty][0]
    m = re.match(r'^(str|bytes)(\d+)$', ty)
    if m:
        return int(m.group(2)), 1, 'kStr' if m.group(1) == 'str' else 'kBytes'
    if ty == 'b64s33':
        return 33, 1, 'kB64'
    if ty == 'cstr':
        return 0, 1, 'kCStr'
    return None


def _cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"').replace('\\\\n', '\\n') + '"'


class Checks:
    """The name checks every row of the share and the objects stages goes
    through: a GenError at the row's line for a name the model lacks."""

    def __init__(self, model):
        self.model = model
        self.err = model.GenError

    def record(self, where, rec):
        if rec not in self.model.records:
            raise self.err(where, f'record {rec} is not in the schema')
        return self.model.records[rec]

    def msg(self, where, name, bodies=None):
        if name not in self.model.messages:
            raise self.err(where, f'message {name} is not in tables/messages.tsv')
        have = self.model.messages[name]
        if bodies is not None and have and have != bodies:
            raise self.err(where, f'{name} carries {",".join(have)} in tables/messages.tsv, not {",".join(bodies)}')

    def conv(self, where, name, direction):
        c = self.model.converters.get(name)
        if not c:
            raise self.err(where, f'converter {name} is not generated')
        if c.direction != direction:
            raise self.err(where, f'{name} converts {c.direction}, not {direction}')
        return c

    def struct(self, where, name):
        if name not in self.model.structs:
            raise self.err(where, f'API struct {name} is not generated')
        return self.model.structs[name]

    def field(self, where, rec, field):
        fields = self.record(where, rec)
        if field not in fields:
            raise self.err(where, f'{rec} has no field {field}')


# bytes a scalar argument kind holds (the fields read no more of it)
ARG_BYTES = {'u32': 4, 's32': 4, 'u16': 2, 'u8': 1, 'b32': 4, 'pu32': 4, 'pb32': 4}


def parse_args(model, line, api, conv, extra_kind=None):
    """The api column of a set row: [(kind, C type or struct, struct or None)].
    extra_kind(a) may answer a kind tuple for a token this stage adds."""
    err = model.GenError
    args = []
    for a in ([] if api == '-' else api.split(',')):
        if a in SCALAR:
            args.append((a, SCALAR[a], None))
            continue
        if extra_kind:
            k = extra_kind(a)
            if k:
                args.append(k)
                continue
        m = re.match(r'^(ptr|val):(.+)$', a)
        if not m:
            raise err(line, f'argument "{a}" is no argument kind')
        st = m.group(2)
        if st == '-':
            if not conv:
                raise err(line, 'a struct argument without a struct needs a converter')
            st = conv.struct
        args.append((m.group(1), st, st))
    return args


def _member_spans(model, st):
    """{offset: [size, ...]} of the top-level members of a generated struct."""
    spans = {}
    off = 0
    for m in model.structs[st].members:
        if m.base in model.structs:
            sz, al = model.structs[m.base].size, model.structs[m.base].align or 1
        else:
            sz = al = _PRIM_BYTES.get(m.base, 0)
        n = 1
        for d in m.dims:
            n *= d
        off = _align(off, max(al, 1))
        spans.setdefault(off, []).append(sz * n)
        off += sz * n
    return spans


_PRIM_BYTES = {'uint32': 4, 'int32': 4, 'uint16': 2, 'uint8': 1, 'int64': 8, 'uint64': 8, 'BOOL32': 4, 'char': 1,
               'float': 4}


def set_row(model, r, extra_structs, extra_kind=None, layouts_out=None, check_members=False):
    """Checks one set row (datashare.tsv "set", commands.tsv) and answers
    (row, args, fields, fail, logs); by-value structs laid out by the fields
    are added to extra_structs (and their fields' (type, field, offset, size)
    to layouts_out). With check_members, every field of a generated struct's
    argument must be one of its members (offset and size)."""
    err = model.GenError
    need = Checks(model)
    recs = [] if r.record == '-' else r.record.split(',')
    for rec in recs:
        need.record(r.line, rec)
    need.msg(r.line, r.command, recs)
    if r.notification != '-':
        need.msg(r.line, r.notification)
    conv = None
    if r.conv != '-':
        conv = need.conv(r.line, r.conv, 'api2pb')
    args = parse_args(model, r.line, r.api, conv, extra_kind)
    bodies = _toks(r.fields)
    if len(bodies) != len(recs):
        raise err(r.line, f'{len(bodies)} bodies in the fields column, {len(recs)} records')
    fields = []
    offsets = {}
    argi = 0
    layouts = {}
    for b, toks in enumerate(bodies):
        for f, ty, arg in toks:
            if arg is not None:
                argi = arg
            if argi >= max(len(args), 1) and ty != '-':
                raise err(r.line, f'argument {argi} does not exist')
            if ty == '-':
                continue
            if ty in ('*', '*check'):
                if not conv:
                    raise err(r.line, '"*" needs a converter')
                if conv.record != recs[b]:
                    raise err(r.line, f'{r.conv} fills {conv.record}, not {recs[b]}')
                if ty == '*check':
                    size = need.struct(r.line, args[argi][2]).size
                    # 20 entries of format and resolution, then the count byte
                    fields.append(f'{{{b}, ShareFt::kListCheck, {argi}, 160, 20, nullptr}}')
                    if size < 161:
                        raise err(r.line, f'{args[argi][2]} is too small for a checked list')
                fields.append(f'{{{b}, ShareFt::kConv, {argi}, 0, 0, nullptr}}')
                continue
            need.field(r.line, recs[b], f)
            w = _width(ty)
            if not w:
                raise err(r.line, f'field type "{ty}" unknown')
            size, al, ft = w
            if ft == 'kB64' and args[argi][0] != 'val':
                raise err(r.line, 'a Base64 secret is read from an argument by value (the setter wipes its copy)')
            kind = args[argi][0] if args else None
            if (ft == 'kCStr') != (kind == 'cstr') and kind is not None:
                raise err(r.line, f'field type "{ty}" cannot read argument {argi} ({kind})')
            off = _align(offsets.get(argi, 0), al)
            offsets[argi] = off + size
            if kind in ARG_BYTES and off + size > ARG_BYTES[kind]:
                raise err(r.line, f'{f}:{ty} reads {off + size} bytes of argument {argi} ({kind}: {ARG_BYTES[kind]})')
            layouts.setdefault(argi, []).append((ty, f, off, size))
            fields.append(f'{{{b}, ShareFt::{ft}, {argi}, {off}, {size}, "{f}"}}')
    # by-value structs laid out by the fields
    for i, (kind, ctype, st) in enumerate(args):
        if kind == 'val' and st not in model.structs:
            lay = layouts.get(i, [])
            if not lay:
                raise err(r.line, f'{st} is neither generated nor laid out by the fields')
            members = []
            for ty, f, off, size in lay:
                camel = ''.join(w[:1].upper() + w[1:] for w in f.split('_'))
                if ty.startswith('str') or ty.startswith('bytes') or ty == 'b64s33':
                    bytes_ = ty.startswith('bytes')
                    members.append(('uint8_t' if bytes_ else 'char', ('aby' if bytes_ else 'ach') + camel, size))
                else:
                    members.append((CTYPE[ty], PREFIX[ty] + camel, None))
            extra_structs.setdefault(st, members)
            if layouts_out is not None:
                layouts_out.setdefault(st, lay)
        elif kind == 'val' or (check_members and kind == 'ptr' and st in model.structs):
            total = max((off + size for _, _, off, size in layouts.get(i, [])), default=0)
            if total > model.structs[st].size:
                raise err(r.line, f'the fields read {total} bytes of {st} ({model.structs[st].size})')
            if check_members:
                spans = _member_spans(model, st)
                for ty, f, off, size in layouts.get(i, []):
                    if size not in spans.get(off, []):
                        raise err(r.line, f'{f}:{ty} reads {size} bytes at offset {off} of {st}: no member there')
    fail = '0' if r.fail == '-' else r.fail
    logs = _logs(r, err, recs, model, setter=True)
    return (r, args, fields, fail, logs)


def _ntf_row(model, r):
    """Checks one table-driven ntf row; its generation data."""
    err = model.GenError
    need = Checks(model)
    recs = [] if r.record == '-' else r.record.split(',')
    for rec in recs:
        need.record(r.line, rec)
    ev = r.event.split('/')
    if not all(e.isdigit() for e in ev) or len(ev) > 2:
        raise err(r.line, f'event "{r.event}" is no number')
    convs = [need.conv(r.line, c, 'pb2api') for c in r.conv.split(',')] if r.conv != '-' else []
    if len(convs) > 2:
        raise err(r.line, 'at most two converters')
    conv = convs[0] if convs else None
    bodies = _toks(r.fields)
    fields = []
    offsets = []  # each payload field's offset, as in fields
    off = 0
    cut = 0
    two = re.match(r'^two:(\d+)$', r.api)
    if r.api in ('fields', 'buf', 'two') or two:
        payload = {'fields': 'kFields', 'buf': 'kBuffer', 'two': 'kTwo'}.get(r.api, 'kTwo')
        maxal = 1
        nconv = 0
        for b, toks in enumerate(bodies):
            for f, ty, _ in toks:
                if f is None and ty == '-':
                    continue
                if ty == '*':
                    if nconv >= len(convs):
                        raise err(r.line, f'"*" number {nconv + 1} has no converter in the conv column')
                    c = convs[nconv]
                    if b < len(recs) and recs[b] != c.record:
                        raise err(r.line, f'{c.name} reads {c.record}, not {recs[b]}')
                    st = need.struct(r.line, c.struct)
                    al = max(4, st.align or 4)
                    off = _align(off, al)
                    fields.append(f'{{{b}, ShareFt::kConv, {nconv}, {off}, 0, nullptr}}')
                    offsets.append(off)
                    off += st.size
                    maxal = max(maxal, al)
                    nconv += 1
                    continue
                w = _width(ty)
                if not w or ty == 'cstr':
                    raise err(r.line, f'field type "{ty}" unknown')
                size, al, ft = w
                off = _align(off, al)
                maxal = max(maxal, al)
                name = 'nullptr' if f == '-' else f'"{f}"'
                if f == '-':
                    ft = 'kSkip'
                elif b < len(recs):
                    need.field(r.line, recs[b], f)
                fields.append(f'{{{b}, ShareFt::{ft}, 0, {off}, {size}, {name}}}')
                offsets.append(off)
                off += size
        if nconv != len(convs):
            raise err(r.line, f'{len(convs)} converters, {nconv} "*" fields')
        if two:
            n = int(two.group(1))
            if not 1 <= n < len(fields):
                raise err(r.line, f'"{r.api}": the first buffer must leave fields for the second')
            cut = offsets[n]
        size = _align(off, maxal)
        nbodies = max(len(bodies), len(recs))
        convrec = f'"{conv.record}"' if conv else 'nullptr'
    else:
        if not conv:
            raise err(r.line, 'a record payload needs a converter')
        if len(convs) != 1:
            raise err(r.line, 'a record payload has one converter')
        st = conv.struct if r.api == '-' else r.api
        if r.api != '-' and r.api != conv.struct:
            raise err(r.line, f'{r.conv} fills {conv.struct}, not {r.api}')
        size = need.struct(r.line, st).size
        payload = 'kRecord'
        nbodies = max(1, len(recs))
        convrec = f'"{conv.record}"'
        if recs and recs[0] != conv.record:
            raise err(r.line, f'{r.conv} reads {conv.record}, not {recs[0]}')
        have = model.messages[r.notification]
        if have and have[0] != conv.record:
            raise err(r.line, f'{r.notification} carries {have[0]} in tables/messages.tsv; {r.conv} reads {conv.record}')
    logs = _logs(r, err, recs, model, setter=False)
    d = dict(recs=recs, nbodies=nbodies, conv=conv.name if conv else None, convrec=convrec,
             size=size, payload=payload, fields=fields, ev=ev, logs=logs)
    if len(convs) == 2 or cut:
        d['conv2'] = convs[1].name if len(convs) == 2 else None
        d['convrec2'] = f'"{convs[1].record}"' if len(convs) == 2 else 'nullptr'
        d['cut'] = cut
    return d


AS_COLUMNS = ('record', 'api', 'conv', 'event', 'fail', 'fields', 'logmod', 'log', 'logargs')


def ntf_rows(model, ntfs, used_names, hand=False, named=False):
    """Checks a list of ntf rows (numbered from 1 for "as N") and answers
    [(row, data, k)]: data None and k the row served for "as N"; with hand,
    a row whose api is "hand" gets data {"hand": True} (declared and routed
    only). With named, a shared name's row is "as <handler>" (the handler of
    an earlier row, by name; its other columns "-") instead of "as N"."""
    err = model.GenError
    need = Checks(model)
    ntf_out = []
    for n, r in enumerate(ntfs, 1):
        need.msg(r.line, r.notification)
        if named and r.op.startswith('as '):
            name = r.op[3:].strip()
            if name.isdigit():
                raise err(r.line, f'"as {name}": name the handler ("as <handler>"), not its row number')
            k = next((j for j, x in enumerate(ntfs[:n - 1], 1) if x.op == name), None)
            if k is None:
                raise err(r.line, f'{name} is no handler of an earlier row')
            busy = [c for c in AS_COLUMNS if getattr(r, c) != '-']
            if busy:
                raise err(r.line, f'"as {name}" takes the handler\'s row whole: {", ".join(busy)} must be "-"')
            ntf_out.append((r, None, k))
            continue
        shared = re.match(r'^as (\d+)$', r.op)
        if shared:
            k = int(shared.group(1))
            if not 1 <= k < n or ntfs[k - 1].op.startswith('as '):
                raise err(r.line, f'row {k} is no handler before this row')
            ntf_out.append((r, None, k))
            continue
        if r.op in used_names:
            raise err(r.line, f'handler {r.op} stands twice')
        used_names.add(r.op)
        if hand and r.api == 'hand':
            ntf_out.append((r, {'hand': True}, None))
            continue
        ntf_out.append((r, _ntf_row(model, r), None))
    # a shared handler's second name
    alt = {}
    for n, (r, d, k) in enumerate(ntf_out, 1):
        if k is not None:
            alt.setdefault(k, []).append(r)
    for k, rs in alt.items():
        r0, d0, _ = ntf_out[k - 1]
        if d0.get('hand'):
            continue
        if len(d0['ev']) == 2:
            if len(rs) != 1:
                raise err(r0.line, 'a handler with two events serves exactly two names')
            d0['alt'] = rs[0].notification
        elif len(rs) != 1 and len(d0['ev']) != 1:
            raise err(r0.line, 'shared handler')
    return ntf_out


def generate(model):
    err = model.GenError
    rows = []
    for line, block, cols in model.read_tsv(DS):
        if block.startswith('set, get and notify'):
            rows.append(_Row(f'{DS}:{line}', cols))
    sets = [r for r in rows if r.kind == 'set']
    ntfs = [r for r in rows if r.kind == 'ntf']
    for r in rows:
        if r.kind not in ('set', 'get', 'ntf'):
            raise err(r.line, f'kind "{r.kind}" is neither set, get nor ntf')
    # The interface's operations in the table's order; the getters' own
    # stage checks their rows and gives their declarations.
    pure = {g.name: g for g in getters_stage.load_getters(model)}
    ops = [r.op for r in rows if r.kind in ('set', 'get')]

    extra_structs = {}  # by-value argument structs no converter names: name -> [(ctype, member, dims)]
    used_names = set()

    # ---- setters ---------------------------------------------------------
    set_out = []
    for r in sets:
        if r.op in used_names:
            raise err(r.line, f'operation {r.op} stands twice')
        used_names.add(r.op)
        set_out.append(set_row(model, r, extra_structs, check_members=True))

    # ---- notifications ---------------------------------------------------
    ntf_out = ntf_rows(model, ntfs, used_names)

    # ---- entries ---------------------------------------------------------
    setmap = {o[0].op: o for o in set_out}
    entries = []
    for line, block, cols in model.read_tsv(EN):
        if not block.startswith('set'):
            continue
        where = f'{EN}:{line}'
        cols = cols + ['-'] * (4 - len(cols))
        name, op, form, rec = cols[:4]
        if not name.startswith('ZrtMt_CFG'):
            raise err(where, f'{name} is no configuration entry function')
        if op == '-':
            if form != 'check':
                raise err(where, 'only the check calls no setter')
            entries.append((name, None))
            continue
        if op not in setmap:
            raise err(where, f'{op} is no setter of {DS}')
        if rec != setmap[op][0].record:
            raise err(where, f'{op} posts {setmap[op][0].record}, not {rec}')
        entries.append((name, setmap[op]))

    return {
        'imtdatashare_ops.inc': _inc(ops, set_out, pure, ntf_out),
        'imtdatashare_rows.cpp': _rows_cpp(set_out, ntf_out),
        'include/mtapi/mtapi_cfgset.h': _cfgset_h(entries, extra_structs, model),
        'mtapi_cfgset.cpp': _cfgset_cpp(entries),
    }


def _logs(r, err, recs, model, setter):
    if r.log == '-':
        return []
    texts = r.log.split(' || ')
    args = r.logargs.split(' || ') if r.logargs != '-' else ['-'] * len(texts)
    if len(args) != len(texts):
        raise err(r.line, f'{len(texts)} log lines, {len(args)} argument lists')
    out = []
    for t, a in zip(texts, args):
        when = 'kBefore'
        if not setter:
            m = re.match(r'^(entry|pre|post):(.*)$', t)
            if not m:
                raise err(r.line, f'a notification log line starts with entry:, pre: or post: ("{t}")')
            when, t = {'entry': 'kEntry', 'pre': 'kPre', 'post': 'kPost'}[m.group(1)], m.group(2)
        items = []
        for x in ([] if a == '-' else a.split(',')):
            m = re.match(r'^arg(\d+)\+(\d+):(\d+)$', x)
            if m:
                items.append(f'{{ShareLa::kArgText, {m.group(1)}, nullptr, {m.group(2)}, {m.group(3)}}}')
                continue
            m = re.match(r'^(?:(ip4|count|len):)?(\d+)\.(\w+)$', x)
            if m:
                b = int(m.group(2))
                if b >= len(recs):
                    raise err(r.line, f'log argument {x}: no body {b}')
                if m.group(3) not in model.records[recs[b]]:
                    raise err(r.line, f'log argument {x}: {recs[b]} has no field {m.group(3)}')
                kind = {'ip4': 'kIp4', 'count': 'kCount', 'len': 'kLength', None: 'kField'}[m.group(1)]
                items.append(f'{{ShareLa::{kind}, {b}, "{m.group(3)}", 0, 0}}')
                continue
            m = re.match(r'^text:(\d+)$', x)
            if m:
                items.append(f'{{ShareLa::kText, {m.group(1)}, nullptr, 0, 0}}')
                continue
            m = re.match(r'^v(\d+)$', x)
            if m:
                items.append(f'{{ShareLa::kPayload, {m.group(1)}, nullptr, 0, 0}}')
                continue
            raise err(r.line, f'log argument "{x}" unknown')
        out.append((when, r.logmod, t, items))
    return out


def _sig(args):
    return ', '.join(f'{ct if k not in ("ptr", "val") else ("const " + ct + "*" if k == "ptr" else ct)} a{i}'
                     for i, (k, ct, _) in enumerate(args))


def _inc(ops, set_out, pure, ntf_out):
    o = ['// Generated by tools/gen/gen_api.py (stage share) from tables/datashare.tsv; do not edit.',
         '// Inside IMtDataShare: the setters and the pure getters, in the interface\'s',
         '// order, then the notification handlers.']
    setters = {r.op: args for r, args, _, _, _ in set_out}
    for op in ops:
        if op in setters:
            o.append(f'virtual uint32_t {op}({_sig(setters[op])});')
        else:
            o.append(getters_stage.pure_declaration(pure[op]))
    for r, d, k in ntf_out:
        if d is not None:
            o.append(f'uint32_t {r.op}(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);')
    return '\n'.join(o) + '\n'


def _log_rows(prefix, logs):
    o = []
    for i, (when, mod, text, items) in enumerate(logs):
        if items:
            o.append(f'constexpr ShareLogArg {prefix}A{i}[] = {{{", ".join(items)}}};')
    lines = [f'{{ShareLw::{w}, "{m}", {_cstr(t)}, {f"{prefix}A{i}" if it else "nullptr"}, {len(it)}}}'
             for i, (w, m, t, it) in enumerate(logs)]
    if lines:
        o.append(f'constexpr ShareLogLine {prefix}L[] = {{{", ".join(lines)}}};')
    return o


def set_tables(set_out, pre='kSet', table='kShareSetRows', owner=None):
    """The constexpr tables of set rows: per row its records, fields and
    log lines (prefix pre + row number), then the row table."""
    o = []
    for i, (r, args, fields, fail, logs) in enumerate(set_out):
        p = f'{pre}{i}'
        recs = [] if r.record == '-' else r.record.split(',')
        if recs:
            o.append(f'constexpr const char* {p}R[] = {{{", ".join(chr(34) + x + chr(34) for x in recs)}}};')
        if fields:
            o.append(f'constexpr ShareField {p}F[] = {{{", ".join(fields)}}};')
        o += _log_rows(p, logs)
    o.append(f'constexpr ShareSetRow {table}[] = {{')
    for i, (r, args, fields, fail, logs) in enumerate(set_out):
        p = f'{pre}{i}'
        recs = [] if r.record == '-' else r.record.split(',')
        conv = f'&apierased::{r.conv}' if r.conv != '-' else 'nullptr'
        tail = f', "{owner}"' if owner else ''
        o.append(f'    {{"{r.op}", "{r.command}", {p + "R" if recs else "nullptr"}, {len(recs)}, {conv}, '
                 f'{p + "F" if fields else "nullptr"}, {len(fields)}, {fail}, {p + "L" if logs else "nullptr"}, '
                 f'{len(logs)}{tail}}},')
    o.append('};')
    return o


def ntf_tables(ntf_out, pre='kNtf', table='kShareNtfRows'):
    """The constexpr tables of the table-driven ntf rows; (lines, {index in
    ntf_out: index in the row table})."""
    o = []
    idx = {}
    for i, (r, d, k) in enumerate(ntf_out):
        if d is None or d.get('hand'):
            continue
        p = f'{pre}{i}'
        idx[i] = len(idx)
        recs = d['recs'] + [''] * (d['nbodies'] - len(d['recs']))
        if recs:
            o.append(f'constexpr const char* {p}R[] = {{{", ".join(chr(34) + x + chr(34) for x in recs)}}};')
        if d['fields']:
            o.append(f'constexpr ShareField {p}F[] = {{{", ".join(d["fields"])}}};')
        o += _log_rows(p, d['logs'])
    o.append(f'constexpr ShareNtfRow {table}[] = {{')
    for i, (r, d, k) in enumerate(ntf_out):
        if d is None or d.get('hand'):
            continue
        p = f'{pre}{i}'
        conv = f'&apierased::{d["conv"]}' if d['conv'] else 'nullptr'
        alt = f'"{d["alt"]}"' if d.get('alt') else 'nullptr'
        altev = d['ev'][1] if len(d['ev']) == 2 else '0'
        tail = ''
        if 'cut' in d:
            conv2 = f'&apierased::{d["conv2"]}' if d['conv2'] else 'nullptr'
            tail = f', {conv2}, {d["convrec2"]}, {d["cut"]}'
        o.append(f'    {{"{r.notification}", {p + "R" if d["nbodies"] else "nullptr"}, {d["nbodies"]}, {conv}, '
                 f'{d["convrec"]}, {d["size"]}, SharePk::{d["payload"]}, {p + "F" if d["fields"] else "nullptr"}, '
                 f'{len(d["fields"])}, {d["ev"][0]}, {alt}, {altev}, {p + "L" if d["logs"] else "nullptr"}, '
                 f'{len(d["logs"])}{tail}}},')
    o.append('};')
    return o, idx


def _rows_cpp(set_out, ntf_out):
    o = ['// Generated by tools/gen/gen_api.py (stage share) from tables/datashare.tsv; do not edit.',
         '// The data share\'s row tables, its setters and notification handlers',
         '// (one line each) and the route table of RegMsgHandlers.',
         '#include "imtdatashare.h"', '#include "imtdatashare_rows.h"', '#include "mtapi/apiconv_erased.h"', '',
         'namespace {', '']
    o += set_tables(set_out)
    o.append('')
    lines, idx = ntf_tables(ntf_out)
    o += lines
    o.append('')
    o.append('}  // namespace')
    o.append('')
    for i, (r, args, fields, fail, logs) in enumerate(set_out):
        pas = ', '.join(f'a{j}' if k in BYPOINTER or k == 'ptr' else f'&a{j}' for j, (k, _, _) in enumerate(args))
        arr = f'const void* const args[] = {{{pas}}}; ' if args else 'const void* const* args = nullptr; '
        o.append(f'uint32_t IMtDataShare::{r.op}({_sig(args)}) {{ {arr}return ShareSetPost(*this, kShareSetRows[{i}], args); }}')
    for i, (r, d, k) in enumerate(ntf_out):
        if d is None:
            continue
        fn = 'ShareNtfAccount' if any('kB64' in f for f in d['fields']) else 'ShareNtfPost'
        o.append(f'uint32_t IMtDataShare::{r.op}(CMtMsg* msg, uint32_t, uint32_t) {{ return {fn}(*this, kShareNtfRows[{idx[i]}], msg); }}')
    o.append('')
    o.append('namespace {')
    o.append('constexpr TMtMsgRoute<IMtDataShare> kShareRoutes[] = {')
    for i, (r, d, k) in enumerate(ntf_out):
        h = r.op if d is not None else ntf_out[k - 1][0].op
        o.append(f'    {{"{r.notification}", &IMtDataShare::{h}}},')
    o.append('};')
    o.append('}  // namespace')
    o.append('')
    o.append('uint32_t IMtDataShare::RegMsgHandlers() {')
    o.append('  for (const auto& route : kShareRoutes) (void)RegMsgHandler(route.name, route.fn);  // always 1')
    o.append('  return 1;')
    o.append('}')
    return '\n'.join(o) + '\n'


def _cfgset_h(entries, extra, model):
    headers = sorted({model.structs[st].header for _, s in entries if s for _, _, st in s[1]
                      if st and st in model.structs})
    o = ['// Generated by tools/gen/gen_api.py (stage share) from tables/entries.tsv; do not edit.',
         '#pragma once',
         '// The configuration change entry functions: each posts one change of a',
         '// setting on the session and answers at once: 0 posted, 1 when the session',
         '// or its data share cannot be found or the value is refused, else the',
         '// post\'s error code. The new value is in force when its notification',
         '// reaches the observer.', '',
         '#include <cstdint>', ''] + [f'#include "{h}"' for h in headers] + ['', 'using BOOL32 = int32_t;', '']
    for name, members in sorted(extra.items()):
        o.append(f'struct {name} {{')
        for ct, m, dims in members:
            o.append(f'  {ct} {m}{f"[{dims}]" if dims else ""};')
        o.append('};')
    o += ['', 'extern "C" {']
    for name, s in entries:
        if s is None:
            o.append(f'uint32_t {name}(uint32_t dwSessionId);')
            continue
        sig = _sig(s[1])
        o.append(f'uint32_t {name}({sig + ", " if sig else ""}uint32_t dwSessionId);')
    o.append('}')
    return '\n'.join(o) + '\n'


def _cfgset_cpp(entries):
    o = ['// Generated by tools/gen/gen_api.py (stage share) from tables/entries.tsv; do not edit.',
         '#include "mtapi/mtapi_cfgset.h"', '#include "imtdatashare.h"', '#include "imtdatashare_entry.h"', '']
    for name, s in entries:
        if s is None:
            o.append(f'uint32_t {name}(uint32_t dwSessionId) {{ return ShareRef(dwSessionId) ? 0 : 1; }}')
            continue
        args = s[1]
        sig = _sig(args)
        call = ', '.join(f'a{j}' for j in range(len(args)))
        o.append(f'uint32_t {name}({sig + ", " if sig else ""}uint32_t dwSessionId) {{ ShareRef s(dwSessionId); '
                 f'return s ? s->{s[0].op}({call}) : 1; }}')
    return '\n'.join(o) + '\n'
