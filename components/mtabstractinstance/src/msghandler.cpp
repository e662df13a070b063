// CAbstractMsgHandler: the route maps, subscription, posting to the bus and
// timers of a component's handler; and the bus post functions.

#include <cstdio>
#include <mutex>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "zur/log.h"
#include "zur/post.h"

namespace {

constexpr const char* kModule = "MDL_MTMSG";
constexpr const char* kSubscribeCmd = ev::Ev_MT_Subscribe_Cmd;
constexpr const char* kUnSubscribeCmd = ev::Ev_MT_UnSubscribe_Cmd;

void RegLogModuleOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mtLogRegModule(kModule, "mtabstractinstance", 0); });
}

// A subscription command: one mt.TSubsMsgID body with the names in order.
void BuildNamesMsg(const char* cmd, std::span<const std::string> names, CMtMsg& msg) {
  mt::TSubsMsgID body;
  for (const std::string& name : names) body.add_msgid(name);
  msg.SetMsgId(cmd);
  msg.AddBody(body);
}

}  // namespace

// ---------------------------------------------------------------- posting

int MtPostMsgToIns(const CMtMsg& msg, uint32_t dstId, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode) {
  // One envelope at most 65,535 bytes: it travels with a u16 length.
  uint8_t buf[kMtMsgMaxLen];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    RegLogModuleOnce();
    mtLogError(kModule, "[MtPostMsgToIns] msg encode failed, msg=%s, size=%zu\n", msg.GetMsgId().c_str(),
               msg.EncodedSize());
    return 0;
  }
  const int ret = ZurPost(dstId, EV_MTMSG, buf, len, dstNode, srcId, srcNode, MT_POST_TIMEOUT_MS);
  if (ret != 0) {
    RegLogModuleOnce();
    mtLogError(kModule, "[MtPostMsgToIns] zurpost failed, msg=%s,dst=%u,res=%d\n", msg.GetMsgId().c_str(),
               dstId, ret);
    return 0;
  }
  return 1;
}

int MtPostMsgToDispatch(const CMtMsg& msg, uint32_t srcId, uint32_t srcNode, uint32_t dstNode) {
  return MtPostMsgToIns(msg, MT_DISPATCH_IID, dstNode, srcId, srcNode);
}

// ---------------------------------------------------------------- maps

CAbstractMsgHandler::~CAbstractMsgHandler() {
  m_pOwner = nullptr;
  m_mapMsgHandlers.clear();
  m_mapTimerHandlers.clear();
  m_mapDumpHandlers.clear();
}

uint32_t CAbstractMsgHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  const auto it = m_mapMsgHandlers.find(msg->GetMsgId());
  if (it == m_mapMsgHandlers.end()) return 0;
  return (this->*(it->second))(msg, srcId, srcNode);
}

int CAbstractMsgHandler::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 0;
  if (msg->event == EV_MTINS_DUMP) return HandleDump(msg);
  const auto it = m_mapTimerHandlers.find(static_cast<uint32_t>(msg->event));
  if (it == m_mapTimerHandlers.end()) return 0;
  return (this->*(it->second))(msg);
}

int CAbstractMsgHandler::RegMsgHandlerFn(std::string_view name, MsgFn fn) {
  const auto it = m_mapMsgHandlers.find(name);
  if (it != m_mapMsgHandlers.end()) {
    it->second = fn;
  } else {
    m_mapMsgHandlers.emplace(std::string(name), fn);
  }
  return 1;
}

int CAbstractMsgHandler::RegTimerHandlerFn(uint32_t id, TimerFn fn) {
  m_mapTimerHandlers[id] = fn;
  return 1;
}

int CAbstractMsgHandler::UnRegMsgHandler(std::string_view name) {
  const auto it = m_mapMsgHandlers.find(name);
  if (it != m_mapMsgHandlers.end()) m_mapMsgHandlers.erase(it);
  return 1;
}

bool CAbstractMsgHandler::IsMsgRegistered(std::string_view name) const {
  return m_mapMsgHandlers.find(name) != m_mapMsgHandlers.end();
}

int CAbstractMsgHandler::UnRegTimerHandler(uint32_t id) {
  m_mapTimerHandlers.erase(id);
  return 1;
}

bool CAbstractMsgHandler::IsTimerRegistered(uint32_t id) const {
  return m_mapTimerHandlers.count(id) != 0;
}

void CAbstractMsgHandler::ClearMsgHandlers() { m_mapMsgHandlers.clear(); }
void CAbstractMsgHandler::ClearTimerHandlers() { m_mapTimerHandlers.clear(); }

std::vector<std::string> CAbstractMsgHandler::GetMsgNames() const {
  std::vector<std::string> names;
  names.reserve(m_mapMsgHandlers.size());
  for (const auto& [name, fn] : m_mapMsgHandlers) names.push_back(name);
  return names;
}

void CAbstractMsgHandler::ExitRoutes() {
  for (const auto& [id, fn] : m_mapTimerHandlers) KillTimer(id);
  ClearTimerHandlers();
  ClearMsgHandlers();
  m_mapDumpHandlers.clear();
}

// ---------------------------------------------------------------- bus

int CAbstractMsgHandler::SubscribeMsgs(std::span<const std::string> names) {
  CMtMsg sub;
  BuildNamesMsg(kSubscribeCmd, names, sub);
  return Post(sub);
}

int CAbstractMsgHandler::UnSubscribeMsgs(std::span<const std::string> names) {
  CMtMsg unsub;
  BuildNamesMsg(kUnSubscribeCmd, names, unsub);
  return Post(unsub);
}

int CAbstractMsgHandler::SubscribeMsgMap() {
  const std::vector<std::string> names = GetMsgNames();
  return SubscribeMsgs(names);
}

uint32_t CAbstractMsgHandler::GetPostSrcId() const {
  if (m_pOwner != nullptr) return ZurMakeIID(m_pOwner->GetAppID(), m_pOwner->GetInsID());
  return m_dwPostSrcId;
}

int CAbstractMsgHandler::Post(CMtMsg& msg) {
  return MtPostMsgToDispatch(msg, GetPostSrcId(), 0, MtGetKernelNodeId());
}

int CAbstractMsgHandler::PostNotify(CMtMsg& msg) {
  msg.SetSessionId({});
  return Post(msg);
}

int CAbstractMsgHandler::Reply(const CMtMsg& req, CMtMsg& rsp) {
  rsp.SetSessionId(req.GetSessionId());
  rsp.SetReqPath(req.GetReqPath());
  return Post(rsp);
}

int CAbstractMsgHandler::PostRequest(CMtMsg& msg) {
  msg.PushReqPath();  // the session id (the hop the request came from), if any
  msg.SetSessionId({});
  return Post(msg);
}

int CAbstractMsgHandler::PostReply(CMtMsg& msg) {
  msg.SetSessionId(msg.PopReqPath());
  return Post(msg);
}

// ---------------------------------------------------------------- timers

void CAbstractMsgHandler::SetTimer(uint32_t timerId, uint32_t ms, uint32_t param) {
  if (m_pOwner == nullptr) return;
  const int ret = m_pOwner->SetTimer(timerId, ms, param);
  if (ret != 0) {
    ZurPrintf(1, 0, "[CAbstractMsgHandler::SetTimer] dwTimerId=%d, dwMS=%d, nRet=%d \n",
              static_cast<int>(timerId), static_cast<int>(ms), ret);
  }
}

void CAbstractMsgHandler::KillTimer(uint32_t timerId) {
  if (m_pOwner == nullptr) return;
  m_pOwner->KillTimer(timerId);
}
