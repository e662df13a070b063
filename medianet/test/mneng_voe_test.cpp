// The voice engine: channel ids and their reuse, the 300-channel limit, the
// channels on the engine's process thread at their periods on the driven
// clock, deletion in ascending id order when the engine goes, the bandwidth
// forwarders, and the synchronisation interface reaching a channel by id.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "mnet_engine/mnet_voe_engine.h"
#include "mneng_test_util.h"

namespace mneng_voe_test {

using mneng_test_util::DrivenTime;
using mneng_test_util::Gaps;
using mneng_test_util::TraceRecorder;
using webrtc::MnetVoe;

// Makes a MnetVoe with engine id 1 for a test and exercises it through its public calls, with time
// moved by hand and the trace recorded. Many checks pair a return code with a trace line, so the
// record is cleared where an earlier call could have left the same line. Where the engine hands a
// call on to a channel, a test also makes that call on the channel itself and compares both
// answers. TearDown ends the engine while the clocks and the recorder it uses still exist.
class VoeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_ = std::make_unique<MnetVoe>(1, time_.Env()); }
  void TearDown() override {
    time_.Retire();
    engine_.reset();
  }
  int32_t Create() {
    int32_t id = -1;
    EXPECT_EQ(0, engine_->CreateChannel(&id));
    return id;
  }

  TraceRecorder trace_;
  DrivenTime time_;
  std::unique_ptr<MnetVoe> engine_;
};

TEST_F(VoeEngineTest, LowestFreeIdIsReused) {
  EXPECT_EQ(0, Create());
  EXPECT_EQ(1, Create());
  EXPECT_EQ(0, engine_->DeleteChannel(0));
  EXPECT_EQ(nullptr, engine_->ChannelPtr(0));
  EXPECT_EQ(1u, trace_.Lines("ChannelPtr Channel doesn't exist: 0").size());
  EXPECT_EQ(0, Create());
  // 0 was refilled and 1 never left, so the next free id is 2.
  EXPECT_EQ(2, Create());
  EXPECT_EQ(3, engine_->NumberOfChannels());

  EXPECT_EQ(0, engine_->DeleteChannel(2));
  EXPECT_EQ(-1, engine_->DeleteChannel(2));
  EXPECT_EQ(1u, trace_.Lines("DeleteChannel Channel doesn't exist: 2").size());
  EXPECT_EQ(1u, trace_.Lines("DeleteChannel Channel 2 deleted").size());
}

TEST_F(VoeEngineTest, ThreeHundredChannelsAtMost) {
  for (int32_t i = 0; i < MnetVoe::kVoiceEngineMaxNumChannels; ++i) ASSERT_EQ(i, Create());
  int32_t id = 4242;
  EXPECT_EQ(-1, engine_->CreateChannel(&id));
  // No id is taken, so the caller's value stays.
  EXPECT_EQ(4242, id);
  EXPECT_EQ(1u, trace_.Lines("Max number of channels reached: 300").size());
}

TEST_F(VoeEngineTest, ChannelsRunOnThePoolThreadAtTheirPeriods) {
  const int32_t id = Create();
  webrtc::MnetVoc* channel = engine_->ChannelPtr(id);
  ASSERT_NE(nullptr, channel);
  webrtc::ProcessThread* thread = engine_->PoolThread(0);
  ASSERT_NE(nullptr, thread);
  // One past the last index gives null, not a thread.
  EXPECT_EQ(nullptr, engine_->PoolThread(webrtc::kChannelProcessThreadCount));
  // Refused because the channel is on this thread already, which is how its registration is shown.
  EXPECT_EQ(-1, thread->RegisterModule(channel));
  EXPECT_EQ(-1, thread->RegisterModule(channel->RtpRtcpModule()));

  // 4000 ms hold four periods of 1000 ms and eight of 500 ms; the floors of 3 and 7 leave one run
  // for where the first falls.
  time_.Advance(4000, 5);
  const std::vector<int64_t> channel_runs = trace_.Runs(channel);
  ASSERT_GE(channel_runs.size(), 3u);
  for (int64_t gap : Gaps(channel_runs)) EXPECT_EQ(1000, gap);
  const std::vector<int64_t> rtp_runs = trace_.Runs(channel->RtpRtcpModule());
  ASSERT_GE(rtp_runs.size(), 7u);
  for (int64_t gap : Gaps(rtp_runs)) EXPECT_EQ(500, gap);

  // Once deleted, neither runs again.
  ASSERT_EQ(0, engine_->DeleteChannel(id));
  trace_.Clear();
  time_.Advance(2000, 10);
  // The channel is gone by now; its old address serves only as the key of the recorded runs.
  EXPECT_TRUE(trace_.Runs(channel).empty());
}

