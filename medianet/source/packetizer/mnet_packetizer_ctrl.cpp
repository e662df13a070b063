// The packetizer front end's controls: the two crypt objects of an instance,
// the sync configuration, key-frame requests rate-limited in both
// directions, the once-a-second send statistics before the
// implementation's timers, bandwidth try-increase notifications, the
// statistics copies and the dump.

#include <atomic>
#include <cstring>
#include <thread>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"

// Public entry points check their arguments, take the instance's read-write lock for a scoped
// block, work on the instance's fields and pass control to the implementation through its optional
// ops table, where a missing entry usually counts as success. The write lock covers changes of
// crypt objects, configuration and smoothed statistics. Paths under the read lock can run side by
// side, so their shared stamps and counters are atomic. Outgoing crypt users that skip the lock
// are tracked by a generation count, and the bandwidth fields have a mutex of their own. Results
// are traced after the block closes, and only negative codes with bit 30 set are logged.
#define PKTZC_TRACE(rc)                                                     \
  do {                                                                      \
    const s32 pktzc_rc_ = (rc);                                             \
    if (pktzc_rc_ < 0 && (pktzc_rc_ & 0x40000000)) MNET_LOG_TRACE_RET(-1, pktzc_rc_); \
  } while (0)

namespace mnet_packetizer_ctrl {

// Scope decides how long the lock is held, so early returns release it too. Callers that trace a
// result close the block first to log without the lock.
struct ReadHold {
  explicit ReadHold(mnet_packetizer_t* ins) : lock(ins->lock) { mnet_os_rwlock_rdlock(lock); }
  ~ReadHold() { mnet_os_rwlock_unlock(lock); }
  mnet_os_rwlock_t* lock;
};
struct WriteHold {
  explicit WriteHold(mnet_packetizer_t* ins) : lock(ins->lock) { mnet_os_rwlock_wrlock(lock); }
  ~WriteHold() { mnet_os_rwlock_unlock(lock); }
  mnet_os_rwlock_t* lock;
};
// The bandwidth notification's own lock (an instance made by
// packetizer_create_instance always has one).
struct BweHold {
  // Where both locks are needed, this one is taken after the instance lock; packetizer_bwe_try_cb
  // takes this one alone, so the two cannot block each other.
  explicit BweHold(mnet_packetizer_t* ins) : lock(ins->bwe_lock) {
    if (lock) mnet_os_mutex_lock(lock);
  }
  ~BweHold() {
    if (lock) mnet_os_mutex_unlock(lock);
  }
  mnet_os_mutex_t* lock;
};

// The two object slots of a direction: the RTP/RTCP object and the object
// of the feedback that flows the other way.
struct Slots {
  // Both members point at the instance's own fields, so they may be used only while its lock is
  // held, and a store through them changes the instance.
  mnet_sec_t** rtp;
  mnet_sec_t** fb;
};
// The directions share the same two fields with the roles exchanged: the feedback slot for sending
// is the main slot for receiving. Enabling one direction therefore occupies a slot the other
// needs, and disabling either empties both.
Slots slots_of(mnet_packetizer_t* ins, bool send) {
  return send ? Slots{&ins->sec_out, &ins->sec_in} : Slots{&ins->sec_in, &ins->sec_out};
}

// Other kinds, MNET_CRYPT_PKT_NULL among them, get no feedback object, and the slot stays null.
bool protected_kind(u8 t) { return t == MNET_CRYPT_PKT_H235 || t == MNET_CRYPT_PKT_SRTP || t == MNET_CRYPT_PKT_DTLS; }

// A slot's new object: sec_out through the swap (its users may skip the
// lock), sec_in directly (its users hold the lock).
void replace_slot(mnet_packetizer_t* ins, mnet_sec_t** slot, mnet_sec_t* next) {
  // Comparing the slot's address, not the direction, picks the method, because sec_out is the main
  // slot when sending and the feedback slot when receiving.
  if (slot == &ins->sec_out) {
    packetizer_swap_sec_out(ins, next);
    return;
  }
  if (*slot) sec_destroy_instance(*slot);
  *slot = next;
}

// Needs the write lock. Both objects are built before either slot is touched, so a failure leaves
// the instance as it was. Keys cannot be replaced in place: an occupied slot gives MNET_EMISMATCH
// until a disable call empties it.
s32 enable_crypt(mnet_packetizer_t* ins, bool send, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg) {
  Slots s = slots_of(ins, send);
  // cfg may be null here, so it must not be read before this branch has returned.
  if (!enable) {
    replace_slot(ins, s.rtp, nullptr);
    replace_slot(ins, s.fb, nullptr);
    return MNET_OK;
  }
  const s32 h = cfg->rtp.key.handle;
  // SRTP protects RTCP with the same session, so its RTCP and feedback
  // streams must be SRTP too (feedback may also be left unprotected).
  if (cfg->rtp.pkt_type == MNET_CRYPT_PKT_SRTP &&
      (cfg->rtcp.pkt_type != MNET_CRYPT_PKT_SRTP ||
       (cfg->rtcpfb.pkt_type != MNET_CRYPT_PKT_NULL && cfg->rtcpfb.pkt_type != MNET_CRYPT_PKT_SRTP))) {
    MNET_LOG_E(nullptr, h, "[h=%d]rtp pkt:%d, rtcp pkt:%d, rtcpfb pkt:%d not the same\n", h, cfg->rtp.pkt_type,
               cfg->rtcp.pkt_type, cfg->rtcpfb.pkt_type);
    return MNET_ERROR;
  }
  if (*s.rtp) {
    MNET_LOG_E(nullptr, h, "[h=%d]rtp rtcp crypt object already exists\n", h);
    return MNET_EMISMATCH;
  }
  if (*s.fb) {
    MNET_LOG_E(nullptr, h, "[h=%d]rtcpfb crypt object already exists\n", h);
    return MNET_EMISMATCH;
  }
  mnet_crypt_cfg_t c{};
  c.init = cfg->init;
  c.send = cfg->send;
  c.rtp = cfg->rtp;
  c.rtcp = cfg->rtcp;
  mnet_sec_t* rtp_obj = sec_create_instance(&c);
  if (!rtp_obj) {
    MNET_LOG_E(nullptr, h, "[h=%d]creat rtp rtcp crypt object failed\n", h);
    return MNET_ENOTSUPP;
  }
  // Feedback runs against the media, so its object gets the opposite send flag. Its one stream
  // configuration fills both the RTP and the RTCP part, which lets get_crypt read it back from
  // either.
  mnet_sec_t* fb_obj = nullptr;
  if (protected_kind(cfg->rtcpfb.pkt_type)) {
    mnet_crypt_cfg_t f{};
    f.init = cfg->init;
    f.send = !cfg->send;
    f.rtp = cfg->rtcpfb;
    f.rtcp = cfg->rtcpfb;
    fb_obj = sec_create_instance(&f);
    if (!fb_obj) {
      // The main object is not yet in a slot, so nothing else would free it.
      sec_destroy_instance(rtp_obj);
      return MNET_ENOTSUPP;
    }
  }
  replace_slot(ins, s.rtp, rtp_obj);
  replace_slot(ins, s.fb, fb_obj);
  return MNET_OK;
}

// The caller cannot know the stored key's length beforehand, so a buffer must have room for the
// longest key.
bool key_buffer_ok(const mnet_crypt_stream_cfg_t& s) { return s.key.key && s.key.key_len >= MNET_CRYPT_KEY_MAX; }

// Reads an object back into a configuration whose two stream parts use the
// given caller's stream parts' key buffers.
s32 read_object(mnet_sec_t* obj, BOOL32 send, const mnet_crypt_stream_cfg_t& rtp_in,
                const mnet_crypt_stream_cfg_t& rtcp_in, mnet_crypt_cfg_t* out) {
  *out = mnet_crypt_cfg_t{};
  out->send = send;
  // Copying the caller's stream parts carries their key pointers and lengths into out, so the
  // object has somewhere to put the keys.
  out->rtp = rtp_in;
  out->rtcp = rtcp_in;
  return sec_get_crypt_cfg(obj, out);
}

// Called with the instance lock held in either mode.
s32 get_crypt(mnet_packetizer_t* ins, bool send, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg) {
  Slots s = slots_of(ins, send);
  *enabled = *s.rtp ? TRUE : FALSE;
  // This value survives only if both slots are empty; the caller then gets MNET_ENOTINITED along
  // with enabled set to FALSE.
  s32 rc = MNET_ENOTINITED;
  if (*s.rtp) {
    mnet_crypt_cfg_t c;
    rc = read_object(*s.rtp, send, cfg->rtp, cfg->rtcp, &c);
    // The caller's configuration is overwritten only after a successful read, so a failed one
    // leaves its key pointers and lengths in place.
    if (rc == MNET_OK) {
      cfg->init = c.init;
      cfg->send = c.send;
      cfg->rtp = c.rtp;
      cfg->rtcp = c.rtcp;
    }
  }
  if (*s.fb) {
    mnet_crypt_cfg_t c;
    rc = read_object(*s.fb, !send, cfg->rtcpfb, cfg->rtcpfb, &c);
    if (rc == MNET_OK) cfg->rtcpfb = c.rtcp;
  }
  return rc;
}

// Gives an audio instance an even source id and the odd number after it as its retransmission id.
// A nonzero type derives the id from the group name, so equal names give equal ids; type 0 draws a
// random one. For example, a hash of 0x1235 gives source 0x1234 and retransmission 0x1235.
s32 sync_ssrcts(mnet_packetizer_t* ins, mnet_sync_cfg_t* cfg) {
  const s32 h = ins->cfg.channel_id;
  // Video keeps its ids, but the MNET_OK lets packetizer_set_sync_cfg record the new type all the
  // same.
  if (!mnet_is_audio_ptype(ins->cfg.media_type)) {
    MNET_LOG_I(nullptr, h, "[h=%d] media type is video!\n", h);
    return MNET_OK;
  }
  u32 ssrc;
  if (cfg->type != 0) {
    char id[MNET_PKTZ_SYNC_ID_SIZE];
    std::memcpy(id, cfg->sync_group_id, sizeof(id));
    // The group id may fill its array without a terminator, and the hash needs a terminated
    // string.
    id[sizeof(id) - 1] = '\0';
    ssrc = mnet_str_hash(id) & ~1u;
    // Hashes 0 and 1 both end up here once the low bit is cleared. The same name would hash the
    // same way again, so this is an error, whereas the random branch just draws again.
    if (ssrc == 0) {
      MNET_LOG_E(nullptr, h, "[h=%d] sync ssrc is 0 after string hash, ret = %d!\n", h, MNET_EINVAL);
      return MNET_EINVAL;
    }
  } else {
    do {
      ssrc = static_cast<u32>(mnet_rand()) & ~1u;
    } while (ssrc == 0);
  }
  s32 rc = ins->ops.set_sourceid ? ins->ops.set_sourceid(ins, reinterpret_cast<char*>(&ssrc), 4) : MNET_OK;
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, h, "[h=%d] sync set sourceid to 0x%x failed, ret = %d!\n", h, ssrc, rc);
    return rc;
  }
  MNET_LOG_I(nullptr, h, "[h=%d] sync set sourceid to 0x%x succeed!\n", h, ssrc);
  u32 rtx = ssrc | 1u;
  mnet_pkt_rtx_cfg_t rc_cfg{reinterpret_cast<u8*>(&rtx), 4, 0};
  rc = ins->ops.set_rtx ? ins->ops.set_rtx(ins, &rc_cfg) : MNET_OK;
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, h, "[h=%d] sync set rtxid to 0x%x failed, ret = %d!\n", h, rtx, rc);
  } else {
    MNET_LOG_I(nullptr, h, "[h=%d] sync set rtxid to 0x%x succeed!\n", h, rtx);
  }
  return rc;
}

