// webrtc_rtp: the configuration and status operations that do not build or
// tear down the RTP stack (payload types, SSRCs, RTX, A/V-sync id, RTCP and
// checksum status, key-frame requests, receive network status), the FEC
// operations with the send timer that feeds the receivers' reports to the
// encoder's policy, the FEC, NACK and bandwidth status queries, and the dump.

#include <cstring>
#include <list>
#include <memory>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_voe.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace webrtc_rtp_cfg {

// Receivers the policy step reads at most.
constexpr u32 kMaxPolicyReceivers = 1024;
constexpr u64 kPolicyRetryMs = 1000;
constexpr u64 kPolicyKnownMs = 5000;

webrtc_rtp_ins* Ins(mnet_packetizer_t* pk) { return static_cast<webrtc_rtp_ins*>(pk->impl); }

// A payload-type argument counts when its low 16 bits are at most 127.
bool Given(u32 v) { return (v & 0xffffu) <= 127; }

u32 ReadU32(const void* p) {
  u32 v = 0;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void WriteU32(void* p, u32 v) { std::memcpy(p, &v, sizeof(v)); }

// The media kind of a payload type: 1 audio, 0 video, -1 neither.
int Kind(u32 pt) {
  if (is_audio_ptype(pt)) return 1;
  if (is_video_ptype(pt)) return 0;
  return -1;
}

}  // namespace webrtc_rtp_cfg

using webrtc_rtp_cfg::Given;
using webrtc_rtp_cfg::Kind;

// ---- key frames ----------------------------------------------------------------------

s32 webrtc_rtp_request_keyframe(mnet_packetizer_t* pk) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr || ins->rtp_rtcp == nullptr) return -2;
  return ins->rtp_rtcp->RequestKeyFrame();
}

s32 webrtc_rtp_set_keyframe_request_cb(mnet_packetizer_t* pk) {
  if (pk == nullptr) return -3;
  const s32 h = pk->cfg.channel_id;
  webrtc::MnetVic* vic = h >= 0 ? mnet_get_video_channel(h) : nullptr;
  if (vic == nullptr) return 0;
  vic->SetKeyFrameRequestCB(&packetizer_keyframe_request_received, pk);
  mnet_put_video_channel(h);
  return 0;
}

// ---- identities ------------------------------------------------------------------------

