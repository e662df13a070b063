#pragma once
// The receive side's delay-based bandwidth estimation: the usage verdict of
// a stream's delay detector, the rate control's region of the largest
// sustainable rate, the report the detectors give the rate control, and
// the interface of every receive-side estimator (the single-stream one and
// the video engine's wrapper around it).
//
// An estimator is told the call's round-trip time (RttObserver), runs on a
// process thread (Module), is fed the received video packets and is polled
// for its estimate (LatestEstimate).

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/utility/source/module.h"
#include "video_engine/call_stats.h"

namespace webrtc {

// What a delay detector makes of its stream. The values are in order of
// severity: the worst of several streams is the largest value.
enum UsageSignal : int32_t {
  kBwNormal = 0,
  kBwUnderusing = 1,
  kBwOverusing = 2,
};

// Where the incoming rate lies against the rate control's running estimate
// of the largest rate the path sustains.
enum MaxRateRegion : int32_t {
  kRcNearMax = 0,
  kRcAboveMax = 1,
  kRcMaxUnknown = 2,
};

// One estimate update's input to the rate control.
struct UsageReport {
  UsageSignal signal = kBwNormal;  // the worst signal of all streams
  uint32_t incoming_bitrate = 0;   // bps over the last 500 ms
  double noise_variance = 1.0;     // mean over the detectors, ms^2
};

class RemoteBitrateEstimator : public RttObserver, public Module {
 public:
  ~RemoteBitrateEstimator() override = default;

  // A second form of packet notification (four integers of a received
  // report); an estimator may ignore it.
  virtual void IncomingPacketInfo(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  // One received RTP packet: local arrival time (ms), payload size (bytes)
  // and its parsed header (SSRC, RTP timestamp, transmission time offset).
  virtual void IncomingPacket(int64_t arrival_time_ms, int32_t payload_size, const RtpHeader& header) = 0;
  // Forgets a stream; an unknown SSRC changes nothing.
  virtual void RemoveSsrc(uint32_t ssrc) = 0;
  // True with the SSRCs the estimate covers and the estimate (bps) when
  // there is one; false, outputs untouched, when there is none. Both
  // outputs are required.
  virtual bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) = 0;
};

}  // namespace webrtc
