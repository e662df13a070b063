// SOCKS5 proxy connections: a node through a real SOCKS5 server (microsocks)
// with and without user-name authentication, and a scripted fake proxy for
// malformed, refused, split and variable-length replies.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/log_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/socks5.h"
#include "zur/zur.h"
#include "zurtest/file_environment.h"
#include "zurtest/peer_process.h"

namespace {

constexpr uint16_t kEchoApp = 210;
constexpr uint32_t kEchoIid = ZurMakeIID(kEchoApp, 1);
constexpr uint16_t kEvEcho = 1100;

class EchoIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg->event == kEvEcho && msg->length > 0) reply(msg->content, msg->length);
  }
};
using EchoApp = zTemplate<EchoIns, 1>;

// ---------------------------------------------------------------- output capture

std::mutex g_outMu;
std::string g_out;

int Capture(const char* text) {
  std::lock_guard<std::mutex> lock(g_outMu);
  g_out += text;
  return 1;
}

std::string TakeOutput() {
  ZurLogFlush(2000);
  std::lock_guard<std::mutex> lock(g_outMu);
  std::string out;
  out.swap(g_out);
  return out;
}

// One platform for the whole test program (a restart in one process is not
// what these tests are about).
class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    TZurInitParam p;
    ZurInitParamDefault(&p);
    ASSERT_EQ(ZurInitEx(&p), 0u);
    static EchoApp* app = new EchoApp;  // outlives its task
    ASSERT_EQ(app->CreateApp("Sock5Echo", kEchoApp, 100, 200, 0), 0);
    ZurNodeOpenApp(kEchoApp);  // reached through the destination's listening node
    zurlog::SetTelnetSink(&Capture);
    ZurSetScrnLogLevel(0, 255);
  }
  void TearDown() override {
    ZurDisconnectAllTcpNode();
    zurlog::SetTelnetSink(nullptr);
    ZurQuit();
  }
};
const auto* g_env = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

TZurNetAddr Loopback(uint16_t port) {
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in->sin_port = htons(port);
  return a;
}

uint16_t SockPort(int sock) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

TZurNetSock5Proxy ProxyRecord(uint16_t port, std::vector<uint8_t> methods, const char* user = "",
                              const char* pwd = "") {
  TZurNetSock5Proxy p{};
  p.tProxyAddr = Loopback(port);
  p.byAuthNum = static_cast<uint8_t>(methods.size());
  std::copy(methods.begin(), methods.end(), p.abyAuthMethod);  // none: data() may be null
  strncpy(p.achUserName, user, kZurSock5NameMax);
  strncpy(p.achPassword, pwd, kZurSock5NameMax);
  return p;
}

// A synchronous echo over the node; true when "ping" came back.
bool EchoOver(uint32_t node) {
  char buf[16] = {};
  uint16_t len = 0;
  int rc = ZurSend(kEchoIid, kEvEcho, "ping", 4, node, ZurMakeIID(0, CINSTANCE_ALIAS), 0, buf,
                   sizeof(buf), &len, 3000);
  return rc == 0 && memcmp(buf, "ping", 4) == 0;
}

// A listening node of this process on an ephemeral loopback port: the
// destination behind the proxy.
class Destination {
 public:
  Destination() {
    sock_ = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, &Accept);
    port_ = sock_ >= 0 ? SockPort(sock_) : 0;
  }
  ~Destination() {
    if (sock_ >= 0) ZurCloseTcpNode(sock_);
  }
  uint16_t port() const { return port_; }

 private:
  static int Accept(uint32_t, uint16_t* app, uint32_t, uint16_t) {
    *app = 0;
    return 1;
  }
  int sock_ = -1;
  uint16_t port_ = 0;
};

// ---------------------------------------------------------------- microsocks

// microsocks on 127.0.0.1, ready when its port accepts (it prints no ready
// line); with a user name, it requires that account.
bool StartMicrosocks(zurtest::PeerProcess& proxy, const char* user = nullptr, const char* pwd = nullptr) {
  std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", zurtest::PeerProcess::kPortArg};
  if (user != nullptr) argv.insert(argv.end(), {"-u", user, "-P", pwd});
  return proxy.StartWhenAccepting(argv);
}

class Sock5RealProxy : public ::testing::Test {
 protected:
  void SetUp() override { TakeOutput(); }
};

