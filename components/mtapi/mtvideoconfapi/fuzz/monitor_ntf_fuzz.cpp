// A media notification as the monitor object's handlers take it from the
// terminal service: the first byte picks one of the object's bound names
// (sorted), the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads. The observer reads every byte it is handed, so a payload
// cut short or laid out past its length shows under the sanitizers; the
// object is kept for the whole run, so the stream-parameter list fills up to
// its cap across inputs; the inputs run on a stack as large as the API
// task's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtmonitor.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_monitor = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_monitor = mtapitesting::MakeFuzzObject(&CreateVcObject, CLSID_CMtMonitor);
  if (g_monitor == nullptr) return 1;
  g_names = mtapitesting::KeepBoundNames(*g_monitor, /*sorted=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtapitesting::HandleFuzzInput(*g_monitor, *g_names, data, size);
  return 0;
}
