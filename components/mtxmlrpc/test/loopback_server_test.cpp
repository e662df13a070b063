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

#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtxmlrpc/loopback_server.h"
#include "zur/clock.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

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

// A request cut off after part of its head, on a server with no other
// connection: the server's wait had no deadline when it began, and the new
// connection must bring one. The real clock with a short idle time here
// (under the manual clock every advance wakes the server anyway).
TEST_F(LoopbackServerTest, AHalfSentRequestAloneIsClosedAfterTheIdleTime) {
  Start({/*maxConnections=*/32, /*idleTimeoutMs=*/200});
  Conn half(port_);
  ASSERT_TRUE(half.connected());
  ASSERT_TRUE(half.Send(std::string("POST ") + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-le"));
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_TRUE(half.WaitClosed());
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));

  // The same with a head whose body never comes.
  Conn body(port_);
  ASSERT_TRUE(body.Send(std::string("POST ") + kPath + " HTTP/1.1\r\nContent-length: 100\r\n\r\n<?xml"));
  EXPECT_TRUE(body.WaitClosed());
}

TEST(LoopbackServerLimits, BothLoopbackServersShareOneIdleLimit) {
  EXPECT_EQ(mtxmlrpc::TConnectionLimits{}.idleTimeoutMs, mtxmlrpc::kLoopbackIdleTimeoutMs);
  EXPECT_NE(mtxmlrpc::kLoopbackIdleTimeoutMs, 0u);
}

// A connection from `source` (a loopback address) that asks another path:
// true when the server answered 403.
bool RefusedFrom(const char* source, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval limit{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string request = "POST /RPC2/guessed HTTP/1.1\r\nContent-length: 0\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buf[512];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return answer.rfind("HTTP/1.1 403", 0) == 0;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A flood of refused requests writes one line per peer and second of
// platform time; the refusals not shown are counted in a later line.
TEST_F(LoopbackServerTest, RefusalsAreLoggedOncePerPeerAndSecondWithTheCountNotShown) {
  zurtest::TempDir logDir{"mtxmlrpc_refusal_test"};
  mtlogtest::ErrorLogCapture errors(logDir.path() + "/mtlog.txt");
  ASSERT_TRUE(errors.started());
  mtLogRegModule("MDL_XMLRPCTEST", "xmlrpctest", 0);
  auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr captureRef(capture);
  log4cplus::Logger::getRoot().addAppender(captureRef);
  ZurManualClock clock;
  Start({/*maxConnections=*/32, /*idleTimeoutMs=*/0});

  const std::string first = "request refused: wrong access path (peer 127.0.0.1)";
  const std::string other = "request refused: wrong access path (peer 127.0.0.2)";
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(RefusedFrom("127.0.0.1", port_)) << i;
  ASSERT_TRUE(RefusedFrom("127.0.0.2", port_));
  clock.Advance(999);
  ASSERT_TRUE(RefusedFrom("127.0.0.1", port_));
  ASSERT_TRUE(RefusedFrom("127.0.0.2", port_));
  std::string text = capture->Text();
  EXPECT_EQ(Count(text, "refused"), 2u) << text;
  EXPECT_EQ(Count(text, first), 1u) << text;
  EXPECT_EQ(Count(text, other), 1u) << text;

  // A second on: the counts of what was not shown, each peer on its own.
  clock.Advance(1);
  EXPECT_TRUE(capture->WaitFor("40 more requests of peer 127.0.0.1 refused (last: wrong access path), not shown",
                               std::chrono::seconds(10)))
      << capture->Text();
  EXPECT_TRUE(capture->WaitFor("1 more requests of peer 127.0.0.2 refused (last: wrong access path), not shown",
                               std::chrono::seconds(10)))
      << capture->Text();
  // And the next refusal is shown again.
  ASSERT_TRUE(RefusedFrom("127.0.0.1", port_));
  text = capture->Text();
  EXPECT_EQ(Count(text, first), 2u) << text;
  EXPECT_EQ(Count(text, "refused"), 5u) << text;
  log4cplus::Logger::getRoot().removeAppender(captureRef);
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
