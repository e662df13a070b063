// The system-message ticker's queue, durations and cycle numbers.
#include "meetingpresenters/tickerpresenter.h"

#include <cmath>

namespace meetingpresenters {

int64_t tickerDurationSeconds(double width) {
  // Written as a negation so that NaN also takes the shortest duration. Above 500 whole steps
  // count: 999 gives 10 seconds, 1000 gives 20.
  if (!(width > 500.0)) return 10;
  const double truncated = std::floor(width);
  // Integer division of the truncated width by 500, in tens of seconds.
  const int64_t whole = truncated >= 9.0e15 ? static_cast<int64_t>(9.0e15) : static_cast<int64_t>(truncated);
  return (whole / 500) * 10;
}

bool TickerPresenter::add(const std::string& message) {
  // The front message may be on display, so the oldest one behind it is dropped.
  if (queue_.size() >= kMaxQueued) queue_.erase(queue_.begin() + 1);
  queue_.push_back(message);
  // True when nothing else is queued, which tells the caller that a cycle has to be started.
  return queue_.size() == 1;
}

TickerPresenter::Cycle TickerPresenter::startCycle(double width) {
  Cycle cycle;
  // Counted up before use, so 0 stays free to mean that no cycle runs.
  cycle.number = ++lastNumber_;
  cycle.text = current();
  cycle.durationMs = tickerDurationSeconds(width) * 1000;
  const double w = width > 0.0 ? width : 0.0;
  cycle.labelWidth = static_cast<int>(w) + kWidthPadding;
  running_ = cycle.number;
  return cycle;
}

TickerPresenter::CycleEnd TickerPresenter::endCycle(uint64_t number) {
  // A late end from a cleared or finished cycle must not pop the next message.
  if (number == 0 || number != running_) return CycleEnd::kStale;
  running_ = 0;
  if (!queue_.empty()) queue_.pop_front();
  return queue_.empty() ? CycleEnd::kHideStrip : CycleEnd::kNext;
}

// lastNumber_ is kept, so an old cycle's end cannot match a new cycle.
void TickerPresenter::clear() {
  queue_.clear();
  running_ = 0;
}

}  // namespace meetingpresenters
