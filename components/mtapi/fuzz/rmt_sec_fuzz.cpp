// The remote data share's hand-written security, call, video, camera and
// display handlers as a peer's message reaches them: the first byte picks
// one of their names, the rest is the bus envelope (mt.TMessage) whose
// bodies the handler reads (the account's Base64 texts, the function order's
// count and bytes, the camera's name, the port pair, ...). The observer
// reads every byte it is handed, so a payload cut short or laid out past its
// length shows under the sanitizers.

#include <cstddef>
#include <cstdint>

// The factory's constructor only: the share is reached through IMtApiIF.
#include "../mtbaseapi/source/mtapi_factory.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace {

IMtApiIF* g_rmtSecShare = nullptr;
volatile uint8_t g_rmtSecSink = 0;

const char* const kRmtSecFuzzNames[] = {
    ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf,   ev::Ev_MT_BLL_GetTelnetFtpUserInfoCfg_Rsp,
    ev::Ev_MT_BLL_SetTEnableIpwTypeCfg_Ntf,      ev::Ev_MT_BLL_GetUseTlsCertCfg_Rsp,
    ev::Ev_MT_BLL_SetLoginStrategyCfg_Ntf,       ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf,
    ev::Ev_MT_BLL_GetQtSettingCfg_Rsp,           ev::Ev_MT_BLL_SetQtStartServerResRt_Ntf,
    ev::Ev_MT_BLL_SetQtKeyUpdateModeCfg_Ntf,     ev::Ev_MT_BLL_SetUserLoginPwdTimeoutCfg_Ntf,
    ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf,        ev::Ev_MT_BLL_HD_GetFastCallListCfg_Rsp,
    ev::Ev_MT_BLL_SetShowConfNameCfg_Ntf,        ev::Ev_MT_BLL_HD_GetRfMatchStateListCfg_Rsp,
    ev::Ev_MT_BLL_SetTForceSet323StackCfg_Ntf,   ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf,
    ev::Ev_MT_BLL_AssVideoPortStatus_Rsp,        ev::Ev_MT_BLL_SetPELUCtrlOsdFuncCfg_Ntf,
    ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Rsp,    ev::Ev_MT_BLL_HD_SetVGAImageOutAdjustCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraVidStdCfg_Ntf,     ev::Ev_MT_BLL_HD_SetCameraLastPosCfgCfg_Ntf,
    ev::Ev_MT_BLL_SetShortCutKeyCfg_Ntf,         ev::Ev_MT_BLL_HD_SetSdiListCfg_Ntf,
    ev::Ev_MT_BLL_SetAiWakeupOrSleepMtCfg_Ntf,   ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf,
};
constexpr size_t kRmtSecFuzzNameCount = sizeof kRmtSecFuzzNames / sizeof kRmtSecFuzzNames[0];

uint32_t RmtSecFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_rmtSecSink = g_rmtSecSink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_rmtSecSink = g_rmtSecSink ^ b[i];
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
  g_rmtSecShare = obj;
  g_rmtSecShare->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_rmtSecShare->SetNotifyCallback(&RmtSecFuzzObserver);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_rmtSecShare == nullptr || size < 1 || size > kMtMsgMaxLen + 1) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId(kRmtSecFuzzNames[data[0] % kRmtSecFuzzNameCount]);
  (void)g_rmtSecShare->HandleMsg(&msg, 0, 0);
  return 0;
}
