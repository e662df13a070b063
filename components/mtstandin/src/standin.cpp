// The shared mechanics of the stand-in components: one generic instance that
// reads its row (TMtStandInApp) by application id and reports to the service
// manager through the bus, and the start and stop of its application.

#include "mtstandin/standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace {

constexpr uint16_t kKernelPort = 60001;
constexpr uint16_t kKernelHb = 10;
constexpr uint8_t kKernelHbNum = 3;
constexpr uint32_t kKernelConnectTimeoutMs = 3000;

const TMtStandInApp* RowOf(uint16_t appId);

class CStandInIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t /*initParam*/) override {
    row_ = RowOf(GetAppID());
    if (row_ == nullptr) return 0;
    const TMtStandInReport& report = row_->report;
    // Armed before the start result goes out, so that whoever sees the
    // result knows the keep-alives are running.
    if (report.keepAliveMs != 0) SetTimer(kMtStandInKeepAliveTimer, report.keepAliveMs);
    if (report.alias != nullptr) ReportStart();
    return 1;
  }

  void InsExit() override {
    if (row_ == nullptr) return;
    // A restarted application must not inherit the old keep-alive timer.
    if (row_->report.keepAliveMs != 0) KillTimer(kMtStandInKeepAliveTimer);
    if (row_->report.reportsEnd) ReportEnd();
    row_ = nullptr;
  }

  uint32_t MessageProc(CMessage* msg) override {
    if (msg == nullptr || row_ == nullptr || msg->event != kMtStandInKeepAliveTimer) return 0;
    KillTimer(kMtStandInKeepAliveTimer);
    CMtMsg alive;
    alive.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
    mt::TU32 id;
    id.set_value(row_->appId);
    alive.AddBody(id);
    Post(alive);
    SetTimer(kMtStandInKeepAliveTimer, row_->report.keepAliveMs);
    return 1;
  }

 private:
  // Intended: the start result is always a success; a stand-in has
  // nothing that could fail once its instance runs.
  void ReportStart() {
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
    mt::TBOOL32 result;
    result.set_value(true);
    msg.AddBody(result);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias(row_->report.alias);
    info.set_mtaid(row_->appId);
    info.set_time(row_->report.time);
    msg.AddBody(info);
    mt::TString version;
    version.set_value(row_->report.version != nullptr ? row_->report.version : "");
    msg.AddBody(version);
    Post(msg);
  }

  // Intended: the end result is always a success, whatever the stop does next.
  void ReportEnd() {
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvEndtResult_Ntf");
    mt::TBOOL32 result;
    result.set_value(true);
    msg.AddBody(result);
    mt::TU32 id;
    id.set_value(row_->appId);
    msg.AddBody(id);
    Post(msg);
  }

  void Post(const CMtMsg& msg) {
    // An application that outlives the stack's stop (upgrade keeps running)
    // has no bus left to report to: nobody to tell, not a failure.
    if (MtGetKernelNodeId() == 0 && !CAppRef(MT_DISPATCH_APPID)) {
      MT_LOG_DEBUG("MDL_MTMSG", "[%s] no bus, %s not sent", row_->name, msg.GetMsgId().c_str());
      return;
    }
    if (MtPostMsgToDispatch(msg, ZurMakeIID(row_->appId, 1), 0, MtGetKernelNodeId()) != 1) {
      mtLogError("MDL_MTMSG", "[%s] post %s failed\n", row_->name, msg.GetMsgId().c_str());
    }
  }

  const TMtStandInApp* row_ = nullptr;
};

using CStandInApp = zTemplate<CStandInIns, 1>;


// An application object and the row it runs. Objects are made on the first
// start of their application and live until the process ends, so that a
// task never outlives its object.
struct Slot {
  std::unique_ptr<CStandInApp> app;
  const TMtStandInApp* row = nullptr;
};

// The table of slots, made on first use and never destroyed: a stand-in's
// task may still read its row while the process runs its exit handlers.
struct Slots {
  std::mutex mu;  // held only to look up or insert
  std::map<uint16_t, Slot> byApp;
};
Slots& TheSlots() {
  static Slots* const slots = new Slots();
  return *slots;
}

const TMtStandInApp* RowOf(uint16_t appId) {
  Slots& s = TheSlots();
  std::lock_guard lock(s.mu);
  const auto it = s.byApp.find(appId);
  return it == s.byApp.end() ? nullptr : it->second.row;
}

CStandInApp* AppOf(uint16_t appId) {
  Slots& s = TheSlots();
  std::lock_guard lock(s.mu);
  const auto it = s.byApp.find(appId);
  return it == s.byApp.end() ? nullptr : it->second.app.get();
}

// Binds the row to its application object (made on first use).
CStandInApp* BindApp(const TMtStandInApp& row) {
  Slots& s = TheSlots();
  std::lock_guard lock(s.mu);
  Slot& slot = s.byApp[row.appId];
  if (!slot.app) slot.app = std::make_unique<CStandInApp>();
  slot.row = &row;
  return slot.app.get();
}

}  // namespace

uint32_t MtStandInRunMode(const void* startParam) {
  if (startParam == nullptr) return 0;
  uint32_t mode = 0;
  std::memcpy(&mode, startParam, sizeof mode);
  return mode;
}

int MtStandInEnsurePlatform(const char* module) {
  if (ZurIsInitialized()) return 1;
  TZurInitParam init;
  init.dwTelnetOff = 1;
  init.dwTelnetPort = 0;
  init.pchModuleName = nullptr;
  init.dwNodeNum = 512;
  init.dwDispatchQueSize = 1024;
  const uint32_t code = ZurInitEx(&init);
  // Another component may have brought it up meanwhile.
  if (code != ZUR_INIT_OK && !ZurIsInitialized()) {
    mtLogError(module, "platform init failed, code %u\n", code);
    return 0;
  }
  return 1;
}

int MtStandInConnectKernel(const void* startParam, const char* module, const char* failText) {
  if (MtStandInRunMode(startParam) == 0) return 1;
  const uint32_t node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), kKernelPort, kKernelHb, kKernelHbNum,
                                          kKernelConnectTimeoutMs, nullptr, 0);
  if (node == 0) {
    mtLogError(module, "%s", failText);
    return 0;
  }
  MtSetKernelNodeId(node);
  return 1;
}

int MtStandInStartApp(const TMtStandInApp& row, const char* module) {
  if (MtStandInIsRunning(row)) {
    mtLogWarn(module, "[MtStandInStartApp] %s(%u) is already running\n", row.name, row.appId);
    return 1;
  }
  CStandInApp* app = BindApp(row);
  if (MtStartApp(app, row.name, row.appId, row.priority, row.queueSize, row.stackSize, 0) != 1) {
    mtLogError(module, "[MtStandInStartApp] create app %s(%u) failed\n", row.name, row.appId);
    return 0;
  }
  return 1;
}

int MtStandInStopApp(const TMtStandInApp& row, const char* module) {
  CStandInApp* app = AppOf(row.appId);
  if (app == nullptr || !MtStandInIsRunning(row)) return 1;
  if (QuitApp(app) != 1) {
    mtLogError(module, "[MtStandInStopApp] %s(%u) did not quit in time\n", row.name, row.appId);
    return 0;
  }
  return 1;
}

bool MtStandInIsRunning(const TMtStandInApp& row) { return static_cast<bool>(CAppRef(row.appId)); }
