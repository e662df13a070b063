// The dynamic payload-type packetizer: it keeps the configuration of an
// instance whose payload type is not known yet, learns the type from a
// start or from the first RTP packet, then moves the instance to the
// implementation that serves the type and frees its own record.
#include "source/packetizer/dynamic/dyn_rtp.h"

#include <cstring>
#include <new>

#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/mnet_pktz_tag.h"

namespace dyn_rtp {

mnet_packetizer_t g_record;

constexpr s32 kMaxPkt = 1500;

u32 rd32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
void wr32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

bool is_rtcp(const u8* d, s32 len) { return packetizer_pkt_is_rtcp(d, len) != FALSE; }

// Invalid: version not 2 and 12 bytes or more, 8-11 bytes with an RTCP
// type, or 4-7 bytes with type 202. An RTP packet must also hold its fixed
// header (the payload type and SSRC are read from it).
bool invalid(const u8* d, s32 len) {
  if (d == nullptr || packetizer_pkt_invalid(d, len)) return true;
  if (len < 2) return true;
  return !is_rtcp(d, len) && len < 12;
}

u32 trace_marker(const mnet_pkt_t*) { return 0; }  // the packet record carries no trace marker

s32 handle(const mnet_packetizer_t* ins) { return packetizer_log_handle(ins); }

bool accepted_kind(const mnet_packetizer_t* ins) {
  return ins->cfg.packetizer_type == MNET_PKTZ_TYPE_RTP && (ins->cfg.version & 2u) != 0;
}

s32 refuse_kind(mnet_packetizer_t* ins) {
  MNET_LOG_E(ins->owner, handle(ins), "not support packetizer type %d, version %u\n",
             static_cast<int>(ins->cfg.packetizer_type), static_cast<unsigned>(ins->cfg.version & 0xFFu));
  return MNET_ENOTSUPP;
}

dyn_rtp_ins* record(mnet_packetizer_t* ins) { return ins ? static_cast<dyn_rtp_ins*>(ins->impl) : nullptr; }

void drop_pending(dyn_rtp_ins* di) {
  if (di->pending != nullptr) {
    alfec_pkt_drop(di->pending);
    di->pending = nullptr;
  }
}

// Releases a record the instance no longer refers to.
void delete_record(mnet_packetizer_t* ins, dyn_rtp_ins* di) {
  drop_pending(di);
  MNET_LOG_I(ins->owner, handle(ins), "delete rtp instance: type=dynamic h=%d ins=%p\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<void*>(di));
  delete di;
}

bool valid_ptype(u32 v) { return (v & 0xFFFFu) <= 127; }

s32 set_ptypes(mnet_packetizer_t* ins, u32* pt_out, u32* noise_out, u32 pt, u32 noise_pt) {
  const bool pt_ok = valid_ptype(pt);
  const bool noise_ok = valid_ptype(noise_pt);
  if (!pt_ok && !noise_ok) {
    MNET_LOG_TRACE_RET(handle(ins), MNET_EINVAL);
    return MNET_EINVAL;
  }
  const u32 checked = pt_ok ? pt : noise_pt;
  if (!mnet_is_audio_ptype(checked) && !mnet_is_video_ptype(checked)) {
    MNET_LOG_E(ins->owner, handle(ins), "set unsupport ptype %d, noise type %d\n", static_cast<int>(pt),
               static_cast<int>(noise_pt));
    return MNET_ENOTSUPP;
  }
  if (pt_ok) *pt_out = pt & 0xFFFFu;
  if (noise_ok) *noise_out = noise_pt & 0xFFFFu;
  return MNET_OK;
}

// What was configured on the record before the switch and is not part of
// the instance's own configuration: the source ids and the RTX id go to the
// new implementation (results not checked: the switch does not hang on
// them).
void reapply_ids(mnet_packetizer_t* ins, dyn_rtp_ins* old) {
  if (old->local_ssrc != 0) (void)packetizer_set_sourceid(ins, reinterpret_cast<char*>(&old->local_ssrc), 4);
  if (old->remote_ssrc != 0) {
    (void)packetizer_set_remote_sourceid(ins, reinterpret_cast<char*>(&old->remote_ssrc), 4);
  }
  if (old->rtx_id != 0) {
    mnet_pkt_rtx_cfg_t rtx{reinterpret_cast<u8*>(&old->rtx_id), 4, old->rtx_word};
    (void)packetizer_set_rtx(ins, &rtx);
  }
}

void replay_pending(mnet_packetizer_t* ins, dyn_rtp_ins* old) {
  mnet_pkt_t* p = old->pending;
  if (p == nullptr) return;
  old->pending = nullptr;
  MNET_LOG_I(ins->owner, handle(ins), "%u %u %u\n", trace_marker(p), p->injected_at, p->flags);
  (void)packetizer_recv(ins, p, 0);
  alfec_pkt_drop(p);
}

// Both switches are entered without the instance lock. 0; -2 when no
// implementation takes the instance (dynamic_rtp stays in charge); another
// code when the new implementation refused a re-applied setting.
s32 switch_recv_stack(mnet_packetizer_t* ins, dyn_rtp_ins* old) {
  MNET_LOG_I(ins->owner, handle(ins), "switch recv rtp impl: h=%d pt(old=dynamic new=%d)\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<int>(ins->cfg.media_type));
  if (packetizer_create_instance_impl(ins) != 0) return MNET_ENOTINITED;
  reapply_ids(ins, old);
  s32 ret;
  if (old->recv_started) {
    ins->running = 0;
    ret = packetizer_start_recv(ins);
    if (ret != 0) return ret;
  }
  if (old->cname[0] != '\0') {
    ret = packetizer_set_avsync_id(ins, old->cname, static_cast<s32>(std::strlen(old->cname)));
    if (ret != 0) return ret;
  }
  if (ins->cfg.fec_enable) (void)packetizer_enable_recv_fec(ins, TRUE);
  replay_pending(ins, old);
  return MNET_OK;
}

s32 switch_send_stack(mnet_packetizer_t* ins, dyn_rtp_ins* old) {
  MNET_LOG_I(ins->owner, handle(ins), "switch send rtp impl: h=%d pt(old=dynamic new=%d) enable:%d\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<int>(ins->cfg.media_type),
             static_cast<int>(old->send_started));
  if (packetizer_create_instance_impl(ins) != 0) return MNET_ENOTINITED;
  reapply_ids(ins, old);
  s32 ret;
  if (old->send_started) {
    ins->running = 0;
    ret = packetizer_start_send(ins);
    if (ret != 0) return ret;
  }
  if (old->cname[0] != '\0') {
    ret = packetizer_set_avsync_id(ins, old->cname, static_cast<s32>(std::strlen(old->cname)));
    if (ret != 0) return ret;
  }
  // The stored callback goes to the new implementation as it stands.
  mnet_os_rwlock_wrlock(ins->lock);
  if (ins->ops.set_keyframe_request_cb != nullptr) (void)ins->ops.set_keyframe_request_cb(ins);
  mnet_os_rwlock_unlock(ins->lock);
  (void)packetizer_enable_send_fec(ins, ins->cfg.fec_enable);
  // A held packet is feedback that came in: it goes to the new
  // implementation's receive side, never back out to the network.
  replay_pending(ins, old);
  return MNET_OK;
}

// After a switch attempt: the old record is released once the instance no
// longer refers to it (the new implementation took the instance, whether or
// not the re-applied settings passed).
bool released_after_switch(mnet_packetizer_t* ins, dyn_rtp_ins* old) {
  if (ins->impl == old) return false;
  delete_record(ins, old);
  return true;
}

}  // namespace dyn_rtp

s32 dyn_rtp_init() {
  mnet_packetizer_t* r = &dyn_rtp::g_record;
  if (packetizer_init_record(r, "dynamic_rtp") != 0) return MNET_ERROR;
  mnet_packetizer_ops_t& o = r->ops;
  o.create_instance = dyn_rtp_create_instance;
  o.destroy_instance = dyn_rtp_destroy_instance;
  o.request_keyframe = dyn_rtp_request_keyframe;
  o.app_send = dyn_rtp_app_send;
  o.set_sourceid = dyn_rtp_set_sourceid;
  o.get_sourceid = dyn_rtp_get_sourceid;
  o.set_send_ptype = dyn_rtp_set_send_ptype;
  o.get_send_ptype = dyn_rtp_get_send_ptype;
  o.set_rtx = dyn_rtp_set_rtx;
  o.get_rtx = dyn_rtp_get_rtx;
  o.recv = dyn_rtp_recv;
  o.set_remote_sourceid = dyn_rtp_set_remote_sourceid;
  o.get_remote_sourceid = dyn_rtp_get_remote_sourceid;
  o.set_recv_ptype = dyn_rtp_set_recv_ptype;
  o.get_recv_ptype = dyn_rtp_get_recv_ptype;
  o.enable_send_bwe = dyn_rtp_enable_send_bwe;
  o.enable_recv_bwe = dyn_rtp_enable_recv_bwe;
  o.start_send = dyn_rtp_start_send;
  o.stop_send = dyn_rtp_stop_send;
  o.reset_send = dyn_rtp_reset_send;
  o.start_recv = dyn_rtp_start_recv;
  o.stop_recv = dyn_rtp_stop_recv;
  o.reset_recv = dyn_rtp_reset_recv;
  o.set_avsync_id = dyn_rtp_set_avsync_id;
  o.dump = dyn_rtp_dump;
  return packetizer_register_impl(r);
}

// ---- life cycle ---------------------------------------------------------------------------------

s32 dyn_rtp_create_instance(mnet_packetizer_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  if (!dyn_rtp::accepted_kind(ins)) return dyn_rtp::refuse_kind(ins);
  if (ins->cfg.media_type != MNET_PKTZ_MEDIA_UNKNOWN) {
    MNET_LOG_E(ins->owner, dyn_rtp::handle(ins), "not support rtp type %u\n",
               static_cast<unsigned>(ins->cfg.media_type));
    return MNET_ENOTSUPP;
  }
  auto* di = new (std::nothrow) dyn_rtp_ins();
  if (di == nullptr) {
    MNET_LOG_E(ins->owner, dyn_rtp::handle(ins), "alloc memory failed\n");
    return MNET_ENOMEM;
  }
  if (ins->cfg.send) {
    di->send_ptype = MNET_PKTZ_PTYPE_NONE;
  } else {
    di->recv_ptype = MNET_PKTZ_PTYPE_NONE;
  }
  di->pending = nullptr;
  ins->impl = di;
  ins->word1 = dyn_rtp::g_record.word1;
  ins->word2 = dyn_rtp::g_record.word2;
  MNET_LOG_I(ins->owner, dyn_rtp::handle(ins), "create rtp instance: type=dynamic h=%d pt=%lu ins=%p\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<unsigned long>(ins->cfg.media_type),
             static_cast<void*>(di));
  return MNET_OK;
}

// The media type is not checked here: a switch that found no implementation
// leaves the learnt type in place while this record still owns the
// instance, and the record must still be released.
s32 dyn_rtp_destroy_instance(mnet_packetizer_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  if (!dyn_rtp::accepted_kind(ins)) return dyn_rtp::refuse_kind(ins);
  dyn_rtp_ins* di = dyn_rtp::record(ins);
  if (di == nullptr) return MNET_OK;
  ins->impl = nullptr;
  dyn_rtp::delete_record(ins, di);
  return MNET_OK;
}

// ---- configuration ------------------------------------------------------------------------------

#define DYN_RECORD_OR_FAIL(ins, di)         \
  if ((ins) == nullptr) return MNET_EINVAL; \
  dyn_rtp_ins* di = dyn_rtp::record(ins);   \
  if (di == nullptr) return MNET_ENOTINITED

s32 dyn_rtp_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt) {
  DYN_RECORD_OR_FAIL(ins, di);
  return dyn_rtp::set_ptypes(ins, &di->send_ptype, &di->send_noise_ptype, pt, noise_pt);
}

s32 dyn_rtp_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt) {
  DYN_RECORD_OR_FAIL(ins, di);
  if (pt == nullptr || noise_pt == nullptr) return MNET_EINVAL;
  *pt = di->send_ptype;
  *noise_pt = di->send_noise_ptype;
  return MNET_OK;
}

