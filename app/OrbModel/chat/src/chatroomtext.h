#pragma once
// Texts copied into the fixed fields of the IM and meeting records: at most
// maxBytes bytes (and the field's width less one), cut at a UTF-8
// character boundary as the message body's texts are (chatUtf8CutLength),
// zero-terminated, the rest of the field zero.

#include <cstddef>
#include <cstring>
#include <string>

#include "orb/chat/chatbody.h"

namespace orb::chatroomtext {

inline void copyCut(char* field, size_t width, const std::string& text, size_t maxBytes) {
  if (width == 0) return;
  std::memset(field, 0, width);
  const size_t n = chatUtf8CutLength(text, maxBytes < width - 1 ? maxBytes : width - 1);
  if (n > 0) std::memcpy(field, text.data(), n);
}

}  // namespace orb::chatroomtext
