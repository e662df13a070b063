// Charset conversions between UTF-8, UCS-2 (little-endian units), GBK and
// GB2312. UTF-8 and UCS-2 follow the library's own lenient rules; the GBK
// and GB2312 tables are taken once from the system's iconv.
#include <iconv.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"

namespace {

constexpr uint32_t kGbkWorkBuffer = 1024;
constexpr uint16_t kGbkUnmapped = 0xA1E8;
constexpr int kGb2312Rows = 81;  // rows 0xA1-0xA9 and 0xB0-0xF7
constexpr int kGb2312Cells = 94;
constexpr int kGb2312Entries = kGb2312Rows * kGb2312Cells;  // 7614

// Unicode (BMP) to GBK: lead byte << 8 | trail byte, 0 when unmapped.
const std::vector<uint16_t>& GbkTable() {
  static std::vector<uint16_t> table;
  static std::once_flag built;
  std::call_once(built, [] {
    table.assign(0x10000, 0);
    iconv_t cd = iconv_open("GBK", "UCS-2LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (uint32_t u = 0xA1; u <= 0xFFFF; ++u) {
      char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      char out[8];
      char* in_p = in;
      char* out_p = out;
      size_t in_left = 2, out_left = sizeof(out);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1) && out_p - out == 2) {
        table[u] = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
      }
    }
    iconv_close(cd);
  });
  return table;
}

// GB2312 rows 0xA1-0xA9 and 0xB0-0xF7, 94 cells each, to Unicode; 0 for
// cells the standard leaves empty.
const std::vector<uint16_t>& Gb2312Table() {
  static std::vector<uint16_t> table;
  static std::once_flag built;
  std::call_once(built, [] {
    table.assign(kGb2312Entries, 0);
    iconv_t cd = iconv_open("UCS-2LE", "EUC-CN");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int i = 0; i < kGb2312Entries; ++i) {
      const int row = i / kGb2312Cells;
      const int lead = row < 9 ? 0xA1 + row : 0xA7 + row;
      char in[2] = {static_cast<char>(lead), static_cast<char>(0xA1 + i % kGb2312Cells)};
      char out[4];
      char* in_p = in;
      char* out_p = out;
      size_t in_left = 2, out_left = sizeof(out);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1) && out_p - out == 2) {
        table[i] = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
      }
    }
    iconv_close(cd);
  });
  return table;
}

// Hands the result to the caller: MTUTILS_ERR_BUFFER with the needed length
// when dst is missing or short.
uint32_t Deliver(const uint8_t* work, uint32_t length, void* dst, uint32_t size, uint32_t* out_len) {
  if (out_len != nullptr) *out_len = length;
  if (dst == nullptr || size < length) return MTUTILS_ERR_BUFFER;
  if (length > 0) std::memcpy(dst, work, length);
  return 0;
}

uint32_t UnitCount(const uint8_t* units, uint32_t src_bytes) {
  uint32_t n = 0;
  while (n < src_bytes / 2 && (units[2 * n] | units[2 * n + 1]) != 0) ++n;
  return n;
}

// UTF-8 to UCS-2 bytes; false on a bad lead byte or a cut-short character.
bool Utf8ToUcs2(const char* text, std::vector<uint8_t>& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0) {
    uint32_t value;
    if (p[0] < 0x80) {
      value = p[0];
      p += 1;
    } else if (p[0] >= 0xC0 && p[0] <= 0xDF) {
      if (p[1] == 0) return false;
      value = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      p += 2;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
      if (p[1] == 0 || p[2] == 0) return false;
      value = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      p += 3;
    } else {
      return false;
    }
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  return true;
}

void Ucs2ToUtf8(const uint8_t* units, uint32_t src_bytes, std::vector<uint8_t>& out) {
  const uint32_t n = UnitCount(units, src_bytes);
  const size_t work = 2u * static_cast<size_t>(src_bytes);
  for (uint32_t i = 0; i < n; ++i) {
    if (work - out.size() < 3) break;
    const uint32_t u = units[2 * i] | units[2 * i + 1] << 8;
    if (u < 0x80) {
      out.push_back(static_cast<uint8_t>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<uint8_t>(0xC0 | (u >> 6)));
      out.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<uint8_t>(0xE0 | (u >> 12)));
      out.push_back(static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
    }
  }
}

// UCS-2 to GBK; the work buffer holds 1024 bytes, and a character that does
// not fit in it ends the conversion.
void Ucs2ToGbk(const uint8_t* units, uint32_t src_bytes, std::vector<uint8_t>& out) {
  const uint32_t n = UnitCount(units, src_bytes);
  const std::vector<uint16_t>& table = GbkTable();
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t u = units[2 * i] | units[2 * i + 1] << 8;
    if (u < 0xA1 || (u >= 0x2643 && u <= 0x2FFF)) {
      if (out.size() + 1 > kGbkWorkBuffer) break;
      out.push_back(static_cast<uint8_t>(u));
      continue;
    }
    if (out.size() + 2 > kGbkWorkBuffer) break;
    const uint16_t gbk = table[u] != 0 ? table[u] : kGbkUnmapped;
    out.push_back(static_cast<uint8_t>(gbk >> 8));
    out.push_back(static_cast<uint8_t>(gbk));
  }
}

