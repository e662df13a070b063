// Sessions in another process: a client program connects over a TCP node on
// the loopback address through a relay that records every byte, hand-shakes,
// logs in with an RSA- or SM2-wrapped session key and exchanges enciphered
// messages; killing it frees its slot. Raw garbage on the node port is
// refused without harm.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "access_test_util.h"
#include "mtmsg/msgnames.h"
#include "zurtest/procfs.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;

int ListenLoopback(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads and drops what arrived on fd, without waiting; true once the other
// end has closed.
bool ClosedByPeer(int fd) {
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
}

// Forwards one connection to the gateway's node port and keeps what went
// each way.
class Relay {
 public:
  explicit Relay(uint16_t target) : target_(target) {
    listen_ = ListenLoopback(port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop_.store(true);
    thread_.join();
    if (listen_ >= 0) close(listen_);
  }
  uint16_t Port() const { return port_; }
  std::vector<uint8_t> Up() const {
    std::lock_guard<std::mutex> g(lock_);
    return up_;
  }
  std::vector<uint8_t> Down() const {
    std::lock_guard<std::mutex> g(lock_);
    return down_;
  }

 private:
  void Run() {
    pollfd p{listen_, POLLIN, 0};
    while (!stop_.load() && poll(&p, 1, 20) == 0) {
    }
    if (stop_.load()) return;
    const int client = accept(listen_, nullptr, nullptr);
    const int server = ConnectLoopback(target_);
    if (client < 0 || server < 0) return;
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    uint8_t buf[65536];
    while (!stop_.load()) {
      if (poll(fds, 2, 20) <= 0) continue;
      bool done = false;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
        if (n <= 0) {
          done = true;
          break;
        }
        {
          std::lock_guard<std::mutex> g(lock_);
          auto& log = i == 0 ? up_ : down_;
          log.insert(log.end(), buf, buf + n);
        }
        const int to = i == 0 ? server : client;
        for (ssize_t off = 0; off < n;) {
          const ssize_t w = write(to, buf + off, n - off);
          if (w <= 0) {
            done = true;
            break;
          }
          off += w;
        }
      }
      if (done) break;
    }
    close(client);
    close(server);
  }

  uint16_t target_;
  uint16_t port_ = 0;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<uint8_t> up_;
  std::vector<uint8_t> down_;
};

// The client program as a child process, driven line by line.
class Peer {
 public:
  Peer(uint16_t port, const std::string& password) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    const std::string portText = std::to_string(port);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(MTACCESS_API_PEER, MTACCESS_API_PEER, portText.c_str(), password.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
  }
  ~Peer() {
    if (toPeer_ >= 0) close(toPeer_);
    Kill();
    if (fromPeer_ >= 0) close(fromPeer_);
  }
  void Say(const std::string& line) {
    const std::string l = line + "\n";
    (void)!write(toPeer_, l.data(), l.size());
  }
  // The next answer line (without its "@@ "), or "" after `limit` or when
  // the program ended. The bus runs meanwhile: the program's messages reach
  // the gateway through a node's thread.
  std::string Line(std::chrono::milliseconds limit = 30000ms) {
    std::string line;
    bool ended = false;
    auto done = [&] { return TakeLine(line, ended) || ended; };
    if (auto* bus = mtbustest::BusHarness::Current()) {
      (void)bus->RunUntil(done, limit);
    } else {
      (void)done();
    }
    return line;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Reads what the program wrote so far, without waiting; true with the
  // oldest answer line taken.
  bool TakeLine(std::string& line, bool& ended) {
    for (;;) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (l.rfind("@@ ", 0) == 0) {
          line = l.substr(3);
          return true;
        }
        continue;  // the platform's own output
      }
      pollfd p{fromPeer_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      char buf[512];
      const ssize_t n = read(fromPeer_, buf, sizeof(buf));
      if (n <= 0) {
        ended = true;
        return false;
      }
      buffer_.append(buf, n);
    }
  }

  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  std::string buffer_;
};

// The gateway with its listener; the clients of these tests log in with the
// inner password, which the setting allows over the listener.
class RemoteTest : public GatewayTest {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    if (AllowRemoteInner()) {
      ASSERT_EQ(setenv("MTSTACK_ACCESS_REMOTE_INNER_PWD", "1", 1), 0);
    } else {
      ASSERT_EQ(unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD"), 0);
    }
    GatewayTest::SetUp();
    port_ = MtAccessOpenListener(nullptr, 0);
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    if (port_ != 0) {
      EXPECT_EQ(1, MtAccessCloseListener());
    }
    GatewayTest::TearDown();
    (void)unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD");
  }
  virtual bool AllowRemoteInner() const { return true; }

  uint16_t port_ = 0;
};

// Without the setting.
class RemoteDefaultTest : public RemoteTest {
 protected:
  bool AllowRemoteInner() const override { return false; }
};

// Unless told otherwise the listener takes loopback connections only.
TEST_F(RemoteDefaultTest, TheListenerIsOnTheLoopbackAddress) {
  bool found = false;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (l.port != port_) continue;
    found = true;
    EXPECT_FALSE(l.v6);
    EXPECT_EQ(l.address, "0100007F");  // 127.0.0.1
  }
  EXPECT_TRUE(found);
}

// The inner password over the listener: refused without the setting, and
// the session gets nowhere.
TEST_F(RemoteDefaultTest, AnInnerPasswordLoginOverTheListenerIsRefused) {
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  Peer peer(port_, kInnerPwd);
  ASSERT_EQ(peer.Line().rfind("NODE ", 0), 0u);
  ASSERT_EQ(peer.Line().rfind("HS ", 0), 0u);
  ASSERT_EQ(peer.Line(), "LOGIN 0");
  ASSERT_EQ(peer.Line(), "SUB");
  fake_.ExpectNothingElse();
  local.ExpectNothingElse();
}

