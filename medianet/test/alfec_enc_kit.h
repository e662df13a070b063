#pragma once
// Shared pieces of the application-layer FEC tests: a packet pool that must
// be whole again at the end, a driven clock, and RTP packets made by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "source/packetizer/rtp_alfec.h"

namespace alfec_enc_kit {

inline u64 g_now_us = 0;
inline u64 DrivenClock() { return g_now_us; }

using Bytes = std::vector<u8>;

// An RTP packet: 12-byte header, then `payload` bytes derived from sn.
inline Bytes Rtp(u16 sn, u32 ts, u32 ssrc, size_t payload, bool marker = false, u8 pt = 96) {
  Bytes b(12 + payload);
  b[0] = 0x80;
  b[1] = static_cast<u8>((marker ? 0x80 : 0) | pt);
  b[2] = static_cast<u8>(sn >> 8);
  b[3] = static_cast<u8>(sn);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<u8>(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<u8>(ssrc >> (24 - 8 * i));
  for (size_t i = 0; i < payload; ++i) b[12 + i] = static_cast<u8>(sn * 7 + i * 13 + 1);
  return b;
}

inline Bytes BytesOf(const mnet_pkt_t* p) { return Bytes(alfec_pkt_data(p), alfec_pkt_data(p) + alfec_pkt_len(p)); }

inline std::vector<Bytes> Drain(mnet_pkt_list_t* list) {
  std::vector<Bytes> out;
  while (mnet_pkt_t* p = alfec_pkt_list_pop(list)) {
    out.push_back(BytesOf(p));
    alfec_pkt_drop(p);
  }
  return out;
}

inline u16 Rd16(const Bytes& b, size_t o) { return static_cast<u16>(b[o] << 8 | b[o + 1]); }
inline u32 Rd32(const Bytes& b, size_t o) {
  return (u32{b[o]} << 24) | (u32{b[o + 1]} << 16) | (u32{b[o + 2]} << 8) | b[o + 3];
}

// A pool, the driven clock, and every packet back in the pool at the end.
class AlfecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mnet_init_pkt_pool(&pool_, 600), MNET_OK);
    g_now_us = 5'000'000'000ull;
    mnet_set_time_source(&DrivenClock);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    EXPECT_EQ(UsedBlocks(), 0u) << "every packet back in the pool";
    mnet_destroy_pkt_pool(&pool_);
  }
  u32 UsedBlocks() {
    mnet_mem_class_info_t info{};
    mnet_mem_class_info(&pool_, 0, &info);
    return info.used_blocks;
  }
  // A pool packet holding `b`, received or sent at `time_us`, one reference.
  mnet_pkt_t* Pkt(const Bytes& b, u64 time_us) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, 1500);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->ref = 1;
    alfec_pkt_set_data(p, static_cast<s32>(b.size()), time_us);
    std::memcpy(alfec_pkt_data(p), b.data(), b.size());
    return p;
  }
  mnet_mem_pool_t pool_{};
};

}  // namespace alfec_enc_kit
