// Conference control: the local status, polling and the time-outs.

#include "conf/mtconfctrl.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "conf/mtcall.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structconf.pb.h"

namespace mtconfctrl_status {

// Reports this terminal's status and runs the chair's polling of other terminals. The status is
// rebuilt from the data store, then goes to the conference and, once the terminal has a label, to
// the desktop side. A poll is a loop over m_tPollInfo: PollCmd starts it, OnPollReq asks for the
// status of the entry at m_dwPollIdx, OnPolling shows that entry and arms the timer, and the timer
// leads back to OnPollReq. GetAllTerStatus runs a separate round with its own queue, flag and
// timer, so it leaves the poll's index alone.
const TMtMsgRoute<CMtConfCtrl> kStatusRoutes[] = {
    {ev::Ev_MT_BLL_Conf_GetCurPollMt_Req, &CMtConfCtrl::OnGetCurPollMt_Req},
    {ev::Ev_Mtpa_McSetAudioVolume_Cmd, &CMtConfCtrl::OnMcSetAudioVolume_Cmd},
    {ev::Ev_MT_BLL_CodecGetLocalMicMute_Req, &CMtConfCtrl::GetMicMuteReq},
    {ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req, &CMtConfCtrl::GetSpkQuiteReq},
    {ev::Ev_MT_UIChangeLocalIP_Ntf, &CMtConfCtrl::OnUIChangeLocalIP_Ntf},
};

// The call states in which the conference hears of the local status.
bool InConnectedCall(const CMtCall* call) {
  // A null call counts as not connected, so callers can pass m_pcMtCall without checking it first.
  return call != nullptr && (call->IsCallState(mt::emCallConnected) || call->IsCallState(mt::emCallP2P) ||
                             call->IsCallState(mt::emCallMCC));
}

const char* ActionName(mt::EmAction action) { return MtEnumName(mt::EmAction_descriptor(), action); }

// The poll timer's length: keep_time seconds (kept inside the timer's range).
uint32_t PollTimerMs(uint32_t keepTime) {
  // Widened before multiplying. A keep_time of 5 gives 5000 ms; 4294968 would give 4294968000,
  // which wraps to 704 in 32 bits, so it is held at 4294967295 instead.
  const uint64_t ms = static_cast<uint64_t>(keepTime) * 1000u;
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

// The rebuilt local status to the conference (Ev_Mtpa_McGetTerStatus_Rsp)
// with the device's MAC text.
void SendLocalStatusToMc(CMtConfCtrl& ctrl) {
  // Rebuilt first, so the conference gets what the data store holds now. The result stays in
  // m_tLocalStatus, where OnSendStatusToPeer picks it up for the desktop side.
  ctrl.UpdateLocalStatus();
  mt::TString mac;
  (void)mtDscGetData("emMt_Rt_DeviceMacInfo", &mac);  // unread: an empty text
  // The receiver tells the bodies apart by position: the status is body 0, the MAC text body 1.
  ctrl.SendMsgToPa(ev::Ev_Mtpa_McGetTerStatus_Rsp, {&ctrl.m_tLocalStatus, &mac});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSendStatusToPeer] local status: %s", ConfLine(ctrl.m_tLocalStatus).c_str());
}

// Answers a local switch query with the run-time key (false when unread).
void AnswerSwitch(const CMtMsg& req, const char* key, const char* rspName) {
  mt::TBOOL32 stored;
  // The stored value is looked at only after a successful read (0). Otherwise the answer is false,
  // so the asker gets a reply in both cases.
  const mt::TBOOL32 value = ConfBool(mtDscGetData(key, &stored) == 0 && stored.value());
  AnswerRequest(req, rspName, {&value});
}

}  // namespace mtconfctrl_status

void CMtConfCtrl::RegStatusRoutes() { (void)RegRoutes(mtconfctrl_status::kStatusRoutes); }

// m_tPollingMt changes in OnPolling, not when OnPollReq asks for a status. Between the two, the
// answer is still the terminal shown before.
uint32_t CMtConfCtrl::OnGetCurPollMt_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetCurPollMt_Req] terid=%d, mcuid=%d", m_tPollingMt.ter_id(),
              m_tPollingMt.mcu_id());
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_GetCurPollMt_Rsp, {&m_tPollingMt});
  return 1;
}

