// Frame sending and the send-side settings of a handle, and the helpers the
// send and receive operations share (mnet_send.h).
//
// A frame enters on the caller's thread: the first frame starts sending and
// fixes the send payload type, a later frame of another type (100 and 109
// excepted) switches it, the adapter's QoS bypass follows whether the type is
// audio, the bandwidth estimator and the send policy get their look, the
// checksum is stamped when frame checks are on, and the frame goes to the
// send media under the entry's write lock.

#include "core/mnet_send.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "core/mnet_policy.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/transport/mnet_transport.h"

namespace mnet_send {

using mnet_send_access::kNone;
using mnet_send_access::kRead;
using mnet_send_access::kWrite;
using mnet_send_access::with_entry;

// Payload types that never change the entry's send payload type.
constexpr u32 kKeepPtypeA = 100;
constexpr u32 kKeepPtypeB = 109;
// While it is the send payload type, telephone events are refused.
constexpr u32 kNoDtmfPtype = 120;
constexpr u16 kMaxMtu = 1460;
// Capture-time spacing of the policy's two time stamps, ms.
constexpr u64 kCaptureRefreshMs = 200;
constexpr u64 kQosCheckMs = 1000;

bool keeps_ptype(u32 pt) { return pt == kKeepPtypeA || pt == kKeepPtypeB; }

mnet_nadp_t* send_rtp_nadp(const mnet_entry_t* e) { return e->send_rtp_channel ? e->send_rtp_channel->nadp : nullptr; }

// The entry's send state, read under its read lock.
struct SendState {
  bool can_send = false;
  u32 started = 0;
  u32 ptype = MNET_PTYPE_NONE;
};

SendState read_send_state(mnet_entry_t* e) {
  SendState s;
  mnet_entry_rdlock(e);
  s.can_send = e->send_packetizer != nullptr;
  s.started = e->send_started;
  s.ptype = e->send_ptype;
  mnet_entry_unlock(e);
  return s;
}

}  // namespace mnet_send

namespace mnsd = mnet_send;

// ---- shared helpers ----------------------------------------------------------------------

BOOL32 mnet_entry_carries_audio(const mnet_entry_t* entry) {
  if (!entry) return 0;
  if (entry->send_media) return entry->send_media->cfg.audio ? 1 : 0;
  if (entry->recv_media) return entry->recv_media->cfg.audio ? 1 : 0;
  return 0;
}

BOOL32 mnet_entry_has_audio_media(const mnet_entry_t* entry) {
  if (!entry) return 0;
  return ((entry->send_media && entry->send_media->cfg.audio) || (entry->recv_media && entry->recv_media->cfg.audio))
             ? 1
             : 0;
}

s32 mnet_entry_send_receivers(mnet_entry_t* entry, u32* count, mnet_send_receiver_t* table) {
  if (!count) return MNET_EINVAL;
  if (!entry || !entry->send_packetizer || !table) {
    *count = 0;
    return MNET_EINVAL;
  }
  const s32 rc = packetizer_get_send_receivers(entry->send_packetizer, count, table);
  if (rc != MNET_OK) *count = 0;
  return rc;
}

s32 set_packetizer_sourceid(mnet_packetizer_t* packetizer, char* id, s32 length, BOOL32 remote, BOOL32 rtx) {
  if (rtx) {
    mnet_pkt_rtx_cfg_t cfg{reinterpret_cast<u8*>(id), length, 0};
    return packetizer_set_rtx(packetizer, &cfg);
  }
  return remote ? packetizer_set_remote_sourceid(packetizer, id, length)
                : packetizer_set_sourceid(packetizer, id, length);
}

s32 mnet_ptype_clock_rate(u32 ptype, s32* khz) {
  if (!khz) return MNET_ERROR;
  *khz = 0;
  for (s32 i = 0; i < MNET_AUDIO_CODEC_ROWS; ++i) {
    const mnet_audio_codec_t& row = mnet_audio_codec_table[i];
    if (row.ptype == MNET_PTYPE_NONE) break;
    if (row.ptype == ptype) {
      *khz = static_cast<s32>(row.freq);
      return MNET_OK;
    }
  }
  return MNET_ERROR;
}

// ---- sending -----------------------------------------------------------------------------

