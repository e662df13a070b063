/*
 * Turns raw meeting data into the texts of a list row, and decides what the search box should hold
 * after each edit. The row side picks an icon name and a detail line from the meeting type. The
 * search side treats an edit as a paste first and as typing only after that, because a paste is
 * trimmed while refused typing brings the previous text back. Nothing is kept between calls, so
 * the caller passes in the previous text.
 */
#include "meetingpresenters/meetinglistpresenter.h"

#include <algorithm>

namespace meetingpresenters {

namespace meetinglistpresenter_local {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A cut at `at` moved back off the second half of a surrogate pair.
size_t unitBoundary(std::u16string_view text, size_t at) {
  // With a pair at units 0 and 1, a cut at 1 moves to 0. A cut at 0 or at the end stays, which
  // also keeps both index reads in range.
  if (at > 0 && at < text.size() && isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1])) return at - 1;
  return at;
}

}  // namespace meetinglistpresenter_local

int32_t meetingListParties(int32_t maxJoinMt) {
  switch (maxJoinMt) {
    case 0:
      return 8;
    case 1:
      return 32;
    case 2:
      return 64;
    case 3:
      return 192;
    default:
      return 0;
  }
}

std::string meetingListDisplayName(const std::string& name, bool isEnableAudience) {
  return isEnableAudience ? "[超大方]" + name : name;
}

MeetingListRow meetingListRowOf(const MeetingListRowInput& input) {
  MeetingListRow row;
  row.name = meetingListDisplayName(input.name, input.isEnableAudience);
  switch (input.meetingListType) {
    case 2:
      row.imageName = "空闲会议";
      // An e164 of "123" with maxJoinMt 1 gives "123   32方"; an unlisted maxJoinMt shows as 0.
      row.detail = input.e164 + "   " + std::to_string(meetingListParties(input.maxJoinMt)) + "方";
      break;
    case 1:
      row.imageName = "预约会议";
      row.detail = input.e164 + "  " + input.startTime + "-" + (input.isAutoEnd ? input.endTime : std::string("手动结束"));
      break;
    case 0:
      row.imageName = "正在召开会议";
      row.detail = input.e164;
      break;
    // An unknown type keeps the name but leaves the icon and detail at their defaults.
    default:
      break;
  }
  return row;
}

MeetingListSearchEdit meetingListSearchEdit(const std::u16string& previous, const std::u16string& text, int caret,
                                            const std::optional<std::u16string>& clipboard,
                                            const MeetingListEmoji& emoji) {
  namespace local = meetinglistpresenter_local;
  // The caret counts UTF-16 units and is clamped, so the substr calls below cannot start past the
  // end.
  const size_t c = size_t(std::clamp(caret, 0, int(text.size())));
  const size_t max = size_t(kMeetingListSearchMaxLength);
  auto holdsEmoji = [&](std::u16string_view t) { return emoji.contains && emoji.contains(t); };
  MeetingListSearchEdit out;
  // A paste: the clipboard's text sits just before the caret.
  if (clipboard && !clipboard->empty()) {
    const std::u16string& p = *clipboard;
    if (c >= p.size() && std::u16string_view(text).substr(c - p.size(), p.size()) == p) {
      std::u16string kept = holdsEmoji(p) && emoji.filter ? emoji.filter(p) : p;
      const size_t rest = text.size() - p.size();
      if (rest + kept.size() > max) {
        // Only the pasted part is shortened. With a limit of 10, 7 other units and 5 pasted ones,
        // room is 3.
        const size_t room = rest >= max ? 0 : max - rest;
        kept.resize(local::unitBoundary(kept, std::min(room, kept.size())));
      }
      const size_t from = c - p.size();
      out.text = text.substr(0, from) + kept + text.substr(c);
      out.caret = int(from + kept.size());
      out.pasted = true;
      return out;
    }
  }
  // Typing: an emoji, or a text too long, is refused.
  if (holdsEmoji(text)) {
    // Walks left from the caret to the shortest stretch that holds an emoji and puts the caret at
    // its start. If none lies before the caret, the caret position stays.
    size_t back = c;
    for (size_t i = c; i-- > 0;) {
      if (holdsEmoji(std::u16string_view(text).substr(i, c - i))) {
        back = i;
        break;
      }
    }
    out.text = previous;
    out.caret = int(std::min(back, previous.size()));
    out.restored = true;
    return out;
  }
  if (text.size() > max) {
    out.text = previous;
    out.caret = int(std::min(c > 0 ? c - 1 : 0, previous.size()));
    out.restored = true;
    return out;
  }
  out.text = text;
  out.caret = int(c);
  return out;
}

}  // namespace meetingpresenters