// Claims a rate-limit slot: when now is past last + period, moves the stamp
// from last to now in one compare-and-swap and reports the old stamp.
bool claim(u64* stamp, u64 now, u32 period, u64* old) {
  u64 last = __atomic_load_n(stamp, __ATOMIC_ACQUIRE);
  // With a stamp of 5000 and a period of 1000, 6000 is refused and 6001 is accepted. Adding to the
  // stamp, not subtracting it from now, avoids an unsigned wrap when another thread has stored a
  // later time. A failed exchange reloads last, so of two threads with the same now only one wins.
  while (now > last + period) {
    if (__atomic_compare_exchange_n(stamp, &last, now, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      *old = last;
      return true;
    }
  }
  return false;
}

// Callers hold only the read lock, so increments can coincide. Nothing is ordered by these
// counters, so relaxed atomics are enough.
void bump(u32* counter) { __atomic_add_fetch(counter, 1u, __ATOMIC_RELAXED); }

// The send statistics pass (under the write lock).
s32 statistics_pass(mnet_packetizer_t* ins, u64 now_ms) {
  mnet_pktz_statis_t* st = &ins->send_data_statis;
  // Stamped before anything can fail, so a failing receiver query is not repeated until the next
  // period.
  st->last_time = now_ms;
  // The send path adds to the period's bits without the instance lock (the
  // module's RTCP): taken and cleared in one step.
  const u64 period_bits = __atomic_exchange_n(&st->period_bits, 0ull, __ATOMIC_RELAXED);
  if (period_bits > st->peak_bits) st->peak_bits = period_bits;
  // Each pass moves the average a tenth of the way to the new value: 1000000 smoothed and 2000000
  // in this period give 1100000.
  st->smooth_bits = static_cast<u64>(0.9 * static_cast<double>(st->smooth_bits) +
                                     0.1 * static_cast<double>(period_bits));
  if (!ins->ops.get_send_receivers) return MNET_OK;
  // Static storage keeps 1024 entries off the stack, and one table per thread keeps instances
  // served by different threads from overwriting each other's results.
  static thread_local mnet_send_receiver_t table[1024];
  u32 count = 1024;
  const s32 rc = ins->ops.get_send_receivers(ins, &count, table);
  if (rc != MNET_OK) return rc;
  // The loop must stay within the table even if the implementation reports more receivers than it
  // was given room for.
  if (count > 1024) count = 1024;
  u32 worst = 0;
  u32 last_rtt = 0;
  for (u32 i = 0; i < count; ++i) {
    // Loss arrives as a fraction of 255 and becomes a whole percentage, rounded down: 51 gives 20,
    // 2 gives 0. The highest receiver's loss is kept, while the round-trip time is that of the
    // last entry.
    const u32 loss = static_cast<u32>(table[i].loss) * 100u / 255u;
    if (loss > worst) worst = loss;
    last_rtt = table[i].avg_rtt;
  }
  // With no receivers both inputs are 0, so the averages decay: a loss of 20 becomes 18 and a
  // round-trip time of 100 becomes 90.
  st->smooth_loss = 0.9f * st->smooth_loss + 0.1f * static_cast<float>(worst);
  st->smooth_rtt = static_cast<u32>(0.9 * static_cast<double>(st->smooth_rtt) + 0.1 * static_cast<double>(last_rtt));
  return MNET_OK;
}

}  // namespace mnet_packetizer_ctrl

