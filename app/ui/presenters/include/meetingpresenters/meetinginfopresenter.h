#pragma once
// The meetings tab's information view and password prompt, without widgets:
// what the view shows for each kind of meeting (ongoing, booked for today,
// idle meeting room), the name's height, the captions' letter spacing, which
// of join / options / back-to-meeting shows, and the two rules of the
// password field (a paste filtered and cut, typing refused). Texts are UTF-8;
// the password field works in UTF-16 units, as the field counts them.

#include <cstdint>
#include <optional>
#include <string>

namespace meetingpresenters {

// ---- the information view

// The list a meeting comes from.
inline constexpr int32_t kMeetingInfoOngoing = 0;
inline constexpr int32_t kMeetingInfoScheduled = 1;
inline constexpr int32_t kMeetingInfoIdleRoom = 2;

// The name's label: one line of 30, two of 60 when the name measures more
// than kMeetingInfoNameOneLineWidth at its font.
inline constexpr double kMeetingInfoNameOneLineWidth = 376;
inline constexpr int kMeetingInfoNameOneLineHeight = 30;
inline constexpr int kMeetingInfoNameTwoLinesHeight = 60;
// The captions' width (their text spread over it).
inline constexpr int kMeetingInfoCaptionWidth = 60;

struct MeetingInfoRgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const MeetingInfoRgb&) const = default;
};

// What the view reads of a meeting record.
struct MeetingInfoRecord {
  int32_t type = kMeetingInfoOngoing;
  std::string e164;
  std::string creator;
  std::string startDate;  // "MM-dd"
  std::string startTime;  // "HH:mm"
  std::string endDate;
  std::string endTime;
  bool isAutoEnd = false;  // the meeting has an end time
  int32_t maxJoinMt = 0;   // capacity code
  int64_t encryptType = 0;
};

// The rows of the view for a meeting of one of the three kinds.
struct MeetingInfoTexts {
  std::string portraitImage;
  std::string stateText;
  MeetingInfoRgb stateColor;
  std::string timeCaption;
  std::string timeText;
  std::string numberCaption;
  std::string numberText;
  std::string creatorCaption;
  std::string creatorText;
  bool joinAndOptionsShown = false;
};

// The rows for the record; nullopt for a record of any other kind (the view
// then changes only the name and what follows it).
std::optional<MeetingInfoTexts> meetingInfoTexts(const MeetingInfoRecord& record);

// The name label's height for the name's measured width.
int meetingInfoNameHeight(double textWidth);
// "AES加密" (2), "DES加密" (1), "不加密" (other).
std::string meetingInfoSecurityText(int64_t encryptType);
// The spacing after each character but the last that spreads a caption of
// `characters` characters measuring textWidth over labelWidth; 0 for a text
// of fewer than two characters.
float meetingInfoCaptionKerning(double labelWidth, double textWidth, int characters);

// Which of the three buttons shows.
struct MeetingInfoButtons {
  bool backToMeeting = false;
  bool join = false;
  bool options = false;
  bool operator==(const MeetingInfoButtons&) const = default;
};
// Back to the meeting while the user is in the meeting shown (same number, a
// number there); else join and options, but never for a booked meeting.
MeetingInfoButtons meetingInfoButtons(bool inMeeting, const std::string& ongoingE164, const std::string& shownE164,
                                      int32_t type);

// ---- the password prompt's field

// At most this many characters.
inline constexpr int kMeetingPasswordMaxLength = 30;

struct MeetingPasswordEdit {
  std::u16string text;
  int caret = 0;
  bool operator==(const MeetingPasswordEdit&) const = default;
};

// A change counts as a paste of `pasted` when the text just before the caret
// ends with it (a non-empty clipboard text).
bool meetingPasswordIsPaste(const std::u16string& text, int caret, const std::u16string& pasted);
// A paste: the pasted part keeps only letters, digits, '_' and '.', in
// order, cut from its end so that the whole text stays within 30; the caret
// after it.
MeetingPasswordEdit meetingPasswordPaste(const std::u16string& text, int caret, const std::u16string& pasted);
// Typing keeps a text of letters and digits only, shorter than 31.
bool meetingPasswordTypedAccepted(const std::u16string& text);
// One change of the field: a paste filtered; a typed change kept when
// accepted, else the previous text back with the caret one position back.
MeetingPasswordEdit meetingPasswordChange(const std::u16string& text, int caret, const std::u16string& clipboard,
                                          const std::u16string& previous);

}  // namespace meetingpresenters
