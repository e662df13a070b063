// One datagram read as an application-layer FEC repair packet: the header
// parser checks every field against the packet, and the decoder takes the
// same bytes as a repair (it must consume them and keep nothing it should
// not: the pool is whole again once the decoder is gone).
//
// Input: the datagram (cut to 1500 bytes).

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

namespace alfec_repair_fuzz {

mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static bool made = mnet_init_pkt_pool(&pool, 64) == MNET_OK;
  return made ? &pool : nullptr;
}

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

}  // namespace alfec_repair_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = alfec_repair_fuzz;
  mnet_mem_pool_t* pool = f::Pool();
  if (!pool) return 0;
  const s32 len = static_cast<s32>(size > ALFEC_MAX_DATA_SIZE ? ALFEC_MAX_DATA_SIZE : size);
  // The parser over a buffer of exactly the input's length.
  u8* exact = static_cast<u8*>(std::malloc(len > 0 ? static_cast<size_t>(len) : 1));
  if (len > 0) std::memcpy(exact, data, static_cast<size_t>(len));
  alfec_repair_info_t info;
  if (alfec_parse_repair(exact, len, &info) == MNET_OK) {
    if (info.coded_off + info.coded_len != len || info.coded_len < 3 || info.k == 0 || info.k + info.n_r > 255 ||
        info.index >= info.n_r || info.bml > 2)
      abort();
  }
  std::free(exact);
  {
    rtp_alfec_decoder dec(1, pool);
    mnet_pkt_t* p = mnet_alloc_pkt(pool, ALFEC_MAX_DATA_SIZE);
    if (!p) return 0;
    p->ref = 1;
    alfec_pkt_set_data(p, len, 1'000'000);
    if (len > 0) std::memcpy(alfec_pkt_data(p), data, static_cast<size_t>(len));
    mnet_pkt_list_t out;
    alfec_pkt_list_init(&out);
    const s32 rc = dec.decode(p, &out);
    if (len >= 2 && (data[1] & 0x7F) == ALFEC_REPAIR_PT && rc != MNET_ECONSUMED) abort();
    alfec_pkt_list_release(&out);
    alfec_pkt_drop(p);
  }
  if (f::Used(pool) != 0) abort();
  return 0;
}
