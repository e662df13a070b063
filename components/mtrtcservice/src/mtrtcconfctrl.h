#pragma once
// Conference control of the RTC call: the frame (members, reset, message
// map, the small stream and subscription commands), the terminal number
// that starts the conference, the stream list, the publish and subscribe
// negotiation between the RTC server and the media bridge, and the queues
// that keep it in order (main publish, presentation publish, subscription
// steps, subscribe offers).
//
// Sources: mtrtcconfctrl.cpp (frame, terminal number, stream list, prints),
// mtrtcnegotiate.cpp (publish and subscribe negotiation, retry),
// mtrtcsubqueue.cpp (subscription steps and the presentation queue).

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <type_traits>

#include "mtabstractinstance/mtabstractinstance.h"
#include "rtcadapter/rtcbodies.h"
#include "structconf.pb.h"

class CMtRtcAdp;
class CMtRtcCall;
namespace mt {
class TConfParticipantsCount;
}  // namespace mt

// A terminal of the conference (mcu id, terminal id) as one key that orders
// by mcu id, then terminal id.
using RtcLabelKey = uint32_t;
inline constexpr RtcLabelKey RtcKeyOf(uint16_t mcu, uint16_t ter) { return (uint32_t{mcu} << 16) | ter; }
inline constexpr RtcLabelKey RtcKeyOf(const TRtcLabel& label) { return RtcKeyOf(label.m_wMcuNo, label.m_wMtNo); }
inline constexpr TRtcLabel RtcLabelOf(RtcLabelKey key) {
  return TRtcLabel{static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key & 0xFFFF)};
}

// Peer connections (emConnection).
inline constexpr uint32_t kRtcConnPub = 0;
inline constexpr uint32_t kRtcConnSub = 1;
inline constexpr uint32_t kRtcConnAssPub = 2;
inline constexpr uint32_t kRtcConnAssSub = 3;
inline constexpr uint32_t kRtcConnEnd = 4;

// Codes of the main publish queue.
inline constexpr uint32_t kRtcPubAudio = 2;
inline constexpr uint32_t kRtcPubAudVid = 3;
inline constexpr uint32_t kRtcPubIceRestart = 4;
inline constexpr uint32_t kRtcPubSecond = 5;
inline constexpr uint32_t kRtcPubStop = 6;

// Types of a subscription step.
inline constexpr uint32_t kRtcStepSub = 0;
inline constexpr uint32_t kRtcStepSubDual = 1;
inline constexpr uint32_t kRtcStepChange = 2;
inline constexpr uint32_t kRtcStepStop = 3;
inline constexpr uint32_t kRtcStepStopDual = 4;
inline constexpr uint32_t kRtcStepIceRestart = 5;

// One subscription step: the type and the one record it names.
struct TRtcAddStopItem {
  uint32_t m_emType = 0;
  // The step was sent once and its answers did not come: this is its one
  // retry (given up when its answers do not come again).
  bool m_bRetry = false;
  TRtcSubscribe m_tSub;
  TRtcStreamIdList m_tStop;
  TRtcTransportId m_tIce;
};

class CMtRtcConfCtrl : public CAbstractMsgHandler {
 public:
  CMtRtcConfCtrl(CInstance* owner, CMtRtcCall* call);
  ~CMtRtcConfCtrl() override;

  // BuildMsgMap, then Reset.
  void Init();
  // Binds the 96 names of the map and timers 29538 and 29539, subscribes the
  // bus names.
  void BuildMsgMap();
  // Ends all per-call state.
  void Reset();

