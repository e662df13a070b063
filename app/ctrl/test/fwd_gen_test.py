#!/usr/bin/env python3
"""The adapter generator's forwarder rows: every entry function of a header
is found, also when declarations follow each other on consecutive lines
(the generated entry headers); an "own" row is checked but declares and
generates nothing, a "hand" row with fixed arguments declares the member
without them.

    fwd_gen_test.py <gen_ctrl.py> <structs.tsv>
"""

import os
import subprocess
import sys
import tempfile

HEADER = """#pragma once
extern "C" {
uint32_t ZrtMt_FirstCmd(uint32_t dwSessionId);
uint32_t ZrtMt_SecondCmd(uint32_t dwSessionId);
uint32_t ZrtMt_ThirdCmd(const char* a0, uint32_t dwSessionId);
uint32_t ZrtMt_IsThing(BOOL32* a0, uint32_t dwSessionId);
uint32_t ZrtMt_GetThings(uint32_t a0, TMtId_Api* a1, uint32_t* a2, uint32_t dwSessionId);
}
"""

ROWS = """CConfCtrl\tFirstCmd\tZrtMt_FirstCmd\t1\t-\tgen
CConfCtrl\tSecondCmd\tZrtMt_SecondCmd\t1\t-\tgen
CConfCtrl\tThirdCmd\tZrtMt_ThirdCmd\tcaller\t-\tgen
CConfCtrl\tGetThingState\tZrtMt_IsThing\t1\ta0=&value\thand
CConfCtrl\tGetThings\tZrtMt_GetThings\t1\t-\town
"""


def run(gen, structs, rows):
    with tempfile.TemporaryDirectory() as tmp:
        tdir = os.path.join(tmp, "tables")
        os.makedirs(tdir)
        with open(os.path.join(tdir, "forward_t.tsv"), "w", encoding="utf-8") as f:
            f.write(rows)
        inc = os.path.join(tmp, "include", "mtapi")
        os.makedirs(inc)
        with open(os.path.join(inc, "t_entries.h"), "w", encoding="utf-8") as f:
            f.write(HEADER)
        args = [sys.executable, gen, "--tables", tdir, "--structs", structs, "--out-dir", os.path.join(tmp, "out"),
                "--include-dir", os.path.join(tmp, "include")]
        p = subprocess.run(args, capture_output=True, text=True)
        out = {}
        if p.returncode == 0:
            for root, _d, files in os.walk(os.path.join(tmp, "out")):
                for fn in files:
                    with open(os.path.join(root, fn), encoding="utf-8") as f:
                        out[fn] = f.read()
        return p.returncode, p.stderr, out


def main():
    gen, structs = sys.argv[1], sys.argv[2]
    failures = 0
    checks = 0

    def check(what, cond, detail=""):
        nonlocal failures, checks
        checks += 1
        if not cond:
            failures += 1
            print("FAIL: %s %s" % (what, detail))

    rc, err, out = run(gen, structs, ROWS)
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

    rc, err, _ = run(gen, structs, "CConfCtrl\tGetThings\tZrtMt_NoThings\t1\t-\town\n")
    check("an own row's entry is checked", rc == 1 and "forward_t.tsv:1:" in err and "ZrtMt_NoThings" in err, err)
    rc, err, _ = run(gen, structs, "CConfCtrl\tFirstCmd\tZrtMt_FirstCmd\t1\t-\tmine\n")
    check("an unknown body stops the run", rc == 1 and "forward_t.tsv:1:" in err, err)

    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