namespace pktzc = mnet_packetizer_ctrl;

// ---- sec_out for the paths that skip the instance lock ------------------------------------
//
// A holder counts itself into the current generation and checks that the
// generation did not move meanwhile (else it counts itself out and tries
// again), then reads the object. A swap stores the new object, moves the
// generation and waits until the old one has no holder: a holder that
// counted itself in before the move is waited for, one that counts itself
// in after it reads the new object. Sequentially consistent throughout.

mnet_sec_t* packetizer_hold_sec_out(mnet_packetizer_t* ins, u32* gen) {
  // The caller must pass the returned gen to packetizer_release_sec_out, even when the object is
  // null. Until then it must not wait for the instance lock: a swap made under the write lock
  // waits for this holder, and each would block the other.
  u32 g;
  for (;;) {
    g = __atomic_load_n(&ins->sec_gen, __ATOMIC_SEQ_CST) & 1u;
    __atomic_add_fetch(&ins->sec_users[g], 1u, __ATOMIC_SEQ_CST);
    // Suppose a swap moves the generation from 4 to 5 between the load and the count. The holder
    // then sits in users[0], which that swap may have already found empty, and the next swap waits
    // on users[1]. Without this check the object could be destroyed while in use.
    if ((__atomic_load_n(&ins->sec_gen, __ATOMIC_SEQ_CST) & 1u) == g) break;
    __atomic_sub_fetch(&ins->sec_users[g], 1u, __ATOMIC_SEQ_CST);
  }
  *gen = g;
  return __atomic_load_n(&ins->sec_out, __ATOMIC_SEQ_CST);
}

