// The bus's handler: subscriptions, keep-alive towards the service manager,
// and the hand-over of every other message to the bus.

#include "dispatch_handler.h"

#include "msg_bus.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/post.h"

const TMtDumpRoute<CMtDispatchMsgHandler> CMtDispatchMsgHandler::kDumps[] = {
    {kDumpSessionTable, &CMtDispatchMsgHandler::DumpSessionTable},
    {kDumpSubsTable, &CMtDispatchMsgHandler::DumpSubsTable},
    {kDumpSubsOfMsg, &CMtDispatchMsgHandler::DumpSubsOfMsg},
    {kDumpRecords, &CMtDispatchMsgHandler::DumpRecords},
    {kDumpSetRecordCount, &CMtDispatchMsgHandler::DumpSetRecordCount},
};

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

// The bus takes the subscription commands itself (it subscribes nothing).
const TMtMsgRoute<CMtDispatchMsgHandler> CMtDispatchMsgHandler::kRoutes[] = {
    {ev::Ev_MT_Subscribe_Cmd, &CMtDispatchMsgHandler::OnSubscribeCmd},
    {ev::Ev_MT_UnSubscribe_Cmd, &CMtDispatchMsgHandler::OnUnSubscribeCmd},
};

void CMtDispatchMsgHandler::InitMsgHandlers() {
  RegRoutes(kRoutes);
  InitDumps(kDumps);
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

// ---------------------------------------------------------------- reports

namespace {

// How each report's outcome is logged, by EmMtReport.
struct ReportTexts {
  const char* step;        // the log texts' prefix
  const char* noReceiver;  // INFO (DEBUG for the keep-alive) when no service manager runs
};
const ReportTexts kReportTexts[] = {
    {"[CMtDispatchMsgHandler::StartKeepLive]", "no service manager, start result not sent"},
    {"[CMtDispatchMsgHandler::OnKeepLiveTime]", "no service manager, keep-alive not sent"},
    {"[CMtDispatchMsgHandler::StopKeepLive]", "the service manager has ended, end result not sent"},
};

}  // namespace

void CMtDispatchMsgHandler::PostReport(const CMtMsg& msg, EmMtReport kind) {
  const ReportTexts& texts = kReportTexts[static_cast<size_t>(kind)];
  const char* name = msg.GetMsgId().c_str();
  if (kind == EmMtReport::kKeepAlive) MT_LOG_DEBUG(kMdlDispatch, "CMtDispatchMsgHandler::OnKeepLiveTime");
  switch (PostToSysCtrl(msg)) {
    case PostResult::kEncodeFailed:
      MT_LOG_ERROR(kMdlDispatch, "%s%s Encode failed!", texts.step, name);
      break;
    case PostResult::kPostFailed:
      MT_LOG_ERROR(kMdlDispatch, "%s%s ZurPost failed!", texts.step, name);
      break;
    case PostResult::kNoReceiver:
      if (kind == EmMtReport::kKeepAlive) {
        MT_LOG_DEBUG(kMdlDispatch, "%s%s", texts.step, texts.noReceiver);
      } else {
        MT_LOG_INFO(kMdlDispatch, "%s%s", texts.step, texts.noReceiver);
      }
      break;
    case PostResult::kOk:
      break;
  }
}

// ---------------------------------------------------------------- dumps

void CMtDispatchMsgHandler::DumpSessionTable(const TMtDumpReq&) {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->ShowSessionTable();
}

void CMtDispatchMsgHandler::DumpSubsTable(const TMtDumpReq&) {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->ShowSubsTable();
}

void CMtDispatchMsgHandler::DumpSubsOfMsg(const TMtDumpReq& req) {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->ShowSubsOfMsg(req.text);
}

void CMtDispatchMsgHandler::DumpRecords(const TMtDumpReq& req) {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->ShowDispatchRecord(req.arg1);
}

void CMtDispatchMsgHandler::DumpSetRecordCount(const TMtDumpReq& req) {
  if (CMsgBus* bus = CMsgBus::GetInstance()) bus->SetDispatchRecordCount(req.arg1);
}
