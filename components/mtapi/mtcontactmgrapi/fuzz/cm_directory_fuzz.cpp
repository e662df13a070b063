// An answer or notification of the REST service as the organization and
// other-contact objects' handlers take it: the first byte picks one of the
// 58 names the two objects bind (in ascending byte order), the rest is the
// bus envelope (mt.TMessage) whose bodies the handler reads. Both objects
// are handed the message (one of them binds the name). The observer reads
// every byte it is handed, so a payload cut short or laid out past its
// length shows under the sanitizers; the inputs run on a stack as large as
// the API task's. The seeds are made by corpus/make_directory_corpus.py.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtcmapi.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_org = nullptr;
IMtApiIF* g_other = nullptr;
std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_org = mtapitesting::MakeFuzzObject(&CreateCmObject, CLSID_CMtOrganization);
  g_other = mtapitesting::MakeFuzzObject(&CreateCmObject, CLSID_CMtOtherContact);
  if (g_org == nullptr || g_other == nullptr) return 1;
  g_names = new std::vector<std::string>(g_org->GetMsgNames());
  for (const std::string& n : g_other->GetMsgNames()) g_names->push_back(n);
  std::sort(g_names->begin(), g_names->end());
  g_names->erase(std::unique(g_names->begin(), g_names->end()), g_names->end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_names->empty()) return 0;
  CMtMsg msg;
  if (!mtapitesting::DecodeFuzzInput(data, size, msg)) return 0;
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_org->HandleMsg(&msg, 0, 0);
  (void)g_other->HandleMsg(&msg, 0, 0);
  return 0;
}
