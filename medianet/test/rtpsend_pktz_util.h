#pragma once
// A sending webrtc_rtp packetizer for the send-path tests: the packetizer
// layer started once, an entry with its own send pool (which must be whole
// again at the end), a packetizer made through the front end and owned by
// the entry, and a send callback that keeps a copy of everything handed to
// it (bytes, flag word, frame mark, type tag, and whether the packetizer
// lock was held for writing by the sending thread).
//
//   rtpsend_pktz_util::SendRig rig(106);      // a video send packetizer
//   rig.AppSend(RtpPacket(...), 5'000'000);   // application path, packet time
//   rig.ins()->send_rtp_packet(p.data(), n);  // what the module sends
//   rig.sent()[0].bytes ...

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "core/mnet_entry.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "packetizer/security/mnet_security.h"
#include "source/adapter/mnet_aqos.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace rtpsend_pktz_util {

using Bytes = std::vector<u8>;

// An RTP packet: 12-byte header, `csrcs` CSRCs, an optional extension
// (profile and `ext` payload bytes, a whole number of words), then the payload.
inline Bytes RtpPacket(u8 pt, u16 sn, u32 ts, u32 ssrc, size_t payload, bool marker = false, u16 profile = 0,
                       const Bytes& ext = {}, u8 csrcs = 0) {
  Bytes b(12);
  b[0] = static_cast<u8>(0x80 | (profile ? 0x10 : 0) | csrcs);
  b[1] = static_cast<u8>((marker ? 0x80 : 0) | pt);
  webrtc::WriteU16BigEndian(&b[2], sn);
  webrtc::WriteU32BigEndian(&b[4], ts);
  webrtc::WriteU32BigEndian(&b[8], ssrc);
  for (u8 i = 0; i < csrcs; ++i) {
    const size_t at = b.size();
    b.resize(at + 4);
    webrtc::WriteU32BigEndian(&b[at], 0xC0000000u + i);
  }
  if (profile) {
    const size_t at = b.size();
    b.resize(at + 4);
    webrtc::WriteU16BigEndian(&b[at], profile);
    webrtc::WriteU16BigEndian(&b[at + 2], static_cast<u16>(ext.size() / 4));
    b.insert(b.end(), ext.begin(), ext.end());
  }
  for (size_t i = 0; i < payload; ++i) b.push_back(static_cast<u8>(sn * 3 + i * 7 + 1));
  return b;
}

// A receiver report with no report blocks (8 bytes).
inline Bytes ReceiverReport(u32 ssrc) {
  Bytes b{0x80, 201, 0, 1, 0, 0, 0, 0};
  webrtc::WriteU32BigEndian(&b[4], ssrc);
  return b;
}

// A sender report with no report blocks (28 bytes).
inline Bytes SenderReport(u32 ssrc) {
  Bytes b(28, 0);
  b[0] = 0x80;
  b[1] = 200;
  b[3] = 6;
  webrtc::WriteU32BigEndian(&b[4], ssrc);
  return b;
}

