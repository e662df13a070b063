/*
 * Turns received RTP packets into a delay-based bandwidth estimate. IncomingPacket feeds the delay
 * detector of the packet's SSRC and a bitrate meter shared by all streams, and RecomputeEstimate
 * condenses both into one report for the rate control. That update runs from Process when a second
 * has passed, or straight from IncomingPacket on over-use. Triggered updates use arrival times and
 * periodic ones use clock_, so both must share one time base or the stream timeout misjudges
 * silence.
 */
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

#include <cassert>
#include <limits>

#include "kit/remote_bitrate_estimator_factory.h"
#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace remote_bitrate_estimator_single_stream_cc {

constexpr float kBitrateWindowMs = 500.0f;
constexpr int64_t kProcessIntervalMs = 1000;
constexpr int64_t kStreamTimeOutMs = 2000;

RemoteBitrateEstimator* CreateSingleStreamEstimator(int32_t engine_id, int32_t group_id,
                                                    ReceiveBitrateObserver* observer, Clock* clock) {
  return new RemoteBitrateEstimatorSingleStream(engine_id, group_id, observer, clock);
}

}  // namespace remote_bitrate_estimator_single_stream_cc

using namespace remote_bitrate_estimator_single_stream_cc;

// ---- IncomingBitrateMeter ----

void IncomingBitrateMeter::Add(uint32_t bytes, int64_t now_ms) {
  samples_.push_back(Sample{bytes, now_ms});
  // total_bytes_ stays the sum over samples_: added to here, reduced in Prune as samples leave, so
  // Rate need not walk the list.
  total_bytes_ += bytes;
  Prune(now_ms);
}

void IncomingBitrateMeter::Prune(int64_t now_ms) {
  // Only the front is tested, which relies on samples being added in time order; an older sample
  // behind a newer one stays until the front expires.
  while (!samples_.empty() && static_cast<float>(now_ms - samples_.front().time_ms) > kBitrateWindowMs) {
    total_bytes_ -= samples_.front().bytes;
    samples_.pop_front();
  }
}

uint32_t IncomingBitrateMeter::Rate(int64_t now_ms) {
  Prune(now_ms);
  // The window total is scaled to a second and rounded: 62500 bytes give 62500 * 8 * 1000 / 500 =
  // 1000000 bps. The divisor is the full window even while it is still filling, so early rates
  // read low.
  const float bps = static_cast<float>(total_bytes_) * 8.0f * 1000.0f / kBitrateWindowMs + 0.5f;
  // More than the 32-bit range can say is reported as its limit, not
  // wrapped into a small rate.
  if (bps >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(bps);
}

void IncomingBitrateMeter::Clear() {
  total_bytes_ = 0;
  samples_.clear();
}

// ---- RemoteBitrateEstimatorSingleStream ----

RemoteBitrateEstimatorSingleStream::RemoteBitrateEstimatorSingleStream(int32_t engine_id, int32_t channel_id,
                                                                       ReceiveBitrateObserver* observer,
                                                                       Clock* clock)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      clock_(clock),
      remote_rate_(engine_id, channel_id),
      observer_(observer),
      crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      last_process_time_(-1),
      update_count_(0) {
  assert(observer_ && "observer_");
}

RemoteBitrateEstimatorSingleStream::~RemoteBitrateEstimatorSingleStream() = default;

int32_t RemoteBitrateEstimatorSingleStream::TraceId() const { return VCMTraceId(engine_id_, channel_id_); }

void RemoteBitrateEstimatorSingleStream::IncomingPacketInfo(int32_t, int32_t, int32_t, int32_t) {}

void RemoteBitrateEstimatorSingleStream::IncomingPacket(int64_t arrival_time_ms, int32_t payload_size,
                                                        const RtpHeader& header) {
  const uint32_t ssrc = header.ssrc;
  // The send-time offset moves the packet to the instant it left the
  // sender's pacing.
  const uint32_t rtp_timestamp = header.timestamp + static_cast<uint32_t>(header.extension.transmissionTimeOffset);
  // A negative size is no packet content at all.
  const uint32_t bytes = payload_size > 0 ? static_cast<uint32_t>(payload_size) : 0;
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = overuse_detectors_.find(ssrc);
  if (it == overuse_detectors_.end()) {
    it = overuse_detectors_.emplace(ssrc, DelayOveruseDetector(engine_id_, channel_id_, DelayDetectorSettings()))
             .first;
  }
  DelayOveruseDetector& detector = it->second;
  incoming_bitrate_.Add(bytes, arrival_time_ms);
  // Read before Update, which may change the signal; the test below needs the earlier value to
  // tell a new over-use from a lasting one.
  const UsageSignal prior_state = detector.Signal();
  detector.Update(static_cast<uint16_t>(bytes & 0xFFFF), rtp_timestamp, arrival_time_ms);
  if (detector.Signal() == kBwOverusing) {
    const uint32_t incoming_bitrate = incoming_bitrate_.Rate(arrival_time_ms);
    if (prior_state != kBwOverusing || remote_rate_.ShouldReduceAgain(arrival_time_ms, incoming_bitrate)) {
      // The first over-use of a stream (or a lasting one that should cut
      // again) updates the estimate at once, not at the next second.
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv estimator(remote=%lu triggered update)",
                 static_cast<unsigned long>(ssrc));
      // Takes crit_sect_ a second time on this thread, which only a re-entrant lock allows, and
      // may erase detectors of silent streams from the map.
      RecomputeEstimate(arrival_time_ms);
    }
  }
}

