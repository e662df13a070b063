/*
 * Computes what the member panel shows: row counts and heights, role lines, search hits, and the
 * placement of the menu and tip. The row functions share one layout rule, in which a viewer's list
 * has two extra rows ahead of the members. Search works in two stages: prepareSearchMember stores
 * letter masks with each member, and searchMembers uses them to reject most keys cheaply before
 * comparing strings. Everything is calculated from the arguments, with no state held here.
 */
#include "meetingpresenters/memberpresenter.h"

#include <algorithm>
#include <cmath>

namespace meetingpresenters {

namespace memberpresenter_local {

// The next code point of UTF-8 text at i (a broken byte counts as itself).
uint32_t nextCodePoint(std::string_view text, size_t& i) {
  // The index i must be inside the text. The bytes E4 B8 80 give 0x4E00 and move i by 3. A stray
  // continuation byte needs no extra bytes and is returned as it is.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t extra = 0;
  uint32_t cp = c;
  if (c >= 0xF0 && c < 0xF8) {
    extra = 3;
    cp = c & 0x07u;
  } else if (c >= 0xE0 && c < 0xF0) {
    extra = 2;
    cp = c & 0x0Fu;
  } else if (c >= 0xC0 && c < 0xE0) {
    extra = 1;
    cp = c & 0x1Fu;
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0u) != 0x80u) {
      // Moves by one byte only, so the byte that broke the sequence is read again as a possible
      // start. The loop in searchTextIsChinese therefore always advances.
      ++i;
      return c;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  i += extra + 1;
  return cp;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

constexpr char kGroupMark = 0x07;
// Bit 26 lies just above the 26 letter bits and stands for every byte outside a to z.
constexpr uint32_t kOtherByte = 1u << 26;

// "aab1" sets bits 0, 1 and 26. Order and repeats are lost, so a mask can rule a match out but
// cannot prove one.
uint32_t lettersOf(std::string_view text) {
  uint32_t mask = 0;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    mask |= (u >= 'a' && u <= 'z') ? (1u << (u - 'a')) : kOtherByte;
  }
  return mask;
}

}  // namespace memberpresenter_local

namespace mpl = memberpresenter_local;

int32_t memberTitleCount(int32_t count) { return count == 0 ? 1 : count; }

int64_t otherAudienceCount(bool isAudience, int64_t total, int64_t memberCount, bool hasVmpMember) {
  // With a total of 10 and 4 members, a non-audience caller gets 6. An audience caller gets 5, or
  // 6 when hasVmpMember takes one off the member count.
  const int64_t n = isAudience ? total - (memberCount - (hasVmpMember ? 1 : 0)) - 1 : total - memberCount;
  return std::max<int64_t>(0, n);
}

double audienceTableBottom(double panelHeight, int64_t memberCount, bool pureSfu) {
  double bottom = panelHeight - 175 - kMemberRowHeight * static_cast<double>(memberCount);
  if (pureSfu) bottom -= kMemberRowHeight;
  return std::max(kMemberTableBottomMin, bottom);
}

// The order of the tests is the priority: a search hides the manager tabs, and a manager's count
// ignores the viewer layout.
int64_t memberRowCount(const MemberListState& s) {
  if (s.isSearch) return s.searchCount;
  if (s.isManager) return s.notJoinedTabOn ? s.notJoinedCount : s.memberCount;
  // The two extra rows are the kSelf and kHeader rows of viewerRowKind, so the two functions must
  // change together.
  if (s.isViewerLayout) return s.memberCount + 2;
  return s.memberCount;
}

double memberRowHeight(const MemberListState& s, int64_t row) {
  if (!s.isViewerLayout || s.vmpIndex < 0) return kMemberRowHeight;
  if (s.isSearch) {
    // Search results have no leading rows, so the index is compared directly; the full list below
    // shifts it by 2.
    if (row == s.vmpIndex) return kMemberCollapsedRowHeight;
    return kMemberRowHeight;
  }
  if (row == s.vmpIndex + 2) return kMemberCollapsedRowHeight;
  // The composed picture alone: its header collapses with it.
  if (s.memberCount == 1 && row == 1) return kMemberCollapsedRowHeight;
  return kMemberRowHeight;
}

ViewerRow viewerRowKind(int64_t row, int64_t memberCount) {
  if (row == 0) return ViewerRow::kSelf;
  if (row == 1) return ViewerRow::kHeader;
  // With 3 members, row 4 is the last member and row 5 is beyond. Negative rows also end up as
  // kBeyond.
  if (row >= 2 && row - 2 < memberCount) return ViewerRow::kMember;
  return ViewerRow::kBeyond;
}

std::optional<std::string> memberStatusLine(bool isManager, bool isSpeaker, bool isSharing) {
  std::vector<std::string> roles;
  if (isManager) roles.emplace_back("管理方");
  if (isSpeaker) roles.emplace_back("发言方");
  if (isSharing) roles.emplace_back("共享方");
  if (roles.empty()) return std::nullopt;
  std::string line = roles[0];
  for (size_t i = 1; i < roles.size(); ++i) line += " | " + roles[i];
  return line;
}

bool searchTextIsChinese(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint32_t cp = mpl::nextCodePoint(text, i);
    // One code point in the range is enough, so mixed text such as "a中" counts as Chinese.
    if (cp >= 0x4E01 && cp <= 0x9FFE) return true;
  }
  return false;
}

