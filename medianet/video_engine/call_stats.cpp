/*
 * Turns a stream of round-trip time reports into at most one value per pass for the observers.
 * Reports come in through the reporter object to AddRttReport, which queues them with their time;
 * Process discards the expired ones and hands on the largest of the rest. One lock guards both
 * lists and the time of the last pass.
 */
#include "video_engine/call_stats.h"

#include <algorithm>
#include <cassert>

namespace webrtc {

void CallStatsRttReporter::OnRoundTripTime(uint32_t rtt_ms) { owner_->AddRttReport(rtt_ms); }

CallStats::CallStats(Clock* clock)
    : clock_(clock ? clock : Clock::GetRealTimeClock()),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      reporter_(this),
      last_process_ms_(clock_->TimeInMilliseconds()) {}

CallStats::~CallStats() { assert(observers_.empty() && "observers_.empty()"); }

RttReportObserver* CallStats::RttReporter() { return &reporter_; }

void CallStats::RegisterObserver(RttObserver* observer) {
  CriticalSectionScoped cs(lock_.get());
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void CallStats::DeregisterObserver(RttObserver* observer) {
  CriticalSectionScoped cs(lock_.get());
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) observers_.erase(it);
}

void CallStats::AddRttReport(uint32_t rtt_ms) {
  CriticalSectionScoped cs(lock_.get());
  reports_.push_back(RttSample{rtt_ms, clock_->TimeInMilliseconds()});
}

// Goes negative once a pass is overdue: with the last pass at 5000, a call at 6200 gives -200.
int32_t CallStats::TimeUntilNextProcess() {
  CriticalSectionScoped cs(lock_.get());
  return static_cast<int32_t>(last_process_ms_ + kProcessIntervalMs - clock_->TimeInMilliseconds());
}

int32_t CallStats::Process() {
  CriticalSectionScoped cs(lock_.get());
  if (clock_->TimeInMilliseconds() < last_process_ms_ + kProcessIntervalMs) return 0;

  // The window is longer than the interval, so one report can count in two passes: stamped 900, it
  // is used at 1000 and again at 2000.
  const int64_t now = clock_->TimeInMilliseconds();
  // Reports are kept in the order they came, so the old ones are in front.
  while (!reports_.empty() && reports_.front().time_ms + kRttTimeoutMs < now) reports_.pop_front();

  uint32_t max_rtt = 0;
  for (const RttSample& sample : reports_) max_rtt = std::max(max_rtt, sample.rtt_ms);
  // Zero means that no report is left or that all of them read 0; the observers are then not
  // called.
  if (max_rtt > 0) {
    for (RttObserver* observer : observers_) observer->OnRoundTripTime(max_rtt);
  }
  last_process_ms_ = now;
  return 0;
}

}  // namespace webrtc
