// The diagnose module's local loop-back test at the bus, with the real
// service, a fake desktop side, a fake codec and the real port pool behind
// the media RPC: the start's thirteen codec commands in order with every
// body (the audio and video pairs of the pool on the loopback address, the
// audio parameters from the audio preference, the payloads, the video
// encoder parameters with and without the stored encoder settings), the
// stop's four, and the answers by call and loop state; every one a new
// message in forward mode (no request path, routed by subscription).

#include <initializer_list>
#include <vector>

#include "diag_env.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice_commands.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace diag_loop_test {
namespace {

using google::protobuf::Message;
using mtpbtest::Bool;
using mtpbtest::S32;
using svctest::WriteKey;

const uint32_t kServiceIid = MtAppInsId(kMtServiceApp);
// The service's key: the session a routed message carries to a subscriber
// (the bus puts the sender's key there).
const std::string kServiceKey = std::to_string(kServiceIid) + "*0";
// 127.0.0.1 in network order.
constexpr uint32_t kLoopbackIp = 127u | 1u << 24;

// Codec components.
enum : int32_t { kVidEnc = 0, kVidDec = 1, kAudEnc = 2, kAudDec = 3 };

const char* const kCodecNames[] = {
    ev::Ev_MT_CodecSetChanRcvAddr_Cmd,  ev::Ev_MT_CodecSetChanSndAddr_Cmd, ev::Ev_MT_CodecSetAudDecParam_Cmd,
    ev::Ev_MT_CodecSetAudEncParam_Cmd,  ev::Ev_MT_CodecSetDynamicPayload_Cmd, ev::Ev_MT_CodecSetVidEncParam_Cmd,
    ev::Ev_MT_CodecChanStart_Cmd,       ev::Ev_MT_CodecChanStop_Cmd,
};

mt::TNetAddr Loopback(uint32_t port) {
  mt::TNetAddr addr;
  addr.set_ip(kLoopbackIp);
  addr.set_port(port);
  return addr;
}

mt::TDynamicPayload Payload(uint32_t pt) {
  mt::TDynamicPayload p;
  p.set_mtkeyrmtactivept(pt);
  p.set_mtkeyrealpt(pt);
  return p;
}

// The audio parameters of the decoder and the encoder: the audio
// preference's format, channels and sample rate, and the rate 96.
mt::TAudEncDecParam AudParam(mt::EmAudFormat format, mt::EmAacChnlNum channels, mt::EmAacSampFreq rate) {
  mt::TAudEncDecParam aud;
  aud.set_aud_format(format);
  aud.set_aac_channel_num(channels);
  aud.set_aac_sample_rate(rate);
  aud.set_aac_rate(96);
  return aud;
}
// Nothing stored for the audio preference: its defaults.
mt::TAudEncDecParam DefaultAudParam() { return AudParam(mt::emAG711a, mt::emCnNumCust, mt::emASF96000); }

void StoreCall(mt::EmMtCallState state) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  WriteKey("emMt_Rt_CallInfo", call);
}

// The service with the desktop side and the codec (also subscribed to the
// loop's commands), the port pool in the test process unless told
// otherwise; no call.
class LoopEnv : public diagtest::DiagEnv {
 public:
  explicit LoopEnv(bool pool = true)
      : DiagEnv({.rpc = pool ? std::make_optional<chantest::MediaRpcOptions>() : std::nullopt}) {
    ui.Subscribe({ev::Ev_MT_BLL_LocalLoop_Ntf});
    for (const char* name : kCodecNames) codec.Subscribe({name});
    StoreCall(mt::emCallIdle);
    Bus().RunUntilIdle();
  }

  void Request(bool start) { ui.Send(ev::Ev_MT_BLL_LocalLoop_Cmd, Bool(start)); }
  void ExpectAnswer(bool result) {
    SCOPED_TRACE(testing::Message() << "answer " << result);
    ui.Expect(ev::Ev_MT_BLL_LocalLoop_Ntf)
        .From(kServiceIid)
        .WithSession(kServiceKey)
        .WithPath({})
        .WithBodyCount(1)
        .With(Bool(result));
  }
  // The next codec command: name, component, index 0, then the bodies.
  void ExpectCodec(const char* name, int32_t component, std::initializer_list<const Message*> bodies = {}) {
    SCOPED_TRACE(testing::Message() << name << " component " << component);
    auto got = codec.Expect(name).From(kServiceIid).WithSession(kServiceKey).WithPath({});
    got.WithBodyCount(static_cast<uint32_t>(2 + bodies.size())).With(S32(component)).With(S32(0));
    for (const Message* body : bodies) got.With(*body);
  }
  void ExpectStops() {
    for (const int32_t component : {kAudEnc, kAudDec, kVidEnc, kVidDec}) {
      ExpectCodec(ev::Ev_MT_CodecChanStop_Cmd, component);
    }
  }
};

// The pairs the pool hands out (a fixed slice per key), or 0 without a pool.
struct Ports {
  uint32_t audRcv, vidRcv, audSnd, vidSnd;
};

