// The program's main loop: the models' main queue on Qt's event loop,
// SIGINT and SIGTERM through the pipe, and the fixture over the client API.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>

#include <thread>
#include <vector>

#include "base/mainqueueexecutor.h"
#include "base/ndalertviewcontroller.h"
#include "base/stopsignals.h"
#include "gui_fixture.h"
#include "mtc/platform/dispatch.h"

namespace {

class BaseMainLoopTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    orbui::removeStopSignals();
    orbui::removeMainQueueExecutor();
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(BaseMainLoopTest, MainQueueBlocksRunOnTheEventLoopInOrder) {
  std::vector<int> ran;
  mtc::platform::MainQueue::async([&] { ran.push_back(0); });  // waits for the executor
  orbui::installMainQueueExecutor();
  const auto main = std::this_thread::get_id();
  std::thread([&] {
    for (int i = 1; i <= 3; ++i) {
      mtc::platform::MainQueue::async([&, i] {
        EXPECT_EQ(std::this_thread::get_id(), main);
        ran.push_back(i);
      });
    }
  }).join();
  EXPECT_TRUE(ran.empty()) << "nothing runs inside async";
  ASSERT_TRUE(waitFor([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  mtc::platform::MainQueue::async([&] { ran.push_back(4); });
  EXPECT_EQ(mtc::platform::MainQueue::drain(), 0u) << "the block is the event loop's";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ran.back(), 4);
}

TEST_F(BaseMainLoopTest, StopSignalsReachTheLoop) {
  std::vector<int> got;
  QObject owner;
  ASSERT_TRUE(orbui::installStopSignals(&owner, [&](int signo) { got.push_back(signo); }));
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(got.empty()) << "the handler only writes the pipe";
  ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT}));
  orbui::removeStopSignals();
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The fixture over the real adapters and client API (the view tests' usual
// base): the seams start clean, the runtime folder is the test's own.
class BaseMainLoopApiTest : public orbuitest::GuiTest {};

TEST_F(BaseMainLoopApiTest, FixtureStartsCleanAndAdvancesTheClock) {
  EXPECT_EQ(orbui::NDAlertViewController::pendingAnswers(), 0);
  EXPECT_TRUE(orbui::NDAlertViewController::lastShownText().isEmpty());
  EXPECT_EQ(std::string(getenv("XDG_RUNTIME_DIR")), runtimeDir());
  EXPECT_EQ(std::string(getenv("HOME")), Home());
  int fired = 0;
  auto timer = orb::MainTimer::once(std::chrono::milliseconds(200), [&] { ++fired; });
  advance(199);
  EXPECT_EQ(fired, 0);
  advance(1);
  EXPECT_EQ(fired, 1);
  // Menu entries are found and triggered by name; a disabled one refuses.
  QWidget window;
  auto* quit = new QAction(QStringLiteral("退出"), &window);
  quit->setObjectName(QStringLiteral("baseProbeQuitAction"));
  auto* about = new QAction(QStringLiteral("关于"), &window);
  about->setObjectName(QStringLiteral("baseProbeAboutAction"));
  about->setEnabled(false);
  int quits = 0;
  QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
  EXPECT_TRUE(triggerAction(QStringLiteral("baseProbeQuitAction")));
  EXPECT_EQ(quits, 1);
  EXPECT_NONFATAL_FAILURE(triggerAction(QStringLiteral("baseProbeAboutAction")), "is disabled");
  // An answer left over goes with the test.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
}

}  // namespace
