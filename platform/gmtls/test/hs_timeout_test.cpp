// The handshake time-out: a server that runs a thread per connection, with
// peers that stall (silent, a record header only, a whole hello and then
// nothing, a hello and then never reading a long flight) or drip their hello
// a byte at a time, beside a real client that is served all along. The
// time-out runs on a clock the test drives: nothing ends before it, every
// stalled handshake ends once it has passed, and the real connection goes
// on. Then once on the steady clock with a short time-out, and a client
// whose server stalls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "hs_glue.h"
#include "hs_msg.h"
#include "hs_pki.h"

namespace gmtls_hs_timeout_test {

using gmtls::hs::Bytes;
using gmtls_hs_pki::Pki;

constexpr int64_t kTimeoutMs = 10000;

// What the workers report, under one lock.
struct Board {
  std::mutex mu;
  std::condition_variable cv;
  int started = 0;   // handshakes that have read the clock (their deadline is set)
  int finished = 0;  // handshakes that have ended
  void Count(int* field) {
    {
      std::lock_guard<std::mutex> lock(mu);
      ++*field;
    }
    cv.notify_all();
  }
  // Waits (bounded) until `*field` reaches `count`.
  bool Wait(const int* field, int count) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return *field >= count; });
  }
};

// A connection on its own thread: the handshake (Accept, or Connect), then
// an echo of whatever it reads until the end. With a clock, the connection
// runs on it, and its first reading tells the board the handshake's
// deadline is set; with a time-out, the connection's own.
class Worker {
 public:
  Worker(std::shared_ptr<gmtls::Context> ctx, int fd, bool server, Board* board, gmtls::MonotonicClock clock,
         int64_t timeout)
      : conn_(gmtls::Connection::New(std::move(ctx))) {
    conn_->SetFd(fd);
    if (timeout >= 0) conn_->SetHandshakeTimeout(timeout);
    if (clock) {
      conn_->SetClock([this, board, clock] {
        // The reading first: the deadline is made of it, whatever the test
        // does with the clock once it hears of it.
        const int64_t now = clock();
        if (!read_clock_.exchange(true)) board->Count(&board->started);
        return now;
      });
    }
    thread_ = std::thread([this, server, board] {
      gmtls::ErrClearError();
      result_ = server ? conn_->Accept() : conn_->Connect();
      errors_ = gmtls_hs_pki::DrainErrors();
      done_ = true;
      board->Count(&board->finished);
      if (result_ == 1) {
        char buf[256];
        for (;;) {
          const long n = conn_->Read(buf, sizeof buf);
          if (n <= 0 || conn_->Write(buf, static_cast<size_t>(n)) != n) break;
        }
      }
    });
  }
  ~Worker() {
    if (thread_.joinable()) thread_.join();
  }
  void Join() { thread_.join(); }
  bool done() const { return done_; }
  int result() const { return result_; }
  // Timed out waiting to read or to write (`writing`: to write).
  bool TimedOut(bool writing = false) const {
    const bool wrote = gmtls_hs_pki::HandshakeResult::Has(errors_, gmtls::hs::func::kWriteBytes,
                                                          gmtls::hs::HS_R_READ_TIMEOUT_EXPIRED);
    return wrote || (!writing && gmtls_hs_pki::HandshakeResult::Has(errors_, gmtls::hs::func::kReadBytes,
                                                                    gmtls::hs::HS_R_READ_TIMEOUT_EXPIRED));
  }
  std::string Describe() const {
    std::string out = "result " + std::to_string(result_) + ":";
    for (uint32_t e : errors_) out += " " + gmtls::ErrErrorString(e);
    return out;
  }

 private:
  std::unique_ptr<gmtls::Connection> conn_;
  std::thread thread_;
  std::atomic<bool> read_clock_{false};
  std::atomic<bool> done_{false};
  int result_ = -1;
  std::vector<uint32_t> errors_;
};

