// webrtc_rtp: registration, the per-instance record, the RTP stack over an
// engine channel, the lifecycle operations and the operations that act on
// the stack (bandwidth estimation, header-extension ids, key-frame method).

#include "source/packetizer/rtpv2/webrtc_rtp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_voe.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"

namespace webrtc_rtp {

// A 128-bit membership set of payload types.
struct PtSet {
  // Word pt >> 6 holds the bit and pt & 63 is its position, so 106 is word 1, bit 42.
  u64 bits[2] = {0, 0};
  void mark(u32 pt) {
    // Larger values are dropped, because pt >> 6 would index past the second word.
    if (pt <= 127) bits[pt >> 6] |= 1ull << (pt & 63);
  }
  // The range test comes first, so a value above 127 answers false without the array being read.
  bool has(u32 pt) const { return pt <= 127 && (bits[pt >> 6] >> (pt & 63)) & 1u; }
};

// The types webrtc_rtp_create_instance accepts. A type added here also needs a place in the
// library list of the same kind: the instance's constructor takes anything outside kLibVideo for
// audio.
constexpr u32 kServedVideo[] = {106, 108};
constexpr u32 kServedAudio[] = {0, 98, 100, 120, 127, 11, 13, 9, 109};
// The library's media-kind sets.
constexpr u32 kLibVideo[] = {31, 33, 34, 97, 101, 106, 107, 108};
// Contains each type of kServedAudio, and kLibVideo contains none of them, so the two ways of
// sorting types agree for what is served.
constexpr u32 kLibAudio[] = {0, 2, 4, 8, 9, 11, 13, 15, 18, 96, 98, 99, 100, 102, 103, 109, 120, 127};

// Both served sets stay empty until webrtc_rtp_init has registered the record, and until then each
// payload type is refused by webrtc_rtp_create_instance.
PtSet g_served_video;
PtSet g_served_audio;

// Duplicates in the list do no harm, as marking a type twice sets the same bit.
PtSet MakeSet(const u32* values, size_t n) {
  PtSet s;
  for (size_t i = 0; i < n; ++i) s.mark(values[i]);
  return s;
}

const PtSet& LibVideo() {
  // Built on the first call, so code that runs during static initialisation can ask for the set
  // without depending on the order of globals.
  static const PtSet s = MakeSet(kLibVideo, sizeof(kLibVideo) / sizeof(kLibVideo[0]));
  return s;
}
const PtSet& LibAudio() {
  static const PtSet s = MakeSet(kLibAudio, sizeof(kLibAudio) / sizeof(kLibAudio[0]));
  return s;
}

// The registration record.
mnet_packetizer_t g_record;

// The fixed header-extension ids used when none were negotiated.
struct ExtId {
  webrtc::RtpExtensionType type;
  u8 id;
};
// A sender turns the audio-level entry into a sending status with id 104 and registers the other
// four for receiving; a receiver registers all five for receiving.
constexpr ExtId kAudioLegacy[] = {{webrtc::kRtpExtensionAudioLevel, 104},
                                  {webrtc::kRtpExtensionRed, 99},
                                  {webrtc::kRtpExtensionRtx, 100},
                                  {webrtc::kRtpExtensionRtcp, 101},
                                  {webrtc::kRtpExtensionCsum, 102}};
// Registered for receiving in both directions, unlike the audio table, whose level entry a sender
// uses for sending.
constexpr ExtId kVideoLegacy[] = {{webrtc::kRtpExtensionRtx, 100},
                                  {webrtc::kRtpExtensionRtcp, 101},
                                  {webrtc::kRtpExtensionCsum, 102},
                                  {webrtc::kRtpExtensionKeyframe, 103}};

// The cast is unchecked: pk must be non-null and its impl must be null or come from
// webrtc_rtp_create_instance. A null impl comes back as null, which callers that may run without
// an instance have to test.
webrtc_rtp_ins* Ins(mnet_packetizer_t* pk) { return static_cast<webrtc_rtp_ins*>(pk->impl); }

s32 OwnerHandle(const mnet_packetizer_t* pk) {
  return pk != nullptr && pk->owner != nullptr ? static_cast<s32>(pk->owner->handle) : -1;
}

// A channel reference of the record's kind, released on scope exit.
class ChannelRef {
 public:
  // At most one of the two pointers gets set. A negative handle or a failed lookup leaves both
  // null, which ok() reports and the destructor takes as nothing to release.
  ChannelRef(bool audio, s32 h) : audio_(audio), h_(h) {
    if (h < 0) return;
    if (audio)
      voc_ = mnet_get_audio_channel(h);
    else
      vic_ = mnet_get_video_channel(h);
  }
  ~ChannelRef() {
    // A put is made just for a pointer that was obtained, so that gets and puts stay balanced on
    // the handle.
    if (voc_ != nullptr) mnet_put_audio_channel(h_);
    if (vic_ != nullptr) mnet_put_video_channel(h_);
  }
  // A copy would put the same reference a second time when it goes out of scope.
  ChannelRef(const ChannelRef&) = delete;
  ChannelRef& operator=(const ChannelRef&) = delete;
  bool ok() const { return voc_ != nullptr || vic_ != nullptr; }
  webrtc::MnetVoc* voc() const { return voc_; }
  webrtc::MnetVic* vic() const { return vic_; }
  // Call only after ok() has returned true: with both pointers null this dereferences vic_. The
  // result is the channel's own id, which the engine calls take in place of the handle.
  s32 engine_channel() const { return voc_ != nullptr ? voc_->ChannelId() : vic_->ChannelId(); }
  bool audio() const { return audio_; }

