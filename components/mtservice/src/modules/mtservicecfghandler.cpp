// Module 0: the configuration module. The queries, the change commands, the
// change notifications and the relabelled commands are tables (config/); the
// route table below binds what has a handler of its own. The queries, the
// registration, stack, remote-access and media changes live in units of
// their own (mtservicecfgget.cpp, mtservicecfgreg.cpp, mtservicecfgstack.cpp,
// mtservicecfgremote.cpp, mtservicecfgmedia.cpp).

#include "modules/mtservicecfghandler.h"
#include "modules/mtserviceloginhandler.h"

#include <string>
#include <string_view>

#include "config/mtcfgpending.h"
#include "config/mtcfgtables.h"
#include "conf/mtcall.h"
#include "conf/mtreg.h"
#include "modules/mtservicesechandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceins.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/shell.h"

const TMtMsgRoute<CMtServiceCfgHandler> CMtServiceCfgHandler::kRoutes[] = {
    {ev::Ev_MT_BLL_RestoreDefaultCfg_Cmd, &CMtServiceCfgHandler::OnRestoreDefaultCfgCmd},
    {ev::Ev_MT_BLL_SetAutoCallCfg_Cmd, &CMtServiceCfgHandler::OnSetAutoCallCfgCmd},
    {ev::Ev_MT_BLL_SetLogCfg_Cmd, &CMtServiceCfgHandler::OnSetLogCfgCmd},
    {ev::Ev_MT_BLL_ResetOsdAdminPwd_Cmd, &CMtServiceCfgHandler::OnResetOsdAdminPwdCmd},
    {ev::Ev_MT_BLL_SetAiInfoCfg_Cmd, &CMtServiceCfgHandler::OnIgnoredCmd},
    {ev::Ev_MT_BLL_SetFunctionIconCfg_Cmd, &CMtServiceCfgHandler::OnIgnoredCmd},
    {ev::Ev_MT_BLL_ExportMtcfg_Req, &CMtServiceCfgHandler::OnCfgPortReq},
    {ev::Ev_MT_BLL_ImportMtcfg_Req, &CMtServiceCfgHandler::OnCfgPortReq},
    {ev::Ev_MT_BLL_ExportMtDbgcfg_Req, &CMtServiceCfgHandler::OnCfgPortReq},
    {ev::Ev_MT_BLL_ImportMtDbgcfg_Req, &CMtServiceCfgHandler::OnCfgPortReq},
    {ev::Ev_MT_ExportMtcfg_Rsp, &CMtServiceCfgHandler::OnCfgPortRsp},
    {ev::Ev_MT_ExportMtDbgcfg_Rsp, &CMtServiceCfgHandler::OnCfgPortRsp},
    {ev::Ev_MT_ImportMtcfg_Rsp, &CMtServiceCfgHandler::OnCfgPortRsp},
    {ev::Ev_MT_ImportMtDbgcfg_Rsp, &CMtServiceCfgHandler::OnCfgPortRsp},
    // server addresses and registration
    {ev::Ev_MT_BLL_SetCSUCfg_Cmd, &CMtServiceCfgHandler::OnSetCSUCfgCmd},
    {ev::Ev_MT_BLL_SetGKCfg_Cmd, &CMtServiceCfgHandler::OnSetGKCfgCmd},
    {ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, &CMtServiceCfgHandler::OnSetRtcSvrCfgCmd},
    {ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, &CMtServiceCfgHandler::OnSetSipSvrCfgCmd},
    {ev::Ev_MT_BLL_SetSipSvrManuCfg_Cmd, &CMtServiceCfgHandler::OnSetSipSvrManuCfgCmd},
    {ev::Ev_MT_BLL_SetSipConnectionCfg_Cmd, &CMtServiceCfgHandler::OnSetSipConnectionCfgCmd},
    {ev::Ev_MT_BLL_SetNATCfg_Cmd, &CMtServiceCfgHandler::OnSetNATCfgCmd},
    {ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd, &CMtServiceCfgHandler::OnSetTerminalNameCfgCmd},
    {ev::Ev_MT_BLL_SetNMSCfg_Cmd, &CMtServiceCfgHandler::OnSetNMSCfgCmd},
    {ev::Ev_MT_BLL_SetNmsManuCfg_Cmd, &CMtServiceCfgHandler::OnSetNmsManuCfgCmd},
    {ev::Ev_MT_BLL_SetVRSCfg_Cmd, &CMtServiceCfgHandler::OnSetVRSCfgCmd},
    // call-protocol stack
    {ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd, &CMtServiceCfgHandler::OnForceSetH323StackCfgCmd},
    {ev::Ev_MT_BLL_SetH323PxyCfg_Cmd, &CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd},
    {ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, &CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd},
    {ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, &CMtServiceCfgHandler::OnSetCallProtocolCfgCmd},
    {ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, &CMtServiceCfgHandler::OnSetEnableSecureCfgCmd},
    // remote access
    {ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, &CMtServiceCfgHandler::OnSetUseTelnetCfgCmd},
    {ev::Ev_Mtpa_PfcTelnetTimeOut_Ntf, &CMtServiceCfgHandler::OnSetUseTelnetCfgCmd},
    {ev::Ev_MT_BLL_SetUseZurTelnetCfg_Cmd, &CMtServiceCfgHandler::OnSetUseZurTelnetCfgCmd},
    {ev::Ev_MT_BLL_SetUseHTTPCfg_Cmd, &CMtServiceCfgHandler::OnSetUseHTTPCfgCmd},
    {ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, &CMtServiceCfgHandler::OnSetUseFtpCfgCmd},
    {ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, &CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd},
    // media, transport and device settings
    {ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, &CMtServiceCfgHandler::OnSetAudVolInCfgCmd},
    {ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, &CMtServiceCfgHandler::OnSetAudVolOutCfgCmd},
    {ev::Ev_MT_BLL_SetAgcCfg_Cmd, &CMtServiceCfgHandler::OnSetAgcCfgCmd},
    {ev::Ev_MT_BLL_SetAnsCfg_Cmd, &CMtServiceCfgHandler::OnSetAnsCfgCmd},
    {ev::Ev_MT_BLL_SetAecCfg_Cmd, &CMtServiceCfgHandler::OnSetAecCfgCmd},
    {ev::Ev_MT_BLL_SetStaticPicCfg_Cmd, &CMtServiceCfgHandler::OnSetStaticPicCfgCmd},
    {ev::Ev_MT_BLL_SetIPQoSCfg_Cmd, &CMtServiceCfgHandler::OnSetIPQoSCfgCmd},
    {ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd, &CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd},
    {ev::Ev_MT_BLL_SetAudioPriorCfg_Cmd, &CMtServiceCfgHandler::OnSetAudioPriorCfgCmd},
    {ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Cmd, &CMtServiceCfgHandler::OnSetAutoPIPCfgCmd},
    {ev::Ev_MT_BLL_HD_SetSysTimeCfg_Cmd, &CMtServiceCfgHandler::OnSetSysTimeCfgCmd},
    {ev::Ev_MT_BLL_HD_SetMicGainCfg_Cmd, &CMtServiceCfgHandler::OnSetMicGainCfgCmd},
    {ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, &CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd},
    {ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Cmd, &CMtServiceCfgHandler::OnSetCameraEnableDigZoomCfgCmd},
    {ev::Ev_MT_BLL_SetCommEnableCfg_Cmd, &CMtServiceCfgHandler::OnSetCommEnableCmd},
};

