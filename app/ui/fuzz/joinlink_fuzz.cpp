// Join links as a browser (or a second start) hands them over: the whole
// input is the link, read for the general edition's scheme.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/joinlink.h"
#include "zurtest/task_stack.h"

// Links are read on the main thread (its default 8 MiB stack).
MT_FUZZ_TASK_STACK(8 * 1024 * 1024);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const orbui::JoinLink link = orbui::parseJoinLink(url, "QuorvanOrbMac://");
  if (link.kind == orbui::JoinLink::Kind::kJoin || link.kind == orbui::JoinLink::Kind::kAnonymous) {
    // What a join carries keeps the safe forms.
    if (link.number.empty() || link.number.size() > orbui::kMaxLinkNumberDigits) std::abort();
    for (const char c : link.number) {
      if (c < '0' || c > '9') std::abort();
    }
    if (link.name.size() > orbui::kMaxLinkNameBytes) std::abort();
  }
  return 0;
}
