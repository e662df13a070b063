// Module 9: the upgrade module (renames between the desktop side and the
// upgrade client, the download flags, the upgrade server's report).

#include "modules/mtserviceupgradehandler.h"

#include <string>
#include <vector>

#include "modules/mtserviceagenthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

// The upgrade client reports this number when it cannot reach the upgrade
// server (whatever module the code names).
constexpr uint16_t kUpgradeNoServerNumber = 4;

using UpgradeModuleT = CMtServiceUpgradeHandler;

// Requests that expect an answer (upload, USB check) leave in request mode:
// the asking session is pushed onto the path (nothing when there is none)
// and the session id emptied, so that the answer, which comes back with that
// path, returns in reply mode to that session only. Everything else is a
// command or a notice for the subscribers.
// clang-format off
constexpr TUpgradeRename kUpgradeRenames[] = {
    {ev::Ev_MT_BLL_CheckUpgrade_Cmd, "OnCheckUpgradeCmd", ev::Ev_MT_CheckUpgrade_Cmd, emRouteNotify, &UpgradeModuleT::OnCheckUpgradeCmd},
    {ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd, "OnCancelCheckUpgradeCmd", ev::Ev_MT_CancelCheckUpgrade_Cmd, emRouteNotify},
    {ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd, "OnStartDownloadUpgradeFileCmd", ev::Ev_MT_StartDownloadUpgradeFile_Cmd, emRouteNotify},
    {ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd, "OnCancelDownloadUpgradeFileCmd", ev::Ev_MT_CancelDownloadUpgradeFile_Cmd, emRouteNotify},
    {ev::Ev_MT_BLL_StartUpgrade_Cmd, "OnStartUpgradeCmd", ev::Ev_MT_StartUpgrade_Cmd, emRouteNotify},
    {ev::Ev_MT_BLL_UploadUpgradeFile_Req, "OnUploadUpgradeFileReq", ev::Ev_MT_UploadUpgradeFile_Req, emRouteRequest},
    {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Req, "OnUsbUpgradeFileCheckReq", ev::Ev_MT_UsbUpgradeFileCheck_Req, emRouteRequest},
    {ev::Ev_MT_BLL_StartProductTestUpgrade_Cmd, "OnStartProductTestUpgradeCmd", ev::Ev_MT_StartProductTestUpgrade_Cmd, emRouteNotify},
    {ev::Ev_MT_CheckUpgradeResult_Ntf, "OnCheckUpgradeResultNtf", ev::Ev_MT_BLL_CheckUpgradeResult_Ntf, emRouteNotify, &UpgradeModuleT::OnCheckUpgradeResultNtf},
    {ev::Ev_MT_UpgradeVersionInfo_Ntf, "OnUpgradeVersionInfoNtf", ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, emRouteNotify, &UpgradeModuleT::OnUpgradeVersionInfoNtf},
    {ev::Ev_MT_AutoLoadUpgradeFileOk_Ntf, "OnUpgradeVersionInfoNtf", ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, emRouteNotify, &UpgradeModuleT::OnUpgradeVersionInfoNtf},
    {ev::Ev_MT_UpgradeFileDownloadInfo_Ntf, "OnUpgradeFileDownloadInfoNtf", ev::Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf, emRouteNotify},
    {ev::Ev_MT_UpgradeFileDownloadOk_Ntf, "OnUpgradeFileDownloadOkNtf", ev::Ev_MT_BLL_UpgradeFileDownloadOk_Ntf, emRouteNotify},
    {ev::Ev_MT_UpgradeSysFileUpdateStatus_Ntf, "OnUpgradeSysFileUpdateStatusNtf", ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf, emRouteNotify},
    {ev::Ev_MT_UploadUpgradeFile_Rsp, "OnUploadUpgradeFileRsp", ev::Ev_MT_BLL_UploadUpgradeFile_Rsp, emRouteReply},
    {ev::Ev_MT_UploadUpgradeFileResult_Ntf, "OnUploadUpgradeFileResultNtf", ev::Ev_MT_BLL_UploadUpgradeFileResult_Ntf, emRouteNotify},
    {ev::Ev_MT_UsbUpgradeFileCheck_Rsp, "OnUsbUpgradeFileCheckRsp", ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp, emRouteReply},
    {ev::Ev_MT_UpgradeDisconnectServer_Ntf, "OnUpgradeDisconnectServerNtf", ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf, emRouteNotify, &UpgradeModuleT::OnUpgradeDisconnectServerNtf, false},
};
// clang-format on

// emHD_Rt_AutoUpgrade's value; false when it cannot be read.
bool UpgradeAutoUpgradeOn() {
  mt::TBOOL32 autoUpgrade;
  return mtDscGetData("emHD_Rt_AutoUpgrade", &autoUpgrade) == 0 && autoUpgrade.value();
}

void UpgradePostPauseNotice(bool hold) {
  mt::TBOOL32 flag;
  flag.set_value(hold);
  NotifySubscribers(ev::Ev_MT_IsPausedDownload_Ntf, {&flag});
}

}  // namespace

std::span<const TUpgradeRename> CMtServiceUpgradeHandler::Renames() { return kUpgradeRenames; }

const TUpgradeRename* CMtServiceUpgradeHandler::FindRename(std::string_view incoming) {
  for (const TUpgradeRename& row : kUpgradeRenames) {
    if (incoming == row.incoming) return &row;
  }
  return nullptr;
}

