// Module 6: the local loop-back test (the codec's main encoders pointed at
// its main decoders over the loopback address).
//
// The ports are the media ports the port pool reserves for the main audio
// and video channels; the codec commands go to whoever subscribes them
// (the codec), which answers nothing.

#include <arpa/inet.h>

#include <initializer_list>

#include "modules/mtservicediagnosehandler.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcclient.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// Codec components (EmCodecComponent) and the index within one (em1st).
enum : int32_t { kDiagLoopVidEnc = 0, kDiagLoopVidDec = 1, kDiagLoopAudEnc = 2, kDiagLoopAudDec = 3 };
constexpr int32_t kDiagLoopIndex = 0;
constexpr uint32_t kDiagLoopAacRate = 96;

// The RTP and RTCP addresses of a pool entry on the loopback address: the
// pair's first port and the next one (0 and 1 when the pool refuses).
struct TDiagLoopPair {
  mt::TNetAddr rtp;
  mt::TNetAddr rtcp;
};

TDiagLoopPair DiagLoopPair(const char* key) {
  mt::port::TPort ports;
  if (!RPC_GetPort(key, &ports, 1)) ports.Clear();
  TDiagLoopPair pair;
  pair.rtp.set_ip(htonl(INADDR_LOOPBACK));
  pair.rtp.set_port(ports.udp_start());
  pair.rtcp.set_ip(htonl(INADDR_LOOPBACK));
  pair.rtcp.set_port(ports.udp_start() + 1);
  return pair;
}

mt::TS32 DiagLoopS32(int32_t value) {
  mt::TS32 s;
  s.set_value(value);
  return s;
}

// The one builder of codec commands: component, index, then the further
// bodies, posted in forward mode.
void DiagLoopPost(const char* name, int32_t component, int32_t index,
                  std::initializer_list<const google::protobuf::Message*> bodies = {}) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(DiagLoopS32(component));
  msg.AddBody(DiagLoopS32(index));
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  NotifySubscribers(msg);
}

mt::TDynamicPayload DiagLoopPayload(uint32_t payload) {
  mt::TDynamicPayload entry;
  entry.set_mtkeyrmtactivept(payload & 0xFF);
  entry.set_mtkeyrealpt(payload & 0xFF);
  return entry;
}

}  // namespace

uint32_t CMtServiceDiagnoseHandler::LoopBackTestCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TBOOL32* start = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (start == nullptr) return 1;
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // unreadable: no call
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::LoopBackTestCmd]bCurLoop=%d, callstate=%d, bStart=%d",
              m_bCurLoop, static_cast<int>(call.call_state()), start->value() ? 1 : 0);
  const bool noCall = call.call_state() == mt::emCallIdle;
  bool result = false;
  if (!start->value()) {
    m_bCurLoop = 0;
    StopLoopBack();
  } else if (m_bCurLoop != 0) {
    result = noCall;  // runs already: nothing more for the codec
  } else if (noCall) {
    result = true;
    m_bCurLoop = 1;
    StartLoopBack();
  }
  mt::TBOOL32 answer;
  answer.set_value(result);
  NotifySubscribers(ev::Ev_MT_BLL_LocalLoop_Ntf, {&answer});
  return 1;
}

