// The event road's shortcuts keep its behaviour: the owner's routing index
// follows every change of the maps and the list (also one made by a handler
// during a dispatch), the event lines read as printf made them, a queued
// Task holds any block, and a UserInfo past its inline slots keeps order.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtc/ctrl/cameractrl.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/monitorctrl.h"
#include "mtc/platform/platform.h"

namespace {

using mtc::platform::Box;
using mtc::platform::DispatchQueue;
using mtc::platform::Task;
using mtc::platform::UserInfo;

using ctrltest::NotProcessed;

// Feeds event numbers to the owner's adapters and checks two traces of a dispatch: the order in
// which handlers ran and the lines print_ collected. The fixture tests change handler maps between
// feeds or inside a running handler, so a stale routing index shows up as a missing or extra call.
// The tests without the fixture check that a Task owns its block, that drained queues run blocks
// in posting order, and that a UserInfo grown past its inline slots still refuses duplicate keys.
class PerfRoadTest : public ctrltest::CtrlTest {};

TEST_F(PerfRoadTest, TheRoutingFollowsMapsChangedBetweenEvents) {
  std::vector<std::string> calls;
  FeedRaw(7101);  // the index is built with nobody mapping 7101
  EXPECT_EQ(print_.Count(NotProcessed("7101")), 1u);
  Owner()->GetDcsCtrl()->AddMsgHandler(7101, [&](const MtApiEvent&) {
    calls.push_back("dcs");
    return 1u;
  });
  Owner()->GetMonitorCtrl()->AddMsgHandler(7101, [&](const MtApiEvent&) {
    calls.push_back("monitor");
    return 1u;
  });
  FeedRaw(7101);
  EXPECT_EQ(calls, (std::vector<std::string>{"monitor", "dcs"})) << "list order, not the order of mapping";
  // One line per handler that ran, not per event: a single feed reached two adapters.
  EXPECT_EQ(print_.Count("HandleMsg:7101\n"), 2u);
  Owner()->GetMonitorCtrl()->RemoveMsgHandler(7101);
  calls.clear();
  FeedRaw(7101);
  EXPECT_EQ(calls, (std::vector<std::string>{"dcs"}));
  Owner()->GetDcsCtrl()->ClearMsgHandlers();
  calls.clear();
  FeedRaw(7101);
  EXPECT_TRUE(calls.empty());
  // print_ is not cleared between feeds, so this counts the first feed, before any mapping, and
  // the last, after the maps were emptied.
  EXPECT_EQ(print_.Count(NotProcessed("7101")), 2u);
}

TEST_F(PerfRoadTest, AMapChangedByAHandlerCountsForTheRestOfThatDispatch) {
  std::vector<std::string> calls;
  // The monitor adapter stands before the common and camera adapters.
  Owner()->GetMonitorCtrl()->AddMsgHandler(7102, [&](const MtApiEvent&) {
    calls.push_back("monitor");
    Owner()->GetCameraCtrl()->AddMsgHandler(7102, [&](const MtApiEvent&) {
      calls.push_back("camera");
      return 1u;
    });
    // Common was mapped when the dispatch began and its turn has not come yet, so a list of
    // targets fixed at the start would still call it and miss camera.
    Owner()->GetCommonCtrl()->RemoveMsgHandler(7102);
    return 1u;
  });
  Owner()->GetCommonCtrl()->AddMsgHandler(7102, [&](const MtApiEvent&) {
    calls.push_back("common");
    return 1u;
  });
  FeedRaw(7102);
  EXPECT_EQ(calls, (std::vector<std::string>{"monitor", "camera"}));
}

TEST_F(PerfRoadTest, TheEventLinesReadAsPrintfMadeThem) {
  struct Case {
    uint32_t event;
    std::string text;  // "%d" of the number
  };
  // Event numbers are unsigned but print as signed 32-bit values, so those from 0x80000000 up come
  // out negative: UINT32_MAX reads as -1.
  const Case cases[] = {{0, "0"}, {7, "7"}, {7103, "7103"}, {UINT32_MAX, "-1"}, {0x80000000u, std::to_string(INT_MIN)},
                        {0x7FFFFFFFu, std::to_string(INT_MAX)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FeedRaw(c.event);
    EXPECT_EQ(print_.Count(NotProcessed(c.text)), 1u);
  }
  // The same number twice in a row, then another: each line is printed.
  Owner()->GetDcsCtrl()->AddMsgHandler(7104, [](const MtApiEvent&) { return 1u; });
  Owner()->GetCameraCtrl()->AddMsgHandler(7104, [](const MtApiEvent&) { return 1u; });
  Owner()->GetCameraCtrl()->AddMsgHandler(7105, [](const MtApiEvent&) { return 1u; });
  FeedRaw(7104);
  FeedRaw(7105);
  FeedRaw(7104);
  // Two feeds of 7104 times two handlers make four lines; a line text reused from the previous
  // event must not swallow a repeat or leak into 7105.
  EXPECT_EQ(print_.Count("HandleMsg:7104\n"), 4u);
  EXPECT_EQ(print_.Count("HandleMsg:7105\n"), 1u);
}

TEST(PerfTaskTest, ATaskHoldsSmallLargeAndMoveOnlyBlocks) {
  int ran = 0;
  auto shared = std::make_shared<int>(3);
  // Watches the captured int without owning it; once shared is moved into the block, the Task
  // alone keeps it alive.
  std::weak_ptr<int> watch = shared;
  {
    Task small([&ran, s = std::move(shared)] { ran += *s; });
    ASSERT_TRUE(static_cast<bool>(small));
    Task moved(std::move(small));
    EXPECT_FALSE(static_cast<bool>(small));  // NOLINT(bugprone-use-after-move): a moved-from Task is empty
    moved();
    EXPECT_EQ(ran, 3);
    EXPECT_FALSE(watch.expired()) << "the capture lives as long as the task";
  }
  EXPECT_TRUE(watch.expired()) << "and goes with it";

  std::array<char, 256> big{};
  big[255] = 5;
  Task large([big, &ran] { ran += big[255]; });
  Task other;
  // Moving must carry the 256-byte capture along: its last byte adds 5 to the 3 already in ran.
  other = std::move(large);
  other();
  EXPECT_EQ(ran, 8);
  other = nullptr;
  EXPECT_FALSE(static_cast<bool>(other));

  // A unique_ptr capture makes the block move-only, which std::function could not hold.
  auto owned = std::make_unique<int>(11);
  Task moveOnly([p = std::move(owned), &ran] { ran += *p; });
  moveOnly();
  EXPECT_EQ(ran, 19);

  // A block that wraps nothing callable gives an empty Task, so testing the Task is enough before
  // calling it.
  EXPECT_FALSE(static_cast<bool>(Task(std::function<void()>())));
  void (*none)() = nullptr;
  EXPECT_FALSE(static_cast<bool>(Task(none)));
}

TEST(PerfTaskTest, QueuesDropEmptyBlocksAndRunTheOthersInOrder) {
  // In manual mode the blocks wait for drainAll, which makes the count and order exact. The switch
  // is static, so it is turned back off for whatever runs later.
  DispatchQueue::setManual(true);
  std::vector<int> ran;
  auto serial = DispatchQueue::serial("perf");
  serial->async(std::function<void()>());  // empty: dropped
  std::function<void()> first = [&ran] { ran.push_back(1); };
  serial->async(first);  // a copy: the caller keeps its own
  DispatchQueue::concurrent("perf")->async([&ran, tail = std::string(100, 'x')] { ran.push_back(2); });
  EXPECT_EQ(DispatchQueue::drainAll(), 2u);
  DispatchQueue::setManual(false);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Still callable after being queued, so async did not empty the caller's function; this direct
  // call adds the third entry.
  first();
  EXPECT_EQ(ran.size(), 3u);
}

TEST(PerfUserInfoTest, PastItsInlineSlotsAUserInfoKeepsOrderAndUniqueKeys) {
  UserInfo info;
  std::vector<std::string> keys;
  for (int i = 0; i < 9; ++i) {
    keys.push_back("k" + std::to_string(i));
    const uint32_t v = static_cast<uint32_t>(i);
    EXPECT_TRUE(info.set(keys.back(), Box::of(v, "I")));
    EXPECT_FALSE(info.set("k0", Box::of(v, "I"))) << "k0 is there";
  }
  ASSERT_EQ(info.size(), 9u);
  std::vector<std::string> seen;
  for (const auto& [key, box] : info) seen.push_back(key);
  EXPECT_EQ(seen, keys);
  for (int i = 0; i < 9; ++i) {
    // 99 is no stored value, so a get that wrote nothing would be noticed. For k0 the expected 0
    // also proves that the refused sets, the last with 8, did not overwrite it.
    uint32_t v = 99;
    ASSERT_NE(info.find(keys[i]), nullptr);
    EXPECT_TRUE(info.find(keys[i])->get(&v));
    EXPECT_EQ(v, static_cast<uint32_t>(i));
  }
  const UserInfo copy = info;
  EXPECT_EQ(copy.size(), 9u);
  EXPECT_TRUE(copy.find("k8")->sharesBufferWith(*info.find("k8")));
}

}  // namespace