uint32_t CMtConfCtrl::OnMcSetAudioVolume_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* output = msg->GetBody<mt::TBOOL32>(0);
  const auto* volume = msg->GetBody<mt::TU32>(1);
  // Body 0 chooses the direction and body 1 is the level, so neither is of use alone. The check
  // comes before the store is written.
  if (output == nullptr || volume == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::OnMcSetAudioVolume_Cmd] needs a TBOOL32 and a TU32, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcSetAudioVolume_Cmd] bOutput=%d, volume=%d", output->value() ? 1 : 0,
              volume->value());
  const char* key = output->value() ? "emMt_Cfg_AudVolOut" : "emMt_Cfg_AudVolIn";
  // Stored before the status goes out, because UpdateLocalStatus reads these same keys back. If
  // storing fails, the volume commands are still sent, while the status carries whatever the store
  // returns.
  if (mtDscSetData(key, volume) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnMcSetAudioVolume_Cmd] set %s failed", key);
  }
  if (output->value()) {
    // The two output commands take a second flag body, here false; the two input commands take the
    // level alone.
    const mt::TBOOL32 no = ConfBool(false);
    SendMsgToUI(ev::Ev_MT_CodecSetAudOutVol_Cmd, {volume, &no});
    SendMsgToUI(ev::Ev_MT_SetAudVolOutCfg_Cmd, {volume, &no});
  } else {
    SendMsgToUI(ev::Ev_MT_CodecSetAudInVol_Cmd, {volume});
    SendMsgToUI(ev::Ev_MT_SetAudVolInCfg_Cmd, {volume});
  }
  OnSendStatusToPeer();
  return 1;
}

// Reads the same key that UpdateLocalStatus reports as bmute, so this answer and the status sent
// to the conference share one source.
uint32_t CMtConfCtrl::GetMicMuteReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::GetMicMuteReq]");
  mtconfctrl_status::AnswerSwitch(*msg, "emMt_Rt_IsMute", ev::Ev_MT_BLL_CodecMute_Rsp);
  return 1;
}

// As GetMicMuteReq, with the key that is reported as bquiet.
uint32_t CMtConfCtrl::GetSpkQuiteReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::GetSpkQuiteReq]");
  mtconfctrl_status::AnswerSwitch(*msg, "emMt_Rt_IsQuite", ev::Ev_MT_BLL_CodecQuiet_Rsp);
  return 1;
}

uint32_t CMtConfCtrl::OnUIChangeLocalIP_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Without a running call no one is told, and the handler returns 0 where the other handlers here
  // return 1.
  if (!mtconfctrl_status::InConnectedCall(m_pcMtCall)) return 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIChangeLocalIP_Ntf]");
  mtconfctrl_status::SendLocalStatusToMc(*this);
  mt::TRtcGetMtStatusParam param;
  param.set_dwstatus(1);
  param.set_dwstart(0);
  param.set_dwend(0);
  // Both requests leave through SendMsgToUI although their names begin with Ev_Mtpa and Ev_MtRtc:
  // the function called sets the route, not the name.
  SendMsgToUI(ev::Ev_Mtpa_GetMtListStatus_Req, {&param});
  SendMsgToUI(ev::Ev_MtRtc_GetConfInfo_Req);
  return 1;
}

// ---------------------------------------------------------------- local status, chair and polling

