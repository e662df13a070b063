// Audio channels: main and second audio.

#include "conf/mtaudchan.h"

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
#include "structcfg.pb.h"
#include "structmp.pb.h"

namespace mtaudchan {

constexpr uint32_t kNoStaticPayload = 255;
constexpr uint32_t kDtmfRealPayload = 109;  // what the codec knows telephone events by
constexpr uint32_t kRtcpNonCompound = 2;
constexpr uint32_t kOwnVendor = 2;  // a peer of our own product family

// Payload type of an encrypted stream (key, no SRTP) by audio format.
struct EncryptedPayloadRow {
  uint32_t format;  // EmAudFormat
  uint32_t payload;
};
constexpr EncryptedPayloadRow kEncryptedPayloads[] = {
    {mt::emAG711a, 110}, {mt::emAG711u, 111}, {mt::emAG722, 113},
    {mt::emAG7231, 114}, {mt::emAG728, 115},  {mt::emAG729, 116},
};

}  // namespace mtaudchan

CMtAudChan::CMtAudChan(CAbstractIns* ins) : CMtChan(ins) {}
CMtAudChan::~CMtAudChan() = default;
CMtAssAudChan::~CMtAssAudChan() = default;

void CMtAudChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  CMtChan::Init(chanType, chanIndex, call);
}

uint32_t CMtAudChan::GetAudFormat(uint32_t& format) {
  format = m_tCurAudChanParam.audio_format();
  return format;
}

void CMtAudChan::TakeAudChanParam(const mt::TRpAudChanParam& param) {
  m_tAudChanParam = param;
  if (param.aud_param_size() == 0) return;
  m_tCurAudChanParam = param.aud_param(0);
  m_bNatTraversal = m_tCurAudChanParam.is_nat_traversal() ? 1 : 0;
}

void CMtAudChan::PickDtmfParam() {
  for (const mt::TAudChanParam& param : m_tAudChanParam.aud_param()) {
    if (param.is_tlp_event()) m_tDtmfAudParam = param;
  }
}

void CMtAudChan::FillAudEncDecParam(mt::TAudEncDecParam& out, const mt::TAudChanParam& param) {
  out.set_aud_format(param.audio_format());
  switch (param.audio_format()) {
    case mt::emAMpegAACLC:
    case mt::emAMpegAACLD:
      out.set_aac_channel_num(param.aac_chnl_num());
      out.set_aac_sample_rate(param.aac_samp_frq());
      out.set_aac_rate(param.aac_bitrate());
      out.set_conf_para(param.aac_ld_muxconfig());
      break;
    case mt::emAG7221:
      out.set_g7221_rate(param.g7221_rate());
      break;
    default:
      break;
  }
}

void CMtAudChan::NotifyToUIStartAudEnc() {
  mt::TNetAddr rtp;
  mt::TNetAddr rtcp;
  LocalAddrs(rtp, rtcp);
  const mt::TNetAddr empty;
  mt::TAudEncDecParam enc;
  FillAudEncDecParam(enc, m_tCurAudChanParam);
  const bool reverse = m_tCurAudChanParam.has_bg7221_reverse() && m_tCurAudChanParam.bg7221_reverse();
  CMtMsg msg = CodecMsg(ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf);
  msg.AddBody(rtp);
  msg.AddBody(rtcp);
  msg.AddBody(m_tChanAddr.peer_rtp());
  msg.AddBody(empty);
  msg.AddBody(enc);
  msg.AddBody(ConfBool(reverse));
  msg.AddBody(
      DynPayload(m_tCurAudChanParam.payload(), MtAudFormatToPayload(m_tCurAudChanParam.audio_format())));
  // The desktop encoder keys the stream itself.
  msg.AddBody(m_tCurAudChanParam.encry_key());
  NotifySubscribers(msg);
  PostUiNatTraversal();
  PostUiStartEnc();
}

