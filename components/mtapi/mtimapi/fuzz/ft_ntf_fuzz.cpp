// A file-transfer answer or notification as the file-transfer object's
// handlers take it from the IM service: the first byte picks one of the 15
// bound names (in name order), the rest is the bus envelope (mt.TMessage)
// whose bodies the handler reads. The observer reads every byte it is
// handed, so a payload cut short or laid out past its length shows under
// the sanitizers; the inputs run on a stack as large as the API task's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtfiletransfer.h"
#include "mtimapi.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_ft = nullptr;
std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The object as the factory makes it (its Init binds the map).
  if (CreateImObject(CLSID_CMtFileTransfer, &g_ft, nullptr) != 0) return 1;
  g_ft->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_ft->SetNotifyCallback(&mtapitesting::ReadEveryByteObserver);
  g_names = new std::vector<std::string>(g_ft->GetMsgNames());
  std::sort(g_names->begin(), g_names->end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_ft->HandleMsg(&msg, 0, 0);
  return 0;
}
