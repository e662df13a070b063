/*
 * Pins the rules of the form that creates a meeting: which typed characters survive, the default
 * texts, whether the personal room row is shown, and which devices start switched on. The filter
 * takes its rule as a callable, so the tests run it with a name rule written here, with the
 * presenter's own digit rule and with a lambda. Nothing carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/createmeetingpresenter.h"

namespace createmeeting_test {

namespace mp = meetingpresenters;

// A name rule as the form's: ASCII letters and digits, U+4E00-U+9FA5 and
// @#()_.- (a surrogate is no character of its own).
bool CreateMeetingNameRuleForTest(std::u16string_view text) {
  // The loop sees UTF-16 units, not characters. Surrogates lie in D800-DFFF, outside all the
  // ranges below, so both halves of an emoji fail. An empty text passes, as no unit breaks the
  // rule.
  for (const char16_t c : text) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    (c >= 0x4E00 && c <= 0x9FA5) || std::u16string_view(u"@#()_.-").find(c) != std::u16string::npos;
    if (!ok) return false;
  }
  return true;
}

// What the rule refuses is removed and the rest closes up in order: "a", a surrogate pair and "b"
// become "ab".
TEST(CreateMeetingFilter, KeepsTheAllowedUnitsInTheirOrder) {
  struct Case {
    const char* what;
    std::u16string in, out;
  };
  const Case cases[] = {
      {"allowed text unchanged", u"周会A(1)_x.y-z@#", u"周会A(1)_x.y-z@#"},
      {"a typed space dropped", u"周会 ", u"周会"},
      {"a pasted text filtered", u"会议#1!", u"会议#1"},
      {"nothing allowed", u" !？、", u""},
      {"empty", u"", u""},
      {"an emoji (two surrogates) dropped", u"a\U0001F600b", u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mp::createMeetingFilterText(c.in, CreateMeetingNameRuleForTest), c.out);
  }
}

TEST(CreateMeetingFilter, ATextTheRulePassesWholeIsNotSplit) {
  // A rule that passes a pair as a whole but not its halves keeps the pair
  // only while nothing else in the text breaks the rule.
  const auto pairRule = [](std::u16string_view t) { return t == u"\U0001D7CE" || t == u"1\U0001D7CE"; };
  // U+1D7CE is the pair D835 DFCE. The whole text passes the rule here and comes back untouched.
  // In the next check the "!" makes the whole fail, each unit is then judged alone, and neither
  // half passes, so nothing is left.
  EXPECT_EQ(mp::createMeetingFilterText(u"1\U0001D7CE", pairRule), u"1\U0001D7CE");
  EXPECT_EQ(mp::createMeetingFilterText(u"\U0001D7CE!", pairRule), u"");
}

TEST(CreateMeetingFilter, PasswordsKeepOnlyAsciiDigits) {
  EXPECT_EQ(mp::createMeetingFilterText(u"1a2b3c", mp::createMeetingIsDigitText), u"123");
  // Full-width and Arabic-Indic digits are digits in Unicode but not in ASCII, so a check by
  // Unicode class would let them through.
  EXPECT_EQ(mp::createMeetingFilterText(u"０１٣4", mp::createMeetingIsDigitText), u"4");
  // An empty text must count as digits, so that clearing the field is not a breach of the rule.
  EXPECT_TRUE(mp::createMeetingIsDigitText(u""));
  EXPECT_FALSE(mp::createMeetingIsDigitText(u"12 3"));
}

// The title shows the number passed in plus 1, so 191 gives 192, inside full-width brackets. The
// default name uses the first argument, then the second; with both empty just the suffix remains.
TEST(CreateMeetingTexts, MemberTitleCountsTheUserAndDefaultNameFallsBack) {
  EXPECT_EQ(mp::createMeetingMemberButtonTitle(0), "添加（1）");
  EXPECT_EQ(mp::createMeetingMemberButtonTitle(3), "添加（4）");
  EXPECT_EQ(mp::createMeetingMemberButtonTitle(191), "添加（192）");
  EXPECT_EQ(mp::createMeetingDefaultName("Alice", "alice01"), "Alice的会议");
  EXPECT_EQ(mp::createMeetingDefaultName("", "alice01"), "alice01的会议");
  EXPECT_EQ(mp::createMeetingDefaultName("", ""), "的会议");
}

TEST(CreateMeetingRoom, OnlyEditionTwoWithSettingAndRecordShowsTheRoom) {
  struct Case {
    int32_t edition;
    bool open, record;
    bool room;
  };
  // The first row meets all three conditions. The next two each drop one of them, and the last
  // three change the edition, with 3 showing that the test is for equality with 2 and not for a
  // minimum.
  const Case cases[] = {
      {2, true, true, true},  {2, true, false, false}, {2, false, true, false},
      {1, true, true, false}, {-1, true, true, false}, {3, true, true, false},
  };
  const mp::CreateMeetingRoomRow roomRow{12, 28, 18, true, false};
  const mp::CreateMeetingRoomRow passwordRow{0, 0, 53, false, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.edition) + (c.open ? " open" : " closed") + (c.record ? " record" : " none"));
    EXPECT_EQ(mp::createMeetingRoomRow(c.edition, c.open, c.record), c.room ? roomRow : passwordRow);
    // The start in the personal room must follow the same condition as the row; otherwise the form
    // would show one kind of meeting and start another.
    EXPECT_EQ(mp::createMeetingStartsInPersonalRoom(c.edition, c.open, c.record), c.room);
  }
}

TEST(CreateMeetingDevices, OnOnlyWhereSwitchedOnAndPermitted) {
  // The arguments go in pairs: the first two decide the first device and the last two the second.
  // In the third call each pair has one false value, so both devices stay off.
  EXPECT_EQ(mp::createMeetingBridgeDevices(true, true, true, true), (mp::CreateMeetingDevices{true, true}));
  EXPECT_EQ(mp::createMeetingBridgeDevices(true, false, true, true), (mp::CreateMeetingDevices{false, true}));
  EXPECT_EQ(mp::createMeetingBridgeDevices(false, true, true, false), (mp::CreateMeetingDevices{false, false}));
}

}  // namespace createmeeting_test
