#pragma once
// Records and checks of the video channel and stream-play tests: video
// parameters as the protocol side negotiates them, the encoder parameters
// the media side gets, and a call (or no call) with the video sides
// subscribed.
//
//   chanvidtest::VidFixture f;                         // a SIP call, the sides subscribed
//   f.Connect(mt::emChanSendVideo, 0, 7, chantest::ChanAddr(), VideoParam({H264(106)}));
//   f.Media().Prepone(ev::Ev_MT_CodecSetVidEncParam_Cmd).WithBody(2, enc);
//   chanvidtest::VidFixture idle(chanvidtest::kNoCall);  // no call: stream playing

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "service_test_util.h"
#include "structcommon.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace chanvidtest {

using chanbasetest::B;
using chanbasetest::Bool;
using chanbasetest::S32;
using chanbasetest::Step;
using chanbasetest::U32;

// One negotiated video parameter.
inline mt::TVidChanParam Vid(uint32_t format, uint32_t payload, uint32_t res = mt::emMtHD1080p1920x1080,
                             uint32_t frameRate = 30) {
  mt::TVidChanParam p;
  p.set_video_format(static_cast<mt::EmVidFormat>(format));
  p.set_payload(payload);
  p.set_video_resolution(static_cast<mt::EmMtResolution>(res));
  p.set_frame_rate(frameRate);
  p.set_chan_max_bitrate(1024);
  p.set_h264_profile(mt::emBaseline);
  return p;
}
inline mt::TVidChanParam H264(uint32_t payload) { return Vid(mt::emVH264, payload); }
inline mt::TVidChanParam H263(uint32_t payload) { return Vid(mt::emVH263, payload, mt::emMtCIF, 1); }
inline mt::TVidChanParam WithKey(mt::TVidChanParam p, const std::string& key) {
  p.mutable_encry_key()->set_key(key);
  return p;
}

// The video part of a channel notice: the list and the SRTP setting.
inline mt::TMtAVChanParam VideoParam(std::initializer_list<mt::TVidChanParam> list,
                                     const mt::TSrtpParamSetting& srtp = {}) {
  mt::TMtAVChanParam av;
  auto* vid = av.mutable_vid_chan_param();
  for (const auto& p : list) *vid->add_vid_param() = p;
  if (srtp.ByteSizeLong() != 0) *vid->mutable_srtp_param() = srtp;
  return av;
}

// The encoder parameters of `p` with an empty configuration (no caps beyond
// the 720p and 1080p ones, which are 0).
inline mt::TVidEncParam EncOf(const mt::TVidChanParam& p, uint32_t frameRate, uint32_t width, uint32_t height) {
  mt::TVidEncParam e;
  e.set_vid_format(p.video_format());
  e.set_h264_profile(p.h264_profile());
  e.set_bitrate(p.chan_max_bitrate());
  e.set_width(width);
  e.set_height(height);
  e.set_frame_rate(frameRate);
  e.set_max_key_frame_interval(0);
  e.set_max_quant(0);
  e.set_min_quant(0);
  return e;
}

// Ev_MT_BLL_Conf_PlayStream_Cmd as the access application forwards it.
inline CMtMsg PlayCmd(bool open, const mt::TNetAddr& pcRtcp, uint32_t comp, const std::vector<std::string>& route,
                      const mt::TMtcBaseInfo& info) {
  CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, Bool(open), pcRtcp, U32(comp), U32(0), info);
  msg.SetReqPath(route);
  return msg;
}

// What emHD_Rt_MtStreamStatus holds.
inline uint32_t StreamStatus() { return svctest::ReadKey<mt::TU32>("emHD_Rt_MtStreamStatus").value(); }

// An address as given, without the checks of a text form.
inline mt::TNetAddr RawAddr(uint32_t ip, uint32_t port) {
  mt::TNetAddr a;
  a.set_ip(ip);
  a.set_port(port);
  return a;
}

// The names the media side, the desktop side and the protocol side get from
// the video channels and the stream play.
inline void SubscribeVideoSides(chantest::ChanFixture& f) {
  f.Media().Subscribe({ev::Ev_MT_CodecSetChanSndAddr_Cmd, ev::Ev_MT_CodecSetChanRcvAddr_Cmd,
                       ev::Ev_MT_CodecIsNatTraversal_Cmd, ev::Ev_MT_Codec_EnableFec, ev::Ev_MT_CodecSetSrtpCrypto_Cmd,
                       ev::Ev_MT_CodecChanStop_Cmd, ev::Ev_MT_CodecSetEncryptKey_Cmd, ev::Ev_MT_CodecSetRtcpStatus_Cmd,
                       ev::Ev_MT_CodecSetDynamicPayload_Cmd, ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd,
                       ev::Ev_MT_CodecChanStart_Cmd, ev::Ev_MT_CodecSetVidDecLostPackStrategy_Cmd,
                       ev::Ev_MT_CodecSetMaxDelay_Cmd, ev::Ev_MT_CodecSetVidEncParam_Cmd, ev::Ev_MT_CodecFastUpdate_Cmd,
                       ev::Ev_MT_CodecSetPrsParam_Cmd});
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_EncVidChanParam_Ntf, ev::Ev_MT_BLL_Conf_StartVidEnc_Ntf,
                    ev::Ev_MT_BLL_Conf_StopVidEnc_Ntf, ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf,
                    ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf, ev::Ev_MT_BLL_Conf_StartEnc_Ntf, ev::Ev_MT_BLL_Conf_StopEnc_Ntf,
                    ev::Ev_MT_BLL_Conf_FastUpdate_Ntf, ev::Ev_MT_BLL_CodecStartMultiStream_Ntf,
                    ev::Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf, ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf,
                    ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf, ev::Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf,
                    ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_NotifyPeerBandWidth_Cmd, ev::Ev_Mtpa_IFrame_Request_Cmd, ev::Ev_Mtpa_CloseStream_Cmd,
                    ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd, ev::Ev_Mtpa_VideoAlias_Rsp});
}

struct NoCall {};
inline constexpr NoCall kNoCall{};

// A call (SIP unless told) with the video sides subscribed and every inbox
// empty; or, with kNoCall, the service without a call.
class VidFixture : public chantest::ChanFixture {
 public:
  explicit VidFixture(uint32_t protocol = mt::emsip, uint32_t vendor = 2, bool peerAfter5p0 = true) {
    SubscribeVideoSides(*this);
    InCall(protocol, vendor, peerAfter5p0);
  }
  explicit VidFixture(NoCall) {
    SubscribeVideoSides(*this);
    ClearAll();
  }
};

}  // namespace chanvidtest
