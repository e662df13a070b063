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
#include <set>
#include <string>
#include <vector>

#include "modules/mtserviceloginstatic.h"
#include "modules/mtservicemodule.h"
#include "structcfg.pb.h"

namespace Json {
class Value;
}

// The request context a login request hands back to its reply callback.
struct TApsRequestContext {
  uint32_t value = 0;          // returned as the TU32 body of Ev_MT_LoginApsSvr_Rsp
  uint32_t is_ip_svr = 0;      // the server was configured by address, not by name
  uint32_t reserved = 0;       // not read
  uint32_t request_state = 0;  // 1: the request has just been started
};

class CMtServiceLoginHandler : public CMtServiceModule<CMtServiceLoginHandler> {
 public:
  // The agent logs in to the network-management server at the first body's
  // address (the configuration module calls it after an NMS address change).
  uint32_t OnLoginNMSCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Server types with an entry in the server-state table (emAPS .. emCsv).
  static constexpr uint32_t kSvrTypeCount = 18;
  static constexpr uint32_t kNoQueryId = 0xFFFFFFFF;
  // The last valid name-resolution id: (0xFFFF) | (17 << 16).
  static constexpr uint32_t kMaxQueryId = 0x11FFFF;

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
  static constexpr uint32_t kLoginNextApsMinMs = 1000;    // timer 29488 never runs shorter
  static constexpr uint32_t kApsDelayLogoutMs = 20000;    // timer 29526

  // Operations of the server-login engine on one server.
  static constexpr uint32_t kSvrOprLogin = 1;
  static constexpr uint32_t kSvrOprAddrResolved = 2;
  static constexpr uint32_t kSvrOprLogout = 3;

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

  // ---- server-login engine (mtserviceloginengine.cpp)
  // One operation (kSvrOpr...) on the server of that type. 1.
  uint32_t HandleSvrLoginOpr(uint32_t opr, uint32_t type);
  // The operation on every waiting server, in ascending type order. 1.
  uint32_t LoginWaitingSvrs(uint32_t opr);
  void TryLoginSvr(TSvrLoginInfo& entry);
  void LoginSvr(uint32_t type);
  void LogoutSvr(uint32_t type);
  // Ev_MT_BLL_Svr_Login_Result_Ntf with error mtMakeErrCode(14, 0, n, 0).
  void PostSvrLoginResultToSdk(uint32_t n, uint32_t type, uint32_t state);
  // Ev_MT_BLL_Domain_Translation_Req; domain null: none given.
  void PostDomainTranslateReq(uint32_t queryId, const std::string* domain);
  // The request number: m_dwReqSqn, then incremented.
  uint32_t TakeReqSqn() { return m_dwReqSqn++; }

