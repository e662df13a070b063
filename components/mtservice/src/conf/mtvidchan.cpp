// The main-video channel: map, connection, encoder parameters, start and
// stop of the media, key frames, main video off.

#include "conf/mtvidchan.h"

#include <algorithm>
#include <string>

#include "conf/mtassvidchan.h"
#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtvidchan {

// The channel's own messages after the base's, in registration order. The
// peer's key-frame request is bound through its slot (the second-video
// channel overrides it).
const TMtMsgRoute<CMtVidChan> kVidRoutes[] = {
    {ev::Ev_Mtpa_IFrame_Request_Ntf, &CMtVidChan::OnPeerIFrameRequest},
    {ev::Ev_MT_CodecNeedKeyFrame_Ntf, &CMtVidChan::OnCodecFastUpdate},
    {ev::Ev_Mtpa_FeccMsg_Ntf, &CMtVidChan::RecvFeccMsgNtf},
    {ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, &CMtVidChan::MainVideoOff_Cmd},
    {ev::Ev_MT_BLL_Conf_PlayStream_Cmd, &CMtVidChan::OnPlayStreamCmd},
};

constexpr uint32_t kSmartphoneVendor = 20;  // peer vendor id of a smartphone
constexpr uint32_t kOwnVendor = 2;          // a peer of our own product family
constexpr uint32_t kSmartphoneMaxFps = 15;
constexpr uint32_t kRtcpNonCompound = 2;
constexpr uint32_t kAdaptivePayload = 254;  // the decoder adapts to what comes
constexpr uint32_t kMaxDelayMode = 4;
constexpr uint32_t kMaxDelayMccMs = 550;
constexpr uint32_t kMaxDelayP2pMs = 1200;

// The extra decoder entry of a stream encrypted without SRTP, by format.
struct EncryptedPayloadRow {
  uint32_t format;  // EmVidFormat
  uint32_t remote;
  uint32_t real;
};
constexpr EncryptedPayloadRow kEncryptedPayloads[] = {
    {mt::emVH263, 120, 34},
    {mt::emVH262, 119, 33},
    {mt::emVH261, 118, 31},
};

// The RTP payload type of a format, as the decoder tables take it.
uint32_t RealPayload(uint32_t format) { return MtVidFormatToPayload(format) & 0xFF; }

}  // namespace mtvidchan

CMtVidChan::CMtVidChan(CAbstractIns* ins) : CMtChan(ins) {}
CMtVidChan::~CMtVidChan() = default;

void CMtVidChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  CMtChan::Init(chanType, chanIndex, call);
}

uint32_t CMtVidChan::GetVidFormat(uint32_t& format) {
  format = m_tVidChanParam.video_format();
  return format;
}

void CMtVidChan::BuildMsgMap() {
  CMtChan::BuildMsgMap();
  (void)RegRoutes(mtvidchan::kVidRoutes);
  RegFeccTimers();
}

void CMtVidChan::TakeVidChanParam(const mt::TRpVidChanParam& param) {
  m_tRpVidChanParam = param;
  if (param.vid_param_size() == 0) return;
  m_tVidChanParam = param.vid_param(0);
  m_bNatTraversal = m_tVidChanParam.is_nat_traversal() ? 1 : 0;
}

// ---- encoder parameters

void CMtVidChan::GetVideoEncoderParamCfg(mt::TMTVideoEncoderParamCfg& cfg) {
  mt::TMTAllVideoEncoderParamCfg all;
  if (m_emChanType == mt::emChanSendAssVideo) {
    (void)mtDscGetData("emMt_Cfg_AssVidEncParam", &all);
  } else if (m_emChanType == mt::emChanSendVideo) {
    (void)mtDscGetData("emMt_Cfg_PriVidEncParam", &all);
  }
  if (all.param_array_size() > 0) {
    const auto& list = all.param_array();
    const auto match = std::find_if(list.begin(), list.end(), [this](const mt::TMTVideoEncoderParamCfg& one) {
      return static_cast<uint32_t>(one.index()) == m_tCompIndx;
    });
    cfg = match != list.end() ? *match : list.Get(0);
  }
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::GetVideoEncoderParamCfg] VideoEncoderParamCfg:%s",
               DescribeRecord(cfg, {.single_line = true}).c_str());
}

