// The lifecycle of a component's application: platform bring-up, kernel
// connection, the start and stop of the application, and the reports of
// CMtReportingIns to the service manager.

#include "mtabstractinstance/mtlifecycle.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace {

std::atomic<uint16_t> kernel_port{kMtDefaultKernelPort};
constexpr uint16_t kLifecycleKernelHb = 10;
constexpr uint8_t kLifecycleKernelHbNum = 3;
constexpr uint32_t kLifecycleKernelConnectMs = 3000;

// An application with no code of its own: it only reports.
class CMtReportOnlyIns : public CMtReportingIns {};
using CMtReportOnlyApp = zTemplate<CMtReportOnlyIns, 1>;

// The row of an application id and, for one that only reports, its object.
// Objects are made on the first start of their application and live until
// the process ends, so that a task never outlives its object.
struct Binding {
  std::unique_ptr<CMtReportOnlyApp> app;
  const TMtComponentRow* row = nullptr;
};

// Made on first use and never destroyed: an application's task may still
// read its row while the process runs its exit handlers.
struct Bindings {
  std::mutex mu;  // held only to look up or insert
  std::map<uint16_t, Binding> byApp;
};
Bindings& TheBindings() {
  static Bindings* const bindings = new Bindings();
  return *bindings;
}

// Binds the row to its application id; without an app the built-in object
// (made on first use) is the application.
CApp* Bind(const TMtComponentRow& row, CApp* app) {
  Bindings& b = TheBindings();
  std::lock_guard lock(b.mu);
  Binding& binding = b.byApp[row.appId];
  binding.row = &row;
  if (app != nullptr) return app;
  if (!binding.app) binding.app = std::make_unique<CMtReportOnlyApp>();
  return binding.app.get();
}

CApp* BoundApp(const TMtComponentRow& row, CApp* app) {
  if (app != nullptr) return app;
  Bindings& b = TheBindings();
  std::lock_guard lock(b.mu);
  const auto it = b.byApp.find(row.appId);
  return it == b.byApp.end() ? nullptr : it->second.app.get();
}

// The application's row: the component row's own, else the table's.
const TMtAppRow* AppRowOf(const TMtComponentRow& row) {
  return row.app != nullptr ? row.app : MtFindApp(row.appId);
}

const char* AppName(const TMtComponentRow& row) {
  const TMtAppRow* app = AppRowOf(row);
  return app != nullptr ? app->name : "?";
}

}  // namespace

uint32_t MtRunMode(const void* startParam) {
  if (startParam == nullptr) return 0;
  uint32_t mode = 0;
  std::memcpy(&mode, startParam, sizeof mode);
  return mode;
}

namespace {

// 0 up (already, or now, or by another component meanwhile), else the
// platform's start-up code.
uint32_t InitPlatform(bool telnetOn, bool* started) {
  if (started != nullptr) *started = false;
  if (ZurIsInitialized()) return ZUR_INIT_OK;
  TZurInitParam init;
  init.dwTelnetOff = telnetOn ? 0 : 1;
  init.dwTelnetPort = 0;
  init.pchModuleName = nullptr;
  init.dwNodeNum = 512;
  init.dwDispatchQueSize = 1024;
  const uint32_t code = ZurInitEx(&init);
  if (code == ZUR_INIT_OK) {
    if (started != nullptr) *started = true;
    return ZUR_INIT_OK;
  }
  return ZurIsInitialized() ? ZUR_INIT_OK : code;
}

}  // namespace

int MtEnsurePlatform(const char* module, const char* caller, bool telnetOn) {
  const uint32_t code = InitPlatform(telnetOn, nullptr);
  if (code != ZUR_INIT_OK) {
    MT_LOG_ERROR(module, "[%s]platform init failed, code %u\n", caller, code);
    return 0;
  }
  return 1;
}

int MtInitPlatform(bool telnetOn, bool* pbStarted) { return InitPlatform(telnetOn, pbStarted) == ZUR_INIT_OK ? 1 : 0; }

uint16_t MtKernelPort() { return kernel_port.load(std::memory_order_relaxed); }

void MtSetKernelPort(uint16_t port) { kernel_port.store(port, std::memory_order_relaxed); }

int MtConnectKernel(const void* startParam, const char* module, const char* failText) {
  if (MtRunMode(startParam) == 0) return 1;
  return MtConnectKernelNode(module, failText, true);
}

int MtConnectKernelNode(const char* module, const char* failText, bool keepNode) {
  const uint32_t node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), MtKernelPort(), kLifecycleKernelHb,
                                          kLifecycleKernelHbNum, kLifecycleKernelConnectMs, nullptr, 0);
  if (node == 0) {
    mtLogError(module, "%s", failText);
    return 0;
  }
  if (keepNode) MtSetKernelNodeId(node);
  return 1;
}

