#pragma once
// The login to the platform's address server (APS): the main login object
// with the state shared by the normal and the digest login, its handlers
// (login command, platform information, go-to-login, results, re-login,
// change of APS, logout), the address lists it walks, and what a successful
// login stores.
//
// Sources: mtapsloginbase.cpp (commands, platform information, dispatch),
// mtapsloginresult.cpp (results, retries, re-login, logout, registration
// switch), mtapsaddrlist.cpp (queue, supplied and backup lists),
// mtapsuserdata.cpp (servers, user record, privileges, stack choice),
// mtapskeepalive.cpp (keep-alive, server-change check, timer 29526).
//
// Everything runs on the task of the client's one instance; the statics are
// shared by the main, normal and digest objects.

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "structcfg.pb.h"

namespace Json {
class Value;
}
struct t_wbDigestAuth;
class CMtApsLoginNormal;
class CMtApsLoginDigest;
class CMtApsKeepAlive;

// Timers of the instance.
inline constexpr uint32_t kApsTimerLoginNext = 29488;   // back to a better APS (the address's timeout)
inline constexpr uint32_t kApsTimerLoginAgain = 29492;  // re-login after a failed one (3000 ms), paced retries
inline constexpr uint32_t kApsTimerKeepAlive = 29525;
inline constexpr uint32_t kApsTimerSrvChange = 29526;
inline constexpr uint32_t kApsLoginAgainMs = 3000;
inline constexpr uint32_t kApsSrvChangeDelayMs = 20000;

// Pace of the walk's retries, which go on until a final result, a logout
// or a new login command: the first retry after a login command or a final
// result runs at once, retry n >= 2 waits kApsRetryBaseMs << (n-2), at most
// kApsRetryMaxMs, on timer 29492 (3, 6, 12, 24, 48, 60, 60 ... s). A first
// login reports its failure once, when the first wait begins.
inline constexpr uint32_t kApsRetryBaseMs = 3000;
inline constexpr uint32_t kApsRetryMaxMs = 60000;

// What timer 29492 does when it fires.
enum class EApsRetryStep : uint8_t {
  kGoto,        // the next attempt of the walk (Ev_MT_GotoLoginAps)
  kNextFastIp,  // ask the reachability test for its next candidate
};

// Reported codes.
inline constexpr uint32_t kApsErrRefused = 22007;      // digest credentials refused
inline constexpr uint32_t kApsErrSelfBuilt = 60000;    // self-built platform on a model that has none
inline constexpr uint32_t kApsErrBetterAps = 23003;
inline constexpr uint32_t kApsErrNotNewAps = 23004;

// The 16-byte request context: goes out with every request and comes back
// in THttpCBParam.context.
struct TApsReqContext {
  uint32_t req_sqn = 0;
  uint32_t is_ip_svr = 0;
  uint32_t change_aps = 0;
  uint32_t request_state = 0;  // 1 (emRequestStart): an authenticated digest request went out
};
static_assert(sizeof(TApsReqContext) == 16);
inline constexpr uint32_t kApsRequestStart = 1;
// The context of a THttpCBParam (false when none came back).
bool ApsContextOf(const std::string& contextBytes, TApsReqContext* context);

// Response callbacks of the web-API client (mtapshttpadp.cpp).
using ApsHttpCallback = void (*)(struct loWeibo_request* request, int transferError, uint32_t httpCode,
                                 const char* body, uint32_t bodyLen, const char* header, uint32_t headerLen,
                                 void* userData);

class CMtApsLoginBase : public CAbstractMsgHandler {
 public:
  explicit CMtApsLoginBase(CInstance* owner);
  ~CMtApsLoginBase() override;

  // ---- set-up and dispatch (mtapsloginbase.cpp)
  // Main object only: creates the normal, digest and keep-alive objects,
  // builds the maps, loads the backup list, writes the protocol flags (7)
  // and reads the business-security flag.
  void Init(CInstance* owner);
  // Own map first, then the keep-alive, normal and digest objects.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;
  // The request through the HTTP binding; 0 queued. `https` picks the CA
  // file and certificate checks; method 0 GET, 1 POST.
  virtual int SendRequest(const std::string& url, const std::string& query, int method, ApsHttpCallback callback,
                          const TApsReqContext* context, const t_wbDigestAuth* digest);
  // The subclasses pick the address and send their login; nothing here.
  virtual void LoginAps(const mt::TMtApsLoginParam& param);
  // Switches to the backup list, or reports the failure (mtapsaddrlist.cpp).
  virtual int SwitchBackUpAps(uint32_t start);
  virtual void BuildMsgMap();

