#include "source/adapter/netadapter_v1.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/mnet_log.h"
#include "source/adapter/mnet_adapter_clock.h"
#include "source/common/mnet_print.h"

namespace netadapter_v1_impl {

mnet_nadp_t g_record{};
bool g_filled = false;
mnet_os_mutex_t* g_mutex = nullptr;  // instance numbers, live count and list
s32 g_next_id = 0;
s32 g_live = 0;
mnet_nadp_link_t g_live_list = {&g_live_list, &g_live_list};

// Each live instance is linked through this node, kept beside the block.
struct live_node_t {
  mnet_nadp_link_t link;
  nadp_v1_block_t block;
};

live_node_t* node_of(mnet_nadp_t* n) {
  return reinterpret_cast<live_node_t*>(reinterpret_cast<u8*>(n) - offsetof(nadp_v1_block_t, nadp) -
                                        offsetof(live_node_t, block));
}

nadp_v1_block_t* block_of(mnet_nadp_t* n) { return &node_of(n)->block; }

mnet_kpalive_t* kp_of(nadp_v1_block_t* b) { return __atomic_load_n(&b->keepalive, __ATOMIC_ACQUIRE); }
void set_kp(nadp_v1_block_t* b, mnet_kpalive_t* kp) { __atomic_store_n(&b->keepalive, kp, __ATOMIC_RELEASE); }
mnet_aqos_t* aqos_of(nadp_v1_block_t* b) { return __atomic_load_n(&b->aqos, __ATOMIC_ACQUIRE); }

void pause_ms(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void put_u16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}

void put_u64(u8* p, u64 v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<u8>(v >> (56 - 8 * i));
}

// ---- life --------------------------------------------------------------------------------

mnet_nadp_t* v1_create_instance(mnet_nadp_create_cfg_t* cfg) {
  u32 features = cfg ? cfg->features : 0u;
  if (features & ~NETADAPTER_V1_FEATURES) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  auto* node = static_cast<live_node_t*>(std::calloc(1, sizeof(live_node_t)));
  if (!node) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  mnet_nadp_t* n = &node->block.nadp;
  n->id = -1;
  n->link.next = n->link.prev = &n->link;
  n->refcount = 0;
  node->block.lock = mnet_os_mutex_create();
  if (!node->block.lock) {
    std::free(node);
    MNET_LOG_TRACE_RET(-1, MNET_ERROR);
    return nullptr;
  }
  mnet_os_mutex_lock(g_mutex);
  n->id = g_next_id++;
  g_live++;
  node->link.prev = g_live_list.prev;
  node->link.next = &g_live_list;
  g_live_list.prev->next = &node->link;
  g_live_list.prev = &node->link;
  mnet_os_mutex_unlock(g_mutex);
  n->features = features;
  return n;
}

s32 destroy_keepalive(mnet_kpalive_t* kp) {
  if (!kp) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (kp->timer) mnet_destroy_timer(kp->timer);
  if (kp->pkt) mnet_adp_pkt_drop(kp->pkt);
  std::free(kp->cfg);
  if (kp->send_lock) mnet_os_mutex_destroy(kp->send_lock);
  std::free(kp);
  return MNET_OK;
}

s32 v1_destroy_instance(mnet_nadp_t* n) {
  if (!n) return MNET_EINVAL;
  if (__atomic_load_n(&n->refcount, __ATOMIC_ACQUIRE) != 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EBUSY);
    return MNET_EBUSY;
  }
  live_node_t* node = node_of(n);
  mnet_os_mutex_lock(g_mutex);
  node->link.prev->next = node->link.next;
  node->link.next->prev = node->link.prev;
  g_live--;
  mnet_os_mutex_unlock(g_mutex);
  nadp_v1_block_t* b = &node->block;
  mnet_os_mutex_lock(b->lock);
  if (mnet_kpalive_t* kp = kp_of(b)) {
    set_kp(b, nullptr);
    destroy_keepalive(kp);
  }
  if (mnet_aqos_t* q = aqos_of(b)) {
    __atomic_store_n(&b->aqos, static_cast<mnet_aqos_t*>(nullptr), __ATOMIC_RELEASE);
    aqos_destroy_instance(q);
  }
  mnet_os_mutex_unlock(b->lock);
  mnet_os_mutex_destroy(b->lock);
  std::free(node);
  return MNET_OK;
}

