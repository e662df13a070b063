// The TLS adapter on loopback against a TLS server with the run's test
// certificates: pass-through, the handshake with name and chain checks, and
// the failures that close the socket.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "xmppengine/socket.h"
#include "xmppengine/ssladapter.h"
#include "xmppengine/thread.h"
#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"

namespace ssl_adapter_test {

// One adapter on a thread the test drives; records its events.
class Client : public sigslot::has_slots<> {
 public:
  // The socket comes from the thread's own socket server, so the adapter's events arrive while
  // RunUntil pumps that thread. An empty ca_file leaves the option empty, which is the "system
  // store" case of the chain test.
  explicit Client(const std::string& ca_file) {
    talk_base::SslOptions options;
    options.ca_file = ca_file;
    adapter.reset(talk_base::SSLAdapter::Create(thread.socketserver()->CreateAsyncSocket(AF_INET), options));
    adapter->SignalConnectEvent.connect(this, &Client::OnConnect);
    adapter->SignalReadEvent.connect(this, &Client::OnRead);
    adapter->SignalCloseEvent.connect(this, &Client::OnClose);
  }

  // Tests done() before the clock, so a condition that already holds returns true without pumping.
  // Messages are processed in slices of 20 ms and the deadline is looked at between them, so a
  // timeout can come slightly late.
  bool RunUntil(const std::function<bool()>& done, int within_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(within_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      thread.ProcessMessages(20);
    }
    return true;
  }

  // A non-blocking connect normally returns non-zero with EINPROGRESS; the outcome then arrives as
  // a connect or close event, which the caller has to wait for.
  void Connect(uint16_t port) {
    const int rc = adapter->Connect(talk_base::SocketAddress("127.0.0.1", port));
    if (rc != 0) {
      EXPECT_EQ(adapter->GetError(), EINPROGRESS);
    }
  }

  // An HTTP request and the response up to its body's "hello".
  bool Hello() {
    const std::string request = "GET /hello HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    // A short send counts as failure, as this small request has no resume loop. The wait also ends
    // on a close, so callers check received for the status line as well.
    if (adapter->Send(request.data(), request.size()) != static_cast<int>(request.size())) return false;
    return RunUntil([this] { return received.find("hello") != std::string::npos || closed; });
  }