  // The binding a conference message of the owning call goes out on: null
  // without one, and while the call hangs up (logged).
  CMtRtcAdp* ConfSendAdp(uint16_t wType) const;
  // Sends a conference message on the owning call's adapter handle. True
  // when there is a binding and the adapter took it.
  bool SendConfMsg(uint16_t wType, const void* pRecord, uint32_t dwLen);
  // SendConfMsg for a handler: a send the adapter refuses is logged with the
  // handler's name and the message's wire name (no binding: silent, false).
  bool SendConfMsgAs(const char* handler, uint16_t wType, const void* pRecord, uint32_t dwLen);
  // The server's record of a binding event (body 1, TBytes); null, with a
  // line naming the handler, when that body is missing or of another type.
  static const std::string* ServerRecordBytes(const CMtMsg& msg, const char* handler);
  // That record copied over `rec`, at most the record's size; an empty record
  // prints the bounded-copy line and `rec` keeps what it holds. False when
  // there is no record.
  template <class T>
  static bool ReadServerRecord(const CMtMsg& msg, const char* handler, T& rec) {
    static_assert(std::is_trivially_copyable_v<T>, "a record holding strings or lists never travels as bytes");
    const std::string* bytes = ServerRecordBytes(msg, handler);
    if (bytes == nullptr) return false;
    CopyServerRecord(*bytes, &rec, sizeof(T));
    return true;
  }
  static void CopyServerRecord(const std::string& bytes, void* rec, size_t size);
  bool IsLocalMtId(const mt::TMtId& id) const;
  bool IsLocalLabel(const TRtcLabel& label) const;
  // Presentation states reported off (call control, at disconnect).
  void NotifyAssStateOff();
  // Ev_MT_MeetingType_Ntf.
  void NotifyMeetingType();
  void SetMeetingType(uint32_t type) { m_emMeetingType = type; }
  void SetExistMix(bool mix) { m_bExistMix = mix; }

  // ---- main publish (mtrtcnegotiate.cpp)
  void PubMainCmd(bool bIceRestart);
  void UnPubMainCmd();
  void SendGetOfferToRtcMp(uint32_t emCon, uint32_t emMediaType, bool bIceRestart);
  void PushCheckAddStop(const TRtcAddStopItem& item);

  // ---- stream list (mtrtcconfctrl.cpp)
  void HandleStreamlist(bool bRsp, uint32_t emStatus, bool bEnd, const TRtcStreamDescList& list);
  void JudgeHaveTerInfo(uint32_t mcu, uint32_t ter, uint32_t kind);

  // ---- subscription steps and presentation queue (mtrtcsubqueue.cpp)
  void SubOrStopStream(bool bFullList, bool bAdd, const mt::TRtcStreamList& list);
  void DoSubStop(TRtcAddStopItem& item);
  void PopAddStoplist();
  // How long the front step waits for its answers before it ends as failed.
  static constexpr uint32_t kSubStepAnswerMs = 10000;
  void OpenAssStream(uint32_t emLabel, bool bIceRestart);
  void CloseAssStream();
  void ProcessNextAssPub();

  // ---- terminal lists, main-conference pages, custom-message answers (mtrtcterlist.cpp)
  void HandleTerminallist(bool bFilter, bool bRsp, uint32_t emStatus, bool bEnd, const TRtcTerminalList& list);
  void NotifyTerminalChange(uint32_t emStatus, uint32_t emLeftReason, const std::map<RtcLabelKey, TRtcTermInfo>& changes);
  void HandlMianConfTerminallist(bool bEnd, const TRtcTerminalList& list);
  void HandlMianConfOfflineTerminallist(bool bEnd, const TRtcTerminalList& list);
  void JudgeHaveStreamInfo(uint32_t mcu, uint32_t ter, const std::string& streamId);
  void HandleTransparentChannelMsg(const char* json, uint32_t len);
  void HandleConfInfoSubscribeMsg(const char* json, uint32_t len);
  void SendModifyConfRspToService(uint32_t type, uint32_t result);
  void SendConfStatusRspToService(const mt::TMtConfInfo& info);
  // Ev_Mtpa_GetMtListStatus_Rsp (the whole status list) and
  // Ev_Rtc_SetParticipantsCountSubMode_Ntf.
  void HandleTerStatusListRsp(const mt::TTerStatusList& list);
  void HandleParticipantsCountRsp(const mt::TConfParticipantsCount& count, bool bResult);
  // The terminal table, read by tests and dumps.
  const std::map<RtcLabelKey, TRtcTermInfo>& TerminalList() const { return m_mapTerminalList; }
  bool TermListRspEnd() const { return m_bRcvTermListRspEnd; }

  // ---- play planning (mtrtcplay.cpp)
  void OnRtcPlay_Cmd();
  void HandleIdParam();
  // State of the play requests, read by tests and dumps.
  bool HasNextPlay() const { return m_bHasNextPlay; }
  const mt::TRtcPlayParam& NextPlayParam() const { return m_tNextPlayParam; }
  const mt::TRtcPlayParam& CurPlayParam() const { return m_tCurPlayParam; }
  const std::map<RtcLabelKey, uint32_t>& ReqTerInfo() const { return m_mapReqTerInfo; }

