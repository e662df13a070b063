#!/usr/bin/env python3
"""Generates the default objects of the configuration keys.

Input: the table components/mtconfigservice/tables/default_cfg.tsv and the
schema's .proto files. Output: one C++ source with a CDefaultCfgFunc subclass
CCfg<object> per object of the table, and RegisterDefaultCfgObjects(), which
creates one instance of each and registers it in table order.

Table columns (tab-separated, '#' starts a comment line, the first other line
is the header):
  object   name of the default object; the class is CCfg<object>. Rows of one
           object stand next to each other; each row stores one key.
  key      the key under which the row's record is stored.
  record   the record type (package mt).
  hook     "-" or the name of a hand-written function void F(mt::<record>&),
           run after the fields below are set (defaults that depend on the
           terminal, the build or the data store).
  default  the fields set, or "-" for the empty record:
             fields  := field ( ";" field )*
             field   := name "=" value
             value   := integer | true | false | "text" | enumerator
                      | ip("a.b.c.d")       uint32 as inet_addr gives it
                      | hostip("a.b.c.d")   uint32, first octet most significant
                      | { fields }          nested record ({} = present, empty)
                      | [ elem ( "," elem )* ]   repeated field
                      | var | var + integer      loop variable (integers)
                      | text(var) | text(var + integer)   its decimal text
             elem    := value | count "*" value | for var in a..b : value

Every name is checked against the schema: an unknown record, field or
enumerator, or a value of the wrong kind, stops the generator with the row.
"""

import argparse
import os
import re
import sys

SCALAR_INT = {"int32", "uint32", "int64", "uint64", "sint32", "sint64",
              "fixed32", "fixed64", "sfixed32", "sfixed64"}
SCALAR_FLOAT = {"float", "double"}


class GenError(Exception):
    pass


# ---- schema ----------------------------------------------------------------------

class Schema:
    def __init__(self):
        self.messages = {}   # name -> {field: (label, type)}
        self.enums = {}      # name -> set of enumerators
        self.files = {}      # type name -> proto file stem

    def load(self, proto_dir):
        for name in sorted(os.listdir(proto_dir)):
            if name.endswith(".proto"):
                with open(os.path.join(proto_dir, name), encoding="utf-8") as f:
                    self._parse(name[:-len(".proto")], f.read())

    def _parse(self, stem, text):
        text = re.sub(r"//[^\n]*", "", text)
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        if re.search(r"^\s*package\s+mt\s*;", text, re.M) is None:
            return  # records of other packages are never defaults
        for m in re.finditer(r"\b(message|enum)\s+(\w+)\s*\{([^{}]*)\}", text):
            kind, name, body = m.groups()
            self.files[name] = stem
            if kind == "enum":
                self.enums[name] = set(re.findall(r"(\w+)\s*=\s*-?\d+", body))
            else:
                fields = {}
                for f in re.finditer(r"\b(optional|repeated|required)\s+([\w.]+)\s+(\w+)\s*=", body):
                    fields[f.group(3)] = (f.group(1), f.group(2))
                self.messages[name] = fields


# ---- parsing of the default column --------------------------------------------------

TOKEN = re.compile(r'\s*(?:(?P<str>"(?:[^"\\]|\\.)*")|(?P<int>-?\d+)|(?P<range>\.\.)'
                   r'|(?P<name>[A-Za-z_]\w*)|(?P<punct>[{}\[\];=,:*+()]))')


def tokenize(text):
    pos, out = 0, []
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if m is None or m.end() == pos:
            raise GenError("cannot read %r" % text[pos:pos + 20])
        pos = m.end()
        for kind in ("str", "int", "range", "name", "punct"):
            if m.group(kind) is not None:
                out.append((kind, m.group(kind)))
                break
    return out


