// NDVerifyUtil (see verifyutil.h). Each check is a set of code points and a
// length rule, read over the text's code points; emoji are found one
// user-perceived character (grapheme) at a time with ICU's BreakIterator.

#include "orb/verifyutil.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace orb {

namespace charsets {

using CharTest = bool (*)(UChar32 c);

bool IsAsciiDigit(UChar32 c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The terminating NUL ends the scan, so U+0000 never matches a set.
bool IsIn(UChar32 c, const char* set) {
  for (const char* p = set; *p != '\0'; ++p) {
    if (c == static_cast<unsigned char>(*p)) return true;
  }
  return false;
}

// Whole-text match of "^[set]{min,max}$" over code points; no text and text
// that is not UTF-8 fail.
bool Matches(NDVerifyUtil::Text text, CharTest allowed, size_t min, size_t max) {
  if (!text) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(text->data());
  const int32_t length = static_cast<int32_t>(text->size());
  // U8_NEXT indexes with int32_t, so a longer text is refused before the walk starts.
  if (text->size() > INT32_MAX) return false;
  size_t count = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // Moves i past the whole sequence and sets c negative for malformed bytes, which the next line
    // rejects before the set test sees them.
    U8_NEXT(s, i, length, c);
    if (c < 0 || !allowed(c)) return false;
    // Stops at the first code point too many: with max 13, a text of 14 digits fails on the 14th
    // and the rest is not read.
    if (++count > max) return false;
  }
  // An empty text skips the loop and arrives with count 0, so it passes exactly when min is 0.
  return count >= min;
}

// No count can exceed this value, so the upper limit never triggers.
constexpr size_t kAny = SIZE_MAX;

// "^[set]*$"
bool Only(NDVerifyUtil::Text text, CharTest allowed) { return Matches(text, allowed, 0, kAny); }

bool PasswordChar(UChar32 c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || IsIn(c, "_."); }
bool LetterOrDigit(UChar32 c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool ServerChar(UChar32 c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || IsIn(c, "*#_.:-"); }
bool H323UserChar(UChar32 c) { return IsAsciiDigit(c) || IsIn(c, "*#"); }
bool MeetingPhoneChar(UChar32 c) { return IsAsciiDigit(c) || IsIn(c, "*#."); }
bool PhoneChar(UChar32 c) { return IsAsciiDigit(c) || IsIn(c, "-.,;_*+#() "); }
bool H323NumberChar(UChar32 c) { return IsAsciiDigit(c) || IsIn(c, "*#,"); }
bool H323IpChar(UChar32 c) { return IsAsciiDigit(c) || c == '.'; }
// Letters, the ideographs U+4E00-U+9FA5, any decimal digit (\d), @#()_.-
bool NameChar(UChar32 c) {
  return IsAsciiLetter(c) || (c >= 0x4E00 && c <= 0x9FA5) || u_isdigit(c) || IsIn(c, "@#()_.-");
}

// The characters filterEmoji keeps.
bool KeptByFilter(UChar32 c) {
  // The gaps decide what is dropped: tab (U+0009), U+00E9 (e with acute), U+2600 and everything
  // above U+FFFF fall outside the ranges. The list is independent of IsEmojiSequence: U+3030 is
  // kept here and still counts as emoji there.
  static constexpr struct {
    UChar32 first, last;
  } kKept[] = {
      {0x000A, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x0080, 0x009F}, {0x00A0, 0x00BE}, {0x2000, 0x201F},
      {0x2E80, 0xA4CF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
  };
  for (const auto& range : kKept) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// One user-perceived character (UTF-16 units [begin, end) of s) as emoji.
bool IsEmojiSequence(const icu::UnicodeString& s, int32_t begin, int32_t end) {
  const char16_t first = s.charAt(begin);
  const int32_t units = end - begin;
  // A character above U+FFFF is judged by its first code point alone; units after the pair, such
  // as a skin tone, are ignored. The units D83D DE00 combine to U+1F600, which is in the range
  // below.
  if (U16_IS_LEAD(first)) {
    if (units < 2) return false;
    const char16_t second = s.charAt(begin + 1);
    if (!U16_IS_TRAIL(second)) return false;
    const UChar32 c = U16_GET_SUPPLEMENTARY(first, second);
    return c >= 0x1D000 && c <= 0x1F9D0;
  }
  // Here the first unit is not a lead surrogate, and a longer character is decided by its second
  // unit only. The digit 1 followed by U+FE0F and U+20E3 counts, while the letter e with a
  // combining U+0301 does not. The ranges further down apply to single units.
  if (units >= 2) {
    const char16_t second = s.charAt(begin + 1);
    return second == 0xFE0F || second == 0x20E3;
  }
  const char16_t c = first;
  if ((c >= 0x2100 && c <= 0x27FF) || (c >= 0x2934 && c <= 0x2935) || (c >= 0x2B05 && c <= 0x2B07) ||
      (c >= 0x3297 && c <= 0x3299)) {
    return true;
  }
  switch (c) {
    case 0x00A9:
    case 0x00AE:
    case 0x2B1B:
    case 0x2B1C:
    case 0x2B50:
    case 0x2B55:
    case 0x3030:
    case 0x303D:
      return true;
    default:
      return false;
  }
}

}  // namespace charsets

// The minimum is 0, so an empty text passes as well as one allowed character; an absent text
// fails.
bool NDVerifyUtil::isPasswordCharacter(Text text) { return charsets::Matches(text, charsets::PasswordChar, 0, 1); }
// Like the other checks built on Only, this accepts an empty text, so a caller that needs content
// must test for it separately.
bool NDVerifyUtil::isPasswordString(Text text) { return charsets::Only(text, charsets::PasswordChar); }
bool NDVerifyUtil::isMeetingPasswordString(Text text) { return charsets::Only(text, charsets::LetterOrDigit); }
bool NDVerifyUtil::isServerAddressString(Text text) { return charsets::Only(text, charsets::ServerChar); }
bool NDVerifyUtil::isOrbH323UsernameString(Text text) { return charsets::Only(text, charsets::H323UserChar); }
bool NDVerifyUtil::isMeetingPhoneNumberString(Text text) { return charsets::Only(text, charsets::MeetingPhoneChar); }
bool NDVerifyUtil::isPhoneNumberString(Text text) { return charsets::Only(text, charsets::PhoneChar); }
// Exactly 13 digits. isQueryE164String takes 1 to 12, so no text satisfies both, and an empty one
// satisfies neither.
bool NDVerifyUtil::isE164String(Text text) { return charsets::Matches(text, charsets::IsAsciiDigit, 13, 13); }
bool NDVerifyUtil::isQueryE164String(Text text) { return charsets::Matches(text, charsets::IsAsciiDigit, 1, 12); }
bool NDVerifyUtil::isOrbH323NumberString(Text text) { return charsets::Only(text, charsets::H323NumberChar); }
bool NDVerifyUtil::isOrbH323IpAddressString(Text text) { return charsets::Only(text, charsets::H323IpChar); }
bool NDVerifyUtil::isPureNumberString(Text text) { return charsets::Only(text, charsets::IsAsciiDigit); }
bool NDVerifyUtil::isMeetingNameString(Text text) { return charsets::Only(text, charsets::NameChar); }
bool NDVerifyUtil::isPersonNameString(Text text) { return charsets::Only(text, charsets::NameChar); }

bool NDVerifyUtil::isLocalFaceString(Text text) {
  if (!text) return false;
  const std::string_view s = *text;
  // "<", a backslash, one or two ASCII digits, ">" anywhere in the text.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '<' || s[i + 1] != '\\') continue;
    size_t j = i + 2;
    size_t digits = 0;
    // Takes at most two digits, and the character after them must be the closing bracket: <\12>
    // matches, while <\123> does not because the 3 stands where the bracket is expected. The j
    // test comes first so that a text ending early is not read past its end.
    while (j < s.size() && digits < 2 && s[j] >= '0' && s[j] <= '9') {
      ++j;
      ++digits;
    }
    if (digits >= 1 && j < s.size() && s[j] == '>') return true;
  }
  return false;
}

// Copies the original bytes of each code point that KeptByFilter accepts, so kept characters
// retain their order and encoding. An absent or oversized text gives an empty string.
std::string NDVerifyUtil::filterEmoji(Text text) {
  if (!text) return {};
  const auto* s = reinterpret_cast<const uint8_t*>(text->data());
  if (text->size() > INT32_MAX) return {};
  const int32_t length = static_cast<int32_t>(text->size());
  std::string kept;
  kept.reserve(text->size());
  for (int32_t i = 0; i < length;) {
    // U8_NEXT advances i, so the start is saved to know which bytes to copy.
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Bytes that are no UTF-8 are no allowed character either.
    if (c >= 0 && charsets::KeptByFilter(c)) kept.append(text->data() + start, static_cast<size_t>(i - start));
  }
  return kept;
}

bool NDVerifyUtil::stringContainsEmoji(Text text) {
  if (!text || text->empty() || text->size() > INT32_MAX) return false;
  // The break iterator's positions and IsEmojiSequence both count UTF-16 units, hence the
  // conversion. Malformed bytes become U+FFFD, which on its own is not emoji.
  const icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text->data(), static_cast<int32_t>(text->size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator the answer is false, which a caller cannot tell from a text without emoji.
  if (U_FAILURE(status) || !graphemes) return false;
  // The iterator refers to s instead of owning a copy, so s must stay alive and unchanged during
  // the walk.
  graphemes->setText(s);
  bool found = false;
  // The walk covers the whole text.
  for (int32_t begin = graphemes->first(), end = graphemes->next(); end != icu::BreakIterator::DONE;
       begin = end, end = graphemes->next()) {
    if (charsets::IsEmojiSequence(s, begin, end)) found = true;
  }
  return found;
}

}  // namespace orb
