// The "@" mention search's matching (see chatmention_search.h).
#include "chatmention_search.h"

namespace orb::chatsearch {

bool holdsCjkUnit(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) return true;  // beyond the basic plane: two surrogate units
    if (c >= 0xE0 && i + 2 < text.size()) {
      const uint32_t cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                          uint32_t(static_cast<unsigned char>(text[i + 2]) & 0x3F);
      if (cp >= 0x2E81 && cp <= 0xFE4E) return true;
      i += 3;
    } else {
      ++i;
    }
  }
  return false;
}


}  // namespace orb::chatsearch
