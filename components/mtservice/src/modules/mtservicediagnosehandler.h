#pragma once
// Module 6: the diagnose module. Answers the desktop side's diagnosis
// requests (run time, terminal information, codec statistics, ports in use,
// the state of the platform servers, the debug configuration file, the local
// loop state), starts the codec's colour-bar test, runs the local loop-back
// test and the four-step network diagnosis.
//
//   mtservicediagnosehandler.cpp  module, map, information requests
//   mtservicediagnoseports.cpp    the port usage report
//   mtservicediagnoseloop.cpp     the loop-back test
//   mtservicediagnosenet.cpp      the network diagnosis
//   mtservicediagnoseips.cpp      the network diagnosis's internet probe lists
//
// Built with the service's instance: the network diagnosis gives each step a
// time-out of its own, since nothing in this system answers its pings.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/mtservicemodule.h"

namespace mt {
class TBOOL32;
class TMTSrvInfoList;
class TMtSvrStateTable;
class TMTTotalUsedPort;
class TNetAddr;
class TVidEncParam;
}  // namespace mt

// The diagnose module's debug switch (0 at start): the network diagnosis
// toggles on each start command and probes the short internal list.
extern uint32_t g_bServiceDiagnoseDebug;
// The low 16 bits of emMt_Cfg_Port's udp_base_port, read when the module is
// built (0 when unreadable); the port report's lower bound for media ports.
extern uint16_t g_wDiagUdpBasePort;

// Sets g_bServiceDiagnoseDebug to the argument and prints
// "[mtservicediagnosedebug] g_bServiceDiagnoseDebug(%s)\n" ("TRUE"/"FALSE")
// on the console. The debug command "mtservicediagnosedebug".
void SetServiceDiagnoseDebug(uint32_t bDebug);

// ---- information requests: the module's log lines go under this module.
inline constexpr char kMdlDiagnose[] = "MDL_DIAGNOSE";

class CMtServiceDiagnoseHandler : public CMtServiceModule<CMtServiceDiagnoseHandler> {
 public:
  // Network diagnosis steps (m_emPingType).
  enum : uint32_t { emPingNone = 0, emPingLan = 1, emPingInternet = 2, emPingDns = 3, emPingServer = 4 };
  // A diagnosis step without a result within this time counts as failed.
  static constexpr uint32_t kDiagStepTimer = 29530;
  static constexpr uint32_t kDiagStepMs = 10000;

  // The module, made on the first call with the given instance (the
  // service's, for the step time-out); later calls ignore the argument.
  static CMtServiceDiagnoseHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }

  // The 11-name map and the step timer, the 10-name subscription, then the
  // log module MDL_DIAGNOSE.
  void Init() override;
  void BuildMsgMap();

  // ---- information requests
  uint32_t OnGetMTRunTimeReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetTerInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetCodecStatisReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetMTSrvInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetLocalLoopStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecRibbonTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetIsDbgCfgExistReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The login state of the server type in the table; 0 (emIdle) when absent.
  static uint32_t GetSvrState(const mt::TMtSvrStateTable& table, uint32_t type);
  // Reads the TBOOL32 under key into flag, cleared when it cannot be read;
  // true when it was read.
  static bool ReadFlagKey(const char* key, mt::TBOOL32* flag);

  // ---- the port usage report
  uint32_t OnGetPortInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Appends the list stored under key with the given type; 1 (nothing
  // appended) when the key cannot be read, else 0.
  static uint32_t AddUsedPortList(mt::TMTTotalUsedPort& report, const char* key, uint32_t type);

  // ---- the loop-back test
  uint32_t LoopBackTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  void StartLoopBack();
  void StopLoopBack();
  static void PostCodecChanAddr(const char* name, int32_t component, int32_t index, const mt::TNetAddr& a1,
                                const mt::TNetAddr& a2, const mt::TNetAddr& a3, const mt::TNetAddr& a4);
  static void PostCodecChanStart(int32_t component, int32_t index);
  static void GetLoopBackVidEncParam(mt::TVidEncParam& param);

  // ---- the network diagnosis
  uint32_t OnDiagnoseServerTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNetPingTestRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDiagnoseLANCmd();
  uint32_t OnDiagnoseInternetCmd();
  uint32_t OnDiagnoseDNSCmd();
  uint32_t OnDiagnoseSelectedServerCmd();
  // Probes one address (network order, or text) for the step. 1 sent; 0
  // while the diagnosis does not run.
  uint32_t OnNetPingTestReq(uint32_t ip, uint32_t step);
  uint32_t OnNetPingTestReq(const char* address, uint32_t step);
  static void SendPingTestReq(const char* address, uint32_t step);
  static void NotifyServerTestResult(uint32_t step, bool ok);
  // Timer kDiagStepTimer: the awaited step counts as failed.
  int OnDiagStepTimeout(CMessage* msg);

  // The internet probe lists: the built-in ones (kDiagInternetProbeNumber
  // public addresses led by a public DNS server; two internal ones for the
  // debug mode), or what the settings MTSTACK_DIAG_INTERNET_PROBES and
  // MTSTACK_DIAG_INTERNET_PROBES_DEBUG name (comma-separated dotted IPv4;
  // at most 1024 entries read, bad ones skipped with a WARN line, nothing
  // usable: the built-in list). Read again at each start of a diagnosis.
  static constexpr uint32_t kDiagInternetProbeNumber = 135;
  static constexpr uint32_t kDiagInternetProbeNumberDebug = 2;
  // The list in use (the debug list while the debug switch is on).
  const std::vector<std::string>& DiagProbeList() const;

  // ---- state
  uint32_t m_emPingType = emPingNone;
  uint32_t m_nInternetIpIndex = 0;
  uint32_t m_nServerAddrListSize = 0;
  uint32_t m_nServerAddrListIndex = 0;
  uint32_t m_bStartServerTest = 0;
  uint32_t m_bCurLoop = 0;

 private:
  // ---- the network diagnosis
  // One step's outcome (a result, or its time-out as a failure): notify,
  // go on or end. 1, or 0 when no step is awaited.
  uint32_t DiagStepOutcome(bool ok);
  // Sends the probe while the diagnosis runs and starts the step's
  // time-out. 1 sent, 0 not.
  uint32_t DiagSendProbe(const char* address, uint32_t step);
  // (Re)starts the step's time-out, kDiagStepMs from now.
  void DiagArmStepTimer();
  // Reads both probe lists from their settings (a start of a diagnosis).
  void ReadDiagProbeLists();
  // The probe whose result is awaited: its step number (the userid a
  // result must carry) and whether one is awaited (set by a probe, cleared
  // by its result or its time-out).
  uint32_t m_dwDiagProbeStep = UINT32_MAX;
  bool m_bDiagProbeAwaited = false;
  std::vector<std::string> m_vecDiagProbes;
  std::vector<std::string> m_vecDiagProbesDebug;

  friend class CMtServiceModule<CMtServiceDiagnoseHandler>;
  // Reads emMt_Cfg_Port into g_wDiagUdpBasePort.
  explicit CMtServiceDiagnoseHandler(CAbstractIns* ins);
};
