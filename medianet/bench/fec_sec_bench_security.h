/*
 * Times packet protection and its floor over the same synthetic RTP packets, so that the ratio of
 * the two rates shows what the wrapping objects cost. Both sides of a pair use one static key and
 * the same header and payload builders, and count the same bytes per iteration. Sessions, keys and
 * the ring of protected packets are made before the timed loops; what is timed is the per-packet
 * copy or header rewrite, the cryptographic call and, when receiving, the periodic session
 * renewal. Setup failures surface as null pointers or a short ring, which each case checks before
 * its loop.
 */
#pragma once
// Media security beside its floors (included by fec_sec_bench.cpp).
//
// BM_SecSrtpProtect / BM_BareSrtpProtect: AES-CM-128 with HMAC-SHA1-80 over
// 1200-byte RTP packets, through our SRTP packet protection (registry
// object, key object, locks) and through bare srtp_protect on the same
// libsrtp2. Aim: at least 0.7 of the bare rate.
//
// BM_SecSrtpUnprotect / BM_BareSrtpUnprotect: the same packets, protected
// beforehand, unprotected once each (the receiving session is made anew
// after every 4096 packets, in both, so that no packet is a replay). Aim:
// at least 0.7.
//
// BM_SecSm4Cm / BM_EvpSm4Ctr: our SM4 counter-mode record over the 1188
// payload bytes of a 1200-byte packet against bare EVP SM4-CTR with the IV
// made the same way per packet. Aim: at least 0.8.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <srtp2/srtp.h>

#include <cstring>
#include <vector>

#include "common/mnet_pool.h"
#include "source/packetizer/security/mnet_sec.h"
#include "zurtest/bench_aim.h"

namespace fec_sec_bench_security {

constexpr int kPacket = 1200;
// Below 65536, so every packet in the ring has its own 16-bit sequence number and one session can
// take them all without a wrap.
constexpr int kRing = 4096;
constexpr u32 kSsrc = 0x11223344;

// The first 16 bytes are the cipher key and the last 14 the salt; the SM4 floor splits it the same
// way.
u8 g_key[30] = {0x3c, 0x11, 0x7a, 0x52, 0x09, 0xee, 0x41, 0x66, 0x28, 0x9d, 0x00, 0x73, 0xb4, 0x5e, 0x2f,
                0x81, 0x17, 0x6c, 0xd2, 0x45, 0x9a, 0x0b, 0x3e, 0x71, 0xc8, 0x5f, 0x26, 0x94, 0xe3, 0x1d};

// Initialised once, on first use, and shared by all cases; a failed initialisation is remembered
// and gives null on every call.
mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static const bool ready = mnet_init_pkt_pool(&pool, 16) == MNET_OK;
  return ready ? &pool : nullptr;
}

// Writes the fixed 12-byte RTP header: version 2 with no CSRC or extension, payload type 96,
// timestamp zero. Sequence number and SSRC go in big-endian, so seq 0x1234 gives p[2] = 0x12 and
// p[3] = 0x34.
void Header(u8* p, u16 seq) {
  p[0] = 0x80;
  p[1] = 96;
  p[2] = static_cast<u8>(seq >> 8);
  p[3] = static_cast<u8>(seq);
  std::memset(p + 4, 0, 4);
  p[8] = static_cast<u8>(kSsrc >> 24);
  p[9] = static_cast<u8>(kSsrc >> 16);
  p[10] = static_cast<u8>(kSsrc >> 8);
  p[11] = static_cast<u8>(kSsrc);
}

// Payload byte i is i * 7 modulo 256: byte 12 is 84, byte 40 is 280 - 256 = 24.
std::vector<u8> Plain(u16 seq) {
  std::vector<u8> b(kPacket);
  for (int i = 12; i < kPacket; ++i) b[static_cast<size_t>(i)] = static_cast<u8>(i * 7);
  Header(b.data(), seq);
  return b;
}

mnet_sec_pkt_t* OurSrtp(BOOL32 send) {
  mnet_crypt_cfg_t cfg{};
  cfg.send = send;
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_SRTP;
  cfg.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.rtp.key.key = g_key;
  cfg.rtp.key.key_len = sizeof g_key;
  cfg.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  cfg.rtp.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  cfg.rtp.auth_tag_len = 80;
  // Copied only after the RTP half is complete, so both halves carry the same key, algorithms and
  // 80-bit tag.
  cfg.rtcp = cfg.rtp;
  return sec_pkt_create_instance(&cfg);
}

