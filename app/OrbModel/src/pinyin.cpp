// Pinyin keys of contact names: the readings of the Chinese characters come
// from the terminal's GBK pinyin table (mtutils), one character at a time.
#include "orb/pinyin.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <memory>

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

std::string PinyinMatchUtil::keyWordToRegExp(std::string_view typed) {
  std::string k(typed);
  if (k.find('*') == std::string::npos && k.find('?') == std::string::npos) k.insert(k.begin(), '*');
  if (k.size() > 1 && k.back() != '*' && k.back() != '?') k.push_back('*');
  std::string escaped;
  for (char c : k) {
    switch (c) {
      case '\\': case '^': case '$': case '+': case '{': case '}': case '|': case '(': case ')': case '[':
      case ']': case '.':
        escaped.push_back('\\');
        escaped.push_back(c);
        break;
      default:
        escaped.push_back(c);
    }
  }
  if (escaped.empty()) escaped = "*";
  std::string wild = "^";
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\\' && i + 1 < escaped.size()) {
      wild.push_back(c);
      wild.push_back(escaped[++i]);
    } else if (c == '*') {
      wild += ".*";
    } else if (c == '?') {
      wild.push_back('.');
    } else {
      wild.push_back(c);
    }
  }
  wild.push_back('$');
  std::string out;
  for (char c : wild) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
      out += '(';
      out += c;
      out += "|\x07.*";
      out += c;
      out += ".*\x07){1}";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool PinyinMatchUtil::isMatchKeyStrReg(std::string_view text, const std::string& expression) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(expression);
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, status));
  if (U_FAILURE(status) || !compiled) return false;
  const icu::UnicodeString subject =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
  if (U_FAILURE(status) || !matcher) return false;
  // A typed text of many wildcards against a long key must not spin.
  matcher->setTimeLimit(50, status);
  const UBool whole = matcher->matches(status);
  return U_SUCCESS(status) && whole;
}

}  // namespace orb
