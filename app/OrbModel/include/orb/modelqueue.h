#pragma once
// Time and queues of the desktop models.
//
// orb::Clock: the time the models read (monotonic milliseconds). One
// process-wide instance, the steady clock by default; tests install a
// ManualClock, whose advance() moves the time on and fires the timers that
// fall due (their blocks go to mtc::platform::MainQueue, in due order).
//
// orb::MainTimer: a one-shot or repeating timer whose block runs on the
// main queue when it is due; cancel() (or the last handle going away) stops
// it, and a cancelled timer's block never starts afterwards.
//
// orb::ModelQueue: one model's serial queue (a named serial DispatchQueue):
// its handlers and its state changes run there one at a time; waitIdle()
// lets a test (or a teardown) wait until nothing is pending.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mtc/platform/dispatch.h"

namespace orb {

class Clock {
 public:
  using Ms = std::chrono::milliseconds;
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start (monotonic).
  virtual int64_t nowMs() const = 0;
  Ms now() const { return Ms(nowMs()); }

  // The process-wide clock. install(nullptr) goes back to the steady clock.
  static Clock& instance();
  static void install(Clock* clock);

  // This clock's number, unique in the process (the timers armed on it fire
  // only on it, also when a later clock takes its address).
  uint64_t serial() const { return serial_; }

 protected:
  // A manual clock tells the timers that its time moved.
  static void timeMoved();

 private:
  static uint64_t nextSerial();
  const uint64_t serial_ = nextSerial();
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t startMs = 1'000'000) : now_(startMs) {}
  int64_t nowMs() const override;
  // Moves the time on by ms (in steps, so a repeating timer fires once per
  // period) and posts the blocks of the timers that fell due to the main
  // queue. The blocks run when the main queue is drained.
  void advance(int64_t ms);
  void advance(Ms ms) { advance(ms.count()); }

 private:
  std::atomic<int64_t> now_;
};

class MainTimer {
 public:
  using Block = std::function<void()>;
  // A timer that fires once after delay / every period (the first after one
  // period). The handle keeps it armed; dropping the last handle cancels it.
  static std::shared_ptr<MainTimer> once(Clock::Ms delay, Block block);
  static std::shared_ptr<MainTimer> repeating(Clock::Ms period, Block block);
  ~MainTimer();
  MainTimer(const MainTimer&) = delete;
  MainTimer& operator=(const MainTimer&) = delete;

  void cancel();
  // Armed: not cancelled and (for a one-shot timer) not fired yet.
  bool active() const;

  struct State;
  explicit MainTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

class ModelQueue {
 public:
  explicit ModelQueue(std::string label);
  ~ModelQueue();
  ModelQueue(const ModelQueue&) = delete;
  ModelQueue& operator=(const ModelQueue&) = delete;

  // Runs the block on the queue after those given before it.
  void run(mtc::platform::Task block);
  const std::string& label() const;
  // Blocks given and not finished yet.
  size_t pending() const;
  // Waits until nothing is pending (in manual mode: drains the dispatch
  // queues on this thread). False when the time ran out first.
  bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // True while the calling thread runs one of this queue's blocks.
  bool isCurrent() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace orb
