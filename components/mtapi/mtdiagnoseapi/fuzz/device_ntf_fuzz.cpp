// A device answer or notification as the device information object's
// handlers take it from the terminal: the first byte picks one of the 108
// bound names, the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads. The observer reads every byte it is handed, so a payload
// cut short or laid out past its length shows under the sanitizers; the
// inputs run on a stack as large as the API task's. The getters are read
// after each input, so the kept values are exercised too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtdeviceinfo.h"
#include "mtapitesting/fuzz_frame.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtDeviceInfo* g_dev = nullptr;
const std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  IMtApiIF* obj = mtapitesting::MakeFuzzObject(&CreateDiagnoseObject, CLSID_CMtDeviceInfo);
  if (obj == nullptr) return 1;
  g_dev = mtapitesting::QueryFuzzInterface<IMtDeviceInfo>(*obj, IID_IMtDeviceInfo);
  if (g_dev == nullptr) return 1;
  g_names = mtapitesting::KeepBoundNames(*g_dev);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  mtapitesting::HandleFuzzInput(*g_dev, *g_names, data, size);
  const TMultiAudInputState_Api in = g_dev->GetMtmpAudioInputState();
  const TMTHDVidInPortCapList_Api caps = g_dev->GetMtmpVideoInPortCap();
  mtapitesting::g_fuzzObserverSink =
      mtapitesting::g_fuzzObserverSink ^ in.byAudioInputStateNum ^ caps.byVideoCapListCount ^ g_dev->GetIspImgSharpness();
  return 0;
}
