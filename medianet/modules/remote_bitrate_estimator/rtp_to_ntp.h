#pragma once
// RTP to sender NTP time: each RTCP sender report pairs one RTP timestamp of
// a stream with the sender's NTP wall clock. With the two newest pairs of a
// stream, any RTP timestamp of it maps to the sender's NTP time in ms on the
// straight line through the two pairs (RFC 3550, section 6.4.1).

#include <cstdint>
#include <list>

namespace webrtc {

class ModuleRtpRtcpImpl;

// One sender report's time pair.
struct RtcpTimePair {
  RtcpTimePair() = default;
  RtcpTimePair(uint32_t secs, uint32_t frac, uint32_t timestamp)
      : ntp_secs(secs), ntp_frac(frac), rtp_timestamp(timestamp) {}

  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;  // units of 2^-32 s
  uint32_t rtp_timestamp = 0;
};

using RtcpList = std::list<RtcpTimePair>;

// What one received stream offers for synchronisation.
struct SyncMeasurements {
  RtcpList rtcp;                 // newest first, at most two, no NTP time twice
  int64_t last_receive_ms = 0;   // local arrival time of the newest RTP packet
  uint32_t last_timestamp = 0;   // its RTP timestamp
};

// Refreshes the measurements from the stream's RTP/RTCP module: the newest
// RTP timestamp and its arrival time always, and the newest sender report
// when it is a new one. 0 when a sender report is known, -1 before.
int32_t SyncReadSenderReport(SyncMeasurements* measurements, ModuleRtpRtcpImpl* rtp_rtcp, int32_t trace_id);

// Sender NTP ms of an RTP timestamp (its low 32 bits) over a list of
// exactly two reports. False when the reports give no line (NTP time not
// moving forward, RTP timestamp not moving), when the timestamp lies behind
// the older report across a wrap, or when the result falls outside 0 ..
// the largest int64 ms; *rtp_timestamp_in_ms is then left as it was.
bool RtpToNtpMs(int64_t rtp_timestamp, const RtcpList& rtcp, int64_t* rtp_timestamp_in_ms, int32_t trace_id = -1);

// +1 when new_timestamp wrapped forward past old_timestamp, -1 when it lies
// before old_timestamp across a wrap, else 0. A distance of exactly 2^31
// counts as no wrap.
int32_t WrapDirection(uint32_t new_timestamp, uint32_t old_timestamp);

// new_timestamp unwrapped against old_timestamp (2^32 added after a forward
// wrap). False, output untouched, when it lies behind across a wrap.
bool CompensateForWrapAround(uint32_t new_timestamp, uint32_t old_timestamp, int64_t* compensated_timestamp);

// RTP ticks per ms between two reports. False, *frequency_ticks_per_ms
// untouched, when the newer NTP time is not later or the RTP timestamps are
// equal (no rate can be measured).
bool CalculateFrequency(int64_t rtcp_ntp_ms1, uint32_t rtp_timestamp1, int64_t rtcp_ntp_ms2,
                        uint32_t rtp_timestamp2, double* frequency_ticks_per_ms);

}  // namespace webrtc