  // ---- debug (dumps, service task)
  void PrintConfCtrlState() const;
  void PrintSdp() const;
  void SetSubVid();

  // ---- state read by tests and dumps
  const TRtcTermNumber& LocalLabel() const { return m_tLocalLabel; }
  const std::list<uint32_t>& PubQueue() const { return m_lstPubOffer; }
  const std::list<std::string>& AssPubQueue() const { return m_lstAssPubOffer; }
  const std::list<TRtcAddStopItem>& AddStopQueue() const { return m_lstAddStop; }
  const std::list<std::string>& SubOfferQueue() const { return m_lstSubOffer; }
  uint16_t AddStopNum() const { return m_wAddStopNum; }
  const std::map<uint32_t, TRtcTransportRsp>& Transports() const { return m_mapTransport; }
  const std::map<std::string, TRtcStreamDesc>& StreamList() const { return m_mapStreamList; }
  const std::list<std::string>& SubAudio() const { return m_lstSubAudio; }
  const std::map<std::string, uint32_t>& SubVideo() const { return m_mapSubVideo; }
  bool SendMain() const { return m_bSendMain; }
  bool SendDual() const { return m_bSendDual; }
  bool RecvDual() const { return m_bRecvDual; }
  bool StreamRspEnd() const { return m_bRcvStreamRspEnd; }

 private:
  // Route tables (mtrtcconfctrl.cpp): the conference map in its order; bus
  // names are subscribed, binding names (RtcIsBindingName) bound after the
  // subscription.
  static const TMtMsgRoute<CMtRtcConfCtrl> kRoutes[];
  static const TMtTimerRoute<CMtRtcConfCtrl> kTimers[];

  // ---- frame handlers (mtrtcconfctrl.cpp)
  uint32_t OnClose_MainVid_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCloseStream_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnOpenAssStream_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetAllTerName_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetRangeTer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfsubscribe_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetParticipantsCountSubMode_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStreamlist_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStreamlist_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerminalAssign_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- terminal-list handlers (mtrtcterlist.cpp)
  uint32_t OnTerminallist_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerminallist_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- play request (mtrtcplay.cpp)
  uint32_t OnRtcPlay_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Appends the steps of one planning to the step queue (all of them) and
  // starts the front when the queue was idle.
  void PlayQueueSteps(std::list<TRtcAddStopItem>& steps);