void Gb2312ToUcs2(const char* text, std::vector<uint8_t>& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const std::vector<uint16_t>& table = Gb2312Table();
  while (*p != 0) {
    uint16_t unit;
    if (p[0] < 0x80) {
      unit = p[0];
      p += 1;
    } else if (p[1] == 0) {
      out.push_back(0);
      out.push_back(0);
      break;
    } else {
      const int lead = p[0];
      const int trail = p[1];
      p += 2;
      int row = -1;
      if (lead >= 0xA1 && lead <= 0xA9) row = lead - 0xA1;
      if (lead >= 0xB0 && lead <= 0xF7) row = lead - 0xA7;
      if (lead >= 0xAA && lead <= 0xAF) {
        unit = 0x3000;
      } else if (row < 0) {
        unit = 0;
      } else {
        // A trail byte below 0xA1 reaches back into the previous row.
        const int index = row * kGb2312Cells + (trail - 0xA1);
        unit = (index >= 0 && index < kGb2312Entries) ? table[index] : 0;
      }
    }
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
}

}  // namespace

uint32_t mtUtf8ToUcs2(const char* text, uint8_t* dst, uint32_t size, uint32_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  if (text == nullptr) return 1;
  std::vector<uint8_t> work;
  try {
    work.reserve(2 * std::strlen(text) + 1);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (!Utf8ToUcs2(text, work)) return MTUTILS_ERR_UTF8;
  return Deliver(work.data(), static_cast<uint32_t>(work.size()), dst, size, out_len);
}

uint32_t mtUcs2ToUtf8(const uint8_t* units, char* dst, uint32_t size, uint32_t* out_len, uint32_t src_bytes) {
  if (out_len != nullptr) *out_len = 0;
  if (units == nullptr) return 1;
  std::vector<uint8_t> work;
  try {
    work.reserve(2u * static_cast<size_t>(src_bytes));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  Ucs2ToUtf8(units, src_bytes, work);
  return Deliver(work.data(), static_cast<uint32_t>(work.size()), dst, size, out_len);
}

uint32_t mtUcs2ToGbk(const uint8_t* units, char* dst, uint32_t size, uint32_t* out_len, uint32_t src_bytes) {
  if (out_len != nullptr) *out_len = 0;
  if (units == nullptr) return 1;
  std::vector<uint8_t> work;
  try {
    work.reserve(kGbkWorkBuffer);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  Ucs2ToGbk(units, src_bytes, work);
  return Deliver(work.data(), static_cast<uint32_t>(work.size()), dst, size, out_len);
}

uint32_t mtConvertUtf8(const char* text, char* dst, uint32_t size, uint32_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  if (text == nullptr) return MTUTILS_ERR_INPUT;
  std::vector<uint8_t> ucs2;
  std::vector<uint8_t> gbk;
  try {
    ucs2.reserve(2 * std::strlen(text) + 1);
    gbk.reserve(kGbkWorkBuffer);
  } catch (const std::bad_alloc&) {
    return MTUTILS_ERR_NOMEM;
  }
  if (!Utf8ToUcs2(text, ucs2)) return MTUTILS_ERR_UTF8;
  Ucs2ToGbk(ucs2.data(), static_cast<uint32_t>(ucs2.size()), gbk);
  return Deliver(gbk.data(), static_cast<uint32_t>(gbk.size()), dst, size, out_len);
}

uint32_t mtGb2312ToUcs2(const char* text, uint8_t* dst, uint32_t size, uint32_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  if (text == nullptr) return 1;
  std::vector<uint8_t> work;
  try {
    work.reserve(3 * std::strlen(text) + 1);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  Gb2312ToUcs2(text, work);
  return Deliver(work.data(), static_cast<uint32_t>(work.size()), dst, size, out_len);
}

uint32_t mtGb2312ToUtf8(const char* text, char* dst, uint32_t size, uint32_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  if (text == nullptr) return MTUTILS_ERR_INPUT;
  if (text[0] == '\0') return 0;
  std::vector<uint8_t> ucs2;
  std::vector<uint8_t> utf8;
  try {
    ucs2.reserve(3 * std::strlen(text) + 1);
  } catch (const std::bad_alloc&) {
    return MTUTILS_ERR_NOMEM;
  }
  Gb2312ToUcs2(text, ucs2);
  try {
    utf8.reserve(2 * ucs2.size());
  } catch (const std::bad_alloc&) {
    return MTUTILS_ERR_NOMEM;
  }
  Ucs2ToUtf8(ucs2.data(), static_cast<uint32_t>(ucs2.size()), utf8);
  return Deliver(utf8.data(), static_cast<uint32_t>(utf8.size()), dst, size, out_len);
}
