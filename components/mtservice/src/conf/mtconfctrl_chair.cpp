// Conference control: chair, speaker, chime-in and terminal status.

#include "conf/mtconfctrl.h"

#include <string>

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_chair {

// Turns desktop-side requests for the floor, the chair, a chime-in, polling and terminal status
// into protocol-side messages, and brings the answers back as notifications. A command as a rule
// changes no kept state; it is the later indication that updates the chairman or speaker in
// m_tConfInfo, writes the key and then notifies. Applying for the floor, the chair or a chime-in
// also starts a 30 s timer, which the matching indication stops. Handlers return 1 for a message
// they have taken, and 0 passes it on. The status answer has a second use, as it also drives the
// next step of a running poll.
const TMtMsgRoute<CMtConfCtrl> kChairRoutes[] = {
    {ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, &CMtConfCtrl::OnUIApplySpeakCmd},
    {ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, &CMtConfCtrl::OnUIBroadcastCmd},
    {ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, &CMtConfCtrl::OnUIReqBroadcastCmd},
    {ev::Ev_MT_BLL_Conf_CancelBroadcast_Cmd, &CMtConfCtrl::OnUICancelBroadcastCmd},
    {ev::Ev_Mtpa_TerApplySpeak_Ntf, &CMtConfCtrl::OnApplyChairSpeakNtf},
    {ev::Ev_Mtpa_Broadcast_Rsp, &CMtConfCtrl::OnBroadcastRsp},
    {ev::Ev_Mtpa_SeenByAll_Ntf, &CMtConfCtrl::OnSeenByAll_Ntf},
    {ev::Ev_Mtpa_CancelSeenByAll_Ntf, &CMtConfCtrl::OnCancelSeenByAll_Ntf},
    {ev::Ev_Mtpa_Speaker_Ntf, &CMtConfCtrl::OnSpeaker_Ntf},
    {ev::Ev_Mtpa_YouAreSeeing_Ntf, &CMtConfCtrl::OnYouAreSeeing_Ntf},
    {ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, &CMtConfCtrl::OnUIApplyChairCmd},
    {ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd, &CMtConfCtrl::OnUIWithdrawChair_Cmd},
    {ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd, &CMtConfCtrl::OnUIWhoIsChair_Cmd},
    {ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, &CMtConfCtrl::OnUIChairTransfer_Cmd},
    {ev::Ev_Mtpa_ChairPos_Rsp, &CMtConfCtrl::OnChairRsp},
    {ev::Ev_Mtpa_MakeMeChair_Rsp, &CMtConfCtrl::OnMakeMeChair_Rsp},
    {ev::Ev_Mtpa_WithdrawChair_Ntf, &CMtConfCtrl::OnWithdrawChair_Ntf},
    {ev::Ev_Mtpa_ChairApply_Ntf, &CMtConfCtrl::OnChairApply_Ntf},
    {ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, &CMtConfCtrl::OnSyncApplyerList_Cmd},
    {ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, &CMtConfCtrl::OnUIApplyChiemeIn_Cmd},
    {ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, &CMtConfCtrl::OnUIChiemeIn_Cmd},
    {ev::Ev_Mtpa_ApplyChimeIn_Ntf, &CMtConfCtrl::OnApplyChimeIn_Ntf},
    {ev::Ev_Mtpa_ChimeInState_Ntf, &CMtConfCtrl::OnChimeInState_Ntf},
    {ev::Ev_Mtpa_ChimeFailed_Ntf, &CMtConfCtrl::OnChimeFailed_Ntf},
    {ev::Ev_MT_BLL_Conf_Poll_Cmd, &CMtConfCtrl::OnUIPoll_Cmd},
    {ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, &CMtConfCtrl::OnUITerGetTerStatus_Cmd},
    {ev::Ev_Mtpa_McGetTerStatus_Req, &CMtConfCtrl::OnMcGetTerStatus_Req},
    {ev::Ev_Mtpa_TerGetTerStatus_Rsp, &CMtConfCtrl::OnTerGetTerStatus_Rsp},
};

// Decoder channels are EmCodecComponentIndex values: em1st (0) to em9th (8).
constexpr uint32_t kMaxDecoderChanIdx = mt::EmCodecComponentIndex_MAX;

}  // namespace mtconfctrl_chair

// The array goes in whole, so there is no separate count to keep in step when a row is added.
void CMtConfCtrl::RegChairRoutes() { (void)RegRoutes(mtconfctrl_chair::kChairRoutes); }

