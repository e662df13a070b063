#include "meetingpresenters/meetinginfopresenter.h"

#include <algorithm>

#include "meetingpresenters/meetinglistpresenter.h"

namespace meetingpresenters {

namespace meetinginfo_local {

constexpr MeetingInfoRgb kAccent{30, 148, 218};
constexpr MeetingInfoRgb kGrey{102, 102, 102};
constexpr const char* kEndsByHand = "手动结束";

bool isAsciiLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isPasswordCharacter(char16_t c) { return isAsciiLetterOrDigit(c) || c == u'_' || c == u'.'; }

// What a meeting (ongoing or booked) shows but its time text: the captions,
// its number and who called it.
void setMeetingRows(MeetingInfoTexts& t, const MeetingInfoRecord& r) {
  t.timeCaption = "会议时间";
  t.numberCaption = "会议号";
  t.numberText = r.e164;
  t.creatorCaption = "发起人";
  t.creatorText = r.creator;
}

}  // namespace meetinginfo_local

std::optional<MeetingInfoTexts> meetingInfoTexts(const MeetingInfoRecord& r) {
  namespace l = meetinginfo_local;
  MeetingInfoTexts t;
  switch (r.type) {
    case kMeetingInfoOngoing:
      t.portraitImage = "正在召开会议-详情";
      t.stateText = "进行中";
      t.stateColor = l::kAccent;
      t.timeText = r.isAutoEnd ? r.startDate + " " + r.startTime + " - " + r.endDate + " " + r.endTime
                               : r.startDate + " " + r.startTime + " - " + l::kEndsByHand;
      l::setMeetingRows(t, r);
      t.joinAndOptionsShown = true;
      return t;
    case kMeetingInfoScheduled:
      t.portraitImage = "预约会议-详情";
      t.stateText = "预约会议";
      t.stateColor = l::kGrey;
      t.timeText = r.startTime + "-" + (r.isAutoEnd ? r.endTime : std::string(l::kEndsByHand));
      l::setMeetingRows(t, r);
      t.joinAndOptionsShown = false;
      return t;
    case kMeetingInfoIdleRoom:
      t.portraitImage = "空闲会议-详情";
      t.stateText = "空闲";
      t.stateColor = l::kGrey;
      t.timeCaption = "会议号";
      t.timeText = r.e164;
      t.numberCaption = "会议规模";
      t.numberText = std::to_string(meetingListParties(r.maxJoinMt)) + "方";
      t.creatorCaption = "会议安全";
      t.creatorText = meetingInfoSecurityText(r.encryptType);
      t.joinAndOptionsShown = true;
      return t;
    default:
      return std::nullopt;
  }
}

int meetingInfoNameHeight(double textWidth) {
  return textWidth > kMeetingInfoNameOneLineWidth ? kMeetingInfoNameTwoLinesHeight : kMeetingInfoNameOneLineHeight;
}

std::string meetingInfoSecurityText(int64_t encryptType) {
  if (encryptType == 2) return "AES加密";
  if (encryptType == 1) return "DES加密";
  return "不加密";
}

float meetingInfoCaptionKerning(double labelWidth, double textWidth, int characters) {
  if (characters < 2) return 0.0F;
  return static_cast<float>((labelWidth - textWidth) / static_cast<double>(characters - 1));
}

MeetingInfoButtons meetingInfoButtons(bool inMeeting, const std::string& ongoingE164, const std::string& shownE164,
                                      int32_t type) {
  MeetingInfoButtons b;
  if (inMeeting && !shownE164.empty() && ongoingE164 == shownE164) {
    b.backToMeeting = true;
    return b;
  }
  b.join = b.options = type != kMeetingInfoScheduled;
  return b;
}

bool meetingPasswordIsPaste(const std::u16string& text, int caret, const std::u16string& pasted) {
  if (pasted.empty() || caret < 0 || caret > static_cast<int>(text.size())) return false;
  const size_t c = static_cast<size_t>(caret);
  if (c < pasted.size()) return false;
  return text.compare(c - pasted.size(), pasted.size(), pasted) == 0;
}

MeetingPasswordEdit meetingPasswordPaste(const std::u16string& text, int caret, const std::u16string& pasted) {
  const size_t c = std::clamp<size_t>(static_cast<size_t>(std::max(caret, 0)), 0, text.size());
  const size_t from = c >= pasted.size() ? c - pasted.size() : 0;
  const std::u16string before = text.substr(0, from);
  const std::u16string after = text.substr(c);
  std::u16string kept;
  for (char16_t ch : pasted) {
    if (meetinginfo_local::isPasswordCharacter(ch)) kept.push_back(ch);
  }
  const size_t others = before.size() + after.size();
  const size_t room = others >= static_cast<size_t>(kMeetingPasswordMaxLength)
                          ? 0
                          : static_cast<size_t>(kMeetingPasswordMaxLength) - others;
  if (kept.size() > room) kept.resize(room);
  MeetingPasswordEdit edit;
  edit.text = before + kept + after;
  edit.caret = static_cast<int>(before.size() + kept.size());
  return edit;
}

bool meetingPasswordTypedAccepted(const std::u16string& text) {
  if (text.size() >= static_cast<size_t>(kMeetingPasswordMaxLength) + 1) return false;
  return std::all_of(text.begin(), text.end(), meetinginfo_local::isAsciiLetterOrDigit);
}

MeetingPasswordEdit meetingPasswordChange(const std::u16string& text, int caret, const std::u16string& clipboard,
                                          const std::u16string& previous) {
  if (meetingPasswordIsPaste(text, caret, clipboard)) return meetingPasswordPaste(text, caret, clipboard);
  if (meetingPasswordTypedAccepted(text)) return MeetingPasswordEdit{text, caret};
  const int back = std::clamp(caret - 1, 0, static_cast<int>(previous.size()));
  return MeetingPasswordEdit{previous, back};
}

}  // namespace meetingpresenters