// ---- send ---------------------------------------------------------------------------------

s32 v1_app_send(mnet_nadp_t* n, mnet_pkt_t* pkt, s32 flags) {
  if (!n || !pkt) return MNET_EINVAL;
  if (mnet_pkt_kind(pkt) > 4 || n->skip_aqos || n->skip_aqos_force) {
    if (!n->sendto.func) {
      MNET_LOG_E(nullptr, n->owner_handle, "[adapter] sendto datachain not set\n");
      return MNET_ENOTINITED;
    }
    return nadp_send_packet(n, pkt, flags);
  }
  mnet_aqos_t* q = aqos_of(block_of(n));
  if (!q || !aqos_is_enabled(q)) {
    MNET_LOG_E(nullptr, n->owner_handle, "[adapter] send fail. BW not set!\n");
    return MNET_EINVAL;
  }
  mnet_adp_pkt_hold(pkt);
  s32 rc = aqos_enqueue(q, pkt);
  if (rc != MNET_OK) {
    mnet_adp_pkt_drop(pkt);
    return rc == MNET_EFULL ? MNET_ENOTINITED : rc;
  }
  return MNET_OK;
}

s32 v1_send(mnet_nadp_t* n, mnet_pkt_t** out, s32 flags) {
  (void)flags;
  if (!n || !out) return MNET_EINVAL;
  mnet_aqos_t* q = aqos_of(block_of(n));
  if (!q) return MNET_ENOTSUPP;
  *out = nullptr;
  s32 rc = aqos_dequeue(q, out);
  if (rc == MNET_OK && !*out) {
    MNET_LOG_E(nullptr, n->owner_handle, "[aQoS]dequeue return ok, but packet == NULL\n");
    return MNET_ERROR;
  }
  return rc;
}

s32 v1_reset_send(mnet_nadp_t* n) {
  if (!n) return MNET_EINVAL;
  if (n->lock) mnet_os_rwlock_rdlock(n->lock);
  mnet_aqos_t* q = aqos_of(block_of(n));
  s32 rc = q ? aqos_reset(q) : MNET_OK;
  if (n->lock) mnet_os_rwlock_unlock(n->lock);
  return rc;
}

s32 v1_is_keepalive(mnet_nadp_t* n, mnet_pkt_t* pkt) {
  if (!n || !pkt) return MNET_OK;
  return mnet_kpalive_is_data_keepalive(pkt->nadp.data, pkt->nadp.datalen);
}

// ---- QoS ----------------------------------------------------------------------------------

// The queue, made when missing; null when it cannot be made. Under the
// block's mutex.
mnet_aqos_t* queue_for_setter(mnet_nadp_t* n) {
  nadp_v1_block_t* b = block_of(n);
  mnet_aqos_t* q = aqos_of(b);
  if (q) return q;
  mnet_aqos_create_cfg_t cc{static_cast<u64>(static_cast<s64>(n->owner_handle)), n->owner_pool};
  q = aqos_create_instance(aqos_registered_impl(), &cc);
  if (!q) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return nullptr;
  }
  __atomic_store_n(&b->aqos, q, __ATOMIC_RELEASE);
  return q;
}

class BlockLock {
 public:
  explicit BlockLock(mnet_nadp_t* n) : m_(block_of(n)->lock) { mnet_os_mutex_lock(m_); }
  ~BlockLock() { mnet_os_mutex_unlock(m_); }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

 private:
  mnet_os_mutex_t* m_;
};

#define NADP_V1_GETTER(fn, type, op)                         \
  s32 fn(mnet_nadp_t* n, type* out) {                        \
    if (!n || !out) return MNET_EINVAL;                      \
    BlockLock l(n);                                          \
    mnet_aqos_t* q = aqos_of(block_of(n));                   \
    if (!q) return MNET_ENOTINITED;                          \
    return op(q, out);                                       \
  }

#define NADP_V1_SETTER(fn, type, op)                         \
  s32 fn(mnet_nadp_t* n, type* cfg) {                        \
    if (!n || !cfg) return MNET_EINVAL;                      \
    BlockLock l(n);                                          \
    mnet_aqos_t* q = queue_for_setter(n);                    \
    if (!q) return MNET_ENOTINITED;                          \
    return op(q, cfg);                                       \
  }

