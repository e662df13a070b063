// The second-video channel: map, open and close commands, connection,
// receive activity and the status reports.

#include "conf/mtassvidchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structmp.pb.h"

namespace mtassvidchan {

// Empties the second-video encoder statistics of emMt_Rt_CodecStatistic.
void ClearAssEncStatistic() {
  mt::TCodecStatistic stat;
  (void)mtDscGetData("emMt_Rt_CodecStatistic", &stat);  // unreadable: starts empty
  if (stat.ass_vid_enc_static_size() == 0) return;      // nothing to empty
  stat.clear_ass_vid_enc_static();
  if (mtDscSetData("emMt_Rt_CodecStatistic", &stat) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan] emMt_Rt_CodecStatistic not written\n");
  }
}

}  // namespace mtassvidchan

CMtAssVidChan::CMtAssVidChan(CAbstractIns* ins) : CMtVidChan(ins) {
  ClearOwnMembers();
  m_emVidLab = 0;
}
CMtAssVidChan::~CMtAssVidChan() = default;

void CMtAssVidChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  CMtVidChan::Init(chanType, chanIndex, call);
}

void CMtAssVidChan::ClearOwnMembers() {
  m_tPcRtcpAddr.Clear();
  m_tFwRtpAddr.Clear();
  m_tFwRtcpAddr.Clear();
  m_tFwRtpAddrV6.Clear();
  m_tFwRtcpAddrV6.Clear();
  m_tDisToRecvRtpAddr.Clear();
  m_tDisToRecvRtcpAddr.Clear();
  m_strAssSessionId.clear();
  m_tDisplayToRecvPort.Clear();
  m_bDisplayToRecv = 0;
  m_bRecvStarted = 0;
  m_bRecvWasConnected = 0;
}

void CMtAssVidChan::BuildMsgMap() {
  CMtVidChan::BuildMsgMap();
  (void)RegMsgHandler(ev::Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd, &CMtAssVidChan::OnRePortPCEncStatisCmd);
  (void)RegMsgHandler(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, &CMtAssVidChan::OnPcAssStream);
  (void)RegMsgHandler(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, &CMtAssVidChan::OnVideoAssStream);
  (void)RegMsgHandler(ev::Ev_MT_BLL_Conf_ChanActive_Cmd, &CMtAssVidChan::OnChanActiveCmd);
}

void CMtAssVidChan::PostAlongPcPath(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (CMtChanMgr* mgr = ChanMgr()) msg.SetReqPath(mgr->m_vecPcAssPath);
  NotifySubscribers(msg);
}

void CMtAssVidChan::PostOpenAssStream(uint32_t label) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_OpenAssStream_Cmd);
  mt::TU32 lab;
  lab.set_value(label);
  msg.AddBody(lab);
  (void)PostMsgToDispatch(msg, emRouteNotify, 1);
}

uint32_t CMtAssVidChan::OnPcAssStream(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnPcAssStream] bOpen=%d, chanType=%s, chanstate=%s, chanIdx=%d, vidlab=%d",
              open->value() ? 1 : 0, MtChanTypeName(m_emChanType), MtChanStateName(m_emChanState), m_dwChanIndex,
              m_emVidLab);
  m_strAssSessionId = msg->GetSessionId();
  if (open->value()) {
    const auto* pcRtcp = msg->GetBody<mt::TNetAddr>(1);
    if (pcRtcp == nullptr) return 1;
    // The relay sends the peer's RTCP to this address: only an address the
    // terminal may send to is taken.
    if (!MtIsUsablePcRtcpAddr(*pcRtcp)) {
      MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnPcAssStream] refused, pc rtcp not usable: %s",
                   DescribeRecord(*pcRtcp, {.single_line = true}).c_str());
      return 1;
    }
    m_tPcRtcpAddr = *pcRtcp;
    if (m_pcMtCall != nullptr) m_pcMtCall->ModifyAssCapAndSendTopa();
    m_emVidLab = mt::emPcStreamVidLab;
    PostOpenAssStream(mt::emPcStreamVidLab);
    return 1;
  }
  if (m_emVidLab != mt::emPcStreamVidLab) {
    MT_LOG_ERROR(kMdlMtConf,
                 "[CMtAssVidChan::OnPcAssStream] not PcStreamVidLab\xEF\xBC\x8C"
                 "and return");
    return 1;
  }
  if (m_emChanState == mt::emChanIdle) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnPcAssStream] chan is not connected yet, close failed");
    return 1;
  }
  mtassvidchan::ClearAssEncStatistic();
  CMtMsg close;
  close.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
  close.AddBody(m_tConfHandle);
  PostMsgToPa(close);
  return 1;
}

