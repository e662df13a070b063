// A message of the remote data share's hand-written video, port and network
// handlers as a peer sends it: the first byte picks one of their names, the
// rest is the bus envelope (mt.TMessage) whose bodies the handler reads. The
// observer reads every byte it is handed, so a payload cut short or a list
// loop past its array shows under the sanitizers.

#include <cstddef>
#include <cstdint>

// The factory's constructors (a header of the library's own sources that
// needs only the public object header).
#include "../mtbaseapi/source/mtapi_factory.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace {

IMtApiIF* g_rmtPortShare = nullptr;
volatile uint8_t g_rmtPortSink = 0;

// The names whose handlers are written by hand, and the agent information's
// partial copy (the other generated rows are the cache fuzz target's).
const char* const kRmtPortFuzzNames[] = {
    ev::Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf,     ev::Ev_MT_BLL_HD_GetVideoMatrixSchemeCfg_Rsp,
    ev::Ev_MT_BLL_HD_SetSerialListCfg_Ntf,            ev::Ev_MT_BLL_HD_GetSerialListCfg_Rsp,
    ev::Ev_MT_BLL_HD_SetVideoOutTagCfg_Ntf,           ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp,
    ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Ntf, ev::Ev_MT_BLL_HD_GetSDIOneInOneOutOrTwoInCfg_Rsp,
    ev::Ev_MT_BLL_GetIsSipRigistedRt_Rsp,             ev::Ev_MT_BLL_GetIsGkRigistedRt_Rsp,
    ev::Ev_MT_BLL_GetIsDcsRigistedRt_Rsp,             ev::Ev_MT_BLL_GetIMHandleRt_Rsp,
    ev::Ev_MT_BLL_SetSipConnectionCfg_Ntf,            ev::Ev_MT_BLL_GetSipConnectionCfg_Rsp,
    ev::Ev_MT_BLL_RtSetAgentInfo_Ntf,                 ev::Ev_MT_BLL_HD_GetIsSupportWirelessRt_Rsp,
    ev::Ev_MT_BLL_HD_GetNetCapExportingRt_Rsp,
};
constexpr size_t kRmtPortFuzzNameCount = sizeof kRmtPortFuzzNames / sizeof kRmtPortFuzzNames[0];

uint32_t RmtPortFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_rmtPortSink = g_rmtPortSink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_rmtPortSink = g_rmtPortSink ^ b[i];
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
  g_rmtPortShare = obj;
  g_rmtPortShare->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_rmtPortShare->SetNotifyCallback(&RmtPortFuzzObserver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId(kRmtPortFuzzNames[data[0] % kRmtPortFuzzNameCount]);
  (void)g_rmtPortShare->HandleMsg(&msg, 0, 0);
  return 0;
}
