// The ping handler of "pingtest": its lock lives with the handler, the probe
// port setting, and the real connection step against loopback listeners
// (accepting, refusing, and one whose queue is full so that it never
// answers).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "ping/mtservicepinghandler.h"
#include "zur/os.h"
#include "zurtest/loopback.h"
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

uint32_t PingAddr(const char* host) {
  in_addr a{};
  (void)::inet_pton(AF_INET, host, &a);
  return a.s_addr;
}

TEST(PingHandler, RealConnectStepAgainstLoopbackListeners) {
  // Accepting on 127.0.0.1.
  const zurtest::HeldPort listening(zurtest::PortUse::kListening, 0, 8);
  ASSERT_NE(listening.port(), 0);
  // Refusing: a port held on 127.0.0.2 without listening.
  const zurtest::HeldPort holder(zurtest::PortUse::kBoundOnly, 0, 0, "127.0.0.2");
  ASSERT_NE(holder.port(), 0);
  // Silent: 127.0.0.3 with backlog 0 and its queue filled, so that a new
  // SYN goes unanswered (checked there: a further client stays pending).
  const zurtest::SilentPort silent("127.0.0.3", 0);
  ASSERT_TRUE(silent.filled()) << "the listener's queue never filled, or a connect to it completed";

  struct Case {
    const char* name;
    const char* host;
    uint16_t port;
    int err;
    int64_t minMs, maxMs;  // real time the step takes
  };
  const Case cases[] = {
      {"accepting", "127.0.0.1", listening.port(), 0, 0, 1000},
      {"refusing", "127.0.0.2", holder.port(), ECONNREFUSED, 0, 1000},
      {"silent: ends at the 3 s bound", "127.0.0.3", silent.port(), ETIMEDOUT, 2900, 6000},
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