void CMtConfCtrl::UpdateLocalStatus() {
  // Cleared first because the record is a member. Otherwise a key that can't be read would keep
  // its old value, and add_videoinfo would append one more entry on each call.
  m_tLocalStatus.Clear();
  // A key that cannot be read leaves the field at its default.
  mt::TTerminalInfo terminal;
  if (mtDscGetData("emMt_Rt_TerlInfo", &terminal) == 0) m_tLocalStatus.set_mt_model(terminal.model());
  // One variable serves both volume reads. That works because each value is used only when its own
  // read succeeded, so the input level can't end up in dec_vol.
  mt::TU32 u32;
  if (mtDscGetData("emMt_Cfg_AudVolIn", &u32) == 0) m_tLocalStatus.set_enc_vol(u32.value());
  if (mtDscGetData("emMt_Cfg_AudVolOut", &u32) == 0) m_tLocalStatus.set_dec_vol(u32.value());
  mt::TBOOL32 flag;
  if (mtDscGetData("emMt_Rt_IsMute", &flag) == 0) m_tLocalStatus.set_bmute(flag.value());
  if (mtDscGetData("emMt_Rt_IsQuite", &flag) == 0) m_tLocalStatus.set_bquiet(flag.value());
  // This entry is added even when the FECC key can't be read; only its FECC field then stays at
  // the default.
  mt::TVideoInfo* video = m_tLocalStatus.add_videoinfo();
  video->set_id(0);
  if (mtDscGetData("emMt_Cfg_FECC", &flag) == 0) video->set_bfecc_enable(flag.value());
  video->set_video_src(0);
  video->set_has_video(true);
}

void CMtConfCtrl::OnSendStatusToPeer() {
  // The record is rebuilt only inside this branch. Outside a connected call, the part below works
  // with m_tLocalStatus as the last rebuild left it.
  if (mtconfctrl_status::InConnectedCall(m_pcMtCall)) mtconfctrl_status::SendLocalStatusToMc(*this);
  if (!IsValidLabel(m_tLocalId)) {
    // Before the conference labels this terminal (a call just connected, a
    // switch outside a conference): nothing to tell the desktop side.
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::OnSendStatusToPeer] m_tLocalId error!");
    return;
  }
  // The desktop side gets the status together with the label, so it can treat this terminal like
  // an entry for another one.
  mt::TMtEntityStatus local;
  *local.mutable_label() = m_tLocalId;
  *local.mutable_ter_status() = m_tLocalStatus;
  SaveTerStatus(&local);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&local});
}

// One status request per other online terminal, in list order, 3 ms apart
// (a timer, so one platform tick: the service task goes on meanwhile); the
// line follows the last request's gap. A new round replaces one still
// running.
void CMtConfCtrl::GetAllTerStatus() {
  // Returning here leaves a round that is already running untouched.
  if (m_pcMtCall == nullptr || m_pcMtCall->m_bPeerStackAfter5p0 == 0) return;
  // An old timer still running would fire into the new queue and send its next request too early.
  if (m_bTerStatusAsking != 0) KillTimer(kTimerTerStatusAsk);
  m_dqTerStatusAsks.clear();
  // The queue holds labels taken at this moment. Terminals that join later are not asked in this
  // round, and one that leaves is still asked.
  for (const auto& [key, info] : m_mapTerList) {
    if (!IsLocal(info.label())) m_dqTerStatusAsks.push_back(info.label());
  }
  // Set before the direct call, since OnTerStatusAskTimer does nothing while the flag is 0. That
  // call sends the first request without waiting for a gap.
  m_bTerStatusAsking = 1;
  (void)OnTerStatusAskTimer(nullptr);
}

// With two terminals queued, the first run asks one, the second run asks the other, and the third
// finds the queue empty, clears the flag and writes the line.
int CMtConfCtrl::OnTerStatusAskTimer(CMessage* /*msg*/) {
  // Catches a run that comes after the round has ended.
  if (m_bTerStatusAsking == 0) return 1;
  if (m_dqTerStatusAsks.empty()) {
    m_bTerStatusAsking = 0;
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::GetAllTerStatus] become chair, get all ter status");
    return 1;
  }
  // A copy, because pop_front destroys the front element and a reference to it would dangle.
  const mt::TMtId label = m_dqTerStatusAsks.front();
  m_dqTerStatusAsks.pop_front();
  SendMsgToPa(ev::Ev_Mtpa_TerGetTerStatus_Req, {&label});
  // Armed after the last request too; the run that follows is the one that ends the round.
  SetTimer(kTimerTerStatusAsk, kTerStatusAskGapMs);
  return 1;
}