Ports PoolPorts() {
  return {chantest::MediaRpc::Ports("PORTS_RecvAud0").udp_start(), chantest::MediaRpc::Ports("PORTS_RecvVid0").udp_start(),
          chantest::MediaRpc::Ports("PORTS_SendAud0").udp_start(), chantest::MediaRpc::Ports("PORTS_SendVid0").udp_start()};
}

// The thirteen start commands in order, for those ports, audio parameters,
// audio payload and video encoder parameters.
void ExpectStart(LoopEnv& env, const Ports& p, const mt::TAudEncDecParam& aud, uint32_t audPt,
                 const mt::TVidEncParam& enc) {
  const mt::TNetAddr aRcv = Loopback(p.audRcv), aRcvC = Loopback(p.audRcv + 1);
  const mt::TNetAddr aSnd = Loopback(p.audSnd), aSndC = Loopback(p.audSnd + 1);
  const mt::TNetAddr vRcv = Loopback(p.vidRcv), vRcvC = Loopback(p.vidRcv + 1);
  const mt::TNetAddr vSnd = Loopback(p.vidSnd), vSndC = Loopback(p.vidSnd + 1);
  mt::TRpDynamicPayload audPayload;
  *audPayload.add_payload_list() = Payload(audPt);
  const mt::TDynamicPayload vidPayload = Payload(106);
  env.ExpectCodec(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, kAudDec, {&aRcv, &aRcvC, &aSnd, &aSndC});
  env.ExpectCodec(ev::Ev_MT_CodecSetAudDecParam_Cmd, kAudDec, {&aud});
  env.ExpectCodec(ev::Ev_MT_CodecChanStart_Cmd, kAudDec);
  env.ExpectCodec(ev::Ev_MT_CodecSetChanSndAddr_Cmd, kAudEnc, {&aSnd, &aSndC, &aRcv, &aRcvC});
  env.ExpectCodec(ev::Ev_MT_CodecSetDynamicPayload_Cmd, kAudEnc, {&audPayload});
  env.ExpectCodec(ev::Ev_MT_CodecSetAudEncParam_Cmd, kAudEnc, {&aud});
  env.ExpectCodec(ev::Ev_MT_CodecChanStart_Cmd, kAudEnc);
  env.ExpectCodec(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, kVidDec, {&vRcv, &vRcvC, &vSnd, &vSndC});
  env.ExpectCodec(ev::Ev_MT_CodecChanStart_Cmd, kVidDec);
  env.ExpectCodec(ev::Ev_MT_CodecSetChanSndAddr_Cmd, kVidEnc, {&vSnd, &vSndC, &vRcv, &vRcvC});
  env.ExpectCodec(ev::Ev_MT_CodecSetDynamicPayload_Cmd, kVidEnc, {&vidPayload});
  env.ExpectCodec(ev::Ev_MT_CodecSetVidEncParam_Cmd, kVidEnc, {&enc});
  env.ExpectCodec(ev::Ev_MT_CodecChanStart_Cmd, kVidEnc);
}

mt::TVidEncParam FixedEnc() {
  mt::TVidEncParam enc;
  enc.set_vid_format(mt::emVH264);
  enc.set_frame_rate(15);
  enc.set_bitrate(1024);
  enc.set_h264_profile(8);
  enc.set_width(1280);
  enc.set_height(720);
  return enc;
}

// ---------------------------------------------------------------- the start and the stop

// Each start sends the thirteen commands, then answers true; the stop
// sends four and answers false. The audio parameters and payload follow
// the audio preference; the encoder's key-frame interval and quantizers
// come from the first stored encoder setting when there is one.
TEST(DiagLoop, StartSendsTheCodecCommandsInOrderAndStopStopsThem) {
  struct Row {
    const char* what;
    mt::EmAudFormat format;
    mt::EmAacChnlNum channels;
    mt::EmAacSampFreq rate;
    uint32_t payload;  // the format's RTP payload type
    int encSettings;   // stored encoder settings (-1: none stored)
  };
  const Row rows[] = {
      {"G.722, no encoder setting", mt::emAG722, mt::emCnNum1, mt::emASF48000, 9, -1},
      {"G.711 mu-law, an empty encoder setting", mt::emAG711u, mt::emCnNum2, mt::emASF32000, 0, 0},
      {"G.728, two encoder settings", mt::emAG728, mt::emCnNum1, mt::emASF44100, 15, 2},
      {"G.729, one encoder setting", mt::emAG729, mt::emCnNum2, mt::emASF48000, 18, 1},
  };
  LoopEnv env;
  const Ports ports = PoolPorts();
  EXPECT_NE(ports.audRcv, 0u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    mt::TMTAudioPriorCfg prior;
    prior.set_audio_format(r.format);
    prior.set_aac_channel_num(r.channels);
    prior.set_aac_samp_freq(r.rate);
    WriteKey("emMt_Cfg_AudioPrior", prior);
    mt::TVidEncParam enc = FixedEnc();
    if (r.encSettings >= 0) {
      mt::TMTAllVideoEncoderParamCfg all;
      for (int i = 0; i < r.encSettings; ++i) {
        mt::TMTVideoEncoderParamCfg* cfg = all.add_param_array();
        cfg->set_h264_keyframe_interval(3000 + i);
        cfg->set_h264_qual_max_value(45 + i);
        cfg->set_h264_qual_min_value(25 + i);
        cfg->set_keyframe_interval(9999);
        cfg->set_qual_max_value(99);
      }
      mtservicetest::WriteRecord("emMt_Cfg_PriVidEncParam", all);  // also an empty one
      if (r.encSettings > 0) {
        enc.set_max_key_frame_interval(3000);
        enc.set_max_quant(45);
        enc.set_min_quant(25);
      }
    }
    env.Request(true);
    ExpectStart(env, ports, AudParam(r.format, r.channels, r.rate), r.payload, enc);
    env.ExpectAnswer(true);
    env.ExpectQuiet();
    EXPECT_EQ(LoopEnv::Module()->m_bCurLoop, 1u);

    env.Request(false);
    env.ExpectStops();
    env.ExpectAnswer(false);
    env.ExpectQuiet();
    EXPECT_EQ(LoopEnv::Module()->m_bCurLoop, 0u);
  }
}