// ---------------------------------------------------------------- the floor

uint32_t CMtConfCtrl::OnUIApplySpeakCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIApplySpeakCmd]");
  SendMsgToPa(ev::Ev_Mtpa_ApplyMcSpeak_Req);
  // The wait is 30000 ms. Among the handlers here OnSeenByAll_Ntf alone stops this timer, because
  // being seen by all is what shows that the application succeeded.
  SetTimer(kTimerApplySpeak, kApplyWaitMs);
  return 1;
}

uint32_t CMtConfCtrl::OnUIBroadcastCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  // Without its label the command is dropped, yet 1 is returned, so the message counts as taken
  // and is offered to nobody else. The other handlers here that need a body do the same, except
  // OnSyncApplyerList_Cmd.
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIBroadcastCmd]");
  SendMsgToPa(ev::Ev_Mtpa_Broadcast_Cmd, {id});
  return 1;
}

// Differs from OnUIBroadcastCmd in sending a request rather than a command: the result comes back
// as Ev_Mtpa_Broadcast_Rsp and reaches the desktop side through OnBroadcastRsp.
uint32_t CMtConfCtrl::OnUIReqBroadcastCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIReqBroadcastCmd]");
  SendMsgToPa(ev::Ev_Mtpa_Broadcast_Req, {id});
  return 1;
}

// Only the chairman or the speaker may end the broadcast.
uint32_t CMtConfCtrl::OnUICancelBroadcastCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Both tests compare m_tLocalId with the labels kept in m_tConfInfo, so they are only as current
  // as the last chair or speaker indication. For local <1,5>, chairman <1,2> and speaker <1,5> the
  // command goes out; with speaker <1,7> it is refused here and the protocol side hears nothing.
  if (!IsChairman() && !IsSpeaker()) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnUICancelBroadcastCmd] not speaker, not chair, so return");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUICancelBroadcastCmd]");
  // m_bSeenByAll and the kept speaker stay as they are until OnCancelSeenByAll_Ntf reports the end
  // of the broadcast.
  SendMsgToPa(ev::Ev_Mtpa_CancelBroadcast_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnApplyChairSpeakNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnApplyChairSpeakNtf]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {id});
  return 1;
}

// Passes the result on, granted or not, without touching the speaker: that label changes only when
// one of the speaker indications arrives.
uint32_t CMtConfCtrl::OnBroadcastRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  if (granted == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnBroadcastRsp] bGranted =%d", granted->value() ? 1 : 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, {granted});
  return 1;
}

// The local terminal has become the speaker.
uint32_t CMtConfCtrl::OnSeenByAll_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSeenByAll_Ntf]");
  // The application is answered, so its time-out must no longer be reported to the user.
  KillTimer(kTimerApplySpeak);
  *m_tConfInfo.mutable_speaker() = m_tLocalId;
  (void)SetConfInfoKey();
  m_bSeenByAll = 1;
  // Sent after the key is written, so a subscriber that reads the conference information on
  // hearing this finds the new speaker. A failed write is logged by SetConfInfoKey and does not
  // hold the notification back.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SeenByAll_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnCancelSeenByAll_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnCancelSeenByAll_Ntf]");
  // The flag and the speaker label are reset together, so that IsSpeaker() stops matching a
  // terminal with a set label once its broadcast is over.
  m_bSeenByAll = 0;
  m_tConfInfo.mutable_speaker()->Clear();  // present, reading as (0, 0)
  (void)SetConfInfoKey();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_CancelSeenByAll_Ntf);
  return 1;
}

// Takes the speaker's label as the conference gives it, whichever terminal it names. The floor
// application's timer and m_bSeenByAll are left alone, as those follow the seen-by-all
// indications.
uint32_t CMtConfCtrl::OnSpeaker_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* speaker = msg->GetBody<mt::TMtId>(0);
  if (speaker == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSpeaker_Ntf] <%d,%d>", speaker->mcu_id(), speaker->ter_id());
  *m_tConfInfo.mutable_speaker() = *speaker;
  (void)SetConfInfoKey();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf, {speaker});
  return 1;
}

