// The media RPC server's stop and start in one process with a method set
// installed: the stop waits for a call in progress before the set is
// released, a start follows, and a task that does not end is given up on
// after the bound without its server or the set being freed under it.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <optional>
#include <string>
#include <thread>

#include "mtlogtest/error_log_capture.h"
#include "mtrpcserver/mtrpcclient.h"
#include "mtrpcserver/mtrpcserver.h"
#include "rpc_server.h"
#include "rpc_test_methods_fixture.h"
#include "structcommon.pb.h"
#include "zurtest/procfs.h"
#include "zurtest/temp_dir.h"

namespace rpc_stop_test {
namespace {

namespace methods = rpc_test_methods;

// True when this process listens on 127.0.0.1:port.
bool Listening(uint16_t port) {
  const std::set<std::string> own = zurtest::SocketInodes();
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (!l.v6 && l.port == port && own.count(l.inode) != 0) return true;
  }
  return false;
}

// Waits (at most 10 s) until the server no longer reports a port: the stop
// has begun.
bool StopBegun() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RpcServerPort() != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

class RpcStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.emplace(logDir_.path() + "/mtlog.txt");
    ASSERT_TRUE(log_->started());
    methods::Reset();
    RpcServerSetMethodSet(&methods::kSet);
    // The kernel's port at the first try: 8000 stays for other programs.
    RpcServerSetFirstPortForTest(0);
  }
  void TearDown() override {
    methods::Let();
    StopRpcServer();
    RpcServerSetMethodSet(nullptr);
    RpcServerSetTaskEndWaitMsForTest(0);
    RpcServerSetFirstPortForTest(kMtRpcServerFirstPort);
    EXPECT_EQ(RpcServerReapForTest(10000), 0u);
    log_.reset();
  }

  zurtest::TempDir logDir_{"mtrpc_log_test"};
  std::optional<mtlogtest::ErrorLogCapture> log_;  // the log started for the test, its ERROR records
  mt::TNetAddr addr_;
};

TEST_F(RpcStopTest, StopWaitsForACallInProgressThenReleasesAndAStartServesAgain) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  RPC_InitClient(port);
  methods::Hold("AddSwitch");
  int rc = -1;
  std::thread caller([&] { rc = RPC_AddSwitch(&addr_, &addr_, 1, nullptr, nullptr); });
  ASSERT_TRUE(methods::WaitHeld());

  std::thread stopper([] { StopRpcServer(); });
  ASSERT_TRUE(StopBegun());
  methods::Let();
  stopper.join();
  caller.join();
  // The call came back before the loop ended; the set was released once,
  // after it.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(methods::Releases(), 1);
  EXPECT_FALSE(methods::ReleasedDuringACall());
  EXPECT_FALSE(Listening(port));

  // A start after the stop installs the set again and serves.
  uint16_t again = 0;
  ASSERT_EQ(InitRpcServer(&again), 1);
  RPC_InitClient(again);
  EXPECT_EQ(RPC_AddSwitch(&addr_, &addr_, 1, nullptr, nullptr), 0);
  EXPECT_EQ(methods::Calls("AddSwitch"), 2);
  StopRpcServer();
  EXPECT_EQ(methods::Releases(), 2);
  EXPECT_EQ(log_->NewLines("MDL_RPCSERVER"), "");
}

TEST_F(RpcStopTest, ARestartWaitsForACallInProgressAndKeepsTheSet) {
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  RPC_InitClient(port);
  methods::Hold("AddDump");
  std::thread caller([&] { (void)RPC_AddDump(&addr_); });
  ASSERT_TRUE(methods::WaitHeld());
  uint16_t after = 0;
  int rc = -1;
  std::thread restarter([&] { rc = ReInitRpcServer(&after); });
  ASSERT_TRUE(StopBegun());
  methods::Let();
  restarter.join();
  caller.join();
  ASSERT_EQ(rc, 1);
  EXPECT_EQ(methods::Releases(), 0);  // the set stays installed
  RPC_InitClient(after);
  EXPECT_EQ(RPC_AddSwitch(&addr_, &addr_, 1, nullptr, nullptr), 0);
}

TEST_F(RpcStopTest, AStopGivesUpOnATaskThatDoesNotEndAndFreesItOnceItHas) {
  RpcServerSetTaskEndWaitMsForTest(100);
  uint16_t port = 0;
  ASSERT_EQ(InitRpcServer(&port), 1);
  RPC_InitClient(port);
  methods::Hold("AddSwitch");
  int rc = -1;
  std::thread caller([&] { rc = RPC_AddSwitch(&addr_, &addr_, 1, nullptr, nullptr); });
  ASSERT_TRUE(methods::WaitHeld());

  StopRpcServer();  // returns after the bound
  EXPECT_EQ(log_->NewLines("MDL_RPCSERVER"),
            "MDL_RPCSERVER [StopRpcServer]RpcServerTask did not end within 100 ms: left running\n\n");
  EXPECT_EQ(methods::Releases(), 0);  // a method still runs
  EXPECT_EQ(RpcServerPort(), 0);
  EXPECT_EQ(RpcServerReapForTest(0), 1u);

  // A new start does not wait for the old task.
  uint16_t again = 0;
  ASSERT_EQ(InitRpcServer(&again), 1);
  EXPECT_NE(again, port);  // the old server still holds its port

  // Once the held call is let go, the old task ends and its server is freed.
  methods::Let();
  caller.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(RpcServerReapForTest(10000), 0u);
  EXPECT_FALSE(Listening(port));
  EXPECT_TRUE(Listening(again));
  RPC_InitClient(again);
  EXPECT_EQ(RPC_AddSwitch(&addr_, &addr_, 1, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace rpc_stop_test
