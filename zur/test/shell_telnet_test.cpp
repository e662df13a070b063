// The telnet debug shell over real loopback connections: login, commands
// with every kind of argument, errors, idle logout on the platform clock,
// the login guard, what a client sees before it logs in, the rules for a
// second connection and the listening port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "../src/log_internal.h"
#include "../src/shell_internal.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/loopback.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "s3cret";

// A telnet client on a loopback connection.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }

  void Send(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size()); }

  // Reads until text has arrived after the read mark; moves the mark behind it.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 3000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t at = received_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }

  // True when the server closed the connection within the limit.
  bool WaitClosed(std::chrono::milliseconds limit = 3000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!closed_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      ReadSome(static_cast<int>(left.count()));
    }
    return true;
  }

  // Everything that arrived within the time, after the read mark.
  std::string Drain(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
    }
    std::string rest = received_.substr(mark_);
    mark_ = received_.size();
    return rest;
  }

  const std::string& All() const { return received_; }

  bool Login(const char* user = kUser, const char* password = kPassword) {
    if (!WaitFor("Username:")) return false;
    Send(std::string(user) + "\r\n");
    if (!WaitFor("Password:")) return false;
    Send(std::string(password) + "\r\n");
    return WaitFor("->");
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
  size_t mark_ = 0;
};

// What the acceptance command received.
struct Seen {
  intptr_t values[10];
  std::string text;
  std::string word;
  int calls = 0;
} g_seen;

int AcceptCmd(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g, intptr_t h,
              intptr_t i, intptr_t j) {
  intptr_t all[10] = {a, b, c, d, e, f, g, h, i, j};
  std::memcpy(g_seen.values, all, sizeof all);
  if (ZurCmdArgIsText(b)) g_seen.text = reinterpret_cast<const char*>(b);
  if (ZurCmdArgIsText(d)) g_seen.word = reinterpret_cast<const char*>(d);
  ++g_seen.calls;
  ZurPrintf(1, 0, "accept cmd ran\n");
  return 42;
}

class ShellTelnetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    ZurClearCommands();
    ZurTelRegCommands();
    ZurRegCommand("acceptcmd", &AcceptCmd, "test command");
    g_seen = Seen{};
    zurshell::TestResetLoginGuard();
    ZurSetTelnetUserPwd(kUser, kPassword);
    ASSERT_EQ(ZurTelSvrInit(), 1);
    ASSERT_EQ(ZurTelSvrSetPortRange(0, 0), 0);  // ephemeral port chosen by the kernel
    ASSERT_EQ(ZurTelSvrSetPort(0), 0);
    ASSERT_EQ(ZurTelSvrSetAutoByeTimeout(300), 0);
  }
  void TearDown() override {
    ZurTelSvrStop();
    ZurTelSvrQuit();
    ZurSetTelnetUserPwd(nullptr, nullptr);
    LogSysQuit();
    ZurClearCommands();
  }

  uint16_t StartServer() {
    EXPECT_EQ(ZurTelSvrStart(), 0);
    for (int i = 0; i < 300 && ZurTelSvrPort() == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_NE(ZurTelSvrPort(), 0);
    return ZurTelSvrPort();
  }
};

TEST_F(ShellTelnetTest, LoginRunCommandAndReadReturnValue) {
  Client c(StartServer());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.WaitFor("*======"));
  ASSERT_TRUE(c.Login());
  c.Send("acceptcmd 12, \"hello world\" 'x' abc, 0 -5\r\n");
  ASSERT_TRUE(c.WaitFor("accept cmd ran\n\r"));
  ASSERT_TRUE(c.WaitFor("Return value: 42\n\r"));
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.values[0], 12);
  EXPECT_EQ(g_seen.text, "hello world");
  EXPECT_EQ(g_seen.values[2], 'x');
  EXPECT_EQ(g_seen.word, "abc");
  EXPECT_EQ(g_seen.values[4], 0);
  EXPECT_EQ(g_seen.values[5], -5);
  for (int i = 6; i < 10; ++i) EXPECT_EQ(g_seen.values[i], 0);
}

