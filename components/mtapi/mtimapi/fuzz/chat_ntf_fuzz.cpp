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
#include "mtapitesting/fuzz_frame.h"
#include "mtchat.h"
#include "mtchat_rows.h"
#include "mtimapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);
static_assert(mtchat::kApiTaskStack == 409600);

namespace {

IMtApiIF* g_chat = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_chat = mtapitesting::MakeFuzzObject(&CreateImObject, CLSID_CMtChat, 0x6A0001);
  return g_chat == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = mtchat::Rows();
  CMtMsg msg;
  if (g_chat == nullptr || !mtapitesting::DecodeFuzzInput(data, size, msg)) return 0;
  msg.SetMsgId(rows[data[0] % rows.size()].name);
  (void)g_chat->HandleMsg(&msg, 0, 0);
  return 0;
}
