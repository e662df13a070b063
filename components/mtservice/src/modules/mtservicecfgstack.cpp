// Module 0 and the call-protocol stack: the stack form and its calling port,
// the stack restart, and the changes that bear on the call protocol.
//
// The stack restart never waits on the service's task: the "off" leaves at
// once and kTimerStackOn posts the "on" kStackRestartMs later (a restart
// asked for meanwhile posts "off" again and starts the wait anew, so one
// "on" ends it). Disabling the call server restarts the stack the same way
// once kTimerCsuReboot has run.

#include "modules/mtservicecfghandler.h"

#include <string>

#include "conf/mtreg.h"
#include "config/mtcfgpending.h"
#include "config/mtcfgtables.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtserviceabstracthandler.h"
#include "mtservicelog.h"
#include "enum.pb.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

// The calling port of the standard stack and the range of the others.
constexpr uint16_t kCfgStackStandardPort = 1720;
constexpr uint16_t kCfgStackRangeLow = 1760;
constexpr uint16_t kCfgStackRangeHigh = 60000;
// The port pool's key for the non-standard calling port.
constexpr char kCfgStackPoolKey[] = "PORTS_H323NonStandCallingPort";
// The secure profile's SIP transport (emMt_Cfg_SipConnection): GM TLS.
constexpr uint32_t kCfgStackSecureTransport = mt::emSipGMTlsConnect;
constexpr char kCfgStackSecureHandler[] = "OnSetEnableSecureCfgCmd";

constexpr TMtCfgSetRow kCfgStackForceRow =
    Typed(ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd, "OnForceSetH323StackCfgCmd", "emMt_Cfg_TForceSet323Stack",
          "mt.TMtForceSetH323Stack", ev::Ev_MT_SetTForceSet323StackCfg_Cmd)
        .Log(EmCfgSetLog::kRecord, "tCfg=");
constexpr TMtCfgSetRow kCfgStackPxyRow = Untyped(ev::Ev_MT_BLL_SetH323PxyCfg_Cmd, "OnSetH323PxyCfg_Cmd",
                                                 "emMt_Cfg_H323Pxy", "mt.TMtH323PxyCfg", ev::Ev_MT_SetH323PxyCfg_Cmd);
constexpr TMtCfgSetRow kCfgStackLoginRow =
    Untyped(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, "OnSetLoginPlatformSrvCfgCmd", "emMt_Cfg_LoginPlatformSrv",
            "mt.TBOOL32", ev::Ev_MT_SetLoginPlatformSrvCfg_Cmd)
        .Log(EmCfgSetLog::kValue, "bUse");
// The handler logs the two protocols itself, before it compares them.
constexpr TMtCfgSetRow kCfgStackProtocolRow =
    Untyped(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, "OnSetCallProtocolCfgCmd", "emMt_Cfg_CallProtocol",
            "mt.TMTCallerProtocol", ev::Ev_MT_SetCallProtocolCfg_Cmd)
        .Log(EmCfgSetLog::kNone, "");

// True while a call exists (emMt_Rt_CallInfo not idle; unreadable: none).
bool CfgStackInCall(int* state = nullptr) {
  mt::TMtCallLinkSate link;
  (void)mtDscGetData("emMt_Rt_CallInfo", &link);  // unreadable: cleared, idle
  if (state != nullptr) *state = static_cast<int>(link.call_state());
  return link.call_state() != mt::emCallIdle;
}

// The protocol side's stack command (H.323; on or off).
CMtMsg CfgStackOnOffMsg(bool on) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_StackOnOff_Cmd);
  mt::TU32 protocol;
  protocol.set_value(mt::em323);
  mt::TBOOL32 state;
  state.set_value(on);
  msg.AddBody(protocol);
  msg.AddBody(state);
  msg.SetUserData(kMtpaUserId);
  return msg;
}

// The calling port of the non-standard stack: a random one of the range when
// the user's own ports are in force, else the port pool's; the range too
// when the pool gives nothing, so that the stack never gets port 0.
uint16_t CfgStackNonStandardPort() {
  mt::TMTPortCfg portCfg;
  (void)mtDscGetData("emMt_Cfg_Port", &portCfg);
  if (portCfg.is_used()) return MtGetH323CallingPortFromRange(kCfgStackRangeLow, kCfgStackRangeHigh);
  mt::port::TPort ports;
  const bool got = RPC_GetPort(kCfgStackPoolKey, &ports, 1);
  const auto pooled = static_cast<uint16_t>(ports.tcp_start() & 0xFFFFu);
  if (got && pooled != 0) return pooled;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack] no port from the pool, one of %u..%u taken\n",
              kCfgStackRangeLow, kCfgStackRangeHigh);
  return MtGetH323CallingPortFromRange(kCfgStackRangeLow, kCfgStackRangeHigh);
}

}  // namespace

