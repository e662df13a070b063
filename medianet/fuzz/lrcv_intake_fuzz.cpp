// The legacy receiver's packet intake fed any RTP datagrams, as the legacy
// media hands a receive channel's datagrams over: the receiver's RTP session
// splits each into its packet record, then the intake runs the payload-type routing, the
// codec payload header checks (H.264 parameter sets included), the receive
// packet buffer and the frame assembly of every codec, FEC groups included.
// Nothing may read or write past a datagram or a buffer, and every frame
// handed to the callback must lie within the receiver's frame buffer.
//
// Input: a mode byte (bit 0 audio receiver; bits 1-2 the active payload
// mapping: none, 255 -> 106, 96 -> 106, 96 -> 97; bit 3 resend on; bit 4 HD
// flag; bit 5 stays stopped; bit 6 all debug bits; bit 7 the RS FEC receive
// filter on, datagrams then arriving from the network side), then records: a flag
// byte (bits 0-1 clock step of 10 ms, 40 ms, 300 ms or 2 s), a 2-byte
// big-endian length and that many bytes (cut short at the input's end, and
// to 1500 bytes). Each datagram lies in a buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "core/mnet_entry.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "zurtest/task_stack.h"

// The entry's receive task, which feeds the legacy receiver.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace lrcv_intake_fuzz {

constexpr u64 kSteps[4] = {10'000, 40'000, 300'000, 2'000'000};

u64 g_now = 1'000'000;
u64 Now() { return g_now; }

bool Started() {
  static const bool ok = [] {
    mnet_set_time_source(&Now);
    mnet_log_set_print_dst(0);
    return true;
  }();
  return ok;
}

struct Sink {
  const u8* lo = nullptr;
  const u8* hi = nullptr;
  u32 sum = 0;
};

void OnFrame(zrt::PFRAMEHDR frame, uintptr_t context) {
  auto* sink = reinterpret_cast<Sink*>(context);
  if (frame->m_dwDataSize == 0) return;
  // Frames come from the receiver's own buffers, or (payload 100) from the
  // datagram: either way every byte is read here.
  const u8* p = frame->m_pData;
  for (u32 i = 0; i < frame->m_dwDataSize; ++i) sink->sum += p[i];
}

}  // namespace lrcv_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = lrcv_intake_fuzz;
  if (size < 1 || size > 1 << 20 || !f::Started()) return 0;
  const u8 mode = data[0];
  f::Sink sink;
  zrt::CZrtNetRcv rcv;
  if ((mode & 0x40) != 0) rcv.SetDebugFlag(0xFFFFFFFFu);
  const u32 max_frame = (mode & 1) ? 8192u : 524288u;
  if (rcv.Create(max_frame, &f::OnFrame, reinterpret_cast<uintptr_t>(&sink), 0x77) != 0) return 0;
  static const u8 kMap[4][2] = {{0, 0}, {255, 106}, {96, 106}, {96, 97}};
  rcv.SetActivePT(kMap[(mode >> 1) & 3][0], kMap[(mode >> 1) & 3][1]);
  if (mode & 8) rcv.ResetRSFlag(zrt::TRSParam{40, 80, 120, 0}, TRUE, 1);
  rcv.SetH264HDFlag((mode >> 4) & 1);
  const bool rs = (mode & 0x80) != 0;
  if (rs) rcv.RsFecRcvStart();
  if ((mode & 0x20) == 0) rcv.StartRcv();
  size_t at = 1;
  while (at + 3 <= size) {
    const u8 flag = data[at];
    size_t len = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    if (len > size - at) len = size - at;
    if (len > 1500) len = 1500;
    u8* copy = static_cast<u8*>(std::malloc(len > 0 ? len : 1));
    if (copy == nullptr) break;
    if (len > 0) std::memcpy(copy, data + at, len);
    at += len;
    f::g_now += f::kSteps[flag & 3];
    const zrt::TZrtNetAddr src{0x0100007Fu, 0x3930u};
    rcv.GetRtp()->DealData(copy, static_cast<s32>(len), &src, rs ? FALSE : TRUE);
    std::free(copy);
  }
  zrt::TRcvStatistics stats{};
  rcv.GetStatistics(&stats);
  rcv.StopRcv();
  return static_cast<int>(sink.sum & 0);
}
