// The details page's readings of a booked meeting's platform times: the
// input is the start and the end text as the platform sends them, split at
// the first newline.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "meetingpresenters/agendadetailpresenter.h"
#include "zurtest/task_stack.h"

// The page reads them on the main thread (a std::thread's stack).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace mp = meetingpresenters;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string_view start = input.substr(0, cut);
  const std::string_view end = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const std::optional<int64_t> seconds = mp::agendaDetailParseTime(start);
  if (seconds) {
    // A readable time has its offset and gives an early-start title.
    if (!mp::agendaDetailTimeOffset(start)) std::abort();
    const std::string title = mp::agendaDetailEarlyStartTitle(start);
    if (title.size() != 5 + std::string("提前召开").size()) std::abort();
    if (!mp::agendaDetailWeekday(start)) std::abort();
  }
  (void)mp::agendaDetailTimeTexts(start, end);
  (void)mp::agendaDetailShareTime(start, end);
  (void)mp::agendaDetailMonthDay(end);
  (void)mp::agendaDetailHourMinute(end);
  mp::AgendaDetailButtonInput in;
  in.startTime = std::string(start);
  in.now = seconds.value_or(0) + static_cast<int64_t>(size) * 60 - 1800;
  const mp::AgendaDetailButtonState s = mp::agendaDetailButtons(in);
  // Nobody but the organizer starts a meeting whose start is unreadable.
  if (!seconds && s.agendaButtonEnabled) std::abort();
  if (s.agendaButtonTitle.empty()) std::abort();
  return 0;
}