void CMtServiceDiagnoseHandler::StartLoopBack() {
  const TDiagLoopPair audRcv = DiagLoopPair("PORTS_RecvAud0");
  const TDiagLoopPair vidRcv = DiagLoopPair("PORTS_RecvVid0");
  const TDiagLoopPair audSnd = DiagLoopPair("PORTS_SendAud0");
  const TDiagLoopPair vidSnd = DiagLoopPair("PORTS_SendVid0");
  mt::TMTAudioPriorCfg prior;
  (void)mtDscGetData("emMt_Cfg_AudioPrior", &prior);  // unreadable: the empty record

  mt::TAudEncDecParam aud;
  aud.set_aud_format(prior.audio_format());
  aud.set_aac_channel_num(prior.aac_channel_num());
  aud.set_aac_sample_rate(prior.aac_samp_freq());
  aud.set_aac_rate(kDiagLoopAacRate);

  // The audio decoder listens, the encoder sends to it.
  PostCodecChanAddr(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, kDiagLoopAudDec, kDiagLoopIndex, audRcv.rtp, audRcv.rtcp,
                    audSnd.rtp, audSnd.rtcp);
  DiagLoopPost(ev::Ev_MT_CodecSetAudDecParam_Cmd, kDiagLoopAudDec, kDiagLoopIndex, {&aud});
  PostCodecChanStart(kDiagLoopAudDec, kDiagLoopIndex);
  PostCodecChanAddr(ev::Ev_MT_CodecSetChanSndAddr_Cmd, kDiagLoopAudEnc, kDiagLoopIndex, audSnd.rtp, audSnd.rtcp,
                    audRcv.rtp, audRcv.rtcp);
  mt::TRpDynamicPayload audPayload;
  *audPayload.add_payload_list() = DiagLoopPayload(MtAudFormatToPayload(prior.audio_format()));
  DiagLoopPost(ev::Ev_MT_CodecSetDynamicPayload_Cmd, kDiagLoopAudEnc, kDiagLoopIndex, {&audPayload});
  DiagLoopPost(ev::Ev_MT_CodecSetAudEncParam_Cmd, kDiagLoopAudEnc, kDiagLoopIndex, {&aud});
  PostCodecChanStart(kDiagLoopAudEnc, kDiagLoopIndex);

  // The same for video, without decoder parameters.
  PostCodecChanAddr(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, kDiagLoopVidDec, kDiagLoopIndex, vidRcv.rtp, vidRcv.rtcp,
                    vidSnd.rtp, vidSnd.rtcp);
  PostCodecChanStart(kDiagLoopVidDec, kDiagLoopIndex);
  PostCodecChanAddr(ev::Ev_MT_CodecSetChanSndAddr_Cmd, kDiagLoopVidEnc, kDiagLoopIndex, vidSnd.rtp, vidSnd.rtcp,
                    vidRcv.rtp, vidRcv.rtcp);
  const mt::TDynamicPayload vidPayload = DiagLoopPayload(MtVidFormatToPayload(mt::emVH264));
  DiagLoopPost(ev::Ev_MT_CodecSetDynamicPayload_Cmd, kDiagLoopVidEnc, kDiagLoopIndex, {&vidPayload});
  mt::TVidEncParam enc;
  GetLoopBackVidEncParam(enc);
  DiagLoopPost(ev::Ev_MT_CodecSetVidEncParam_Cmd, kDiagLoopVidEnc, kDiagLoopIndex, {&enc});
  PostCodecChanStart(kDiagLoopVidEnc, kDiagLoopIndex);
}

void CMtServiceDiagnoseHandler::StopLoopBack() {
  for (const int32_t component : {kDiagLoopAudEnc, kDiagLoopAudDec, kDiagLoopVidEnc, kDiagLoopVidDec}) {
    DiagLoopPost(ev::Ev_MT_CodecChanStop_Cmd, component, kDiagLoopIndex);
  }
}

void CMtServiceDiagnoseHandler::PostCodecChanAddr(const char* name, int32_t component, int32_t index,
                                                  const mt::TNetAddr& a1, const mt::TNetAddr& a2,
                                                  const mt::TNetAddr& a3, const mt::TNetAddr& a4) {
  DiagLoopPost(name, component, index, {&a1, &a2, &a3, &a4});
}

void CMtServiceDiagnoseHandler::PostCodecChanStart(int32_t component, int32_t index) {
  DiagLoopPost(ev::Ev_MT_CodecChanStart_Cmd, component, index);
}

void CMtServiceDiagnoseHandler::GetLoopBackVidEncParam(mt::TVidEncParam& param) {
  param.Clear();
  param.set_vid_format(mt::emVH264);
  param.set_frame_rate(15);
  param.set_bitrate(1024);
  param.set_h264_profile(8);
  param.set_width(1280);
  param.set_height(720);
  mt::TMTAllVideoEncoderParamCfg cfg;
  (void)mtDscGetData("emMt_Cfg_PriVidEncParam", &cfg);  // unreadable: no encoder entry
  if (cfg.param_array_size() > 0) {
    const mt::TMTVideoEncoderParamCfg& first = cfg.param_array(0);
    param.set_max_key_frame_interval(first.h264_keyframe_interval());
    param.set_max_quant(first.h264_qual_max_value());
    param.set_min_quant(first.h264_qual_min_value());
  }
}
