#pragma once
// Queue-order checks of the adapters on the real dispatch pool: a recorder of
// the notifications observed, in arrival order, that can hold the first
// observer call of one event (the queue that runs it waits with it), and the
// fixture that lets the pool run the blocks.
//
//   class MyQueuesTest : public ctrltest::PoolQueuesTest {};
//   TEST_F(MyQueuesTest, PagesKeepTheirOrder) {
//     ctrltest::QueueRecorder rec(6125);     // hold the first 6125
//     rec.Observe(6125);
//     rec.Observe(6126);
//     ... feed 6125 ...
//     ASSERT_TRUE(rec.WaitHeld());
//     ... feed the rest ...
//     rec.Release();
//     ASSERT_TRUE(rec.WaitFor([](const auto& a) { return a.size() == 3; }));
//   }

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/dispatch.h"

namespace ctrltest {

class QueueRecorder {
 public:
  explicit QueueRecorder(uint32_t held = 0) : held_(held) {}
  ~QueueRecorder() {
    Release();
    for (uint32_t event : events_) UnregisterEventObserver(event, this);
  }
  QueueRecorder(const QueueRecorder&) = delete;
  QueueRecorder& operator=(const QueueRecorder&) = delete;

  void Observe(uint32_t event) {
    events_.push_back(event);
    RegisterEventObserver(event, this, [this, event](const mtc::platform::Notification& n) { OnNote(event, n); });
  }
  // Waits (bounded) until pred holds over the arrivals.
  bool WaitFor(const std::function<bool(const std::vector<uint32_t>&)>& pred) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return pred(arrived_); });
  }
  // Waits (bounded) until the held event's first observer call is waiting.
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return holding_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<uint32_t> Arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  // The most observer calls of the event that ran at one time.
  int MostAtOnce(uint32_t event) const {
    std::lock_guard lock(mutex_);
    auto it = mostAtOnce_.find(event);
    return it == mostAtOnce_.end() ? 0 : it->second;
  }
  // The most observer calls of any of the observed events that ran at one time.
  int MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnceAll_;
  }
  // The first bytes of each arrival's second value, per event.
  std::vector<uint8_t> Marks(uint32_t event) const {
    std::lock_guard lock(mutex_);
    auto it = marks_.find(event);
    return it == marks_.end() ? std::vector<uint8_t>{} : it->second;
  }

 private:
  void OnNote(uint32_t event, const mtc::platform::Notification& n) {
    std::unique_lock lock(mutex_);
    const int atOnce = ++atOnce_[event];
    if (atOnce > mostAtOnce_[event]) mostAtOnce_[event] = atOnce;
    mostAtOnceAll_ = std::max(mostAtOnceAll_, ++atOnceAll_);
    if (n.userInfo && n.userInfo->size() > 1) {
      const mtc::platform::Box& second = std::next(n.userInfo->begin())->second;
      if (!second.empty()) marks_[event].push_back(second.data()[0]);
    }
    if (event == held_ && !heldOnce_) {
      heldOnce_ = true;
      holding_ = true;
      cv_.notify_all();
      cv_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
      holding_ = false;
    }
    arrived_.push_back(event);
    --atOnce_[event];
    --atOnceAll_;
    cv_.notify_all();
  }

  const uint32_t held_;
  std::vector<uint32_t> events_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<uint32_t> arrived_;
  std::map<uint32_t, std::vector<uint8_t>> marks_;
  bool heldOnce_ = false;
  bool holding_ = false;
  bool released_ = false;
  std::map<uint32_t, int> atOnce_;  // observer calls running, per event
  std::map<uint32_t, int> mostAtOnce_;
  int atOnceAll_ = 0;
  int mostAtOnceAll_ = 0;
};

// The events of `events` that `keep` keeps, in order.
inline std::vector<uint32_t> Only(const std::vector<uint32_t>& events, const std::function<bool(uint32_t)>& keep) {
  std::vector<uint32_t> out;
  for (uint32_t e : events)
    if (keep(e)) out.push_back(e);
  return out;
}

// The pool runs the blocks for these tests; the fixture's manual mode is back
// at the end.
class PoolQueuesTest : public CtrlTest {
 protected:
  void SetUp() override {
    CtrlTest::SetUp();
    mtc::platform::DispatchQueue::setManual(false);
  }
  void TearDown() override {
    mtc::platform::DispatchQueue::setManual(true);
    CtrlTest::TearDown();
  }
};

}  // namespace ctrltest
