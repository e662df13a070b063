#pragma once
// Call control: the one call of the terminal (a singleton handler of the
// conference module).
//
// Several sources implement this class, each with its own route rows:
//   mtcall.cpp (+ mtcall_cap*.cpp, mtcapfile.*)   object, dispatch, capabilities
//   mtcall_out.cpp, mtcall_admit.cpp, mtcall_link.cpp   outgoing call, admission and
//                                                       call records, link state
//   mtcall_in.cpp, mtcall_conn.cpp, mtcall_media.cpp    incoming call, connection and
//                                                       release, media-side parameters
//   mtcall_conf.cpp                                      conference creation, joining, lists
//   mtcall_rec.cpp, mtcall_enc.cpp                       recording and spare cloud record,
//                                                       encryption and QT keys
// BuildMsgMap registers the rows of every share (RegCoreRoutes, RegOutRoutes,
// RegInRoutes, ...) and subscribes the whole map once; the reply rows come after.
//
// Everything runs on the one task of the "mtservice" application; the
// singleton and its fields are used without locks.

#include <cstdint>
#include <map>
#include <string>

#include "enum.pb.h"
#include "mtabstractinstance/mtstate.h"
#include "mtservicelog.h"
#include "mtserviceabstracthandler.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"

class CAbstractIns;
struct CMessage;
class CMtMsg;
class CMtChanMgr;
class CMtConfCtrl;

// Names of the call states, in the order of EmMtCallState (0..9).
inline constexpr const char* kMtCallStateNames[] = {
    "emCallIdle",     "emCallRasConfJoining", "emCallRasConfCreating", "emCallOuting",
    "emCallIncoming", "emCallAccepted",       "emCallHanging",         "emCallConnected",
    "emCallP2P",      "emCallMCC",
};

// Protocol (EmConfProtocol) of the most recent outgoing or incoming call;
// written when a call is placed or comes in, read by the capability dump.
extern uint32_t g_emLastCallProtocol;

class CMtCall : public CMtServiceAbstractHandler {
 public:
  // ---------------------------------------------------------------- object, dispatch, capabilities (mtcall.cpp ...)

  // Timers of call control (service-wide ids, started on the service instance).
  static constexpr uint32_t kTimerAutoCall = 29458;        // automatic call (30 s first, then the interval)
  static constexpr uint32_t kTimerCreateConf = 29404;      // conference creation, 20 s
  static constexpr uint32_t kTimerJoinConf = 29405;        // conference join, 20 s
  static constexpr uint32_t kTimerWaitMccStart = 29483;    // MCU conference start over H.323/SIP, 6 s
  static constexpr uint32_t kAutoCallFirstDelayMs = 30000;
  static constexpr uint32_t kAutoCallIntervalMs = 10000;
  // Hang-up reason "none yet" (emDisconnect_End).
  static constexpr uint32_t kHangupReasonNone = 100;
  // Largest capability document read from the configuration directory.
  static constexpr uint32_t kMaxCapFileBytes = 256 * 1024;
  // Vendor id of the system's own make.
  static constexpr uint32_t kOwnVendorId = 2;

  // A rate of the schema (u32) as the u16 kbit/s value call control keeps:
  // larger values saturate instead of wrapping.
  static uint16_t SaturateRate(uint32_t rate) { return rate > 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(rate); }

  // The object, created on first use with ins as its owner; later calls
  // return the same object and ignore the argument (others pass null).
  static CMtCall* GetInstance(CAbstractIns* ins);
  // Deletes the object (and with it the channel manager and conference
  // control) and forgets it; nothing when there is none.
  static void DestroyInstance();
  // The object if it exists (no creation).
  static CMtCall* PeekInstance();
  // The terminal's status to the far end through conference control, when
  // the object and its conference control exist; nothing otherwise.
  static void SendStatusToPeerIfInCall();

