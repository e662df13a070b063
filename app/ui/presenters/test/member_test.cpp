// The participant panel's rules: counts, rows and heights, status lines,
// search, the chair menu's geometry and the name tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meetingpresenters/memberpresenter.h"

namespace memberpresenter_test {

namespace mp = meetingpresenters;

// ---- counts

TEST(MemberPresenterCounts, TitleShowsZeroAsOne) {
  EXPECT_EQ(mp::memberTitleCount(0), 1);
  EXPECT_EQ(mp::memberTitleCount(1), 1);
  EXPECT_EQ(mp::memberTitleCount(7), 7);
}

TEST(MemberPresenterCounts, OtherViewersNeverNegative) {
  struct Case {
    bool audience;
    int64_t total, members;
    bool vmp;
    int64_t want;
  };
  const Case cases[] = {
      {true, 10, 3, false, 6},   // 10 - 3 - 1
      {true, 10, 3, true, 7},    // 10 - (3 - 1) - 1
      {false, 10, 3, false, 7},  // 10 - 3
      {false, 10, 3, true, 7},   // the composed entry counts only for viewers
      {true, 0, 3, false, 0},    // -4 shows as 0
      {false, 2, 5, false, 0},   // -3 shows as 0
      {true, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mp::otherAudienceCount(c.audience, c.total, c.members, c.vmp), c.want)
        << c.audience << " " << c.total << " " << c.members << " " << c.vmp;
  }
}

TEST(MemberPresenterCounts, AudienceBottomClampsAt90) {
  EXPECT_DOUBLE_EQ(mp::audienceTableBottom(610, 2, false), 610 - 175 - 90);
  EXPECT_DOUBLE_EQ(mp::audienceTableBottom(610, 2, true), 610 - 175 - 135);
  EXPECT_DOUBLE_EQ(mp::audienceTableBottom(610, 20, false), 90);
  // No view: height 0 still gives the minimum.
  EXPECT_DOUBLE_EQ(mp::audienceTableBottom(0, 0, false), 90);
}

// ---- rows

TEST(MemberPresenterRows, RowCounts) {
  mp::MemberListState s;
  s.memberCount = 5;
  s.notJoinedCount = 3;
  s.searchCount = 2;
  EXPECT_EQ(mp::memberRowCount(s), 5);
  s.isViewerLayout = true;
  EXPECT_EQ(mp::memberRowCount(s), 7);
  s.isViewerLayout = false;
  s.isManager = true;
  EXPECT_EQ(mp::memberRowCount(s), 5);
  s.notJoinedTabOn = true;
  EXPECT_EQ(mp::memberRowCount(s), 3);
  s.isSearch = true;
  EXPECT_EQ(mp::memberRowCount(s), 2);
}

TEST(MemberPresenterRows, ViewerCollapsesTheComposedPicture) {
  mp::MemberListState s;
  s.isViewerLayout = true;
  s.memberCount = 3;
  s.vmpIndex = 1;  // row 3
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 0), 45);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 1), 45);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 2), 45);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 3), 0.01);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 4), 45);
  // Alone: header and member both collapse.
  s.memberCount = 1;
  s.vmpIndex = 0;
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 0), 45);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 1), 0.01);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 2), 0.01);
  // In search results the entry's own row collapses.
  s.isSearch = true;
  s.vmpIndex = 0;
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 0), 0.01);
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 1), 45);
  // Not a viewer: nothing collapses.
  s.isViewerLayout = false;
  s.isSearch = false;
  EXPECT_DOUBLE_EQ(mp::memberRowHeight(s, 2), 45);
}

TEST(MemberPresenterRows, ViewerRowKinds) {
  EXPECT_EQ(mp::viewerRowKind(0, 2), mp::ViewerRow::kSelf);
  EXPECT_EQ(mp::viewerRowKind(1, 2), mp::ViewerRow::kHeader);
  EXPECT_EQ(mp::viewerRowKind(2, 2), mp::ViewerRow::kMember);
  EXPECT_EQ(mp::viewerRowKind(3, 2), mp::ViewerRow::kMember);
  EXPECT_EQ(mp::viewerRowKind(4, 2), mp::ViewerRow::kBeyond);
}