  uint32_t OnLoginApsServerWithParam(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApsPlatInfoNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGotoLoginAps(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  void GetApsPlatInfoCmd(const std::string& userName);
  // Posts Ev_MT_GotoLoginAps to self.
  static void GotoLoginAps();
  // True when no call is set up (emMt_Rt_CallInfo; an unreadable key counts
  // as idle).
  static bool IsCallIdle();
  // call_state of emMt_Rt_CallInfo (an unreadable key: emCallIdle).
  static int ReadCallState();
  // emMt_Rt_CurAPS (an unreadable key: an empty record).
  static mt::TMtAPSSvrAddr ReadCurAps();
  // Every keep-alive answer still to come belongs to a login that ended
  // (a new login or a logout): dropped when it arrives.
  static void DropKeepAliveRepliesInFlight();
  // True when id is 0; otherwise fills errcode (aps_errcode mapped,
  // is_sucess false) and keeps it as g_tApsLoginErrcode.
  static bool IsOkApsErrId(uint32_t id, mt::TMtApsLoginErrcode* errcode);
  static void FallBackToOldPlatform();
  // Posts Ev_MT_LoginApsSvr_Rsp to self: a TU32 (value only when
  // hasReqSqn) and the result.
  static void PostLoginApsSvrRsp(bool hasReqSqn, uint32_t reqSqn, const mt::TMtApsLoginErrcode& result);

  // ---- results, re-login, logout (mtapsloginresult.cpp)
  uint32_t OnLoginApsServerRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t LoginApsWhenRegUnreachable(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeApsNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogoutApsServer(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnLoginApsTimeOut(CMessage* msg);
  // Runs one step of the retry walk: now, or when timer 29492 fires.
  void RunRetryStep(EApsRetryStep step);
  int OnLoginNextApsTimeOut(CMessage* msg);
  void LoginApsAgainIfRecvErrcode();
  // Ends the retry walk: its counts back to 0, its timed step (timer 29492)
  // killed. A login command, a final result and a logout end it.
  void EndRetryWalk();
  // The terminal service's address test was asked to rank `list`: it names
  // the fastest now and one more per Ev_MT_GetNextFastIp_Req, every
  // candidate with an address once (main object).
  void NoteAddressTest(const mt::TMtAPSAddrFromSrv& list);
  // The failure of the first login, once per login command (main object):
  // with the server state and the kept error.
  void ReportLoginFailureOnce();
  void OnLogoutAllServerCmd();
  // All protocols or the call protocol's (mtapsloginresult.cpp).
  void ChangeGk(bool login, bool allProtocols);
  // One protocol (mtapsuserdata.cpp). 1.
  static int ChangeGk(uint32_t protocol, bool login);
  static bool IsMulProtocolRegByAps();
  static void PostApsLoginResultNtf(const mt::TMtApsLoginErrcode& errcode, bool withPlatIp);
  static void PostSvrStateNtf(const mt::TU32& type, const mt::TU32& state);
  static void PostUserPrevilegeNtf(const mt::TMTUserPrevilege& privilege);

  // ---- address lists (mtapsaddrlist.cpp)
  static void InitApsLoginQueue(const mt::TMtSvrType& type);
  static int PopApsLoginQueue();
  // Host text (at most 63 characters), IPv4 flag and address of a
  // configured entry; writes emMt_Rt_CurAPS.
  static void SetCurApsFromCfgSvr(const mt::TMtAPSSvr& entry, uint32_t* isIpv4, std::string* host,
                                  mt::TMtAPSSvrAddr* addr);
  static void SetCurApsSvr(const mt::TMtAPSSvr& entry) { m_tCurApsSvr = entry; }
  static void SetLastApsSvrAddr(const mt::TMtAPSSvrAddr& addr) { m_tLastApsSvrAddr = addr; }
  static void SetApsLoginErrcode(const mt::TMtApsLoginErrcode& code) { g_tApsLoginErrcode = code; }
  static void SetSrvInfoFromAps(const mt::TMTSrvInfoFromAps& info) { m_tSrvInfoFromAps = info; }
  // A login result's servers replace the last ones: the servers held back
  // against the old ones are dropped with their timer 29526.
  static void SetSrvInfoFromLogin(const mt::TMTSrvInfoFromAps& info);
  static bool ParseAndStoreAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps* info);
  static bool ParseOldAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps* info);
  static int LoadLastSuccessApsAddrCfg();
  // The scheme of both logins and the keep-alive: HTTPS on the common
  // platform and whenever the settings require it (ApsSettings()).
  static bool LoginUsesHttps();
  // The port of a login to a configured entry: https_port of
  // emMt_Cfg_ServerLoginPort over HTTPS, else http_port.
  static uint32_t LoginPort(bool https);
  static int UpdateLastSuccessApsAddrCfg();

  // ---- what a login stores (mtapsuserdata.cpp)
  static uint32_t SaveSrvAddrToDs(uint32_t serverType, const mt::TMTServerAddress& addr);
  static void ParseUserInfoFromAps(const Json::Value& mtInfo, mt::TMTUserInfoFromAps* user,
                                   std::string* privilegeList);
  static void SavePlatformAttrToDs(const Json::Value& platformAttr);
  static void Handle323Stack(bool selfBuilt);
  static void Set323Stack(bool standard);
  static bool IsChangeIpToLoginAps(const mt::TMTSrvInfoFromAps& info);
  static void PostChangeApsNtf(const mt::TMTServerAddress& addr);
  static void SaveUserPrevilegeToDs(const std::string& privilegeList);
  static void SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& info,
                                               const mt::TMTUserInfoFromAps& user);
  static bool IsSvrLoginSucc(uint32_t serverType);
  static void GetApsPlatformInfo(mt::TMtPlatformInfo* info);
  static int SaveBackUpApsListCfg();

  // ---- server-change check of the keep-alive (mtapskeepalive.cpp)
  // Compares info with m_tSrvInfoFromAps: every changed server applied
  // (m_tChangedSrvs, stored) or held back while a call or a data conference
  // runs (m_mapDelayedSrvs, timer 29526). True when m_tChangedSrvs is not
  // empty.
  bool CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& info);
  // One changed server of kind serverType (EmServerType), by m_wBusyState. 1.
  int AddChangedSrvToList(const mt::TMTServerAddress& addr, uint32_t serverType);
  // Timer 29526: the held-back servers applied and reported once no call
  // and no data conference runs; otherwise the timer runs again.
  int OnSrvChangeDelayTimeOut(CMessage* msg);
  // True when emMt_Rt_DCSSrvState says a data conference runs.
  static bool IsDataConfRunning();

