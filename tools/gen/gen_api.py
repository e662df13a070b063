#!/usr/bin/env python3
"""Generates the client API's code from its tables, one stage at a time.

    gen_api.py --proto-dir components/mtpbstruct/proto --messages tables/messages.tsv
               --tables components/mtapi/tables --out-dir <dir> --stage <S>

The model is loaded once (the schema, the message table, the API structs of
structs.tsv with their converters) and handed to the stage. Stage "convert"
is this file's own: the API structs and their converters. Any other stage S
is the module gen_api_S.py beside this file, whose generate(model) returns
{output path relative to the out dir: text}. Each output is written only when
its text changed. A bad line stops the run with "file:line: message" (exit 1).

What the model offers a stage (read only):
  model.tables_dir                 the --tables directory
  model.package                    the --package name ("" for the base package)
  model.read_tsv(file_name)        [(line_no, block, cols)]: tab-separated
                                   columns; comment and blank lines skipped;
                                   block = text of the last "# ---- <block>"
                                   line above the row ("" before any)
  model.GenError(where, message)   the exception that stops the run; where is
                                   "file:line"
  model.messages                   {bus name: ["mt.TU32", ...]} (messages.tsv)
  model.message(where, name)       its body records; GenError at where when
                                   the message table lacks the name
  model.where(file_name, line)     "file:line" of a row of a table
  model.records                    {"mt.TNetAddr": {field name: Field}};
                                   Field(name, type, label, number), type as
                                   written in the .proto ("uint32", "string",
                                   "TNetAddr", "EmIpAddrType"), label
                                   "optional" / "required" / "repeated"
  model.record_files               {"mt.TNetAddr": "structcommon"} (the schema
                                   file, without ".proto", that defines it)
  model.enums                      {"mt.EmIpAddrType": {value name: number}}
  model.structs                    {API struct name: Struct}; Struct has
                                   .name, .size (bytes, computed), .header
                                   ("mtapi/apistruct_structcfg.h"), .record
                                   ("mt.TNetAddr" or None), .family
                                   ("structcfg"), .members [Member], .empty
                                   [(member, number)] (its non-zero empty form)
                                   Member: .name, .ctype ("char[129]"), .base
                                   ("char"), .dims ([129]), .field (or None),
                                   .kind ("text"), .args (["129"]), .way
                                   ("both" / "in" / "out")
  model.converters                 {converter name: Conv}; Conv has .name,
                                   .direction ("pb2api" / "api2pb"), .record
                                   ("mt.TNetAddr"), .struct ("TNetAddr_Api"),
                                   .custom (True: written by hand)
  model.resolve_type(scope, type)  full record or enumeration name of a field
                                   type written in scope ("mt.TNetAddr"), or
                                   None for a scalar
Generated C++ (stage convert): mtapi/apistruct_<schema file>.h (the plain
structs and the typed converters over forward-declared mt:: records),
mtapi/mtapi_structs.h (every family), mtapi/apiconv_erased.h with
apierased::<converter>(const void* src, void* dst) for every converter (type
apierased::ConvFn; light: includes nothing), mtapi/apiconv_pairs.h (every
record-to-struct / struct-to-record pair, and every converter on its own, for
tests), the private
apiconv_custom.h (the hand-written members, apiconvert/custom_*.cpp), and the
sources apiconv_<schema file>.cpp (one per schema file, including only its
own .pb.h; apiconv_<schema file>_1..N.cpp for a family split by --split
<schema file>=N) and apiconv_erased.cpp. Outputs go under --out-dir, public headers
under its include/.
"""

import argparse
import collections
import importlib.util
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_messages  # noqa: E402  the message table's reader and the writer of outputs


class GenError(Exception):
    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))
        self.where = where
        self.message = message


Field = collections.namedtuple("Field", "name type label number")

SCALARS = {"double", "float", "int32", "int64", "uint32", "uint64", "sint32", "sint64", "fixed32",
           "fixed64", "sfixed32", "sfixed64", "bool", "string", "bytes"}
INTEGER_FIELDS = {"int32", "int64", "uint32", "uint64", "sint32", "sint64", "fixed32", "fixed64",
                  "sfixed32", "sfixed64"}
UNSIGNED_FIELDS = {"uint32", "uint64", "fixed32", "fixed64"}
CPP_FIELD = {"int32": "int32_t", "int64": "int64_t", "uint32": "uint32_t", "uint64": "uint64_t",
             "sint32": "int32_t", "sint64": "int64_t", "fixed32": "uint32_t", "fixed64": "uint64_t",
             "sfixed32": "int32_t", "sfixed64": "int64_t", "bool": "bool", "float": "float",
             "double": "double"}


# ---- schema ----------------------------------------------------------------------

def strip_proto(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r'"(?:[^"\\]|\\.)*"', '""', text)


FIELD_RE = re.compile(r"^\s*(optional|required|repeated)\s+([\w.]+)\s+(\w+)\s*=\s*(\d+)")


def load_schema(proto_dir):
    """records {full name: {field: Field}}, record_files, enums {full name: {value: number}}."""
    records, record_files, enums = {}, {}, {}
    imports = {}
    for fn in sorted(os.listdir(proto_dir)):
        if not fn.endswith(".proto"):
            continue
        with open(os.path.join(proto_dir, fn), encoding="utf-8") as f:
            raw = f.read()
        imports[fn[:-len(".proto")]] = [i[:-len(".proto")] for i in re.findall(r'^\s*import\s+"([\w.]+)"', raw, re.M)]
        text = strip_proto(raw)
        m = re.search(r"^\s*package\s+([\w.]+)\s*;", text, re.M)
        scope = [m.group(1)] if m else []
        stack = []  # per open brace: "message", "enum" or ""
        for tok in re.finditer(r"\b(message|enum)\s+(\w+)\s*\{|\{|\}|[^{};]+;", text):
            if tok.group(1):
                scope.append(tok.group(2))
                full = ".".join(scope)
                if tok.group(1) == "message":
                    records[full] = {}
                    record_files[full] = fn[:-len(".proto")]
                else:
                    enums[full] = {}
                stack.append(tok.group(1))
            elif tok.group(0) == "{":
                stack.append("")
            elif tok.group(0) == "}":
                if stack and stack.pop():
                    scope.pop()
            elif stack and stack[-1] == "message":
                fm = FIELD_RE.match(tok.group(0))
                if fm:
                    records[".".join(scope)][fm.group(3)] = Field(fm.group(3), fm.group(2), fm.group(1),
                                                                  int(fm.group(4)))
            elif stack and stack[-1] == "enum":
                em = re.match(r"^\s*(\w+)\s*=\s*(-?\w+)", tok.group(0))
                if em and em.group(1) not in ("option", "reserved"):
                    enums[".".join(scope)][em.group(1)] = int(em.group(2), 0)
    load_schema.imports = imports
    return records, record_files, enums