  // ---- chair, speaker and membership handlers (mtrtcchair.cpp)
  uint32_t OnMakeMeChair_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeMeChair_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairApply_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnWithDrawChair_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnWithDrawChair_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairTransfer_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChair_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBroadcastReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBroadcastRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBroadcastCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelBroadcastCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelSeenByAllNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplySpeakCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerApplySpeakNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSeenByAll(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairInviteTer_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairInviteFailed_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnEndConfCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDropTerCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfWillEnd_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A request whose only body is the TMtId of a terminal: its label sent as
  // `wType`; nothing is sent, with a line, without the TMtId.
  void ChairSendLabel(const CMtMsg& msg, const char* handler, uint16_t wType);

  // ---- conference information and settings handlers (mtrtcconfinfo.cpp)
  uint32_t OnMcGetTerPwd_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcGetTerPwd_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetConfStatus_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetConfInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSimpleConfInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyVmpShowAlias_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfName_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfOpen_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfPwd_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfDualMode_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyDuration_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfDumb_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfNoDisturb_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConfWaterMark_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConf_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfDelay_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfDelay_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfDelay_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMtListStatus_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetConfInfo_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVipList_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVmpParam_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeMeeting_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCustommsg_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t WaterMark_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeMeeting_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeMeeting_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // "modifyConfInfo_req" of a change request, for the handler's log lines.
  void SendModifyConfInfo(const char* handler, const TRtcModifyConfInfo& rec);
  // The main conference's E.164 number of the owning call ("" without one).
  std::string MainConfE164() const;
  // Stops sending the second video when the stored information names
  // another speaker in speaker-only dual mode (`what` names the log line).
  void CheckDualOnConfInfo(const char* handler, const char* what);

  // ---- terminal status, audio and chime-in handlers (mtrtcaudio.cpp)
  uint32_t OnMcGetTerStatusReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcGetTerStatusRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetTerStatus_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeTerMute_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeTerQuiet_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeSelfMute_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeSelfQuiet_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcSetAudioVolume_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelTerMute_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelTerMute_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplyChimeIn_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChimeInState_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplyChiemeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChiemeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeTerChimeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRemoveTerChimeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // One `wType` message per terminal of body 0 (TRpMtId), in list order.
  void AudioSendMixMembers(const CMtMsg& msg, const char* handler, uint16_t wType);

  // ---- stream, view and camera-control handlers (mtrtcview.cpp)
  uint32_t OnSubscribeError_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMixStreamlist_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSimpleMsg_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSeeBroadcast_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnFeccMsg_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnFeccMsg_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnFlowCtrl_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcGetTerInfo_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerminalInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVideoAlias_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVideoAlias_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetTerVideoAlias_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetTerAlias_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The view tests stand in for the play planning and read the retry list.
  friend struct ViewConfPeer;

  // ---- negotiation handlers (mtrtcnegotiate.cpp)
  uint32_t OnPubOffer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSubAnswer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnFingerPrint_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnIceRestart_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTransport_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPubanswer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSubOffer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnRetrySubErrCmd(CMessage* msg);
  // The front step's answers did not come in time (mtrtcsubqueue.cpp).
  int OnSubStepAnswerTimer(CMessage* msg);
  void PubMainAudOrAudVid(uint32_t emMediaType, bool bIceRestart);
  void UnPubMainAudOrAudVid();
  void ProcessNextPub(bool bSkip);
  // The peer type whose transport has this trans id; kRtcConnEnd when none.
  uint32_t PeerTypeOfTransId(const char* achTransId) const;
  // The trans id of a connection's transport ("" without one).
  std::string TransIdOf(uint32_t emCon) const;
  // The complete stream list to the bus (each unknown owner asked for) and
  // its audio subscribed; `caller` names the log line.
  void PostFullStreamList(const char* caller);

  CMtRtcCall* m_pcRtcCall;  // owner, not owned
  bool m_bRcvStreamRspEnd = false;
  bool m_bRcvTermListRspEnd = false;
  bool m_bExistMix = false;
  bool m_bHasNextPlay = false;
  std::map<RtcLabelKey, std::list<std::string>> m_mapLabelToStreamList;
  std::map<std::string, TRtcStreamDesc> m_mapStreamList;
  std::map<RtcLabelKey, TRtcTermInfo> m_mapTerminalList;
  std::map<RtcLabelKey, TRtcTermInfo> m_mapMainConfTerList;
  std::map<RtcLabelKey, TRtcTermInfo> m_mapMainConfOfflineTerList;
  std::map<RtcLabelKey, uint32_t> m_mapReqTerInfo;
  std::list<std::string> m_lstSubAudio;
  std::map<std::string, uint32_t> m_mapSubVideo;  // stream id -> EmMtResolution
  TRtcStreamIdList m_tAssPubInfo;
  TRtcStreamIdList m_tPubInfo;
  TRtcTermNumber m_tLocalLabel;
  uint32_t m_emMeetingType = 0;  // EmMeetingType
  bool m_bSendDual = false;
  bool m_bSendMain = false;
  bool m_bRecvDual = false;
  uint32_t m_emCurVidLab = 0;  // EmMtVidLabel
  std::map<uint32_t, TRtcTransportRsp> m_mapTransport;  // peer type -> transport
  std::map<uint32_t, std::string> m_mapPubOfferWaitTrans;  // peer type -> encoded Ev_MT_GetOffer_Ntf
  std::list<std::string> m_lstSubErr;
  std::map<std::string, std::string> m_mapSubMid;  // stream id -> mid
  mt::TRtcPlayParam m_tNextPlayParam;
  mt::TRtcPlayParam m_tCurPlayParam;
  std::list<TRtcAddStopItem> m_lstAddStop;
  std::list<std::string> m_lstSubOffer;  // encoded Ev_MT_SetOffer_Cmd
  uint16_t m_wAddStopNum = 0;
  std::list<std::string> m_lstAssPubOffer;  // encoded presentation commands
  std::list<uint32_t> m_lstPubOffer;
  std::string m_strPubSdp;
  std::string m_strSubSdp;
  mt::TMtConfInfo m_tConfInfo;
};
