#pragma once
// The rules of a booked meeting's details page, without widgets: the join
// and start buttons and the badge, the date and time texts, the rows of the
// information table with their heights, and the folding of the participant
// and summary rows. Texts are UTF-8; times are whole seconds since 1970;
// sizes are device-independent pixels. Text measuring is handed in, so the
// page measures with its own fonts and the tests with exact numbers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meetingpresenters {

// ---- times

// A platform time "yyyy-MM-dd'T'HH:mm:ssXXX" read strictly: seconds since
// 1970, or nullopt for anything else.
std::optional<int64_t> agendaDetailParseTime(std::string_view text);
// The offset of such a text ("+08:00" → 28800, "Z" → 0), nullopt when it is
// not one.
std::optional<int64_t> agendaDetailTimeOffset(std::string_view text);
// "%d月%d日" of a text longer than 9 characters, else the text itself.
std::string agendaDetailMonthDay(std::string_view text);
// "HH:mm" (characters 11-15) of a text of 16 characters or more, else "".
std::string agendaDetailHourMinute(std::string_view text);
// "周日" ... "周六" of the date in the first ten characters of a text longer
// than 15 characters; nullopt otherwise.
std::optional<std::string> agendaDetailWeekday(std::string_view text);

// What the header shows of the time.
struct AgendaDetailTimeTexts {
  bool combined = false;        // the one label of a meeting ending on another day
  std::string dateText;         // "5月7日 周日"
  std::string timeText;         // "22:00-23:00" or "22:00-手动结束"
  std::string dateAndTimeText;  // "5月7日 22:00-5月8日 01:00"
};
AgendaDetailTimeTexts agendaDetailTimeTexts(std::string_view start, std::string_view end);
// The time of the copied information: "MM-dd HH:mm" of the start, then "-"
// and the end in the same form, or "-手动结束" without an end.
std::string agendaDetailShareTime(std::string_view start, std::string_view end);

// ---- the buttons and the badge

struct AgendaDetailButtonInput {
  bool isVideoMeeting = true;
  uint32_t status = 0;
  bool isInThisMeeting = false;  // in a meeting whose number is this one's
  bool isOrganizer = false;
  bool isRealInMeeting = false;
  std::string startTime;  // the platform text
  int64_t now = 0;        // agendaNow of the platform and machine times
};

enum class AgendaDetailButtonImage { kUnchanged, kJoin, kBack };

struct AgendaDetailButtonState {
  // The join button. For a meeting without video it stays as it was
  // (touchAgendaButton false).
  bool touchAgendaButton = true;
  bool agendaButtonHidden = false;
  bool agendaButtonEnabled = true;
  std::string agendaButtonTitle;  // empty: unchanged
  AgendaDetailButtonImage agendaButtonImage = AgendaDetailButtonImage::kUnchanged;
  // The organizer's start and cancel buttons.
  bool organizerButtonViewShown = false;
  std::string organizerButtonTitle;
  // The views of a meeting without video.
  bool conferenceRoomViewShown = false;
  bool shareAndEditHidden = false;  // a meeting without video hides both
  // When the buttons must be computed again (the early start opens).
  std::optional<int64_t> recheckAt;
  // The badge.
  std::string badgeText;  // "进行中" / "未开始"
  bool badgeRunning = false;
};
AgendaDetailButtonState agendaDetailButtons(const AgendaDetailButtonInput& in);
// "HH:mm" of start - 1800 s in the start text's own offset, then "提前召开".
std::string agendaDetailEarlyStartTitle(std::string_view startTime);

// ---- the rows

enum class AgendaDetailRow { kNumber, kOrganizer, kParticipants, kPlace, kPassword, kLink, kSummary };
// 7 rows for a video meeting, 3 (organizer, participants, place) otherwise.
std::vector<AgendaDetailRow> agendaDetailRows(bool isVideoMeeting);
std::optional<AgendaDetailRow> agendaDetailRowAt(bool isVideoMeeting, int row);
std::string agendaDetailRowTitle(AgendaDetailRow row, bool isVideoMeeting, bool isEnableAudience);

// Measuring: the width of a one-line text (within 9999 × lineHeight), and
// the height of a text wrapped within a width (height 9999).
struct AgendaDetailMeasure {
  std::function<double(const std::string&)> width;
  std::function<double(const std::string&, double)> height;
};

inline constexpr double kAgendaDetailFoldWidth = 251;
inline constexpr double kAgendaDetailBriefFoldHeight = 80;
inline constexpr double kAgendaDetailLineHeight = 17;

// The row state the page keeps (reset on closing).
struct AgendaDetailRowState {
  std::string allMeetingMemberName;
  std::string allMeetingMemberCountName;
  size_t memberCount = 0;
  bool isDisplayCheckButton = false;
  bool isDisplayMeetingMemberName = false;
  double allMeetingMemberNameHeight = 0;
  bool isDisplayBriefButton = false;
  bool isDisplayBrief = false;
  double meetingBriefHeight = 0;
  // The join link's height as its lines take it (0: two lines' room).
  double linkHeight = 0;
};

// The names joined with "、".
std::string agendaDetailJoinNames(const std::vector<std::string>& names);
// The room names joined with ",".
std::string agendaDetailJoinRooms(const std::vector<std::string>& names);
// Prepares the participant texts (updateAgendaMeetingName).
void agendaDetailMeasureMembers(AgendaDetailRowState& state, const std::vector<std::string>& names,
                                const AgendaDetailMeasure& measure);
// Prepares the summary (updateAgendaMeetingBrief); an empty brief changes
// nothing.
void agendaDetailMeasureBrief(AgendaDetailRowState& state, const std::string& brief,
                              const AgendaDetailMeasure& measure);
// Folding: the fold button of this row (its tag) toggled; false when the tag
// folds nothing.
bool agendaDetailToggleFold(AgendaDetailRowState& state, bool isVideoMeeting, int tag);

double agendaDetailRowHeight(const AgendaDetailRowState& state, bool isVideoMeeting, int row);

// What one row's cell shows (the password itself is filled in by the page).
struct AgendaDetailCellState {
  std::string title;
  std::string detail;
  bool detailShown = true;
  double detailHeight = 17;
  bool foldButtonShown = false;
  std::string foldButtonTitle;
  int foldButtonTag = 0;
  double foldButtonBottom = 0;
  bool memberLabelsShown = false;
  std::string memberName;
  std::string memberCount;  // "等%ld人"
  bool copyButtonShown = false;
  int copyButtonTag = 0;
  double copyButtonLeading = 0;
  bool passwordShown = false;  // the secure label and the reveal button
  double passwordWidth = 0;
  bool linkButtonShown = false;
};

// The data a row reads.
struct AgendaDetailCellInput {
  bool isVideoMeeting = true;
  bool isEnableAudience = false;
  std::string meetingE164;
  std::string organizer;
  std::string rooms;  // joined
  bool hasPassword = false;
  double passwordWidth = 0;  // the password's width, rounded up
  std::string shareConfLinkString;
  std::string brief;
};
AgendaDetailCellState agendaDetailCell(const AgendaDetailRowState& state, const AgendaDetailCellInput& in, int row);

}  // namespace meetingpresenters
