#pragma once
// RemoteBitrateEstimatorSingleStream: the receive side's delay-based
// bandwidth estimator. Every received video packet goes to the delay
// detector of its SSRC and to a 500 ms incoming-bitrate meter; once a
// second (Process), and at once when a stream starts to over-use, the
// detectors are combined into one UsageReport (worst signal, incoming
// rate, mean noise variance) for the rate control, whose region goes back
// to every detector's threshold. A stream silent for more than 2000 ms is
// dropped at the next update.
//
// The estimate is only polled (LatestEstimate); the bitrate observer is
// kept but never called, and the rate control's rate-change step is not
// run, so an estimate once formed stays the incoming rate it started
// from.
//
// One re-entrant lock guards the detectors, the meter and the rate
// control; Process and TimeUntilNextProcess run on the process thread and
// keep their time outside it.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/remote_bitrate_estimator/overuse_detector.h"
#include "modules/remote_bitrate_estimator/receive_bitrate_observer.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"
#include "modules/remote_bitrate_estimator/remote_rate_control.h"

namespace webrtc {

// Bitrate of everything added during the last 500 ms (a sample exactly
// 500 ms old still counts).
class IncomingBitrateMeter {
 public:
  void Add(uint32_t bytes, int64_t now_ms);
  // bps over the window; saturates at the 32-bit limit.
  uint32_t Rate(int64_t now_ms);
  void Prune(int64_t now_ms);
  void Clear();
  size_t SampleCount() const { return samples_.size(); }

 private:
  struct Sample {
    uint32_t bytes;
    int64_t time_ms;
  };
  std::list<Sample> samples_;
  uint64_t total_bytes_ = 0;
};

class RemoteBitrateEstimatorSingleStream : public RemoteBitrateEstimator {
 public:
  // The observer is required and borrowed, as is the clock.
  RemoteBitrateEstimatorSingleStream(int32_t engine_id, int32_t channel_id, ReceiveBitrateObserver* observer,
                                     Clock* clock);
  ~RemoteBitrateEstimatorSingleStream() override;
  RemoteBitrateEstimatorSingleStream(const RemoteBitrateEstimatorSingleStream&) = delete;
  RemoteBitrateEstimatorSingleStream& operator=(const RemoteBitrateEstimatorSingleStream&) = delete;

  void OnRoundTripTime(uint32_t rtt_ms) override;
  void IncomingPacketInfo(int32_t a, int32_t b, int32_t c, int32_t d) override;
  void IncomingPacket(int64_t arrival_time_ms, int32_t payload_size, const RtpHeader& header) override;
  void RemoveSsrc(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) override;

  int32_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // Inspection: the number of streams and a stream's detector signal and
  // threshold (kBwNormal / 0 for an unknown SSRC).
  size_t StreamCount();
  UsageSignal StreamSignal(uint32_t ssrc);
  double StreamThreshold(uint32_t ssrc);
  // Estimate updates run so far (periodic and triggered).
  uint32_t UpdateCount();

 private:
  int32_t TraceId() const;
  void RecomputeEstimate(int64_t now_ms);
  void GetSsrcs(std::vector<uint32_t>* ssrcs) const;

  const int32_t engine_id_;
  const int32_t channel_id_;
  Clock* const clock_;
  std::map<uint32_t, DelayOveruseDetector> overuse_detectors_;
  IncomingBitrateMeter incoming_bitrate_;
  ReceiveRateControl remote_rate_;
  ReceiveBitrateObserver* const observer_;
  std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  int64_t last_process_time_;
  uint32_t update_count_;
};

// Installs the single-stream estimator as SingleStreamEstimatorFactory's
// creator (the video engine does so before it builds its estimators).
void RegisterSingleStreamEstimator();

}  // namespace webrtc
