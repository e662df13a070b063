#pragma once
// The system-message ticker of the meeting window: the queue of messages
// waiting for the strip (oldest first, the first one on show), the length of
// one cycle from the text's measured width, and the cycle numbers that tell a
// cycle's end step whether it is still the running cycle.
//
// Every start of a cycle takes a new number; the end step of a cycle carries
// its number and does nothing unless it is the running one. So two queued
// messages with the same text never end each other's cycles, and a cycle
// started before the queue was cleared ends nothing of the one after.
//
//   TickerPresenter ticker;
//   if (ticker.add("系统消息: a")) start = ticker.startCycle(widthOf(ticker.current()));
//   ... after start.durationMs:  TickerPresenter::CycleEnd end = ticker.endCycle(start.number);

#include <cstdint>
#include <deque>
#include <string>

namespace meetingpresenters {

// The seconds one cycle runs for a text w points wide: 10 up to 500, else
// (w truncated, divided by 500) x 10, so 999 -> 10, 1000 -> 20, 1499 -> 20,
// 1500 -> 30. A negative width counts as 0.
int64_t tickerDurationSeconds(double width);

class TickerPresenter {
 public:
  // The label's resting x, its y and height; the moving label is the text's
  // width + kWidthPadding wide.
  static constexpr int kRestX = 794;
  static constexpr int kLabelY = 11;
  static constexpr int kLabelHeight = 20;
  static constexpr int kWidthPadding = 20;
  // The pause between two cycles.
  static constexpr int64_t kPauseMs = 1000;

  // One started cycle: its number, the text on show (empty when the queue
  // was empty), its length and the label's width.
  struct Cycle {
    uint64_t number = 0;
    std::string text;
    int64_t durationMs = 0;
    int labelWidth = 0;
  };
  // What the end of a cycle asks of the strip.
  enum class CycleEnd {
    kStale,      // not the running cycle: nothing
    kNext,       // the message dropped, more wait: the next cycle after kPauseMs
    kHideStrip,  // the message dropped, nothing left: hide the strip
  };

  // At most this many messages are queued, the one on show included: a
  // server that sends messages faster than the strip shows them (one cycle
  // is 10 s or more) loses the oldest waiting ones, never the one on show.
  static constexpr size_t kMaxQueued = 100;

  // Queues a message; YES when it is now the only one (the caller starts a
  // cycle), NO while a cycle runs and reaches it in turn. A full queue drops
  // its oldest waiting message first.
  bool add(const std::string& message);
  // The message on show (the first), or empty.
  std::string current() const { return queue_.empty() ? std::string() : queue_.front(); }
  // Starts a cycle for the first message, measured `width` points.
  Cycle startCycle(double width);
  // The end of the cycle `number`.
  CycleEnd endCycle(uint64_t number);
  // Empties the queue; a running cycle becomes stale.
  void clear();

  const std::deque<std::string>& queue() const { return queue_; }
  size_t size() const { return queue_.size(); }
  bool empty() const { return queue_.empty(); }
  // The running cycle's number (0: none).
  uint64_t runningCycle() const { return running_; }

 private:
  std::deque<std::string> queue_;
  uint64_t lastNumber_ = 0;
  uint64_t running_ = 0;
};

}  // namespace meetingpresenters
