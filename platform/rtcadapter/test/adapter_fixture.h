#pragma once
// Test support for the adapter's frame: a client-mode configuration whose log
// lines land in memory, the platform's console output (telnet sink), and a
// teardown that leaves the adapter uninitialised for the next test.

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "adapter_state.h"
#include "rtcadapter/rtcadapter.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace adaptertest {

// The texts the adapter saved through its log callback.
class SavedLog {
 public:
  static void Callback(const char* text, uint32_t length) {
    std::lock_guard lock(Mu());
    Lines().push_back(std::string(text));
    Lengths().push_back(length);
  }
  static std::vector<std::string> Take() {
    std::lock_guard lock(Mu());
    std::vector<std::string> out;
    out.swap(Lines());
    Lengths().clear();
    return out;
  }
  // Each saved text with the length the callback was given.
  static std::vector<std::pair<std::string, uint32_t>> TakeEntries() {
    std::lock_guard lock(Mu());
    std::vector<std::pair<std::string, uint32_t>> out;
    for (size_t i = 0; i < Lines().size(); ++i) out.emplace_back(Lines()[i], Lengths()[i]);
    Lines().clear();
    Lengths().clear();
    return out;
  }
  // The saved lines that hold part (the WebSocket worker may log meanwhile).
  static std::vector<std::string> TakeMatching(const std::string& part) {
    std::vector<std::string> out;
    for (auto& line : Take())
      if (line.find(part) != std::string::npos) out.push_back(std::move(line));
    return out;
  }
  static bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::vector<uint32_t>& Lengths() {
    static std::vector<uint32_t> lengths;
    return lengths;
  }
};

// Client mode, plain ws, small pools, log lines to SavedLog.
inline TRtcAdapterCfg ClientCfg(uint16_t max_calls = 4, uint16_t max_regs = 4) {
  TRtcAdapterCfg cfg{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = max_calls;
  cfg.MaxRegNum = max_regs;
  cfg.LogCallBack = &SavedLog::Callback;
  return cfg;
}

// Runs a shell command line as the telnet shell would; its return value.
inline int RunCommand(const std::string& line) {
  int result = -100;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

class AdapterFixture : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ASSERT_EQ(ZurInitEx(&param), ZUR_INIT_OK);
    }
    zurtest::TelnetFixture::SetUp();
    SavedLog::Take();
  }
  void TearDown() override {
    if (g_tRtcAdapter.IsInited) {
      EXPECT_EQ(zrtDestroyRtcAdapter(), 0);
    }
    void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
    zrtSetAdapterCallBacks(none);
    zurtest::TelnetFixture::TearDown();
  }
};

}  // namespace adaptertest
