#!/usr/bin/env python3
"""Generates the desktop adapters' event maps and request forwarders (app/ctrl).

    gen_ctrl.py --tables app/ctrl/tables --structs components/mtapi/tables/structs.tsv
                --include-dir DIR [--include-dir DIR ...] --out-dir <dir>

Inputs:
  - the adapters' tables in --tables, read in file-name order:
      events_*.tsv   one row per event registration, in registration order
      forward_*.tsv  one row per request member
      keys_*.tsv     the keys that are no struct of structs.tsv (records of the
                     API's hand-written headers, the adapters' own keys)
      encodings_*.tsv  type encodings given as texts: what TypeEncoding answers
                     for those keys, checked against their records' layouts
  - the API structs (components/mtapi/tables/structs.tsv): every record key's
    struct, its size and its type encoding;
  - the client API's public headers under each --include-dir (the generated
    entry and configuration headers too): every entry function a forwarder
    calls, with its parameters.

Columns are separated by tabs; '#' starts a comment line; '-' is an empty cell.

events_*.tsv:  event  adapter  variant  payload  queue
  event    the decimal event number
  adapter  the class (CConfCtrl)
  variant  post (the standard form) | none (posted without user information)
           | drop (taken, nothing posted) | hand:<Method> (a member
           uint32_t <Method>(const MtApiEvent&) written by hand; declared here)
           | trace:<Method> (a post row, same payload and queue, whose handler
           first prints "<Adapter>::<Method>" without a line end through the
           adapters' print path (CtrlPrint, the test hook sees it), then posts
           as a post row does)
  payload  '-' or the dictionary's entries in order, comma-separated, each
           <key>[@2][:<read>]: key a struct of structs.tsv, a key of
           keys_*.tsv or a scalar key (BOOL32 int u32 uint32_t uint64_t u64
           u16 s8; an enumeration Em<Name>_Api is a signed 32-bit scalar,
           encoding "i"); @2 from the second data pointer; read 16 (16 bits widened
           to the key's width), addr (the pointer's value as 64 bits) or zero
           (always 0). A key that repeats in a row is posted as "<key>#2"
           (then "#3", ...), so that every value arrives.
  queue    concurrent | serial | serial:<member> | serial-new
           | confctrl-concurrent | sync ('-' for drop and hand rows)

forward_*.tsv: adapter  operation  entry  session  fixed  body
  operation  the member's name; entry the ZrtMt_ function it calls; the
             member's parameters are the entry's, minus the session id, minus
             the fixed ones
  session    1 (the member passes session 1) | caller (the member takes
             uint32_t dwSessionId last and passes it on)
  fixed      '-' or a<N>=<value>, comma-separated (parameter N of the entry,
             0-based, is the value, not the caller's)
  body       gen (a one-line forwarder) | hand (declared, written by hand)
             | own (declared and written by hand: the member's signature is not
             the entry's; only the entry is checked)

keys_*.tsv:    key  tag  members
  key      the dictionary key
  tag      the struct tag its encoding names ('-': the key itself); bare: no
           struct, the one member's own encoding (a text boxed as its bytes,
           char[50] reads "[50c]")
  members  the member types in order, comma-separated, in structs.tsv's type
           notation (uint32, char[65], MtcBaseInfo_Api, TMtId_Api[4], ...)

encodings_*.tsv:  key  encoding
  key       a struct of structs.tsv or a key of keys_*.tsv (no scalar, no
            bare key), at most once in all the tables
  encoding  the text the key's values carry ("{tagTFoo_Api=I[65c]}"): fields
            c C s S i I q Q f d, arrays [<n><type>], records {<tag>=...}, with
            the platform's natural alignment. Its size, alignment and fields
            (tags aside) must be the record's, else the run stops; the row's
            record and the rows that post it carry the text, the records that
            nest it keep their computed encodings.

Outputs (under --out-dir): per adapter include/mtc/ctrl/gen/<name>_types.h
(the API types its members name, declared), include/mtc/ctrl/gen/<name>.inc
(included inside the class body: the forwarders, the hand handlers, the table
hooks) and ctrl_<name>.cpp (the event rows, the constructor's
RegisterTableHandlers, the generated forwarders); ctrl_encodings.cpp with
mtc::ctrl::TypeEncoding and TypeSize. A bad row stops the run with
"file:line: message" (exit 1). Each output is written only when its text
changed.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_messages import write_if_changed  # noqa: E402  writes an output only when its text changed

# The adapters, in the owner's list order (the owner itself first).
ADAPTERS = ["CMtEntityCtrl", "CAudioCtrl", "CCallHistoryCtrl", "CCallInfoCtrl", "CConfCtrl", "CConfigCtrl", "CImCtrl",
            "CLoginCtrl", "CMeetingCtrl", "CMonitorCtrl", "CRmtContactCtrl", "CServiceCfgCtrl", "CCommonCtrl",
            "CCameraCtrl", "CDcsCtrl", "COrganizationCtrl"]

# The scalar keys: encoding and width.
SCALARS = {"BOOL32": ("i", 4), "int": ("i", 4), "u32": ("I", 4), "uint32_t": ("I", 4), "uint64_t": ("Q", 8),
           "u64": ("Q", 8), "u16": ("S", 2), "s8": ("c", 1)}

# structs.tsv's primitive member types: encoding, size (= alignment).
PRIMITIVES = {"uint32": ("I", 4), "int32": ("i", 4), "uint16": ("S", 2), "int16": ("s", 2), "uint8": ("C", 1),
              "int8": ("c", 1), "int64": ("q", 8), "uint64": ("Q", 8), "BOOL32": ("i", 4), "char": ("c", 1),
              "float": ("f", 4), "double": ("d", 8)}

QUEUES = {"concurrent": "kConcurrent", "serial": "kSerial", "serial-new": "kSerialNew",
          "confctrl-concurrent": "kConfCtrlConcurrent", "sync": "kSync"}
READS = {"": "kReadCopy", "16": "kRead16", "addr": "kReadAddr", "zero": "kReadZero"}

GEN_NOTE = "// Generated by tools/gen/gen_ctrl.py from app/ctrl/tables. Do not edit."
TYPE_RE = re.compile(r"^(\w+)((?:\[\d+\])*)$")
IDENT = re.compile(r"^[A-Za-z_]\w*$")
ENUM_KEY = re.compile(r"^Em\w*_Api$")


class GenError(Exception):
    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))


def file_name(adapter):
    """CConfCtrl -> confctrl."""
    return adapter[1:].lower()


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            rows.append(("%s:%d" % (path, number), [c.strip() for c in line.split("\t") if c.strip() != ""]))
    return rows


def parse_type(ctype):
    m = TYPE_RE.match(ctype)
    if not m:
        return None, None
    return m.group(1), [int(d) for d in re.findall(r"\d+", m.group(2))]


# ---- records: structs.tsv and keys_*.tsv ------------------------------------------------

class Record:
    def __init__(self, where, name, tag, members):
        self.where, self.name, self.tag, self.members = where, name, tag, members  # members: [(base, dims)]
        self.bare = False  # encoded as its one member, without the struct
        self.size = self.align = None
        self.encoding = None


class Records:
    def __init__(self):
        self.records = {}

    def load_structs(self, path):
        current = None
        for where, cols in read_tsv(path):
            if cols[0].startswith("@"):
                name = cols[0][1:]
                tag = cols[4] if len(cols) > 4 and cols[4] != "-" else "tag" + name
                current = Record(where, name, tag, [])
                self.records[name] = current
            elif current is not None and cols[0] == current.name and len(cols) >= 3:
                base, dims = parse_type(cols[2])
                if base is None:
                    raise GenError(where, "%s: malformed type %r" % (current.name, cols[2]))
                current.members.append((base, dims))

    def load_keys(self, path):
        for where, cols in read_tsv(path):
            if len(cols) != 3:
                raise GenError(where, "a key row needs: key, tag, members")
            key, tag, members = cols
            if key in self.records or key in SCALARS:
                raise GenError(where, "key %s is given twice" % key)
            parsed = []
            for t in members.split(","):
                base, dims = parse_type(t.strip())
                if base is None:
                    raise GenError(where, "%s: malformed type %r" % (key, t))
                parsed.append((base, dims))
            if tag == "bare":
                if len(parsed) != 1:
                    raise GenError(where, "the bare key %s needs exactly one member" % key)
                rec = Record(where, key, None, parsed)
                rec.bare = True
            else:
                rec = Record(where, key, key if tag == "-" else tag, parsed)
            self.records[key] = rec

    def resolve(self):
        for r in self.records.values():
            self._layout(r, [])

    def _layout(self, r, trail):
        if r.encoding is not None:
            return
        if r.name in trail:
            raise GenError(r.where, "record %s contains itself" % r.name)
        off, align, enc = 0, 1, []
        for base, dims in r.members:
            if base in PRIMITIVES:
                e, size = PRIMITIVES[base]
                al = size
            elif base in self.records:
                inner = self.records[base]
                self._layout(inner, trail + [r.name])
                e, size, al = inner.encoding, inner.size, inner.align
            else:
                raise GenError(r.where, "%s: member type %s is no struct of structs.tsv" % (r.name, base))
            n = 1
            for d in reversed(dims):
                e = "[%d%s]" % (d, e)
                n *= d
            off = (off + al - 1) // al * al + size * n
            align = max(align, al)
            enc.append(e)
        r.size = (off + align - 1) // align * align if off else 0
        r.align = align
        r.encoding = enc[0] if r.bare else "{%s=%s}" % (r.tag, "".join(enc))


# ---- encodings given as texts: encodings_*.tsv -----------------------------------------

# A field letter of an encoding text: size (= alignment).
LETTERS = {"c": 1, "C": 1, "s": 2, "S": 2, "i": 4, "I": 4, "q": 8, "Q": 8, "f": 4, "d": 8}


def encoding_layout(text):
    """(size, alignment, fields) of an encoding text, fields being the text
    without its records' tags; raises ValueError on a malformed text."""
    pos = 0

    def item():
        nonlocal pos
        if pos >= len(text):
            raise ValueError("the text ends inside a record or an array")
        ch = text[pos]
        if ch in LETTERS:
            pos += 1
            return LETTERS[ch], LETTERS[ch], ch
        if ch == "[":
            m = re.match(r"\[(\d+)", text[pos:])
            if not m or int(m.group(1)) == 0:
                raise ValueError("an array without its count at %d" % pos)
            pos += len(m.group(0))
            size, align, flat = item()
            if pos >= len(text) or text[pos] != "]":
                raise ValueError("an array not closed at %d" % pos)
            pos += 1
            n = int(m.group(1))
            return size * n, align, "[%d%s]" % (n, flat)
        if ch == "{":
            m = re.match(r"\{([A-Za-z_]\w*)=", text[pos:])
            if not m:
                raise ValueError("a record without its tag at %d" % pos)
            pos += len(m.group(0))
            off, align, flats = 0, 1, []
            while pos < len(text) and text[pos] != "}":
                size, al, flat = item()
                off = (off + al - 1) // al * al + size
                align = max(align, al)
                flats.append(flat)
            if pos >= len(text):
                raise ValueError("a record not closed")
            pos += 1
            return (off + align - 1) // align * align, align, "{%s}" % "".join(flats)
        raise ValueError("unknown field %r at %d" % (ch, pos))

    size, align, flat = item()
    if pos != len(text):
        raise ValueError("text after the record at %d" % pos)
    return size, align, flat


