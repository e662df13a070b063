// The handshake and login fields of a session slot: the key pair and nonce
// of the handshake, and the login's types, user name, nonce check and
// session key.

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "access_sdk.h"
#include "mtaccess/mtaccess.h"
#include "mtlog/mtlog.h"
#include "mtutils/keyahead.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"

namespace {

constexpr char kMdl[] = "MDL_MTACCESS";
constexpr uint32_t kEncNone = 0, kEncAes = 2, kEncSm4 = 4;
constexpr uint32_t kPubRsa = 1, kPubSm2 = 2;
constexpr uint32_t kDigSm3 = 0, kDigMd5 = 1;

// Key bytes each session cipher needs from the session key.
uint32_t CipherKeyLen(uint32_t encType) {
  switch (encType) {
    case kEncAes: return 32;
    case kEncSm4: return 16;
    default: return 0;
  }
}

}  // namespace

MTUTILS::CRsaKeyAhead& AccessHandshakeKeys() {
  static MTUTILS::CRsaKeyAhead keys;
  return keys;
}

bool CConnectSdkMng::BuildHandShakeParam(TSdkInfo* slot, mt::THandShakeParam& param) {
  if (slot == nullptr) return false;
  uint8_t pub[kSdkPriKeyMax];
  uint8_t pri[kSdkPriKeyMax];
  uint32_t pubLen = sizeof pub;
  uint32_t priLen = sizeof pri;
  int made;
  if (MtAccessIsBusiSec()) {
    slot->encType = kEncSm4;
    slot->digest = kDigSm3;
    slot->pubpritype = kPubSm2;
    made = GenSm2KeyPair(pub, &pubLen, pri, &priLen);
  } else {
    slot->encType = kEncAes;
    slot->digest = kDigMd5;
    slot->pubpritype = kPubRsa;
    // Made ahead, off this task: the session's first answer does not wait
    // for a prime search.
    made = AccessHandshakeKeys().Take(pub, &pubLen, pri, &priLen);
  }
  if (made != 1) pubLen = priLen = 0;
  param.set_enc_type(static_cast<mt::EmEncryptArithmetic>(slot->encType));
  param.set_digest_type(static_cast<mt::EmDigestType>(slot->digest));
  param.set_pubpri_type(static_cast<mt::EmPubPriType>(slot->pubpritype));

  if (mtGenRandBytes(slot->nonce, kSdkNonceLen) != 1) {
    // No nonce can be trusted: leave it zero, which no login can match
    // by chance more easily than a random one, and say so.
    MT_LOG_ERROR(kMdl, "[CConnectSdkMng::BuildHandShakeParam] random source failed");
  }
  param.set_nonce(slot->nonce, kSdkNonceLen);
  param.set_pk(pub, pubLen);

  OPENSSL_cleanse(slot->priKey, sizeof slot->priKey);
  slot->priKeyLen = 0;
  if (priLen == 0 || priLen > kSdkPriKeyMax) {
    MT_LOG_INFO(kMdl, "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!", 1u,
                static_cast<int>(kSdkPriKeyMax), 1u, static_cast<int>(priLen), __FILE_NAME__, __LINE__);
  } else {
    std::memcpy(slot->priKey, pri, priLen);
    slot->priKeyLen = static_cast<uint16_t>(priLen);
  }
  OPENSSL_cleanse(pri, sizeof pri);
  return made == 1 && slot->priKeyLen > 0;
}

bool CConnectSdkMng::SetLoginParam(TSdkInfo* slot, const mt::TMtcLoginParam& param) {
  if (slot == nullptr) return false;
  slot->emAppType = static_cast<uint32_t>(param.app_type());
  slot->emAuthType = static_cast<uint32_t>(param.auth_type());
  std::memset(slot->username, 0, sizeof slot->username);
  const std::string& user = param.user_name();
  std::memcpy(slot->username, user.data(), std::min<size_t>(user.size(), kSdkUserMax - 1));

  const std::string& nonce = param.nonce();
  if (nonce.size() != kSdkNonceLen || CRYPTO_memcmp(nonce.data(), slot->nonce, kSdkNonceLen) != 0) return false;

  const std::string& wrapped = param.enc_key();
  if (wrapped.empty()) {
    slot->encType = kEncNone;
    return true;
  }
  // The session key comes wrapped with the handshake's public key. A key
  // that does not unwrap (or is too short for the session cipher) refuses
  // the login: the session would otherwise send traffic we cannot read and
  // believe it protected.
  uint8_t plain[512];
  uint32_t plainLen = sizeof plain;
  const auto* in = reinterpret_cast<const uint8_t*>(wrapped.data());
  const auto inLen = static_cast<uint32_t>(wrapped.size());
  if (slot->priKeyLen == 0) {
    plainLen = 0;
  } else if (slot->pubpritype == kPubSm2) {
    DecSm2Code(slot->priKey, slot->priKeyLen, in, inLen, plain, &plainLen);
  } else {
    DecRsaCode(slot->priKey, slot->priKeyLen, in, inLen, plain, &plainLen);
  }
  const bool ok = plainLen > 0 && plainLen <= kSdkKeyMax && plainLen >= CipherKeyLen(slot->encType) &&
                  CipherKeyLen(slot->encType) > 0;
  OPENSSL_cleanse(slot->encKey, sizeof slot->encKey);
  slot->enKeyLen = 0;
  if (ok) {
    std::memcpy(slot->encKey, plain, plainLen);
    slot->enKeyLen = plainLen;
  } else {
    MT_LOG_WARN(kMdl, "[CConnectSdkMng::SetLoginParam] session key does not unwrap (len %u), login refused",
                plainLen);
  }
  OPENSSL_cleanse(plain, sizeof plain);
  return ok;
}