TEST_F(Sock5RealProxy, NodeWithoutAuthentication) {
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(StartMicrosocks(proxy));
  Destination dest;
  ASSERT_NE(dest.port(), 0);
  TZurNetSock5Proxy rec = ProxyRecord(proxy.Port(), {ZUR_SOCK5_NO_AUTH});
  uint32_t node = ZurNetConnectTcpNodeThroughSock5Proxy(&rec, 10, 3, 2000, 0, 0,
                                                        Loopback(dest.port()));
  ASSERT_NE(node, 0u) << TakeOutput();
  EXPECT_TRUE(EchoOver(node));
  std::string out = TakeOutput();
  EXPECT_NE(out.find("[zur][ZurConnectToSock5Proxy]authenticate success!"), std::string::npos) << out;
  EXPECT_NE(out.find("successfully, the nodeid = " + std::to_string(node)), std::string::npos) << out;
  EXPECT_EQ(ZurDisconnectTcpNode(node), 1);
}

TEST_F(Sock5RealProxy, NodeWithUserNameAndPasswordIPv4Form) {
  const char* kPwd = "S3cret-Proxy-Pass";
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(StartMicrosocks(proxy, "alice", kPwd));
  Destination dest;
  TZurSock5Proxy rec{};
  rec.dwProxyIp = htonl(INADDR_LOOPBACK);
  rec.wProxyPort = proxy.Port();
  rec.byAuthNum = 2;
  rec.abyAuthMethod[0] = ZUR_SOCK5_NO_AUTH;
  rec.abyAuthMethod[1] = ZUR_SOCK5_USER_PASS;
  strcpy(rec.achUserName, "alice");
  strcpy(rec.achPassword, kPwd);
  uint32_t node = ZurConnectTcpNodeThroughSock5Proxy(&rec, htonl(INADDR_LOOPBACK), dest.port(), 10,
                                                     3, 2000);
  ASSERT_NE(node, 0u) << TakeOutput();
  EXPECT_TRUE(EchoOver(node));
  EXPECT_EQ(ZurDisconnectTcpNode(node), 1);

  // A wrong password is refused by the proxy.
  strcpy(rec.achPassword, "wrong-password");
  EXPECT_EQ(ZurConnectTcpNodeThroughSock5Proxy(&rec, htonl(INADDR_LOOPBACK), dest.port(), 10, 3,
                                               2000),
            0u);
  // Offering no authentication to a proxy that requires it is denied.
  TZurNetSock5Proxy none = ProxyRecord(proxy.Port(), {ZUR_SOCK5_NO_AUTH});
  EXPECT_EQ(ZurNetConnectToSock5Proxy(&none, 2000), -1);

  std::string out = TakeOutput();
  EXPECT_NE(out.find("detailed authenticate UserName or Password incorrect!"), std::string::npos)
      << out;
  EXPECT_NE(out.find("authenticate be denied!"), std::string::npos) << out;
  // Secrets never reach the output.
  EXPECT_EQ(out.find(kPwd), std::string::npos);
  EXPECT_EQ(out.find("wrong-password"), std::string::npos);
}

// ---------------------------------------------------------------- fake proxy

// One step of the fake proxy's script.
struct Step {
  enum Kind { kRead, kSend, kSendSplit, kClose } kind;
  uint32_t readLen;            // kRead: bytes to read
  std::vector<uint8_t> bytes;  // kSend*: bytes to send
};
Step Read(uint32_t n) { return {Step::kRead, n, {}}; }
Step Send(std::vector<uint8_t> b) { return {Step::kSend, 0, std::move(b)}; }
Step SendSplit(std::vector<uint8_t> b) { return {Step::kSendSplit, 0, std::move(b)}; }
Step Close() { return {Step::kClose, 0, {}}; }

