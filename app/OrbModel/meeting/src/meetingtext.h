#pragma once
// The meeting models' texts: log lines, and the API's fixed character fields
// as the meeting-list code reads and writes them.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orb::meetingtext {

// A printf-style text (log lines and the texts shown), of any length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The field's text up to its terminating zero, at most the field's width
// less one byte (a field the peer left unterminated is cut there).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  static_assert(N > 0);
  return std::string(field, strnlen(field, N - 1));
}

// Copies at most min(limit, N - 1) bytes of text into the field, cut at a
// character boundary of UTF-8, and zeroes the rest.
template <size_t N>
void setField(char (&field)[N], std::string_view text, size_t limit = N - 1) {
  static_assert(N > 0);
  size_t n = std::min({text.size(), limit, N - 1});
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}


}  // namespace orb::meetingtext
