// The ping handler of "pingtest": its lock lives with the handler, the probe
// port setting, and the real connection step against loopback listeners
// (accepting, refusing, and one whose queue is full so that it never
// answers).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "ping/mtservicepinghandler.h"
#include "service_test_util.h"
#include "zur/os.h"
#include "zurtest/scoped_env.h"

namespace ping_handler_test {
namespace {

TEST(PingHandler, InitMakesOneSemaphoreAndReleaseFreesIt) {
  const int32_t before = ZurSemGetStats().existing;
  CMtServicePingHandler* handler = CMtServicePingHandler::GetInstance();
  ASSERT_EQ(handler->Init(), 1);
  ASSERT_NE(handler->GetSem(), nullptr);
  EXPECT_EQ(ZurSemTakeByTime(handler->GetSem(), 0), 1);  // a usable binary semaphore
  EXPECT_EQ(ZurSemGive(handler->GetSem()), 1);
  ZurSemHandle sem = handler->GetSem();
  EXPECT_EQ(handler->Init(), 1);  // once made, kept
  EXPECT_EQ(handler->GetSem(), sem);
  EXPECT_EQ(ZurSemGetStats().existing, before + 1);
  CMtServicePingHandler::Release();
  EXPECT_FALSE(CMtServicePingHandler::Exists());
  EXPECT_EQ(ZurSemGetStats().existing, before);
}

TEST(PingHandler, ProbePortIsReadAtInit) {
  struct Case {
    const char* value;  // nullptr: unset
    uint16_t port;
  };
  const Case cases[] = {
      {nullptr, 60070}, {"61234", 61234}, {"", 60070},     {"0", 60070},
      {"65536", 60070}, {"12ab", 60070},  {"-5", 60070},   {"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    zurtest::ScopedEnv env;
    if (c.value != nullptr) {
      env.Set("MTSTACK_APS_PROBE_PORT", c.value);
    } else {
      env.Unset("MTSTACK_APS_PROBE_PORT");
    }
    CMtServicePingHandler* handler = CMtServicePingHandler::GetInstance();
    (void)handler->Init();
    EXPECT_EQ(handler->ProbePort(), c.port);
    CMtServicePingHandler::Release();
  }
}

// A TCP socket bound to host on a free port (listening with backlog when
// listen is true).
int PingBound(const char* host, bool listen, int backlog, uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(*port);
  (void)::inet_pton(AF_INET, host, &sa.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || (listen && ::listen(fd, backlog) != 0)) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof sa;
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return fd;
}

uint32_t PingAddr(const char* host) {
  in_addr a{};
  (void)::inet_pton(AF_INET, host, &a);
  return a.s_addr;
}

// A client connect started without waiting: true when it completes within
// waitMs.
bool PingConnects(const char* host, uint16_t port, int waitMs, std::vector<int>* keep) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  keep->push_back(fd);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  (void)::inet_pton(AF_INET, host, &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, waitMs) != 1) return false;
  int err = 0;
  socklen_t len = sizeof err;
  (void)::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
  return err == 0;
}

TEST(PingHandler, RealConnectStepAgainstLoopbackListeners) {
  // Accepting on 127.0.0.1.
  uint16_t open = 0;
  const int listening = PingBound("127.0.0.1", true, 8, &open);
  ASSERT_GE(listening, 0);
  // Refusing: a port held on 127.0.0.2 without listening.
  uint16_t closed = 0;
  const int holder = PingBound("127.0.0.2", false, 0, &closed);
  ASSERT_GE(holder, 0);
  // Silent: 127.0.0.3 with backlog 0 and its queue filled, so that a new
  // SYN goes unanswered (checked here: a further client stays pending).
  uint16_t full = 0;
  const int silent = PingBound("127.0.0.3", true, 0, &full);
  ASSERT_GE(silent, 0);
  std::vector<int> fillers;
  int filled = 0;
  while (filled < 8 && PingConnects("127.0.0.3", full, 500, &fillers)) ++filled;
  ASSERT_LT(filled, 8) << "the listener's queue never filled";
  ASSERT_FALSE(PingConnects("127.0.0.3", full, 300, &fillers)) << "a connect to the full listener completed";

  struct Case {
    const char* name;
    const char* host;
    uint16_t port;
    int err;
    int64_t minMs, maxMs;  // real time the step takes
  };
  const Case cases[] = {
      {"accepting", "127.0.0.1", open, 0, 0, 1000},
      {"refusing", "127.0.0.2", closed, ECONNREFUSED, 0, 1000},
      {"silent: ends at the 3 s bound", "127.0.0.3", full, ETIMEDOUT, 2900, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPingConnectTimes times;
    const auto begun = std::chrono::steady_clock::now();
    const int err = CMtServicePingHandler::ConnectWithin(PingAddr(c.host), c.port,
                                                         CMtServicePingHandler::kConnectBoundMs, &times);
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(err, c.err);
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
    const int64_t us = (times.endSec - times.startSec) * 1000000 + (times.endUsec - times.startUsec);
    EXPECT_GE(us, c.minMs * 1000);
    EXPECT_GT(times.startSec, 0);
  }
  for (int fd : fillers) ::close(fd);
  ::close(silent);
  ::close(holder);
  ::close(listening);
}

TEST(PingHandler, AddressTextIsInMemoryOrder) {
  char text[16];
  CMtServicePingHandler::IpText(PingAddr("192.168.1.10"), text);
  EXPECT_STREQ(text, "192.168.1.10");
  CMtServicePingHandler::IpText(0xFFFFFFFFu, text);
  EXPECT_STREQ(text, "255.255.255.255");
}

}  // namespace
}  // namespace ping_handler_test
