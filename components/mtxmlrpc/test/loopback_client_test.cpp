// The loopback client: its framing of a response head, a base64 value whose
// text ends at a line break through a real loopback server and back, the
// bounded wait against a listener that never answers, and a new target.

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xmlrpcpp/XmlRpcServerMethod.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "mtxmlrpc/loopback_client.h"
#include "mtxmlrpc/loopback_server.h"
#include "zurtest/loopback.h"

namespace loopback_client_test {
namespace {

using mtxmlrpc::TResponseFrame;
using XmlRpc::XmlRpcValue;

constexpr const char kPath[] = "/RPC2/client-test";

TEST(LoopbackClientFrame, ResponseHeads) {
  struct Case {
    const char* name;
    std::string received;
    bool eof;
    TResponseFrame::Kind kind;
    size_t headLen;
    size_t bodyLen;
  };
  const std::string head = "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Type: text/xml\r\nContent-length: 10\r\n\r\n";
  const Case cases[] = {
      {"whole", head + "0123456789", false, TResponseFrame::kResponse, head.size(), 10},
      {"body still to come", head + "01", false, TResponseFrame::kResponse, head.size(), 10},
      {"head only", head, false, TResponseFrame::kResponse, head.size(), 10},
      // The body starts with a line break right after the head: the head
      // still ends at the first blank line.
      {"body starts with a break", head + "\r\n34567890", false, TResponseFrame::kResponse, head.size(), 10},
      {"bare line feeds", "HTTP/1.1 200 OK\nContent-length: 3\n\nabc", false, TResponseFrame::kResponse, 35, 3},
      {"any case", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH:  7 \r\n\r\n", false, TResponseFrame::kResponse, 40, 7},
      {"head incomplete", "HTTP/1.1 200 OK\r\nContent-length: 10\r\n", false, TResponseFrame::kMore, 0, 0},
      {"head ended by the server", "HTTP/1.1 200 OK\r\nContent-length: 10\r\n", true, TResponseFrame::kClose, 0, 0},
      {"head too long", std::string(16385, 'a'), false, TResponseFrame::kClose, 0, 0},
      {"no length", "HTTP/1.1 200 OK\r\n\r\nabc", false, TResponseFrame::kClose, 0, 0},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\n", false, TResponseFrame::kClose, 0, 0},
      {"not a number", "HTTP/1.1 200 OK\r\nContent-length: 1x\r\n\r\n", false, TResponseFrame::kClose, 0, 0},
      {"too many digits", "HTTP/1.1 200 OK\r\nContent-length: 1234567890\r\n\r\n", false, TResponseFrame::kClose, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TResponseFrame f = mtxmlrpc::FrameResponseHead(c.received, c.eof);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.headLen, c.headLen);
    EXPECT_EQ(f.bodyLen, c.bodyLen);
  }
}

// Answers its one parameter as it came.
class Echo : public XmlRpc::XmlRpcServerMethod {
 public:
  Echo() : XmlRpcServerMethod("Echo", nullptr) {}
  void execute(XmlRpcValue& params, XmlRpcValue& result) override { result = params[0]; }
};

class LoopbackClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<mtxmlrpc::CLoopbackRpcServer>(kPath, 65536, "MDL_XMLRPCTEST");
    server_->addMethod(&echo_);
    const int fd = mtxmlrpc::OpenLoopbackListener(0, &port_);
    ASSERT_GE(fd, 0);
    server_->ServeSocket(fd, port_);
    task_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    server_->Stop();
    task_.join();
    server_->CloseAll();
    server_->removeMethod(&echo_);
  }

  Echo echo_;
  std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> server_;
  std::thread task_;
  uint16_t port_ = 0;
};

TEST_F(LoopbackClientTest, Base64EndingAtALineBreakComesBackWhole) {
  // The library writes base64 text in lines of 72 characters (54 bytes); a
  // value of a multiple of 54 bytes ends with a line break.
  mtxmlrpc::CLoopbackRpcClient client(port_, kPath);
  for (size_t n : {size_t{53}, size_t{54}, size_t{108}, size_t{540}, size_t{541}}) {
    SCOPED_TRACE(n);
    std::vector<char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    XmlRpcValue params;
    params[0] = XmlRpcValue(bytes.data(), static_cast<int>(n));
    XmlRpcValue result;
    ASSERT_TRUE(client.Execute("Echo", params, result, 5000));
    ASSERT_FALSE(client.isFault());
    ASSERT_EQ(result.getType(), XmlRpcValue::TypeBase64);
    EXPECT_EQ(static_cast<XmlRpcValue::BinaryData&>(result), bytes);
  }
}

TEST_F(LoopbackClientTest, AFaultIsAnAnswerAndAClosedPortAFailure) {
  mtxmlrpc::CLoopbackRpcClient client(port_, kPath);
  XmlRpcValue params;
  params[0] = 1;
  XmlRpcValue result;
  ASSERT_TRUE(client.Execute("NoSuchMethod", params, result, 5000));
  EXPECT_TRUE(client.isFault());
  ASSERT_TRUE(client.Execute("Echo", params, result, 5000));
  EXPECT_FALSE(client.isFault());
  EXPECT_EQ(static_cast<int>(result), 1);

  // Another target: a port nobody listens on fails at once, and back again.
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refused.port(), 0);
  client.SetTarget(refused.port(), kPath);
  EXPECT_FALSE(client.Execute("Echo", params, result, 5000));
  client.SetTarget(port_, kPath);
  ASSERT_TRUE(client.Execute("Echo", params, result, 5000));
  EXPECT_EQ(static_cast<int>(result), 1);
}

// Accepts connections and reads, but never answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = mtxmlrpc::OpenLoopbackListener(0, &port_);
    if (fd_ < 0) port_ = 0;
  }
  ~SilentListener() {
    for (int c : accepted_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Takes the connections waiting; how many there were in all.
  size_t Accept() {
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      accepted_.push_back(c);
    }
    return accepted_.size();
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> accepted_;
};

TEST(LoopbackClientWait, AReplyThatNeverComesEndsAfterTheBoundAndClosesTheConnection) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  mtxmlrpc::CLoopbackRpcClient client(silent.port(), kPath);
  XmlRpcValue params;
  params[0] = 1;
  XmlRpcValue result;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Execute("Echo", params, result, 200));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  EXPECT_EQ(client.getfd(), -1);  // the connection is closed
  EXPECT_EQ(silent.Accept(), 1u);

  // The next call makes a new connection and is bounded again.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Execute("Echo", params, result, 50));
  const auto tookAgain = std::chrono::steady_clock::now() - again;
  EXPECT_GE(tookAgain, std::chrono::milliseconds(50));
  EXPECT_LT(tookAgain, std::chrono::milliseconds(3000));
  EXPECT_EQ(silent.Accept(), 2u);
}

}  // namespace
}  // namespace loopback_client_test