s32 webrtc_rtp_set_sourceid(mnet_packetizer_t* pk, char* id, s32 len) {
  if (pk == nullptr || id == nullptr || len < 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  ins->SendParam.ssrc = webrtc_rtp_cfg::ReadU32(id);
  if (ins->rtp_rtcp != nullptr && ins->rtp_rtcp->SetSSRC(ins->SendParam.ssrc) != 0) return -1;
  return 0;
}

s32 webrtc_rtp_get_sourceid(mnet_packetizer_t* pk, char* buf, s32* len) {
  if (pk == nullptr || buf == nullptr || len == nullptr || *len < 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  const u32 v = ins->rtp_rtcp != nullptr ? ins->rtp_rtcp->SSRC() : ins->SendParam.ssrc;
  webrtc_rtp_cfg::WriteU32(buf, v);
  *len = 4;
  return v == 0 ? -2 : 0;
}

s32 webrtc_rtp_set_remote_sourceid(mnet_packetizer_t* pk, char* id, s32 len) {
  if (pk == nullptr || id == nullptr || len < 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  ins->RecvParam.ssrc = webrtc_rtp_cfg::ReadU32(id);
  if (ins->rtp_rtcp != nullptr && ins->rtp_rtcp->SetSSRCFilter(true, ins->RecvParam.ssrc) != 0) return -1;
  return 0;
}

s32 webrtc_rtp_get_remote_sourceid(mnet_packetizer_t* pk, char* buf, s32* len) {
  if (pk == nullptr || buf == nullptr || len == nullptr || *len < 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  u32 v = ins->rtp_rtcp != nullptr ? ins->rtp_rtcp->RemoteSSRC() : 0;
  if (v == 0) v = ins->RecvParam.ssrc;
  webrtc_rtp_cfg::WriteU32(buf, v);
  *len = 4;
  return v == 0 ? -2 : 0;
}

s32 webrtc_rtp_set_rtx(mnet_packetizer_t* pk, mnet_pkt_rtx_cfg_t* cfg) {
  if (pk == nullptr || cfg == nullptr || cfg->id == nullptr || cfg->len != 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  ins->SendParam.rtx_ssrc = webrtc_rtp_cfg::ReadU32(cfg->id);
  ins->SendParam.rtx_ptype = cfg->word;
  if (pk->cfg.send != 0 && ins->rtp_rtcp != nullptr &&
      ins->rtp_rtcp->SetRtxSendStatus(1, true, ins->SendParam.rtx_ssrc) != 0)
    return -1;
  return 0;
}

s32 webrtc_rtp_get_rtx(mnet_packetizer_t* pk, mnet_pkt_rtx_cfg_t* cfg) {
  if (pk == nullptr || cfg == nullptr || cfg->id == nullptr || cfg->len < 4) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  webrtc_rtp_cfg::WriteU32(cfg->id, ins->SendParam.rtx_ssrc);
  cfg->word = ins->SendParam.rtx_ptype;
  cfg->len = 4;
  return 0;
}

s32 webrtc_rtp_set_avsync_id(mnet_packetizer_t* pk, void* id, s32 len) {
  if (pk == nullptr || len < 0 || (id == nullptr && len > 0)) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  (void)packetizer_store_text(ins->cname, sizeof ins->cname, id, len);
  if (ins->rtp_rtcp != nullptr) ins->rtp_rtcp->SetCNAME(ins->cname);
  return 0;
}

s32 webrtc_rtp_get_remote_avsync_id(mnet_packetizer_t* pk, char* buf, s32* len) {
  if (pk == nullptr || buf == nullptr || len == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr || ins->rtp_rtcp == nullptr || ins->RecvParam.ssrc == 0) return -2;
  char name[webrtc::RTCP_CNAME_SIZE] = {};
  if (ins->rtp_rtcp->RemoteCNAME(ins->RecvParam.ssrc, name) != 0) return -11;
  name[webrtc::RTCP_CNAME_SIZE - 1] = 0;
  const s32 n = static_cast<s32>(std::strlen(name));
  if (*len < n) return -4;
  std::memcpy(buf, name, static_cast<size_t>(n));
  *len = n;
  return 0;
}

// ---- payload types -----------------------------------------------------------------------

s32 webrtc_rtp_set_send_ptype(mnet_packetizer_t* pk, u32 pt, u32 npt) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  s32 rc = match_send_rtp_impl(ins, pt, npt);
  if (rc != 0) return rc == MNET_PKTZ_ESWITCHED ? 0 : rc;
  const bool pt_given = Given(pt);
  const bool npt_given = Given(npt);
  if (!pt_given && !npt_given) return -3;
  const u32 b = pt_given ? pt : npt;
  const int kind = Kind(b);
  if (kind < 0) {
    MNET_LOG_E(nullptr, -1, "send set unsupport ptype %d, noise type %d\n", (int)pt, (int)npt);
    return -6;
  }
  if (ins->SendParam.enabled == 1 && static_cast<u32>(kind) != ins->IsAudio) {
    MNET_LOG_E(nullptr, -1, "payload type %d %d not support by rtp stack\n", (int)pt, (int)npt);
    return -9;
  }
  ins->IsAudio = static_cast<u32>(kind);
  if (pt_given) ins->SendParam.ptype = pt;
  if (npt_given) ins->SendParam.nptype = npt;
  if (ins->SendParam.enabled != 1) return 0;
  const s32 h = pk->cfg.channel_id;
  if (ins->rtp_rtcp == nullptr) {
    MNET_LOG_E(nullptr, -1, "handle %d rtp enabled, but rtpstack not create\n", h);
    return -2;
  }
  return kind == 1 ? webrtc_set_audio_ptype(h, b, TRUE) : webrtc_set_video_ptype(h, b, TRUE);
}

s32 webrtc_rtp_get_send_ptype(mnet_packetizer_t* pk, u32* pt, u32* npt) {
  if (pk == nullptr || pt == nullptr || npt == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  *pt = ins->SendParam.ptype;
  *npt = ins->SendParam.nptype;
  return 0;
}

s32 webrtc_rtp_set_recv_ptype(mnet_packetizer_t* pk, u32 pt, u32 npt) {
  if (pk == nullptr) return -3;
  const bool pt_given = Given(pt);
  const bool npt_given = Given(npt);
  if (!pt_given && !npt_given) return -3;
  if (!is_webrtc_ptype(pt)) {
    MNET_LOG_I(nullptr, -1, "Ignore unsupported ptype %d\n", (int)pt);
    return 0;
  }
  const u32 b = pt_given ? pt : npt;
  const int kind = Kind(b);
  if (kind < 0) {
    MNET_LOG_E(nullptr, -1, "set unsupport ptype %d, noise type %d\n", (int)pt, (int)npt);
    return -6;
  }
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  if (ins->RecvParam.enabled == 1 && static_cast<u32>(kind) != ins->IsAudio) {
    MNET_LOG_E(nullptr, -1, "payload type %d %d not support by rtp stack\n", (int)pt, (int)npt);
    return -9;
  }
  ins->IsAudio = static_cast<u32>(kind);
  if (pt_given) ins->RecvParam.ptype = pt;
  if (npt_given) ins->RecvParam.nptype = npt;
  if (ins->RecvParam.enabled != 1) return 0;
  const s32 h = pk->cfg.channel_id;
  s32 rc = 0;
  if (kind == 1) {
    if (pt_given) {
      rc = webrtc_set_audio_ptype(h, pt, FALSE);
      if (rc == MNET_ENOTSUPP) rc = 0;
      if (rc != 0) return rc;
    }
    if (npt_given) rc = webrtc_set_audio_ptype(h, npt, FALSE);
  } else if (pt_given) {
    rc = webrtc_set_video_ptype(h, pt, FALSE);
    if (rc == MNET_ENOTSUPP) rc = 0;
  }
  return rc;
}

s32 webrtc_rtp_get_recv_ptype(mnet_packetizer_t* pk, u32* pt, u32* npt) {
  if (pk == nullptr || pt == nullptr || npt == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  *pt = ins->RecvParam.ptype;
  *npt = ins->RecvParam.nptype;
  return 0;
}

// ---- RTCP, checksum, network status --------------------------------------------------------

s32 webrtc_rtp_set_rtcp_status(mnet_packetizer_t* pk, s32 status) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr || ins->rtp_rtcp == nullptr) return 0;
  return ins->rtp_rtcp->SetRTCPStatus(static_cast<webrtc::RtcpMethod>(status));
}

s32 webrtc_rtp_set_csum_status(mnet_packetizer_t* pk, BOOL32 on) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr || ins->rtp_rtcp == nullptr) return -2;
  ins->rtp_rtcp->SetCsumStatus(on > 0);
  return 0;
}

s32 webrtc_rtp_get_recv_network_status(mnet_packetizer_t* pk, mnet_network_status_t* st) {
  if (pk == nullptr || st == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  const s32 h = pk->cfg.channel_id;
  if (h < 0) return -2;
  u8 fraction = 0;
  u32 cum_lost = 0;
  u32 jitter = 0;
  if (ins->IsAudio != 0) {
    webrtc::MnetVoc* voc = mnet_get_audio_channel(h);
    if (voc == nullptr) return -2;
    int32_t rtt = 0;
    const bool ok =
        voc->StatisticsRTP(&fraction, &cum_lost, nullptr, &jitter, nullptr) >= 0 && voc->GetRtt(&rtt) >= 0;
    mnet_put_audio_channel(h);
    if (!ok) return -2;
    st->rtt = static_cast<u32>(rtt);
  } else {
    webrtc::MnetVic* vic = mnet_get_video_channel(h);
    if (vic == nullptr) return -2;
    uint32_t rtt = 0;
    bool ok = vic->StatisticsRTP(&fraction, &cum_lost, nullptr, &jitter, nullptr) >= 0 && vic->GetRtt(&rtt) >= 0;
    st->rtt = rtt;
    int32_t jb_bytes = 0, target = 0;
    if (ok) ok = vic->GetBufferStatus((st->flags & 1u) != 0 ? &jb_bytes : nullptr, &target) >= 0;
    mnet_put_video_channel(h);
    if (!ok) return -2;
    if ((st->flags & 1u) != 0) st->jb_bytes = static_cast<u32>(jb_bytes);
    st->target_delay = static_cast<u32>(target);
  }
  st->loss = webrtc_rtp_loss_percent(fraction);
  st->cum_lost = cum_lost;
  st->jitter = jitter;
  return 0;
}

u8 webrtc_rtp_loss_percent(u8 fraction) {
  const u32 pct = static_cast<u32>(fraction) * 100 / 255;
  return static_cast<u8>(pct == 0 && fraction != 0 ? 1 : pct);
}

// ---- FEC -----------------------------------------------------------------------------------------

s32 fec_enable_encode(webrtc_rtp_ins* ins) {
  if (ins->fec_encoder == nullptr) {
    mnet_packetizer_t* pk = ins->packetizer;
    // The encoder takes its repair packets from the entry's send pool; an
    // instance not yet given to an entry cannot have one.
    if (pk->owner == nullptr) return MNET_PKTZ_ENOFEC;
    ins->fec_encoder = new (std::nothrow)
        rtp_alfec_encoder(static_cast<u32>(pk->cfg.channel_id), ins->IsAudio != 0, pk->owner->send_pkt_pool);
  }
  return ins->fec_encoder != nullptr ? 0 : MNET_PKTZ_ENOFEC;
}

s32 fec_enable_decode(webrtc_rtp_ins* ins, bool enable) {
  if (ins->fec_decoder == nullptr) {
    mnet_packetizer_t* pk = ins->packetizer;
    if (pk->owner == nullptr) return 0;
    ins->fec_decoder =
        new (std::nothrow) rtp_alfec_decoder(static_cast<u32>(pk->cfg.channel_id), pk->owner->recv_pkt_pool);
  }
  if (!enable && ins->fec_decoder != nullptr) ins->fec_decoder->stop();
  return 0;
}

s32 webrtc_rtp_set_send_fec(mnet_packetizer_t* pk, mnet_alfec_param_t* param) {
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (param == nullptr) return -3;
  return ins->fec_encoder != nullptr ? ins->fec_encoder->set_param(param) : 0;
}

s32 webrtc_rtp_enable_send_fec(mnet_packetizer_t* pk, BOOL32 on) {
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (on) return fec_enable_encode(ins);
  if (ins->fec_encoder != nullptr) {
    ins->fec_encoder->stop();
    ins->fec_encoder->reset();
  }
  return 0;
}

s32 webrtc_rtp_enable_recv_fec(mnet_packetizer_t* pk, BOOL32 on) {
  return fec_enable_decode(webrtc_rtp_cfg::Ins(pk), on != 0);
}

s32 get_send_receivers(webrtc_rtp_ins* ins, u32* count, mnet_send_receiver_t* table) {
  if (count == nullptr || table == nullptr) return -3;
  const s32 h = ins->packetizer->cfg.channel_id;
  if (h < 0) return -2;
  std::list<webrtc::SendReceiverInfo> list;
  s32 rc = 0;
  if (ins->IsAudio != 0) {
    webrtc::MnetVoc* voc = mnet_get_audio_channel(h);
    if (voc == nullptr) return -2;
    rc = voc->GetSendRcvInfo(&list);
    mnet_put_audio_channel(h);
  } else {
    webrtc::MnetVic* vic = mnet_get_video_channel(h);
    if (vic == nullptr) return -2;
    rc = vic->GetSendRcvInfo(&list);
    mnet_put_video_channel(h);
  }
  if (rc != 0) return -1;
  // Ascending SSRC order, one entry per remote.
  list.sort([](const webrtc::SendReceiverInfo& a, const webrtc::SendReceiverInfo& b) { return a.ssrc < b.ssrc; });
  if (list.size() > *count) {
    *count = static_cast<u32>(list.size());
    return MNET_PKTZ_ESMALL;
  }
  u32 n = 0;
  for (const webrtc::SendReceiverInfo& r : list) {
    mnet_send_receiver_t& e = table[n++];
    e = mnet_send_receiver_t{};
    e.ssrc = r.ssrc;
    e.capability = r.quor;
    e.loss = r.fraction_lost;
    e.rtt_valid = r.rtt_valid ? 1 : 0;
    e.avg_rtt = r.rtt_valid ? r.avg_rtt_ms : 0;
  }
  *count = n;
  return 0;
}

s32 get_send_bwe_status(webrtc_rtp_ins* ins, u32* count, mnet_bwe_receiver_t* table) {
  if (count == nullptr || table == nullptr) return -3;
  const s32 h = ins->packetizer->cfg.channel_id;
  if (h < 0) return -2;
  std::list<webrtc::ReceiverBweStatus> list;
  s32 rc = 0;
  if (ins->IsAudio != 0) {
    webrtc::MnetVoc* voc = mnet_get_audio_channel(h);
    if (voc == nullptr) return -1;
    webrtc::MnetVoe* engine = mnet_audio_engine();
    rc = engine != nullptr ? engine->GetBweSendStatus(voc->ChannelId(), &list) : -1;
    mnet_put_audio_channel(h);
  } else {
    webrtc::MnetVic* vic = mnet_get_video_channel(h);
    if (vic == nullptr) return -1;
    webrtc::MnetVie* engine = mnet_video_engine();
    int32_t revision = 0;
    rc = engine != nullptr ? engine->GetBweSendStatus(vic->ChannelId(), &list, &revision) : -1;
    mnet_put_video_channel(h);
  }
  if (rc != 0) return -1;
  if (list.size() > *count) {
    *count = static_cast<u32>(list.size());
    return MNET_PKTZ_ESMALL;
  }
  u32 n = 0;
  for (const webrtc::ReceiverBweStatus& r : list) {
    mnet_bwe_receiver_t& e = table[n++];
    e = mnet_bwe_receiver_t{};
    e.bandwidth = ins->IsAudio != 0 ? 0 : r.bitrate;
    e.endpoint_id = static_cast<u32>(r.id & 0xffffffffu);
  }
  *count = n;
  return 0;
}

s32 fec_update_send_policy(mnet_packetizer_t* pk, u64 now_ms) {
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (pk->cfg.fec_enable == 0) return 0;
  if (ins->SendParam.fec_policy_time != 0 && now_ms < ins->SendParam.fec_policy_time) return 0;
  std::unique_ptr<mnet_send_receiver_t[]> table(new (std::nothrow)
                                                    mnet_send_receiver_t[webrtc_rtp_cfg::kMaxPolicyReceivers]);
  u32 n = webrtc_rtp_cfg::kMaxPolicyReceivers;
  const s32 rc = table ? get_send_receivers(ins, &n, table.get()) : -4;
  if (rc != 0) {
    mnet_log(nullptr, MNET_LOG_TIMER_FEC, "[h=%-10d][TIMER-FEC] %s:%d FEC-S%ld-B%ld-N%d: get_send_receivers return %d\n",
             -1, MNET_LOG_FUNC, __LINE__, static_cast<long>(pk->cfg.channel_id), -1L, -1, rc);
    ins->SendParam.fec_policy_time = now_ms + webrtc_rtp_cfg::kPolicyRetryMs;
    return 0;
  }
  if (ins->fec_encoder == nullptr) {
    ins->SendParam.fec_policy_time = now_ms + webrtc_rtp_cfg::kPolicyRetryMs;
    return 0;
  }
  ins->fec_encoder->update_send_remote(now_ms, n, table.get());
  ins->fec_encoder->update_send_policy(n, table.get());
  ins->SendParam.fec_policy_time = now_ms + (n > 0 ? webrtc_rtp_cfg::kPolicyKnownMs : webrtc_rtp_cfg::kPolicyRetryMs);
  return 0;
}

s32 webrtc_rtp_process_send_timers(mnet_packetizer_t* pk, u64 now_ms) {
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  mnet_pkt_list_t list;
  alfec_pkt_list_init(&list);
  const s32 rc = fec_update_send_policy(pk, now_ms);
  if (rc != 0) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  if (ins->fec_encoder != nullptr) ins->fec_encoder->encode(now_ms, &list);
  if (list.count > 0) send_fec_packet(ins, list, true);
  // Whatever the send left behind is dropped here.
  alfec_pkt_list_release(&list);
  return 0;
}

s32 webrtc_rtp_get_send_receivers(mnet_packetizer_t* pk, u32* count, mnet_send_receiver_t* table) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  return get_send_receivers(ins, count, table);
}

s32 webrtc_rtp_get_send_fec_state(mnet_packetizer_t* pk, mnet_send_fec_status_t* st) {
  if (pk == nullptr || st == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  if (ins->fec_encoder != nullptr) return ins->fec_encoder->get_send_status(st);
  st->num = 0;
  return 0;
}

s32 webrtc_rtp_get_recv_fec_state(mnet_packetizer_t* pk, mnet_recv_fec_status_t* st) {
  if (pk == nullptr || st == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  if (ins->fec_decoder != nullptr) return ins->fec_decoder->get_recv_status(st);
  st->started = 0;
  st->max_delay = 0;
  return 0;
}

s32 webrtc_rtp_get_send_nack_state(mnet_packetizer_t* pk, mnet_send_nack_status_t* st) {
  if (pk == nullptr || st == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  const s32 h = pk->cfg.channel_id;
  if (h < 0) return -2;
  if (ins->IsAudio != 0) return 0;
  webrtc::MnetVic* vic = mnet_get_video_channel(h);
  if (vic == nullptr) return -1;
  int32_t kept = 0;
  if (vic->StorePacketsCount(&kept) != 0) kept = 0;
  st->packets = static_cast<u32>(kept);
  mnet_put_video_channel(h);
  return 0;
}

s32 webrtc_rtp_get_send_bwe_status(mnet_packetizer_t* pk, u32* count, mnet_bwe_receiver_t* table) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return -2;
  return get_send_bwe_status(ins, count, table);
}

// ---- dump ------------------------------------------------------------------------------------------

void webrtc_rtp_dump(mnet_packetizer_t* pk) {
  if (pk == nullptr) return;
  const packetizer_cfg_t& c = pk->cfg;
  mnet_dump_printf(
      "media_type=%u impl_type=webrtc packetizer_type=%u version=%u channel_id=%d\nsend=%d strip=%d rtcp_status=%d "
      "fec_enable=%d min_rtt=%lu oh=20%%\nsync_type=%d, sync_groupid=%s\n",
      c.media_type, c.packetizer_type, c.version, (int)c.channel_id, (int)c.send, (int)c.strip, (int)c.rtcp_status,
      (int)c.fec_enable, (unsigned long)c.min_rtt, (int)c.sync_type, c.sync_groupid);
  mnet_dump_printf("ptype map:\n");
  for (u32 i = 0; i < 128; ++i) {
    if (c.ptmap[i] != 255) mnet_dump_printf("\t%u---->%u\n", i, (unsigned)c.ptmap[i]);
  }
  const u32 ncsrc = c.csrc.num > MNET_PKTZ_MAX_CSRC ? MNET_PKTZ_MAX_CSRC : c.csrc.num;
  mnet_dump_printf("csrc num:%d\n", (int)c.csrc.num);
  mnet_dump_printf("csrc list:\n");
  for (u32 i = 0; i < ncsrc; ++i) mnet_dump_printf("\tcsrc[%d]:0x%x\n", (int)i, c.csrc.csrc[i]);
  webrtc_rtp_ins* ins = webrtc_rtp_cfg::Ins(pk);
  if (ins == nullptr) return;
  const bool standard = c.rtp_ext.count != 0;
  const bool video = ins->IsAudio == 0;
  mnet_dump_printf("rtp_ext_info:%s\n", standard ? "standard" : "legacy");
  if (standard) {
    const u32 n = c.rtp_ext.count > 3 ? 3 : c.rtp_ext.count;
    for (u32 i = 0; i < n; ++i) {
      switch (c.rtp_ext.type[i]) {
        case 1:
          mnet_dump_printf("\tkRtpExtensionTransmissionTimeOffset:%u\n", (unsigned)c.rtp_ext.id[i]);
          break;
        case 2:
          mnet_dump_printf("\tkRtpExtensionAudioLevel:%u\n", (unsigned)c.rtp_ext.id[i]);
          break;
        case 3:
          mnet_dump_printf("\tkRtpExtensionAbsoluteSendTime:%u\n", (unsigned)c.rtp_ext.id[i]);
          break;
        default:
          break;
      }
    }
  } else if (!video) {
    mnet_dump_printf(
        "\tkRtpExtensionAudioLevel:104\n\tkRtpExtensionRed:99\n\tkRtpExtensionRtx:100\n\tkRtpExtensionRtcp:101\n"
        "\tkRtpExtensionCsum:102\n");
  } else {
    mnet_dump_printf(
        "\tkRtpExtensionRtx:100\n\tkRtpExtensionRtcp:101\n\tkRtpExtensionCsum:102\n\tkRtpExtensionKeyframe:103\n");
  }
  mnet_dump_printf("cname:%s\n", ins->cname);
  mnet_dump_printf("webrtc rtp instance info: IsAudio=%d\n", (int)ins->IsAudio);
  if (c.send != 0) {
    const webrtc_rtp_send_param_t& s = ins->SendParam;
    mnet_dump_printf("\twebrtc send rtp params:\n");
    mnet_dump_printf(
        "\t\tPtype=%u NPtype=%u Redtype=%u Dtmftype=%u ssrc=0x%x rtx_ssrc=0x%x\n\t\trtx_ptype=%u enabled=%d "
        "lastsn=%d \n",
        s.ptype, s.nptype, s.redtype, s.dtmftype, s.ssrc, s.rtx_ssrc, s.rtx_ptype, (int)s.enabled, (int)s.lastsn);
    mnet_dump_printf("\twebrtc send bwe info: enabled=%d\n", (int)ins->SendBwe.enabled);
    if (ins->SendBwe.enabled != 0) {
      mnet_dump_printf("\t\tmax=%lu min=%lu start=%lu", (unsigned long)ins->SendBwe.max,
                       (unsigned long)ins->SendBwe.min, (unsigned long)ins->SendBwe.start);
      mnet_dump_printf("\n");
    }
    mnet_dump_printf("\twebrtc send fec info:\n");
    if (ins->fec_encoder != nullptr) ins->fec_encoder->dump();
    if (video) mnet_dump_printf("kf rsp cnt(total=%d ratelimit=%d)\n", (int)c.kf_rsp_total, (int)c.kf_rsp_ratelimit);
  } else {
    const webrtc_rtp_recv_param_t& r = ins->RecvParam;
    mnet_dump_printf("\twebrtc recv rtp params:\n");
    mnet_dump_printf(
        "\t\tPtype=%u NPtype=%u Redtype=%u ssrc=0x%x rtx_ssrc=0x%x\n\t\trtx_ptype=%u enabled=%d lastsn=%d "
        "zero_ts_mode=%d pacts_cur=%u timeout_cnt=%u fixbymark_cnt=%u ",
        r.ptype, r.nptype, r.redtype, r.ssrc, r.rtx_ssrc, r.rtx_ptype, (int)r.enabled, (int)r.lastsn,
        (int)r.zero_ts_mode, r.average_ts_per_frame, r.timeout_cnt, r.fixbymark_cnt);
    if (r.pacts != 0)
      mnet_dump_printf("ts_mode=auto pacts=%u\n", r.pacts);
    else
      mnet_dump_printf("ts_mode=default\n");
    mnet_dump_printf("\tlocal_ssrc=0x%x\n", ins->SendParam.ssrc);
    mnet_dump_printf("\twebrtc recv bwe info: enabled=%d\n", (int)ins->RecvBwe.enabled);
    mnet_dump_printf("\twebrtc recv fec info:\n");
    if (ins->fec_decoder != nullptr) ins->fec_decoder->dump();
    if (video)
      mnet_dump_printf("kf req cnt(total=%d ratelimit=%d, type=%d)\n", (int)c.kf_req_total, (int)c.kf_req_ratelimit,
                       (int)c.keyframe_request_type);
  }
}
