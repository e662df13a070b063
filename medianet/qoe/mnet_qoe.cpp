// Statistics and QoE: the QoE record with its refresh arithmetic and dumps,
// and the handle operations that read an entry's counters.

#include "qoe/mnet_qoe.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/transport/mnet_transport.h"

namespace mnet_qoe_cpp {

constexpr u32 kDefaultPeriodMs = 20000;
std::atomic<u32> g_period_ms{kDefaultPeriodMs};

// Loads the shared period once, so the value tested is the value returned, and replaces 0 by the
// default. The refreshes divide by this result, so it must not be 0.
u32 period() {
  const u32 p = g_period_ms.load();
  return p ? p : kDefaultPeriodMs;
}

// Common exit for a null argument: traces and returns MNET_EINVAL. The name passed in stays at the
// call site and is not printed.
s32 bad(const char* what) {
  MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
  (void)what;
  return MNET_EINVAL;
}

// The number shown in the log prefix; -1 stands for a record whose owner has not been set yet, as
// after qoe_create.
int owner_handle(const mnet_qoe_t* q) { return q->owner ? static_cast<int>(q->owner->handle) : -1; }

// The entry of a handle with the access pattern's reference, or null.
struct Held {
  mnet_entry_t* e;
  explicit Held(MNET_HANDLE h) : e(mnet_get_entry(h)) {}
  ~Held() {
    if (e) mnet_put_entry(e);
  }
  // A copy would put the same entry reference a second time in its destructor, so copying is ruled
  // out.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

}  // namespace mnet_qoe_cpp

u32 mnet_qoe_period_ms() { return mnet_qoe_cpp::period(); }
void mnet_set_qoe_period_ms(u32 ms) { mnet_qoe_cpp::g_period_ms.store(ms ? ms : mnet_qoe_cpp::kDefaultPeriodMs); }
// The product is formed in 32 bits, so seconds up to 4294967 fit. The period is shared by all
// entries and takes effect at their next due check.
s32 mnpq_interval(u32 seconds) {
  mnet_set_qoe_period_ms(seconds ? seconds * 1000u : mnet_qoe_cpp::kDefaultPeriodMs);
  return MNET_OK;
}

// ---- the record ----------------------------------------------------------------------

mnet_qoe_t* qoe_create() {
  // calloc leaves the reference count at 0 and the owner null. The creator takes the first
  // reference with qoe_ref, as mnet_enable_qoe does.
  auto* q = static_cast<mnet_qoe_t*>(std::calloc(1, sizeof(mnet_qoe_t)));
  if (!q) MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
  return q;
}

// Frees without looking at the reference count; holders give a record up through qoe_ref, which
// calls this when the count reaches 0.
s32 qoe_destroy(mnet_qoe_t* q) {
  if (!q) return mnet_qoe_cpp::bad("qoe_destroy");
  std::free(q);
  return MNET_OK;
}

s32 qoe_ref(mnet_qoe_t* q, s32 delta) {
  if (!q) return mnet_qoe_cpp::bad("qoe_ref");
  // fetch_add yields the old count, so delta is added again to get the new one. A delta of -1 is
  // added as 0xFFFFFFFF and wraps: 1 becomes 0. Each caller gets the result of its own step, so
  // one of several concurrent releases sees 0 and frees.
  const s32 now = static_cast<s32>(std::atomic_ref<u32>(q->ref).fetch_add(static_cast<u32>(delta)) + delta);
  // After a result of 0 the record is gone and the caller must not touch q again.
  if (now == 0) qoe_destroy(q);
  return now;
}

// Copies field by field because the status has no reference count, last pull time or owner. It
// takes no lock; mnet_get_qoe_stat calls it with the entry locked for reading, which keeps a
// refresh from changing the figures halfway.
s32 qoe_get_recv_stat(const mnet_qoe_t* q, mnet_qoe_status* out) {
  if (!q || !out) return mnet_qoe_cpp::bad("qoe_get_recv_stat");
  out->create = q->create;
  out->start = q->start;
  out->reset = q->reset;
  out->first_pkt_ms = q->first_pkt_ms;
  out->first_keyframe_ms = q->first_keyframe_ms;
  out->bps = q->bps;
  out->pps = q->pps;
  out->byte_base = q->byte_base;
  out->pkt_base = q->pkt_base;
  out->kf_req_flag = q->kf_req_flag;
  out->kf_req_base = q->kf_req_base;
  out->kf_req_count = q->kf_req_count;
  out->kf_cnt_base = q->kf_cnt_base;
  out->fps = q->fps;
  out->rebuffer = q->rebuffer;
  out->fraction_lost = q->fraction_lost;
  out->loss_count = q->loss_count;
  out->loss_base = q->loss_base;
  out->frame_base = q->frame_base;
  out->error_base = q->error_base;
  out->rtt = q->rtt;
  return MNET_OK;
}

s32 qoe_get_last_pull_us(const mnet_qoe_t* q, u64* out) {
  if (!q || !out) return mnet_qoe_cpp::bad("qoe_get_last_pull_us");
  *out = q->last_pull_us;
  return MNET_OK;
}

// The call counters are copied as running totals, not turned into differences like the media and
// packetizer figures.
s32 qoe_update_entry_stat(mnet_qoe_t* q, const mnet_statis_t* st) {
  if (!q || !st) return mnet_qoe_cpp::bad("qoe_update_entry_stat");
  q->create = st->create;
  q->start = st->start;
  q->reset = st->reset;
  return MNET_OK;
}

s32 qoe_update_media_stat(mnet_qoe_t* q, const mnet_qoe_media_in_t* m) {
  if (!q || !m) return mnet_qoe_cpp::bad("qoe_update_media_stat");
  const u64 p = mnet_qoe_cpp::period();
  // On the first refresh there is no earlier reading to compare with, so the rates stay 0 and the
  // call just stores the bases below.
  if (q->last_pull_us != 0) {
    // The factor 8000 is 8 bits times 1000 ms. With a period of 20000 ms, a rise of 5000000 bytes
    // gives 2000000 bits per second, and 600 more frames give 30 frames per second. The divisor is
    // the configured period, not the measured gap between refreshes.
    q->bps = static_cast<u32>((m->bytes - q->byte_base) * 8000u / p);
    q->fps = static_cast<u32>((m->frames - q->frame_base) * 1000u / p);
    if (m->errors < q->error_base) {
      // The media's counter went back (it was reset): no rebuffers counted
      // for this period.
      mnet_printf_error("qoe media: qoe=%p errors=%lu raw_rebuffers=%lu\n", static_cast<void*>(q),
                        static_cast<unsigned long>(m->errors), static_cast<unsigned long>(q->error_base));
      q->rebuffer = 0;
    } else {
      q->rebuffer = m->errors - q->error_base;
    }
    if (q->first_keyframe_ms == 0 && m->first_keyframe_ms != 0) q->first_keyframe_ms = m->first_keyframe_ms;
  }
  // The bases move on every refresh, also after a counter went back, so the next difference covers
  // one refresh gap. This has to follow the calculations above, which need the old values.
  q->byte_base = m->bytes;
  q->frame_base = m->frames;
  q->error_base = m->errors;
  return MNET_OK;
}

s32 qoe_update_packetizer_stat(mnet_qoe_t* q, const packetizer_cfg_t* cfg, const mnet_pktz_statis_t* data,
                               const mnet_network_status_t* net) {
  if (!q || !cfg || !data || !net) return mnet_qoe_cpp::bad("qoe_update_packetizer_stat");
  const u32 p = mnet_qoe_cpp::period();
  // The two cumulative key-frame-request counters: requests made and
  // requests held back by the rate limit.
  const u32 first = cfg->kf_req_total;
  const u32 second = cfg->kf_req_ratelimit;
  if (q->last_pull_us != 0) {
    // The integer division makes this a threshold: with a period of 20000 ms a rise of 20 gives 1
    // and sets the flag, while a rise of 19 gives 0 and clears it.
    q->kf_req_flag = (second - q->kf_req_base) * 1000u / p != 0 ? 1u : 0u;
    q->kf_req_count = first - q->kf_cnt_base;
    q->pps = static_cast<u32>((data->count - static_cast<u64>(q->pkt_base)) * 1000u / p);
    q->loss_count = net->cum_lost - q->loss_base;
  }
  // Mind the pairing: kf_req_base follows the held-back counter used for the flag, and kf_cnt_base
  // follows the requests counter used for kf_req_count.
  q->kf_req_base = second;
  q->kf_cnt_base = first;
  q->pkt_base = static_cast<u32>(data->count);
  q->loss_base = net->cum_lost;
  // Round-trip time and loss fraction are momentary values rather than counters, so they are
  // copied as they are and are valid from the first refresh.
  q->rtt = net->rtt;
  q->fraction_lost = net->loss;
  return MNET_OK;
}

s32 qoe_update_nadp_stat(mnet_qoe_t* q, const netmodules_statis_t* st) {
  if (!q || !st) return mnet_qoe_cpp::bad("qoe_update_nadp_stat");
  return MNET_OK;
}

s32 qoe_update_transport_stat(mnet_qoe_t* q, const transport_statis_t* st) {
  if (!q || !st) return mnet_qoe_cpp::bad("qoe_update_transport_stat");
  // Waits until both time stamps are known, then keeps the first non-zero result. A start of
  // 5000000 us and a first packet at 5120000 us give 120 ms. A difference below 1 ms or a first
  // packet not later than the start gives 0, so the next refresh evaluates it again.
  if (q->first_pkt_ms == 0 && st->recv_start_ts != 0 && st->first_pkt_ts != 0)
    q->first_pkt_ms =
        st->first_pkt_ts > st->recv_start_ts ? static_cast<u32>((st->first_pkt_ts - st->recv_start_ts) / 1000u) : 0;
  return MNET_OK;
}

// A non-zero last pull time also tells the media and packetizer updates that their bases are
// valid. It must be written after them; written earlier, the first refresh would count the whole
// totals as the rise of one period.
s32 qoe_update_last_pull_us(mnet_qoe_t* q, u64 now_us) {
  if (!q) return mnet_qoe_cpp::bad("qoe_update_last_pull_us");
  q->last_pull_us = now_us;
  return MNET_OK;
}

s32 qoe_reset(mnet_qoe_t* q) {
  if (!q) return mnet_qoe_cpp::bad("qoe_reset");
  q->first_pkt_ms = q->first_keyframe_ms = q->bps = q->pps = 0;
  q->byte_base = 0;
  q->pkt_base = q->kf_req_flag = q->kf_req_base = q->kf_req_count = q->kf_cnt_base = 0;
  q->fps = q->rebuffer = 0;
  q->fraction_lost = 0;
  q->loss_count = q->loss_base = 0;
  q->frame_base = 0;
  q->error_base = q->rtt = 0;
  // Clearing the pull time along with the bases makes the next refresh due at once and lets it
  // store bases without computing rates. Otherwise the totals so far would show up as one period's
  // rise.
  q->last_pull_us = 0;
  return MNET_OK;
}

s32 qoe_dump_instance(const mnet_qoe_t* q) {
  if (!q) return mnet_qoe_cpp::bad("qoe_dump_instance");
  mnet_printf("Api: m_dwCreate = %lu, Start = %lu, Reset = %lu\n", static_cast<unsigned long>(q->create),
              static_cast<unsigned long>(q->start), static_cast<unsigned long>(q->reset));
  mnet_printf("Latency: FirstPacket = %lu, FirstKeyframe = %lu\n", static_cast<unsigned long>(q->first_pkt_ms),
              static_cast<unsigned long>(q->first_keyframe_ms));
  mnet_printf("Thruput: bps = %lu, Pps = %lu \n", static_cast<unsigned long>(q->bps), static_cast<unsigned long>(q->pps));
  mnet_printf("Keyframe: ReqFrequency = %u, ReqCount = %lu\n", q->kf_req_flag,
              static_cast<unsigned long>(q->kf_req_count));
  mnet_printf("Impair: Fps = %lu, Rebuffer = %lu, FractionLost = %u, LossCount = %lu\n",
              static_cast<unsigned long>(q->fps), static_cast<unsigned long>(q->rebuffer),
              static_cast<unsigned>(q->fraction_lost), static_cast<unsigned long>(q->loss_count));
  mnet_printf("Network: Rtt = %lu\n", static_cast<unsigned long>(q->rtt));
  return MNET_OK;
}

// A macro rather than a function, so that __LINE__ expands to the line of each use and every log
// line carries its own position.
#define MNET_QOE_LINE(q, fmt, ...)                                                                              \
  mnet_log((q)->owner, MNET_LOG_TIMER_QOE, "[h=%-10d][TIMER-QOE] %s:%d " fmt, mnet_qoe_cpp::owner_handle(q), \
           MNET_LOG_FUNC, __LINE__, ##__VA_ARGS__)

// Prints the same figures as qoe_dump_instance, but goes through the owner's log, with the owner's
// handle in the prefix. The refresh calls it last, so the lines show the new values.
s32 qoe_dump_period(const mnet_qoe_t* q) {
  if (!q) return mnet_qoe_cpp::bad("qoe_dump_period");
  MNET_QOE_LINE(q, "Api: m_dwCreate = %lu, Start = %lu, Reset = %lu\n", static_cast<unsigned long>(q->create),
                static_cast<unsigned long>(q->start), static_cast<unsigned long>(q->reset));
  MNET_QOE_LINE(q, "Latency: FirstPacket = %lu, FirstKeyframe = %lu\n", static_cast<unsigned long>(q->first_pkt_ms),
                static_cast<unsigned long>(q->first_keyframe_ms));
  MNET_QOE_LINE(q, "Thruput: bps = %lu, Pps = %lu \n", static_cast<unsigned long>(q->bps),
                static_cast<unsigned long>(q->pps));
  MNET_QOE_LINE(q, "Keyframe: ReqFrequency = %u, ReqCount = %lu\n", q->kf_req_flag,
                static_cast<unsigned long>(q->kf_req_count));
  MNET_QOE_LINE(q, "Impair: Fps = %lu, Rebuffer = %lu, FractionLost = %u, LossCount = %lu\n",
                static_cast<unsigned long>(q->fps), static_cast<unsigned long>(q->rebuffer),
                static_cast<unsigned>(q->fraction_lost), static_cast<unsigned long>(q->loss_count));
  MNET_QOE_LINE(q, "Network: Rtt = %lu\n", static_cast<unsigned long>(q->rtt));
  return MNET_OK;
}

// ---- by handle ---------------------------------------------------------------------------

s32 mnet_get_statis(MNET_HANDLE handle, mnet_statistic_t* out) {
  // Holds the entry's reference until return. The unlock below runs before the destructor, so the
  // lock is released while the entry is still referenced.
  mnet_qoe_cpp::Held h(handle);
  mnet_entry_t* e = h.e;
  if (!e || !out) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  mnet_entry_rdlock(e);
  // The send side is looked at first, so an entry with a send packetizer is reported as a sender.
  // An entry with neither packetizer returns MNET_OK and leaves the output as it was.
  if (e->send_packetizer) {
    netmodules_statis_t f{}, s{}, n{};
    mnet_nadp_t* nadp = e->send_rtp_channel ? e->send_rtp_channel->nadp : nullptr;
    // A sender without media or adapter returns MNET_EINVAL before any output field is written.
    if (!e->send_media || !nadp) {
      rc = MNET_EINVAL;
    } else {
      media_get_send_frames_statis(e->send_media, &f);
      media_get_sync_send_frames_statis(e->send_media, &s);
      nadp_get_app_send_statis(nadp, &n);
      out->send_frames = static_cast<u32>(f.count);
      out->send_frame_errors = f.errors;
      out->sync_frames = static_cast<u32>(s.count);
      out->sync_frame_errors = s.errors;
      out->send_packets = static_cast<u32>(n.count);
      out->send_lost = n.errors;
    }
  } else if (e->recv_packetizer) {
    mnet_pktz_statis_t d{};
    packetizer_get_recv_data_statis(e->recv_packetizer, &d);
    // These two are written before the media check, so a receive entry without media returns
    // MNET_EINVAL with them already filled.
    out->recv_packets = static_cast<u32>(d.count);
    out->recv_lost = static_cast<u32>(d.lost);
    if (!e->recv_media) {
      rc = MNET_EINVAL;
    } else {
      netmodules_statis_t fr{}, pk{};
      media_get_recv_frames_statis(e->recv_media, &fr);
      media_get_recv_pkts_statis(e->recv_media, &pk);
      out->recv_frames = static_cast<u32>(fr.count);
      // Computed in signed 64 bits because subtracting the media's errors may go below zero, and
      // then held at no less than the packets received. With 1000 received and 50 lost, 30 errors
      // give 1020; 70 errors would give 980 and yield 1000.
      const s64 expected = static_cast<s64>(out->recv_packets) + out->recv_lost - static_cast<s64>(pk.errors);
      out->recv_expected = expected < static_cast<s64>(out->recv_packets) ? out->recv_packets : static_cast<u32>(expected);
    }
  }
  mnet_entry_unlock(e);
  if (rc != MNET_OK) MNET_LOG_TRACE_RET(handle, rc);
  return rc;
}

s32 mnet_update_statis(MNET_HANDLE handle, mnet_qoe_api_type type) {
  mnet_qoe_cpp::Held h(handle);
  if (!h.e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // The counters are plain integers, so raising one needs the write lock. The QoE refresh copies
  // them into the record.
  mnet_entry_wrlock(h.e);
  switch (type) {
    case MNET_QOE_API_CREATE:
      h.e->statis.create++;
      break;
    case MNET_QOE_API_START:
      h.e->statis.start++;
      break;
    case MNET_QOE_API_RESET:
      h.e->statis.reset++;
      break;
    default:
      // An unknown type is traced and changes no counter; the result is still MNET_OK.
      MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
      break;
  }
  mnet_entry_unlock(h.e);
  return MNET_OK;
}

// Takes neither reference nor lock; the caller has to keep the entry valid and its counters steady
// during the copy.
s32 _mnet_get_qoe_statis(mnet_entry_t* entry, mnet_statis_t* out) {
  if (!entry || !out) return mnet_qoe_cpp::bad("_mnet_get_qoe_statis");
  *out = entry->statis;
  return MNET_OK;
}

s32 mnet_enable_qoe(MNET_HANDLE handle, BOOL32 enable) {
  mnet_qoe_cpp::Held h(handle);
  if (!h.e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  mnet_entry_wrlock(h.e);
  // Both directions can be repeated: enabling an entry that has a record keeps that record and its
  // figures, and disabling one without a record does nothing.
  if (enable && !h.e->qoe) {
    mnet_qoe_t* q = qoe_create();
    if (!q) {
      rc = MNET_ENOMEM;
    } else {
      q->owner = h.e;
      // This first reference belongs to the entry. The record is attached after its owner and
      // reference are set, so it is complete once e->qoe points to it.
      qoe_ref(q, 1);
      h.e->qoe = q;
    }
  } else if (!enable && h.e->qoe) {
    mnet_qoe_t* q = h.e->qoe;
    // The pointer is cleared before the reference is dropped, since the drop may free the record.
    h.e->qoe = nullptr;
    qoe_ref(q, -1);
  }
  mnet_entry_unlock(h.e);
  return rc;
}

s32 mnet_get_qoe_stat(MNET_HANDLE handle, mnet_qoe_status* out) {
  mnet_qoe_cpp::Held h(handle);
  if (!h.e || !out) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_rdlock(h.e);
  // An entry without a record gives MNET_ENOTINITED, which sets it apart from a bad handle or a
  // null output.
  const s32 rc = h.e->qoe ? qoe_get_recv_stat(h.e->qoe, out) : MNET_ENOTINITED;
  mnet_entry_unlock(h.e);
  return rc;
}

s32 mnet_dump_qoe(MNET_HANDLE handle) {
  mnet_qoe_cpp::Held h(handle);
  if (!h.e) {
    MNET_LOG_TRACE_RET(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_rdlock(h.e);
  if (mnet_qoe_t* q = h.e->qoe) {
    // A reference of the dump's own keeps the record alive while it is printed. With QoE off
    // nothing is printed and the result is MNET_OK.
    qoe_ref(q, 1);
    qoe_dump_instance(q);
    qoe_ref(q, -1);
  }
  mnet_entry_unlock(h.e);
  return MNET_OK;
}

s32 _mnet_update_qoe_stat(mnet_entry_t* e, u64 now_us) {
  if (!e) return MNET_EINVAL;
  // Refreshing applies to entries without a send packetizer. A missing record, by contrast, is the
  // normal state of an entry with QoE off and is no error.
  if (e->send_packetizer) return MNET_EINVAL;
  mnet_qoe_t* q = e->qoe;
  if (!q) return MNET_OK;
  // Due once a whole period has passed since the last refresh (a clock
  // reading before it is not due either).
  if (q->last_pull_us != 0 &&
      (now_us < q->last_pull_us || now_us - q->last_pull_us < static_cast<u64>(mnet_qoe_cpp::period()) * 1000u))
    return MNET_OK;
  mnet_core_channel_t* rtp = e->recv_rtp_channel ? mnet_core_channel_of(e->recv_rtp_channel) : nullptr;
  // All sources are checked before anything is logged or changed. When one is missing the pull
  // time stays as it was, so the next call tries again.
  if (!e->recv_media || !e->recv_packetizer || !rtp || !rtp->base.nadp || !rtp->transport) return MNET_OK;
  const int h = static_cast<int>(e->handle);
  mnet_log(e, MNET_LOG_TIMER_QOE, "[h=%-10d][TIMER-QOE] %s:%d QOE start update recv-stat!\n", h, MNET_LOG_FUNC,
           __LINE__);
  qoe_update_entry_stat(q, &e->statis);
  // A source that cannot be read leaves its zeroed record in place.
  netmodules_statis_t ms{};
  mnet_media_cfg_t mc{};
  media_get_recv_statis(e->recv_media, &ms);
  media_get_recv_cfg(e->recv_media, &mc);
  // Filled by position, so the order must match mnet_qoe_media_in_t: frames, bytes, errors, first
  // keyframe.
  const mnet_qoe_media_in_t media{ms.count, ms.bytes, ms.errors, static_cast<u32>(mc.first_keyframe_ms)};
  qoe_update_media_stat(q, &media);
  packetizer_cfg_t pc{};
  mnet_pktz_statis_t pd{};
  mnet_network_status_t ns{};
  packetizer_get_recv_statis(e->recv_packetizer, &pc);
  packetizer_get_recv_data_statis(e->recv_packetizer, &pd);
  packetizer_get_recv_network_status(e->recv_packetizer, &ns);
  qoe_update_packetizer_stat(q, &pc, &pd, &ns);
  transport_statis_t ts{};
  transport_get_recv_statis(rtp->transport, &ts);
  qoe_update_transport_stat(q, &ts);
  // Stamped after all updates, because they read the old value to tell a first refresh from a
  // later one.
  qoe_update_last_pull_us(q, now_us);
  mnet_log(e, MNET_LOG_TIMER_QOE, "[h=%-10d][TIMER-QOE] %s:%d QOE updated's stat:\n", h, MNET_LOG_FUNC, __LINE__);
  qoe_dump_period(q);
  return MNET_OK;
}

s32 _mnet_process_recv_timers(MNET_HANDLE handle, u64 now_us) {
  mnet_entry_t* e = mnet_get_entry(handle);
  if (!e) return MNET_EINVAL;
  s32 rc = MNET_EINVAL;
  // The caller (a pace task) holds the entry's lock around this call.
  if (!e->send_packetizer) {
    // The refresh result is dropped: not being due or having no record is no failure of the timer
    // call, so a receive entry gets MNET_OK.
    _mnet_update_qoe_stat(e, now_us);
    rc = MNET_OK;
  }
  // The receive packetizer's timers run on the library clock (now_us is
  // the last frame's time).
  if (e->recv_packetizer) (void)packetizer_process_recv_timers(e->recv_packetizer, mnet_time_us() / 1000);
  mnet_put_entry(e);
  return rc;
}
