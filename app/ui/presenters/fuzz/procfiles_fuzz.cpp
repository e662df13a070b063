// The quality monitor's readings of the kernel's /proc files (the processor
// ticks, the process's own line, the memory): the input is each file's
// bytes as the monitor reads them, up to its bound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "meetingpresenters/qualitypresenter.h"
#include "zurtest/task_stack.h"

// The monitor reads them on the main thread (a std::thread's stack).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace mp = meetingpresenters;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<mp::CpuTicks> machine = mp::parseProcStat(text);
  if (machine) {
    if (machine->busy > machine->total) std::abort();
    const double share = mp::busyShare(machine, *machine);
    if (!(share >= 0 && share <= 1)) std::abort();
    const double since = mp::busyShare(std::nullopt, *machine);
    if (!(since >= 0 && since <= 1)) std::abort();
    (void)mp::percentText(since);
  }
  if (const std::optional<mp::ProcessTicks> own = mp::parseProcSelfStat(text)) {
    const mp::CpuTicks ticks = machine.value_or(mp::CpuTicks{1000, 2000, 2});
    const double share = mp::processShare(std::nullopt, std::nullopt, *own, ticks);
    if (!(share >= 0)) std::abort();
    (void)mp::percentText(share);
    (void)mp::mebibytesText(own->rssPages * 4096);
  }
  if (const std::optional<mp::MemoryInfo> memory = mp::parseMeminfo(text)) {
    if (memory->availableKiB > memory->totalKiB) std::abort();
  }
  return 0;
}
