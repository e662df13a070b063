// The single-instance socket's message as a peer of the same user sends it:
// the whole input is what arrived on one connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell/instancemessage.h"
#include "zurtest/task_stack.h"

// The message is read on the main thread (its default 8 MiB stack).
MT_FUZZ_TASK_STACK(8 * 1024 * 1024);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<orbui::InstanceMessage> message = orbui::parseInstanceMessage(bytes);
  if (message.has_value()) {
    // A message read back encodes to the same bytes.
    const std::optional<std::string> again = orbui::encodeInstanceMessage(*message);
    if (!again.has_value() || *again != bytes) std::abort();
  }
  return 0;
}
