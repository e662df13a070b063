/*
 * Queues packets in four rings by kind and hands them out again at a limited rate, highest class
 * first. Bandwidth and delay settings become two byte limits, for warning and refusing, and a byte
 * quota per refresh interval; enqueue checks the limits and dequeue spends the quota, carrying any
 * overdraft forward as debt. aqos_v1_init must run before the first instance is created, since it
 * fills the shared record whose operation table each instance copies and whose list links them.
 * The mutex guards that record alone: rings, counters and budget have no lock here, so calls on
 * one instance must be serialised by the caller.
 */
#include "source/adapter/aqos_impl_v1.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/mnet_log.h"
#include "source/adapter/mnet_adapter_clock.h"

namespace aqos_impl_v1 {

// Slot counts of the four class rings: half, all, half and a quarter of
// the queue size.
const u32 kRingSlots[AQOS_V1_CLASSES] = {AQOS_V1_QUEUE_SIZE / 2, AQOS_V1_QUEUE_SIZE, AQOS_V1_QUEUE_SIZE / 2,
                                         AQOS_V1_QUEUE_SIZE / 4};
// At most one lost-budget line per second of the clock.
const u64 kLostLogGapUs = 1000000ull;
// Shortest gap between two warnings about a long queue, measured on the packets' layer_ts in
// microseconds: five seconds.
const u64 kWarnGapUs = 5000000ull;

mnet_aqos_t g_record{};
// Keeps a repeated start-up from filling the record again, which would relink the list head to
// itself and lose the instances on it.
bool g_filled = false;
// Guards the record's instance list and its filling.
std::mutex& RecordMutex() {
  static std::mutex m;
  return m;
}

// The cast relies on base being the first member of aqos_v1_t; moving it would break every
// operation here.
aqos_v1_t* v1(mnet_aqos_t* ins) { return reinterpret_cast<aqos_v1_t*>(ins); }

u32 clamp32(u64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(v); }

// What a packet costs against the limits and the budget; a negative length counts as 0. It is
// recomputed when the packet leaves, so length and overhead must not change while it is queued, or
// the byte count drifts.
u32 pkt_bytes(const aqos_v1_t* q, const mnet_pkt_t* pkt) {
  u32 len = pkt->nadp.datalen > 0 ? static_cast<u32>(pkt->nadp.datalen) : 0u;
  return len + q->base.pkt_overhead;
}

// The time the queued bytes take at max_bw, ms (0 while no bandwidth is set).
u32 queue_delay(const aqos_v1_t* q) {
  if (q->base.cfg.max_bw == 0) return 0;
  // The factor 8000 turns bytes into bits and seconds into milliseconds: 125000 bytes at 1000000
  // bits per second take 1000 ms.
  return clamp32(static_cast<u64>(q->status.cur_bytes_count) * 8000ull / q->base.cfg.max_bw);
}

// A node linked to itself is an empty ring, so inserting and unlinking need no null checks.
void link_init(mnet_aqos_link_t* l) { l->next = l->prev = l; }

// Takes everything out of a ring in ring order, skipping the places an
// interrupted interleave block already handed out; the interleave shape is
// kept.
void drain_ring(mnet_ringbuffer_t* ring, std::vector<mnet_pkt_t*>* out) {
  u32 step = ring->step, count = ring->count;
  // Interleaving is switched off for the drain, because an interleaved ring yields nothing at a
  // place whose packet has not arrived, and the loop would stop there with packets left behind.
  if (step && count) mnet_set_ringbuffer_interleave(ring, 0, 0);
  void* e = nullptr;
  while (mnet_ringbuffer_dequeue(ring, &e) == MNET_OK) out->push_back(static_cast<mnet_pkt_t*>(e));
  if (step && count) mnet_set_ringbuffer_interleave(ring, step, count);
}

s32 v1_enqueue(mnet_aqos_t* ins, mnet_pkt_t* pkt);

s32 re_enqueue_ringbuffer(mnet_aqos_t* ins, u32 max_bytes, u32 warn_bytes) {
  if (!ins) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  // Raising or keeping the limit cannot make a queued packet illegal, so the new limits are just
  // stored. Lowering it takes everything out and admits it again under the new limits.
  if (max_bytes >= q->max_bytes_count) {
    q->max_bytes_count = max_bytes;
    q->warn_bytes_count = warn_bytes;
    return MNET_OK;
  }
  std::vector<mnet_pkt_t*> lists[AQOS_V1_CLASSES];
  for (int c = 0; c < AQOS_V1_CLASSES; c++) {
    drain_ring(&q->rings[c], &lists[c]);
    for (mnet_pkt_t* p : lists[c]) q->status.cur_bytes_count -= pkt_bytes(q, p);
  }
  // The refill must start from an empty count, since v1_enqueue adds each packet's bytes again and
  // tests the sum against the new limit.
  q->status.cur_bytes_count = 0;
  q->status.cur_queue_delay = 0;
  q->max_bytes_count = max_bytes;
  q->warn_bytes_count = warn_bytes;
  for (int c = 0; c < AQOS_V1_CLASSES; c++) {
    for (mnet_pkt_t* p : lists[c]) {
      // Goes through the normal admission, in class order 0 to 3 and in ring order within a class.
      // A refused packet is still ours, so it is dropped here and not leaked.
      s32 rc = v1_enqueue(ins, p);
      if (rc != MNET_OK) {
        mnet_adp_pkt_drop(p);
        MNET_LOG_I(nullptr, -1, "[h=%d]aqos enqueue[%d] failed(ret=%d), now failed_num=%u\n",
                   static_cast<int>(ins->id), c, rc, q->status.failed_num);
      }
    }
  }
  return MNET_OK;
}

// Builds an instance that does not pace yet: enabled is 0 from calloc and the quota is the largest
// value until a bandwidth is set. Returns null when the memory or a ring cannot be had.
mnet_aqos_t* v1_create_instance(mnet_pkt_pool_t* pool) {
  auto* q = static_cast<aqos_v1_t*>(std::calloc(1, sizeof(aqos_v1_t)));
  if (!q) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  q->base.id = 0xFFFFFFFFu;
  link_init(&q->base.list);
  q->base.refcount = 0;
  for (int c = 0; c < AQOS_V1_CLASSES; c++) {
    if (mnet_create_ringbuffer(&q->rings[c], kRingSlots[c]) != MNET_OK) {
      // Releases just the rings built before the failing one; ring c itself was not created.
      for (int k = 0; k < c; k++) mnet_destroy_ringbuffer(&q->rings[k]);
      std::free(q);
      MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
      return nullptr;
    }
  }
  q->queue_size = AQOS_V1_QUEUE_SIZE;
  // A full queue can hold this many packets, so the pool is enlarged by the same number to make up
  // for those waiting here.
  if (pool) mnet_pkt_pool_grow(pool, static_cast<s32>(q->queue_size));
  q->warn_bytes_count = AQOS_V1_WARN_BYTES;
  q->max_bytes_count = AQOS_V1_MAX_BYTES;
  q->quota = 0xFFFFFFFFu;
  q->refresh_interval = AQOS_V1_REFRESH_MS;
  q->base.pkt_overhead = MNET_AQOS_PKT_OVERHEAD;
  {
    std::lock_guard<std::mutex> l(RecordMutex());
    q->base.ops = g_record.ops;
    // Inserts the instance right behind the list head. Its own links come first, and the old first
    // node is corrected before the head's next is overwritten, since it is reached through that
    // pointer.
    q->base.list.next = g_record.list.next;
    q->base.list.prev = &g_record.list;
    g_record.list.next->prev = &q->base.list;
    g_record.list.next = &q->base.list;
  }
  q->base.feature = AQOS_V1_FEATURE;
  q->pool = pool;
  return &q->base;
}

// Drops every queued packet and takes its bytes off the count. Limits, budget, debt and interleave
// shape stay, so the queue can go on being used.
s32 v1_flush(mnet_aqos_t* ins) {
  if (!ins) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  for (int c = 0; c < AQOS_V1_CLASSES; c++) {
    std::vector<mnet_pkt_t*> out;
    drain_ring(&q->rings[c], &out);
    for (mnet_pkt_t* p : out) {
      q->status.cur_bytes_count -= pkt_bytes(q, p);
      mnet_adp_pkt_drop(p);
    }
  }
  q->status.cur_queue_delay = queue_delay(q);
  return MNET_OK;
}

s32 v1_destroy_instance(mnet_aqos_t* ins) {
  if (!ins) return MNET_EINVAL;
  // An instance still referenced is left untouched and reported as MNET_EBUSY.
  if (__atomic_load_n(&ins->refcount, __ATOMIC_ACQUIRE) != 0) return MNET_EBUSY;
  // The queued packets must be dropped while the rings still exist; afterwards nothing would point
  // to them.
  v1_flush(ins);
  {
    std::lock_guard<std::mutex> l(RecordMutex());
    ins->list.prev->next = ins->list.next;
    ins->list.next->prev = ins->list.prev;
    link_init(&ins->list);
  }
  aqos_v1_t* q = v1(ins);
  for (int c = 0; c < AQOS_V1_CLASSES; c++) mnet_destroy_ringbuffer(&q->rings[c]);
  std::free(q);
  return MNET_OK;
}

s32 v1_set_bw(mnet_aqos_t* ins, mnet_aqos_cfg_t* cfg) {
  if (!ins || !cfg) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  u32 warn = ins->delay.warn_delay, max = ins->delay.max_delay;
  // If either delay is unset, both are replaced by the defaults, so a configured value is not
  // mixed with a default one.
  if (warn == 0 || max == 0) {
    warn = MNET_AQOS_DEFAULT_WARN_DELAY;
    max = MNET_AQOS_DEFAULT_MAX_DELAY;
  }
  // Zero bandwidth means no setting: limits and quota keep their values.
  if (cfg->max_bw == 0) return MNET_OK;
  // Each limit is the number of bytes sent within the delay at this bandwidth: 8000000 bits per
  // second and 500 ms give 500000 bytes. The bandwidth is not stored in ins->cfg here, although
  // queue_delay and v1_set_delay read it there.
  s32 rc = re_enqueue_ringbuffer(ins, clamp32(static_cast<u64>(cfg->max_bw) * max / 8000ull),
                                 clamp32(static_cast<u64>(cfg->max_bw) * warn / 8000ull));
  if (rc != MNET_OK) return rc;
  q->refresh_interval = AQOS_V1_REFRESH_MS;
  // The bytes one refresh interval may send: at 8000000 bits per second, 1000 for each millisecond
  // of the interval.
  q->quota = clamp32(static_cast<u64>(cfg->max_bw) * AQOS_V1_REFRESH_MS / 8000ull);
  return MNET_OK;
}

s32 v1_set_delay(mnet_aqos_t* ins, mnet_delay_cfg_t* cfg) {
  if (!ins || !cfg) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  const u32 max_bw = ins->cfg.max_bw;
  // Without a bandwidth a delay cannot be turned into bytes, so the limits stay; v1_set_bw works
  // from ins->delay when a bandwidth arrives.
  if (max_bw == 0) return MNET_OK;
  re_enqueue_ringbuffer(ins, clamp32(static_cast<u64>(max_bw) * cfg->max_delay / 8000ull),
                        clamp32(static_cast<u64>(max_bw) * cfg->warn_delay / 8000ull));
  MNET_LOG_I(nullptr, -1, "[h=%d] warn_delay=%u, max_delay=%u, warn_bytes_count=%u, max_bytes_count=%u\n",
             static_cast<int>(ins->id), cfg->warn_delay, cfg->max_delay, q->warn_bytes_count, q->max_bytes_count);
  return MNET_OK;
}

s32 v1_get_status(mnet_aqos_t* ins, mnet_aqos_status_t* out) {
  if (!ins || !out) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  out->failed_num = q->status.failed_num;
  out->peak_pkt_delay = q->status.peak_pkt_delay;
  out->peak_cpu_delay = q->status.peak_cpu_delay;
  out->cur_queue_delay = q->status.cur_queue_delay;
  return MNET_OK;
}

s32 v1_set_reorder(mnet_aqos_t* ins, mnet_reorder_cfg_t* cfg) {
  if (!ins || !cfg) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  // An unchanged shape returns early, so the rings are not reconfigured needlessly. Interleaving
  // applies to classes 0 and 1; classes 2 and 3 keep plain order.
  if (cfg->intv_cols == ins->reorder.intv_cols && cfg->intv_rows == ins->reorder.intv_rows) return MNET_OK;
  s32 rc = mnet_set_ringbuffer_interleave(&q->rings[0], cfg->intv_cols, cfg->intv_rows);
  if (rc != MNET_OK) return rc;
  rc = mnet_set_ringbuffer_interleave(&q->rings[1], cfg->intv_cols, cfg->intv_rows);
  if (rc != MNET_OK) {
    // If the second ring refuses the shape, the first loses its interleaving, so the new shape is
    // not left on one ring alone.
    mnet_set_ringbuffer_interleave(&q->rings[0], 0, 0);
    return rc;
  }
  return MNET_OK;
}

void v1_dump(mnet_aqos_t* ins) {
  if (!ins) return;
  aqos_v1_t* q = v1(ins);
  mnet_printf("\taqos instance info:\n");
  // The longest dequeue gap is kept in microseconds and printed in milliseconds. The CPU delay
  // peak counts refresh intervals, while the queue and packet delays are milliseconds.
  mnet_printf("\t\tenqFailNum=%lu maxDeqIntv=%lld peakQueD=%lu peakPktD=%lu peakCpuD=%lu curQueD=%lu \n",
              static_cast<unsigned long>(q->status.failed_num), static_cast<long long>(q->status.max_deq_intv / 1000),
              static_cast<unsigned long>(q->status.peak_queue_delay),
              static_cast<unsigned long>(q->status.peak_pkt_delay),
              static_cast<unsigned long>(q->status.peak_cpu_delay),
              static_cast<unsigned long>(q->status.cur_queue_delay));
  mnet_printf("\t\tlostIntervals=%llu lostBytes=%llu \n", static_cast<unsigned long long>(q->status.lost_intervals),
              static_cast<unsigned long long>(q->status.lost_bytes));
}

s32 v1_get_capacity(mnet_aqos_t* ins, u32* out) {
  if (!ins || !out) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  u32 n = 0;
  for (int c = 0; c < AQOS_V1_CLASSES; c++) n += mnet_ringbuffer_count(&q->rings[c]);
  *out = n;
  return MNET_OK;
}

// Admits a packet to the ring of its class. On any error the packet stays with the caller, which
// has to drop or keep it; on success the queue holds it until dequeue or flush.
s32 v1_enqueue(mnet_aqos_t* ins, mnet_pkt_t* pkt) {
  if (!ins || !pkt || pkt->nadp.datalen > AQOS_V1_MAX_PAYLOAD) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  s32 c = aqos_v1_class_of(mnet_pkt_kind(pkt));
  // The first packet starts the refresh clock; 0 means not started, and a paced dequeue returns
  // early until then.
  if (q->refresh_base == 0) q->refresh_base = pkt->nadp.layer_ts;
  u32 bytes = pkt_bytes(q, pkt);
  // The sum is formed in 64 bits so it cannot wrap. The byte limit is tested first, which leaves
  // the ring untouched when it is exceeded; a sum equal to the limit is accepted, so 90000 queued
  // plus 1200 fits a limit of 91200.
  if (static_cast<u64>(q->status.cur_bytes_count) + bytes > q->max_bytes_count ||
      mnet_ringbuffer_enqueue(&q->rings[c], pkt) != MNET_OK) {
    mnet_printf_error("[h=%d]aqos enqueue(%d) failed(nobuf), failed_num=%u, cur_bytes:%u, max_bytes:%u, pkt_len:%u \n",
                      static_cast<int>(ins->id), c, q->status.failed_num, q->status.cur_bytes_count,
                      q->max_bytes_count, bytes);
    q->status.failed_num++;
    return MNET_EFULL;
  }
  q->status.cur_bytes_count += bytes;
  q->status.cur_queue_delay = queue_delay(q);
  if (q->status.cur_queue_delay > q->status.peak_queue_delay) q->status.peak_queue_delay = q->status.cur_queue_delay;
  if (q->status.cur_bytes_count > q->warn_bytes_count &&
      (q->status.last_warn_time == 0 || pkt->nadp.layer_ts >= q->status.last_warn_time + kWarnGapUs)) {
    q->status.last_warn_time = pkt->nadp.layer_ts;
    mnet_printf_error("[h=%d]aqos queue's cur_queue_delay(%u ms) exceed warn_delay(%u ms)\n",
                      static_cast<int>(ins->id), q->status.cur_queue_delay,
                      ins->delay.warn_delay ? ins->delay.warn_delay : MNET_AQOS_DEFAULT_WARN_DELAY);
  }
  return MNET_OK;
}

// The first packet of classes 3 down to 0; an interleaved ring whose next
// packet has not arrived yields nothing and the next class is tried.
mnet_pkt_t* take_first(aqos_v1_t* q) {
  // Strict priority: class 0 is served when the three classes above it yield nothing.
  for (int c = AQOS_V1_CLASSES - 1; c >= 0; c--) {
    void* e = nullptr;
    if (mnet_ringbuffer_dequeue(&q->rings[c], &e) == MNET_OK && e) return static_cast<mnet_pkt_t*>(e);
  }
  return nullptr;
}

// A late refresh found n intervals elapsed: the budget of those beyond three
// is not granted. Counted always, logged at most once a second.
void count_lost(aqos_v1_t* q, u64 n, u64 now) {
  // Needs n above AQOS_V1_MAX_CATCHUP, as the caller checks, or the subtraction would wrap. With n
  // = 5 and a quota of 1000, 2 intervals and 2000 bytes are counted as lost.
  u64 lost = n - AQOS_V1_MAX_CATCHUP;
  q->status.lost_intervals += lost;
  q->status.lost_bytes += lost * q->quota;
  if (q->status.last_lost_log == 0 || now >= q->status.last_lost_log + kLostLogGapUs) {
    q->status.last_lost_log = now;
    MNET_LOG_W(nullptr, -1,
               "[aQoS][h=%d] send task late: %llu intervals elapsed, budget of %llu intervals (%llu bytes) lost, "
               "%llu intervals lost in all\n",
               static_cast<int>(q->base.id), static_cast<unsigned long long>(n),
               static_cast<unsigned long long>(lost), static_cast<unsigned long long>(lost * q->quota),
               static_cast<unsigned long long>(q->status.lost_intervals));
  }
}

s32 v1_dequeue(mnet_aqos_t* ins, mnet_pkt_t** out) {
  if (!ins || !out) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  // While disabled, packets leave as fast as they are asked for; budget, debt and delay peaks are
  // not touched. MNET_EFULL here and below means there is no packet to take.
  if (!__atomic_load_n(&ins->enabled, __ATOMIC_ACQUIRE)) {
    mnet_pkt_t* p = take_first(q);
    if (!p) return MNET_EFULL;
    q->status.cur_bytes_count -= pkt_bytes(q, p);
    *out = p;
    return MNET_OK;
  }
  if (q->refresh_base == 0) return MNET_EFULL;
  const u64 now = mnet_adapter_now_us();
  // The clock is behind the refresh base, so the base is moved back to now. Without this the
  // unsigned difference below would be huge; the budget restarts at 0 until an interval has
  // passed.
  if (now < q->refresh_base) {
    q->refresh_base = now;
    q->budget = 0;
  } else {
    const u64 elapsed = (now - q->refresh_base) / 1000ull;
    if (elapsed > q->refresh_interval) {
      u64 n = elapsed / q->refresh_interval;
      if (n > q->status.peak_cpu_delay) q->status.peak_cpu_delay = clamp32(n);
      // Advances by whole intervals and keeps the rest: with a 5 ms interval and 12 ms elapsed, n
      // is 2, the base moves 10 ms and 2 ms count towards the next refresh. It uses n before the
      // cap, so lost intervals are not granted later.
      q->refresh_base += static_cast<u64>(q->refresh_interval) * n * 1000ull;
      if (n > AQOS_V1_MAX_CATCHUP) {
        count_lost(q, n, now);
        n = AQOS_V1_MAX_CATCHUP;
      }
      // The budget is replaced, not added to, so bytes left unused in earlier intervals do not
      // build up into a burst.
      q->budget = clamp32(static_cast<u64>(q->quota) * n);
      // Earlier overdraft is paid first: a budget of 3000 with a debt of 500 leaves 2500, while a
      // debt of 5000 leaves budget 0 and debt 2000 for the next refresh.
      if (q->debt > q->budget) {
        q->debt -= q->budget;
        q->budget = 0;
      } else {
        q->budget -= q->debt;
        q->debt = 0;
      }
    }
  }
  // The first call, or a clock that went back, sets a new starting point without measuring a gap.
  if (q->status.last_deq_time == 0 || q->status.last_deq_time > now) {
    q->status.last_deq_time = now;
  } else {
    u64 gap = now - q->status.last_deq_time;
    if (gap > q->status.max_deq_intv) q->status.max_deq_intv = gap;
    q->status.last_deq_time = now;
  }
  // Tells a spent budget from an empty queue: on MNET_EAGAIN packets may be waiting and the caller
  // can try again after a refresh. Returning before take_first leaves them in their rings.
  if (q->budget == 0) return MNET_EAGAIN;
  mnet_pkt_t* p = take_first(q);
  if (!p) return MNET_EFULL;
  u32 bytes = pkt_bytes(q, p);
  q->status.cur_bytes_count -= bytes;
  q->status.cur_queue_delay = queue_delay(q);
  if (now > p->nadp.layer_ts) {
    u32 d = clamp32((now - p->nadp.layer_ts) / 1000ull);
    if (d > q->status.peak_pkt_delay) q->status.peak_pkt_delay = d;
  }
  if (bytes <= q->budget) {
    q->budget -= bytes;
  } else {
    // Any non-zero budget lets a whole packet through, even a larger one, so big packets cannot
    // get stuck. With 200 left and a packet of 1200 the budget becomes 0 and the debt 1000, which
    // keeps the average rate.
    q->debt = bytes - q->budget;
    q->budget = 0;
  }
  *out = p;
  return MNET_OK;
}

s32 v1_reset(mnet_aqos_t* ins) {
  if (!ins) return MNET_EINVAL;
  aqos_v1_t* q = v1(ins);
  // Flushing comes first, because it subtracts from the byte count that the next line clears.
  // Limits, quota, budget, debt and the refresh base survive a reset.
  v1_flush(ins);
  q->status = aqos_v1_status_t{};
  return MNET_OK;
}

}  // namespace aqos_impl_v1


