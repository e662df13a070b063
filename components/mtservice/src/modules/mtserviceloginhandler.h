#pragma once
// Module 8: the login module. The desktop side logs in to and out of the
// platform's servers through it: the address-server (APS) login and logout go
// to the APS client, the IM login to the IM service, the platform API login to
// the REST service (a request whose reply comes back the same way), the
// bandwidth test to the misc service and the NMS login to the agent module.
// Results come back under the component's name, update the server-state table
// and go on under the desktop side's name.
//
// The module also judges the APS client's login responses, chooses the next
// address server (the queue of configured servers, the run-time list the
// platform returned, the backup lists) and asks the APS client to change
// server when registration finds the platform unreachable.
//
// Everything runs on the service's task.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "modules/mtserviceloginstatic.h"
#include "modules/mtservicemodule.h"
#include "structcfg.pb.h"

class CMtServiceLoginHandler : public CMtServiceModule<CMtServiceLoginHandler> {
 public:
  // The agent logs in to the network-management server at the first body's
  // address (the configuration module calls it after an NMS address change).
  uint32_t OnLoginNMSCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Server types with an entry in the server-state table (emAPS .. emCsv).
  static constexpr uint32_t kSvrTypeCount = 18;
  static constexpr uint32_t kNoQueryId = 0xFFFFFFFF;

  // One entry of the server-state table.
  struct TSvrLoginInfo {
    mt::EmServerType emSvrType = mt::emAPS;
    uint32_t dwPreSvrNum = 0;  // predecessors that must be logged in first
    std::array<mt::EmServerType, kSvrTypeCount> aemPreSvr{};
    mt::EmServerState emSvrState = mt::emIdle;
    uint32_t dwQueryId = kNoQueryId;  // outstanding name resolution
  };

  // Timers of the module's instance.
  static constexpr uint32_t kLoginApsAgainTimer = 29492;    // log in again after a refusal, 3000 ms
  static constexpr uint32_t kLoginNextApsTimer = 29488;     // next address, the address's timeout
  static constexpr uint32_t kApsKeepAliveTimer = 29525;     // keep-alive, g_dwKeepAliveDuration
  static constexpr uint32_t kLoginApsSelectTimer = 29499;   // address selection, 10 ms
  static constexpr uint32_t kLoginApsTryIfNetTimer = 29509;  // retry once the network is up
  static constexpr uint32_t kApsDelayLogoutTimer = 29526;   // delayed logout after a server change
  static constexpr uint32_t kLoginApsAgainMs = 3000;
  static constexpr uint32_t kLoginApsSelectMs = 10;