NADP_V1_GETTER(v1_get_aqos_vbr_status, mnet_aqos_vbr_status_t, aqos_get_vbr_status)
NADP_V1_GETTER(v1_get_aqos_vbr, mnet_vbr_cfg_t, aqos_get_vbr)
NADP_V1_GETTER(v1_get_aqos, mnet_aqos_cfg_t, aqos_get_bw)
NADP_V1_GETTER(v1_get_aqos_capacity, u32, aqos_get_capacity)
NADP_V1_GETTER(v1_get_aqos_delay, mnet_delay_cfg_t, aqos_get_delay)
NADP_V1_GETTER(v1_get_aqos_status, mnet_aqos_status_t, aqos_get_status)
NADP_V1_SETTER(v1_set_aqos_vbr, mnet_vbr_cfg_t, aqos_set_vbr)
NADP_V1_SETTER(v1_set_aqos_workaround, mnet_workaround_cfg_t, aqos_set_workaround)
NADP_V1_SETTER(v1_set_aqos_policy, mnet_aqos_policy_cfg_t, aqos_set_policy)
NADP_V1_SETTER(v1_set_aqos_delay, mnet_delay_cfg_t, aqos_set_delay)
NADP_V1_SETTER(v1_set_send_reorder, mnet_reorder_cfg_t, aqos_set_reorder)

#undef NADP_V1_GETTER
#undef NADP_V1_SETTER

s32 v1_get_send_reorder(mnet_nadp_t* n, mnet_reorder_cfg_t* out) {
  if (!n || !out) return MNET_EINVAL;
  BlockLock l(n);
  mnet_aqos_t* q = aqos_of(block_of(n));
  if (!q) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  return aqos_get_reorder(q, out);
}

s32 v1_set_aqos(mnet_nadp_t* n, mnet_aqos_cfg_t* cfg) {
  if (!n || !cfg) return MNET_EINVAL;
  BlockLock l(n);
  mnet_aqos_t* q = aqos_of(block_of(n));
  if (!q) {
    if (cfg->max_bw == 0) return MNET_OK;
    q = queue_for_setter(n);
    if (!q) return MNET_ENOTINITED;
  } else if (!aqos_is_enabled(q) && cfg->max_bw == 0) {
    return MNET_OK;
  }
  const bool on = cfg->max_bw != 0;
  s32 rc = aqos_set_bw(q, cfg);
  if (rc != MNET_OK) return rc;
  return on ? aqos_enable(q) : aqos_disable(q);
}

// ---- keep-alive ---------------------------------------------------------------------------

// One keep-alive through the adapter's own send path (it leaves at once:
// its kind is above 4), then the next payload is prepared. Under the
// keep-alive's send lock.
s32 send_now(nadp_v1_block_t* b, mnet_kpalive_t* kp) {
  mnet_pkt_set_kind(kp->pkt, MNET_PKT_KIND_KEEPALIVE);
  mnet_nadp_t* n = &b->nadp;
  s32 rc = n->ops.app_send ? n->ops.app_send(n, kp->pkt, 0) : nadp_send_packet(n, kp->pkt, 0);
  if (rc == MNET_OK && kp->cfg->update) rc = kp->cfg->update(kp->cfg->data, kp->cfg->data_len);
  return rc;
}

// The keep-alives sent at once, 20 ms apart; their results are not needed.
// Under the keep-alive's send lock, so that a timer keep-alive comes before
// or after them and the configuration copied in after them.
void send_burst(nadp_v1_block_t* b, mnet_kpalive_t* kp) {
  for (int i = 0; i < MNET_KPALIVE_BURST; i++) {
    (void)netadapter_v1_impl::send_now(b, kp);
    netadapter_v1_impl::pause_ms(MNET_KPALIVE_BURST_GAP_MS);
  }
}