void CMtServiceUpgradeHandler::Init() {
  mt::TSubsMsgID ids;
  for (const TUpgradeRename& row : kUpgradeRenames) {
    (void)RegMsgHandler(row.incoming, row.fn != nullptr ? row.fn : &UpgradeModuleT::OnRelay);  // binding cannot fail
    ids.add_msgid(row.incoming);
  }
  (void)SubscribeMsg(ids);  // a failed post is logged there
}

uint32_t CMtServiceUpgradeHandler::RelayRow(CMtMsg& msg, const TUpgradeRename& row) {
  if (row.logEntry) MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::%s]...\n", row.handler);
  msg.SetMsgId(row.outgoing);
  return PostMsgToDispatch(msg, row.mode, 0);  // a failure is logged there
}

uint32_t CMtServiceUpgradeHandler::OnRelay(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const TUpgradeRename* row = FindRename(msg->GetMsgId());
  if (row == nullptr) return 0;
  (void)RelayRow(*msg, *row);
  return 1;
}

uint32_t CMtServiceUpgradeHandler::OnCheckUpgradeCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  m_bIsInDownloadFile = 1;
  (void)RelayRow(*msg, *FindRename(ev::Ev_MT_BLL_CheckUpgrade_Cmd));
  return 1;
}

uint32_t CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  (void)RelayRow(*msg, *FindRename(ev::Ev_MT_CheckUpgradeResult_Ntf));
  const mt::TU32* result = msg->GetBody<mt::TU32>(0);
  if (result == nullptr) return 0;
  const uint32_t code = result->value();
  uint16_t number = 0;
  if (code != 0) {
    (void)mtGetErrCodeNum(code, &number);
    MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::OnCheckUpgradeResultNtf] wSubErrCode = %d",
                static_cast<int>(number));
    if (number == kUpgradeNoServerNumber) m_bIsInDownloadFile = 0;
  }
  // The check's outcome is all this module learns of the upgrade server:
  // number 4 is the client's report that it cannot connect to it, so only
  // that number counts as not connected; a result of 0 and any other
  // failure count as connected. The record's use_default_addr names
  // which address is configured, not whether it is reached, so it is not
  // reported as the connection state.
  ReportSusConnState(code == 0 || number != kUpgradeNoServerNumber);
  return 1;
}

uint32_t CMtServiceUpgradeHandler::OnUpgradeVersionInfoNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const bool versionInfo = msg->GetMsgId() == ev::Ev_MT_UpgradeVersionInfo_Ntf;
  (void)RelayRow(*msg, *FindRename(versionInfo ? ev::Ev_MT_UpgradeVersionInfo_Ntf : ev::Ev_MT_AutoLoadUpgradeFileOk_Ntf));
  const auto* list = msg->GetBody<mt::TMTUpgradeVersionInfoList>(0);
  if (list == nullptr) return 0;
  CMtServiceAgentHandler::GetInstance()->OnReportIsRecommondVer(list->is_get_recommend() ? 1 : 0);
  return 1;
}

uint32_t CMtServiceUpgradeHandler::OnUpgradeDisconnectServerNtf(CMtMsg* msg, uint32_t /*srcId*/,
                                                                uint32_t /*srcNode*/) {
  m_bIsInDownloadFile = 0;
  ReportSusConnState(false);  // the client has lost the upgrade server
  if (msg == nullptr) return 0;
  return RelayRow(*msg, *FindRename(ev::Ev_MT_UpgradeDisconnectServer_Ntf));
}

void CMtServiceUpgradeHandler::ReportSusConnState(bool connected) {
  mt::TMtSUSAddr sus;
  (void)mtDscGetData("emMt_Cfg_SUS", &sus);  // unreadable: the address 0.0.0.0
  mt::TServerInfos infos;
  mt::TServerInfo* info = infos.add_svr_infos();
  info->set_svr_type(mt::emSUS);
  info->set_svr_ip(mtIpToText(sus.ip()));
  info->set_is_svr_con(connected);
  (void)CMtServiceAgentHandler::GetInstance()->OnReportConSrvsCmd(infos);  // a failed post is logged
}

uint32_t CMtServiceUpgradeHandler::PausedDownloadForVOD() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::PausedDownloadForVOD] m_bIsInDownloadFile = %d",
              static_cast<int>(m_bIsInDownloadFile));
  const bool autoUpgrade = UpgradeAutoUpgradeOn();
  if (m_bIsInDownloadFile != 0 || autoUpgrade) {
    m_bIsInDownloadFileBefore = 1;
    UpgradePostPauseNotice(true);  // for the upgrade client: hold the download
  }
  return 1;
}

uint32_t CMtServiceUpgradeHandler::CheckUpgradeStatusForCall() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::CheckUpgradeStatusForCall] m_bIsInDownloadFile = %d",
              static_cast<int>(m_bIsInDownloadFile));
  const bool autoUpgrade = UpgradeAutoUpgradeOn();
  if (m_bIsInDownloadFile == 1 || autoUpgrade) m_bIsInDownloadFileBefore = 1;
  return 1;
}

void CMtServiceUpgradeHandler::ContinueUpgrade() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceUpgradeHandler::ContinueUpgrade] m_bIsInDownloadFileBefore = %d",
              static_cast<int>(m_bIsInDownloadFileBefore));
  if (m_bIsInDownloadFileBefore == 0) return;
  m_bIsInDownloadFileBefore = 0;
  m_bIsInDownloadFile = 1;
  // The VOD play's end is posted for the upgrade client, as the hold was
  // (false after a hold: check for the update again). The same after a call
  // noted the download: no hold was posted then, but the notice still goes.
  UpgradePostPauseNotice(false);
}