s32 mnet_skip_aqos(MNET_HANDLE handle, BOOL32 skip) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (mnet_nadp_t* n = mnsd::send_rtp_nadp(e)) __atomic_store_n(&n->skip_aqos, skip ? 1u : 0u, __ATOMIC_RELEASE);
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

void mnet_set_frame_csum(mnet_entry_t* entry, mnet_frame_t* frame) {
  if (!entry || !frame || !entry->verify_data) return;
  frame->checksum_checked = 1;
  frame->checksum_present = 1;
  frame->checksum = (frame->data && frame->data_size) ? mnet_crc16(frame->data, frame->data_size) : mnet_crc16(nullptr, 0);
}

s32 mnet_check_send_bwe(MNET_HANDLE handle, u64 capture_ms) {
  mnet_pkt_bwe_cb_info_t info{};
  BOOL32 due = 0;
  const s32 rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    due = packetizer_check_bwe_cb(e->send_packetizer, capture_ms, &info);
    return MNET_OK;
  });
  if (rc != MNET_OK) {
    MNSEND_TRACE(handle, rc);
    return rc;
  }
  // The application's notification runs with no lock of the library held.
  if (due && info.cbfunc) {
    mnet_bwe_notify_t note{};
    note.bitrate = info.cur;
    info.cbfunc(info.cbctx, 0, note);
  }
  return MNET_OK;
}

