#pragma once
// Test support: every log record of the process while the object lives,
// with DEBUG output on for every module. The given modules are registered
// first (a component's start registers them too; the capture may begin
// before it).
//
//   mtlogtest::DebugLogCapture log(base + "/svc.log", {{kMdlMtFoo, "mtfoo"}},
//                                  [] { /* let the log client drain */ });
//   ... the component runs ...
//   log.Stop();                          // drained, capture ended
//   EXPECT_NE(log.Text().find("..."), std::string::npos);
//   EXPECT_EQ(log.Errors(), "");         // no ERROR (or FATAL) record

#include <log4cplus/logger.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"

namespace mtlogtest {

// A module to register: its name and its application's.
struct LogModule {
  const char* module;
  const char* app;
};

class DebugLogCapture {
 public:
  // drain runs before the capture ends (the log client may deliver through
  // a bus the test pumps).
  DebugLogCapture(const std::string& logFile, std::initializer_list<LogModule> modules,
                  std::function<void()> drain = {})
      : capture_(new LogCapture()),
        ref_(capture_),
        errors_(new LogCapture(log4cplus::ERROR_LOG_LEVEL)),
        errorsRef_(errors_),
        drain_(std::move(drain)) {
    (void)mtLogInit(logFile.c_str(), 0, "");  // may already run
    for (const LogModule& m : modules) mtLogRegModule(m.module, m.app, 0);
    mtLogEnableAll(1);
    consolesOff_ = std::make_unique<ConsoleAppendersOff>();  // the records go to the capture only
    log4cplus::Logger::getRoot().addAppender(ref_);
    log4cplus::Logger::getRoot().addAppender(errorsRef_);
    (void)lcdbgon(0);  // DEBUG lines of every module reach the appender
  }
  ~DebugLogCapture() { Stop(); }
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;

  // Drains, ends the capture and stops the log client; later calls do nothing.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (drain_) drain_();
    (void)lcdbgoff(0);
    mtLogEnableAll(0);
    log4cplus::Logger::getRoot().removeAppender(ref_);
    log4cplus::Logger::getRoot().removeAppender(errorsRef_);
    consolesOff_.reset();
    mtLogStop();
  }
  // Every record captured so far.
  std::string Text() { return capture_->Text(); }
  // The records of level ERROR and above among them ("" when none).
  std::string Errors() { return errors_->Text(); }

 private:
  LogCapture* capture_;  // owned through ref_
  log4cplus::SharedAppenderPtr ref_;
  LogCapture* errors_;  // owned through errorsRef_
  log4cplus::SharedAppenderPtr errorsRef_;
  std::unique_ptr<ConsoleAppendersOff> consolesOff_;
  std::function<void()> drain_;
  bool stopped_ = false;
};

}  // namespace mtlogtest
