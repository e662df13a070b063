// The "@" mention search's matching (see chatmention_search.h).
#include "chatmention_search.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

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

std::string keyWordToRegExp(std::string_view typed) {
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

bool isMatchKeyStrReg(std::string_view text, const std::string& expression) {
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

std::string lowerAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

}  // namespace orb::chatsearch
