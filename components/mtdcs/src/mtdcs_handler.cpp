// Placeholder: the handler's singleton, maps and state machines.

#include "mtdcs_handler.h"

#include <mutex>

#include "mtmsg/mtmsg.h"

namespace {
std::mutex g_dcsHandlerMutex;
CMtDcsMsgHandler* g_pcDcsHandler = nullptr;
}  // namespace

CMtDcsMsgHandler::CMtDcsMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}
CMtDcsMsgHandler::~CMtDcsMsgHandler() = default;

CMtDcsMsgHandler* CMtDcsMsgHandler::GetInstance(CInstance* owner) {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  if (g_pcDcsHandler == nullptr) g_pcDcsHandler = new CMtDcsMsgHandler(owner);
  return g_pcDcsHandler;
}

void CMtDcsMsgHandler::ReleaseInstance() {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  delete g_pcDcsHandler;
  g_pcDcsHandler = nullptr;
}

bool CMtDcsMsgHandler::Alive() {
  std::lock_guard<std::mutex> lock(g_dcsHandlerMutex);
  return g_pcDcsHandler != nullptr;
}

void CMtDcsMsgHandler::StopLogoutTimer() {}
void CMtDcsMsgHandler::Init() {}
void CMtDcsMsgHandler::Exit() {}
int CMtDcsMsgHandler::PostToDispatch(const CMtMsg& msg) { return MtPostMsgToDispatch(msg, kMtDcsInsId, 0, MtGetKernelNodeId()); }
void CMtDcsMsgHandler::SubscribeMsg() {}
void CMtDcsMsgHandler::BuildMsgMap() {}
void CMtDcsMsgHandler::ClearConfState() {}
void CMtDcsMsgHandler::ConnectDcsWebSocket(const std::string& /*address*/, uint32_t /*port*/, uint32_t /*kind*/) {}

uint32_t CMtDcsMsgHandler::OnDCSLoginSrvReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLogoutReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLoginResultNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLoginSrvRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSRetryLoginCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSCreateConfReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSCreateConfResultRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSGetConfAddrReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSGetConfRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnJoinConfDomainRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSConfResultNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSJoinConfResultRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSConfEnd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSInviteUserCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnMtcLoginRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtDcsMsgHandler::OnRetryLogin(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnRetryLoginSrv(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnKeepAliveTime(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnLogoutTime(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnJoinConfOverTime(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnGetConfAddrOverTime(CMessage* /*msg*/) { return 1; }