uint32_t CMtAssVidChan::OnVideoAssStream(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnVideoAssStream] bOpen=%d, chanType=%s, chanstate=%s, chanIdx=%d, emLab=%d",
              open->value() ? 1 : 0, MtChanTypeName(m_emChanType), MtChanStateName(m_emChanState), m_dwChanIndex,
              m_emVidLab);
  m_strAssSessionId = msg->GetSessionId();
  if (open->value()) {
    if (m_emChanState != mt::emChanIdle) {
      MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnVideoAssStream] chan is connected already, open failed");
      return 1;
    }
    if (m_pcMtCall != nullptr) m_pcMtCall->ModifyAssCapAndSendTopa();
    m_emVidLab = mt::emVideoStreamVidLab;
    PostOpenAssStream(mt::emVideoStreamVidLab);
    return 1;
  }
  if (m_emVidLab != mt::emVideoStreamVidLab) {
    MT_LOG_ERROR(kMdlMtConf,
                 "[CMtAssVidChan::OnVideoAssStream] not VideoStreamVidLab\xEF\xBC\x8C"
                 "and return");
  } else if (m_emChanState == mt::emChanIdle) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnVideoAssStream] chan is not connected yet, close failed");
  } else {
    CMtMsg close;
    close.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
    close.AddBody(m_tConfHandle);
    mt::TBOOL32 video;
    video.set_value(true);
    close.AddBody(video);
    PostMsgToPa(close);
  }
  return 1;
}

uint32_t CMtAssVidChan::OnChanActiveCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* active = msg->GetBody<mt::TBOOL32>(0);
  if (active == nullptr) return 1;
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_ChanActive_Cmd);
  cmd.AddBody(m_tConfHandle);
  cmd.AddBody(*active);
  PostMsgToPa(cmd);
  return 1;
}

uint32_t CMtAssVidChan::OnRePortPCEncStatisCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* report = msg->GetBody<mt::TVidEncStatistic>(0);
  if (report == nullptr) return 1;
  MT_LOG_DEBUG(kMdlMtConf, "[CMtAssVidChan::OnRePortPCEncStatisCmd], ptEncStatic =%s",
               DescribeRecord(*report, {.single_line = true}).c_str());
  mt::TVidEncStatistic stat = *report;
  stat.set_type(mt::emVidAssEncoder);
  stat.set_vid_enc_id(mt::em1st);
  mt::TCodecStatistic all;
  (void)mtDscGetData("emMt_Rt_CodecStatistic", &all);  // unreadable: starts empty
  if (all.ass_vid_enc_static_size() == 0) all.add_ass_vid_enc_static();
  *all.mutable_ass_vid_enc_static(0) = stat;
  if (mtDscSetData("emMt_Rt_CodecStatistic", &all) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnRePortPCEncStatisCmd] emMt_Rt_CodecStatistic not written\n");
  }
  return 1;
}

void CMtAssVidChan::NotifyToMtmpAssVidState(uint32_t state) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Codec_AssSndSream_Status_Ntf);
  mt::TS32 s;
  s.set_value(static_cast<int32_t>(state));
  msg.AddBody(s);
  NotifySubscribers(msg);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::NotifyToMtmpAssVidState], emChanState =%s", MtChanStateName(state));
}