// Without a port pool every pair is 0 and 1; the commands go out anyway.
// Nothing stored for the audio preference: its defaults.
TEST(DiagLoop, WithoutThePoolThePortsAreZeroAndOne) {
  LoopEnv env(false);
  env.Request(true);
  ExpectStart(env, Ports{0, 0, 0, 0}, DefaultAudParam(), 8, FixedEnc());
  env.ExpectAnswer(true);
  env.ExpectQuiet();
}

// The answer and what reaches the codec, by the loop's and the call's
// state: a start during a call is refused, a second start sends nothing
// (true without a call, false during one), a stop always stops the four
// components, also when no test runs.
TEST(DiagLoop, AnswersByLoopAndCallState) {
  enum Codec { kNothing, kStarts, kStops };
  struct Row {
    const char* what;
    bool running;
    mt::EmMtCallState call;
    bool start;
    bool answer;
    Codec codec;
    bool runningAfter;
  };
  const Row rows[] = {
      {"start, idle", false, mt::emCallIdle, true, true, kStarts, true},
      {"start during a call", false, mt::emCallConnected, true, false, kNothing, false},
      {"start while calling out", false, mt::emCallOuting, true, false, kNothing, false},
      {"second start", true, mt::emCallIdle, true, true, kNothing, true},
      {"second start, a call came meanwhile", true, mt::emCallConnected, true, false, kNothing, true},
      {"stop while idle", false, mt::emCallIdle, false, false, kStops, false},
      {"stop during a call", true, mt::emCallConnected, false, false, kStops, false},
      {"stop during a call, no test", false, mt::emCallIncoming, false, false, kStops, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LoopEnv env;
    if (r.running) {
      env.Request(true);
      env.Bus().RunUntilIdle();
      env.codec.Clear();
      env.ExpectAnswer(true);
    }
    StoreCall(r.call);
    env.Request(r.start);
    if (r.codec == kStarts) {
      ExpectStart(env, PoolPorts(), DefaultAudParam(), 8, FixedEnc());
    } else if (r.codec == kStops) {
      env.ExpectStops();
    }
    env.ExpectAnswer(r.answer);
    env.ExpectQuiet();
    EXPECT_EQ(LoopEnv::Module()->m_bCurLoop, r.runningAfter ? 1u : 0u);
  }
}

// A command without its TBOOL32 is passed over: no answer, nothing for the
// codec, the handler still returns 1 (the trace's "Leaving" line, one for
// each command).
TEST(DiagLoop, ACommandWithoutItsFlagDoesNothing) {
  LoopEnv env;
  (void)mtservicemsgtrace(1);
  env.Bus().RunUntilIdle();
  const size_t mark = env.LogMark();
  env.ui.Send(ev::Ev_MT_BLL_LocalLoop_Cmd);
  env.ui.Send(ev::Ev_MT_BLL_LocalLoop_Cmd, mtpbtest::U32(1));
  env.ui.Send(ev::Ev_MT_BLL_LocalLoop_Cmd, S32(1));
  env.ExpectQuiet();
  const std::string text = env.LogSince(mark);
  const std::string leaving = std::string("********** ") + ev::Ev_MT_BLL_LocalLoop_Cmd + " Leaving **********";
  size_t handled = 0;
  for (size_t at = text.find(leaving); at != std::string::npos; at = text.find(leaving, at + 1)) ++handled;
  EXPECT_EQ(handled, 3u) << text;
  EXPECT_EQ(LoopEnv::Module()->m_bCurLoop, 0u);
}

}  // namespace
}  // namespace diag_loop_test