void CMtAudChan::StartSendRecvAudio() {
  SendSrtpParam(m_tAudChanParam.srtp_param());
  const uint32_t format = m_tCurAudChanParam.audio_format();

  if (IsSend()) {
    mt::TRpDynamicPayload list;
    *list.add_payload_list() = DynPayload(m_tCurAudChanParam.payload(), MtAudFormatToPayload(format));
    if (m_tDtmfAudParam.is_tlp_event()) {
      *list.add_payload_list() = DynPayload(m_tDtmfAudParam.payload(), mtaudchan::kDtmfRealPayload);
    }
    CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetDynamicPayload_Cmd);
    msg.AddBody(list);
    NotifySubscribers(msg);
  } else {
    mt::TRpDynamicPayload list;
    for (const mt::TAudChanParam& param : m_tAudChanParam.aud_param()) {
      const uint32_t real = MtAudFormatToPayload(param.audio_format());
      const bool asIs = param.is_tlp_event() || real == mtaudchan::kNoStaticPayload;
      *list.add_payload_list() = DynPayload(param.payload(), asIs ? param.payload() : real);
    }
    mt::TDynamicPayload debug;
    if (mtDscGetData("emMt_Cfg_AudDecDynamicPayload", &debug) == 0 && debug.mtkeyrmtactivept() != 0 &&
        debug.mtkeyrealpt() != 0) {
      *list.add_payload_list() = debug;
    }
    if (!SrtpOn() && HasKey()) {
      for (const auto& row : mtaudchan::kEncryptedPayloads) {
        if (row.format != format) continue;
        *list.add_payload_list() = DynPayload(row.payload, MtAudFormatToPayload(format));
        break;
      }
    }
    CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd);
    msg.AddBody(list);
    NotifySubscribers(msg);
    MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected] payloadlist=%s",
                 DescribeRecord(list, {.single_line = true}).c_str());
  }

  if (!SrtpOn() && HasKey()) PostEncryptKey(m_tCurAudChanParam.encry_key());

  if (IsSend()) {
    mt::TAudEncDecParam enc;
    FillAudEncDecParam(enc, m_tCurAudChanParam);
    CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetAudEncParam_Cmd);
    msg.AddBody(enc);
    NotifySubscribers(msg);
    MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected] Post Ev_MT_CodecSetAudEncParam_Cmd Msg to Mtmp");
    if (format == mt::emAG7221) {
      CMtMsg reverse = CodecMsg(ev::Ev_MT_CodecSetReverseG7221_Cmd);
      reverse.AddBody(ConfBool(m_tCurAudChanParam.bg7221_reverse()));
      NotifySubscribers(reverse);
    }
  } else {
    const bool ownVendor = m_pcMtCall != nullptr && m_pcMtCall->m_dwPeerVendorId == mtaudchan::kOwnVendor;
    mt::TAudEncDecParam dec;
    if (ownVendor) {
      FillAudEncDecParam(dec, m_tCurAudChanParam);
    } else {
      for (const mt::TAudChanParam& param : m_tAudChanParam.aud_param()) {
        const uint32_t f = param.audio_format();
        if (f != mt::emAG7221 && f != mt::emAMpegAACLC && f != mt::emAMpegAACLD) continue;
        FillAudEncDecParam(dec, param);
        if (f == mt::emAG7221) {
          CMtMsg reverse = CodecMsg(ev::Ev_MT_CodecSetReverseG7221_Cmd);
          reverse.AddBody(ConfBool(m_tCurAudChanParam.bg7221_reverse()));
          NotifySubscribers(reverse);
        }
        break;
      }
    }
    CMtMsg msg = CodecMsg(ev::Ev_MT_CodecSetAudDecParam_Cmd);
    msg.AddBody(dec);
    NotifySubscribers(msg);
    MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected] Post Ev_MT_CodecSetAudDecParam_Cmd Msg to Mtmp");

    if (m_pcMtCall != nullptr && m_pcMtCall->m_bPeerStackAfter5p0 == 0 && m_pcMtCall->GetCallState() == mt::emCallMCC &&
        ownVendor) {
      PostRtcpStatus(mtaudchan::kRtcpNonCompound);
      MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected] post the rtcpstatus RTCP_NONCOMPOUND to codec");
    }
  }

  CMtMsg start = CodecMsg(ev::Ev_MT_CodecChanStart_Cmd);
  NotifySubscribers(start);
}

