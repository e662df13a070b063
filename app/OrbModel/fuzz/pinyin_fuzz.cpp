// The pinyin search expression of any typed text and its whole-text match
// against any key, and the keys of any name (a peer's or a server's text).
// The input is the typed text, a NUL byte, then the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

#include "orb/pinyin.h"
#include "zurtest/task_stack.h"

// The searches and the record translators run on the models' queues and the
// store-operation queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

bool validUtf8(std::string_view s) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool allAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = orb::PinyinMatchUtil::initPinyinTable();
  if (!loaded) __builtin_trap();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string_view typed = input.substr(0, cut);
  const std::string_view key = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const std::string expression = orb::PinyinMatchUtil::keyWordToRegExp(typed);
  // The whole text, each byte at most one letter's group.
  if (expression.size() > 16 * typed.size() + 8) __builtin_trap();
  (void)orb::PinyinMatchUtil::isMatchKeyStrReg(key, expression);
  // What was typed (no wildcard in it) is found in itself.
  if (validUtf8(typed) && typed.find_first_of("*?\n") == std::string_view::npos &&
      !orb::PinyinMatchUtil::isMatchKeyStrReg(typed, expression))
    __builtin_trap();

  // The initials key is ASCII; the other keys never fail.
  if (!allAscii(orb::PinyinMatchUtil::wordChineseUTF8ToPinYin(key))) __builtin_trap();
  (void)orb::PinyinMatchUtil::chineseNameToPinYin(key);
  (void)orb::PinyinMatchUtil::ChineseUTF8ToPinYin1Word(key);
  (void)orb::PinyinMatchUtil::getPinyinHead(key);
  return 0;
}