 private:
  bool audio_;
  s32 h_;
  webrtc::MnetVoc* voc_ = nullptr;
  webrtc::MnetVic* vic_ = nullptr;
};

// The engine's bandwidth calls by channel kind.
s32 EngineSetBweSendBitrate(const ChannelRef& ch, u32 max, u32 min, u32 start) {
  // A missing engine gives -1, which the callers handle like a refusal by the engine itself.
  if (ch.audio()) {
    webrtc::MnetVoe* e = mnet_audio_engine();
    return e == nullptr ? -1 : e->SetBweSendBitrate(ch.engine_channel(), max, min, start);
  }
  webrtc::MnetVie* e = mnet_video_engine();
  return e == nullptr ? -1 : e->SetBweSendBitrate(ch.engine_channel(), max, min, start);
}

// The single-value form used by set_codec_bwe; it leaves the max, min and start limits out of the
// call.
s32 EngineSetBweSendBitrate(const ChannelRef& ch, u32 bitrate) {
  if (ch.audio()) {
    webrtc::MnetVoe* e = mnet_audio_engine();
    return e == nullptr ? -1 : e->SetBweSendBitrate(ch.engine_channel(), bitrate);
  }
  webrtc::MnetVie* e = mnet_video_engine();
  return e == nullptr ? -1 : e->SetBweSendBitrate(ch.engine_channel(), bitrate);
}

s32 EngineSetBweStatus(const ChannelRef& ch, bool on) {
  if (ch.audio()) {
    webrtc::MnetVoe* e = mnet_audio_engine();
    return e == nullptr ? -1 : e->SetBweStatus(ch.engine_channel(), on);
  }
  webrtc::MnetVie* e = mnet_video_engine();
  return e == nullptr ? -1 : e->SetBweStatus(ch.engine_channel(), on);
}

// The send-side loss state machine's bitrate decisions reach the
// packetizer's notification the way a try does, the new bitrate as its
// current value: the application's bitrate callback then follows the
// decreases as well as the trials.
void on_bitrate_changed(void* ctx, const webrtc::BitrateChangeInfo* change) {
  if (change == nullptr) return;
  // Value-initialised, so the fields other than current reach the callback as zero.
  mnet_pkt_bwe_try_info_t info{};
  info.current = change->bitrate;
  packetizer_bwe_try_cb(ctx, &info);
}

// The engine is changed first and the SendBwe record only after it has agreed, so a refusal (-1)
// leaves the record as it was. A channel that cannot be found returns 0 with nothing recorded,
// while a negative handle skips the engine and still records the setting.
s32 enable_send_bwe(webrtc_rtp_ins* ins, bool on, u32 max, u32 min, u32 start) {
  mnet_packetizer_t* pk = ins->packetizer;
  const s32 h = pk->cfg.channel_id;
  if (h >= 0) {
    ChannelRef ch(ins->IsAudio != 0, h);
    if (!ch.ok()) return 0;
    s32 result = 0;
    if (on) {
      // The limits go in before estimation is switched on, so it starts with them. The callbacks
      // follow only when both calls succeeded, and only on a video channel, since voice has no
      // such hooks here.
      result = EngineSetBweSendBitrate(ch, max, min, start);
      if (result == 0) result = EngineSetBweStatus(ch, true);
      if (result == 0 && ch.vic() != nullptr) {
        ch.vic()->SetBwTryCB(&packetizer_bwe_try_cb, pk);
        ch.vic()->SetBitrateChangedCB(&on_bitrate_changed, pk);
      }
    } else {
      // The callbacks are removed even if the engine refuses to switch off, so the channel stops
      // holding pk as their context. The refusal is still returned, and SendBwe then keeps its old
      // values.
      result = EngineSetBweStatus(ch, false);
      if (ch.vic() != nullptr) {
        ch.vic()->SetBwTryCB(nullptr, nullptr);
        ch.vic()->SetBitrateChangedCB(nullptr, nullptr);
      }
    }
    if (result != 0) return -1;
  }
  ins->SendBwe.enabled = on ? 1 : 0;
  if (on) {
    ins->SendBwe.max = max;
    ins->SendBwe.min = min;
    ins->SendBwe.start = start;
    ins->SendBwe.cb_ctx = pk;
    ins->SendBwe.cb = &packetizer_bwe_try_cb;
  } else {
    // Switching off clears the limits as well, so no old max, min or start stays in the record.
    ins->SendBwe.max = ins->SendBwe.min = ins->SendBwe.start = 0;
    ins->SendBwe.cb_ctx = nullptr;
    ins->SendBwe.cb = nullptr;
  }
  return 0;
}

// Gives -2 for a negative handle and -1 when the engine refuses. Without a channel it returns 0,
// so 0 does not prove that the bitrate was applied.
s32 set_codec_bwe(webrtc_rtp_ins* ins, u32 bitrate) {
  const s32 h = ins->packetizer->cfg.channel_id;
  if (h < 0) return -2;
  ChannelRef ch(ins->IsAudio != 0, h);
  if (!ch.ok()) return 0;
  return EngineSetBweSendBitrate(ch, bitrate) != 0 ? -1 : 0;
}

// Unlike enable_send_bwe, this records the new state even when no channel exists yet; only a
// refusal by the engine keeps the old one.
s32 enable_recv_bwe(webrtc_rtp_ins* ins, bool on) {
  const s32 h = ins->packetizer->cfg.channel_id;
  if (h >= 0) {
    ChannelRef ch(ins->IsAudio != 0, h);
    if (ch.ok() && EngineSetBweStatus(ch, on) != 0) return -1;
  }
  ins->RecvBwe.enabled = on ? 1 : 0;
  return 0;
}

// Binds the record as the channel's transport and its packet input.
template <typename Channel>
void BindChannel(webrtc_rtp_ins* ins, Channel* channel, webrtc::RtpPacketReceiver* input, s32 h) {
  // The record and the packet input are set before Start, so a running channel already has
  // somewhere to send and the record somewhere to deliver. A failed Start is logged but not
  // returned, and the caller goes on as with a bound channel.
  channel->SetRtpIns(ins);
  MNET_LOG_I(nullptr, -1, "set webrtc channel transport: h=%d ins=%p\n", h, static_cast<void*>(ins));
  ins->SetChannelInput(input);
  const s32 rc = channel->Start();
  if (rc != 0) MNET_LOG_E(nullptr, -1, "start webrtc channel failed with %d\n", rc);
}

// On success the reference taken by mnet_get_audio_channel is kept on purpose: it belongs to the
// stack, and DestroyRtpStack drops it with its last put. Each failure after that get must go
// through fail, which puts the reference and nulls the module pointer.
s32 create_audio_rtp_stack(webrtc_rtp_ins* ins, webrtc::ModuleRtpRtcpImpl** out) {
  mnet_packetizer_t* pk = ins->packetizer;
  const s32 h = pk->cfg.channel_id;
  const bool send = pk->cfg.send != 0;
  s32 rc = mnet_create_audio_channel(h, send ? TRUE : FALSE);
  if (rc != 0) {
    *out = nullptr;
    return rc;
  }
  webrtc::MnetVoc* channel = mnet_get_audio_channel(h);
  if (channel == nullptr) {
    *out = nullptr;
    return -2;
  }
  auto fail = [&](s32 code) {
    *out = nullptr;
    mnet_put_audio_channel(h);
    return code;
  };
  webrtc::ModuleRtpRtcpImpl* module = channel->RtpRtcpModule();
  if (module == nullptr) return fail(-2);
  if (send) {
    // The channel must accept a type before the matching SendParam field is filled, so a field
    // that differs from its initial mark names a type the channel knows. The main type goes first,
    // then RED, comfort noise and DTMF.
    rc = webrtc_set_audio_ptype(h, ins->SendParam.ptype, TRUE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send ptype %d failed with %d\n", h, (int)ins->SendParam.ptype, rc);
      return fail(rc);
    }
    rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_RED_PTYPE, TRUE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send red ptype %d failed with %d\n", h, (int)WEBRTC_RTP_RED_PTYPE, rc);
      return fail(rc);
    }
    ins->SendParam.redtype = WEBRTC_RTP_RED_PTYPE;
    rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_CN_PTYPE, TRUE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send red ptype %d failed with %d\n", h, (int)WEBRTC_RTP_CN_PTYPE, rc);
      return fail(rc);
    }
    ins->SendParam.nptype = WEBRTC_RTP_CN_PTYPE;
    rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_DTMF_PTYPE, TRUE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send dtmf ptype %d failed with %d\n", h, (int)WEBRTC_RTP_DTMF_PTYPE,
                 rc);
      return fail(rc);
    }
    ins->SendParam.dtmftype = WEBRTC_RTP_DTMF_PTYPE;
  } else {
    // A receiver needs the main type and RED registered together. When the main type is itself
    // RED, the Opus type is registered in place of a second RED entry, so that the payload carried
    // inside has a type too.
    const u32 pt = ins->RecvParam.ptype;
    rc = webrtc_set_audio_ptype(h, pt, FALSE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp recv ptype %d failed with %d\n", h, (int)pt, rc);
      return fail(rc);
    }
    if (pt == WEBRTC_RTP_RED_PTYPE) {
      rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_OPUS_PTYPE, FALSE);
      if (rc != 0) {
        MNET_LOG_E(nullptr, -1, "[h=%d] set rtp recv ptype %d failed with %d\n", h, (int)WEBRTC_RTP_OPUS_PTYPE, rc);
        return fail(rc);
      }
    } else {
      rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_RED_PTYPE, FALSE);
      if (rc != 0) {
        MNET_LOG_E(nullptr, -1, "[h=%d] set rtp recv red ptype %d failed with %d\n", h, (int)WEBRTC_RTP_RED_PTYPE,
                   rc);
        return fail(rc);
      }
    }
    // FEC is switched on only after RED is registered in either branch above. A failure here is
    // reported as -1, not as the channel's own code.
    rc = channel->SetFECStatus(true, WEBRTC_RTP_RED_PTYPE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] enable red ptype %d failed with %d\n", h, (int)WEBRTC_RTP_RED_PTYPE, rc);
      return fail(-1);
    }
    ins->RecvParam.redtype = WEBRTC_RTP_RED_PTYPE;
    // When comfort noise is the main type it was registered above, so the call is skipped, but
    // nptype is still recorded.
    if (pt != WEBRTC_RTP_CN_PTYPE) {
      rc = webrtc_set_audio_ptype(h, WEBRTC_RTP_CN_PTYPE, FALSE);
      if (rc != 0) {
        MNET_LOG_E(nullptr, -1, "[h=%d]set rtp recv red ptype %d failed with %d\n", h, (int)WEBRTC_RTP_CN_PTYPE, rc);
        return fail(rc);
      }
    }
    ins->RecvParam.nptype = WEBRTC_RTP_CN_PTYPE;
  }
  // Binding starts the channel, so it comes after the payload types are registered; a failure
  // further up leaves the channel without a pointer to this record.
  BindChannel(ins, channel, channel, h);
  *out = module;
  return 0;
}