uint32_t CMtAudChan::OnChanConnected(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnChanConnected]  m_emChanState =%s, chanType=%s, emDirType=%s ",
              MtChanStateName(m_emChanState), MtChanTypeName(m_emChanType),
              MtEnumName(mt::EmMtMediaDirection_descriptor(), m_emDirType));
  if (msg == nullptr) return 1;
  const auto* handle = msg->GetBody<mt::TMtConfHandle>(0);
  const auto* addr = msg->GetBody<mt::TMtChanAddr>(1);
  const auto* param = msg->GetBody<mt::TMtAVChanParam>(2);
  if (handle == nullptr || addr == nullptr || param == nullptr) return 1;

  const auto takeChan = [this, handle] {
    if (handle->has_chan()) {
      m_tConfHandle.set_chan(handle->chan());
    } else {
      m_tConfHandle.clear_chan();
    }
  };
  if (m_pcMtCall != nullptr && m_pcMtCall->m_bQtCall != 0) {
    CMtMsg prepared;
    prepared.SetMsgId(ev::Ev_MT_EnablePreparedKey_Cmd);
    NotifySubscribers(prepared);
    if (IsConnected()) {
      MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnChanConnected] Connected and qtcall..");
      return 1;
    }
    takeChan();
  } else {
    takeChan();
    if (IsConnected()) {
      if (SameConnection(*addr, m_tAudChanParam, param->aud_chan_param())) return 1;
      // Something changed: the media restarts with the new values.
      TakeAudChanParam(param->aud_chan_param());
      m_tDtmfAudParam.Clear();  // a renegotiated list may have dropped the telephone event
      PickDtmfParam();
      PostCodecChanStop();
      m_tChanAddr = *addr;
      PostChanAddrToMtmp();
      StartSendRecvAudio();
      return 1;
    }
  }

  // First connection.
  m_tChanAddr = *addr;
  TakeAudChanParam(param->aud_chan_param());
  PickDtmfParam();
  MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected]ChanAddr: %s",
               DescribeRecord(m_tChanAddr, {.single_line = true}).c_str());
  MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanConnected]m_tAudChanParam:%s",
               DescribeRecord(m_tAudChanParam, {.single_line = true}).c_str());
  OpenMedia(&CMtAudChan::NotifyToUIStartAudEnc, &CMtAudChan::StartSendRecvAudio);
  if (IsRecv()) {
    mt::TU32 type;
    type.set_value(m_emChanType);
    mt::TU32 state;
    state.set_value(m_emChanState);
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_ChannelState_Ntf);
    ntf.AddBody(type);
    ntf.AddBody(state);
    NotifySubscribers(ntf);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnChanConnected] Post Codec Msg to Mtmp");
  if (IsSend()) {
    mt::TBOOL32 cloud;
    if (mtDscGetData("emMt_Rt_IsCloudRecord", &cloud) == 0 && cloud.has_value() && cloud.value()) {
      CMtChanMgr* mgr = ChanMgr();
      CMtChan* video = mgr != nullptr ? mgr->GetChan(mt::emChanSendVideo, 0) : nullptr;
      if (video != nullptr && !video->IsConnected() && m_pcMtCall != nullptr) {
        m_pcMtCall->NotifyUiSpareCloudRecordState();
      }
    }
  }
  return 1;
}

uint32_t CMtAudChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_emChanState == mt::emChanIdle) {
    MT_LOG_DEBUG(kMdlMtConf, "[CMtAudChan::OnChanDisConnected] m_emChanState is emchanidle, return\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnChanDisConnected] chan disconnected\n");
  CloseMedia(&CMtAudChan::StopSendRecvAudio);
  ResetChan();
  return 1;
}

void CMtAudChan::StopSendRecvAudio() {
  PostCodecChanStop();
  if (SrtpOn()) {
    CMtMsg off = CodecMsg(ev::Ev_MT_CodecSetSrtpCrypto_Cmd);
    off.AddBody(mt::TSrtpCrypto());
    NotifySubscribers(off);
    MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnChanDisConnected] set srtp false! ");
  } else if (HasKey()) {
    PostEncryptKey(mt::TEncryptKey());
  }
}

uint32_t CMtAudChan::OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)CMtChan::OnSetNatTraversal(msg, srcId, srcNode);
  m_tCurAudChanParam.set_is_nat_traversal(true);
  MT_LOG_INFO(kMdlMtConf, "[CMtAudChan::OnSetNatTraversal] chantype=%s, nat traversal on",
              MtChanTypeName(m_emChanType));
  return 1;
}

void CMtAudChan::Print() {
  if (m_emChanState != mt::emChanConnected) return;
  CMtChan::Print();
  if (IsSend()) {
    mtPrintf("AudChanParam:%s", DescribeRecord(m_tCurAudChanParam, {.single_line = true}).c_str());
    mtPrintf("Srtp:%s", DescribeRecord(m_tAudChanParam.srtp_param(), {.single_line = true}).c_str());
  } else {
    MT_LOG_INFO(kMdlMtConf, "AudChanParam:%s", DescribeRecord(m_tAudChanParam, {.single_line = true}).c_str());
  }
  mtPrintf(" dtmfAudParam:%s", DescribeRecord(m_tDtmfAudParam, {.single_line = true}).c_str());
}

void CMtAudChan::ResetChan() {
  m_tAudChanParam.Clear();
  m_tCurAudChanParam.Clear();
  m_tDtmfAudParam.Clear();
  m_emAudLabel = 0;
  CMtChan::ResetChan();
}

void CMtAudChan::UpdateChanDsInfo() {
  FillChanDsInfo();
  if (m_emChanState == mt::emChanConnected) {
    m_tOneChanDsInfo.set_aud_label(static_cast<mt::EmMtAudLabel>(m_emAudLabel));
    m_tOneChanDsInfo.set_aud_format(m_tCurAudChanParam.audio_format());
    m_tOneChanDsInfo.set_aac_chnl_num(m_tCurAudChanParam.aac_chnl_num());
    m_tOneChanDsInfo.set_bg7221_reverse(m_tCurAudChanParam.bg7221_reverse());
    m_tOneChanDsInfo.set_payload(m_tCurAudChanParam.payload());
  }
  StoreChanDsInfo();
}
