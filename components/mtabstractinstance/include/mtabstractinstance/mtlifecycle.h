#pragma once
// The lifecycle of a component's application, driven by one row: the
// application (a row of the application table), its log module and what it
// reports to the service manager. A start function reads top to bottom:
//
//   constexpr TMtComponentRow kRow = {kMtRestApp, "MDL_REST", {"rest", 5000, "", 5000, false}};
//   int RestStart(void* startParam) {
//     mtLogRegModule("MDL_REST", "rest", 0);
//     if (MtEnsurePlatform("MDL_REST", "RestStart") != 1) return 0;                 // when not up
//     if (MtConnectKernel(startParam, "MDL_REST", "[RestStart]...failed!") != 1) return 0;  // run mode != 0
//     ... component steps ...
//     if (MtComponentStartApp(kRow, &app, "RestStart") != 1) return 0;   // null app: a reporting-only one
//     MT_LOG_INFO("MDL_REST", "[RestStart]...");
//     return 1;
//   }
//   int RestStop() { return MtComponentStopApp(kRow, &app, "RestStop"); }
//
// The instance side is CMtReportingIns: it arms the keep-alive, sends the
// start result, the keep-alives and the end report as the row says. Rows
// must have static storage: an instance reads its row on its own task.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/mtmsg.h"

// Timer of the keep-alive unless a row names another.
inline constexpr uint32_t kMtKeepAliveTimer = 29413;

// What an application says about itself to the service manager.
struct TMtAppReport {
  // Alias of Ev_MT_SrvStartResult_Ntf (body 1, TSrvKeepLiveInfo.sysalias);
  // null: the application reports no start result.
  const char* alias = nullptr;
  uint32_t time = 0;               // TSrvKeepLiveInfo.time, milliseconds
  const char* version = nullptr;   // body 2 (TString); null sends ""
  uint32_t keepAliveMs = 0;        // period of Ev_MT_SrvKeepAlive_Ntf (TU32 app id); 0: none
  bool reportsEnd = false;         // Ev_MT_SrvEndtResult_Ntf (endResult, app id) when it quits
  uint32_t keepAliveTimer = kMtKeepAliveTimer;
  bool endResult = true;           // body 0 of the end report
};

// One application of a component.
struct TMtComponentRow {
  uint16_t appId;      // a row of the application table (mtapps.h)
  const char* module;  // log module of the start and stop texts
  TMtAppReport report;
  // An application outside the table (test components): its own row, whose
  // id equals appId. Null: the table's row.
  const TMtAppRow* app = nullptr;
};

// The reports' messages, as an instance of the row sends them:
// Ev_MT_SrvStartResult_Ntf (TBOOL32 true, TSrvKeepLiveInfo {alias, app id,
// time}, TString version), Ev_MT_SrvKeepAlive_Ntf (TU32 app id) and
// Ev_MT_SrvEndtResult_Ntf (TBOOL32 endResult, TU32 app id).
CMtMsg MtMakeStartResult(const TMtComponentRow& row);
CMtMsg MtMakeKeepAlive(uint16_t appId);
CMtMsg MtMakeEndResult(const TMtComponentRow& row);

// The kinds of report, as given to CMtReportingIns::PostReport.
enum class EmMtReport { kStartResult, kKeepAlive, kEndResult };

// The run mode of a start parameter: its first u32; 0 for a null pointer.
uint32_t MtRunMode(const void* startParam);

// Brings the platform layer up when it is not up yet: 512 nodes, 1024
// dispatch messages, telnet port 0, the telnet server off unless telnetOn.
// 1 up (already, or now, or by another component meanwhile); 0 when the
// platform refused (logged at ERROR under module: "[caller]platform init
// failed, code N").
[[nodiscard]] int MtEnsurePlatform(const char* module, const char* caller, bool telnetOn = false);
// The same without the log line, for the platform's own applications that
// print their failure themselves; *pbStarted (when given) tells whether this
// call brought the platform up.
[[nodiscard]] int MtInitPlatform(bool telnetOn = false, bool* pbStarted = nullptr);

// The kernel's TCP port on 127.0.0.1, where components that run apart from
// the kernel connect their node. One setting for the whole process, safe to
// read and set from any task; a connection made before a change stays.
inline constexpr uint16_t kMtDefaultKernelPort = 60001;
uint16_t MtKernelPort();
void MtSetKernelPort(uint16_t port);

// Connects a node to the kernel at 127.0.0.1, the kernel port (MtKernelPort,
// 60001 by default; heartbeat 10 s, 3 misses); with keepNode it becomes the
// kernel node of this process' posts.
// 1 connected; 0 when it failed (failText logged at ERROR under module).
[[nodiscard]] int MtConnectKernelNode(const char* module, const char* failText, bool keepNode);
// With a non-zero run mode MtConnectKernelNode(module, failText, true); run
// mode 0: nothing, 1.
[[nodiscard]] int MtConnectKernel(const void* startParam, const char* module, const char* failText);

// Creates the row's application with the table's name, priority, queue and
// stack on app (null: a built-in instance that only reports) and binds the
// row to it, so that its instance reports as the row says. 1 created, or
// already running (WARN); 0 when the platform refused it (ERROR "[caller]
// create app NAME(ID) failed"; nothing is reported then).
[[nodiscard]] int MtComponentStartApp(const TMtComponentRow& row, CApp* app = nullptr, const char* caller = "MtStandInStartApp");
// Quits the application and waits for it (QuitApp). 1 ended or not
// running; 0 when it did not end in time (ERROR "[caller] NAME(ID) did not
// quit in time").
[[nodiscard]] int MtComponentStopApp(const TMtComponentRow& row, CApp* app = nullptr, const char* caller = "MtStandInStopApp");
// Whether the row's application exists now.
bool MtComponentIsRunning(const TMtComponentRow& row);
// The row last bound to an application id; null when none was.
const TMtComponentRow* MtFindComponentRow(uint16_t appId);

// Instance base of a reporting application. It arms the keep-alive (before
// the start result goes out, so that whoever sees the result knows the
// keep-alives run), sends the start result, a keep-alive per period and the
// end report, all from the row bound to its application. Components put
// their own steps into the hooks below.
class CMtReportingIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t initParam) final;
  void InsExit() final;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMessage* msg) final;

  // Posts one Ev_MT_SrvKeepAlive_Ntf and re-arms the timer. 1.
  int SendKeepAlive();

 protected:
  // The component's start step on the application's task; 0 refuses the
  // start (nothing is reported).
  virtual uint32_t StartIns(uint32_t initParam) { (void)initParam; return 1; }
  // The component's stop step, before the end report.
  virtual void StopIns() {}
  // Platform events other than the keep-alive timer.
  virtual uint32_t EventProc(CMessage* msg) { (void)msg; return 0; }
  // Sends one report. By default to the bus from this instance to the kernel
  // node, and nothing (DEBUG) while no bus runs in this process.
  virtual void PostReport(const CMtMsg& msg, EmMtReport kind);

  const TMtComponentRow* Row() const { return row_; }

 private:
  const TMtComponentRow* row_ = nullptr;
};
