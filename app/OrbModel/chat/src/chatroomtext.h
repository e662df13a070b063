#pragma once
// Texts copied into the fixed fields of the IM and meeting records: at most
// maxBytes bytes (and the field's width less one), cut at a UTF-8
// character boundary, zero-terminated, the rest of the field zero.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace orb::chatroomtext {

// The length of text's longest prefix of whole UTF-8 characters within
// limit bytes (an invalid byte counts as one character).
inline size_t utf8Prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t cut = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

inline void copyCut(char* field, size_t width, std::string_view text, size_t maxBytes) {
  if (width == 0) return;
  std::memset(field, 0, width);
  const size_t limit = maxBytes < width - 1 ? maxBytes : width - 1;
  const size_t n = utf8Prefix(text, limit);
  if (n > 0) std::memcpy(field, text.data(), n);
}

}  // namespace orb::chatroomtext
