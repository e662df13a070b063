#pragma once
// Stand-in components: the start and stop of a terminal component whose real
// code is not in the tree yet. Each stand-in lives in the folder of the
// component it stands for and describes its applications as rows of
// TMtStandInApp; the mechanics below create those applications, report the
// start result, keep-alives and end result to the service manager through
// the bus like the real component, and end them again. The real component
// replaces the folder's src/ and keeps its include/<dir>/start.h.
//
//   constexpr TMtStandInApp kRestApp = {"rest", 121, 80, 500, 204800,
//                                       {"rest", 5000, "", 5000, false}};
//   int RestStart(void* startParam) {
//     mtLogRegModule("MDL_REST", "rest", 0);
//     return MtStandInStartApp(kRestApp, "MDL_REST");
//   }
//   int RestStop() { return MtStandInStopApp(kRestApp, "MDL_REST"); }
//
// Rows must have static storage: the application's instance reads its row on
// its own task.

#include <cstdint>

// What an application says about itself to the service manager.
struct TMtStandInReport {
  // Alias of Ev_MT_SrvStartResult_Ntf (body 1, TSrvKeepLiveInfo.sysalias);
  // null: the application reports no start result.
  const char* alias;
  uint32_t time;         // TSrvKeepLiveInfo.time, milliseconds
  const char* version;   // body 2 (TString); null sends ""
  uint32_t keepAliveMs;  // period of Ev_MT_SrvKeepAlive_Ntf (TU32 app id); 0: none
  bool reportsEnd;       // Ev_MT_SrvEndtResult_Ntf (true, app id) when it quits
};

// One platform application of a stand-in (one instance).
struct TMtStandInApp {
  const char* name;
  uint16_t appId;
  uint8_t priority;
  uint16_t queueSize;
  uint32_t stackSize;
  TMtStandInReport report;
};

// Timer of the keep-alive, on the application's instance.
inline constexpr uint32_t kMtStandInKeepAliveTimer = 29413;

// The run mode of a start parameter: its first u32; 0 for a null pointer.
uint32_t MtStandInRunMode(const void* startParam);

// Initialises the platform layer when it is not up yet (telnet off, 512
// nodes, 1024 dispatch messages). 1 up; 0 failed (logged under module).
[[nodiscard]] int MtStandInEnsurePlatform(const char* module);

// With a non-zero run mode connects a node to the kernel at 127.0.0.1 port
// 60001 and makes it the kernel node of this process' posts; a failure logs
// failText at ERROR under module and gives 0. Run mode 0: nothing, 1.
[[nodiscard]] int MtStandInConnectKernel(const void* startParam, const char* module, const char* failText);

// Creates the application (its instance then reports as the row says).
// 1 created, or already running (logged); 0 when the platform refused it
// (logged at ERROR under module).
[[nodiscard]] int MtStandInStartApp(const TMtStandInApp& app, const char* module);

// Quits the application and waits for it (QuitApp). 1 ended or not running;
// 0 when it did not end in time (logged at ERROR under module).
[[nodiscard]] int MtStandInStopApp(const TMtStandInApp& app, const char* module);

// Whether the application exists now.
bool MtStandInIsRunning(const TMtStandInApp& app);
