// Media-side call parameters: audio precedence, packet resend, RTP header
// extension stripping and FEC, sent when a call connects and when it ends.
// The commands go to whatever media component subscribes them (route mode
// 2, not to the protocol side).
//
// The E1 bandwidth query of the service's external hook (callbacks of a
// host program that embeds the service, conf/mtdevicehook.h).

#include <cstring>

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "conf/mtdevicehook.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcall_media {

void PostMediaCmd(const char* name, const google::protobuf::Message& body) {
  CMtMsg cmd;
  cmd.SetMsgId(name);
  cmd.AddBody(body);
  (void)PostMsgToDispatch(cmd, emRouteNotify, 0);
}

}  // namespace mtcall_media

void CMtCall::GetCurE1Bandwidth(uint16_t& bandwidth) {
  // Kind 8: a u16 bandwidth (in and out) followed by the peer's u32 IPv4
  // address, packed.
  uint8_t data[6];
  const uint32_t ip = m_tPeerAddr.ip();
  std::memcpy(data, &bandwidth, sizeof bandwidth);
  std::memcpy(data + sizeof bandwidth, &ip, sizeof ip);
  (void)MtServiceCallEventHook(8, data, sizeof data);
  std::memcpy(&bandwidth, data, sizeof bandwidth);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::GetCurE1Bandwidth] wE1Bandwith:%d", bandwidth);
  if (bandwidth != 0 && m_pcChanMgr != nullptr) m_pcChanMgr->m_wLocalPhyBand = bandwidth;
}

void CMtCall::GetAudioPrecedenceLevel(mt::TU8& level) {
  mt::TBOOL32 precedence;
  (void)mtDscGetData("emMt_Cfg_AudioPrecedence", &precedence);  // unread: 0
  level.set_value(precedence.value() ? 1 : 0);
}

void CMtCall::PostCodeMsgBaseOnCall(bool connected) {
  if (!connected) {
    ResetCodecCallParam(true, false);
    return;
  }
  if (m_dwPeerVendorId == kOwnVendorId) {
    mt::TU8 level;
    GetAudioPrecedenceLevel(level);
    OnCodecSetPrsParam(level);
    mt::TPrsParam prs;
    (void)mtDscGetData("emMt_Cfg_LostPktResend", &prs);  // unread: the schema's defaults
    SendPrsParam(prs);
    mt::TBOOL32 strip;
    (void)mtDscGetData("emMt_Cfg_TForceRtpExStrip", &strip);
    SetBEnableRtpExStrip(strip.value());
  } else {
    ResetCodecCallParam(false, true);
    MT_LOG_INFO(kMdlMtConf,
                "[CMtCall::PostCodeMsgBaseOnCall]bConnected, PeerVendor=%u, reset audpre, reset rps, and set rtpexstrip",
                m_dwPeerVendorId);
  }
  EnableFec(false, true);

  mt::TMTFecInfo fec;
  (void)mtDscGetData("emMt_Cfg_FEC", &fec);
  if (!fec.is_enable()) {
    EnableFec(true, false);
  } else if (m_emPeerEndpointType == mt::emEndpointTypeMT) {
    const bool tls = m_emSipConnectType == mt::emSipTlsConnect || m_emSipConnectType == mt::emSipGMTlsConnect;
    EnableFec(true, !tls);
  }
}

void CMtCall::ResetCodecCallParam(bool fecOff, bool strip) {
  OnCodecSetPrsParam(mt::TU8());
  SendPrsParam(mt::TPrsParam());
  SetBEnableRtpExStrip(strip);
  if (fecOff) EnableFec(true, false);
}

void CMtCall::OnCodecSetPrsParam(const mt::TU8& level) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCodecSetPrsParam] tLevel = %u", level.value());
  mtcall_media::PostMediaCmd(ev::Ev_MT_CodecSetAudPrecedence_Cmd, level);
}

void CMtCall::SendPrsParam(const mt::TPrsParam& prs) { mtcall_media::PostMediaCmd(ev::Ev_MT_CodecSetPrsParam_Cmd, prs); }

void CMtCall::SetBEnableRtpExStrip(bool strip) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::SetBEnableRtpExStrip] bEnableRtpExStrip = %d", strip ? 1 : 0);
  mt::TBOOL32 body;
  body.set_value(strip);
  mtcall_media::PostMediaCmd(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, body);
}

void CMtCall::EnableFec(bool first, bool second) {
  mt::TBOOL32 a;
  a.set_value(first);
  mt::TBOOL32 b;
  b.set_value(second);
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_Codec_EnableFec);
  cmd.AddBody(a);
  cmd.AddBody(b);
  (void)PostMsgToDispatch(cmd, emRouteNotify, 0);
}
