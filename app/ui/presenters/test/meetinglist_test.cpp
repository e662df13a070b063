/*
 * Checks how a meeting list entry becomes a display name, image name and detail line, and how an
 * edit of the search text is accepted, trimmed or undone. The search function receives its emoji
 * test and filter from the caller, here the two small functions bundled in kTestEmoji. Lengths and
 * carets are counted in UTF-16 code units, so an emoji takes two.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "meetingpresenters/meetinglistpresenter.h"

namespace meetinglist_test {

namespace mp = meetingpresenters;

// Emoji for these tests: the supplementary characters of U+1F300..U+1FAFF
// (the high surrogate U+D83C..U+D83E).
bool TestHoldsEmoji(std::u16string_view t) {
  for (size_t i = 0; i < t.size(); ++i) {
    // The high half is enough to decide: U+1F600 is D83D DE00 and matches, while U+20000 is D840
    // DC00 and does not. The split pair case below depends on that, as its character has to
    // survive the filter to reach the cut.
    if (t[i] >= 0xD83C && t[i] <= 0xD83E) return true;
  }
  return false;
}
std::u16string TestFilterEmoji(std::u16string_view t) {
  std::u16string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] >= 0xD83C && t[i] <= 0xD83E) {
      ++i;  // and its low half
      continue;
    }
    out.push_back(t[i]);
  }
  return out;
}
// The predicate comes first, the filter second. Both have to use the same range, or a text could
// be reported as holding emoji that the filter leaves in.
const mp::MeetingListEmoji kTestEmoji{TestHoldsEmoji, TestFilterEmoji};
const std::u16string kSmile = u"\U0001F600";

TEST(MeetingListPresenter, PartiesByCapacityCode) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 8}, {1, 32}, {2, 64}, {3, 192}, {4, 0}, {7, 0}, {-1, 0}};
  for (const auto& [code, parties] : cases) EXPECT_EQ(mp::meetingListParties(code), parties) << code;
}

TEST(MeetingListPresenter, RowsByListType) {
  struct Case {
    const char* what;
    mp::MeetingListRowInput in;
    std::string name;
    std::optional<std::string> image;
    std::optional<std::string> detail;
  };
  // The two flags are large audience and has an end, followed by list type and capacity code.
  // Without the end flag the given 10:30 is ignored. An unknown type still gets the audience
  // prefix on its name, but neither image nor detail.
  const Case cases[] = {
      {"idle room code 3", {"会议室", "0519001", "", "", false, false, 2, 3}, "会议室", "空闲会议", "0519001   192方"},
      {"idle room code 7", {"会议室", "0519001", "", "", false, false, 2, 7}, "会议室", "空闲会议", "0519001   0方"},
      {"scheduled with an end", {"周会", "5001", "09:00", "10:30", false, true, 1, 0}, "周会", "预约会议",
       "5001  09:00-10:30"},
      {"scheduled past midnight", {"夜班", "5002", "23:00", "01:30", false, true, 1, 0}, "夜班", "预约会议",
       "5002  23:00-01:30"},
      {"scheduled without an end", {"周会", "5001", "09:00", "10:30", false, false, 1, 0}, "周会", "预约会议",
       "5001  09:00-手动结束"},
      {"ongoing", {"周会A", "1239990001", "", "", false, false, 0, 3}, "周会A", "正在召开会议", "1239990001"},
      {"large audience", {"发布会", "1001", "", "", true, false, 0, 0}, "[超大方]发布会", "正在召开会议", "1001"},
      {"unknown type", {"x", "1001", "", "", true, false, 5, 0}, "[超大方]x", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const mp::MeetingListRow row = mp::meetingListRowOf(c.in);
    EXPECT_EQ(row.name, c.name);
    EXPECT_EQ(row.imageName, c.image);
    EXPECT_EQ(row.detail, c.detail);
  }
}

TEST(MeetingListPresenter, SearchPasteAgainstTyping) {
  const std::u16string a150(150, u'a');
  const std::u16string a100(100, u'a');
  const std::u16string b99(99, u'b');
  struct Case {
    const char* what;
    std::u16string previous, text;
    int caret;
    std::optional<std::u16string> clipboard;
    std::u16string shown;
    int shownCaret;
    bool pasted, restored;
  };
  // A paste is trimmed to a total of 100: x and y leave room for 98 of the 150, so the caret is
  // 99. After 99 units a two-unit character cannot fit and is dropped whole. Typing that breaks a
  // rule restores the previous text, and the caret goes back by the units added: 3 - 2 = 1 for an
  // emoji typed after a.
  const Case cases[] = {
      {"150 pasted into an empty field keep 100", u"", a150, 150, a150, a100, 100, true, false},
      {"paste cut to fit around the caret", u"xy", u"x" + a150 + u"y", 151, a150,
       u"x" + std::u16string(98, u'a') + u"y", 99, true, false},
      {"pasted emoji removed", u"ab", u"a" + kSmile + u"周" + kSmile + u"b", 6, u"周" + kSmile,
       u"a" + kSmile + u"周b", 4, true, false},
      {"a paste of only emoji inserts nothing", u"ab", u"ab" + kSmile, 4, kSmile, u"ab", 2, true, false},
      {"emoji go before the cut", b99, b99 + u"c" + kSmile, 102, u"c" + kSmile, b99 + u"c", 100, true, false},
      {"a cut never splits a pair", b99, b99 + u"\U00020000", 101, u"\U00020000", b99, 99, true, false},
      {"typed within the limit", u"zhou", u"zhouh", 5, u"other", u"zhouh", 5, false, false},
      {"a 101st typed character restores", a100, a100 + u"a", 101, u"x", a100, 100, false, true},
      {"a 101st typed in the middle", a100, u"aa" + std::u16string(u"q") + std::u16string(98, u'a'), 3,
       std::nullopt, a100, 2, false, true},
      {"a typed emoji restores", u"ab", u"a" + kSmile + u"b", 3, std::nullopt, u"ab", 1, false, true},
      {"an emoji at the end", u"ab", u"ab" + kSmile, 4, u"", u"ab", 2, false, true},
      {"an empty clipboard is no paste", u"ab", u"abc", 3, u"", u"abc", 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const mp::MeetingListSearchEdit e = mp::meetingListSearchEdit(c.previous, c.text, c.caret, c.clipboard, kTestEmoji);
    // Compared inside EXPECT_TRUE, so a failure prints the length in code units instead of the
    // strings.
    EXPECT_TRUE(e.text == c.shown) << e.text.size();
    EXPECT_EQ(e.caret, c.shownCaret);
    EXPECT_EQ(e.pasted, c.pasted);
    EXPECT_EQ(e.restored, c.restored);
  }
}

}  // namespace meetinglist_test
