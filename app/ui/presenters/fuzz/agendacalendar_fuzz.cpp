// The scheduling date picker's readings of the platform's texts: the booking
// deadline ("yyyy-MM-dd"), a start ("yyyy-MM-dd HH:mm:ss") and a chosen day
// ("yyyy 年 MM 月 dd 日"); whatever is read makes a whole grid and a start
// text that reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "meetingpresenters/agendacalendarpresenter.h"
#include "zurtest/task_stack.h"

// The picker reads them on the main thread (a std::thread's stack).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace mp = meetingpresenters;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const mp::AgendaCalendarDay today{2025, 3, 10};
  const mp::AgendaCalendarDay last = mp::agendaCalendarLastDay(today, text);
  if (last.month < 1 || last.month > 12 || last.day < 1 || last.day > 31) std::abort();
  if (const auto deadline = mp::agendaCalendarParseDeadline(text)) {
    if (!(*deadline == last)) std::abort();
  }
  if (const auto start = mp::agendaCalendarParseStart(text)) {
    if (start->hour < 0 || start->hour > 23 || start->minute < 0 || start->minute > 59) std::abort();
    const auto grid = mp::agendaCalendarGrid(start->day.year, start->day.month, today,
                                             mp::agendaCalendarDateString(start->day), last);
    if (grid.size() != static_cast<size_t>(mp::kAgendaCalendarItems)) std::abort();
    int chosen = 0;
    for (const auto& item : grid) chosen += item.isSelected ? 1 : 0;
    if (chosen != 1) std::abort();
    const std::string finalString = mp::agendaCalendarFinalString(mp::agendaCalendarDateString(start->day), start->hour,
                                                                  mp::agendaCalendarMinuteRow(start->minute, 0));
    const auto back = mp::agendaCalendarParseStart(finalString);
    if (!back || !(back->day == start->day) || back->hour != start->hour) std::abort();
  }
  if (const auto day = mp::agendaCalendarParseDateString(text)) {
    if (mp::agendaCalendarDateString(*day) != text) std::abort();
  }
  return 0;
}
