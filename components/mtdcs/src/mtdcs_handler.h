#pragma once
// CMtDcsMsgHandler: the data-conference service's message handler. It turns
// the bridge's Ev_MT_DCS_ requests into adapter calls and keeps the login
// and conference state machines, driven on the MtDcs task by the adapter's
// results as they come back over the bus.

#include <cstdint>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"

namespace mt {
class TMtApsLoginParam;
class TDCSRegInfo;
class TDCSCreateConfResult;
}  // namespace mt
struct TDcsAdpLoginInfo;

inline constexpr char kMdlMtDcs[] = "MDL_MTDCS";
inline constexpr uint32_t kMtDcsInsId = ZurMakeIID(kMtDcsApp, 1);  // 0x8A0001

// One numbering for both state fields: login 0, 1, 2, 10, 11; conference 3-9.
enum EmMtDcsState : uint32_t {
  emDcsLoginIdle = 0,
  emDcsLoginConnecting = 1,
  emDcsLoginRegistering = 2,
  emDcsConfIdle = 3,
  emDcsConfJoined = 4,
  emDcsJoinConfGetAddr = 5,
  emDcsConfConnecting = 6,
  emDcsConfJoining = 7,
  emDcsConfDomainQuery = 8,
  emDcsConfCreating = 9,
  emDcsLoginRetryConnect = 10,
  emDcsLoginRetryRegister = 11,
};

// Timers of instance 1 (the id is the event number).
inline constexpr uint32_t kDcsTimerRetryLogin = 29500;     // 10 s: reopen the login session
inline constexpr uint32_t kDcsTimerRetryLoginSrv = 29501;  // 10 s: resend the registration
inline constexpr uint32_t kDcsTimerKeepAlive = 29502;      // 25 min
inline constexpr uint32_t kDcsTimerJoinConf = 29503;       // 30 s: create or join
inline constexpr uint32_t kDcsTimerGetConfAddr = 29504;    // 10 s
inline constexpr uint32_t kDcsTimerLogout = 29522;         // 1 s
inline constexpr uint32_t kDcsRetryMs = 10000;
inline constexpr uint32_t kDcsKeepAliveMs = 1500000;
inline constexpr uint32_t kDcsJoinConfMs = 30000;
inline constexpr uint32_t kDcsGetConfAddrMs = 10000;
inline constexpr uint32_t kDcsLogoutMs = 1000;

// Error codes of the service's own answers.
inline constexpr uint32_t kDcsErrJoinTimeout = 24000;
inline constexpr uint32_t kDcsErrConfBusy = 24001;
inline constexpr uint32_t kDcsErrSameLogin = 24002;
inline constexpr uint32_t kDcsErrNoAddress = 24003;
inline constexpr uint32_t kDcsErrUnexpectedDomain = 24004;
inline constexpr uint32_t kDcsErrCallState = 24005;
// Error of the get-address time-out's answer.
inline constexpr uint32_t kDcsErrGetConfAddrTimeout = 25502;
// Server codes the handler reads.
inline constexpr uint32_t kDcsSrvErrConfExists = 25601;

class CMtDcsMsgHandler : public CAbstractMsgHandler {
 public:
  // The process-wide handler, made on the first call with `owner` (the
  // adapter is initialised by Init, not here).
  static CMtDcsMsgHandler* GetInstance(CInstance* owner);
  // Deletes the handler if there is one. Results that arrive later are dropped.
  static void ReleaseInstance();
  // True while a handler exists (any thread).
  static bool Alive();
  // Stops the logout timer of the handler, if one exists (any thread; the
  // platform's timer lists are locked, so a kill from the socket thread is
  // safe while the application runs).
  static void StopLogoutTimer();
  // The two state fields of the handler, when one exists (for tests and
  // dumps; read them while the MtDcs task is idle). False when none does.
  static bool ReadStates(uint32_t* loginState, uint32_t* confState);

  // On the MtDcs task at the instance's init: starts the adapter (again,
  // after a stop), subscribes, fills the maps.
  void Init();
  // At the instance's exit: timers stopped, both sessions closed, the
  // adapter's client stopped; login idle and no conference. The login data
  // stay.
  void Exit();