uint32_t CMtAssVidChan::OnChanConnected(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf,
              "[CMtAssVidChan::OnChanConnected],  m_emChanState =%s, chanType=%s, chanIndex=%d, emVidLab=%d",
              MtChanStateName(m_emChanState), MtChanTypeName(m_emChanType), m_dwChanIndex, m_emVidLab);
  CMtChanMgr* mgr = ChanMgr();
  if (mgr != nullptr && mgr->m_bRobDualStreamFlag == 1 && m_emChanType == mt::emChanSendAssVideo) {
    mgr->m_bRobDualStreamFlag = 0;
    MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnChanConnected] m_bRobDualStreamFlag = %d\n ", mgr->m_bRobDualStreamFlag);
  }
  if (m_emChanState != mt::emChanIdle) return 1;
  if (msg == nullptr) return 1;
  const auto* handle = msg->GetBody<mt::TMtConfHandle>(0);
  const auto* addr = msg->GetBody<mt::TMtChanAddr>(1);
  const auto* param = msg->GetBody<mt::TMtAVChanParam>(2);
  if (handle == nullptr || addr == nullptr || param == nullptr) return 1;

  m_tConfHandle.set_chan(handle->chan());
  m_tChanAddr = *addr;
  TakeVidChanParam(param->vid_chan_param());
  MT_LOG_DEBUG(kMdlMtConf, "[CMtAssVidChan::OnChanConnected]ChanAddr: %s",
               DescribeRecord(m_tChanAddr, {.single_line = true}).c_str());
  MT_LOG_DEBUG(kMdlMtConf, "[CMtAssVidChan::OnChanConnected]VidChanParam: %s",
               DescribeRecord(m_tRpVidChanParam, {.single_line = true}).c_str());

  if (IsSend()) {
    if (m_emVidLab == mt::emVideoStreamVidLab) {
      StopDecodeToRcvAss();
      PostChanAddrToMtmp();
      StartSendRecvVideo();
      NotifyToMtmpAssVidState(mt::emChanConnected);
    } else if (m_emVidLab == mt::emPcStreamVidLab) {
      StartSwitchData();
      NotifyToPcStartEnc();
    }
    SetChanState(mt::emChanConnected);
    UpdateAssVidStatus();
    return 1;
  }
  if (IsRecv()) {
    const bool h323 = m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::em323;
    if (h323 && m_bActive != 1) {
      // Decoding waits for the peer's active indication.
      m_emChanState = mt::emChanConnected;
      UpdateChanDsInfo();
      UpdateAssVidStatus();
      return 1;
    }
    PostChanAddrToMtmp();
    StartSendRecvVideo();
    m_bRecvStarted = 1;
    SetChanState(mt::emChanConnected);
    UpdateAssVidStatus();
  }
  return 1;
}

uint32_t CMtAssVidChan::OnChanRecvState(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* active = msg->GetBody<mt::TBOOL32>(1);
  if (active == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnChanRecvState] bActive is %d, ptActive->value() is %d", m_bActive,
              active->value() ? 1 : 0);
  if (!IsRecv() || m_emChanState != mt::emChanConnected) {
    MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnChanRecvState] error");
    return 1;
  }
  const uint32_t value = active->value() ? 1 : 0;
  if (value == m_bActive) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::OnChanRecvState] recv inactive msg, not handle this msg");
    return 1;
  }
  m_bActive = value;
  if (value == 1) {
    StopDecodeToRcvAss();
    PostChanAddrToMtmp();
    StartSendRecvVideo();
    m_bRecvStarted = 1;
    SetChanState(mt::emChanConnected);
  } else if (m_bRecvStarted != 0) {
    StopSendRecvVideo();
    m_bRecvStarted = 0;
    UpdateChanDsInfo();
  }
  UpdateAssVidStatus();
  return 1;
}

uint32_t CMtAssVidChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  CMtChanMgr* mgr = ChanMgr();
  const uint32_t robFlag = mgr != nullptr ? mgr->m_bRobDualStreamFlag : 0;
  if (m_emChanState == mt::emChanIdle) {
    MT_LOG_DEBUG(kMdlMtConf, "[CMtAssVidChan::OnChanDisConnected] m_emChanState is idle, ");
    MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnChanDisConnected] bRobDualStreamFlag = %d\n ", robFlag);
    if (!(m_emChanType == mt::emChanSendAssVideo && robFlag == 1)) UpdateAssVidStatus();
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnChanDisConnected] chantype=%d, idx=%d", m_emChanType, m_dwChanIndex);
  const uint32_t label = m_emVidLab;
  if (IsSend()) {
    if (label == mt::emVideoStreamVidLab) {
      StopSendRecvVideo();
      NotifyToMtmpAssVidState(mt::emChanIdle);
    } else if (label == mt::emPcStreamVidLab) {
      StopSwitchData();
      PostAlongPcPath(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf);
      if (m_bDisplayToRecv != 0) StopDisplayToRcv();
    }
    mtassvidchan::ClearAssEncStatistic();
  } else if (IsRecv()) {
    if (m_bRecvStarted != 0) {
      StopSendRecvVideo();
      m_bActive = 0;
      m_bRecvStarted = 0;
    }
    if (m_dwChanIndex == 0) PostStartMultiStream(false);
  }
  SetChanState(mt::emChanIdle);
  UpdateAssVidStatus();
  if (IsSend() && label == mt::emPcStreamVidLab && mgr != nullptr) mgr->m_tPcAssSrc.Clear();
  ResetChan();
  if (mgr != nullptr) mgr->OpenAssStream();
  return 1;
}

