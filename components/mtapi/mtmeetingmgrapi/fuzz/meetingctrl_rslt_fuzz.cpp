// A result or notification as the meeting-control object's handlers take it
// from the terminal service: the first byte picks one of the 144 bound
// names (in ascending order), the rest is the bus envelope (mt.TMessage)
// whose bodies the handler reads. The observer reads every byte it is
// handed, so a payload cut short or laid out past its length shows under
// the sanitizers; the inputs run on a stack as large as the API task's.
// The seeds are made by corpus/make_corpus.py.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtmeetingctrl.h"
#include "mtmgapi.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_ctrl = nullptr;
std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The control object as the package's factory makes it (its Init binds
  // the map).
  if (CreateMgObject(CLSID_CMtMeetingCtrl, &g_ctrl, nullptr) != 0) return 1;
  g_ctrl->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_ctrl->SetNotifyCallback(&mtapitesting::ReadEveryByteObserver);
  g_names = new std::vector<std::string>(g_ctrl->GetMsgNames());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_ctrl->HandleMsg(&msg, 0, 0);
  return 0;
}
