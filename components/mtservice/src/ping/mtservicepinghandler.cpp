// The ping handler of "pingtest" (stand-in without probing).

#include "ping/mtservicepinghandler.h"

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"

namespace {

const TMtMsgRoute<CMtServicePingHandler> kPingRoutes[] = {
    {ev::Ev_MT_CheckPing_Req, &CMtServicePingHandler::OnCheckPingReq},
    {ev::Ev_MT_GetNextFastIp_Req, &CMtServicePingHandler::OnGetNextFastIpReq},
    {ev::Ev_MT_ExitAllThread_Req, &CMtServicePingHandler::OnExitAllThreadReq},
};

}  // namespace

CMtServicePingHandler* CMtServicePingHandler::s_pInstance = nullptr;

CMtServicePingHandler* CMtServicePingHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServicePingHandler();
  return s_pInstance;
}

bool CMtServicePingHandler::Exists() { return s_pInstance != nullptr; }

void CMtServicePingHandler::DestroyInstance() {
  CMtServicePingHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

CMtServicePingHandler::~CMtServicePingHandler() {
  if (m_hSem != nullptr) (void)ZurSemDelete(m_hSem);
  m_hSem = nullptr;
}

int CMtServicePingHandler::Init() {
  if (m_hSem != nullptr) return 1;
  // ZurSemBCreate answers 1 when the semaphore was made.
  if (ZurSemBCreate(&m_hSem) != 1) {
    m_hSem = nullptr;
    MT_LOG_ERROR(kMdlMtService, "ZurSemBCreate error\n");
    return 0;
  }
  return 1;
}

int CMtServicePingHandler::InitRoutes(uint32_t srcIid) {
  SetPostSrcId(srcIid);
  return CAbstractMsgHandler::InitRoutes(kPingRoutes);
}

int CMtServicePingHandler::PostChangeAps(uint32_t ip) {
  mt::TMTServerAddress addr;
  addr.set_ip(ip);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_ChangeAps_Ntf);
  ntf.AddBody(addr);
  char dotted[16] = {};
  (void)mtIpToStr(ip, dotted);
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingHandler]change aps to ip:%s\n", dotted);
  return PostNotify(ntf);
}

uint32_t CMtServicePingHandler::OnCheckPingReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* list = msg->GetBody<mt::TMtAPSAddrFromSrv>(0);
  if (list == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServicePingHandler::OnCheckPingReq]no address list\n");
    return 1;
  }
  // A new check replaces what an earlier one left, stopped or not.
  m_bStop.store(false);
  m_vecCandidate.clear();
  m_nCurrent = 0;
  for (const mt::TMtAPSSvrAddr& entry : list->srv_list()) {
    if (entry.aps_login_ip() == 0) {
      MT_LOG_WARN(kMdlMtService, "[CMtServicePingHandler::OnCheckPingReq]entry without address skipped\n");
      continue;
    }
    m_vecCandidate.push_back(entry.aps_login_ip());
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingHandler::OnCheckPingReq]candidates:%zu\n", m_vecCandidate.size());
  if (m_vecCandidate.empty()) return 1;
  (void)PostChangeAps(m_vecCandidate[0]);
  return 1;
}

uint32_t CMtServicePingHandler::OnGetNextFastIpReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_vecCandidate.empty()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServicePingHandler::OnGetNextFastIpReq]no candidate\n");
    return 1;
  }
  // Every candidate of this check was handed out: nothing more to name.
  if (m_nCurrent + 1 >= m_vecCandidate.size()) {
    m_nCurrent = m_vecCandidate.size();
    MT_LOG_ERROR(kMdlMtService, "[Ping]nCurIpCount is too big...\n");
    return 1;
  }
  ++m_nCurrent;
  (void)PostChangeAps(m_vecCandidate[m_nCurrent]);
  return 1;
}

uint32_t CMtServicePingHandler::OnExitAllThreadReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_bStop.store(true);
  m_vecCandidate.clear();
  m_nCurrent = 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServicePingHandler::OnExitAllThreadReq]stopped\n");
  return 1;
}