void CMtVidChan::SetVidEncParam(mt::TVidEncParam& out, const mt::TVidChanParam& chan,
                                const mt::TMTVideoEncoderParamCfg& cfg) {
  const uint32_t format = chan.video_format();
  out.set_vid_format(chan.video_format());
  out.set_h264_profile(chan.h264_profile());
  out.set_bitrate(chan.chan_max_bitrate());

  uint32_t width = 0;
  uint32_t height = 0;
  (void)MtGetWidthHeightByRes(chan.video_resolution(), width, height);
  out.set_width(width);
  out.set_height(height);

  // H.264 and H.265 give frames per second, the older formats a frame
  // interval in thirtieths of a second.
  const uint32_t rate = chan.frame_rate();
  uint32_t fps = 0;
  if (format == mt::emVH264 || format == mt::emVH265) {
    fps = rate & 0xFF;
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::SetVidEncParam] 111 frame:%d", fps);
    if (format == mt::emVH264 && m_pcMtCall != nullptr &&
        m_pcMtCall->m_dwPeerVendorId == mtvidchan::kSmartphoneVendor) {
      fps = std::min(rate, mtvidchan::kSmartphoneMaxFps);
      MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::SetVidEncParam] 222 frame:%d", fps);
    }
  } else {
    const uint32_t interval = rate & 0xFF;
    fps = 30 / (interval != 0 ? interval : 1);
  }
  if (fps < 1) fps = 1;

  // The configuration caps the rate by resolution; the caps below 720p and
  // above it apply to the second video only, and 0 there means no cap.
  const uint32_t res = chan.video_resolution();
  const bool assSend = m_emChanType == mt::emChanSendAssVideo;
  if (res == mt::emMtHD1080i1920x1080 || res == mt::emMtHD1080p1920x1080) {
    fps = std::min(fps, cfg.framerate_1080p());
  } else if (res == mt::emMtHD720p1280x720) {
    fps = std::min(fps, cfg.framerate_720p());
  } else if (res < mt::emMtHD720p1280x720) {
    if (assSend && cfg.framerate_lt720p() != 0) fps = std::min(fps, cfg.framerate_lt720p());
  } else if (assSend && cfg.framerate_gt720p() != 0) {
    fps = std::min(fps, cfg.framerate_gt720p());
  }
  out.set_frame_rate(fps);

  if (format == mt::emVH265) {
    out.set_max_key_frame_interval(cfg.h265_keyframe_interval());
    out.set_max_quant(cfg.h265_qual_max_value());
    out.set_min_quant(cfg.h265_qual_min_value());
  } else if (format == mt::emVH264) {
    out.set_max_key_frame_interval(cfg.h264_keyframe_interval());
    out.set_max_quant(cfg.h264_qual_max_value());
    out.set_min_quant(cfg.h264_qual_min_value());
  } else {
    out.set_max_key_frame_interval(cfg.keyframe_interval());
    out.set_max_quant(cfg.qual_max_value());
    out.set_min_quant(cfg.qual_min_value());
  }
}

void CMtVidChan::ComputeVidEncParam() {
  mt::TMTVideoEncoderParamCfg cfg;
  GetVideoEncoderParamCfg(cfg);
  SetVidEncParam(m_tVidEncParam, m_tVidChanParam, cfg);
}

// ---- start and stop

void CMtVidChan::PostRecvPayloads() {
  mt::TRpDynamicPayload list;
  for (const mt::TVidChanParam& one : m_tRpVidChanParam.vid_param()) {
    *list.add_payload_list() = DynPayload(one.payload(), mtvidchan::RealPayload(one.video_format()));
  }
  if (!SrtpOn() && HasKey()) {
    for (const auto& row : mtvidchan::kEncryptedPayloads) {
      if (row.format != static_cast<uint32_t>(m_tVidChanParam.video_format())) continue;
      *list.add_payload_list() = DynPayload(row.remote, row.real);
      break;
    }
  }
  mt::TDynamicPayload debug;
  (void)mtDscGetData("emMt_Cfg_VidDecDynamicPayload", &debug);
  const bool adaptive = MtChanReadFlag("emMt_Cfg_LoadAdaptiveVideo");
  if (debug.mtkeyrmtactivept() != 0 && debug.mtkeyrealpt() != 0) {
    *list.add_payload_list() = debug;
  } else if (adaptive) {
    // The first offered format stands for the stream (none offered: the
    // format of an empty parameter).
    const mt::TVidChanParam first =
        m_tRpVidChanParam.vid_param_size() > 0 ? m_tRpVidChanParam.vid_param(0) : mt::TVidChanParam();
    list.clear_payload_list();
    *list.add_payload_list() =
        DynPayload(mtvidchan::kAdaptivePayload, mtvidchan::RealPayload(first.video_format()));
  }
  CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd);
  msg.AddBody(list);
  NotifySubscribers(msg);
  MT_LOG_DEBUG(
      kMdlMtConf,
      "[CMtVidChan::StartSendRecvVideo] bAdaEnable=%d, Debug.mtkeyrealpt=%d, mtkeyrmtactivept=%d, payload_list:%s",
      adaptive ? 1 : 0, debug.mtkeyrealpt(), debug.mtkeyrmtactivept(),
      DescribeRecord(list, {.single_line = true}).c_str());
}