void RemoteBitrateEstimatorSingleStream::RecomputeEstimate(int64_t now_ms) {
  CriticalSectionScoped lock(crit_sect_.get());
  ++update_count_;
  UsageSignal worst = kBwNormal;
  double sum_noise_var = 0.0;
  for (auto it = overuse_detectors_.begin(); it != overuse_detectors_.end();) {
    const int64_t last_packet_ms = it->second.LastPacketTimeMs();
    // A detector that has had no packet reports -1 and is not timed out. With the last packet at
    // 3000, an update at 5000 keeps the stream and one at 5001 drops it.
    if (last_packet_ms >= 0 && now_ms - last_packet_ms > kStreamTimeOutMs) {
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv estimator(remote=%lu timeout)",
                 static_cast<unsigned long>(it->first));
      it = overuse_detectors_.erase(it);
      continue;
    }
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv estimator(remote=%lu noise=%f signal=%u)",
               static_cast<unsigned long>(it->first), it->second.NoiseVariance(),
               static_cast<unsigned>(it->second.Signal()));
    sum_noise_var += it->second.NoiseVariance();
    if (it->second.Signal() > worst) worst = it->second.Signal();
    ++it;
  }
  // With no stream left, the rate control forgets its estimate, its learned maximum and the
  // round-trip time. Leaving here also keeps the mean below from dividing by zero.
  if (overuse_detectors_.empty()) {
    remote_rate_.Reset();
    return;
  }
  const UsageReport report{worst, incoming_bitrate_.Rate(now_ms),
                           sum_noise_var / static_cast<double>(overuse_detectors_.size())};
  const MaxRateRegion region = remote_rate_.Update(&report, now_ms);
  for (auto& entry : overuse_detectors_) entry.second.AdaptThreshold(region);
}

int32_t RemoteBitrateEstimatorSingleStream::Process() {
  if (TimeUntilNextProcess() > 0) return 0;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv estimator(periodic update)");
  RecomputeEstimate(clock_->TimeInMilliseconds());
  // The clock is read again so that the next second counts from the end of the update, not its
  // start.
  last_process_time_ = clock_->TimeInMilliseconds();
  return 0;
}

int32_t RemoteBitrateEstimatorSingleStream::TimeUntilNextProcess() {
  if (last_process_time_ < 0) return 0;
  // Zero or less means due: with the last run at 10000, the result is 600 at 10400 and -250 at
  // 11250, and Process does its work in the second case.
  return static_cast<int32_t>(last_process_time_ + kProcessIntervalMs - clock_->TimeInMilliseconds());
}

void RemoteBitrateEstimatorSingleStream::OnRoundTripTime(uint32_t rtt_ms) {
  CriticalSectionScoped lock(crit_sect_.get());
  remote_rate_.SetRoundTripTime(rtt_ms);
}

bool RemoteBitrateEstimatorSingleStream::LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) {
  CriticalSectionScoped lock(crit_sect_.get());
  assert(bitrate_bps && "bitrate_bps");
  if (!remote_rate_.HasEstimate()) return false;
  // If all streams were removed since the last update, the estimate still stands, so the answer is
  // true with an empty list and 0 bps.
  GetSsrcs(ssrcs);
  *bitrate_bps = ssrcs->empty() ? 0 : remote_rate_.CurrentBitrate();
  return true;
}

// Needs crit_sect_ held by the caller. Old contents of the vector are overwritten, and the map
// yields the SSRCs in ascending order.
void RemoteBitrateEstimatorSingleStream::GetSsrcs(std::vector<uint32_t>* ssrcs) const {
  assert(ssrcs && "ssrcs");
  ssrcs->resize(overuse_detectors_.size());
  size_t i = 0;
  for (const auto& entry : overuse_detectors_) (*ssrcs)[i++] = entry.first;
}

// Only the detector goes. Bytes the stream already added stay in the shared meter until they age
// out, and the rate control is reset only when a later update finds no detectors.
void RemoteBitrateEstimatorSingleStream::RemoveSsrc(uint32_t ssrc) {
  CriticalSectionScoped lock(crit_sect_.get());
  overuse_detectors_.erase(ssrc);
}

size_t RemoteBitrateEstimatorSingleStream::StreamCount() {
  CriticalSectionScoped lock(crit_sect_.get());
  return overuse_detectors_.size();
}

UsageSignal RemoteBitrateEstimatorSingleStream::StreamSignal(uint32_t ssrc) {
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = overuse_detectors_.find(ssrc);
  return it == overuse_detectors_.end() ? kBwNormal : it->second.Signal();
}

double RemoteBitrateEstimatorSingleStream::StreamThreshold(uint32_t ssrc) {
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = overuse_detectors_.find(ssrc);
  return it == overuse_detectors_.end() ? 0.0 : it->second.Threshold();
}

uint32_t RemoteBitrateEstimatorSingleStream::UpdateCount() {
  CriticalSectionScoped lock(crit_sect_.get());
  return update_count_;
}

void RegisterSingleStreamEstimator() { SingleStreamEstimatorFactory::SetCreator(&CreateSingleStreamEstimator); }

}  // namespace webrtc
