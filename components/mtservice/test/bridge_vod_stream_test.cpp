// The VOD component's stream receive commands on the real bus: each becomes
// its codec commands for the media side, in order, with the codec's
// component and index first and the addresses as they came; an audio stream
// also sets (and at its stop clears) the media settings of an audio receive
// from the stored settings. Streams the terminal does not receive, and
// commands without the bodies they need, post nothing.

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtservicevodhandler.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::S32;
using mtpbtest::U32;
using mtpbtest::U8;
using svctest::Msg;
using svctest::WriteKey;

using VodStreamBodies = std::vector<std::shared_ptr<const google::protobuf::Message>>;

// One codec command as the media side gets it.
struct VodStreamPost {
  // The message id, one of the ev:: constants; it also labels the failure trace in ExpectPosts.
  const char* name;
  // Expected bodies in posting order. The const pointers are shared, so joining and copying lists
  // of posts does not copy the records themselves.
  VodStreamBodies bodies;
};

// Copies the record to the heap and hands it out as the common message base. The object keeps its
// concrete type T, so records of different types fit in one list, and a temporary may be passed
// in.
template <class T>
std::shared_ptr<const google::protobuf::Message> VodStreamBody(const T& record) {
  return std::make_shared<T>(record);
}

// A codec command: the codec's component and index, then the bodies.
VodStreamPost VodStreamCodec(const char* name, uint32_t component, uint32_t index, VodStreamBodies more = {}) {
  // Both codec numbers are expected as signed records, although the parameters are unsigned. They
  // take bodies 0 and 1, so whatever is in more starts at body 2.
  VodStreamBodies bodies = {VodStreamBody(S32(static_cast<int32_t>(component))),
                            VodStreamBody(S32(static_cast<int32_t>(index)))};
  bodies.insert(bodies.end(), more.begin(), more.end());
  return {name, bodies};
}

// The codec names that the expected posts in these tests use. The constructor subscribes the codec
// fake to each of them, so a command added to an expected post belongs here as well.
const char* const kVodStreamCodecNames[] = {
    ev::Ev_MT_CodecSetAudPrecedence_Cmd,    ev::Ev_MT_CodecSetPrsParam_Cmd,
    ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, ev::Ev_MT_Codec_EnableFec,
    ev::Ev_MT_CodecSetAudDecParam_Cmd,      ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd,
    ev::Ev_MT_CodecSetChanRcvAddr_Cmd,      ev::Ev_MT_CodecIsNatTraversal_Cmd,
    ev::Ev_MT_CodecVodStreamStart_Cmd,      ev::Ev_MT_CodecVodSwitchStream_Cmd,
    ev::Ev_MT_CodecVodStreamStop_Cmd,
};

// An IPv4 address with only these three fields filled. ip goes in as the raw number, with no byte
// order conversion.
mt::TNetAddr VodStreamAddr(uint32_t ip, uint32_t port) {
  mt::TNetAddr a;
  a.set_ip_type(mt::emIpV4);
  a.set_ip(ip);
  a.set_port(port);
  return a;
}

// The four receive addresses of a start (RTP, RTCP and their back
// addresses); one of them IPv6, which passes on unchanged as well.
mt::TNetAddr VodStreamA2() { return VodStreamAddr(0x0A01A8C0, 20000); }
// The digit in VodStreamA2 to VodStreamA5 is the body index the address has in a start command:
// body 0 is the id, body 1 the stream, bodies 2 to 5 the addresses. The ports run from 20000 to
// 20003, so two swapped addresses would not compare equal.
mt::TNetAddr VodStreamA3() { return VodStreamAddr(0x0A01A8C0, 20001); }
// Carries a scope id besides the address text, so a copy that took over only the IPv4 fields or
// dropped the scope would show as a difference.
mt::TNetAddr VodStreamA4() {
  mt::TNetAddr a;
  a.set_ip_type(mt::emIpV6);
  a.set_ip_v6("fd00::5");
  a.set_port(20002);
  a.set_scopid(3);
  return a;
}
// An IP of zero with a real port: it is expected to reach the codec like the others, not to be
// filtered out as empty.
mt::TNetAddr VodStreamA5() { return VodStreamAddr(0, 20003); }