// Follows the same reference rule as the audio stack: kept on success, put by fail otherwise. Just
// the main payload type is registered here.
s32 create_video_rtp_stack(webrtc_rtp_ins* ins, webrtc::ModuleRtpRtcpImpl** out) {
  mnet_packetizer_t* pk = ins->packetizer;
  const s32 h = pk->cfg.channel_id;
  const bool send = pk->cfg.send != 0;
  s32 rc = mnet_create_video_channel(h, send ? TRUE : FALSE);
  if (rc != 0) {
    *out = nullptr;
    return rc;
  }
  webrtc::MnetVic* channel = mnet_get_video_channel(h);
  if (channel == nullptr) {
    *out = nullptr;
    return -2;
  }
  auto fail = [&](s32 code) {
    *out = nullptr;
    mnet_put_video_channel(h);
    return code;
  };
  webrtc::ModuleRtpRtcpImpl* module = channel->GetVideoRtpRtcp();
  if (module == nullptr) return fail(-2);
  if (send) {
    rc = webrtc_set_video_ptype(h, ins->SendParam.ptype, TRUE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send ptype %d failed with %d\n", h, (int)ins->SendParam.ptype, rc);
      return fail(rc);
    }
  } else {
    rc = webrtc_set_video_ptype(h, ins->RecvParam.ptype, FALSE);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp recv ptype %d failed with %d\n", h, (int)ins->RecvParam.ptype, rc);
      return fail(rc);
    }
  }
  // The video channel is reached through the vic_input adapter, which drops packets while its
  // channel is null, so the pointer has to be set before the adapter is bound as input.
  ins->vic_input.channel = channel;
  BindChannel(ins, channel, &ins->vic_input, h);
  *out = module;
  return 0;
}

// A new even, non-zero SSRC for the pair (media, media | 1).
s32 ChooseSsrcPair(webrtc_rtp_ins* ins) {
  // Clearing bit 0 keeps the media SSRC even, which leaves the odd neighbour free for RTX. Only
  // SendParam is written; CreateRtpStack hands both values to the module.
  mnet_packetizer_t* pk = ins->packetizer;
  u32 v = 0;
  // Audio in a sync group derives its SSRC from the group id, so equal ids give equal SSRCs. A
  // hash of 0 or 1 ends up as 0 and fails with -3, because hashing again would give the same
  // result; the random branch can simply draw again.
  if (ins->IsAudio != 0 && pk->cfg.sync_type == 1) {
    v = mnet_str_hash(pk->cfg.sync_groupid) & ~1u;
    if (v == 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] sync ssrc is 0 after string hash, ret = %d!\n", (int)pk->cfg.channel_id, -3);
      return -3;
    }
  } else {
    while (v == 0) v = static_cast<u32>(mnet_rand()) & ~1u;
  }
  // For example, a hash of 0x1235 gives media SSRC 0x1234 and RTX SSRC 0x1235.
  ins->SendParam.ssrc = v;
  ins->SendParam.rtx_ssrc = v | 1u;
  return 0;
}

}  // namespace webrtc_rtp

