// The video engine: channel ids and their reuse, the 300-channel limit, one
// channel group per created channel (or a shared one), the group's modules
// on the process thread of its first channel, the receiver snapshot every
// 5000 ms on the driven clock with its CNAME grouping, and channels coming
// and going while the process threads run their passes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_vie_group.h"
#include "mneng_test_util.h"

namespace mneng_vie_test {

using mneng_test_util::DrivenTime;
using mneng_test_util::Gaps;
using mneng_test_util::TraceRecorder;
using webrtc::MnetVie;
using webrtc::MnetVig;
using webrtc::ReceiverBweStatus;

// Runs a live MnetVie on time that moves only when a test advances it, and judges it by return
// codes, by the pointers it hands out and by its trace. The engine's process threads sleep on
// clocks owned by time_, so a test advances time_, which waits until they sleep again, and then
// reads exact run times from trace_. The engine has to go before both. The parameterised part at
// the end needs no engine: it feeds hand-made lists to the static GroupByCname.
class VieEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_ = std::make_unique<MnetVie>(0, time_.Env()); }
  void TearDown() override {
    // Once retired, Idle looks at no thread clock any more, so a thread that is ending is not
    // waited for.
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
  std::unique_ptr<MnetVie> engine_;
};

TEST_F(VieEngineTest, LowestFreeIdIsReusedAndEveryChannelHasAGroupOfItsOwn) {
  EXPECT_EQ(0, Create());
  EXPECT_EQ(1, Create());
  EXPECT_EQ(2, Create());
  EXPECT_EQ(3, engine_->NumberOfGroups());
  MnetVig* g0 = engine_->ChannelGroup(0);
  MnetVig* g2 = engine_->ChannelGroup(2);
  ASSERT_NE(nullptr, g0);
  EXPECT_NE(g0, g2);
  EXPECT_NE(g0->GetBitrateController(), g2->GetBitrateController());

  // An emptied record keeps the lines of earlier calls out of the order checks below.
  trace_.Clear();
  EXPECT_EQ(0, engine_->DeleteChannel(1));
  const int group_line = trace_.IndexOf("DeleteChannel ChannelGroup deleted for channel 1");
  const int channel_line = trace_.IndexOf("DeleteChannel Channel 1 deleted");
  // IndexOf gives -1 for a missing line, which would pass as coming first; hence this check. A
  // missing channel line fails the comparison below, as no index is less than -1.
  ASSERT_GE(group_line, 0);
  EXPECT_LT(group_line, channel_line);
  // The group is always told to switch the channel's bandwidth estimation
  // off; a channel without it refuses (and says so) before it goes.
  const int bwe_line = trace_.IndexOf("BWE: SetBweStatus failed. Already disabled");
  ASSERT_GE(bwe_line, 0);
  EXPECT_LT(bwe_line, group_line);
  EXPECT_EQ(2, engine_->NumberOfGroups());
  EXPECT_EQ(nullptr, engine_->ChannelGroup(1));
  EXPECT_EQ(1, Create());

  // A second delete of the same id is refused and traced.
  EXPECT_EQ(0, engine_->DeleteChannel(1));
  EXPECT_EQ(-1, engine_->DeleteChannel(1));
  EXPECT_EQ(1u, trace_.Lines("DeleteChannel Channel doesn't exist: 1").size());
}

TEST_F(VieEngineTest, ThreeHundredChannelsAtMost) {
  for (int32_t i = 0; i < MnetVie::kViEMaxNumberOfChannels; ++i) ASSERT_EQ(i, Create());
  int32_t id = 12345;
  EXPECT_EQ(-1, engine_->CreateChannel(&id));
  EXPECT_EQ(12345, id);
  EXPECT_EQ(1u, trace_.Lines("Max number of channels reached: 300").size());
  // Now 150 is the only free id, so the next create has to return it.
  EXPECT_EQ(0, engine_->DeleteChannel(150));
  EXPECT_EQ(150, Create());
}

TEST_F(VieEngineTest, ChannelInGroupSharesTheGroupUntilTheLastOneLeaves) {
  const int32_t first = Create();
  int32_t second = -1;
  // The second argument is a channel already in the wanted group, not a number of the group.
  ASSERT_EQ(0, engine_->CreateChannelInGroup(&second, first));
  EXPECT_EQ(1, second);
  MnetVig* group = engine_->ChannelGroup(first);
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(group, engine_->ChannelGroup(second));
  EXPECT_EQ(1, engine_->NumberOfGroups());
  EXPECT_EQ((std::set<int32_t>{0, 1}), group->Channels());

  // No group for an unknown channel: no id is taken.
  int32_t none = 77;
  EXPECT_EQ(-1, engine_->CreateChannelInGroup(&none, 42));
  EXPECT_EQ(77, none);
  EXPECT_EQ(2, engine_->NumberOfChannels());

  // The channel that brought the group leaves first; the group has to stay, at the same address,
  // for the one that joined.
  EXPECT_EQ(0, engine_->DeleteChannel(first));
  EXPECT_EQ(group, engine_->ChannelGroup(second));
  EXPECT_EQ(1, engine_->NumberOfGroups());
  EXPECT_EQ(0, engine_->DeleteChannel(second));
  EXPECT_EQ(0, engine_->NumberOfGroups());
}

