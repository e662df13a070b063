#pragma once
// Conference control: what the terminal knows of the multipoint conference
// its call belongs to (its own label, the chairman and the speaker, the
// online and offline terminal lists, the statuses, polling, the picture
// composition, send-this-terminal and the password exchange). It turns the
// desktop side's Ev_MT_BLL_Conf_ commands into the protocol side's Ev_Mtpa_
// ones and the protocol side's indications into Ev_MT_BLL_ notifications.
//
// A singleton created by call control's Create and deleted by call control's
// destructor; call control offers it what neither its own map nor the
// channel manager took. It runs on the "mtservice" task only, without locks.
//
// The map (184 names, one subscription) is built from one route table per
// share of the work, each in its own source (mtconfctrl_<share>.cpp).
//
// Outgoing forms used by every handler:
//   reply         AnswerRequest(req, name, {bodies})  (to the asker only)
//   notification  SendMsgToUI(name, {bodies})        (every subscriber)
//   protocol side SendMsgToPa(name, {bodies})        (PostMsgToPa)
//   relay         RelayAs(msg, name) / RelayToPa(msg, name)

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtserviceabstracthandler.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

class CAbstractIns;
class CMtCall;

// The small records conference control builds its bodies of.
inline mt::TU32 ConfU32(uint32_t value) {
  mt::TU32 u32;
  u32.set_value(value);
  return u32;
}
inline mt::TS32 ConfS32(int32_t value) {
  mt::TS32 s32;
  s32.set_value(value);
  return s32;
}
inline mt::TU16 ConfU16(uint32_t value) {
  mt::TU16 u16;
  u16.set_value(value);
  return u16;
}
inline mt::TBOOL32 ConfBool(bool value) {
  mt::TBOOL32 flag;
  flag.set_value(value);
  return flag;
}
// A record's one-line text for a log line.
std::string ConfLine(const google::protobuf::Message& record);

// How often a terminal left the conference (-1: the chair dropped it).
struct TTerLeftTimes {
  mt::TMtId tMtId;
  int32_t nLeftTimes = 0;
};

class CMtConfCtrl : public CMtServiceAbstractHandler {
 public:
  // Timers (service-wide ids).
  static constexpr uint32_t kTimerPoll = 29457;          // the poll's keep time
  static constexpr uint32_t kTimerApplyChair = 29481;    // 30 s
  static constexpr uint32_t kTimerApplySpeak = 29482;    // 30 s
  static constexpr uint32_t kTimerApplyChimeIn = 29484;  // 30 s
  static constexpr uint32_t kTimerCancelMute = 29485;    // 30 s
  static constexpr uint32_t kTimerTerStatusAsk = 29486;  // the gap between two status requests
  static constexpr uint32_t kTerStatusAskGapMs = 3;
  static constexpr uint32_t kApplyWaitMs = 30000;

  // A terminal key: (mcu_id, ter_id), compared as unsigned numbers.
  using TerKey = std::pair<uint32_t, uint32_t>;
  static TerKey KeyOf(const mt::TMtId& id) { return {id.mcu_id(), id.ter_id()}; }
  // Both parts non-zero.
  static bool IsValidLabel(const mt::TMtId& id) { return id.mcu_id() != 0 && id.ter_id() != 0; }
  // Both parts equal (an absent record reads as (0, 0)).
  static bool SameLabel(const mt::TMtId& a, const mt::TMtId& b) {
    return a.mcu_id() == b.mcu_id() && a.ter_id() == b.ter_id();
  }

  // Created on first use with (ins, call); later calls return the same
  // object and ignore both arguments.
  static CMtConfCtrl* GetInstance(CAbstractIns* ins, CMtCall* call);
  static void DestroyInstance();

  // Builds and subscribes the map. 1.
  uint32_t Create();
  void BuildMsgMap();
  // Clears the per-conference state (no timer stopped, no key written).
  void InitConfParam();
  // End of a call (call control's release): the microphone and speaker
  // states the user had before the conference forced them come back, then
  // the per-conference state is cleared.
  void Reset();
  // The conference forces the microphone (kind 1) or the speaker (kind 0)
  // of this terminal to `on`: the user's own state is kept at the first
  // forced change of the call, then the media-processing module applies it.
  void ForceAudioSwitch(uint32_t kind, const mt::TBOOL32& on, const char* handler);
  // At the call's end: each switch the conference forced goes back to the
  // user's own state when it differs from it now.
  void RestoreUserAudioSwitches();