using webrtc_rtp::ChannelRef;
using webrtc_rtp::Ins;

// ---- payload types -----------------------------------------------------------------

bool is_webrtc_video_ptype(u32 pt) { return webrtc_rtp::g_served_video.has(pt); }
// Compares the full value, so anything above 127 is not served, whatever its low byte.
bool is_webrtc_audio_ptype(u32 pt) { return webrtc_rtp::g_served_audio.has(pt); }
bool is_webrtc_ptype(u32 pt) { return is_webrtc_video_ptype(pt) || is_webrtc_audio_ptype(pt); }
// Only the low byte counts here: 0x16A is looked up as 0x6A, which is 106 and therefore video,
// while is_webrtc_video_ptype refuses 0x16A.
bool is_video_ptype(u32 pt) { return webrtc_rtp::LibVideo().has(pt & 0xffu); }
bool is_audio_ptype(u32 pt) { return webrtc_rtp::LibAudio().has(pt & 0xffu); }

// ---- the video channel's packet input ------------------------------------------------

void webrtc_rtp_vic_input::InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port,
                                           int64_t now_ms, uint32_t rebuilt, const webrtc::RtpHeader* header) {
  // DestroyRtpStack nulls channel, and a packet that arrives afterwards is dropped here.
  if (channel != nullptr) channel->InsertRTPPacket(data, length, from, from_port, now_ms, rebuilt, header);
}

void webrtc_rtp_vic_input::InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from,
                                            uint16_t from_port, int64_t now_ms, uint32_t flag) {
  if (channel != nullptr) channel->InsertRTCPPacket(data, length, from, from_port, now_ms, flag);
}

// ---- the record ----------------------------------------------------------------------

webrtc_rtp_ins::webrtc_rtp_ins(mnet_packetizer_t* owner)
    : packetizer(owner),
      header_parser(webrtc::RtpHeaderReader::Create(-1)),
      IsAudio(0),
      cname{},
      channel_input(nullptr),
      SendParam{},
      RecvParam{},
      SendBwe{},
      RecvBwe{},
      rtp_rtcp(nullptr),
      fec_encoder(nullptr),
      fec_decoder(nullptr) {
  // Only the parameters of the configured direction get payload types. The optional ones start at
  // WEBRTC_RTP_NO_PTYPE, since 0 is a real audio type and could not mean unset.
  const u32 pt = owner->cfg.media_type;
  if (owner->cfg.send != 0) {
    SendParam.ptype = pt;
    SendParam.nptype = WEBRTC_RTP_NO_PTYPE;
    SendParam.redtype = WEBRTC_RTP_NO_PTYPE;
    SendParam.rtx_ptype = WEBRTC_RTP_NO_PTYPE;
  } else {
    RecvParam.ptype = pt;
    RecvParam.nptype = WEBRTC_RTP_NO_PTYPE;
    RecvParam.redtype = WEBRTC_RTP_NO_PTYPE;
    RecvParam.rtx_ptype = WEBRTC_RTP_NO_PTYPE;
    RecvParam.last_ptype = pt;
  }
  // Whatever is not in the library's video set is treated as audio. IsAudio then decides which
  // channel kind, engine and stack builder the other methods use.
  if (is_video_ptype(pt)) {
    IsAudio = 0;
    RecvParam.freq = 90;
  } else {
    IsAudio = 1;
    int freq = 0;
    // An unknown clock rate is stored as 0 and does not fail construction, so code that divides by
    // freq must allow for 0.
    if (mnet_audio_ptype_freq(pt, &freq) != 0) freq = 0;
    RecvParam.freq = static_cast<u32>(freq);
  }
}

// header_parser is not released here: webrtc_rtp_destroy_instance deletes it first, so an instance
// should be destroyed through that function and not by a bare delete.
webrtc_rtp_ins::~webrtc_rtp_ins() {
  delete fec_encoder;
  delete fec_decoder;
}

s32 webrtc_rtp_ins::handle() const { return packetizer != nullptr ? packetizer->cfg.channel_id : -1; }

// The transport calls made by the channel end in send_rtp_packet, send_rtcp_packet or
// send_rtcp_packet_ex. The channel number is dropped on the way, because a record serves a single
// channel.
int32_t webrtc_rtp_ins::SendRtp(int32_t channel, const uint8_t* data, int32_t length) {
  return SendPacket(channel, data, length);
}
int32_t webrtc_rtp_ins::SendRtcp(int32_t channel, const uint8_t* data, int32_t length) {
  return SendRTCPPacket(channel, data, length);
}
int32_t webrtc_rtp_ins::SendRtcpEx(int32_t channel, const uint8_t* data, int32_t length, int32_t flag) {
  return SendRTCPPacketEx(channel, data, length, flag);
}
int webrtc_rtp_ins::SendPacket(int, const void* data, int len) { return send_rtp_packet(data, len, 0); }
int webrtc_rtp_ins::SendRTCPPacket(int, const void* data, int len) { return send_rtcp_packet(data, len, 0); }
int webrtc_rtp_ins::SendRTCPPacketEx(int, const void* data, int len, int flags) {
  return send_rtcp_packet_ex(data, len, 0, flags);
}
s32 webrtc_rtp_ins::SendRtpData(const void* data, s32 len) { return send_rtp_packet(data, len, 0); }
s32 webrtc_rtp_ins::SendRtcpData(const void* data, s32 len) { return send_rtcp_packet(data, len, 0); }

s32 webrtc_rtp_ins::SetChannelInput(webrtc::RtpPacketReceiver* input) {
  // A null input is refused and the earlier one stays. Teardown therefore clears channel_input
  // directly and does not call this.
  if (input == nullptr) return -1;
  channel_input = input;
  return 0;
}

// ---- the stack -------------------------------------------------------------------------

