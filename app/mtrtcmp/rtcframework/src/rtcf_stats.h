// The layer's statistics pieces: the library's legacy and standard reports
// and a receiver's sources in the layer's plain values. Only the layer's own
// sources include this header.

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "api/scoped_refptr.h"
#include "rtcframework/rtcframework.h"

namespace webrtc {
class RtpSource;
class RTCStatsCollectorCallback;
class StatsObserver;
}  // namespace webrtc

namespace rtcf::internal {

using LegacyStatsDone = std::function<void(std::vector<LegacyStatsReport>)>;
using StatisticsReportDone = std::function<void(std::shared_ptr<const StatisticsReport>)>;

// An observer of the legacy statistics that converts the reports on the
// signalling thread (where the library's values live) and hands them to the
// function once. Released without an answer (a request the library dropped)
// it hands over an empty list.
rtc::scoped_refptr<webrtc::StatsObserver> MakeLegacyStatsObserver(LegacyStatsDone done);

// The same for a standard report of one sender or receiver; released without
// an answer it hands over null.
rtc::scoped_refptr<webrtc::RTCStatsCollectorCallback> MakeStatisticsReportCallback(StatisticsReportDone done);

std::vector<RtpSource> ConvertSources(const std::vector<webrtc::RtpSource>& sources);

}  // namespace rtcf::internal
