// The media channel base: identity, state, addresses, bitrates, the store
// row, and the handlers that do not depend on the media.

#include "conf/mtchan.h"

#include <iterator>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanbase {

// The channel's own messages, in registration order. The virtual handlers
// are bound through their slots: a derived class's override gets them.
const TMtMsgRoute<CMtChan> kChanRoutes[] = {
    {ev::Ev_Mtpa_ChanConnected_Ntf, &CMtChan::OnChanConnected},
    {ev::Ev_Mtpa_ChanDisConnected_Ntf, &CMtChan::OnChanDisConnected},
    {ev::Ev_Mtpa_FlowControl_Ntf, &CMtChan::OnPeerFlowControl},
    {ev::Ev_Mtpa_FlowControlInd_Ntf, &CMtChan::OnPeerFlowControlInd},
    {ev::Ev_Mtpa_ChanRecvState_Ntf, &CMtChan::OnChanRecvState},
    {ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, &CMtChan::OnRemoteLoop_Cmd},
    {ev::Ev_Mtpa_RemoteLoop_Ntf, &CMtChan::OnRemoteLoop_Ntf},
    {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, &CMtChan::ConfSetChanAddr_Cmd},
    {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, &CMtChan::ConfSetChanAddr_Cmd},
    {ev::Ev_MT_BLL_GetRemoteLoopState_Req, &CMtChan::OnGetRemoteLoopStateReq},
    {ev::Ev_MT_BLL_GetAudRmtLoopState_Req, &CMtChan::OnGetAudRmtLoopStateReq},
    {ev::Ev_Mtpa_SetNatTraversal_Cmd, &CMtChan::OnSetNatTraversal},
};

// Direction and media of each channel type that gets an object (0..9);
// the T.120 types and anything above keep 0 and 0.
struct ChanKindRow {
  uint32_t direction;  // EmMtMediaDirection
  uint32_t media;      // EmMtMediaType
};
constexpr ChanKindRow kChanKinds[] = {
    {mt::emChannelSend, mt::emMediaAudio},  // emChanSendAudio
    {mt::emChannelRecv, mt::emMediaAudio},  // emChanRecvAudio
    {mt::emChannelSend, mt::emMediaVideo},  // emChanSendVideo
    {mt::emChannelRecv, mt::emMediaVideo},  // emChanRecvVideo
    {mt::emChannelSend, mt::emMediaAudio},  // emChanSendAssAudio
    {mt::emChannelRecv, mt::emMediaAudio},  // emChanRecvAssAudio
    {mt::emChannelSend, mt::emMediaVideo},  // emChanSendAssVideo
    {mt::emChannelRecv, mt::emMediaVideo},  // emChanRecvAssVideo
    {mt::emChannelSend, 0},                 // emChanSendFecc
    {mt::emChannelRecv, 0},                 // emChanRecvFecc
};

constexpr uint32_t kStreamStatusNone = 20;  // emCodecInvalid: no decoder plays a stream
constexpr uint32_t kPcStreamVidLab = 20;    // emPcStreamVidLab

}  // namespace mtchanbase

CMtChan::CMtChan(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {
  mt::TU32 status;
  status.set_value(mtchanbase::kStreamStatusNone);
  if (mtDscSetData("emHD_Rt_MtStreamStatus", &status) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::CMtChan] emHD_Rt_MtStreamStatus not written\n");
  }
}

CMtChan::~CMtChan() = default;

CMtChanMgr* CMtChan::ChanMgr() const { return m_pcMtCall != nullptr ? m_pcMtCall->m_pcChanMgr : nullptr; }

void CMtChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  BuildMsgMap();
  m_pcMtCall = call;
  m_emChanType = chanType;
  m_dwChanIndex = chanIndex;
  m_tCompIndx = chanIndex;
  m_tConfHandle.set_app_chan(chanIndex << 16 | (chanType & 0xFFFF));
  m_tcompType = MtMapCodecIndex8(chanType);
  if (chanType < std::size(mtchanbase::kChanKinds)) {
    m_emDirType = mtchanbase::kChanKinds[chanType].direction;
    m_emMediaType = mtchanbase::kChanKinds[chanType].media;
  } else {
    m_emDirType = 0;
    m_emMediaType = 0;
  }
  m_tCompTypeBody.set_value(static_cast<int32_t>(m_tcompType));
  m_tCompIndxBody.set_value(static_cast<int32_t>(chanIndex));
  if (!GetMsgNames().empty() && SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::Init] subscribe failed, chanType=%s, chanIndex=%u\n",
                 MtChanTypeName(chanType), chanIndex);
  }
}