// ---------------------------------------------------------------- stack form and restart

void CMtServiceCfgHandler::Set323Stack(uint32_t bStandard) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack]....A");
  const bool wantStandard = bStandard != 0;
  const bool oldStandard = ReadFlag("emMt_Rt_IsH323StackStand");
  const bool login = ReadFlag("emMt_Cfg_LoginPlatformSrv");
  mt::TMtH323PxyCfg pxy;
  (void)mtDscGetData("emMt_Cfg_H323Pxy", &pxy);

  if (oldStandard == wantStandard) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack]tOldStand=%d, tbStand=%d\n", oldStandard ? 1 : 0,
                wantStandard ? 1 : 0);
    return;
  }
  if (pxy.is_enable()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack]tPxyCfg.is_enable() == true\n");
    return;
  }
  if (!wantStandard && !login) {
    MT_LOG_INFO(kMdlMtService,
                "[CMtServiceCfgHandler::Set323Stack] tbParam.value() == false  tbStand.value() == false \n");
    return;
  }

  mt::TBOOL32 stand;
  stand.set_value(wantStandard);
  if (!StoreRecord("Set323Stack", "emMt_Rt_IsH323StackStand", stand)) return;
  mt::TU16 port;
  port.set_value(wantStandard ? kCfgStackStandardPort : CfgStackNonStandardPort());
  if (!StoreRecord("Set323Stack", "emMt_Rt_H323CallingPort", port)) return;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Set323Stack]....B");
  RebootStackinApp();
}

void CMtServiceCfgHandler::RebootStackinApp() {
  int state = 0;
  const bool inCall = CfgStackInCall(&state);
  mtPrintfLn("[CMtServiceCfgHandler::RebootStackinApp]callstate=%d", state);
  // During a call the stack keeps running: the form and port now stored
  // take effect at its next start.
  if (inCall) return;
  CMtMsg off = CfgStackOnOffMsg(false);
  (void)PostMsgToDispatch(off, emRouteNotify, 0);  // a failure is logged
  StopServiceTimer(kTimerStackOn);
  m_ptPending->stackOnDue = true;
  // Without the timer the stack would stay off: on at once.
  if (!StartServiceTimer(kTimerStackOn, kStackRestartMs)) (void)OnStackOnTimer(nullptr);
}

int CMtServiceCfgHandler::OnStackOnTimer(CMessage* /*msg*/) {
  m_ptPending->stackOnDue = false;
  CMtMsg on = CfgStackOnOffMsg(true);
  (void)PostMsgToDispatch(on, emRouteNotify, 0);
  return 1;
}

void CMtServiceCfgHandler::DisableCsuAndRebootStack() {
  mt::TMtCSUAddr csu;
  csu.set_is_enable(false);
  if (StoreRecord("DisableCsuAndRebootStack", "emMt_Cfg_CSU", csu)) {
    CMtReg::GetInstance(nullptr)->OnGkParamChange(1);
  }
  StopServiceTimer(kTimerCsuReboot);
  m_ptPending->csuRebootDue = true;
  if (!StartServiceTimer(kTimerCsuReboot, kStackRestartMs)) (void)OnCsuRebootTimer(nullptr);
}

int CMtServiceCfgHandler::OnCsuRebootTimer(CMessage* /*msg*/) {
  m_ptPending->csuRebootDue = false;
  RebootStackinApp();
  return 1;
}

// A start runs before the service's timers can (its instance is not running
// yet), and the stop lasted longer than the wait: off (for the call
// server's restart, which had not posted it yet) and on at once.
void CMtServiceCfgHandler::EndStackWaits() {
  const bool csuReboot = m_ptPending->csuRebootDue;
  const bool stackOn = m_ptPending->stackOnDue;
  m_ptPending->csuRebootDue = false;
  m_ptPending->stackOnDue = false;
  if (!csuReboot && !stackOn) return;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::Init] a stop cut the stack restart short: %s\n",
              csuReboot ? "restart" : "stack on");
  if (csuReboot) {
    if (CfgStackInCall()) return;  // as RebootStackinApp: the stack keeps running
    CMtMsg off = CfgStackOnOffMsg(false);
    (void)PostMsgToDispatch(off, emRouteNotify, 0);
  }
  CMtMsg on = CfgStackOnOffMsg(true);
  (void)PostMsgToDispatch(on, emRouteNotify, 0);
}