const TMtTimerRoute<CMtServiceCfgHandler> CMtServiceCfgHandler::kTimers[] = {
    {kTimerSipConnReReg, &CMtServiceCfgHandler::OnSipConnReRegTimer},
    {kTimerStackOn, &CMtServiceCfgHandler::OnStackOnTimer},
    {kTimerCsuReboot, &CMtServiceCfgHandler::OnCsuRebootTimer},
};

namespace {

// Desktop-side names of the notifications: the received name without its
// bus family's prefix (Ev_MT_ or Ev_HD_, of one length) behind the desktop
// family's prefix, or the desktop hardware family's.
constexpr std::string_view kCfgNtfBllPrefix = ev::family::kMtBll;
constexpr std::string_view kCfgNtfBllHdPrefix = ev::family::kMtBllHd;
constexpr size_t kCfgNtfDropped = ev::family::kMt.size();
constexpr size_t kCfgNtfNameMax = 64;

// The query whose binding the map build reports.
constexpr const char* kCfgEthnetQuery = ev::Ev_MT_BLL_HD_GetEthnetCfgCfg_Req;

// Where a change's error line names its handler.
const char* CfgHandlerName(const TMtCfgSetRow& row) { return *row.handler != '\0' ? row.handler : "OnSetCfgCmd"; }

// The value of a TBOOL32 or TU32 record (0 for another record).
int CfgRecordValue(const google::protobuf::Message& body) {
  if (const auto* b = dynamic_cast<const mt::TBOOL32*>(&body)) return b->value() ? 1 : 0;
  if (const auto* u = dynamic_cast<const mt::TU32*>(&body)) return static_cast<int>(u->value());
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

CMtServiceCfgHandler::CMtServiceCfgHandler() : CMtServiceModule(nullptr), m_ptPending(std::make_unique<TPending>()) {}

CMtServiceCfgHandler::~CMtServiceCfgHandler() { RemoveShellLogin(); }

bool CMtServiceCfgHandler::StartServiceTimer(uint32_t timerId, uint32_t ms) {
  CMtServiceIns* ins = CMtServiceIns::Running();
  if (ins == nullptr) {
    MT_LOG_ERROR(kMdlMtService,
                 "[CMtServiceCfgHandler::StartServiceTimer] timer %u (%u ms) not started: no running service\n", timerId,
                 ms);
    return false;
  }
  const int ret = ins->SetTimer(timerId, ms, 0);
  if (ret == 0) return true;
  MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::StartServiceTimer] timer %u (%u ms) not started: %d\n", timerId,
               ms, ret);
  return false;
}

