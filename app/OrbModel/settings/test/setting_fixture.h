#pragma once
// Test support of the settings, password and feedback models: the models'
// sandbox with the real adapters and client API over the bus harness
// (orbtest::ModelTest), events fed by number through the owner's callback,
// the system setting file read back as it is on disk, and the model lines
// of the process log captured.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "orb/configfile.h"
#include "orb/plist.h"
#include "orbmodel_fixture.h"

namespace settingstest {

// A list filled from the models' threads and read on the test's.
template <class T>
class Collected {
 public:
  void add(T value) {
    std::lock_guard<std::mutex> hold(lock_);
    values_.push_back(std::move(value));
  }
  std::vector<T> values() const {
    std::lock_guard<std::mutex> hold(lock_);
    return values_;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    values_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<T> values_;
};

class SettingsModelTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    orbtest::ModelTest::SetUp();
    if (HasFatalFailure()) return;
    log_ = std::make_unique<mtlogtest::DebugLogCapture>(
        Home() + "/settings_log.txt",
        std::initializer_list<mtlogtest::LogModule>{{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_CM", "mtapi_cm"}},
        [this] { Drain(); });
  }
  void TearDown() override {
    if (log_) {
      log_->Stop();
      EXPECT_EQ(log_->Errors(), "");
      log_.reset();
    }
    orbtest::ModelTest::TearDown();
  }

  // The event with its one payload, as the stack's API hands it over.
  template <class A>
  void Feed(uint32_t event, const A& a) {
    ctrltest::FeedBytes(event, ctrltest::BytesOf(a));
    Drain();
  }
  void FeedEmpty(uint32_t event) {
    ctrltest::FeedBytes(event, {});
    Drain();
  }

  // The captured log so far (the capture keeps running).
  std::string LogText() {
    Drain();
    return log_ ? log_->Text() : std::string();
  }
  size_t CountLog(const std::string& part) {
    const std::string text = LogText();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  // The key's value in the system setting file on disk.
  static std::optional<orb::PlistValue> SettingOnDisk(const std::string& key) {
    return orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  }

  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
};

// Zero-filled record.
template <class T>
T ZeroedRecord() {
  T t;
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  return t;
}

}  // namespace settingstest
