// The channel mux front end: the registry of mux implementations, instance
// creation with the transport's receive packet, and the calls that pass on
// to the instance's own operations.

#include "source/transport/mnet_net_mux.h"

#include <atomic>
#include <mutex>

#include "common/mnet_log.h"
#include "source/transport/trans_port_mux_impl.h"

// Keeps the list of mux implementations and forwards calls on a mux instance to that instance's
// operation table. Initialisation creates the registry mutex and then registers the port
// multiplexer; before that, lookup and creation return null. mux_create_instance takes the
// implementation at the head of the list and gives the new instance its receive packet, which
// mux_destroy_instance releases again. The registry mutex covers the list and the find and create
// operations, while the channel calls run without it.
#define MNET_MUX_RET(expr)                                  \
  do {                                                      \
    s32 mux_ret_ = (expr);                                  \
    if (mux_ret_ < 0) MNET_LOG_TRACE_RET(-1, mux_ret_);     \
    return mux_ret_;                                        \
  } while (0)

namespace mnet_net_mux {

std::mutex g_init_mu;
bool g_inited = false;
mnet_os_mutex_t* g_mutex = nullptr;
// A circular list whose head points to itself when empty, so walks end on reaching the head and
// need no null test.
mnet_trans_link_t g_registry = {&g_registry, &g_registry};

// Valid only for a link embedded in a mnet_net_mux_t. The list head is a bare link, so callers
// must rule it out first.
mnet_net_mux_t* of_link(mnet_trans_link_t* l) {
  return reinterpret_cast<mnet_net_mux_t*>(reinterpret_cast<u8*>(l) - offsetof(mnet_net_mux_t, link));
}

}  // namespace mnet_net_mux

s32 mnet_net_mux_init() {
  namespace m = mnet_net_mux;
  std::lock_guard<std::mutex> lock(m::g_init_mu);
  if (m::g_inited) return MNET_OK;
  // Kept when a later step fails, so a repeated call reuses the mutex and only tries the
  // registration again.
  if (!m::g_mutex) m::g_mutex = mnet_os_mutex_create();
  // The macro evaluates its argument once, traces it if negative and returns it from the enclosing
  // function, so nothing after it runs.
  if (!m::g_mutex) MNET_MUX_RET(MNET_ENOMEM);
  // The mutex has to exist by now, because mux_register_impl answers MNET_ENOTINITED without it.
  s32 rc = port_multiplex_init();
  if (rc != MNET_OK) MNET_MUX_RET(rc);
  m::g_inited = true;
  return MNET_OK;
}

s32 mnet_mux_register_port_mux() { return mnet_net_mux_init(); }

s32 mux_register_impl(mnet_net_mux_t* impl) {
  namespace m = mnet_net_mux;
  if (!impl) MNET_MUX_RET(MNET_EINVAL);
  if (!m::g_mutex) MNET_MUX_RET(MNET_ENOTINITED);
  mnet_os_mutex_lock(m::g_mutex);
  bool listed = false;
  // Linking the same node twice would corrupt the list, so a repeated registration changes nothing
  // and still returns MNET_OK.
  for (mnet_trans_link_t* l = m::g_registry.next; l != &m::g_registry; l = l->next)
    if (l == &impl->link) listed = true;
  if (!listed) {
    impl->link.next = m::g_registry.next;
    impl->link.prev = &m::g_registry;
    // Has to come before the head's next is overwritten, as it reaches the old first node through
    // it. In an empty list that node is the head itself, whose prev then points to the new entry.
    m::g_registry.next->prev = &impl->link;
    m::g_registry.next = &impl->link;
  }
  mnet_os_mutex_unlock(m::g_mutex);
  return MNET_OK;
}

mnet_net_mux_t* mux_find_instance(mnet_net_mux_cfg_t* cfg) {
  namespace m = mnet_net_mux;
  if (!cfg || !m::g_mutex) return nullptr;
  mnet_net_mux_t* found = nullptr;
  mnet_os_mutex_lock(m::g_mutex);
  // Asks the implementations in list order and stops at the first instance found.
  for (mnet_trans_link_t* l = m::g_registry.next; l != &m::g_registry && !found; l = l->next) {
    mnet_net_mux_t* impl = m::of_link(l);
    if (impl->ops.find_instance) found = impl->ops.find_instance(cfg);
  }
  mnet_os_mutex_unlock(m::g_mutex);
  return found;
}