# ---- model -----------------------------------------------------------------------

class Member:
    def __init__(self, where, name, ctype, field, kind, args, way):
        self.where, self.name, self.ctype, self.field = where, name, ctype, field
        self.kind, self.args, self.way = kind, args, way
        self.base, self.dims = parse_type(ctype)


class Struct:
    def __init__(self, where, name, record, size, tag):
        self.where, self.name, self.record, self.quoted_size, self.tag = where, name, record, size, tag
        self.members = []
        self.size = None
        self.align = None
        self.family = None
        self.header = None


class Conv:
    def __init__(self, where, name, struct, record, direction, flags):
        self.where, self.name, self.struct, self.record = where, name, struct, record
        self.direction = direction
        self.flags = flags
        self.custom = "custom" in flags


TYPE_RE = re.compile(r"^(\w+)((?:\[\d+\])*)$")
PRIMITIVES = {"uint32": ("uint32_t", 4), "int32": ("int32_t", 4), "uint16": ("uint16_t", 2),
              "uint8": ("uint8_t", 1), "int64": ("int64_t", 8), "uint64": ("uint64_t", 8),
              "BOOL32": ("BOOL32", 4), "char": ("char", 1), "float": ("float", 4)}


def parse_type(ctype):
    m = TYPE_RE.match(ctype)
    if not m:
        return None, None
    return m.group(1), [int(d) for d in re.findall(r"\d+", m.group(2))]


def list_caps(m):
    """A list member's capacities (record to struct, struct to record): "16"
    is both ways, "16/64" clips the record's list to 16 and the struct's count
    to 64."""
    cap_in, _, cap_out = m.args[1].partition("/")
    return int(cap_in), int(cap_out or cap_in)


KINDS = {"copy": 0, "narrow": 0, "bool": 0, "enum": 1, "text": 1, "utf8": 1, "nested": 1, "list": 2,
         "count": 1, "none": 0, "custom": 0}
WAYS = ("both", "in", "out")


