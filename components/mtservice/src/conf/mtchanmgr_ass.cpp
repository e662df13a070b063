// The channel manager: second-video (content) control, the waiting open and
// the stream stops.
//
// The send second-video channel 0 carries either a PC's screen (label 20) or
// a video source of the terminal (label 21). A request for the other source,
// or for another kind of PC, first closes what is sent; the channel reports
// the close, and OpenAssStream then opens the waiting stream. A waiting PC
// stream opens 500 ms after that report (timer 29592), so that the protocol
// side is done with the close; a new PC request meanwhile gives the values
// the timer opens, a close or a video request drops it, and the end of the
// call stops it.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtconfctrl.h"
#include "conf/mtdevicehook.h"
#include "modules/mtserviceagenthandler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"

namespace mtchanmgr_ass {

const TMtMsgRoute<CMtChanMgr> kAssRoutes[] = {
    {ev::Ev_MT_BLL_Conf_PlayStream_Cmd, &CMtChanMgr::OnPlayStreamCmd},
    {ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, &CMtChanMgr::OnRePortPCEncStatisCmd},
    {ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, &CMtChanMgr::OnPcAssStream},
    {ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, &CMtChanMgr::OnVideoAssStream},
    {ev::Ev_MT_BLL_Conf_GetDualStreamSender_Req, &CMtChanMgr::OnGetDualStreamSender_Req},
    {ev::Ev_MT_BLL_Conf_AssSndSream_Status_Req, &CMtChanMgr::OnAssSndStreamStatus_Req},
    {ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Req, &CMtChanMgr::OnAssRcvStreamStatus_Req},
    {ev::Ev_Mtpa_DualStreamSender_Ntf, &CMtChanMgr::OnDualStreamSender_Ntf},
    {ev::Ev_Mtpa_McReqTerSendAss_Cmd, &CMtChanMgr::McReqTerSendAss_Cmd},
    {ev::Ev_MT_BLL_Conf_ChanActive_Cmd, &CMtChanMgr::OnChanActive_Cmd},
    {ev::Ev_MT_BLL_OsdCtrlPcAssStream_Cmd, &CMtChanMgr::OnOsdCtrlPcAssStreamCmd},
    {ev::Ev_Rtc_SendAssState_Ntf, &CMtChanMgr::OnSendAssState_Ntf},
    {ev::Ev_Rtc_RecvAssState_Ntf, &CMtChanMgr::OnRecvAssState_Ntf},
};

// A reply to a desktop request: the request's session id and path, posted
// in mode 2 (the requester first, then the name's subscribers).
void PostReply(const CMtMsg& req, const char* name, const google::protobuf::Message& body) {
  CMtMsg rsp;
  rsp.SetMsgId(name);
  rsp.AddBody(body);
  ReplyKeepingSession(req, rsp);
}

// A system hint for the desktop side; along the request's path when given.
void PostHint(const mt::TSysHint& hint, const std::vector<std::string>* path) {
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SysHint_Ntf);
  if (path != nullptr) ntf.SetReqPath(*path);
  ntf.AddBody(hint);
  (void)CMtServiceAbstractHandler::PostTo(ntf, emRouteNotify);
}

std::string Text(const google::protobuf::Message& record) { return DescribeRecord(record, {.single_line = true}); }

// The state a notice of the RTC service reports: both bodies, each a value
// of its enumeration.
bool ReadAssState(const CMtMsg& msg, mt::TAssVidStatus& status) {
  const auto* label = msg.GetBody<mt::TU32>(0);
  const auto* state = msg.GetBody<mt::TU32>(1);
  if (label == nullptr || state == nullptr || !label->has_value() || !state->has_value()) return false;
  if (!mt::EmMtVidLabel_IsValid(static_cast<int>(label->value())) ||
      !mt::EmMtChanState_IsValid(static_cast<int>(state->value()))) {
    return false;
  }
  status.set_vid_lab(static_cast<mt::EmMtVidLabel>(label->value()));
  status.set_chan_state(static_cast<mt::EmMtChanState>(state->value()));
  return true;
}

}  // namespace mtchanmgr_ass