  // ---- address-server replies (mtserviceloginreply.cpp)
  // Reply callbacks of the web-API client. They run on its network thread,
  // copy their arguments into a THttpCBParam and post it to the module
  // (Ev_MT_ApsLoginCB_Cmd, Ev_MT_ApsPlatInfoCB_Cmd, Ev_MT_ApsRegisterCB_Cmd);
  // the handlers below do the work on the service's task. context: a
  // TApsRequestContext (login), a uint32_t (platform information), unused
  // (registration).
  static void HttpsCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen, const char* head,
                            int32_t headLen, void* context);
  static void PlatinfoCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen, const char* head,
                               int32_t headLen, void* context);
  static void AliApsRegisterCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen,
                                     const char* head, int32_t headLen, void* context);
  // Builds the registration request's address (not sent).
  void AliApsRegister();
  // The last request address AliApsRegister built (read by tests).
  std::string m_strLastRegisterUrl;
  uint32_t UpdateLastSuccessApsAddrCfg();
  uint32_t SaveBackUpApsListCfg();
  static bool PreParseHttpCBParam(const std::string& body, uint32_t bodyLen, Json::Value& doc);
  static bool IsOkApsErrId(uint32_t id, mt::TMtApsLoginErrcode& err);
  static uint32_t MapApsErrId(uint32_t id);
  static bool CheckApsErrIdAndRelogin(mt::TMtApsLoginErrcode& err, uint32_t id);
  static bool ParseAndStoreAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps& svrs);
  static bool ParseOldAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps& svrs);
  static void FillSrvInfoFromAps(const Json::Value& info, mt::TMTSrvInfoFromAps& svrs);
  static void FillSvrInfo(const Json::Value& info, const char* key, mt::TMTServerAddress& addr);
  static void ParseUserInfoFromAps(const Json::Value& mtInfo, mt::TMTUserInfoFromAps& user, std::string& privileges);
  static void ParsePlatformAttr(const Json::Value& attr);
  static void SplitSupportConfType(const std::string& text, mt::TMTUserPrevilege& prev);
  static void SaveUserPrevilegeToDs(const std::string& privileges);
  static void SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& svrs, const mt::TMTUserInfoFromAps& user);
  static void Handle323Stack(bool bSelfBuilt);
  static bool IsChangeIpToLoginAps(const mt::TMTSrvInfoFromAps& svrs);
  static void ResetPlatformAndGotoLoginAps();
  static void PostUserPrevilegeRtNtf(const mt::TMTUserPrevilege& prev);
  // Ev_MT_ChangeAps_Ntf with the address, to the module itself.
  static void PostChangeApsNtf(const mt::TMTServerAddress& addr);
  // Members nothing in the system calls.
  uint32_t SetQueueHeadStored(int value);
  uint32_t PopApsLoginQueue();
  bool IsApsLoginQueueEmpty() const { return m_queApsLogin.empty(); }
  void SetTimer2(uint32_t timerId, uint32_t ms);
  static uint32_t TestUseHttp(bool bUse);
  static std::string GetApsHttpScheme();
  static uint32_t GetFirstCfgApsAddrText(std::string& text);
  uint32_t DeleteNoUseAPSKey();
  bool IsPreSvrAllLoginSucc(uint32_t type) const;
  void LoginPreSvrAndSelf(uint32_t type);
  static uint32_t OnLoginApsAfterCloseOtherServer();

  // ---- keep-alive replies and server changes (mtserviceloginkeepalive.cpp)
  // Reply callback of a keep-alive request: posts Ev_MT_ApsKeepAliveCB_Cmd.
  static void APSKeepAliveCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen, const char* head,
                                   int32_t headLen);
  static bool IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& cur);
  bool CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& svrs);
  uint32_t AddChangedSrvToList(const mt::TMTServerAddress& addr, uint32_t type);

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
  // The address test has no address left for this module's login: the test
  // ends, the APS state is reported as a login error (first login) and the
  // result goes out with the code of the last refusal.
  void EndApsLoginWithoutAddress();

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
  // 1 from the module's Ev_MT_CheckPing_Req, or its Ev_MT_GetNextFastIp_Req,
  // until its Ev_MT_ExitAllThread_Req: the address test's announcements
  // meanwhile answer this module.
  uint32_t m_bOwnApsTest = 0;
  // The last refusal that asked the address test for the next address.
  mt::TMtApsLoginErrcode m_tApsRefusal;
  uint32_t m_bRecoverAps = 0;  // nothing sets it to 1; the address walk's log lines show it as 0
  uint32_t m_bQueueHeadStored = 0;
  uint32_t m_bChangingApsByUnreachable = 0;
  std::map<uint32_t, mt::TMtAPSAddrCfg> m_mapLastSuccessAps;
  mt::TMtPlatformInfo m_tPlatformInfo;
  mt::TMtAPSSvr m_tCurApsSvr;
  // The server-login engine's waiting set (server types).
  std::set<uint32_t> m_setWaitLoginSvr;
  // The server list last received from the address server by this module.
  mt::TMTSrvInfoFromAps m_tSrvInfoFromAps;
  // The changed servers of the current comparison or delayed announcement.
  mt::TMTServerAddrs m_tChangedSrvAddrs;
  // Changes held back during a call or data conference, by server type.
  std::map<uint32_t, mt::TMTServerAddress> m_mapDelayedSrvAddr;
  enum class EmSrvChangeDefer { kNone, kCall, kDataConf };
  EmSrvChangeDefer m_emSrvChangeDefer = EmSrvChangeDefer::kNone;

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
  // The posted replies of HttpsCallBack, PlatinfoCallBack, AliApsRegisterCallBack.
  uint32_t OnApsLoginCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApsPlatInfoCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApsRegisterCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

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
