// The platform's version text as the scheduled-meeting list reads it for its
// "more" menu (a decimal number from the leading characters): the input is
// the version text the platform sent.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "meetingpresenters/agendalistpresenter.h"
#include "zurtest/task_stack.h"

// The menu is built on the main thread (a std::thread's stack).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace mp = meetingpresenters;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = mp::agendaVersionNumber(text);
  if (std::isnan(value)) std::abort();
  const auto entries = mp::agendaMenuEntries(true, true, 1, text);
  // Details, copy and cancel always; edit only from 8.0 on.
  const bool edit = value >= 8.0;
  if (entries.size() != (edit ? 4u : 3u)) std::abort();
  if (entries.front().action != mp::AgendaMenuAction::kCheckAgendaInformation) std::abort();
  if (entries.back().action != mp::AgendaMenuAction::kCancelMeeting) std::abort();
  return 0;
}