class Model:
    GenError = GenError

    def __init__(self, proto_dir, messages_path, tables_dir):
        self.tables_dir = tables_dir
        self.records, self.record_files, self.enums = load_schema(proto_dir)
        self.imports = load_schema.imports
        self.messages = self._load_messages(messages_path)
        self.structs = {}
        self.converters = {}
        self._load_structs()

    # -- helpers shared with the stages
    def read_tsv(self, file_name):
        path = os.path.join(self.tables_dir, file_name)
        rows, block = [], ""
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip("\r\n")
                stripped = line.strip()
                if stripped.startswith("# ----"):
                    block = stripped[len("# ----"):].strip()
                    continue
                if not stripped or stripped.startswith("#"):
                    continue
                rows.append((number, block, [c.strip() for c in line.split("\t")]))
        return rows

    def message(self, where, name):
        """The body records of a bus message; stops at where when the message
        table does not have it."""
        if name not in self.messages:
            raise GenError(where, "unknown message %r (not in the message table)" % name)
        return self.messages[name]

    def where(self, file_name, line):
        return "%s:%d" % (os.path.join(self.tables_dir, file_name), line)

    def resolve_type(self, scope, type_name):
        """Full name of a record or enumeration type written inside scope."""
        if type_name in SCALARS:
            return None
        if type_name.startswith("."):
            name = type_name[1:]
            return name if name in self.records or name in self.enums else None
        parts = scope.split(".")
        while parts:
            cand = ".".join(parts + [type_name])
            if cand in self.records or cand in self.enums:
                return cand
            parts.pop()
        return type_name if type_name in self.records or type_name in self.enums else None

    def _load_messages(self, path):
        # The message table's own reader and its rules (tools/gen/gen_messages.py).
        try:
            rows = gen_messages.read_table(path, set(self.records))
        except gen_messages.GenError as e:
            where, _, message = str(e).partition(": ")
            raise GenError(where, message)
        return dict(rows)

    # -- structs.tsv
    def _load_structs(self):
        fname = "structs.tsv"
        if not os.path.exists(os.path.join(self.tables_dir, fname)):
            return
        current = None
        for line, _block, cols in self.read_tsv(fname):
            where = self.where(fname, line)
            if cols[0].startswith("@"):
                current = self._struct_row(where, cols)
            else:
                if current is None or cols[0] != current.name:
                    raise GenError(where, "member row of %s outside its struct's rows (the @%s row must come first)"
                                   % (cols[0], cols[0]))
                self._member_row(where, current, cols)
        for s in self.structs.values():
            self._check_struct(s)
            for member, _ in s.empty:
                m = next((x for x in s.members if x.name == member), None)
                if m is None or m.base in ("char",) or m.dims or m.base in self.structs:
                    raise GenError(s.where, "%s: the empty form sets %r, which is no integer member" % (s.name, member))
        self._layout()
        self._families()

    def _struct_row(self, where, cols):
        if len(cols) < 4:
            raise GenError(where, "struct row needs: @name, record, size, converters [, tag]")
        name = cols[0][1:]
        if not re.match(r"^[A-Za-z_]\w*$", name):
            raise GenError(where, "malformed struct name %r" % name)
        if name in self.structs:
            raise GenError(where, "struct %s is given twice (first at %s)" % (name, self.structs[name].where))
        record = None if cols[1] == "-" else cols[1]
        if record is not None and record not in self.records:
            raise GenError(where, "%s: record %r is not a message of the schema" % (name, record))
        size = None
        if cols[2] != "-":
            if not cols[2].isdigit():
                raise GenError(where, "%s: size %r is not a number" % (name, cols[2]))
            size = int(cols[2])
        tag = cols[4] if len(cols) > 4 and cols[4] not in ("", "-") else None
        s = Struct(where, name, record, size, tag)
        s.empty = []
        if len(cols) > 5 and cols[5] not in ("", "-"):
            for item in cols[5].split(","):
                member, eq, value = item.partition("=")
                if not eq or not re.match(r"^-?\d+$", value):
                    raise GenError(where, "%s: empty form %r is not member=number" % (name, item))
                s.empty.append((member, int(value)))
        self.structs[name] = s
        for spec in cols[3].split() if cols[3] != "-" else []:
            spec, _, conv_record = spec.partition("=")
            conv_name, _, flags = spec.partition(":")
            flags = set(f for f in flags.split(",") if f)
            bad = flags - {"custom", "zero", "clear"}
            if bad:
                raise GenError(where, "%s: unknown converter flag %r" % (conv_name, sorted(bad)[0]))
            if conv_name.startswith("Pb2Api_"):
                direction = "pb2api"
            elif conv_name.startswith("Api2Pb_"):
                direction = "api2pb"
            else:
                raise GenError(where, "converter %r: a name begins Pb2Api_ or Api2Pb_" % conv_name)
            if conv_name in self.converters:
                raise GenError(where, "converter %s is given twice (first at %s)" % (
                    conv_name, self.converters[conv_name].where))
            if conv_record:
                if conv_record not in self.records:
                    raise GenError(where, "%s: record %r is not a message of the schema" % (conv_name, conv_record))
                if "custom" not in flags:
                    raise GenError(where, "%s: a converter of another record than the struct's is written by hand"
                                   " (:custom)" % conv_name)
            elif record is None:
                raise GenError(where, "%s: converter %s without a record" % (name, conv_name))
            self.converters[conv_name] = Conv(where, conv_name, name, conv_record or record, direction, flags)
        return s

    def _member_row(self, where, s, cols):
        if len(cols) < 5:
            raise GenError(where, "member row needs: struct, member, type, field, kind [, way]")
        _, mname, ctype, field, kind_text = cols[:5]
        way = cols[5] if len(cols) > 5 and cols[5] else "both"
        if way not in WAYS:
            raise GenError(where, "%s.%s: way %r is none of %s" % (s.name, mname, way, ", ".join(WAYS)))
        if not re.match(r"^[A-Za-z_]\w*$", mname):
            raise GenError(where, "%s: malformed member name %r" % (s.name, mname))
        if any(m.name == mname for m in s.members):
            raise GenError(where, "%s: member %s is given twice" % (s.name, mname))
        words = kind_text.split()
        if not words or words[0] not in KINDS:
            raise GenError(where, "%s.%s: unknown kind %r" % (s.name, mname, kind_text))
        kind, args = words[0], words[1:]
        need = KINDS[kind]
        if kind == "count":
            if (len(args) not in (1, 2, 3) or (len(args) >= 2 and args[1] != "refuse")
                    or (len(args) == 3 and not args[2].isdigit())):
                raise GenError(where, "%s.%s: count takes the list member [and 'refuse' [limit]]" % (s.name, mname))
        elif kind == "bool" and args in ([], ["gate"]) or kind == "enum" and len(args) in (1, 2) and (
                len(args) == 1 or args[1] == "unset"):
            pass
        elif len(args) != need:
            raise GenError(where, "%s.%s: kind %s takes %d argument(s)" % (s.name, mname, kind, need))
        m = Member(where, mname, ctype, None if field == "-" else field, kind, args, way)
        if m.base is None:
            raise GenError(where, "%s.%s: malformed type %r" % (s.name, mname, ctype))
        s.members.append(m)

    def _field(self, s, m):
        if m.field is None:
            raise GenError(m.where, "%s.%s: kind %s needs a schema field" % (s.name, m.name, m.kind))
        if s.record is None:
            raise GenError(m.where, "%s.%s: a struct without a record carries no field" % (s.name, m.name))
        f = self.records[s.record].get(m.field)
        if f is None:
            raise GenError(m.where, "%s.%s: record %s has no field %r" % (s.name, m.name, s.record, m.field))
        return f

    def _check_struct(self, s):
        names = {m.name: m for m in s.members}
        gates = [m for m in s.members if m.kind == "bool" and m.args == ["gate"]]
        if gates:
            g = gates[0]
            if len(gates) > 1 or g is not s.members[0] or g.way != "both":
                raise GenError(g.where, "%s.%s: a gate is the struct's one first member, converted both ways" % (
                    s.name, g.name))
        for m in s.members:
            if m.base not in PRIMITIVES and m.base not in self.structs:
                raise GenError(m.where, "%s.%s: unknown type %r" % (s.name, m.name, m.ctype))
            if m.kind in ("none", "custom"):
                if m.field is not None and s.record is not None:
                    self._field(s, m)
                continue
            if m.kind == "count":
                lst = names.get(m.args[0])
                if lst is None or lst.kind != "list":
                    raise GenError(m.where, "%s.%s: count of %r, which is no list member" % (s.name, m.name, m.args[0]))
                if m.base not in ("uint32", "uint16", "uint8", "int32") or m.dims:
                    raise GenError(m.where, "%s.%s: a count is an integer" % (s.name, m.name))
                if m.field is not None:
                    # The record's own count field: read clipped to the
                    # capacity and to the elements present, written back as
                    # the number of elements converted.
                    f = self._field(s, m)
                    if f.label == "repeated" or f.type not in INTEGER_FIELDS:
                        raise GenError(m.where, "%s.%s: count field %s is no single integer" % (
                            s.name, m.name, m.field))
                    if f.type not in UNSIGNED_FIELDS:
                        raise GenError(m.where, "%s.%s: count field %s is %s; a count field is unsigned" % (
                            s.name, m.name, m.field, f.type))
                limit = {"uint8": 255, "uint16": 65535}.get(m.base)
                if limit is not None and re.match(r"^\d+(/\d+)?$", lst.args[1]) and max(list_caps(lst)) > limit:
                    raise GenError(m.where, "%s.%s: a %s cannot count %s elements" % (
                        s.name, m.name, m.base, lst.args[1]))
                continue
            f = self._field(s, m)
            ftype = self.resolve_type(s.record, f.type)
            repeated = f.label == "repeated"
            if m.kind == "list":
                if not repeated:
                    raise GenError(m.where, "%s.%s: field %s is not repeated" % (s.name, m.name, m.field))
                if not m.dims:
                    raise GenError(m.where, "%s.%s: a list member is an array" % (s.name, m.name))
                cap = m.args[1]
                if not re.match(r"^\d+(/\d+)?$", cap) or max(list_caps(m)) > m.dims[0] or min(list_caps(m)) == 0:
                    raise GenError(m.where, "%s.%s: capacity %r is not within the array's %d" % (
                        s.name, m.name, cap, m.dims[0]))
                counts = [c for c in s.members if c.kind == "count" and c.args[0] == m.name]
                if len(counts) != 1:
                    raise GenError(m.where, "%s.%s: a list needs exactly one count member" % (s.name, m.name))
                self._check_element(s, m, f, ftype, m.args[0])
                continue
            if repeated:
                raise GenError(m.where, "%s.%s: field %s is repeated: use kind list" % (s.name, m.name, m.field))
            self._check_element(s, m, f, ftype, None)

    def _check_element(self, s, m, f, ftype, elem):
        """Checks one value's kind against its field (elem: the list's element kind)."""
        kind = elem if elem is not None else m.kind
        dims = m.dims[1:] if elem is not None else m.dims
        label = "%s.%s" % (s.name, m.name)
        if elem is not None and elem.startswith("enum:"):
            kind = "enum"
            enum_name = elem[5:]
        elif kind == "enum":
            enum_name = m.args[0]
        if kind in ("copy", "narrow"):
            if f.type not in INTEGER_FIELDS and f.type not in ("float", "double"):
                raise GenError(m.where, "%s: field %s is %s, not an integer" % (label, m.field, f.type))
            if m.base in ("char",) or m.base in self.structs or dims:
                raise GenError(m.where, "%s: kind %s needs an integer member" % (label, kind))
        elif kind == "bool":
            if f.type != "bool":
                raise GenError(m.where, "%s: field %s is %s, not bool" % (label, m.field, f.type))
        elif kind == "enum":
            full = "mt." + enum_name if not enum_name.startswith("mt.") else enum_name
            if full not in self.enums:
                raise GenError(m.where, "%s: enumeration %r is not in the schema" % (label, enum_name))
            if ftype != full:
                raise GenError(m.where, "%s: field %s is of type %s, not %s" % (label, m.field, f.type, enum_name))
        elif kind in ("text", "utf8"):
            if f.type not in ("string", "bytes"):
                raise GenError(m.where, "%s: field %s is %s, not a string" % (label, m.field, f.type))
            width = m.args[0] if elem is None else None
            if m.base != "char" or len(dims) != 1 or (width is not None and int(width) != dims[0]):
                raise GenError(m.where, "%s: a text of width %s needs char[%s]" % (label, width, width))
        elif kind == "nested" or elem is not None and (elem == "inline" or "_" in elem):
            convs = (m.args[0] if elem is None else elem).split("/")
            if ftype not in self.records:
                raise GenError(m.where, "%s: field %s is no sub-record" % (label, m.field))
            if m.base not in self.structs:
                raise GenError(m.where, "%s: a nested member is an API struct" % label)
            for conv in convs:
                if conv == "inline":
                    if self.structs[m.base].record != ftype:
                        raise GenError(m.where, "%s: %s converts %s, not %s" % (
                            label, m.base, self.structs[m.base].record, ftype))
                    continue
                c = self.converters.get(conv)
                if c is None:
                    raise GenError(m.where, "%s: converter %r is not given" % (label, conv))
                if c.record != ftype or c.struct != m.base:
                    raise GenError(m.where, "%s: %s converts %s and %s, not %s and %s" % (
                        label, conv, c.record, c.struct, ftype, m.base))
        else:
            raise GenError(m.where, "%s: unknown element kind %r" % (label, kind))

    def _layout(self):
        done = {}

        def size_of(name, trail):
            if name in PRIMITIVES:
                return PRIMITIVES[name][1], PRIMITIVES[name][1]
            if name in done:
                return done[name]
            if name in trail:
                raise GenError(self.structs[name].where, "struct %s contains itself" % name)
            s = self.structs[name]
            off, align = 0, 1
            for m in s.members:
                sz, al = size_of(m.base, trail + [name])
                n = 1
                for d in m.dims:
                    n *= d
                off = (off + al - 1) // al * al + sz * n
                align = max(align, al)
            size = (off + align - 1) // align * align if off else 0
            s.size, s.align = size, align
            done[name] = (size, align)
            return done[name]

        for s in self.structs.values():
            size_of(s.name, [])
            if s.quoted_size is not None and s.quoted_size != s.size:
                raise GenError(s.where, "struct %s is %d bytes by its members, not %d" % (s.name, s.size, s.quoted_size))

    def _families(self):
        # A struct lives in the family of its record's schema file. A struct
        # without a record lives in the highest family (by the schema's
        # imports) of the structs it contains, else in structcommon, the
        # family every other imports: so family headers never include each
        # other in a circle.
        rank = {}

        def rank_of(f, trail=()):
            if f not in rank:
                rank[f] = 1 + max([rank_of(i, trail + (f,)) for i in self.imports.get(f, []) if i not in trail] or [0])
            return rank[f]

        for s in self.structs.values():
            if s.record is not None:
                s.family = self.record_files[s.record]

        def family_of(s, trail=()):
            if s.family is None:
                fams = [family_of(self.structs[m.base], trail + (s.name,)) for m in s.members
                        if m.base in self.structs and m.base not in trail]
                base = "structcommon" if "structcommon" in self.imports else sorted(self.imports)[0]
                s.family = max(fams + [base], key=lambda f: (rank_of(f), f))
            return s.family

        for s in self.structs.values():
            family_of(s)
            s.header = "mtapi/apistruct_%s.h" % s.family