s32 webrtc_rtp_ins::CreateRtpStack() {
  // Builds the channel and module first, then applies identity, callbacks, bandwidth and RTCP
  // settings, which all need them. A failure after the module was obtained returns with rtp_rtcp
  // still set, so the channel reference is still held and DestroyRtpStack has to release it;
  // webrtc_rtp_start_send does so on its next call.
  mnet_packetizer_t* pk = packetizer;
  const s32 h = pk->cfg.channel_id;
  const bool send = pk->cfg.send != 0;
  if (h < 0) return -2;
  const u32 main_pt = send ? SendParam.ptype : RecvParam.ptype;
  // Only the low 16 bits are range-checked, so higher bits in the value do not by themselves make
  // it fail.
  if ((main_pt & 0xffffu) > 127) return -2;
  s32 rc = IsAudio != 0 ? webrtc_rtp::create_audio_rtp_stack(this, &rtp_rtcp)
                        : webrtc_rtp::create_video_rtp_stack(this, &rtp_rtcp);
  if (rc != 0) return rc;
  if (!send) rtp_rtcp->SetRtxReceiveStatus(true, 0xFFFFFFFFu);
  if (send) {
    // The pair lives in SendParam, which teardown does not clear, so a rebuilt stack keeps its
    // SSRCs. If either one is zero both are chosen anew, because they must remain an even and odd
    // pair.
    if (SendParam.ssrc == 0 || SendParam.rtx_ssrc == 0) {
      rc = webrtc_rtp::ChooseSsrcPair(this);
      if (rc != 0) return rc;
    }
    rc = rtp_rtcp->SetRtxSendStatus(1, true, SendParam.rtx_ssrc);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp rtx ssrc 0x%x failed with %d\n", h, SendParam.rtx_ssrc, rc);
      return -1;
    }
    MNET_LOG_I(nullptr, -1, "[h=%d] set rtp rtx ssrc 0x%x succeed\n", h, SendParam.rtx_ssrc);
  }
  // Applies to receivers as well, but no SSRC is chosen for them: with 0 the module keeps its own.
  if (SendParam.ssrc != 0) {
    rc = rtp_rtcp->SetSSRC(SendParam.ssrc);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp send ssrc 0x%x failed with %d\n", h, SendParam.ssrc, rc);
      return -1;
    }
    MNET_LOG_I(nullptr, -1, "[h=%d] set rtp send ssrc 0x%x succeed\n", h, SendParam.ssrc);
  }
  // Key-frame requests concern video only: a voice stack has no video
  // channel to bind the callback to and must not fail for want of one.
  if (pk->cfg.keyframe_request_cb != nullptr && IsAudio == 0) {
    // A short-lived reference of its own, put again once the callback is set; the stack's
    // reference is not affected.
    webrtc::MnetVic* vic = mnet_get_video_channel(h);
    if (vic == nullptr) {
      MNET_LOG_E(nullptr, -1, "[h=%d] get video channel failed!\n", h);
      return -2;
    }
    vic->SetKeyFrameRequestCB(&packetizer_keyframe_request_received, pk);
    mnet_put_video_channel(h);
  }
  // Zero means that no remote source is set, and then no filter is installed.
  if (RecvParam.ssrc != 0) {
    rc = rtp_rtcp->SetSSRCFilter(true, RecvParam.ssrc);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp recv ssrc 0x%x failed with %d\n", h, RecvParam.ssrc, rc);
      return -1;
    }
  }
  if (cname[0] != 0) {
    rc = rtp_rtcp->SetCNAME(cname);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] set rtp cname %s failed with %d\n", h, cname, rc);
      return -1;
    }
  }
  if (send) {
    if (SendBwe.enabled != pk->cfg.bwe_enable) {
      rc = webrtc_rtp::enable_send_bwe(this, pk->cfg.bwe_enable != 0, pk->cfg.bwe_max, pk->cfg.bwe_min,
                                       pk->cfg.bwe_start);
      if (rc != 0) {
        MNET_LOG_E(nullptr, -1, "[h=%d] enable send bwe failed with %d\n", h, rc);
        return -1;
      }
      rc = webrtc_rtp::set_codec_bwe(this, pk->cfg.bwe_bitrate);
      if (rc != 0) {
        MNET_LOG_E(nullptr, -1, "[h=%d] set codec bwe failed with %d\n", h, rc);
        return -1;
      }
      MNET_LOG_I(nullptr, -1, "[h=%d] enable send bwe return %d\n", h, rc);
    }
  } else if (SendBwe.enabled != pk->cfg.bwe_enable) {
    rc = webrtc_rtp::enable_recv_bwe(this, pk->cfg.bwe_enable != 0);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "[h=%d] enable recv bwe failed with %d\n", h, rc);
      return -1;
    }
    MNET_LOG_I(nullptr, -1, "[h=%d] enable recv bwe return %d\n", h, rc);
  }
  // The cast is unchecked, so cfg.rtcp_status has to hold a valid RtcpMethod value.
  rc = rtp_rtcp->SetRTCPStatus(static_cast<webrtc::RtcpMethod>(pk->cfg.rtcp_status));
  if (rc != 0) {
    MNET_LOG_E(nullptr, -1, "channel %d SetRTCPStatus failed\n", h);
    return rc;
  }
  // Key frames are requested by the receiving side of a video stream, so senders and audio skip
  // this. An unsupported type in the configuration fails the whole creation.
  if (!send && IsAudio == 0) {
    rc = webrtc_rtp_set_keyframe_request_type(pk);
    if (rc != 0) {
      MNET_LOG_E(nullptr, -1, "channel %d SetKeyFrameRequestType(%d) failed\n", h, (int)pk->cfg.keyframe_request_type);
      return rc;
    }
  }
  // Has to follow the binding of the channel: webrtc_rtp_set_ext_id returns 0 without doing
  // anything while channel_input is null.
  rc = webrtc_rtp_set_ext_id(pk, &pk->cfg.rtp_ext);
  if (rc != 0) {
    MNET_LOG_E(nullptr, -1, "channel %d webrtc_rtp_set_ext_id failed\n", h);
    return rc;
  }
  return 0;
}

s32 webrtc_rtp_ins::DestroyRtpStack() {
  // Makes a second call harmless. The last put below must run once for each stack built, and a
  // non-null rtp_rtcp is the sign that its reference is still held.
  if (rtp_rtcp == nullptr) return 0;
  // The engine's process thread reads it while it sends this stack's RTCP.
  __atomic_store_n(&rtp_rtcp, nullptr, __ATOMIC_RELEASE);
  const s32 h = packetizer->cfg.channel_id;
  // The channel may go with the reference dropped below: unbind it first so
  // that nothing reaches this record or the channel through stale pointers.
  if (IsAudio != 0) {
    // This get and put are a balanced pair used just to reach the channel for unbinding. They do
    // not release the stack's own reference.
    if (webrtc::MnetVoc* ch = mnet_get_audio_channel(h)) {
      ch->SetRtpIns(nullptr);
      mnet_put_audio_channel(h);
    }
  } else if (webrtc::MnetVic* ch = mnet_get_video_channel(h)) {
    ch->SetRtpIns(nullptr);
    mnet_put_video_channel(h);
  }
  // Both input pointers are cleared before the last put, as the channel may no longer exist after
  // it.
  channel_input = nullptr;
  vic_input.channel = nullptr;
  // Drops the reference kept since create_audio_rtp_stack or create_video_rtp_stack. It looks like
  // a repeat of the put above but pairs with the get made at creation.
  if (IsAudio != 0)
    mnet_put_audio_channel(h);
  else
    mnet_put_video_channel(h);
  return 0;
}

