// The loopback server's connection limits over real loopback sockets: the
// least recently active connection makes room for a new one, and a
// connection without traffic is closed after the idle time of the platform
// clock (moved by hand here, never waited out).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mtxmlrpc/loopback_server.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"

namespace {

constexpr const char kPath[] = "/RPC2/test-token";

// One client connection speaking HTTP/1.1 with keep-alive.
class Conn : public zurtest::LoopbackClient {
 public:
  explicit Conn(uint16_t port) : LoopbackClient(port) {}

  // One system.listMethods call; the response body, "" when none came.
  std::string Call() {
    if (!connected()) return {};
    const std::string body =
        "<?xml version=\"1.0\"?><methodCall><methodName>system.listMethods</methodName><params/></methodCall>";
    if (!Send(std::string("POST ") + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
              "Content-Type: text/xml\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body)) {
      return {};
    }
    const std::string answer = ReadHttpAnswer();
    const size_t headEnd = answer.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
  }
};

class LoopbackServerTest : public ::testing::Test {
 protected:
  void Start(mtxmlrpc::TConnectionLimits limits) {
    server_ = std::make_unique<mtxmlrpc::CLoopbackRpcServer>(kPath, 4096, "MDL_XMLRPCTEST", limits);
    server_->enableIntrospection(true);
    const int fd = mtxmlrpc::OpenLoopbackListener(0, &port_);
    ASSERT_GE(fd, 0);
    server_->ServeSocket(fd, port_);
    task_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    if (!server_) return;
    server_->Stop();
    task_.join();
    server_->CloseAll();
  }

  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server_;
  std::thread task_;
  uint16_t port_ = 0;
};

TEST_F(LoopbackServerTest, ANewConnectionOverTheLimitClosesTheLeastRecentlyActiveOne) {
  Start({/*maxConnections=*/4, /*idleTimeoutMs=*/0});
  std::vector<std::unique_ptr<Conn>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Conn>(port_));
  // Traffic in the order 1, 2, 3, 0: connection 1 is now the least recent.
  for (int i : {1, 2, 3, 0}) ASSERT_NE(held[i]->Call(), "") << i;

  Conn fifth(port_);
  EXPECT_NE(fifth.Call(), "");
  EXPECT_TRUE(held[1]->WaitClosed());
  for (int i : {0, 2, 3}) EXPECT_TRUE(held[i]->IsOpen()) << i;
  EXPECT_NE(held[0]->Call(), "");

  // Another one: now connection 2 goes.
  Conn sixth(port_);
  EXPECT_NE(sixth.Call(), "");
  EXPECT_TRUE(held[2]->WaitClosed());
  EXPECT_TRUE(held[3]->IsOpen());
  EXPECT_NE(fifth.Call(), "");
}

TEST_F(LoopbackServerTest, AConnectionWithoutTrafficIsClosedAfterTheIdleTime) {
  ZurManualClock clock;
  Start({/*maxConnections=*/32, /*idleTimeoutMs=*/1000});
  Conn quiet(port_);
  ASSERT_NE(quiet.Call(), "");

  clock.Advance(999);
  // Two calls on a new connection: the server has looked at its connections
  // after the advance by the time the second one is answered.
  Conn busy(port_);
  ASSERT_NE(busy.Call(), "");
  ASSERT_NE(busy.Call(), "");
  EXPECT_TRUE(quiet.IsOpen());

  clock.Advance(1);  // wakes the server with no traffic at all
  EXPECT_TRUE(quiet.WaitClosed());
  EXPECT_TRUE(busy.IsOpen());
  EXPECT_NE(busy.Call(), "");

  // A connection that never sent a byte counts from its accept.
  Conn silent(port_);
  Conn later(port_);
  ASSERT_NE(later.Call(), "");  // accepted in order: the silent one is too
  clock.Advance(1000);
  EXPECT_TRUE(silent.WaitClosed());
  EXPECT_TRUE(busy.WaitClosed());
  EXPECT_TRUE(later.WaitClosed());
}

}  // namespace
