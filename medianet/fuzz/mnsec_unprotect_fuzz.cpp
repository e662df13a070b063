// The receive side of media security fed any bytes: H.235 unprotect (AES-CBC),
// SRTP unprotect of RTP and RTCP (AES-CM-128 with HMAC-SHA1-80, and AES-GCM),
// and the AES-GCM, SM4-CM and HMAC-SM3 records' decrypt, as the receive
// task runs them on a received datagram.
//
// Input: byte 0 picks the path (modulo 7), the rest is the datagram. Each
// datagram lies in a packet whose buffer ends right after it, so that a read
// past its end is seen.
//
// Byte 0 of 0xF0 or more instead runs a stream through a fresh H.235
// receiver over a counter mode (SM4-CM for an even byte, AES-CM for an odd
// one), whose rollover count only indices inside its window that follow
// each other may move. The
// rest is records, each a kind byte (low two bits) and its bytes:
//   0  the next genuine packet, protected by a fresh H.235 sender (its
//      stream starts near a sequence wrap); 3 ms on the receive clock
//   1  a forged datagram: a length byte and that many bytes; 1 ms
//   2  a forged copy of the last genuine packet, its sequence number moved by
//      a 16-bit big-endian step and its SSRC changed by a byte; 1 ms
//   3  a pause of a byte times 10 ms
// The stream starts with one genuine packet. While the input has forged
// fewer packets than could walk the window half the sequence space ahead
// and the receive clock has not run the second after which a silent
// stream's numbers give way, every genuine packet must come out as it went
// in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_pool.h"
#include "source/packetizer/security/mnet_sec.h"
#include "zurtest/task_stack.h"

// The entry's receive task.
MT_FUZZ_TASK_STACK(0x80000);

namespace mnsec_unprotect_fuzz {

u8 g_srtp_key[30];
u8 g_h235_key[16];
u8 g_gcm_key[28] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
                    0x0e, 0x0f, 0x51, 0x75, 0x69, 0x64, 0x20, 0x70, 0x72, 0x6f, 0x20, 0x71, 0x75, 0x6f};
u8 g_hmac_key[20];

struct Objects {
  mnet_sec_pkt_t* h235 = nullptr;
  mnet_sec_pkt_t* srtp = nullptr;
  mnet_sec_pkt_t* srtp_gcm = nullptr;
  mnet_sec_key_t* srtp_key = nullptr;
  mnet_sec_key_t* gcm_key = nullptr;
  mnet_sec_key_t* h235_key = nullptr;
  mnet_sec_key_t* hmac_key = nullptr;
  mnet_sec_algo_t* cbc = nullptr;
  mnet_sec_algo_t* gcm = nullptr;
  mnet_sec_algo_t* sm4 = nullptr;
  mnet_sec_algo_t* sm3 = nullptr;
};

mnet_sec_key_t* StaticKey(u8* bytes, u16 len) {
  mnet_crypt_key_cfg_t cfg{};
  cfg.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.key = bytes;
  cfg.key_len = len;
  return sec_key_create_instance(&cfg);
}

mnet_sec_algo_t* Algo(u8 type) {
  mnet_crypt_algo_cfg_t cfg{type};
  return sec_algo_create_instance(&cfg);
}

mnet_sec_pkt_t* Srtp(u8* key, u16 len, u8 cip, u8 auth, u16 tag) {
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_SRTP;
  cfg.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
  cfg.rtp.key.key = key;
  cfg.rtp.key.key_len = len;
  cfg.rtp.cip_algo.algo_type = cip;
  cfg.rtp.auth_algo.algo_type = auth;
  cfg.rtp.auth_tag_len = tag;
  cfg.rtcp = cfg.rtp;
  return sec_pkt_create_instance(&cfg);
}