void CMtChanMgr::RegAssRoutes() { (void)RegRoutes(mtchanmgr_ass::kAssRoutes); }

// ---------------------------------------------------------------- conditions

bool CMtChanMgr::IsRtcCall() const { return m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::emrtc; }

bool CMtChanMgr::IsOwnVendorSipCall() const {
  return m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::emsip &&
         m_pcMtCall->m_dwPeerVendorId == CMtCall::kOwnVendorId;
}

bool CMtChanMgr::IsRecvingContent() {
  CMtChan* recv = GetChan(mt::emChanRecvAssVideo, 0);
  return recv != nullptr && recv->m_emChanState == mt::emChanConnected && recv->GetConfHandler()->chan() != 0;
}

bool CMtChanMgr::IsDualModeAllowed() {
  CMtConfCtrl* ctrl = m_pcMtCall != nullptr ? m_pcMtCall->m_pcConfCtrl : nullptr;
  if (ctrl == nullptr) return true;
  const uint32_t dualMode = ctrl->m_tConfInfo.dual_mode();
  MT_LOG_INFO(kMdlMtConf, "dual_mode() = %d\n", dualMode);
  const bool refused = m_pcMtCall->IsCallState(mt::emCallMCC) &&
                       m_pcMtCall->m_dwPeerVendorId == CMtCall::kOwnVendorId &&
                       dualMode == mt::MT_DUAL_MODE_SPEAKER && !ctrl->IsSpeaker();
  return !refused;
}

bool CMtChanMgr::CheckCanSendAss(mt::TSysHint& hint) {
  CMtConfCtrl* ctrl = m_pcMtCall != nullptr ? m_pcMtCall->m_pcConfCtrl : nullptr;
  if (ctrl != nullptr && ctrl->m_bNeedEnterPwd != 0) {
    hint.set_hint_code(mt::emHintNoSendAssOnEnterPwdStatus);
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream]  pwd status");
    return false;
  }
  if (MtChanReadFlag("emMt_Rt_VodPlaying")) {
    hint.set_hint_code(mt::emHintNoSendAssOnVodPlayStatus);
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream]  VodPlaying status");
    return false;
  }
  if (IsDualModeAllowed()) return true;
  hint.set_hint_code(mt::emHintNoOpenDSChnnlNonSpeaker);
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::OnPcAssStream] can not send dual ,beacuse dualmode is Only speaker can send");
  return false;
}

// ---------------------------------------------------------------- the two streams

bool CMtChanMgr::SetPcDateInfoOnOpenAss(const mt::TNetAddr* pcRtcp, const mt::TMtcBaseInfo& pc,
                                        const std::vector<std::string>& path) {
  // Without the PC's address there is nothing to open later: nothing waits.
  if (pcRtcp == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::SetPcDateInfoOnOpenAss] ptPcRtcp is null, return false");
    return false;
  }
  m_emToOpenVidLabel = mt::emPcStreamVidLab;
  m_tToOpenPcRtcp = *pcRtcp;
  m_tToOpenPcAssSrc = pc;
  m_vecToOpenPcAssPath = path;
  return true;
}

void CMtChanMgr::DropWaitingPcOpen() {
  if (m_bOpenPcAssWait == 0) return;
  KillTimer(kTimerOpenPcAss);
  m_bOpenPcAssWait = 0;
  if (m_emToOpenVidLabel == mt::emPcStreamVidLab) m_emToOpenVidLabel = mt::emVidLabBegin;
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::DropWaitingPcOpen] a new request replaces the waiting PC stream");
}

