#pragma once
// The engine trace created for one test with every level kept, its lines
// recorded, so that a test can look for the lines it expects (and the
// error lines it provokes stay out of the run's log).

#include <mutex>
#include <string>
#include <vector>

#include "kit/trace.h"

namespace rtprecv_testing {

class TraceCapture : public webrtc::TraceCallback {
 public:
  TraceCapture() {
    webrtc::Trace::CreateTrace();
    webrtc::Trace::SetLevelFilter(webrtc::kTraceAll);
    webrtc::Trace::SetDestination(webrtc::kTraceToCallback);
    webrtc::Trace::SetTraceCallback(this);
  }
  ~TraceCapture() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::ReturnTrace();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, std::string(message, static_cast<size_t>(length))});
  }

  // Lines holding `text` (at `level`, any level when 0).
  int Count(const std::string& text, uint32_t level = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) {
      if ((level == 0 || line.level == level) && line.text.find(text) != std::string::npos) ++n;
    }
    return n;
  }
  bool Has(const std::string& text, uint32_t level = 0) const { return Count(text, level) > 0; }
  int CountLevel(uint32_t level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& line : lines_) n += line.level == level ? 1 : 0;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  struct Line {
    webrtc::TraceLevel level;
    std::string text;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace rtprecv_testing