  // ---- posting
  // A new message named name with the bodies in order, to the protocol side.
  void SendMsgToPa(const char* name, std::initializer_list<const google::protobuf::Message*> bodies = {});
  // The same as a notification to every subscriber (route mode 2).
  void SendMsgToUI(const char* name, std::initializer_list<const google::protobuf::Message*> bodies = {});

  // ---- tests on labels
  // The local terminal is chairman: m_tLocalId equals the chairman of
  // m_tConfInfo (both unset reads as equal).
  bool IsChairman() const { return SameLabel(m_tLocalId, m_tConfInfo.chairman()); }
  bool IsSpeaker() const { return SameLabel(m_tLocalId, m_tConfInfo.speaker()); }
  bool IsLocal(const mt::TMtId& id) const { return SameLabel(m_tLocalId, id); }
  // A poll runs or is paused (it was started and not stopped since).
  bool IsPolling() const { return m_tPollInfo.action() != mt::emActionBegin && m_tPollInfo.action() != mt::emStop; }

  // ---- terminal and status lists
  void AddTerInfo(const mt::TMtInfo& info);
  void AddTerLabel(const mt::TMtId& id);
  // The online entry of id into out (false and logged when none; out kept).
  bool GetSpecTerInfo(const mt::TMtId& id, mt::TMtInfo& out);
  bool GetSpecTerInfo(const mt::TMtId& id, mt::TMtEntityStatus& out);
  bool IsPhone(const mt::TMtId& id) const;
  bool IsOnline(const mt::TMtId& id) const { return m_mapTerList.count(KeyOf(id)) != 0; }
  void DeleteTerFromList(const mt::TMtId* id);
  void DeleteTerStatus(const mt::TMtId* id);
  void SaveTerStatus(const mt::TMtEntityStatus* status);
  void GetOnLineTerList(mt::TRpMtInfo& out) const;
  void GetTerStatusList(mt::TRpMtEntityStatus& out) const;
  void SendTerListToUI(bool bOnline);
  void SetTerLeftTimes(const mt::TMtId& id, int32_t count);
  int32_t QueryTerLeftTimes(const mt::TMtId& id) const;
  void GetYouAreSeeing(mt::TRpMtSeeing& out) const;
  // Ev_MT_BLL_Conf_SendThisTer_Ntf with the flag and m_tViewTerParam.
  void NotifySendThisTer(const mt::TBOOL32& selectView);
  // Writes emMt_Rt_IsSelectView from m_bSelectView, then NotifySendThisTer.
  void WriteSelectView();

  // ---- conference information
  // Writes m_tConfInfo to emMt_Rt_TConfinfo (false and logged on failure).
  bool SetConfInfoKey();
  // Stores info, writes the key and notifies Ev_MT_BLL_Conf_ConfInfo_Ntf.
  void SetConfInfo(const mt::TMtConfInfo& info);
  // Completes an RTC conference's information from the kept one.
  void FillRtcConfInfo(mt::TMtConfInfo& info) const;

  // ---- local status, chair and polling (mtconfctrl_status.cpp)
  void UpdateLocalStatus();
  // Reports the local status to the conference and the desktop side.
  void OnSendStatusToPeer();
  // Asks the status of every other online terminal, one request every
  // kTerStatusAskGapMs (timer kTimerTerStatusAsk).
  void GetAllTerStatus();
  int OnTerStatusAskTimer(CMessage* msg);
  void OnChairChanged(bool bChair);
  void PollCmd(const mt::TMtPollInfo* info);
  void OnPollReq();
  void OnPolling();
  int OnPollTimer(CMessage* msg);
  int OnApplyChairTimeout(CMessage* msg);
  int OnApplySpeakTimeout(CMessage* msg);
  int OnApplyChimeInTimeout(CMessage* msg);
  int OnCancelMuteTimeout(CMessage* msg);
  void PrintConfInfo();
  void PrintVidSrcInfo();