// Builds the stream record for all cases. Stream id 21 is the number the expected log lines print,
// and the bandwidth of 640 equals the g7221_rate expected in the decoder parameters. The AAC
// channel and rate are filled for every stream, G.711 and video too, so a decoder record expected
// without them shows that they were left out on purpose.
mt::TStreamInfo VodStreamInfo(mt::EmMtChanType type, mt::EmCodecComponentIndex index, uint32_t mediaType) {
  mt::TStreamInfo s;
  s.set_stream_id(21);
  s.set_stream_type(type);
  s.set_bit_stream_index(index);
  s.set_band_width(640);
  s.set_media_type(mediaType);
  s.set_aac_channel_num(mt::emCnNum2);
  s.set_aac_sample_rate(mt::emASF48000);
  s.set_video_width(1280);  // not read
  return s;
}

// The stored settings an audio receive takes.
struct VodStreamSettings {
  // The defaults stand for everything off; a case that names no settings stores exactly these,
  // which replaces what the case before it stored.
  bool precedence = false;
  mt::TPrsParam prs;
  bool strip = false;
};

// Writes all three keys each time, so no setting survives from an earlier case. It has to run
// before the command is sent, because the audio start is expected to post the stored values.
void VodStreamStore(const VodStreamSettings& s) {
  WriteKey("emMt_Cfg_AudioPrecedence", Bool(s.precedence));
  WriteKey("emMt_Cfg_LostPktResend", s.prs);
  WriteKey("emMt_Cfg_TForceRtpExStrip", Bool(s.strip));
}

// What a start of an audio receive posts first: the settings as stored.
std::vector<VodStreamPost> VodStreamAudioOn(const VodStreamSettings& s) {
  // Precedence goes out as a U8 of 1 or 0, while the strip flag stays a Bool. The FEC command has
  // the same two bodies, false then true, whatever the settings are.
  return {
      {ev::Ev_MT_CodecSetAudPrecedence_Cmd, {VodStreamBody(U8(s.precedence ? 1 : 0))}},
      {ev::Ev_MT_CodecSetPrsParam_Cmd, {VodStreamBody(s.prs)}},
      {ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, {VodStreamBody(Bool(s.strip))}},
      {ev::Ev_MT_Codec_EnableFec, {VodStreamBody(Bool(false)), VodStreamBody(Bool(true))}},
  };
}

// What a stop of an audio receive posts first: the settings cleared.
std::vector<VodStreamPost> VodStreamAudioOff() {
  // Three posts against the four of a start: no FEC command is expected here. The values do not
  // depend on the store; the audio stop case has precedence and resend switched on in the store
  // and still expects these empty records.
  return {
      {ev::Ev_MT_CodecSetAudPrecedence_Cmd, {VodStreamBody(mt::TU8())}},
      {ev::Ev_MT_CodecSetPrsParam_Cmd, {VodStreamBody(mt::TPrsParam())}},
      {ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, {VodStreamBody(Bool(false))}},
  };
}

