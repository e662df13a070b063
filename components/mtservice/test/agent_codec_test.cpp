// The agent's codec-statistics requests, answered by the agent module from
// the stored statistics: audio entries as they are, video entries only from
// the list's own channel type and, outside RTC calls, only from connected
// channels; the answer's name follows the request's, and it goes back to the
// asker along the request's path. Also the channel lookup on its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>

#include "modules/mtserviceagenthandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace agent_codec_test {
namespace {

using mtbustest::FakePeer;
using svctest::FromText;
using svctest::WriteKey;

using svctest::kServiceIid;
using svctest::kServiceKey;

// The channels of a call: main video sent on the first channel (the second
// idle), assistant video sent, main video received on the second list of
// its type (the first is empty), assistant video received idle.
constexpr char kChannels[] = R"(
  chan_info { chan_type: emChanSendVideo
              one_chan_info { chan_state: emChanConnected vid_format: emVH264 }
              one_chan_info { chan_state: emChanIdle vid_format: emVH264 } }
  chan_info { chan_type: emChanSendAssVideo one_chan_info { chan_state: emChanConnected } }
  chan_info { chan_type: emChanRecvVideo }
  chan_info { chan_type: emChanRecvVideo one_chan_info { chan_state: emChanConnected } }
  chan_info { chan_type: emChanRecvAssVideo one_chan_info { chan_state: emChanIdle } }
)";

constexpr char kStatistics[] = R"(
  main_aud_enc_static { type: emAudMainEncoder aud_enc_id: em1st enc_bitrate: 64 aud_enc_type: emAOpus
                        Audio_Enc_Start: true hw_enc_status: emSupportedAndOpened stream_id: "a1" }
  main_aud_enc_static { type: emAudMainEncoder aud_enc_id: em2nd enc_bitrate: 32 aud_enc_type: emAG711a
                        Audio_Enc_Start: false }
  ass_aud_enc_static { type: emAudAssEncoder aud_enc_id: em1st enc_bitrate: 99 }
  main_aud_dec_static { type: emAudMainDecoder aud_dec_id: em1st dec_bitrate: 48 rcved_frames: 1000
                        lost_pack_ratio: 40 physical_lost_pack_ratio: 7 lost_packs: 12 aud_dec_type: emAG711u
                        Audio_Dec_Start: true }
  ass_aud_dec_static { type: emAudAssDecoder aud_dec_id: em1st dec_bitrate: 99 }
  main_aud_mix_static { }
  main_vid_enc_static { type: emVidMainEncoder vid_enc_id: em1st enc_bitrate: 2048 frame_rate: 30
                        vid_width: 1280 vid_height: 720 vid_enc_type: emVH264 Video_Enc_Start: true
                        video_resource_exist: true hw_enc_status: emSupportedAndOpened sent_frames: 77 }
  main_vid_enc_static { type: emVidMainEncoder vid_enc_id: em2nd enc_bitrate: 512 frame_rate: 15
                        vid_width: 640 vid_height: 368 vid_enc_type: emVH264 Video_Enc_Start: true
                        hw_enc_status: emSupportedAndOpened }
  main_vid_enc_static { type: emVidAssEncoder vid_enc_id: em1st enc_bitrate: 333 }
  ass_vid_enc_static { type: emVidAssEncoder vid_enc_id: em1st enc_bitrate: 1024 frame_rate: 5
                       vid_width: 100 vid_height: 100 vid_enc_type: emVH265 Video_Enc_Start: true
                       hw_enc_status: emSupportedAndClosed }
  main_vid_dec_static { type: emVidMainDecoder vid_dec_id: em1st dec_bitrate: 1800 lost_pack_ratio: 30
                        physical_lost_pack_ratio: 4 lost_packs: 9 frame_rate: 25 vid_width: 1920
                        vid_height: 1080 vid_dec_type: emVH264 Video_Dec_Start: true
                        hw_dec_status: emSupportedAndOpened }
  ass_vid_dec_static { type: emVidAssDecoder vid_dec_id: em1st dec_bitrate: 700 lost_pack_ratio: 3
                       physical_lost_pack_ratio: 2 lost_packs: 1 frame_rate: 10 vid_width: 1920
                       vid_height: 1080 vid_dec_type: emVH264 Video_Dec_Start: false
                       hw_dec_status: emNotDetected }
)";

