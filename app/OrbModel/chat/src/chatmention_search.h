#pragma once
// The "@" mention search's matching: whether the typed text counts as
// Chinese, and the pinyin expression of a Latin text with its whole-text
// match.

#include <string>
#include <string_view>

namespace orb::chatsearch {

// The text holds a UTF-16 unit from U+2E81 to U+FE4E (CJK radicals to the
// CJK compatibility forms; the surrogate units of a character beyond the
// basic plane lie in that range too).
bool holdsCjkUnit(std::string_view text);

// The search expression of what the user typed: "*" and "?" are wildcards,
// the other special characters are taken literally, and each ASCII letter
// matches the same plain initial or a bracketed group (0x07 ... 0x07) of a
// many-reading character that holds it.
std::string keyWordToRegExp(std::string_view typed);

// The whole text matches the expression (false for an expression that does
// not compile or a match that runs too long).
bool isMatchKeyStrReg(std::string_view text, const std::string& expression);

// ASCII letters lowered.
std::string lowerAscii(std::string_view text);

}  // namespace orb::chatsearch