def load_encodings(path, records, given):
    for where, cols in read_tsv(path):
        if len(cols) != 2:
            raise GenError(where, "an encoding row needs: key, encoding")
        key, text = cols
        if key in given:
            raise GenError(where, "the encoding of %s is given twice (first at %s)" % (key, given[key]))
        rec = records.records.get(key)
        if rec is None:
            raise GenError(where, "%s is no struct of structs.tsv and no key of keys_*.tsv" % key)
        if rec.bare:
            raise GenError(where, "%s is a bare key: its encoding is its member's" % key)
        try:
            size, align, flat = encoding_layout(text)
        except ValueError as e:
            raise GenError(where, "%s: malformed encoding: %s" % (key, e))
        want_size, want_align, want_flat = encoding_layout(rec.encoding)
        if (size, align) != (want_size, want_align):
            raise GenError(where, "%s: the encoding has %d bytes, alignment %d; the record %d bytes, alignment %d"
                           % (key, size, align, want_size, want_align))
        if flat != want_flat:
            raise GenError(where, "%s: the encoding's fields differ from the record's %s" % (key, rec.encoding))
        given[key] = where
        rec.encoding = text


# ---- the API's entry functions -------------------------------------------------------------

class Entry:
    def __init__(self, name, ret, params, header):
        # params: [(declaration as written, e.g. "const char (*a0)[64]", its name)]
        self.name, self.ret, self.params, self.header = name, ret, params, header


