#pragma once
// Shared pieces of the legacy and dynamic packetizer tests: a real entry
// with its own packet pool, a packetizer created through the front end and
// owned by that entry, the packets its send and receive callbacks saw, RTP
// and RTCP packets made by hand, and a driven library clock.
//
//   legacy_util::Rig rig(8, /*send=*/true);        // zrt_rtp, audio PCMA
//   rig.Send(legacy_util::Rtp(100, 0x1234, 8, 160));
//   rig.sent[0]                                     // the bytes sendto_cb got

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "source/adapter/mnet_aqos.h"
#include "source/packetizer/dynamic/dyn_rtp.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv1/zrt_rtp.h"

namespace legacy_util {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// An RTP packet of `size` bytes in all (at least 12): version 2, the given
// payload type and marker, a payload counting up from 1.
inline Bytes Rtp(uint16_t seq, uint32_t ssrc, uint8_t pt, size_t size = 172, bool marker = false) {
  Bytes b(size < 12 ? 12 : size);
  b[0] = 0x80;
  b[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | (pt & 0x7F));
  b[2] = static_cast<uint8_t>(seq >> 8);
  b[3] = static_cast<uint8_t>(seq);
  Put32(b, 4, 160u * seq);
  Put32(b, 8, ssrc);
  for (size_t i = 12; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i - 11);
  return b;
}

// One report block: SSRC, fraction lost, cumulative lost (24 bits),
// highest sequence, jitter, LSR, DLSR.
struct Block {
  uint32_t ssrc;
  uint8_t fraction;
  uint32_t cum_lost;
  uint32_t jitter;
};

// A receiver report from `sender` with the given blocks.
inline Bytes Rr(uint32_t sender, const std::vector<Block>& blocks) {
  Bytes b(8 + 24 * blocks.size());
  b[0] = static_cast<uint8_t>(0x80 | blocks.size());
  b[1] = 201;
  b[2] = 0;
  b[3] = static_cast<uint8_t>(1 + 6 * blocks.size());
  Put32(b, 4, sender);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t at = 8 + 24 * i;
    Put32(b, at, blocks[i].ssrc);
    Put32(b, at + 4, static_cast<uint32_t>(blocks[i].fraction) << 24 | (blocks[i].cum_lost & 0xFFFFFF));
    Put32(b, at + 8, 0x00010064);
    Put32(b, at + 12, blocks[i].jitter);
  }
  return b;
}

// The common part of an RTCP feedback packet: format `fmt`, packet type
// `pt`, `words` 32-bit words after the first, the sender's and the media's
// SSRC; the rest zero.
inline Bytes Feedback(uint8_t fmt, uint8_t pt, uint8_t words, uint32_t sender, uint32_t media) {
  Bytes b(4u * (words + 1u), 0);
  b[0] = static_cast<uint8_t>(0x80 | fmt);
  b[1] = pt;
  b[3] = words;
  Put32(b, 4, sender);
  Put32(b, 8, media);
  return b;
}

// Payload-specific feedback: FMT 1 (PLI, 12 bytes) or 4 (FIR, 20 bytes).
inline Bytes Psfb(uint8_t fmt, uint32_t sender, uint32_t media, uint32_t fir_ssrc = 0, uint8_t seq = 0) {
  if (fmt == 4) {
    Bytes b = Feedback(4, 206, 4, sender, media);
    Put32(b, 12, fir_ssrc);
    b[16] = seq;
    return b;
  }
  return Feedback(fmt, 206, 2, sender, media);
}

// A generic NACK for one packet of `media_ssrc`.
inline Bytes Nack(uint32_t sender, uint32_t media_ssrc, uint16_t seq) {
  Bytes b = Feedback(1, 205, 3, sender, media_ssrc);
  b[12] = static_cast<uint8_t>(seq >> 8);
  b[13] = static_cast<uint8_t>(seq);
  return b;
}

// The library clock, driven by the tests.
inline std::atomic<u64>& ClockUs() {
  static std::atomic<u64> now{5000000};
  return now;
}
inline u64 DrivenClock() { return ClockUs().load(); }

// Registry and security, once for the program, as the library's start-up
// does.
inline void StartOnce() { ASSERT_EQ(mnet_init_packetizer(), 0); }

