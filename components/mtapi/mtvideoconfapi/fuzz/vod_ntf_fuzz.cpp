// A video-on-demand notification as the video-on-demand object's handlers
// take it from a peer: the first byte picks one of its 27 bound names (in
// sorted order), the rest is the bus envelope (mt.TMessage) whose bodies
// the handler reads. The observer reads every byte it is handed, so a
// payload or buffer cut short or laid out past its length shows under the
// sanitizers; the play cache is kept across inputs. The inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtvcapi.h"
#include "mtvod.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_vod = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_vod = mtapitesting::MakeFuzzObject(&CreateVcObject, CLSID_CMtVod);
  if (g_vod == nullptr) return 1;
  g_names = mtapitesting::KeepBoundNames(*g_vod, /*sorted=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtapitesting::HandleFuzzInput(*g_vod, *g_names, data, size);
  return 0;
}