struct RemoteCase {
  const char* name;
  int busiSec;
  const char* handshake;  // "HS <pubpri type> <enc type>"
};

class RemoteKeyTest : public RemoteTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteKeyTest, EnciphersOnTheWireBothWaysAndKillingTheClientFreesItsSlot) {
  MtAccessSetBusiSecOverride(GetParam().busiSec);
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  local.Subscribe({ev::Ev_MT_AccTest_Ntf});

  const std::vector<uint32_t> nodesBefore = LiveNodes();
  Relay relay(port_);
  Peer peer(relay.Port(), kInnerPwd);
  ASSERT_EQ(peer.Line().rfind("NODE ", 0), 0u);
  ASSERT_EQ(peer.Line(), GetParam().handshake);
  ASSERT_EQ(peer.Line(), "LOGIN 1");
  ASSERT_EQ(peer.Line(), "SUB");
  const std::vector<uint32_t> peerNodes = NodesSince(nodesBefore);  // the gateway's end of the client's node
  ASSERT_EQ(peerNodes.size(), 1u);

  peer.Say("req remote-question");
  EXPECT_EQ(AnswerEcho(fake_, "remote-answer"), "remote-question");
  EXPECT_EQ(peer.Line(), "RSP remote-answer");

  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("remote-news"));
  peer.Say("ntf");
  EXPECT_EQ(peer.Line(), "NTF remote-news");
  auto localNtf = local.Expect(ev::Ev_MT_AccTest_Ntf);  // every subscriber, here and there
  ASSERT_TRUE(localNtf.Found());
  EXPECT_EQ(TextOf(localNtf.Msg()), "remote-news");
  EXPECT_EQ(ClientCount(local), 2);

  // On the wire: the hand-shake readable, nothing after the login.
  const auto up = relay.Up();
  const auto down = relay.Down();
  EXPECT_TRUE(Contains(up, ev::Ev_MT_BLL_HandShake_Req));
  EXPECT_TRUE(Contains(down, ev::Ev_MT_BLL_HandShake_Rsp));
  for (const auto* bytes : {&up, &down}) {
    for (const char* name : {ev::Ev_MT_AccTest_Echo_Req, ev::Ev_MT_AccTest_Echo_Rsp, ev::Ev_MT_AccTest_Ntf}) {
      EXPECT_FALSE(Contains(*bytes, name)) << name;
    }
    EXPECT_FALSE(Contains(*bytes, "remote-"));
    EXPECT_FALSE(Contains(*bytes, ev::Ev_MT_Subscribe_Cmd));
  }

  peer.Kill();
  ASSERT_TRUE(RunUntilNodesDown(bus_, peerNodes));
  EXPECT_EQ(ClientCount(local), 1);
  local.ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(Ciphers, RemoteKeyTest,
                         ::testing::Values(RemoteCase{"Rsa_Aes", 0, "HS 1 2"}, RemoteCase{"Sm2_Sm4", 1, "HS 2 4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, ClientThatHasNotLoggedInSendsAndReceivesNothing) {
  Peer peer(port_, "-");
  ASSERT_EQ(peer.Line().rfind("NODE ", 0), 0u);
  ASSERT_EQ(peer.Line().rfind("HS ", 0), 0u);
  ASSERT_EQ(peer.Line(), "LOGIN skipped");
  ASSERT_EQ(peer.Line(), "SUB");
  // The gateway takes the request before the mark behind it: by the mark's
  // answer it has dropped the request or sent it on.
  peer.Say("send let-me-in");
  EXPECT_EQ(peer.Line(), "SENT");
  peer.Say("mark");
  EXPECT_EQ(peer.Line(), "MARK");
  fake_.ExpectNothingElse();
  // The notification is through the gateway once the bus is idle; anything
  // it sent the client arrives before the mark's answer.
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("not for you"));
  bus_.RunUntilIdle();
  peer.Say("mark");
  EXPECT_EQ(peer.Line(), "MARK");
  peer.Say("quiet");
  EXPECT_EQ(peer.Line(), "PENDING 0");
  fake_.ExpectNothingElse();
}

TEST_F(RemoteTest, GarbageOnTheNodePortLeavesTheGatewayServing) {
  const std::string rows[] = {
      std::string(3, '\x7f'),                      // shorter than a header
      std::string(39, '\xff'),                     // a header claiming everything
      std::string(70000, '\x00'),                  // more zeroes than any frame
  };
  for (const auto& bytes : rows) {
    const int fd = ConnectLoopback(port_);
    ASSERT_GE(fd, 0);
    (void)!write(fd, bytes.data(), bytes.size());
    // Done sending; the gateway's end has taken it all once it closes too.
    shutdown(fd, SHUT_WR);
    EXPECT_TRUE(bus_.RunUntil([&] { return ClosedByPeer(fd); })) << bytes.size() << " bytes";
    close(fd);
  }
  ApiSession local(SessionOptions(1));
  ASSERT_TRUE(local.HandShake());
  ASSERT_TRUE(local.Login());
  local.Send(ev::Ev_MT_AccTest_Echo_Req, Text("alive?"));
  EXPECT_EQ(AnswerEcho(fake_, "alive"), "alive?");
  EXPECT_TRUE(local.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
}

}  // namespace
}  // namespace acctest
