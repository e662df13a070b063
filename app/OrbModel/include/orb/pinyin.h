#pragma once
// Pinyin sort and search keys of contact names (UTF-8 in, ASCII out).

#include <string>
#include <string_view>

namespace orb {

class PinyinMatchUtil {
 public:
  // Loads the pinyin table once; later calls answer true at once.
  static bool initPinyinTable();
  // The sort key of a name: the pinyin syllables of its Chinese characters,
  // lower-cased, without blanks, other characters kept (emoji dropped); an
  // empty name gives an empty key.
  static std::string chineseNameToPinYin(std::string_view name);
  // The pinyin of every Chinese character of the text (lower-cased), the
  // other characters kept.
  static std::string wordChineseUTF8ToPinYin(std::string_view text);
  // The search expression of what the user typed (lower-cased by the
  // caller): "*" and "?" are wildcards, the other special characters are
  // taken literally, and each ASCII letter matches the same plain initial or
  // a bracketed group (0x07 ... 0x07) of a many-reading character that
  // holds it.
  static std::string keyWordToRegExp(std::string_view typed);
  // The whole text matches the expression (false for an expression that
  // does not compile or a match that runs too long).
  static bool isMatchKeyStrReg(std::string_view text, const std::string& expression);
};

}  // namespace orb
