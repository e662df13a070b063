// An API session's message content as the access gateway decodes it: from a
// slot with or without a session key (AES-256-CBC or SM4), then the
// envelope; a login's fields then go through the slot's login check (nonce,
// session key unwrapped with the handshake's RSA key).
//
// The first input byte:
//   bits 0-1  0 and 1 slot without key (the content is the envelope); 2 AES
//             key; 3 SM4 key
//   bit 2     with a key: the rest is enciphered with it first (so the
//             envelope parse behind the cipher is reached); else the rest is
//             taken as the ciphertext
// The rest is the content.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "access_handler.h"
#include "access_sdk.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "access" application
// decodes the content.
MT_FUZZ_TASK_STACK(MtAppRow(kMtAccessApp).stackSize);

namespace {

constexpr uint32_t kEncAes = 2, kEncSm4 = 4;

TSdkInfo g_plain;
TSdkInfo g_aes;
TSdkInfo g_sm4;
TSdkInfo g_login;  // after a handshake: fixed nonce, RSA key pair

void KeyedSlot(TSdkInfo* slot, uint32_t encType, uint32_t keyLen) {
  slot->used = 1;
  slot->bLogin = 1;
  slot->encType = encType;
  for (uint32_t i = 0; i < keyLen; ++i) slot->encKey[i] = static_cast<uint8_t>(0x30 + i);
  slot->enKeyLen = keyLen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_plain.used = 1;
  KeyedSlot(&g_aes, kEncAes, 32);
  KeyedSlot(&g_sm4, kEncSm4, 16);
  g_login.used = 1;
  g_login.encType = kEncAes;
  g_login.pubpritype = 1;
  std::memset(g_login.nonce, 0x5a, kSdkNonceLen);
  uint8_t pub[kSdkPriKeyMax];
  uint32_t pubLen = sizeof pub;
  uint32_t priLen = kSdkPriKeyMax;
  if (GenRsaKeyPair(pub, &pubLen, g_login.priKey, &priLen) == 1) g_login.priKeyLen = static_cast<uint16_t>(priLen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMtMsgMaxLen + 1) return 0;
  const uint8_t mode = data[0];
  const uint8_t* content = data + 1;
  uint32_t length = static_cast<uint32_t>(size - 1);
  const TSdkInfo* slots[4] = {&g_plain, &g_plain, &g_aes, &g_sm4};
  const TSdkInfo* slot = slots[mode & 3];
  std::vector<uint8_t> sealed;
  if ((mode & 3) >= 2 && (mode & 4) != 0) {
    sealed.resize(length + 32);
    uint32_t sealedLen = static_cast<uint32_t>(sealed.size());
    if (!CConnectSdkMng::EncryptMsg(slot, content, length, sealed.data(), sealedLen)) return 0;
    if (sealedLen > kMtMsgMaxLen) return 0;  // no platform message carries it
    content = sealed.data();
    length = sealedLen;
  }
  CMtMsg decoded;
  if (!AccessDecodeSessionMsg(slot, content, length, decoded)) return 0;
  if (const auto* login = decoded.GetBody<mt::TMtcLoginParam>(0)) {
    TSdkInfo slotCopy = g_login;
    (void)CConnectSdkMng::GetInstance()->SetLoginParam(&slotCopy, *login);
  }
  return 0;
}