void CMtChan::BuildMsgMap() { (void)RegRoutes(mtchanbase::kChanRoutes); }

void CMtChan::Print() {
  if (m_emChanState != mt::emChanConnected) return;
  mtPrintfLn("%s", std::string(58, '*').c_str());
  mtPrintfLn("chanType=%s, index=%d, chanstate=%s, bActive=%d,appchan=%d, chan=%d",
             MtChanTypeName(m_emChanType), m_dwChanIndex,
             MtChanStateName(m_emChanState), m_bActive, m_tConfHandle.app_chan(),
             m_tConfHandle.chan());
  const uint32_t rtpIp = m_tChanAddr.peer_rtp().ip();
  const uint32_t rtcpIp = m_tChanAddr.peer_rtcp().ip();
  mtPrintfLn(
      "ChanAddr: local_rtp: %d, local_rtcp: %d, peer_rtp_ip=%d.%d.%d.%d,peer_rtp_port:%d, "
      "peer_rtcp_ip=%d.%d.%d.%d,peer_rtcp_port:%d",
      m_tChanAddr.local_rtp().port(), m_tChanAddr.local_rtcp().port(), rtpIp & 0xFF, (rtpIp >> 8) & 0xFF,
      (rtpIp >> 16) & 0xFF, rtpIp >> 24, m_tChanAddr.peer_rtp().port(), rtcpIp & 0xFF, (rtcpIp >> 8) & 0xFF,
      (rtcpIp >> 16) & 0xFF, rtcpIp >> 24, m_tChanAddr.peer_rtcp().port());
}

void CMtChan::Release() {
  if (m_emChanState == mt::emChanIdle) return;
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChan::Release], chanType=%s, chanIndex=%d", MtChanTypeName(m_emChanType),
               m_dwChanIndex);
  (void)OnChanDisConnected(nullptr, 0, 0);
}

// ---- bitrates

void CMtChan::SetBitrate(uint16_t bitrate) {
  if (bitrate == m_wCurBitrate) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChan::SetBitrate]wBitrate is equal to curbitrate,%d", bitrate);
    return;
  }
  m_wCurBitrate = bitrate;
  const mt::TU16 value = ConfU16(bitrate);
  if (IsRecv()) {
    // The peer is asked to send at the new rate.
    CMtMsg flow;
    flow.SetMsgId(ev::Ev_Mtpa_FlowControl_Cmd);
    flow.AddBody(m_tConfHandle);
    flow.AddBody(value);
    PostMsgToPa(flow);
  } else if (IsSend()) {
    if (m_emChanType == mt::emChanSendVideo) {
      // The desktop side encodes main video itself in these modes.
      const bool desktop = MtChanReadFlag("emMt_Cfg_TEnableIpwType") || MtChanReadFlag("emMt_Cfg_IsUseIpc");
      CMtMsg msg = CodecMsg(desktop ? ev::Ev_MT_BLL_Conf_SetBitrate_Ntf : ev::Ev_MT_CodecSetBitrate_Cmd);
      msg.AddBody(value);
      NotifySubscribers(msg);
    } else if (GetVidLabel() == mtchanbase::kPcStreamVidLab) {
      // A PC assistant's stream: its encoder is on the PC.
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf);
      msg.AddBody(value);
      NotifySubscribers(msg);
    } else {
      CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetBitrate_Cmd);
      msg.AddBody(value);
      NotifySubscribers(msg);
      MT_LOG_INFO(kMdlMtConf, "[CMtChan::SetBitrate] CodecSetBitrate bitrate=%d", bitrate);
    }
    CMtMsg ind;
    ind.SetMsgId(ev::Ev_Mtpa_FlowControlIndition_Cmd);
    ind.AddBody(m_tConfHandle);
    ind.AddBody(value);
    PostMsgToPa(ind);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::SetBitrate] chantype=%s, bitrate=%d", MtChanTypeName(m_emChanType),
              bitrate);
}