void CMtServiceCfgHandler::StopServiceTimer(uint32_t timerId) {
  if (CMtServiceIns* ins = CMtServiceIns::Running()) ins->KillTimer(timerId);
}

void CMtServiceCfgHandler::Init() {
  // A SIP connection change that a stop cut short leaves the SIP server
  // stored switched off: the new start puts it back.
  (void)m_ptPending->EndSipWait("Init");
  BuildMsgMap();
  // The same for the stack: a stop during its restart would leave it off.
  EndStackWaits();
  (void)ZurTelSvrSetTimeout(kTelnetIdleTimeoutS);  // refused while the telnet server runs
  const TZurTelCbEvent mask{kTelnetIdleEventMask, this};
  (void)ZurTelSvrSetCB(this, &mask, &CMtServiceCfgHandler::TelSvrEvtCallback);
  m_bZurTelnetOn = 0;
  m_bPfcTelnetOn = 0;
  InstallShellLogin();
}

void CMtServiceCfgHandler::BuildMsgMap() {
  // First, and replaced by the regular row below.
  (void)RegMsgHandler(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd, &CMtServiceCfgHandler::OnQtSettingCfgFirstBound);
  RegMsgHandlers(CfgNtfNames(), &CMtServiceCfgHandler::OnSetCfg_Ntf);
  for (const TMtCfgSetRow& row : CfgRegularSetRows()) (void)RegMsgHandler(row.cmd, &CMtServiceCfgHandler::OnSetCfgCmd);
  for (const TMtCfgSetRow& row : CfgTellingSetRows()) (void)RegMsgHandler(row.cmd, &CMtServiceCfgHandler::OnSetCfgCmd);
  for (const TMtCfgRelabelRow& row : CfgRelabelRows()) (void)RegMsgHandler(row.cmd, &CMtServiceCfgHandler::OnRelabelCmd);
  for (const TMtCfgGetRow& row : CfgGetRows()) (void)RegMsgHandler(row.req, &CMtServiceCfgHandler::OnGetCfgReq);
  // Last: the changes with a handler of their own replace their generic binding.
  RegRoutes(kRoutes, kTimers);
  if (IsMsgRegistered(kCfgEthnetQuery)) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::BuildMsgMap]Ev_MT_BLL_HD_GetEthnetCfgCfg_Req(%d)sub\n",
                kCfgEthnetQueryTag);
  }
  (void)SubscribeMsgMap();  // a failed post is logged
}

