// A message of the remote data share's hand-written terminal, login and
// display handlers as a peer sends it: the first byte picks one of their
// names, the rest is the bus envelope (mt.TMessage) whose bodies the handler
// reads. The observer reads every byte it is handed, so a payload cut short
// or a word written past the event buffer shows under the sanitizers.

#include <cstddef>
#include <cstdint>

// The factory's constructors (a header of the library's own sources that
// needs only the public object header).
#include "../mtbaseapi/source/mtapi_factory.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace {

IMtApiIF* g_rmtTermShare = nullptr;
volatile uint8_t g_rmtTermSink = 0;

// The names whose handlers are written by hand, and the generated rows that
// check their record's type or copy a list the peer sizes.
const char* const kRmtTermFuzzNames[] = {
    ev::Ev_MT_BLL_SetApsLoginParamCfg_Ntf,    ev::Ev_MT_BLL_GetApsLoginParamCfg_Rsp,
    ev::Ev_MT_BLL_SetEmailCfg_Ntf,            ev::Ev_MT_BLL_GetEmailCfg_Rsp,
    ev::Ev_MT_BLL_SetTerlInfoRt_Ntf,          ev::Ev_MT_BLL_GetTerlInfoRt_Rsp,
    ev::Ev_MT_BLL_SetVidImgParam_Ntf,         ev::Ev_MT_BLL_GetVidImgParam_Rsp,
    ev::Ev_MT_BLL_HD_SetResizeModeCfg_Ntf,    ev::Ev_MT_BLL_HD_GetResizeModeCfg_Rsp,
    ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, ev::Ev_MT_BLL_HD_GetMtcBannerInfoCfg_Rsp,
    ev::Ev_MT_BLL_HD_SetShortMsgCfg_Ntf,      ev::Ev_MT_BLL_HD_GetShortMsgCfg_Rsp,
};
constexpr size_t kRmtTermFuzzNameCount = sizeof kRmtTermFuzzNames / sizeof kRmtTermFuzzNames[0];

uint32_t RmtTermFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_rmtTermSink = g_rmtTermSink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_rmtTermSink = g_rmtTermSink ^ b[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The remote data share as the factory makes it; kept for the whole run.
  int appType = 1;
  IMtApiIF* obj = NewMtRmtDataShare(&appType);
  (void)obj->Init(&appType);
  void* out = nullptr;
  if (obj->QueryInterface(IID_IMtRmtDataShare, &out, 0) != 0) return 1;  // the run's reference
  g_rmtTermShare = obj;
  g_rmtTermShare->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_rmtTermShare->SetNotifyCallback(&RmtTermFuzzObserver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId(kRmtTermFuzzNames[data[0] % kRmtTermFuzzNameCount]);
  (void)g_rmtTermShare->HandleMsg(&msg, 0, 0);
  return 0;
}