// What every call gets: both audio lists, the first main encoder, the
// assistant encoder (no resolution of that size, hardware closed) and the
// main decoder.
constexpr char kAlwaysTaken[] = R"(
  audenc_statics { index: 0 bitrate: 64 format: 12 enc_start: true }
  audenc_statics { index: 1 bitrate: 32 format: 0 enc_start: false }
  auddec_statics { index: 0 pkts_lose: 12 pkts_loserate: 7 bitrate: 48 format: 1 dec_start: true }
  pri_videnc_statics { index: 0 video_resource_exist: true framerate: 30 bitrate: 2048 format: 4
                       resolution: 17 enc_start: true hw_enc_status: true vid_width: 1280 vid_height: 720 }
  ass_videnc_statics { index: 0 video_resource_exist: false framerate: 5 bitrate: 1024 format: 6
                       resolution: 0 enc_start: true hw_enc_status: false vid_width: 100 vid_height: 100 }
  pri_viddec_statics { index: 0 framerate: 25 pkts_lose: 9 pkts_loserate: 4 bitrate: 1800 format: 4
                       resolution: 21 dec_start: true hw_dec_status: true vid_width: 1920 vid_height: 1080 }
)";

// Only in an RTC call: the idle channels' statistics.
constexpr char kRtcOnly[] = R"(
  pri_videnc_statics { index: 1 video_resource_exist: false framerate: 15 bitrate: 512 format: 4
                       resolution: 28 enc_start: true hw_enc_status: true vid_width: 640 vid_height: 368 }
  ass_viddec_statics { index: 0 framerate: 10 pkts_lose: 1 pkts_loserate: 2 bitrate: 700 format: 4
                       resolution: 21 dec_start: false hw_dec_status: false vid_width: 1920 vid_height: 1080 }
)";

// The answer as the Part orders the lists: audio, then main encoders,
// assistant encoders, main decoders, assistant decoders (repeated fields
// compare per field, so the text order of different fields does not matter).
mt::TAgentCodecStatistic Expected(bool rtc) {
  mt::TAgentCodecStatistic want = FromText<mt::TAgentCodecStatistic>(kAlwaysTaken);
  if (rtc) want.MergeFrom(FromText<mt::TAgentCodecStatistic>(kRtcOnly));
  return want;
}

// The skip lines of a capture ("<module> <text>\n" a record): every record
// that tells of a statistic left out, whole, with its module, in order.
std::vector<std::string> SkipRecords(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& record : mtlogtest::Records(text)) {
    if (record.find("dwState:") != std::string::npos) out.push_back(record);
  }
  return out;
}

// A skip line as the capture keeps it: under MDL_MTSERVICE, the text's own
// line end, then the record's.
std::string SkipRecord(const std::string& line) { return "MDL_MTSERVICE " + line + "\n"; }

constexpr char kSkipMainEnc[] =
    "[CMtServiceAgentHandler::GetEncCodecStatistic] emChanSendVideo (emchantype:%u dwState:%u)not right chan "
    "state,should ass decode video chan \n";
constexpr char kSkipAssEnc[] =
    "[CMtServiceAgentHandler::GetEncCodecStatistic ass] emChanSendAssVideo (emchantype:%u dwState:%u)not right "
    "chan state,should ass decode video chan \n";
constexpr char kSkipMainDec[] =
    "[CMtServiceAgentHandler::GetDecCodecStatistic] (emchantype:%u dwState:%u)not right chan state,should ass "
    "decode video chan \n";
constexpr char kSkipAssDec[] =
    "[CMtServiceAgentHandler::GetDecCodecStatistic ass] (emchantype:%u dwState:%u)not right chan state,should ass "
    "decode video chan \n";

// One skip record of that form with the channel type and state.
std::string Skip(const char* form, unsigned chanType, unsigned state) {
  char line[256];
  std::snprintf(line, sizeof(line), form, chanType, state);
  return SkipRecord(line);
}