Objects* Made() {
  static Objects* objects = [] {
    if (mnet_sec_startup() != 0) abort();
    for (int i = 0; i < 30; ++i) g_srtp_key[i] = static_cast<u8>(i);
    for (int i = 0; i < 16; ++i) g_h235_key[i] = static_cast<u8>(i);
    for (int i = 0; i < 20; ++i) g_hmac_key[i] = 0x0b;
    auto* o = new Objects();
    mnet_crypt_cfg_t h235{};
    h235.rtp.pkt_type = MNET_CRYPT_PKT_H235;
    h235.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
    o->h235 = sec_pkt_create_instance(&h235);
    o->srtp = Srtp(g_srtp_key, 30, MNET_CRYPT_ALGORITHM_AES_CM, MNET_CRYPT_ALGORITHM_HMAC_SHA1, 80);
    o->srtp_gcm = Srtp(g_gcm_key, 28, MNET_CRYPT_ALGORITHM_AES_GCM, 0, 128);
    o->srtp_key = StaticKey(g_srtp_key, 30);
    o->gcm_key = StaticKey(g_gcm_key, 28);
    o->h235_key = StaticKey(g_h235_key, 16);
    o->hmac_key = StaticKey(g_hmac_key, 20);
    o->cbc = Algo(MNET_CRYPT_ALGORITHM_AES_CBC);
    o->gcm = Algo(MNET_CRYPT_ALGORITHM_AES_GCM);
    o->sm4 = Algo(MNET_CRYPT_ALGORITHM_SM4_CM);
    o->sm3 = Algo(MNET_CRYPT_ALGORITHM_HMAC_SM3);
    if (!o->h235 || !o->srtp || !o->srtp_gcm || !o->srtp_key || !o->gcm_key || !o->h235_key || !o->hmac_key ||
        !o->cbc || !o->gcm || !o->sm4 || !o->sm3)
      abort();
    return o;
  }();
  return objects;
}

constexpr u32 kStreamSsrc = 0x5EC0FFEE;

mnet_pkt_t* NewPkt(const u8* bytes, s32 len) {
  auto* pkt = static_cast<mnet_pkt_t*>(std::calloc(1, MNET_PKT_HEAD_SIZE + static_cast<size_t>(len) + 16));
  if (!pkt) return nullptr;
  pkt->capacity = len + 16;
  pkt->pktz.data = pkt->data;
  pkt->pktz.datalen = len;
  std::memcpy(pkt->data, bytes, static_cast<size_t>(len));
  return pkt;
}