TEST_F(ShellTelnetTest, UnknownCommandAndInputErrors) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("nosuchcmd 1\r\n");
  EXPECT_TRUE(c.WaitFor("function 'nosuchcmd' doesn't exist!\n\r"));
  c.Send("acceptcmd \"open\r\n");
  EXPECT_TRUE(c.WaitFor("input error.\n\r"));
  c.Send("acceptcmd 'xy'\r\n");
  EXPECT_TRUE(c.WaitFor("input error.\n\r"));
  c.Send("acceptcmd 1\r\n");
  EXPECT_TRUE(c.WaitFor("Return value: 42"));
  EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(ShellTelnetTest, WrongPasswordIsRefused) {
  ZurManualClock clock;
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("admin\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("wrong\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  // Not logged in: the input waits during the delay, then is a user name.
  c.Send("acceptcmd 1\r\n");
  EXPECT_EQ(c.Drain(300ms).find("acceptcmd"), std::string::npos);  // not even echoed yet
  clock.Advance(1000);
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("x\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ShellTelnetTest, WrongUserWithRightPasswordIsRefused) {
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("root\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(kPassword) + "\r\n");
  EXPECT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(c.Drain(100ms).find("->"), std::string::npos);
}

TEST_F(ShellTelnetTest, FailedLoginsSlowDownAndDropTheConnection) {
  ZurManualClock clock;
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    c.Send("admin\r\nbad\r\n");
    if (attempt < 3) {
      ASSERT_TRUE(c.WaitFor("Username:"));
      // Input is ignored for 1 s, then 2 s of platform time.
      clock.Advance(static_cast<uint64_t>(1000) << (attempt - 1));
    }
  }
  EXPECT_TRUE(c.WaitClosed());
  // The delay held that connection only: a new one logs in at once.
  Client again(ZurTelSvrPort());
  EXPECT_TRUE(again.Login());
}

// A failed login holds up the connection that failed, not the next one.
TEST_F(ShellTelnetTest, FailedLoginDelaysOnlyItsOwnConnection) {
  ZurManualClock clock;
  uint16_t port = StartServer();
  Client failing(port);
  ASSERT_TRUE(failing.WaitFor("Username:"));
  failing.Send("admin\r\nbad\r\n");
  ASSERT_TRUE(failing.WaitFor("Username:"));
  failing.Send("admin\r\n");
  EXPECT_EQ(failing.Drain(300ms).find("Password:"), std::string::npos);  // ignored for now
  Client other(port);
  EXPECT_TRUE(other.Login());  // no clock moved
  other.Send("acceptcmd 7\r\n");
  EXPECT_TRUE(other.WaitFor("Return value: 42"));
}

TEST_F(ShellTelnetTest, PasswordIsNotEchoedAndBackspaceWorks) {
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("admin\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("s3cretZ\b\r\n");
  ASSERT_TRUE(c.WaitFor("->"));
  c.Send("acceptcmd 1\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 42"));
  // The user name was echoed, nothing of the password came back.
  EXPECT_NE(c.All().find("admin"), std::string::npos);
  EXPECT_EQ(c.All().find("s3c"), std::string::npos);
  EXPECT_EQ(c.All().find('\b'), std::string::npos);
}

TEST_F(ShellTelnetTest, TooLongPasswordKeepsAsking) {
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("admin\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(20, 'p') + "\r\n");
  EXPECT_TRUE(c.WaitFor("Zur:CMD NAME is too long! dwCmdlen=20\n\r"));
  EXPECT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(kPassword) + "\r\n");
  EXPECT_TRUE(c.WaitFor("->"));
}

TEST_F(ShellTelnetTest, AccountRemovedWhileRunningLetsNobodyIn) {
  ZurManualClock clock;
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  ZurSetTelnetUserPwd(nullptr, nullptr);
  c.Send("\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  clock.Advance(1000);
  c.Send(std::string(kUser) + "\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(kPassword) + "\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(c.All().find("->"), std::string::npos);
}

// An application's login check: it decides for its own account (also past
// the platform account's 19 characters), -1 hands the decision back to the
// platform's account, and holding an account lets the shell start without
// the platform's one.
namespace check_account {
int held = 1;
int Check(const char* user, size_t user_len, const char* pwd, size_t pwd_len) {
  if (user == nullptr && pwd == nullptr) return held;
  if (held == 0) return -1;
  return std::string(user, user_len) == "app-user" && std::string(pwd, pwd_len) == std::string(30, 'k') ? 1 : 0;
}
}  // namespace check_account

TEST_F(ShellTelnetTest, AnApplicationsLoginCheckDecidesForItsAccount) {
  struct Case {
    const char* name;
    int held;
    bool platformAccount;
    std::string user;
    std::string pwd;
    bool in;
  };
  const Case cases[] = {
      {"the check's account", 1, true, "app-user", std::string(30, 'k'), true},
      {"a wrong password", 1, true, "app-user", std::string(29, 'k'), false},
      {"the platform's account, the check holding one", 1, true, kUser, kPassword, false},
      {"the platform's account, the check holding none", 0, true, kUser, kPassword, true},
      {"the check's account alone starts the shell", 1, false, "app-user", std::string(30, 'k'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check_account::held = c.held;
    ZurSetTelnetLoginCheck(&check_account::Check);
    if (!c.platformAccount) ZurSetTelnetUserPwd(nullptr, nullptr);
    {
      Client client(StartServer());
      ASSERT_TRUE(client.WaitFor("Username:"));
      client.Send(c.user + "\r\n");
      ASSERT_TRUE(client.WaitFor("Password:"));
      client.Send(c.pwd + "\r\n");
      EXPECT_TRUE(client.WaitFor(c.in ? "->" : "Username:")) << client.All();
      EXPECT_EQ(client.All().find("too long"), std::string::npos) << client.All();
      if (!c.in) EXPECT_EQ(client.All().find("->"), std::string::npos) << client.All();
    }
    ZurTelSvrStop();
    ZurSetTelnetLoginCheck(nullptr);
    ZurSetTelnetUserPwd(kUser, kPassword);
    zurshell::TestResetLoginGuard();
  }
  // Without the check, the platform's account alone decides again.
  EXPECT_EQ(ZurGetTelnetLoginCheck(), nullptr);
}

TEST_F(ShellTelnetTest, NoCredentialsNoServer) {
  ZurSetTelnetUserPwd(nullptr, nullptr);
  EXPECT_EQ(ZurTelSvrStart(), 1);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ZurTelSvrPort(), 0);
  EXPECT_EQ(ZurTelSvrState(), 0u);
}

TEST_F(ShellTelnetTest, ListensOn127001Only) {
  uint16_t port = StartServer();
  // All of 127/8 reaches this host; a server bound to the any-address would
  // accept on 127.0.0.2 too.
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ASSERT_EQ(inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr), 1);
  EXPECT_NE(connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(probe);
  Client c(port);
  ASSERT_TRUE(c.connected());
  EXPECT_TRUE(c.WaitFor("Username:"));
}

// One client at a time: a logged-in session keeps the shell and a second
// connection is told so and closed; a client that has not logged in gives
// way to the newest.
TEST_F(ShellTelnetTest, LoggedInSessionKeepsTheShell) {
  uint16_t port = StartServer();
  Client first(port);
  ASSERT_TRUE(first.Login());
  Client second(port);
  EXPECT_TRUE(second.WaitFor("The debug shell is in use by another session."));
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_EQ(second.All().find("Username:"), std::string::npos);
  first.Send("acceptcmd 1\r\n");
  EXPECT_TRUE(first.WaitFor("Return value: 42"));
  EXPECT_FALSE(first.WaitClosed(100ms));
  first.Send("bye\r\n");
  ASSERT_TRUE(first.WaitClosed());
  Client third(port);  // free again
  EXPECT_TRUE(third.Login());
}

TEST_F(ShellTelnetTest, ClientNotLoggedInGivesWayToTheNewest) {
  uint16_t port = StartServer();
  Client first(port);
  ASSERT_TRUE(first.WaitFor("Username:"));
  first.Send("adm");
  Client second(port);
  ASSERT_TRUE(second.WaitFor("*======"));
  EXPECT_TRUE(first.WaitClosed());
  EXPECT_TRUE(second.Login());
}

// A client that sends and never reads fills the socket with its echo: once a
// send has waited in vain, the shell drops it instead of waiting as long
// again for every further byte (holding the log's output meanwhile), and the
// next client is served.
TEST_F(ShellTelnetTest, ClientThatReadsNothingIsDropped) {
  uint16_t port = StartServer();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  int small = 4096;
  ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string flood(65536, 'a');  // user-name lines, each one too long
  bool dropped = false;
  auto end = std::chrono::steady_clock::now() + 15s;
  while (!dropped && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if ((p.revents & (POLLERR | POLLHUP)) != 0) {
      dropped = true;
      break;
    }
    if (send(fd, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) dropped = true;
  }
  close(fd);
  EXPECT_TRUE(dropped);
  Client next(port);
  EXPECT_TRUE(next.Login());
}

// Before the login a client gets the banner, the prompts and its echo, and
// nothing of the platform's log or prints; after it, it gets them.
TEST_F(ShellTelnetTest, NothingOfTheLogReachesAClientBeforeLogin) {
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  auto emit = [](const char* tag) {
    ZurPrintf(1, 0, "print %s\n", tag);
    ZUR_LOG("HINT", "probe", ZUR_LOG_WARN, "warning %s\n", tag);
    ASSERT_TRUE(ZurLogFlush());
  };
  emit("before-user");
  c.Send("admin\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  emit("before-password");
  c.Send("wrong\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  emit("after-failure");
  EXPECT_EQ(c.Drain(200ms).find("before"), std::string::npos);
  EXPECT_EQ(c.All().find("print"), std::string::npos) << c.All();
  EXPECT_EQ(c.All().find("warning"), std::string::npos) << c.All();
  c.Send("\x13\x12");  // the screen switches print their notices to the client itself
  EXPECT_TRUE(c.WaitFor("Screen log resumed again."));
}

TEST_F(ShellTelnetTest, LogReachesAClientOnceLoggedIn) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  ZurPrintf(1, 0, "print after-login\n");
  ZUR_LOG("HINT", "probe", ZUR_LOG_WARN, "warning after-login\n");
  EXPECT_TRUE(c.WaitFor("print after-login\n\r"));
  EXPECT_TRUE(c.WaitFor("warning after-login\n\r"));
}

// A user name or password is taken as typed; only control bytes in front
// of it are left out.
TEST_F(ShellTelnetTest, CredentialsMayStartWithAnyPrintableCharacter) {
  struct Row {
    const char* user;
    const char* password;
    const char* typed_password;
  } rows[] = {
      {"admin", "#Secret9", "#Secret9"},
      {"-op", "!x", "!x"},
      {"admin", " lead", " lead"},
      {"admin", "#Secret9", "\x01\x7f#Secret9"},  // control bytes in front are dropped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.password);
    ZurSetTelnetUserPwd(r.user, r.password);
    Client c(ZurTelSvrPort() != 0 ? ZurTelSvrPort() : StartServer());
    EXPECT_TRUE(c.Login(r.user, r.typed_password));
    c.Send("bye\r\n");
    EXPECT_TRUE(c.WaitClosed());
  }
  // A password without its leading character is a wrong one.
  ZurSetTelnetUserPwd("admin", "#Secret9");
  Client c(ZurTelSvrPort());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("admin\r\nSecret9\r\n");
  EXPECT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(c.Drain(100ms).find("->"), std::string::npos);
}

// A failed login is a warning of the platform log: with the log file open it
// lands there, naming the client and nothing it typed.
TEST_F(ShellTelnetTest, FailedLoginLandsInThePlatformLogFile) {
  const std::string base = zurtest::MakeTempDir("zur_shell_log");
  ASSERT_FALSE(base.empty());
  const std::string dir = base + "/log";
  ASSERT_EQ(ZurOpenLogFileEx(dir.c_str(), "zur.log", 64, 3), 0);
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("intruder\r\nGuess#123\r\n");
  ASSERT_TRUE(c.WaitFor("Username:"));
  ASSERT_TRUE(ZurLogFlush());
  std::ifstream in(dir + "/zur.log");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("telnet login failed from remote(127.0.0.1@"), std::string::npos) << text;
  EXPECT_EQ(text.find("intruder"), std::string::npos) << text;
  EXPECT_EQ(text.find("Guess#123"), std::string::npos) << text;
  EXPECT_TRUE(ZurCloseLogFile());
  std::filesystem::remove_all(base);
}

// A port asked for that cannot be listened on falls back to the first free
// port of the range, on the same address.
TEST_F(ShellTelnetTest, ConfiguredPortInUseFallsBackToTheRange) {
  zurtest::HeldPort holder;
  const uint16_t taken = holder.port();
  ASSERT_NE(taken, 0);
  ASSERT_EQ(ZurTelSvrSetPortRange(taken, static_cast<uint16_t>(taken + 20)), 0);
  ASSERT_EQ(ZurTelSvrSetPort(taken), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZurTelSvrStart(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const uint16_t port = ZurTelSvrPort();
  EXPECT_GT(port, taken);
  EXPECT_LE(port, taken + 20);
  EXPECT_EQ(ZurTelSvrState(), 1u);
  EXPECT_NE(out.find("zur telnet server init success fd:"), std::string::npos) << out;
  EXPECT_NE(out.find(" port:" + std::to_string(port) + " time:"), std::string::npos) << out;
  Client c(port);
  ASSERT_TRUE(c.connected());
  EXPECT_TRUE(c.Login());
}

// Neither the configured port nor any port of the range: the server says
// so on the standard output and is stopped again.
TEST_F(ShellTelnetTest, NoPortToListenOnStopsTheServer) {
  zurtest::HeldPort holder;
  const uint16_t taken = holder.port();
  ASSERT_NE(taken, 0);
  ASSERT_EQ(ZurTelSvrSetPortRange(taken, taken), 0);
  ASSERT_EQ(ZurTelSvrSetPort(taken), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZurTelSvrStart(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ZurTelSvrPort(), 0);
  EXPECT_EQ(ZurTelSvrState(), 0u);
  EXPECT_NE(out.find("zur telnet server init fail fd:-1"), std::string::npos) << out;
  EXPECT_NE(out.find("Zur telSvr: create server fd fail"), std::string::npos) << out;
  holder.Release();
  // Once the port is free, a new start takes it.
  EXPECT_EQ(StartServer(), taken);
}

// The fixed port is the port given, whether or not the server listens on
// it; the automatic range (0) is no fixed port, whatever port it picked.
TEST_F(ShellTelnetTest, FixedPortIsThePortGivenNotThePortInUse) {
  EXPECT_EQ(ZurTelSvrFixedPort(), 0);
  const uint16_t picked = StartServer();
  EXPECT_NE(picked, 0);
  EXPECT_EQ(ZurTelSvrFixedPort(), 0);
  ASSERT_EQ(ZurTelSvrStop(), 0);

  zurtest::HeldPort holder;
  const uint16_t taken = holder.port();
  ASSERT_NE(taken, 0);
  ASSERT_EQ(ZurTelSvrSetPort(taken), 0);
  EXPECT_EQ(ZurTelSvrFixedPort(), taken);
  EXPECT_NE(StartServer(), taken);  // held by another socket: another port, still the fixed port
  EXPECT_EQ(ZurTelSvrFixedPort(), taken);
  ASSERT_EQ(ZurTelSvrStop(), 0);
  holder.Release();
  EXPECT_EQ(StartServer(), taken);
  EXPECT_EQ(ZurTelSvrSetPort(1234), 1);  // refused while started
  EXPECT_EQ(ZurTelSvrFixedPort(), taken);
  ASSERT_EQ(ZurTelSvrStop(), 0);
  ASSERT_EQ(ZurTelSvrSetPort(0), 0);
  EXPECT_EQ(ZurTelSvrFixedPort(), 0);
}

// The daemon is a platform task: in the task list as "ZurTeleDeamon", in the
// task registry as "ZurTeleDaemon", with its 2 MiB stack; it leaves the list
// when the server quits.
TEST_F(ShellTelnetTest, DaemonIsAPlatformTask) {
  auto listed = [] {
    // A marker at the head of the list, so that walking from it sees every node.
    constexpr ZurTaskId kMarker = 0x5eed;
    EXPECT_EQ(ZurTaskListAdd(kMarker, kMarker, "marker"), 1);
    ZurTaskId found = 0;
    ZurTaskListNode node{};
    for (ZurTaskId id = kMarker; ZurTaskListNext(ZurGlobalTaskList(), id, &node); id = node.task_id) {
      if (std::string(node.name) == "ZurTeleDeamon") found = node.task_handle;
    }
    ZurTaskListDel(kMarker);
    return found;
  };
  const ZurTaskId task = listed();
  ASSERT_NE(task, 0u);
  // The task enters the registry itself once it runs.
  std::string registered;
  for (int tries = 0; tries < 3000 && registered.empty(); ++tries) {
    for (int i = 0; i < ZurTaskInfoCount(); ++i) {
      ZurTaskInfo info{};
      if (ZurTaskInfoAt(i, &info) && info.task_handle == task) registered = info.name;
    }
    if (registered.empty()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(registered, "ZurTeleDaemon");
  pthread_attr_t attr;
  ASSERT_EQ(pthread_getattr_np(static_cast<pthread_t>(task), &attr), 0);
  size_t stack = 0;
  pthread_attr_getstacksize(&attr, &stack);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(stack, 2097152u);
  ZurTelSvrQuit();
  EXPECT_EQ(listed(), 0u);
  ASSERT_EQ(ZurTelSvrInit(), 1);  // for TearDown
}

TEST_F(ShellTelnetTest, IdleClientIsLoggedOutOnThePlatformClock) {
  ZurManualClock clock;
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  clock.Advance(299000);
  EXPECT_FALSE(c.WaitClosed(300ms));
  clock.Advance(2000);
  EXPECT_TRUE(c.WaitClosed());
}

TEST_F(ShellTelnetTest, AutoByeZeroKeepsConnectionsOpen) {
  ZurManualClock clock;
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("zurtelbye 0\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 0"));
  clock.Advance(400000);
  EXPECT_FALSE(c.WaitClosed(300ms));
  c.Send("acceptcmd\r\n");
  EXPECT_TRUE(c.WaitFor("Return value: 42"));
}

TEST_F(ShellTelnetTest, ByeClosesTheConnection) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("bye\r\n");
  EXPECT_TRUE(c.WaitFor("  bye......"));
  EXPECT_TRUE(c.WaitClosed());
}

TEST_F(ShellTelnetTest, StopCommandClosesEverything) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("ZurTelSvrStop\r\n");
  EXPECT_TRUE(c.WaitClosed());
  for (int i = 0; i < 300 && ZurTelSvrPort() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ZurTelSvrPort(), 0);
  EXPECT_EQ(ZurTelSvrState(), 0u);
  // Started again, it listens again.
  EXPECT_NE(StartServer(), 0);
}

TEST_F(ShellTelnetTest, HelpListsInnerAndUserCommands) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("zurhelp\r\n");
  EXPECT_TRUE(c.WaitFor("Zur_Linux Version: ZUR.1.8.0.20170925. Compile Time: 11:07:53  Jun 13 2022\n\r"));
  EXPECT_TRUE(c.WaitFor("project zur, release=release, perf=0\n\r"));
  EXPECT_TRUE(c.WaitFor("Zur_Linux Whole User Help Menu:\n\r\n\r"));
  EXPECT_TRUE(c.WaitFor("Command: zurtelbye\n\rUsage:\n\r   - set telnet auto bye timeout\n\r"));
  EXPECT_TRUE(c.WaitFor("Command: acceptcmd\n\r"));
  c.Send("zurinhelp\r\n");
  EXPECT_TRUE(c.WaitFor("Zur_Linux Inner Help Menu:\n\r"));
  std::string rest = c.Drain(200ms);
  EXPECT_EQ(rest.find("acceptcmd"), std::string::npos);
}

TEST_F(ShellTelnetTest, OverlongLineRunsAt513thCharacter) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send(std::string(513, 'a'));
  EXPECT_TRUE(c.WaitFor("function '" + std::string(511, 'a') + "' doesn't exist!"));
}

TEST_F(ShellTelnetTest, TelnetNegotiationIsSkipped) {
  Client c(StartServer());
  ASSERT_TRUE(c.WaitFor("Username:"));
  // IAC WILL ECHO, IAC SB ... IAC SE, then the user name.
  c.Send(std::string("\xff\xfb\x01\xff\xfa\x18\x01\xff\xf0", 9) + "admin\r\n");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(kPassword) + "\r\n");
  EXPECT_TRUE(c.WaitFor("->"));
}

TEST_F(ShellTelnetTest, AutomaticRangeSkipsAPortInUse) {
  zurtest::HeldPort holder;
  uint16_t taken = holder.port();
  ASSERT_NE(taken, 0);
  ASSERT_EQ(ZurTelSvrSetPortRange(taken, static_cast<uint16_t>(taken + 20)), 0);
  uint16_t port = StartServer();
  EXPECT_GT(port, taken);
  EXPECT_LE(port, taken + 20);
  holder.Release();
}

TEST_F(ShellTelnetTest, ControlCallsAreRefusedWhileStarted) {
  StartServer();
  EXPECT_EQ(ZurTelSvrSetPort(1234), 1);
  EXPECT_EQ(ZurTelSvrSetTimeout(5), 1);
  EXPECT_EQ(ZurTelSvrSetEventCb(nullptr), 1);
  EXPECT_EQ(ZurTelSvrStateControl(3), 1);
  EXPECT_EQ(ZurTelSvrStart(), 0);  // already started
}

std::string g_events;
std::mutex g_events_mu;
void OnEvent(const char* text, uint32_t length) {
  std::lock_guard lock(g_events_mu);
  g_events.append(text, length);
  g_events += '|';
}

void OnServer(void* user, TZurTelCbEvent* event) {
  if (event->type == 1) ++*static_cast<int*>(user);
}

TEST_F(ShellTelnetTest, PortCloseTimeStopsAnIdleServer) {
  ZurManualClock clock;
  g_events.clear();
  ASSERT_EQ(ZurTelSvrSetEventCb(&OnEvent), 0);
  int calls = 0;
  TZurTelCbEvent mask{1, nullptr};
  ASSERT_EQ(ZurTelSvrSetCB(&calls, &mask, &OnServer), 0);
  ASSERT_EQ(ZurTelSvrSetTimeout(60), 0);
  StartServer();
  clock.Advance(59000);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ZurTelSvrState(), 1u);
  clock.Advance(2000);
  for (int i = 0; i < 300 && ZurTelSvrState() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ZurTelSvrState(), 0u);
  EXPECT_EQ(calls, 1);
  std::lock_guard lock(g_events_mu);
  EXPECT_NE(g_events.find("[telnet][timeout]time expired|"), std::string::npos);
}

TEST_F(ShellTelnetTest, EventsNameTheClientButNeverThePassword) {
  g_events.clear();
  ASSERT_EQ(ZurTelSvrSetEventCb(&OnEvent), 0);
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("acceptcmd 3\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 42"));
  std::lock_guard lock(g_events_mu);
  EXPECT_NE(g_events.find("[telnet][accept]remote(127.0.0.1@"), std::string::npos) << g_events;
  EXPECT_NE(g_events.find("[telnet][authorized]user(admin) authorized|"), std::string::npos);
  EXPECT_NE(g_events.find("[telnet][execute]acceptcmd 3|"), std::string::npos);
  EXPECT_EQ(g_events.find(kPassword), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ShellTelnetTest, CtrlSAndCtrlRSwitchTheScreenOutput) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("\x13");
  ASSERT_TRUE(c.WaitFor("->"));  // the prompt goes on, the notice itself is already muted
  c.Send("acceptcmd\r\n");
  ASSERT_TRUE(c.WaitFor("->"));
  std::string muted = c.Drain(200ms);
  EXPECT_EQ(muted.find("Return value"), std::string::npos);
  EXPECT_EQ(g_seen.calls, 1);
  c.Send("\x12");
  EXPECT_TRUE(c.WaitFor("\n\rScreen log resumed again.\n\r"));
  c.Send("acceptcmd\r\n");
  EXPECT_TRUE(c.WaitFor("Return value: 42"));
}

TEST_F(ShellTelnetTest, ShowStatePrintsTheStatusLineOnce) {
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("ZurTelSvrShowState\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 0"));
  ASSERT_TRUE(c.WaitFor("ZurTelnetStatus(svr_"));
  EXPECT_TRUE(c.WaitFor(", state:1, "));
  EXPECT_EQ(c.Drain(300ms).find("ZurTelnetStatus"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ShellTelnetTest, HelpOfAFullTableLosesNothing) {
  ZurClearCommands();
  const std::string usage(kZurCmdUsageMax, 'u');
  for (uint32_t i = 0; i < kZurCmdTableSize; ++i) {
    ZurRegCommand(("usercmd" + std::to_string(i)).c_str(), &AcceptCmd, usage.c_str());
  }
  Client c(StartServer());
  ASSERT_TRUE(c.Login());
  c.Send("zurhelp\r\n");
  for (uint32_t i : {0u, 511u, 1023u}) {
    EXPECT_TRUE(c.WaitFor("Command: usercmd" + std::to_string(i) + "\n\rUsage:\n\r  " + usage + "\n\r"));
  }
  EXPECT_EQ(ZurLogGetStats().msgDropped, 0u);
}

}  // namespace
