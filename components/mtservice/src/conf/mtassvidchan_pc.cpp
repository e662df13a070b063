// The second-video channel: the relay of a PC assistant's stream through
// the local media data switch, the PC's start notice, and the local display
// of the PC's stream on the receive channel.

#include "conf/mtassvidchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

namespace mtassvidchanpc {

// The terminal's address in use (ip of emMt_Rt_NetUsedInfo); 0 when unreadable.
uint32_t LocalIp() {
  mt::TNetUsedInfo info;
  if (mtDscGetData("emMt_Rt_NetUsedInfo", &info) != 0) return 0;
  return info.ip();
}

// The PC's RTP address: its RTCP address with the port one lower.
mt::TNetAddr PcRtpOf(const mt::TNetAddr& pcRtcp) {
  mt::TNetAddr rtp = pcRtcp;
  rtp.set_port(pcRtcp.port() - 1);
  return rtp;
}

mt::TNetAddr V4(uint32_t ip, uint32_t port) {
  mt::TNetAddr addr;
  addr.set_ip_type(mt::emIpV4);
  addr.set_ip(ip);
  addr.set_port(port);
  return addr;
}

// One rule of the data switch, added or removed.
struct TSwitchRule {
  const mt::TNetAddr* local;
  const mt::TNetAddr* dst;
  int bRtp;
  const mt::TNetAddr* src;
  int option;
};

void ApplyRules(bool add, const TSwitchRule* rules, size_t count) {
  // A failed rule does not stop the others; the RPC client logs it.
  for (size_t i = 0; i < count; ++i) {
    const TSwitchRule& r = rules[i];
    if (add) {
      (void)RPC_AddRtpRtcpSwitch(r.local, r.dst, r.bRtp, r.src, nullptr, r.option);
    } else {
      (void)RPC_RemoveRtpRtcpSwitch(r.local, r.dst, r.bRtp, r.src, nullptr, r.option);
    }
  }
}

}  // namespace mtassvidchanpc

using mtassvidchanpc::TSwitchRule;

void CMtAssVidChan::RelayRules(bool add) {
  const mt::TNetAddr pcRtp = mtassvidchanpc::PcRtpOf(m_tPcRtcpAddr);
  const bool samePort = m_tFwRtpAddr.port() == m_tFwRtcpAddr.port();
  const int option = samePort ? 1 : 0;
  const mt::TNetAddr& peerRtp = *m_tChanAddr.mutable_peer_rtp();
  const mt::TNetAddr& peerRtcp = *m_tChanAddr.mutable_peer_rtcp();
  const TSwitchRule rules[] = {
      {&m_tFwRtpAddr, &peerRtp, 1, &pcRtp, option},
      {&m_tFwRtcpAddr, &peerRtcp, 0, &m_tPcRtcpAddr, option},
      {&m_tFwRtcpAddr, &m_tPcRtcpAddr, 0, nullptr, option},
      // RTP and RTCP on one port: the peer's RTCP comes in on the RTP port
      // too. The removal names the same source as the addition (the peer's
      // RTP address), so that it takes away the rule that was added.
      {&m_tFwRtpAddr, &pcRtp, 1, &peerRtp, option},
  };
  mtassvidchanpc::ApplyRules(add, rules, samePort ? 4 : 3);
}

void CMtAssVidChan::StartSwitchData() {
  const uint32_t localIp = mtassvidchanpc::LocalIp();
  mt::TMtChanAddr addr = m_tChanAddr;
  mt::TMTNat nat;
  if (mtDscGetData("emMt_Cfg_NAT", &nat) == 0 && nat.enable()) {
    addr.mutable_local_rtp()->set_ip(localIp);
    addr.mutable_local_rtp()->set_ip_type(mt::emIpV4);
    addr.mutable_local_rtcp()->set_ip(localIp);
    addr.mutable_local_rtcp()->set_ip_type(mt::emIpV4);
  }
  m_tFwRtpAddr = addr.local_rtp();
  m_tFwRtcpAddr = addr.local_rtcp();
  RelayRules(true);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::StartSwitchData] 2... ");
}

void CMtAssVidChan::StopSwitchData() {
  RelayRules(false);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::StopSwitchData] fwrtp port=%u, fwrtcp port=%u", m_tFwRtpAddr.port(),
              m_tFwRtcpAddr.port());
}