void CMtVidChan::StartSendRecvVideo() {
  const bool useIpc = MtChanReadFlag("emMt_Cfg_IsUseIpc");
  const uint32_t callState = m_pcMtCall != nullptr ? m_pcMtCall->GetCallState() : mt::emCallIdle;

  if (IsRecv()) {
    mt::TMTAllVideoDecoderParamCfg dec;
    (void)mtDscGetData("emMt_Cfg_VideoDecParam", &dec);
    const mt::TMTVideoDecoderParamCfg first =
        dec.param_array_size() > 0 ? dec.param_array(0) : mt::TMTVideoDecoderParamCfg();
    mt::TBOOL32 fb;  // left unset unless a SIP peer asks for key frames by RTCP feedback
    if (m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::emsip &&
        (m_tVidChanParam.is_rtcp_fbfir() || m_tVidChanParam.is_rtcp_fbpli())) {
      fb.set_value(true);
    }
    CMtMsg lost = CodecMsg(ev::Ev_MT_CodecSetVidDecLostPackStrategy_Cmd);
    lost.AddBody(ConfU32(first.type()));
    lost.AddBody(fb);
    NotifySubscribers(lost);

    if (callState == mt::emCallMCC || callState == mt::emCallP2P) {
      mt::TU8 mode;
      mode.set_value(mtvidchan::kMaxDelayMode);
      CMtMsg delay = CodecMsg(ev::Ev_MT_CodecSetMaxDelay_Cmd);
      delay.AddBody(mode);
      delay.AddBody(ConfU32(callState == mt::emCallMCC ? mtvidchan::kMaxDelayMccMs : mtvidchan::kMaxDelayP2pMs));
      delay.AddBody(ConfU32(0));
      NotifySubscribers(delay);
    }
  }

  if (IsSend()) {
    ComputeVidEncParam();
    mt::TU32 qcMode;
    (void)mtDscGetData("emMt_Cfg_VidEncQcMode", &qcMode);
    m_tVidEncParam.set_enc_mode(static_cast<mt::EmEncodeMode>(qcMode.value()));
    if (!useIpc) {
      CMtMsg enc = CodecMsg(ev::Ev_MT_CodecSetVidEncParam_Cmd);
      enc.AddBody(m_tVidEncParam);
      NotifySubscribers(enc);
    } else {
      CMtMsg enc = CodecMsg(ev::Ev_MT_BLL_Conf_EncVidChanParam_Ntf);
      enc.AddBody(m_tChanAddr.local_rtp());
      enc.AddBody(m_tVidEncParam);
      enc.AddBody(ConfU32(m_tVidChanParam.payload()));
      NotifySubscribers(enc);
    }
    MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::StartSendRecvVideo] post vidEncParam to mtmp, ChanType=%s, Param:%s\n",
                 MtChanTypeName(m_emChanType), DescribeRecord(m_tVidEncParam, {.single_line = true}).c_str());

    CMtMsg payload = CodecMsg(ev::Ev_MT_CodecSetDynamicPayload_Cmd);
    payload.AddBody(
        DynPayload(m_tVidChanParam.payload(), mtvidchan::RealPayload(m_tVidChanParam.video_format())));
    NotifySubscribers(payload);
  } else if (IsRecv()) {
    PostRecvPayloads();
  }

  if (!SrtpOn() && HasKey()) PostEncryptKey(m_tVidChanParam.encry_key());

  if (IsRecv() && m_pcMtCall != nullptr && m_pcMtCall->m_bPeerStackAfter5p0 == 0 && callState == mt::emCallMCC &&
      m_pcMtCall->m_dwPeerVendorId == mtvidchan::kOwnVendor) {
    PostRtcpStatus(mtvidchan::kRtcpNonCompound);
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StartSendRecvVideo] post the rtcpstatus RTCP_NONCOMPOUND to codec");
  }

  SendSrtpParam(m_tRpVidChanParam.srtp_param());

  CMtMsg start = CodecMsg(ev::Ev_MT_CodecChanStart_Cmd);
  NotifySubscribers(start);
  if (useIpc) {
    CMtMsg enc = CodecMsg(ev::Ev_MT_BLL_Conf_StartVidEnc_Ntf);
    NotifySubscribers(enc);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StartSendRecvVideo] chanType=%s, vidlab=%d, codetype=%d, codecIdx=%d",
              MtChanTypeName(m_emChanType), m_emVidLab, m_tcompType, m_tCompIndx);
}

