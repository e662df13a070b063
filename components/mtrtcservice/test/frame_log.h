#pragma once
// Every log line of the process while it lives (DEBUG included), for the
// frame's tests: the service's, the adapter binding's and the framework's.
//
//   rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/rtc.log");
//   ... the service runs ...
//   const std::string text = log.Finish();   // drained, capture ended

#include <string>
#include <string_view>

#include "mtlogtest/debug_log_capture.h"

namespace rtcsvctest {

// The service's and the binding's modules registered; the bus drained at the end.
class FrameLogCapture : public mtlogtest::DebugLogCapture {
 public:
  explicit FrameLogCapture(const std::string& logFile);
  // Lets the log client write what is pending, ends the capture and returns
  // every line captured (later calls return the same text).
  std::string Finish() {
    Stop();
    return Text();
  }
};

// Occurrences of needle in text.
size_t FrameCount(std::string_view text, std::string_view needle);

}  // namespace rtcsvctest