// The common part of a start: payload, addresses, NAT traversal, start.
std::vector<VodStreamPost> VodStreamStartTail(uint32_t component, uint32_t index, uint32_t mediaType, bool playFlag) {
  // A single payload entry with the media type on both sides of the mapping. The number is passed
  // whole: a media type of 0x166 is expected here as 358, although the decoder format is chosen
  // from its low 8 bits only.
  mt::TRpDynamicPayload payloads;
  // The entry belongs to payloads, so p is only good while payloads lives; the record is copied by
  // VodStreamBody further down.
  mt::TDynamicPayload* p = payloads.add_payload_list();
  p->set_mtkeyrmtactivept(mediaType);
  p->set_mtkeyrealpt(mediaType);
  // The order of the list is the order the posts must arrive in, with the start itself last, after
  // payload and addresses are set. NAT traversal gets only the addresses of bodies 2 and 4, each
  // followed by an empty address; those of bodies 3 and 5 go out in the receive address command
  // alone. playFlag ends up as the last body of the start.
  return {
      VodStreamCodec(ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd, component, index, {VodStreamBody(payloads)}),
      VodStreamCodec(ev::Ev_MT_CodecSetChanRcvAddr_Cmd, component, index,
                     {VodStreamBody(VodStreamA2()), VodStreamBody(VodStreamA3()), VodStreamBody(VodStreamA4()),
                      VodStreamBody(VodStreamA5())}),
      VodStreamCodec(ev::Ev_MT_CodecIsNatTraversal_Cmd, component, index,
                     {VodStreamBody(Bool(true)), VodStreamBody(VodStreamA2()), VodStreamBody(mt::TNetAddr()),
                      VodStreamBody(VodStreamA4()), VodStreamBody(mt::TNetAddr())}),
      VodStreamCodec(ev::Ev_MT_CodecVodStreamStart_Cmd, component, index, {VodStreamBody(Bool(playFlag))}),
  };
}

// Takes a by value and returns it extended, so neither argument of the caller changes. Audio
// starts nest two calls: settings, then decoder parameters, then the common tail.
std::vector<VodStreamPost> VodStreamJoin(std::vector<VodStreamPost> a, const std::vector<VodStreamPost>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With aac false the channel and rate fields stay unset instead of being zeroed. With aac true
// they hold the same values that VodStreamInfo puts into the stream.
mt::TAudEncDecParam VodStreamDec(mt::EmAudFormat format, uint32_t rate, bool aac) {
  mt::TAudEncDecParam d;
  d.set_aud_format(format);
  d.set_g7221_rate(rate);
  if (aac) {
    d.set_aac_channel_num(mt::emCnNum2);
    d.set_aac_sample_rate(mt::emASF48000);
  }
  return d;
}

// The service with the VOD component and the media side as fakes, and a
// desktop session that sets the play and over flags through its commands.
class BridgeVodStreamTest : public testing::Test {
 protected:
  // Runs anew for each TEST_F. The fakes and the subscriptions must exist before any command is
  // sent, and the stored call state starts as idle; the final run lets the bus work through this
  // before the test body begins.
  BridgeVodStreamTest() {
    vod_ = env_.Bus().Fake("vod");
    codec_ = env_.Bus().Fake("codec");
    for (const char* name : kVodStreamCodecNames) codec_.Subscribe({name});
    mt::TMtCallLinkSate idle;
    idle.set_call_state(mt::emCallIdle);
    WriteKey("emMt_Rt_CallInfo", idle);
    env_.Bus().RunUntilIdle();
  }

  // The flags of the last play and over commands of the desktop side.
  void Flags(bool play, bool over) {
    // The flags are set through the real commands, not by writing the members, so the handler's
    // own path is used. They stay in the handler between commands, which is why each case sets
    // both, even when both are false.
    env_.A().Send(Msg(ev::Ev_MT_BLL_VODPlay_Cmd, mtpbtest::Str("rtsp://vod.example/p"), Bool(play)));
    env_.A().Send(Msg(ev::Ev_MT_BLL_VODOver_Cmd, U32(5), Bool(over)));
    env_.Bus().RunUntilIdle();
    // The cast gives null if the module is absent or of another type, and the assertion then
    // leaves Flags before the members are read.
    auto* vod = dynamic_cast<CMtServiceVodHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleVod));
    ASSERT_NE(vod, nullptr);
    EXPECT_EQ(vod->m_bVodPlayFlag, play ? 1u : 0u);
    EXPECT_EQ(vod->m_bVodOverFlag, over ? 1u : 0u);
  }

  // Every post in order, then nothing else.
  void ExpectPosts(const std::vector<VodStreamPost>& posts) {
    // An empty list skips the loop and leaves only the silence checks below, which is how a
    // refused command is tested.
    for (size_t i = 0; i < posts.size(); ++i) {
      const VodStreamPost& p = posts[i];
      SCOPED_TRACE(std::to_string(i) + " " + p.name);
      auto got = codec_.Expect(p.name).From(kServiceIid).WithPath({});
      // The count is checked besides the bodies, so a surplus body is a failure too and not just a
      // wrong one.
      got.WithBodyCount(static_cast<uint32_t>(p.bodies.size()));
      for (const auto& body : p.bodies) got.With(*body);
    }
    // Silence is demanded from all sides: the codec gets no extra command, the VOD peer gets no
    // answer, and neither session A nor B is told anything.
    codec_.ExpectNothingElse();
    vod_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  // Declared before the fakes on purpose or not, the order matters: members are destroyed in
  // reverse, so the environment with its bus outlives both peers.
  BridgeEnv env_;
  FakePeer vod_;
  FakePeer codec_;
};