mnet_kpalive_t* create_keepalive(nadp_v1_block_t* b, mnet_kpalive_cfg_t* cfg) {
  mnet_nadp_t* n = &b->nadp;
  s32 rc = MNET_OK;
  mnet_kpalive_t* kp = nullptr;
  if (!cfg) {
    rc = MNET_EINVAL;
  } else if (!n->owner) {
    rc = MNET_ENOTINITED;
  } else if (!(kp = static_cast<mnet_kpalive_t*>(std::calloc(1, sizeof(mnet_kpalive_t))))) {
    rc = MNET_ENOMEM;
  } else if (!(kp->send_lock = mnet_os_mutex_create())) {
    rc = MNET_ENOMEM;
  } else if (!(kp->timer = mnet_create_default_timer(TRUE, cfg->interval, netadapter_v1_send_keepalive, b))) {
    rc = MNET_ERROR;
  } else if (!(kp->cfg = static_cast<mnet_kpalive_cfg_t*>(std::calloc(1, sizeof(mnet_kpalive_cfg_t) + cfg->data_len)))) {
    rc = MNET_ENOMEM;
  } else if (!n->owner_pool ||
             !(kp->pkt = mnet_alloc_pkt(n->owner_pool, cfg->data_len ? static_cast<s32>(cfg->data_len) : 1))) {
    rc = MNET_ENOMEM;
  }
  if (rc != MNET_OK) {
    if (kp) destroy_keepalive(kp);
    MNET_LOG_TRACE_RET(-1, rc);
    return nullptr;
  }
  kp->pkt->ref = 1;
  std::memcpy(kp->cfg, cfg, sizeof(mnet_kpalive_cfg_t) + cfg->data_len);
  kp->pkt->nadp.data = kp->cfg->data;
  kp->pkt->nadp.datalen = static_cast<s32>(cfg->data_len);
  mnet_pkt_set_kind(kp->pkt, MNET_PKT_KIND_KEEPALIVE);
  return kp;
}

// Drops the adapter's keep-alive. Under the block's mutex.
void drop_keepalive(nadp_v1_block_t* b) {
  mnet_kpalive_t* kp = kp_of(b);
  if (!kp) return;
  set_kp(b, nullptr);
  destroy_keepalive(kp);
}

s32 v1_set_keepalive(mnet_nadp_t* n, mnet_kpalive_cfg_t* cfg) {
  if (!n || !cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  nadp_v1_block_t* b = block_of(n);
  BlockLock l(n);
  if (cfg->interval == 0 && !cfg->update) {
    drop_keepalive(b);
    return MNET_OK;
  }
  mnet_kpalive_t* kp = kp_of(b);
  if (!kp) {
    kp = create_keepalive(b, cfg);
    if (!kp) return MNET_ENOMEM;
    set_kp(b, kp);
    s32 rc = mnet_modify_timer(kp->timer, TRUE, cfg->interval, netadapter_v1_send_keepalive, b);
    if (rc != MNET_OK) {
      MNET_LOG_E(nullptr, n->owner_handle, "[adapter]change timer interval %d failed with %d\n",
                 static_cast<int>(cfg->interval), rc);
      drop_keepalive(b);
      return rc;
    }
    mnet_os_mutex_lock(kp->send_lock);
    send_burst(b, kp);
  } else {
    if (!kp->timer || !kp->cfg || !kp->pkt) {
      MNET_LOG_E(nullptr, n->owner_handle, "[adapter]internal structure error\n");
      drop_keepalive(b);
      return MNET_ERROR;
    }
    // Modifying stops the timer and sets it anew; its result is not needed:
    // a timer that cannot be restarted is caught when it is started below.
    (void)mnet_modify_timer(kp->timer, TRUE, cfg->interval, netadapter_v1_send_keepalive, b);
    if (cfg->data_len == kp->cfg->data_len) {
      mnet_os_mutex_lock(kp->send_lock);
      send_burst(b, kp);
    } else {
      const u32 size = static_cast<u32>(sizeof(mnet_kpalive_cfg_t)) + cfg->data_len;
      auto* copy = static_cast<mnet_kpalive_cfg_t*>(std::calloc(1, size));
      if (!copy) {
        MNET_LOG_E(nullptr, n->owner_handle, "[adapter]alloc memory for keepalive cfgsize = %d failed\n",
                   static_cast<int>(size));
        drop_keepalive(b);
        return MNET_ENOMEM;
      }
      mnet_os_mutex_lock(kp->send_lock);
      // The packet's view points at the copy's payload, so the packet itself
      // serves any length.
      std::free(kp->cfg);
      kp->cfg = copy;
      kp->cfg->data_len = cfg->data_len;
      kp->pkt->nadp.data = kp->cfg->data;
      kp->pkt->nadp.datalen = static_cast<s32>(cfg->data_len);
    }
  }
  std::memcpy(kp->cfg, cfg, sizeof(mnet_kpalive_cfg_t) + cfg->data_len);
  mnet_os_mutex_unlock(kp->send_lock);
  n->kpalive.interval = cfg->interval;
  n->kpalive.data_len = cfg->data_len;
  n->kpalive.update = cfg->update;
  s32 rc = mnet_start_timer(kp->timer);
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, n->owner_handle, "[adapter]start timer failed with %d\n", rc);
    drop_keepalive(b);
    return rc;
  }
  return MNET_OK;
}

