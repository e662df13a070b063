#include "login_client_fixture.h"

#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"

namespace logintest {

std::string Md5Hex(const std::string& text) {
  char hex[33] = {};
  mtMd5HexStr(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), hex);
  return std::string(hex, 32);
}

std::string ClientDigest(uint32_t digestType, const std::string& pwd, const std::string& nonce,
                         const std::string& cnonce) {
  std::string h1;
  if (digestType == 1) {
    h1 = Md5Hex(pwd);
  } else {
    uint8_t d[64];
    uint32_t n = sizeof d;
    encrypt::mtGenSM3Code(reinterpret_cast<const uint8_t*>(pwd.data()), static_cast<uint32_t>(pwd.size()), d, &n);
    h1.assign(reinterpret_cast<const char*>(d), n);
  }
  uint8_t out[64];
  uint32_t outLen = sizeof out;
  MTUTILS::CalcDigPwd(static_cast<int>(digestType), h1.data(), static_cast<uint32_t>(h1.size()), nonce.data(),
                      static_cast<uint32_t>(nonce.size()), cnonce.data(), static_cast<uint32_t>(cnonce.size()), out,
                      &outLen);
  return std::string(reinterpret_cast<const char*>(out), outLen);
}

std::string WrapKey(const mt::THandShakeParam& hs, const std::string& key) {
  uint8_t out[1024];
  uint32_t outLen = sizeof out;
  const auto* pk = reinterpret_cast<const uint8_t*>(hs.pk().data());
  const auto* in = reinterpret_cast<const uint8_t*>(key.data());
  if (hs.pubpri_type() == 1) {
    EncRsaCode(pk, static_cast<uint32_t>(hs.pk().size()), in, static_cast<uint32_t>(key.size()), out, &outLen);
  } else {
    EncSm2Code(pk, static_cast<uint32_t>(hs.pk().size()), in, static_cast<uint32_t>(key.size()), out, &outLen);
  }
  return std::string(reinterpret_cast<const char*>(out), outLen);
}

mt::TMtcLoginParam MakeLogin(const mt::THandShakeParam& hs, uint32_t appType, uint32_t authType,
                             const std::string& user, const std::string& pwd, const std::string& key) {
  mt::TMtcLoginParam p;
  p.set_app_type(static_cast<mt::EmClientAppType>(appType));
  p.set_auth_type(static_cast<mt::EmAuthType>(authType));
  p.set_user_name(user);
  p.set_nonce(hs.nonce());
  uint8_t cnonce[16];
  mtGenRandBytes(cnonce, sizeof cnonce);
  p.set_cnonce(cnonce, sizeof cnonce);
  p.set_digest_pwd(ClientDigest(hs.digest_type(), pwd, hs.nonce(), p.cnonce()));
  if (!key.empty()) p.set_enc_key(WrapKey(hs, key));
  return p;
}

}  // namespace logintest
