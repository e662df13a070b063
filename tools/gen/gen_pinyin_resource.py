#!/usr/bin/env python3
"""Generates the desktop's "PinYin" resource: the readings of Chinese characters.

Input (--unihan): Unihan_Readings.txt.bz2 (Debian's unicode-data): every
kHanyuPinyin reading and every kMandarin reading of each character.
Output (--out): UTF-16 little-endian text starting with the mark FF FE, one
reading per line ending in LF: the toneless syllable in lower-case letters
(ü written v), a space, then every character that has that reading. The
lines are in alphabetical order of their syllables, the characters of a line
in code-point order, so a reader that walks the initials forward from "a"
sees each initial letter once.

Only characters of the Basic Multilingual Plane are written (the reader
looks characters up by one UTF-16 unit). A reading that is not a plain
syllable once its tone marks are gone (a letter outside a-z) is skipped;
--report prints the counts and those readings.
"""

import argparse
import bz2
import collections
import os
import re
import sys

from gen_pinyin import GenError, toneless

SYLLABLE = re.compile(r"^[a-z]+$")


def hanyu_readings(value):
    """The readings of a kHanyuPinyin value: "10019.020:tiàn 21521.030:zēng,céng"."""
    for entry in value.split():
        _, _, readings = entry.partition(":")
        for r in readings.split(","):
            if r:
                yield r


def read_readings(path):
    """Code point -> set of toneless syllables, and the skipped readings."""
    readings = collections.defaultdict(set)
    skipped = collections.Counter()
    fields = 0
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t", 2)
            if len(parts) != 3 or parts[1] not in ("kHanyuPinyin", "kMandarin"):
                continue
            code = int(parts[0][2:], 16)
            fields += 1
            values = hanyu_readings(parts[2]) if parts[1] == "kHanyuPinyin" else parts[2].split()
            for r in values:
                s = toneless(r)
                if not SYLLABLE.match(s):
                    skipped[r] += 1
                    continue
                if code <= 0xFFFF and not 0xD800 <= code <= 0xDFFF:
                    readings[code].add(s)
    if not fields:
        raise GenError(f"{path}: no kHanyuPinyin or kMandarin readings")
    return readings, skipped


def write_resource(path, readings):
    by_syllable = collections.defaultdict(list)
    for code, syllables in readings.items():
        for s in syllables:
            by_syllable[s].append(code)
    lines = []
    for s in sorted(by_syllable):
        lines.append(s + " " + "".join(chr(c) for c in sorted(by_syllable[s])) + "\n")
    data = b"\xff\xfe" + "".join(lines).encode("utf-16-le")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return len(by_syllable)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--unihan", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    try:
        readings, skipped = read_readings(args.unihan)
        syllables = write_resource(args.out, readings)
    except (GenError, OSError, ValueError) as e:
        print(f"gen_pinyin_resource: {e}", file=sys.stderr)
        return 1
    if args.report:
        many = sum(1 for s in readings.values() if len({x[0] for x in s}) > 1)
        print(f"{len(readings)} characters, {syllables} syllables, {many} with initials of several letters")
        print("skipped: " + ", ".join(f"{r} {c}" for r, c in sorted(skipped.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