// Which terminal a decoder channel of this terminal shows now.
uint32_t CMtConfCtrl::OnYouAreSeeing_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* seen = msg->GetBody<mt::TMtId>(0);
  const auto* chan = msg->GetBody<mt::TU32>(1);
  // Both bodies are needed: the label tells who is shown, the index tells on which channel.
  if (seen == nullptr || chan == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnYouAreSeeing_Ntf] <%d,%d>, local <%d,%d>, chanid=%d", seen->mcu_id(),
              seen->ter_id(), m_tLocalId.mcu_id(), m_tLocalId.ter_id(), chan->value());
  // The map holds decoder channels only; a larger index would come back to
  // the desktop side as an index of no channel.
  if (chan->value() > mtconfctrl_chair::kMaxDecoderChanIdx) {
    // With em9th (8) as the highest index, 8 is still stored while 9 ends here, before the map or
    // the desktop side sees it.
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::OnYouAreSeeing_Ntf] chanid=%u is no decoder channel, ignored",
                chan->value());
    return 1;
  }
  // A later indication for the same channel replaces the earlier terminal, so the map holds at
  // most one entry per channel. An unset label is stored as well; validity is tested only for the
  // name request below.
  m_mapYouAreSeeing[chan->value()] = *seen;
  mt::TRpMtSeeing seeing;
  GetYouAreSeeing(seeing);
  // The full channel list goes out rather than the one change, so a subscriber can replace its
  // whole picture.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf, {&seeing});

  const bool local = IsLocal(*seen);
  // A terminal that is not in the online list has no entry here to take a name from, so its name
  // is asked of the conference. Unset labels and the local terminal are left out, since asking for
  // them would be pointless.
  if (IsValidLabel(*seen) && !local && !IsOnline(*seen)) SendMsgToPa(ev::Ev_Mtpa_TerGetOhterTerName_Req, {seen});

  // Call control or its channel manager may be absent; this then counts as no remote loop.
  const CMtChanMgr* chanMgr = m_pcMtCall != nullptr ? m_pcMtCall->m_pcChanMgr : nullptr;
  const bool remoteLoop = chanMgr != nullptr && chanMgr->m_bRemoteLoop != 0;
  // Decides whether the channel is treated as showing a remote or the local picture. With local
  // <1,5>, a seen <1,7> gives the "other" command and <1,5> the "local" one. In a remote loop even
  // <1,5> gives "other", as the terminal's own picture then comes back from the far side.
  if (!local || remoteLoop) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnYouAreSeeing_Ntf] >> ev_CodecViewOtherCmd");
    SendMsgToUI(ev::Ev_MT_CodecViewOther_Cmd, {chan});
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnYouAreSeeing_Ntf] >> ev_CodecViewLocalCmd");
    SendMsgToUI(ev::Ev_MT_CodecViewLocal_Cmd, {chan});
  }
  return 1;
}

// ---------------------------------------------------------------- the chair

uint32_t CMtConfCtrl::OnUIApplyChairCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIApplyChairCmd]");
  SendMsgToPa(ev::Ev_Mtpa_MakeMeChair_Req);
  // Stopped by OnMakeMeChair_Rsp, and there only when the chair is granted.
  SetTimer(kTimerApplyChair, kApplyWaitMs);
  return 1;
}

// Only asks. The kept chairman and m_bIsChair change in OnWithdrawChair_Ntf, so until that arrives
// IsChairman() still holds for this terminal.
uint32_t CMtConfCtrl::OnUIWithdrawChair_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIWithdrawChair_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_WithdrawChair_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnUIWhoIsChair_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIWhoIsChair_Cmd]");
  // The conference is asked afresh instead of answering from m_tConfInfo; OnChairRsp takes in the
  // label that comes back and notifies it.
  SendMsgToPa(ev::Ev_Mtpa_WhoIsChair_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIChairTransfer_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIChairTransfer_Cmd]");
  // The label names the terminal meant to get the chair. The kept chairman is not changed here, as
  // the conference may still decide otherwise.
  SendMsgToPa(ev::Ev_Mtpa_ChairTransfer_Req, {id});
  return 1;
}

// The MC names the chairman; the chair flag and the chair's duties follow
// only a grant of our own application.
uint32_t CMtConfCtrl::OnChairRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* chair = msg->GetBody<mt::TMtId>(0);
  if (chair == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChairRsp] chaird <%d,%d>", chair->mcu_id(), chair->ter_id());
  *m_tConfInfo.mutable_chairman() = *chair;
  (void)SetConfInfoKey();
  // m_bIsChair is not set here even when the label is our own, so the flag and IsChairman() can
  // differ: the flag records a granted application, IsChairman() compares labels.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_Chair_Ntf, {chair});
  return 1;
}

