#pragma once
// The engine trace captured for one test: every level (or the ones given),
// to a callback that keeps the lines. The filters and the destination it changes are put back
// when it goes (another holder of the trace keeps them otherwise).
//
//   rtpbase_trace::TraceCapture trace;
//   ... EXPECT_EQ(1, trace.Count("Incorrect RTX length"));

#include <mutex>
#include <string>
#include <vector>

#include "kit/trace.h"

namespace rtpbase_trace {

class TraceCapture : public webrtc::TraceCallback {
 public:
  // level_filter: the levels kept (kTraceDefaultLevelFilter: what a default
  // trace would write).
  explicit TraceCapture(uint32_t level_filter = webrtc::kTraceAll) {
    webrtc::Trace::CreateTrace();
    level_filter_ = webrtc::Trace::LevelFilter();
    destination_ = webrtc::Trace::Destination();
    webrtc::Trace::SetLevelFilter(level_filter);
    webrtc::Trace::SetDestination(webrtc::kTraceToCallback);
    webrtc::Trace::SetTraceCallback(this);
  }
  ~TraceCapture() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::SetLevelFilter(level_filter_);
    webrtc::Trace::SetDestination(destination_);
    webrtc::Trace::ReturnTrace();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, std::string(message, static_cast<size_t>(length))});
  }

  // Lines that contain text (at the level, when one is given).
  int Count(const std::string& text, uint32_t level = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) {
      if (line.text.find(text) != std::string::npos && (level == 0 || line.level == level)) ++n;
    }
    return n;
  }
  bool Has(const std::string& text, uint32_t level = 0) const { return Count(text, level) > 0; }
  // Lines at the level.
  int CountLevel(uint32_t level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) n += line.level == level ? 1 : 0;
    return n;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string s;
    for (const auto& line : lines_) s += line.text + "\n";
    return s;
  }

 private:
  struct Line {
    webrtc::TraceLevel level;
    std::string text;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  uint32_t level_filter_ = webrtc::kTraceDefaultLevelFilter;
  uint32_t destination_ = webrtc::kTraceDefaultDestination;
};

}  // namespace rtpbase_trace
