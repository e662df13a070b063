#pragma once
// Test support: the component log started into a fresh directory for one
// test, with the error records of one module read back as they come.

#include <gtest/gtest.h>

#include <string>

#include <log4cplus/logger.h>

#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "zurtest/temp_dir.h"

namespace rpc_log {

class ErrorLog {
 public:
  // Starts the log; false when it could not.
  bool Start() {
    if (dir_.path().empty() || mtLogInit((dir_.path() + "/mtlog.txt").c_str(), 0, "") != 0) return false;
    capture_ = new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL);
    captureRef_ = log4cplus::SharedAppenderPtr(capture_);
    log4cplus::Logger::getRoot().addAppender(captureRef_);
    return true;
  }
  void Stop() {
    if (!capture_) return;
    log4cplus::Logger::getRoot().removeAppender(captureRef_);
    mtLogStop();
    capture_ = nullptr;
  }
  ~ErrorLog() { Stop(); }

  // The records of `module` ("<module> <text>\n" each) logged since the last
  // look.
  std::string NewLines(const std::string& module) {
    if (!capture_) return {};
    const std::string text = capture_->Text();
    const std::string head = module + " ";
    std::string out;
    size_t pos = seen_;
    while (pos < text.size()) {
      size_t end = text.find("\nMDL_", pos);
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string record = text.substr(pos, end - pos);
      if (record.rfind(head, 0) == 0) out += record;
      pos = end;
    }
    seen_ = text.size();
    return out;
  }

 private:
  zurtest::TempDir dir_{"mtrpc_log_test"};
  mtlogtest::LogCapture* capture_ = nullptr;
  log4cplus::SharedAppenderPtr captureRef_;
  size_t seen_ = 0;
};

}  // namespace rpc_log
