// A multipoint-control notification as the multipoint-control object's
// handlers take it from a peer: the first byte picks one of the 3 bound names
// (sorted), the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads.
// The observer reads every byte it is handed, so a payload cut short or
// laid out past its length shows under the sanitizers; the inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtmc.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_obj = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_obj = mtapitesting::MakeFuzzObject(&CreateVcObject, CLSID_CMtMC);
  if (g_obj == nullptr) return 1;
  g_names = mtapitesting::KeepBoundNames(*g_obj, /*sorted=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtapitesting::HandleFuzzInput(*g_obj, *g_names, data, size);
  return 0;
}
