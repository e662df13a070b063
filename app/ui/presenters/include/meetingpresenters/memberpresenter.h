#pragma once
// The participant panel's rules without widgets: the title count, the
// other-viewer number, the list's bottom inset, the rows and their heights
// (the viewer layout with its collapsed composed-picture rows), the status
// line of a member, the search over joined members and invitees, the chair
// menu's geometry, the name tip's frame and when it stays.
//
// Texts are UTF-8. The pinyin expression and its match come in as
// functions (the panel passes the contacts' pinyin search), so the rules
// stay plain.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meetingpresenters {

// ---- counts

// The count of the title: 0 shows as 1.
int32_t memberTitleCount(int32_t count);

// The number of other viewers: for a viewer total - (members - v) - 1 (v: 1
// with the composed-picture entry in the list), else total - members; never
// below 0.
int64_t otherAudienceCount(bool isAudience, int64_t total, int64_t memberCount, bool hasVmpMember);

// The list's bottom inset in an audience meeting on the joined tab:
// H - 175 - 45 x members (less 45 more for a pure SFU meeting when asked),
// at least 90.
double audienceTableBottom(double panelHeight, int64_t memberCount, bool pureSfu);
inline constexpr double kMemberTableBottom = 72;
inline constexpr double kMemberTableBottomMin = 90;

// ---- rows

inline constexpr double kMemberRowHeight = 45;
inline constexpr double kMemberCollapsedRowHeight = 0.01;

// What the list shows.
struct MemberListState {
  bool isSearch = false;
  int64_t searchCount = 0;
  bool isManager = false;
  bool notJoinedTabOn = false;
  int64_t notJoinedCount = 0;
  int64_t memberCount = 0;
  // A viewer in an audience meeting.
  bool isViewerLayout = false;
  // Index of the composed-picture entry in the members (or, while
  // searching, in the results); -1 when none.
  int64_t vmpIndex = -1;
};

int64_t memberRowCount(const MemberListState& state);
double memberRowHeight(const MemberListState& state, int64_t row);

// The kinds of rows of the viewer layout.
enum class ViewerRow { kSelf, kHeader, kMember, kBeyond };
ViewerRow viewerRowKind(int64_t row, int64_t memberCount);

// The status line of a member's roles: chair, speaker, sharing in that
// order, joined by " | "; none for a member without any.
std::optional<std::string> memberStatusLine(bool isManager, bool isSpeaker, bool isSharing);

// ---- search

// Any character in U+4E01 ... U+9FFE.
bool searchTextIsChinese(std::string_view text);

struct SearchMember {
  std::string name;
  std::string namePinyin;
  std::string namePinyinHead;
  // Filled by prepareSearchMember: the letters each key holds (bit 0 'a'
  // ... bit 25 'z', bit 26 any other byte) and whether it holds a group of
  // a many-reading character (0x07 ... 0x07).
  uint32_t pinyinLetters = 0;
  uint32_t headLetters = 0;
  bool pinyinHasGroup = true;
  bool headHasGroup = true;
};
// A member's search keys with their letter masks (made once per list).
SearchMember prepareSearchMember(std::string name, std::string pinyin, std::string head);
struct SearchInvitee {
  std::string memberName;
  std::string memberPinyin;
  std::string contactName;
  std::string contactSortPinyin;
};
struct SearchMatchers {
  // The expression of the lower-cased text.
  std::function<std::string(std::string_view)> keyWordToRegExp;
  // The whole key matches the expression.
  std::function<bool(std::string_view, const std::string&)> isMatchKeyStrReg;
  // ASCII letters lowered.
  std::function<std::string(std::string_view)> lowerCase;
};
struct SearchResult {
  // Indexes of the matching members, then of the matching invitees.
  std::vector<size_t> members;
  std::vector<size_t> invitees;
};
// Members: a Chinese text by containment in the name, else the pinyin or
// the initials by the expression. The expression of a text without
// wildcards ("*", "?") asks for the text anywhere in the key, each letter
// either itself or a group holding it: a key without groups is matched by
// plain containment (what the expression answers for it, without running
// it), after the letter masks ruled out the keys lacking a letter. Invitees (only for the chair): the raw
// text contained in the member's name or pinyin, or the contact's name or
// sort pinyin.
SearchResult searchMembers(std::string_view text, const std::vector<SearchMember>& members,
                           const std::vector<SearchInvitee>& invitees, bool isManager, const SearchMatchers& matchers);

// ---- the chair's menu

struct MemberMenuGeometry {
  double height = 0;
  // Distance of the menu's lower edge above the panel's lower edge.
  double bottom = 0;
  // The collaboration item's height (0: hidden).
  double dcsItemHeight = 0;
  bool reversed = false;
};
inline constexpr double kMemberMenuHeight = 133;
inline constexpr double kMemberMenuDcsHeight = 168;
inline constexpr double kMemberMenuBoundary = 119;
// rowY: the lower edge of the highlighted row above the panel's lower edge.
MemberMenuGeometry memberMenuGeometry(double rowY, bool withCollaboration);

// ---- the name tip

struct TipFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 28;
};
// Centred under the pointer (pointer and origin in top-left screen
// coordinates): the tip's top 32 below the pointer, width w rounded up + 24.
TipFrame memberTipFrame(double pointerX, double pointerY, double textWidth);

// The tip stays while the pointer is over a row and inside the band of the
// name column.
bool memberTipStays(int64_t row, double x, double bandLeft, double bandRight);

}  // namespace meetingpresenters
