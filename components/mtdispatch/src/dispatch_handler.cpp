// The bus's handler: subscriptions, keep-alive towards the service manager,
// and the hand-over of every other message to the bus.

#include "dispatch_handler.h"

#include "msg_bus.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/post.h"

namespace {

constexpr uint32_t kSmallMsgBufSize = 4096;

CMtDispatchMsgHandler* g_pcHandler = nullptr;

enum class PostResult { kOk, kEncodeFailed, kPostFailed, kNoReceiver };

bool SysCtrlRunning() { return static_cast<bool>(CAppRef(ZurGetAppID(kSysCtrlInsId))); }

// Encodes into a 4096-byte buffer and posts straight to the service
// manager's instance (not through the bus). When the manager's application
// is not there (the stack stops the manager before the bus, so the bus's
// end report has no receiver) nothing is posted and the result is
// kNoReceiver: nobody is left to tell, which is no fault of the bus.
PostResult PostToSysCtrl(const CMtMsg& msg) {
  char buf[kSmallMsgBufSize];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) return PostResult::kEncodeFailed;
  if (!SysCtrlRunning()) return PostResult::kNoReceiver;
  if (ZurPost(kSysCtrlInsId, EV_MTMSG, buf, len, 0, kDispatchInsId, 0, MT_POST_TIMEOUT_MS) != 0)
    return SysCtrlRunning() ? PostResult::kPostFailed : PostResult::kNoReceiver;
  return PostResult::kOk;
}

}  // namespace

CMtDispatchMsgHandler* CMtDispatchMsgHandler::Init(CInstance* owner) {
  if (!owner) MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::Init]pcZurIns is NULL！");
  if (g_pcHandler) return g_pcHandler;
  g_pcHandler = new CMtDispatchMsgHandler(owner);
  g_pcHandler->InitMsgHandlers();
  CMsgBus::Init();
  return g_pcHandler;
}

CMtDispatchMsgHandler* CMtDispatchMsgHandler::GetInstance() { return g_pcHandler; }

void CMtDispatchMsgHandler::Destroy() {
  CMsgBus::Destroy();
  delete g_pcHandler;
  g_pcHandler = nullptr;
}

void CMtDispatchMsgHandler::InitMsgHandlers() {
  // Binding into the maps cannot fail (always 1).
  (void)RegMsgHandler("Ev_MT_Subscribe_Cmd", &CMtDispatchMsgHandler::OnSubscribeCmd);
  (void)RegMsgHandler("Ev_MT_UnSubscribe_Cmd", &CMtDispatchMsgHandler::OnUnSubscribeCmd);
  (void)RegTimerHandler(kDispatchKeepAliveTimer, &CMtDispatchMsgHandler::OnKeepLiveTime);
}

uint32_t CMtDispatchMsgHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg) return 0;
  MT_LOG_DEBUG(kMdlDispatch, "[CMtDispatchMsgHandler::HandleMsg] msg =  %s", msg->GetMsgId().c_str());
  if (CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode) == 1) return 1;
  CMsgBus* bus = CMsgBus::GetInstance();
  return bus ? static_cast<uint32_t>(bus->DispatchMsg(msg, srcId, srcNode)) : 0;
}

int CMtDispatchMsgHandler::HandleMsg(CMessage* msg) {
  CMsgBus* bus = CMsgBus::GetInstance();
  if (!bus) return 0;
  if (CAbstractMsgHandler::HandleMsg(msg) == 1) return 1;
  return bus->DispatchMsg(msg);
}

uint32_t CMtDispatchMsgHandler::OnSubscribeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMsgBus* bus = CMsgBus::GetInstance();
  if (!bus) return 0;
  bus->SubscribeMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtDispatchMsgHandler::OnUnSubscribeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMsgBus* bus = CMsgBus::GetInstance();
  if (!bus) return 0;
  bus->UnSubscribeMsg(msg, srcId, srcNode);
  return 1;
}

// ---------------------------------------------------------------- keep-alive

void CMtDispatchMsgHandler::StartKeepLive() {
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
  mt::TBOOL32 result;
  result.set_value(true);
  msg.AddBody(result);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("dispatch");
  info.set_mtaid(kDispatchAppId);
  info.set_time(10000);
  msg.AddBody(info);
  mt::TString version;
  version.set_value(kDispatchVersion);
  msg.AddBody(version);
  switch (PostToSysCtrl(msg)) {
    case PostResult::kEncodeFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::StartKeepLive]Ev_MT_SrvStartResult_Ntf Encode failed!");
      return;
    case PostResult::kPostFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::StartKeepLive]Ev_MT_SrvStartResult_Ntf ZurPost failed!");
      break;
    case PostResult::kNoReceiver:
      MT_LOG_INFO(kMdlDispatch, "[CMtDispatchMsgHandler::StartKeepLive]no service manager, start result not sent");
      break;
    case PostResult::kOk:
      break;
  }
  SetTimer(kDispatchKeepAliveTimer, kDispatchKeepAliveMs);
}

int CMtDispatchMsgHandler::OnKeepLiveTime(CMessage* msg) {
  KillTimer(kDispatchKeepAliveTimer);
  MT_LOG_DEBUG(kMdlDispatch, "CMtDispatchMsgHandler::OnKeepLiveTime");
  CMtMsg ntf;
  ntf.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
  // The service manager counts a keep-alive only with the sender's
  // application id as body 0.
  mt::TU32 appId;
  appId.set_value(kDispatchAppId);
  ntf.AddBody(appId);
  switch (PostToSysCtrl(ntf)) {
    case PostResult::kEncodeFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf Encode failed!");
      return 0;
    case PostResult::kPostFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf ZurPost failed!");
      break;
    case PostResult::kNoReceiver:
      MT_LOG_DEBUG(kMdlDispatch, "[CMtDispatchMsgHandler::OnKeepLiveTime]no service manager, keep-alive not sent");
      break;
    case PostResult::kOk:
      break;
  }
  SetTimer(kDispatchKeepAliveTimer, kDispatchKeepAliveMs);
  return 1;
}

void CMtDispatchMsgHandler::StopKeepLive() {
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_SrvEndtResult_Ntf");
  // false, as in the end report of every component.
  mt::TBOOL32 result;
  result.set_value(false);
  msg.AddBody(result);
  mt::TU32 appId;
  appId.set_value(kDispatchAppId);
  msg.AddBody(appId);
  switch (PostToSysCtrl(msg)) {
    case PostResult::kEncodeFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::StopKeepLive]Ev_MT_SrvEndtResult_Ntf Encode failed!");
      return;
    case PostResult::kPostFailed:
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchMsgHandler::StopKeepLive]Ev_MT_SrvEndtResult_Ntf ZurPost failed!");
      break;
    case PostResult::kNoReceiver:
      MT_LOG_INFO(kMdlDispatch, "[CMtDispatchMsgHandler::StopKeepLive]the service manager has ended, end result not sent");
      break;
    case PostResult::kOk:
      break;
  }
  KillTimer(kDispatchKeepAliveTimer);
}
