// Pinyin keys of contact names.
#include "orb/pinyin.h"

namespace orb {

bool PinyinMatchUtil::initPinyinTable() { return true; }
std::string PinyinMatchUtil::chineseNameToPinYin(std::string_view name) { return std::string(name); }
std::string PinyinMatchUtil::wordChineseUTF8ToPinYin(std::string_view text) { return std::string(text); }

}  // namespace orb