uint32_t CMtAssVidChan::OnPeerIFrameRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnPeerIFrameRequest] chantype=%s, chanstate=%s", MtChanTypeName(m_emChanType),
              MtChanStateName(m_emChanState));
  if (m_emChanState == mt::emChanIdle || !IsSend()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::OnPeerIFrameRequest] error, chantype=%s, chanstate=%s",
                MtChanTypeName(m_emChanType), MtChanStateName(m_emChanState));
    return 1;
  }
  if (m_emVidLab == mt::emVideoStreamVidLab) return CMtVidChan::OnPeerIFrameRequest(msg, srcId, srcNode);
  if (m_emVidLab == mt::emPcStreamVidLab) PostAlongPcPath(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf);
  return 1;
}

void CMtAssVidChan::UpdateAssVidStatus() {
  CMtChanMgr* mgr = ChanMgr();
  if (mgr == nullptr) return;
  if (IsRecv()) {
    mgr->m_tAssRcvVidStatus.Clear();
    mt::TAssVidStatus* status = mgr->m_tAssRcvVidStatus.add_ass_vid_rcv();
    status->set_vid_lab(static_cast<mt::EmMtVidLabel>(m_emVidLab));
    status->set_chan_state(static_cast<mt::EmMtChanState>(m_emChanState));
    status->set_bactive(m_bActive != 0);
    mgr->NotifyAssStreamStatus(false);
    if (m_emChanState != mt::emChanConnected) mgr->ClearAssSender();
    return;
  }
  if (IsSend()) {
    auto* list = mgr->m_tAssSndVidStatus.mutable_ass_vid_snd();
    if (list->empty()) list->Add();
    while (list->size() > 1) list->RemoveLast();
    mt::TAssVidStatus* status = list->Mutable(0);
    status->Clear();
    status->set_vid_lab(static_cast<mt::EmMtVidLabel>(m_emVidLab));
    status->set_chan_state(static_cast<mt::EmMtChanState>(m_emChanState));
    *status->mutable_pc_ass_src() = mgr->m_tPcAssSrc;
    mgr->NotifyAssStreamStatus(true);
    if (m_emChanState == mt::emChanConnected) {
      mgr->NotifyUISelfAssSender();
    } else {
      mgr->ClearAssSender();
    }
  }
}

void CMtAssVidChan::ResetChan() {
  ClearOwnMembers();
  CMtVidChan::ResetChan();
}

void CMtAssVidChan::UpdateChanDsInfo() {
  // The video row is built over what is set here: a connected row is not
  // cleared first, an idle one is.
  if (m_emChanState == mt::emChanConnected && m_emChanType == mt::emChanSendAssVideo) {
    *m_tOneChanDsInfo.mutable_forward_rtp() = m_tChanAddr.local_rtp();
    *m_tOneChanDsInfo.mutable_forward_rtcp() = m_tChanAddr.local_rtcp();
    *m_tOneChanDsInfo.mutable_pc_rtcp() = m_tPcRtcpAddr;
  }
  CMtVidChan::UpdateChanDsInfo();
}

void CMtAssVidChan::Print() {
  CMtVidChan::Print();
  if (IsRecv() && m_bDisplayToRecv != 0) mtPrintfLn("RecvAss m_bDisplayToRecv is TRUE");
  if (IsSend() && m_emVidLab == mt::emPcStreamVidLab) {
    const auto o = [](const mt::TNetAddr& a, int n) { return static_cast<int>((a.ip() >> (8 * n)) & 0xFF); };
    const auto& p = m_tPcRtcpAddr;
    const auto& r = m_tDisToRecvRtpAddr;
    const auto& c = m_tDisToRecvRtcpAddr;
    const auto& fr = m_tFwRtpAddr;
    const auto& fc = m_tFwRtcpAddr;
    mtPrintfLn(
        "PcRtcp: ip =%d.%d.%d.%d ,port:%d,  DisToRecvRtp: ip=%d.%d.%d.%d, port=%d, DisToRecvRtcp: ip=%d.%d.%d.%d, "
        "port=%d,,FwRtp:ip=%d.%d.%d.%d, port=%d, FwRtcp:ip=%d.%d.%d.%d, port=%d ",
        o(p, 0), o(p, 1), o(p, 2), o(p, 3), p.port(), o(r, 0), o(r, 1), o(r, 2), o(r, 3), r.port(), o(c, 0), o(c, 1),
        o(c, 2), o(c, 3), c.port(), o(fr, 0), o(fr, 1), o(fr, 2), o(fr, 3), fr.port(), o(fc, 0), o(fc, 1), o(fc, 2),
        o(fc, 3), fc.port());
  }
}
