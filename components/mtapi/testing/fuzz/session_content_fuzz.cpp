// An API session's message content as the API application reads it (event
// 29305 from the gateway): deciphered with the session's key when it has
// one (AES-256-CBC or SM4), then the envelope, then the base function set's
// handlers with whatever bodies it carries (handshake answer, login answers,
// kick, version answer, node loss by name), and after them the handlers of
// its feature objects (server login, service control, agent, common,
// network, entity, user), which the set hands every message on to.
//
// The first input byte:
//   bits 0-1  0 and 1 a session without key; 2 AES key; 3 SM4 key
//   bit 2     with a key: the rest is enciphered with it first (so the
//             envelope and the handlers behind the cipher are reached); else
//             the rest is taken as the ciphertext
// The rest is the content.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mtapi_app.h"
#include "mtapi_factory.h"
#include "mtbasefset.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtapi5.0" application
// reads the content.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

constexpr uint32_t kFuzzSession = 1;
uint8_t g_key[32];
CMtBaseFSet* g_sets[3] = {};  // none, AES, SM4

uint32_t Observe(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) { return 0; }

CMtBaseFSet* MakeSet(int appType) {
  auto* set = static_cast<CMtBaseFSet*>(NewMtBaseFSet(&appType));
  set->Init(&appType);
  set->AddRef();
  TMtCreateSessionParam_Api p{};
  p.emAppType = 9;
  p.emMode = 1;
  std::memcpy(p.achPassword, "fuzz-pwd", 8);
  set->SetLoginParam(p);
  set->SetNotifyCallback(&Observe);
  return set;
}

// Every input starts from the same session state.
void Reset(CMtBaseFSet* set, uint32_t keyType) {
  const uint16_t keyLen = keyType == 0 ? 0 : 32;
  set->SetSessionInfo(0, kMtApiInsBase + kFuzzSession, 0, kMtApiAccessIID, keyType == 0 ? nullptr : g_key, &keyLen,
                      keyType);
  set->SetLoginState(0);
  set->SetDstIID(kMtApiAccessIID);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (uint32_t i = 0; i < sizeof g_key; ++i) g_key[i] = uint8_t(0x30 + i);
  g_sets[0] = MakeSet(0);
  g_sets[1] = MakeSet(1);
  g_sets[2] = MakeSet(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMtMsgMaxLen + 1) return 0;
  const uint8_t mode = data[0];
  const uint32_t which = (mode & 3) < 2 ? 0 : (mode & 3) - 1;
  const uint32_t keyType = which == 0 ? 0 : which == 1 ? 2 : 4;
  CMtBaseFSet* set = g_sets[which];
  Reset(set, keyType);
  std::vector<uint8_t> content(data + 1, data + size);
  if (keyType != 0 && (mode & 4) != 0) {
    std::vector<uint8_t> sealed(content.size() + 32);
    uint32_t sealedLen = uint32_t(sealed.size());
    const int ok =
        keyType == 2
            ? mtAesCbcCode(g_key, content.data(), uint32_t(content.size()), sealed.data(), &sealedLen, 1)
            : encrypt::mtGenSM4Code(g_key, content.data(), uint32_t(content.size()), sealed.data(), &sealedLen, 1);
    if (ok != 1 || sealedLen > kMtMsgMaxLen) return 0;
    sealed.resize(sealedLen);
    content.swap(sealed);
  }
  CMtMsg decoded;
  if (MtApiDecodeSessionContent(*set, content.data(), uint16_t(content.size()), decoded)) {
    (void)set->HandleMsg(&decoded, 0x6A0001, 0);
  }
  return 0;
}
