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
#include "mtapitesting/fuzz_frame.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtapi5.0" application
// runs the handlers.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtDataShare* g_share = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The local data share as the factory makes it (its Init binds the base
  // handlers); kept for the whole run.
  int appType = 0;
  IMtApiIF* obj = NewMtLocDataShare(&appType);
  (void)obj->Init(&appType);
  g_share = mtapitesting::QueryFuzzInterface<IMtDataShare>(*obj, IID_IMtDataShare);
  if (g_share == nullptr) return 1;
  mtapitesting::AttachFuzzObserver(*g_share);
  g_names = mtapitesting::KeepBoundNames(*g_share);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtapitesting::HandleFuzzInput(*g_share, *g_names, data, size);
  return 0;
}