void CMtAssVidChan::NotifyToPcStartEnc() {
  // Packet resend and RTP header-extension stripping of the PC's encoder.
  mt::TPrsParam prs;
  mt::TBOOL32 strip;
  if (m_pcMtCall != nullptr && m_pcMtCall->m_dwPeerVendorId == 2) {
    (void)mtDscGetData("emMt_Cfg_LostPktResend", &prs);
    strip.set_value(MtChanReadFlag("emMt_Cfg_TForceRtpExStrip"));
  } else {
    strip.set_value(true);
  }
  NotifySubscribers(ev::Ev_MT_BLL_Conf_Pc_SetPrsParam_Cmd, {&prs});
  NotifySubscribers(ev::Ev_MT_BLL_Conf_Pc_SetBEnableRtpExStrip_Cmd, {&strip});
  MT_LOG_INFO(kMdlMtService, "[CMtAssVidChan::NotifyToPcStartEnc], set Prs = %s, and tEnableRtpExStrip = %d ",
              DescribeRecord(prs, {.single_line = true}).c_str(), strip.value() ? 1 : 0);

  // FEC.
  const mt::TSrtpParamSetting& srtp = m_tRpVidChanParam.srtp_param();
  mt::TMTFecInfo fec;
  (void)mtDscGetData("emMt_Cfg_FEC", &fec);
  mt::TBOOL32 enableFec;
  if (!fec.is_enable() || srtp.is_srtp_enable()) {
    enableFec.set_value(false);
  } else if (m_pcMtCall != nullptr && m_pcMtCall->GetCallState() == mt::emCallP2P) {
    enableFec.set_value(true);
  } else {
    const CMtConfCtrl* conf = m_pcMtCall != nullptr ? m_pcMtCall->m_pcConfCtrl : nullptr;
    enableFec.set_value(conf != nullptr && conf->m_bPeerSupportFec != 0);
  }
  NotifySubscribers(ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd, {&enableFec});

  // The key: SRTP to the PC when on, else the channel's key.
  mt::TEncryptKey key;
  if (srtp.is_srtp_enable()) {
    if (srtp.srtp_crypto_param_size() > 0) {
      NotifySubscribers(ev::Ev_MT_BLL_Conf_SrtpCrypto_Ntf, {&srtp.srtp_crypto_param(0)});
    }
  } else {
    key = m_tVidChanParam.encry_key();
  }

  // Encoder parameters from the first assistant encoder setting.
  mt::TMTAllVideoEncoderParamCfg all;
  (void)mtDscGetData("emMt_Cfg_AssVidEncParam", &all);
  mt::TMTVideoEncoderParamCfg cfg;
  if (all.param_array_size() > 0) cfg = all.param_array(0);
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::NotifyToPcStartEnc] TMTAllVideoEncoderParamCfg:%s",
              DescribeRecord(all, {.single_line = true}).c_str());
  SetVidEncParam(m_tVidEncParam, m_tVidChanParam, cfg);

  // Where the PC sends.
  const std::string v6 = m_tPcRtcpAddr.ip_v6();
  const bool pcV6 = !v6.empty() && mtIsValidIpv6Str(v6.c_str()) != 0;
  const mt::TNetAddr& rtp = pcV6 ? m_tFwRtpAddrV6 : m_tFwRtpAddr;
  const mt::TNetAddr& rtcp = pcV6 ? m_tFwRtcpAddrV6 : m_tFwRtcpAddr;
  mt::TU32 payload;
  payload.set_value(m_tVidChanParam.payload());
  NotifySubscribers(ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf, {&rtp, &rtcp, &m_tVidEncParam, &payload, &key});
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::NotifyToPcStartEnc] m_tVidEncParam:%s",
              DescribeRecord(m_tVidEncParam, {.single_line = true}).c_str());

  CMtMsg natMsg;
  natMsg.SetMsgId(ev::Ev_MT_BLL_Conf_IsNatTraversal_Cmd);
  mt::TBOOL32 natFlag;
  natFlag.set_value(m_bNatTraversal != 0);
  const mt::TNetAddr empty;
  natMsg.AddBody(natFlag);
  natMsg.AddBody(empty);
  natMsg.AddBody(m_tPcRtcpAddr);
  natMsg.AddBody(empty);
  natMsg.AddBody(rtcp);
  if (CMtChanMgr* mgr = ChanMgr()) natMsg.SetReqPath(mgr->m_vecPcAssPath);
  NotifySubscribers(natMsg);
  PostAlongPcPath(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf);
}

CMtAssVidChan* CMtAssVidChan::RecvAssChan() const {
  CMtChanMgr* mgr = ChanMgr();
  if (mgr == nullptr) return nullptr;
  return static_cast<CMtAssVidChan*>(mgr->GetChan(mt::emChanRecvAssVideo, 0));
}