// Accepts one connection and plays the script; what it read is kept. After
// the script the connection stays open until the fake is destroyed.
class FakeProxy {
 public:
  explicit FakeProxy(std::vector<Step> script) : script_(std::move(script)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    TZurNetAddr a = Loopback(0);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in));
    listen(listen_, 1);
    port_ = SockPort(listen_);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeProxy() {
    stop_ = true;
    thread_.join();
    if (conn_ >= 0) close(conn_);
    close(listen_);
  }
  uint16_t port() const { return port_; }
  std::vector<uint8_t> received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }

 private:
  bool WaitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  void Run() {
    if (!WaitReadable(listen_)) return;
    conn_ = accept(listen_, nullptr, nullptr);
    for (const Step& s : script_) {
      if (s.kind == Step::kRead) {
        uint32_t got = 0;
        while (got < s.readLen && WaitReadable(conn_)) {
          uint8_t b[512];
          ssize_t n = recv(conn_, b, std::min<size_t>(sizeof(b), s.readLen - got), 0);
          if (n <= 0) return;
          std::lock_guard<std::mutex> lock(mu_);
          received_.insert(received_.end(), b, b + n);
          got += static_cast<uint32_t>(n);
        }
      } else if (s.kind == Step::kSend) {
        send(conn_, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
      } else if (s.kind == Step::kSendSplit) {
        for (uint8_t b : s.bytes) {
          send(conn_, &b, 1, MSG_NOSIGNAL);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      } else {
        shutdown(conn_, SHUT_RDWR);
      }
    }
    WaitReadable(conn_);  // hold the connection until the end
  }

  std::vector<Step> script_;
  int listen_ = -1;
  int conn_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<uint8_t> received_;
};

const std::vector<uint8_t> kChooseNone = {5, 0};
const std::vector<uint8_t> kConnectOk4 = {5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90};

class Sock5FakeProxy : public ::testing::Test {
 protected:
  void SetUp() override { TakeOutput(); }
};

// Replies that must fail with a clear line.
struct BadReplyCase {
  const char* name;
  std::vector<Step> script;
  const char* expected;  // a line of the output
};

TEST_F(Sock5FakeProxy, MalformedRepliesFailClearly) {
  const BadReplyCase cases[] = {
      {"greeting reply truncated", {Read(3), Send({5}), Close()},
       "proxy closed the connection after 1 of 2 reply bytes!"},
      {"greeting reply wrong version", {Read(3), Send({4, 0})},
       "[zur][ZurConnectToSock5Proxy]authenticate reply message unknown!"},
      {"no acceptable method", {Read(3), Send({5, 0xFF})},
       "[zur][ZurConnectToSock5Proxy]authenticate be denied!"},
      {"connect refused", {Read(3), Send(kChooseNone), Read(10), Send({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})},
       "connect failed!recv first 4 byte is [05050001]"},
      {"connect reply wrong version",
       {Read(3), Send(kChooseNone), Read(10), Send({4, 0, 0, 1, 0, 0, 0, 0, 0, 0})},
       "connect failed!recv first 4 byte is [04000001]"},
      {"connect reply truncated",
       {Read(3), Send(kChooseNone), Read(10), SendSplit({5, 0, 0, 1, 127, 0}), Close()},
       "proxy closed the connection after 6 of 10 reply bytes!"},
      {"connect reply unknown address type",
       {Read(3), Send(kChooseNone), Read(10), Send({5, 0, 0, 7, 0, 0, 0, 0, 0, 0})},
       "connect failed!recv first 4 byte is [05000007]"},
      {"closed before any reply", {Read(3), Close()},
       "proxy closed the connection after 0 of 2 reply bytes!"},
  };
  Destination dest;
  for (const BadReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProxy fake(c.script);
    TZurNetSock5Proxy rec = ProxyRecord(fake.port(), {ZUR_SOCK5_NO_AUTH});
    EXPECT_EQ(ZurNetConnectTcpNodeThroughSock5Proxy(&rec, 10, 3, 2000, 0, 0, Loopback(dest.port())),
              0u);
    std::string out = TakeOutput();
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

// Replies that are valid however they arrive and whatever their length.
struct GoodReplyCase {
  const char* name;
  std::vector<Step> script;
  uint32_t timeoutMs;  // 0: no limit on the replies
};

TEST_F(Sock5FakeProxy, RepliesInPiecesAndOfEveryAddressTypeConnect) {
  std::vector<uint8_t> domainReply = {5, 0, 0, 3, 11};
  for (char ch : std::string("example.org")) domainReply.push_back(static_cast<uint8_t>(ch));
  domainReply.push_back(0x1F);
  domainReply.push_back(0x90);
  std::vector<uint8_t> v6Reply = {5, 0, 0, 4};
  v6Reply.resize(4 + 16, 0);
  v6Reply[19] = 1;
  v6Reply.push_back(0);
  v6Reply.push_back(80);
  const GoodReplyCase cases[] = {
      {"every byte apart", {Read(3), SendSplit(kChooseNone), Read(10), SendSplit(kConnectOk4)}, 2000},
      {"no time limit", {Read(3), SendSplit(kChooseNone), Read(10), SendSplit(kConnectOk4)}, 0},
      {"domain bound address", {Read(3), Send(kChooseNone), Read(10), SendSplit(domainReply)}, 2000},
      {"IPv6 bound address", {Read(3), Send(kChooseNone), Read(10), Send(v6Reply)}, 2000},
  };
  for (const GoodReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProxy fake(c.script);
    TZurNetSock5Proxy rec = ProxyRecord(fake.port(), {ZUR_SOCK5_NO_AUTH});
    uint32_t node =
        ZurNetConnectTcpNodeThroughSock5Proxy(&rec, 10, 3, c.timeoutMs, 0, 0, Loopback(4321));
    EXPECT_NE(node, 0u) << TakeOutput();
    // The CONNECT request named the destination.
    std::vector<uint8_t> req = fake.received();
    ASSERT_EQ(req.size(), 13u);
    EXPECT_EQ(std::vector<uint8_t>(req.begin(), req.begin() + 3), (std::vector<uint8_t>{5, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(req.begin() + 3, req.end()),
              (std::vector<uint8_t>{5, 1, 0, 1, 127, 0, 0, 1, 0x10, 0xE1}));
    if (node != 0) {
      EXPECT_EQ(ZurDisconnectTcpNode(node), 1);
    }
  }
}

TEST_F(Sock5FakeProxy, Ipv6DestinationRequest) {
  FakeProxy fake({Read(3), Send(kChooseNone), Read(22), Send(kConnectOk4)});
  TZurNetSock5Proxy rec = ProxyRecord(fake.port(), {ZUR_SOCK5_NO_AUTH});
  TZurNetAddr dest{};
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&dest);
  a6->sin6_family = AF_INET6;
  a6->sin6_addr = in6addr_loopback;
  a6->sin6_port = htons(443);
  uint32_t node = ZurNetConnectTcpNodeThroughSock5Proxy(&rec, 10, 3, 2000, 0, 0, dest);
  EXPECT_NE(node, 0u) << TakeOutput();
  std::vector<uint8_t> want = {5, 1, 0, 5, 1, 0, 4};
  want.resize(want.size() + 15, 0);
  want.push_back(1);
  want.push_back(443 >> 8);
  want.push_back(443 & 0xFF);
  EXPECT_EQ(fake.received(), want);
  if (node != 0) {
    EXPECT_EQ(ZurDisconnectTcpNode(node), 1);
  }
}

TEST_F(Sock5FakeProxy, UserPasswordRequestCarriesTheAccountAndIsNeverPrinted) {
  FakeProxy fake({Read(4), Send({5, 2}), Read(2 + 4 + 1 + 10), SendSplit({1, 0})});
  TZurNetSock5Proxy rec = ProxyRecord(fake.port(), {ZUR_SOCK5_NO_AUTH, ZUR_SOCK5_USER_PASS}, "user",
                                      "pw-1234567");
  int sock = ZurNetConnectToSock5Proxy(&rec, 2000);
  ASSERT_GE(sock, 0) << TakeOutput();
  std::vector<uint8_t> got = fake.received();
  std::vector<uint8_t> want = {5, 2, 0, 2, 1, 4, 'u', 's', 'e', 'r', 10};
  for (char ch : std::string("pw-1234567")) want.push_back(static_cast<uint8_t>(ch));
  EXPECT_EQ(got, want);
  EXPECT_EQ(ZurDisconnectFromSock5Proxy(sock), 1);
  EXPECT_EQ(ZurDisconnectFromSock5Proxy(-1), 0);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("authenticate success!"), std::string::npos) << out;
  EXPECT_EQ(out.find("pw-1234567"), std::string::npos);
}

TEST_F(Sock5FakeProxy, RecordChecksAndTimeOut) {
  EXPECT_EQ(ZurNetConnectToSock5Proxy(nullptr, 100), -1);
  TZurNetSock5Proxy none = ProxyRecord(1, {});
  EXPECT_EQ(ZurNetConnectToSock5Proxy(&none, 100), -1);
  // A user name filling its whole field (no terminator within 64 characters)
  // is refused when method 2 is offered.
  TZurNetSock5Proxy longName = ProxyRecord(1, {ZUR_SOCK5_USER_PASS});
  memset(longName.achUserName, 'u', sizeof(longName.achUserName));
  EXPECT_EQ(ZurNetConnectToSock5Proxy(&longName, 100), -1);
  TZurNetSock5Proxy badFamily = ProxyRecord(1, {ZUR_SOCK5_NO_AUTH});
  badFamily.tProxyAddr.ss_family = AF_UNIX;
  EXPECT_EQ(ZurNetConnectToSock5Proxy(&badFamily, 100), -1);
  TZurNetAddr badDest{};
  EXPECT_EQ(ZurNetConnectTcpNodeThroughSock5Proxy(&none, 10, 3, 100, 0, 0, badDest), 0u);

  std::string out = TakeOutput();
  EXPECT_NE(out.find("authenticate method Num incorrect!"), std::string::npos) << out;
  EXPECT_NE(out.find("UserName or Password length incorrect!"), std::string::npos) << out;
  EXPECT_NE(out.find("not support family 1!"), std::string::npos) << out;
  EXPECT_NE(out.find("not support server family 0!"), std::string::npos) << out;

  // A silent proxy: the greeting reply times out.
  FakeProxy silent({Read(3)});
  TZurNetSock5Proxy rec = ProxyRecord(silent.port(), {ZUR_SOCK5_NO_AUTH});
  EXPECT_EQ(ZurNetConnectToSock5Proxy(&rec, 150), -1);
  out = TakeOutput();
  EXPECT_NE(out.find("recv authenticate reply timeout(150)!"), std::string::npos) << out;

  // Only method 0 offered: the name length is not checked.
  FakeProxy ok({Read(3), Send(kChooseNone)});
  TZurNetSock5Proxy noAuthLong = ProxyRecord(ok.port(), {ZUR_SOCK5_NO_AUTH});
  memset(noAuthLong.achUserName, 'u', sizeof(noAuthLong.achUserName));
  int sock = ZurNetConnectToSock5Proxy(&noAuthLong, 2000);
  EXPECT_GE(sock, 0);
  ZurDisconnectFromSock5Proxy(sock);
}

TEST_F(Sock5FakeProxy, UdpAssociate) {
  // IPv4 relay address, reply in pieces.
  FakeProxy fake({Read(3), Send(kChooseNone), Read(10),
                  SendSplit({5, 0, 0, 1, 10, 1, 2, 3, 0x04, 0xD2})});
  TZurNetSock5Proxy rec = ProxyRecord(fake.port(), {ZUR_SOCK5_NO_AUTH});
  int sock = ZurNetConnectToSock5Proxy(&rec, 2000);
  ASSERT_GE(sock, 0);
  uint32_t ip = 0;
  uint16_t port = 0;
  EXPECT_EQ(ZurUdpAssociateThroughSock5Proxy(sock, htonl(INADDR_LOOPBACK), 5000, &ip, &port, 2000), 1);
  EXPECT_EQ(ntohl(ip), 0x0A010203u);
  EXPECT_EQ(port, 1234);
  std::vector<uint8_t> req = fake.received();
  ASSERT_EQ(req.size(), 13u);
  EXPECT_EQ(std::vector<uint8_t>(req.begin() + 3, req.end()),
            (std::vector<uint8_t>{5, 3, 0, 1, 127, 0, 0, 1, 0x13, 0x88}));
  EXPECT_EQ(ZurDisconnectFromSock5Proxy(sock), 1);

  // A reply of the other address type fails; the socket stays the caller's.
  std::vector<uint8_t> v6Reply = {5, 0, 0, 4};
  v6Reply.resize(22, 0);
  FakeProxy other({Read(3), Send(kChooseNone), Read(10), Send(v6Reply)});
  TZurNetSock5Proxy rec2 = ProxyRecord(other.port(), {ZUR_SOCK5_NO_AUTH});
  sock = ZurNetConnectToSock5Proxy(&rec2, 2000);
  ASSERT_GE(sock, 0);
  TakeOutput();
  TZurNetAddr relay{};
  EXPECT_EQ(ZurNetUdpAssociateThroughSock5Proxy(sock, &relay, 2000, Loopback(5000)), 0);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("udp associate failed!recv first 4 byte is [05000004]"), std::string::npos)
      << out;
  EXPECT_EQ(ZurDisconnectFromSock5Proxy(sock), 1);
}

}  // namespace
