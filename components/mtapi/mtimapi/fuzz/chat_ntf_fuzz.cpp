// A chat message as the chat object's handlers take it from the IM service:
// the first byte picks one of the 115 registered names (in the map's
// order), the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads. The observer reads every byte it is handed, so a datum cut
// short or laid out past its length shows under the sanitizers; the inputs
// run on a stack as large as the API task's (the member list of 5044 alone
// is 111,444 bytes).

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtchat.h"
#include "mtchat_rows.h"
#include "mtimapi.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);
static_assert(mtchat::kApiTaskStack == 409600);

namespace {

IMtApiIF* g_chat = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The chat object as the factory makes it (its Init binds the map).
  if (CreateImObject(CLSID_CMtChat, &g_chat, nullptr) != 0) return 1;
  g_chat->SetSessionInfo(0, 0x6E0001, 0, 0x6A0001, nullptr, nullptr, 0);
  g_chat->SetNotifyCallback(&mtapitesting::ReadEveryByteObserver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = mtchat::Rows();
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_chat == nullptr) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId(rows[data[0] % rows.size()].name);
  (void)g_chat->HandleMsg(&msg, 0, 0);
  return 0;
}
