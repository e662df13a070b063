// Pinyin of GBK text: the syllables of the character table, the full-width
// ASCII row and the Greek letters; a byte that starts no double-byte code is
// copied.
#include "mtutils/pinyin.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "pinyin_tables.h"

namespace {

using mtutils_pinyin::kColumns;
using mtutils_pinyin::kLeadFirst;
using mtutils_pinyin::kLeadLast;
using mtutils_pinyin::kTrailFirst;
using mtutils_pinyin::kTrailLast;

// Latin transliterations of the 24 Greek letters, alpha to omega.
constexpr const char* kGreekLetters[] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m", "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o",
};
constexpr int kGreekCount = static_cast<int>(std::size(kGreekLetters));
static_assert(kGreekCount == 24);

constexpr int kRowSymbols = 0xA2;    // numbered symbols: no letters
constexpr int kRowFullWidth = 0xA3;  // full-width ASCII at 0x80 above ASCII
constexpr int kRowGreek = 0xA6;      // capitals at 0xA1, small letters at 0xC1
constexpr int kGreekCapitals = 0xA1;
constexpr int kGreekSmall = 0xC1;
constexpr int kFirstTrail = 0x41;  // a lower second byte is no trail byte here
constexpr size_t kSyllableLetters = 5;  // a syllable gives at most its first five letters
constexpr size_t kMatchBuffer = 256;

// The output: a terminated text that never grows past its capacity. A piece
// that does not fit whole, with the terminator, is refused.
class PinyinOutput {
 public:
  PinyinOutput(char* text, size_t capacity) : text_(text), capacity_(capacity), length_(strnlen(text, capacity)) {}

  bool Append(std::string_view piece) {
    if (piece.empty()) return true;
    if (length_ >= capacity_ || capacity_ - length_ - 1 < piece.size()) return false;
    std::memcpy(text_ + length_, piece.data(), piece.size());
    length_ += piece.size();
    text_[length_] = '\0';
    return true;
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }

  // The letters of the whole text (also what was there before the
  // conversion), within the capacity even if that text had no terminator.
  void UpperCase() {
    for (size_t i = 0; i < length_; ++i) {
      if (text_[i] >= 'a' && text_[i] <= 'z') text_[i] = static_cast<char>(text_[i] - 'a' + 'A');
    }
  }

 private:
  char* text_;
  size_t capacity_;
  size_t length_;
};

// What the double-byte code lead/trail contributes in the given mode; empty
// for a code that contributes nothing.
std::string_view PieceOf(int lead, int trail, int mode, char& one) {
  if (lead == kRowSymbols) return {};
  if (lead == kRowFullWidth) {
    // 0xA380 would give the terminator and cut the text: it gives nothing.
    one = static_cast<char>(trail - 0x80);
    return one == '\0' ? std::string_view() : std::string_view(&one, 1);
  }
  if (lead == kRowGreek) {
    if (trail >= kGreekCapitals && trail < kGreekCapitals + kGreekCount) return kGreekLetters[trail - kGreekCapitals];
    if (trail >= kGreekSmall && trail < kGreekSmall + kGreekCount) return kGreekLetters[trail - kGreekSmall];
    return {};
  }
  if (lead > kLeadLast || trail > kTrailLast) return {};
  const std::string_view syllable =
      mtutils_pinyin::Syllable(kPinyinCharTable[(lead - kLeadFirst) * kColumns + (trail - kTrailFirst)]);
  if (syllable.empty()) return (mode & kPinyinMarkUnknown) != 0 ? "?" : std::string_view();
  return (mode & kPinyinFull) != 0 ? syllable.substr(0, kSyllableLetters) : syllable.substr(0, 1);
}

}  // namespace

void GbkToPinyin(const char* gbk, int mode, char* out, size_t capacity) {
  if (gbk == nullptr || out == nullptr || mode < 0) return;
  PinyinOutput output(out, capacity);
  const auto* p = reinterpret_cast<const unsigned char*>(gbk);
  while (*p != 0) {
    const int c = p[0];
    // A last byte of 0x81 or above meets the terminator here, which is below
    // any trail byte: it is copied as a single character like the others.
    const int t = p[1];
    if (c < kLeadFirst || t < kFirstTrail) {
      if (!output.Append(static_cast<char>(c))) break;
      p += 1;
      continue;
    }
    p += 2;
    char one = 0;
    if (!output.Append(PieceOf(c, t, mode, one))) break;
  }
  output.UpperCase();
}

bool PinyinMatch(char* pattern, const char* text) {
  if (pattern == nullptr || *pattern == '\0' || text == nullptr) return false;
  StrToUpperAscii(pattern);
  for (const int mode : {0, kPinyinFull}) {
    char converted[kMatchBuffer] = {};
    GbkToPinyin(text, mode, converted, sizeof(converted));
    if (std::strstr(converted, pattern) != nullptr) return true;
  }
  return false;
}

void StrToUpperAscii(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

void StrToLowerAscii(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}
