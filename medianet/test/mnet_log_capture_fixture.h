#pragma once
// The library log set up in a fresh directory for one test, its lines
// captured through the engine-trace destination:
//
//   mnettest::LogCapture log("mnet_pool");
//   ... EXPECT_NE(log.Take().find("allocate packet failed"), std::string::npos);

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "common/mnet_log.h"
#include "zurtest/temp_dir.h"

namespace mnettest {

class LogCapture {
 public:
  explicit LogCapture(const char* dirName) : dir_(dirName) {
    EXPECT_EQ(mnet_log_set_dir(dir_.path().c_str()), 0);
    EXPECT_EQ(mnet_log_init(), 0);
    mnet_log_set_engine_trace(&LogCapture::Capture);
    mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC);
    Take();
  }
  ~LogCapture() {
    mnet_log_set_engine_trace(nullptr);
    mnet_log_uninit();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines captured since the last call.
  static std::string Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::string s;
    s.swap(Text());
    return s;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& Text() {
    static std::string t;
    return t;
  }
  static void Capture(const char* text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Text() += text;
  }

  zurtest::TempDir dir_;
};

}  // namespace mnettest
