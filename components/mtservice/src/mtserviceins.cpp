// The instance of "mtservice": history, trace and the shell's requests.

#include "mtserviceins.h"

#include <atomic>
#include <string>
#include <utility>

#include "modules/mtservicecfghandler.h"
#include "modules/mtservicediagnosehandler.h"
#include "modules/mtserviceloginhandler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "zur/log.h"

namespace {

// Names that never produce trace lines (they come all the time).
constexpr const char* kMtServiceUntraced[] = {
    ev::Ev_MT_SrvKeepAlive_Ntf,
    ev::Ev_MT_Ethernet_GetLinkState_Rsp,
};

std::atomic<CMtServiceIns*> g_pcRunningMtServiceIns{nullptr};

const TMtDumpRoute<CMtServiceIns::CShellHandler> kMtServiceShellDumps[] = {
    {CMtServiceIns::kDumpMsgTrace, &CMtServiceIns::CShellHandler::DumpMsgTrace},
    {CMtServiceIns::kDumpSetBackUp, &CMtServiceIns::CShellHandler::DumpSetBackUp},
    {CMtServiceIns::kDumpSetPlatform, &CMtServiceIns::CShellHandler::DumpSetPlatform},
    {CMtServiceIns::kDumpDiagnoseDebug, &CMtServiceIns::CShellHandler::DumpDiagnoseDebug},
    {CMtServiceIns::kDumpTelSvrEvt, &CMtServiceIns::CShellHandler::DumpTelSvrEvt},
    {CMtServiceIns::kDumpLastEvents, &CMtServiceIns::CShellHandler::DumpLastEvents},
};

}  // namespace

CMtServiceIns::CMtServiceIns() = default;

CMtServiceIns::~CMtServiceIns() {
  CMtServiceIns* self = this;
  g_pcRunningMtServiceIns.compare_exchange_strong(self, nullptr);
}

CMtServiceIns* CMtServiceIns::Running() { return g_pcRunningMtServiceIns.load(); }

uint32_t CMtServiceIns::InsInit(uint32_t /*initParam*/) {
  m_dqHistory.clear();
  m_byTrace = 0;
  m_cShell.Init();
  CMtServiceMsgHandlerMgr::GetInstance()->Init(this);
  g_pcRunningMtServiceIns.store(this);
  return 1;
}

void CMtServiceIns::InsExit() {
  CMtServiceIns* self = this;
  g_pcRunningMtServiceIns.compare_exchange_strong(self, nullptr);
  CMtServiceMsgHandlerMgr::GetInstance()->Release();
  m_cShell.ExitRoutes();
}

bool CMtServiceIns::Traced(const std::string& name) const {
  if (m_byTrace != 1 || name.empty()) return false;
  for (const char* untraced : kMtServiceUntraced) {
    if (name == untraced) return false;
  }
  return true;
}

uint32_t CMtServiceIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  const std::string& name = msg->GetMsgId();
  MT_LOG_INFO(kMdlMtService, "incoming: %s", name.c_str());
  // The name is copied first: a module may rename the message it relays.
  std::string received = name;
  const bool traced = Traced(received);
  if (traced) MT_LOG_INFO(kMdlMtService, "[CMtServiceIns::MessageProc] ********** %s Coming **********", received.c_str());
  if (CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(msg, srcId, srcNode) == 0) return 0;
  if (traced) MT_LOG_INFO(kMdlMtService, "[CMtServiceIns::MessageProc] ********** %s Leaving **********", received.c_str());
  m_dqHistory.push_back(std::move(received));  // the copy itself goes into the history
  if (m_dqHistory.size() > kHistoryMax) m_dqHistory.pop_front();
  return 1;
}

uint32_t CMtServiceIns::ZurMessageProc(CMessage* msg) {
  if (msg == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "event incoming: %d", static_cast<int>(msg->event));
  // A dump the instance's own table does not bind belongs to a module's
  // table (the conference module's commands): the modules get it as they
  // get the timers.
  if (msg->event == EV_MTINS_DUMP && m_cShell.HandleDump(msg) != 0) return 1;
  return CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(msg) != 0 ? 1 : 0;
}

void CMtServiceIns::InstanceDump(uint32_t param) {
  // Called on the shell's task: the history is printed on the service's.
  if (param != kDumpLastEvents) return;
  (void)MtShellDump("mtservicelastevent", MtAppInsId(GetAppID(), GetInsID()), kDumpLastEvents);
}

void CMtServiceIns::PrintLastEvents() const {
  int idx = 0;
  for (const std::string& name : m_dqHistory) ZurPrintf(1, 0, "byIdx: %d, event-id: %s \n", idx++, name.c_str());
}

// ---------------------------------------------------------------- the shell's requests (service task)

void CMtServiceIns::CShellHandler::Init() { InitDumps(kMtServiceShellDumps); }

void CMtServiceIns::CShellHandler::DumpMsgTrace(const TMtDumpReq& req) {
  ins_->m_byTrace = static_cast<uint8_t>(req.arg1);
}

namespace {

// The login module while the module table holds it.
CMtServiceLoginHandler* MtServiceLoginModule() {
  return static_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin));
}

}  // namespace

void CMtServiceIns::CShellHandler::DumpSetBackUp(const TMtDumpReq& /*req*/) {
  if (CMtServiceLoginHandler* login = MtServiceLoginModule()) (void)login->LoginApsWhenRegUnreachable(0);
}

void CMtServiceIns::CShellHandler::DumpSetPlatform(const TMtDumpReq& req) {
  if (CMtServiceLoginHandler* login = MtServiceLoginModule()) (void)login->SetPlatformKeepAliveTest(req.arg1);
}

void CMtServiceIns::CShellHandler::DumpDiagnoseDebug(const TMtDumpReq& req) { SetServiceDiagnoseDebug(req.arg1); }

void CMtServiceIns::CShellHandler::DumpTelSvrEvt(const TMtDumpReq& req) {
  CMtServiceCfgHandler::GetInstance()->OnTelSvrEvt(req.arg1);
}

void CMtServiceIns::CShellHandler::DumpLastEvents(const TMtDumpReq& /*req*/) { ins_->PrintLastEvents(); }
