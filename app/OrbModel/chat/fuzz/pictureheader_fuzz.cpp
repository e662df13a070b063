// The picture header reader of the chat models' default codec: the pixel
// size of a received picture's first bytes (JPEG SOF, PNG IHDR), for any
// bytes a peer may have sent as its picture file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orb/chat/chatports.h"
#include "zurtest/task_stack.h"

// The model reads picture sizes on its queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<orb::ChatSize> a = orb::chatPictureHeaderSize(data, size);
  const std::vector<uint8_t> copy(data, data + size);
  const std::optional<orb::ChatSize> b = orb::ChatPictureCodec::defaultCodec()->pictureSize(copy);
  if (a.has_value() != b.has_value()) __builtin_trap();
  if (a && (a->width <= 0 || a->height <= 0)) __builtin_trap();
  return 0;
}