// The answer to our chair application. A refusal leaves the application's
// timer running: the desktop side still hears of its time-out.
uint32_t CMtConfCtrl::OnMakeMeChair_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  if (granted == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMakeMeChair_Rsp] bGranted=%d", granted->value() ? 1 : 0);
  // Grant and refusal are both reported, ahead of the state changes below.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, {granted});
  if (!granted->value()) {
    // A refusal has further effect only on a terminal that is kept as chairman: it gives up the
    // chair's duties. For any other terminal the notification above is all that happens.
    if (IsChairman()) {
      OnChairChanged(false);
      m_bIsChair = 0;
    }
    return 1;
  }
  KillTimer(kTimerApplyChair);
  m_bIsChair = 1;
  // Must be tested before the chairman is overwritten below: afterwards IsChairman() would hold
  // every time and the statuses would never be asked. A repeated grant to a terminal already kept
  // as chairman therefore starts no new round of requests.
  if (!IsChairman()) GetAllTerStatus();
  *m_tConfInfo.mutable_chairman() = m_tLocalId;
  (void)SetConfInfoKey();
  // Called once the flag, the kept chairman and the key all name this terminal, so the work done
  // there sees the finished state.
  OnChairChanged(true);
  return 1;
}

uint32_t CMtConfCtrl::OnWithdrawChair_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnWithdrawChair_Ntf]");
  // Has to come before the label is cleared, since IsChairman() compares against it. If <1,5> is
  // both local and chairman, clearing first would give (0,0) against <1,5> and the loss of the
  // chair would go unnoticed.
  if (IsChairman()) OnChairChanged(false);
  mt::TMtId* chairman = m_tConfInfo.mutable_chairman();
  chairman->set_mcu_id(0);
  chairman->set_ter_id(0);
  m_bIsChair = 0;
  (void)SetConfInfoKey();
  // The body is the cleared label itself, so the desktop side receives (0,0), meaning that there
  // is no chairman.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_Chair_Ntf, {chairman});
  return 1;
}

uint32_t CMtConfCtrl::OnChairApply_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChairApply_Ntf] ter_id=%d, mcu_id=%d", id->ter_id(), id->mcu_id());
  // Nothing is kept about the applicant; the desktop side has to remember who asked.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, {id});
  return 1;
}

// Not taken without its count: 0 passes it on.
uint32_t CMtConfCtrl::OnSyncApplyerList_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* count = msg->GetBody<mt::TU32>(0);
  if (count == nullptr) return 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSyncApplyerList_Cmd]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf, {count});
  return 1;
}

// ---------------------------------------------------------------- chime-in

uint32_t CMtConfCtrl::OnUIApplyChiemeIn_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIApplyChiemeIn_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_ApplyChiemeIn_Cmd);
  // The timer is stopped by OnChimeInState_Ntf, whatever result that carries.
  SetTimer(kTimerApplyChimeIn, kApplyWaitMs);
  return 1;
}

uint32_t CMtConfCtrl::OnUIChiemeIn_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  // The text names the notification's handler, as it always has.
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnApplyChimeIn_Ntf] ter_id=%d, mcu_id=%d", id->ter_id(), id->mcu_id());
  SendMsgToPa(ev::Ev_Mtpa_ChiemeIn_Cmd, {id});
  return 1;
}

uint32_t CMtConfCtrl::OnApplyChimeIn_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnApplyChimeIn_Ntf] ter_id=%d, mcu_id=%d", id->ter_id(), id->mcu_id());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplyChimeIn_Ntf, {id});
  return 1;
}

// The application is answered: its timer stops even without a result.
uint32_t CMtConfCtrl::OnChimeInState_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  KillTimer(kTimerApplyChimeIn);
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChimeInState_Ntf] result=%d", result->value() ? 1 : 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ChimeInState_Ntf, {result});
  return 1;
}

// The application's timer keeps running.
uint32_t CMtConfCtrl::OnChimeFailed_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChimeFailed_Ntf]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ChimeInFailed_Ntf);
  return 1;
}

// ---------------------------------------------------------------- polling and terminal status

uint32_t CMtConfCtrl::OnUIPoll_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* poll = msg->GetBody<mt::TMtPollInfo>(0);
  if (poll == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIPoll_Cmd]");
  // PollCmd handles the start, pause and stop of polling; the poll state it works with is read
  // again in OnTerGetTerStatus_Rsp.
  PollCmd(poll);
  return 1;
}