s32 dyn_rtp_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt) {
  DYN_RECORD_OR_FAIL(ins, di);
  return dyn_rtp::set_ptypes(ins, &di->recv_ptype, &di->recv_noise_ptype, pt, noise_pt);
}

s32 dyn_rtp_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt) {
  DYN_RECORD_OR_FAIL(ins, di);
  if (pt == nullptr || noise_pt == nullptr) return MNET_EINVAL;
  *pt = di->recv_ptype;
  *noise_pt = di->recv_noise_ptype;
  return MNET_OK;
}

s32 dyn_rtp_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_store_id(&di->local_ssrc, id, len);
}

s32 dyn_rtp_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_load_id(di->local_ssrc, buf, len);
}

s32 dyn_rtp_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_store_id(&di->remote_ssrc, id, len);
}

s32 dyn_rtp_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_load_id(di->remote_ssrc, buf, len);
}

s32 dyn_rtp_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_store_rtx(cfg, &di->rtx_id, &di->rtx_word);
}

s32 dyn_rtp_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_load_rtx(cfg, di->rtx_id, di->rtx_word);
}

s32 dyn_rtp_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len) {
  DYN_RECORD_OR_FAIL(ins, di);
  return packetizer_store_text(di->cname, sizeof di->cname, id, len);
}