// A GMSSL ClientHello record, as our client would send it.
Bytes HelloRecord() {
  gmtls::hs::ClientHello hello;
  hello.version = gmtls::GMSSL1_1_VERSION;
  for (int i = 0; i < 32; ++i) hello.random[i] = static_cast<uint8_t>(i);
  hello.suites = {0xE013};
  const Bytes msg = gmtls::hs::Frame(gmtls::hs::kClientHello, gmtls::hs::BuildClientHello(hello));
  Bytes rec = {22, 0x01, 0x01, static_cast<uint8_t>(msg.size() >> 8), static_cast<uint8_t>(msg.size())};
  rec.insert(rec.end(), msg.begin(), msg.end());
  return rec;
}

void Send(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return;
    p += put;
    n -= static_cast<size_t>(put);
  }
}

class HsTimeoutTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log(); }

  void TearDown() override {
    // Whatever happened, the peers go, so every worker ends.
    for (int fd : peers_) ::shutdown(fd, SHUT_RDWR);
    for (auto& w : workers_) w->Join();
    for (int fd : fds_) ::close(fd);
  }

  // A socketpair: the worker's end and the peer's end (kept by the test);
  // with `small_buffer` the worker's writes wait once a few KB are unread.
  // The worker runs on the test's clock unless `steady`.
  Worker* Start(std::shared_ptr<gmtls::Context> ctx, bool server, int* peer, bool small_buffer = false,
                bool steady = false, int64_t timeout = -1) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    if (small_buffer) {
      const int small = 4096;
      ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    fds_.push_back(sv[0]);
    fds_.push_back(sv[1]);
    peers_.push_back(sv[1]);
    *peer = sv[1];
    workers_.push_back(std::make_unique<Worker>(std::move(ctx), sv[0], server, &board_,
                                                steady ? gmtls::MonotonicClock() : Clock(), timeout));
    return workers_.back().get();
  }

  bool WaitStarted(int count) { return board_.Wait(&board_.started, count); }
  bool WaitFinished(int count) { return board_.Wait(&board_.finished, count); }

  std::atomic<int64_t> now_{5000000};
  gmtls::MonotonicClock Clock() {
    return [this] { return now_.load(); };
  }

  Board board_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<int> fds_, peers_;
};

