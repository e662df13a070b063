// A peer's session description through the packet tap's reading of its
// media sections (mids, SSRCs, the MID extension's id).

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtp_header.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the media engine's
// signalling thread reads the descriptions (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& section : rtcf::packets::ReadSdpMediaSections(text)) {
    if (section.midExtensionId < 0 || section.midExtensionId > 255) __builtin_trap();
  }
  return 0;
}