// One row of the table. Designated initializers must follow the order of declaration, so a new
// field has to go where the rows can name it in turn; all but name and cmd have defaults and may
// be left out.
struct VodStreamCase {
  const char* name;
  const char* cmd;
  mt::TStreamInfo stream = {};
  bool playFlag = false;
  bool overFlag = false;
  VodStreamSettings settings = {};
  std::vector<VodStreamPost> posts = {};     // nothing: a refused command
  std::vector<std::string> lines = {};     // in the log
  std::vector<std::string> notLines = {};  // not in the log
};

// All rows run against one fixture, so the service keeps its state from row to row. Each row
// therefore sets flags and settings again before it sends its command.
TEST_F(BridgeVodStreamTest, EachCommandPostsItsCodecCommandsInOrder) {
  // Several fields are set away from their defaults, so a resend record that was posted empty or
  // only in part would not match.
  mt::TPrsParam prs;
  prs.set_enable(true);
  prs.set_first_time_span(30);
  prs.set_busesmoothsend(true);
  // The two sets are opposite in each setting. With audioSet the log must say that the extension
  // strip is reset, with forced that it is forced.
  const VodStreamSettings audioSet{.precedence = true, .prs = prs, .strip = false};
  const VodStreamSettings forced{.precedence = false, .prs = mt::TPrsParam(), .strip = true};
  const mt::TAudEncDecParam g711a = VodStreamDec(mt::emAG711a, 640, false);
  const mt::TAudEncDecParam aacLc = VodStreamDec(mt::emAMpegAACLC, 640, true);
  // For media type 0x166: the low 8 bits are 0x66, which is 102, so the format is AAC-LC as for a
  // plain 102. The whole number is 358 and not 102, so channels and sample rate are not copied.
  const mt::TAudEncDecParam aacWide = VodStreamDec(mt::emAMpegAACLC, 640, false);
  const char* const start = ev::Ev_MT_VODStreamStartRecieve_Cmd;
  const char* const sw = ev::Ev_MT_VODSwitchStream_Cmd;
  const char* const stop = ev::Ev_MT_VODStreamStopRecieve_Cmd;
  const std::string startLine = "[CMtServiceVodHandler::OnVODStreamStartRecieveCmd]";

  // Log texts are searched as literal substrings, so they must match the service's wording to the
  // letter. Codec indexes print from zero: em2nd appears as codecId:1 and em4th as codecId:3.
  // Start and stop refuse the types they do not receive, while a switch is passed on for any type
  // listed here, even one that maps to emCodecInvalid.
  const VodStreamCase cases[] = {
      {.name = "audio, G.711A: settings, decoder parameters, then the common part",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvAudio, mt::em2nd, 8),
       .playFlag = true,
       .settings = audioSet,
       .posts = VodStreamJoin(VodStreamJoin(VodStreamAudioOn(audioSet),
                                            {VodStreamCodec(ev::Ev_MT_CodecSetAudDecParam_Cmd, mt::emAudMainDecoder,
                                                            mt::em2nd, {VodStreamBody(g711a)})}),
                              VodStreamStartTail(mt::emAudMainDecoder, mt::em2nd, 8, true)),
       .lines = {startLine + "...",
                 startLine + "emStreamType is emChanRecvAudio,emBitStreamIndex is em2nd,vodid:5, StreamId is 21",
                 "[CMtCall::PostCodeMsgBaseOnVodRecvConnect]bConnected, quor, tLevel.value->1, set Prs, and reset "
                 "rtpexstrip",
                 startLine + "etAudDecParam aud_format: emAG711a g7221_rate: 640",
                 startLine + "emStreamType is emChanRecvAudio, Ev_MT_CodecVodStreamStart_Cmd"},
       .notLines = {"force rtpexstrip"}},
      {.name = "audio, AAC-LC with a forced extension strip: channels and rate copied",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvAudio, mt::em1st, 102),
       .settings = forced,
       .posts = VodStreamJoin(VodStreamJoin(VodStreamAudioOn(forced),
                                            {VodStreamCodec(ev::Ev_MT_CodecSetAudDecParam_Cmd, mt::emAudMainDecoder,
                                                            mt::em1st, {VodStreamBody(aacLc)})}),
                              VodStreamStartTail(mt::emAudMainDecoder, mt::em1st, 102, false)),
       .lines = {"[CMtCall::PostCodeMsgBaseOnVodRecvConnect] force rtpexstrip",
                 "[CMtCall::PostCodeMsgBaseOnVodRecvConnect]bConnected, quor, tLevel.value->0, set Prs"}},
      {.name = "audio, a payload type past 8 bits: the format of its low bits, no AAC fields",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvAudio, mt::em1st, 0x166),
       .settings = audioSet,
       .posts = VodStreamJoin(VodStreamJoin(VodStreamAudioOn(audioSet),
                                            {VodStreamCodec(ev::Ev_MT_CodecSetAudDecParam_Cmd, mt::emAudMainDecoder,
                                                            mt::em1st, {VodStreamBody(aacWide)})}),
                              VodStreamStartTail(mt::emAudMainDecoder, mt::em1st, 0x166, false))},
      {.name = "video 106: the common part only, the main decoder",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvVideo, mt::em1st, 106),
       .playFlag = true,
       .posts = VodStreamStartTail(mt::emVidMainDecoder, mt::em1st, 106, true),
       .lines = {startLine + "emStreamType is emChanRecvVideo,emBitStreamIndex is em1st,vodid:5, StreamId is 21",
                 startLine + "emStreamType is emChanRecvVideo, Ev_MT_CodecVodStreamStart_Cmd"},
       .notLines = {"[CMtCall::PostCodeMsgBaseOnVodRecvConnect]"}},
      {.name = "second video: the second video decoder",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvAssVideo, mt::em3rd, 96),
       .posts = VodStreamStartTail(mt::emVidAssDecoder, mt::em3rd, 96, false)},
      {.name = "a send type is not started",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanSendVideo, mt::em1st, 106),
       .lines = {startLine + "emStreamType is emChanSendVideo,not handle"},
       .notLines = {ev::Ev_MT_CodecVodStreamStart_Cmd}},
      {.name = "second audio is not started",
       .cmd = start,
       .stream = VodStreamInfo(mt::emChanRecvAssAudio, mt::em1st, 8),
       .lines = {startLine + "emStreamType is emChanRecvAssAudio,not handle"}},
      {.name = "a switch of any type: a send type's encoder",
       .cmd = sw,
       .stream = VodStreamInfo(mt::emChanSendVideo, mt::em2nd, 106),
       .posts = {VodStreamCodec(ev::Ev_MT_CodecVodSwitchStream_Cmd, mt::emVidMainEncoder, mt::em2nd)},
       .lines = {"[CMtServiceVodHandler::OnVODSwitchStream_Cmd]...",
                 "[CMtServiceVodHandler::OnVODSwitchStream_Cmd]emStreamType is emChanSendVideo,emBitStreamIndex is "
                 "em2nd,vodid:5, StreamId is 21"}},
      {.name = "a switch of a type without a codec: emCodecInvalid",
       .cmd = sw,
       .stream = VodStreamInfo(mt::emChanRecvFecc, mt::em1st, 0),
       .posts = {VodStreamCodec(ev::Ev_MT_CodecVodSwitchStream_Cmd, mt::emCodecInvalid, mt::em1st)}},
      {.name = "audio stop: the settings cleared, then the stop with the over flag",
       .cmd = stop,
       .stream = VodStreamInfo(mt::emChanRecvAudio, mt::em2nd, 8),
       .overFlag = true,
       .settings = audioSet,
       .posts = VodStreamJoin(VodStreamAudioOff(), {VodStreamCodec(ev::Ev_MT_CodecVodStreamStop_Cmd,
                                                                   mt::emAudMainDecoder, mt::em2nd,
                                                                   {VodStreamBody(Bool(true))})}),
       .lines = {"[CMtServiceVodHandler::OnVODStreamStopRecieveCmd]...",
                 "[CMtServiceVodHandler::OnVODStreamStopRecieveCmd]emStreamType is emChanRecvAudio,emBitStreamIndex "
                 "is em2nd,vodid:5, StreamId is 21",
                 "[CMtServiceVodHandler::OnVODStreamStopRecieveCmd](codectype:3,codecId:1)stop successfully"},
       .notLines = {"[CMtCall::PostCodeMsgBaseOnVodRecvConnect]"}},
      {.name = "video stop: the stop only",
       .cmd = stop,
       .stream = VodStreamInfo(mt::emChanRecvVideo, mt::em1st, 106),
       .posts = {VodStreamCodec(ev::Ev_MT_CodecVodStreamStop_Cmd, mt::emVidMainDecoder, mt::em1st,
                                {VodStreamBody(Bool(false))})}},
      {.name = "second video stop",
       .cmd = stop,
       .stream = VodStreamInfo(mt::emChanRecvAssVideo, mt::em4th, 96),
       .overFlag = true,
       .posts = {VodStreamCodec(ev::Ev_MT_CodecVodStreamStop_Cmd, mt::emVidAssDecoder, mt::em4th,
                                {VodStreamBody(Bool(true))})},
       .lines = {"[CMtServiceVodHandler::OnVODStreamStopRecieveCmd](codectype:7,codecId:3)stop successfully"}},
      {.name = "a send type is not stopped",
       .cmd = stop,
       .stream = VodStreamInfo(mt::emChanSendAudio, mt::em1st, 8),
       .lines = {"[CMtServiceVodHandler::OnVODStreamStopRecieveCmd]emStreamType is emChanSendAudio,not handle"},
       .notLines = {"stop successfully"}},
  };

  for (const VodStreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Flags and settings come before the log capture opens, so that the play and over commands are
    // dealt with before the text under test begins.
    Flags(c.playFlag, c.overFlag);
    VodStreamStore(c.settings);
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_stream.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    // Id and stream become bodies 0 and 1, which is all that a switch or stop carries; the id 5 is
    // the one in the expected vodid:5.
    CMtMsg cmd = Msg(c.cmd, U32(5), c.stream);
    // Compares pointers, not text. This holds because the start rows take their cmd from this very
    // variable.
    if (c.cmd == start) {
      cmd.AddBody(VodStreamA2());
      cmd.AddBody(VodStreamA3());
      cmd.AddBody(VodStreamA4());
      cmd.AddBody(VodStreamA5());
    }
    vod_.Send(cmd);
    // The command must be fully handled before the posts are checked and the log is closed.
    env_.Bus().RunUntilIdle();
    ExpectPosts(c.posts);
    log.Stop();
    const std::string text = log.Text();
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& line : c.notLines) EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    // A refused type is a WARN line; everything else INFO.
    const bool refused = c.posts.empty();
    // Compares two truths, so it fails both ways: a refusal without the marked line, and a marked
    // line for a command that was carried out.
    EXPECT_EQ(text.find("MDL_MTSERVICE [CMtServiceVodHandler::") != std::string::npos, refused) << text;
    // A refusal must stay below error level, so this is expected to be empty for every row.
    EXPECT_EQ(errors.Text(), "");
  }
}

