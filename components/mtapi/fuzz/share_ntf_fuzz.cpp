// A configuration notification as the data share's handlers take it from a
// peer: the first byte picks one of the bound names, the rest is the bus
// envelope (mt.TMessage) whose bodies the handler reads. The observer reads
// every byte it is handed, so a payload cut short or laid out past its
// length shows under the sanitizers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imtdatashare.h"
#include "mtapi_factory.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtapi5.0" application
// runs the handlers.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtDataShare* g_share = nullptr;
std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The local data share as the factory makes it (its Init binds the base
  // handlers); kept for the whole run.
  int appType = 0;
  IMtApiIF* obj = NewMtLocDataShare(&appType);
  (void)obj->Init(&appType);
  void* out = nullptr;
  if (obj->QueryInterface(IID_IMtDataShare, &out, 0) != 0) return 1;
  g_share = static_cast<IMtDataShare*>(out);
  g_share->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_share->SetNotifyCallback(&mtapitesting::ReadEveryByteObserver);
  g_names = new std::vector<std::string>(g_share->GetMsgNames());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_share->HandleMsg(&msg, 0, 0);
  return 0;
}
