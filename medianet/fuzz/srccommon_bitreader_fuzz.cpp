// The bit reader as the legacy receiver drives it over a peer's payload
// headers: reads, peeks and skips of every width and the Exp-Golomb codes,
// in the order the input names, over a buffer of exactly the data's length.
//
// Input: byte 0 is the number of operations (low 6 bits), then one byte per
// operation (bits 7..5 the operation, bits 4..0 the width - 1), then the
// data. The reader must never pass the data's end, a peek must give what
// the read after it takes, and the position must only move forward.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/mnet_os.h"
#include "source/common/mnet_bitreader.h"
#include "zurtest/task_stack.h"

// The core's receive tasks run the legacy receiver, on the default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  size_t ops = data[0] & 0x3F;
  if (ops > size - 1) ops = size - 1;
  const uint8_t* op = data + 1;
  const size_t length = size - 1 - ops;
  auto bytes = std::make_unique<u8[]>(length == 0 ? 1 : length);
  for (size_t i = 0; i < length; ++i) bytes[i] = data[1 + ops + i];
  const s32 total = static_cast<s32>(length * 8);

  bitreader_t r;
  bitreader_init(&r, bytes.get(), static_cast<s32>(length));
  s32 used = 0;
  for (size_t i = 0; i < ops; ++i) {
    const s32 n = (op[i] & 0x1F) + 1;
    switch (op[i] >> 5) {
      case 0: {
        const u32 peeked = bitreader_peek_bits(&r, n);
        const u32 read = bitreader_read_bits(&r, n);
        if (peeked != read) abort();
        break;
      }
      case 1:
        if (bitreader_read_bit(&r) > 1) abort();
        break;
      case 2:
        bitreader_skip_bits(&r, n);
        break;
      case 3:
        (void)bitreader_read_ue(&r);
        break;
      case 4:
        (void)bitreader_read_se(&r);
        break;
      case 5:
        (void)bitreader_read_te(&r, n - 2);
        break;
      case 6:
        bitreader_skip_bits(&r, n * 97);
        break;
      default:
        if (bitreader_read_bits(&r, n) > (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1)) abort();
        break;
    }
    const s32 now = bitreader_bits_used(&r);
    if (now < used || now > total) abort();
    if (now + bitreader_bits_remaining(&r) != total) abort();
    if ((bitreader_at_end(&r) != FALSE) != (now == total)) abort();
    used = now;
  }
  return 0;
}