void packetizer_release_sec_out(mnet_packetizer_t* ins, u32 gen) {
  __atomic_sub_fetch(&ins->sec_users[gen & 1u], 1u, __ATOMIC_SEQ_CST);
}

void packetizer_swap_sec_out(mnet_packetizer_t* ins, mnet_sec_t* next) {
  // The object must change before the generation does. In the reverse order, a holder in the new
  // generation could still read the old object, and the wait below would not cover it.
  mnet_sec_t* old = __atomic_exchange_n(&ins->sec_out, next, __ATOMIC_SEQ_CST);
  // The add returns the value before the move, so g names the generation just closed, the one
  // whose holders may have the old object.
  const u32 g = __atomic_fetch_add(&ins->sec_gen, 1u, __ATOMIC_SEQ_CST) & 1u;
  // A holder protects one packet: the wait is short.
  while (__atomic_load_n(&ins->sec_users[g], __ATOMIC_SEQ_CST) != 0) std::this_thread::yield();
  if (old) sec_destroy_instance(old);
}

// ---- crypt channels -----------------------------------------------------------------------

s32 packetizer_enable_send_crypt(mnet_packetizer_t* ins, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg) {
  // A null cfg is accepted for disabling, which does not read it.
  if (!ins || (enable && !cfg)) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::WriteHold hold(ins);
    rc = pktzc::enable_crypt(ins, true, enable, cfg);
  }
  PKTZC_TRACE(rc);
  return rc;
}