// ---------------------------------------------------------------- notifications and restore

uint32_t CMtServiceCfgHandler::OnSetCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const std::string name = msg->GetMsgId();
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf] msg=%s", name.c_str());
  if (name.empty()) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf] pcMsgStr is NULL, so return");
    return 1;
  }
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf] Msgid=%s", name.c_str());
  const bool hd = name.find("HD") != std::string::npos;
  if (name.size() <= kCfgNtfDropped) {
    if (hd) {
      MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf]  MsgStr is not right, so return");
    } else {
      MT_LOG_DEBUG(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf]  MsgStr is not right, so return");
    }
    return 1;
  }
  // The login module's tactics follow their key: this module claims the
  // notice first in the chain, so the login module never sees it and is told
  // directly. Only a login module of the table is told: one created here
  // would have no owner.
  if (name == ev::Ev_MT_SetSvrLoginTacticsCfg_Ntf) {
    if (auto* login = dynamic_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin))) {
      (void)login->LoadSvrLoginTactics();
    }
  }
  std::string out(hd ? kCfgNtfBllHdPrefix : kCfgNtfBllPrefix);
  out.append(name, kCfgNtfDropped);
  if (out.size() > kCfgNtfNameMax) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf] %s: the desktop name is too long, not posted\n",
                 name.c_str());
    return 1;
  }
  msg->SetMsgId(out);
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceCfgHandler::OnSetCfg_Ntf]achMsg->%s\n", out.c_str());
  (void)PostMsgToDispatch(*msg, emRouteNotify, 0);  // a failure is logged
  return 1;
}

uint32_t CMtServiceCfgHandler::OnRestoreDefaultCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const google::protobuf::Message* keys = msg->GetBody(0);
  if (keys == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnRestoreDefaultCfgCmd]...\n");
  CMtMsg restore;
  restore.SetMsgId(ev::Ev_MT_RestoreDefaultCfg_Cmd);
  restore.AddBody(*keys);
  (void)PostMsgToDispatch(restore, emRouteNotify, 0);
  return 1;
}

// ---------------------------------------------------------------- changes

void CMtServiceCfgHandler::LogChange(const TMtCfgSetRow& row, const google::protobuf::Message& body) {
  switch (row.log) {
    case EmCfgSetLog::kNone:
      break;
    case EmCfgSetLog::kText:
    case EmCfgSetLog::kTextAccount:
      MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]%s", row.handler, row.logText);
      break;
    case EmCfgSetLog::kValue:
      MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]%s->%d\n", row.handler, row.logText,
                  CfgRecordValue(body));
      break;
    case EmCfgSetLog::kRecord:
      MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]%s%s%s", row.handler, row.logText,
                  DescribeRecord(body).c_str(), row.logTail);
      break;
    case EmCfgSetLog::kBitRates:
      if (const auto* rates = dynamic_cast<const mt::TMultiU32*>(&body)) {
        MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]wCount->%d\n", row.handler, rates->values_size());
        for (int i = 0; i < rates->values_size(); ++i) {
          MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]BitRate[%d]->%d\n", row.handler, i,
                      static_cast<int>(rates->values(i)));
        }
      }
      break;
  }
}