class Parser:
    def __init__(self, text):
        self.toks = tokenize(text)
        self.i = 0

    def peek(self, value=None):
        if self.i >= len(self.toks):
            return None
        tok = self.toks[self.i]
        if value is not None and tok[1] != value:
            return None
        return tok

    def take(self, value=None):
        tok = self.peek()
        if tok is None:
            raise GenError("unexpected end, expected %r" % value)
        if value is not None and tok[1] != value:
            raise GenError("expected %r, found %r" % (value, tok[1]))
        self.i += 1
        return tok

    def fields(self, closer=None):
        out = []
        if closer is not None and self.peek(closer):
            return out
        while True:
            kind, name = self.take()
            if kind != "name":
                raise GenError("field name expected, found %r" % name)
            self.take("=")
            out.append((name, self.value()))
            if not self.peek(";"):
                return out
            self.take(";")

    def expr(self, var):
        if self.peek("+"):
            self.take("+")
            kind, num = self.take()
            if kind != "int":
                raise GenError("integer expected after +")
            return ("var", var, int(num))
        return ("var", var, 0)

    def value(self):
        kind, tok = self.take()
        if kind == "str":
            return ("str", bytes(tok[1:-1], "utf-8").decode("unicode_escape").encode("latin-1"))
        if kind == "int":
            return ("int", int(tok))
        if tok == "{":
            inner = self.fields("}")
            self.take("}")
            return ("msg", inner)
        if tok == "[":
            elems = []
            if not self.peek("]"):
                while True:
                    elems.append(self.elem())
                    if not self.peek(","):
                        break
                    self.take(",")
            self.take("]")
            return ("list", elems)
        if kind == "name":
            if tok in ("true", "false"):
                return ("bool", tok == "true")
            if tok in ("ip", "hostip", "text") and self.peek("("):
                self.take("(")
                if tok == "text":
                    k, var = self.take()
                    if k != "name":
                        raise GenError("text() takes a loop variable")
                    arg = self.expr(var)
                else:
                    k, s = self.take()
                    if k != "str":
                        raise GenError("%s() takes a quoted address" % tok)
                    arg = s[1:-1]
                self.take(")")
                return (tok, arg)
            if self.peek("+"):
                return self.expr(tok)
            return ("name", tok)
        raise GenError("value expected, found %r" % tok)

    def elem(self):
        if self.peek("for"):
            self.take("for")
            k, var = self.take()
            self.take("in")
            k1, a = self.take()
            self.take("..")
            k2, b = self.take()
            if k != "name" or k1 != "int" or k2 != "int":
                raise GenError("for <var> in <a>..<b>: expected")
            self.take(":")
            return ("for", var, int(a), int(b), self.value())
        tok = self.peek()
        if tok and tok[0] == "int" and self.i + 1 < len(self.toks) and self.toks[self.i + 1][1] == "*":
            self.take()
            self.take("*")
            return ("repeat", int(tok[1]), self.value())
        return ("one", self.value())

    def done(self):
        if self.i != len(self.toks):
            raise GenError("unexpected %r" % self.toks[self.i][1])


# ---- code emission --------------------------------------------------------------------

def cpp_string(data):
    out = []
    for b in data:
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % b)  # octal: never swallows the next character
    return '"' + "".join(out) + '"'


def ip_value(text, host_order):
    parts = text.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 255 for p in parts):
        raise GenError("bad IPv4 address %r" % text)
    number = 0
    for p in parts:
        number = number * 256 + int(p)
    if host_order:
        return "0x%08Xu /* %s */" % (number, text)
    return "htonl(0x%08Xu) /* %s */" % (number, text)  # what inet_addr gives for the text