mnet_net_mux_t* mux_create_instance(mnet_transport_t* transport, mnet_net_mux_cfg_t* cfg) {
  namespace m = mnet_net_mux;
  if (!transport || !cfg || !m::g_mutex) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  mnet_os_mutex_lock(m::g_mutex);
  // New entries go in at the front, so this picks the implementation registered last. There is no
  // fallback to the others if it cannot create an instance.
  mnet_net_mux_t* impl = m::g_registry.next != &m::g_registry ? m::of_link(m::g_registry.next) : nullptr;
  mnet_net_mux_t* mux = impl && impl->ops.create_instance ? impl->ops.create_instance(cfg) : nullptr;
  mnet_os_mutex_unlock(m::g_mutex);
  if (!impl) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
    return nullptr;
  }
  if (!mux) {
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  mux->recv_pkt = mnet_get_pkt(MNET_PKT_MAX_CAPACITY);
  if (!mux->recv_pkt) {
    // The instance has no receive packet yet, so its own destroy operation is called directly
    // instead of mux_destroy_instance.
    if (mux->ops.destroy_instance) mux->ops.destroy_instance(mux);
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  mux->transport = transport;
  mux->cfg = *cfg;
  // This one reference belongs to the mux and is the one mux_destroy_instance gives up.
  std::atomic_ref<u32>(mux->recv_pkt->ref).store(1);
  std::atomic_ref<s32>(mux->refcount).store(1);
  return mux;
}

s32 mux_destroy_instance(mnet_net_mux_t* mux) {
  if (!mux) MNET_MUX_RET(MNET_EINVAL);
  mnet_pkt_t* pkt = mux->recv_pkt;
  mux->recv_pkt = nullptr;
  // fetch_sub returns the count before the decrement: at 1 this was the last reference and the
  // packet is freed, at 2 another holder remains and the packet lives on.
  if (pkt && std::atomic_ref<u32>(pkt->ref).fetch_sub(1) == 1) mnet_free_pkt(pkt);
  if (!mux->ops.destroy_instance) MNET_MUX_RET(MNET_EINVAL);
  MNET_MUX_RET(mux->ops.destroy_instance(mux));
}

s32 mux_add_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) {
  if (!mux || !ch || !raw_addr || !mux->ops.add_channel) MNET_MUX_RET(MNET_EINVAL);
  MNET_MUX_RET(mux->ops.add_channel(mux, ch, raw_addr, addr_len));
}

s32 mux_del_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) {
  if (!mux || !ch || !raw_addr || !mux->ops.del_channel) MNET_MUX_RET(MNET_EINVAL);
  MNET_MUX_RET(mux->ops.del_channel(mux, ch, raw_addr, addr_len));
}

s32 mux_set_remote(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) {
  // Unlike adding or deleting a channel, a null raw_addr is let through, since it means clearing
  // the remote.
  if (!mux || !ch || !mux->ops.set_remote) MNET_MUX_RET(MNET_EINVAL);
  MNET_MUX_RET(mux->ops.set_remote(mux, ch, raw_addr, addr_len));
}

s32 mux_find_channels(mnet_net_mux_t* mux, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 max, s32* count) {
  if (!mux || !pkt || !channels || !mux->ops.find_channels) MNET_MUX_RET(MNET_EINVAL);
  // Returned without the tracing macro: finding no channel is also a negative result, and it can
  // occur for any datagram received.
  return mux->ops.find_channels(mux, pkt, channels, max, count);
}

s32 mux_get_stats(mnet_net_mux_t* mux, mnet_mux_stats_t* out) {
  if (!mux || !out || !mux->ops.get_stats) MNET_MUX_RET(MNET_EINVAL);
  MNET_MUX_RET(mux->ops.get_stats(mux, out));
}

void mux_dump(mnet_net_mux_t* mux) {
  if (mux && mux->ops.dump) mux->ops.dump(mux);
}

#undef MNET_MUX_RET