# ---- stage convert: code -----------------------------------------------------------

GEN_NOTE = "// Generated by tools/gen/gen_api.py from components/mtapi/tables/structs.tsv. Do not edit."


def cpp_record(record):
    return "::".join(record.split("."))


def family_order(model):
    """Every schema file that defines records (a family may hold no struct)."""
    return sorted(set(model.record_files.values()) | {s.family for s in model.structs.values()})


def struct_order(model, family):
    """Structs of a family, each after the structs of its family it contains."""
    out, seen = [], set()
    names = [s.name for s in model.structs.values() if s.family == family]

    def visit(n):
        if n in seen:
            return
        seen.add(n)
        for m in model.structs[n].members:
            inner = model.structs.get(m.base)
            if inner is not None and inner.family == family:
                visit(inner.name)
        out.append(n)

    for n in names:
        visit(n)
    return out


def family_deps(model, family):
    deps = set()
    for s in model.structs.values():
        if s.family != family:
            continue
        for m in s.members:
            inner = model.structs.get(m.base)
            if inner is not None and inner.family != family:
                deps.add(inner.family)
    return sorted(deps)


def check_family_cycles(model):
    state = {}

    def visit(f, trail):
        if state.get(f) == 2:
            return
        if state.get(f) == 1:
            raise GenError(model.structs[next(s for s in model.structs if model.structs[s].family == f)].where,
                           "family headers include each other: %s" % " -> ".join(trail + [f]))
        state[f] = 1
        for d in family_deps(model, f):
            visit(d, trail + [f])
        state[f] = 2

    for f in family_order(model):
        visit(f, [])