# A declaration or an inline definition of an entry function (its arguments
# may hold a pointer to an array: "const char (*a0)[64]").
DECL_RE = re.compile(r"(?:^|(?<=[;{}]))\s*(?:inline\s+|static\s+)*((?:const\s+)?[A-Za-z_]\w*(?:\s*\*)*)\s+"
                     r"(ZrtMt_\w+)\s*\(((?:[^()]|\(\s*\*\s*\w+\s*\))*)\)\s*[;{]")
NAMED_RE = re.compile(r"^(.*?[\s\*&])([A-Za-z_]\w*)((?:\[\d+\])*)$")
ARRAY_PTR_RE = re.compile(r"\(\s*\*\s*([A-Za-z_]\w*)\s*\)")
NOT_TYPES = {"return", "else", "case", "goto", "delete", "throw"}
TYPE_WORDS = {"const", "unsigned", "signed", "struct", "volatile"}


def parse_param(text, index):
    """(declaration, name) of one parameter; a name is made up when it has none."""
    text = " ".join(text.split())
    m = ARRAY_PTR_RE.search(text)
    if m:
        return text, m.group(1)
    m = NAMED_RE.match(text)
    if m and m.group(1).strip() and m.group(2) not in TYPE_WORDS and not re.fullmatch(
            r"(?:const\s+)?(?:unsigned\s+|signed\s+)?", m.group(1).strip() + " "):
        decl = "%s %s%s" % (" ".join(m.group(1).replace("*", " * ").split()).replace(" *", "*"), m.group(2), m.group(3))
        return decl, m.group(2)
    name = "a%d" % index
    return "%s %s" % (" ".join(text.replace("*", " * ").split()).replace(" *", "*"), name), name


