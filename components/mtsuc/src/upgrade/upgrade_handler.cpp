// The upgrade handler's route tables, start and keep-alive, the commands
// and the product-test upload.

#include "upgrade/upgrade_handler.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "upgrade/upgrade_app.h"
#include "upgrade/upgrade_ctrl.h"

// Bus messages, in the order they are registered.
const TMtMsgRoute<CMtUpgradeHandler> CMtUpgradeHandler::kRoutes[] = {
    {ev::Ev_MT_CheckUpgrade_Cmd, &CMtUpgradeHandler::OnCheckUpgradeCmd},
    {ev::Ev_MT_CancelCheckUpgrade_Cmd, &CMtUpgradeHandler::OnCancelCheckUpgradeCmd},
    {ev::Ev_MT_StartDownloadUpgradeFile_Cmd, &CMtUpgradeHandler::OnStartDownloadUpgradeFileCmd},
    {ev::Ev_MT_CancelDownloadUpgradeFile_Cmd, &CMtUpgradeHandler::OnCancelDownloadUpgradeFileCmd},
    {ev::Ev_MT_StartUpgrade_Cmd, &CMtUpgradeHandler::OnStartUpgradeCmd},
    {ev::Ev_MT_IsPausedDownload_Ntf, &CMtUpgradeHandler::OnDownloadStateChangedNtf},
    {ev::Ev_MT_ResumeUpgrade_Cmd, &CMtUpgradeHandler::OnResumeUpgradeCmd},
    {ev::Ev_MT_Ethernet_GetIpByDNSInfo_Rsp, &CMtUpgradeHandler::OnGetIpByDNSInfoRsp},
};

const TMtTimerRoute<CMtUpgradeHandler> CMtUpgradeHandler::kTimers[] = {
    {UPGRADE_TIMER_KEEPALIVE, &CMtUpgradeHandler::OnKeepAliveTimer},
};

namespace {

// The product-test controller's names.
struct TProductTestRoute {
  const char* name;
  uint32_t (CProductTestUpgradeCtrl::*fn)(CMtMsg*, uint32_t, uint32_t);
};
const TProductTestRoute kProductTestRoutes[] = {
    {ev::Ev_MT_UploadUpgradeFile_Req, &CProductTestUpgradeCtrl::OnUploadUpgradeFileReq},
    {ev::Ev_MT_UploadUpgradeFileResult_Ntf, &CProductTestUpgradeCtrl::OnUploadUpgradeFileResultNtf},
    {ev::Ev_MT_StartProductTestUpgrade_Cmd, &CProductTestUpgradeCtrl::OnStartProductTestUpgradeCmd},
};

constexpr uint32_t kFailedLookupAddress = 255;

// What the component reports to the service manager: its start result and
// end report as every component's; the keep-alive is the handler's timer.
constexpr TMtComponentRow kUpgradeReportRow = {
    kMtUpgradeApp, kUpgradeModule, {.alias = "upgrade", .time = kUpgradeKeepAliveMs, .version = kUpgradeVersion,
                                    .endResult = false}};

template <class T>
void PostOne(const char* name, const T& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  (void)UpgradePostMsg(msg);
}

mt::TU32 U32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 r;
  r.set_value(v);
  return r;
}

// Only a regular file at an absolute path without a ".." component is
// removed for an upload: the path comes from the bus.
bool IsRemovableUploadPath(const char* path) {
  const std::string_view p(path);
  if (p.empty() || p.front() != '/') return false;
  size_t start = 0;
  while (start <= p.size()) {
    const size_t end = std::min(p.find('/', start), p.size());
    if (p.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveUploadFile(const char* path) {
  if (!IsRemovableUploadPath(path)) {
    MT_LOG_WARN(kUpgradeModule, "[CProductTestUpgradeCtrl] not removed: %s (no regular file at an absolute path)", path);
    return;
  }
  (void)mtRemoveFile(path);
}

}  // namespace

// ---- product test

uint32_t CProductTestUpgradeCtrl::OnUploadUpgradeFileReq(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) return 0;
  std::snprintf(m_achPath, sizeof m_achPath, "%.256s", path->value().c_str());
  m_bBusy = 1;
  RemoveUploadFile(m_achPath);
  MT_LOG_INFO(kUpgradeModule, "[CProductTestUpgradeCtrl::OnUploadUpgradeFileReq] path: %s", m_achPath);
  MT_LOG_INFO(kUpgradeModule, "[CProductTestUpgradeCtrl::OnUploadUpgradeFileReq] bPermit: %d", 1);
  PostOne(ev::Ev_MT_UploadUpgradeFile_Rsp, Bool(true));
  return 1;
}

uint32_t CProductTestUpgradeCtrl::OnUploadUpgradeFileResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (m_bBusy == 0) return 1;
  const auto* ok = msg->GetBody<mt::TBOOL32>(0);
  if (ok == nullptr || ok->value()) return 1;
  m_bBusy = 0;
  RemoveUploadFile(m_achPath);
  return 1;
}

uint32_t CProductTestUpgradeCtrl::OnStartProductTestUpgradeCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }

// ---- handler

CMtUpgradeHandler::CMtUpgradeHandler(CInstance* owner)
    : CAbstractMsgHandler(owner), m_pcProductTest(new CProductTestUpgradeCtrl()) {
  (void)RegRoutes(kRoutes, kTimers);
}