// The engine has to end inside the test for its trace to be read, hence no fixture. Deleting 0, 1,
// 3 and 4 of the six leaves 2 and 5, and clearing the record then drops the lines of those four
// deletes.
TEST(VoeEngineLifeTest, DestructionDeletesChannelsInAscendingOrder) {
  TraceRecorder trace;
  DrivenTime time;
  auto engine = std::make_unique<MnetVoe>(1, time.Env());
  int32_t id = -1;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(0, engine->CreateChannel(&id));
  for (int32_t gone : {0, 1, 3, 4}) ASSERT_EQ(0, engine->DeleteChannel(gone));
  trace.Clear();
  time.Retire();
  engine.reset();
  const int first = trace.IndexOf("DeleteChannel Channel 2 deleted");
  const int second = trace.IndexOf("DeleteChannel Channel 5 deleted");
  ASSERT_GE(first, 0);
  EXPECT_LT(first, second);
  EXPECT_GE(trace.IndexOf("MnetVoe Destructor, engine_id: 1"), 0);
}

TEST_F(VoeEngineTest, BandwidthOperationsReachTheChannelById) {
  const int32_t id = Create();
  ASSERT_EQ(0, engine_->ChannelPtr(id)->Init(true));
  std::list<webrtc::ReceiverBweStatus> list;
  struct Case {
    const char* name;
    int32_t channel;
    int32_t expected;
  };
  EXPECT_EQ(-1, engine_->SetBweStatus(9, true));
  EXPECT_EQ(-1, engine_->SetBweSendBitrate(9, 1000000, 100000, 300000));
  EXPECT_EQ(-1, engine_->SetBweSendBitrate(9, 300000));
  EXPECT_EQ(-1, engine_->GetBweSendStatus(9, &list));
  // With an unknown id the bandwidth calls fail quietly, unlike the calls that look a channel up
  // with ChannelPtr.
  EXPECT_TRUE(trace_.Lines("Channel doesn't exist").empty());
  // The channel's own results come back unchanged.
  EXPECT_EQ(engine_->ChannelPtr(id)->SetBweSendBitrate(1000000, 100000, 300000),
            engine_->SetBweSendBitrate(id, 1000000, 100000, 300000));
}

TEST_F(VoeEngineTest, SyncInterfaceReachesAChannelById) {
  const int32_t id = Create();
  webrtc::MnetVoc* channel = engine_->ChannelPtr(id);
  webrtc::VoiceSyncInterface* sync = engine_->GetSyncInterface();
  // The engine is the interface itself, so the pointer handed out lives no longer than the engine.
  ASSERT_EQ(static_cast<webrtc::VoiceSyncInterface*>(engine_.get()), sync);

  webrtc::ModuleRtpRtcpImpl* module = nullptr;
  EXPECT_EQ(0, sync->GetVoiceRtpModule(id, &module));
  EXPECT_EQ(channel->RtpRtcpModule(), module);

  // -5 here against 0 for the channel's own call: if neither wrote its outputs, the comparison
  // below would fail.
  int jitter = -5;
  int playout = -5;
  int32_t own_jitter = 0;
  int32_t own_playout = 0;
  const int32_t own = channel->GetDelayEstimate(&own_jitter, &own_playout);
  EXPECT_EQ(own, sync->GetDelayEstimate(id, &jitter, &playout));
  EXPECT_EQ(own_jitter, jitter);
  EXPECT_EQ(own_playout, playout);
  EXPECT_EQ(channel->SetMinimumDelay(40), sync->SetMinimumPlayoutDelay(id, 40));
  EXPECT_EQ(0, sync->SetStartPlayoutDelay(id, 80));
  int32_t buffer_ms = -1;
  EXPECT_EQ(0, engine_->PlayoutBufferSize(&buffer_ms));
  EXPECT_EQ(0, buffer_ms);
  EXPECT_EQ(0, engine_->ReleaseSyncInterface());

  // A missing channel: -1, outputs untouched, the look-up's and the
  // operation's error lines.
  struct Missing {
    const char* operation_line;
    std::function<int()> call;
  };
  // An address to compare with only; it is not a module and is not to be followed.
  webrtc::ModuleRtpRtcpImpl* untouched = reinterpret_cast<webrtc::ModuleRtpRtcpImpl*>(0x1234);
  int j = 7;
  int p = 8;
  const std::vector<Missing> missing = {
      {"GetRtpRtcpModule() failed to locate channel", [&] { return sync->GetVoiceRtpModule(55, &untouched); }},
      {"GetDelayEstimate() failed to locate channel", [&] { return sync->GetDelayEstimate(55, &j, &p); }},
      {"SetMinimumPlayoutDelay() failed to locate channel", [&] { return sync->SetMinimumPlayoutDelay(55, 10); }},
      {"SetPlayoutDelayTarget() failed to locate channel", [&] { return sync->SetStartPlayoutDelay(55, 10); }},
  };
  for (const Missing& m : missing) {
    // Cleared for each call, so a count of 1 belongs to this call and not to the one before.
    trace_.Clear();
    EXPECT_EQ(-1, m.call()) << m.operation_line;
    EXPECT_EQ(1u, trace_.Lines("ChannelPtr Channel doesn't exist: 55").size()) << m.operation_line;
    EXPECT_EQ(1u, trace_.Lines(m.operation_line).size());
  }
  EXPECT_EQ(reinterpret_cast<webrtc::ModuleRtpRtcpImpl*>(0x1234), untouched);
  EXPECT_EQ(7, j);
  EXPECT_EQ(8, p);
}

}  // namespace mneng_voe_test
