/*
 * Maps RTP timestamps to the sender's NTP clock along a straight line through two sender reports.
 * SyncReadSenderReport gathers the reports of one stream, newest first, and RtpToNtpMs may be
 * called once the list holds exactly two. RtpToNtpMs unwraps both the newer report and the queried
 * timestamp against the older report, which puts all three on one 64-bit axis, then takes the
 * slope from CalculateFrequency and solves the line for the time.
 */
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"

#include <cassert>

#include "kit/clock.h"
#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace webrtc {

int32_t SyncReadSenderReport(SyncMeasurements* measurements, ModuleRtpRtcpImpl* rtp_rtcp, int32_t trace_id) {
  // Both are refreshed before the report is looked at, so they are current even when the result is
  // -1.
  measurements->last_timestamp = rtp_rtcp->RemoteTimestamp();
  measurements->last_receive_ms = rtp_rtcp->LocalTimeOfRemoteTimeStamp();

  RtcpTimePair report;
  if (rtp_rtcp->RemoteNTP(&report.ntp_secs, &report.ntp_frac, nullptr, nullptr, &report.rtp_timestamp) != 0)
    return -1;
  if (report.ntp_secs == 0 && report.ntp_frac == 0) return -1;  // no sender report yet

  Trace::Add(kTraceStateInfo, kTraceVideo, trace_id,
             "AVS: RTCP(ntp_secs=%u ntp_frac=%u TS=%u) last(TS=%u ms=%llu)", report.ntp_secs, report.ntp_frac,
             report.rtp_timestamp, measurements->last_timestamp,
             static_cast<unsigned long long>(measurements->last_receive_ms));

  // Both stored reports are compared, because the module can hand out the same report again.
  // Storing it twice would leave two pairs with one NTP time, which CalculateFrequency refuses.
  for (const RtcpTimePair& known : measurements->rtcp) {
    if (known.ntp_secs == report.ntp_secs && known.ntp_frac == report.ntp_frac) return 0;
  }
  // The oldest pair goes first, which keeps the list at the two entries RtpToNtpMs asserts.
  if (measurements->rtcp.size() == 2) measurements->rtcp.pop_back();
  measurements->rtcp.push_front(report);
  return 0;
}

int32_t WrapDirection(uint32_t new_timestamp, uint32_t old_timestamp) {
  if (new_timestamp < old_timestamp) {
    // The difference is taken modulo 2^32 and its sign tells a short step forward from a step
    // back. With new 5 and old 0xFFFFFFFB it is 10, so the result is 1; with new 5 and old 100 it
    // is -95, so 0.
    return static_cast<int32_t>(new_timestamp - old_timestamp) > 0 ? 1 : 0;
  }
  return static_cast<int32_t>(old_timestamp - new_timestamp) > 0 ? -1 : 0;
}

bool CompensateForWrapAround(uint32_t new_timestamp, uint32_t old_timestamp, int64_t* compensated_timestamp) {
  assert(compensated_timestamp && "compensated_timestamp");
  const int64_t wraps = WrapDirection(new_timestamp, old_timestamp);
  // Leaving here also means that the shift below only sees 0 or 1.
  if (wraps < 0) return false;
  *compensated_timestamp = static_cast<int64_t>(new_timestamp) + (wraps << 32);
  return true;
}

bool CalculateFrequency(int64_t rtcp_ntp_ms1, uint32_t rtp_timestamp1, int64_t rtcp_ntp_ms2,
                        uint32_t rtp_timestamp2, double* frequency_ticks_per_ms) {
  if (rtcp_ntp_ms1 <= rtcp_ntp_ms2) return false;
  // Unsigned subtraction keeps the distance right across a wrap. 90000 ticks over 1000 ms give 90
  // ticks per ms.
  const uint32_t ticks = rtp_timestamp1 - rtp_timestamp2;
  // Equal timestamps would make a zero rate, and the conversion divides by
  // it.
  if (ticks == 0) return false;
  *frequency_ticks_per_ms = static_cast<double>(ticks) / static_cast<double>(rtcp_ntp_ms1 - rtcp_ntp_ms2);
  return true;
}

bool RtpToNtpMs(int64_t rtp_timestamp, const RtcpList& rtcp, int64_t* rtp_timestamp_in_ms, int32_t trace_id) {
  assert(rtcp.size() == 2 && "rtcp.size() == 2");
  const RtcpTimePair& newer = rtcp.front();
  const RtcpTimePair& older = rtcp.back();
  const int64_t ntp_new_ms = NtpToMs(newer.ntp_secs, newer.ntp_frac);
  const int64_t ntp_old_ms = NtpToMs(older.ntp_secs, older.ntp_frac);
  int64_t rtp_new = newer.rtp_timestamp;
  const int64_t rtp_old = older.rtp_timestamp;

  if (!CompensateForWrapAround(newer.rtp_timestamp, older.rtp_timestamp, &rtp_new)) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id, "RtpToNtpMs: CompensateForWrapAround rtcp failed");
    return false;
  }
  double freq = 0.0;
  if (!CalculateFrequency(ntp_new_ms, static_cast<uint32_t>(rtp_new), ntp_old_ms, static_cast<uint32_t>(rtp_old),
                          &freq)) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id, "RtpToNtpMs: CalculateFrequency failed");
    return false;
  }
  // The line is rtp = freq * ntp + offset. Reports at (1000 ms, 90000) and (2000 ms, 180000) give
  // freq 90 and offset 0, so timestamp 135000 maps to 1500 ms.
  const double offset = static_cast<double>(rtp_new) - freq * static_cast<double>(ntp_new_ms);
  int64_t rtp_unwrapped = 0;
  // Against the older report: a timestamp between the two reports that lies
  // before a wrap the newer one has already passed still unwraps forward.
  if (!CompensateForWrapAround(static_cast<uint32_t>(rtp_timestamp), older.rtp_timestamp, &rtp_unwrapped)) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id, "RtpToNtpMs: CompensateForWrapAround rtp failed");
    return false;
  }
  // The added 0.5 turns the truncating cast below into rounding to the nearest ms.
  const double ntp_ms = (static_cast<double>(rtp_unwrapped) - offset) / freq + 0.5;
  if (ntp_ms < 0) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id, "RtpToNtpMs: NTP is negative");
    return false;
  }
  // A very slow line (a few ticks over a long time) can put the result past
  // what the output holds.
  if (!(ntp_ms < 9.2e18)) {
    Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id, "RtpToNtpMs: NTP is out of range");
    return false;
  }
  *rtp_timestamp_in_ms = static_cast<int64_t>(ntp_ms);
  Trace::Add(kTraceDebug, kTraceRtpRtcp, trace_id,
             "RtpToNtpMs: rtcp_new(ntp=%lld ts=%lld) rtcp_old(ntp=%lld ts=%lld) rtp(freq=%f ts=%lld ntp=%f)",
             static_cast<long long>(ntp_new_ms), static_cast<long long>(rtp_new), static_cast<long long>(ntp_old_ms),
             static_cast<long long>(rtp_old), freq, static_cast<long long>(rtp_unwrapped), ntp_ms);
  return true;
}

}  // namespace webrtc