class Emitter:
    def __init__(self, schema):
        self.schema = schema
        self.lines = []
        self.used_files = set()
        self.counter = 0

    def fresh(self):
        self.counter += 1
        return "r%d" % self.counter

    def scalar(self, ftype, value, loopvars):
        if value[0] == "name" and value[1] in loopvars:
            value = ("var", value[1], 0)
        kind = value[0]
        if kind == "var":
            if value[1] not in loopvars:
                raise GenError("unknown loop variable %r" % value[1])
            if ftype not in SCALAR_INT:
                raise GenError("loop variable given to a %s field" % ftype)
            return value[1] if value[2] == 0 else "%s + %d" % (value[1], value[2])
        if ftype == "bool":
            if kind != "bool":
                raise GenError("bool field needs true or false")
            return "true" if value[1] else "false"
        if ftype in SCALAR_INT:
            if kind == "int":
                return "%d" % value[1] if value[1] < 0 else "%du" % value[1]
            if kind in ("ip", "hostip"):
                if ftype != "uint32":
                    raise GenError("an address needs a uint32 field")
                return ip_value(value[1], kind == "hostip")
            raise GenError("integer field needs a number")
        if ftype in SCALAR_FLOAT:
            if kind != "int":
                raise GenError("number expected")
            return "%d" % value[1]
        if ftype in ("string", "bytes"):
            if kind == "str":
                return cpp_string(value[1])
            if kind == "text":
                _, var, add = value[1]
                if var not in loopvars:
                    raise GenError("unknown loop variable %r" % var)
                return "std::to_string(%s)" % (var if add == 0 else "%s + %d" % (var, add))
            raise GenError("text field needs a quoted text")
        if ftype in self.schema.enums:
            if kind != "name" or value[1] not in self.schema.enums[ftype]:
                raise GenError("%r is no enumerator of %s" % (value[1], ftype))
            self.used_files.add(self.schema.files[ftype])
            return "mt::" + value[1]
        raise GenError("unknown field type %s" % ftype)

    def record(self, ref, mtype, fields, indent, loopvars):
        if mtype not in self.schema.messages:
            raise GenError("unknown record %s" % mtype)
        self.used_files.add(self.schema.files[mtype])
        known = self.schema.messages[mtype]
        pad = " " * indent
        for name, value in fields:
            if name not in known:
                raise GenError("%s has no field %s" % (mtype, name))
            label, ftype = known[name]
            acc = name.lower()  # protoc's C++ accessors are lower case
            if label == "repeated":
                if value[0] != "list":
                    raise GenError("repeated field %s needs [ ]" % name)
                for elem in value[1]:
                    self.element(ref, acc, ftype, elem, indent, loopvars)
            elif ftype in self.schema.messages:
                if value[0] != "msg":
                    raise GenError("record field %s needs { }" % name)
                sub = self.fresh()
                self.lines.append("%s{" % pad)
                self.lines.append("%s  auto& %s = *%s.mutable_%s();" % (pad, sub, ref, acc))
                if not value[1]:
                    self.lines.append("%s  (void)%s;  // present, no field set" % (pad, sub))
                self.record(sub, ftype, value[1], indent + 2, loopvars)
                self.lines.append("%s}" % pad)
            else:
                if value[0] in ("list", "msg"):
                    raise GenError("field %s takes a single value" % name)
                try:
                    code = self.scalar(ftype, value, loopvars)
                except GenError as e:
                    raise GenError("%s.%s: %s" % (mtype, name, e)) from None
                self.lines.append("%s%s.set_%s(%s);" % (pad, ref, acc, code))

    def element(self, ref, acc, ftype, elem, indent, loopvars):
        pad = " " * indent
        if elem[0] == "for":
            _, var, a, b, value = elem
            if var in loopvars:
                raise GenError("loop variable %r reused" % var)
            self.lines.append("%sfor (uint32_t %s = %d; %s <= %d; ++%s) {" % (pad, var, a, var, b, var))
            self.element(ref, acc, ftype, ("one", value), indent + 2, loopvars | {var})
            self.lines.append("%s}" % pad)
            return
        if elem[0] == "repeat":
            _, count, value = elem
            var = "k%d" % self.counter
            self.counter += 1
            self.lines.append("%sfor (int %s = 0; %s < %d; ++%s) {" % (pad, var, var, count, var))
            self.element(ref, acc, ftype, ("one", value), indent + 2, loopvars)
            self.lines.append("%s}" % pad)
            return
        value = elem[1]
        if ftype in self.schema.messages:
            if value[0] != "msg":
                raise GenError("elements of %s need { }" % acc)
            sub = self.fresh()
            self.lines.append("%s{" % pad)
            self.lines.append("%s  auto& %s = *%s.add_%s();" % (pad, sub, ref, acc))
            if not value[1]:
                self.lines.append("%s  (void)%s;" % (pad, sub))
            self.record(sub, ftype, value[1], indent + 2, loopvars)
            self.lines.append("%s}" % pad)
        else:
            self.lines.append("%s%s.add_%s(%s);" % (pad, ref, acc, self.scalar(ftype, value, loopvars)))