// The status goes out as a notification to every subscriber, not as a reply to the asker. It comes
// from the local entry, from the chair's kept list, or later through OnTerGetTerStatus_Rsp when
// the conference has to be asked.
uint32_t CMtConfCtrl::OnUITerGetTerStatus_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_DEBUG(kMdlMtConf, "[CMtConfCtrl::OnUITerGetTerStatus_Cmd] <%d,%d>", id->mcu_id(), id->ter_id());
  if (IsLocal(*id)) {
    mt::TMtEntityStatus local;
    (void)GetSpecTerInfo(*id, local);  // none: logged, an empty status goes out
    SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&local});
    return 1;
  }
  // The chair of a 5.0 conference holds every terminal's status: asked of
  // each when the chair was granted.
  if (!IsChairman() || m_pcMtCall == nullptr || m_pcMtCall->m_bPeerStackAfter5p0 == 0) {
    // Not the chair, or not a 5.0 conference: the kept list cannot be relied on to be complete, so
    // the terminal is asked.
    SendMsgToPa(ev::Ev_Mtpa_TerGetTerStatus_Req, {id});
    return 1;
  }
  const auto it = m_mapTerStatus.find(KeyOf(*id));
  // An entry whose label has terminal number 0 counts as missing, so an incomplete record is never
  // shown as that terminal's status.
  if (it != m_mapTerStatus.end() && it->second.label().ter_id() != 0) {
    MT_LOG_DEBUG(kMdlMtConf, "[CMtConfCtrl::OnUITerGetTerStatus_Cmd] status =%s",
                 ConfLine(it->second).c_str());
    SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&it->second});
  } else {
    // Even the chair may lack an entry, for instance while the round of requests is still running;
    // asking now fills it, because the answer is saved on arrival.
    SendMsgToPa(ev::Ev_Mtpa_TerGetTerStatus_Req, {id});
  }
  return 1;
}

uint32_t CMtConfCtrl::OnMcGetTerStatus_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerStatus_Req]");
  OnSendStatusToPeer();
  return 1;
}

// A terminal's status: to the desktop side, into the status list (not the
// local one) and, when it answers polling's request, the next poll step.
uint32_t CMtConfCtrl::OnTerGetTerStatus_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* status = msg->GetBody<mt::TTerStatus>(1);
  // Both bodies are required: a status without its label could be neither stored nor matched to
  // the poll.
  if (id == nullptr || status == nullptr) return 1;
  mt::TMtEntityStatus entry;
  *entry.mutable_label() = *id;
  *entry.mutable_ter_status() = *status;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&entry});
  MT_LOG_DEBUG(kMdlMtConf, "[CMtConfCtrl::OnTerGetTerStatus_Rsp] ter_id=%d, mcu_id=%d, ptStatus=%s", id->ter_id(),
               id->mcu_id(), ConfLine(*status).c_str());
  if (!IsLocal(*id)) SaveTerStatus(&entry);

  // The index is checked first because mtlist() below must not be read past its end: with three
  // terminals, 0 to 2 pass and 3 returns. A paused or stopped poll does not move on either, since
  // only emStart passes.
  if (m_dwPollIdx >= static_cast<uint32_t>(m_tPollInfo.mtlist_size()) || m_tPollInfo.action() != mt::emStart) {
    return 1;
  }
  // Statuses also arrive for other reasons, such as a user's query. The poll moves only while its
  // own request is open and the label is that of the terminal whose turn it is.
  if (m_bPollingReq == 0 || !SameLabel(*id, m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx)))) return 1;
  // Cleared before the calls below, so that a second status from the same terminal cannot advance
  // the poll twice and anything those calls set in the flag survives.
  m_bPollingReq = 0;
  // The first video entry alone decides, and an empty list counts as having no video.
  if (status->videoinfo_size() > 0 && status->videoinfo(0).has_video()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerGetTerStatus_Rsp]: ter has video");
    OnPolling();
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerGetTerStatus_Rsp]: ter has not video");
    // A terminal without video is skipped and the next one is asked. At index 1 of three the next
    // is 2; at index 2 it becomes 3, one past the end, and OnPollReq is called with that value.
    ++m_dwPollIdx;
    OnPollReq();
  }
  return 1;
}
