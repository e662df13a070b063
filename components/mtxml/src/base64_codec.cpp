/*
 * Converts bytes to Base64 text and back. Both directions work in caller-owned buffers, and size
 * is the buffer's capacity on entry and the length produced on success. A refused call returns
 * false and leaves size as it was.
 */
#include "mtxml/base64_codec.h"

#include "xml_log.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Digit value of an alphabet character, 64 for "=", -1 for anything else.
int DigitOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 64;
  return -1;
}

}  // namespace

bool CBase64Codec::Encode(const uint8_t* bytes, uint32_t length, char* text, uint32_t& size) {
  if (bytes == nullptr || length == 0 || text == nullptr || size == 0) {
    mtxml_internal::StdoutPrint("CBase64Codec::Encode, Invalid input param!");
    return false;
  }
  // Four characters per started group of three bytes, plus the terminating 0: 4 bytes need (4 + 2)
  // / 3 * 4 + 1 = 9. The sum is 64-bit because a length near the 32-bit limit would wrap.
  const uint64_t needed = (static_cast<uint64_t>(length) + 2) / 3 * 4 + 1;
  if (size < needed) return false;
  uint32_t out = 0;
  uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text[out++] = kAlphabet[(v >> 18) & 0x3F];
    text[out++] = kAlphabet[(v >> 12) & 0x3F];
    text[out++] = kAlphabet[(v >> 6) & 0x3F];
    text[out++] = kAlphabet[v & 0x3F];
  }
  const uint32_t rest = length - i;
  if (rest > 0) {
    uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    text[out++] = kAlphabet[(v >> 18) & 0x3F];
    text[out++] = kAlphabet[(v >> 12) & 0x3F];
    text[out++] = rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
    text[out++] = '=';
  }
  text[out] = '\0';
  // The terminator is not counted here, although the capacity check demanded room for it.
  size = out;
  return true;
}

bool CBase64Codec::Decode(const char* text, uint32_t length, uint8_t* bytes, uint32_t& size) {
  if (text == nullptr || length == 0 || bytes == nullptr || size == 0) {
    mtxml_internal::StdoutPrint("CBase64Codec::Decode, Invalid input param!");
    return false;
  }
  uint32_t written = 0;
  uint32_t group = 0;
  int digits = 0;
  int pads = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const int d = DigitOf(text[i]);
    // Line breaks and other characters outside the alphabet are passed over, so wrapped text
    // decodes too.
    if (d < 0) continue;
    if (d == 64) {
      ++pads;
      group <<= 6;
    } else {
      group = (group << 6) | static_cast<uint32_t>(d);
    }
    if (++digits < 4) continue;
    // Each "=" takes one byte off the group: "TWE=" has one pad and gives the 2 bytes "Ma".
    const int n = pads >= 3 ? 0 : 3 - pads;
    if (written + n > size) return false;
    for (int k = 0; k < n; ++k) bytes[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
    group = 0;
    digits = 0;
    pads = 0;
  }
  size = written;
  return true;
}
