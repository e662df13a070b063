// The bridge program's facade: each report of the engine for the desktop
// side reaches the stack as its bus message, and the mixed-audio map makes
// the conference be asked whose each source is.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmp_fixture.h"
#include "rtchelper.h"
#include "stackreports.h"
#include "structbase.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

using namespace std::chrono_literals;

// Follows the engine's reports through the facade to a fake service that has subscribed to them,
// and compares name, number and order of the message bodies. The fixture subscribes first and then
// starts the stack reports, which gives the engine its delegate; the tests either drive the engine
// or call that delegate directly. Small helpers build the expected records. Every wait takes one
// message, so a final check for leftovers finds reports posted twice. Shutdown drops the test's
// own references, then stops the bridge, then the reports.
template <class Record, class Value>
Record ReportRecord(Value value) {
  Record r;
  r.set_value(value);
  return r;
}

// Keeps the order given, because ids and their flags are matched by position. An empty list gives
// a record without entries, which is what a null list in a report must turn into.
mt::TMultiStr ReportStrs(std::initializer_list<const char*> values) {
  mt::TMultiStr r;
  for (const char* v : values) r.add_str(v);
  return r;
}

mt::TMultiBOOL32 ReportBools(std::initializer_list<bool> values) {
  mt::TMultiBOOL32 r;
  for (bool v : values) r.add_values(v);
  return r;
}

// The bridge as its program runs it: started, then the facade with the
// stack's reports; the fake RTC service listens for the reports.
class BridgeReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The facade is reached through a shared instance that outlives a single test, so one left by
    // an earlier test is cleared first.
    mtrtcmp::RtcHelper::resetForTesting();
    fx_.Service().Subscribe({ev::Ev_MT_RtcRemoteTrack_Ntf, ev::Ev_MT_RtcLocalTrack_Ntf, ev::Ev_MT_RtcAudioHeard_Ntf,
                             ev::Ev_MT_RtcVideoHasFrame_Ntf, ev::Ev_MT_RtcEngineStatus_Ntf,
                             ev::Ev_MT_RtcStatistic_Ntf, ev::Ev_MT_RtcNeedPlayAgain_Ntf,
                             ev::Ev_MT_RtcNetAnomaly_Ntf, ev::Ev_MT_RtcMixAudio_Ntf, ev::Ev_MT_RtcGetTerInfo_Cmd});
    // Lets the subscriptions take effect before the reports start, so that no early report is
    // missed.
    fx_.Bus().RunUntilIdle();
    ASSERT_EQ(MtRtcMpStartStackReports(), 1);
    engine_ = fx_.Engine();
    ASSERT_TRUE(engine_);
    // The tests dereference the delegate, so a start that did not set it has to end the test here.
    ASSERT_NE(engine_->delegate(), nullptr);
  }
  void TearDown() override {
    // The test's share of the engine goes first; kept longer, it would hold the engine alive past
    // the stop of its bridge.
    engine_.reset();
    (void)fx_.StopBridge();
    MtRtcMpStopStackReports();
  }

  BridgeFixture fx_;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine_;
};

TEST_F(BridgeReportsTest, TheEnginesStatusReachesTheStack) {
  fx_.SendCallConnected(1024);
  fx_.Service().Await(ev::Ev_MT_RtcEngineStatus_Ntf, 10s).WithBody(0, ReportRecord<mt::TS32>(0));
  fx_.SendCallDisconnected(1);
  fx_.Service().Await(ev::Ev_MT_RtcEngineStatus_Ntf, 10s).WithBody(0, ReportRecord<mt::TS32>(1));
}

