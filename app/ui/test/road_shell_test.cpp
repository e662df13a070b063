// The shell's wiring into the messages screens: an allowed quit marks the
// chat's unsent messages first (the menu's quit and the stop by signal), a
// quit the meeting holds back does not.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace roadshelltest {

class RoadPorts : public shelltest::RecordingPorts {
 public:
  void updateChatMessageStateWhenTerminate() override { Note("updateChatMessageStateWhenTerminate"); }
};

class RoadShellTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    ports_ = std::make_shared<RoadPorts>();
  }
};

TEST_F(RoadShellTest, AnAllowedQuitMarksTheUnsentMessagesBeforeTheStop) {
  orbui::AppDelegate& app = Started();
  Ports().calls.clear();
  EXPECT_TRUE(app.applicationShouldTerminate());
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 1);
  // While the store is still open: before the stack stops.
  EXPECT_EQ(Host().Count("mtStop"), 0);
}

TEST_F(RoadShellTest, AQuitHeldBackByTheMeetingLeavesTheMessages) {
  orbui::AppDelegate& app = Started();
  orb::OrbModel::setIsInMeeting(true);
  Ports().calls.clear();
  EXPECT_FALSE(app.applicationShouldTerminate());
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 0);
  app.terminate(0);
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 0);
  EXPECT_EQ(Host().Count("mtStop"), 0);
}

TEST_F(RoadShellTest, TheMenusQuitMarksThemOnceAndStops) {
  orbui::AppDelegate& app = Started();
  Ports().calls.clear();
  app.terminate(0);
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 1);
  EXPECT_EQ(Host().Count("mtStop"), 1);
}

TEST_F(RoadShellTest, TheSignalsStopMarksThemOnceTheMeetingIsLeft) {
  orbui::AppDelegate& app = Started();
  orb::OrbModel::setIsInMeeting(true);
  Ports().calls.clear();
  app.stop(0);
  drain();
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 0);
  advance(orbui::AppDelegate::kQuitMeetingPollMs);
  EXPECT_EQ(Ports().Count("updateChatMessageStateWhenTerminate"), 1);
  EXPECT_EQ(Host().Count("mtStop"), 1);
  const auto& calls = Ports().calls;
  EXPECT_LT(std::find(calls.begin(), calls.end(), "quitMeetingForTermination") - calls.begin(),
            std::find(calls.begin(), calls.end(), "updateChatMessageStateWhenTerminate") - calls.begin());
}

}  // namespace roadshelltest
