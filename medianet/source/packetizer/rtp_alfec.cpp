#include "source/packetizer/rtp_alfec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/timer/mnet_timer.h"
#include "source/adapter/mnet_nadp.h"

namespace rtp_alfec {


inline u16 rd16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 rd32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
inline void wr16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void wr32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

void print_dump(const char* fmt, ...) MNET_PRINTF_FMT(1, 2);
void print_dump(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  mnet_log_output(mnet_log_get_print_dst(), fmt, ap);
  va_end(ap);
}

// The FEC statistics lines go to the second of the two print outputs.
void print_stat(const char* fmt, ...) MNET_PRINTF_FMT(1, 2);
void print_stat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  mnet_log_output(mnet_log_get_print_error_dst(), fmt, ap);
  va_end(ap);
}

u32 cap_class(u64 capability) { return static_cast<u32>(capability >> 32) & 0xE0000000u; }
bool decodable_class(u64 capability) { return cap_class(capability) == 0x20000000u; }
u32 loss_pct(u32 loss) { return loss * 100 / 255; }

}  // namespace rtp_alfec

// ---- shared helpers ----------------------------------------------------------------
s32 alfec_switch_force_start() { return mnet_fec_get_fs(); }
s32 alfec_switch_multi_point() { return mnet_fec_get_mp(); }
s32 alfec_switch_decodable_only() { return mnet_fec_get_mp_decodable_only(); }

void alfec_pkt_hold(mnet_pkt_t* pkt) { __atomic_add_fetch(&pkt->ref, 1u, __ATOMIC_ACQ_REL); }
void alfec_pkt_drop(mnet_pkt_t* pkt) {
  if (pkt && __atomic_sub_fetch(&pkt->ref, 1u, __ATOMIC_ACQ_REL) == 0) mnet_free_pkt(pkt);
}

void alfec_pkt_set_data(mnet_pkt_t* pkt, s32 len, u64 time_us) {
  u8* d = pkt->data + pkt->headroom;
  for (mnet_pkt_view_t* v : {&pkt->trans, &pkt->nadp, &pkt->pktz, &pkt->media}) {
    v->data = d;
    v->datalen = len;
    v->layer_ts = time_us;
  }
}

void alfec_pkt_list_init(mnet_pkt_list_t* list) {
  list->head = list->tail = nullptr;
  list->count = 0;
}

void alfec_pkt_list_append(mnet_pkt_list_t* list, mnet_pkt_t* pkt) {
  pkt->next = nullptr;
  pkt->prev = list->tail;
  if (list->tail)
    list->tail->next = pkt;
  else
    list->head = pkt;
  list->tail = pkt;
  list->count++;
}

mnet_pkt_t* alfec_pkt_list_pop(mnet_pkt_list_t* list) {
  mnet_pkt_t* p = list->head;
  if (!p) return nullptr;
  list->head = p->next;
  if (list->head)
    list->head->prev = nullptr;
  else
    list->tail = nullptr;
  list->count--;
  p->next = p->prev = nullptr;
  return p;
}

void alfec_pkt_list_release(mnet_pkt_list_t* list) {
  while (mnet_pkt_t* p = alfec_pkt_list_pop(list)) alfec_pkt_drop(p);
}

// ---- encoder -------------------------------------------------------------------------
rtp_alfec_encoder::rtp_alfec_encoder(u32 id, bool audio, mnet_mem_pool_t* pool) : id_(id), audio_(audio), pool_(pool) {
  u32 seed = static_cast<u32>(mnet_time_us());
  srand(seed);
  last_fec_stamp_ = static_cast<u32>(rand());
  srand(seed + 11680);
  last_fec_sn_ = static_cast<u16>(rand());
  set_param(audio ? &kAlfecAudioDefaults : &kAlfecVideoDefaults);
}

rtp_alfec_encoder::~rtp_alfec_encoder() {
  reset();
  if (started_ && pool_) mnet_pkt_pool_shrink(pool_, ALFEC_ENC_POOL_BLOCKS);
  codec_ = alfec_destroy(codec_);
}

