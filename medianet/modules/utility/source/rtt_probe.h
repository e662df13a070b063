#pragma once
// The round-trip probe of a receiving channel. Once a second it asks the
// remote sender, through the channel's RTP/RTCP module, to retransmit the
// newest received packet whose sequence number is a multiple of 10,
// although that packet arrived. The copy comes back as an ordinary RTP
// packet with the same number; the time from the request to its arrival is
// one round-trip sample.
//
// At most 30 requests are outstanding; one unanswered for more than
// 5000 ms is forgotten. With no answer for 10000 ms the probe pauses, and
// tries again 40000 ms after the last answer.
//
// Threads: SendProbe runs on the channel's process thread, the other
// operations on the thread that delivers received RTP packets. Lock order:
// channel, probe, RTP/RTCP module.

#include <atomic>
#include <cstdint>
#include <map>

#include "kit/clock.h"
#include "kit/critical_section.h"

namespace webrtc {

class ModuleRtpRtcpImpl;

// One request.
struct ProbeSample {
  bool free = true;
  uint64_t sendTime = 0;  // ms
};

class RttProbe {
 public:
  static constexpr int kSampleCount = 30;
  static constexpr uint16_t kIntervalMs = 1000;
  static constexpr uint64_t kSampleTimeoutMs = 5000;
  static constexpr uint64_t kSleepAfterMs = 10000;
  static constexpr uint64_t kWakeAfterMs = 40000;

  // clock and module are borrowed; trace lines carry
  // (engine_id << 16) + channel_id.
  RttProbe(Clock* clock, ModuleRtpRtcpImpl* module, int32_t engine_id, int32_t channel_id);
  ~RttProbe();
  RttProbe(const RttProbe&) = delete;
  RttProbe& operator=(const RttProbe&) = delete;

  // One request attempt at now (0: the clock's time); true when a request
  // was sent.
  bool SendProbe(uint64_t now);
  // A newly received media packet; true when its number became a candidate.
  bool OnReceivedSequence(uint16_t sequence_number);
  // The round-trip time in ms when the packet answers an outstanding
  // request (at least 1), else 0.
  int32_t OnReceivedAck(uint16_t sequence_number, uint64_t arrival_time);
  // Forgets the requests and the candidate (the last answer's time, the
  // pause and the highest received number are kept). Always true.
  bool Reset();
  // Requests sent since construction: each asks the sender to send a packet
  // again that arrived, so on a clean link every resend answers one.
  uint32_t RequestsSent() const { return requests_sent_.load(std::memory_order_relaxed); }

 private:
  void ResetLocked();
  void ClearRequests();

  Clock* const clock_;
  ModuleRtpRtcpImpl* const module_;
  const int32_t engine_id_;
  const int32_t channel_id_;
  const int32_t trace_id_;
  CriticalSectionWrapper* lock_;
  uint64_t last_probe_time_ = 0;  // 0: no request since construction or the last reset
  uint64_t last_ack_time_ = 0;
  uint16_t interval_ = kIntervalMs;
  std::map<uint16_t, ProbeSample*> requests_;
  bool first_candidate_ = true;
  // Used by OnReceivedSequence only, before it takes the lock.
  bool first_received_ = true;
  uint16_t highest_received_ = 0;
  uint16_t candidate_ = 0;
  uint16_t last_probed_ = 0;
  bool sleeping_ = false;
  std::atomic<uint32_t> requests_sent_{0};
  ProbeSample samples_[kSampleCount];
};

}  // namespace webrtc