s32 dyn_rtp_enable_send_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t*) { return ins ? MNET_OK : MNET_EINVAL; }
s32 dyn_rtp_enable_recv_bwe(mnet_packetizer_t* ins, mnet_pkt_bwe_cfg_t*) { return ins ? MNET_OK : MNET_EINVAL; }

// ---- start, stop, reset -------------------------------------------------------------------------

// Entered with the instance's write lock; released around the switch.
s32 dyn_rtp_start_send(mnet_packetizer_t* ins) {
  DYN_RECORD_OR_FAIL(ins, di);
  di->send_started = TRUE;
  if (di->send_ptype == MNET_PKTZ_PTYPE_NONE) return MNET_OK;  // the first sent RTP packet decides
  ins->cfg.media_type = di->send_ptype;
  mnet_os_rwlock_unlock(ins->lock);
  const s32 ret = dyn_rtp::switch_send_stack(ins, di);
  mnet_os_rwlock_wrlock(ins->lock);
  dyn_rtp::released_after_switch(ins, di);
  if (ret != 0) MNET_LOG_TRACE_RET(dyn_rtp::handle(ins), ret);
  return ret;
}

s32 dyn_rtp_start_recv(mnet_packetizer_t* ins) {
  DYN_RECORD_OR_FAIL(ins, di);
  di->recv_started = TRUE;
  if (di->recv_ptype == MNET_PKTZ_PTYPE_NONE) return MNET_OK;  // the first received RTP packet decides
  ins->cfg.media_type = di->recv_ptype;
  mnet_os_rwlock_unlock(ins->lock);
  const s32 ret = dyn_rtp::switch_recv_stack(ins, di);
  mnet_os_rwlock_wrlock(ins->lock);
  dyn_rtp::released_after_switch(ins, di);
  if (ret != 0) MNET_LOG_TRACE_RET(dyn_rtp::handle(ins), ret);
  return ret;
}