// Losing the chair ends a running poll. Gaining it sends the invitations of a conference this
// terminal created.
void CMtConfCtrl::OnChairChanged(bool bChair) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChairChanged] bChair=%d", bChair ? 1 : 0);
  if (!bChair) {
    if (IsPolling()) {
      // Goes through PollCmd instead of just killing the timer, so the protocol side also gets the
      // cancel and the desktop side the new poll state.
      mt::TMtPollInfo stop;
      stop.set_action(mt::emStop);
      PollCmd(&stop);
    }
    return;
  }
  // A chair gained in a conference this terminal merely joined invites nobody.
  if (m_pcMtCall == nullptr || m_pcMtCall->m_bCreateConf == 0) return;
  for (const mt::TMtAddr& addr : m_pcMtCall->m_tMtList.mt_addr()) {
    SendMsgToPa(ev::Ev_Mtpa_ChairInviteTer_Req, {&addr});
  }
  m_pcMtCall->m_bCreateConf = 0;  // invited once; the list stays
}

// A small state machine over the action in m_tPollInfo: start needs no poll running, pause needs
// emStart, resume needs emPause, and stop works from any state but emStop. A command that doesn't
// fit leaves the state as it is.
void CMtConfCtrl::PollCmd(const mt::TMtPollInfo* info) {
  if (info == nullptr) return;
  using mtconfctrl_status::ActionName;
  // Taken before the switch, because the cases below overwrite the stored action.
  const mt::EmAction current = m_tPollInfo.action();
  MT_LOG_INFO(kMdlMtConf,
              "[CMtConfCtrl::PollCmd] old action=%s, new action=%s, media_type=%s, keep_time=%d, "
              "poll_scheme_id=%d, mtlist num=%d",
              ActionName(current), ActionName(info->action()),
              MtEnumName(mt::EmMtMediaType_descriptor(), info->media_type()), info->keep_time(),
              info->poll_scheme_id(), info->mtlist_size());
  switch (info->action()) {
    case mt::emStart: {
      const bool chair = IsChairman();
      // An empty list would leave nothing to show, and with a keep_time of 0 OnPolling would not
      // arm the timer, so the poll would stand still after its first terminal.
      if (!IsPolling() && info->mtlist_size() > 0 && info->keep_time() != 0 && chair) {
        // The copy brings the action emStart with it, which the pause case later tests for.
        m_tPollInfo.CopyFrom(*info);
        m_dwPollIdx = 0;
        OnPollReq();
      } else {
        MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::PollCmd] param is error,  bChair=%d", chair ? 1 : 0);
      }
      break;
    }
    case mt::emStop:
      if (current != mt::emStop) {
        KillTimer(kTimerPoll);
        // Clear wipes the action as well, so emStop is set again right after it instead of relying
        // on the field's default.
        m_tPollInfo.Clear();
        m_tPollInfo.set_action(mt::emStop);
        m_dwPollIdx = 0;
        SendMsgToPa(ev::Ev_Mtpa_CancelSendThisTer_Cmd);
      }
      break;
    // List and index survive a pause. With entry 1 on show, OnPolling has already moved the index
    // to 2, so in a longer list resume goes on with entry 2.
    case mt::emPause:
      if (current == mt::emStart) {
        m_tPollInfo.set_action(mt::emPause);
        KillTimer(kTimerPoll);
      }
      break;
    case mt::emResume:
      if (current == mt::emPause) {
        m_tPollInfo.set_action(mt::emStart);
        OnPollReq();
      }
      break;
    default:
      MT_LOG_ERROR(kMdlMtConf, "[[CMtConfCtrl::PollCmd] param is error");
      break;
  }
  // Sent for refused commands as well, so the desktop side sees the state that really holds, not
  // the one it asked for.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_PollState_Ntf, {&m_tPollInfo});
}

