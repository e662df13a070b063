#pragma once
// Support of the media engine tests: one driven time for an engine, its
// channels and all its process threads (each thread sleeps on a clock of
// its own and wakes when the time reaches its deadline), and a recorder of
// the engine trace that keeps which module each process thread ran when.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/trace.h"
#include "mnet_engine/mnet_engine_env.h"
#include "mnet_engine/mnet_engine_types.h"
#include "modules/utility/source/module.h"
#include "modules/utility/source/process_thread_impl.h"

namespace mneng_test_util {

class DrivenTime;

// The time and sleep of one process thread.
class ThreadClock : public webrtc::ProcessThreadClock {
 public:
  explicit ThreadClock(DrivenTime* time) : time_(time) {}
  int64_t NowMs() override;
  webrtc::EventTypeWrapper Wait(unsigned long max_time_ms) override;
  void Wake() override;

 private:
  friend class DrivenTime;
  DrivenTime* const time_;
  bool sleeping_ = false;
  bool woken_ = false;
  bool started_ = true;  // every engine thread starts right after it is made
  int64_t deadline_ = 0;
};

// Time moves only by Advance. The kit clock of the channels follows it.
class DrivenTime {
 public:
  static constexpr int64_t kStartMs = 1000000;

  DrivenTime() : clock_(kStartMs * 1000) {}

  webrtc::SimulatedClock* clock() { return &clock_; }
  int64_t NowMs() {
    std::lock_guard<std::mutex> hold(mutex_);
    return now_;
  }
  // The environment of an engine on this time.
  webrtc::MnetEngineEnv Env() {
    webrtc::MnetEngineEnv env;
    env.clock = &clock_;
    env.thread_clock = [this](int32_t) -> webrtc::ProcessThreadClock* {
      std::lock_guard<std::mutex> hold(mutex_);
      clocks_.push_back(std::make_unique<ThreadClock>(this));
      return clocks_.back().get();
    };
    return env;
  }
  // Moves the time on in steps of at most step_ms, letting every thread run
  // what is due after each step.
  void Advance(int64_t ms, int64_t step_ms = 1) {
    while (ms > 0) {
      const int64_t step = ms < step_ms ? ms : step_ms;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        clock_.AdvanceTimeMilliseconds(step);
        now_ += step;
        changed_.notify_all();
      }
      ms -= step;
      ASSERT_TRUE(Idle());
    }
  }
  // True once every thread that has started sleeping sleeps again towards
  // a time not reached yet, with no wake-up pending: everything due has
  // run. (The bound only guards against a hang.)
  bool Idle() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(60), [&] {
      for (const auto& c : clocks_) {
        if (!c->started_ || retired_) continue;
        if (!c->sleeping_ || c->woken_ || c->deadline_ <= now_) return false;
      }
      return true;
    });
  }
  // Called before the engine goes: its threads stop sleeping for good.
  void Retire() {
    std::lock_guard<std::mutex> hold(mutex_);
    retired_ = true;
  }

 private:
  friend class ThreadClock;
  std::mutex mutex_;
  std::condition_variable changed_;
  webrtc::SimulatedClock clock_;
  int64_t now_ = kStartMs;
  bool retired_ = false;
  std::vector<std::unique_ptr<ThreadClock>> clocks_;
};

inline int64_t ThreadClock::NowMs() { return time_->NowMs(); }

inline webrtc::EventTypeWrapper ThreadClock::Wait(unsigned long max_time_ms) {
  std::unique_lock<std::mutex> hold(time_->mutex_);
  if (woken_) {
    woken_ = false;
    return webrtc::kEventSignaled;
  }
  deadline_ = time_->now_ + static_cast<int64_t>(max_time_ms);
  sleeping_ = true;
  time_->changed_.notify_all();
  time_->changed_.wait(hold, [&] { return woken_ || time_->now_ >= deadline_; });
  sleeping_ = false;
  time_->changed_.notify_all();
  if (woken_) {
    woken_ = false;
    return webrtc::kEventSignaled;
  }
  return webrtc::kEventTimeout;
}