void CMtServiceCfgHandler::ReadRecordInto(const char* key, google::protobuf::Message* record) {
  (void)mtDscGetData(key, record);  // unreadable: the record stays cleared
}

bool CMtServiceCfgHandler::ReadFlag(const char* key) { return ReadRecord<mt::TBOOL32>(key).value(); }

bool CMtServiceCfgHandler::StoreRecord(const char* handler, const char* key, const google::protobuf::Message& record) {
  if (mtDscSetData(key, &record) == 0) return true;
  if (handler != nullptr && *handler != '\0') {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::%s] mtDscSetData %s error\n", handler, key);
  } else {
    MT_LOG_ERROR(kMdlMtService, "mtDscSetData %s error", key);
  }
  return false;
}

const google::protobuf::Message* CMtServiceCfgHandler::ChangeBody(const CMtMsg* msg, const char* handler,
                                                                  const char* key, std::string_view type) {
  const google::protobuf::Message* body = msg != nullptr ? msg->GetBody(0) : nullptr;
  if (body == nullptr) return nullptr;
  if (msg->GetBodyTypeName(0) == type) return body;
  MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::%s] %s carries %s, %s takes %s: nothing written\n", handler,
               msg->GetMsgId().c_str(), std::string(msg->GetBodyTypeName(0)).c_str(), key, std::string(type).c_str());
  return nullptr;
}

uint32_t CMtServiceCfgHandler::ApplyChange(const TMtCfgSetRow& row, CMtMsg* msg, bool* written) {
  if (written != nullptr) *written = false;
  const bool typed = row.variant == EmCfgSetVariant::kTyped;
  const google::protobuf::Message* body = msg != nullptr ? msg->GetBody(0) : nullptr;
  if (body == nullptr) return typed ? 0 : 1;
  if (typed) {
    if (msg->GetBodyTypeName(0) != row.type) return 0;
  } else if (ChangeBody(msg, CfgHandlerName(row), row.key, row.type) == nullptr) {
    return 1;
  }
  if (row.logAt == EmCfgLogAt::kBeforeWrite) LogChange(row, *body);
  // Nothing stored: nothing to announce.
  if (!StoreRecord(row.handler, row.key, *body)) return 1;
  if (written != nullptr) *written = true;
  if (row.logAt == EmCfgLogAt::kAfterWrite) LogChange(row, *body);
  if (row.stored != nullptr) row.stored(*body);
  if (row.log == EmCfgSetLog::kTextAccount) {
    if (const auto* param = dynamic_cast<const mt::TMtApsLoginParam*>(body)) {
      MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]username:%s software_ver:%s model_name:%s\n", row.handler,
                  param->username().c_str(), param->software_ver().c_str(), param->model_name().c_str());
    }
  }
  CMtMsg announce;
  announce.SetMsgId(row.announce);
  announce.AddBody(*body);
  const uint32_t posted =
      row.post == EmCfgPost::kPostTo ? PostTo(announce, emRouteNotify) : PostMsgToDispatch(announce, emRouteNotify, 0);
  return row.answer == EmCfgAnswer::kOne ? 1 : posted;
}

uint32_t CMtServiceCfgHandler::OnSetCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TMtCfgSetRow* row = FindCfgSetRow(msg->GetMsgId());
  return row != nullptr ? ApplyChange(*row, msg) : 0;
}

uint32_t CMtServiceCfgHandler::OnSetNewExceptionTimeCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyChange(CfgNewExceptionTimeRow(), msg);
}

uint32_t CMtServiceCfgHandler::ApplyUnboundChange(std::string_view handler, CMtMsg* msg) {
  for (const TMtCfgSetRow& row : CfgUnboundSetRows()) {
    if (handler == row.handler) return ApplyChange(row, msg);
  }
  return 0;
}

