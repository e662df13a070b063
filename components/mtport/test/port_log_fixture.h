#pragma once
// The port pool's log lines, for its tests: every record while the object
// lives ("MDL_PORT <text>\n" a record), or only the ERROR ones.
//
//   port_log_fixture::PortLog log;             // ERROR and above
//   ... a request that fails ...
//   EXPECT_EQ(log.Text(), "MDL_PORT [CPortPool::AllocUdp]vctPorts size is error... \n");
//
// The log client writes into a directory of the program's own; a capture
// with debug on switches DEBUG output on for every module while it lives.

#include <optional>
#include <string>

#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "zurtest/temp_dir.h"

namespace port_log_fixture {

inline const std::string& LogFile() {
  static zurtest::TempDir dir("mtportlog");
  static const std::string file = dir.path() + "/mtlog.txt";
  return file;
}

class PortLog {
 public:
  explicit PortLog(bool debug = false) {
    if (debug) {
      debug_.emplace(LogFile(), std::initializer_list<mtlogtest::LogModule>{{"MDL_PORT", "mtport"}});
    } else {
      (void)mtLogInit(LogFile().c_str(), 0, "");  // may already run
      mtLogRegModule("MDL_PORT", "mtport", 0);
      errors_.emplace();
    }
  }
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  std::string Text() { return debug_ ? debug_->Text() : errors_->Text(); }

 private:
  std::optional<mtlogtest::DebugLogCapture> debug_;
  std::optional<mtlogtest::ErrorLogCapture> errors_;
};

}  // namespace port_log_fixture
