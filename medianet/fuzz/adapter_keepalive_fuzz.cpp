// A datagram as a receive task hands it to a channel's net adapter: the
// adapter's receive path asks netadapter_v1 whether it is a data keep-alive
// (dropped) and gives everything else to the receive link. Every input lies
// in a buffer of its own exact length (cut at the largest datagram the
// transport reads, 1500 bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "source/adapter/mnet_nadp.h"
#include "source/adapter/netadapter_v1.h"
#include "zurtest/task_stack.h"

// The library's receive tasks run with the default thread stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace adapter_keepalive_fuzz {

struct Harness {
  mnet_mem_pool_t pool{};
  mnet_nadp_t* nadp = nullptr;
  unsigned sum = 0;

  static s32 Deliver(void* data, mnet_pkt_t* pkt, s32 flags) {
    (void)flags;
    auto* h = static_cast<Harness*>(data);
    for (s32 i = 0; i < pkt->nadp.datalen; i++) h->sum += pkt->nadp.data[i];
    return (h->sum & 1) ? MNET_ERROR : MNET_OK;
  }

  Harness() {
    if (mnet_init_nadp() != MNET_OK || mnet_init_pkt_pool(&pool, 4) != MNET_OK) abort();
    mnet_nadp_create_cfg_t cfg{MNET_NADP_FEATURES_RECV_DATA};
    nadp = nadp_create_instance(&cfg);
    if (!nadp) abort();
    nadp_set_owner(nadp, reinterpret_cast<mnet_entry_t*>(this), 1, &pool);
    nadp_set_recvto_cb(nadp, Deliver, this);
  }
};

Harness& Get() {
  static Harness h;
  return h;
}

}  // namespace adapter_keepalive_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  adapter_keepalive_fuzz::Harness& h = adapter_keepalive_fuzz::Get();
  if (size > 1500) size = 1500;
  auto bytes = std::make_unique<u8[]>(size ? size : 1);
  if (size) std::memcpy(bytes.get(), data, size);
  mnet_pkt_t* pkt = mnet_alloc_pkt(&h.pool, 1);
  if (!pkt) abort();
  pkt->ref = 1;
  pkt->trans.data = bytes.get();
  pkt->trans.datalen = static_cast<s32>(size);
  s32 rc = nadp_recv(h.nadp, pkt, 0);
  const bool keepalive = mnet_kpalive_is_data_keepalive(bytes.get(), static_cast<s32>(size)) != 0;
  if ((rc == MNET_ECONSUMED) != keepalive) abort();
  if (keepalive && size != 12) abort();
  mnet_adp_pkt_drop(pkt);
  return 0;
}
