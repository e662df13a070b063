// The legacy RTP packetizer: registration, the payload-type sets, the
// per-instance record and the configuration operations. The data paths are
// in zrt_rtp_path.cpp, the payload-type switches in zrt_rtp_switch.cpp.
#include "source/packetizer/rtpv1/zrt_rtp.h"

#include <cstring>
#include <new>

#include "core/mnet_entry.h"
#include "source/packetizer/rtpv1/zrt_rtp_local.h"

namespace zrt_rtp {

// Shared by every instance: zrt_rtp_init fills and registers this record, and
// zrt_rtp_create_instance copies its word1 and word2 into the instance it sets up.
mnet_packetizer_t g_record;
// One bit per payload type. Both sets start zeroed and are filled at the end of zrt_rtp_init, so
// until then no type counts as supported and create fails with MNET_ENOTSUPP.
u8 g_video_set[32];
u8 g_audio_set[32];

// The byte index is pt / 8 and the bit is pt % 8: type 97 sets bit 1 of byte 12. There is no range
// check, so pt must stay below 256 to fit the 32 bytes.
void mark(u8* set, u32 pt) { set[pt >> 3] = static_cast<u8>(set[pt >> 3] | (1u << (pt & 7))); }
// The range test has to come first: it short-circuits the array read, so any u32 may be passed and
// 128 or more is simply not a member.
bool member(const u8* set, u32 pt) { return pt <= 127 && (set[pt >> 3] & (1u << (pt & 7))) != 0; }

bool accepted_kind(mnet_packetizer_t* ins) {
  // Only bit 1 of the version is tested, so 2 and 3 both pass while 0, 1 and 4 do not.
  return ins->cfg.packetizer_type == MNET_PKTZ_TYPE_RTP && (ins->cfg.version & 2u) != 0;
}

// The create and destroy checks: packetizer type and version, then the
// payload type. -6 with the line of the failing check.
s32 check_instance(mnet_packetizer_t* ins) {
  if (!accepted_kind(ins)) {
    MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "not support packetizer type %d, version %u\n",
               static_cast<int>(ins->cfg.packetizer_type), static_cast<unsigned>(ins->cfg.version & 0xFFu));
    return MNET_ENOTSUPP;
  }
  if (!zrt_rtp_is_supported_ptype(ins->cfg.media_type)) {
    MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "not support rtp type %u\n",
               static_cast<unsigned>(ins->cfg.media_type));
    return MNET_ENOTSUPP;
  }
  return MNET_OK;
}

// The payload type a setter checks: the main one when below 128, else the
// noise one when below 128; -1 when neither is.
s32 checked_ptype(u32 pt, u32 noise_pt) {
  // With (97, 13) the result is 97 and the noise type is not looked at; with (255, 13) it is 13;
  // with (255, 255) it is -1.
  if (pt < 128) return static_cast<s32>(pt);
  if (noise_pt < 128) return static_cast<s32>(noise_pt);
  return -1;
}

// Frees only the implementation's own record. The caller clears ins->impl first, and ins itself
// must still be alive because the log line reads its owner and channel.
void free_ins(mnet_packetizer_t* ins, zrt_rtp_ins* zi) {
  MNET_LOG_I(ins->owner, packetizer_log_handle(ins), "delete rtp instance: type=zrt h=%d ins=%p\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<void*>(zi));
  delete zi;
}

}  // namespace zrt_rtp

BOOL32 zrt_rtp_is_video_ptype(u32 pt) { return zrt_rtp::member(zrt_rtp::g_video_set, pt) ? TRUE : FALSE; }
BOOL32 zrt_rtp_is_audio_ptype(u32 pt) { return zrt_rtp::member(zrt_rtp::g_audio_set, pt) ? TRUE : FALSE; }
BOOL32 zrt_rtp_is_supported_ptype(u32 pt) {
  return (zrt_rtp_is_video_ptype(pt) || zrt_rtp_is_audio_ptype(pt)) ? TRUE : FALSE;
}