  void OnConnect(talk_base::AsyncSocket*) { ++connects; }
  // Drains until Recv gives nothing more. Under TLS, decrypted bytes can wait in the library while
  // the socket itself no longer looks readable, so a single Recv could leave data behind with no
  // further event.
  void OnRead(talk_base::AsyncSocket*) {
    char buf[4096];
    int n;
    while ((n = adapter->Recv(buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  }
  void OnClose(talk_base::AsyncSocket*, int err) {
    closed = true;
    close_error = err;
  }

  // Declared before adapter, so it is destroyed after it: the adapter's socket belongs to this
  // thread's socket server.
  talk_base::Thread thread;
  std::unique_ptr<talk_base::SSLAdapter> adapter;
  int connects = 0;
  bool closed = false;
  int close_error = 0;
  std::string received;
};

// An empty cert starts the server without TLS arguments, and key is then ignored.
bool StartServer(zurtest::PeerProcess* server, const std::string& cert, const std::string& key) {
  std::vector<std::string> args;
  if (!cert.empty()) args = {"--tls-cert", cert, "--tls-key", key};
  return server->Start(zurtest::PythonPeer("https_echo.py", args));
}

// StartSSL is never called here, so the adapter has to carry plain HTTP unchanged in both
// directions.
TEST(SslAdapter, PassesBytesThroughUntilStarted) {
  zurtest::PeerProcess server;
  ASSERT_TRUE(StartServer(&server, "", ""));
  Client c("");
  c.Connect(server.Port());
  ASSERT_TRUE(c.RunUntil([&] { return c.connects == 1; }));
  ASSERT_TRUE(c.Hello());
  EXPECT_NE(c.received.find("HTTP/1.1 200"), std::string::npos);
}

TEST(SslAdapter, HandshakeChecksTheChainAndTheName) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  const zurtest::FaultCerts& faults = zurtest::FaultCerts::Get();
  ASSERT_TRUE(ca.ok());
  ASSERT_TRUE(faults.ok());
  struct Case {
    const char* name;
    std::string trusted;
    std::string cert;
    std::string key;
    const char* host;
    int close;               // 0: the handshake completes
    const char* verify_text;  // in VerifyResult()
  };
  // The last two rows trust the CA file of the same fixture that supplies their certificate, so
  // the failure they expect is the address or the date, not the chain.
  const std::vector<Case> cases = {
      {"test CA, IP name", ca.ca_file(), ca.cert_file(), ca.key_file(), "127.0.0.1", 0, "ok"},
      {"test CA, host name", ca.ca_file(), ca.cert_file(), ca.key_file(), "localhost", 0, "ok"},
      {"another CA", faults.ca_file(), ca.cert_file(), ca.key_file(), "localhost", talk_base::kSslErrorVerify,
       "unable to get local issuer certificate"},
      {"system store", "", ca.cert_file(), ca.key_file(), "localhost", talk_base::kSslErrorVerify,
       "unable to get local issuer certificate"},
      {"other host name", ca.ca_file(), ca.cert_file(), ca.key_file(), "example.org", talk_base::kSslErrorVerify,
       "mismatch"},
      {"certificate of another address", faults.ca_file(), faults.wrong_host_cert(), faults.key_file(), "127.0.0.1",
       talk_base::kSslErrorVerify, "IP address mismatch"},
      {"expired", faults.ca_file(), faults.expired_cert(), faults.key_file(), "127.0.0.1", talk_base::kSslErrorVerify,
       "expired"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    zurtest::PeerProcess server;
    ASSERT_TRUE(StartServer(&server, k.cert, k.key));
    Client c(k.trusted);
    // Started before the connect: the handshake follows the connect event.
    ASSERT_EQ(c.adapter->StartSSL(k.host, false), 0);
    c.Connect(server.Port());
    // Waits for either outcome, so a row that ends the wrong way fails in the checks below instead
    // of running into the timeout.
    ASSERT_TRUE(c.RunUntil([&] { return c.connects > 0 || c.closed; }));
    // A substring match: "mismatch" accepts any longer message that contains it.
    EXPECT_NE(c.adapter->VerifyResult().find(k.verify_text), std::string::npos) << c.adapter->VerifyResult();
    if (k.close == 0) {
      // With TLS requested beforehand, the connect event stands for the finished handshake; the
      // TCP connect must not be reported as an event of its own.
      EXPECT_EQ(c.connects, 1);
      EXPECT_FALSE(c.closed);
      ASSERT_TRUE(c.Hello());
      EXPECT_NE(c.received.find("HTTP/1.1 200"), std::string::npos);
      EXPECT_EQ(c.adapter->Close(), 0);
    } else {
      // A refused certificate must never look like a connection: no connect event, and the same
      // code from the close event and from GetError().
      EXPECT_EQ(c.connects, 0);
      EXPECT_TRUE(c.closed);
      EXPECT_EQ(c.close_error, k.close);
      EXPECT_EQ(c.adapter->GetError(), k.close);
      EXPECT_EQ(c.adapter->GetState(), talk_base::AsyncSocket::CS_CLOSED);
      const char byte = 'x';
      EXPECT_EQ(c.adapter->Send(&byte, 1), -1);  // nothing goes out in the clear afterwards
    }
  }
}

TEST(SslAdapter, AServerWithoutTlsFailsTheHandshake) {
  zurtest::PeerProcess server;
  ASSERT_TRUE(StartServer(&server, "", ""));
  Client c(zurtest::TestCa::Get().ca_file());
  c.Connect(server.Port());
  // The connect event must come first here, so that StartSSL acts on an established plain
  // connection.
  ASSERT_TRUE(c.RunUntil([&] { return c.connects == 1; }));
  ASSERT_EQ(c.adapter->StartSSL("localhost", false), 0);  // once connected, as STARTTLS does
  ASSERT_TRUE(c.RunUntil([&] { return c.closed; }));
  EXPECT_EQ(c.close_error, talk_base::kSslErrorHandshake);
  // Still the one event from the TCP connect; the failed handshake must not add a second.
  EXPECT_EQ(c.connects, 1);
  EXPECT_FALSE(c.adapter->VerifyResult().empty());
}

// Needs no server, as nothing connects. The refused calls with an empty and a null name must not
// use up the single start: the third call still succeeds and the fourth is refused.
TEST(SslAdapter, StartNeedsANameAndHappensOnce) {
  Client c(zurtest::TestCa::Get().ca_file());
  EXPECT_EQ(c.adapter->StartSSL("", false), -1);
  EXPECT_EQ(c.adapter->StartSSL(nullptr, false), -1);
  EXPECT_EQ(c.adapter->StartSSL("localhost", false), 0);
  EXPECT_EQ(c.adapter->StartSSL("localhost", false), -1);
}

TEST(SslAdapter, ALargeTransferArrivesWhole) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  zurtest::PeerProcess server;
  ASSERT_TRUE(StartServer(&server, ca.cert_file(), ca.key_file()));
  Client c(ca.ca_file());
  ASSERT_EQ(c.adapter->StartSSL("127.0.0.1", false), 0);
  c.Connect(server.Port());
  ASSERT_TRUE(c.RunUntil([&] { return c.connects == 1 || c.closed; }));
  ASSERT_EQ(c.connects, 1);
  // 614400 bytes, meant to be more than the socket takes at once, so that sending has to stop and
  // resume.
  const std::string body(600 * 1024, 'b');
  std::string request = "POST /echo HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  size_t sent = 0;
  // The check that connects is 1 has to stay above this line, because write events raise the same
  // counter from here on.
  c.adapter->SignalWriteEvent.connect(&c, &Client::OnConnect);  // counts write events too: only a wake-up here
  ASSERT_TRUE(c.RunUntil([&] {
    // Sends until the socket is full, then returns false so that RunUntil pumps the thread and
    // calls again. OpenSSL wants a blocked write repeated with the same data; sent has not moved
    // and request is unchanged, so the retry offers exactly that.
    while (sent < request.size()) {
      const int n = c.adapter->Send(request.data() + sent, request.size() - sent);
      if (n <= 0) {
        EXPECT_EQ(c.adapter->GetError(), EWOULDBLOCK);
        return false;
      }
      sent += static_cast<size_t>(n);
    }
    return true;
  }));
  ASSERT_TRUE(c.RunUntil([&] { return c.closed || c.received.find("\"tls\": true") != std::string::npos; }));
  EXPECT_NE(c.received.find("\"tls\": true"), std::string::npos);
  EXPECT_NE(c.received.find(std::string(1000, 'b')), std::string::npos);
}

// A TLS server on loopback that takes one connection, completes the
// handshake and then drops it: with a reset (SO_LINGER 0) or a plain close.
class DroppingTlsServer {
 public:
  // The address keeps port 0, so the kernel picks a free port and getsockname reads it back. The
  // socket is listening before the constructor returns, so a client may connect before the worker
  // reaches accept. On failure port() stays 0 and no worker starts.
  DroppingTlsServer(const zurtest::TestCa& ca, bool reset) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 1) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, ca.cert_file().c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, ca.key_file().c_str(), SSL_FILETYPE_PEM);
    worker_ = std::thread([this, reset] {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      handshake_ok_ = SSL_accept(ssl) == 1;
      // Freed without SSL_shutdown, so the client gets no TLS close notice, just the end of the
      // TCP connection. SSL_set_fd leaves the descriptor with the caller, hence the separate close
      // below.
      SSL_free(ssl);
      if (reset) {
        // Linger on with a time of zero makes close send a reset instead of an orderly end.
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      close(fd);
    });
  }
  // The join comes first because the worker uses both ctx_ and listen_fd_. The worker sits in
  // accept until a client connects.
  ~DroppingTlsServer() {
    Wait();
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  uint16_t port() const { return port_; }
  // Until the connection has been dropped; whether its handshake completed.
  bool Wait() {
    // The joinable check allows a second call, from the test and then the destructor, and covers a
    // constructor that returned early. The join also makes the worker's write to handshake_ok_
    // visible here.
    if (worker_.joinable()) worker_.join();
    return handshake_ok_;
  }

 private:
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  SSL_CTX* ctx_ = nullptr;
  std::thread worker_;
  bool handshake_ok_ = false;
};

// A peer that goes away under TLS: the next sends fail with the kernel's
// broken pipe or reset (not taken as sent), and the close event follows.
TEST(SslAdapter, APeerGoneAwayFailsTheSendWithTheKernelsError) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    DroppingTlsServer server(ca, reset);
    ASSERT_NE(server.port(), 0);
    Client c(ca.ca_file());
    ASSERT_EQ(c.adapter->StartSSL("127.0.0.1", false), 0);
    c.Connect(server.port());
    ASSERT_TRUE(c.RunUntil([&] { return c.connects == 1 || c.closed; }));
    ASSERT_EQ(c.connects, 1);
    // The drop must have happened before the first send, or early sends could succeed against a
    // live peer.
    ASSERT_TRUE(server.Wait());
    // No loop round between the sends: the failure must show in Send itself.
    const std::string chunk(1024, 's');
    int failed_at = -1;
    // After a plain close the first sends may still be accepted by the kernel, until the peer's
    // reset comes back; hence up to 64 tries rather than one.
    for (int i = 0; i < 64 && failed_at < 0; ++i) {
      if (c.adapter->Send(chunk.data(), chunk.size()) < 0) failed_at = i;
    }
    ASSERT_GE(failed_at, 0) << "every send was taken as sent";
    const int err = c.adapter->GetError();
    EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << err;
    // The error has to stick: a further send fails with the same code, even though the close event
    // has not been delivered yet.
    EXPECT_EQ(c.adapter->Send(chunk.data(), chunk.size()), -1);
    EXPECT_EQ(c.adapter->GetError(), err);
    ASSERT_TRUE(c.RunUntil([&] { return c.closed; }));
  }
}

}  // namespace ssl_adapter_test