  // ---- terminal controls (mtconfctrl_ter.cpp)
  void OnSendVideoAliasToMc();
  // The conference password as DTMF digits (the debug command mtconfdtmf).
  void SendDtmfPwd(const char* password);
  // Sends msg (the digits) the way the call's protocol carries DTMF; false
  // for a protocol that carries none.
  [[nodiscard]] bool SendDtmf(CMtMsg& msg);

  // ---- queries, relays and the terminal lists (mtconfctrl_lists.cpp)
  void RegListRoutes();
  uint32_t OnPollState_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMixParam_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCustomVmpParam_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLineTerListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetTerStatusList_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OffLineTerListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t TerLabelReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t YouAreSeeingReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t UIGetPeerVideoSrcReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t PeerVideoAliasReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t IsEnterPasswordReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t VipList_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ChairSpecTerSendAssParam_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetSendThisTerParam_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetExcludedWindow_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetTerminalInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAllNameRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetOtherTerNameRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcGetTerNameReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMianConfTerminalInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLabelNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerListRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerJoinNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerLeftNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnOffLineTerListRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeTerminalInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMtListStatus_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetParticipantsCountSubMode_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPeerVideoSrcInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the conference password (mtconfctrl_pwd.cpp)
  void RegPwdRoutes();
  uint32_t OnUIRspPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcGetTerPwdReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Appends a password to msg as the MC takes it: on a SIP call with
  // m_bEncPwd its MD5 digest (32 lower-case hex digits) and a TBOOL32 true,
  // otherwise the password as entered. False, logged for `handler`, when no
  // digest could be made: the message must not go out.
  bool AddPwdBodies(CMtMsg& msg, const mt::TBytes& pwd, const char* handler) const;

  // ---- chair, speaker, chime-in and terminal status (mtconfctrl_chair.cpp)
  void RegChairRoutes();
  uint32_t OnUIApplySpeakCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIBroadcastCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIReqBroadcastCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUICancelBroadcastCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplyChairSpeakNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBroadcastRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSeenByAll_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelSeenByAll_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSpeaker_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnYouAreSeeing_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIApplyChairCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIWithdrawChair_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIWhoIsChair_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChairTransfer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeMeChair_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnWithdrawChair_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChairApply_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSyncApplyerList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIApplyChiemeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChiemeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplyChimeIn_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChimeInState_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChimeFailed_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIPoll_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUITerGetTerStatus_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcGetTerStatus_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetTerStatus_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- send this terminal and the chair's commands (mtconfctrl_view.cpp)
  void RegViewRoutes();
  uint32_t OnUISendThisTer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUICancelSendThisTer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSeenByOther_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelSeenByOther_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSendThisTer_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSendThisTer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDropTerRejNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIDropTerCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIEndConfCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChairInviteTer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the local status, polling and the time-outs (mtconfctrl_status.cpp)
  void RegStatusRoutes();
  uint32_t OnGetCurPollMt_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcSetAudioVolume_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetMicMuteReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetSpkQuiteReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChangeLocalIP_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- conference information and its changes (mtconfctrl_info.cpp)
  void RegInfoRoutes();
  uint32_t OnChairInviteFailed_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUICallOfflineTer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChairSpecVip_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcRspChairVip_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcInfoTerVip_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChairSpecTerSendAss_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIGetConfInfo_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetConfInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIReqProlong_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReqProlong_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSimpleConfInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfWillEnd_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfFailed_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfDelay_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyVmpShowAlias_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyConfName_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyConfOpenMode_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyConfPwd_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyDualMode_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIModifyConfDuration_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUISetConfDumb_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUISetConfNoDisturb_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUISetWaterMark_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnModifyConf_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfRestTime_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfStatus_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfWaterMark_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The effects of a new chairman in the conference information, before it
  // is kept: the statuses asked on gaining the chair, polling stopped on
  // losing it.
  void OnConfChairman(const mt::TMtId& next);