BOOL32 zrt_rtp_pkt_is_rtcp(const u8* data, s32 len) { return packetizer_pkt_is_rtcp(data, len); }

BOOL32 zrt_rtp_pkt_invalid(const u8* data, s32 len) { return packetizer_pkt_invalid(data, len); }

s32 zrt_rtp_init() {
  mnet_packetizer_t* r = &zrt_rtp::g_record;
  // Any failure here is reported as MNET_ERROR, whereas a registration failure below keeps its own
  // code.
  if (packetizer_init_record(r, "zrt_rtp") != 0) return MNET_ERROR;
  mnet_packetizer_ops_t& o = r->ops;
  o.create_instance = zrt_rtp_create_instance;
  o.destroy_instance = zrt_rtp_destroy_instance;
  o.request_keyframe = zrt_rtp_request_keyframe;
  o.set_keyframe_request_cb = zrt_rtp_set_keyframe_request_cb;
  o.app_send = zrt_rtp_app_send;
  o.set_sourceid = zrt_rtp_set_sourceid;
  o.get_sourceid = zrt_rtp_get_sourceid;
  o.set_send_ptype = zrt_rtp_set_send_ptype;
  o.get_send_ptype = zrt_rtp_get_send_ptype;
  o.set_rtx = zrt_rtp_set_rtx;
  o.get_rtx = zrt_rtp_get_rtx;
  o.recv = zrt_rtp_recv;
  o.set_remote_sourceid = zrt_rtp_set_remote_sourceid;
  o.get_remote_sourceid = zrt_rtp_get_remote_sourceid;
  o.set_recv_ptype = zrt_rtp_set_recv_ptype;
  o.get_recv_ptype = zrt_rtp_get_recv_ptype;
  o.start_send = zrt_rtp_start_send;
  o.stop_send = zrt_rtp_stop_send;
  o.reset_send = zrt_rtp_reset_send;
  o.start_recv = zrt_rtp_start_recv;
  o.stop_recv = zrt_rtp_stop_recv;
  o.reset_recv = zrt_rtp_reset_recv;
  o.get_recv_network_status = zrt_rtp_get_recv_network_status;
  o.set_avsync_id = zrt_rtp_set_avsync_id;
  o.dump = zrt_rtp_dump;
  // The operation table is complete before the record is registered. If registration fails, the
  // sets stay empty and create keeps refusing every type.
  const s32 ret = packetizer_register_impl(r);
  if (ret != 0) return ret;
  // The two lists have no type in common, so a supported type is either video or audio. Marking
  // ORs bits in, so running it again changes nothing.
  for (u32 pt : {31u, 33u, 34u, 97u, 101u, 107u}) zrt_rtp::mark(zrt_rtp::g_video_set, pt);
  for (u32 pt : {2u, 4u, 8u, 15u, 18u, 96u, 99u, 102u, 103u}) zrt_rtp::mark(zrt_rtp::g_audio_set, pt);
  return MNET_OK;
}

// ---- life cycle -------------------------------------------------------------------------