void CMtVidChan::NotifyToUIStartVidEnc() {
  mt::TNetAddr rtp;
  mt::TNetAddr rtcp;
  LocalAddrs(rtp, rtcp);
  const mt::TNetAddr empty;
  ComputeVidEncParam();
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::NotifyToUIStartVidEnc] post vidEncParam to mtmp, ChanType=%s, Param:%s\n",
               MtChanTypeName(m_emChanType), DescribeRecord(m_tVidEncParam, {.single_line = true}).c_str());
  CMtMsg msg = CodecMsg(ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf);
  msg.AddBody(rtp);
  msg.AddBody(rtcp);
  msg.AddBody(m_tChanAddr.peer_rtp());
  msg.AddBody(empty);
  msg.AddBody(m_tVidEncParam);
  msg.AddBody(DynPayload(m_tVidChanParam.payload(), mtvidchan::RealPayload(m_tVidChanParam.video_format())));
  // The desktop encoder keys the stream itself.
  msg.AddBody(m_tVidChanParam.encry_key());
  NotifySubscribers(msg);
  PostUiNatTraversal();
  PostUiStartEnc();
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::NotifyToUIStartVidEnc] chanType=%s, codetype=%d, codecIdx=%d",
              MtChanTypeName(m_emChanType), m_tcompType, m_tCompIndx);
}

void CMtVidChan::StopSendRecvVideo() {
  if (MtChanReadFlag("emMt_Cfg_IsUseIpc")) {
    CMtMsg enc = CodecMsg(ev::Ev_MT_BLL_Conf_StopVidEnc_Ntf);
    NotifySubscribers(enc);
  }
  PostCodecChanStop();
  PostEncryptKey(mt::TEncryptKey());
  if (SrtpOn()) {
    CMtMsg off = CodecMsg(ev::Ev_MT_CodecSetSrtpCrypto_Cmd);
    off.AddBody(mt::TSrtpCrypto());
    NotifySubscribers(off);
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StopSendRecvVideo] set srtp false! ");
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StopSendRecvVideo] emChantype=%s, chanIdx=%d",
              MtChanTypeName(m_emChanType), m_dwChanIndex);
}

// ---- connection

