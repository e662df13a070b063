// CBase64Codec: Base64 of RFC 4648 (standard alphabet, "=" padding, no line
// breaks) for the binary items of CXmlDoc.
#pragma once

#include <cstdint>

class CBase64Codec {
 public:
  // Writes the text and a terminating zero; size (in: room, out: text
  // length). Needs room for ((length + 2) / 3) * 4 + 1 characters.
  static bool Encode(const uint8_t* bytes, uint32_t length, char* text, uint32_t& size);
  // Skips characters outside the alphabet; "=" ends its group short.
  // size (in: room, out: bytes written). Fails when a group does not fit.
  static bool Decode(const char* text, uint32_t length, uint8_t* bytes, uint32_t& size);
};