uint32_t CMtChanMgr::OnPcAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) return 1;
  const bool bOpen = open->value();
  const auto* pcRtcp = msg->GetBody<mt::TNetAddr>(1);
  mt::TMtcBaseInfo pc;
  if (const auto* given = msg->GetBody<mt::TMtcBaseInfo>(2)) pc = *given;
  const std::vector<std::string> path = msg->GetReqPath();
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream] bOpen=%d, OldSrc=%s,NewSrc=%s, pcRtcp=%s", bOpen ? 1 : 0,
              mtchanmgr_ass::Text(m_tPcAssSrc).c_str(), mtchanmgr_ass::Text(pc).c_str(),
              pcRtcp != nullptr ? mtchanmgr_ass::Text(*pcRtcp).c_str() : "none");

  CMtChan* chan = AssStreamChan("OnPcAssStream", bOpen);
  if (chan == nullptr) return 1;

  if (!bOpen) {
    DropWaitingPcOpen();
    if (!m_tPcAssSrc.ip().empty() || chan->m_emChanState == mt::emChanConnected) {
      (void)chan->HandleMsg(msg, srcId, srcNode);
    }
    return 1;
  }

  mt::TSysHint hint;
  if (!CheckCanSendAss(hint)) {
    DropWaitingPcOpen();
    mtchanmgr_ass::PostHint(hint, &path);
    return 1;
  }
  if (m_bOpenPcAssWait != 0) {
    // The previous stream is still being closed: the running timer opens
    // this request's values in place of the waiting ones.
    if (SetPcDateInfoOnOpenAss(pcRtcp, pc, path)) {
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream] a PC stream waits already, the newest opens");
    }
    return 1;
  }
  m_bRobDualStreamFlag = 0;
  if (IsOwnVendorSipCall() && IsRecvingContent()) {
    if (SetPcDateInfoOnOpenAss(pcRtcp, pc, path)) {
      m_bRobDualStreamFlag = 1;
      CloseStream(*GetChan(mt::emChanRecvAssVideo, 0)->GetConfHandler());
      MT_LOG_INFO(kMdlMtConf,
                  "[CMtChanMgr::OnPcAssStream] sip recv ass video connected, close first, and reopen later ");
    }
    return 1;
  }
  if (chan->m_emChanState == mt::emChanConnected) {
    const uint32_t label = chan->GetVidLabel();
    if (label == mt::emPcStreamVidLab) {
      if (pc.app_type() == m_tPcAssSrc.app_type()) {
        MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream]PcStreamVid is opened, and mtctype is equal, return");
        return 1;
      }
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream] pcass is openning, but app_type is not equal,close first");
    } else if (label == mt::emVideoStreamVidLab) {
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream] VideoStreamVid is openning ,close first");
    } else {
      return 1;
    }
    // The stream is closed only when the PC's one can follow it.
    if (SetPcDateInfoOnOpenAss(pcRtcp, pc, path)) CloseStream(*chan->GetConfHandler());
    return 1;
  }
  m_tPcAssSrc = pc;
  m_vecPcAssPath = path;
  return chan->HandleMsg(msg, srcId, srcNode);
}

uint32_t CMtChanMgr::OnVideoAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) return 1;
  const bool bOpen = open->value();
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnVideoAssStream] bOpen=%d, bScreen=%d ", bOpen ? 1 : 0,
              msg->GetBodyCount() > 1 ? 1 : 0);
  CMtChan* chan = AssStreamChan("OnVideoAssStream", bOpen);
  if (chan == nullptr) return 1;
  DropWaitingPcOpen();

  if (!bOpen) {
    if (chan->m_emChanState == mt::emChanConnected) (void)chan->HandleMsg(msg, srcId, srcNode);
    return 1;
  }
  if (!IsDualModeAllowed()) {
    mt::TSysHint hint;
    hint.set_hint_code(mt::emHintNoOpenDSChnnlNonSpeaker);
    mtchanmgr_ass::PostHint(hint, nullptr);
    MT_LOG_INFO(kMdlMtConf,
                "[CMtChanMgr::OnVideoAssStream] can not send dual ,beacuse dualmode is Only speaker can send");
    return 1;
  }
  m_bRobDualStreamFlag = 0;
  if (IsOwnVendorSipCall() && IsRecvingContent()) {
    m_bRobDualStreamFlag = 1;
    CloseStream(*GetChan(mt::emChanRecvAssVideo, 0)->GetConfHandler());
  }
  if (chan->m_emChanState != mt::emChanConnected) return chan->HandleMsg(msg, srcId, srcNode);
  if (chan->GetVidLabel() == mt::emVideoStreamVidLab) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPcAssStream]VideoStreamVid is opened, return");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnVideoAssStream] PcStreamVid is openning ,close first");
  CloseStream(*chan->GetConfHandler());
  m_emToOpenVidLabel = mt::emVideoStreamVidLab;
  return 1;
}

