#!/usr/bin/env python3
"""Writes the delay-load stubs of one shared library as x86-64 assembly.

A program linked with the stubs instead of the library does not load the
library at its start: the library is loaded (dlopen, RTLD_NOW) on the first
call of any of its functions, and each function is looked up (dlsym) on its
own first call. For every function the library exports (nm -D
--defined-only, types T, W and i; data symbols are not stubbed, so a
program that uses one fails to link) the output holds:

  name:     jmp *slot(%rip)           the stub, hidden in the program
  slot:     .quad entry               the function's address once resolved
  entry:    push $index; jmp resolve  the slot's first target

and one resolver per library that saves the argument registers, calls
lazylib_resolve(&library, index) (platform/lazylib: loads the library once,
looks the name up, stores the slot), restores them and jumps to the
function with the stack as the caller left it.

Usage: gen_lazy_stubs.py --soname libfoo.so.1 --library /usr/lib/.../libfoo.so --output foo.S
The library's own SONAME must be the one given (a library upgraded to
another ABI fails the build, not the program).
"""

import argparse
import os
import re
import subprocess
import sys

FUNCTION_TYPES = ("T", "W", "i")
# The link's own entry points, which a library may export too.
NOT_STUBBED = ("_init", "_fini")


def read_soname(library):
    out = subprocess.run(["readelf", "-dW", library], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", out)
    return m.group(1) if m else None


def exported_functions(library):
    """The library's exported functions, each name once, sorted. A versioned
    name counts in its default version (name@@V); its older versions
    (name@V) are what programs linked long ago call, not what a link
    against this file binds to."""
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) != 3 or fields[1] not in FUNCTION_TYPES:
            continue
        name = fields[2]
        if "@@" in name:
            name = name.split("@@", 1)[0]
        elif "@" in name:
            continue
        if name in NOT_STUBBED:
            continue
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            raise ValueError(f"{library}: function name {name!r} cannot be written as a symbol")
        names.add(name)
    return sorted(names)


def ident(soname):
    return re.sub(r"[^A-Za-z0-9_]", "_", soname)


