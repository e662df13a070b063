// The legacy receiver's payload-107 path fed any packets: the intake check
// of each packet, the group repair of each run of slots and the FEC receive
// buffer that orders the inner packets and delivers frames (H.264 in the HD
// table layout when asked). Nothing may read or write past a packet or a
// buffer, and every delivered frame lies in readable memory.
//
// Input: a mode byte (bit 0 HD H.264 frames, bit 1 debug prints off/on is
// not used: prints stay off), then records: a run header of three bytes
// (the number of slots 1..32, the index of the last used slot, a sequence
// gap before the run), then per slot a flag byte (bit 0 used, bit 1 stored
// without the intake check), a 2-byte big-endian length and that many bytes
// (cut short at the input's end, and to 1500 bytes). Each packet lies in a
// buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/mnet_os.h"
#include "source/media/zrt_impl/zrt_fec_buf.h"
#include "source/media/zrt_impl/zrt_fec_repair.h"
#include "zurtest/task_stack.h"

// The entry's receive task runs the receiver's intake.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace lfec_fec_intake_fuzz {

unsigned g_sum = 0;

void OnFrame(zrt::FRAMEHDR* f, void*) {
  if (f->m_dwDataSize > 0 && f->m_pData == nullptr) abort();
  for (u32 i = 0; i < f->m_dwDataSize; ++i) g_sum += f->m_pData[i];
}

}  // namespace lfec_fec_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lfec_fec_intake_fuzz;
  if (size == 0 || size > 65536) return 0;
  auto buf = std::make_unique<CZrtFecBuf>();
  auto repair = std::make_unique<CZrtFecRepair>();
  TZrtFecBufCfg cfg;
  cfg.dwMaxFrameSize = 32768;
  cfg.bHDFlag = data[0] & 1u;
  cfg.pfnFrame = &OnFrame;
  if (buf->Create(cfg) != 0) return 0;
  buf->SetStarted(1);
  size_t pos = 1;
  u16 seq = 0;
  s32 span = 0;
  while (size - pos >= 3) {
    const u32 count = 1u + data[pos] % 32u;
    const u32 last = data[pos + 1] % count;
    seq = static_cast<u16>(seq + data[pos + 2]);
    pos += 3;
    std::vector<std::unique_ptr<u8[]>> packets;
    std::vector<TFecRepairSlot> slots(count);
    for (u32 i = 0; i < count; ++i) {
      TFecRepairSlot& s = slots[i];
      s.wSeq = seq++;
      if (size - pos < 3) break;
      const u8 flag = data[pos];
      size_t length = static_cast<size_t>((data[pos + 1] << 8) | data[pos + 2]);
      pos += 3;
      if (length > size - pos) length = size - pos;
      if (length > 1500) length = 1500;
      auto packet = std::make_unique<u8[]>(length == 0 ? 1 : length);
      for (size_t k = 0; k < length; ++k) packet[k] = data[pos + k];
      pos += length;
      const bool accepted = (flag & 2u) != 0 || CheckFec(packet.get(), static_cast<s32>(length), &span, 0);
      if ((flag & 1u) != 0 && accepted) {
        s.bUsed = 1;
        s.pbyData = packet.get();
        s.dwLen = static_cast<u32>(length);
      }
      packets.push_back(std::move(packet));
    }
    (void)repair->CompagesFecAndCB(slots.data(), count, last, buf.get());
  }
  (void)buf->FecProcessFrame(1);
  buf->FecResetRcvBuff();
  return 0;
}