s32 dyn_rtp_stop_send(mnet_packetizer_t* ins) {
  DYN_RECORD_OR_FAIL(ins, di);
  di->send_started = FALSE;
  return MNET_OK;
}

s32 dyn_rtp_stop_recv(mnet_packetizer_t* ins) {
  DYN_RECORD_OR_FAIL(ins, di);
  di->recv_started = FALSE;
  return MNET_OK;
}

s32 dyn_rtp_reset_send(mnet_packetizer_t* ins) { return ins ? MNET_OK : MNET_EINVAL; }
s32 dyn_rtp_reset_recv(mnet_packetizer_t* ins) { return ins ? MNET_OK : MNET_EINVAL; }

// ---- data paths ---------------------------------------------------------------------------------

// Entered with the instance's read lock; released around the switch.
s32 dyn_rtp_recv(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  dyn_rtp_ins* di = dyn_rtp::record(ins);
  if (di == nullptr || pkt == nullptr || pkt->pktz.datalen < 0 || pkt->pktz.datalen > dyn_rtp::kMaxPkt) {
    return MNET_EINVAL;
  }
  const s32 h = dyn_rtp::handle(ins);
  const u8* d = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (dyn_rtp::invalid(d, len)) {
    MNET_LOG_E(ins->owner, h, "Handle %d received invalid rtp_rtcp packet!(length=%d)\n",
               static_cast<int>(ins->cfg.channel_id), static_cast<int>(len));
    return MNET_ENOTSUPP;
  }
  if (dyn_rtp::is_rtcp(d, len)) {
    // Only the latest RTCP packet is kept for the implementation to come.
    dyn_rtp::drop_pending(di);
    MNET_LOG_I(ins->owner, h, "%u %u %u\n", dyn_rtp::trace_marker(pkt), pkt->injected_at, pkt->flags);
    alfec_pkt_hold(pkt);
    di->pending = pkt;
    return MNET_OK;
  }
  mnet_entry_t* owner = ins->owner;
  u32 pt = d[1] & 0x7Fu;
  // The application's packet callback sees what stays here. A packet that
  // decides the stack (the application also wants frames) is shown by the
  // new implementation instead, once, and unprotected there once: a copy
  // unprotected here first would make the original a replay for SRTP.
  const bool deciding = owner != nullptr && owner->recv_frame_cb != nullptr && pt != ALFEC_REPAIR_PT && pt != 109;
  if (owner != nullptr && owner->recv_packet_cb != nullptr && !deciding) {
    mnet_pkt_t* copy = nullptr;
    u8* data = pkt->pktz.data;
    s32 n = len;
    if (ins->sec_in != nullptr && (pkt->flags & MNET_PKT_FLAG_UNPROTECTED) == 0) {
      copy = mnet_entry_alloc_pkt(owner, dyn_rtp::kMaxPkt);
      if (copy == nullptr) {
        MNET_LOG_W(owner, h, "decrypt for rtp callback failed with alloc pkt\n");
        return MNET_ENOMEM;
      }
      alfec_pkt_set_data(copy, len, pkt->pktz.layer_ts);
      std::memcpy(copy->pktz.data, d, static_cast<size_t>(len));
      copy->flags = pkt->flags;
      const s32 ret = sec_unprotect(ins->sec_in, copy);
      if (ret != 0) {
        alfec_pkt_drop(copy);
        if (ret == MNET_PKTZ_EDROP) return ret;
        MNET_LOG_W(owner, h, "decrypt for rtp callback failed ret = %d\n", static_cast<int>(ret));
        return ret;
      }
      data = copy->pktz.data;
      n = copy->pktz.datalen;
    } else if ((d[0] & 0x20) != 0) {
      mnet_kf_printf("h=%d not encrypt but has padding bit\n", static_cast<int>(ins->cfg.channel_id));
    }
    const s32 ret = owner->recv_packet_cb(owner->recv_packet_ctx, data, &n);
    if (ret == MNET_ECONSUMED) {
      if (copy) alfec_pkt_drop(copy);
      return ret;
    }
    if (owner->recv_frame_cb == nullptr) {
      // The application takes raw RTP only: the instance stays dynamic.
      if (copy) alfec_pkt_drop(copy);
      return ret;
    }
    pt = data[1] & 0x7Fu;
    if (copy) alfec_pkt_drop(copy);
  }
  if (pt == ALFEC_REPAIR_PT || pt == 109) return MNET_ECONSUMED;  // never decides the stack
  const u32 ssrc = dyn_rtp::rd32(d + 8);
  ins->cfg.media_type = pt;
  mnet_os_rwlock_unlock(ins->lock);
  s32 ret = packetizer_check_switch_limit(ins, pkt->pktz.layer_ts, ssrc, pt);
  if (ret != 0) {
    mnet_os_rwlock_rdlock(ins->lock);
    if (ret != MNET_PKTZ_ERATELIMIT) MNET_LOG_TRACE_RET(h, ret);
    return ret;
  }
  ret = dyn_rtp::switch_recv_stack(ins, di);
  if (ret != 0) {
    MNET_LOG_E(owner, h, "switch_recv_stack failed (ret=%d)\n", static_cast<int>(ret));
    dyn_rtp::released_after_switch(ins, di);
    mnet_os_rwlock_rdlock(ins->lock);
    return ret;
  }
  if (owner != nullptr) owner->recv_ptype = pt;
  (void)packetizer_recv(ins, pkt, flags);
  dyn_rtp::released_after_switch(ins, di);
  mnet_os_rwlock_rdlock(ins->lock);
  return MNET_OK;
}