  // Posts a message to the bus from instance 1 (a buffer per call: any
  // thread). 1 posted, 0 not.
  static int PostToDispatch(const CMtMsg& msg);
  // The service's subscription, one Ev_MT_Subscribe_Cmd.
  static void SubscribeMsg();
  // A terminal type as the adapter takes it: 0 to 8, else 255.
  static uint32_t AdpTerminalType(uint32_t mtType);
  void BuildMsgMap();

  // ---- state (login)
  uint32_t OnDCSLoginSrvReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSLogoutReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSLoginResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSLoginSrvRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSRetryLoginCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnRetryLogin(CMessage* msg);
  int OnRetryLoginSrv(CMessage* msg);
  int OnKeepAliveTime(CMessage* msg);
  int OnLogoutTime(CMessage* msg);
  // ---- state (conference)
  uint32_t OnDCSCreateConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSCreateConfResultRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetConfAddrReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnJoinConfDomainRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSConfResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSJoinConfResultRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSConfEnd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSInviteUserCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMtcLoginRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnJoinConfOverTime(CMessage* msg);
  int OnGetConfAddrOverTime(CMessage* msg);
  // ---- forwarded to the adapter (no state)
  uint32_t OnDCSRejectJoinConfCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSQuitConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSReleaseConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSAddMemberReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSDelMemberReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSSetConfInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSAddOperatorReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSDelOperatorReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSApplyOperReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSCancelOperReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetUserListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSNewWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSDelWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSDelAllWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetAllWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSGetCurWhiteBoardReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSSwitchReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSOperCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSDownloadImageReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSUploadImageReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDCSRejectOperatorCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  explicit CMtDcsMsgHandler(CInstance* owner);
  ~CMtDcsMsgHandler() override;

  // The conference reset: E.164 emptied, creator flag false, port 0, state
  // idle, timer 29503 stopped, saved conference result cleared.
  void ClearConfState();
  // Opens a session through the adapter (the address cut to 128
  // characters). False, with a log line and no connect, for a port above
  // 65535.
  bool ConnectDcsWebSocket(const std::string& address, uint32_t port, uint32_t kind);
  // The stored user name and password into the adapter's record.
  void FillLoginInfo(TDcsAdpLoginInfo* info) const;
  // A login session that could not even be started: as after a failed
  // connect (state emDcsLoginRetryConnect, the next try in 10 s).
  void LoginConnectRefused();
  // A conference session that could not even be started: a create answer
  // with the connection code, then the reset.
  void ConfConnectRefused();
  // The platform login (emMt_Cfg_ApsLoginParam) from the data store; false
  // when it cannot be read.
  static bool ReadApsLoginParam(std::string* userName, std::string* password);
  // Registration (and keep-alive) of the stored login parameters.
  uint32_t SendLoginSrvReq();
  // A create answer (Ev_MT_DCS_CreateConf_Rsp): confe164, success and
  // errorcode, the conference's name, mode and type when `conf` is given
  // (as that record holds them), bcreator the creator flag of now.
  static void PostCreateConfRsp(const std::string& e164, bool success, uint32_t errorCode,
                                const mt::TDCSCreateConfResult* conf = nullptr);
  static void PostLogoutRsp();

  std::string m_strConfE164;       // at most 64 characters
  std::string m_strUserName;       // login parameters of the login (platform's)
  std::string m_strPassword;
  uint32_t m_dwConfPort = 0;
  std::string m_strRegIp;          // the last login request
  uint32_t m_dwRegPort = 0;
  uint32_t m_dwRegMtType = 0;
  uint32_t m_emLoginState = emDcsLoginIdle;
  uint32_t m_emConfState = emDcsConfIdle;
  // The address time-out's own failure answer is on its way back: it ends
  // the wait of the bridge's request, not a create running meanwhile.
  bool m_bOwnAddrTimeoutPending = false;
};