s32 webrtc_rtp_ins::DestroyRtpStackSync() {
  // Can be called repeatedly until it returns 0. The first call disables the channel and resets
  // what depends on it; later calls find it disabled and only ask whether it is gone. While
  // another holder keeps it alive the answer is -8.
  mnet_packetizer_t* pk = packetizer;
  const s32 h = pk->cfg.channel_id;
  const bool audio = IsAudio != 0;
  if (rtp_rtcp == nullptr) {
    // Without a stack of its own the instance still finds the receive
    // channel of an earlier stack of the handle when another holder kept
    // it (the receive media's binding, after an implementation switch or
    // a receive reset): it goes the same way, or the new stack could never
    // be made.
    BOOL32 left = FALSE;
    // Only receivers look for a leftover channel, and a query that fails counts as nothing left,
    // so both cases end with success.
    if (pk->cfg.send != 0 ||
        (audio ? mnet_audio_channel_receiving(h, &left) : mnet_video_channel_receiving(h, &left)) != 0 || !left)
      return 0;
  }
  mnet_entry_t* entry = pk->owner;
  const s32 eh = entry != nullptr ? static_cast<s32>(entry->handle) : -1;
  BOOL32 disabled = FALSE;
  s32 rc = audio ? mnet_audio_channel_disabled(h, &disabled) : mnet_video_channel_disabled(h, &disabled);
  // If the state cannot be read, the channel is taken as still enabled, so that the disabling is
  // attempted and not skipped.
  if (rc != 0) disabled = FALSE;
  // Guards the resets as well as the disabling: a caller polling after -8 does not reset the
  // receive media and QoE record again on each try.
  if (!disabled) {
    rc = audio ? mnet_disable_audio_channel(h) : mnet_disable_video_channel(h);
    if (rc != 0) {
      MNET_LOG_E(entry, eh, "disable webrtc channel failed with %d\n", rc);
      return rc;
    }
    rc = packetizer_reset_recv(pk);
    if (rc != 0) {
      MNET_LOG_E(entry, eh, "reset rtp failed with %d\n", rc);
      return rc;
    }
    // The entry's receive media and its QoE record start over with the
    // stack; a side that cannot ends the teardown with its failure.
    if (entry != nullptr && entry->recv_media != nullptr) {
      rc = media_reset_recv(entry->recv_media);
      if (rc != 0) {
        MNET_LOG_E(entry, eh, "reset media failed with %d\n", rc);
        return rc;
      }
    }
    if (entry != nullptr && entry->qoe != nullptr) {
      rc = qoe_reset(entry->qoe);
      if (rc != 0) {
        MNET_LOG_E(entry, eh, "reset qoe failed with %d\n", rc);
        return rc;
      }
    }
  }
  BOOL32 destroyed = FALSE;
  rc = audio ? mnet_audio_channel_destroyed(h, &destroyed) : mnet_video_channel_destroyed(h, &destroyed);
  if (rc != 0) return rc;
  // Success is reported only when the channel is confirmed gone, since a new stack on the same
  // handle depends on that.
  return destroyed ? 0 : -8;
}

// ---- registration ----------------------------------------------------------------------

s32 webrtc_rtp_init() {
  // atoi gives 0 for text that is not a number, so such a value has the same effect as leaving the
  // variable unset.
  const char* env = std::getenv("MNET_FEC_FORCESTART");
  if (env != nullptr && std::atoi(env) != 0) mnaf_fs(1);
  mnet_packetizer_t& r = webrtc_rtp::g_record;
  // A non-null lock shows that the record was initialised before. A repeated call then skips that
  // step and only fills the table and registers again.
  if (r.lock == nullptr && packetizer_init_record(&r, "webrtc_rtp") != 0) return -1;
  // Cleared first, so an operation that is not assigned below is a null pointer and not a
  // leftover.
  std::memset(&r.ops, 0, sizeof(r.ops));
  r.ops.create_instance = &webrtc_rtp_create_instance;
  r.ops.destroy_instance = &webrtc_rtp_destroy_instance;
  r.ops.request_keyframe = &webrtc_rtp_request_keyframe;
  r.ops.set_keyframe_request_type = &webrtc_rtp_set_keyframe_request_type;
  r.ops.set_keyframe_request_cb = &webrtc_rtp_set_keyframe_request_cb;
  r.ops.app_send = &webrtc_rtp_app_send;
  r.ops.set_sourceid = &webrtc_rtp_set_sourceid;
  r.ops.get_sourceid = &webrtc_rtp_get_sourceid;
  r.ops.set_send_ptype = &webrtc_rtp_set_send_ptype;
  r.ops.get_send_ptype = &webrtc_rtp_get_send_ptype;
  r.ops.set_rtx = &webrtc_rtp_set_rtx;
  r.ops.get_rtx = &webrtc_rtp_get_rtx;
  r.ops.set_rtp_ext_id = &webrtc_rtp_set_ext_id;
  r.ops.set_send_fec = &webrtc_rtp_set_send_fec;
  r.ops.enable_send_fec = &webrtc_rtp_enable_send_fec;
  r.ops.enable_recv_fec = &webrtc_rtp_enable_recv_fec;
  r.ops.process_send_timers = &webrtc_rtp_process_send_timers;
  r.ops.process_recv_timers = &webrtc_rtp_process_recv_timers;
  r.ops.get_send_receivers = &webrtc_rtp_get_send_receivers;
  r.ops.get_send_fec_state = &webrtc_rtp_get_send_fec_state;
  r.ops.get_recv_fec_state = &webrtc_rtp_get_recv_fec_state;
  r.ops.get_send_nack_state = &webrtc_rtp_get_send_nack_state;
  r.ops.recv = &webrtc_rtp_recv;
  r.ops.set_remote_sourceid = &webrtc_rtp_set_remote_sourceid;
  r.ops.get_remote_sourceid = &webrtc_rtp_get_remote_sourceid;
  r.ops.set_recv_ptype = &webrtc_rtp_set_recv_ptype;
  r.ops.get_recv_ptype = &webrtc_rtp_get_recv_ptype;
  r.ops.enable_send_bwe = &webrtc_rtp_enable_send_bwe;
  r.ops.set_send_bwe_bitrate = &webrtc_rtp_set_send_bwe_bitrate;
  r.ops.get_send_bwe_status = &webrtc_rtp_get_send_bwe_status;
  r.ops.enable_recv_bwe = &webrtc_rtp_enable_recv_bwe;
  r.ops.start_send = &webrtc_rtp_start_send;
  r.ops.stop_send = &webrtc_rtp_stop_send;
  r.ops.reset_send = &webrtc_rtp_reset_send;
  r.ops.start_recv = &webrtc_rtp_start_recv;
  r.ops.stop_recv = &webrtc_rtp_stop_recv;
  r.ops.reset_recv = &webrtc_rtp_reset_recv;
  r.ops.get_recv_network_status = &webrtc_rtp_get_recv_network_status;
  r.ops.set_csum_status = &webrtc_rtp_set_csum_status;
  r.ops.set_avsync_id = &webrtc_rtp_set_avsync_id;
  r.ops.get_remote_avsync_id = &webrtc_rtp_get_remote_avsync_id;
  r.ops.set_rtcp_status = &webrtc_rtp_set_rtcp_status;
  r.ops.dump = &webrtc_rtp_dump;
  // The table is complete before the record is registered, because from then on it can be used
  // through the registry.
  const s32 rc = packetizer_register_impl(&r);
  if (rc != 0) return rc;
  // Marked only after registration succeeded, so a failed first init leaves both sets empty and no
  // type is claimed as served.
  for (u32 pt : webrtc_rtp::kServedVideo) webrtc_rtp::g_served_video.mark(pt);
  for (u32 pt : webrtc_rtp::kServedAudio) webrtc_rtp::g_served_audio.mark(pt);
  return 0;
}