srtp_t BareSrtp(bool send) {
  srtp_policy_t pol;
  // Zeroing also leaves the policy's next pointer null, which ends libsrtp's policy list after
  // this one entry.
  std::memset(&pol, 0, sizeof pol);
  srtp_crypto_policy_set_rtp_default(&pol.rtp);
  srtp_crypto_policy_set_rtcp_default(&pol.rtcp);
  pol.ssrc.type = send ? ssrc_any_outbound : ssrc_any_inbound;
  pol.key = g_key;
  pol.window_size = 128;
  pol.allow_repeat_tx = send ? 1 : 0;
  srtp_t s = nullptr;
  return srtp_create(&s, &pol) == srtp_err_status_ok ? s : nullptr;
}

mnet_sec_key_t* OurKey() {
  mnet_crypt_key_cfg_t cfg{};
  cfg.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.key = g_key;
  cfg.key_len = sizeof g_key;
  return sec_key_create_instance(&cfg);
}

// Owns the packet and key a case works on. If startup fails the constructor returns early with
// both still null, so ok() is false and the destructor frees nothing.
struct Ours {
  Ours() {
    if (mnet_sec_startup() != 0) return;
    pkt = mnet_alloc_pkt(Pool(), MNET_PKT_MAX_CAPACITY);
    key = OurKey();
  }
  ~Ours() {
    if (key) (void)sec_key_destroy_instance(key);
    if (pkt) (void)mnet_free_pkt(pkt);
  }
  bool ok() const { return pkt && key; }
  // Resets data pointer and length as well as the bytes, because protection works in place and
  // lengthens the packet by its tag. The size is not checked: bytes must fit the packet's
  // capacity.
  void Load(const std::vector<u8>& bytes) {
    pkt->pktz.data = pkt->data;
    std::memcpy(pkt->data, bytes.data(), bytes.size());
    pkt->pktz.datalen = static_cast<s32>(bytes.size());
  }
  mnet_pkt_t* pkt = nullptr;
  mnet_sec_key_t* key = nullptr;
};

void SetRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}

void BM_SecSrtpProtect(benchmark::State& state) {
  Ours o;
  mnet_sec_pkt_t* sp = OurSrtp(TRUE);
  if (!o.ok() || !sp) {
    state.SkipWithError("no SRTP protection");
    return;
  }
  std::vector<u8> plain = Plain(0);
  u16 seq = 0;
  for (auto _ : state) {
    Header(plain.data(), seq++);
    o.Load(plain);
    if (sec_pkt_protect(sp, o.key, nullptr, nullptr, o.pkt) != 0) state.SkipWithError("protect failed");
    benchmark::DoNotOptimize(o.pkt->pktz.data);
  }
  (void)sec_pkt_destroy_instance(sp);
  SetRate(state);
}

void BM_BareSrtpProtect(benchmark::State& state) {
  srtp_t s = BareSrtp(true);
  if (!s) {
    state.SkipWithError("no libsrtp2 session");
    return;
  }
  std::vector<u8> plain = Plain(0);
  std::vector<u8> buf(MNET_PKT_MAX_CAPACITY);
  u16 seq = 0;
  for (auto _ : state) {
    Header(plain.data(), seq++);
    std::memcpy(buf.data(), plain.data(), plain.size());
    // In and out parameter: srtp_protect raises it from 1200 to 1210 for the 10-byte tag, so it is
    // set afresh for each packet.
    int len = kPacket;
    if (srtp_protect(s, buf.data(), &len) != srtp_err_status_ok) state.SkipWithError("protect failed");
    benchmark::DoNotOptimize(buf.data());
  }
  srtp_dealloc(s);
  SetRate(state);
}

// kRing packets protected once, in sequence order.
const std::vector<std::vector<u8>>& Protected() {
  // Built once by whichever receiving case runs first. A failure leaves the ring short, which
  // callers detect by comparing its size with kRing.
  static const std::vector<std::vector<u8>> ring = [] {
    std::vector<std::vector<u8>> out;
    srtp_t s = BareSrtp(true);
    for (int i = 0; i < kRing && s; ++i) {
      std::vector<u8> b = Plain(static_cast<u16>(i));
      // srtp_protect appends its tag behind the packet, so room is made first and the excess cut
      // off afterwards.
      b.resize(kPacket + 16);
      int len = kPacket;
      if (srtp_protect(s, b.data(), &len) != srtp_err_status_ok) break;
      b.resize(static_cast<size_t>(len));
      out.push_back(std::move(b));
    }
    if (s) srtp_dealloc(s);
    return out;
  }();
  return ring;
}

void BM_SecSrtpUnprotect(benchmark::State& state) {
  Ours o;
  const auto& ring = Protected();
  mnet_sec_pkt_t* sp = OurSrtp(FALSE);
  if (!o.ok() || !sp || ring.size() != kRing) {
    state.SkipWithError("no SRTP protection");
    return;
  }
  size_t at = 0;
  for (auto _ : state) {
    // The ring restarts at sequence number 0, which the old session has already seen and would
    // reject as a replay.
    if (at == kRing) {
      (void)sec_pkt_destroy_instance(sp);
      sp = OurSrtp(FALSE);
      at = 0;
    }
    o.Load(ring[at++]);
    if (sec_pkt_unprotect(sp, o.key, nullptr, nullptr, o.pkt) != 0) state.SkipWithError("unprotect failed");
    benchmark::DoNotOptimize(o.pkt->pktz.data);
  }
  (void)sec_pkt_destroy_instance(sp);
  SetRate(state);
}