CMtChan* CMtChanMgr::AssStreamChan(const char* who, bool open) {
  CMtChan* chan = GetChan(mt::emChanSendAssVideo, 0);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::%s] chan is null, return error", who);
    return nullptr;
  }
  if (IsRtcCall()) {
    SendRtcAssStreamCmd(open);
    return nullptr;
  }
  return chan;
}

void CMtChanMgr::SendRtcAssStreamCmd(bool open) {
  // The RTC service takes these by subscription: not addressed to the
  // protocol side, no channel involved.
  CMtMsg cmd;
  if (open) {
    cmd.SetMsgId(ev::Ev_Mtpa_OpenAssStream_Cmd);
    mt::TU32 label;
    label.set_value(mt::emPcStreamVidLab);
    cmd.AddBody(label);
  } else {
    cmd.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
  }
  (void)PostMsgToDispatch(cmd, emRouteNotify, 0);
}

void CMtChanMgr::CloseStream(const mt::TMtConfHandle& handle) {
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
  cmd.AddBody(handle);
  PostMsgToPa(cmd);
}

// ---------------------------------------------------------------- playing without a call

uint32_t CMtChanMgr::OnPlayStreamCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  const auto* rtcp = msg->GetBody<mt::TNetAddr>(1);
  const auto* comType = msg->GetBody<mt::TU32>(2);
  const auto* comIdx = msg->GetBody<mt::TU32>(3);
  if (open == nullptr || rtcp == nullptr || comType == nullptr || comIdx == nullptr) return 1;
  const bool bOpen = open->value();
  const bool idle = m_pcMtCall == nullptr || m_pcMtCall->IsCallState(mt::emCallIdle);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPlayStreamCmd] bOpen=%d, call_state=%s, rtcp=%s, comType=%d, comIdx=%d",
              bOpen ? 1 : 0, m_pcMtCall != nullptr ? m_pcMtCall->CallStateName() : "?",
              mtchanmgr_ass::Text(*rtcp).c_str(), comType->value(), comIdx->value());
  if (bOpen && !idle) return 1;
  uint32_t type = 0;
  if (comType->value() == mt::emVidMainDecoder) {
    type = mt::emChanRecvVideo;
  } else if (comType->value() == mt::emVidAssDecoder) {
    type = mt::emChanRecvAssVideo;
  } else {
    return 1;
  }
  if (bOpen) (void)MtServiceCallEventHook(2, nullptr, 0);  // a play opens
  CMtChan* chan = GetChan(type, comIdx->value());
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPlayStreamCmd] chan is null, return error");
    return 1;
  }
  return chan->HandleMsg(msg, srcId, srcNode);
}

// ---------------------------------------------------------------- forwarders

uint32_t CMtChanMgr::OnRePortPCEncStatisCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMtChan* chan = GetChan(mt::emChanSendAssVideo, 0);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[ CMtChanMgr::OnRePortPCEncStatisCmd], open pc stream GetChan==NULL\n");
    return 1;
  }
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::OnRePortPCEncStatisCmd] VidLab=%d, chanState=%d", chan->GetVidLabel(),
               chan->m_emChanState);
  if (chan->GetVidLabel() == mt::emPcStreamVidLab && chan->m_emChanState == mt::emChanConnected) {
    return chan->HandleMsg(msg, srcId, srcNode);
  }
  return 1;
}

