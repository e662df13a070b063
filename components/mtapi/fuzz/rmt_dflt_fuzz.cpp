// The remote data share's default-configuration response, function icons,
// common-enable setting and list and DCS server state as a peer sends them:
// the first byte picks one of these names, the rest is the bus envelope
// (mt.TMessage) whose bodies the handler reads (the item number and its
// default for the default-configuration response). The observer reads every
// byte it is handed, so a payload shorter than its length shows under the
// sanitizers. Only the library's public headers are reached: the object
// comes from the factory function declared below.

#include <cstddef>
#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

// The factory of the remote data share (mtbaseapi/source/mtapi_factory.h).
IMtApiIF* NewMtRmtDataShare(void* context);

namespace {

IMtApiIF* g_rmtDfltShare = nullptr;
volatile uint8_t g_rmtDfltSink = 0;

const char* const kRmtDfltFuzzNames[] = {
    ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp,   ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf,
    ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp,  ev::Ev_MT_BLL_SetCommEnableCfg_Ntf,
    ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp,
    ev::Ev_MT_BLL_GetMtFeatureInfo_Rsp,
};
constexpr size_t kRmtDfltFuzzNameCount = sizeof kRmtDfltFuzzNames / sizeof kRmtDfltFuzzNames[0];

uint32_t RmtDfltFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_rmtDfltSink = g_rmtDfltSink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_rmtDfltSink = g_rmtDfltSink ^ b[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The remote data share as the factory makes it; kept for the whole run.
  int appType = 1;
  IMtApiIF* obj = NewMtRmtDataShare(&appType);
  if (obj == nullptr) return 1;
  (void)obj->Init(&appType);
  void* out = nullptr;
  if (obj->QueryInterface(IID_IMtRmtDataShare, &out, 0) != 0) return 1;
  g_rmtDfltShare = obj;
  g_rmtDfltShare->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_rmtDfltShare->SetNotifyCallback(&RmtDfltFuzzObserver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_rmtDfltShare == nullptr) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId(kRmtDfltFuzzNames[data[0] % kRmtDfltFuzzNameCount]);
  (void)g_rmtDfltShare->HandleMsg(&msg, 0, 0);
  return 0;
}
