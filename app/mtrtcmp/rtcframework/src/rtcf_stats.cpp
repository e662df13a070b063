// Statistics of the layer: the library's legacy reports (every value as
// text under its display name), its standard reports of one sender or
// receiver (every defined member as the library writes it in JSON, and the
// whole report as JSON), and a receiver's synchronisation and contributing
// sources.

#include "rtcf_stats.h"

#include <utility>

#include "api/peer_connection_interface.h"
#include "api/stats/rtc_stats.h"
#include "api/stats/rtc_stats_collector_callback.h"
#include "api/stats/rtc_stats_report.h"
#include "api/stats_types.h"
#include "api/transport/rtp/rtp_source.h"

namespace rtcf::internal {
namespace {

// Copies the library's statistics into the layer's own values and hands each answer to a function
// that runs once. A request starts from one of the two factories below; when the library answers,
// the observer converts the report and calls the stored function. The function is moved out of the
// observer first, so the destructor can tell an answered request from a dropped one.
// ConvertSources shares none of this and converts a list its caller already holds.
std::vector<LegacyStatsReport> ConvertLegacy(const webrtc::StatsReports& reports) {
  std::vector<LegacyStatsReport> out;
  out.reserve(reports.size());
  for (const webrtc::StatsReport* report : reports) {
    if (!report) continue;
    LegacyStatsReport ours;
    ours.id = report->id() ? report->id()->ToString() : std::string();
    ours.type = report->TypeToString();
    ours.timestampMs = report->timestamp();
    for (const auto& [name, value] : report->values()) {
      if (value) ours.values[value->display_name()] = value->ToString();
    }
    out.push_back(std::move(ours));
  }
  return out;
}

std::shared_ptr<const StatisticsReport> ConvertStandard(const webrtc::RTCStatsReport& report) {
  auto out = std::make_shared<StatisticsReport>();
  // A double holds whole microseconds exactly up to 2^53, about 285 years' worth, so the cast
  // loses nothing in practice.
  out->timestamp_us = static_cast<double>(report.timestamp_us());
  for (const webrtc::RTCStats& stats : report) {
    StatsObject object;
    object.id = stats.id();
    object.type = stats.type();
    object.timestampUs = static_cast<double>(stats.timestamp_us());
    for (const webrtc::RTCStatsMemberInterface* member : stats.Members()) {
      // An undefined member gets no key at all, so a reader must test for the key and not for
      // empty text.
      if (member->is_defined()) object.values[member->name()] = member->ValueToJson();
    }
    out->statistics.emplace(object.id, std::move(object));
  }
  out->json = report.ToJson();
  return out;
}

class LegacyStatsObserver : public webrtc::StatsObserver {
 public:
  explicit LegacyStatsObserver(LegacyStatsDone done) : done_(std::move(done)) {}
  ~LegacyStatsObserver() override {
    if (done_) done_({});
  }

  void OnComplete(const webrtc::StatsReports& reports) override {
    LegacyStatsDone done = std::move(done_);
    // A moved-from std::function may still test as set; without this line the destructor could
    // answer a second time.
    done_ = nullptr;
    if (done) done(ConvertLegacy(reports));
  }

 private:
  LegacyStatsDone done_;
};

class StatisticsReportCallback : public webrtc::RTCStatsCollectorCallback {
 public:
  explicit StatisticsReportCallback(StatisticsReportDone done) : done_(std::move(done)) {}
  ~StatisticsReportCallback() override {
    if (done_) done_(nullptr);
  }

  void OnStatsDelivered(const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) override {
    StatisticsReportDone done = std::move(done_);
    done_ = nullptr;
    // A null report is passed on as null, so the receiver can't tell it from a dropped request.
    if (done) done(report ? ConvertStandard(*report) : nullptr);
  }

 private:
  StatisticsReportDone done_;
};

}  // namespace

rtc::scoped_refptr<webrtc::StatsObserver> MakeLegacyStatsObserver(LegacyStatsDone done) {
  // Letting the returned reference go without giving it to a request destroys the observer, which
  // calls the function with an empty list.
  return rtc::make_ref_counted<LegacyStatsObserver>(std::move(done));
}

rtc::scoped_refptr<webrtc::RTCStatsCollectorCallback> MakeStatisticsReportCallback(StatisticsReportDone done) {
  return rtc::make_ref_counted<StatisticsReportCallback>(std::move(done));
}

std::vector<RtpSource> ConvertSources(const std::vector<webrtc::RtpSource>& sources) {
  std::vector<RtpSource> out;
  out.reserve(sources.size());
  for (const webrtc::RtpSource& source : sources) {
    RtpSource ours;
    ours.sourceType =
        source.source_type() == webrtc::RtpSourceType::CSRC ? RtpSource::Type::kCsrc : RtpSource::Type::kSsrc;
    ours.sourceId = source.source_id();
    ours.timestampMs = source.timestamp_ms();
    // A source without a level keeps the default of audioLevel, which is not the same as a
    // reported level of 0.
    if (source.audio_level()) ours.audioLevel = *source.audio_level();
    out.push_back(ours);
  }
  return out;
}

}  // namespace rtcf::internal
