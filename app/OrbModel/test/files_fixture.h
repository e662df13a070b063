/*
 * Gives a test a throwaway home folder and lets it see what the code under test writes there and
 * logs. Before a test body runs, the fixture fixes the umask, makes a temporary root and points
 * HOME and the XDG variables into it; afterwards it drops the environment, then the folder, and
 * puts the umask back. The path helpers build on the roots chosen in that step, so calling
 * MakeHome again changes what they return. The log watch stands apart: it restarts the
 * process-wide log client and hangs a capturing appender on the root logger.
 */
#pragma once
// Test support of the configuration files and data folders: a temporary
// HOME with its own XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME (or
// none of them, for the defaults under HOME), the umask put back, small
// file helpers, and a watch on the desktop layer's log lines.

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "zur/zur.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbfiles_test {

// The lines the desktop layer logs (INFO of "MDL_MTAPI_BS") while it lives.
class LogWatch {
 public:
  LogWatch() : dir_("orbfiles_log") {
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ZurInitEx(&param);
    }
    // Quit comes before Init so that the client starts afresh on this watch's own file, even if it
    // was already running.
    CLogClient::Instance().Quit();
    TMtLogInitParam p;
    p.strLocalFile = dir_.path() + "/mtlog.txt";
    CLogClient::Instance().Init(p);
    mtLogRegModule("MDL_MTAPI_BS", "orb", 0);
    CLogClient::Instance().SetLevel("MDL_MTAPI_BS", 20000);
    capture_ = new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL);
    // The shared pointer owns the capture; capture_ is a plain pointer to the same object and
    // holds while appender_ lives.
    appender_ = log4cplus::SharedAppenderPtr(capture_);
    log4cplus::Logger::getRoot().addAppender(appender_);
  }
  ~LogWatch() {
    // The root logger holds a reference of its own, so without this the capture would go on
    // collecting lines after the watch is gone.
    log4cplus::Logger::getRoot().removeAppender(appender_);
    CLogClient::Instance().Quit();
  }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;
  std::string Text() const { return capture_->Text(); }
  bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

 private:
  zurtest::TempDir dir_;
  mtlogtest::LogCapture* capture_ = nullptr;
  log4cplus::SharedAppenderPtr appender_;
};

class FilesTest : public ::testing::Test {
 protected:
  // With `xdg` false, HOME only (XDG_* removed).
  void MakeHome(bool xdg) {
    root_ = std::make_unique<zurtest::TempDir>("orbfiles");
    // A failed ASSERT returns from MakeHome alone; the caller carries on.
    ASSERT_FALSE(root_->path().empty());
    home_ = root_->path() + "/home";
    ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
    env_ = std::make_unique<zurtest::ScopedEnv>();
    env_->Set("HOME", home_);
    if (xdg) {
      // The three folders are named here but not made, so a test can see whether the code creates
      // them.
      data_ = root_->path() + "/data";
      cache_ = root_->path() + "/cache";
      state_ = root_->path() + "/state";
      env_->Set("XDG_DATA_HOME", data_);
      env_->Set("XDG_CACHE_HOME", cache_);
      env_->Set("XDG_STATE_HOME", state_);
    } else {
      data_ = home_ + "/.local/share";
      cache_ = home_ + "/.cache";
      state_ = home_ + "/.local/state";
      env_->Unset("XDG_DATA_HOME");
      env_->Unset("XDG_CACHE_HOME");
      env_->Unset("XDG_STATE_HOME");
    }
  }
  void SetUp() override {
    // With 022 a file asked for as 0666 comes out as 0644, whatever umask the test program was
    // started with.
    old_umask_ = ::umask(022);
    MakeHome(true);
  }
  void TearDown() override {
    env_.reset();
    root_.reset();
    ::umask(old_umask_);
  }

  // <C>, the legacy folder, <D>.
  std::string C() const { return data_ + "/orb/Config"; }
  std::string Legacy() const { return cache_ + "/orb/Config"; }
  std::string D() const { return state_ + "/orb/Config"; }

  static bool Exists(const std::string& path) {
    // lstat does not follow links, so a dangling link counts as existing; for IsDir a link to a
    // folder is no folder.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }
  static bool IsDir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    // 0xffff lies outside the mask 07777, so a failed lstat cannot be taken for a real mode.
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffu;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Every path under the temporary root (what a call made).
  std::set<std::string> Tree() const {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root_->path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      out.insert(it->path().string());
    return out;
  }

  std::unique_ptr<zurtest::TempDir> root_;
  std::unique_ptr<zurtest::ScopedEnv> env_;
  std::string home_, data_, cache_, state_;
  mode_t old_umask_ = 022;
};

}  // namespace orbfiles_test