int MtComponentStartApp(const TMtComponentRow& row, CApp* app, const char* caller) {
  const TMtAppRow* table = AppRowOf(row);
  if (table == nullptr || table->appId != row.appId) {
    MT_LOG_ERROR(row.module, "[%s] application %u is not in the table\n", caller, row.appId);
    return 0;
  }
  if (MtComponentIsRunning(row)) {
    mtLogWarn(row.module, "[%s] %s(%u) is already running\n", caller, table->name, row.appId);
    return 1;
  }
  CApp* bound = Bind(row, app);
  if (MtStartApp(bound, table->name, table->appId, table->priority, table->queueSize, table->stackSize, 0) != 1) {
    mtLogError(row.module, "[%s] create app %s(%u) failed\n", caller, table->name, row.appId);
    return 0;
  }
  return 1;
}

int MtComponentStopApp(const TMtComponentRow& row, CApp* app, const char* caller) {
  CApp* bound = BoundApp(row, app);
  if (bound == nullptr || !MtComponentIsRunning(row)) return 1;
  if (QuitApp(bound) != 1) {
    mtLogError(row.module, "[%s] %s(%u) did not quit in time\n", caller, AppName(row), row.appId);
    return 0;
  }
  return 1;
}

bool MtComponentIsRunning(const TMtComponentRow& row) { return static_cast<bool>(CAppRef(row.appId)); }

const TMtComponentRow* MtFindComponentRow(uint16_t appId) {
  Bindings& b = TheBindings();
  std::lock_guard lock(b.mu);
  const auto it = b.byApp.find(appId);
  return it == b.byApp.end() ? nullptr : it->second.row;
}

// ---- reports ------------------------------------------------------------------------

CMtMsg MtMakeStartResult(const TMtComponentRow& row) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SrvStartResult_Ntf);
  mt::TBOOL32 result;
  result.set_value(true);
  msg.AddBody(result);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias(row.report.alias != nullptr ? row.report.alias : "");
  info.set_mtaid(row.appId);
  info.set_time(row.report.time);
  msg.AddBody(info);
  mt::TString version;
  version.set_value(row.report.version != nullptr ? row.report.version : "");
  msg.AddBody(version);
  return msg;
}

CMtMsg MtMakeKeepAlive(uint16_t appId) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  // The service manager counts a keep-alive only with the sender's
  // application id as body 0.
  mt::TU32 id;
  id.set_value(appId);
  msg.AddBody(id);
  return msg;
}

CMtMsg MtMakeEndResult(const TMtComponentRow& row) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SrvEndtResult_Ntf);
  mt::TBOOL32 result;
  result.set_value(row.report.endResult);
  msg.AddBody(result);
  mt::TU32 id;
  id.set_value(row.appId);
  msg.AddBody(id);
  return msg;
}

uint32_t CMtReportingIns::InsInit(uint32_t initParam) {
  row_ = MtFindComponentRow(GetAppID());
  if (StartIns(initParam) == 0) return 0;
  if (row_ == nullptr) return 1;
  const TMtAppReport& report = row_->report;
  if (report.keepAliveMs != 0) SetTimer(report.keepAliveTimer, report.keepAliveMs);
  if (report.alias != nullptr) PostReport(MtMakeStartResult(*row_), EmMtReport::kStartResult);
  return 1;
}

void CMtReportingIns::InsExit() {
  StopIns();
  if (row_ == nullptr) return;
  const TMtAppReport& report = row_->report;
  // A restarted application must not inherit the old keep-alive timer.
  if (report.keepAliveMs != 0) KillTimer(report.keepAliveTimer);
  if (report.reportsEnd) PostReport(MtMakeEndResult(*row_), EmMtReport::kEndResult);
  row_ = nullptr;
}

uint32_t CMtReportingIns::MessageProc(CMessage* msg) {
  if (msg == nullptr) return 0;
  if (row_ != nullptr && row_->report.keepAliveMs != 0 && msg->event == row_->report.keepAliveTimer) {
    return static_cast<uint32_t>(SendKeepAlive());
  }
  return EventProc(msg);
}

int CMtReportingIns::SendKeepAlive() {
  if (row_ == nullptr || row_->report.keepAliveMs == 0) return 0;
  KillTimer(row_->report.keepAliveTimer);
  PostReport(MtMakeKeepAlive(row_->appId), EmMtReport::kKeepAlive);
  SetTimer(row_->report.keepAliveTimer, row_->report.keepAliveMs);
  return 1;
}

void CMtReportingIns::PostReport(const CMtMsg& msg, EmMtReport /*kind*/) {
  const char* name = row_ != nullptr ? AppName(*row_) : "?";
  // An application that outlives the stack's stop (upgrade keeps running)
  // has no bus left to report to: nobody to tell, not a failure.
  if (MtGetKernelNodeId() == 0 && !CAppRef(MT_DISPATCH_APPID)) {
    MT_LOG_DEBUG("MDL_MTMSG", "[%s] no bus, %s not sent", name, msg.GetMsgId().c_str());
    return;
  }
  if (MtPostMsgToDispatch(msg, ZurMakeIID(GetAppID(), 1), 0, MtGetKernelNodeId()) != 1) {
    mtLogError("MDL_MTMSG", "[%s] post %s failed\n", name, msg.GetMsgId().c_str());
  }
}