CMtUpgradeHandler::~CMtUpgradeHandler() { delete m_pcProductTest; }

uint32_t CMtUpgradeHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  if (IsMsgRegistered(msg->GetMsgId())) return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
  for (const TProductTestRoute& row : kProductTestRoutes) {
    if (msg->GetMsgId() == row.name) return (m_pcProductTest->*row.fn)(msg, srcId, srcNode);
  }
  return 0;
}

void CMtUpgradeHandler::NotifyStart() {
  (void)UpgradePostMsg(MtMakeStartResult(kUpgradeReportRow));
  SetTimer(UPGRADE_TIMER_KEEPALIVE, kUpgradeKeepAliveMs);
}

void CMtUpgradeHandler::NotifyEnd() {
  (void)UpgradePostMsg(MtMakeEndResult(kUpgradeReportRow));
  KillTimer(UPGRADE_TIMER_KEEPALIVE);
}

int CMtUpgradeHandler::OnKeepAliveTimer(CMessage*) {
  KillTimer(UPGRADE_TIMER_KEEPALIVE);
  (void)UpgradePostMsg(MtMakeKeepAlive(kMtUpgradeApp));
  SetTimer(UPGRADE_TIMER_KEEPALIVE, kUpgradeKeepAliveMs);
  return 1;
}

uint32_t CMtUpgradeHandler::OnCheckUpgradeCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* info = msg->GetBody<mt::TMTUpgradeClientInfo>(0);
  if (info == nullptr) return 0;
  MT_LOG_INFO(kUpgradeModule, "-[CMtUpgradeHandler::OnCheckUpgradeCmd]-");
  MT_LOG_INFO(kUpgradeModule, "-[CMtUpgradeHandler::OnCheckUpgradeCmd]-TMTUpgradeClientInfo[%s]",
              DescribeRecord(*info, {.single_line = true}).c_str());
  DoCheckUpgrade(*info);
  return 1;
}

void CMtUpgradeHandler::DoCheckUpgrade(mt::TMTUpgradeClientInfo info) {
  if (info.server_info().port() == 0) {
    mt::TMtSUSAddr sus;
    (void)mtDscGetData("emMt_Cfg_SUS", &sus);
    info.mutable_server_info()->set_port(sus.port());
  }
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeHandler::OnCheckUpgradeCmd] ptInfo->mutable_server_info()->ip() = %u ",
              info.server_info().server_ip());
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeHandler::OnCheckUpgradeCmd] ptInfo->mutable_server_info()->port() = %d ",
              info.server_info().port());
  CMtUpgradeCtrl::GetInstance()->CheckUpdate(info, &UpgradePostMsg, 1);
}

uint32_t CMtUpgradeHandler::OnCancelCheckUpgradeCmd(CMtMsg*, uint32_t, uint32_t) {
  CMtUpgradeCtrl::GetInstance()->CancelUpdate();
  return 1;
}

uint32_t CMtUpgradeHandler::OnStartDownloadUpgradeFileCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kUpgradeModule, "-[CMtUpgradeHandler::OnStartDownloadUpgradeFileCmd]-");
  const auto* dir = msg->GetBody<mt::TString>(0);
  const auto* sn = msg->GetBody<mt::TU32>(1);
  if (dir == nullptr || sn == nullptr) return 0;
  CMtUpgradeCtrl::GetInstance()->StartDownload(dir->value().c_str(), sn->value());
  return 1;
}

uint32_t CMtUpgradeHandler::OnCancelDownloadUpgradeFileCmd(CMtMsg*, uint32_t, uint32_t) {
  CMtUpgradeCtrl::GetInstance()->CancelDownload();
  return 1;
}

// Installing is not done by this component.
uint32_t CMtUpgradeHandler::OnStartUpgradeCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }

uint32_t CMtUpgradeHandler::OnDownloadStateChangedNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* inConf = msg->GetBody<mt::TBOOL32>(0);
  if (inConf == nullptr) return 0;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeHandler::OnDownloadStateChangedNtf] ptInConf = %d", inConf->value() ? 1 : 0);
  CMtUpgradeCtrl::GetInstance()->OnChangeDownloadState(inConf->value());
  return 1;
}

uint32_t CMtUpgradeHandler::OnResumeUpgradeCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* reason = msg->GetBody<mt::TS32>(0);
  if (reason == nullptr) return 0;
  CMtUpgradeCtrl::GetInstance()->ResumeUpgrade(reason->value());
  return 1;
}

uint32_t CMtUpgradeHandler::OnGetIpByDNSInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeHandler::OnGetIpByDNSInfoRsp]...\n");
  const auto* ip = msg->GetBody<mt::TU32>(0);
  if (ip == nullptr) return 0;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeHandler::OnGetIpByDNSInfoRsp].[%s], ",
              DescribeRecord(*ip, {.single_line = true}).c_str());
  if (ip->value() == kFailedLookupAddress) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeHandler::OnGetIpByDNSInfoRsp].error..\n");
    PostOne(ev::Ev_MT_CheckUpgradeResult_Ntf, U32(UpgradeErrCode(emUpgradeErrDns)));
    return 1;
  }
  mt::TMTUpgradeClientInfo info;
  *info.mutable_server_info() = m_tClientInfo.server_info();
  info.mutable_server_info()->set_server_ip(ip->value());
  *info.mutable_dev_info() = m_tClientInfo.dev_info();
  DoCheckUpgrade(info);
  return 1;
}