inline void ThreadClock::Wake() {
  std::lock_guard<std::mutex> hold(time_->mutex_);
  woken_ = true;
  time_->changed_.notify_all();
}

// The engine trace while a test runs: every line (header and text) and the
// process threads' module runs ("process module=%p pos=%lld" at DEBUG).
class TraceRecorder : public webrtc::TraceCallback {
 public:
  explicit TraceRecorder(uint32_t filter = webrtc::kTraceAll) {
    webrtc::Trace::CreateTrace();
    level_filter_ = webrtc::Trace::LevelFilter();
    webrtc::Trace::SetLevelFilter(filter);
    webrtc::Trace::SetTraceCallback(this);
  }
  // The filter as it was (another holder of the trace keeps it otherwise).
  ~TraceRecorder() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::SetLevelFilter(level_filter_);
    webrtc::Trace::ReturnTrace();
  }
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  void Print(webrtc::TraceLevel /*level*/, const char* message, int length) override {
    std::string line(message, static_cast<size_t>(length));
    std::lock_guard<std::mutex> hold(mutex_);
    const char* run = std::strstr(line.c_str(), "process module=");
    if (run != nullptr) {
      void* module = nullptr;
      long long pos = 0;
      if (std::sscanf(run, "process module=%p pos=%lld", &module, &pos) == 2) runs_[module].push_back(pos);
      return;  // the runs are kept apart, not as lines
    }
    lines_.push_back(std::move(line));
  }
  // The scheduled times at which a module ran.
  std::vector<int64_t> Runs(const webrtc::Module* module) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = runs_.find(const_cast<void*>(static_cast<const void*>(module)));
    return it == runs_.end() ? std::vector<int64_t>() : it->second;
  }
  // The lines holding text, in order.
  std::vector<std::string> Lines(const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  // Index of the first line holding text, -1 when none.
  int IndexOf(const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.clear();
    runs_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::map<void*, std::vector<int64_t>> runs_;
  uint32_t level_filter_ = webrtc::kTraceDefaultLevelFilter;
};

// The packetizer's stack instance as an in-process wire on the driven time:
// what a channel sends (from any thread) reaches the peer's insert function
// delay_ms later, when the test thread calls Deliver.
class Wire : public webrtc::MnetRtpIns {
 public:
  using Insert = std::function<void(const std::vector<uint8_t>& bytes, bool rtcp)>;
  Wire(DrivenTime* time, int64_t delay_ms) : time_(time), delay_ms_(delay_ms) {}
  void Connect(Insert insert) { insert_ = std::move(insert); }

  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override { return Queue(data, length, false); }
  int32_t SendRtcp(int32_t, const uint8_t* data, int32_t length) override { return Queue(data, length, true); }
  int32_t SendRtcpEx(int32_t, const uint8_t* data, int32_t length, int32_t) override {
    return Queue(data, length, true);
  }
  void Deliver() {
    std::deque<Item> due;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      const int64_t now = time_->NowMs();
      while (!queue_.empty() && queue_.front().due <= now) {
        due.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    for (const Item& item : due)
      if (insert_) insert_(item.bytes, item.rtcp);
  }

 private:
  struct Item {
    int64_t due;
    bool rtcp;
    std::vector<uint8_t> bytes;
  };
  int32_t Queue(const uint8_t* data, int32_t length, bool rtcp) {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.push_back({time_->NowMs() + delay_ms_, rtcp, std::vector<uint8_t>(data, data + length)});
    return length;
  }

  DrivenTime* const time_;
  const int64_t delay_ms_;
  std::mutex mutex_;
  std::deque<Item> queue_;
  Insert insert_;
};

// The gaps between consecutive runs.
inline std::vector<int64_t> Gaps(const std::vector<int64_t>& runs) {
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < runs.size(); ++i) gaps.push_back(runs[i] - runs[i - 1]);
  return gaps;
}

}  // namespace mneng_test_util
