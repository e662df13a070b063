// Base64 of RFC 4648, strict on input.
#include "xmppengine/base64.h"

namespace talk_base {

namespace base64_cpp {

// Converts between bytes and padded Base64 text, three bytes to four characters. Encoding looks
// sextets up in the alphabet; decoding maps them back and refuses text the encoder could not have
// produced, leaving the output empty.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Also the answer for '=', so padding is refused wherever the decoder does not accept it first.
  return -1;
}

}  // namespace base64_cpp

std::string Base64Encode(const uint8_t* data, size_t len) {
  using base64_cpp::kBase64Alphabet;
  std::string out;
  out.reserve((len + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < len because len - 2 would wrap around for lengths under two.
  for (; i + 2 < len; i += 3) {
    const unsigned v = (static_cast<unsigned>(data[i]) << 16) | (static_cast<unsigned>(data[i + 1]) << 8) | data[i + 2];
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One byte left: 0x66 gives sextets 25 and 32, so "Zg==".
  if (i + 1 == len) {
    const unsigned v = static_cast<unsigned>(data[i]) << 16;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == len) {
    const unsigned v = (static_cast<unsigned>(data[i]) << 16) | (static_cast<unsigned>(data[i + 1]) << 8);
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool Base64Decode(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  // Empty text passes this check, skips the loop and decodes successfully to no bytes.
  if (text.size() % 4 != 0) return false;
  out->reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int s[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the final group; "Z===" fails at its second
      // character.
      if (c == '=' && last && k >= 2) {
        s[k] = 0;
        ++pad;
        continue;
      }
      s[k] = pad > 0 ? -1 : base64_cpp::Base64Sextet(c);  // data after padding is refused
      if (s[k] < 0) {
        out->clear();
        return false;
      }
    }
    const unsigned v = (static_cast<unsigned>(s[0]) << 18) | (static_cast<unsigned>(s[1]) << 12) |
                       (static_cast<unsigned>(s[2]) << 6) | static_cast<unsigned>(s[3]);
    // Unused bits of the last group must be zero (canonical form).
    if ((pad == 1 && (v & 0xff) != 0) || (pad == 2 && (v & 0xffff) != 0)) {
      out->clear();
      return false;
    }
    out->push_back(static_cast<uint8_t>((v >> 16) & 0xff));
    if (pad < 2) out->push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    if (pad < 1) out->push_back(static_cast<uint8_t>(v & 0xff));
  }
  return true;
}

}  // namespace talk_base
