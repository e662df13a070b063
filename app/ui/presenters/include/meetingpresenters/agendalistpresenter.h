#pragma once
// The scheduled-meeting list's rules without widgets: the row heights and
// the container's geometry on the home page, the time texts of a row and of
// the copied information, the clashes between meetings, the status mark,
// the join button under the pointer (with the early-start limit) and the
// entries of the "more" menu by organizer, status and platform version.
// Times are whole seconds since 1970.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meetingpresenters {

// ---- rows and the container
inline constexpr double kAgendaFirstHeaderHeight = 24;
inline constexpr double kAgendaHeaderHeight = 40;
inline constexpr double kAgendaMeetingRowHeight = 32;
// The header label's top in a header row: 0 in the first row, 16 below.
inline constexpr int kAgendaFirstHeaderLabelTop = 0;
inline constexpr int kAgendaHeaderLabelTop = 16;
inline constexpr double kAgendaListMaxHeight = 397;
inline constexpr double kAgendaListMinTop = 187;
inline constexpr double kAgendaPageHeight = 652;
inline constexpr double kAgendaEmptyHeight = 336;

// The height of row `row` (a day header or a meeting).
double agendaRowHeight(bool isHeader, size_t row);
// The rows' heights added up (0 for none); isHeader[i] tells row i's kind.
double agendaListHeight(const std::vector<bool>& isHeader);

struct AgendaListGeometry {
  bool empty = true;
  // The container's top; unset for the empty list (it keeps its top).
  std::optional<double> top;
  double height = kAgendaEmptyHeight;
  bool scrolls = false;
};
// The container for a list of that total height (empty: the empty state).
AgendaListGeometry agendaListGeometry(bool empty, double totalHeight);

// ---- time texts
inline constexpr int kAgendaTimeWidthWithEnd = 84;
inline constexpr int kAgendaTimeWidthManualEnd = 100;
inline constexpr int kAgendaTimeWidthNextDay = 116;
struct AgendaTimeText {
  std::string text;
  int width = kAgendaTimeWidthWithEnd;
};
// The row's time: "HH:mm-HH:mm" (84 wide) or "HH:mm-手动结束" (100 wide) when
// the meeting has no end. The parts are the "HH:mm" of the two times.
// An end on a later day than the start is marked: "HH:mm-次日HH:mm" one day
// later, "HH:mm-HH:mm(+N天)" N days later (116 wide).
AgendaTimeText agendaRowTimeText(std::string_view startHourMinute, std::string_view endHourMinute,
                                 int endDaysLater = 0);
// The days from the start's date to the end's, read from the "yyyy-MM-dd"
// that the platform's time texts begin with (each in its own wall time);
// 0 when either date cannot be read or the end lies before the start.
int agendaEndDaysLater(std::string_view startTime, std::string_view endTime);
// The copied time from the "MM-dd HH:mm" texts of start and end:
// "start-end", or "start-手动结束" when the end is empty.
std::string agendaShareTimeText(std::string_view startMonthDayTime, std::string_view endMonthDayTime);
// The copied information (no password in it: the format has none).
std::string agendaShareText(std::string_view subject, std::string_view time, std::string_view confId,
                            std::string_view link);

// ---- clashes
struct AgendaClashInput {
  std::optional<int64_t> start;
  std::optional<int64_t> end;  // unset: ended by hand (no planned end)
  uint32_t status = 1;
};
// For the meetings in list order: YES on both of every pair (statuses 3 and 4
// left out) where one starts at or after the other's start and before its
// end, whichever of the two comes first in the list (as the list model marks
// them). A meeting without an end has no span of its own; one without a
// readable start clashes with nothing.
std::vector<bool> agendaClashes(const std::vector<AgendaClashInput>& meetings);

// ---- the status mark
inline constexpr int kAgendaNameLeadingInProgress = 70;
inline constexpr int kAgendaNameLeading = 15;
struct AgendaRowStatus {
  bool showStatus = false;  // "[进行中]"
  int nameLeading = kAgendaNameLeading;
};
AgendaRowStatus agendaRowStatus(uint32_t status);

// ---- the buttons under the pointer
struct AgendaHoverButtons {
  bool showJoin = false;
  bool joinEnabled = true;
  bool showMore = true;
  std::string joinToolTip;  // "最早可提前30分钟召开会议" while disabled
  // When a disabled join button opens by itself (start - 1800 s); unset when
  // it is enabled already or stays closed (an unreadable start).
  std::optional<int64_t> recheckAt;
};
// A meeting row under the pointer. The early-start limit holds for a booked
// (status 1) video meeting of another organizer: disabled until 30 minutes
// before its start (an unreadable start keeps it disabled).
AgendaHoverButtons agendaHoverButtons(bool isVideoMeeting, uint32_t status, bool isOrganizer,
                                      std::optional<int64_t> start, int64_t now);

// ---- what a join button press does
enum class AgendaJoinAction {
  kNone,          // not a start the user may make (or a status without one)
  kJoin,          // in progress: join
  kConfirmStart,  // booked: ask to start it early
};
AgendaJoinAction agendaJoinAction(uint32_t status, bool isVideoMeeting, bool isOrganizer, std::optional<int64_t> start,
                                  int64_t now);

// ---- the "more" menu
enum class AgendaMenuAction { kCheckAgendaInformation, kShareMeeting, kEditMeeting, kCancelMeeting };
struct AgendaMenuEntry {
  AgendaMenuAction action;
  const char* title;       // "查看详情", ...
  const char* objectName;  // the action's name
};
// A version text read as a decimal number from its leading characters
// ("8.0.0.4.0" → 8.0, "7.5.0.0" → 7.5, "8.1" → 8.1; 0 when none).
double agendaVersionNumber(std::string_view text);
// The version from which the menu offers "编辑会议".
inline constexpr const char* kAgendaEditVersion = "8.0.0.4.0";
std::vector<AgendaMenuEntry> agendaMenuEntries(bool isVideoMeeting, bool isOrganizer, uint32_t status,
                                               std::string_view platformVersion);

}  // namespace meetingpresenters