void CMtConfCtrl::OnPollReq() {
  if (m_dwPollIdx < static_cast<uint32_t>(m_tPollInfo.mtlist_size())) {
    const mt::TMtId& next = m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx));
    // Sets this request apart from those of OnTerStatusAskTimer, which use the same message name
    // and leave the flag alone. Set before sending, so it stands when the answer comes.
    m_bPollingReq = 1;
    SendMsgToPa(ev::Ev_Mtpa_TerGetTerStatus_Req, {&next});
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnPollReq],byTerNo->%d, byMcuNo->%d, poll_index=%d", next.ter_id(),
                next.mcu_id(), m_dwPollIdx);
    return;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnPollReq] poll operation is over, poll from the first again");
  // Past the end, no request goes out in this run: the index returns to 0 and the first entry is
  // asked for after one keep_time.
  m_dwPollIdx = 0;
  if (m_tPollInfo.keep_time() != 0) SetTimer(kTimerPoll, mtconfctrl_status::PollTimerMs(m_tPollInfo.keep_time()));
}

void CMtConfCtrl::OnPolling() {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnPolling] m_dwPollIdx=%d", m_dwPollIdx);
  const auto size = static_cast<uint32_t>(m_tPollInfo.mtlist_size());
  if (m_dwPollIdx < size) {
    const mt::TMtId id = m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx));
    // Checked now because the list was fixed when the poll started and a terminal may have left
    // since.
    if (IsOnline(id)) {
      m_tPollingMt = id;
      *m_tViewTerParam.mutable_mt() = id;
      const mt::TU32 media = ConfU32(static_cast<uint32_t>(m_tPollInfo.media_type()));
      SendMsgToPa(ev::Ev_Mtpa_SendThisTer_Cmd, {&id, &media});
      SendMsgToUI(ev::Ev_MT_BLL_Conf_PollingMt_Ntf, {&id});
      ++m_dwPollIdx;
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnPolling] terid=%d, mcuid=%d", id.ter_id(), id.mcu_id());
    } else {
      ++m_dwPollIdx;  // gone from the conference: skipped, nothing sent
    }
  }
  // In a list of three, showing entry 2 moves the index to 3, which wraps to 0 here, so the timer
  // goes on with the first entry.
  if (m_dwPollIdx >= size) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnPolling] poll operation is over, poll from the first again");
    m_dwPollIdx = 0;
  }
  // Also armed after a skipped terminal, so a skip takes a full keep_time before the next request.
  if (m_tPollInfo.keep_time() != 0) SetTimer(kTimerPoll, mtconfctrl_status::PollTimerMs(m_tPollInfo.keep_time()));
}

// The timer begins with a status request; the picture is switched only in OnPolling.
int CMtConfCtrl::OnPollTimer(CMessage* /*msg*/) {
  OnPollReq();
  return 1;
}

// Tells the desktop side only: nothing is sent to the protocol side and no state changes. The next
// two time-outs work the same way.
int CMtConfCtrl::OnApplyChairTimeout(CMessage* /*msg*/) {
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf);
  return 1;
}

int CMtConfCtrl::OnApplySpeakTimeout(CMessage* /*msg*/) {
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf);
  return 1;
}

int CMtConfCtrl::OnApplyChimeInTimeout(CMessage* /*msg*/) {
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf);
  return 1;
}

// Ends the wait that OnUICancelTerMute_Cmd starts and that a mute notice for this terminal cuts
// short.
int CMtConfCtrl::OnCancelMuteTimeout(CMessage* /*msg*/) {
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ApplyCancelMuteTimerOut_Ntf);
  return 1;
}

// ---------------------------------------------------------------- debug prints