uint32_t CMtVidChan::OnChanConnected(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnChanConnected]  chanType=%s, m_emChanState =%s, , ChanIndex =%d",
              MtChanTypeName(m_emChanType), MtChanStateName(m_emChanState), m_dwChanIndex);
  if (msg == nullptr) return 1;
  const auto* handle = msg->GetBody<mt::TMtConfHandle>(0);
  const auto* addr = msg->GetBody<mt::TMtChanAddr>(1);
  const auto* param = msg->GetBody<mt::TMtAVChanParam>(2);
  if (handle == nullptr || addr == nullptr || param == nullptr) return 1;
  const mt::TRpVidChanParam& offered = param->vid_chan_param();
  const bool qtCall = m_pcMtCall != nullptr && m_pcMtCall->m_bQtCall != 0;

  if (IsConnected()) {
    if (qtCall) {
      MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnChanConnected] Connected and qtcall..");
      return 1;
    }
    if (SameConnection(*addr, m_tRpVidChanParam, offered)) return 1;
    // Something changed: the media restarts with the new values. The stop
    // undoes what the last start set (its SRTP among it), so it runs before
    // the new parameters are taken.
    StopSendRecvVideo();
    TakeVidChanParam(offered);
    m_tChanAddr = *addr;
    PostChanAddrToMtmp();
    StartSendRecvVideo();
    return 1;
  }

  CMtChanMgr* mgr = ChanMgr();
  if (IsRecv() && m_dwChanIndex == 1) PostStartMultiStream(true);
  if (IsRecv() && m_dwChanIndex == 0 && mgr != nullptr && mgr->m_wLocalPhyBand < 8192) {
    mt::TU16 band;
    band.set_value(mgr->m_wLocalPhyBand);
    CMtMsg bw;
    bw.SetMsgId(ev::Ev_Mtpa_NotifyPeerBandWidth_Cmd);
    bw.AddBody(band);
    bw.AddBody(band);
    PostMsgToPa(bw);
  }
  m_tConfHandle.set_chan(handle->chan());
  m_tChanAddr = *addr;
  TakeVidChanParam(offered);
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnChanConnected]ChanAddr: %s",
               DescribeRecord(m_tChanAddr, {.single_line = true}).c_str());
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnChanConnected]m_tRpVidChanParam:%s",
               DescribeRecord(m_tRpVidChanParam, {.single_line = true}).c_str());

  OpenMedia(&CMtVidChan::NotifyToUIStartVidEnc, &CMtVidChan::StartSendRecvVideo);

  if (IsSend()) {
    if (m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol != mt::emsip) {
      if (mgr != nullptr) mgr->NotifyMcLocAlias();
      if (m_pcMtCall->m_pcConfCtrl != nullptr) m_pcMtCall->m_pcConfCtrl->OnSendVideoAliasToMc();
    }
    mt::TBOOL32 cloud;
    if (mtDscGetData("emMt_Rt_IsCloudRecord", &cloud) == 0 && cloud.has_value() && cloud.value()) {
      CMtChan* audio = mgr != nullptr ? mgr->GetChan(mt::emChanSendAudio, 0) : nullptr;
      if (audio != nullptr && !audio->IsConnected() && m_pcMtCall != nullptr)
        m_pcMtCall->NotifyUiSpareCloudRecordState();
    }
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnChanConnected] Post Codec Msg to Mtmp, state change to Connected");
  return 1;
}

uint32_t CMtVidChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnChanDisConnected], chantype=%s, chanid=%d, chanstate=%s",
              MtChanTypeName(m_emChanType), m_dwChanIndex, MtChanStateName(m_emChanState));
  if (m_emChanState == mt::emChanIdle) return 1;
  CloseMedia(&CMtVidChan::StopSendRecvVideo);
  if (CMtChanMgr* mgr = ChanMgr(); mgr != nullptr) {
    mgr->NotifyUIPrimVidChanOff();
    mgr->NotifyMcLocAlias();
  }
  ResetChan();
  if (IsRecv() && m_dwChanIndex == 1) PostStartMultiStream(false);
  return 1;
}

// ---- key frames

uint32_t CMtVidChan::OnPeerIFrameRequest(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnPeerIFrameRequest], chantype=%s, chanid=%d, chanstate=%s",
               MtChanTypeName(m_emChanType), m_dwChanIndex, MtChanStateName(m_emChanState));
  if (!IsConnected() || !IsSend()) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::OnPeerIFrameRequest] error ");
    return 1;
  }
  const bool desktop = MtChanReadFlag("emMt_Cfg_IsUseIpc") || MtChanReadFlag("emMt_Cfg_TEnableIpwType");
  CMtMsg msg = CodecMsg(desktop ? ev::Ev_MT_BLL_Conf_FastUpdate_Ntf : ev::Ev_MT_CodecFastUpdate_Cmd);
  NotifySubscribers(msg);
  return 1;
}