def member_decl(m):
    base = PRIMITIVES[m.base][0] if m.base in PRIMITIVES else m.base
    return "  %s %s%s;" % (base, m.name, "".join("[%d]" % d for d in m.dims))


def header_text(model, family):
    out = [GEN_NOTE, "#pragma once", "// API structs of the %s records: plain fixed-width structs, copied as bytes," % family,
           "// and their converters over the schema records (declared here, defined in",
           "// the family's converter source).", "", "#include <cstdint>", ""]
    for d in family_deps(model, family):
        out.append('#include "mtapi/apistruct_%s.h"' % d)
    out += ["", "#ifndef MTAPI_BOOL32_DEFINED", "#define MTAPI_BOOL32_DEFINED", "using BOOL32 = int32_t;",
            "#endif", ""]
    names = struct_order(model, family)
    recs = sorted({c.record for c in model.converters.values() if model.structs[c.struct].family == family})
    if recs:
        out.append("namespace mt {")
        for r in recs:
            parts = r.split(".")
            if len(parts) == 2:
                out.append("class %s;" % parts[1])
        out.append("}  // namespace mt")
        nested = [r for r in recs if len(r.split(".")) != 2]
        for r in nested:
            raise GenError(model.converters[next(c for c in model.converters if model.converters[c].record == r)].where,
                           "record %s is nested: converters take top-level records" % r)
        out.append("")
    for n in names:
        s = model.structs[n]
        if s.tag:
            out.append("typedef struct %s {" % s.tag)
        else:
            out.append("struct %s {" % n)
        for m in s.members:
            out.append(member_decl(m))
        out.append("}%s;" % ((" " + n) if s.tag else ""))
        out.append("static_assert(sizeof(%s) == %d, \"%s is %d bytes\");" % (n, s.size, n, s.size))
        if s.empty:
            values = dict(s.empty)
            inits = ", ".join(".%s = %s" % (m.name, values[m.name] if m.name in values else "{}") for m in s.members)
            out.append("// The empty form: zeros and empty texts but for these members.")
            out.append("inline constexpr %s kEmpty%s{%s};" % (n, n[:-4] if n.endswith("_Api") else n, inits))
        out.append("")
    convs = [c for c in sorted(model.converters.values(), key=lambda c: c.name)
             if model.structs[c.struct].family == family]
    for c in convs:
        rec = "mt::%s" % c.record.split(".")[1]
        if c.direction == "pb2api":
            out.append("int %s(const %s* src, %s* dst);" % (c.name, rec, c.struct))
        else:
            out.append("int %s(const %s* src, %s* dst);" % (c.name, c.struct, rec))
    out.append("")
    return "\n".join(out)