// One record stream (see the head of this file).
void RunStream(const uint8_t* data, size_t size) {
  Objects* o = Made();
  const u8 cip = (data[0] & 1) ? MNET_CRYPT_ALGORITHM_AES_CM : MNET_CRYPT_ALGORITHM_SM4_CM;
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_H235;
  cfg.rtp.cip_algo.algo_type = cip;
  mnet_sec_pkt_t* send = sec_pkt_create_instance(&cfg);
  mnet_sec_pkt_t* recv = sec_pkt_create_instance(&cfg);
  mnet_sec_algo_t* enc = Algo(cip);
  mnet_sec_algo_t* dec = Algo(cip);
  if (!send || !recv || !enc || !dec) abort();
  mnet_sec_key_t* key = o->srtp_key;  // 16-byte key and 14-byte salt
  u16 seq = 65500;
  u8 wire[64];
  s32 wire_len = 0;
  u64 now_us = 1000000;
  const u64 start_us = now_us;
  u32 forged = 0;
  size_t at = 1;
  bool first = true;
  // A forged packet moves the newest index at most 1024 numbers ahead (the
  // window): 31 of them cannot carry it half the sequence space past the
  // genuine one.
  auto checked = [&] { return forged < 31 && now_us < start_us + 1000000; };
  auto unprotect = [&](const u8* bytes, s32 len, u64 step_us) {
    mnet_pkt_t* pkt = NewPkt(bytes, len);
    if (!pkt) return;
    pkt->pktz.layer_ts = now_us += step_us;
    const s32 rc = sec_pkt_unprotect(recv, key, dec, nullptr, pkt);
    if (rc > 0 || pkt->pktz.datalen < 0 || pkt->pktz.datalen > len) abort();
    std::free(pkt);
  };
  while (first || at < size) {
    const u8 kind = first ? 0 : data[at++] & 3;
    first = false;
    if (kind == 0) {
      u8 plain[52] = {0x80, 96, static_cast<u8>(seq >> 8), static_cast<u8>(seq), 0, 0, 0, 0,
                      static_cast<u8>(kStreamSsrc >> 24), static_cast<u8>(kStreamSsrc >> 16),
                      static_cast<u8>(kStreamSsrc >> 8), static_cast<u8>(kStreamSsrc)};
      for (int i = 12; i < 52; ++i) plain[i] = static_cast<u8>(seq + i);
      ++seq;
      mnet_pkt_t* pkt = NewPkt(plain, sizeof plain);
      if (!pkt) break;
      if (sec_pkt_protect(send, key, enc, nullptr, pkt) != 0 || pkt->pktz.datalen != 52) abort();
      std::memcpy(wire, pkt->pktz.data, 52);
      wire_len = 52;
      pkt->pktz.layer_ts = now_us += 3000;
      if (sec_pkt_unprotect(recv, key, dec, nullptr, pkt) != 0) abort();
      // A genuine packet decrypts to its bytes unless forgeries could have
      // moved the count.
      if (checked() && (pkt->pktz.datalen != 52 || std::memcmp(pkt->pktz.data, plain, 52) != 0)) abort();
      std::free(pkt);
    } else if (kind == 1) {
      if (at >= size) break;
      const size_t len = data[at++];
      if (len > size - at) break;
      ++forged;
      unprotect(data + at, static_cast<s32>(len), 1000);
      at += len;
    } else if (kind == 2) {
      if (size - at < 3 || wire_len == 0) break;
      u8 copy[64];
      std::memcpy(copy, wire, static_cast<size_t>(wire_len));
      const u16 step = static_cast<u16>((data[at] << 8) | data[at + 1]);
      const u16 s = static_cast<u16>(((copy[2] << 8) | copy[3]) + step);
      copy[2] = static_cast<u8>(s >> 8);
      copy[3] = static_cast<u8>(s);
      copy[11] = static_cast<u8>(copy[11] + data[at + 2]);
      at += 3;
      ++forged;
      unprotect(copy, wire_len, 1000);
    } else {
      if (at >= size) break;
      now_us += 10000u * data[at++];
    }
  }
  sec_pkt_destroy_instance(send);
  sec_pkt_destroy_instance(recv);
  sec_algo_destroy_instance(enc);
  sec_algo_destroy_instance(dec);
}

}  // namespace mnsec_unprotect_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mnsec_unprotect_fuzz;
  if (size == 0 || size - 1 > MNET_PKT_MAX_CAPACITY) return 0;
  if (data[0] >= 0xF0) {
    RunStream(data, size);
    return 0;
  }
  Objects* o = Made();
  const s32 len = static_cast<s32>(size - 1);
  auto* pkt = static_cast<mnet_pkt_t*>(std::calloc(1, MNET_PKT_HEAD_SIZE + static_cast<size_t>(len)));
  if (!pkt) return 0;
  pkt->capacity = len;
  pkt->pktz.data = pkt->data;
  pkt->pktz.datalen = len;
  pkt->pktz.layer_ts = 1;
  std::memcpy(pkt->data, data + 1, static_cast<size_t>(len));
  s32 rc = 0;
  switch (data[0] % 7) {
    case 0: rc = sec_pkt_unprotect(o->h235, o->h235_key, o->cbc, nullptr, pkt); break;
    case 1: rc = sec_pkt_unprotect(o->srtp, o->srtp_key, nullptr, nullptr, pkt); break;
    case 2: rc = sec_pkt_unprotect_rtcp(o->srtp, o->srtp_key, nullptr, nullptr, pkt); break;
    case 3: rc = sec_pkt_unprotect(o->srtp_gcm, o->gcm_key, nullptr, nullptr, pkt); break;
    case 4: rc = sec_algo_decrypt(o->gcm, o->gcm_key, pkt); break;
    case 5: rc = sec_algo_decrypt(o->sm4, o->srtp_key, pkt); break;
    default: rc = sec_algo_decrypt(o->sm3, o->hmac_key, pkt); break;
  }
  // Unprotecting never grows a packet.
  if (pkt->pktz.datalen < 0 || pkt->pktz.datalen > len || pkt->pktz.data != pkt->data) abort();
  if (rc > 0) abort();
  std::free(pkt);
  return 0;
}
