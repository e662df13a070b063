#pragma once
// Shared pieces of the media security tests: packets from a real packet
// pool with the bytes in their packetizer view, RTP packets made by hand,
// hex texts, and key and algorithm objects that release themselves.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_pool.h"
#include "source/packetizer/security/mnet_sec.h"

namespace mnsec_util {

using Bytes = std::vector<uint8_t>;

inline mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static const bool ready = mnet_init_pkt_pool(&pool, 64) == MNET_OK;
  return ready ? &pool : nullptr;
}

struct PktFree {
  void operator()(mnet_pkt_t* p) const { (void)mnet_free_pkt(p); }
};
using Pkt = std::unique_ptr<mnet_pkt_t, PktFree>;

// A packet of capacity 1500 holding `bytes` from `headroom` on.
inline Pkt MakePkt(const Bytes& bytes, u32 headroom = 0, s32 capacity = MNET_PKT_MAX_CAPACITY) {
  Pkt p(mnet_alloc_pkt(Pool(), capacity));
  if (!p) return p;
  p->headroom = headroom;
  p->pktz.data = p->data + headroom;
  p->pktz.datalen = static_cast<s32>(bytes.size());
  p->pktz.layer_ts = 1000000;
  if (!bytes.empty()) std::memcpy(p->pktz.data, bytes.data(), bytes.size());
  return p;
}

inline Bytes View(const mnet_pkt_t* p) { return Bytes(p->pktz.data, p->pktz.data + p->pktz.datalen); }

inline Bytes Hex(const std::string& h) {
  Bytes out;
  for (size_t i = 0; i + 1 < h.size();) {
    if (h[i] == ' ' || h[i] == '\n') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

inline std::string ToHex(const Bytes& b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

// An RTP packet: version 2, the given CSRC count and extension words, a
// payload of `payload` bytes counting up from `seed`.
inline Bytes Rtp(u16 seq, u32 ts, u32 ssrc, size_t payload, u8 csrcs = 0, u16 ext_words = 0, u8 seed = 0) {
  Bytes b = {static_cast<uint8_t>(0x80 | (ext_words ? 0x10 : 0) | csrcs), 96, static_cast<uint8_t>(seq >> 8),
             static_cast<uint8_t>(seq),
             static_cast<uint8_t>(ts >> 24), static_cast<uint8_t>(ts >> 16), static_cast<uint8_t>(ts >> 8),
             static_cast<uint8_t>(ts), static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16),
             static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc)};
  for (u8 i = 0; i < csrcs; ++i) b.insert(b.end(), {0, 0, 0, static_cast<uint8_t>(i + 1)});
  if (ext_words) {
    b.insert(b.end(), {0xBE, 0xDE, static_cast<uint8_t>(ext_words >> 8), static_cast<uint8_t>(ext_words)});
    for (u16 i = 0; i < ext_words; ++i) b.insert(b.end(), {0x10, 0xAA, 0, 0});
  }
  for (size_t i = 0; i < payload; ++i) b.push_back(static_cast<uint8_t>(seed + i));
  return b;
}

struct KeyFree {
  void operator()(mnet_sec_key_t* k) const { EXPECT_EQ(sec_key_destroy_instance(k), 0); }
};
using Key = std::unique_ptr<mnet_sec_key_t, KeyFree>;
struct AlgoFree {
  void operator()(mnet_sec_algo_t* a) const { EXPECT_EQ(sec_algo_destroy_instance(a), 0); }
};
using Algo = std::unique_ptr<mnet_sec_algo_t, AlgoFree>;
struct SecPktFree {
  void operator()(mnet_sec_pkt_t* s) const { EXPECT_EQ(sec_pkt_destroy_instance(s), 0); }
};
using SecPkt = std::unique_ptr<mnet_sec_pkt_t, SecPktFree>;

inline Key StaticKey(Bytes bytes) {
  mnet_crypt_key_cfg_t cfg{};
  cfg.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.key_len = static_cast<u16>(bytes.size());
  cfg.key = bytes.data();
  return Key(sec_key_create_instance(&cfg));
}

inline Algo MakeAlgo(u8 type) {
  mnet_crypt_algo_cfg_t cfg{type};
  return Algo(sec_algo_create_instance(&cfg));
}

// The dumps' lines captured with the log's: the print destination set to
// the captured one while it lives.
class DumpCapture {
 public:
  DumpCapture() { (void)mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC); }
  ~DumpCapture() { (void)mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST); }
};

// Security started once for the whole program, as the library's
// initialisation does.
class Started : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(mnet_sec_startup(), 0); }
  void SetUp() override { ASSERT_NE(Pool(), nullptr); }
};

}  // namespace mnsec_util