s32 zrt_rtp_create_instance(mnet_packetizer_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  const s32 ret = zrt_rtp::check_instance(ins);
  if (ret != 0) return ret;
  // The nothrow form yields a null pointer instead of an exception, which is what lets the failure
  // be returned as MNET_ENOMEM. No field of ins has been written yet, so a failed create leaves it
  // as it was.
  auto* zi = new (std::nothrow) zrt_rtp_ins();
  if (zi == nullptr) {
    MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "alloc memory failed\n");
    return MNET_ENOMEM;
  }
  zi->packetizer = ins;
  // An instance has one direction. Only that side's payload type is taken from the configuration;
  // the other side keeps the initial value from zrt_rtp_ins.
  if (ins->cfg.send) {
    zi->send_ptype = ins->cfg.media_type;
  } else {
    zi->recv_ptype = ins->cfg.media_type;
    zi->last_ptype = ins->cfg.media_type;
  }
  // The configured type, also when the stream moves here from another
  // implementation.
  if (ins->cfg.send) {
    zi->home_ptype = MNET_PKTZ_PTYPE_NONE;
  } else {
    // A home type already on the instance wins: with home_ptype 97 and media_type 101 the result
    // is 97. A value of 128 or more counts as unset and media_type is used. The result is written
    // back to ins, so it outlives this zi and the next create finds it.
    zi->home_ptype = ins->home_ptype < 128 ? ins->home_ptype : ins->cfg.media_type;
    ins->home_ptype = zi->home_ptype;
  }
  ins->word1 = zrt_rtp::g_record.word1;
  ins->word2 = zrt_rtp::g_record.word2;
  ins->impl = zi;
  MNET_LOG_I(ins->owner, packetizer_log_handle(ins), "create rtp instance: type=zrt h=%d pt=%lu ins=%p\n",
             static_cast<int>(ins->cfg.channel_id), static_cast<unsigned long>(ins->cfg.media_type),
             static_cast<void*>(zi));
  return MNET_OK;
}

s32 zrt_rtp_destroy_instance(mnet_packetizer_t* ins) {
  if (ins == nullptr) return MNET_EINVAL;
  // The same checks as in create, run on the present configuration: the packetizer type, version
  // and media_type must still be acceptable here for the record to be freed.
  const s32 ret = zrt_rtp::check_instance(ins);
  if (ret != 0) return ret;
  auto* zi = static_cast<zrt_rtp_ins*>(ins->impl);
  // Destroying twice is harmless: the second call finds no record and reports success.
  if (zi == nullptr) return MNET_OK;
  // Cleared before the delete, so later operations on ins get MNET_ENOTINITED rather than a
  // dangling pointer.
  ins->impl = nullptr;
  zrt_rtp::free_ins(ins, zi);
  return MNET_OK;
}

// Stores nothing; only the instance pointer is checked.
s32 zrt_rtp_set_keyframe_request_cb(mnet_packetizer_t* ins) { return ins == nullptr ? MNET_EINVAL : MNET_OK; }

// ---- source ids and payload types ------------------------------------------------------------

#define ZRT_INS_OR_FAIL(ins, zi)                        \
  if ((ins) == nullptr) return MNET_EINVAL;             \
  auto* zi = static_cast<zrt_rtp_ins*>((ins)->impl);    \
  if (zi == nullptr) return MNET_ENOTINITED

s32 zrt_rtp_set_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  // The macro declares zi in the calling function and may return from it: MNET_EINVAL for a null
  // ins, MNET_ENOTINITED when there is no implementation record. It must therefore stand as a full
  // statement in the function body, before the first use of zi.
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_store_id(&zi->ssrc, id, len);
}

s32 zrt_rtp_get_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_load_id(zi->ssrc, buf, len);
}

s32 zrt_rtp_set_remote_sourceid(mnet_packetizer_t* ins, char* id, s32 len) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_store_id(&zi->remote_ssrc, id, len);
}

s32 zrt_rtp_get_remote_sourceid(mnet_packetizer_t* ins, char* buf, s32* len) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_load_id(zi->remote_ssrc, buf, len);
}

