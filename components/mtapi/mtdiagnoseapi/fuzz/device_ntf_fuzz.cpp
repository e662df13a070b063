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
#include "mtapitesting/fuzz_observer.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtDeviceInfo* g_dev = nullptr;
std::vector<std::string>* g_names = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The object as the factory makes it (its Init binds the map); kept for
  // the whole run, so its kept values change across inputs.
  IMtApiIF* obj = nullptr;
  if (CreateDiagnoseObject(CLSID_CMtDeviceInfo, &obj, nullptr) != 0 || obj == nullptr) return 1;
  void* dev = nullptr;
  if (obj->QueryInterface(IID_IMtDeviceInfo, &dev, 0) != 0) return 1;
  g_dev = static_cast<IMtDeviceInfo*>(dev);
  g_dev->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_dev->SetNotifyCallback(&mtapitesting::ReadEveryByteObserver);
  g_names = new std::vector<std::string>(g_dev->GetMsgNames());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_dev->HandleMsg(&msg, 0, 0);
  const TMultiAudInputState_Api in = g_dev->GetMtmpAudioInputState();
  const TMTHDVidInPortCapList_Api caps = g_dev->GetMtmpVideoInPortCap();
  mtapitesting::g_fuzzObserverSink =
      mtapitesting::g_fuzzObserverSink ^ in.byAudioInputStateNum ^ caps.byVideoCapListCount ^ g_dev->GetIspImgSharpness();
  return 0;
}