s32 v1_get_keepalive(mnet_nadp_t* n, mnet_kpalive_cfg_t* cfg) {
  if (!n || !cfg) return MNET_EINVAL;
  nadp_v1_block_t* b = block_of(n);
  BlockLock l(n);
  mnet_kpalive_t* kp = kp_of(b);
  if (!kp) return MNET_ENOTINITED;
  mnet_os_mutex_lock(kp->send_lock);
  if (cfg->data_len >= kp->cfg->data_len) {
    std::memcpy(cfg, kp->cfg, sizeof(mnet_kpalive_cfg_t) + kp->cfg->data_len);
  } else {
    std::memcpy(cfg, kp->cfg, sizeof(mnet_kpalive_cfg_t));
    cfg->data_len = 0;
  }
  mnet_os_mutex_unlock(kp->send_lock);
  return MNET_OK;
}

// ---- dump ---------------------------------------------------------------------------------

void v1_dump(mnet_nadp_t* n) {
  if (!n) return;
  nadp_v1_block_t* b = block_of(n);
  mnet_printf("net adapter instance info:\n");
  mnet_chan_addr_t* ch = n->channel;
  if (ch && ch->mode != MNET_CHAN_ADDR_NONE) {
    const mnet_netaddr_t* slots = ch->mode == MNET_CHAN_ADDR_INLINE ? &ch->keepalive.inline_addr : ch->keepalive.slots;
    s32 count = ch->mode == MNET_CHAN_ADDR_INLINE ? 1 : (slots ? ch->keepalive.avail_num : 0);
    if (count > 0) {
      mnet_printf("    keepalive remote addr: \n");
      for (s32 i = 0; i < count; i++) {
        mnet_printf("    ----- address %d -------\n", static_cast<int>(i));
        mnet_print_netaddr(&slots[i]);
      }
    }
  }
  BlockLock l(n);
  if (mnet_kpalive_t* kp = kp_of(b))
    mnet_printf("keepalive cfg: interval=%d data_len=%u\n", static_cast<int>(kp->cfg->interval), kp->cfg->data_len);
  mnet_aqos_t* q = aqos_of(b);
  if (!q) return;
  // The queue's settings change under its own lock (the dynamic bandwidth
  // strategy runs on the sending threads); its own dump takes it again.
  if (q->lock) mnet_os_rwlock_rdlock(q->lock);
  mnet_printf("\tskip_aqos=%d skip_aqos_force=%d ", static_cast<int>(n->skip_aqos), static_cast<int>(n->skip_aqos_force));
  mnet_printf("aqos cfg: enabled=%d\n", static_cast<int>(aqos_is_enabled(q)));
  mnet_printf("\tfeature=%u bw=%u max_bw=%u max_burst_bw=%u intv_cols=%u intv_rows=%u\n", q->feature, q->cfg.bw,
              q->cfg.max_bw, q->cfg.max_burst_bw, q->reorder.intv_cols, q->reorder.intv_rows);
  bool none = q->delay.warn_delay == 0 && q->delay.max_delay == 0;
  mnet_printf("\twarnD=%lu maxD=%lu\n", static_cast<unsigned long>(none ? MNET_AQOS_DEFAULT_WARN_DELAY : q->delay.warn_delay),
              static_cast<unsigned long>(none ? MNET_AQOS_DEFAULT_MAX_DELAY : q->delay.max_delay));
  mnet_printf("\trefresh_interval=%d\n", 10);
  mnet_printf("\tvbr cfg: vbr_mode=%ld vbr_ratio=%lu\n", static_cast<long>(q->vbr.vbr_mode),
              static_cast<unsigned long>(q->vbr.vbr_ratio));
  mnet_printf("\tvbr_burst_mode_dangerous_cvbr_ratio_val=%d\n", 130);
  mnet_printf("\tvbr_burst_mode_dangerous_second_cvbr_ratio_val=%d\n", 160);
  mnet_printf("\tvbr_burst_mode_risky_cvbr_ratio_val=%d\n", 115);
  mnet_printf("\tworkaround cfg: vbr_mode=%ld vbr_ratio=%lu workaround_set=%lu\n",
              static_cast<long>(q->workaround.vbr_mode), static_cast<unsigned long>(q->workaround.vbr_ratio),
              static_cast<unsigned long>(q->workaround_set));
  mnet_printf("\tpolicy cfg: vbr_mode=%ld limit_queue_size=%lu policy_set=%u\n", static_cast<long>(q->policy.vbr_mode),
              static_cast<unsigned long>(q->policy.limit_queue_size), q->policy_set);
  mnet_printf("\tqos status: running_mode=%ld running_ratio=%lu running_limit=%lu history_max_bw=%lu burst_status=%u\n",
              static_cast<long>(q->running_mode), static_cast<unsigned long>(q->running_ratio),
              static_cast<unsigned long>(q->running_limit), static_cast<unsigned long>(q->history_max_bw),
              q->burst_status);
  mnet_printf("\tdefault macro: default_limit_queue_size=%lu defalut_cvbr_ratio_val=%lu default_bw_ceiling=%lu\n",
              100ul, 100ul, 21ul);
  if (q->lock) mnet_os_rwlock_unlock(q->lock);
  aqos_dump(q);
}

}  // namespace netadapter_v1_impl