uint32_t CMtVidChan::OnCodecFastUpdate(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnCodecFastUpdate], chantype=%s, chanid=%d, chanstate=%s",
               MtChanTypeName(m_emChanType), m_dwChanIndex, MtChanStateName(m_emChanState));
  if (m_bIdleConfPlayStream != 0) {
    // The PC of the play encodes: it is asked along the play's own route.
    PostToPlayClient(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf);
    MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnCodecFastUpdate] m_bIdleConfPlayStream is true");
    return 1;
  }
  const auto* comp = msg != nullptr ? msg->GetBody<mt::TS32>(0) : nullptr;
  if (comp == nullptr) return 1;
  CMtChanMgr* mgr = ChanMgr();
  if (comp->value() == mt::emVidAssDecoder && mgr != nullptr) {
    auto* assRecv = static_cast<CMtAssVidChan*>(mgr->GetChan(mt::emChanRecvAssVideo, 0));
    if (assRecv != nullptr && assRecv->m_bDisplayToRecv != 0) {
      // The PC assistant's relayed stream is shown here: its encoder is asked.
      CMtMsg req;
      req.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf);
      req.SetReqPath(mgr->m_vecPcAssPath);
      NotifySubscribers(req);
      MT_LOG_DEBUG(kMdlMtConf, "[CMtVidChan::OnCodecFastUpdate]  IsStartDisplayToRcv PcAssStream_IFrameRequest_Ntf");
      return 1;
    }
  }
  if (!IsConnected() || !IsRecv()) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::OnCodecFastUpdate] error ");
    return 1;
  }
  CMtMsg req;
  req.SetMsgId(ev::Ev_Mtpa_IFrame_Request_Cmd);
  req.AddBody(m_tConfHandle);
  PostMsgToPa(req);
  return 1;
}

// ---- smaller operations

uint32_t CMtVidChan::OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)CMtChan::OnSetNatTraversal(msg, srcId, srcNode);
  m_tVidChanParam.set_is_nat_traversal(true);
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnSetNatTraversal] chantype=%s, nat traversal on",
              MtChanTypeName(m_emChanType));
  return 1;
}

uint32_t CMtVidChan::MainVideoOff_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  CMtMsg close;
  close.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
  close.AddBody(m_tConfHandle);
  PostMsgToPa(close);
  MT_LOG_INFO(
      kMdlMtConf,
      "[CMtVidChan::MainVideoOff_Cmd], chantype=%s, chanid=%d, chanstate=%s, appChanhander=%d, 323chanhandler=%d",
      MtChanTypeName(m_emChanType), m_dwChanIndex, MtChanStateName(m_emChanState),
      m_tConfHandle.app_chan(), m_tConfHandle.chan());
  return 1;
}

void CMtVidChan::ResetChan() {
  m_tRpVidChanParam.Clear();
  m_tVidChanParam.Clear();
  m_tVidEncParam.Clear();
  m_emVidLab = 0;
  m_dwVidRation = 0;
  EndFeccMovement();  // a running camera movement stops with its channel
  m_bIdleConfPlayStream = 0;
  m_vecIdleConfPcAssPath.clear();
  m_tIdleConfPcInfo.Clear();
  CMtChan::ResetChan();
}

void CMtVidChan::UpdateChanDsInfo() {
  FillChanDsInfo();
  if (m_emChanState == mt::emChanConnected) {
    m_tOneChanDsInfo.set_vid_label(static_cast<mt::EmMtVidLabel>(m_emVidLab));
    m_tOneChanDsInfo.set_vid_format(m_tVidChanParam.video_format());
    m_tOneChanDsInfo.set_vid_resolution(m_tVidChanParam.video_resolution());
    m_tOneChanDsInfo.set_frame_rate(m_tVidChanParam.frame_rate());
    m_tOneChanDsInfo.set_h264_profile(m_tVidChanParam.h264_profile());
    m_tOneChanDsInfo.set_payload(m_tVidChanParam.payload());
  }
  StoreChanDsInfo();
}

void CMtVidChan::Print() {
  CMtChan::Print();
  if (m_emChanState != mt::emChanConnected) return;
  if (IsSend()) {
    mtPrintfLn("VidChanparam:%s",
               DescribeRecord(m_tVidChanParam, {.single_line = true}).c_str());
    mtPrintfLn("Srtp:%s", DescribeRecord(m_tRpVidChanParam.srtp_param(), {.single_line = true}).c_str());
  } else {
    mtPrintfLn("VidChanparam:%s",
               DescribeRecord(m_tRpVidChanParam, {.single_line = true}).c_str());
  }
  mtPrintfLn("m_dwVidRation=%d, m_wCurBitrate=%d, m_wPeerBitrate=%d, m_wMedianetBitRate=%d", m_dwVidRation,
             m_wCurBitrate, m_wPeerBitrate, m_wMedianetBitRate);
}
