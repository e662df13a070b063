#pragma once
// The service manager "MtSysCtrl" (application 102): starts, ends and watches
// the terminal components, keeps their table in the data store
// (emMt_Rt_SysCtrlSrvInfo, emMt_Rt_SysCtrlSrvNum) and a list of service
// definitions.
//
// Start order of a process (the stack start, StartMtSysCtrl in mtstackctrl):
// platform up, data store up (InitDSS + InitMtDsc), linked-in components
// registered with CSysCtrlLoadLib::OnAdd, MtSysCtrlAppStart(), the bus
// (MtDispatchStart), then MtSysCtrlSubscribeMsg(). Stop: MtSysCtrlAppStop()
// ends every bound service (the end functions of the registered components
// run on the manager's task) and then the manager itself.

#include <cstdint>

#include "mtabstractinstance/mtapps.h"

namespace mt {
class TTerminalInfo;
}

// Start function of a component: takes a pointer to the start parameter (its
// first u32 is the run mode; the manager passes a zero 64-bit value).
using MtSrvStartFunc = int (*)(void* startParam);
// End function of a component: 1 when the component ended, 0 when it did not
// (for example when its application did not quit in time).
using MtSrvEndFunc = int (*)();

// Application id, instance id and name of the service manager.
inline constexpr uint16_t kMtSysCtrlAppId = kMtSysCtrlApp;
inline constexpr uint32_t kMtSysCtrlInsId = MtAppInsId(kMtSysCtrlApp);

// Registry of the components linked into the process, by alias. Fill it
// before MtSysCtrlAppStart: the manager's instance copies it into its table
// when it starts, and empties it when it ends. Not locked: fill it from the
// thread that starts the stack.
class CSysCtrlLoadLib {
 public:
  static constexpr uint32_t kMaxNum = 40;
  static constexpr uint32_t kMaxAliasLen = 32;

  struct TEntry {
    char achAlias[kMaxAliasLen + 1];
    MtSrvStartFunc pStartFunc;
    MtSrvEndFunc pEndFunc;
  };

  // The process-wide registry, created empty on first use.
  static CSysCtrlLoadLib* GetInstance();

  // Registers a linked-in component. 1 registered (or the alias was already
  // registered: the first functions stay); 0 refused (null or empty alias,
  // more than 32 characters, a null function, or 40 entries already).
  [[nodiscard]] int OnAdd(const char* alias, MtSrvStartFunc start, MtSrvEndFunc end);

  // The entry of exactly that alias, or null.
  const TEntry* Find(const char* alias) const;
  uint32_t Count() const { return m_dwCount; }
  const TEntry* At(uint32_t index) const { return index < m_dwCount ? &m_atEntry[index] : nullptr; }
  // Forgets every entry (the manager's exit; tests).
  void Clear();

 private:
  CSysCtrlLoadLib() = default;
  uint32_t m_dwCount = 0;
  TEntry m_atEntry[kMaxNum] = {};
};

// A component that must be restarted with the data store (the NMS adapter)
// registers here: the manager calls the hook while it handles
// Ev_MT_BLL_ReInitDss_Cmd, after the data store and the RPC server are
// re-initialised and before Ev_MT_BLL_ReInitDss_Ntf goes out, on its own task.
// One hook; a later call replaces it, null removes it. Safe from any thread.
using MtSysCtrlReInitHook = int (*)();
void MtSysCtrlSetReInitHook(MtSysCtrlReInitHook hook);
// The hook set now; null when none is.
MtSysCtrlReInitHook MtSysCtrlGetReInitHook();

// Creates the application "MtSysCtrl" (priority 80, queue 80, stack 204800)
// and registers the debug commands mtsysctrlver, mtsysctrlhelp,
// mtsysctrlshowservice, mtsysctrlshowdefservice and mtsysctrllastmsg.
// The platform must be up. 1 started, 0 failed.
[[nodiscard]] int MtSysCtrlAppStart();

// Subscribes the manager's message names at the bus (the bus must run).
// 1 posted, 0 failed (logged).
[[nodiscard]] int MtSysCtrlSubscribeMsg();

// Ends the manager: its exit takes back its subscriptions at the bus (when
// the bus runs), ends every bound service, then the application quits. 1 done; 0 when a service's end function failed or the application
// did not quit in time (logged as an error).
[[nodiscard]] int MtSysCtrlAppStop();

// The directory from which Ev_MT_SrvBind_Cmd and the service definitions may
// load libraries (start by shared library) or run programs (start as a
// process). Off by default (null or empty): then only the components
// registered with CSysCtrlLoadLib can be bound, whatever start mode is asked.
// With a directory, a path is accepted only when it resolves (symbolic
// links and ".." followed) to a file inside that directory.
void MtSysCtrlSetLoadDir(const char* dir);

// Writes the terminal information under emMt_Rt_TerlInfo (the stack start
// does it once the bus runs). 1 written; 0 when the write failed (logged).
[[nodiscard]] int MtSysCtrlSetMtInfo(const mt::TTerminalInfo& info);

// Ports of the data store and of the RPC server shown by mtsysctrlhelp.
void MtSysCtrlSetPorts(uint16_t dssPort, uint16_t rpcServerPort);