TEST_F(VieEngineTest, GroupModulesAndChannelsRunOnTheirThreadAtTheirPeriods) {
  const int32_t id = Create();
  MnetVig* group = engine_->ChannelGroup(id);
  webrtc::MnetVic* channel = engine_->ChannelPtr(id);
  ASSERT_NE(nullptr, group);
  ASSERT_NE(nullptr, channel);
  webrtc::ProcessThread* thread = engine_->PoolThread(0);
  EXPECT_EQ(thread, group->GetProcessThread());
  // Already registered: a second registration is refused.
  EXPECT_EQ(-1, thread->RegisterModule(group->GetCallStats()));
  EXPECT_EQ(-1, thread->RegisterModule(group->GetBitrateController()));
  // The wrapped estimator is the registered module, not the wrapper around it, which is why the
  // wrapper shows no run further down.
  EXPECT_EQ(-1, thread->RegisterModule(group->GetRemoteBitrateEstimator()->Wrapped()));
  EXPECT_EQ(-1, thread->RegisterModule(channel));
  EXPECT_EQ(-1, thread->RegisterModule(channel->GetVideoRtpRtcp()));
  EXPECT_EQ(-1, engine_->EngineThread()->RegisterModule(engine_.get()));

  time_.Advance(5000, 5);
  const std::vector<int64_t> stats_runs = trace_.Runs(group->GetCallStats());
  // Five periods of 1000 ms fit in; the floor of four leaves room for where the first run falls.
  // Without it the loop below would pass on an empty list of gaps.
  ASSERT_GE(stats_runs.size(), 4u);
  for (int64_t gap : Gaps(stats_runs)) EXPECT_EQ(1000, gap);
  EXPECT_GE(trace_.Runs(group->GetBitrateController()).size(), 1u);
  EXPECT_GE(trace_.Runs(group->GetRemoteBitrateEstimator()->Wrapped()).size(), 4u);
  EXPECT_TRUE(trace_.Runs(group->GetRemoteBitrateEstimator()).empty());
  EXPECT_GE(trace_.Runs(channel).size(), 4u);
  const std::vector<int64_t> rtp_runs = trace_.Runs(channel->GetVideoRtpRtcp());
  ASSERT_GE(rtp_runs.size(), 9u);
  for (int64_t gap : Gaps(rtp_runs)) EXPECT_EQ(500, gap);
}

TEST_F(VieEngineTest, SnapshotEveryFiveSecondsOnTheDrivenClock) {
  // The first two ids are 0 and 1, so the trace names this one Vic 0 and the receiver Vic 1.
  const int32_t sender = Create();
  const int32_t receiver = Create();
  ASSERT_EQ(0, engine_->ChannelPtr(sender)->Init(true));
  ASSERT_EQ(0, engine_->ChannelPtr(receiver)->Init(false));
  ASSERT_EQ(0, engine_->SetBweSendBitrate(sender, 2000000, 100000, 500000));
  ASSERT_EQ(0, engine_->SetBweStatus(sender, true));
  EXPECT_EQ(-1, engine_->SetBweStatus(99, true));

  std::list<ReceiverBweStatus> list(1);
  list.front().ssrc = 0xABCD;  // what the caller's list held before
  int32_t revision = -7;
  EXPECT_GE(engine_->TimeUntilNextProcess(), 0);
  // 714 steps of 7 ms and a last one of 1 ms end at exactly 4999, one millisecond short of the
  // first snapshot.
  time_.Advance(4999, 7);
  EXPECT_EQ(0, engine_->SnapshotRevision());
  EXPECT_EQ(-1, engine_->GetBweSendStatus(sender, &list, &revision));
  EXPECT_EQ(-7, revision);
  EXPECT_EQ(0u, trace_.Lines("BWE: Vie send status").size());

  time_.Advance(1);
  EXPECT_EQ(1, engine_->SnapshotRevision());
  EXPECT_GE(engine_->TimeUntilNextProcess(), 0);
  EXPECT_LE(engine_->TimeUntilNextProcess(), 5000);
  time_.Advance(5000, 10);
  time_.Advance(5000, 10);
  EXPECT_EQ(3, engine_->SnapshotRevision());
  const std::vector<int64_t> runs = trace_.Runs(engine_.get());
  ASSERT_EQ(3u, runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    // From a start at 1000000 the runs are due at 1005000, 1010000 and 1015000, without drift.
    EXPECT_EQ(DrivenTime::kStartMs + 5000 * static_cast<int64_t>(i + 1), runs[i]);
  }
  EXPECT_EQ(3u, trace_.Lines("BWE: Vie send status").size());
  EXPECT_EQ(1u, trace_.Lines("Rev 3").size());

  // The sending channel has its part (appended to what the list held); the
  // receiving one none.
  EXPECT_EQ(0, engine_->GetBweSendStatus(sender, &list, &revision));
  EXPECT_EQ(3, revision);
  ASSERT_GE(list.size(), 1u);
  EXPECT_EQ(0xABCDu, list.front().ssrc);
  EXPECT_EQ(3u, trace_.Lines("Vic 0").size());
  EXPECT_TRUE(trace_.Lines("Vic 1").empty());
  revision = -7;
  EXPECT_EQ(-1, engine_->GetBweSendStatus(receiver, &list, &revision));
  EXPECT_EQ(-7, revision);
  ASSERT_EQ(0, engine_->SetBweStatus(sender, false));
}