// An entry that owns one packetizer of one direction.
class Rig {
 public:
  Rig(u32 media_type, bool send, u32 version = 14, s32 channel = 21) {
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, 256), MNET_OK);
    std::memset(&entry, 0, sizeof(entry));
    mnet_entry_init_record(&entry);
    entry.handle = channel;
    entry.lock = mnet_os_rwlock_create();
    mnet_packetizer_cfg_t cfg{media_type, MNET_PKTZ_TYPE_RTP, version, channel, send ? TRUE : FALSE};
    pz = packetizer_create_instance(&cfg);
    if (pz != nullptr) {
      pz->owner = &entry;
      if (send) {
        entry.send_packetizer = pz;
        entry.send_pkt_pool = &pool_;
      } else {
        entry.recv_packetizer = pz;
        entry.recv_pkt_pool = &pool_;
      }
      EXPECT_EQ(packetizer_set_sendto_cb(pz, &Rig::SendTo, this), 0);
      EXPECT_EQ(packetizer_set_recvto_cb(pz, &Rig::RecvTo, this), 0);
    }
  }
  ~Rig() {
    if (pz != nullptr) {
      EXPECT_EQ(packetizer_destroy_instance(pz), 0);
    }
    mnet_os_rwlock_destroy(entry.lock);
    mnet_destroy_pkt_pool(&pool_);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // A pool packet holding `bytes` in every view, with one reference.
  mnet_pkt_t* Packet(const Bytes& bytes, u64 time_us) {
    mnet_pkt_t* p = mnet_entry_alloc_pkt(&entry, MNET_PKT_MAX_CAPACITY);
    if (p == nullptr) return nullptr;
    alfec_pkt_set_data(p, static_cast<s32>(bytes.size()), time_us);
    if (!bytes.empty()) std::memcpy(p->pktz.data, bytes.data(), bytes.size());
    return p;
  }

  // The media layer's send and the receive task's delivery of one packet.
  s32 Send(const Bytes& bytes) {
    mnet_pkt_t* p = Packet(bytes, 0);
    if (p == nullptr) return MNET_ENOMEM;
    last_frame_end = 0xFFFFFFFFu;
    const s32 r = packetizer_app_send(pz, p, 0);
    alfec_pkt_drop(p);
    return r;
  }
  s32 Recv(const Bytes& bytes, u64 arrival_us = 1000000) {
    mnet_pkt_t* p = Packet(bytes, arrival_us);
    if (p == nullptr) return MNET_ENOMEM;
    // The receive task holds the entry's lock for writing around the
    // delivery; a stack rebuild releases and retakes it.
    mnet_os_rwlock_wrlock(entry.lock);
    const s32 r = packetizer_recv(pz, p, 0);
    mnet_os_rwlock_unlock(entry.lock);
    alfec_pkt_drop(p);
    return r;
  }

  // Who owns the instance now.
  bool IsZrt() const { return pz->ops.recv == zrt_rtp_recv; }
  bool IsDynamic() const { return pz->ops.recv == dyn_rtp_recv; }
  zrt_rtp_ins* Zrt() const { return IsZrt() ? static_cast<zrt_rtp_ins*>(pz->impl) : nullptr; }
  dyn_rtp_ins* Dyn() const { return IsDynamic() ? static_cast<dyn_rtp_ins*>(pz->impl) : nullptr; }

  mnet_entry_t entry{};
  mnet_packetizer_t* pz = nullptr;
  std::vector<Bytes> sent;
  std::vector<u32> sent_flags;
  std::vector<Bytes> delivered;
  std::vector<u32> delivered_flags;
  u32 last_frame_end = 0xFFFFFFFFu;
  s32 send_result = 0;

 private:
  static s32 SendTo(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Rig*>(ctx);
    self->sent.emplace_back(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    self->sent_flags.push_back(pkt->flags);
    self->last_frame_end = mnet_pkt_frame_end(pkt);
    return self->send_result;
  }
  static s32 RecvTo(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Rig*>(ctx);
    self->delivered.emplace_back(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    self->delivered_flags.push_back(pkt->flags);
    return 0;
  }

  mnet_mem_pool_t pool_{};
};

}  // namespace legacy_util
