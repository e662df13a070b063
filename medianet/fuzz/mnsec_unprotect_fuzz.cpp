// The receive side of media security fed any bytes: H.235 unprotect (AES-CBC),
// SRTP unprotect of RTP and RTCP (AES-CM-128 with HMAC-SHA1-80, and AES-GCM),
// and the AES-GCM, SM4-CM and HMAC-SM3 records' decrypt, as the receive
// task runs them on a received datagram.
//
// Input: byte 0 picks the path (modulo 7), the rest is the datagram. Each
// datagram lies in a packet whose buffer ends right after it, so that a read
// past its end is seen.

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

}  // namespace mnsec_unprotect_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mnsec_unprotect_fuzz;
  if (size == 0 || size - 1 > MNET_PKT_MAX_CAPACITY) return 0;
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
