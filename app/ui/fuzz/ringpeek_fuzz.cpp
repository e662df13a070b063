// The ring's headers as a tile reads them itself (the newest slot's
// sequence), over bytes the bridge wrote: the input is laid over a mapping
// of a ring's headers (the ring's header and slot headers, from offset 0;
// the rest of the mapping zero), and also read as a mapping of the input's
// own length (shorter than the headers: nothing is read).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/ringpeek.h"
#include "zurtest/task_stack.h"

// The tile reads its ring on the main thread (a std::thread's stack).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A mapping of the headers and a little of the pixels, 64-byte aligned.
  alignas(64) static uint8_t mapping[framering::kPixelsOffset + 64];
  std::memset(mapping, 0, sizeof mapping);
  std::memcpy(mapping, data, size < sizeof mapping ? size : sizeof mapping);
  (void)orbui::ringNewestBeingWritten(mapping, sizeof mapping);
  // The input as a mapping of its own size (aligned copy).
  std::vector<uint64_t> own((size + 7) / 8 + 1);
  std::memcpy(own.data(), data, size);
  (void)orbui::ringNewestBeingWritten(reinterpret_cast<const uint8_t*>(own.data()), size);
  (void)orbui::ringNewestBeingWritten(nullptr, size);
  return 0;
}
