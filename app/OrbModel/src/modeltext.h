#pragma once
// Text helpers the models share: printf-style formatting into a string, the
// legacy Chinese charsets, and the zero-terminated character fields of the
// client API's records.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orb {

// The formatted text, whatever its length (empty on a format error).
std::string FormatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text in a legacy Chinese charset ("GB2312", "GBK"); empty when the
// text is not UTF-8 or a character has no code there. Thread-safe (each
// thread keeps its own converters).
std::string ToLegacyCharset(const char* charset, std::string_view utf8);

// At most maxChars bytes of text into the field (and never more than it
// holds), always zero-terminated.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text, size_t maxChars = N - 1) {
  const size_t n = std::min({text.size(), maxChars, N - 1});
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// A zero-terminated field as a text (never read past the field).
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

}  // namespace orb