void CMtChan::PostFlowControlValue(uint16_t bitrate) {
  const mt::TU16 value = ConfU16(bitrate);
  const bool desktop = MtChanReadFlag("emMt_Cfg_TEnableIpwType");
  CMtMsg msg = CodecMsg(desktop ? ev::Ev_MT_BLL_Conf_SetBitrate_Ntf : ev::Ev_MT_CodecSetBitrate_Cmd);
  msg.AddBody(value);
  NotifySubscribers(msg);
  CMtMsg ind;
  ind.SetMsgId(ev::Ev_Mtpa_FlowControlIndition_Cmd);
  ind.AddBody(m_tConfHandle);
  ind.AddBody(value);
  PostMsgToPa(ind);
}

uint32_t CMtChan::OnPeerFlowControl(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody<mt::TMtConfHandle>(0) == nullptr) return 1;
  const auto* rate = msg->GetBody<mt::TU16>(1);
  if (rate == nullptr) return 1;
  const auto bitrate = static_cast<uint16_t>(rate->value());
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnPeerFlowControl] chantype =%s, bitrate=%d",
              MtChanTypeName(m_emChanType), bitrate);
  const bool enableCtrl = MtChanReadFlag("emMt_Cfg_TEnableVidBitRateCtrl");
  if (!IsSend() || !IsConnected() || !enableCtrl) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::OnFlowControl] error bEnableCtrl=%d", enableCtrl ? 1 : 0);
    return 1;
  }
  m_wPeerBitrate = bitrate;
  if (m_emMediaType == mt::emMediaVideo) {
    if (bitrate == 0) {
      m_wCurBitrate = 0;
      PostFlowControlValue(0);
      return 1;
    }
    // The manager shares the send bitrate anew and calls SetBitrate.
    CMtChanMgr* mgr = ChanMgr();
    if (mgr == nullptr) return 1;
    if (m_emChanType == mt::emChanSendVideo) {
      mgr->VidSndChanBitrateAdjust(4, m_dwChanIndex);
    } else if (m_emChanType == mt::emChanSendAssVideo) {
      mgr->VidSndChanBitrateAdjust(5, m_dwChanIndex);
    }
    return 1;
  }
  if (m_emMediaType == mt::emMediaAudio) {
    // Audio sends at its format's rate whatever the peer asked for, or stops.
    uint16_t value = 0;
    if (bitrate != 0) {
      uint32_t format = mt::emAudEnd;
      MtAudFormatToBitrate(GetAudFormat(format), value);
    }
    m_wCurBitrate = value;
    PostFlowControlValue(value);
  }
  return 1;
}

uint32_t CMtChan::OnPeerFlowControlInd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody<mt::TMtConfHandle>(0) == nullptr) return 1;
  const auto* rate = msg->GetBody<mt::TU16>(1);
  if (rate == nullptr) return 1;
  m_wPeerBitrate = static_cast<uint16_t>(rate->value());
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnPeerFlowControlInd] chantype =%s, bitrate=%d",
              MtChanTypeName(m_emChanType), m_wPeerBitrate);
  return 1;
}

// ---- addresses and NAT