// Entered with the instance's read lock; released around the switch. The
// send side has no switch limiter.
s32 dyn_rtp_app_send(mnet_packetizer_t* ins, mnet_pkt_t* pkt, u32 flags) {
  dyn_rtp_ins* di = dyn_rtp::record(ins);
  if (di == nullptr || pkt == nullptr || pkt->pktz.datalen < 0 || pkt->pktz.datalen > dyn_rtp::kMaxPkt) {
    return MNET_EINVAL;
  }
  const s32 h = dyn_rtp::handle(ins);
  const u8* d = pkt->pktz.data;
  const s32 len = pkt->pktz.datalen;
  if (dyn_rtp::invalid(d, len)) {
    MNET_LOG_E(ins->owner, h, "Handle %d received invalid rtp_rtcp packet!(length=%d)\n",
               static_cast<int>(ins->cfg.channel_id), static_cast<int>(len));
    return MNET_ENOTSUPP;
  }
  if (dyn_rtp::is_rtcp(d, len)) {
    // No stack to send it with yet.
    MNET_LOG_W(ins->owner, h, "%u %u %u\n", dyn_rtp::trace_marker(pkt), pkt->injected_at, pkt->flags);
    return MNET_OK;
  }
  ins->cfg.media_type = d[1] & 0x7Fu;
  mnet_os_rwlock_unlock(ins->lock);
  const s32 ret = dyn_rtp::switch_send_stack(ins, di);
  if (ret != 0) {
    dyn_rtp::released_after_switch(ins, di);
    mnet_os_rwlock_rdlock(ins->lock);
    MNET_LOG_TRACE_RET(h, MNET_ENOTINITED);
    return MNET_ENOTINITED;
  }
  (void)packetizer_app_send(ins, pkt, flags);
  dyn_rtp::released_after_switch(ins, di);
  mnet_os_rwlock_rdlock(ins->lock);
  return MNET_OK;
}

