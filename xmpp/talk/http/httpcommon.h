#pragma once
// What the HTTP client and server share: the limits of the framing and the
// checks of texts that go into a message head.

#include <cstddef>
#include <string>

namespace talk_base {
namespace http_common {

// A body goes out in blocks of this size; a connection is read in them.
inline constexpr size_t kBlockSize = 16384;
// The most bytes a message head (start line and headers) may take.
inline constexpr size_t kMaxHeadSize = 16384;

// True when the text can stand in a head line as one value: no control
// character (CR and LF among them) and no DEL. Spaces are allowed.
inline bool IsHeadValue(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// True when the text is one token of a request line (a method or a path):
// not empty, no space, no control character.
inline bool IsRequestToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace http_common
}  // namespace talk_base