s32 zrt_rtp_set_send_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt) {
  ZRT_INS_OR_FAIL(ins, zi);
  // Runs before the types are validated, and may replace the implementation behind ins. Its result
  // must be examined before zi is touched again.
  s32 ret = match_send_rtp_impl(zi, pt, noise_pt);
  if (ret == MNET_PKTZ_ESWITCHED) return MNET_OK;  // zi is gone: the new implementation took the types
  if (ret != 0) {
    MNET_LOG_TRACE_RET(packetizer_log_handle(ins), ret);
    return ret;
  }
  const s32 checked = zrt_rtp::checked_ptype(pt, noise_pt);
  if (checked < 0) {
    MNET_LOG_TRACE_RET(packetizer_log_handle(ins), MNET_EINVAL);
    return MNET_EINVAL;
  }
  // This test uses the general audio and video predicates, not the two sets of this
  // implementation; zrt_rtp_start_send checks the stored type against the sets.
  if (!mnet_is_audio_ptype(static_cast<u32>(checked)) && !mnet_is_video_ptype(static_cast<u32>(checked))) {
    MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "set unsupport ptype %d, noise type %d\n",
               static_cast<int>(pt), static_cast<int>(noise_pt));
    return MNET_ENOTSUPP;
  }
  // Each type is stored only when it is in range, so (97, 200) changes the main type and leaves
  // the noise type alone.
  if (pt < 128) zi->send_ptype = pt;
  if (noise_pt < 128) zi->send_nptype = noise_pt;
  return MNET_OK;
}

s32 zrt_rtp_get_send_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt) {
  ZRT_INS_OR_FAIL(ins, zi);
  // Both outputs are required; if either is null, neither is written.
  if (pt == nullptr || noise_pt == nullptr) return MNET_EINVAL;
  *pt = zi->send_ptype;
  *noise_pt = zi->send_nptype;
  return MNET_OK;
}

s32 zrt_rtp_set_recv_ptype(mnet_packetizer_t* ins, u32 pt, u32 noise_pt) {
  ZRT_INS_OR_FAIL(ins, zi);
  const s32 checked = zrt_rtp::checked_ptype(pt, noise_pt);
  if (checked < 0) {
    MNET_LOG_TRACE_RET(packetizer_log_handle(ins), MNET_EINVAL);
    return MNET_EINVAL;
  }
  // Returning here reports success with neither type stored, so zrt_rtp_get_recv_ptype still gives
  // the previous values.
  if (!zrt_rtp_is_supported_ptype(pt)) {
    // A later received packet of that type switches the implementation.
    MNET_LOG_I(ins->owner, packetizer_log_handle(ins), "Ignore unsupported ptype %d\n", static_cast<int>(pt));
    return MNET_OK;
  }
  if (!mnet_is_audio_ptype(static_cast<u32>(checked)) && !mnet_is_video_ptype(static_cast<u32>(checked))) {
    MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "set unsupport ptype %d, noise type %d\n",
               static_cast<int>(pt), static_cast<int>(noise_pt));
    return MNET_ENOTSUPP;
  }
  // An explicit setting also becomes the new home type of this record, replacing the one chosen at
  // creation.
  if (pt < 128) zi->recv_ptype = zi->home_ptype = pt;
  if (noise_pt < 128) zi->recv_nptype = noise_pt;
  return MNET_OK;
}

s32 zrt_rtp_get_recv_ptype(mnet_packetizer_t* ins, u32* pt, u32* noise_pt) {
  ZRT_INS_OR_FAIL(ins, zi);
  if (pt == nullptr || noise_pt == nullptr) return MNET_EINVAL;
  *pt = zi->recv_ptype;
  *noise_pt = zi->recv_nptype;
  return MNET_OK;
}

s32 zrt_rtp_set_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_store_rtx(cfg, &zi->rtx_ssrc, &zi->rtx_ptype);
}

s32 zrt_rtp_get_rtx(mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* cfg) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_load_rtx(cfg, zi->rtx_ssrc, zi->rtx_ptype);
}

s32 zrt_rtp_set_avsync_id(mnet_packetizer_t* ins, void* id, s32 len) {
  ZRT_INS_OR_FAIL(ins, zi);
  return packetizer_store_text(zi->cname, sizeof zi->cname, id, len);
}

// ---- start, stop, reset ------------------------------------------------------------------------