def scan_entries(include_dirs):
    entries = {}
    for inc in include_dirs:
        for root, _dirs, files in os.walk(inc):
            for fn in sorted(files):
                if not fn.endswith(".h"):
                    continue
                path = os.path.join(root, fn)
                rel = os.path.relpath(path, inc).replace(os.sep, "/")
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                text = re.sub(r"//[^\n]*", "", text)
                text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
                text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
                text = re.sub(r"\bextern\s+\"C\"\s*", "", text)
                text = re.sub(r"\[\[\w+\]\]", "", text)
                for m in DECL_RE.finditer(text):
                    ret, name, args = " ".join(m.group(1).split()), m.group(2), " ".join(m.group(3).split())
                    if ret in NOT_TYPES:
                        continue
                    params = []
                    if args and args != "void":
                        for i, a in enumerate(split_args(args)):
                            params.append(parse_param(a, i))
                    if name not in entries:
                        entries[name] = Entry(name, ret, params, rel)
    return entries


def split_args(args):
    out, depth, cur = [], 0, ""
    for ch in args:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def api_types(ptype):
    """The API type names a parameter type names (TMtId_Api of const TMtId_Api*)."""
    return [w for w in re.findall(r"[A-Za-z_]\w*", ptype) if w.endswith("_Api") or w.startswith("Em")]


