// The main-video and second-video receive channels: playing a PC
// assistant's stream on the channel's decoder while no call is up.
//
// The decoder listens on the port pair the port pool reserves for
// "PORTS_DisplayToRecvAss" and sends its RTCP to the PC; the PC client
// learns, along the route of its request, where to send and how to encode.
// A play whose local ports cannot be had, or whose PC address the terminal
// may not send to, is refused: the PC is told to stop encoding.

#include <string>

#include "conf/mtvidchan.h"
#include "conf/mtdevicehook.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtservicelog.h"
#include "port.pb.h"
#include "structnet.pb.h"

namespace mtvidchanplay {

constexpr const char kDisplayPortKey[] = "PORTS_DisplayToRecvAss";
constexpr uint32_t kStreamStatusNone = 20;  // emCodecInvalid: no decoder plays a stream
constexpr uint32_t kH264Payload = 106;

// What the PC encodes for the play (portrait: 1080 wide, 1920 high).
mt::TVidEncParam PcEncParam() {
  mt::TVidEncParam enc;
  enc.set_vid_format(mt::emVH264);
  enc.set_max_key_frame_interval(3000);
  enc.set_max_quant(40);
  enc.set_min_quant(20);
  enc.set_frame_rate(60);
  enc.set_bitrate(2000);
  enc.set_h264_profile(mt::emHigh);
  enc.set_width(1080);
  enc.set_height(1920);
  return enc;
}

mt::TNetAddr Addr(uint32_t ip, uint32_t port) {
  mt::TNetAddr addr;
  addr.set_ip(ip);
  addr.set_port(port);
  return addr;
}

}  // namespace mtvidchanplay

void CMtVidChan::PostToPlayClient(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.SetReqPath(m_vecIdleConfPcAssPath);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  NotifySubscribers(msg);
}

void CMtVidChan::PostStreamStatus(uint32_t status, bool asS32) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf);
  if (asS32) {
    mt::TS32 value;
    value.set_value(static_cast<int32_t>(status));
    msg.AddBody(value);
  } else {
    mt::TU32 value;
    value.set_value(status);
    msg.AddBody(value);
  }
  msg.AddBody(m_tIdleConfPcInfo);
  NotifySubscribers(msg);
  // The key is a TU32 wherever it is read.
  mt::TU32 stored;
  stored.set_value(status);
  if (mtDscSetData("emHD_Rt_MtStreamStatus", &stored) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtVidChan::PostStreamStatus] emHD_Rt_MtStreamStatus not written, status=%u\n", status);
  }
}

uint32_t CMtVidChan::OnPlayStreamCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  const auto* pcRtcp = msg->GetBody<mt::TNetAddr>(1);
  if (open == nullptr || pcRtcp == nullptr) return 1;
  const auto* given = msg->GetBody<mt::TMtcBaseInfo>(4);
  const mt::TMtcBaseInfo info = given != nullptr ? *given : mt::TMtcBaseInfo();
  const std::vector<std::string>& route = msg->GetReqPath();
  MT_LOG_INFO(kMdlMtConf,
              "[CMtVidChan::OnPlayStreamCmd] bOpen=%d, chanType=%s, chanstate=%s, chanIdx=%d,m_bIdleConfPlayStream=%d, "
              "NewPcInfo:%s",
              open->value() ? 1 : 0, MtChanTypeName(m_emChanType),
              MtChanStateName(m_emChanState), m_dwChanIndex, m_bIdleConfPlayStream,
              DescribeRecord(info, {.single_line = true}).c_str());

  mt::TBOOL32 vod;
  if (mtDscGetData("emMt_Rt_VodPlaying", &vod) == 0 && vod.has_value() && vod.value()) {
    mt::TSysHint hint;
    hint.set_hint_code(mt::emHintNoSendAssOnVodPlayStatus);
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_SysHint_Ntf);
    ntf.SetReqPath(route);
    ntf.AddBody(hint);
    NotifySubscribers(ntf);
    MT_LOG_ERROR(kMdlMtConf, "[CMtVidChan::OnPlayStreamCmd]  VodPlaying status");
    return 0;
  }

  if (!open->value()) {
    if (m_bIdleConfPlayStream == 0) {
      MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnPlayStreamCmd] pcAss has stopped, return ");
      return 1;
    }
    m_bIdleConfPlayStream = 0;
    (void)StopPlayStream();
    return 1;
  }

  // The decoder still runs for the play of the same kind of client: a
  // refused start has to stop it.
  bool decoderRuns = false;
  if (m_bIdleConfPlayStream == 0) {
    m_bIdleConfPlayStream = 1;
    m_tIdleConfPcInfo = info;
    m_vecIdleConfPcAssPath = route;
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnPlayStreamCmd] first playStream, m_vecIdleConfPcAssPath size: %d ",
                static_cast<int>(m_vecIdleConfPcAssPath.size()));
    (void)MtServiceCallEventHook(1, nullptr, 0);  // the service event of a first play
  } else if (info.app_type() != m_tIdleConfPcInfo.app_type()) {
    (void)StopPlayStream();
    m_tIdleConfPcInfo = info;
    m_vecIdleConfPcAssPath = route;
    MT_LOG_INFO(
        kMdlMtConf,
        "[CMtVidChan::OnPlayStreamCmd] pcAss been opened, current app_type is not equal,close first and reopen ");
  } else {
    decoderRuns = true;
  }
  if (StartPlayStream(pcRtcp) == 0) {
    // Refused: nothing plays, and the PC stops encoding.
    m_bIdleConfPlayStream = 0;
    if (decoderRuns) {
      (void)StopPlayStream();
    } else {
      PostToPlayClient(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf);
    }
  }
  return 1;
}