void CMtChan::PostChanAddrToMtmp() {
  mt::TNetAddr rtp;
  mt::TNetAddr rtcp;
  LocalAddrs(rtp, rtcp);
  const mt::TNetAddr empty;
  const bool send = IsSend();
  CMtMsg addr = CodecMsg(send ? ev::Ev_MT_CodecSetChanSndAddr_Cmd : ev::Ev_MT_CodecSetChanRcvAddr_Cmd);
  addr.AddBody(rtp);
  addr.AddBody(rtcp);
  addr.AddBody(send ? m_tChanAddr.peer_rtp() : empty);
  addr.AddBody(send ? empty : m_tChanAddr.peer_rtcp());
  NotifySubscribers(addr);

  // Only the pair the channel receives on: RTCP when it sends, RTP when it
  // receives (local RTP, local RTCP, peer RTP, peer RTCP).
  CMtMsg nat = CodecMsg(ev::Ev_MT_CodecIsNatTraversal_Cmd);
  nat.AddBody(ConfBool(m_bNatTraversal != 0));
  nat.AddBody(send ? empty : rtp);
  nat.AddBody(send ? rtcp : empty);
  nat.AddBody(send ? empty : m_tChanAddr.peer_rtp());
  nat.AddBody(send ? m_tChanAddr.peer_rtcp() : empty);
  NotifySubscribers(nat);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::PostChanAddrToMtmp] chantype=%s, compType=%d, compIndx=%d, m_emDirType=%s",
              MtChanTypeName(m_emChanType), m_tcompType, m_tCompIndx,
              MtEnumName(mt::EmMtMediaDirection_descriptor(), m_emDirType));
}

uint32_t CMtChan::ConfSetChanAddr_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody<mt::TS32>(0) == nullptr || msg->GetBody<mt::TS32>(1) == nullptr) return 1;
  const auto* localRtp = msg->GetBody<mt::TNetAddr>(2);
  const auto* localRtcp = msg->GetBody<mt::TNetAddr>(3);
  const auto* peerRtp = msg->GetBody<mt::TNetAddr>(4);
  const auto* peerRtcp = msg->GetBody<mt::TNetAddr>(5);
  if (localRtp == nullptr || localRtcp == nullptr || peerRtp == nullptr || peerRtcp == nullptr) return 1;
  *m_tChanAddr.mutable_local_rtp() = *localRtp;
  *m_tChanAddr.mutable_local_rtcp() = *localRtcp;
  *m_tChanAddr.mutable_peer_rtp() = *peerRtp;
  *m_tChanAddr.mutable_peer_rtcp() = *peerRtcp;
  PostChanAddrToMtmp();
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::ConfSetChanAddr_Cmd] chantype=%s, %s, ChanAddr: %s",
              MtChanTypeName(m_emChanType), msg->GetMsgId().c_str(),
              DescribeRecord(m_tChanAddr, {.single_line = true}).c_str());
  return 1;
}

uint32_t CMtChan::OnSetNatTraversal(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_bNatTraversal = 1;
  PostNatRtcp(ev::Ev_MT_CodecIsNatTraversal_Cmd, true);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnSetNatTraversal] chantype=%s", MtChanTypeName(m_emChanType));
  return 1;
}

// ---- remote loop and receive state

uint32_t CMtChan::OnRemoteLoop_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* start = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (start == nullptr) return 1;
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_RemoteLoop_Cmd);
  cmd.AddBody(m_tConfHandle);
  cmd.AddBody(*start);
  PostMsgToPa(cmd);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnRemoteLoop_Cmd] chanType=%s", MtChanTypeName(m_emChanType));
  return 1;
}

uint32_t CMtChan::OnRemoteLoop_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* on = msg != nullptr ? msg->GetBody<mt::TBOOL32>(1) : nullptr;
  if (on == nullptr) return 1;
  CMtMsg ntf = CodecMsg(ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf);
  ntf.AddBody(*on);
  NotifySubscribers(ntf);
  m_bRemoteLoop = on->value() ? 1 : 0;
  ntf.SetMsgId(ev::Ev_MT_Codec_RemoteLoop_Ntf);
  NotifySubscribers(ntf);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnRemoteLoop_Ntf] chantype=%s", MtChanTypeName(m_emChanType));
  return 1;
}

void CMtChan::PostLoopStateRsp(const CMtMsg& req, const char* name) {
  CMtMsg rsp = CodecMsg(name);
  rsp.AddBody(ConfBool(m_bRemoteLoop != 0));
  // The asking session gets the answer (a notification post would empty
  // the session id and leave only the subscribers).
  ReplyKeepingSession(req, rsp);
}

uint32_t CMtChan::OnGetRemoteLoopStateReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  PostLoopStateRsp(*msg, ev::Ev_MT_BLL_GetRemoteLoopState_Rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnGetRemoteLoopStateReq] m_tcompType= %d,m_tCompIndx= %d,bResult= %d", m_tcompType,
              m_tCompIndx, m_bRemoteLoop != 0 ? 1 : 0);
  return 1;
}