class Emitter:
    """Writes the body of one generated converter."""

    def __init__(self, model, conv, hooks):
        self.model = model
        self.conv = conv
        self.hooks = hooks  # (direction, struct, member) of the hand-written members used
        self.lines = []
        self.tmp = 0

    def emit(self, text, depth):
        self.lines.append("  " * depth + text)

    def var(self, stem):
        self.tmp += 1
        return "%s%d" % (stem, self.tmp)

    def pick(self, s, m, spec, direction):
        """The converter, "inline" or scalar kind that converts m's values in direction."""
        tokens = spec.split("/")
        for t in tokens:
            c = self.model.converters.get(t)
            if c is not None and c.direction == direction:
                return t
        if "inline" in tokens:
            return "inline"
        for t in tokens:
            if t not in self.model.converters:
                return t  # a scalar element kind
        inner = self.model.structs.get(m.base)
        f = self.model.records[s.record][m.field]
        if inner is not None and inner.record == self.model.resolve_type(s.record, f.type):
            return "inline"
        raise GenError(m.where, "%s.%s: no %s converter among %s" % (s.name, m.name, direction, spec))

    # record to struct: src a const record lvalue expr, dst a struct lvalue expr
    def pb2api(self, s, src, dst, depth):
        for m in s.members:
            if m.way == "out" or m.kind in ("none", "count"):
                continue
            if m.kind == "custom":
                self.hooks.add(("pb2api", s.name, m.name))
                self.emit("if (apicustom::In_%s_%s(%s, %s) == 0) ok = 0;" % (s.name, m.name, src, dst), depth)
                continue
            fl = m.field.lower()
            d = "%s.%s" % (dst, m.name)
            if m.kind == "list":
                count = next(c for c in s.members if c.kind == "count" and c.args[0] == m.name)
                n, i = self.var("n"), self.var("i")
                cap = list_caps(m)[0]
                elem = self.pick(s, m, m.args[0], "pb2api")
                self.emit("{", depth)
                if count.field is not None and count.way != "out":
                    # The record's count field, never above the elements present.
                    self.emit("const int %s = static_cast<int>(std::min<uint64_t>({%s.%s(), static_cast<uint64_t>(%s.%s_size()), %d}));"
                              % (n, src, count.field.lower(), src, fl, cap), depth + 1)
                else:
                    self.emit("const int %s = std::min(%s.%s_size(), %d);" % (n, src, fl, cap), depth + 1)
                self.emit("%s.%s = static_cast<%s>(%s);" % (dst, count.name, PRIMITIVES[count.base][0], n), depth + 1)
                self.emit("for (int %s = 0; %s < %s; ++%s) {" % (i, i, n, i), depth + 1)
                self.value_pb2api(m, elem, "%s.%s(%s)" % (src, fl, i), "%s[%s]" % (d, i), depth + 2)
                self.emit("}", depth + 1)
                self.emit("}", depth)
            elif m.kind == "nested":
                self.value_pb2api(m, self.pick(s, m, m.args[0], "pb2api"), "%s.%s()" % (src, fl), d, depth)
            else:
                self.value_pb2api(m, m.kind, "%s.%s()" % (src, fl), d, depth)
                if m.args == ["gate"]:
                    # Off: nothing else is read; the other members keep theirs.
                    self.emit("if (!%s.%s()) return ok;" % (src, fl), depth)

    def value_pb2api(self, m, kind, acc, d, depth):
        base_cpp = PRIMITIVES[m.base][0] if m.base in PRIMITIVES else m.base
        if kind in ("copy", "narrow") or kind == "enum" or kind.startswith("enum:"):
            self.emit("%s = static_cast<%s>(%s);" % (d, base_cpp, acc), depth)
        elif kind == "bool":
            self.emit("%s = %s ? 1 : 0;" % (d, acc), depth)
        elif kind == "text":
            self.emit("apiconv::CopyText(%s, sizeof(%s), %s);" % (d, d, acc), depth)
        elif kind == "utf8":
            self.emit("apiconv::CopyUtf8(%s, sizeof(%s), %s);" % (d, d, acc), depth)
        elif kind == "inline":
            self.no_gate(m)
            r, t = self.var("r"), self.var("t")
            self.emit("{", depth)
            self.emit("const auto& %s = %s;" % (r, acc), depth + 1)
            self.emit("auto& %s = %s;" % (t, d), depth + 1)
            self.pb2api(self.model.structs[m.base], r, t, depth + 1)
            self.emit("}", depth)
        else:  # a converter
            self.emit("if (%s(&%s, &%s) == 0) ok = 0;" % (kind, acc, d), depth)

    # struct to record: src a const struct lvalue expr, dst a record pointer expr
    def api2pb(self, s, src, dst, depth):
        for m in s.members:
            if m.way == "in" or m.kind in ("none", "count"):
                continue
            if m.kind == "custom":
                self.hooks.add(("api2pb", s.name, m.name))
                self.emit("if (apicustom::Out_%s_%s(%s, %s) == 0) ok = 0;" % (s.name, m.name, src, dst), depth)
                continue
            f = self.model.records[s.record][m.field]
            fl = m.field.lower()
            a = "%s.%s" % (src, m.name)
            if m.kind == "list":
                count = next(c for c in s.members if c.kind == "count" and c.args[0] == m.name)
                n, i = self.var("n"), self.var("i")
                cap = list_caps(m)[1]
                elem = self.pick(s, m, m.args[0], "api2pb")
                self.emit("{", depth)
                self.emit("const uint32_t %s = std::min<uint32_t>(%s.%s, %d);" % (n, src, count.name, cap), depth + 1)
                self.emit("for (uint32_t %s = 0; %s < %s; ++%s) {" % (i, i, n, i), depth + 1)
                self.value_api2pb(s, m, f, elem, "%s[%s]" % (a, i), dst, fl, True, depth + 2)
                self.emit("}", depth + 1)
                if count.field is not None and count.way != "in":
                    cf = self.model.records[s.record][count.field]
                    self.emit("%s->set_%s(static_cast<%s>(%s));" % (dst, count.field.lower(), CPP_FIELD[cf.type], n),
                              depth + 1)
                self.emit("}", depth)
            elif m.kind == "nested":
                self.value_api2pb(s, m, f, self.pick(s, m, m.args[0], "api2pb"), a, dst, fl, False, depth)
            else:
                self.value_api2pb(s, m, f, m.kind, a, dst, fl, False, depth)
                if m.args == ["gate"]:
                    # Off: the record holds the switch alone.
                    self.emit("if (%s == 0) return ok;" % a, depth)

    def value_api2pb(self, s, m, f, kind, a, dst, fl, add, depth):
        if kind in ("copy", "narrow"):
            cast = "static_cast<%s>(%s)" % (CPP_FIELD[f.type], a)
            self.emit("%s->%s_%s(%s);" % (dst, "add" if add else "set", fl, cast), depth)
        elif kind == "bool":
            self.emit("%s->%s_%s(%s != 0);" % (dst, "add" if add else "set", fl, a), depth)
        elif kind == "enum" or kind.startswith("enum:"):
            en = self.enum_cpp(kind[5:] if kind.startswith("enum:") else m.args[0])
            self.emit("if (%s_IsValid(static_cast<int>(%s))) {" % (en, a), depth)
            self.emit("%s->%s_%s(static_cast<%s>(%s));" % (dst, "add" if add else "set", fl, en, a), depth + 1)
            if kind == "enum" and m.args[1:] == ["unset"]:
                # Outside the enumeration: the field stays unset, the
                # conversion is still made.
                self.emit("}", depth)
            else:
                self.emit("} else {", depth)
                self.emit("ok = 0;", depth + 1)
                self.emit("}", depth)
        elif kind in ("text", "utf8"):
            self.emit("apiconv::AssignText(%s->%s_%s(), %s, sizeof(%s));" % (
                dst, "add" if add else "mutable", fl, a, a), depth)
        elif kind == "inline":
            self.no_gate(m)
            r = self.var("e")
            self.emit("{", depth)
            self.emit("auto* %s = %s->%s_%s();" % (r, dst, "add" if add else "mutable", fl), depth + 1)
            self.api2pb(self.model.structs[m.base], a, r, depth + 1)
            self.emit("}", depth)
        else:  # a converter
            self.emit("if (%s(&%s, %s->%s_%s()) == 0) ok = 0;" % (kind, a, dst, "add" if add else "mutable", fl),
                      depth)

    def no_gate(self, m):
        if any(x.args == ["gate"] for x in self.model.structs[m.base].members if x.kind == "bool"):
            raise GenError(m.where, "%s: %s has a gate; it converts by its own converter, not inline" % (
                m.name, m.base))

    def enum_cpp(self, name):
        name = name[3:] if name.startswith("mt.") else name
        return "mt::" + name