  // Zeroes every static (MtApsStop: a later start begins afresh) and
  // wipes the token.
  static void ResetStatics();
  // Wipes the secrets the client stored at logout: the password fields of
  // emMt_Cfg_ApsLoginParam, xmpp_pwd and original_pwd of
  // emMt_Rt_UserInfoFromAps (mtapsloginresult.cpp).
  static void WipeStoredSecrets();

  // ---- per-object fields (the main object uses them)
  uint32_t m_bUseHttp = 0;
  CMtApsLoginNormal* m_pcLoginNormal = nullptr;  // owned by the main object
  CMtApsLoginDigest* m_pcLoginDigest = nullptr;
  CMtApsKeepAlive* m_pcKeepAlive = nullptr;
  uint32_t m_dwReqSqn = 0;
  TApsReqContext m_tReqContext{};
  mt::TMtAPSSvrAddr m_tLoginApsAddr;
  uint32_t m_bRecoverAps = 0;
  uint32_t m_bStartLogin = 0;
  mt::TU32 m_tPlatIp;
  uint32_t m_dwSrvChangeDelay = kApsSrvChangeDelayMs;
  // Server-change bookkeeping of the keep-alive: the servers the last check
  // found changed and applied, and the busy state during a check (0x10 a
  // data conference, 1 a call, else 0).
  mt::TMTServerAddrs m_tChangedSrvs;
  uint16_t m_wBusyState = 0;
  // Retries of the walk since the last login command or final result.
  uint32_t m_dwRetryCount = 0;
  EApsRetryStep m_emRetryStep = EApsRetryStep::kGoto;
  // The failure of this login command was reported.
  uint32_t m_bLoginFailReported = 0;
  // Addresses the address test has still to hand out; 0 when its test
  // ended (a final result, a logout, a new login command).
  uint32_t m_dwFastIpLeft = 0;

  // ---- statics (one copy in the process)
  static std::deque<mt::TMtAPSSvr> m_queApsLogin;
  static uint32_t m_bApsExit;
  static uint32_t m_bChangeAps;
  static uint32_t m_bLoginBackUp;
  static uint32_t m_bPlatInfoReqSent;
  static uint32_t m_bUpdateLastSuccess;
  static uint32_t m_bEnableLDAP;
  static uint32_t m_emPlatform;  // EmPlatform
  static bool m_bBussMt;
  static mt::TMtAPSSvrAddr m_tLastApsSvrAddr;
  static mt::TMtAPSSvr m_tCurApsSvr;
  static mt::TMtApsLoginErrcode g_tApsLoginErrcode;
  static mt::TMTSrvInfoFromAps m_tSrvInfoFromAps;
  static std::string m_strToken;
  static uint32_t m_dwKeepAliveDuration;
  static std::string m_strPlatformVer;
  static uint32_t m_emResourceType;  // EmResourceType
  static std::map<uint32_t, mt::TMtAPSAddrCfg> m_mapBackUpAps;
  static std::map<uint32_t, mt::TMTServerAddress> m_mapDelayedSrvs;  // server-change bookkeeping (keep-alive)
};

// The main login object (null before the instance started).
CMtApsLoginBase* ApsMainLogin();