def read_table(path):
    rows = []
    header = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
                if header != ["object", "key", "record", "hook", "default"]:
                    raise GenError("%s:%d: unexpected header %r" % (path, number, header))
                continue
            if len(cells) != len(header):
                raise GenError("%s:%d: %d cells, expected %d" % (path, number, len(cells), len(header)))
            rows.append((number, dict(zip(header, cells))))
    return rows


def generate(table, schema):
    rows = read_table(table)
    objects = []  # (object, [rows])
    for number, row in rows:
        if objects and objects[-1][0] == row["object"]:
            objects[-1][1].append((number, row))
        else:
            if any(o == row["object"] for o, _ in objects):
                raise GenError("%s:%d: rows of object %s are not together" % (table, number, row["object"]))
            objects.append((row["object"], [(number, row)]))
    keys = [row["key"] for _, row in rows]
    if len(set(keys)) != len(keys):
        raise GenError("a key appears twice in %s" % table)

    em = Emitter(schema)
    bodies = []
    hooks = []
    for obj, obj_rows in objects:
        if not re.fullmatch(r"\w+", obj):
            raise GenError("bad object name %r" % obj)
        cls = "CCfg" + obj
        em.lines = []
        em.lines.append("void %s::MakeDefaultCfg() {" % cls)
        for number, row in obj_rows:
            try:
                ref = em.fresh()
                em.lines.append("  {")
                em.lines.append("    mt::%s %s;" % (row["record"], ref))
                text = row["default"].strip()
                fields = []
                if text != "-":
                    p = Parser(text)
                    fields = p.fields()
                    p.done()
                em.record(ref, row["record"], fields, 4, frozenset())
                if row["hook"] != "-":
                    if not re.fullmatch(r"\w+", row["hook"]):
                        raise GenError("bad hook name %r" % row["hook"])
                    hooks.append((row["hook"], row["record"]))
                    em.lines.append("    %s(%s);" % (row["hook"], ref))
                em.lines.append("    CDefaultCfgMgr::SetDefaultCfg(%s, %s);" % (cpp_string(row["key"].encode()), ref))
                em.lines.append("  }")
            except GenError as e:
                raise GenError("%s:%d (%s): %s" % (table, number, row["key"], e)) from None
        em.lines.append("}")
        bodies.append((cls, em.lines))

    out = []
    out.append("// Generated by tools/gen/gen_default_cfg.py from %s. Do not edit." % os.path.basename(table))
    out.append("// One default object per row group of the table, registered in table order.")
    out.append("")
    out.append("#include <arpa/inet.h>")
    out.append("")
    out.append("#include <cstdint>")
    out.append("#include <string>")
    out.append("")
    out.append('#include "default_cfg.h"')
    out.append('#include "default_cfg_hooks.h"')
    for stem in sorted(em.used_files):
        out.append('#include "%s.pb.h"' % stem)
    out.append("")
    out.append("namespace {")
    out.append("")
    for cls, _ in bodies:
        out.append("class %s final : public CDefaultCfgFunc {" % cls)
        out.append(" public:")
        out.append("  void MakeDefaultCfg() override;")
        out.append("};")
    out.append("")
    for _, lines in bodies:
        out.extend(lines)
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("// The objects live for the whole process; they are never deleted.")
    out.append("bool RegisterDefaultCfgObjects() {")
    out.append("  static const bool registered = [] {")
    for cls, _ in bodies:
        out.append("    CDefaultCfgMgr::RegisterFunc(new %s);" % cls)
    out.append("    return true;")
    out.append("  }();")
    out.append("  return registered;")
    out.append("}")
    out.append("")
    out.append("namespace {")
    out.append("// Registration at program load.")
    out.append("[[maybe_unused]] const bool kRegisteredAtLoad = RegisterDefaultCfgObjects();")
    out.append("}  // namespace")
    out.append("")
    return "\n".join(out), len(bodies), len(rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--table", required=True)
    ap.add_argument("--proto-dir", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    schema = Schema()
    schema.load(args.proto_dir)
    try:
        text, n_objects, n_rows = generate(args.table, schema)
    except GenError as e:
        print("gen_default_cfg: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.out)  # never a half-written source
    print("gen_default_cfg: %d objects, %d keys" % (n_objects, n_rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