void CMtAssVidChan::StartDisplayToRcv() {
  CMtAssVidChan* recv = RecvAssChan();
  if (recv == nullptr) return;
  if (recv->IsConnected() && recv->m_bActive == 1) {
    MT_LOG_WARN(kMdlMtConf,
                "[CMtAssVidChan::StartDisplayToRcv] recv channel is connected and active, so display to recv failed");
    return;
  }
  m_bRecvWasConnected = recv->IsConnected() ? 1 : 0;
  m_bDisplayToRecv = 1;
  AddPcSwitchToRecvChan();
  mt::TMtChanAddr display;
  const uint32_t localIp = mtassvidchanpc::LocalIp();
  *display.mutable_local_rtp() = mtassvidchanpc::V4(localIp, m_tDisplayToRecvPort.udp_start());
  *display.mutable_local_rtcp() = mtassvidchanpc::V4(localIp, m_tDisplayToRecvPort.udp_start() + 1);
  *display.mutable_peer_rtcp() = m_tChanAddr.local_rtcp();
  recv->PcAssDisplayToRcvChan(display, m_tRpVidChanParam);
}

void CMtAssVidChan::DisplayRules(bool add) {
  const uint32_t localIp = mtassvidchanpc::LocalIp();
  const mt::TNetAddr dispRtp = mtassvidchanpc::V4(localIp, m_tDisplayToRecvPort.udp_start());
  const mt::TNetAddr dispRtcp = mtassvidchanpc::V4(localIp, m_tDisplayToRecvPort.udp_start() + 1);
  const mt::TNetAddr pcRtp = mtassvidchanpc::PcRtpOf(m_tPcRtcpAddr);
  const bool samePort = m_tFwRtpAddr.port() == m_tFwRtcpAddr.port();
  const int option = samePort ? 1 : 0;
  const TSwitchRule rules[] = {
      {&m_tFwRtpAddr, &dispRtp, 1, &pcRtp, option},
      {&m_tFwRtcpAddr, &dispRtp, 0, &m_tPcRtcpAddr, option},
      {&m_tFwRtcpAddr, &m_tPcRtcpAddr, 0, &dispRtcp, option},
      {&m_tFwRtpAddr, &pcRtp, 1, &dispRtp, 1},
  };
  mtassvidchanpc::ApplyRules(add, rules, samePort ? 4 : 3);
  if (add) {
    m_tDisToRecvRtpAddr = dispRtp;
    m_tDisToRecvRtcpAddr = dispRtcp;
  }
}

void CMtAssVidChan::AddPcSwitchToRecvChan() {
  (void)RPC_GetPort("PORTS_DisplayToRecvAss", &m_tDisplayToRecvPort, 1);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::AddPcSwitchToRecvChan] udpport=%d, count=%d",
              m_tDisplayToRecvPort.udp_start(), m_tDisplayToRecvPort.udp_count());
  if (m_tDisplayToRecvPort.udp_count() <= 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtAssVidChan::AddPcSwitchToRecvChan] error, return ");
    return;
  }
  DisplayRules(true);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::AddPcSwitchToRecvChan] tRecvRtp=%s",
              DescribeRecord(m_tDisToRecvRtpAddr, {.single_line = true}).c_str());
}

void CMtAssVidChan::PcAssDisplayToRcvChan(const mt::TMtChanAddr& addr, const mt::TRpVidChanParam& param) {
  const mt::TMtChanAddr ownAddr = m_tChanAddr;
  const mt::TVidChanParam ownParam = m_tVidChanParam;
  const mt::TRpVidChanParam ownRpParam = m_tRpVidChanParam;
  m_tChanAddr = addr;
  m_tRpVidChanParam = param;
  if (param.vid_param_size() > 0) m_tVidChanParam = param.vid_param(0);
  PostChanAddrToMtmp();
  StartSendRecvVideo();
  m_bDisplayToRecv = 1;
  m_bRecvStarted = 1;
  m_tChanAddr = ownAddr;
  m_tVidChanParam = ownParam;
  m_tRpVidChanParam = ownRpParam;
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::PcAssDisplayToRcvChan]...");
}

void CMtAssVidChan::StopDisplayToRcv() {
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::StopDisplayToRcv]...");
  DelPcSwitchToRecvChan();
  if (CMtAssVidChan* recv = RecvAssChan()) recv->StopDecodeToRcvAss();
}

void CMtAssVidChan::DelPcSwitchToRecvChan() {
  // Only rules that were added are removed: a pair of fewer than two ports
  // added none.
  if (m_tDisplayToRecvPort.udp_count() > 1) DisplayRules(false);
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::DelPcSwitchToRecvChan] ... ");
}

void CMtAssVidChan::StopDecodeToRcvAss() {
  MT_LOG_INFO(kMdlMtConf, "[CMtAssVidChan::StopDecodeToRcvAss], m_bDisplayToRecv=%d", m_bDisplayToRecv);
  if (m_bDisplayToRecv == 0) return;
  StopSendRecvVideo();
  m_bDisplayToRecv = 0;
  if (m_dwChanIndex == 0) PostStartMultiStream(false);
}