  // The module owns the service instance (it runs timers); a later call
  // with a null instance returns the existing module.
  static CMtServiceLoginHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }
  void Init() override;
  // Subscribes the module's names in their fixed order (one
  // Ev_MT_Subscribe_Cmd). 1 posted; 0 not.
  using CMtServiceAbstractHandler::SubscribeMsg;
  uint32_t SubscribeMsg();

  // Reads the backup address lists (emMt_Cfg_BackUpAPSList) into
  // m_mapLastSuccessAps: every entry, the first one per configured address
  // wins. 1.
  uint32_t LoadLastSuccessApsAddrCfg();
  // Fills the APS queue from emMt_Cfg_APSList and starts the address
  // selection.
  void StartApsLogin(const mt::TMtSvrType& svr);
  // Current address server, platform type and version as the login result
  // reports them.
  void FillPlatformInfo(mt::TMtPlatformInfo& info);

  // Server-state table: entry t takes state s, which also goes to
  // emMt_Rt_SvrLoginStatus. 0 for a type outside the table, else 1.
  uint32_t SetSvrState(uint32_t type, uint32_t state);
  // Stores {type, state} in emMt_Rt_SvrLoginStatus (read-modify-write) and
  // posts Ev_MT_BLL_SetSvrLoginStatusRt_Ntf with the whole table. A type or
  // state outside their enumerations is logged and ignored. 1 stored and
  // posted; 0 not.
  uint32_t SaveSvrLoginStatus(uint32_t type, uint32_t state);
  // A service reports the state of its server (the IM bridge, the REST,
  // data-conference and upgrade services): stored and reported. 1.
  uint32_t OnServerDisConnectNtf(uint32_t type, uint32_t state);
  // Reloads the login tactics of the server-login engine. 0.
  uint32_t LoadSvrLoginTactics();
  // Reports every connected server to the agent.
  void ReportAllSrvConnectInfoToAgent();
  // Logs out of every server after the platform changed them. 1.
  uint32_t OnLogoutAllServerCmd();
  // Switches the registration server of the call protocol in use on or off. 1.
  uint32_t ChangeGk(uint32_t bEnable);

  // Asks the APS client to move to another server
  // (Ev_MT_LoginApsWhenRegUnreachable_Cmd, TBOOL32 bRecover). 1 asked; 0
  // refused: during a call, while a change is already under way (until the
  // next login result or logout), or when the command could not be posted.
  uint32_t LoginApsWhenRegUnreachable(uint32_t bRecover);
  // Starts the address selection (timer 29499, 10 ms), so it runs after the
  // message in hand.
  void LoginApsServer();
  // The address selection (timer 29499). 1.
  int LoginApsAfterCloseSockets(CMessage* msg = nullptr);
  // Takes the backup list of the current configured server into use
  // (bStart 1), or ends the login once it is used up (0). 1.
  uint32_t SwitchBackUpAps(uint32_t bStart);
  // Ev_MT_BLL_ApsLoginResult_Ntf: the result, the address when bAddIp, the
  // platform information.
  void PostApsLoginResult(const mt::TMtApsLoginErrcode& result, bool bAddIp);
  // True unless emMt_Rt_SvrLoginStatus holds the type as logged in.
  bool IsServerLoginEnable(mt::EmServerType type);
  // A refused login with no configured server left in the queue.
  void LoginApsAgainIfRecvErrcode();

  // The platform keep-alive test: 1 sets the address-server token to a
  // placeholder and the keep-alive period to 35000 ms and starts the
  // keep-alive timer (SetAPSKeepAliveTimer); any other value empties the
  // token. 1.
  uint32_t SetPlatformKeepAliveTest(uint32_t bTest);
  // Restarts timer 29525 with the keep-alive period; without a token or a
  // period logs an error and leaves it stopped.
  void SetAPSKeepAliveTimer();
  void KillAPSKeepAliveTimer();

  // ---- state (read by tests)
  uint32_t m_dwReqSqn = 0;  // request counter of the server-login engine
  std::array<TSvrLoginInfo, kSvrTypeCount> m_atSvrLoginInfo{};
  std::deque<mt::TMtAPSSvr> m_queApsLogin;
  std::vector<mt::TMtAPSSvr> m_vecApsLoginSvr;
  mt::TMtAPSSvrAddr m_tLastApsSvrAddr;
  uint32_t m_bChangeAps = 0;
  uint32_t m_bRecoverAps = 0;  // nothing sets it to 1; the address walk's log lines show it as 0
  uint32_t m_bQueueHeadStored = 0;
  uint32_t m_bChangingApsByUnreachable = 0;
  std::map<uint32_t, mt::TMtAPSAddrCfg> m_mapLastSuccessAps;
  mt::TMtPlatformInfo m_tPlatformInfo;
  mt::TMtAPSSvr m_tCurApsSvr;

 private:
  friend class CMtServiceModule<CMtServiceLoginHandler>;
  explicit CMtServiceLoginHandler(CAbstractIns* ins) : CMtServiceModule(ins) {}

  // ---- server-login engine (desktop side's server lists, name resolution)
  uint32_t OnSvrLoginFromSdkCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvrLogoutFromSdkCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvrDomainTranslateRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvrStateNtfFromService(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvrLoginFromSelf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvrLogoutFromSelf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSvSvrLoginTacticsCfgNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnServerState_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- address server
  uint32_t OnLoginApsServer(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeApsNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginApsServerWithParam(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutApsServer(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginApsServerRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApsLoginResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGotoLoginAps(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginBackUp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutBussService(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAPSPlatformInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApsKeepAliveCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- NMS, platform API, IM, bandwidth test
  uint32_t OnLoginNMSResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutNMSCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutNMSNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginPlatformAPIReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginPlatformAPIRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogOutPlatformAPICmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginXMPPReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutXMPPReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginXMPPRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLoginNtsCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- timers
  int OnLoginApsTimeOut(CMessage* msg);
  int OnLoginNextApsTimeOut(CMessage* msg);
  int OnApsKeepAliveTimer(CMessage* msg);
  int OnLoginApsTryIfNetConnect(CMessage* msg);
  int OnAPSDelayLogoutTimeOut(CMessage* msg);

  // Stores the queued server Q as the current address (into cur and
  // emMt_Rt_CurAPS) with the configured HTTP login port.
  void SetCurApsFromQueuedSvr(const mt::TMtAPSSvr& queued, mt::TMtAPSSvrAddr& cur);
  // Writes the address to emMt_Rt_CurAPS (a failure is logged).
  static void WriteCurAps(const mt::TMtAPSSvrAddr& cur, const char* where);

  static const TMtMsgRoute<CMtServiceLoginHandler> kRoutes[];
  static const TMtTimerRoute<CMtServiceLoginHandler> kTimers[];
};