s32 zrt_rtp_start_send(mnet_packetizer_t* ins) {
  ZRT_INS_OR_FAIL(ins, zi);
  // Creation checked media_type, but zrt_rtp_set_send_ptype may have changed send_ptype since, so
  // it is checked again before sending is enabled.
  if (!zrt_rtp_is_supported_ptype(zi->send_ptype)) {
    MNET_LOG_TRACE_RET(packetizer_log_handle(ins), MNET_ENOTSUPP);
    return MNET_ENOTSUPP;
  }
  // The ids are derived unless both are already non-zero; if just one is set, both are
  // overwritten. A restart after zrt_rtp_stop_send keeps the earlier pair.
  if (mnet_is_audio_ptype(zi->send_ptype) && ins->cfg.sync_type == 1 && !(zi->ssrc != 0 && zi->rtx_ssrc != 0)) {
    // Every audio stream of one lip-sync group sends with the SSRC its
    // group id hashes to (and RTX on that SSRC + 1).
    char group[MNET_PKTZ_SYNC_ID_SIZE];
    std::memcpy(group, ins->cfg.sync_groupid, sizeof(group));
    // Forces termination for the hash. An id that fills the whole buffer loses its last byte.
    group[sizeof(group) - 1] = '\0';
    const u32 h = mnet_str_hash(group);
    // Hashes 0 and 1 would both give SSRC 0 once the low bit is cleared, and 0 means unset in the
    // test above.
    if (h < 2) {
      MNET_LOG_E(ins->owner, packetizer_log_handle(ins), "[h=%d]sync ssrc is 0 after string hash, ret = %d!\n",
                 static_cast<int>(ins->cfg.channel_id), static_cast<int>(MNET_EINVAL));
      return MNET_EINVAL;
    }
    // Clearing and setting the low bit gives an even and odd neighbour without overflow: 0x1235
    // yields SSRC 0x1234 and RTX 0x1235. Hash 0x1234 yields the same pair.
    zi->ssrc = h & ~1u;
    zi->rtx_ssrc = h | 1u;
    MNET_LOG_I(ins->owner, packetizer_log_handle(ins), "[h=%d]sync set ssrc to 0x%x, set rtx_ssrc to 0x%x\n",
               static_cast<int>(ins->cfg.channel_id), zi->ssrc, zi->rtx_ssrc);
  }
  // Reached only when all checks passed; a failed start leaves the flag as it was.
  zi->send_enabled = TRUE;
  return MNET_OK;
}

s32 zrt_rtp_stop_send(mnet_packetizer_t* ins) {
  ZRT_INS_OR_FAIL(ins, zi);
  zi->send_enabled = FALSE;
  return MNET_OK;
}

s32 zrt_rtp_reset_send(mnet_packetizer_t* ins) {
  // Only validates the instance: types, SSRCs and the enabled flag all survive a send reset.
  ZRT_INS_OR_FAIL(ins, zi);
  (void)zi;
  return MNET_OK;
}

s32 zrt_rtp_start_recv(mnet_packetizer_t* ins) {
  ZRT_INS_OR_FAIL(ins, zi);
  // Unlike the send side, no payload type is checked here.
  zi->recv_enabled = TRUE;
  return MNET_OK;
}

s32 zrt_rtp_stop_recv(mnet_packetizer_t* ins) {
  ZRT_INS_OR_FAIL(ins, zi);
  zi->recv_enabled = FALSE;
  return MNET_OK;
}

s32 zrt_rtp_reset_recv(mnet_packetizer_t* ins) {
  ZRT_INS_OR_FAIL(ins, zi);
  // Forgets the remote stream and its loss and jitter figures. Reception is left disabled, so
  // zrt_rtp_start_recv must be called again. The local SSRC, the RTX settings, home_ptype and
  // cname are not touched.
  zi->remote_ssrc = 0;
  zi->recv_nptype = 0;
  zi->recv_enabled = FALSE;
  zi->last_seq = 0;
  zi->seq_valid = FALSE;
  zi->fraction_lost = 0;
  zi->cum_lost = 0;
  zi->jitter = 0;
  zi->recv_ptype = MNET_PKTZ_PTYPE_NONE;  // last_ptype is kept
  zi->stream_seen = FALSE;
  zi->run_count = 0;
  return MNET_OK;
}