s32 packetizer_enable_recv_crypt(mnet_packetizer_t* ins, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg) {
  if (!ins || (enable && !cfg)) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::WriteHold hold(ins);
    rc = pktzc::enable_crypt(ins, false, enable, cfg);
  }
  PKTZC_TRACE(rc);
  return rc;
}

s32 packetizer_get_send_crypt_cfg(mnet_packetizer_t* ins, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg) {
  // All three key buffers must be present, even if the feedback stream turns out to have no
  // object.
  if (!ins || !enabled || !cfg || !pktzc::key_buffer_ok(cfg->rtp) || !pktzc::key_buffer_ok(cfg->rtcp) ||
      !pktzc::key_buffer_ok(cfg->rtcpfb)) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::ReadHold hold(ins);
    rc = pktzc::get_crypt(ins, true, enabled, cfg);
  }
  PKTZC_TRACE(rc);
  return rc;
}

s32 packetizer_get_recv_crypt_cfg(mnet_packetizer_t* ins, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg) {
  if (!ins || !enabled || !cfg || !pktzc::key_buffer_ok(cfg->rtp) || !pktzc::key_buffer_ok(cfg->rtcp) ||
      !pktzc::key_buffer_ok(cfg->rtcpfb)) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::ReadHold hold(ins);
    rc = pktzc::get_crypt(ins, false, enabled, cfg);
  }
  PKTZC_TRACE(rc);
  return rc;
}

// ---- sync ---------------------------------------------------------------------------------

s32 packetizer_set_sync_cfg(mnet_packetizer_t* ins, mnet_sync_cfg_t* cfg) {
  if (!ins || !cfg) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // Types other than 0 need a group name, since an empty one would identify no group.
  if (cfg->type != 0 && cfg->sync_group_id[0] == '\0') {
    MNET_LOG_E(nullptr, ins->cfg.channel_id, "[h=%d] sync_group_id strlen is 0\n", ins->cfg.channel_id);
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::WriteHold hold(ins);
    const u32 active = ins->cfg.sync_type;
    // Type 0 is accepted from any state and goes through the path of the active type. Types 1 and
    // 2 are accepted only while none is active, so going from 1 to 2, or setting 1 twice, gives
    // MNET_EBUSY until type 0 is set. Type 0 with nothing active still draws new random ids for
    // audio.
    const bool ssrcts = (cfg->type == 0 && active != 2) || (cfg->type == 1 && active == 0);
    const bool cnamentp = (cfg->type == 0 && active == 2) || (cfg->type == 2 && active == 0);
    if (ssrcts) {
      rc = pktzc::sync_ssrcts(ins, cfg);
    } else if (cnamentp) {
      rc = MNET_OK;  // CNAME/NTP sync needs nothing of the packetizer
    } else {
      rc = MNET_EBUSY;
    }
    // The type and group are recorded only after success, so a refused or failed call leaves the
    // recorded sync state unchanged.
    if (rc == MNET_OK && (ssrcts || cnamentp)) {
      ins->cfg.sync_type = cfg->type;
      if (cfg->type == 0) {
        std::memset(ins->cfg.sync_groupid, 0, sizeof(ins->cfg.sync_groupid));
      } else {
        std::memcpy(ins->cfg.sync_groupid, cfg->sync_group_id, sizeof(ins->cfg.sync_groupid));
        ins->cfg.sync_groupid[sizeof(ins->cfg.sync_groupid) - 1] = '\0';
      }
    }
  }
  PKTZC_TRACE(rc);
  return rc;
}

