#pragma once
// Pinyin of GBK text, for the address book's search: the initials of the
// syllables (mode 0) or the syllables themselves (mode 1), upper-cased.

#include <cstddef>

// Mode bits of GbkToPinyin.
inline constexpr int kPinyinFull = 1;          // syllables (else initials only)
inline constexpr int kPinyinMarkUnknown = 2;   // a code without a reading gives '?'

// Appends the pinyin of the GBK text to out (a terminated text of capacity
// bytes), then upper-cases the ASCII letters of the whole of out. Nothing
// happens for a null text or out, or a negative mode. out never grows past
// its capacity: a piece that does not fit ends the conversion. A byte that
// starts no double-byte code is copied as it is: one below 0x81, or one
// followed by a byte below 0x41 or by the end of the text.
void GbkToPinyin(const char* gbk, int mode, char* out, size_t capacity);
// True when the upper-cased pattern occurs in the initials of text or, failing
// that, in its syllables. Upper-cases pattern in place. False for a null or
// empty pattern or a null text.
bool PinyinMatch(char* pattern, const char* text);
// Change the ASCII letters of a text in place; other bytes stay.
void StrToUpperAscii(char* text);
void StrToLowerAscii(char* text);