s32 zrt_rtp_get_recv_network_status(mnet_packetizer_t* ins, mnet_network_status_t* st) {
  ZRT_INS_OR_FAIL(ins, zi);
  if (st == nullptr) return MNET_EINVAL;
  return zrt_rtp::fill_network_status(zi, st);
}

// ---- dump -----------------------------------------------------------------------------------------

void zrt_rtp_dump(mnet_packetizer_t* ins) {
  if (ins == nullptr) return;
  const packetizer_cfg_t& c = ins->cfg;
  char group[MNET_PKTZ_SYNC_ID_SIZE];
  // Copied so that it can be terminated: the configured id may fill its array with no zero byte,
  // and %s would read past it.
  std::memcpy(group, c.sync_groupid, sizeof(group));
  group[sizeof(group) - 1] = '\0';
  mnet_dump_printf(
      "media_type=%u impl_type=zrt packetizer_type=%u version=%u channel_id=%d send=%d strip=%d rtcp_status=%d "
      "oh=20%%\nsync_type=%d, sync_groupid=%s\n",
      c.media_type, c.packetizer_type, c.version & 0xFFu, static_cast<int>(c.channel_id), static_cast<int>(c.send),
      static_cast<int>(c.strip), static_cast<int>(c.rtcp_status), static_cast<int>(c.sync_type), group);
  // Bounds the loop to the array size. The line below still prints the configured count, so it can
  // be larger than the number of entries listed.
  const int n = c.csrc.num > MNET_PKTZ_MAX_CSRC ? MNET_PKTZ_MAX_CSRC : c.csrc.num;
  mnet_dump_printf("csrc num:%d\n", static_cast<int>(c.csrc.num));
  mnet_dump_printf("csrc list:\n");
  for (int i = 0; i < n; ++i) mnet_dump_printf("\tcsrc[%d]:0x%x\n", i, c.csrc.csrc[i]);
  auto* zi = static_cast<zrt_rtp_ins*>(ins->impl);
  // The configuration part above is printed even for an instance with no implementation record.
  if (zi == nullptr) return;
  // Decided by the configured media_type, not by the payload type currently in use. It leaves the
  // keyframe counters out for audio.
  const bool audio = mnet_is_audio_ptype(c.media_type) != 0;
  if (c.send) {
    mnet_dump_printf("\tzrt send rtp params:\n");
    mnet_dump_printf("\t\tPtype=%u NPtype=%u enabled=%d ssrc=0x%x\n", zi->send_ptype, zi->send_nptype,
                     static_cast<int>(zi->send_enabled), zi->ssrc);
    if (!audio) {
      mnet_dump_printf("kf rsp cnt(total=%d ratelimit=%d)\n", static_cast<int>(c.kf_rsp_total),
                       static_cast<int>(c.kf_rsp_ratelimit));
    }
  } else {
    mnet_dump_printf("\tzrt recv rtp params:\n");
    mnet_dump_printf("\t\tPtype=%u NPtype=%u enabled=%d ssrc=0x%x\n", zi->recv_ptype, zi->recv_nptype,
                     static_cast<int>(zi->recv_enabled), zi->remote_ssrc);
    // A receiver has two ids: the line above shows the remote sender's, this one its own.
    mnet_dump_printf("\tlocal_ssrc=0x%x\n", zi->ssrc);
    if (!audio) {
      mnet_dump_printf("kf req cnt(total=%d ratelimit=%d, type=%d)\n", static_cast<int>(c.kf_req_total),
                       static_cast<int>(c.kf_req_ratelimit), static_cast<int>(c.keyframe_request_type));
    }
  }
  mnet_dump_printf("\tcname:%s\n", zi->cname);
}
#undef ZRT_INS_OR_FAIL