uint32_t CMtVidChan::StartPlayStream(const mt::TNetAddr* pcRtcp) {
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StartPlayStream] begin.....  ");
  if (pcRtcp == nullptr) return 0;
  // The decoder sends its RTCP to this address: only one the terminal may
  // send to is taken.
  if (!MtIsUsablePcRtcpAddr(*pcRtcp)) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtVidChan::StartPlayStream] refused: the PC's rtcp address is not usable, addr=%s",
                 DescribeRecord(*pcRtcp, {.single_line = true}).c_str());
    return 0;
  }
  mt::port::TPort ports;
  if (!RPC_GetPort(mtvidchanplay::kDisplayPortKey, &ports, 1) || !ports.has_udp_start() || ports.udp_start() == 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtVidChan::StartPlayStream] refused: no local ports for %s",
                 mtvidchanplay::kDisplayPortKey);
    return 0;
  }

  mt::TPrsParam prs;
  (void)mtDscGetData("emMt_Cfg_LostPktResend", &prs);
  CMtMsg prsMsg;
  prsMsg.SetMsgId(ev::Ev_MT_CodecSetPrsParam_Cmd);
  prsMsg.AddBody(prs);
  NotifySubscribers(prsMsg);

  mt::TNetUsedInfo net;
  (void)mtDscGetData("emMt_Rt_NetUsedInfo", &net);
  const mt::TNetAddr localRtp = mtvidchanplay::Addr(net.ip(), ports.udp_start());
  const mt::TNetAddr localRtcp = mtvidchanplay::Addr(net.ip(), ports.udp_start() + 1);
  const mt::TNetAddr pcAddr = mtvidchanplay::Addr(pcRtcp->ip(), pcRtcp->port());

  CMtMsg addr = CodecMsg(ev::Ev_MT_CodecSetChanRcvAddr_Cmd);
  addr.AddBody(localRtp);
  addr.AddBody(localRtcp);
  addr.AddBody(mt::TNetAddr());
  addr.AddBody(pcAddr);
  NotifySubscribers(addr);
  CMtMsg start = CodecMsg(ev::Ev_MT_CodecChanStart_Cmd);
  NotifySubscribers(start);

  const mt::TVidEncParam enc = mtvidchanplay::PcEncParam();
  mt::TU32 payload;
  payload.set_value(mtvidchanplay::kH264Payload);
  const mt::TEncryptKey noKey;
  PostToPlayClient(ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf, {&localRtp, &localRtcp, &enc, &payload, &noKey});
  PostToPlayClient(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf);

  PostStreamStatus(m_tcompType, true);
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StartPlayStream] end.....  ");
  return 1;
}

uint32_t CMtVidChan::StopPlayStream() {
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StopPlayStream] begin.....  ");
  PostToPlayClient(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf);
  PostCodecChanStop();
  PostStreamStatus(mtvidchanplay::kStreamStatusNone, false);
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::StopPlayStream] end.....  ");
  return 1;
}