uint32_t CMtChan::OnGetAudRmtLoopStateReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  PostLoopStateRsp(*msg, ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnGetAudRmtLoopStateReq] m_tcompType= %d,m_tCompIndx= %d,bResult= %d", m_tcompType,
              m_tCompIndx, m_bRemoteLoop != 0 ? 1 : 0);
  return 1;
}

uint32_t CMtChan::OnChanRecvState(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* active = msg != nullptr ? msg->GetBody<mt::TBOOL32>(1) : nullptr;
  if (active == nullptr) return 1;
  m_bActive = active->value() ? 1 : 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnChanRecvState] bActive is %d, chantype=%s", m_bActive,
              MtChanTypeName(m_emChanType));
  return 1;
}

// ---- connection

uint32_t CMtChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}

void CMtChan::SendSrtpParam(const mt::TSrtpParamSetting& srtp) {
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::SendSrtpParam] chanType=%s, codetype=%d, codecIdx=%d",
              MtChanTypeName(m_emChanType), m_tcompType, m_tCompIndx);
  const bool mainSendAudio = m_tcompType == mt::emAudMainEncoder;
  if (!srtp.is_srtp_enable()) {
    if (mainSendAudio && m_pcMtCall != nullptr) m_pcMtCall->NotifyConfEncType(0);
    MT_LOG_INFO(kMdlMtConf, "[CMtChan::SendSrtpParam] srtp is false! return !");
    return;
  }
  if (srtp.srtp_crypto_param_size() == 0) {
    // SRTP announced without a crypto suite: nothing to key the media with,
    // so the channel goes on unencrypted, as with SRTP off.
    if (mainSendAudio && m_pcMtCall != nullptr) m_pcMtCall->NotifyConfEncType(0);
    MT_LOG_WARN(kMdlMtConf, "[CMtChan::SendSrtpParam] srtp on without a crypto param, taken as off, chanType=%s",
                MtChanTypeName(m_emChanType));
    return;
  }
  const mt::TSrtpCrypto& crypto = srtp.srtp_crypto_param(0);
  if (mainSendAudio) {
    if (m_pcMtCall != nullptr) m_pcMtCall->NotifyConfEncType(crypto.srtp_crypto_type());
    CMtMsg fec;
    fec.SetMsgId(ev::Ev_MT_Codec_EnableFec);
    fec.AddBody(ConfBool(true));
    fec.AddBody(ConfBool(false));
    NotifySubscribers(fec);
  }
  CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetSrtpCrypto_Cmd);
  msg.AddBody(crypto);
  NotifySubscribers(msg);
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::SendSrtpParam] tMtSrtpParam = %s !",
              DescribeRecord(srtp, {.single_line = true}).c_str());
}

void CMtChan::SetChanState(uint32_t state) {
  m_emChanState = state;
  const bool settled = state == mt::emChanIdle || state == mt::emChanConnected;
  const bool sendsMedia = m_emChanType == mt::emChanSendAudio || m_emChanType == mt::emChanSendVideo ||
                          m_emChanType == mt::emChanSendAssVideo;
  if (settled && sendsMedia) {
    if (CMtChanMgr* mgr = ChanMgr(); mgr != nullptr) mgr->VidSndChanBitrateAdjust(1, 0);
  }
  UpdateChanDsInfo();
}

void CMtChan::ResetChan() {
  m_bActive = 0;
  m_emChanState = mt::emChanIdle;
  m_tChanAddr.Clear();
  m_tConfHandle.clear_chan();
  m_wCurBitrate = 8192;
  m_wPeerBitrate = 8192;
  m_wMedianetBitRate = 8192;
  m_bNatTraversal = 0;
  m_bRemoteLoop = 0;
}

// ---- the store row