// The conference password is never printed: only whether the MC wants it
// digested.
void CMtConfCtrl::PrintConfInfo() {
  // The map sizes are size_t, which doesn't fit %d in a variable argument list, hence the casts to
  // int.
  mtPrintf("LocalInfo: mcu_id=%d, ter_id=%d, mtlistnum=%d, mtstatusnum=%d\n", m_tLocalId.mcu_id(),
           m_tLocalId.ter_id(), static_cast<int>(m_mapTerList.size()), static_cast<int>(m_mapTerStatus.size()));
  mtPrintf("Speaker: mcu_id=%d, ter_id=%d\n", m_tConfInfo.speaker().mcu_id(), m_tConfInfo.speaker().ter_id());
  mtPrintf("Chair: mcu_id=%d, ter_id=%d\n", m_tConfInfo.chairman().mcu_id(), m_tConfInfo.chairman().ter_id());
  for (const auto& [key, info] : m_mapTerList) {
    mtPrintf("MtListInfo: terid=%d, mcuid=%d, %s, %s\n", info.label().ter_id(), info.label().mcu_id(),
             info.alias().c_str(), info.e164().c_str());
  }
  // The text from ConfLine is used within the same call, so the pointer from c_str stays valid
  // while it prints.
  for (const auto& [key, status] : m_mapTerStatus) mtPrintf("MtStatusList: status=%s\n", ConfLine(status).c_str());
  const mt::TMtConfInfo& c = m_tConfInfo;
  mtPrintf(
      "ConfInfo: duration=%d, bitrate=%d, mainres=%s, assres=%s, confname=%s, audiencenum=%d, e164=%s, "
      "openmode=%s, allinitdumb=%d, nodisturb=%d, dualmode=%s, portconf=%d, forcebroadcast=%d, bEncPwd=%d\n",
      c.duration(), c.bitrate(), MtEnumName(mt::EmMtResolution_descriptor(), c.main_video_res()),
      MtEnumName(mt::EmMtResolution_descriptor(), c.ass_video_res()), c.conf_name().c_str(), c.audience_num(),
      c.conf_e164().c_str(), MtEnumName(mt::EmMtOpenMode_descriptor(), c.open_mode()), c.is_all_init_dumb() ? 1 : 0,
      c.is_conf_no_disturb() ? 1 : 0, MtEnumName(mt::EmMtDualMode_descriptor(), c.dual_mode()),
      c.is_port_mode() ? 1 : 0, c.is_force_broadcast() ? 1 : 0, m_bEncPwd);
  mtPrintf("VmpParam: bConfVmp=%d, bCustomVmp=%d\n", m_bConfVmp, m_bCustomVmp);
  mtPrintf("%s\n", ConfLine(c.vmp_param()).c_str());
  mtPrintf("MixParam:%s\n", ConfLine(c.mix_param()).c_str());
  mtPrintf("StartTime:%s\n", ConfLine(c.start_time()).c_str());
  mtPrintf("MtStatus:%s\n", ConfLine(m_tLocalStatus).c_str());
  mtPrintf("PollParam:%s\n", ConfLine(m_tPollInfo).c_str());
  mtPrintf("dwPollIdx=%d, bPollingReq=%d, PollingMtTerid=%d, PollingMtMcuId=%d\n", m_dwPollIdx, m_bPollingReq,
           m_tPollingMt.ter_id(), m_tPollingMt.mcu_id());
  for (const auto& [index, id] : m_mapYouAreSeeing) {
    mtPrintf("codecIdx=%d, mcuid=%d, terid=%d\n", index, id.mcu_id(), id.ter_id());
  }
}

void CMtConfCtrl::PrintVidSrcInfo() {
  // An unread key prints its empty record.
  mt::TMTVideoSrcTagList tags;
  (void)mtDscGetData("emHD_Cfg_VideoSrcTag", &tags);
  mtPrintf("VideoSrcTag:%s\n", ConfLine(tags).c_str());
  mt::TMTVidSrc2FarCtrlIdList farCtrl;
  (void)mtDscGetData("emHD_Rt_VidSrc2FarCtrlId", &farCtrl);
  mtPrintf("VideoSrc2FarCtrList:%s\n", ConfLine(farCtrl).c_str());
  const char* const ports[] = {"emHD_Cfg_Pri1stVidInPort", "emHD_Cfg_Pri2ndVidInPort", "emHD_Cfg_Pri3rdVidInPort"};
  for (size_t i = 0; i < std::size(ports); ++i) {
    // A fresh record for each port, so a key that can't be read doesn't print the previous port's
    // values.
    mt::TMTHDVidInPort port;
    (void)mtDscGetData(ports[i], &port);
    // Ports are printed counting from 1: index 0, the emHD_Cfg_Pri1stVidInPort key, appears as
    // HDVidInPort1.
    mtPrintf("HDVidInPort%d:%s\n", static_cast<int>(i + 1), ConfLine(port).c_str());
  }
}
