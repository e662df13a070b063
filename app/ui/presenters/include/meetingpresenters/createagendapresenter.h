#pragma once
// The scheduling form's rules without widgets: the start a new booking is
// given (the next quarter hour, moved on by 15 minutes when it lies within
// 3 minutes of now), the duration texts and the durations that may be
// chosen, the brief's heights, the order of the checks before a booking is
// sent, and the duration picker's rows. Times are whole seconds since 1970;
// texts are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace meetingpresenters {

// ---- the start of a new booking
// How near a start may lie to now before it moves on, and by how much.
inline constexpr int64_t kCreateAgendaNearNowSeconds = 180;
inline constexpr int64_t kCreateAgendaNearNowShiftSeconds = 900;
// Whether the start lies within 180 seconds of now, either side (the
// unsigned 32-bit value of start - now + 180 is at most 360).
bool createAgendaStartIsNearNow(int64_t start, int64_t now);
// The start moved on by 900 seconds when it lies near now; as it is
// otherwise.
int64_t createAgendaNormalStart(int64_t start, int64_t now);

// ---- the duration
// "手动结束" for a meeting without a set end; otherwise "%d小时 %d分钟",
// "%d分钟" (no hours) or "%d小时" (no minutes).
std::string createAgendaDurationText(bool manualEnd, uint32_t hours, uint32_t minutes);
// A duration may be chosen unless it is 0 hours 0 minutes.
bool createAgendaDurationAccepted(uint32_t hours, uint32_t minutes);
// The refusal of a zero duration.
inline constexpr const char* kCreateAgendaShortestDurationText = "会议时长最小15分钟";

// ---- the brief
inline constexpr int kCreateAgendaBriefMaxLength = 500;
inline constexpr int kCreateAgendaBriefTextWidth = 226;
struct CreateAgendaBriefHeights {
  int briefView = 28;     // the brief's box
  int formContent = 370;  // the form's scrolling content
  int briefContent = 20;  // the brief's scrolling content
  bool operator==(const CreateAgendaBriefHeights&) const = default;
};
// The heights for a brief text measured h high (already raised to a whole
// number): below 20 the resting heights 28, 370, 20; below 160 the box h + 8
// and the form 370 until h - 20 reaches 45, then h + 305; from 160 on the
// box 168 and the form 465.
CreateAgendaBriefHeights createAgendaBriefHeights(int measuredHeight);
// Where the brief's clip view scrolls after typing: (0, -(h - v)) when a
// brief of 160 or more exceeds the visible height v; nullopt otherwise.
std::optional<int> createAgendaBriefScrollY(int measuredHeight, int visibleHeight);
// The counter: "%lu/500" with the length (UTF-16 units).
std::string createAgendaBriefCounterText(uint64_t length);

// ---- the other texts
// The participants button: "添加 (%ld)".
std::string createAgendaParticipantsButtonText(int64_t count);
// The rooms row: the first name alone, each further one appended by
// "%@,%@".
std::string createAgendaRoomsText(const std::vector<std::string>& names);
// The default subject: "%@的会议".
std::string createAgendaDefaultSubject(const std::string& userName);

// ---- confirm
// What the form knows when confirm is pressed.
struct CreateAgendaConfirmFacts {
  bool networkEnabled = true;
  bool listRefreshing = false;
  bool subjectEmpty = false;
  bool connectingBanner = false;
  bool startEarlierThanNow = false;
};
enum class CreateAgendaConfirmRefusal { kNone, kNoNetwork, kListRefreshing, kNoSubject, kConnecting, kStartInPast };
// The first check that fails, in the order network, list refresh, subject,
// connecting banner, start; kNone when the booking may be sent.
CreateAgendaConfirmRefusal createAgendaConfirmCheck(const CreateAgendaConfirmFacts& facts);
// The message of a refusal ("" for kNone).
std::string createAgendaConfirmMessage(CreateAgendaConfirmRefusal refusal);
// The message of a failed booking: the network's when it is down, else the
// platform's text for the code, else "预约失败，请稍候再试".
std::string createAgendaBookingFailureText(bool networkEnabled, const std::optional<std::string>& errorText);

// ---- the duration picker's rows
// "00" to "23" and "00", "15", "30", "45".
const std::vector<std::string>& createAgendaPickerHours();
const std::vector<std::string>& createAgendaPickerMinutes();
// The minute row of 0, 15, 30, 45 (0 to 3); nullopt for any other value.
std::optional<int> createAgendaPickerMinuteRow(int64_t minutes);
// The minutes of a row: 15 times the row for 1 to 3, 0 for anything else.
int createAgendaPickerMinutesOfRow(int64_t row);

}  // namespace meetingpresenters
