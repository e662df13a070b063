// A result, notification or whiteboard operation as the data-conference
// control object's handlers take it from the terminal service: the first
// byte picks one of the 50 bound names (in ascending order), the rest is the
// bus envelope (mt.TMessage) whose bodies the handler reads. The observer
// reads every byte it is handed, so a payload cut short or laid out past its
// length shows under the sanitizers; the inputs run on a stack as large as
// the API task's. The seeds are made by corpus/make_corpus.py.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtdcsapi.h"
#include "mtdcsctrl.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_ctrl = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The control object as the package's factory makes it.
  g_ctrl = mtapitesting::MakeFuzzObject(&CreateDcsObject, CLSID_CMtDcsCtrl);
  if (g_ctrl == nullptr) return 1;
  g_names = mtapitesting::KeepBoundNames(*g_ctrl);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtapitesting::HandleFuzzInput(*g_ctrl, *g_names, data, size);
  return 0;
}
