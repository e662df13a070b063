// The media-side settings of an audio stream of video on demand: the audio
// precedence, the packet resend, the RTP header extension stripping and
// FEC, set when the video-on-demand module starts receiving the stream and
// cleared when it stops. Unlike a call's settings they depend on no peer.
// The commands are new messages for whatever media component subscribes
// them (forward mode, empty session id).

#include <initializer_list>

#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace {

void CallVodPost(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg cmd = MtMakeMsg(name, bodies);
  (void)CMtServiceAbstractHandler::PostTo(cmd, emRouteNotify);  // a failure is logged
}

}  // namespace

void CMtCall::PostCodeMsgBaseOnVodRecvConnect(uint32_t connected) {
  if (connected == 0) {
    // Cleared: the receiver sees each record's defaults.
    const mt::TU8 noLevel;
    CallVodPost(ev::Ev_MT_CodecSetAudPrecedence_Cmd, {&noLevel});
    const mt::TPrsParam noPrs;
    CallVodPost(ev::Ev_MT_CodecSetPrsParam_Cmd, {&noPrs});
    const mt::TBOOL32 noStrip = ConfBool(false);
    CallVodPost(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, {&noStrip});
    return;
  }

  mt::TU8 level;
  GetAudioPrecedenceLevel(level);
  CallVodPost(ev::Ev_MT_CodecSetAudPrecedence_Cmd, {&level});

  mt::TPrsParam prs;
  if (mtDscGetData("emMt_Cfg_LostPktResend", &prs) != 0) prs.Clear();  // unreadable: the defaults
  CallVodPost(ev::Ev_MT_CodecSetPrsParam_Cmd, {&prs});

  mt::TBOOL32 force;
  if (mtDscGetData("emMt_Cfg_TForceRtpExStrip", &force) != 0) force.Clear();  // unreadable: not forced
  const mt::TBOOL32 strip = ConfBool(force.value());
  CallVodPost(ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, {&strip});
  if (force.value()) MT_LOG_INFO(kMdlMtService, "[CMtCall::PostCodeMsgBaseOnVodRecvConnect] force rtpexstrip");

  MT_LOG_INFO(kMdlMtService,
              "[CMtCall::PostCodeMsgBaseOnVodRecvConnect]bConnected, quor, tLevel.value->%d, set Prs, and reset "
              "rtpexstrip",
              static_cast<int>(level.value()));

  const mt::TBOOL32 fecFirst = ConfBool(false);
  const mt::TBOOL32 fecSecond = ConfBool(true);
  CallVodPost(ev::Ev_MT_Codec_EnableFec, {&fecFirst, &fecSecond});
}