def assembly(soname, names):
    lib = f"lazylib_{ident(soname)}"
    out = [f"/* Delay-load stubs of {soname}, made by tools/gen/gen_lazy_stubs.py: do not edit. */",
           "",
           "/* With -fcf-protection every indirect jump lands on an endbr64. */",
           "#if defined(__CET__) && (__CET__ & 1)",
           "#define LAZY_ENDBR endbr64",
           "#else",
           "#define LAZY_ENDBR",
           "#endif",
           "",
           "\t.text",
           "/* The stubs: the program's calls land here and go on through the slot. */"]
    for i, name in enumerate(names):
        out += [f"\t.globl {name}", f"\t.hidden {name}", f"\t.type {name}, @function",
                f"{name}:", "\tLAZY_ENDBR", f"\tjmp *{lib}_slots+{8 * i}(%rip)", f"\t.size {name}, .-{name}"]
    out += ["", "/* Each slot's first target: the function's index, then the resolver. */"]
    for i in range(len(names)):
        out += [f".Lentry_{i}:", "\tLAZY_ENDBR", f"\tpushq ${i}", f"\tjmp {lib}_resolve"]
    out += ["",
            "/* The resolver, entered with the index pushed above the caller's return",
            " * address (so %rsp is 16-byte aligned here). Saves every register that",
            " * can carry an argument: rdi, rsi, rdx, rcx, r8, r9, rax (%al holds the",
            " * number of vector registers a variadic call uses) and xmm0-xmm7; seven",
            " * pushes and 136 bytes (8 of them padding) keep %rsp aligned for the call.",
            " * Arguments on the stack lie above and are not touched. */",
            f"\t.type {lib}_resolve, @function",
            f"{lib}_resolve:",
            "\t.cfi_startproc",
            "\t.cfi_adjust_cfa_offset 8  /* the index, above the return address */",
            "\tpushq %rdi", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %rsi", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %rdx", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %rcx", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %r8", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %r9", "\t.cfi_adjust_cfa_offset 8",
            "\tpushq %rax", "\t.cfi_adjust_cfa_offset 8",
            "\tsubq $136, %rsp", "\t.cfi_adjust_cfa_offset 136"]
    out += [f"\tmovaps %xmm{r}, {16 * r}(%rsp)" for r in range(8)]
    out += ["\tleaq " + lib + "(%rip), %rdi",
            "\tmovq 192(%rsp), %rsi  /* the index: 136 + 7 * 8 above */",
            "\tcall lazylib_resolve@PLT  /* the function's address, in %rax */",
            "\tmovq %rax, %r11"]
    out += [f"\tmovaps {16 * r}(%rsp), %xmm{r}" for r in range(8)]
    out += ["\taddq $136, %rsp", "\t.cfi_adjust_cfa_offset -136"]
    for reg in ("rax", "r9", "r8", "rcx", "rdx", "rsi", "rdi"):
        out += [f"\tpopq %{reg}", "\t.cfi_adjust_cfa_offset -8"]
    out += ["\taddq $8, %rsp  /* drop the index: the stack is as at the call */",
            "\t.cfi_adjust_cfa_offset -8",
            "\tjmp *%r11",
            "\t.cfi_endproc",
            f"\t.size {lib}_resolve, .-{lib}_resolve",
            "",
            "/* The slots, written by lazylib_resolve (aligned 8-byte stores). */",
            "\t.data",
            "\t.balign 8",
            f"{lib}_slots:"]
    out += [f"\t.quad .Lentry_{i}" for i in range(len(names))]
    out += ["",
            "/* The library (struct LazyLibrary of lazylib/lazylib.h) and its names. */",
            "\t.section .rodata.str1.1,\"aMS\",@progbits,1",
            f".Lsoname: .asciz \"{soname}\""]
    out += [f".Lname_{i}: .asciz \"{name}\"" for i, name in enumerate(names)]
    out += ["\t.section .data.rel.ro,\"aw\"",
            "\t.balign 8",
            f".Lnames:"]
    out += [f"\t.quad .Lname_{i}" for i in range(len(names))]
    out += [f"\t.hidden {lib}",
            f"\t.globl {lib}",
            f"\t.type {lib}, @object",
            f"{lib}:",
            "\t.quad .Lsoname",
            "\t.quad .Lnames",
            f"\t.quad {lib}_slots",
            f"\t.quad {len(names)}",
            f"\t.size {lib}, 32",
            "",
            "/* Built with -fcf-protection, the stubs say they keep to it (IBT, SHSTK). */",
            "#if defined(__CET__)",
            "\t.section .note.gnu.property,\"a\"",
            "\t.balign 8",
            "\t.long 4, 16, 5  /* name size, data size, NT_GNU_PROPERTY_TYPE_0 */",
            "\t.asciz \"GNU\"",
            "\t.long 0xc0000002, 4, __CET__  /* GNU_PROPERTY_X86_FEATURE_1_AND */",
            "\t.balign 8",
            "#endif",
            "",
            "\t.section .note.GNU-stack,\"\",@progbits"]
    return "\n".join(out) + "\n"


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--soname", required=True, help="the name the program loads (libfoo.so.1)")
    p.add_argument("--library", required=True, help="the library's file, as the linker finds it")
    p.add_argument("--output", required=True)
    args = p.parse_args(argv)
    found = read_soname(args.library)
    if found != args.soname:
        print(f"gen_lazy_stubs: {args.library} has the soname {found}, not {args.soname}", file=sys.stderr)
        return 1
    names = exported_functions(args.library)
    if not names:
        print(f"gen_lazy_stubs: {args.library} exports no function", file=sys.stderr)
        return 1
    text = assembly(args.soname, names)
    with open(args.output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(args.output + ".tmp", args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