// A snapshot counts even with nothing to report: 10000 ms give revisions 1 and 2 and no channel
// line.
TEST_F(VieEngineTest, EngineWithoutSendingChannelsDumpsTheRevisionOnly) {
  Create();
  time_.Advance(10000, 10);
  EXPECT_EQ(2, engine_->SnapshotRevision());
  EXPECT_EQ(1u, trace_.Lines("Rev 1").size());
  EXPECT_EQ(1u, trace_.Lines("Rev 2").size());
  EXPECT_TRUE(trace_.Lines("Vic ").empty());
}

// Channels created and deleted from another thread while the process
// threads run passes over them.
TEST_F(VieEngineTest, ChannelsComeAndGoWhileThePassesRun) {
  const int32_t keeper = Create();
  std::atomic<bool> done{false};
  std::atomic<int> cycles{0};
  std::thread churn([&] {
    for (int i = 0; i < 40; ++i) {
      int32_t a = -1;
      int32_t b = -1;
      // A refused create ends the churn early; done is still set, so the main loop ends, and the
      // cycle count then shows the failure.
      if (engine_->CreateChannel(&a) != 0 || engine_->CreateChannelInGroup(&b, a) != 0) break;
      engine_->ChannelPtr(b)->Init(true);
      engine_->SetBweSendBitrate(b, 2000000, 100000, 500000);
      engine_->SetBweStatus(b, true);
      // Even rounds delete the creator of the group first, odd rounds the one that joined, so the
      // group ends through either.
      engine_->DeleteChannel(i % 2 == 0 ? a : b);
      engine_->DeleteChannel(i % 2 == 0 ? b : a);
      ++cycles;
    }
    done = true;
  });
  while (!done) time_.Advance(5, 5);
  // Joined before the counts are read and before TearDown takes the engine from under the thread.
  churn.join();
  EXPECT_EQ(40, cycles.load());
  EXPECT_EQ(1, engine_->NumberOfChannels());
  EXPECT_EQ(1, engine_->NumberOfGroups());
  EXPECT_NE(nullptr, engine_->ChannelPtr(keeper));
}

// ---- CNAME grouping of a snapshot ------------------------------------------

struct Receiver {
  int32_t channel;
  const char* cname;
  // 0 means that no other channel has a receiver of this name.
  uint32_t expected_group;
};

struct GroupingCase {
  const char* name;
  std::vector<Receiver> receivers;
};

class CnameGroupingTest : public ::testing::TestWithParam<GroupingCase> {};

// Groups are numbered from 1 as shared names turn up, going through the channels in ascending
// order. In two_channels, x comes first in channel 3 and gets 1, y gets 2, and both y of channel 7
// get 2. In three_channels, a is alone and stays 0, b gets 1, and c, first met in channel 2, gets
// 2.
TEST_P(CnameGroupingTest, NumbersSharedReceiversInOrderOfDiscovery) {
  std::map<int32_t, std::list<ReceiverBweStatus>> lists;
  for (const Receiver& r : GetParam().receivers) {
    ReceiverBweStatus status;
    std::snprintf(status.cname, sizeof(status.cname), "%s", r.cname);
    lists[r.channel].push_back(status);
  }
  // The snapshot points into lists, so the group numbers written through it can be read back
  // there.
  std::map<int32_t, std::list<ReceiverBweStatus>*> snapshot;
  for (auto& entry : lists) snapshot[entry.first] = &entry.second;
  MnetVie::GroupByCname(&snapshot);
  // One read position per channel: the case is walked in the order that filled the lists, so the
  // n-th receiver of a channel meets its n-th status.
  std::map<int32_t, std::list<ReceiverBweStatus>::iterator> next;
  for (auto& entry : lists) next[entry.first] = entry.second.begin();
  for (const Receiver& r : GetParam().receivers) {
    EXPECT_EQ(r.expected_group, next[r.channel]->group) << r.channel << " " << r.cname;
    ++next[r.channel];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CnameGroupingTest,
    ::testing::Values(
        // Channels 3 and 7: A (x), B (y) / C (y), D (x), E (y).
        GroupingCase{"two_channels",
                     {{3, "x", 1}, {3, "y", 2}, {7, "y", 2}, {7, "x", 1}, {7, "y", 2}}},
        GroupingCase{"empty_cnames_match", {{1, "", 1}, {2, "", 1}}},
        GroupingCase{"same_channel_only", {{4, "z", 0}, {4, "z", 0}, {5, "w", 0}}},
        GroupingCase{"three_channels",
                     {{1, "a", 0}, {1, "b", 1}, {2, "c", 2}, {2, "b", 1}, {3, "c", 2}, {3, "b", 1}}}),
    [](const ::testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

}  // namespace mneng_vie_test
