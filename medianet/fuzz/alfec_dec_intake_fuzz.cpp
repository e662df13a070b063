// The application-layer FEC decoder's intake: a run of received packets,
// sources and repairs, in the order and at the times the input gives, as the
// receive path hands them over. Whatever the packets say, the decoder never
// reads past one, every rebuilt packet is an RTP packet of at most 1500
// bytes, and the pool is whole again once the decoder is gone.
//
// Input: records, each a flag byte (bits 0-1: time step of 1 ms, 2 s,
// 10 s or 121 s before the packet; bit 2: the receive side's timer runs
// after it, as the hold of a block waiting for sources on their way has run
// out), a 2-byte big-endian length and that many bytes (cut short at the
// input's end, and to 1500 bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "source/packetizer/rtp_alfec.h"
#include "zurtest/task_stack.h"

// The entry's receive task, which runs the decoder.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace alfec_dec_intake_fuzz {

mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static bool made = mnet_init_pkt_pool(&pool, 256) == MNET_OK;
  return made ? &pool : nullptr;
}

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

constexpr u64 kSteps[4] = {1'000, 2'000'000, 10'000'000, 121'000'000};

}  // namespace alfec_dec_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = alfec_dec_intake_fuzz;
  mnet_mem_pool_t* pool = f::Pool();
  if (!pool) return 0;
  {
    rtp_alfec_decoder dec(7, pool);
    u64 now_us = 1'000'000;
    size_t pos = 0;
    while (pos + 3 <= size) {
      const u8 flags = data[pos];
      size_t len = static_cast<size_t>(data[pos + 1] << 8 | data[pos + 2]);
      pos += 3;
      if (len > size - pos) len = size - pos;
      const size_t take = len > ALFEC_MAX_DATA_SIZE ? ALFEC_MAX_DATA_SIZE : len;
      now_us += f::kSteps[flags & 3];
      mnet_pkt_t* p = mnet_alloc_pkt(pool, ALFEC_MAX_DATA_SIZE);
      if (!p) break;
      p->ref = 1;
      alfec_pkt_set_data(p, static_cast<s32>(take), now_us);
      std::memcpy(alfec_pkt_data(p), data + pos, take);
      pos += len;
      mnet_pkt_list_t out;
      alfec_pkt_list_init(&out);
      dec.decode(p, &out);
      alfec_pkt_drop(p);
      if (flags & 4) dec.expire_holds(now_us / 1000 + ALFEC_DEC_HOLD_MS, &out);
      while (mnet_pkt_t* r = alfec_pkt_list_pop(&out)) {
        const s32 rl = alfec_pkt_len(r);
        if (rl < 12 || rl > ALFEC_MAX_DATA_SIZE || r->ref != 1) abort();
        alfec_pkt_drop(r);
      }
    }
  }
  if (f::Used(pool) != 0) abort();
  return 0;
}