// ---- instance ------------------------------------------------------------------------------

s32 webrtc_rtp_create_instance(mnet_packetizer_t* pk) {
  if (pk == nullptr) {
    MNET_LOG_E(nullptr, -1, "create rtp instance failed, NULL ins\n");
    return -3;
  }
  // Needs at least one of the bits 1 to 3 in version: 2 & 0x0e is 2 and passes, 1 & 0x0e is 0 and
  // is refused with -6.
  if (pk->cfg.packetizer_type != 1 || (pk->cfg.version & 0x0eu) == 0) return -6;
  const u32 pt = pk->cfg.media_type;
  if ((pt & 0xffffu) > 127 || !is_webrtc_ptype(pt)) return -6;
  webrtc_rtp_ins* ins = new (std::nothrow) webrtc_rtp_ins(pk);
  if (ins == nullptr) return -4;
  // Only the record is made here. The channel and the RTP module come later with CreateRtpStack,
  // so rtp_rtcp and channel_input are null until then.
  pk->impl = ins;
  MNET_LOG_I(nullptr, -1, "create rtp instance: type=webrtc h=%d pt=%lu ins=%p\n", (int)pk->cfg.channel_id,
             (unsigned long)pt, static_cast<void*>(ins));
  return 0;
}

s32 webrtc_rtp_destroy_instance(mnet_packetizer_t* pk) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins == nullptr) return 0;
  const s32 h = pk->cfg.channel_id;
  // Comes first, since it reads the handle through packetizer and unbinds the channel from the
  // record. Once packetizer is overwritten below, neither would work.
  ins->DestroyRtpStack();
  // The destructor does not release the parser, so it has to be deleted here.
  delete ins->header_parser;
  ins->header_parser = nullptr;
  ins->packetizer = WEBRTC_RTP_POISON;
  delete ins;
  MNET_LOG_I(nullptr, -1, "delete rtp instance: type=webrtc h=%d ins=%p\n", h, static_cast<void*>(ins));
  return 0;
}

// ---- stack-acting operations ---------------------------------------------------------------

s32 webrtc_rtp_set_ext_id(mnet_packetizer_t* pk, mnet_rtp_ext_set* ext) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins == nullptr) return -2;
  // Returns success before a channel is bound. The configured ids are not lost, as CreateRtpStack
  // calls this again with cfg.rtp_ext once the stack stands.
  if (ins->channel_input == nullptr || ext == nullptr) return 0;
  const s32 h = pk->cfg.channel_id;
  // A count of 0 means that nothing was negotiated and selects the fixed tables.
  const bool standard = ext->count != 0;
  const bool send = pk->cfg.send != 0;
  // At most three entries are read: a count of 5 gives 3 and a count of 2 stays 2.
  const u32 n = ext->count > 3 ? 3 : ext->count;
  if (ins->IsAudio != 0) {
    ChannelRef ch(true, h);
    webrtc::MnetVoc* voc = ch.voc();
    if (voc == nullptr) return 0;
    // Earlier ids are removed first, so that a call replaces the mapping and does not add to it.
    // The level indication is a separate setting and is switched off on its own.
    voc->ClearHeaderExtensions();
    voc->SetRTPAudioLevelIndicationStatus(false, 0);
    // Collects only the result of switching on the audio level, so a receiver always ends with 0.
    // The results of the register calls are not looked at.
    s32 last = 0;
    if (!standard) {
      for (const webrtc_rtp::ExtId& e : webrtc_rtp::kAudioLegacy) {
        if (e.type == webrtc::kRtpExtensionAudioLevel && send)
          last = voc->SetRTPAudioLevelIndicationStatus(true, e.id);
        else
          voc->RegisterReceiveHeaderExtension(static_cast<int32_t>(e.type), e.id);
      }
    } else {
      for (u32 i = 0; i < n; ++i) {
        // Audio uses no negotiated extension but the level, and other types in the set are passed
        // over without an error.
        if (ext->type[i] != static_cast<u32>(webrtc::kRtpExtensionAudioLevel)) continue;
        if (send) {
          // A sender needs both calls: one switches the level indication on, the other registers
          // its id for sending.
          last = voc->SetRTPAudioLevelIndicationStatus(true, ext->id[i]);
          voc->RegisterSendHeaderExtension(static_cast<int32_t>(webrtc::kRtpExtensionAudioLevel), ext->id[i]);
        } else {
          voc->RegisterReceiveHeaderExtension(static_cast<int32_t>(webrtc::kRtpExtensionAudioLevel), ext->id[i]);
        }
      }
    }
    return last != 0 ? -1 : 0;
  }
  ChannelRef ch(false, h);
  webrtc::MnetVic* vic = ch.vic();
  if (vic == nullptr) return 0;
  vic->ClearHeaderExtensions();
  // The fixed ids are registered for receiving whichever way the stream runs, while negotiated
  // ones follow its direction.
  if (!standard) {
    for (const webrtc_rtp::ExtId& e : webrtc_rtp::kVideoLegacy) vic->RegisterReceiveHeaderExtension(static_cast<int32_t>(e.type), e.id);
  } else {
    for (u32 i = 0; i < n; ++i) {
      const u32 t = ext->type[i];
      // Video takes just the two timing extensions from a negotiated set. If neither is present
      // the channel ends up with no extensions, because the fixed table is not used as a fallback.
      if (t != static_cast<u32>(webrtc::kRtpExtensionTransmissionTimeOffset) &&
          t != static_cast<u32>(webrtc::kRtpExtensionAbsoluteSendTime))
        continue;
      if (send)
        vic->RegisterSendHeaderExtension(static_cast<int32_t>(t), ext->id[i]);
      else
        vic->RegisterReceiveHeaderExtension(static_cast<int32_t>(t), ext->id[i]);
    }
  }
  return 0;
}

