// Pinyin keys of contact names: the readings of the Chinese characters come
// from the terminal's GBK pinyin table (mtutils), one character at a time.
#include "orb/pinyin.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

#include "modeltext.h"
#include "mtutils/pinyin.h"

namespace orb {

namespace {

bool isHanCharacter(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_SCRIPT) == USCRIPT_HAN; }

bool isEmojiCharacter(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
         u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR) ||
         c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// The lower-cased pinyin of one Chinese character (empty when the table
// has no reading for it).
std::string pinyinOf(UChar32 c) {
  char utf8[U8_MAX_LENGTH];
  int32_t len8 = 0;
  U8_APPEND_UNSAFE(utf8, len8, c);
  const std::string encoded = ToLegacyCharset("GBK", std::string_view(utf8, static_cast<size_t>(len8)));
  if (encoded.size() != 2) return {};
  char gbk[3] = {encoded[0], encoded[1], '\0'};
  char out[32] = {};
  GbkToPinyin(gbk, kPinyinFull, out, sizeof out);
  std::string s(out);
  if (s.empty() || static_cast<unsigned char>(s[0]) >= 0x80) return {};  // no reading: the code came back
  StrToLowerAscii(s.data());
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

template <class OnChar>
void forEachUtf8Char(std::string_view text, OnChar&& on) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(text.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    on(c, text.substr(size_t(start), size_t(i - start)));
  }
}

}  // namespace

bool PinyinMatchUtil::initPinyinTable() { return true; }  // the table is built in

std::string PinyinMatchUtil::chineseNameToPinYin(std::string_view name) {
  std::string key;
  forEachUtf8Char(name, [&](UChar32 c, std::string_view bytes) {
    if (c >= 0 && isEmojiCharacter(c)) return;
    if (c >= 0 && u_isUWhiteSpace(c)) return;
    if (c >= 0 && isHanCharacter(c)) {
      const std::string p = pinyinOf(c);
      key += p.empty() ? std::string(bytes) : p;
      return;
    }
    key += bytes;
  });
  return key;
}

std::string PinyinMatchUtil::wordChineseUTF8ToPinYin(std::string_view text) {
  std::string out;
  forEachUtf8Char(text, [&](UChar32 c, std::string_view bytes) {
    if (c >= 0 && isHanCharacter(c)) {
      const std::string p = pinyinOf(c);
      out += p.empty() ? std::string(bytes) : p;
      return;
    }
    out += bytes;
  });
  return out;
}

}  // namespace orb
