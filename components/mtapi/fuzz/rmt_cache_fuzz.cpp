// A notification or response as the remote data share's handlers take it
// from the terminal: the input is the bound name as text ending in a zero
// byte, then the bus envelope (mt.TMessage) whose bodies the handler reads.
// A name the share does not bind is left alone. The observer reads every
// byte it is handed and calls a getter from inside the post, so a payload
// laid out past its item, a text left without its zero or a lock held across
// the post shows under the sanitizers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mtapi_factory.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtapi5.0" application
// runs the handlers.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

CMtRmtDataShare* g_rmtShare = nullptr;
std::vector<std::string>* g_rmtNames = nullptr;
volatile uint8_t g_rmtSink = 0;

uint32_t RmtCacheFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  mtapitesting::ReadEveryByteObserver(0, p1, p2, len1, len2, 0);
  // The lock is free during the post.
  const TMtNMAAddr_Api nms = g_rmtShare->GetNMSCfg();
  for (char c : nms.achDomain) g_rmtSink = g_rmtSink ^ uint8_t(c);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The remote data share as the factory makes it; kept for the whole run.
  int appType = 1;
  IMtApiIF* obj = NewMtRmtDataShare(&appType);
  (void)obj->Init(&appType);
  void* out = nullptr;
  if (obj->QueryInterface(IID_IMtRmtDataShare, &out, 0) != 0) return 1;
  g_rmtShare = static_cast<CMtRmtDataShare*>(static_cast<IMtRmtDataShare*>(out));
  g_rmtShare->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_rmtShare->SetNotifyCallback(&RmtCacheFuzzObserver);
  g_rmtNames = new std::vector<std::string>(g_rmtShare->GetMsgNames());
  std::sort(g_rmtNames->begin(), g_rmtNames->end());  // looked up by binary search
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  if (end == nullptr) return 0;
  const std::string name(reinterpret_cast<const char*>(data), size_t(end - data));
  if (!std::binary_search(g_rmtNames->begin(), g_rmtNames->end(), name)) return 0;
  const uint8_t* envelope = end + 1;
  const size_t envelopeLen = size - size_t(envelope - data);
  if (envelopeLen > kMtMsgMaxLen) return 0;
  CMtMsg msg;
  (void)msg.Decode(envelope, uint16_t(envelopeLen));  // whatever was read is handled
  msg.SetMsgId(name);
  (void)g_rmtShare->HandleMsg(&msg, 0, 0);
  return 0;
}