# ---- the tables ----------------------------------------------------------------------------

class EventRow:
    def __init__(self, where, event, adapter, variant, hand, items, queue, serial):
        self.where, self.event, self.adapter, self.variant, self.hand = where, event, adapter, variant, hand
        self.items, self.queue, self.serial = items, queue, serial  # items: [(key text, record key, second, read)]
        self.trace = None  # trace rows: the method name printed first


class ForwardRow:
    def __init__(self, where, adapter, operation, entry, session, fixed, body):
        self.where, self.adapter, self.operation, self.entry = where, adapter, operation, entry
        self.session, self.fixed, self.body = session, fixed, body


def named_column(where, text, word, what):
    """A column that may name a member after its word ("hand:OnThing"):
    (word, name) for "<word>:<name>", else (text, None)."""
    if not text.startswith(word + ":"):
        return text, None
    name = text[len(word) + 1:]
    if not IDENT.match(name):
        raise GenError(where, "malformed %s %r" % (what, name))
    return word, name


def read_events(path, records):
    rows = []
    for where, cols in read_tsv(path):
        if len(cols) != 5:
            raise GenError(where, "an event row needs: event, adapter, variant, payload, queue")
        event, adapter, variant, payload, queue = cols
        if not event.isdigit() or int(event) > 0xFFFFFFFF:
            raise GenError(where, "event %r is no decimal number" % event)
        if adapter not in ADAPTERS:
            raise GenError(where, "unknown adapter %s" % adapter)
        variant, hand = named_column(where, variant, "hand", "handler name")
        trace = None
        if hand is None:
            variant, trace = named_column(where, variant, "trace", "trace name")
        if hand is None and trace is None and variant not in ("post", "none", "drop"):
            raise GenError(where, "unknown variant %r (post, none, drop, hand:<Method>, trace:<Method>)" % variant)
        items, seen = [], {}
        if payload != "-":
            if variant in ("none", "drop"):
                raise GenError(where, "a %s row has no payload" % variant)
            for item in payload.split(","):
                item = item.strip()
                m = re.match(r"^([A-Za-z_]\w*)(@2)?(?::(\w+))?$", item)
                if not m:
                    raise GenError(where, "malformed payload entry %r" % item)
                key, second, read = m.group(1), bool(m.group(2)), m.group(3) or ""
                if key not in SCALARS and key not in records.records and ENUM_KEY.match(key):
                    SCALARS[key] = ("i", 4)  # an enumeration's value: a signed 32-bit scalar
                if key not in SCALARS and key not in records.records:
                    raise GenError(where, "unknown key %s (no struct of structs.tsv, no key of keys_*.tsv, no scalar)"
                                   % key)
                if read not in READS:
                    raise GenError(where, "unknown read %r of %s (16, addr, zero)" % (read, key))
                if read and key not in SCALARS:
                    raise GenError(where, "read %s applies to scalar keys only, not %s" % (read, key))
                if read == "16" and SCALARS[key][1] < 2:
                    raise GenError(where, "read 16 into %s, which is narrower" % key)
                seen[key] = seen.get(key, 0) + 1
                text = key if seen[key] == 1 else "%s#%d" % (key, seen[key])
                items.append((text, key, second, read))
        elif variant in ("post", "trace"):
            raise GenError(where, "a %s row needs a payload (use none for an event without one)" % variant)
        serial = None
        if variant in ("post", "none", "trace"):
            q, serial = named_column(where, queue, "serial", "queue member")
            if q == "serial" and serial is None:
                serial = "m_serialQueue"
            if q not in QUEUES:
                raise GenError(where, "unknown queue %r" % queue)
            queue = q
        elif queue != "-":
            raise GenError(where, "a %s row takes no queue ('-')" % variant)
        row = EventRow(where, int(event), adapter, variant, hand, items, queue, serial)
        row.trace = trace
        rows.append(row)
    return rows