TEST_F(HsTimeoutTest, StalledAndDrippingPeersEndAtTheTimeOutBesideARealClient) {
  auto server_ctx = gmtls_hs_pki::GmsslServer();
  ASSERT_NE(server_ctx, nullptr);
  server_ctx->SetHandshakeTimeout(kTimeoutMs);
  server_ctx->SetClock(Clock());
  // A server whose flight is longer than the socket takes: its writes wait
  // for a peer that never reads.
  auto long_flight_ctx = gmtls_hs_pki::GmsslServer();
  ASSERT_NE(long_flight_ctx, nullptr);
  long_flight_ctx->SetHandshakeTimeout(kTimeoutMs);
  long_flight_ctx->SetClock(Clock());
  {
    FILE* f = std::fopen(Pki::Get().Path("rsa.crt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    X509* big = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(big, nullptr);
    for (int i = 0; i < 40; ++i) long_flight_ctx->AddChainCertificate(big);
    X509_free(big);
  }
  const Bytes hello = HelloRecord();

  constexpr int kEach = 6;
  std::vector<Worker*> stalled;
  std::vector<Worker*> writing;  // those whose peer never reads
  std::vector<int> writing_peers;
  std::vector<int> drips;
  for (int i = 0; i < kEach; ++i) {
    int peer = -1;
    stalled.push_back(Start(server_ctx, true, &peer));  // silent
    stalled.push_back(Start(server_ctx, true, &peer));  // a record header only
    Send(peer, hello.data(), 3);
    stalled.push_back(Start(server_ctx, true, &peer));  // a hello, then nothing
    Send(peer, hello.data(), hello.size());
    stalled.push_back(Start(long_flight_ctx, true, &peer, true));  // a hello, never reading
    writing.push_back(stalled.back());
    writing_peers.push_back(peer);
    Send(peer, hello.data(), hello.size());
    stalled.push_back(Start(server_ctx, true, &peer));  // dripping
    drips.push_back(peer);
  }
  // A client whose server stalls.
  auto stalled_client_ctx = gmtls_hs_pki::Client();
  ASSERT_NE(stalled_client_ctx, nullptr);
  stalled_client_ctx->SetHandshakeTimeout(kTimeoutMs);
  stalled_client_ctx->SetClock(Clock());
  int silent_server = -1;
  stalled.push_back(Start(stalled_client_ctx, false, &silent_server));

  // The real client is served while all of them wait.
  auto client_ctx = gmtls_hs_pki::Client();
  ASSERT_NE(client_ctx, nullptr);
  int real_end = -1;
  Start(server_ctx, true, &real_end);
  const int workers = static_cast<int>(stalled.size()) + 1;
  auto client = gmtls::Connection::New(client_ctx);
  client->SetFd(real_end);
  ASSERT_EQ(client->Connect(), 1) << [] {
    std::string out;
    for (uint32_t e : gmtls_hs_pki::DrainErrors()) out += " " + gmtls::ErrErrorString(e);
    return out;
  }();
  auto echo = [&](const std::string& text) {
    EXPECT_EQ(client->Write(text.data(), text.size()), static_cast<long>(text.size()));
    std::string back(text.size(), '\0');
    size_t got = 0;
    while (got < back.size()) {
      const long n = client->Read(&back[got], back.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(back, text);
  };
  echo("served while others stall");

  // Every deadline is set before the clock moves, and the servers of the
  // peers that never read have begun their flight (so they are past
  // reading, and wait to write).
  ASSERT_TRUE(WaitStarted(workers)) << board_.started << " of " << workers;
  for (int fd : writing_peers) {
    pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1);
  }
  // The clock runs up to just before the time-out, a byte a second from
  // each dripping peer: nothing has ended.
  size_t dripped = 0;
  for (int64_t t = 1000; t < kTimeoutMs; t += 1000) {
    now_ += 1000;
    for (int fd : drips) Send(fd, hello.data() + dripped, 1);
    ++dripped;
  }
  ASSERT_LT(dripped, hello.size());
  for (Worker* w : stalled) EXPECT_FALSE(w->done()) << "ended before its time-out: " << w->Describe();

  // Past it, every stalled handshake ends, with the cause.
  now_ += 1001;
  EXPECT_TRUE(WaitFinished(workers)) << board_.finished << " of " << workers;
  for (Worker* w : stalled) {
    if (!w->done()) continue;
    EXPECT_EQ(w->result(), 0);
    const bool write = std::find(writing.begin(), writing.end(), w) != writing.end();
    EXPECT_TRUE(w->TimedOut(write)) << w->Describe();
  }
  // The real connection goes on.
  echo("and after they ended");
  EXPECT_EQ(client->Shutdown(), 1);
}

// With the steady clock: a short time-out ends a silent peer's handshake in
// real time.
TEST_F(HsTimeoutTest, SteadyClockEndsASilentPeer) {
  auto server_ctx = gmtls_hs_pki::GmsslServer();
  ASSERT_NE(server_ctx, nullptr);
  server_ctx->SetHandshakeTimeout(100);
  int peer = -1;
  const auto start = std::chrono::steady_clock::now();
  Worker* w = Start(server_ctx, true, &peer, false, true);
  ASSERT_TRUE(WaitFinished(1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(w->result(), 0);
  EXPECT_TRUE(w->TimedOut()) << w->Describe();
}

// A connection's own time-out goes before its context's (none here), and
// the default is the documented one.
TEST_F(HsTimeoutTest, ConnectionSettingGoesBeforeTheContext) {
  EXPECT_EQ(gmtls::Context::New(gmtls::GMSSLv1_1_method())->handshake_timeout(), gmtls::kDefaultHandshakeTimeoutMs);
  auto server_ctx = gmtls_hs_pki::GmsslServer();
  ASSERT_NE(server_ctx, nullptr);
  server_ctx->SetHandshakeTimeout(0);
  EXPECT_EQ(gmtls::Connection::New(server_ctx)->handshake_timeout(), 0);
  int peer = -1;
  Worker* w = Start(server_ctx, true, &peer, false, false, kTimeoutMs);
  ASSERT_TRUE(WaitStarted(1));
  now_ += kTimeoutMs + 1;
  ASSERT_TRUE(WaitFinished(1));
  EXPECT_EQ(w->result(), 0);
  EXPECT_TRUE(w->TimedOut()) << w->Describe();
}

}  // namespace gmtls_hs_timeout_test