s32 rtp_alfec_encoder::set_param(const mnet_alfec_param_t* p) {
  if (!p) {
    MNET_LOG_TRACE_RET(id_, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (static_cast<u64>(p->overhead) * 85 < static_cast<u64>(p->drop_rate) * (static_cast<u64>(p->overhead) + 100))
    MNET_LOG_W(nullptr, id_, "[h=%d]Too big drop_rate(%d)!\n", static_cast<int>(id_), static_cast<int>(p->drop_rate));
  if (p->delay < 100) {
    MNET_LOG_TRACE_RET(id_, MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  audio_ = p->audio != 0;
  type_ = kFecTypeVrs;
  pt_ = ALFEC_REPAIR_PT;
  overhead_ = static_cast<u16>(p->overhead);
  drop_rate_ = static_cast<u16>(p->drop_rate);
  burst_ = static_cast<u16>(p->burst);
  delay_ = static_cast<u16>(p->delay);
  force_start_ = p->force_start;
  max_frame_ = 0;
  max_k_ = static_cast<u16>(25600u / (static_cast<u32>(overhead_) + 100u));
  max_m_ = static_cast<u16>(256 - max_k_);
  return MNET_OK;
}

void rtp_alfec_encoder::start_block(u16 sn, u64 now_ms) {
  start_sn_ = sn;
  start_ms_ = now_ms;
  nums_ = 0;
  frames_ = 0;
}

s32 rtp_alfec_encoder::cache_source_pkt(mnet_pkt_t* pkt, mnet_pkt_list_t* out) {
  if (!started_ || type_ == 0 || !pkt) return MNET_OK;
  const u8* d = alfec_pkt_data(pkt);
  const s32 len = alfec_pkt_len(pkt);
  if (!d || len < 12) return MNET_OK;  // not an RTP packet
  const u16 sn = rtp_alfec::rd16(d + 2);
  const u32 ssrc = rtp_alfec::rd32(d + 8);
  u64 now_ms = alfec_pkt_time_us(pkt) / 1000;
  if (now_ms == 0) now_ms = mnet_time_us() / 1000;

  if (ssrc != ssrc_) {
    reset();
    ssrc_ = ssrc;
  }
  if (start_ms_ == 0 && start_sn_ == 0) {
    start_block(sn, now_ms);
  } else {
    if (static_cast<s16>(static_cast<u16>(sn - last_sn_)) <= 0) return MNET_OK;
    if (sn != static_cast<u16>(last_sn_ + 1)) {
      clear();  // a gap costs the open block; the stream stays the same
      ssrc_ = ssrc;
      start_block(sn, now_ms);
    } else if (sn == start_sn_) {
      start_ms_ = now_ms;
    }
  }
  last_sn_ = sn;
  if (nums_ < max_k_) {
    alfec_pkt_hold(pkt);
    cache_[nums_++] = pkt;
  }
  if (audio_ || (d[1] & 0x80)) frames_++;
  if (nums_ >= max_k_) try_encode(static_cast<u16>(now_ms - start_ms_), now_ms, out);
  return MNET_OK;
}

s32 rtp_alfec_encoder::encode(u64 now_ms, mnet_pkt_list_t* out) {
  if (!out || !started_ || type_ == 0 || (start_ms_ == 0 && start_sn_ == 0) || nums_ == 0) return MNET_OK;
  const u16 delay = static_cast<u16>(now_ms - start_ms_);
  if (delay >= delay_ || (max_frame_ != 0 && frames_ >= max_frame_)) try_encode(delay, now_ms, out);
  return MNET_OK;
}

s32 rtp_alfec_encoder::try_encode(u16 delay, u64 now_ms, mnet_pkt_list_t* out) {
  if (out) alfec_pkt_list_init(out);
  u32 k = nums_;
  u32 m = k * overhead_ / 100;
  if (m == 0) {
    clear_source_cache();
    start_block(static_cast<u16>(last_sn_ + 1), now_ms);
    return 0;
  }
  m = std::min<u32>(m, max_m_);
  if (k + m >= 256) m = 255 - k;
  if (k == 0 || m == 0) return 0;
  if (start_ms_ != 0) {
    if (delay > max_delay_) {
      max_delay_ = delay;
      MNET_LOG_I(nullptr, -1, "FEC-S%ld-B%ld-N%d:\tencode max delay (max=%u)\n", static_cast<long>(id_), 0L,
                 static_cast<int>(static_cast<u16>(last_fec_sn_ + 1)), static_cast<unsigned>(max_delay_));
    }
    if (delay > 120) {
      overtime_count_++;
      const u16 first = static_cast<u16>(last_fec_sn_ + 1);
      rtp_alfec::print_stat("FEC-S%ld-B%ld-N%d:\tsrc_sn=[%u\t%u]\tfec_sn=[%u\t%u]\tencode delay(%hu).\ttimeout count:%u\n",
                            static_cast<long>(id_), 0L, static_cast<int>(first), static_cast<unsigned>(start_sn_),
                            static_cast<unsigned>(start_sn_ + k), static_cast<unsigned>(first),
                            static_cast<unsigned>(first + m), delay, static_cast<unsigned>(overtime_count_));
    }
  }
  s32 rc = build_repair_rtp_packet(static_cast<u16>(k), static_cast<u16>(m), out, delay);
  // Whether or not repairs were made, the block is over: its references go
  // and the next block starts after its last packet.
  clear_source_cache();
  start_block(static_cast<u16>(last_sn_ + 1), now_ms);
  return rc == MNET_OK ? static_cast<s32>(m) : 0;
}

s32 rtp_alfec_encoder::build_repair_rtp_packet(u16 k, u16 m, mnet_pkt_list_t* out, u16 delay) {
  if (!out || !pool_) return MNET_EINVAL;
  fec_symbol_t data_sym[ALFEC_MAX_SOURCE_PKTS];
  fec_symbol_t len_sym[ALFEC_MAX_SOURCE_PKTS];
  u8 len_bytes[ALFEC_MAX_SOURCE_PKTS][2];
  for (u16 i = 0; i < k; i++) {
    mnet_pkt_t* s = cache_[i];
    const s32 len = alfec_pkt_len(s);
    data_sym[i] = {alfec_pkt_data(s), len, kFecSymbolAvailable};
    rtp_alfec::wr16(len_bytes[i], static_cast<u16>(len));
    len_sym[i] = {len_bytes[i], 2, kFecSymbolAvailable};
  }
  if (!codec_) codec_ = alfec_create(static_cast<s32>(type_), kFecRoleEncoder);
  if (!codec_) return MNET_ENOTSUPP;
  fec_param_t fp{k, m};
  if (alfec_init(codec_, &fp) != MNET_OK) return MNET_ERROR;
  const s32 L = alfec_get_max_source_len(codec_, data_sym, k);
  // A longer source would not fit a repair packet: no repairs for the block.
  if (L <= 0 || L > ALFEC_MAX_SOURCE_LEN) return MNET_EINVAL;

  mnet_pkt_t* rep[256];
  if (mnet_alloc_pkts(pool_, m, ALFEC_MAX_DATA_SIZE, rep) != MNET_OK) return MNET_ENOMEM;

  const u64 now_us = mnet_time_us();
  u32 stamp = last_fec_stamp_ + static_cast<u32>((now_us - last_fec_us_) / 1000) * 90u;
  if (stamp == last_fec_stamp_) stamp += 450;
  const u16 first = static_cast<u16>(last_fec_sn_ + 1);

  fec_symbol_t rlen[256];
  fec_symbol_t rdata[256];
  for (u16 j = 0; j < m; j++) {
    mnet_pkt_t* p = rep[j];
    p->ref = 1;
    alfec_pkt_set_data(p, L + ALFEC_REPAIR_HEAD_LEN, now_us);
    u8* b = alfec_pkt_data(p);
    std::memset(b, 0, static_cast<size_t>(L) + ALFEC_REPAIR_HEAD_LEN);
    b[0] = 0x90;
    b[1] = pt_;
    rtp_alfec::wr16(b + 2, static_cast<u16>(first + j));
    rtp_alfec::wr32(b + 4, stamp);
    rtp_alfec::wr32(b + 8, ssrc_);
    rtp_alfec::wr16(b + 12, ALFEC_EXT_PROFILE);
    rtp_alfec::wr16(b + 14, 3);
    b[16] = ALFEC_EXT_ELEMENT_ID;
    b[17] = 8;
    b[18] = version_;
    b[19] = static_cast<u8>(type_);
    rtp_alfec::wr32(b + 20, static_cast<u32>(block_no_));
    rtp_alfec::wr16(b + 24, delay);
    b[28] = static_cast<u8>(m);
    b[29] = static_cast<u8>(j);
    rtp_alfec::wr16(b + 30, start_sn_);
    b[32] = 0;
    b[33] = 0;
    rtp_alfec::wr16(b + 34, k);
    rlen[j] = {b + 36, 2, kFecSymbolAvailable};
    rdata[j] = {b + 38, L, kFecSymbolAvailable};
  }
  if (alfec_encode(codec_, len_sym, k, rlen, m) != MNET_OK || alfec_encode(codec_, data_sym, k, rdata, m) != MNET_OK) {
    for (u16 j = 0; j < m; j++) alfec_pkt_drop(rep[j]);
    return MNET_ERROR;
  }
  for (u16 j = 0; j < m; j++) {
    rep[j]->flags = ALFEC_PKT_FLAG_REPAIR;
    alfec_pkt_list_append(out, rep[j]);
  }
  last_fec_us_ = now_us;
  last_fec_stamp_ = stamp;
  last_fec_sn_ = static_cast<u16>(first + m - 1);
  block_no_++;
  return MNET_OK;
}

s32 rtp_alfec_encoder::start() {
  if (started_) return MNET_OK;
  MNET_LOG_I(nullptr, -1, "FEC-S%ld: enable\n", static_cast<long>(id_));
  started_ = true;
  start_count_++;
  if (pool_) mnet_pkt_pool_grow(pool_, ALFEC_ENC_POOL_BLOCKS);
  return MNET_OK;
}

s32 rtp_alfec_encoder::stop() {
  if (!started_) return MNET_OK;
  MNET_LOG_I(nullptr, -1, "FEC-S%ld: disable\n", static_cast<long>(id_));
  clear();
  started_ = false;
  if (pool_) mnet_pkt_pool_shrink(pool_, ALFEC_ENC_POOL_BLOCKS);
  return MNET_OK;
}

s32 rtp_alfec_encoder::reset() {
  remotes_.clear();
  clear();
  max_receivers_ = 0;
  return MNET_OK;
}

s32 rtp_alfec_encoder::clear() {
  clear_source_cache();
  last_sn_ = 0;
  ssrc_ = 0;
  max_delay_ = 0;
  overtime_count_ = 0;
  return MNET_OK;
}

s32 rtp_alfec_encoder::clear_source_cache() {
  for (mnet_pkt_t*& p : cache_) {
    if (p) alfec_pkt_drop(p);
    p = nullptr;
  }
  start_sn_ = 0;
  nums_ = 0;
  frames_ = 0;
  start_ms_ = 0;
  return MNET_OK;
}

void rtp_alfec_encoder::dump() const {
  rtp_alfec::print_dump("\t\tstart=%d\n", started_ ? 1 : 0);
  rtp_alfec::print_dump("\t\ttype=%d pt=%u audio=%u droprate=%u overhead=%u delay=%u burst=%u start_count=%hu\n",
                        static_cast<int>(type_), static_cast<unsigned>(pt_), audio_ ? 1u : 0u,
                        static_cast<unsigned>(drop_rate_), static_cast<unsigned>(overhead_),
                        static_cast<unsigned>(delay_), static_cast<unsigned>(burst_), start_count_);
  rtp_alfec::print_dump("\t\tk=%u m=%u maxFrame=%u maxDelayHit=%u overtime_encode_count=%u\n",
                        static_cast<unsigned>(max_k_), static_cast<unsigned>(max_m_),
                        static_cast<unsigned>(max_frame_), static_cast<unsigned>(max_delay_),
                        static_cast<unsigned>(overtime_count_));
  int i = 0;
  for (const auto& [ssrc, r] : remotes_) {
    rtp_alfec::print_dump(
        "\t\tremote[%d]=%u cap=0x%x rtt=%d loss_cur=%d%% loss_max=%d%% fec_state=%d is_candidate=%d\n", i++,
        static_cast<unsigned>(ssrc), static_cast<unsigned>(rtp_alfec::cap_class(r.capability)),
        static_cast<int>(r.avg_rtt), static_cast<int>(rtp_alfec::loss_pct(r.loss)),
        static_cast<int>(rtp_alfec::loss_pct(r.loss_max)), static_cast<int>(r.fec_state), r.is_candidate ? 1 : 0);
  }
}

// ---- receiver states and start policy ----------------------------------------------------
s32 rtp_alfec_encoder::update_send_remote(u64 now_ms, u32 num, const mnet_send_receiver_t* receivers) {
  if (num == 0 || !receivers) {
    remotes_.clear();
    return MNET_OK;
  }
  for (u32 i = 0; i < num; i++) {
    const mnet_send_receiver_t& rc = receivers[i];
    fec_remote_t& r = remotes_[rc.ssrc];  // a new remote starts zeroed, state 0
    r.capability = rc.capability;
    r.rtt_valid = rc.rtt_valid;
    r.avg_rtt = rc.avg_rtt;
    r.loss = rc.loss;
    r.updated = 1;
    mnet_log(nullptr, MNET_LOG_TIMER_FEC,
             "[h=%-10d][TIMER-FEC] %s:%d FEC-S%ld-B%ld-N%d: update send receiver info (ssrc=%u capability=0x%x "
             "avg_rtt=%d loss=%d%%)\n",
             -1, MNET_LOG_FUNC, __LINE__, static_cast<long>(id_), -1L, -1, static_cast<unsigned>(rc.ssrc),
             static_cast<unsigned>(rtp_alfec::cap_class(rc.capability)), static_cast<int>(rc.avg_rtt),
             static_cast<int>(rtp_alfec::loss_pct(rc.loss)));
  }
  const u32 threshold = std::min<u32>(100, static_cast<u32>(drop_rate_) * 150 / 100);
  u32 candidate = 0;
  u32 decodable = 0;
  for (auto it = remotes_.begin(); it != remotes_.end();) {
    fec_remote_t& r = it->second;
    if (r.updated == 0) {
      it = remotes_.erase(it);
      continue;
    }
    u32 loss_cur = rtp_alfec::loss_pct(r.loss);
    if (r.loss > 0 && loss_cur == 0) loss_cur = 1;
    const bool light = loss_cur > 0 && loss_cur <= threshold;
    const bool heavy = loss_cur > threshold;
    const bool quiet = r.state_ms != 0 && now_ms - r.state_ms > 90000;
    const s32 cur = r.fec_state;
    s32 next = cur;
    bool refresh = false;  // a loss of the current state's kind
    switch (cur) {
      case 0:
        next = heavy ? 2 : light ? 1 : 0;
        break;
      case 1:
        if (heavy)
          next = 2;
        else if (light)
          refresh = true;
        else if (quiet)
          next = 0;
        break;
      default:
        if (heavy)
          refresh = true;
        else if (quiet)
          next = light ? 1 : 0;
        break;
    }
    char text[256];
    if (next != cur) {
      r.fec_state = next;
      r.state_ms = now_ms;
      r.loss_max = r.loss;
      std::snprintf(text, sizeof(text), "FEC-S%ld-B%ld-N%d: remote=%u loss_cur=%d%% loss_max=%d%% state_cur=%d state_next=%d ",
                    static_cast<long>(id_), -1L, -1, static_cast<unsigned>(it->first), static_cast<int>(loss_cur),
                    static_cast<int>(rtp_alfec::loss_pct(r.loss_max)), static_cast<int>(cur), static_cast<int>(next));
    } else {
      if (refresh) {
        r.state_ms = now_ms;
        r.loss_max = std::max(r.loss_max, r.loss);
      }
      if (cur == 0 && loss_cur == 0)
        std::snprintf(text, sizeof(text), "FEC-S%ld-B%ld-N%d: remote=%u loss_cur=0%% loss_max=0%% state_cur=%d ",
                      static_cast<long>(id_), -1L, -1, static_cast<unsigned>(it->first), static_cast<int>(cur));
      else
        std::snprintf(text, sizeof(text), "FEC-S%ld-B%ld-N%d: remote=%u loss_cur=%d%% loss_max=%d%% state_cur=%d ",
                      static_cast<long>(id_), -1L, -1, static_cast<unsigned>(it->first), static_cast<int>(loss_cur),
                      static_cast<int>(rtp_alfec::loss_pct(r.loss_max)), static_cast<int>(cur));
    }
    if (rtp_alfec::decodable_class(r.capability)) decodable++;
    if (r.fec_state == 1 && static_cast<u32>(r.avg_rtt) > static_cast<u32>(delay_) + 20) {
      candidate++;
      r.is_candidate = true;
    } else {
      r.is_candidate = false;
    }
    r.updated = 0;
    mnet_log(nullptr, MNET_LOG_TIMER_FEC, "[h=%-10d][TIMER-FEC] %s:%d %s is_candidate=%d\n", -1, MNET_LOG_FUNC,
             __LINE__, text, r.is_candidate ? 1 : 0);
    ++it;
  }
  candidate_ = candidate;
  decodable_ = decodable;
  if (num > max_receivers_) max_receivers_ = num;
  return MNET_OK;
}

s32 rtp_alfec_encoder::update_send_policy(u32 num, const mnet_send_receiver_t* receivers) {
  const bool one_decodable = num == 1 && receivers && rtp_alfec::decodable_class(receivers[0].capability);
  const s32 decodable_only = alfec_switch_decodable_only();
  bool decision;
  if (audio_ && num > candidate_) {
    decision = false;
  } else if (!alfec_switch_multi_point() && max_receivers_ > 1) {
    decision = false;
  } else if (alfec_switch_force_start() && (num > 1 || one_decodable)) {
    decision = true;
  } else if (force_start_ && (num > 1 || one_decodable)) {
    decision = true;
  } else {
    const u32 n = decodable_only ? decodable_ : num;
    decision = candidate_ != 0 && candidate_ >= (n + 1) / 2;
  }
  mnet_log(nullptr, MNET_LOG_TIMER_FEC,
           "[h=%-10d][TIMER-FEC] %s:%d FEC-S%ld-B%ld-N%d: update_send_policy num=%d(decodable=%d max=%d) "
           "decodable_only=%d candidate=%d start=%d\n",
           -1, MNET_LOG_FUNC, __LINE__, static_cast<long>(id_), -1L, -1, static_cast<int>(num),
           static_cast<int>(decodable_), static_cast<int>(max_receivers_), static_cast<int>(decodable_only),
           static_cast<int>(candidate_), decision ? 1 : 0);
  return decision ? start() : stop();
}

s32 rtp_alfec_encoder::get_send_status(mnet_send_fec_status_t* st) const {
  if (!st) {
    MNET_LOG_TRACE_RET(id_, MNET_EINVAL);
    return MNET_EINVAL;
  }
  st->started = started_ ? 1 : 0;
  st->max_delay = max_delay_;
  if (st->num == 0) return MNET_OK;
  if (!st->remotes) {
    MNET_LOG_TRACE_RET(id_, MNET_EINVAL);
    return MNET_EINVAL;
  }
  for (u32 i = 0; i < st->num; i++) {
    auto it = remotes_.find(st->remotes[i].ssrc);
    if (it != remotes_.end()) st->remotes[i].state = it->second.fec_state;
  }
  return MNET_OK;
}