s32 webrtc_rtp_set_keyframe_request_type(mnet_packetizer_t* pk) {
  if (pk == nullptr) return -3;
  const s32 h = pk->cfg.channel_id;
  webrtc::MnetVic* vic = h >= 0 ? mnet_get_video_channel(h) : nullptr;
  // Without a channel there is nothing to set and the call succeeds; the type stays in cfg and
  // CreateRtpStack applies it later for a video receiver.
  if (vic == nullptr) return 0;
  webrtc::ModuleRtpRtcpImpl* module = vic->GetVideoRtpRtcp();
  s32 result = 0;
  if (module != nullptr) {
    // Type 1 becomes method 2 and type 2 becomes method 3. Other types give -6, kept in result so
    // that the channel reference is still put before returning.
    if (pk->cfg.keyframe_request_type == 1)
      module->SetKeyFrameRequestMethod(2);
    else if (pk->cfg.keyframe_request_type == 2)
      module->SetKeyFrameRequestMethod(3);
    else
      result = -6;
  }
  mnet_put_video_channel(h);
  return result;
}

// Passes the values in cfg straight on and does not write them to pk->cfg, which is where
// CreateRtpStack takes its settings from.
s32 webrtc_rtp_enable_send_bwe(mnet_packetizer_t* pk, mnet_pkt_bwe_cfg_t* cfg) {
  if (pk == nullptr || cfg == nullptr) return -3;
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins == nullptr) return -2;
  return webrtc_rtp::enable_send_bwe(ins, cfg->enable != 0, cfg->max, cfg->min, cfg->start);
}

s32 webrtc_rtp_set_send_bwe_bitrate(mnet_packetizer_t* pk, u32 bitrate) {
  if (pk == nullptr) return -3;
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins == nullptr) return -2;
  return webrtc_rtp::set_codec_bwe(ins, bitrate);
}

s32 webrtc_rtp_enable_recv_bwe(mnet_packetizer_t* pk, mnet_pkt_bwe_cfg_t* cfg) {
  if (pk == nullptr || cfg == nullptr) return -3;
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins == nullptr) return -2;
  return webrtc_rtp::enable_recv_bwe(ins, cfg->enable != 0);
}

// ---- lifecycle --------------------------------------------------------------------------------

s32 webrtc_rtp_start_send(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  // Starting twice is harmless: a running sender keeps its stack.
  if (pk->running == 1) return 0;
  // A failed start can leave a stack behind. It must go first, as creating a new one overwrites
  // rtp_rtcp and the old channel reference could no longer be released.
  if (ins->rtp_rtcp != nullptr) ins->DestroyRtpStack();
  const s32 rc = ins->CreateRtpStack();
  // Whatever went wrong in CreateRtpStack, the caller sees -2; the specific code is not passed on.
  if (rc != 0 || ins->rtp_rtcp == nullptr) {
    MNET_LOG_W(nullptr, -1, "handle %d start send\n", (int)pk->cfg.channel_id);
    return -2;
  }
  pk->running = 1;
  ins->SendParam.enabled = 1;
  return 0;
}

s32 webrtc_rtp_reset_send(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins->rtp_rtcp != nullptr) ins->DestroyRtpStack();
  // Payload types, SSRCs and the enabled flag are left alone, so the next start sends under the
  // same identity.
  ins->SendParam.fec_policy_time = 0;
  if (ins->fec_encoder != nullptr) ins->fec_encoder->reset();
  ins->channel_input = nullptr;
  return 0;
}

s32 webrtc_rtp_stop_send(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  // Only a sender that was started successfully is torn down, as enabled is set at the end of
  // webrtc_rtp_start_send.
  if (ins->SendParam.enabled != 1) return 0;
  MNET_LOG_W(nullptr, -1, "handle %d stop send\n", (int)pk->cfg.channel_id);
  if (ins->rtp_rtcp != nullptr) ins->DestroyRtpStack();
  ins->SendParam.enabled = 0;
  webrtc_rtp_reset_send(pk);
  return 0;
}

s32 webrtc_rtp_start_recv(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  // Only marks the receiver as running. Unlike webrtc_rtp_start_send it builds no stack, so
  // rtp_rtcp may still be null after a successful start.
  if (pk->running != 1) {
    ins->RecvParam.enabled = 1;
    pk->running = 1;
  }
  return 0;
}

s32 webrtc_rtp_reset_recv(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  if (ins->rtp_rtcp != nullptr) ins->DestroyRtpStack();
  // These two fields outlive the reset: enabled, so that a running receiver stays on, and
  // last_ptype, so that the previous type is still known. The rest, including the remote SSRC, is
  // cleared for the next stream.
  const u32 enabled = ins->RecvParam.enabled;
  const u32 last_ptype = ins->RecvParam.last_ptype;
  ins->RecvParam = webrtc_rtp_recv_param_t{};
  ins->RecvParam.enabled = enabled;
  ins->RecvParam.last_ptype = last_ptype;
  // Zero from the fresh structure would name a real audio type, so the unset mark is written
  // explicitly.
  ins->RecvParam.ptype = WEBRTC_RTP_NO_PTYPE;
  ins->channel_input = nullptr;
  // The next stream is tried at once, whatever an earlier rebuild gave up.
  ins->rebuild_retry_us = 0;
  return 0;
}

s32 webrtc_rtp_stop_recv(mnet_packetizer_t* pk) {
  webrtc_rtp_ins* ins = Ins(pk);
  // Must come before the reset, which carries the current value of enabled over into the new
  // parameters.
  ins->RecvParam.enabled = 0;
  webrtc_rtp_reset_recv(pk);
  return 0;
}
