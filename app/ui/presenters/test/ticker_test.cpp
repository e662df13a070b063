// The ticker's durations from the text's width, its queue and the cycle
// numbers that keep one cycle's end from ending another.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "meetingpresenters/tickerpresenter.h"

namespace tickerpresenter_test {

using meetingpresenters::TickerPresenter;
using meetingpresenters::tickerDurationSeconds;
using CycleEnd = meetingpresenters::TickerPresenter::CycleEnd;

struct TickerWidthCase {
  // Every full 500 of width gives ten seconds, with ten as the least: 1499.99 holds two such steps
  // and gets 20, 2600 holds five and gets 50. Zero and negative widths fall to the least value.
  // NaN does too, and must be caught before any conversion, since turning it into an integer is
  // undefined in C++.
  double width;
  int64_t seconds;
};

class TickerPresenterDurationTest : public ::testing::TestWithParam<TickerWidthCase> {};

TEST_P(TickerPresenterDurationTest, TheCycleLengthFollowsTheWidth) {
  EXPECT_EQ(tickerDurationSeconds(GetParam().width), GetParam().seconds) << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, TickerPresenterDurationTest,
    ::testing::Values(TickerWidthCase{0, 10}, TickerWidthCase{-5, 10}, TickerWidthCase{500, 10},
                      TickerWidthCase{500.5, 10}, TickerWidthCase{501, 10}, TickerWidthCase{999, 10},
                      TickerWidthCase{999.9, 10}, TickerWidthCase{1000, 20}, TickerWidthCase{1250, 20},
                      TickerWidthCase{1499, 20}, TickerWidthCase{1499.99, 20}, TickerWidthCase{1500, 30},
                      TickerWidthCase{2600, 50}, TickerWidthCase{std::numeric_limits<double>::quiet_NaN(), 10}));

TEST(TickerPresenterQueueTest, OnlyTheFirstMessageStartsACycleTheOthersWaitTheirTurn) {
  TickerPresenter ticker;
  // A true result tells the caller to start a cycle; while a message is on show, add returns false
  // and the new one just waits.
  EXPECT_TRUE(ticker.add("a"));
  const TickerPresenter::Cycle first = ticker.startCycle(1000);
  EXPECT_EQ(first.text, "a");
  EXPECT_EQ(first.durationMs, 20'000);
  // The label is 20 wider than the text it was given: 1000 + 20.
  EXPECT_EQ(first.labelWidth, 1020);
  EXPECT_FALSE(ticker.add("b"));
  EXPECT_FALSE(ticker.add("c"));
  EXPECT_EQ(ticker.runningCycle(), first.number);

  // Ending a cycle removes its message but does not start the next one; after kNext the caller has
  // to call startCycle with the new text's width.
  EXPECT_EQ(ticker.endCycle(first.number), CycleEnd::kNext);
  EXPECT_EQ(ticker.current(), "b");
  const TickerPresenter::Cycle second = ticker.startCycle(10);
  EXPECT_NE(second.number, first.number);
  EXPECT_EQ(second.text, "b");
  EXPECT_EQ(ticker.endCycle(second.number), CycleEnd::kNext);
  const TickerPresenter::Cycle third = ticker.startCycle(10);
  EXPECT_EQ(third.text, "c");
  EXPECT_EQ(ticker.endCycle(third.number), CycleEnd::kHideStrip);
  EXPECT_TRUE(ticker.empty());
  // Cycle number 0 means that nothing is running.
  EXPECT_EQ(ticker.runningCycle(), 0u);
}

// Two queued messages of one text: the first cycle's end may not be taken
// for the second's, nor end it a second time.
TEST(TickerPresenterQueueTest, TwoMessagesOfOneTextAreBothShown) {
  TickerPresenter ticker;
  ASSERT_TRUE(ticker.add("系统消息: 同一条"));
  const TickerPresenter::Cycle first = ticker.startCycle(100);
  ticker.add("系统消息: 同一条");
  ASSERT_EQ(ticker.endCycle(first.number), CycleEnd::kNext);
  const TickerPresenter::Cycle second = ticker.startCycle(100);
  EXPECT_EQ(second.text, first.text);
  // The first cycle's end again (a late step): stale, the second runs on.
  EXPECT_EQ(ticker.endCycle(first.number), CycleEnd::kStale);
  // The stale end removed nothing, so the second message is still queued.
  EXPECT_EQ(ticker.size(), 1u);
  EXPECT_EQ(ticker.endCycle(second.number), CycleEnd::kHideStrip);
}

TEST(TickerPresenterQueueTest, AFullQueueDropsTheOldestWaitingMessageNeverTheOneOnShow) {
  meetingpresenters::TickerPresenter ticker;
  const size_t max = meetingpresenters::TickerPresenter::kMaxQueued;
  ASSERT_TRUE(ticker.add("m0"));
  // The cycle must be running before the queue fills up, because m0 is protected as the message on
  // show.
  const auto first = ticker.startCycle(100);
  for (size_t i = 1; i < max; ++i) EXPECT_FALSE(ticker.add("m" + std::to_string(i)));
  EXPECT_EQ(ticker.size(), max);
  // Fifty more: the queue stays at its bound, m0 stays on show, m1 ... m50 go.
  for (size_t i = max; i < max + 50; ++i) EXPECT_FALSE(ticker.add("m" + std::to_string(i)));
  EXPECT_EQ(ticker.size(), max);
  EXPECT_EQ(ticker.current(), "m0");
  EXPECT_EQ(ticker.endCycle(first.number), meetingpresenters::TickerPresenter::CycleEnd::kNext);
  EXPECT_EQ(ticker.current(), "m51");
  // The end took m0 itself out, hence one below the bound.
  EXPECT_EQ(ticker.size(), max - 1);
}

TEST(TickerPresenterQueueTest, AClearedQueueMakesTheRunningCycleStale) {
  TickerPresenter ticker;
  ticker.add("old");
  const TickerPresenter::Cycle old = ticker.startCycle(100);
  // Clearing must not restart the cycle numbers: if the new cycle got the old number again, the
  // late end below would stop the wrong message.
  ticker.clear();
  EXPECT_TRUE(ticker.add("new"));
  const TickerPresenter::Cycle fresh = ticker.startCycle(100);
  EXPECT_EQ(ticker.endCycle(old.number), CycleEnd::kStale);
  EXPECT_EQ(ticker.current(), "new");
  EXPECT_EQ(ticker.endCycle(fresh.number), CycleEnd::kHideStrip);
  // The last end left the running number at 0, yet an end with 0 must not count as a match.
  EXPECT_EQ(ticker.endCycle(0), CycleEnd::kStale);
}

TEST(TickerPresenterQueueTest, AnEmptyQueueScrollsTheEmptyTextTenSecondsThenHides) {
  TickerPresenter ticker;
  // Starting without any message is allowed and still gives a cycle that can be ended by its
  // number.
  const TickerPresenter::Cycle cycle = ticker.startCycle(0);
  EXPECT_EQ(cycle.text, "");
  EXPECT_EQ(cycle.durationMs, 10'000);
  EXPECT_EQ(cycle.labelWidth, 20);
  EXPECT_EQ(ticker.endCycle(cycle.number), CycleEnd::kHideStrip);
}

}  // namespace tickerpresenter_test
