#pragma once
// CMtSysCtrlMsgHandler: the service manager's table of services, its start
// modes, the keep-alive watch and the list of service definitions. All of it
// runs on the task of the application "MtSysCtrl"; nothing here is locked.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "structcfg.pb.h"

class CMtMsg;

// Check codes of binding and of the definition list.
enum EmSysCtrlErrCode : uint32_t {
  emSysCtrlErCod_Ok = 0,             // entry acceptable
  emSysCtrlErCod_SameMtAid = 1,      // another bound entry has the same mtaid
  emSysCtrlErCod_NoAliasPath = 2,    // neither alias nor path
  emSysCtrlErCod_NoSrtFunc = 3,      // no start function name
  emSysCtrlErCod_NoEndFunc = 4,      // no end function name
  emSysCtrlErCod_NoPostion = 5,      // no free slot
  emSysCtrlErCod_DefAddable = 6,     // definition may be added
  emSysCtrlErCod_DefMuti = 7,        // same alias or path already defined
  emSysCtrlErCod_DefOk = 8,          // definition is complete
  emSysCtrlErCod_DefNoAliasPath = 9,
  emSysCtrlErCod_DefNoSrtFunc = 10,
  emSysCtrlErCod_DefNoEndFunc = 11,
  emSysCtrlErCod_BadStartMod = 12,   // start mode above 2
  // Ours: a library or program that is neither a registered component nor
  // inside the configured load directory.
  emSysCtrlErCod_NotPermitted = 13,
};

class CMtSysCtrlMsgHandler : public CAbstractMsgHandler {
 public:
  static constexpr uint32_t kMaxService = 40;
  static constexpr uint32_t kKeepAliveTimer = 29406;
  static constexpr uint32_t kScanBlockInfoTimer = 29543;
  static constexpr uint32_t kScanBlockInfoMs = 300000;
  static constexpr uint32_t kDefKeepAlivePeriod = 5000;

  // Starts both timers on the owner (none without an owner, as in tests that
  // drive the handler directly).
  explicit CMtSysCtrlMsgHandler(CInstance* owner);
  ~CMtSysCtrlMsgHandler() override;

  // The process-wide handler of the running manager (null when none).
  static CMtSysCtrlMsgHandler* GetInstance();
  static void SetInstance(CMtSysCtrlMsgHandler* handler);

  // Fills the table: the registered components, then the built-in rows.
  void InitServiceTable();
  // Ends every bound service as Ev_MT_SrvEnd_Cmd would, then empties the
  // registry and stops the timers. False when an end failed.
  bool ExitAllServices();

  // ---- bus handlers (each returns 1)
  uint32_t OnBind(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnBind(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ServiceStart(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ServiceEnd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEvSrvStartResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEvSrvEndResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEvSrvKeepAliveRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDataShareSrtCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t AddServiceDefList(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ModfyServiceDefList(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t DelServiceDefList(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReInitDSSCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- timers
  int OnKeepAliveTimer(CMessage* msg);
  int OnScanBlockInfoTimer(CMessage* msg);

  // ---- checks
  // Code 0 and the first free slot, or code 5.
  uint32_t FindPostion(uint32_t* pos) const;
  uint32_t BindCheck(const mt::TServiceInfo& entry) const;
  // Whether the entry may load what it names: by library (registry) always;
  // a library or program only when its alias is a registered component (the
  // entry is then switched to the registry) or its path is inside the load
  // directory. 0 or emSysCtrlErCod_NotPermitted.
  uint32_t LoadCheck(mt::TServiceInfo& entry) const;
  static uint32_t SrvInfoAvailableCheck(const mt::TServiceDefInfo& def);
  uint32_t AddDefSrvInfoCheck(const mt::TServiceDefInfo& def) const;

  // Writes the bound slots and their count to the data store.
  void SaveServiceInfoToDS();
  // Encodes msg and posts it to the bus from the manager's instance. 1 / 0.
  static int PostMsgToDispatch(const CMtMsg& msg);

  // Dumps (InstanceDump 0 and 1).
  void ShowServiceInfo() const;
  void ShowDefServiceInfo() const;

  // Dumps of the shell commands, run on the manager's task.
  enum : uint32_t {
    kDumpServices = 1,  // mtsysctrlshowservice, InstanceDump 0
    kDumpDefServices,   // mtsysctrlshowdefservice, InstanceDump 1
    kDumpLastMsgs,      // mtsysctrllastmsg
  };
  void DumpServices(const TMtDumpReq& req);
  void DumpDefServices(const TMtDumpReq& req);
  void DumpLastMsgs(const TMtDumpReq& req);

  // ---- read access for dumps and tests
  const mt::TServiceInfo& GetServiceInfo(uint32_t slot) const { return m_atServiceInfo[slot]; }
  uint32_t GetBindCount() const { return m_dwBindSysTolIndex; }
  const mt::TServiceDefInfo& GetDefServiceInfo(uint32_t pos) const { return m_atDefServiceInfo[pos]; }
  uint32_t GetDefCount() const { return m_dwDefBindSysTolIndex; }
  uint32_t GetKeepAlivePeriod() const { return m_dwKeepAlivePeriod; }
  // The slot of the first bound entry with that alias, or -1.
  int FindSlotByAlias(const std::string& alias) const;

 private:
  using StartOp = void (CMtSysCtrlMsgHandler::*)(uint32_t slot);

  void ServiceStartByLib(uint32_t slot);
  void ServiceStartByDll(uint32_t slot);
  void ServiceStartByProess(uint32_t slot);
  // Ends the slots of that alias; false when an end function reported failure.
  bool EndServiceByAlias(const std::string& alias);
  // Marks a slot whose end failed and reports it in the data store.
  void EndFailed(uint32_t slot, const char* how);
  void ClearSlot(uint32_t slot);
  void CloseDll(uint32_t slot);
  void ReapEndedProcesses();
  // Slot whose alias matches the alias a service reports in its start result.
  int FindSlotByReportedAlias(const std::string& alias) const;

  mt::TServiceInfo m_atServiceInfo[kMaxService];
  uint32_t m_dwBindSysTolIndex = 0;
  mt::TServiceDefInfo m_atDefServiceInfo[kMaxService];
  uint32_t m_dwDefBindSysTolIndex = 0;
  uint32_t m_dwKeepAlivePeriod = kDefKeepAlivePeriod;
  std::map<uint32_t, StartOp> m_mapStartMod;

  // Platform time (ms) of each slot's last start, start result or
  // keep-alive: the keep-alive watch measures silence from it.
  uint64_t m_aqwLastSeenMs[kMaxService] = {};
  // Whether each slot's service has sent a keep-alive since its last start:
  // only those are watched. A component that reports a keep-alive time in
  // its start result but sends no keep-alives (mtrtcservice) is never
  // flagged for its silence.
  bool m_abKeepAliveSeen[kMaxService] = {};
  // Handles of libraries opened by the start by shared library (the record's
  // 32-bit dllhandler cannot hold them).
  void* m_apDllHandle[kMaxService] = {};
  // Ended child processes not reaped yet.
  std::vector<int> m_vecEndedPids;
};
