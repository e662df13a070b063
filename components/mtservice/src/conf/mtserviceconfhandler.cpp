// The conference module: owner of registration control and call control, and
// the user-data filter in front of them.

#include "conf/mtserviceconfhandler.h"

#include <mutex>

#include "conf/mtcall.h"
#include "conf/mtreg.h"
#include "conf/mtserviceconfhandler_cmds.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceins.h"
#include "mtservicelog.h"

namespace mtconfhandler_detail {

CMtServiceConfHandler* g_pcConfHandler = nullptr;

// Prefix of the user data that addresses the conference side.
constexpr char kConfUserDataPrefix[] = "mtconf";

}  // namespace mtconfhandler_detail

CMtServiceConfHandler::CMtServiceConfHandler(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {}

CMtServiceConfHandler::~CMtServiceConfHandler() = default;

CMtServiceConfHandler* CMtServiceConfHandler::GetInstance(CAbstractIns* ins) {
  if (mtconfhandler_detail::g_pcConfHandler == nullptr) {
    mtconfhandler_detail::g_pcConfHandler = new CMtServiceConfHandler(ins);
  }
  return mtconfhandler_detail::g_pcConfHandler;
}

void CMtServiceConfHandler::Init() {
  (void)mtLogRegModule(kMdlMtConf, "mtservice", 0);
  // The shell keeps every registration (a second one would be a second
  // entry): once per process, whatever the number of service starts.
  static std::once_flag commandsOnce;
  std::call_once(commandsOnce, MtConfRegCommands);
  InitConfDumps();

  auto* ins = static_cast<CAbstractIns*>(GetOwner());
  m_pcCall = CMtCall::GetInstance(ins);
  m_pcReg = CMtReg::GetInstance(ins);

  if (m_pcCall->Create() == 0) MT_LOG_ERROR(kMdlMtConf, "[CMtServiceConfHandler::Init] mtcall create failed");
  if (m_pcReg->Create() == 0) MT_LOG_ERROR(kMdlMtConf, "[CMtServiceConfHandler::Init] mtreg create failed");
}

void CMtServiceConfHandler::Exit() {
  CMtCall::DestroyInstance();
  m_pcCall = nullptr;
  CMtReg::DestroyInstance();
  m_pcReg = nullptr;
  mtconfhandler_detail::g_pcConfHandler = nullptr;
  delete this;
}

bool CMtServiceConfHandler::IsConfUserData(const std::string& userData) {
  if (userData.empty()) return true;
  uint32_t a = 0;
  uint32_t b = 0;
  return MtParseStarKey(userData.c_str(), mtconfhandler_detail::kConfUserDataPrefix, a, b) == 1;
}

uint32_t CMtServiceConfHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (m_pcReg == nullptr || m_pcCall == nullptr || msg == nullptr) return 0;

  const std::string& name = msg->GetMsgId();
  const std::string& userData = msg->GetUserData();
  const CMtServiceIns* ins = CMtServiceIns::Running();
  if (ins != nullptr && ins->GetTrace() == 1) {
    mtPrintf("[CMtServiceConfHandler::HandleMsg]msg=%s, userid=%s \n", name.c_str(), userData.c_str());
  }
  if (name == ev::Ev_Mtpa_CallDisconnected_Ntf) {
    MT_LOG_INFO(kMdlMtConf, "[CMtServiceConfHandler::HandleMsg]   calldis, str=%s，module=%d,srcid = %d",
                userData.c_str(), static_cast<int>(srcId >> 16), static_cast<int>(srcId));
  } else if (name == ev::Ev_Mtpa_CallConnected_Ntf) {
    MT_LOG_INFO(kMdlMtConf, "[CMtServiceConfHandler::HandleMsg]   callconnect, str=%s,module=%d,srcid = %d",
                userData.c_str(), static_cast<int>(srcId >> 16), static_cast<int>(srcId));
  }

  // User data for someone else than the conference side: the later modules.
  if (!IsConfUserData(userData)) return 0;

  if (m_pcReg->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  return m_pcCall->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

int CMtServiceConfHandler::HandleMsg(CMessage* msg) {
  if (msg != nullptr && msg->event == EV_MTINS_DUMP) return HandleDump(msg);
  if (m_pcReg == nullptr || m_pcCall == nullptr) return 0;
  if (m_pcReg->HandleMsg(msg) != 0) return 1;
  return m_pcCall->HandleMsg(msg) != 0 ? 1 : 0;
}
