// Module 5: the media-processing bridge (stand-in): mute and quiet.

#include "modules/mtservicemphandler.h"

#include "conf/mtcall.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structbase.pb.h"

namespace {

// What a switch of the microphone or the speaker posts and stores.
struct TMtMpSwitchRow {
  const char* what;      // for the log lines
  const char* codecCmd;  // to the media side
  const char* bllNtf;    // to the desktop side
  const char* key;       // run-time key
};
constexpr TMtMpSwitchRow kMtMpMute = {"mute", ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_BLL_CodecMute_Ntf, "emMt_Rt_IsMute"};
constexpr TMtMpSwitchRow kMtMpQuiet = {"quiet", ev::Ev_MT_CodecQuiet_Cmd, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                                       "emMt_Rt_IsQuite"};

uint32_t MtMpApplySwitch(const TMtMpSwitchRow& row, const CMtMsg* msg) {
  const mt::TBOOL32* flag = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (flag == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceMpHandler] %s: no TBOOL32 body, dropped\n", row.what);
    return 1;
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMpHandler] %s=%d", row.what, flag->value() ? 1 : 0);
  for (const char* name : {row.codecCmd, row.bllNtf}) {
    CMtMsg out;
    out.SetMsgId(name);
    out.AddBody(*flag);
    (void)PostMsgToDispatch(out, emRouteNotify, 0);  // a failure is logged
  }
  if (mtDscSetData(row.key, flag) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceMpHandler] set %s failed\n", row.key);
  }
  CMtCall::SendStatusToPeerIfInCall();
  return 1;
}

}  // namespace

uint32_t CMtServiceMpHandler::OnMuteCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return MtMpApplySwitch(kMtMpMute, msg);
}

uint32_t CMtServiceMpHandler::OnQuietCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return MtMpApplySwitch(kMtMpQuiet, msg);
}