// ---- key-frame request, dump --------------------------------------------------------------------

s32 dyn_rtp_request_keyframe(mnet_packetizer_t* ins) {
  DYN_RECORD_OR_FAIL(ins, di);
  if (ins->owner == nullptr || ins->sendto_cb == nullptr) return MNET_ERROR;
  mnet_pkt_t* pkt = mnet_entry_alloc_pkt(ins->owner, dyn_rtp::kMaxPkt);
  if (pkt == nullptr) return MNET_ENOMEM;
  alfec_pkt_set_data(pkt, 20, mnet_time_us());
  u8* b = pkt->pktz.data;
  std::memset(b, 0, 20);
  b[0] = 0x84;  // version 2, FMT 4: full intra request
  b[1] = 206;
  b[3] = 4;
  dyn_rtp::wr32(b + 4, di->local_ssrc);
  dyn_rtp::wr32(b + 12, di->remote_ssrc);
  b[16] = di->fir_seq;
  pkt->flags = MNET_PKT_FLAG_RTCP_PKT;
  const s32 ret = dyn_rtp_app_send(ins, pkt, MNET_PKT_FLAG_RTCP_PKT);
  alfec_pkt_drop(pkt);
  return ret;
}

void dyn_rtp_dump(mnet_packetizer_t* ins) {
  if (ins == nullptr) return;
  const packetizer_cfg_t& c = ins->cfg;
  mnet_dump_printf("type=dynamic\n");
  mnet_dump_printf(
      "media_type=%u packetizer_type=%u version=%u channel_id=%d send=%d strip=%d rtcp_status=%d oh=20%%\n",
      c.media_type, c.packetizer_type, c.version & 0xFFu, static_cast<int>(c.channel_id), static_cast<int>(c.send),
      static_cast<int>(c.strip), static_cast<int>(c.rtcp_status));
  dyn_rtp_ins* di = dyn_rtp::record(ins);
  if (di != nullptr) mnet_dump_printf("\tcname:%s\n", di->cname);
}

#undef DYN_RECORD_OR_FAIL
