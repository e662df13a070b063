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
};

}  // namespace orb
