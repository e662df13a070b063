// The XMPP socket on loopback: straight to a TCP echo peer, through
// microsocks (with and without user name and password) to the echo peer and
// to prosody (with STARTTLS inside the tunnel), and through a scripted
// SOCKS5 server that answers what a refusing or broken proxy answers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppsocket.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/thread.h"
#include "xmpptest/prosody.h"
#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"

namespace xmppsocket_test {

using namespace std::chrono_literals;
constexpr auto kWithin = 10s;

// Runs functions on a started engine thread and waits for them.
class Runner : public talk_base::MessageHandler {
 public:
  Runner() { thread_.Start("socktest"); }
  ~Runner() override { thread_.Stop(); }
  void Run(const std::function<void()>& fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    thread_.Post(this, 1, new talk_base::TypedMessageData<std::function<void()>>([&] {
      fn();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, kWithin, [&] { return done; }));
  }
  void OnMessage(talk_base::Message* msg) override {
    auto* data = static_cast<talk_base::TypedMessageData<std::function<void()>>*>(msg->pdata);
    data->data()();
    delete data;
    msg->pdata = nullptr;
  }
  talk_base::Thread thread_;
};

// What the socket raised and read (signals come on the engine thread).
class Events : public sigslot::has_slots<> {
 public:
  void Attach(XmppSocket* socket) {
    socket_ = socket;
    socket->SignalConnected.connect(this, &Events::OnConnected);
    socket->SignalSSLConnected.connect(this, &Events::OnSsl);
    socket->SignalClosed.connect(this, &Events::OnClosed);
    socket->SignalRead.connect(this, &Events::OnRead);
  }
  void OnConnected() { Note([this] { ++connected; }); }
  void OnSsl() { Note([this] { ++ssl; }); }
  void OnClosed() { Note([this] { ++closed; }); }
  void OnRead() {
    char buf[4096];
    size_t n = 0;
    while (socket_->Read(buf, sizeof buf, &n)) {
      std::string text(buf, n);
      Note([&] { data += text; });
    }
  }
  int Get(const int& field) {
    std::lock_guard<std::mutex> lock(m);
    return field;
  }
  bool Wait(const std::function<bool()>& cond) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, kWithin, cond);
  }
  template <class F>
  void Note(F f) {
    std::lock_guard<std::mutex> lock(m);
    f();
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  int connected = 0;
  int ssl = 0;
  int closed = 0;
  std::string data;
  XmppSocket* socket_ = nullptr;
};

// A TCP echo peer on 127.0.0.1 (one connection at a time).
class EchoPeer {
 public:
  EchoPeer() : port_(zurtest::PortUse::kListening, 0, 4) {
    thread_ = std::thread([this] {
      for (;;) {
        pollfd p[2] = {{port_.fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) return;
        if (p[1].revents != 0) return;
        const int fd = ::accept(port_.fd(), nullptr, nullptr);
        if (fd < 0) continue;
        for (;;) {
          pollfd q[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
          if (::poll(q, 2, -1) < 0 || q[1].revents != 0) {
            ::close(fd);
            return;
          }
          char buf[4096];
          const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          (void)!::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
        ::close(fd);
      }
    });
  }
  ~EchoPeer() {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  uint16_t port() const { return port_.port(); }

 private:
  int stop_[2] = {-1, -1};
  int pipe_ok_ = ::pipe(stop_);
  zurtest::HeldPort port_;
  std::thread thread_;
};

// A scripted SOCKS5 server: for each request it reads, it records the
// bytes and writes the next reply of the script (an empty reply: say
// nothing more and keep the connection).
class FakeSocks {
 public:
  explicit FakeSocks(std::vector<std::vector<uint8_t>> replies)
      : port_(zurtest::PortUse::kListening, 0, 1), replies_(std::move(replies)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeSocks() {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  uint16_t port() const { return port_.port(); }
  // The requests received so far.
  std::vector<std::vector<uint8_t>> Requests() {
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
  }
  bool WaitRequests(size_t n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, kWithin, [&] { return requests_.size() >= n; });
  }
  // True when the client closed its side (or the server stopped).
  bool WaitPeerClosed() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, kWithin, [&] { return peer_closed_; });
  }

 private:
  void Serve() {
    pollfd p[2] = {{port_.fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 || p[1].revents != 0) return;
    const int fd = ::accept(port_.fd(), nullptr, nullptr);
    if (fd < 0) return;
    size_t next = 0;
    for (;;) {
      pollfd q[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(q, 2, -1) < 0 || q[1].revents != 0) break;
      uint8_t buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        {
          std::lock_guard<std::mutex> lock(m_);
          peer_closed_ = true;
          cv_.notify_all();
        }
        // Wait for the stop.
        pollfd s{stop_[0], POLLIN, 0};
        ::poll(&s, 1, -1);
        break;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        requests_.emplace_back(buf, buf + n);
        cv_.notify_all();
      }
      if (next < replies_.size()) {
        const auto& reply = replies_[next++];
        if (!reply.empty()) (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }

  int stop_[2] = {-1, -1};
  int pipe_ok_ = ::pipe(stop_);
  zurtest::HeldPort port_;
  std::vector<std::vector<uint8_t>> replies_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::vector<uint8_t>> requests_;
  bool peer_closed_ = false;
  std::thread thread_;
};

talk_base::CryptString Secret(const std::string& text) {
  talk_base::InsecureCryptStringImpl impl;
  impl.SetPassword(text.data(), text.size());
  return talk_base::CryptString(impl);
}

buzz::XmppClientSettings Settings(uint16_t server_port, uint16_t proxy_port = 0, const std::string& user = "",
                                  const std::string& pass = "") {
  buzz::XmppClientSettings settings;
  settings.set_server(talk_base::SocketAddress("127.0.0.1", server_port));
  if (proxy_port != 0) {
    settings.set_proxy(buzz::XmppClientSettings::PROXY_SOCKS5);
    settings.set_proxy_host("127.0.0.1");
    settings.set_proxy_port(proxy_port);
    settings.set_proxy_user(user);
    settings.set_proxy_pass(Secret(pass));
  }
  return settings;
}

// The socket and its events on the runner's thread.
class XmppSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { g_cJingleData.SetPipeBroken(false); }
  void TearDown() override {
    runner_.Run([this] {
      socket_.reset();
    });
    g_cJingleData.SetPipeBroken(false);
  }
  // Makes the socket and connects it to 127.0.0.1:port.
  bool Open(const buzz::XmppClientSettings& settings, uint16_t port) {
    bool ok = false;
    runner_.Run([&] {
      socket_ = std::make_unique<XmppSocket>(settings);
      events_.Attach(socket_.get());
      ok = socket_->Connect(talk_base::SocketAddress("127.0.0.1", port));
    });
    return ok;
  }
  int State() {
    int state = -1;
    runner_.Run([&] { state = socket_->RawState(); });
    return state;
  }
  void Write(const std::string& text) {
    runner_.Run([&] { socket_->Write(text.data(), text.size()); });
  }
  bool Close() {
    bool ok = false;
    runner_.Run([&] { ok = socket_->Close(); });
    return ok;
  }

  Runner runner_;
  Events events_;
  std::unique_ptr<XmppSocket> socket_;
};

TEST_F(XmppSocketTest, DirectConnectionCarriesBytesBothWays) {
  EchoPeer echo;
  ASSERT_TRUE(Open(Settings(echo.port()), echo.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  EXPECT_EQ(State(), buzz::AsyncSocket::STATE_OPEN);
  Write("<stream:stream>");
  ASSERT_TRUE(events_.Wait([&] { return events_.data == "<stream:stream>"; }));
  EXPECT_TRUE(Close());
  EXPECT_EQ(State(), buzz::AsyncSocket::STATE_CLOSED);
  EXPECT_EQ(events_.Get(events_.closed), 1);
  // A second close finds the socket closed.
  EXPECT_FALSE(Close());
}

TEST_F(XmppSocketTest, WriteBeforeOpenKeepsTheBytesUntilConnected) {
  EchoPeer echo;
  runner_.Run([&] {
    socket_ = std::make_unique<XmppSocket>(Settings(echo.port()));
    events_.Attach(socket_.get());
    EXPECT_FALSE(socket_->Close());  // closed: nothing to close
    EXPECT_TRUE(socket_->Write("early", 5));
    EXPECT_EQ(socket_->Buffered(), 5u);
    EXPECT_TRUE(socket_->Connect(talk_base::SocketAddress("127.0.0.1", echo.port())));
  });
  ASSERT_TRUE(events_.Wait([&] { return events_.data == "early"; }));
  runner_.Run([&] { EXPECT_EQ(socket_->Buffered(), 0u); });
}

TEST_F(XmppSocketTest, RefusedConnectEndsWithTheClosedSignal) {
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refused.port(), 0);
  ASSERT_TRUE(Open(Settings(refused.port()), refused.port()));  // under way
  ASSERT_TRUE(events_.Wait([&] { return events_.closed >= 1; }));
  EXPECT_EQ(events_.Get(events_.connected), 0);
  runner_.Run([&] { EXPECT_NE(socket_->GetError(), 0); });
}

TEST_F(XmppSocketTest, BrokenPipeMarksTheClientDataAndCloses) {
  EchoPeer echo;
  ASSERT_TRUE(Open(Settings(echo.port()), echo.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  runner_.Run([&] {
    // The connection is shut from another thread's handle; the next write
    // meets EPIPE.
    ASSERT_TRUE(socket_->ShutdownHandle()->Shutdown());
    socket_->Write("x", 1);
  });
  ASSERT_TRUE(events_.Wait([&] { return events_.closed >= 1; }));
  EXPECT_TRUE(g_cJingleData.IsPipeBroken());
}

std::mutex g_socket_log_mutex;
std::string g_socket_log;

// A server that never reads: what the kernel does not hold waits in the
// socket, up to the cap; the write past it ends the session with the
// disconnected mark and a log line, and nothing more is taken.
TEST_F(XmppSocketTest, OutgoingBytesPastTheCapEndTheSession) {
  zurtest::HeldPort deaf(zurtest::PortUse::kListening, 0, 4);  // never accepts, never reads
  ASSERT_NE(deaf.port(), 0);
  XmppInitLogLevels();  // the line is checked
  XmppSetOutputs(nullptr, [](const char* text) {
    std::lock_guard<std::mutex> lock(g_socket_log_mutex);
    g_socket_log += text;
  });
  ASSERT_TRUE(Open(Settings(deaf.port()), deaf.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  const std::string chunk(1u << 20, 'x');
  bool refused = false;
  size_t most = 0;
  int written = 0;
  runner_.Run([&] {
    for (; written < 64 && !refused; ++written) {
      refused = !socket_->Write(chunk.data(), chunk.size());
      most = std::max(most, socket_->Buffered());
    }
  });
  EXPECT_TRUE(refused) << written << " MiB taken";
  EXPECT_LE(most, XmppSocket::kMaxOutgoingBytes);
  ASSERT_TRUE(events_.Wait([&] { return events_.closed >= 1; }));
  EXPECT_TRUE(g_cJingleData.IsPipeBroken());
  runner_.Run([&] {
    EXPECT_FALSE(socket_->Write("x", 1));
    EXPECT_EQ(socket_->Buffered(), 0u);
  });
  XmppSetOutputs(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(g_socket_log_mutex);
  EXPECT_NE(g_socket_log.find("would pass the cap of 8388608: the session ends"), std::string::npos) << g_socket_log;
}

TEST_F(XmppSocketTest, ShutdownHandleOutlivesTheSocket) {
  EchoPeer echo;
  ASSERT_TRUE(Open(Settings(echo.port()), echo.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  std::shared_ptr<XmppSocketShutdown> handle;
  runner_.Run([&] {
    handle = socket_->ShutdownHandle();
    socket_.reset();
  });
  EXPECT_FALSE(handle->Shutdown());
}

TEST_F(XmppSocketTest, MicrosocksWithoutAuthenticationTunnelsToTheServer) {
  EchoPeer echo;
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(proxy.StartWhenAccepting({"microsocks", "-i", "127.0.0.1", "-p", "{port}"}));
  ASSERT_TRUE(Open(Settings(echo.port(), proxy.Port()), proxy.Port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  EXPECT_EQ(State(), buzz::AsyncSocket::STATE_OPEN);
  Write("through the proxy");
  ASSERT_TRUE(events_.Wait([&] { return events_.data == "through the proxy"; }));
}

TEST_F(XmppSocketTest, MicrosocksWithUserAndPassword) {
  struct Case {
    const char* user;
    const char* pass;
    bool connects;
  };
  const Case cases[] = {{"user", "pass", true}, {"user", "wrong", false}, {"other", "pass", false}};
  EchoPeer echo;
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(proxy.StartWhenAccepting({"microsocks", "-i", "127.0.0.1", "-p", "{port}", "-u", "user", "-P", "pass"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.pass);
    {
      std::lock_guard<std::mutex> lock(events_.m);
      events_.connected = events_.closed = 0;
      events_.data.clear();
    }
    ASSERT_TRUE(Open(Settings(echo.port(), proxy.Port(), c.user, c.pass), proxy.Port()));
    ASSERT_TRUE(events_.Wait([&] { return events_.connected + events_.closed > 0; }));
    EXPECT_EQ(events_.Get(events_.connected), c.connects ? 1 : 0);
    if (c.connects) {
      Write("ok");
      EXPECT_TRUE(events_.Wait([&] { return events_.data == "ok"; }));
    }
    runner_.Run([&] { socket_.reset(); });
  }
}

TEST_F(XmppSocketTest, ProxyRepliesThatEndTheHandshake) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    std::vector<Bytes> replies;
    size_t requests;  // what the proxy receives before the socket closes
  };
  const Bytes ok_connect = {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x12, 0x34};
  const Case cases[] = {
      {"no acceptable method", {{0x05, 0xFF}}, 1},
      {"unknown method", {{0x05, 0x01}}, 1},
      {"wrong version in the method reply", {{0x04, 0x00}}, 1},
      {"credentials refused", {{0x05, 0x02}, {0x01, 0x01}}, 2},
      {"wrong auth version", {{0x05, 0x02}, {0x02, 0x00}}, 2},
      {"connect refused", {{0x05, 0x00}, {0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0}}, 2},
      {"wrong version in the connect reply", {{0x05, 0x00}, {0x04, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}}, 2},
      // A connect reply is whole in one read: a short or split one fails.
      {"two-byte connect reply", {{0x05, 0x00}, {0x05, 0x00}}, 2},
      {"connect reply cut in its address", {{0x05, 0x00}, {0x05, 0x00, 0x00, 0x01, 127, 0, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(events_.m);
      events_.connected = events_.closed = 0;
    }
    FakeSocks proxy(c.replies);
    ASSERT_TRUE(Open(Settings(5222, proxy.port()), proxy.port()));
    ASSERT_TRUE(events_.Wait([&] { return events_.closed > 0; }));
    EXPECT_EQ(events_.Get(events_.connected), 0);
    // Nothing more went out after the refused reply.
    runner_.Run([&] { socket_.reset(); });
    ASSERT_TRUE(proxy.WaitPeerClosed());
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), c.requests);
    EXPECT_EQ(requests[0], (Bytes{0x05, 0x02, 0x00, 0x02}));
  }
  // The good path of the same fake, for contrast: connected.
  {
    std::lock_guard<std::mutex> lock(events_.m);
    events_.connected = events_.closed = 0;
  }
  FakeSocks proxy({{0x05, 0x00}, ok_connect});
  ASSERT_TRUE(Open(Settings(5222, proxy.port()), proxy.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // CONNECT to the XMPP server of the settings, not to the proxy.
  EXPECT_EQ(requests[1], (Bytes{0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, 0x14, 0x66}));
}

TEST(XmppSocketProxyReply, WholeRepliesOnly) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    int state;
    Bytes reply;
    XmppSocket::ProxyStep step;
  };
  const int kMethod = XmppSocket::STATE_PROXY_METHOD;
  const int kAuth = XmppSocket::STATE_PROXY_AUTH;
  const int kConnect = XmppSocket::STATE_PROXY_CONNECT;
  Bytes domain = {0x05, 0x00, 0x00, 0x03, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0x14, 0x66};
  Bytes ipv6(22, 0);
  ipv6[0] = 0x05;
  ipv6[3] = 0x04;
  const Case cases[] = {
      {"method none", kMethod, {0x05, 0x00}, XmppSocket::PROXY_SEND_CONNECT},
      {"method user/password", kMethod, {0x05, 0x02}, XmppSocket::PROXY_SEND_AUTH},
      {"method reply with trailing bytes", kMethod, {0x05, 0x00, 0x01}, XmppSocket::PROXY_FAIL},
      {"method reply of one byte", kMethod, {0x05}, XmppSocket::PROXY_FAIL},
      {"auth ok", kAuth, {0x01, 0x00}, XmppSocket::PROXY_SEND_CONNECT},
      {"auth reply with trailing bytes", kAuth, {0x01, 0x00, 0x00}, XmppSocket::PROXY_FAIL},
      {"connect IPv4", kConnect, {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x14, 0x66}, XmppSocket::PROXY_OPEN},
      {"connect domain", kConnect, domain, XmppSocket::PROXY_OPEN},
      {"connect IPv6", kConnect, ipv6, XmppSocket::PROXY_OPEN},
      {"connect two bytes", kConnect, {0x05, 0x00}, XmppSocket::PROXY_FAIL},
      {"connect header only", kConnect, {0x05, 0x00, 0x00, 0x01}, XmppSocket::PROXY_FAIL},
      {"connect IPv4 one short", kConnect, {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x14}, XmppSocket::PROXY_FAIL},
      {"connect IPv4 with stream bytes after it", kConnect,
       {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x14, 0x66, '<', 's', '/', '>'}, XmppSocket::PROXY_FAIL},
      {"connect domain one short", kConnect, Bytes(domain.begin(), domain.end() - 1), XmppSocket::PROXY_FAIL},
      {"connect IPv6 one short", kConnect, Bytes(ipv6.begin(), ipv6.end() - 1), XmppSocket::PROXY_FAIL},
      {"connect unknown address type", kConnect, {0x05, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0}, XmppSocket::PROXY_FAIL},
      {"connect reserved byte set", kConnect, {0x05, 0x00, 0x01, 0x01, 127, 0, 0, 1, 0x14, 0x66},
       XmppSocket::PROXY_FAIL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmppSocket::ParseProxyReply(c.state, c.reply.data(), c.reply.size()), c.step) << c.name;
  }
}

// After the peer's close the handle holds no descriptor: a later shutdown
// cannot reach whatever the system handed that number to next.
TEST_F(XmppSocketTest, ShutdownHandleForgetsTheDescriptorAtTheClose) {
  std::shared_ptr<XmppSocketShutdown> handle;
  {
    EchoPeer echo;
    ASSERT_TRUE(Open(Settings(echo.port()), echo.port()));
    ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
    runner_.Run([&] { handle = socket_->ShutdownHandle(); });
  }  // the peer goes: the socket sees the close
  ASSERT_TRUE(events_.Wait([&] { return events_.closed >= 1; }));
  // A new connection likely takes the old number.
  int pair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(handle->Shutdown());
  EXPECT_EQ(::send(pair[0], "x", 1, MSG_NOSIGNAL), 1);
  char c = 0;
  EXPECT_EQ(::recv(pair[1], &c, 1, 0), 1);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST_F(XmppSocketTest, EmptyUserAndPasswordSendLengthsZero) {
  using Bytes = std::vector<uint8_t>;
  FakeSocks proxy({{0x05, 0x02}, {0x01, 0x00}, {0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0, 1}});
  ASSERT_TRUE(Open(Settings(5222, proxy.port(), "", ""), proxy.port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], (Bytes{0x01, 0x00, 0x00}));
}

TEST_F(XmppSocketTest, CloseDuringTheProxyHandshakeIsRefused) {
  FakeSocks proxy(std::vector<std::vector<uint8_t>>{std::vector<uint8_t>{}});  // takes the greeting, never answers
  ASSERT_TRUE(Open(Settings(5222, proxy.port()), proxy.port()));
  ASSERT_TRUE(proxy.WaitRequests(1));
  EXPECT_EQ(State(), XmppSocket::STATE_PROXY_METHOD);
  EXPECT_FALSE(Close());
  EXPECT_EQ(State(), XmppSocket::STATE_PROXY_METHOD);
  EXPECT_EQ(events_.Get(events_.closed), 0);
}

// A stream header and what prosody answers to it, over the socket.
std::string StreamHeader() {
  return "<?xml version='1.0'?><stream:stream to='localhost' xmlns='jabber:client' "
         "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
}

TEST_F(XmppSocketTest, ProsodyThroughMicrosocksWithStartTlsInsideTheTunnel) {
  xmpptest::ProsodyOptions options;
  options.tls = true;
  xmpptest::Prosody prosody(options);
  ASSERT_TRUE(prosody.Start());
  zurtest::PeerProcess proxy;
  ASSERT_TRUE(proxy.StartWhenAccepting({"microsocks", "-i", "127.0.0.1", "-p", "{port}", "-u", "user", "-P", "pass"}));
  buzz::XmppClientSettings settings = Settings(prosody.Port(), proxy.Port(), "user", "pass");
  settings.set_ca_file(prosody.CaFile());
  ASSERT_TRUE(Open(settings, proxy.Port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  Write(StreamHeader());
  ASSERT_TRUE(events_.Wait([&] { return events_.data.find("</stream:features>") != std::string::npos; }));
  EXPECT_TRUE(events_.Wait([&] { return events_.data.find("starttls") != std::string::npos; }));
  Write("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
  ASSERT_TRUE(events_.Wait([&] { return events_.data.find("<proceed") != std::string::npos; }));
  {
    std::lock_guard<std::mutex> lock(events_.m);
    events_.data.clear();
  }
  runner_.Run([&] {
    ASSERT_TRUE(socket_->StartTls("localhost"));
    EXPECT_EQ(socket_->RawState(), buzz::AsyncSocket::STATE_TLS_CONNECTING);
    // Not open yet: the close is refused and the connection stays.
    EXPECT_FALSE(socket_->Close());
  });
  ASSERT_TRUE(events_.Wait([&] { return events_.ssl == 1; }));
  EXPECT_EQ(State(), buzz::AsyncSocket::STATE_TLS_OPEN);
  Write(StreamHeader());
  ASSERT_TRUE(events_.Wait([&] { return events_.data.find("</stream:features>") != std::string::npos; }));
  EXPECT_TRUE(events_.Wait([&] { return events_.data.find("SCRAM-SHA-1") != std::string::npos; }));
  EXPECT_TRUE(Close());
}

TEST_F(XmppSocketTest, UnknownCertificateAuthorityFailsTheTls) {
  xmpptest::ProsodyOptions options;
  options.tls = true;
  xmpptest::Prosody prosody(options);
  ASSERT_TRUE(prosody.Start());
  buzz::XmppClientSettings settings = Settings(prosody.Port());
  // No CA file: the system's store, which does not hold the test CA.
  ASSERT_TRUE(Open(settings, prosody.Port()));
  ASSERT_TRUE(events_.Wait([&] { return events_.connected == 1; }));
  Write(StreamHeader());
  ASSERT_TRUE(events_.Wait([&] { return events_.data.find("</stream:features>") != std::string::npos; }));
  Write("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
  ASSERT_TRUE(events_.Wait([&] { return events_.data.find("<proceed") != std::string::npos; }));
  runner_.Run([&] { ASSERT_TRUE(socket_->StartTls("localhost")); });
  ASSERT_TRUE(events_.Wait([&] { return events_.closed >= 1; }));
  EXPECT_EQ(events_.Get(events_.ssl), 0);
  runner_.Run([&] { EXPECT_EQ(socket_->GetError(), talk_base::kSslErrorVerify); });
}

}  // namespace xmppsocket_test