s32 netadapter_v1_send_keepalive(void* arg, u64 late_us) {
  (void)late_us;
  auto* b = static_cast<nadp_v1_block_t*>(arg);
  mnet_kpalive_t* kp = b ? netadapter_v1_impl::kp_of(b) : nullptr;
  if (!kp) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_nadp_t* n = &b->nadp;
  // The adapter's callbacks are read under its lock; while a writer holds it
  // (the links being changed), this interval's keep-alive is skipped rather
  // than waited for, so that a configuration change that stops this timer
  // never waits on a callback that waits on it.
  if (n->lock && mnet_os_rwlock_tryrdlock(n->lock) != 0) return MNET_OK;
  mnet_os_mutex_lock(kp->send_lock);
  u64 last = __atomic_load_n(&n->send_statis.last_time, __ATOMIC_ACQUIRE);
  s64 idle = static_cast<s64>(mnet_adapter_now_us() - last);
  const s32 limit = static_cast<s32>(800u * kp->cfg->interval);
  s32 rc = MNET_OK;
  if (idle < 0 || idle > limit) rc = netadapter_v1_impl::send_now(b, kp);
  mnet_os_mutex_unlock(kp->send_lock);
  if (n->lock) mnet_os_rwlock_unlock(n->lock);
  return rc;
}