TEST(MemberPresenterRows, StatusLines) {
  struct Case {
    bool chair, speaker, sharing;
    const char* want;
  };
  const Case cases[] = {
      {false, false, false, nullptr},         {true, false, false, "管理方"},
      {false, true, false, "发言方"},         {false, false, true, "共享方"},
      {true, true, false, "管理方 | 发言方"}, {false, true, true, "发言方 | 共享方"},
      {true, false, true, "管理方 | 共享方"}, {true, true, true, "管理方 | 发言方 | 共享方"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> line = mp::memberStatusLine(c.chair, c.speaker, c.sharing);
    if (c.want == nullptr) {
      EXPECT_FALSE(line.has_value());
    } else {
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(*line, c.want);
    }
  }
}

// ---- search

// A matcher of the test's own: the expression is the text, a key matches
// when it starts with it (the real expression comes from the pinyin search).
mp::SearchMatchers PrefixMatchers() {
  mp::SearchMatchers m;
  m.lowerCase = [](std::string_view t) {
    std::string out(t);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  };
  m.keyWordToRegExp = [](std::string_view t) { return std::string(t); };
  m.isMatchKeyStrReg = [](std::string_view key, const std::string& e) { return key.substr(0, e.size()) == e; };
  return m;
}

TEST(MemberPresenterSearch, ChineseRange) {
  EXPECT_FALSE(mp::searchTextIsChinese("zhang"));
  EXPECT_FALSE(mp::searchTextIsChinese("\xE4\xB8\x80"));      // U+4E00, just below
  EXPECT_TRUE(mp::searchTextIsChinese("\xE4\xB8\x81"));       // U+4E01
  EXPECT_TRUE(mp::searchTextIsChinese("a\xE9\xBF\xBE"));      // U+9FFE
  EXPECT_FALSE(mp::searchTextIsChinese("\xE9\xBF\xBF"));      // U+9FFF, just above
  EXPECT_TRUE(mp::searchTextIsChinese("x\xE5\xBC\xA0y"));     // 张 among Latin
  EXPECT_FALSE(mp::searchTextIsChinese("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(mp::searchTextIsChinese("\xE5\xBC"));          // a cut character
}

TEST(MemberPresenterSearch, LatinMatchesPinyinOfMembersButLiteralInvitees) {
  const std::vector<mp::SearchMember> members = {
      {"张三", "zhangsan", "zs"}, {"李四", "lisi", "ls"}, {"Zoe", "zoe", "z"}};
  const std::vector<mp::SearchInvitee> invitees = {
      {"张五", "zhangwu", "", ""}, {"", "", "Zed", "zed"}, {"", "", "王zs", ""}};
  const mp::SearchMatchers m = PrefixMatchers();
  // "ZS": the members by the lowered expression; the invitees literally, so
  // the upper-case text finds none of them.
  mp::SearchResult r = mp::searchMembers("ZS", members, invitees, true, m);
  EXPECT_EQ(r.members, (std::vector<size_t>{0}));
  EXPECT_TRUE(r.invitees.empty());
  r = mp::searchMembers("zs", members, invitees, true, m);
  EXPECT_EQ(r.members, (std::vector<size_t>{0}));
  EXPECT_EQ(r.invitees, (std::vector<size_t>{2}));
  r = mp::searchMembers("zhang", members, invitees, true, m);
  EXPECT_EQ(r.members, (std::vector<size_t>{0}));
  EXPECT_EQ(r.invitees, (std::vector<size_t>{0}));
  // The member's name itself is not compared for a Latin text.
  r = mp::searchMembers("Zo", members, invitees, true, m);
  EXPECT_EQ(r.members, (std::vector<size_t>{2}));
  r = mp::searchMembers("Zoe", {{"Zoe", "", ""}}, {}, true, m);
  EXPECT_TRUE(r.members.empty());
  // Only the chair searches the invitees.
  r = mp::searchMembers("zs", members, invitees, false, m);
  EXPECT_TRUE(r.invitees.empty());
}

TEST(MemberPresenterSearch, ChineseTextMatchesNamesByContainment) {
  const std::vector<mp::SearchMember> members = {
      {"张三", "zhangsan", "zs"}, {"小张", "xiaozhang", "xz"}, {"李四", "lisi", "ls"}};
  const mp::SearchMatchers m = PrefixMatchers();
  const mp::SearchResult r = mp::searchMembers("张", members, {{"", "", "张七", ""}}, true, m);
  EXPECT_EQ(r.members, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(r.invitees, (std::vector<size_t>{0}));
}

// ---- the chair's menu

TEST(MemberPresenterMenu, Row119Boundary) {
  struct Case {
    double y;
    bool dcs;
    double height, bottom, dcsItem;
    bool reversed;
  };
  const Case cases[] = {
      {118, false, 133, 151, 0, true},  // below 119: reversed, y + 33
      {119, false, 133, 0, 0, false},   // at 119: y - 119
      {300, false, 133, 181, 0, false}, {0, false, 133, 33, 0, true},
      {50, true, 168, -102, 30, false},  // collaboration: always y - 152
      {300, true, 168, 148, 30, false},
  };
  for (const Case& c : cases) {
    const mp::MemberMenuGeometry g = mp::memberMenuGeometry(c.y, c.dcs);
    EXPECT_DOUBLE_EQ(g.height, c.height) << c.y;
    EXPECT_DOUBLE_EQ(g.bottom, c.bottom) << c.y;
    EXPECT_DOUBLE_EQ(g.dcsItemHeight, c.dcsItem) << c.y;
    EXPECT_EQ(g.reversed, c.reversed) << c.y;
  }
}

// ---- the name tip

TEST(MemberPresenterTip, FrameAndBand) {
  const mp::TipFrame f = mp::memberTipFrame(500, 300, 40.2);
  EXPECT_DOUBLE_EQ(f.x, 500 - 20.1);
  EXPECT_DOUBLE_EQ(f.y, 332);
  EXPECT_DOUBLE_EQ(f.width, 65);
  EXPECT_DOUBLE_EQ(f.height, 28);
  EXPECT_TRUE(mp::memberTipStays(0, 100, 20, 190));
  EXPECT_TRUE(mp::memberTipStays(3, 20, 20, 190));
  EXPECT_TRUE(mp::memberTipStays(3, 190, 20, 190));
  EXPECT_FALSE(mp::memberTipStays(3, 191, 20, 190));
  EXPECT_FALSE(mp::memberTipStays(3, 19, 20, 190));
  EXPECT_FALSE(mp::memberTipStays(-1, 100, 20, 190));
}

}  // namespace memberpresenter_test