// ---- key frames ---------------------------------------------------------------------------

s32 packetizer_request_keyframe(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  {
    pktzc::ReadHold hold(ins);
    // Without the operation the call succeeds and is neither counted nor charged to the rate
    // limit.
    if (!ins->ops.request_keyframe) return MNET_OK;
    const s32 h = ins->cfg.channel_id;
    const u64 now = mnet_time_us() / 1000;
    mnet_kf_printf("[h=%d] request keyframe! now=%llu\n", h, static_cast<unsigned long long>(now));
    pktzc::bump(&ins->cfg.kf_req_total);
    u64 old = 0;
    if (pktzc::claim(&ins->cfg.kf_req_time, now, mnet_kf_request_period_ms(), &old)) {
      rc = ins->ops.request_keyframe(ins);
      // A request that did not go out does not count for the limit.
      if (rc != MNET_OK) {
        // The old stamp goes back only if the stamp is still this call's own. If another thread
        // has claimed a later slot meanwhile, the exchange fails and that claim stands.
        u64 expect = now;
        __atomic_compare_exchange_n(&ins->cfg.kf_req_time, &expect, old, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
      }
    } else {
      mnet_kf_printf("[h=%d] keyframe request is ratelimited!\n", h);
      pktzc::bump(&ins->cfg.kf_req_ratelimit);
      rc = MNET_PKTZ_ERATELIMIT;
    }
  }
  PKTZC_TRACE(rc);
  return rc;
}

void packetizer_keyframe_request_received(void* ctx) {
  auto* ins = static_cast<mnet_packetizer_t*>(ctx);
  if (!ins) {
    mnet_kf_printf("keyframe request received, but ins is NULL!\n");
    return;
  }
  pktzc::ReadHold hold(ins);
  const s32 h = ins->cfg.channel_id;
  const u64 now = mnet_time_us() / 1000;
  mnet_kf_printf("[h=%d] keyframe request received and cb will start!  now=%llu\n", h,
                 static_cast<unsigned long long>(now));
  pktzc::bump(&ins->cfg.kf_rsp_total);
  // Requests are counted before this check, so kf_rsp_total includes those that arrive with no
  // callback set.
  const mnet_keyframe_request_cb cb = ins->cfg.keyframe_request_cb;
  if (!cb) {
    mnet_kf_printf("[h=%d] keyframe request received, but keyframe_request_cb is not set!\n", h);
    return;
  }
  u64 old = 0;
  if (pktzc::claim(&ins->cfg.kf_rsp_time, now, mnet_kf_response_period_ms(), &old)) {
    // The callback runs with the read lock held, so it must not call functions here that take the
    // write lock, such as packetizer_set_keyframe_request_cb: they would wait for the caller's own
    // hold.
    cb(ins->cfg.keyframe_request_ctx);
  } else {
    mnet_kf_printf("[h=%d] keyframe request cb is ratelimited!\n", h);
    pktzc::bump(&ins->cfg.kf_rsp_ratelimit);
  }
}

s32 packetizer_set_keyframe_request_cb(mnet_packetizer_t* ins, mnet_keyframe_request_cb cb, void* ctx) {
  if (!ins) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  {
    // The write lock changes callback and context as a pair and waits for calls made under the
    // read lock. Once this returns, no call from this code with the old pair is still running.
    // Setting the same pair again does not reach the implementation.
    pktzc::WriteHold hold(ins);
    if (cb != ins->cfg.keyframe_request_cb || ctx != ins->cfg.keyframe_request_ctx) {
      ins->cfg.keyframe_request_cb = cb;
      ins->cfg.keyframe_request_ctx = ctx;
      rc = ins->ops.set_keyframe_request_cb ? ins->ops.set_keyframe_request_cb(ins) : MNET_OK;
    }
  }
  PKTZC_TRACE(rc);
  return rc;
}

s32 packetizer_respond_keyframe_request(mnet_packetizer_t* ins) {
  if (!ins) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pktzc::ReadHold hold(ins);
  // This path bypasses the rate limit and the counters; a missing callback still gives MNET_OK.
  if (ins->cfg.keyframe_request_cb) ins->cfg.keyframe_request_cb(ins->cfg.keyframe_request_ctx);
  return MNET_OK;
}

s32 packetizer_set_keyframe_request_type(mnet_packetizer_t* ins, int type) {
  if (!ins) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc;
  {
    pktzc::WriteHold hold(ins);
    // The operation receives only the instance, so the type has to be stored before the call.
    ins->cfg.keyframe_request_type = type;
    rc = ins->ops.set_keyframe_request_type ? ins->ops.set_keyframe_request_type(ins) : MNET_OK;
  }
  PKTZC_TRACE(rc);
  return rc;
}

// ---- timers and bandwidth -------------------------------------------------------------------

s32 packetizer_process_send_timers(mnet_packetizer_t* ins, u64 now_ms) {
  if (!ins) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  {
    pktzc::WriteHold hold(ins);
    // Exactly 1000 ms is not enough; the pass runs from 1001 on. It comes first so that the
    // implementation's timers find fresh averages.
    if (now_ms - ins->send_data_statis.last_time > 1000) rc = pktzc::statistics_pass(ins, now_ms);
    if (ins->ops.process_send_timers) rc = ins->ops.process_send_timers(ins, now_ms);
  }
  // MNET_ENOTINITED is kept out of the trace on this periodic path, but the caller still receives
  // it.
  PKTZC_TRACE(rc == MNET_ENOTINITED ? MNET_OK : rc);
  return rc;
}

// Hands a pending notification to the caller along with the configured callback, which is not
// called here. TRUE means info was filled in.
BOOL32 packetizer_check_bwe_cb(mnet_packetizer_t* ins, u64 /*now*/, mnet_pkt_bwe_cb_info_t* info) {
  if (!ins || !info) {
    PKTZC_TRACE(MNET_EINVAL);
    return FALSE;
  }
  pktzc::ReadHold hold(ins);
  if (!ins->cfg.bwe_enable) return FALSE;
  // The read lock admits several callers at once; this mutex makes sure only one of them takes the
  // notification before the flag is cleared.
  pktzc::BweHold fields(ins);
  if (ins->bwe_pending != 1) return FALSE;
  info->cbctx = ins->cfg.bwe_cbctx;
  info->cbfunc = ins->cfg.bwe_cbfunc;
  info->cur = ins->bwe_cur;
  info->delta = ins->bwe_delta;
  ins->bwe_pending = 0;
  return TRUE;
}

void packetizer_bwe_try_cb(void* ctx, const mnet_pkt_bwe_try_info_t* info) {
  auto* ins = static_cast<mnet_packetizer_t*>(ctx);
  if (!ins || !info) return;
  // The notification may come from inside the instance's own receive path
  // (an RTCP report that starts a trial or decides a bitrate), which holds
  // the instance lock: only the fields' own lock is taken.
  pktzc::BweHold fields(ins);
  // There is room for one notification, so a newer one overwrites one not yet collected. The mutex
  // hides the half-written fields from packetizer_check_bwe_cb, even though the flag is set first.
  ins->bwe_pending = 1;
  ins->bwe_range[0] = info->minimum;
  ins->bwe_range[1] = info->maximum;
  ins->bwe_delta = info->delta;
  ins->bwe_cur = info->current;
}

// Switches forward error correction on or off for a bandwidth trial on a sending video instance.
// It takes the write lock itself, so unlike packetizer_bwe_try_cb it must not be called from a
// path that already holds the instance lock.
void packetizer_try_increase_bw(void* ctx, const mnet_pkt_bwe_try_info_t* info) {
  auto* ins = static_cast<mnet_packetizer_t*>(ctx);
  if (!ins || !info) return;
  pktzc::WriteHold hold(ins);
  if (!ins->cfg.send || mnet_is_audio_ptype(ins->cfg.media_type)) return;
  const s32 h = ins->cfg.channel_id;
  // get_crypt needs buffers to read the keys into, though only the packet type is used afterwards;
  // the copies are cleared before the result is examined.
  u8 keys[3][MNET_CRYPT_KEY_MAX];
  mnet_crypt_channel_cfg_t cc{};
  cc.rtp.key.key = keys[0];
  cc.rtcp.key.key = keys[1];
  cc.rtcpfb.key.key = keys[2];
  cc.rtp.key.key_len = cc.rtcp.key.key_len = cc.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
  BOOL32 enabled = FALSE;
  const s32 rc = pktzc::get_crypt(ins, true, &enabled, &cc);
  std::memset(keys, 0, sizeof(keys));
  if (rc != MNET_OK) {
    MNET_LOG_W(nullptr, h, "[h=%d]get crypt cfg fail:%d, not try\n", h, rc);
    return;
  }
  if (enabled && cc.rtp.pkt_type == MNET_CRYPT_PKT_SRTP) {
    MNET_LOG_W(nullptr, h, "[h=%d]not try for srtp now\n", h);
    return;
  }
  const BOOL32 trying = info->trying ? TRUE : FALSE;
  ins->cfg.fec_enable = trying;
  if (ins->ops.enable_send_fec) ins->ops.enable_send_fec(ins, trying);
  mnet_alfec_param_t p{0, 5, 25, 0, 100, 0};
  if (trying == 1) {
    // No current rate gives no loss figure: the defaults stand.
    if (info->current != 0) {
      // The increase as a percentage of the current rate: a delta of 200 on 1000 gives 20, and the
      // parameters become 0, 20, 22, 0, 100, 1. The 64-bit product matters because a delta of
      // 50000000 times 100 does not fit in 32 bits.
      const u32 drop = static_cast<u32>(static_cast<u64>(info->delta) * 100u / info->current);
      p = mnet_alfec_param_t{0, drop, drop + 2, 0, 100, 1};
    }
  }
  // This also runs when a trial ends, so the default parameters are put back after the feature is
  // switched off.
  if (ins->ops.set_send_fec) ins->ops.set_send_fec(ins, &p);
}

// ---- statistics and dump ---------------------------------------------------------------------

s32 packetizer_get_send_data_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out) {
  if (!ins || !out) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  // The smoothed figures are written under the write lock, so the copy cannot mix two statistics
  // passes.
  pktzc::ReadHold hold(ins);
  *out = ins->send_data_statis;
  return MNET_OK;
}

