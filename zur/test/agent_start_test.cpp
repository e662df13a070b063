// ZurAgentStart on a process whose platform is not started yet, and
// ZurAgentStop, whose 2-second pause runs on the manual clock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zur/agent.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace {

TEST(AgentStart, StartsThePlatformAndStopEndsBothApplications) {
  ASSERT_EQ(ZurIsInitialized(), 0);
  uint16_t port = ZurAgentStart(0);
  EXPECT_NE(port, 0);
  EXPECT_EQ(ZurIsInitialized(), 1);
  uint8_t prio = 0;
  EXPECT_EQ(ZurGetAppPriority(ZUR_AGENT_SERVER_APP, &prio), 1);
  EXPECT_EQ(ZurGetAppPriority(ZUR_AGENT_CLIENT_APP, &prio), 1);
  {
    CAppRef app(ZUR_AGENT_CLIENT_APP);
    ASSERT_TRUE(app);
    EXPECT_STREQ(app->GetName(), "ZurTestClient");
    EXPECT_EQ(app->GetInstanceNumber(), ZUR_AGENT_INST_NUM);
    // Aliases are stored with their terminating zero byte.
    EXPECT_NE(app->FindInstByAlias("cltInst10", 10), nullptr);
    EXPECT_EQ(app->FindInstByAlias("cltInst10", 9), nullptr);
    EXPECT_EQ(app->FindInstByAlias("ZurClientDaemon", 16), app->GetInstance(CINSTANCE_DAEMON));
  }

  {
    ZurManualClock clk;
    std::atomic<bool> done{false};
    std::thread stopper([&] {
      ZurAgentStop();
      done = true;
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < end) {
      clk.Advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stopper.join();
  }
  auto gone = [](uint16_t id) {
    for (int i = 0; i < 500; ++i) {
      uint8_t p = 0;
      if (ZurGetAppPriority(id, &p) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  EXPECT_TRUE(gone(ZUR_AGENT_SERVER_APP));
  EXPECT_TRUE(gone(ZUR_AGENT_CLIENT_APP));
  ZurDisconnectAllTcpNode();
  ZurQuit();
}

}  // namespace
