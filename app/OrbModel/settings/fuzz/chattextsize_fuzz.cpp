// The chat-record size's count of a stored chat text (a peer's message
// body) in UTF-16 bytes, as orb_utf16_bytes computes it for every row.
//
// Input: the text's bytes, any of them (the store keeps what the chat model
// wrote).
//
// Checked: no read past the text (the sanitizers see it); the count is even
// and at most two bytes a byte; a valid UTF-8 text counts one unit a
// character and two for a character above U+FFFF; a text cut anywhere
// counts no more than the two parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orb/safename.h"
#include "orb/store/chatrecordsize.h"
#include "zurtest/task_stack.h"

// Counted on the chat operations' queue (a thread of the dispatch queues).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace chattextsize_fuzz {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Units of a valid UTF-8 text: its lead bytes, one more for a 4-byte one.
uint64_t ValidUnits(std::string_view text) {
  uint64_t units = 0;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

}  // namespace chattextsize_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using chattextsize_fuzz::Check;
  const auto* text = reinterpret_cast<const char*>(data);
  const uint64_t bytes = orb::ChatRecordSize::utf16Bytes(text, size);
  Check(bytes % 2 == 0);
  Check(bytes <= 2 * static_cast<uint64_t>(size));
  const std::string_view view(text, size);
  if (orb::IsValidUtf8(view)) Check(bytes == 2 * chattextsize_fuzz::ValidUnits(view));
  if (size > 1) {
    const size_t cut = static_cast<size_t>(data[0]) % size;
    Check(bytes <=
          orb::ChatRecordSize::utf16Bytes(text, cut) + orb::ChatRecordSize::utf16Bytes(text + cut, size - cut));
  }
  return 0;
}
