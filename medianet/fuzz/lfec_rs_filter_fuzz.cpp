// The legacy RTP session's RS FEC receive filter fed any datagrams, data
// and P/Q packets mixed, as the session hands over every received packet:
// the windows, the loss reports and the repair of blocks. Nothing may read
// past a datagram, and every rebuilt datagram lies within the filter's
// limits.
//
// Input: a window byte (the RTP and FEC window requests, 32 << (b % 4) and
// 32 << (b / 4 % 4)), then records: a 2-byte big-endian length and that
// many bytes (cut short at the input's end); a datagram's payload type and
// sequence number are read from its own header when it has one. Each
// datagram lies in a buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/mnet_os.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "zurtest/task_stack.h"

// The entry's receive task delivers the session's datagrams.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace lfec_rs_filter_fuzz {

unsigned g_sum = 0;

void Output(const u8* d, u16 len, void*, const u8*) {
  if (len < 12 || len > ZRT_RS_MAX_PACK) abort();
  for (u16 i = 0; i < len; ++i) g_sum += d[i];
}
void Resend(void*, u16 seq, u32 origin) { g_sum += seq + origin; }

}  // namespace lfec_rs_filter_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lfec_rs_filter_fuzz;
  if (size == 0 || size > 65536) return 0;
  auto filter = std::make_unique<CRsRcvFec>();
  if (filter->RsCreate(32u << (data[0] % 4), 32u << (data[0] / 4 % 4), nullptr, nullptr, &Output, &Resend) != 0) {
    return 0;
  }
  size_t pos = 1;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    if (length > size - pos) length = size - pos;
    auto d = std::make_unique<u8[]>(length == 0 ? 1 : length);
    for (size_t k = 0; k < length; ++k) d[k] = data[pos + k];
    pos += length;
    const u8 pt = length >= 2 ? static_cast<u8>(d[1] & 0x7F) : 0;
    const u16 seq = length >= 4 ? static_cast<u16>((d[2] << 8) | d[3]) : 0;
    (void)filter->RsFilterInsert(pt, seq, d.get(), static_cast<u16>(length > 0xFFFF ? 0xFFFF : length));
  }
  return 0;
}