s32 mnet_update_send_policy(mnet_entry_t* entry, policy_ext_t ext, u64 capture_ms) {
  (void)ext;
  if (!entry) return MNET_EINVAL;
  const s32 handle = static_cast<s32>(entry->handle);
  mnet_entry_wrlock(entry);
  mnet_policy_t* policy = entry->policy;
  mnet_nadp_t* nadp = mnsd::send_rtp_nadp(entry);
  if (!entry->send_packetizer || !policy || !nadp) {
    mnet_entry_unlock(entry);
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const bool audio = mnet_entry_carries_audio(entry) != 0;
  if (policy->last_capture_ms == 0 || capture_ms >= policy->last_capture_ms + mnsd::kCaptureRefreshMs) {
    policy->last_capture_ms = capture_ms;
  }
  if (policy->last_check_ms == 0 || capture_ms > policy->last_check_ms + mnsd::kQosCheckMs) {
    mnet_bw_cfg_t bw{};
    if (nadp_get_aqos(nadp, &bw) == MNET_OK) {
      const u32 skip = __atomic_load_n(&nadp->skip_aqos, __ATOMIC_ACQUIRE);
      if (audio && skip == 0 && bw.max_bw != 0) {
        MNET_LOG_E(entry, handle, "QOS should be disabled for audio! skip_aqos=%d max_bw=%u\n", static_cast<int>(skip),
                   bw.max_bw);
      } else if (!audio && (skip != 0 || bw.max_bw == 0)) {
        MNET_LOG_E(entry, handle, "QOS is disabled! skip_aqos=%d max_bw=%u\n", static_cast<int>(skip), bw.max_bw);
      }
    }
    policy->last_check_ms = capture_ms;
  }
  mnet_entry_unlock(entry);
  return MNET_OK;
}

s32 mnet_send_frame(MNET_HANDLE handle, mnet_frame_t* frame) {
  if (!frame) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  s32 rc = MNET_OK;
  const mnsd::SendState st = mnsd::read_send_state(entry);
  const u32 pt = frame->media_type;
  if (!st.can_send) {
    rc = MNET_ENOTSUPP;
  } else if (st.started == 1) {
    if (!mnsd::keeps_ptype(pt) && pt != st.ptype) {
      if ((pt & 0xFFFFu) > 127) {
        rc = MNET_ENOTSUPP;
      } else {
        rc = mnet_set_send_ptype(handle, pt, 0, 0);
        if (rc == MNET_OK) mnet_skip_aqos(handle, mnet_is_audio_ptype(pt));
      }
    }
  } else {
    if (!mnsd::keeps_ptype(pt) && (pt & 0xFFFFu) <= 127) (void)mnet_set_send_ptype(handle, pt, 0, 0);
    rc = mnet_start_send(handle);
    if (rc != MNET_OK) {
      mnet_entry_wrlock(entry);
      entry->send_started = 0;
      mnet_entry_unlock(entry);
    } else {
      mnet_skip_aqos(handle, mnet_is_audio_ptype(pt));
    }
  }
  // A frame without a capture time is the caller's error: the bandwidth
  // estimator and the policy count in capture time.
  if (rc == MNET_OK && frame->capture_ms == 0) rc = MNET_EINVAL;
  if (rc == MNET_OK) {
    mnet_check_send_bwe(handle, frame->capture_ms);
    const policy_ext_t ext = (static_cast<u64>(frame->data_size) << 32) | pt;
    mnet_update_send_policy(entry, ext, frame->capture_ms);
    mnet_entry_wrlock(entry);
    mnet_set_frame_csum(entry, frame);
    // What the frame sends at once (its repair packets, which skip the send
    // queue) leaves in as few system calls as the transport can make of it,
    // in order, when the frame is done; the entry keeps its transports.
    transport_send_batch_begin();
    rc = media_app_send(entry->send_media, frame, 0);
    (void)transport_send_batch_end();
    mnet_entry_unlock(entry);
  }
  mnet_put_entry(entry);
  if (rc != MNET_ECONSUMED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_send_rtp_packet(MNET_HANDLE handle, char* packet, s32 length) {
  // A packet shorter than the 12-byte RTP header carries no payload type,
  // sequence number and source id to read; one longer than a packet buffer
  // cannot be copied whole.
  if (!packet || length < 12 || length > MNET_PKT_MAX_CAPACITY) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (!entry) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const u8* bytes = reinterpret_cast<const u8*>(packet);
  const u32 pt = bytes[1] & 0x7Fu;
  u32 ssrc_be;
  std::memcpy(&ssrc_be, bytes + 8, 4);
  u32 ssrc = ntohl(ssrc_be);
  s32 rc = MNET_OK;
  const mnsd::SendState st = mnsd::read_send_state(entry);
  if (!st.can_send) {
    rc = MNET_ENOTINITED;
  } else if (st.started == 1) {
    if (!mnsd::keeps_ptype(pt) && pt != st.ptype) {
      rc = mnet_set_send_ptype(handle, pt, 0, 0);
      if (rc == MNET_OK) {
        rc = mnet_set_send_sourceid(handle, reinterpret_cast<char*>(&ssrc), 4);
        if (rc != MNET_OK) MNET_LOG_E(entry, handle, "mnet_set_send_sourceid failed ret = %d!\n", rc);
      }
      if (rc == MNET_OK) mnet_skip_aqos(handle, mnet_is_audio_ptype(pt));
    }
  } else {
    if (!mnsd::keeps_ptype(pt)) {
      (void)mnet_set_send_ptype(handle, pt, 0, 0);
      rc = mnet_set_send_sourceid(handle, reinterpret_cast<char*>(&ssrc), 4);
      if (rc != MNET_OK) {
        MNET_LOG_E(entry, handle, "mnet_set_send_sourceid failed ret = %d!\n", rc);
      } else {
        mnet_skip_aqos(handle, mnet_is_audio_ptype(pt));
      }
    }
    if (rc == MNET_OK) {
      // The packet path needs the channels only: the media object and the
      // packetizer's own sending are not started here.
      mnet_entry_wrlock(entry);
      (void)netchannel_start_send(mnet_core_channel_of(entry->send_rtp_channel));
      (void)netchannel_start_send(mnet_core_channel_of(entry->send_rtcp_channel));
      entry->send_started = 1;
      mnet_entry_unlock(entry);
    }
  }
  if (rc == MNET_OK) {
    mnet_entry_wrlock(entry);
    mnet_pkt_t* pkt = mnet_entry_alloc_pkt(entry, MNET_PKT_MAX_CAPACITY);
    if (!pkt) {
      rc = MNET_ENOTINITED;
    } else {
      u8* data = pkt->data + pkt->headroom;
      std::memcpy(data, packet, static_cast<size_t>(length));
      pkt->media.data = data;
      pkt->media.datalen = length;
      pkt->media.intv = 0;
      pkt->media.layer_ts = mnet_time_us();
      mnet_app_rtp_fields_t f{};
      f.ptype = static_cast<u8>(pt);
      std::memcpy(f.ssrc, bytes + 8, 4);
      std::memcpy(f.seq, bytes + 2, 2);
      std::memcpy(&f.timestamp, bytes + 4, 4);
      std::memcpy(pkt->layer_fields_b, &f, sizeof(f));
      pkt->injected_at = MNET_PKT_TYPE_APP_RTP;
      pkt->ref = 1;
      // Through the media-to-packetizer link (hook point 7 first).
      mnet_media_t* media = entry->send_media;
      if (media && media->sendto_cb.func) {
        rc = media->sendto_cb.func(media->sendto_cb.data, pkt, 0);
      } else {
        rc = hook_call(MNET_HOOK_SEND_MEDIA, entry, pkt, 0);
        if (rc != MNET_ECONSUMED) rc = packetizer_app_send(entry->send_packetizer, pkt, 0);
      }
      mnet_adp_pkt_drop(pkt);
    }
    mnet_entry_unlock(entry);
  }
  mnet_put_entry(entry);
  if (rc != MNET_ECONSUMED) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_send_telephone_event(MNET_HANDLE handle, u8 event, u16 duration, u8 level) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer || !mnet_entry_has_audio_media(e) || e->send_ptype == mnsd::kNoDtmfPtype) {
      return MNET_ENOTSUPP;
    }
    if (!e->send_started) return MNET_ENOTINITED;
    return media_send_telephone_event(e->send_media, event, duration, level);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

// ---- send settings -----------------------------------------------------------------------

s32 mnet_set_send_ptype(MNET_HANDLE handle, u32 ptype, u32 ptype2, s32 ptime) {
  if ((ptype & 0xFFFFu) > 127) {
    MNSEND_TRACE(handle, MNET_EINVAL);
    return MNET_EINVAL;
  }
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    const s32 mrc = media_set_send_ptype(e->send_media, ptype, ptype2, ptime);
    if (mrc != MNET_OK) MNET_LOG_W(e, handle, "media: set ptype failed with %d %d\n", ptype, ptype2);
    const s32 prc = packetizer_set_send_ptype(e->send_packetizer, ptype, ptype2);
    e->send_ptype = ptype;
    return prc;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_send_ptype(MNET_HANDLE handle, u32* ptype, u32* ptype2) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer || !ptype || !ptype2) return MNET_EINVAL;
    return packetizer_get_send_ptype(e->send_packetizer, ptype, ptype2);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

namespace mnet_send {

// The send source id or retransmission id of an entry.
s32 set_send_id(MNET_HANDLE handle, char* id, s32 length, BOOL32 rtx) {
  if (!id || length == 0) return MNET_EINVAL;
  return with_entry(handle, kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    if (e->send_packetizer->cfg.sync_type == MNET_MEDIA_SYNC_SSRCTS) {
      if (rtx) {
        MNET_LOG_W(e, handle, "there no need set rtx_ssrc when sync type is MNET_SYNC_TYPE_SSRCTS\n");
      } else {
        MNET_LOG_W(e, handle, "there no need set ssrc when sync type is MNET_SYNC_TYPE_SSRCTS\n");
      }
      return MNET_OK;
    }
    return set_packetizer_sourceid(e->send_packetizer, id, length, 0, rtx);
  });
}

}  // namespace mnet_send

s32 mnet_set_send_sourceid(MNET_HANDLE handle, char* id, s32 length) {
  const s32 rc = mnsd::set_send_id(handle, id, length, 0);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_rtx_sourceid(MNET_HANDLE handle, char* id, s32 length) {
  const s32 rc = mnsd::set_send_id(handle, id, length, 1);
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_send_sourceid(MNET_HANDLE handle, char* out, s32* length) {
  s32 rc;
  if (!out || !length || *length <= 0) {
    rc = MNET_EINVAL;
  } else {
    rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
      if (!e->send_packetizer) return MNET_EINVAL;
      return packetizer_get_sourceid(e->send_packetizer, out, length);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_nack(MNET_HANDLE handle, BOOL32 enable, u32 mode) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite,
                                  [&](mnet_entry_t* e) -> s32 { return media_set_nack(e->send_media, enable, mode); });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_red(MNET_HANDLE handle, BOOL32 enable, u32 value) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    media_red_cfg_t cfg{value};
    return media_set_red(e->send_media, enable, &cfg);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_red_count(MNET_HANDLE handle, u32 count) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite,
                                  [&](mnet_entry_t* e) -> s32 { return media_set_red_count(e->send_media, count); });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_rtp_ext_id(MNET_HANDLE handle, mnet_rtp_ext_set* set) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    mnet_packetizer_t* p = e->send_packetizer ? e->send_packetizer : e->recv_packetizer;
    if (!p) return MNET_EINVAL;
    return packetizer_set_rtp_ext_id(p, set);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_rtp_ext_id(MNET_HANDLE handle, mnet_rtp_ext_set* set) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
    mnet_packetizer_t* p = e->send_packetizer ? e->send_packetizer : e->recv_packetizer;
    if (!p) return MNET_EINVAL;
    return packetizer_get_rtp_ext_id(p, set);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_mtu(MNET_HANDLE handle, u16 mtu) {
  const u16 capped = mtu > mnsd::kMaxMtu ? mnsd::kMaxMtu : mtu;
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite,
                                  [&](mnet_entry_t* e) -> s32 { return media_set_send_mtu(e->send_media, capped); });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_expect_latency(MNET_HANDLE handle, u32 latency) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    (void)policy_set_expect_latency(e->policy, latency);
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_current_latency(MNET_HANDLE handle, u32* out) {
  s32 rc;
  if (!out) {
    rc = MNET_EINVAL;
  } else {
    rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
      (void)policy_get_current_latency(e->policy, out);
      *out = 0;
      return MNET_OK;
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_bwe(MNET_HANDLE handle, BOOL32 enable, mnet_bwe_cfg_t* cfg) {
  s32 rc;
  if (!cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
      if (!e->send_packetizer) return MNET_EINVAL;
      mnet_pkt_bwe_cfg_t pc{1u, enable ? 1u : 0u, cfg->max, cfg->min, cfg->start, cfg->reserved,
                            cfg->share, cfg->cbctx, cfg->cbfunc};
      return packetizer_enable_send_bwe(e->send_packetizer, &pc);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_send_bwe_bitrate(MNET_HANDLE handle, u32 bitrate) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_set_send_bwe_bitrate(e->send_packetizer, bitrate);
  });
  if (rc != MNET_ENOTSUPP) MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_send_bwe_status(MNET_HANDLE handle, u32* count, mnet_bwe_receiver_t* table) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->send_packetizer) return MNET_EINVAL;
    return packetizer_get_send_bwe_status(e->send_packetizer, count, table);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_set_recv_bwe(MNET_HANDLE handle, BOOL32 enable) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_EINVAL;
    mnet_pkt_bwe_cfg_t pc{};
    pc.send = 0;
    pc.enable = enable ? 1u : 0u;
    return packetizer_enable_recv_bwe(e->recv_packetizer, &pc);
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_enable_send_crypt(MNET_HANDLE handle, BOOL32 enable, mnet_crypt_channel_cfg_t* cfg) {
  s32 rc;
  if (enable && !cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnsd::with_entry(handle, mnsd::kWrite, [&](mnet_entry_t* e) -> s32 {
      if (!e->send_packetizer) return MNET_EINVAL;
      return packetizer_enable_send_crypt(e->send_packetizer, enable, cfg);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_send_crypt_cfg(MNET_HANDLE handle, BOOL32* enabled, mnet_crypt_channel_cfg_t* cfg) {
  s32 rc;
  if (!enabled || !cfg) {
    rc = MNET_EINVAL;
  } else {
    rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
      if (!e->send_packetizer) return MNET_EINVAL;
      return packetizer_get_send_crypt_cfg(e->send_packetizer, enabled, cfg);
    });
  }
  MNSEND_TRACE(handle, rc);
  return rc;
}

s32 mnet_get_recv_state(MNET_HANDLE handle, BOOL32* receiving) {
  const s32 rc = mnsd::with_entry(handle, mnsd::kRead, [&](mnet_entry_t* e) -> s32 {
    if (!e->recv_packetizer) return MNET_ENOTSUPP;
    if (!receiving) return MNET_EINVAL;
    *receiving = e->recv_started;
    return MNET_OK;
  });
  MNSEND_TRACE(handle, rc);
  return rc;
}
