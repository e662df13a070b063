#pragma once
// The meetings tab's rules without widgets: the parties an idle room holds
// by its capacity code, what a row of the list shows by its list type, and
// the search field's paste and typing rule over UTF-16 text (the lengths a
// text field counts).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace meetingpresenters {

// The longest search text, in UTF-16 units.
inline constexpr int kMeetingListSearchMaxLength = 100;

// Capacity code → parties: 0 → 8, 1 → 32, 2 → 64, 3 → 192, any other → 0.
int32_t meetingListParties(int32_t maxJoinMt);

// The name shown: "[超大方]<name>" for a large-audience meeting.
std::string meetingListDisplayName(const std::string& name, bool isEnableAudience);

// The record's fields a row reads.
struct MeetingListRowInput {
  std::string name;
  std::string e164;
  std::string startTime;  // "HH:mm"
  std::string endTime;    // "HH:mm"
  bool isEnableAudience = false;
  bool isAutoEnd = false;
  int32_t meetingListType = 0;  // 0 ongoing, 1 scheduled, 2 idle room
  int32_t maxJoinMt = 0;
};

// What a row shows: the name ("[超大方]name" for a large-audience meeting),
// the picture's name and the detail line (none for an unknown list type:
// only the name is set).
struct MeetingListRow {
  std::string name;
  std::optional<std::string> imageName;
  std::optional<std::string> detail;
};
MeetingListRow meetingListRowOf(const MeetingListRowInput& input);

// The emoji tests the search rule uses (the text field's own).
struct MeetingListEmoji {
  std::function<bool(std::u16string_view)> contains;
  std::function<std::u16string(std::u16string_view)> filter;
};

// A search field change: the text before it (`previous`), the text and
// caret after it, and the clipboard's text (nullopt or empty: none). The
// result is the field's text and caret to keep.
struct MeetingListSearchEdit {
  std::u16string text;
  int caret = 0;
  bool pasted = false;    // taken as a paste of the clipboard's text
  bool restored = false;  // a typed change refused: back to `previous`
};
MeetingListSearchEdit meetingListSearchEdit(const std::u16string& previous, const std::u16string& text, int caret,
                                            const std::optional<std::u16string>& clipboard,
                                            const MeetingListEmoji& emoji);

}  // namespace meetingpresenters