s32 aqos_v1_class_of(u32 kind) {
  // Just the low byte counts and it must match exactly: 0x104 is treated as 4 and gives class 2,
  // while a combination such as 3 falls to class 3, the one served first.
  switch (kind & 0xFFu) {
    case 1:
      return 0;
    case 2:
    case 8:
    case 32:
      return 1;
    case 4:
      return 2;
    default:
      return 3;
  }
}

s32 aqos_v1_init() {
  {
    std::lock_guard<std::mutex> l(aqos_impl_v1::RecordMutex());
    if (!aqos_impl_v1::g_filled) {
      aqos_impl_v1::g_record.name = AQOS_V1_NAME;
      aqos_impl_v1::g_record.id = 0;
      aqos_impl_v1::g_record.enabled = 0;
      aqos_impl_v1::link_init(&aqos_impl_v1::g_record.list);
      // The table is complete before the record is registered, because v1_create_instance copies
      // it into each new instance.
      mnet_aqos_ops_t& o = aqos_impl_v1::g_record.ops;
      o = mnet_aqos_ops_t{};
      o.create_instance = aqos_impl_v1::v1_create_instance;
      o.destroy_instance = aqos_impl_v1::v1_destroy_instance;
      o.set_bw = aqos_impl_v1::v1_set_bw;
      o.set_delay = aqos_impl_v1::v1_set_delay;
      o.get_status = aqos_impl_v1::v1_get_status;
      o.set_reorder = aqos_impl_v1::v1_set_reorder;
      o.dump = aqos_impl_v1::v1_dump;
      o.get_capacity = aqos_impl_v1::v1_get_capacity;
      o.enqueue = aqos_impl_v1::v1_enqueue;
      o.dequeue = aqos_impl_v1::v1_dequeue;
      o.flush = aqos_impl_v1::v1_flush;
      o.reset = aqos_impl_v1::v1_reset;
      aqos_impl_v1::g_filled = true;
    }
  }
  // Registration runs on every call, even when the record was filled before, and outside the lock;
  // its result is what the caller gets.
  s32 rc = aqos_register_impl(&aqos_impl_v1::g_record);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}
