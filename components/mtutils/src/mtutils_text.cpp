/*
 * Checks and cuts UTF-8 text, changes characters in place, and turns numbers, bytes and GUIDs into
 * text. The functions keep no state here and do not call one another. Where the result is a plain
 * status, 0 means done and 1 a bad argument; the UTF-8 check instead returns 1 for a match.
 */
#include <cstdio>
#include <cstring>

#include "mtutils/mtutils.h"
#include "zrtprotocommon/zrtprotocommon.h"

int mtIsUtf8Str(const char* text) {
  if (text == nullptr) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0) {
    if (p[0] < 0x80) {
      p += 1;
    } else if (p[0] >= 0xC0 && p[0] <= 0xDF) {
      if (p[1] == 0) return 0;
      p += 2;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
      // The tests run left to right, so a terminator in p[1] ends them before p[2] is read.
      if (p[1] < 0x80 || p[1] > 0xBF || p[2] < 0x80 || p[2] > 0xBF) return 0;
      p += 3;
    } else {
      return 0;
    }
  }
  return 1;
}

// count is the size of dst including the terminator. Copying stops at the first sequence that is
// cut short or has another lead byte.
int mtUtf8StrNCpy(const char* src, char* dst, uint32_t count) {
  if (src == nullptr || dst == nullptr || count == 0) return 1;
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  uint32_t used = 0;
  for (;;) {
    uint32_t width;
    if (p[used] == 0) break;
    if (p[used] < 0x80) {
      width = 1;
    } else if (p[used] >= 0xC0 && p[used] <= 0xDF && p[used + 1] != 0) {
      width = 2;
    } else if (p[used] >= 0xE0 && p[used] <= 0xEF && p[used + 1] != 0 && p[used + 2] != 0) {
      width = 3;
    } else {
      break;
    }
    // Keeps characters whole: with count 6 and two three-byte characters, 3 + 3 exceeds 5, so only
    // the first is copied.
    if (used + width > count - 1) break;
    used += width;
  }
  std::memmove(dst, src, used);
  dst[used] = '\0';
  return 0;
}

int mtStrToLower(char* text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
  return 0;
}

int mtStrToUpper(char* text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
  return 0;
}

int mtStrReplaceChar(char* text, char from, char to) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (*text == from) *text = to;
  }
  return 0;
}

// Only base 10 shows a sign; in other bases -1 prints as its 32-bit pattern, "FFFFFFFF" in base
// 16. Base 2 needs up to 33 bytes of buffer.
char* mtItoa(int32_t value, char* buffer, int base) {
  if (buffer == nullptr) return buffer;
  buffer[0] = '\0';
  if (base < 2 || base > 36) return buffer;
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char reversed[40];
  int n = 0;
  const bool negative = base == 10 && value < 0;
  // Negating as unsigned also handles the lowest value, whose magnitude 2147483648 does not fit in
  // int32_t.
  uint32_t rest = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    reversed[n++] = kDigits[rest % static_cast<uint32_t>(base)];
    rest /= static_cast<uint32_t>(base);
  } while (rest != 0);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n > 0) *out++ = reversed[--n];
  *out = '\0';
  return buffer;
}

uint32_t mtGenHexStr(char* buffer, uint32_t size, const uint8_t* bytes, uint32_t count) {
  if (buffer == nullptr || size < 32 || (bytes == nullptr && count > 0)) return 0;
  static constexpr char kHex[] = "0123456789abcdef";
  uint32_t pos = 0;
  for (uint32_t i = 0; i < count && pos + 2 <= size; ++i) {
    buffer[pos++] = kHex[bytes[i] >> 4];
    buffer[pos++] = kHex[bytes[i] & 0x0F];
  }
  if (pos < size) buffer[pos] = '\0';
  // Counts the digits of the whole input, even if fewer fitted: 20 bytes with size 32 write 32
  // digits and return 40.
  return 2 * count;
}

int mtGuidToStr(const void* guid, uint32_t guid_size, char* text, uint32_t text_size) {
  if (guid == nullptr || guid_size < sizeof(TMtGuid) || text == nullptr || text_size == 0) return 1;
  TMtGuid g;
  // The copy avoids reading through a pointer that may not be aligned for the structure.
  std::memcpy(&g, guid, sizeof(g));
  std::snprintf(text, text_size, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(g.Data1 & 0xFFFFFFFFul), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return 0;
}

// buffer needs 2 * kGuidLength + 1 bytes; the digits come in byte order, without dashes.
int mtGenGuidStr(char* buffer) {
  if (buffer == nullptr) return 1;
  uint8_t guid[kGuidLength];
  GenerateGuid(guid);
  static constexpr char kHex[] = "0123456789abcdef";
  for (uint32_t i = 0; i < kGuidLength; ++i) {
    buffer[2 * i] = kHex[guid[i] >> 4];
    buffer[2 * i + 1] = kHex[guid[i] & 0x0F];
  }
  buffer[2 * kGuidLength] = '\0';
  return 0;
}

int mtGenGuid(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr) return 1;
  uint8_t guid[kGuidLength];
  GenerateGuid(guid);
  // A short buffer gets only the leading bytes, and in a longer one the rest stays untouched.
  std::memcpy(buffer, guid, length < kGuidLength ? length : kGuidLength);
  return 0;
}