// ---------------------------------------------------------------- changes

uint32_t CMtServiceCfgHandler::OnForceSetH323StackCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyChange(kCfgStackForceRow, msg);
}

uint32_t CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody(0) == nullptr) return 1;
  if (CfgStackInCall()) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd]callstate is not idle ,return ");
    return 1;
  }
  (void)ApplyChange(kCfgStackPxyRow, msg);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody(0) == nullptr) return 1;
  const auto* use = msg->GetBody<mt::TBOOL32>(0);
  if (use == nullptr) return ApplyChange(kCfgStackLoginRow, msg);  // another record: logged, nothing written
  if (ReadFlag("emMt_Rt_IsOVRATerl")) {
    mt::TMTNat nat;
    (void)mtDscGetData("emMt_Cfg_NAT", &nat);
    if (use->value() && nat.enable()) {
      MT_LOG_ERROR(kMdlMtService,
                   "[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd] OVRA cannot open plat when open NAT");
      return 1;
    }
  }
  if (CfgStackInCall()) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd]callstate is not idle ,return ");
    return 1;
  }
  const bool wasOn = ReadFlag("emMt_Cfg_LoginPlatformSrv");
  const bool nowOn = use->value();
  bool written = false;
  (void)ApplyChange(kCfgStackLoginRow, msg, &written);
  // Leaving the platform brings the desktop client back to the standard stack.
  const uint32_t model = MtGetCurModel();
  if (written && wasOn && !nowOn && (model == mt::emOrbWindows || model == mt::emOrbWindows_s)) Set323Stack(1);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetCallProtocolCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody(0) == nullptr) return 1;
  const auto* cur = msg->GetBody<mt::TMTCallerProtocol>(0);
  if (cur == nullptr) return ApplyChange(kCfgStackProtocolRow, msg);  // another record: logged, nothing written
  mt::TMTCallerProtocol old;
  (void)mtDscGetData("emMt_Cfg_CallProtocol", &old);
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetCallProtocolCfgCmd] prePro=%d, curSet=%d",
              static_cast<int>(old.protocol()), static_cast<int>(cur->protocol()));
  if (old.protocol() == cur->protocol()) {
    MT_LOG_INFO(kMdlMtService, "OldProtocol = NewProtocol, so return.");
    return 1;
  }
  (void)ApplyChange(kCfgStackProtocolRow, msg);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetEnableSecureCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* enable = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (enable == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] bEnable: %d ", enable->value() ? 1 : 0);
  const bool secureWritten = StoreRecord(kCfgStackSecureHandler, "emMt_Cfg_EnableSecure", *enable);

  // The profile follows the build, not the value received.
  const bool busiSec = MtIsBusiSecSoftMt() != 0;
  mt::TU32 transport;
  transport.set_value(busiSec ? kCfgStackSecureTransport : 0);
  mt::TMTEncryptType encrypt;
  encrypt.set_type(busiSec ? mt::emSM4 : mt::emEncryptNone);
  mt::TMTCallerProtocol protocol;
  protocol.set_protocol(busiSec ? mt::emsip : mt::em323);
  const bool transportWritten = StoreRecord(kCfgStackSecureHandler, "emMt_Cfg_SipConnection", transport);
  const bool encryptWritten = StoreRecord(kCfgStackSecureHandler, "emMt_Cfg_EncryptType", encrypt);

  // What is not stored is not announced.
  if (secureWritten) NotifySubscribers(ev::Ev_MT_SetEnableSecureCfg_Cmd, {enable});
  if (transportWritten) NotifySubscribers(ev::Ev_MT_SetSipConnectionCfg_Cmd, {&transport});
  if (encryptWritten) NotifySubscribers(ev::Ev_MT_SetEncryptTypeCfg_Cmd, {&encrypt});
  if (StoreRecord(kCfgStackSecureHandler, "emMt_Cfg_CallProtocol", protocol)) {
    NotifySubscribers(ev::Ev_MT_SetCallProtocolCfg_Cmd, {&protocol});
  }
  return 1;
}