uint32_t CMtChanMgr::OnChanActive_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* active = msg->GetBody<mt::TBOOL32>(0);
  if (active == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnChanActive_Cmd] bActive=%d", active->value() ? 1 : 0);
  CMtChan* chan = GetChan(mt::emChanSendAssVideo, 0);
  if (chan != nullptr && chan->GetVidLabel() == mt::emPcStreamVidLab) return chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtChanMgr::OnOsdCtrlPcAssStreamCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnOsdCtrlPcAssStreamCmd] send Ev_MT_BLL_OsdCtrlPcAssStream_Ntf ");
  return 1;
}

uint32_t CMtChanMgr::McReqTerSendAss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::McReqTerSendAss_Cmd]... ");
  return 1;
}

// ---------------------------------------------------------------- the current sender

uint32_t CMtChanMgr::OnDualStreamSender_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* sender = msg->GetBody<mt::TMtId>(0);
  if (sender == nullptr) return 0;  // conference control's
  if (sender->mcu_id() == m_tDualStreamSender.mcu_id() && sender->ter_id() == m_tDualStreamSender.ter_id()) return 1;
  m_tDualStreamSender = *sender;
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnDualStreamSender_Ntf] ...");
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::OnDualStreamSender_Ntf] sender %s",
               mtchanmgr_ass::Text(m_tDualStreamSender).c_str());
  return 1;
}

uint32_t CMtChanMgr::OnGetDualStreamSender_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtchanmgr_ass::PostReply(*msg, ev::Ev_MT_BLL_Conf_GetDualStreamSender_Rsp, m_tDualStreamSender);
  return 1;
}

void CMtChanMgr::NotifyDualStreamSender(const mt::TMtId& sender) {
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf);
  ntf.AddBody(sender);
  ntf.AddBody(mt::TBOOL32());  // no value
  (void)PostMsgToDispatch(ntf, emRouteNotify, 0);
}

void CMtChanMgr::NotifyUISelfAssSender() {
  CMtConfCtrl* ctrl = m_pcMtCall != nullptr ? m_pcMtCall->m_pcConfCtrl : nullptr;
  m_tDualStreamSender = ctrl != nullptr ? ctrl->m_tLocalId : mt::TMtId();
  NotifyDualStreamSender(m_tDualStreamSender);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::NotifyUISelfAssSender] notify ui self is ass sender");
}

void CMtChanMgr::ClearAssSender() {
  m_tDualStreamSender.Clear();
  NotifyDualStreamSender(m_tDualStreamSender);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::ClearAssSender]clear ass sender");
}

// ---------------------------------------------------------------- second-video status

uint32_t CMtChanMgr::OnSendAssState_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TAssVidStatus status;
  if (!mtchanmgr_ass::ReadAssState(*msg, status)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnSendAssState_Ntf] no label and state of their kinds, dropped");
    return 1;
  }
  m_tAssSndVidStatus.Clear();
  *m_tAssSndVidStatus.add_ass_vid_snd() = status;
  NotifyAssStreamStatus(true);
  NotifySubscribers(status.chan_state() == mt::emChanConnected ? ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf
                                                               : ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf,
                    {});
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnSendAssState_Ntf] chan_state is %d", status.chan_state());
  return 1;
}

uint32_t CMtChanMgr::OnRecvAssState_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TAssVidStatus status;
  if (!mtchanmgr_ass::ReadAssState(*msg, status)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnRecvAssState_Ntf] no label and state of their kinds, dropped");
    return 1;
  }
  m_tAssRcvVidStatus.Clear();
  *m_tAssRcvVidStatus.add_ass_vid_rcv() = status;
  NotifyAssStreamStatus(false);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnRecvAssState_Ntf] chan_state is %d", status.chan_state());
  return 1;
}

void CMtChanMgr::NotifyAssStreamStatus(bool send) {
  if (send) {
    NotifySubscribers(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, {&m_tAssSndVidStatus});
  } else {
    NotifySubscribers(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf, {&m_tAssRcvVidStatus});
  }
  // The agent reports the conference status again.
  auto* agent = dynamic_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
  if (agent != nullptr) (void)agent->OnConfStatusCmd(mt::TAgentConfStatus(), 0);
}

