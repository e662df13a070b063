#pragma once
// Class and interface ids in the two text forms the packages are written in:
// the standard form of the GUID record ("f6e0184c-800b-4b93-8119-7544efc9ff54":
// the first three groups read as numbers, stored little-endian) and the
// stored-bytes form (the same 16 bytes in storage order, grouped 4-2-2-2-6:
// "4c18e0f6-0b80-934b-8119-7544efc9ff54"). Both name one TMtApiGuid:
//
//   static_assert(MtGuidSame(MtGuidText("f6e0184c-800b-4b93-8119-7544efc9ff54"), IID_IMtApi));
//   static_assert(MtGuidSame(MtGuidStored("4c18e0f6-0b80-934b-8119-7544efc9ff54"), IID_IMtApi));
//
// A package keeps one table of its ids (MtIdRow) with both forms beside the
// constant, checked at compile time.

#include <cstddef>
#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

namespace mtpkg {

constexpr bool MtGuidSame(const TMtApiGuid& a, const TMtApiGuid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}

namespace detail {

constexpr int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The 16 bytes of a 8-4-4-4-12 text in the order written; false for a
// malformed text.
constexpr bool TextBytes(const char* s, uint8_t (&out)[16]) {
  int n = 0;
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
      continue;
    }
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[n++] = uint8_t(hi * 16 + lo);
    ++i;
  }
  return n == 16 && s[36] == '\0';
}

// A malformed text stops constant evaluation (not a constant expression).
inline void MalformedId() {}

// The GUID record of the 16 bytes of a text, in the standard form (groups one
// to three are the numbers data1..data3) or in the stored-bytes form (the
// first three fields little-endian).
constexpr TMtApiGuid GuidOfBytes(const uint8_t (&b)[16], bool stored) {
  TMtApiGuid g = stored ? TMtApiGuid{uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0],
                                     uint16_t(b[5] << 8 | b[4]), uint16_t(b[7] << 8 | b[6]), {}}
                        : TMtApiGuid{uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3],
                                     uint16_t(b[4] << 8 | b[5]), uint16_t(b[6] << 8 | b[7]), {}};
  for (int i = 0; i < 8; ++i) g.data4[i] = b[8 + i];
  return g;
}

// The text names the id in the form asked for (false for a malformed text).
constexpr bool TextNames(const char* s, const TMtApiGuid& id, bool stored) {
  uint8_t b[16] = {};
  return TextBytes(s, b) && MtGuidSame(GuidOfBytes(b, stored), id);
}

}  // namespace detail

// The standard form: groups one to three are the numbers data1..data3.
constexpr TMtApiGuid MtGuidText(const char (&s)[37]) {
  uint8_t b[16] = {};
  if (!detail::TextBytes(s, b)) detail::MalformedId();
  return detail::GuidOfBytes(b, false);
}

// The stored-bytes form: the record's 16 bytes as they lie in memory (the
// first three fields little-endian).
constexpr TMtApiGuid MtGuidStored(const char (&s)[37]) {
  uint8_t b[16] = {};
  if (!detail::TextBytes(s, b)) detail::MalformedId();
  return detail::GuidOfBytes(b, true);
}

// One id of a package's table: its name, the constant, and its two texts.
struct MtIdRow {
  const char* name;
  const TMtApiGuid* id;
  const char* text;    // standard form
  const char* stored;  // stored-bytes form
};

// Both texts name the constant.
constexpr bool MtIdRowHolds(const TMtApiGuid& id, const char (&text)[37], const char (&stored)[37]) {
  return MtGuidSame(MtGuidText(text), id) && MtGuidSame(MtGuidStored(stored), id);
}

// Both texts of every row of a table name the row's constant:
//   static_assert(mtpkg::MtIdRowsHold(kImIds), "every IM id matches its texts");
template <size_t N>
constexpr bool MtIdRowsHold(const MtIdRow (&rows)[N]) {
  for (const MtIdRow& row : rows)
    if (!detail::TextNames(row.text, *row.id, false) || !detail::TextNames(row.stored, *row.id, true)) return false;
  return true;
}

}  // namespace mtpkg

// The object model's ids (mtapi/mtapi_imtobject.h), the first rows of every
// package's table.
#define MTPKG_MODEL_ID_ROWS                                                                                       \
  {"IID_IMtApiIF", &IID_IMtApiIF, "28175898-4447-4453-8259-1e22ef9e8832", "98581728-4744-5344-8259-1e22ef9e8832"}, \
      {"IID_IMtApi", &IID_IMtApi, "f6e0184c-800b-4b93-8119-7544efc9ff54", "4c18e0f6-0b80-934b-8119-7544efc9ff54"}, \
      {"IID_IMtFSet", &IID_IMtFSet, "5cf43261-0ca4-4ef5-b7a0-827af3b15973", "6132f45c-a40c-f54e-b7a0-827af3b15973"}