def read_forwards(path, entries):
    rows = []
    for where, cols in read_tsv(path):
        if len(cols) != 6:
            raise GenError(where, "a forward row needs: adapter, operation, entry, session, fixed, body")
        adapter, operation, entry, session, fixed, body = cols
        if adapter not in ADAPTERS:
            raise GenError(where, "unknown adapter %s" % adapter)
        if not IDENT.match(operation):
            raise GenError(where, "malformed operation %r" % operation)
        if entry not in entries:
            raise GenError(where, "%s::%s: entry function %s is in none of the API's public headers"
                           % (adapter, operation, entry))
        e = entries[entry]
        if session not in ("1", "caller"):
            raise GenError(where, "session %r is neither 1 nor caller" % session)
        if not e.params or not re.match(r"^uint32_t \w+$", e.params[-1][0]):
            raise GenError(where, "%s takes no session id last" % entry)
        fixes = {}
        if fixed != "-":
            for f in fixed.split(","):
                m = re.match(r"^a(\d+)=(.+)$", f.strip())
                if not m:
                    raise GenError(where, "malformed fixed argument %r (a<N>=<value>)" % f)
                n = int(m.group(1))
                if n >= len(e.params) - 1:
                    raise GenError(where, "%s has no parameter a%d before the session id" % (entry, n))
                fixes[n] = m.group(2).strip()
        if body not in ("gen", "hand", "own"):
            raise GenError(where, "body %r is none of gen, hand, own" % body)
        rows.append(ForwardRow(where, adapter, operation, e, session, fixes, body))
    return rows


# ---- outputs -------------------------------------------------------------------------------

def member_params(row):
    e = row.entry
    params = [(d, n) for i, (d, n) in enumerate(e.params[:-1]) if i not in row.fixed]
    if row.session == "caller":
        params.append(("uint32_t dwSessionId", "dwSessionId"))
    return params


def decl_params(params):
    return ", ".join(d for d, _n in params)


def types_header(adapter, forwards, records):
    names = set()
    for r in forwards:
        for t, _ in member_params(r):
            names.update(api_types(t))
    out = [GEN_NOTE, "#pragma once", "// The API types that the members of %s name (declared only)." % adapter, "",
           "#include <cstdint>", "", "#ifndef MTAPI_BOOL32_DEFINED", "#define MTAPI_BOOL32_DEFINED",
           "using BOOL32 = int32_t;", "#endif", ""]
    for n in sorted(names):
        if n.startswith("Em"):
            continue
        rec = records.records.get(n)
        if rec is not None and rec.tag != "tag" + n and rec.tag is not None and n != rec.tag:
            out.append("typedef struct %s %s;" % (rec.tag, n))
        else:
            out.append("struct %s;" % n)
    return "\n".join(out) + "\n"


def members_inc(adapter, events, forwards):
    out = [GEN_NOTE, "// Included inside the class body of %s." % adapter, " public:"]
    for r in forwards:
        if r.body == "own":
            continue
        out.append("  uint32_t %s(%s);" % (r.operation, decl_params(member_params(r))))
    out.append("")
    out.append(" protected:")
    out.append("  // Installs the table's rows (the constructor calls it).")
    out.append("  void RegisterTableHandlers();")
    hands = []
    for r in events:
        if r.variant == "hand" and r.hand not in hands:
            hands.append(r.hand)
    for h in hands:
        out.append("  uint32_t %s(const MtApiEvent& ev);" % h)
    serials = serial_members(events)
    if serials:
        out.append("  std::shared_ptr<mtc::platform::DispatchQueue> TableSerialQueue(uint8_t index) const override;")
    return "\n".join(out) + "\n"