class AgentCodecTest : public testing::Test {
 protected:
  AgentCodecTest() : fx_({.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {
    agent_ = fx_.Bus().Fake("agent", kMtAgentApp);
    other_ = fx_.Bus().Fake("other");
    watch_ = fx_.Bus().Fake("watch");
    watch_.Subscribe({ev::Ev_MT_Agent_CodecStatistic_Rsp, ev::Ev_MT_Agent_PfmCodecStatistic_Rsp});
    fx_.Bus().RunUntilIdle();
  }
  void StoreCall(const char* protocol) {
    WriteKey("emMt_Rt_CallInfo",
             FromText<mt::TMtCallLinkSate>(std::string("call_state: emCallConnected is_caller: true conf_protocol: ") +
                                           protocol));
  }
  // The request from `from` with the path {"12*0"}; the answer it gets.
  mt::TAgentCodecStatistic Ask(FakePeer& from, const char* request, const char* answer) {
    CMtMsg req;
    req.SetMsgId(request);
    req.SetReqPath({"12*0"});
    from.Send(req);
    auto got = from.Expect(answer).From(kServiceIid).WithSession(kServiceKey).WithPath({"12*0"}).WithBodyCount(1);
    const auto* body = got.Found() ? got.Msg().GetBody<mt::TAgentCodecStatistic>(0) : nullptr;
    EXPECT_NE(body, nullptr);
    // The bus also hands an addressed message to the subscribers of its
    // name; the peer that did not ask gets nothing.
    watch_.Expect(answer).WithPath({"12*0"}).WithBodyCount(1);
    ExpectQuiet();
    return body != nullptr ? *body : mt::TAgentCodecStatistic();
  }
  void ExpectQuiet() {
    fx_.Bus().RunUntilIdle();
    agent_.ExpectNothingElse();
    other_.ExpectNothingElse();
    watch_.ExpectNothingElse();
  }

  mtservicetest::ServiceFixture fx_;
  FakePeer agent_;
  FakePeer other_;
  FakePeer watch_;
};

TEST_F(AgentCodecTest, StatisticsByProtocolAndChannelState) {
  WriteKey("emMt_Rt_CodecStatistic", FromText<mt::TCodecStatistic>(kStatistics));
  WriteKey("emMt_Rt_ChanInfo", FromText<mt::TMutiChanDsInfo>(kChannels));
  // Outside RTC: the idle second main encoder, the assistant encoder found
  // in the main list (its channel connected) and the idle assistant
  // decoder; in an RTC call (no channel table read) only the assistant
  // encoder in the main list.
  const std::vector<std::string> notRtc = {Skip(kSkipMainEnc, 2, 0), Skip(kSkipMainEnc, 6, 1),
                                           Skip(kSkipAssDec, 7, 0)};
  struct Case {
    const char* protocol;
    bool rtc;
    std::vector<std::string> skipped;  // the skip records, in order
  } const cases[] = {
      {"emsip", false, notRtc},
      {"em323", false, notRtc},
      {"emrtc", true, {Skip(kSkipMainEnc, 6, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    StoreCall(c.protocol);
    svctest::LevelLogCapture log(fx_.Base() + "/agent_codec.log");
    const mt::TAgentCodecStatistic got =
        Ask(agent_, ev::Ev_MT_Agent_CodecStatistic_Req, ev::Ev_MT_Agent_CodecStatistic_Rsp);
    const mt::TAgentCodecStatistic want = Expected(c.rtc);
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(got, want))
        << mtbustest::DescribeWhole(got) << "\nexpected " << mtbustest::DescribeWhole(want);
    log.Stop();
    const std::string all = log.All();
    EXPECT_EQ(SkipRecords(all), c.skipped) << all;
    // Two DEBUG lines with the records' text forms, no INFO line.
    EXPECT_NE(all.find("[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq]tCodecStatistic: "), std::string::npos);
    EXPECT_NE(all.find("physical_lost_pack_ratio: 7"), std::string::npos);
    EXPECT_NE(all.find(std::string("[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq]tLinkState: ")),
              std::string::npos);
    EXPECT_NE(all.find(std::string("conf_protocol: ") + c.protocol), std::string::npos);
    EXPECT_EQ(log.InfoUp().find("CMtServiceAgentHandler"), std::string::npos) << log.InfoUp();
  }
}

TEST_F(AgentCodecTest, WithoutChannelsOrCallOnlyTheAudioIsTaken) {
  WriteKey("emMt_Rt_CodecStatistic", FromText<mt::TCodecStatistic>(kStatistics));
  // No channel table and no call record: protocol 0, every channel idle.
  svctest::LevelLogCapture log(fx_.Base() + "/agent_codec_idle.log");
  const mt::TAgentCodecStatistic got =
      Ask(agent_, ev::Ev_MT_Agent_CodecStatistic_Req, ev::Ev_MT_Agent_CodecStatistic_Rsp);
  log.Stop();
  mt::TAgentCodecStatistic want = Expected(false);
  want.clear_pri_videnc_statics();
  want.clear_ass_videnc_statics();
  want.clear_pri_viddec_statics();
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(got, want)) << mtbustest::DescribeWhole(got);
  // Every video statistic left out, each list with its own line: the three
  // of the main encoder list (two main encoders, one assistant encoder),
  // the assistant encoder, the main decoder, the assistant decoder.
  const std::vector<std::string> skipped = {
      Skip(kSkipMainEnc, 2, 0), Skip(kSkipMainEnc, 2, 0), Skip(kSkipMainEnc, 6, 0),
      Skip(kSkipAssEnc, 6, 0), Skip(kSkipMainDec, 3, 0), Skip(kSkipAssDec, 7, 0),
  };
  EXPECT_EQ(SkipRecords(log.All()), skipped) << log.All();
  // DEBUG lines: none of them at INFO or above.
  EXPECT_EQ(log.InfoUp().find("dwState"), std::string::npos) << log.InfoUp();
}

TEST_F(AgentCodecTest, TheAnswersNameFollowsTheRequestsAndGoesToTheAsker) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {ev::Ev_MT_Agent_CodecStatistic_Req, ev::Ev_MT_Agent_CodecStatistic_Rsp},
      {ev::Ev_MT_Agent_PfmCodecStatistic_Req, ev::Ev_MT_Agent_PfmCodecStatistic_Rsp},
  };
  // Nothing stored: an answer all the same, with no entries.
  for (const auto& c : cases) {
    for (FakePeer* asker : {&agent_, &other_}) {
      SCOPED_TRACE(std::string(c.request) + " from " + asker->Name());
      const mt::TAgentCodecStatistic got = Ask(*asker, c.request, c.answer);
      EXPECT_EQ(got.ByteSizeLong(), 0u) << mtbustest::DescribeWhole(got);
    }
  }
  // A request without a session or path (offered directly): the answer
  // reaches the subscribers of its name.
  CMtMsg bare;
  bare.SetMsgId(ev::Ev_MT_Agent_PfmCodecStatistic_Req);
  auto* agent = static_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
  EXPECT_EQ(fx_.Bus().Call([&] { return agent->HandleMsg(&bare, 0, 0); }), 1u);
  watch_.Expect(ev::Ev_MT_Agent_PfmCodecStatistic_Rsp).WithPath({}).WithBodyCount(1).With(mt::TAgentCodecStatistic());
  ExpectQuiet();
}

// ---------------------------------------------------------------- the channel lookup

TEST_F(AgentCodecTest, ChannelLookupTakesTheFirstListLongEnough) {
  WriteKey("emMt_Rt_ChanInfo", FromText<mt::TMutiChanDsInfo>(R"(
    chan_info { chan_type: emChanSendAudio one_chan_info { chan_state: emChanConnected aud_format: emAG722
                                                           vid_format: emVH263 } }
    chan_info { chan_type: emChanRecvAssAudio one_chan_info { chan_state: emChanIdle aud_format: emAOpus } }
    chan_info { chan_type: emChanSendAssAudio one_chan_info { chan_state: emChanConnected aud_format: emAMP3
                                                              vid_format: emVH264 } }
    chan_info { chan_type: emChanSendVideo one_chan_info { chan_state: emChanConnected aud_format: emAG729
                                                           vid_format: emVH265 } }
    chan_info { chan_type: emChanRecvVideo one_chan_info { chan_state: emChanIdle vid_format: emVH261 } }
    chan_info { chan_type: emChanRecvVideo one_chan_info { chan_state: emChanIdle vid_format: emVH261 }
                                           one_chan_info { chan_state: emChanConnected vid_format: emVH264 } }
    chan_info { chan_type: emChanRecvVideo one_chan_info { chan_state: emChanIdle } one_chan_info { }
                                           one_chan_info { chan_state: emChanConnected vid_format: emVH263 } }
    chan_info { chan_type: emChanSendFecc one_chan_info { chan_state: emChanConnected } }
  )"));
  struct Case {
    const char* name;
    uint32_t type;
    uint32_t index;
    uint32_t format;
    uint32_t state;
  } const cases[] = {
      {"audio: the audio format", mt::emChanSendAudio, 0, mt::emAG722, 1},
      {"assistant audio received", mt::emChanRecvAssAudio, 0, mt::emAOpus, 0},
      {"assistant audio sent: the audio format, not the video one", mt::emChanSendAssAudio, 0, mt::emAMP3, 1},
      {"video: the video format", mt::emChanSendVideo, 0, mt::emVH265, 1},
      {"a short list is passed over", mt::emChanRecvVideo, 1, mt::emVH264, 1},
      {"the first list long enough decides", mt::emChanRecvVideo, 0, mt::emVH261, 0},
      {"only the last list is long enough", mt::emChanRecvVideo, 2, mt::emVH263, 1},
      {"no list long enough: as given", mt::emChanRecvVideo, 3, 99, 98},
      {"no channel of that type: as given", mt::emChanSendAssVideo, 0, 99, 98},
      {"above the media types: as given", mt::emChanSendFecc, 0, 99, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t format = 99;
    uint32_t state = 98;
    CMtServiceAgentHandler::GetChanDsState(c.type, c.index, format, state);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(state, c.state);
  }
}

TEST_F(AgentCodecTest, ChannelLookupWithoutATableKeepsTheCallersValues) {
  uint32_t format = 0;
  uint32_t state = 0;
  CMtServiceAgentHandler::GetChanDsState(mt::emChanSendVideo, 0, format, state);
  EXPECT_EQ(format, 0u);
  EXPECT_EQ(state, 0u);
}

}  // namespace
}  // namespace agent_codec_test
