#pragma once
// The port pool's log lines, for its tests: every record while the object
// lives ("MDL_PORT <text>\n" a record), or only the ERROR ones.
//
//   port_log_fixture::PortLog log;             // ERROR and above
//   ... a request that fails ...
//   EXPECT_EQ(log.Text(), "MDL_PORT [CPortPool::AllocUdp]vctPorts size is error... \n");
//
// The log client is started once for the program, into a directory of its
// own; a capture with debug on switches DEBUG output on for every module
// while it lives.

#include <log4cplus/logger.h>

#include <string>

#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "zurtest/temp_dir.h"

namespace port_log_fixture {

inline void StartLogOnce() {
  static zurtest::TempDir dir("mtportlog");
  static const bool started = [] {
    (void)mtLogInit((dir.path() + "/mtlog.txt").c_str(), 0, "");  // the first start in the program decides
    mtLogRegModule("MDL_PORT", "mtport", 0);
    return true;
  }();
  (void)started;
}

class PortLog {
 public:
  explicit PortLog(bool debug = false)
      : capture_(new mtlogtest::LogCapture(debug ? log4cplus::ALL_LOG_LEVEL : log4cplus::ERROR_LOG_LEVEL)),
        ref_(capture_),
        debug_(debug) {
    StartLogOnce();
    if (debug_) (void)lcdbgon(0);
    log4cplus::Logger::getRoot().addAppender(ref_);
  }
  ~PortLog() {
    log4cplus::Logger::getRoot().removeAppender(ref_);
    if (debug_) (void)lcdbgoff(0);
  }
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  std::string Text() { return capture_->Text(); }

 private:
  mtlogtest::LogCapture* capture_;  // owned through ref_
  log4cplus::SharedAppenderPtr ref_;
  bool debug_;
};

}  // namespace port_log_fixture