s32 netadapter_v1_init() {
  if (!netadapter_v1_impl::g_filled) {
    if (!netadapter_v1_impl::g_mutex) netadapter_v1_impl::g_mutex = mnet_os_mutex_create();
    if (!netadapter_v1_impl::g_mutex) {
      MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
      return MNET_ENOMEM;
    }
    netadapter_v1_impl::g_live_list.next = netadapter_v1_impl::g_live_list.prev = &netadapter_v1_impl::g_live_list;
    netadapter_v1_impl::g_record.name = NETADAPTER_V1_NAME;
    netadapter_v1_impl::g_record.id = -1;
    netadapter_v1_impl::g_record.link.next = netadapter_v1_impl::g_record.link.prev = &netadapter_v1_impl::g_record.link;
    netadapter_v1_impl::g_record.refcount = 0;
    netadapter_v1_impl::g_record.features = NETADAPTER_V1_FEATURES;
    mnet_nadp_ops_t& o = netadapter_v1_impl::g_record.ops;
    o = mnet_nadp_ops_t{};
    o.create_instance = netadapter_v1_impl::v1_create_instance;
    o.destroy_instance = netadapter_v1_impl::v1_destroy_instance;
    o.start_send = netadapter_v1_impl::v1_reset_send;
    o.reset_send = netadapter_v1_impl::v1_reset_send;
    o.send = netadapter_v1_impl::v1_send;
    o.app_send = netadapter_v1_impl::v1_app_send;
    o.set_keepalive = netadapter_v1_impl::v1_set_keepalive;
    o.get_keepalive = netadapter_v1_impl::v1_get_keepalive;
    o.is_keepalive = netadapter_v1_impl::v1_is_keepalive;
    o.get_aqos_vbr_status = netadapter_v1_impl::v1_get_aqos_vbr_status;
    o.set_aqos_vbr = netadapter_v1_impl::v1_set_aqos_vbr;
    o.get_aqos_vbr = netadapter_v1_impl::v1_get_aqos_vbr;
    o.set_aqos_workaround = netadapter_v1_impl::v1_set_aqos_workaround;
    o.set_aqos_policy = netadapter_v1_impl::v1_set_aqos_policy;
    o.set_aqos = netadapter_v1_impl::v1_set_aqos;
    o.get_aqos = netadapter_v1_impl::v1_get_aqos;
    o.get_aqos_capacity = netadapter_v1_impl::v1_get_aqos_capacity;
    o.set_aqos_delay = netadapter_v1_impl::v1_set_aqos_delay;
    o.get_aqos_delay = netadapter_v1_impl::v1_get_aqos_delay;
    o.get_aqos_status = netadapter_v1_impl::v1_get_aqos_status;
    o.set_send_reorder = netadapter_v1_impl::v1_set_send_reorder;
    o.get_send_reorder = netadapter_v1_impl::v1_get_send_reorder;
    o.dump = netadapter_v1_impl::v1_dump;
    netadapter_v1_impl::g_filled = true;
  }
  s32 rc = nadp_register_impl(&netadapter_v1_impl::g_record);
  if (rc == MNET_EMISMATCH) return MNET_OK;  // registered already
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

mnet_nadp_t* netadapter_v1_record() { return &netadapter_v1_impl::g_record; }

nadp_v1_block_t* netadapter_v1_block(mnet_nadp_t* nadp) { return nadp ? netadapter_v1_impl::block_of(nadp) : nullptr; }

s32 mnet_kpalive_build_data(u8 payload_type, u64 rtp_endpoint_id, u8* out, u32 room) {
  const u32 len = rtp_endpoint_id ? MNET_KPALIVE_DATA_EPID_LEN : MNET_KPALIVE_DATA_LEN;
  if (!out || room < len) return MNET_EINVAL;
  std::memset(out, 0, len);
  out[0] = rtp_endpoint_id ? 0x90 : 0x80;
  out[1] = payload_type & 0x7F;
  if (rtp_endpoint_id) {
    netadapter_v1_impl::put_u16(out + 12, 0x1000);
    netadapter_v1_impl::put_u16(out + 14, 3);
    out[16] = 110;
    out[17] = 10;
    netadapter_v1_impl::put_u64(out + 20, rtp_endpoint_id);
  }
  return static_cast<s32>(len);
}

s32 mnet_kpalive_build_fb(u64 rtcp_endpoint_id, u8* out, u32 room) {
  const u32 len = rtcp_endpoint_id ? MNET_KPALIVE_FB_EPID_LEN : MNET_KPALIVE_FB_LEN;
  if (!out || room < len) return MNET_EINVAL;
  std::memset(out, 0, len);
  if (rtcp_endpoint_id) {
    out[0] = 0x9F;
    out[1] = 204;
    netadapter_v1_impl::put_u16(out + 2, 4);
    std::memcpy(out + 8, "epid", 4);
    netadapter_v1_impl::put_u64(out + 12, rtcp_endpoint_id);
  } else {
    out[0] = 0x80;
    out[1] = 200;
    netadapter_v1_impl::put_u16(out + 2, 6);
  }
  return static_cast<s32>(len);
}

s32 update_data_keepalive(u8* payload, u32 length) {
  if (!payload || length < MNET_KPALIVE_DATA_LEN) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  u16 seq = static_cast<u16>((payload[2] << 8) | payload[3]);
  netadapter_v1_impl::put_u16(payload + 2, static_cast<u16>(seq + 1));
  return MNET_OK;
}

s32 update_fb_keepalive(u8* payload, u32 length) {
  (void)payload;
  (void)length;
  return MNET_OK;
}

s32 mnet_kpalive_is_data_keepalive(const u8* data, s32 length) {
  if (!data || length != static_cast<s32>(MNET_KPALIVE_DATA_LEN)) return MNET_OK;
  const u8 t = data[1];
  if (t == 192 || t == 195 || (t >= 200 && t <= 207)) return MNET_OK;
  for (int i = 4; i < 12; i++)
    if (data[i] != 0) return MNET_OK;
  return MNET_ECONSUMED;
}
