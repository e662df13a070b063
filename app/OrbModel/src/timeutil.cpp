// TimeUtil (see timeutil.h).

#include "orb/timeutil.h"

#include <chrono>

namespace orb {

TimeUtil::Seconds TimeUtil::systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
std::string TimeUtil::weekdayName(long) { return {}; }
uint32_t TimeUtil::timeStampWithString(std::string_view, int32_t) { return 0; }
std::string TimeUtil::timeStringWithStamp(double, int32_t) { return {}; }
std::string TimeUtil::dateFormatWithType(int32_t) { return {}; }
std::string TimeUtil::getCurrentLocalTime(Seconds) { return {}; }
std::string TimeUtil::getCurrentLocalTime(int32_t, Seconds) { return {}; }
TimeUtil::Seconds TimeUtil::getCurrentLocalTimeStamp(Seconds now) { return now; }
std::string TimeUtil::getCurrentPreciseSystemTime(Seconds) { return {}; }
std::optional<TimeUtil::Seconds> TimeUtil::nsstringToDate(std::string_view) { return std::nullopt; }
bool TimeUtil::isTodayFromTimeString(std::string_view, Seconds) { return false; }
bool TimeUtil::isSameDayWithFirstTimeString(std::string_view, std::string_view) { return false; }
std::string TimeUtil::setCompileTime() { return {}; }
std::string TimeUtil::setCompileTime(std::string_view) { return {}; }
std::string TimeUtil::currentCompileTime() { return {}; }
std::string TimeUtil::setCompileDate() { return {}; }
std::string TimeUtil::setCompileDate(std::string_view) { return {}; }
std::string TimeUtil::currentCompileDate() { return {}; }
std::string TimeUtil::getCurrentDate() { return {}; }
std::string TimeUtil::getTimeStringWithDurationSeconds(int64_t) { return {}; }
std::string TimeUtil::getHourAndMinuteFormatWithSeconds(uint32_t) { return {}; }
std::string TimeUtil::convertTime(int64_t) { return {}; }
std::string TimeUtil::convertTimeToPersonalLanguage(std::string_view) { return {}; }
std::string TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(std::string_view) { return {}; }
std::string TimeUtil::getMonthAndDayFormatWithMeetingAgenda(std::string_view text) { return std::string(text); }
std::string TimeUtil::getYYYYMMDDDateTypeWithMeetingTime(std::string_view) { return {}; }
std::string TimeUtil::getYYYYMMDateTypeWithChatTime(std::string_view) { return {}; }
std::string TimeUtil::getQuarterMinuteFormatForCreateAgenda(std::string_view) { return {}; }
std::string TimeUtil::getMeetingEndTimeFrom(std::string_view, int32_t) { return {}; }
std::string TimeUtil::getMeetingAgendaFormatWithTimeString(std::string_view) { return {}; }
std::string TimeUtil::getMeetingAgendaListHeaderTimeFormatWithTimeString(std::string_view, Seconds) { return {}; }
bool TimeUtil::isSelectedDate(std::string_view, std::string_view, std::string_view) { return false; }
bool TimeUtil::isSelectedDate(std::string_view, std::string_view) { return false; }
double TimeUtil::compareStartString(std::string_view, std::string_view) { return 0; }
bool TimeUtil::judgeStartTimeIsRight(std::string_view) { return false; }
std::string TimeUtil::sendMessageTimeString(std::string_view, Seconds) { return {}; }
std::string TimeUtil::displayChatMessageTimeString(std::string_view, Seconds) { return {}; }

}  // namespace orb