SearchMember prepareSearchMember(std::string name, std::string pinyin, std::string head) {
  SearchMember m;
  // The masks and group flags must be taken before the strings are moved from below.
  m.pinyinLetters = mpl::lettersOf(pinyin);
  m.headLetters = mpl::lettersOf(head);
  m.pinyinHasGroup = pinyin.find(mpl::kGroupMark) != std::string::npos;
  m.headHasGroup = head.find(mpl::kGroupMark) != std::string::npos;
  m.name = std::move(name);
  m.namePinyin = std::move(pinyin);
  m.namePinyinHead = std::move(head);
  return m;
}

// Returns indexes into the two input vectors, in their order, so they hold only while those
// vectors are unchanged. Chinese text is looked up in names, other text in the two pinyin keys.
SearchResult searchMembers(std::string_view text, const std::vector<SearchMember>& members,
                           const std::vector<SearchInvitee>& invitees, bool isManager, const SearchMatchers& matchers) {
  SearchResult result;
  const bool chinese = searchTextIsChinese(text);
  std::string lowered;
  std::string expression;
  bool haveExpression = false;
  bool plain = false;
  uint32_t wanted = 0;
  if (!chinese) {
    lowered = matchers.lowerCase ? matchers.lowerCase(text) : std::string(text);
    // Text that is empty or contains a wildcard is not plain and goes to the supplied matcher.
    plain = !lowered.empty() && lowered.find_first_of("*?") == std::string::npos;
    wanted = mpl::lettersOf(lowered);
  }
  const auto keyMatches = [&](const std::string& key, uint32_t letters, bool hasGroup) {
    // Searching "li" in "zhang" stops at the mask, since l and i are missing. "il" passes the mask
    // of "li", and the substring test then rejects it.
    if (plain && !hasGroup) return (wanted & ~letters) == 0 && mpl::contains(key, lowered);
    if (!matchers.isMatchKeyStrReg) return false;
    // The expression is the same for every key, so it is built once, when the first key needs it.
    if (!haveExpression) {
      expression = matchers.keyWordToRegExp ? matchers.keyWordToRegExp(lowered) : lowered;
      haveExpression = true;
    }
    return matchers.isMatchKeyStrReg(key, expression);
  };
  for (size_t i = 0; i < members.size(); ++i) {
    const SearchMember& m = members[i];
    bool match = false;
    if (chinese) {
      match = mpl::contains(m.name, text);
    } else {
      match = keyMatches(m.namePinyin, m.pinyinLetters, m.pinyinHasGroup) ||
              keyMatches(m.namePinyinHead, m.headLetters, m.headHasGroup);
    }
    if (match) result.members.push_back(i);
  }
  if (isManager) {
    for (size_t i = 0; i < invitees.size(); ++i) {
      const SearchInvitee& e = invitees[i];
      // Invitees are compared with the text as typed, not with the lowered form.
      if (mpl::contains(e.memberName, text) || mpl::contains(e.memberPinyin, text) ||
          mpl::contains(e.contactName, text) || mpl::contains(e.contactSortPinyin, text)) {
        result.invitees.push_back(i);
      }
    }
  }
  return result;
}

MemberMenuGeometry memberMenuGeometry(double rowY, bool withCollaboration) {
  MemberMenuGeometry g;
  if (withCollaboration) {
    g.height = kMemberMenuDcsHeight;
    g.dcsItemHeight = 30;
    g.bottom = rowY - 152;
    return g;
  }
  g.height = kMemberMenuHeight;
  if (rowY < kMemberMenuBoundary) {
    g.bottom = rowY + 33;
    g.reversed = true;
  } else {
    // A row exactly at the boundary gives a bottom of 0, so this branch does not go negative.
    g.bottom = rowY - kMemberMenuBoundary;
  }
  return g;
}

TipFrame memberTipFrame(double pointerX, double pointerY, double textWidth) {
  TipFrame f;
  f.x = pointerX - textWidth / 2;
  f.y = pointerY + 60 - f.height;
  // The position is centred on the bare text width, before the padding. With pointerX 100 and a
  // text width of 50.2, x is 74.9 and the width is 75.
  f.width = std::ceil(textWidth) + 24;
  return f;
}

bool memberTipStays(int64_t row, double x, double bandLeft, double bandRight) {
  return row >= 0 && x >= bandLeft && x <= bandRight;
}

}  // namespace meetingpresenters