void BM_BareSrtpUnprotect(benchmark::State& state) {
  const auto& ring = Protected();
  srtp_t s = BareSrtp(false);
  if (!s || ring.size() != kRing) {
    state.SkipWithError("no libsrtp2 session");
    return;
  }
  std::vector<u8> buf(MNET_PKT_MAX_CAPACITY);
  size_t at = 0;
  for (auto _ : state) {
    if (at == kRing) {
      srtp_dealloc(s);
      s = BareSrtp(false);
      at = 0;
    }
    const auto& b = ring[at++];
    std::memcpy(buf.data(), b.data(), b.size());
    int len = static_cast<int>(b.size());
    if (srtp_unprotect(s, buf.data(), &len) != srtp_err_status_ok) state.SkipWithError("unprotect failed");
    benchmark::DoNotOptimize(buf.data());
  }
  srtp_dealloc(s);
  SetRate(state);
}

void BM_SecSm4Cm(benchmark::State& state) {
  Ours o;
  mnet_crypt_algo_cfg_t cfg{MNET_CRYPT_ALGORITHM_SM4_CM};
  mnet_sec_algo_t* algo = o.ok() ? sec_algo_create_instance(&cfg) : nullptr;
  if (!algo) {
    state.SkipWithError("no SM4 record");
    return;
  }
  std::vector<u8> plain = Plain(0);
  // Loaded once: each round encrypts what the last one left, which is harmless since counter
  // mode's cost does not depend on the data. Only the header changes, giving each packet a new
  // sequence number.
  o.Load(plain);
  u16 seq = 0;
  for (auto _ : state) {
    Header(o.pkt->pktz.data, seq++);
    if (sec_algo_encrypt(algo, o.key, o.pkt) != 0) state.SkipWithError("encrypt failed");
    benchmark::DoNotOptimize(o.pkt->pktz.data);
  }
  (void)sec_algo_destroy_instance(algo);
  SetRate(state);
}

void BM_EvpSm4Ctr(benchmark::State& state) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Sets cipher and key once, outside the timing; the IV follows per packet.
  if (!ctx || EVP_EncryptInit_ex(ctx, EVP_sm4_ctr(), nullptr, g_key, nullptr) != 1) {
    state.SkipWithError("no SM4-CTR");
    EVP_CIPHER_CTX_free(ctx);
    return;
  }
  std::vector<u8> buf = Plain(0);
  u16 seq = 0;
  for (auto _ : state) {
    Header(buf.data(), seq);
    u8 iv[16] = {0};
    // The salt fills bytes 0 to 13, the SSRC is XORed into 4 to 7 and the sequence number into 12
    // and 13. Bytes 14 and 15 stay zero as the block counter, ample for the 75 blocks of 1188
    // bytes.
    std::memcpy(iv, g_key + 16, 14);
    for (int i = 0; i < 4; ++i) iv[4 + i] ^= buf[static_cast<size_t>(8 + i)];
    iv[12] ^= static_cast<u8>(seq >> 8);
    iv[13] ^= static_cast<u8>(seq);
    ++seq;
    int out = 0;
    // Null cipher and key keep the expanded key, so only the IV and counter restart.
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_EncryptUpdate(ctx, buf.data() + 12, &out, buf.data() + 12, kPacket - 12) != 1)
      state.SkipWithError("encrypt failed");
    benchmark::DoNotOptimize(buf.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  SetRate(state);
}

BENCHMARK(BM_SecSrtpProtect);
BENCHMARK(BM_BareSrtpProtect);
BENCHMARK(BM_SecSrtpUnprotect);
BENCHMARK(BM_BareSrtpUnprotect);
BENCHMARK(BM_SecSm4Cm);
BENCHMARK(BM_EvpSm4Ctr);

using zurtest::bench::RateAim;
// Each entry names a case, its floor and the least ratio of their rates: with a bare rate of 1000
// MB/s, 0.7 asks for 700. The strings must match the registered function names.
const RateAim kSecurityAims[] = {
    {"BM_SecSrtpProtect", "BM_BareSrtpProtect", 0.7},
    {"BM_SecSrtpUnprotect", "BM_BareSrtpUnprotect", 0.7},
    {"BM_SecSm4Cm", "BM_EvpSm4Ctr", 0.8},
};

}  // namespace fec_sec_bench_security
