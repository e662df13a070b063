#pragma once
// The "@" mention search's text checks: whether the typed text counts as
// Chinese, and ASCII lower-casing (the pinyin expression and its match are
// PinyinMatchUtil's).

#include <string>
#include <string_view>

namespace orb::chatsearch {

// The text holds a UTF-16 unit from U+2E81 to U+FE4E (CJK radicals to the
// CJK compatibility forms; the surrogate units of a character beyond the
// basic plane lie in that range too).
bool holdsCjkUnit(std::string_view text);

}  // namespace orb::chatsearch
