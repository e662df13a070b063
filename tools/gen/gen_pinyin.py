#!/usr/bin/env python3
"""Generates the pinyin character table of mtutils.

Inputs:
  --syllables  components/mtutils/src/pinyin_tables.h: its kStandardSyllables
               and kExtraSyllables lists (string literals between the braces)
               number the syllables, 1-based, in that order.
  --unihan     Unihan_Readings.txt.bz2 (Debian's unicode-data): the first
               kMandarin reading of each character.
Output (--out): one C++ source defining
  const uint16_t kPinyinCharTable[126 * 191]
for the GBK double-byte codes, lead byte 0x81-0xFE and trail byte 0x40-0xFE,
at (lead - 0x81) * 191 + (trail - 0x40): the number of the code's syllable,
or 0 for a code without one.

Each code is decoded to Unicode by the C library's iconv (GBK), the same
converter mtutils uses for GBK at run time; a code it refuses gets 0, as does
a character without a kMandarin reading. A reading loses its tone marks and
writes ü as v. A spelling that is not in the syllable list is looked up once
more under its customary spelling (ALIASES: lüe is listed as "lue"); one that
still has no entry gets 0. --report prints the counts and those spellings.
"""

import argparse
import bz2
import collections
import ctypes
import os
import re
import sys
import unicodedata

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
ROWS = LEAD_LAST - LEAD_FIRST + 1
COLUMNS = TRAIL_LAST - TRAIL_FIRST + 1

# Spellings of the readings that the syllable list writes otherwise.
ALIASES = {"lve": "lue", "nve": "nue"}


class GenError(Exception):
    pass


def read_syllables(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lists = []
    for name in ("kStandardSyllables", "kExtraSyllables"):
        m = re.search(r"\b" + name + r"\[\]\s*=\s*\{(.*?)\};", text, re.S)
        if m is None:
            raise GenError(f"{path}: no list {name}")
        lists.append(re.findall(r'"([a-z]*)"', m.group(1)))
    syllables = lists[0] + lists[1]
    numbers = {}
    for n, s in enumerate(syllables, start=1):
        if s and s in numbers:
            raise GenError(f"{path}: syllable {s!r} listed twice")
        if s:
            numbers[s] = n
    return syllables, numbers


def read_mandarin(path):
    readings = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if "\tkMandarin\t" not in line:
                continue
            code, _, value = line.rstrip("\n").split("\t", 2)
            readings[int(code[2:], 16)] = value.split()[0]
    if not readings:
        raise GenError(f"{path}: no kMandarin readings")
    return readings


def toneless(reading):
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":  # the diaeresis of ü
            if out and out[-1] == "u":
                out[-1] = "v"
        elif not unicodedata.combining(ch):
            out.append(ch)
    return "".join(out)


class GbkDecoder:
    """GBK to Unicode through the C library's iconv."""

    def __init__(self):
        libc = ctypes.CDLL(None, use_errno=True)
        self._open = libc.iconv_open
        self._open.restype = ctypes.c_void_p
        self._open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self._iconv = libc.iconv
        self._iconv.restype = ctypes.c_size_t
        self._iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self._close = libc.iconv_close
        self._close.argtypes = [ctypes.c_void_p]
        self._cd = self._open(b"UCS-4LE", b"GBK")
        if self._cd is None or self._cd == ctypes.c_void_p(-1).value:
            raise GenError("iconv has no GBK converter")
        self._in = ctypes.create_string_buffer(2)
        self._out = ctypes.create_string_buffer(16)

    def decode(self, lead, trail):
        """The code point of the two bytes, or None when iconv refuses them."""
        self._in.raw = bytes((lead, trail))
        in_p = ctypes.c_void_p(ctypes.addressof(self._in))
        out_p = ctypes.c_void_p(ctypes.addressof(self._out))
        in_left = ctypes.c_size_t(2)
        out_left = ctypes.c_size_t(len(self._out))
        self._iconv(self._cd, None, None, None, None)
        rc = self._iconv(self._cd, ctypes.byref(in_p), ctypes.byref(in_left), ctypes.byref(out_p),
                         ctypes.byref(out_left))
        if rc == ctypes.c_size_t(-1).value or in_left.value != 0 or len(self._out) - out_left.value != 4:
            return None
        return int.from_bytes(self._out.raw[:4], "little")

    def close(self):
        self._close(self._cd)


def build_table(numbers, readings):
    table = [0] * (ROWS * COLUMNS)
    stats = collections.Counter()
    unmatched = collections.Counter()
    aliased = collections.Counter()
    decoder = GbkDecoder()
    try:
        for lead in range(LEAD_FIRST, LEAD_LAST + 1):
            for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
                code = decoder.decode(lead, trail)
                if code is None:
                    stats["refused"] += 1
                    continue
                reading = readings.get(code)
                if reading is None:
                    stats["no reading"] += 1
                    continue
                spelling = toneless(reading)
                n = numbers.get(spelling)
                if n is None and spelling in ALIASES:
                    n = numbers.get(ALIASES[spelling])
                    if n is not None:
                        aliased[spelling] += 1
                if n is None:
                    unmatched[spelling] += 1
                    continue
                table[(lead - LEAD_FIRST) * COLUMNS + trail - TRAIL_FIRST] = n
                stats["reading"] += 1
    finally:
        decoder.close()
    return table, stats, unmatched, aliased


def write_source(path, syllable_count, table):
    lines = [
        "// Generated by tools/gen/gen_pinyin.py from the kMandarin readings of",
        "// Unihan_Readings.txt over the GBK codes; do not edit.",
        '#include "pinyin_tables.h"',
        "",
        f"static_assert(mtutils_pinyin::kSyllableCount == {syllable_count},",
        '              "the table was numbered from another syllable list");',
        "",
        "const uint16_t kPinyinCharTable[mtutils_pinyin::kRows * mtutils_pinyin::kColumns] = {",
    ]
    for row in range(ROWS):
        values = table[row * COLUMNS:(row + 1) * COLUMNS]
        lines.append(f"    // lead 0x{LEAD_FIRST + row:02X}")
        for start in range(0, COLUMNS, 16):
            lines.append("    " + ",".join(str(v) for v in values[start:start + 16]) + ",")
    lines.append("};")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--syllables", required=True)
    parser.add_argument("--unihan", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    try:
        syllables, numbers = read_syllables(args.syllables)
        table, stats, unmatched, aliased = build_table(numbers, read_mandarin(args.unihan))
        write_source(args.out, len(syllables), table)
    except (GenError, OSError) as e:
        print(f"gen_pinyin: {e}", file=sys.stderr)
        return 1
    if args.report:
        print(f"{stats['reading']} of {ROWS * COLUMNS} codes with a reading; {stats['refused']} refused by iconv; "
              f"{stats['no reading']} without kMandarin")
        print("aliased: " + ", ".join(f"{s} -> {ALIASES[s]} {c}" for s, c in sorted(aliased.items())))
        print("no entry: " + ", ".join(f"{s} {c}" for s, c in sorted(unmatched.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