  // Builds the maps and subscribes them, loads the capabilities, creates the
  // channel manager and conference control, arms the automatic call. 1.
  uint32_t Create();
  // Registers every share's routes, then one subscription of the whole map.
  void BuildMsgMap();
  // Chooses the capability document (the file DIR/conf/mtcap.xml, else the
  // model's built-in one), parses it and sets the channel counts.
  bool LoadCallCapFromXmlFile();
  // Writes the reset value of every per-call field.
  void InitCallParam();
  // The local time now as a record time (the milliseconds in microsecond).
  static void SetNow(mt::TMTTime& time);
  // Ends the current call locally: timers, reset, channel manager and
  // conference control reset, strong authentication.
  void ReleaseCall();
  // Deletes the channel manager and conference control. 1.
  uint32_t ReleaseSubObjects();
  // Resets the security module's strong authentication when it is
  // "authenticated for one call" (2); part of ReleaseCall.
  void ResetStrongAuthAfterCall();
  // Debug dumps.
  void PrintCallInfo();
  void PrintChanInfo();
  // The capability lists of a protocol (EmConfProtocol): the SIP set for
  // emsip, else the H.323 sets (mtcall_capprint.cpp).
  void PrintCallCap(uint32_t protocol);

  // Own map, then the channel manager, then conference control.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Timers: own timer map, then the channel manager, then conference control.
  int HandleMsg(CMessage* msg) override;

  // The call state: changed only here (logged old -> new).
  void EnterCallState(mt::EmMtCallState state) { m_emCallState.EnterState(state); }
  mt::EmMtCallState GetCallState() const { return m_emCallState.Get(); }
  bool IsCallState(mt::EmMtCallState state) const { return m_emCallState.Is(state); }
  const char* CallStateName() const { return m_emCallState.Name(m_emCallState.Get()); }
  static const char* CallStateName(uint32_t state);

  // ---- capability selection
  // The capability list for the call being placed (the call's protocol).
  void GetCallCap(mt::TRpMtCap& caps);
  // m_tCurH323Cap and m_tCurSipCap from the records.
  void BuildCurCallCap();
  // The list for an incoming call.
  void GetIncomingCallCap(mt::TRpMtCap& caps);
  // Numbers the channel handles (app_chan) of one capability set.
  void SetCapAppChan(mt::TMtCap& cap);
  // Numbers the handles of every record.
  void SetAllCapAppChan();
  uint32_t SetCallCap_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAdjustH264CapRes_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- capability lists of a call
  void AdjustCapList();
  void AdjustH323CapList();
  void AdjustSipCapList();
  void AdjustVidCapPri(mt::TVidCapList& list, const mt::TVidPriorParam& prior);
  static void AdjustAudCapPri(mt::TAudCapList& list, const mt::TMTAudioPriorCfg& prior);
  void LimitVidCapBitrate(mt::TVidCapList& list, uint16_t limit);
  void AdjustAssVidCapPri(mt::TMtSendCap& sendCap);
  void ModifyAssCapAndSendTopa();

  // ---- fields (declaration order of the design; Reset = InitCallParam)
  CMtChanMgr* m_pcChanMgr = nullptr;    // set by Create; kept
  CMtConfCtrl* m_pcConfCtrl = nullptr;  // set by Create; kept
  uint32_t m_bSilentRelease = 0;
  uint32_t m_bPeerStackAfter5p0 = 0;
  uint32_t m_emCallingType = mt::emOutCall;  // EmMtCallingType
  TMtState<mt::EmMtCallState, 10> m_emCallState{kMdlMtConf, "CMtCall", kMtCallStateNames, mt::emCallIdle};
  uint32_t m_bCaller = 1;
  uint32_t m_emHangupReason = kHangupReasonNone;  // EmMtCallDisReason
  uint32_t m_emCallProtocol = mt::emsip;          // EmConfProtocol
  uint32_t m_bEncrypt = 0;
  std::string m_strPeerVersionId;
  std::string m_strPeerProductId;
  mt::TNetAddr m_tPeerAddr;
  mt::TRpMtAlias m_tPeerAlias;
  uint32_t m_emPeerEndpointType = 0;  // EmEndpointType
  mt::TMTTime m_tConfStartTime;
  uint32_t m_bCreateConf = 0;
  mt::TMtConfBaseInfo m_tConfBaseInfo;
  mt::TRpMtAddr m_tMtList;
  mt::TString m_tConfE164;
  mt::TMtCallParam m_tCallParam;  // kept
  mt::TCloudRecordState m_tCloudRecordState;
  mt::TMTCallRecord m_tCallRecord;
  uint32_t m_bLocalEncrypt = 0;
  uint16_t m_wCallbitrate = 0;
  uint16_t m_wUpBitrate = 0;
  uint16_t m_wDownBitrate = 0;
  uint16_t m_wPeerVideoBitrate = 0;
  uint32_t m_bCallRateUnknown = 0;
  uint32_t m_bAudioOnly = 0;
  uint32_t m_bAutoRetry = 0;  // kept
  uint32_t m_dwAutoCallInterval = kAutoCallIntervalMs;
  uint32_t m_bP2pToMulti = 0;
  uint32_t m_bRecallDial = 1;
  uint32_t m_bSendCapSupport720P = 1;  // kept
  uint32_t m_dwPeerVendorId = 0;
  uint32_t m_bUseMainCap = 1;                    // kept
  std::map<uint32_t, uint32_t> m_mapChanNum;     // EmMtChanType -> count; kept
  uint32_t m_bUsedTmpMtCapxml = 0;               // kept
  mt::TRpMtCap m_tH323CapList;                   // kept
  mt::TMtCap m_tMainCap;                         // kept
  mt::TMtCap m_tSubCap;                          // kept
  mt::TRpMtCap m_tCurH323Cap;                    // kept
  mt::TRpMtCap m_tCurSipCap;                     // kept
  uint32_t m_emEncryptType = 0;                  // EmSrtpCryptoType
  uint32_t m_bQtCall = 0;
  mt::TString m_tCallId;
  uint32_t m_emSipConnectType = 0;  // EmSipConnectType
  uint32_t m_bPeerSptConfSub = 0;

