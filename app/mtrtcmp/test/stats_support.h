// Test support of the statistics: a delegate that records the quality calls,
// and the engine's statistics posts captured instead of sent to the bus.

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "post_capture.h"
#include "rtcframework/rtcframework.h"
#include "webrtchelper.h"

namespace statstest {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kStatsWait = 20s;

struct StatsArrayCall {
  bool null = true;
  std::vector<mtrtcmp::RtcStatsData> records;
  int32_t dataType = -1;
};

struct StatsHeardCall {
  std::map<std::string, bool> heard;
  std::optional<std::vector<std::string>> heardArray;
  bool isLocal = false;
};

struct StatsFrameCall {
  std::map<std::string, bool> hasFrame;
  bool isLocal = false;
};

struct StatsMixCall {
  std::map<std::string, uint32_t> trackIdCsrc;
  bool needRtcPlay = false;
};

// Records every quality call over the calls of `Base` (the plain delegate,
// or the bridge fixture's that records tracks); the mixed-audio report is
// answered with the answer set (no answer while there is none).
template <class Base>
class StatsRecorderOf : public Base {
 public:
  void statisticWithDataArray(mtrtcmp::WebRTCHelper&, const std::vector<mtrtcmp::RtcStatsData>* dataArray,
                              int32_t dataType) override {
    StatsArrayCall call;
    call.null = dataArray == nullptr;
    if (dataArray) call.records = *dataArray;
    call.dataType = dataType;
    Add([&] { arrays_.push_back(std::move(call)); });
  }
  void audioTrackCanBeHeard(mtrtcmp::WebRTCHelper&, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocalAudio) override {
    StatsHeardCall call{heard, std::nullopt, isLocalAudio};
    if (heardArray) call.heardArray = *heardArray;
    Add([&] { heard_.push_back(std::move(call)); });
  }
  void videoTrackHasFrame(mtrtcmp::WebRTCHelper&, const std::map<std::string, bool>& hasFrame,
                          bool isLocalVideo) override {
    Add([&] { frames_.push_back(StatsFrameCall{hasFrame, isLocalVideo}); });
  }
  void netAnomalyWithDataType(mtrtcmp::WebRTCHelper&, int32_t dataType) override {
    Add([&] { anomalies_.push_back(dataType); });
  }
  std::optional<std::vector<uint32_t>> mixAudioWithTrackIdCsrcDictionary(
      mtrtcmp::WebRTCHelper&, const std::map<std::string, uint32_t>& trackIdCsrc, bool needRtcPlay) override {
    std::optional<std::vector<uint32_t>> answer;
    Add([&] {
      mixes_.push_back(StatsMixCall{trackIdCsrc, needRtcPlay});
      answer = mixAnswer_;
    });
    return answer;
  }

  void SetMixAnswer(std::optional<std::vector<uint32_t>> answer) {
    std::lock_guard<std::mutex> lock(mu_);
    mixAnswer_ = std::move(answer);
  }
  std::vector<StatsArrayCall> Arrays() const { return Read(arrays_); }
  std::vector<StatsHeardCall> Heard() const { return Read(heard_); }
  std::vector<StatsFrameCall> Frames() const { return Read(frames_); }
  std::vector<int32_t> Anomalies() const { return Read(anomalies_); }
  std::vector<StatsMixCall> Mixes() const { return Read(mixes_); }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    arrays_.clear();
    heard_.clear();
    frames_.clear();
    anomalies_.clear();
    mixes_.clear();
  }

  // Waits (bounded) until the predicate, run under the recorder's lock,
  // holds over the recorder.
  bool WaitFor(const std::function<bool(const StatsRecorderOf&)>& done,
               std::chrono::milliseconds limit = kStatsWait) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return done(*this); });
  }
  // For WaitFor's predicates (the lock is held there).
  const std::vector<StatsArrayCall>& arraysLocked() const { return arrays_; }
  const std::vector<StatsMixCall>& mixesLocked() const { return mixes_; }
  const std::vector<StatsHeardCall>& heardLocked() const { return heard_; }

 private:
  void Add(const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      change();
    }
    cv_.notify_all();
  }
  template <class T>
  std::vector<T> Read(const std::vector<T>& from) const {
    std::lock_guard<std::mutex> lock(mu_);
    return from;
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<StatsArrayCall> arrays_;
  std::vector<StatsHeardCall> heard_;
  std::vector<StatsFrameCall> frames_;
  std::vector<int32_t> anomalies_;
  std::vector<StatsMixCall> mixes_;
  std::optional<std::vector<uint32_t>> mixAnswer_;
};

using StatsRecorder = StatsRecorderOf<mtrtcmp::WebRTCHelperDelegate>;

// The statistics' posts while the capture lives, decoded, in order.
class StatsPosts : public mtrtcmptest::PostCapture {
 public:
  StatsPosts() : PostCapture(&mtrtcmp::WebRTCHelper::setStatsPostHookForTesting) {}
};

// A legacy "ssrc" report with these values.
inline rtcf::LegacyStatsReport StatsSsrcReport(std::map<std::string, std::string> values) {
  rtcf::LegacyStatsReport report;
  report.id = "ssrc_" + (values.count("ssrc") ? values["ssrc"] : std::string("0"));
  report.type = "ssrc";
  report.values = std::move(values);
  return report;
}

}  // namespace statstest