// A body of the wrong type counts as missing, just like one that is not there. The log names the
// first body that fails: with no address at all, bodies 2 to 5 are absent and the line says body
// 2.
TEST_F(BridgeVodStreamTest, ACommandWithoutTheBodiesItNeedsPostsNothing) {
  const mt::TStreamInfo audio = VodStreamInfo(mt::emChanRecvAudio, mt::em1st, 8);
  // Id and stream fill bodies 0 and 1, then come addrs copies of one address. start(3) thus
  // reaches body 4, and body 5 is the first one missing.
  const auto start = [&](uint32_t addrs) {
    CMtMsg m = Msg(ev::Ev_MT_VODStreamStartRecieve_Cmd, U32(5), audio);
    for (uint32_t i = 0; i < addrs; ++i) m.AddBody(VodStreamA2());
    return m;
  };
  const struct {
    const char* name;
    // A maker instead of a finished message, so each row builds its command inside the loop.
    std::function<CMtMsg()> make;
    const char* method;
    // The record type and body index as the log prints them.
    const char* missing;  // of the line
  } cases[] = {
      {"start with three addresses", [&] { return start(3); }, "OnVODStreamStartRecieveCmd", "TNetAddr (body 5)"},
      {"start with no address", [&] { return start(0); }, "OnVODStreamStartRecieveCmd", "TNetAddr (body 2)"},
      {"start whose stream is text",
       [&] {
         // All four addresses are present, so the text in place of the stream is the only thing
         // wrong.
         return Msg(ev::Ev_MT_VODStreamStartRecieve_Cmd, U32(5), mtpbtest::Str("stream"), VodStreamA2(), VodStreamA3(),
                    VodStreamA4(), VodStreamA5());
       },
       "OnVODStreamStartRecieveCmd", "TStreamInfo (body 1)"},
      {"switch without the stream", [] { return Msg(ev::Ev_MT_VODSwitchStream_Cmd, U32(5)); }, "OnVODSwitchStream_Cmd",
       "TStreamInfo (body 1)"},
      {"stop without any body", [] { return Msg(ev::Ev_MT_VODStreamStopRecieve_Cmd); }, "OnVODStreamStopRecieveCmd",
       "TU32 (body 0)"},
      {"stop whose id is signed", [&] { return Msg(ev::Ev_MT_VODStreamStopRecieve_Cmd, S32(5), audio); },
       "OnVODStreamStopRecieveCmd", "TU32 (body 0)"},
  };
  // No flags or settings are set up here, as the expected result is no post whatever they hold.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_stream_bodies.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    CMtMsg msg = c.make();
    // The log line contains the message id, so it is read from the message itself and the table
    // need not repeat it.
    const std::string name = msg.GetMsgId();
    vod_.Send(msg);
    env_.Bus().RunUntilIdle();
    ExpectPosts({});
    log.Stop();
    const std::string text = log.Text();
    // The entry line with the three dots is still expected for a dropped command, so the handler
    // logs its entry before it gives up on the bodies.
    const std::string head = std::string("[CMtServiceVodHandler::") + c.method + "]";
    EXPECT_NE(text.find(head + "..."), std::string::npos) << text;
    // For start(3) this is the marker, the method in brackets, the id of the start command, then
    // "without its TNetAddr (body 5): dropped".
    EXPECT_NE(text.find("MDL_MTSERVICE " + head + " " + name + " without its " + c.missing + ": dropped"),
              std::string::npos)
        << text;
    // The line that describes the stream must be absent even when the stream itself is valid, as
    // with three addresses: the bodies are checked before anything is done with the stream.
    EXPECT_EQ(text.find(head + "emStreamType"), std::string::npos) << text;
    EXPECT_EQ(errors.Text(), "");
  }
}

}  // namespace