  // ---------------------------------------------------------------- outgoing call, admission, records, link state

  // Longest conference name kept in a call record (bytes, cut on a UTF-8
  // character boundary).
  static constexpr size_t kCallRecordNameMax = 128;
  // Longest IPv6 text copied into a call record.
  static constexpr size_t kCallRecordIpv6Max = 64;
  // Default ports of an automatic call to an IP address.
  static constexpr uint32_t kAutoCallSipPort = 5060;
  static constexpr uint32_t kAutoCallH323Port = 1720;

  // ---- outgoing call (mtcall_out.cpp)
  // Ev_MT_BLL_Conf_MakeCall_Cmd (body 0: TMtCallParam): the strong-
  // authentication gate, then JudgeQtCall. 1.
  uint32_t OnMakeCallOut(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Whether the call in param may go through strong authentication; a
  // refusal leaves its reason in m_emHangupReason.
  bool PreJudgeStrongAuth(const mt::TMtCallParam& param);
  // The QT gate (body 0: TMtCallParam): places the call, or prepares a QT
  // call whose keys place it later. 1. Also called by the security module.
  uint32_t JudgeQtCall(CMtMsg* msg);
  // Admission, parameters, bitrates, capabilities, Ev_Mtpa_MakeCall_Cmd
  // (body 0: TMtCallParam). 1. Only from emCallIdle.
  uint32_t MakeCall(CMtMsg* msg);
  // A call that could not be placed: idle link state with the reason,
  // per-call reset, automatic call re-armed.
  void ReleaseWhenMakeCall(uint32_t reason);
  // Fills the local side of param: the calling side when caller, else the
  // called side (the answer). Nothing for a null param.
  void AdjustCallParam(mt::TMtCallParam* param, bool caller);
  // Settles m_wUpBitrate and m_wDownBitrate (and m_wCallbitrate, when 0).
  void AdjustCallBitrate();
  // The local E164 for a protocol (EmConfProtocol); e164 stays as it was
  // when no setting applies.
  static void GetCurrentMtE164(std::string& e164, uint32_t protocol);
  // 4096 for the entry-level models, else 8192 (kbit/s).
  static uint16_t GetMaxCallRate();
  // An H.264 format capability gets one item per resolution (mpi 30,
  // 8192 kbit/s); other formats are left alone.
  static void SetH264CapRes(const mt::TMtRpRes& resList, mt::TVidFormatCap& cap);
  // Stops the automatic-call timer and starts it again with the interval
  // while the automatic call is enabled and retrying.
  void RearmAutoCall();
  // The automatic-call setting changed (the configuration module).
  void AutoCallParamChanged();
  // Timer 29458: the automatic call. 1.
  int OnAutoCall(CMessage* msg);

  // ---- admission and call records (mtcall_admit.cpp)
  // Outgoing-call admission; on refusal reason holds why (it is left as
  // passed in when strong authentication runs).
  bool PreJudgeMakeCall(const mt::TMtCallParam& param, uint32_t& reason);
  // Incoming-call and conference-join admission.
  bool CheckCallPermission();
  // Record builders: each keeps the record in m_tCallRecord and posts
  // Ev_MT_RecordInsert_Req with it.
  void InsertOutCallRecord(const mt::TMtCallParam& param);
  void InsertCreateConfCallRecord(const mt::TMtCallParam& param);
  void InsertConfCallRecord(const mt::TMtCreateConfParam& param);
  void InsertJoinConfCallRecord(const mt::TMtJoinConfParam& param);
  // An incoming call, received or missed.
  void InsertIncomingCallRecord(const mt::TMtCallParam& param, bool missed);
  // Record updaters: each changes m_tCallRecord and posts
  // Ev_MT_RecordModify_Req with it.
  // The connected call's peer (address, conference mode, aliases).
  void ModifyCallRecordWithUpdatePeerInfo();
  // The call turned out point-to-point (timer 29483).
  void ModifyCallRecordToP2P();
  // The platform named the conference's number.
  void ModifyCallRecordE164(const std::string& e164);
  // The address of a record: dotted IPv4, or the IPv6 text (at most 64
  // characters; "" when empty).
  static std::string CallRecordAddrText(const mt::TNetAddr& addr);

  // ---- link state and call notifications (mtcall_link.cpp)
  // Stores the link state under emMt_Rt_CallInfo and announces it
  // (Ev_MT_BLL_Conf_CallLinkState_Ntf) unless a spare cloud record or a
  // video on demand hides it.
  void CallLinkStateNotify();
  // The link state from the call's fields.
  void GetCallLinkState(mt::TMtCallLinkSate& state) const;
  // emMt_Rt_VodPlaying reads true.
  static bool IsVodPlaying();
  uint32_t OnCallLinkStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCallIdReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHangupCallCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRejectCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnP2pToMultiCall_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyConfType_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUpLoadBitrateLessThan64_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStackInitFailedReason_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodeStreamStatus_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartChangeMeeting_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeMeetingComplete_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetRecallDial_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRecallDial_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Timer 29483: no conference start came, the call is point-to-point. 1.
  int OnWaitForMccStartTimeout(CMessage* msg);
  // The system hint of an up rate of 64 kbit/s or less (Ev_MT_BLL_SysHint_Ntf, hint 16).
  void NotifyUpLoadBitrateLessThan64();

  // ---------------------------------------------------------------- conference creation, joining and lists (mtcall_conf.cpp)

  // Length of the wait for a creation's or a join's result and the server's call.
  static constexpr uint32_t kCreateJoinWaitMs = 20000;

  // The platform created a conference for this terminal (the REST bridge):
  // restarts the creation timer while creating, keeps the id as the call's
  // conference number and in the call record (Ev_MT_RecordModify_Req).
  void SetCreateJoinParam(const mt::TString& confId);
  // Ev_MT_BLL_Conf_CreateConf_Cmd (body 0: TMtCreateConfParam): only from
  // emCallIdle. 1.
  uint32_t OnCreateConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Completes the bitrate and resolution, enters emCallRasConfCreating and
  // sends Ev_Mtpa_RasCreateConf_Req; the call record of the conference.
  void CreateConf(const mt::TMtCreateConfParam& param);
  // Ev_Mtpa_CreateConfResult_Rsp (TU32 result, TString number): the
  // pre-result notice; a failure ends the attempt. 1.
  uint32_t OnCreateConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_Conf_JoinConf_Cmd (body 0: TMtJoinConfParam): an RTC make-call,
  // or Ev_Mtpa_RasJoinConf_Req over H.323 or SIP. 1.
  uint32_t OnJoinConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_Mtpa_JoinConfResult_Rsp (TU32 result, TString number). 1.
  uint32_t OnJoinConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_Conf_JoinAliConf_Cmd (TString number): the join of an
  // externally hosted conference (Ev_MtIsv_JoinConf_Cmd). 1.
  uint32_t OnJoinAliConfCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The conference list: the request goes to the protocol side with the
  // asking session on its route; the answer goes back to that session only.
  uint32_t OnConfListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfListRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A conference's details and the room numbers: forwarded both ways with
  // their bodies.
  uint32_t OnDetailConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDetailConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRoomPoolReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRoomPoolRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Timers 29404 and 29405: the creation or the join ran out of time; the
  // protocol side is told to drop it. 1.
  int OnCreateConfTimeout(CMessage* msg);
  int OnJoinConfTimeout(CMessage* msg);
  // The security module reset strong authentication while a creation or a
  // join was pending: the attempt ends (emDisConnect_AuthenticationErr).
  void OnStrongAuthEnd();
  // Hang-up reason (EmMtCallDisReason) of a create or join result code
  // (EmMtJoinCreateConfRsp); codes outside 1..20 give emDisconnect_Rejected.
  static uint32_t JoinCreateErrToDisReason(uint32_t code);

  // ---------------------------------------------------------------- incoming call, connection, release, media side

  // Timers of this share.
  static constexpr uint32_t kTimerHangingGuard = 29590;   // releases a call left in emCallHanging
  static constexpr uint32_t kTimerQtAnswerDelay = 29591;  // QT answer: the wait before the key request
  static constexpr uint32_t kQtAnswerDelayMs = 200;
  static constexpr uint32_t kHangingGuardDefaultMs = 10000;
  // Data-store key of the hanging guard's length (TU32, ms; absent or 0: the default).
  static constexpr char kHangingGuardKey[] = "emMt_Cfg_TCallHangingGuard";

  // ---- incoming call and answer (mtcall_in.cpp)
  // Ev_Mtpa_CallIncoming_Ntf: refuse, show or answer the incoming call. 1.
  uint32_t OnCallincomingInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_Conf_AcceptCall_Cmd, and the automatic answer. 1.
  uint32_t OnAcceptCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Sends the answer (also once a QT call's keys are there).
  void HandleAcceptCall();
  // Ev_Mtpa_CallMissed_Ntf. 1.
  uint32_t OnCallMissed(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // True when text is an IM contact or a text of an address-book entry.
  bool IsInPeerContact(const std::string& text) const;

  // ---- connection, conference start, hang-up, release (mtcall_conn.cpp)
  // Ev_Mtpa_CallConnected_Ntf. 1.
  uint32_t OnCallConnectedInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_Mtpa_MccStart_Ntf (no body read); also run by the connection. 1.
  uint32_t OnMccStart(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The local hang-up (body 0: TU32 reason). 1.
  uint32_t OnHangupCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_Mtpa_CallDisconnected_Ntf: 0 for another protocol's call, else 1.
  uint32_t OnCallDisConnectedInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Records the reason in m_emHangupReason and sends Ev_Mtpa_Hangup_Cmd; arms
  // the hanging guard.
  void SendHangupMsgToMtpa(uint32_t reason, uint32_t protocol);
  // Ends a call attempt: media-side end (not RTC), idle, link state unless
  // silent, ReleaseCall.
  void EndCallSetup();
  // Protocol for a conference of type confType (EmRestMeetingSafeType) by the
  // preference and the registrations; false when none fits (protocol then
  // holds the preference).
  bool GetBestCallProtocol(uint32_t confType, uint32_t& protocol);

  // ---- media side (mtcall_media.cpp)
  // The media-side settings when the call connects (true) or ends (false).
  void PostCodeMsgBaseOnCall(bool connected);
  void SetBEnableRtpExStrip(bool strip);
  void OnCodecSetPrsParam(const mt::TU8& level);
  void SendPrsParam(const mt::TPrsParam& prs);
  void EnableFec(bool first, bool second);
  void ResetCodecCallParam(bool fecOff, bool strip);
  // emMt_Cfg_AudioPrecedence as a level (0 or 1; 0 when it cannot be read).
  static void GetAudioPrecedenceLevel(mt::TU8& level);
  // Asks the external event hook (kind 8) for the E1 line bandwidth of the
  // peer; bandwidth goes in and comes back. An answer other than 0 becomes
  // the channel manager's local physical bandwidth. Called only while a hook
  // is set.
  void GetCurE1Bandwidth(uint16_t& bandwidth);

  // ---- video-on-demand receive (mtcall_vod.cpp)
  // The media-side settings of a VOD audio receive: set (connected 1) or
  // cleared (0).
  static void PostCodeMsgBaseOnVodRecvConnect(uint32_t connected);

  // The call's second attempt over another protocol (reason 65) was made.
  uint32_t m_bSecondCallTried = 0;

  // ---------------------------------------------------------------- recording, spare cloud record, encryption, QT keys
  // (mtcall_rec.cpp, mtcall_enc.cpp)

  // ---- spare cloud record, local recording and file transfer (mtcall_rec.cpp)
  // Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd (body 0: TMtCallParam): places
  // the recording call. 0 when a call exists (nothing changes), else 1.
  uint32_t OnStartSpareCloudRecord_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd (body 0: TU32 reason): hangs the
  // recording call up. 0 when no cloud record runs, else 1.
  uint32_t OnStopSpareCloudRecord_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetSpareCloudRecordState_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A channel of the recording call connected: the record's start time,
  // announced (Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf).
  void NotifyUiSpareCloudRecordState();
  // The record is over (its call went idle or was never placed):
  // emMt_Rt_IsCloudRecord and is_cloud_record false, announced.
  void EndSpareCloudRecord();
  // Recording and transfer commands for the media side, and its reports for
  // the desktop side, passed on under their other names. 1.
  uint32_t OnEnableRecordFile_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEnableTransferFile_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetRecAndTransDiskLevel_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecTransOver_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecRecFile_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecTransFile_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNewFileCallBack_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecRecTransDiskAlarm_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd (body 0: TRtcPublishConfig): stored
  // under emMt_Cfg_RtcPublishCfg and announced. 1.
  uint32_t OnSetRtcPublishCfgCfg_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- encryption state and QT keys (mtcall_enc.cpp)
  // The send audio channel's SRTP crypto type (0: none): m_bEncrypt and
  // m_emEncryptType, emMt_Rt_EncryptType, Ev_MT_BLL_Conf_CallEncrypt_Ntf.
  void NotifyConfEncType(uint32_t encType);
  uint32_t OnUIGetCallEncrypt_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetEncryptTypeReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The peer's device id for a prepared QT call (body 0: TString). 1.
  uint32_t OnTerGetPeerDevId_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Channel keys from the key component (body 0: TMtKeyIdAndKey): re-key,
  // answer or place the call, by the call state. 1.
  uint32_t OnGetQtKey_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The peer's new keys (body 0: TMtKeyIdAndKey) for the key component. 1.
  uint32_t OnReinvite_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The key component took the peer's keys: the protocol side answers the
  // re-invitation. 1.
  uint32_t OnRe200ok_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Overwrites the key bytes of m_tCallParam's keys and drops them; part of
  // every reset of the call's fields.
  void WipeCallKeys();

  // A QT answer has asked the key component for its keys (the keys then
  // answer the incoming call); reset with the call's fields.
  uint32_t m_bQtAnswerWaitsKeys = 0;

 private:
  // Timers of this share.
  int OnHangingGuardTimeout(CMessage* msg);
  int OnQtAnswerDelay(CMessage* msg);
  // Ev_Mtpa_Hangup_Cmd (reason, protocol) to the protocol side, fields untouched.
  void PostHangupToPa(uint32_t reason, uint32_t protocol);
  // A local refusal of the incoming call in m_tCallParam: hang-up, missed
  // record and notice; silent: no link state at its release; warning: a
  // line logged before the record (may be null).
  void RefuseIncomingCall(uint32_t reason, uint32_t protocol, bool silent, const char* warning);
  // A missed incoming call: its record and Ev_MT_BLL_Conf_CallMissed_Ntf.
  void RecordMissedCall(const mt::TMtCallParam& param);
  // The call's status for the agent (Ev_MT_Agent_ConfStatus_Cmd): connected
  // (point-to-point or conference) or ended (idle).
  void ReportAgentConfStatus(bool connected);
  // The end of a call the protocol side has dropped (or that hung too long).
  void ReleaseEndedCall();
  // The SIP capability set in use: the main one or the sub one.
  const mt::TMtCap& CurSipCap() const { return m_bUseMainCap != 0 ? m_tMainCap : m_tSubCap; }

  explicit CMtCall(CAbstractIns* ins);
  ~CMtCall() override;

  // Route rows of each share (message and timer rows), registered without
  // subscribing.
  void RegCoreRoutes();
  void RegOutRoutes();
  void RegInRoutes();
  void RegConfRoutes();
  void RegRecordRoutes();
  void RegEncryptRoutes();
  // Rows registered after the subscription: names that reach call control
  // only as replies along their request's route.
  void RegReplyRoutes();

  static CMtCall* s_pInstance;
};
