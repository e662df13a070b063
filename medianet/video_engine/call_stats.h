#pragma once
// CallStats: collects the round-trip times that the RTP/RTCP modules of one
// channel group report and, once a second, tells its observers the largest
// RTT reported during the last 1500 ms. It runs on the group's process
// thread; the modules report through the object RttReporter returns.

#include <cstdint>
#include <list>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/utility/source/module.h"

namespace webrtc {

// Told the call's round-trip time by CallStats (the video channels and the
// receive-side bitrate estimator).
class RttObserver {
 public:
  virtual void OnRoundTripTime(uint32_t rtt_ms) = 0;
  virtual ~RttObserver() = default;
};

class CallStats;

// The RttReportObserver handed to the RTP/RTCP modules: each report goes to
// CallStats::AddRttReport of its owner.
class CallStatsRttReporter : public RttReportObserver {
 public:
  explicit CallStatsRttReporter(CallStats* owner) : owner_(owner) {}
  void OnRoundTripTime(uint32_t rtt_ms) override;

 private:
  CallStats* const owner_;
};

class CallStats : public Module {
 public:
  // Runs the next pass this many ms after the last one.
  static constexpr int64_t kProcessIntervalMs = 1000;
  // Reports older than this (ms) at a pass no longer count.
  static constexpr int64_t kRttTimeoutMs = 1500;

  // Times come from the clock (the kit's real-time clock when null).
  explicit CallStats(Clock* clock = nullptr);
  // Every observer must have been deregistered.
  ~CallStats() override;
  CallStats(const CallStats&) = delete;
  CallStats& operator=(const CallStats&) = delete;

  // The reporter for the RTP/RTCP modules' configuration; lives as long as
  // this object.
  RttReportObserver* RttReporter();

  // Registration order is the order of the calls; a second registration
  // of the same observer changes nothing, removing an absent one neither.
  // An observer is called with this object's lock held and must not
  // register or deregister from inside OnRoundTripTime.
  void RegisterObserver(RttObserver* observer);
  void DeregisterObserver(RttObserver* observer);

  // One RTT report (ms), stamped with the clock's current time.
  void AddRttReport(uint32_t rtt_ms);

  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

 private:
  struct RttSample {
    uint32_t rtt_ms;
    int64_t time_ms;
  };

  Clock* const clock_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  CallStatsRttReporter reporter_;
  int64_t last_process_ms_;
  std::list<RttSample> reports_;
  std::list<RttObserver*> observers_;
};

}  // namespace webrtc
