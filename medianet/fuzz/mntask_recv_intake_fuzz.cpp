// The receive task's intake of one datagram: mnet_multiplex_recv names the
// channels of the datagram on its transport and hands each owning entry a
// copy of its own (from the entry's pool) through hook point 1 and the
// entry's net adapter. Two entries share one remote: a receiver (RTP and
// RTCP receive channels, every second packet dropped at hook point 1) and a
// sender (RTCP send channel, for RTCP arriving at a sender).
//
// Input: byte 0 picks the source (bit 0: the known remote or a stranger)
// and the stated length (bit 1: the real length, or a length past the
// data); the rest is the datagram (cut to 1500 bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "source/adapter/mnet_nadp.h"
#include "source/transport/mnet_transport.h"
#include "zurtest/task_stack.h"

// A receive task's thread: the thread layer's default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace mntask_recv_intake_fuzz {

struct Entry {
  mnet_entry_t e;
  mnet_mem_pool_t pool;
};

struct World {
  mnet_transport_t* t = nullptr;
  Entry recv{}, send{};
  mnet_netaddr_t remote{}, stranger{};
  bool ok = false;
};

s32 Read(void*, mnet_pkt_t* pkt, s32) {
  // The adapter's output reads the copy through its stated length.
  volatile u32 sum = 0;
  for (s32 i = 0; i < pkt->nadp.datalen; i++) sum = sum + pkt->nadp.data[i];
  if (pkt->ref != 1) abort();
  return 0;
}

bool MakeEntry(Entry* x, s64 handle, bool sender, mnet_transport_t* t, const mnet_netaddr_t* remote) {
  std::memset(&x->e, 0, sizeof x->e);
  mnet_entry_init_record(&x->e);
  x->e.handle = handle;
  x->e.ref = 1;
  x->e.lock = mnet_os_rwlock_create();
  if (!x->e.lock || mnet_init_pkt_pool(&x->pool, 64) != 0) return false;
  x->e.recv_pkt_pool = &x->pool;
  for (int i = sender ? 1 : 0; i < 2; i++) {
    mnet_core_channel_t* ch = sender ? &x->e.send_channels[i] : &x->e.recv_channels[i];
    ch->entry = &x->e;
    mnet_nadp_create_cfg_t cfg{sender ? MNET_NADP_FEATURES_SEND_FB : MNET_NADP_FEATURES_RECV_DATA};
    mnet_nadp_t* n = nadp_create_instance(&cfg);
    if (!n) return false;
    nadp_set_owner(n, &x->e, static_cast<s32>(handle), &x->pool);
    nadp_set_recvto_cb(n, Read, nullptr);
    ch->base.nadp = n;
    if (transport_add_channel(t, &ch->base, remote) != MNET_OK) return false;
  }
  return true;
}

World& Setup() {
  static World w;
  static bool done = false;
  if (done) return w;
  done = true;
  if (mnet_init_pkt_pool(&mnet_shared_pkt_pool, 64) != 0 || mnet_init_transport() != 0 || mnet_init_nadp() != 0)
    return w;
  trans_create_option_t o{};
  o.transport_type = MNET_TRANS_PROTO_UDP;
  mnet_netaddr_set(&o.local_addr, "127.0.0.1", 0);
  o.send_retry_times = o.recv_retry_times = 3;
  o.nonblock = 1;
  w.t = transport_create_instance(&o);
  if (transport_is_err(w.t)) return w;
  mnet_netaddr_set(&w.remote, "127.0.0.1", 31000);
  mnet_netaddr_set(&w.stranger, "10.1.2.3", 4321);
  if (!MakeEntry(&w.recv, 3, false, w.t, &w.remote) || !MakeEntry(&w.send, 4, true, w.t, &w.remote)) return w;
  auto* drop = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  drop->hook_id = MNET_HOOK_RECV_TRANSPORT;
  drop->span = 2;
  if (!hook_register_func(&w.recv.e, hook_discard, drop)) return w;
  w.ok = true;
  return w;
}

}  // namespace mntask_recv_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = mntask_recv_intake_fuzz;
  if (size == 0) return 0;
  f::World& w = f::Setup();
  if (!w.ok) return 0;
  const u8 pick = data[0];
  const size_t len = size - 1 > MNET_TRANS_MAX_DGRAM ? MNET_TRANS_MAX_DGRAM : size - 1;
  mnet_pkt_t* pkt = mnet_get_pkt(MNET_PKT_MAX_CAPACITY);
  if (!pkt) return 0;
  pkt->ref = 1;
  std::memcpy(pkt->data, data + 1, len);
  pkt->trans.data = pkt->data;
  // A stated length past the data area must not be copied past it.
  pkt->trans.datalen = (pick & 2) ? static_cast<s32>(len) + 4000 : static_cast<s32>(len);
  pkt->remote_addr = (pick & 1) ? &w.stranger : &w.remote;
  pkt->local_addr = &w.t->opt_head.local_addr;
  mnet_multiplex_recv(w.t, pkt, 0);
  mnet_free_pkt(pkt);
  return 0;
}
