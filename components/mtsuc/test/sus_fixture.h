#pragma once
// Test support of the upgrade-server connection: the platform runs for the
// whole program; each test gets a temporary folder, the fake upgrade server
// as a second process, the connection's callbacks recorded, and the
// platform's screen output (where the connection's log goes at print level
// 3) captured.
//
//   class ConnectSusX : public sustest::SusFixture {};
//   TEST_F(ConnectSusX, Registers) {
//     ASSERT_TRUE(Connect());                      // InitSus, then state 1
//     ASSERT_TRUE(GetOptimalVer());
//     std::optional<sustest::SusMsg> ver = WaitMsg(emSusRecommendVer);
//   }
//
// The end of each test closes a connection still open and waits for its
// reset (state 0), so that the next test may call InitSus again; then it
// fails the test for an error line of the platform that no ExpectError named.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connectsus/connectsus.h"
#include "sustest/fake_sus.h"

namespace sustest {

inline constexpr std::chrono::milliseconds kSusWait{10000};

// One call of the message callback.
struct SusMsg {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  uint32_t U32(size_t at = 0) const;  // a u32 of the data (0 past its end)
};

class SusFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeSus& Sus() { return *sus_; }
  const std::string& Dir() const { return dir_; }
  // The fake on 127.0.0.1, directly (the connection goes to its port: the
  // fixture puts it in place of the server's).
  TSusConnParam Conn() const;
  // The device of the tests.
  static TSusDevInfo Dev();

  // InitSus with these parameters and the recording callbacks.
  bool Init(const TSusConnParam& conn);
  // Init(Conn()), then the registration accepted (state 1).
  bool Connect();

  // The next state callback not looked at yet, within the wait.
  std::optional<int32_t> WaitState();
  // The next message callback of the type not looked at yet (earlier ones of
  // other types stay).
  std::optional<SusMsg> WaitMsg(uint32_t type, std::chrono::milliseconds within = kSusWait);
  // Every message callback so far.
  std::vector<SusMsg> Msgs() const;
  std::vector<int32_t> States() const;

  // Error lines of the platform that hold part are expected (a failure the
  // test provokes); any other error line fails the test at its end.
  void ExpectError(const std::string& part) { expectedErrors_.push_back(part); }

  // Waits until the captured screen output holds part; the output so far.
  bool WaitLog(const std::string& part, std::chrono::milliseconds within = kSusWait);
  std::string Log();

 private:
  std::string dir_;
  std::unique_ptr<FakeSus> sus_;
  size_t inits_ = 0;  // accepted InitSus calls: each ends in one reset
  std::vector<std::string> expectedErrors_;
  uint8_t savedScrnLevel_ = 0;  // the platform's screen level before the test
};

}  // namespace sustest