uint32_t CMtChanMgr::OnAssSndStreamStatus_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtchanmgr_ass::PostReply(*msg, ev::Ev_MT_BLL_Conf_AssSndSream_Status_Rsp, m_tAssSndVidStatus);
  return 1;
}

uint32_t CMtChanMgr::OnAssRcvStreamStatus_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtchanmgr_ass::PostReply(*msg, ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Rsp, m_tAssRcvVidStatus);
  return 1;
}

// ---------------------------------------------------------------- the waiting open, stream stops

void CMtChanMgr::OpenAssStream() {
  switch (m_emToOpenVidLabel) {
    case mt::emVidLabBegin:
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] m_emToOpenVidLabel is vidlabbegin, return");
      return;
    case mt::emVideoStreamVidLab: {
      CMtChan* chan = GetChan(mt::emChanSendAssVideo, 0);
      if (chan == nullptr) {
        MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] chan is null, return error");
        return;
      }
      CMtMsg cmd;
      cmd.SetMsgId(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd);
      mt::TBOOL32 open;
      open.set_value(true);
      cmd.AddBody(open);
      (void)chan->HandleMsg(&cmd, 0, 0);
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] start open VideoStream");
      m_emToOpenVidLabel = mt::emVidLabBegin;
      return;
    }
    case mt::emPcStreamVidLab:
      if (GetChan(mt::emChanSendAssVideo, 0) == nullptr) {
        MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] chan is null, return error");
        return;
      }
      // The protocol side needs a moment after the close: the PC's stream
      // opens when timer 29592 fires, with the waiting values of then.
      SetTimer(kTimerOpenPcAss, kOpenPcAssMs);
      m_bOpenPcAssWait = 1;
      MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] PcStreamVid opens in %u ms", kOpenPcAssMs);
      return;
    default:
      m_emToOpenVidLabel = mt::emVidLabBegin;
      return;
  }
}

int CMtChanMgr::OnOpenPcAss_Timer(CMessage* /*msg*/) {
  KillTimer(kTimerOpenPcAss);
  const bool waited = m_bOpenPcAssWait != 0;
  m_bOpenPcAssWait = 0;
  if (!waited || m_emToOpenVidLabel != mt::emPcStreamVidLab) return 1;  // replaced or released meanwhile
  CMtChan* chan = GetChan(mt::emChanSendAssVideo, 0);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] chan is null, return error");
    return 1;
  }
  m_tPcAssSrc = m_tToOpenPcAssSrc;
  m_vecPcAssPath = m_vecToOpenPcAssPath;
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  mt::TBOOL32 open;
  open.set_value(true);
  cmd.AddBody(open);
  cmd.AddBody(m_tToOpenPcRtcp);
  (void)chan->HandleMsg(&cmd, 0, 0);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OpenAssStream] start open PcStreamVid");
  m_emToOpenVidLabel = mt::emVidLabBegin;
  return 1;
}

void CMtChanMgr::StopPlayAssStream() {
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_BLL_Conf_PlayStream_Cmd);
  mt::TBOOL32 open;
  open.set_value(false);
  cmd.AddBody(open);
  const uint32_t count = m_mapChanNum[mt::emChanRecvAssVideo];
  for (uint32_t index = 0; index < count; ++index) {
    CMtChan* chan = GetChan(mt::emChanRecvAssVideo, index);
    if (chan != nullptr) (void)chan->HandleMsg(&cmd, 0, 0);
  }
}

void CMtChanMgr::NotifyUIPrimVidChanOff() {
  CMtChan* send = GetChan(mt::emChanSendVideo, 0);
  CMtChan* recv = GetChan(mt::emChanRecvVideo, 0);
  if (send == nullptr || recv == nullptr) return;
  if (send->m_emChanState == mt::emChanIdle && recv->m_emChanState == mt::emChanIdle) {
    SetTimer(kTimerPrimoVideoOff, kPrimoVideoOffMs);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::NotifyUIPrimVidChanOff] ...");
}