uint32_t CMtServiceCfgHandler::OnSetEthWorkModeListCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetEthWorkModeListCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetEthnetCfgCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetEthnetCfgCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetEthPPPoECfgCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetEthPPPoECfgCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetWifiWorkModeCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetWifiWorkModeCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetWifiApCfgCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetWifiApCfgCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetWifiClientCfgCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetWifiClientCfgCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetMobileDataWorkModeCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetMobileDataWorkModeCfgCmd", msg);
}
uint32_t CMtServiceCfgHandler::OnSetCameraVidStdCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyUnboundChange("OnSetCameraVidStdCfgCmd", msg);
}

uint32_t CMtServiceCfgHandler::OnQtSettingCfgFirstBound(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* qt = msg->GetBody<mt::TMtQtAddr>(0);
  if (qt == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnQtSettingCfg_Cmd] ... ptQtAddr=%s",
              DescribeRecord(*qt).c_str());
  const mt::TMtQtAddr old = ReadRecord<mt::TMtQtAddr>("emMt_Cfg_QtSetting");
  (void)StoreRecord("OnQtSettingCfg_Cmd", "emMt_Cfg_QtSetting", *qt);
  if (qt->is_enable() && qt->qt_mode() == mt::emKmMode && qt->devid() != old.devid()) {
    if (CMtReg* reg = CMtReg::GetInstance(nullptr)) reg->OnSipRegParamChanged(1);
  }
  CMtMsg announce;
  announce.SetMsgId(ev::Ev_MT_SetQtSettingCfg_Cmd);
  announce.AddBody(*qt);
  (void)PostMsgToDispatch(announce, emRouteNotify, 0);
  CMtServiceSecHandler::GetInstance()->HandlerQtSetting(*qt);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetAutoCallCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TMtCfgSetRow* row = FindCfgSetRow(msg->GetMsgId());
  if (row == nullptr) return 0;
  bool written = false;
  const uint32_t handled = ApplyChange(*row, msg, &written);
  // Call control reads the new setting and rearms its automatic call.
  if (written) {
    if (CMtCall* call = CMtCall::PeekInstance()) call->AutoCallParamChanged();
  }
  return handled;
}

uint32_t CMtServiceCfgHandler::OnSetLogCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TMtCfgSetRow* row = FindCfgSetRow(msg->GetMsgId());
  if (row == nullptr) return 0;
  const auto* on = ChangeBody<mt::TBOOL32>(msg, "OnSetLogCfgCmd", row->key);
  if (on == nullptr) return 1;
  if (!StoreRecord("OnSetLogCfgCmd", row->key, *on)) return 1;
  (void)mtLogEnableAll(on->value() ? 1 : 0);
  CMtMsg announce;
  announce.SetMsgId(row->announce);
  announce.AddBody(*on);
  (void)PostMsgToDispatch(announce, emRouteNotify, 0);
  LogChange(*row, *on);  // silent when logging was just switched off
  return 1;
}

// ---------------------------------------------------------------- relabelled and other commands

uint32_t CMtServiceCfgHandler::OnRelabelCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TMtCfgRelabelRow* row = FindCfgRelabelRow(msg->GetMsgId());
  if (row == nullptr) return 0;
  if (*row->handler != '\0') MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]...\n", row->handler);
  msg->SetMsgId(row->ntf);
  return PostMsgToDispatch(*msg, emRouteNotify, 0);  // session id cleared: every subscriber
}

uint32_t CMtServiceCfgHandler::OnResetOsdAdminPwdCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_ResetOsdAdminPwd_Ntf);
  (void)PostMsgToDispatch(ntf, emRouteNotify, 0);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnIgnoredCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtServiceCfgHandler::OnCfgPortReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  CMtServiceSecHandler::ForwardToComponent(*msg);  // request mode: the session goes onto the path
  return 1;
}

uint32_t CMtServiceCfgHandler::OnCfgPortRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  CMtServiceSecHandler::ForwardToUi(*msg);  // reply mode: back to the asking session
  return 1;
}
