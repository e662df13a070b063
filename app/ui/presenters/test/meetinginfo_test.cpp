/*
 * Checks the plain functions that turn a meeting record into the texts, colour and button choices
 * of a detail view, and those that clean up what is entered in a password field. Cases are tables
 * of inputs and expected results, looped over with the row or its input printed on failure.
 * Record() supplies a complete baseline that a test then alters, so no state passes from one test
 * to the next. Password edits are judged paste or typing first, since the two follow different
 * rules.
 */
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/meetinginfopresenter.h"
#include "meetingpresenters/meetinglistpresenter.h"

namespace meetinginfo_test {

namespace mp = meetingpresenters;

// The dates differ so that a text including them can be told from one with times only: type 0
// shows 01-31 and 02-01, type 1 just 09:30-11:00. Capacity code 1 and encryption type 2 are what
// the idle row expects as 32方 and AES加密.
mp::MeetingInfoRecord Record(int32_t type) {
  mp::MeetingInfoRecord r;
  r.type = type;
  r.e164 = "0512881234";
  r.creator = "王芳";
  r.startDate = "01-31";
  r.startTime = "09:30";
  r.endDate = "02-01";
  r.endTime = "11:00";
  r.isAutoEnd = true;
  r.maxJoinMt = 1;
  r.encryptType = 2;
  return r;
}

TEST(MeetingInfoTexts, RowsByKind) {
  struct Case {
    const char* what;
    int32_t type;
    bool isAutoEnd;
    const char* image;
    const char* state;
    mp::MeetingInfoRgb colour;
    // The slots are positional, not tied to time, number and creator: for type 2 the time slot
    // carries the meeting number, and the other two carry capacity and encryption.
    const char* captions[3];
    const char* values[3];
    bool join;
  };
  const Case cases[] = {
      {"ongoing with an end",
       0,
       true,
       "正在召开会议-详情",
       "进行中",
       {30, 148, 218},
       {"会议时间", "会议号", "发起人"},
       {"01-31 09:30 - 02-01 11:00", "0512881234", "王芳"},
       true},
      {"ongoing ended by hand",
       0,
       false,
       "正在召开会议-详情",
       "进行中",
       {30, 148, 218},
       {"会议时间", "会议号", "发起人"},
       {"01-31 09:30 - 手动结束", "0512881234", "王芳"},
       true},
      {"booked with an end",
       1,
       true,
       "预约会议-详情",
       "预约会议",
       {102, 102, 102},
       {"会议时间", "会议号", "发起人"},
       {"09:30-11:00", "0512881234", "王芳"},
       false},
      {"booked ended by hand",
       1,
       false,
       "预约会议-详情",
       "预约会议",
       {102, 102, 102},
       {"会议时间", "会议号", "发起人"},
       {"09:30-手动结束", "0512881234", "王芳"},
       false},
      {"idle room",
       2,
       true,
       "空闲会议-详情",
       "空闲",
       {102, 102, 102},
       {"会议号", "会议规模", "会议安全"},
       {"0512881234", "32方", "AES加密"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mp::MeetingInfoRecord r = Record(c.type);
    r.isAutoEnd = c.isAutoEnd;
    const auto t = mp::meetingInfoTexts(r);
    // This has to be the fatal form: the lines below dereference the optional. A failure leaves
    // the whole test, so the remaining rows are not run.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->portraitImage, c.image);
    EXPECT_EQ(t->stateText, c.state);
    EXPECT_EQ(t->stateColor, c.colour);
    EXPECT_EQ(t->timeCaption, c.captions[0]);
    EXPECT_EQ(t->numberCaption, c.captions[1]);
    EXPECT_EQ(t->creatorCaption, c.captions[2]);
    EXPECT_EQ(t->timeText, c.values[0]);
    EXPECT_EQ(t->numberText, c.values[1]);
    EXPECT_EQ(t->creatorText, c.values[2]);
    EXPECT_EQ(t->joinAndOptionsShown, c.join);
  }
  // Types outside 0 to 2 give an empty optional instead of a default set of texts.
  EXPECT_FALSE(mp::meetingInfoTexts(Record(3)).has_value());
  EXPECT_FALSE(mp::meetingInfoTexts(Record(-1)).has_value());
}

TEST(MeetingInfoTexts, PartiesAndSecurity) {
  const std::pair<int32_t, int> parties[] = {{0, 8}, {1, 32}, {2, 64}, {3, 192}, {4, 0}, {5, 0}, {7, 0}, {-1, 0}};
  for (auto [code, count] : parties) EXPECT_EQ(mp::meetingListParties(code), count) << code;
  const std::pair<int64_t, const char*> security[] = {
      {2, "AES加密"}, {1, "DES加密"}, {0, "不加密"}, {3, "不加密"}, {-1, "不加密"}};
  for (auto [type, text] : security) EXPECT_EQ(mp::meetingInfoSecurityText(type), text) << type;
  mp::MeetingInfoRecord room = Record(2);
  // An unknown capacity code still yields a text, 0方, and an unknown encryption type reads as
  // unencrypted, so neither leaves its slot blank.
  room.maxJoinMt = 5;
  room.encryptType = 3;
  EXPECT_EQ(mp::meetingInfoTexts(room)->numberText, "0方");
  EXPECT_EQ(mp::meetingInfoTexts(room)->creatorText, "不加密");
  room.maxJoinMt = 3;
  EXPECT_EQ(mp::meetingInfoTexts(room)->numberText, "192方");
}

TEST(MeetingInfoTexts, NameAndItsHeight) {
  EXPECT_EQ(mp::meetingListDisplayName("周会", true), "[超大方]周会");
  EXPECT_EQ(mp::meetingListDisplayName("周会", false), "周会");
  // 376 is the last width that keeps the name 30 high. The width is compared unrounded, so 376.01
  // already takes 60.
  const std::pair<double, int> heights[] = {{0, 30}, {375.9, 30}, {376, 30}, {376.01, 60}, {377, 60}, {900, 60}};
  for (auto [width, height] : heights) EXPECT_EQ(mp::meetingInfoNameHeight(width), height) << width;
}

TEST(MeetingInfoTexts, CaptionKerning) {
  // The spare width is shared among the gaps between characters, one fewer than the characters:
  // (60 - 42) / (3 - 1) = 9 and (60 - 56) / (4 - 1) = 4/3.
  EXPECT_FLOAT_EQ(mp::meetingInfoCaptionKerning(60, 42, 3), 9.0F);
  EXPECT_FLOAT_EQ(mp::meetingInfoCaptionKerning(60, 56, 4), 4.0F / 3.0F);
  // A text as wide as the label keeps its spacing; one character has none.
  EXPECT_FLOAT_EQ(mp::meetingInfoCaptionKerning(60, 60, 4), 0.0F);
  // With one character the divisor would be 0, and with none it would be -1, giving -60 for an
  // empty text. Both counts have to yield 0 instead.
  EXPECT_FLOAT_EQ(mp::meetingInfoCaptionKerning(60, 14, 1), 0.0F);
  EXPECT_FLOAT_EQ(mp::meetingInfoCaptionKerning(60, 0, 0), 0.0F);
}

TEST(MeetingInfoTexts, WhichButtonsShow) {
  struct Case {
    const char* what;
    bool inMeeting;
    const char* ongoing;
    const char* shown;
    int32_t type;
    mp::MeetingInfoButtons buttons;
  };
  // The first flag needs the user to be in a meeting whose number equals the shown one, whatever
  // the type. The other two go together: off for that meeting and for type 1. Two empty numbers
  // are equal but do not count as a match, so the last row gets the same buttons as another
  // meeting.
  const Case cases[] = {
      {"the meeting the user is in", true, "0512881234", "0512881234", 0, {true, false, false}},
      {"another meeting", true, "0512880000", "0512881234", 0, {false, true, true}},
      {"not in a meeting", false, "0512881234", "0512881234", 0, {false, true, true}},
      {"idle room", false, "", "0512881234", 2, {false, true, true}},
      {"booked", false, "", "0512881234", 1, {false, false, false}},
      {"booked, in another", true, "0512880000", "0512881234", 1, {false, false, false}},
      {"booked, the one the user is in", true, "0512881234", "0512881234", 1, {true, false, false}},
      {"no number on either side", true, "", "", 0, {false, true, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mp::meetingInfoButtons(c.inMeeting, c.ongoing, c.shown, c.type), c.buttons) << c.what;
  }
}

// An edit counts as a paste when the text before the caret ends with the clipboard: abcdxy with
// caret 4 is read as abcd, which ends in cd, while caret 3 leaves abc.
TEST(MeetingPasswordField, PasteDetection) {
  EXPECT_TRUE(mp::meetingPasswordIsPaste(u"abcd", 4, u"cd"));
  EXPECT_TRUE(mp::meetingPasswordIsPaste(u"abcdxy", 4, u"cd"));
  EXPECT_FALSE(mp::meetingPasswordIsPaste(u"abcd", 3, u"cd"));
  EXPECT_FALSE(mp::meetingPasswordIsPaste(u"cd", 1, u"cd"));
  // An empty clipboard is a suffix of every text, so it needs its own refusal. A caret past the
  // end is refused too.
  EXPECT_FALSE(mp::meetingPasswordIsPaste(u"abcd", 4, u""));
  EXPECT_FALSE(mp::meetingPasswordIsPaste(u"abcd", 9, u"cd"));
}

TEST(MeetingPasswordField, Changes) {
  // The lengths matter: 10, 40 and 30 characters against a limit of 30, so the paste after ten has
  // room for 20 more.
  const std::u16string ten = u"abcdefghij";
  const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  const std::u16string thirty = u"abcdefghijabcdefghijabcdefghij";
  struct Case {
    const char* what;
    std::u16string text;
    int caret;
    std::u16string clipboard;
    std::u16string previous;
    mp::MeetingPasswordEdit result;
  };
  // A paste loses its refused characters and whatever exceeds the room left, and the caret lands
  // after what was kept: 12-3 inside abcd becomes 123, moving the caret from 6 to 5. Typing is all
  // or nothing: a refused character brings back the previous text with the caret one step back, 3
  // to 2 for ab_. Underscore and dot pass in a paste but are refused when typed.
  const Case cases[] = {
      {"pasted letters, underscore, dot and hyphen", u"ab_c.d-e", 8, u"ab_c.d-e", u"", {u"ab_c.de", 7}},
      {"40 letters pasted after 10", ten + forty, 50, forty, ten, {ten + forty.substr(0, 20), 30}},
      {"pasted in the middle", u"ab12-3cd", 6, u"12-3", u"abcd", {u"ab123cd", 5}},
      {"pasted into a full field", thirty + u"xy", 32, u"xy", thirty, {thirty, 30}},
      {"pasted only refused characters", u"ab-+ ", 5, u"-+ ", u"ab", {u"ab", 2}},
      {"typed letter", u"abc1", 4, u"", u"abc", {u"abc1", 4}},
      {"typed 31st", thirty + u"k", 31, u"", thirty, {thirty, 30}},
      {"typed blank", u"ab c", 3, u"", u"abc", {u"abc", 2}},
      {"typed underscore", u"ab_", 3, u"", u"ab", {u"ab", 2}},
      {"typed dot at the start", u".ab", 1, u"zz", u"ab", {u"ab", 0}},
      {"deleted to empty", u"", 0, u"", u"a", {u"", 0}},
      {"typed 30th", thirty, 30, u"", thirty.substr(0, 29), {thirty, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mp::meetingPasswordChange(c.text, c.caret, c.clipboard, c.previous), c.result) << c.what;
  }
  // Empty has to pass, or deleting the last character would be undone. 30 characters pass and 31
  // do not.
  EXPECT_TRUE(mp::meetingPasswordTypedAccepted(u""));
  EXPECT_TRUE(mp::meetingPasswordTypedAccepted(thirty));
  EXPECT_FALSE(mp::meetingPasswordTypedAccepted(thirty + u"a"));
  EXPECT_FALSE(mp::meetingPasswordTypedAccepted(u"密码"));
}

}  // namespace meetinginfo_test
