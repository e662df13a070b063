// The engine's two queues: a serial queue (one task thread that runs blocks
// one at a time, in order, with cancellable repeating timers on the real
// clock) and a concurrent queue (a small pool of threads).

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mtrtcmp {

class SerialQueue {
 public:
  using Block = std::function<void()>;
  using TimerId = uint64_t;  // 0 is no timer

  explicit SerialQueue(std::string label);
  // Runs no block that has not started, cancels the timers and joins the
  // thread; on the queue itself (its last owner let go in a block) the
  // thread ends after that block instead.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const;

  void Async(Block block);
  // Runs the block on the queue and waits for it. On the queue itself it runs
  // the block at once (a wait there would never end).
  void Sync(Block block);
  bool IsCurrent() const;

  // A timer whose block runs on the queue first after `first`, then every
  // `period` (no repetition when period is zero).
  TimerId StartTimer(std::chrono::milliseconds first, std::chrono::milliseconds period, Block block);
  void SuspendTimer(TimerId id);
  void ResumeTimer(TimerId id);
  void CancelTimer(TimerId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class ConcurrentQueue {
 public:
  using Block = std::function<void()>;

  explicit ConcurrentQueue(std::string label, int threads = 2);
  // Finishes the blocks already queued, then joins its threads.
  ~ConcurrentQueue();
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  const std::string& label() const;
  void Async(Block block);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mtrtcmp
