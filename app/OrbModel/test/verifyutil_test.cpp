// NDVerifyUtil: the character checks, the emoji filter and the emoji
// detection, as tables of cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "orb/verifyutil.h"

namespace orb {
namespace verifyutil_test {

using Check = bool (*)(NDVerifyUtil::Text);

// Each row serves two readers: the empty-text test takes its expected verdict from it, and NameOf
// turns a function pointer back into a printable name.
struct NamedCheck {
  const char* name;
  Check check;
  // False only where a pattern demands at least one character: isE164String accepts 13 digits,
  // isQueryE164String starts at one digit and isLocalFaceString must find a token such as <\1>.
  bool emptyPasses;  // the patterns ending in "*$" and the one-character one
};

// A check left out of this table is skipped by the empty-text test and shows up as "?" in the
// messages of ChecksByCase. Row order is free, since NameOf searches by pointer and the other test
// visits each row.
const NamedCheck kChecks[] = {
    {"isPasswordCharacter", &NDVerifyUtil::isPasswordCharacter, true},
    {"isPasswordString", &NDVerifyUtil::isPasswordString, true},
    {"isMeetingPasswordString", &NDVerifyUtil::isMeetingPasswordString, true},
    {"isServerAddressString", &NDVerifyUtil::isServerAddressString, true},
    {"isOrbH323UsernameString", &NDVerifyUtil::isOrbH323UsernameString, true},
    {"isMeetingPhoneNumberString", &NDVerifyUtil::isMeetingPhoneNumberString, true},
    {"isPhoneNumberString", &NDVerifyUtil::isPhoneNumberString, true},
    {"isE164String", &NDVerifyUtil::isE164String, false},
    {"isQueryE164String", &NDVerifyUtil::isQueryE164String, false},
    {"isOrbH323NumberString", &NDVerifyUtil::isOrbH323NumberString, true},
    {"isOrbH323IpAddressString", &NDVerifyUtil::isOrbH323IpAddressString, true},
    {"isPureNumberString", &NDVerifyUtil::isPureNumberString, true},
    {"isMeetingNameString", &NDVerifyUtil::isMeetingNameString, true},
    {"isPersonNameString", &NDVerifyUtil::isPersonNameString, true},
    {"isLocalFaceString", &NDVerifyUtil::isLocalFaceString, false},
};

// A plain function pointer sent to a stream converts to bool and prints as 1, so failure messages
// need this lookup to tell which check went wrong.
const char* NameOf(Check check) {
  // The pointer declaration relies on kChecks being a built-in array, whose std::begin and
  // std::end are raw pointers; a container with class-type iterators would not compile here.
  const auto* named =
      std::find_if(std::begin(kChecks), std::end(kChecks), [&](const NamedCheck& n) { return n.check == check; });
  // When nothing matches, the pointer is one past the last row and must not be dereferenced. The
  // "?" affects only the message, not the verdict of the expectation.
  return named != std::end(kChecks) ? named->name : "?";
}

// Empty and absent text are separate inputs: isPasswordString accepts the first and rejects the
// second, so a check must not fold std::nullopt into "".
TEST(NDVerifyUtilTest, EmptyTextPassesTheStarPatternsAndNoTextFailsEverything) {
  for (const NamedCheck& c : kChecks) {
    // A default-constructed string_view has length zero and a null data pointer, so this also
    // requires the checks to cope with a null pointer. EXPECT_EQ carries on after a failure, so
    // one run reports every row that is off.
    EXPECT_EQ(c.check(std::string_view()), c.emptyPasses) << c.name << " of the empty text";
    EXPECT_FALSE(c.check(std::nullopt)) << c.name << " of no text";
  }
}

TEST(NDVerifyUtilTest, ChecksByCase) {
  struct Case {
    Check check;
    // Read up to its first NUL when the string_view is built, so a case cannot carry an embedded
    // zero byte, and a null pointer is not allowed.
    const char* text;
    bool expected;
  };
  // Length limits are pinned from both sides: isE164String takes 13 digits but neither 12 nor 14,
  // and isQueryE164String takes 1 and 12 but not 13. Keep such neighbours together when a limit
  // changes.
  const Case cases[] = {
      {&NDVerifyUtil::isPasswordCharacter, "a", true},
      {&NDVerifyUtil::isPasswordCharacter, "_", true},
      {&NDVerifyUtil::isPasswordCharacter, "ab", false},
      {&NDVerifyUtil::isPasswordCharacter, "-", false},
      {&NDVerifyUtil::isPasswordString, "Abc_1.2", true},
      {&NDVerifyUtil::isPasswordString, "abc 1", false},
      {&NDVerifyUtil::isPasswordString, "abc\n", false},  // a final line end is no whole match
      {&NDVerifyUtil::isPasswordString, "p\xC3\xA4ss", false},
      {&NDVerifyUtil::isMeetingPasswordString, "abc123", true},
      {&NDVerifyUtil::isMeetingPasswordString, "abc_123", false},
      {&NDVerifyUtil::isServerAddressString, "192.168.1.9:8080", true},
      {&NDVerifyUtil::isServerAddressString, "host-1.example_x*#", true},
      {&NDVerifyUtil::isServerAddressString, "host/path", false},
      {&NDVerifyUtil::isServerAddressString, "host name", false},
      {&NDVerifyUtil::isOrbH323UsernameString, "12*#", true},
      {&NDVerifyUtil::isOrbH323UsernameString, "12a", false},
      {&NDVerifyUtil::isMeetingPhoneNumberString, "1.2*#", true},
      {&NDVerifyUtil::isMeetingPhoneNumberString, "1,2", false},
      {&NDVerifyUtil::isPhoneNumberString, "+86 (10) 1234-5678,9;1_*#.", true},
      {&NDVerifyUtil::isPhoneNumberString, "123a", false},
      {&NDVerifyUtil::isPhoneNumberString, "1\t2", false},
      {&NDVerifyUtil::isE164String, "123456789012", false},
      {&NDVerifyUtil::isE164String, "1234567890123", true},
      {&NDVerifyUtil::isE164String, "12345678901234", false},
      {&NDVerifyUtil::isE164String, "123456789012a", false},
      {&NDVerifyUtil::isQueryE164String, "1", true},
      {&NDVerifyUtil::isQueryE164String, "123456789012", true},
      {&NDVerifyUtil::isQueryE164String, "1234567890123", false},
      {&NDVerifyUtil::isOrbH323NumberString, "12,3*#", true},
      {&NDVerifyUtil::isOrbH323NumberString, "12.3", false},
      {&NDVerifyUtil::isOrbH323IpAddressString, "10.0.0.1", true},
      {&NDVerifyUtil::isOrbH323IpAddressString, "10.0.0.1:80", false},
      {&NDVerifyUtil::isPureNumberString, "0123", true},
      {&NDVerifyUtil::isPureNumberString, "12.3", false},
      {&NDVerifyUtil::isPureNumberString, "\xD9\xA3", false},  // ARABIC-INDIC DIGIT THREE is no [0-9]
      // Chinese ideographs, digits, parentheses and a hyphen.
      {&NDVerifyUtil::isMeetingNameString, "\xE4\xBC\x9A\xE8\xAE\xAE(2024)-1", true},
      {&NDVerifyUtil::isMeetingNameString, "Team@#_.x", true},
      {&NDVerifyUtil::isMeetingNameString, "team meeting", false},
      {&NDVerifyUtil::isMeetingNameString, "\xD9\xA3", true},       // \d: any decimal digit
      {&NDVerifyUtil::isMeetingNameString, "\xE9\xBE\xA5", true},   // U+9FA5, the last ideograph
      {&NDVerifyUtil::isMeetingNameString, "\xE9\xBE\xA6", false},  // U+9FA6
      {&NDVerifyUtil::isMeetingNameString, "\xE3\x80\x80", false},  // ideographic space
      {&NDVerifyUtil::isPersonNameString, "\xE5\xBC\xA0\xE4\xB8\x89", true},
      {&NDVerifyUtil::isPersonNameString, "\xE5\xBC\xA0 \xE4\xB8\x89", false},
      {&NDVerifyUtil::isPersonNameString, "\xFF\xFE", false},  // no UTF-8
      {&NDVerifyUtil::isLocalFaceString, "hi <\\12> there", true},
      {&NDVerifyUtil::isLocalFaceString, "<\\1>", true},
      {&NDVerifyUtil::isLocalFaceString, "<12>", false},
      {&NDVerifyUtil::isLocalFaceString, "<\\123>", false},
      {&NDVerifyUtil::isLocalFaceString, "<\\>", false},
      {&NDVerifyUtil::isLocalFaceString, "<\\12", false},
  };
  for (const Case& c : cases) {
    // The quotes make a trailing blank or line end in the failing text visible.
    EXPECT_EQ(c.check(std::string_view(c.text)), c.expected) << NameOf(c.check) << " of \"" << c.text << "\"";
  }
}

// The filter works from what may stay, not from a list of emoji: the tab, U+00C0 and U+2020 are
// dropped although none is an emoji, while CR and LF stay.
TEST(NDVerifyUtilTest, FilterEmojiKeepsTheAllowedRangesInOrder) {
  struct FilterCase {
    const char* text;
    const char* expected;
  };
  // The literal holding \xFF is split because a hex escape takes every hex digit that follows:
  // written in one piece, \xFFb would be a single out-of-range escape instead of a bad byte and
  // the letter b.
  const FilterCase cases[] = {
      // Two letters, U+1F600, a blank, two ideographs, a tab, "!".
      {"ab\xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD\t!", "ab \xE4\xBD\xA0\xE5\xA5\xBD!"},
      {"line\r\nnext", "line\r\nnext"},
      {"\xC2\xBE\xC3\x80", "\xC2\xBE"},              // U+00BE kept, U+00C0 removed
      {"\xE2\x80\x9C\xE2\x80\xA0", "\xE2\x80\x9C"},  // U+201C kept, U+2020 removed
      {"\xE2\x98\x80", ""},                          // U+2600 removed
      {"\xEF\xBC\x81\xEF\xBF\xBD", "\xEF\xBC\x81"},  // U+FF01 kept, U+FFFD removed
      {"a\xFF"
       "b",
       "ab"},  // a byte that is no UTF-8
      {"", ""},
  };
  for (const FilterCase& c : cases) {
    // Comparing the whole result catches reordered or altered characters as well as wrongly kept
    // ones.
    EXPECT_EQ(NDVerifyUtil::filterEmoji(std::string_view(c.text)), c.expected) << c.text;
  }
  // Absent text gives the same result as empty text, so a caller cannot tell the two apart from
  // the output.
  EXPECT_EQ(NDVerifyUtil::filterEmoji(std::nullopt), "");
}

// The verdict depends on a code point's neighbours too: U+2122 counts alone, but not once U+0301
// joins it into one character.
TEST(NDVerifyUtilTest, StringContainsEmojiByUserPerceivedCharacter) {
  struct EmojiCase {
    const char* text;
    bool expected;
  };
  // Adjacent code points fix the range edges, and one byte decides. F0 9F A7 90 decodes to 0x1F000
  // + 0x9C0 + 0x10 = U+1F9D0 and counts; with 91 as the last byte it is U+1F9D1 and does not.
  const EmojiCase cases[] = {
      {"1\xEF\xB8\x8F\xE2\x83\xA3", true},     // keycap: digit one, U+FE0F, U+20E3
      {"\xC2\xA9", true},                      // U+00A9
      {"\xC2\xAE", true},                      // U+00AE
      {"\xE4\xBD\xA0\xE5\xA5\xBD", false},     // plain Chinese
      {"hello, world", false},
      {"\xF0\x9F\x98\x80", true},              // U+1F600
      {"\xF0\x9F\xA7\x90", true},              // U+1F9D0, the last one counted
      {"\xF0\x9F\xA7\x91", false},             // U+1F9D1
      {"\xF0\x9D\x80\x80", true},              // U+1D000
      {"\xF0\x9C\xBF\xBF", false},             // U+1CFFF
      {"\xE2\x9D\xA4\xEF\xB8\x8F", true},      // U+2764 U+FE0F
      {"\xE2\x84\xA2", true},                  // U+2122 alone
      {"e\xCC\x81", false},                    // e + combining acute: no selector, no keycap
      {"\xE2\xAD\x90", true},                  // U+2B50
      {"\xE3\x80\xBD", true},                  // U+303D
      {"\xE3\x8A\x97", true},                  // U+3297
      {"abc \xE2\xA4\xB4 def", true},          // U+2934 inside a text
      {"\xE2\x84\xA2\xCC\x81", false},         // U+2122 + a mark: one character of two units
      {"", false},
  };
  for (const EmojiCase& c : cases) {
    // One hit anywhere is enough, as the row with U+2934 between plain words shows.
    EXPECT_EQ(NDVerifyUtil::stringContainsEmoji(std::string_view(c.text)), c.expected) << c.text;
  }
  EXPECT_FALSE(NDVerifyUtil::stringContainsEmoji(std::nullopt));
}

}  // namespace verifyutil_test
}  // namespace orb