def serial_members(events):
    out = []
    for r in events:
        if r.serial and r.serial not in out:
            out.append(r.serial)
    return out


def c_str(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def source_text(adapter, events, forwards, records):
    name = file_name(adapter)
    out = [GEN_NOTE, '#include "mtc/ctrl/%s.h"' % name, ""]
    if any(r.variant == "trace" for r in events):
        out[-1:-1] = ["", '#include "ctrlprint.h"']
    headers = sorted({r.entry.header for r in forwards if r.body == "gen"})
    for h in headers:
        out.append('#include "%s"' % h)
    if headers:
        out.append("")
    table_rows = [r for r in events if r.variant != "hand"]
    serials = serial_members(events)
    if table_rows:
        out.append("namespace {")
        out.append("using namespace mtc::ctrl;")
        for i, r in enumerate(table_rows):
            if r.items:
                out.append("const EventItem kItems%d[] = {" % i)
                for text, key, second, read in r.items:
                    if key in SCALARS:
                        enc, size = SCALARS[key]
                    else:
                        enc, size = records.records[key].encoding, records.records[key].size
                    out.append("    {%s, %s, %d, %s, %s}," % (c_str(text), c_str(enc), size,
                                                             "true" if second else "false", READS[read]))
                out.append("};")
        out.append("const EventRow kRows[] = {")
        for i, r in enumerate(table_rows):
            variant = {"post": "kPost", "trace": "kPost", "none": "kNone", "drop": "kDrop"}[r.variant]
            queue = "QueueKind::" + (QUEUES[r.queue] if r.queue in QUEUES else "kSync")
            serial = serials.index(r.serial) if r.serial else 0
            items = ("kItems%d" % i) if r.items else "nullptr"
            out.append("    {%d, EventVariant::%s, %s, %d, %s, %d}," % (r.event, variant, queue, serial, items,
                                                                        len(r.items)))
        out.append("};")
        out.append("}  // namespace")
        out.append("")
    out.append("void %s::RegisterTableHandlers() {" % adapter)
    ti = 0
    for r in events:
        if r.variant == "hand":
            out.append("  AddMsgHandler(%d, BindHandler(this, &%s::%s));" % (r.event, adapter, r.hand))
        elif r.variant == "trace":
            out.append("  AddMsgHandler(%d, [this](const MtApiEvent& ev) {" % r.event)
            out.append("    mtc::ctrl::CtrlPrint(\"%%s\", %s);" % c_str("%s::%s" % (adapter, r.trace)))
            out.append("    return PostRow(ev, kRows[%d]);" % ti)
            out.append("  });")
            ti += 1
        else:
            out.append("  AddTableRow(kRows[%d]);" % ti)
            ti += 1
    out.append("}")
    out.append("")
    if serials:
        out.append("std::shared_ptr<mtc::platform::DispatchQueue> %s::TableSerialQueue(uint8_t index) const {"
                   % adapter)
        out.append("  switch (index) {")
        for i, s in enumerate(serials):
            out.append("    case %d:" % i)
            out.append("      return %s;" % s)
        out.append("    default:")
        out.append("      return nullptr;")
        out.append("  }")
        out.append("}")
        out.append("")
    for r in forwards:
        if r.body != "gen":
            continue
        args = []
        for i, (_t, n) in enumerate(r.entry.params[:-1]):
            args.append(r.fixed[i] if i in r.fixed else n)
        args.append("1" if r.session == "1" else "dwSessionId")
        out.append("uint32_t %s::%s(%s) { return %s(%s); }" % (adapter, r.operation,
                                                               decl_params(member_params(r)), r.entry.name,
                                                               ", ".join(args)))
    while out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


def encodings_text(records):
    out = [GEN_NOTE, "// The type encoding and size of every record key and scalar key.", "",
           '#include "mtc/ctrl/mtapimsghandler.h"', "", "#include <algorithm>", "#include <cstring>", "",
           "namespace mtc::ctrl {", "", "namespace {", "struct KeyEncoding {", "  const char* key;",
           "  const char* encoding;", "  uint32_t size;", "};", "// Sorted by key (strcmp).",
           "const KeyEncoding kKeys[] = {"]
    keys = {k: (records.records[k].encoding, records.records[k].size) for k in records.records}
    for k, (enc, size) in SCALARS.items():
        keys[k] = (enc, size)
    for k in sorted(keys, key=lambda s: s.encode()):
        out.append("    {%s, %s, %d}," % (c_str(k), c_str(keys[k][0]), keys[k][1]))
    out += ["};", "", "const KeyEncoding* Find(const char* key) {", "  if (key == nullptr) return nullptr;",
            "  const auto* end = kKeys + sizeof kKeys / sizeof kKeys[0];",
            "  const auto* it = std::lower_bound(kKeys, end, key, [](const KeyEncoding& k, const char* name) {",
            "    return std::strcmp(k.key, name) < 0;", "  });",
            "  return it != end && std::strcmp(it->key, key) == 0 ? it : nullptr;", "}", "}  // namespace", "",
            "const char* TypeEncoding(const char* key) {", "  const KeyEncoding* k = Find(key);",
            "  return k != nullptr ? k->encoding : nullptr;", "}", "",
            "uint32_t TypeSize(const char* key) {", "  const KeyEncoding* k = Find(key);",
            "  return k != nullptr ? k->size : 0;", "}", "", "}  // namespace mtc::ctrl"]
    return "\n".join(out) + "\n"


def generate(args):
    records = Records()
    records.load_structs(args.structs)
    tables = sorted(os.listdir(args.tables))
    for fn in tables:
        if fn.startswith("keys_") and fn.endswith(".tsv"):
            records.load_keys(os.path.join(args.tables, fn))
    records.resolve()
    given = {}
    for fn in tables:
        if fn.startswith("encodings_") and fn.endswith(".tsv"):
            load_encodings(os.path.join(args.tables, fn), records, given)
    entries = scan_entries(args.include_dir)
    events, forwards = [], []
    for fn in tables:
        path = os.path.join(args.tables, fn)
        if fn.startswith("events_") and fn.endswith(".tsv"):
            events += read_events(path, records)
        elif fn.startswith("forward_") and fn.endswith(".tsv"):
            forwards += read_forwards(path, entries)
    seen = {}
    for r in forwards:
        k = (r.adapter, r.operation)
        if k in seen:
            raise GenError(r.where, "%s::%s is given twice (first at %s)" % (r.adapter, r.operation, seen[k]))
        seen[k] = r.where
    outputs = {}
    for a in ADAPTERS:
        ev = [r for r in events if r.adapter == a]
        fw = [r for r in forwards if r.adapter == a]
        n = file_name(a)
        outputs["include/mtc/ctrl/gen/%s_types.h" % n] = types_header(a, fw, records)
        outputs["include/mtc/ctrl/gen/%s.inc" % n] = members_inc(a, ev, fw)
        outputs["ctrl_%s.cpp" % n] = source_text(a, ev, fw, records)
    outputs["ctrl_encodings.cpp"] = encodings_text(records)
    for rel, text in outputs.items():
        write_if_changed(os.path.join(args.out_dir, rel), text)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tables", required=True)
    p.add_argument("--structs", required=True)
    p.add_argument("--include-dir", action="append", default=[])
    p.add_argument("--out-dir", required=True)
    args = p.parse_args()
    try:
        generate(args)
    except GenError as e:
        print(str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