void CMtChan::FillChanDsInfo() {
  if (m_emChanState == mt::emChanConnected) {
    // Not cleared first: what a derived class set earlier stays. The store
    // is served to other processes: the key stays out of the row.
    m_tOneChanDsInfo.clear_encry_key();
    m_tOneChanDsInfo.set_chan_state(mt::emChanConnected);
    m_tOneChanDsInfo.set_bactive(m_bActive != 0);
    *m_tOneChanDsInfo.mutable_chan_addr() = m_tChanAddr;
    m_tOneChanDsInfo.set_chanbitrate(m_wCurBitrate);
    *m_tOneChanDsInfo.mutable_conf_handle() = m_tConfHandle;
  } else {
    m_tOneChanDsInfo.Clear();
    m_tOneChanDsInfo.set_chan_state(mt::emChanIdle);
  }
}

void CMtChan::StoreChanDsInfo() {
  CMtChanMgr* mgr = ChanMgr();
  if (mgr == nullptr) return;
  mt::TMutiChanDsInfo& all = mgr->m_tMutiChanDsInfo;
  if (m_emChanType >= static_cast<uint32_t>(all.chan_info_size()) ||
      m_dwChanIndex >= static_cast<uint32_t>(all.chan_info(static_cast<int>(m_emChanType)).one_chan_info_size())) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::UpdateChanDsInfo] no row for chanType=%s, index=%u\n",
                 MtChanTypeName(m_emChanType), m_dwChanIndex);
    return;
  }
  *all.mutable_chan_info(static_cast<int>(m_emChanType))->mutable_one_chan_info(static_cast<int>(m_dwChanIndex)) =
      m_tOneChanDsInfo;
  if (mtDscSetData("emMt_Rt_ChanInfo", &all) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::UpdateChanDsInfo] emMt_Rt_ChanInfo not written, chanType=%s\n",
                 MtChanTypeName(m_emChanType));
  }
}

// ---- shared posts

CMtMsg CMtChan::CodecMsg(const char* name) const {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(m_tCompTypeBody);
  msg.AddBody(m_tCompIndxBody);
  return msg;
}

void CMtChan::PostCodecChanStop() {
  CMtMsg msg = CodecMsg(ev::Ev_MT_CodecChanStop_Cmd);
  NotifySubscribers(msg);
}

void CMtChan::PostEncryptKey(const mt::TEncryptKey& key) {
  CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetEncryptKey_Cmd);
  msg.AddBody(key);
  NotifySubscribers(msg);
}

void CMtChan::PostRtcpStatus(uint32_t status) {
  mt::TU32 value;
  value.set_value(status);
  CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetRtcpStatus_Cmd);
  msg.AddBody(value);
  NotifySubscribers(msg);
}

void CMtChan::PostStartMultiStream(bool start) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CodecStartMultiStream_Ntf);
  msg.AddBody(ConfBool(start));
  NotifySubscribers(msg);
}

void CMtChan::PostUiStartEnc() {
  CMtMsg msg = CodecMsg(ev::Ev_MT_BLL_Conf_StartEnc_Ntf);
  NotifySubscribers(msg);
}

void CMtChan::PostUiStopEnc() {
  CMtMsg msg = CodecMsg(ev::Ev_MT_BLL_Conf_StopEnc_Ntf);
  NotifySubscribers(msg);
}

void CMtChan::PostUiNatTraversal() { PostNatRtcp(ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf, m_bNatTraversal != 0); }

void CMtChan::PostNatRtcp(const char* name, bool on) {
  mt::TNetAddr rtp;
  mt::TNetAddr rtcp;
  LocalAddrs(rtp, rtcp);
  const mt::TNetAddr empty;
  // The same layout for send and receive channels.
  CMtMsg msg = CodecMsg(name);
  msg.AddBody(ConfBool(on));
  msg.AddBody(empty);
  msg.AddBody(rtcp);
  msg.AddBody(empty);
  msg.AddBody(m_tChanAddr.peer_rtcp());
  NotifySubscribers(msg);
}

void CMtChan::LocalAddrs(mt::TNetAddr& rtp, mt::TNetAddr& rtcp) const {
  rtp = m_tChanAddr.local_rtp();
  rtcp = m_tChanAddr.local_rtcp();
  rtp.set_ip(0);
  rtcp.set_ip(0);
}