s32 packetizer_get_send_fb_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out) {
  if (!ins || !out) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pktzc::ReadHold hold(ins);
  *out = ins->send_fb_statis;
  return MNET_OK;
}

s32 packetizer_get_recv_data_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out) {
  if (!ins || !out) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pktzc::ReadHold hold(ins);
  *out = ins->recv_data_statis;
  return MNET_OK;
}

s32 packetizer_get_recv_fb_statis(mnet_packetizer_t* ins, mnet_pktz_statis_t* out) {
  if (!ins || !out) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pktzc::ReadHold hold(ins);
  *out = ins->recv_fb_statis;
  return MNET_OK;
}

// Copies the whole configuration, which is where the key-frame totals and rate-limit counts are
// kept. Callback contexts are copied as plain pointers and still refer to the original objects.
s32 packetizer_get_recv_statis(mnet_packetizer_t* ins, packetizer_cfg_t* out) {
  if (!ins || !out) {
    PKTZC_TRACE(MNET_EINVAL);
    return MNET_EINVAL;
  }
  pktzc::ReadHold hold(ins);
  *out = ins->cfg;
  return MNET_OK;
}

void packetizer_dump(mnet_packetizer_t* ins) {
  if (!ins) return;
  {
    // Replacing a crypt object takes the write lock, so this hold keeps both objects alive while
    // sec_show reads them.
    pktzc::ReadHold hold(ins);
    mnet_dump_printf("packetizer info --------------------------------\n");
    mnet_dump_printf("encrypt info:\n");
    pktzc::Slots s = pktzc::slots_of(ins, ins->cfg.send != 0);
    if (*s.rtp) {
      mnet_dump_printf("rtp rtcp enabled:\n");
      sec_show(*s.rtp);
    } else {
      mnet_dump_printf("rtp rtcp not enable\n");
    }
    if (*s.fb) {
      mnet_dump_printf("rtcpfb enabled:\n");
      sec_show(*s.fb);
    } else {
      mnet_dump_printf("rtcpfb not enable\n");
    }
  }
  // The lock was released after the crypt part, so the implementation's dump may reflect a change
  // made in between.
  pktzc::ReadHold hold(ins);
  if (ins->ops.dump) ins->ops.dump(ins);
}
