#pragma once
// Test support: the ERROR (and FATAL) records of the process while the
// capture is attached ("<module> <text>\n" a record), all of them or those of
// one module as they come. With a log file, the capture also starts the log
// client into it and stops it at the end; without, the log runs as the
// program started it. While attached, the console appenders are taken off
// the root logger: the ERROR records a test provokes go to the capture, where
// the test expects them, not to the console, where they would read as faults.
//
//   mtlogtest::ErrorLogCapture errors;                 // the log already runs
//   ... a call that fails ...
//   EXPECT_EQ(errors.NewLines("MDL_FOO"), "MDL_FOO [CFoo::Bar]failed\n");
//   EXPECT_EQ(errors.Text(), "");                      // no other ERROR

#include <log4cplus/logger.h>

#include <memory>
#include <string>
#include <string_view>

#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"

namespace mtlogtest {

class ErrorLogCapture {
 public:
  // Attaches at once (the log runs already).
  ErrorLogCapture() { Attach(); }
  // Starts the log client into logFile and attaches; started() is false when
  // the log could not start (nothing is attached then).
  explicit ErrorLogCapture(const std::string& logFile) : ownsLog_(true) {
    if (logFile.empty() || mtLogInit(logFile.c_str(), 0, "") != 0) return;
    Attach();
  }
  ~ErrorLogCapture() { Stop(); }
  ErrorLogCapture(const ErrorLogCapture&) = delete;
  ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;

  bool started() const { return capture_ != nullptr; }
  // Detaches (and stops a log client it started); later calls do nothing.
  void Stop() {
    if (!capture_) return;
    log4cplus::Logger::getRoot().removeAppender(ref_);
    consolesOff_.reset();
    if (ownsLog_) mtLogStop();
    capture_ = nullptr;
  }
  // Every ERROR record captured so far ("" once stopped).
  std::string Text() const { return capture_ ? capture_->Text() : std::string(); }
  // The records of `module` captured since the last look.
  std::string NewLines(const std::string& module) {
    if (!capture_) return {};
    const std::string text = capture_->Text();
    const std::string head = module + " ";
    std::string out;
    for (const std::string& record : Records(std::string_view(text).substr(seen_))) {
      if (record.rfind(head, 0) == 0) out += record;
    }
    seen_ = text.size();
    return out;
  }

 private:
  void Attach() {
    capture_ = new LogCapture(log4cplus::ERROR_LOG_LEVEL);
    ref_ = log4cplus::SharedAppenderPtr(capture_);
    consolesOff_ = std::make_unique<ConsoleAppendersOff>();
    log4cplus::Logger::getRoot().addAppender(ref_);
  }

  bool ownsLog_ = false;
  LogCapture* capture_ = nullptr;  // owned through ref_
  log4cplus::SharedAppenderPtr ref_;
  std::unique_ptr<ConsoleAppendersOff> consolesOff_;  // while attached
  size_t seen_ = 0;
};

}  // namespace mtlogtest