  // ---- audio mixing and picture composition (mtconfctrl_mix.cpp)
  void RegMixRoutes();
  uint32_t OnUIStartVAC_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStopVAC_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStartDiscuss_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStopDiscuss_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStartCustomMix_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStopCustomMix_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStartVMP_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIStopVMP_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUISetVMPParam_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIGetVMPParam_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIMakeTerChimeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIRemoveTerChimeIn_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartVACResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStopVACResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartMixResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStopMixResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartVMPResult_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStopVMPResult_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetVMPParamResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetVMPParamResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCustomVMPParamResult_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDiscussParam_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSwitchBroadCastStyle_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSelectVmp_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSelectVmp_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartForceBroadcast_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStopForceBroadcast_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- terminal controls and queries (mtconfctrl_ter.cpp)
  void RegTerRoutes();
  uint32_t OnUIMakeTerMute_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIMakeTerQuiet_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUICancelTerMute_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeSelfMute_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMakeSelfQuiet_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCancelTerMute_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcuInfoTer_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSmsCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSmsNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVideoAlias_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPeerVideoAliasNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t TerGetTerVideoAlias_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTerGetTerAlias_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t PasswordDtmf_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t McReqCamoroPos_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t TerCameroPos_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t TerGetTerCameroPos_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t TerGetTerCameroPos_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t McReqLossRate_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t PeerIsSupportFec_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStackOnOff_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetStack_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHintNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSubMtListCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMtListStatusReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetRangeTerReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t SetParticipantsCountSubMode_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- relayed conference messages (mtconfctrl_relay.cpp)
  void RegRelayRoutes();
  uint32_t OnRtcPlay_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDataConfCreatedNtf_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t JoinDataConf_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t JoinDataConf_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcPlay_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcStreamList_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcStreamAdded_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcStreamLeft_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcSpeakerInfo_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMixStreamLabelChange_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMeetingType_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChangeMeetingRjk_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnApplyChangeMeeting_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAliTerDetail_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyCsvConfState_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyCsvVoiceState_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyCsvShareState_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNotifyCsvAddUsers_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetFontFilePath_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetStatusImage_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- fields (all but m_pcMtCall belong to the current conference)
  CMtCall* m_pcMtCall = nullptr;
  uint32_t m_bIsChair = 0;
  mt::TRpMtId m_tVipList;
  mt::TMtId m_tLocalId;
  uint32_t m_bSeenByAll = 0;
  uint32_t m_bNeedEnterPwd = 0;
  mt::TRpMtInfo m_tOffLineTerList;
  mt::TMtConfInfo m_tConfInfo;
  mt::TRpMtVideoAlias m_tPeerVideoAlias;
  mt::TRpVideoInfo m_tPeerVideoSrc;
  std::map<uint32_t, mt::TMtId> m_mapYouAreSeeing;  // decoder channel index (0-8) -> terminal
  std::map<TerKey, mt::TMtInfo> m_mapTerList;       // online terminals
  std::map<TerKey, mt::TMtEntityStatus> m_mapTerStatus;
  uint32_t m_bConfVmp = 0;
  uint32_t m_bCustomVmp = 0;
  mt::TMtVmpParam m_tCustomVmpParam;
  mt::TViewTerParam m_tViewTerParam;
  uint32_t m_bSelectView = 0;
  uint32_t m_bUIStartVmp = 0;
  mt::TMtPollInfo m_tPollInfo;
  uint32_t m_dwPollIdx = 0;
  uint32_t m_bPollingReq = 0;
  mt::TMtId m_tPollingMt;
  mt::TMtId m_tChairSpecSendAssTer;
  std::vector<TTerLeftTimes> m_vecTerLeftTimes;
  // GetAllTerStatus: the terminals still to ask, and whether it runs.
  std::deque<mt::TMtId> m_dqTerStatusAsks;
  uint32_t m_bTerStatusAsking = 0;
  mt::TTerStatus m_tLocalStatus;
  uint32_t m_bPeerSupportFec = 0;
  uint32_t m_bEncPwd = 0;
  // On an RTC platform the conference's information (its name among it) has
  // been asked of the conference once (the window's request asks its status).
  uint32_t m_bRtcConfInfoAsked = 0;
  // The user's own microphone mute and speaker quiet before the conference
  // first forced them in this call (kind 0 quiet, 1 mute); unset while the
  // conference has not forced that switch. Not part of InitConfParam: Reset
  // reads them first.
  std::optional<bool> m_optUserAudioSwitch[2];

 private:
  CMtConfCtrl(CAbstractIns* ins, CMtCall* call);
  ~CMtConfCtrl() override;

  static CMtConfCtrl* s_pInstance;
};