def converter_text(model, c, hooks):
    s = model.structs[c.struct]
    rec = cpp_record(c.record)
    e = Emitter(model, c, hooks)
    if c.direction == "pb2api":
        e.emit("int %s(const %s* src, %s* dst) {" % (c.name, rec, c.struct), 0)
        e.emit("if (src == nullptr || dst == nullptr) return 0;", 1)
        if "zero" in c.flags:
            e.emit("std::memset(static_cast<void*>(dst), 0, sizeof(*dst));", 1)
        e.emit("const %s& s = *src;" % rec, 1)
        e.emit("%s& d = *dst;" % c.struct, 1)
        e.emit("int ok = 1;", 1)
        body_start = len(e.lines)
        e.pb2api(s, "s", "d", 1)
        if len(e.lines) == body_start:
            e.emit("(void)s;", 1)
            e.emit("(void)d;", 1)
        e.emit("return ok;", 1)
    else:
        e.emit("int %s(const %s* src, %s* dst) {" % (c.name, c.struct, rec), 0)
        e.emit("if (src == nullptr || dst == nullptr) return 0;", 1)
        if "clear" in c.flags:
            e.emit("dst->Clear();", 1)
        e.emit("const %s& a = *src;" % c.struct, 1)
        refuse = [m for m in s.members if m.kind == "count" and len(m.args) >= 2]
        for m in refuse:
            lst = next(x for x in s.members if x.name == m.args[0])
            if len(m.args) == 3:
                e.emit("if (a.%s >= %d) return 0;" % (m.name, int(m.args[2])), 1)
            else:
                e.emit("if (a.%s > %d) return 0;" % (m.name, list_caps(lst)[1]), 1)
        e.emit("int ok = 1;", 1)
        body_start = len(e.lines)
        e.api2pb(s, "a", "dst", 1)
        if len(e.lines) == body_start:
            e.emit("(void)a;", 1)
        e.emit("return ok;", 1)
    e.emit("}", 0)
    return "\n".join(e.lines)


def source_texts(model, family, parts):
    """The family's generated converters as `parts` sources: contiguous runs
    in name order of about equal length, so that no source of a large family
    is the long pole of a parallel build."""
    convs = [c for c in sorted(model.converters.values(), key=lambda c: c.name)
             if model.structs[c.struct].family == family and not c.custom]
    if not convs:
        return ["\n".join([GEN_NOTE, "// The %s family has no generated converter." % family, ""])]
    hooks = set()
    texts = [converter_text(model, c, hooks) for c in convs]
    model.hooks.update(hooks)
    total = sum(x.count("\n") + 2 for x in texts)
    runs, run, size = [], [], 0
    for x in texts:
        run.append(x)
        size += x.count("\n") + 2
        if len(runs) < parts - 1 and size * parts >= total * (len(runs) + 1):
            runs.append(run)
            run = []
    runs.append(run)
    runs += [[] for _ in range(parts - len(runs))]
    out = []
    for k, body in enumerate(runs):
        what = "The converters of the %s family" % family
        if parts > 1:
            what += " (part %d of %d)" % (k + 1, parts)
        head = [GEN_NOTE, "// %s." % what, "",
                '#include "mtapi/apistruct_%s.h"' % family, "", '#include "%s.pb.h"' % family, "",
                "#include <algorithm>", "#include <cstring>", "", '#include "apiconv_util.h"', ""]
        if hooks:
            head += ['#include "apiconv_custom.h"', ""]
        lines = []
        for x in body:
            lines += [x, ""]
        out.append("\n".join(head + lines))
    return out


def umbrella_text(model):
    out = [GEN_NOTE, "#pragma once", "// Every API struct family.", ""]
    for f in family_order(model):
        out.append('#include "mtapi/apistruct_%s.h"' % f)
    out.append("")
    return "\n".join(out)


def erased_header_text(model):
    out = [GEN_NOTE, "#pragma once",
           "// Every converter behind one signature, for row tables: the source and the",
           "// destination as untyped pointers to the record and the struct the",
           "// converter's name stands for. Each function's address is a constant.",
           "", "namespace apierased {", "",
           "using ConvFn = int (*)(const void* src, void* dst);", ""]
    for c in sorted(model.converters.values(), key=lambda c: c.name):
        out.append("int %s(const void* src, void* dst);" % c.name)
    out += ["", "}  // namespace apierased", ""]
    return "\n".join(out)


def erased_source_text(model):
    out = [GEN_NOTE, "// The type-erased converters: casts, then the typed converter.", "",
           '#include "mtapi/apiconv_erased.h"', '#include "mtapi/mtapi_structs.h"', "",
           "namespace mt {"]
    recs = sorted({c.record for c in model.converters.values()})
    for r in recs:
        out.append("class %s;" % r.split(".")[1])
    out += ["}  // namespace mt", "", "namespace apierased {", ""]
    for c in sorted(model.converters.values(), key=lambda c: c.name):
        rec = "mt::%s" % c.record.split(".")[1]
        if c.direction == "pb2api":
            src, dst = rec, c.struct
        else:
            src, dst = c.struct, rec
        out.append("int %s(const void* src, void* dst) {" % c.name)
        out.append("  return ::%s(static_cast<const %s*>(src), static_cast<%s*>(dst));" % (c.name, src, dst))
        out.append("}")
    out += ["", "}  // namespace apierased", ""]
    return "\n".join(out)


