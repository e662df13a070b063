// Start and stop of the record component, its instance, the handler
// manager and the debug commands.

#include "record_app.h"

#include <iterator>
#include <mutex>

#include "call_record_handler.h"
#include "local_roster_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtrecord/start.h"
#include "zur/shell.h"

const TMtComponentRow kRecordRow = {kMtRecordApp,
                                    kRecordModule,
                                    {.alias = "record",
                                     .time = kRecordKeepAliveMs,
                                     .version = kRecordVersion,
                                     .keepAliveMs = kRecordKeepAliveMs,
                                     .reportsEnd = true,
                                     .keepAliveTimer = kRecordKeepAliveTimer,
                                     .endResult = false}};

namespace {

using CMtRecordApp = zTemplate<CMtRecordIns, 1, CAppNoData, static_cast<unsigned char>(0)>;

CMtRecordApp& RecordApp() {
  static CMtRecordApp app;
  return app;
}

std::unique_ptr<CMtRecordMsgHandlerMgr>& RecordMgrSlot() {
  static std::unique_ptr<CMtRecordMsgHandlerMgr> mgr;
  return mgr;
}

struct TRecordCmdRow {
  const char* name;
  ZurCmdFunc fn;
};

const TRecordCmdRow kRecordCmdRows[] = {
    {"mtrecordhelp", ZUR_CMD_FN(&mtrecordhelp)},
    {"mtrecordver", ZUR_CMD_FN(&mtrecordver)},
};

}  // namespace

// ---- handler manager

CMtRecordMsgHandlerMgr::CMtRecordMsgHandlerMgr()
    : m_pcCallRecord(std::make_unique<CMtCallRecordHandler>()),
      m_pcLocalRoster(std::make_unique<CMtLocalRosterHandler>()) {
  m_pcCallRecord->SetRoster(m_pcLocalRoster.get());
}

CMtRecordMsgHandlerMgr::~CMtRecordMsgHandlerMgr() = default;

CMtRecordMsgHandlerMgr& CMtRecordMsgHandlerMgr::GetInstance() {
  auto& slot = RecordMgrSlot();
  if (slot == nullptr) slot.reset(new CMtRecordMsgHandlerMgr());
  return *slot;
}

void CMtRecordMsgHandlerMgr::Release() { RecordMgrSlot().reset(); }

void CMtRecordMsgHandlerMgr::SubscribeMsg() {
  m_pcCallRecord->SubscribeMsg();
  m_pcLocalRoster->SubscribeMsg();
}

uint32_t CMtRecordMsgHandlerMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (m_pcCallRecord->HandleMsg(msg, srcId, srcNode) != 1) (void)m_pcLocalRoster->HandleMsg(msg, srcId, srcNode);
  return 1;
}

int CMtRecordMsgHandlerMgr::HandleMsg(CMessage* msg) {
  if (m_pcCallRecord->HandleMsg(msg) != 1) (void)m_pcLocalRoster->HandleMsg(msg);
  return 1;
}

// ---- instance

uint32_t CMtRecordIns::StartIns(uint32_t /*initParam*/) {
  CMtRecordMsgHandlerMgr::GetInstance().Roster().SetTimerOwner(this);
  CMtRecordMsgHandlerMgr::GetInstance().SubscribeMsg();
  return 1;
}

void CMtRecordIns::StopIns() { CMtRecordMsgHandlerMgr::GetInstance().Roster().SetTimerOwner(nullptr); }

uint32_t CMtRecordIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_DEBUG(kRecordModule, "[CMtRecordIns::MessageProc]: Func In(Protobuf). ");
  if (msg == nullptr) return 1;
  return CMtRecordMsgHandlerMgr::GetInstance().HandleMsg(msg, srcId, srcNode);
}

uint32_t CMtRecordIns::EventProc(CMessage* msg) {
  MT_LOG_DEBUG(kRecordModule, "[CMtRecordIns::MessageProc]: Func In(ZUR). ");
  if (msg == nullptr) return 0;
  return static_cast<uint32_t>(CMtRecordMsgHandlerMgr::GetInstance().HandleMsg(msg));
}

// ---- debug commands

void mtrecordhelp() { mtPrintf("mtrecordver():print version of mtrecord\n"); }

void mtrecordver() { mtPrintf("version: %s   compile time: %s:%s\n", kRecordVersion, __DATE__, __TIME__); }

void RecordRegisterCommands() {
  // The shell keeps every registration: once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TRecordCmdRow& row : kRecordCmdRows) ZurRegCommand(row.name, row.fn, "");
  });
}

// ---- start and stop

int RecordStart(void* startParam) {
  mtLogRegModule(kRecordModule, "record", 0);
  if (MtEnsurePlatform(kRecordModule, "RecordStart") != 1) return 0;
  if (MtConnectKernel(startParam, kRecordModule, "[RecordStart]connect to kernel failed!\n") != 1) return 0;
  // The handlers exist before the first message arrives.
  (void)CMtRecordMsgHandlerMgr::GetInstance();
  if (MtComponentStartApp(kRecordRow, &RecordApp(), "RecordStart") != 1) return 0;
  MT_LOG_INFO(kRecordModule, "[RecordStart]...\n");
  RecordRegisterCommands();
  return 1;
}

int RecordStop() {
  const int result = MtComponentStopApp(kRecordRow, &RecordApp(), "RecordStop");
  MT_LOG_INFO(kRecordModule, "[RecordStop]...\n");
  return result;
}
