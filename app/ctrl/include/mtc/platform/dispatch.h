// Dispatch queues on one global pool of worker threads.
//
// DispatchQueue::serial(label): blocks run one at a time in submission order,
// as a strand on the pool (no thread of its own: a queue per event is cheap).
// DispatchQueue::concurrent(label): each block is a submission to the pool
// and may run beside the others. A concurrent queue is only its label over
// the pool: asking for one per event costs no allocation (each thread reuses
// the few it made last).
//
// The pool has as many workers as the processors this process may use (at
// least 2, at most 8). At process exit its static destructor joins them:
// blocks still waiting then, and blocks submitted afterwards, are dropped
// (destroyed without running).
//
// Manual mode (tests): setManual(true) makes every block wait in one
// process-wide list until drainAll() runs them on the calling thread, in
// submission order (so every serial queue's order is kept). Switch the mode
// while no block is pending.
//
// MainQueue: the application's main thread. An executor (the UI toolkit's
// queued invoke) takes the blocks; without one they wait until drain().
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mtc::platform {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Block = std::function<void()>;

  static std::shared_ptr<DispatchQueue> serial(std::string label);
  static std::shared_ptr<DispatchQueue> concurrent(std::string_view label);

  virtual ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  virtual void async(Block block) = 0;
  const std::string& label() const { return label_; }
  bool isSerial() const { return serial_; }

  static void setManual(bool on);
  static bool isManual();
  // Runs every pending block (and those they submit) on the calling thread;
  // the number run. A drainAll inside a drained block returns 0.
  static size_t drainAll();

  // Worker threads of the global pool.
  static size_t poolSize();

 protected:
  DispatchQueue(std::string label, bool serial) : label_(std::move(label)), serial_(serial) {}

 private:
  std::string label_;
  bool serial_;
};

struct MainQueue {
  using Block = std::function<void()>;
  using Executor = std::function<void(Block)>;
  // An empty executor: blocks wait for drain().
  static void setExecutor(Executor exec);
  static void async(Block block);
  // Runs the blocks waiting (and those they add) on the calling thread; the
  // number run.
  static size_t drain();
};

}  // namespace mtc::platform