def custom_header_text(model):
    out = [GEN_NOTE, "#pragma once",
           "// The members the tables leave to hand-written code (apiconvert/custom_*.cpp):",
           "// In_<struct>_<member> converts the member from the record, Out_<struct>_<member>",
           "// into the record. Each returns 1, or 0 when the member could not be converted.", "",
           '#include "mtapi/mtapi_structs.h"', "", "namespace mt {"]
    recs = sorted({model.structs[s].record for _, s, _ in model.hooks})
    for r in recs:
        out.append("class %s;" % r.split(".")[1])
    out += ["}  // namespace mt", "", "namespace apicustom {", ""]
    for direction, sname, mname in sorted(model.hooks, key=lambda h: (h[1], h[2], h[0])):
        rec = "mt::%s" % model.structs[sname].record.split(".")[1]
        if direction == "pb2api":
            out.append("int In_%s_%s(const %s& src, %s& dst);" % (sname, mname, rec, sname))
        else:
            out.append("int Out_%s_%s(const %s& src, %s* dst);" % (sname, mname, sname, rec))
    out += ["", "}  // namespace apicustom", ""]
    return "\n".join(out)


def symmetric(model, sname, trail=()):
    """True when the struct's members convert alike both ways (a record to
    struct to record to struct round trip gives the first struct back)."""
    s = model.structs[sname]
    for m in s.members:
        if m.kind == "custom" or m.way != "both":
            return False
        if m.kind == "bool" and m.args == ["gate"]:
            return False  # off, the other members are neither read nor written
        if m.kind == "count" and len(m.args) >= 2:
            return False
        if m.kind in ("nested", "list") and m.base in model.structs and m.base not in trail:
            if not symmetric(model, m.base, trail + (sname,)):
                return False
    return not any(c.custom for c in model.converters.values() if c.struct == sname)


def pairs_text(model):
    out = [GEN_NOTE, "#pragma once",
           "// Every converter pair (a record to struct converter and a struct to record",
           "// converter of the same struct and record), for tests and tools that walk",
           "// all converters.", "", "#include <cstddef>", "", '#include "mtapi/apiconv_erased.h"',
           '#include "mtapi/mtapi_structs.h"', "", "namespace apierased {", "",
           "struct TConvPair {",
           "  const char* structName;",
           "  const char* record;  // full schema type name",
           "  size_t structSize;",
           "  ConvFn pb2api;",
           "  ConvFn api2pb;",
           "  bool symmetric;  // every member converts both ways alike",
           "};", "", "inline constexpr TConvPair kConvPairs[] = {"]
    convs = sorted(model.converters.values(), key=lambda c: c.name)
    for a in convs:
        if a.direction != "pb2api":
            continue
        for b in convs:
            if b.direction == "api2pb" and b.struct == a.struct and b.record == a.record:
                sym = symmetric(model, a.struct) and a.record == model.structs[a.struct].record
                out.append('    {"%s", "%s", sizeof(%s), &%s, &%s, %s},' % (
                    a.struct, a.record, a.struct, a.name, b.name, "true" if sym else "false"))
    out += ["};", "",
            "// Every converter on its own, one-way converters too.",
            "struct TConvOne {",
            "  const char* name;",
            "  const char* record;  // full schema type name",
            "  size_t structSize;",
            "  ConvFn fn;",
            "  bool toStruct;  // record to struct (Pb2Api_), else struct to record",
            "};", "", "inline constexpr TConvOne kConvAll[] = {"]
    for c in convs:
        out.append('    {"%s", "%s", sizeof(%s), &%s, %s},' % (
            c.name, c.record, c.struct, c.name, "true" if c.direction == "pb2api" else "false"))
    out += ["};", "", "}  // namespace apierased", ""]
    return "\n".join(out)


def generate_convert(model):
    check_family_cycles(model)
    model.hooks = set()
    outputs = {}
    for f in family_order(model):
        outputs["include/mtapi/apistruct_%s.h" % f] = header_text(model, f)
        parts = getattr(model, "split", {}).get(f, 1)
        texts = source_texts(model, f, parts)
        if parts == 1:
            outputs["apiconv_%s.cpp" % f] = texts[0]
        else:
            for k, text in enumerate(texts):
                outputs["apiconv_%s_%d.cpp" % (f, k + 1)] = text
    outputs["include/mtapi/mtapi_structs.h"] = umbrella_text(model)
    outputs["include/mtapi/apiconv_erased.h"] = erased_header_text(model)
    outputs["apiconv_erased.cpp"] = erased_source_text(model)
    outputs["apiconv_custom.h"] = custom_header_text(model)
    outputs["include/mtapi/apiconv_pairs.h"] = pairs_text(model)
    return outputs


# ---- driver ----------------------------------------------------------------------

write_if_changed = gen_messages.write_if_changed


def load_stage(stage):
    if stage == "convert":
        return generate_convert
    if not re.match(r"^\w+$", stage):
        raise GenError("--stage", "malformed stage name %r" % stage)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_api_%s.py" % stage)
    if not os.path.exists(path):
        raise GenError("--stage", "no stage %r (%s is missing)" % (stage, path))
    spec = importlib.util.spec_from_file_location("gen_api_%s" % stage, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.generate


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--proto-dir", required=True)
    ap.add_argument("--messages", required=True)
    ap.add_argument("--tables", required=True)
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--stage", required=True)
    ap.add_argument("--package", default="",
                    help="the API package whose tables the stage reads (objects: tables/<package>/); "
                         "empty for the base package")
    ap.add_argument("--split", default="",
                    help="family=N,...: the family's converters in N sources apiconv_<family>_1..N.cpp")
    args = ap.parse_args()
    try:
        model = Model(args.proto_dir, args.messages, args.tables)
        if args.package and not re.match(r"^[a-z][a-z0-9]*$", args.package):
            raise GenError("--package", "malformed package name %r" % args.package)
        model.package = args.package
        model.split = {}
        for item in filter(None, args.split.split(",")):
            family, _, parts = item.partition("=")
            if not parts.isdigit() or int(parts) < 1 or family not in family_order(model):
                raise GenError("--split", "malformed split %r (family=N, N at least 1)" % item)
            model.split[family] = int(parts)
        outputs = load_stage(args.stage)(model)
    except GenError as e:
        print("%s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("gen_api: %s" % e, file=sys.stderr)
        return 1
    changed = 0
    for rel, text in sorted(outputs.items()):
        if write_if_changed(os.path.join(args.out_dir, rel), text):
            changed += 1
    print("gen_api %s: %d outputs, %d rewritten" % (args.stage, len(outputs), changed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