// Calls the delegate directly, one row per report. The tracks are null because the messages carry
// only kind, stream id and size, never the track itself.
TEST_F(BridgeReportsTest, EveryReportOfTheEngineIsPostedWithItsBodies) {
  mtrtcmp::WebRTCHelperDelegate& d = *engine_->delegate();
  mtrtcmp::WebRTCHelper& e = *engine_;
  const std::vector<std::string> heardIds = {"a2"};
  mtrtcmp::RtcStatsData record;
  record.trackId = "v\"1";
  record.frameWidth = 1280;
  record.frameHeigth = 720;
  record.protocol = "H264";
  record.bitrate = 900;
  const std::vector<mtrtcmp::RtcStatsData> records = {record};
  struct Row {
    const char* name;
    std::function<void()> report;
    // Message is abstract and cannot be stored by value, so the rows refer to the records below;
    // those must be named locals that live as long as the table.
    std::vector<std::reference_wrapper<const google::protobuf::Message>> bodies;
  };
  // Track notices start with the kind, 1 for video and 0 for audio. The separate zero further down
  // has the same value as audio but stands for the width and height an audio track lacks.
  const mt::TU32 video = ReportRecord<mt::TU32>(1u);
  const mt::TU32 audio = ReportRecord<mt::TU32>(0u);
  const mt::TBOOL32 yes = ReportRecord<mt::TBOOL32>(true);
  const mt::TBOOL32 no = ReportRecord<mt::TBOOL32>(false);
  const mt::TString s1 = ReportRecord<mt::TString>("s1");
  const mt::TString s2 = ReportRecord<mt::TString>("s2");
  const mt::TU32 w = ReportRecord<mt::TU32>(640u);
  const mt::TU32 h = ReportRecord<mt::TU32>(360u);
  const mt::TU32 zero = ReportRecord<mt::TU32>(0u);
  const mt::TMultiStr ids = ReportStrs({"a1", "a2"});
  const mt::TMultiBOOL32 flags = ReportBools({false, true});
  const mt::TMultiStr heard = ReportStrs({"a2"});
  const mt::TMultiStr none = ReportStrs({});
  const mt::TS32 two = ReportRecord<mt::TS32>(2);
  const mt::TS32 three = ReportRecord<mt::TS32>(3);
  // Built with the same function the report is expected to use, so this row checks the delivery;
  // the JSON text itself has its own test.
  const mt::TMultiStr json = ReportStrs({mtrtcmp::RtcStatsJson(record).c_str()});
  // Remote track bodies are kind, present or gone, stream id. A null list of heard ids or of
  // statistics still yields a body, an empty one, so later bodies keep their positions. The
  // statistics type comes last in the call but first in the message.
  const Row rows[] = {
      {ev::Ev_MT_RtcRemoteTrack_Ntf, [&] { d.didReceiveRemoteVideoTrack(e, nullptr, "s1"); }, {video, yes, s1}},
      {ev::Ev_MT_RtcRemoteTrack_Ntf, [&] { d.didReceiveRemoteAudioTrack(e, nullptr, "s2"); }, {audio, yes, s2}},
      {ev::Ev_MT_RtcRemoteTrack_Ntf, [&] { d.didRemoveRemoteVideoTrack(e, nullptr, "s1"); }, {video, no, s1}},
      {ev::Ev_MT_RtcRemoteTrack_Ntf, [&] { d.didRemoveRemoteAudioTrack(e, nullptr, "s2"); }, {audio, no, s2}},
      {ev::Ev_MT_RtcLocalTrack_Ntf, [&] { d.didSetLocalVideoTrack(e, nullptr, 640, 360); }, {video, w, h}},
      {ev::Ev_MT_RtcLocalTrack_Ntf, [&] { d.didSetLocalAudioTrack(e, nullptr); }, {audio, zero, zero}},
      {ev::Ev_MT_RtcAudioHeard_Ntf,
       [&] { d.audioTrackCanBeHeard(e, {{"a1", false}, {"a2", true}}, &heardIds, false); },
       {ids, flags, heard, no}},
      {ev::Ev_MT_RtcAudioHeard_Ntf, [&] { d.audioTrackCanBeHeard(e, {{"a1", false}, {"a2", true}}, nullptr, true); },
       {ids, flags, none, yes}},
      {ev::Ev_MT_RtcVideoHasFrame_Ntf, [&] { d.videoTrackHasFrame(e, {{"a1", false}, {"a2", true}}, true); },
       {ids, flags, yes}},
      {ev::Ev_MT_RtcStatistic_Ntf, [&] { d.statisticWithDataArray(e, &records, 3); }, {three, json}},
      {ev::Ev_MT_RtcStatistic_Ntf, [&] { d.statisticWithDataArray(e, nullptr, 2); }, {two, none}},
      {ev::Ev_MT_RtcNeedPlayAgain_Ntf, [&] { d.needRtcPlayAgain(e, true); }, {yes}},
      {ev::Ev_MT_RtcNetAnomaly_Ntf, [&] { d.netAnomalyWithDataType(e, 2); }, {two}},
      {ev::Ev_MT_RtcEngineStatus_Ntf, [&] { d.status(e, 2); }, {two}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.report();
    // Waiting before the next row matters, since neighbouring rows share an event name and their
    // messages could otherwise be mixed up.
    auto got = fx_.Service().Await(row.name, 10s);
    ASSERT_TRUE(got.Found());
    // Comparing the listed bodies alone would not notice an extra one at the end.
    got.WithBodyCount(static_cast<uint32_t>(row.bodies.size()));
    for (uint32_t i = 0; i < row.bodies.size(); ++i) got.WithBody(i, row.bodies[i].get());
  }
  fx_.Service().ExpectNothingElse();
}

TEST(BridgeReportsJsonTest, StatisticsRecordIsOneJsonObject) {
  mtrtcmp::RtcStatsData record;
  record.trackId = "t\"\\\n";
  record.protocol = "VP8";
  record.frameWidth = 320;
  record.frameHeigth = 180;
  record.realTimePackageLostPercent = 0.5;
  const std::string json = mtrtcmp::RtcStatsJson(record);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');
  EXPECT_NE(json.find("\"trackId\":\"t\\\"\\\\\\u000a\""), std::string::npos) << json;
  // The key is spelled frameHeight although the struct's field is frameHeigth; readers of the JSON
  // depend on the key.
  EXPECT_NE(json.find("\"frameWidth\":320,\"frameHeight\":180"), std::string::npos) << json;
  EXPECT_NE(json.find("\"protocol\":\"VP8\""), std::string::npos) << json;
  // The closing brace is part of the search, so this value must also be the last in the object.
  EXPECT_NE(json.find("\"realTimePackageLostPercent\":0.5}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"isRtpStats\":false"), std::string::npos) << json;
}

// The mixed-audio map goes to the stack, and the conference is asked whose
// each of its sources is.
TEST_F(BridgeReportsTest, MixedAudioMapAsksTheConferenceForEachSpeaker) {
  fx_.SendCallConnected(1024);
  ASSERT_TRUE(fx_.WaitCallConnected());
  // Takes the status of the connect off the service before the map is reported.
  fx_.Service().Await(ev::Ev_MT_RtcEngineStatus_Ntf, 10s);
  // Goes in at the engine and not at the delegate, so the whole path is covered. Ids and sources
  // travel as two lists with matching positions: mix-a with 7, mix-b with 9.
  engine_->mixAudioReport({{"mix-a", 7}, {"mix-b", 9}});
  fx_.Service()
      .Await(ev::Ev_MT_RtcMixAudio_Ntf, 10s)
      .WithBody(0, ReportStrs({"mix-a", "mix-b"}))
      .WithBody(1, [] {
        mt::TMultiU32 c;
        c.add_values(7);
        c.add_values(9);
        return c;
      }())
      .WithBody(2, ReportRecord<mt::TBOOL32>(false));
  // One question per source, in the order of the map: first a list holding only 7, then one
  // holding only 9.
  for (const uint32_t csrc : {7u, 9u}) {
    auto ask = fx_.Service().Await(ev::Ev_MT_RtcGetTerInfo_Cmd, 10s);
    ASSERT_TRUE(ask.Found());
    const auto* values = ask.Msg().GetBody<mt::TMultiU32>(0);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->values_size(), 1);
    EXPECT_EQ(values->values(0), csrc);
  }
}

// After the stop the facade lets go: the engine of a bridge started again
// gets a facade of its own.
TEST(BridgeReportsStopTest, SecondBridgeGetsItsOwnFacade) {
  mtrtcmp::RtcHelper::resetForTesting();
  // The reset above runs once, so the second round starts from whatever the first round's stop
  // left behind; a facade still tied to the first engine would fail the comparisons.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BridgeFixture fx;
    ASSERT_EQ(MtRtcMpStartStackReports(), 1);
    auto facade = mtrtcmp::RtcHelper::sharedInstance();
    ASSERT_TRUE(facade);
    EXPECT_EQ(facade->webRTCHelper(), fx.Engine());
    EXPECT_EQ(fx.Engine()->delegate(), facade.get());
    // Gives up the test's own share before the stop, so that it does not keep the facade alive
    // into the next round.
    facade.reset();
    ASSERT_EQ(fx.StopBridge(), 1);
    MtRtcMpStopStackReports();
  }
}

}  // namespace
}  // namespace mtrtcmptest