inline u16 Rd16(const Bytes& b, size_t o) { return static_cast<u16>(b[o] << 8 | b[o + 1]); }
inline u32 Rd32(const Bytes& b, size_t o) { return webrtc::ReadU32BigEndian(&b[o]); }
inline std::string Hex(const Bytes& b) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (u8 c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

inline Bytes Unhex(const std::string& h) {
  Bytes b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<u8>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

// The master key and salt of the SRTP tests (30 bytes, hex).
inline const char* const kSrtpKeyHex = "e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6";

// One SRTP stream: AES-CM-128 with HMAC-SHA1-80 and a static key.
inline mnet_crypt_stream_cfg_t SrtpStream(Bytes* key, s32 handle) {
  mnet_crypt_stream_cfg_t s{};
  s.pkt_type = MNET_CRYPT_PKT_SRTP;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key = key->data();
  s.key.key_len = static_cast<u16>(key->size());
  s.key.handle = handle;
  s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  s.cip_key_len = 16;
  s.auth_key_len = 20;
  s.auth_tag_len = 80;
  return s;
}

// One packet as the send callback saw it.
struct Sent {
  Bytes bytes;
  u32 flags = 0;
  u32 frame_end = 0;
  u32 type_tag = 0;
  bool write_locked = false;  // the sending thread held the packetizer lock for writing
};

// The packetizer layer and the security records, once per process.
inline void StartLayer() {
  static const s32 rc = mnet_init_packetizer();
  ASSERT_EQ(rc, 0);
}

class SendRig {
 public:
  explicit SendRig(u32 pt, s32 handle = 401, u32 pool_packets = 512) {
    StartLayer();
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, pool_packets), 0);
    std::memset(&entry_, 0, sizeof entry_);
    mnet_entry_init_record(&entry_);
    entry_.handle = handle;
    entry_.send_pkt_pool = &pool_;
    mnet_packetizer_cfg_t cfg{pt, MNET_PKTZ_TYPE_RTP, 14, handle, TRUE};
    pk_ = packetizer_create_instance(&cfg);
    EXPECT_NE(pk_, nullptr);
    if (!pk_) return;
    EXPECT_STREQ(Name(), "webrtc_rtp");
    entry_.send_packetizer = pk_;
    pk_->owner = &entry_;
    EXPECT_EQ(packetizer_set_sendto_cb(pk_, &SendRig::Capture, this), 0);
  }
  ~SendRig() {
    if (pk_) {
      // The test may have left a crypt object; the front end destroys it.
      EXPECT_EQ(packetizer_destroy_instance(pk_), 0);
    }
    EXPECT_EQ(UsedBlocks(), 0u) << "every packet back in the send pool";
    mnet_destroy_pkt_pool(&pool_);
  }
  SendRig(const SendRig&) = delete;
  SendRig& operator=(const SendRig&) = delete;

  mnet_packetizer_t* pk() { return pk_; }
  webrtc_rtp_ins* ins() { return pk_ ? static_cast<webrtc_rtp_ins*>(pk_->impl) : nullptr; }
  mnet_entry_t& entry() { return entry_; }
  mnet_mem_pool_t* pool() { return &pool_; }
  // The implementation whose table the instance carries.
  const char* Name() const { return pk_ && pk_->ops.app_send == &webrtc_rtp_app_send ? "webrtc_rtp" : "other"; }

  std::vector<Sent> sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }

  // A pool packet of the entry holding `b` in its media view, as the media
  // layer hands it in.
  mnet_pkt_t* AppPacket(const Bytes& b, u32 headroom = 0) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, MNET_PKT_MAX_CAPACITY);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->ref = 1;
    p->headroom = headroom;
    alfec_pkt_set_data(p, static_cast<s32>(b.size()), 0);
    std::memcpy(p->media.data, b.data(), b.size());
    return p;
  }
  // The application path at packet time `time_us`: the packetizer view is
  // the media view with that time, and the operation runs under the front
  // end's read lock, as packetizer_app_send runs it.
  s32 AppSend(const Bytes& b, u64 time_us, u32 headroom = 0) {
    mnet_pkt_t* p = AppPacket(b, headroom);
    if (!p) return -100;
    p->pktz = p->media;
    p->pktz.layer_ts = time_us;
    mnet_os_rwlock_rdlock(pk_->lock);
    const s32 r = webrtc_rtp_app_send(pk_, p, 0);
    mnet_os_rwlock_unlock(pk_->lock);
    last_app_bytes_.assign(p->pktz.data, p->pktz.data + p->pktz.datalen);
    alfec_pkt_drop(p);
    return r;
  }
  // The bytes of the last application packet after the call (a report
  // embedded into them shows here too).
  const Bytes& last_app_bytes() const { return last_app_bytes_; }

  u32 UsedBlocks() {
    mnet_mem_class_info_t info{};
    mnet_mem_class_info(&pool_, 0, &info);
    return info.used_blocks;
  }

 private:
  static s32 Capture(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<SendRig*>(ctx);
    Sent s;
    s.bytes.assign(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    s.flags = pkt->flags;
    s.frame_end = mnet_pkt_frame_end(pkt);
    s.type_tag = pkt->injected_at;
    const s32 held = mnet_os_rwlock_tryrdlock(self->pk_->lock);
    if (held == 0) mnet_os_rwlock_unlock(self->pk_->lock);
    s.write_locked = held != 0;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->sent_.push_back(std::move(s));
    return 0;
  }

  mnet_mem_pool_t pool_{};
  mnet_entry_t entry_;
  mnet_packetizer_t* pk_ = nullptr;
  std::mutex mutex_;
  std::vector<Sent> sent_;
  Bytes last_app_bytes_;
};

}  // namespace rtpsend_pktz_util
