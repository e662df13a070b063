// The media bridge ending in the middle of a meeting, on the demo platform:
// the bridge aborts as it does when one of the media library's checks
// fails. The meeting ends as a failure the user is told of on the main
// window (not as the user's own hang-up), the bridge's end is on record in
// the log folder, a new bridge comes up by itself, and the user joins again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orb_bridge_end_road_test {

class OrbBridgeEndRoad : public OrbMeetingRoad {
 protected:
  OrbBridgeEndRoad() { demoArgs_ = {}; }

  // The join by number from the main window (orb logged in).
  void JoinAgain() {
    // The meetings page the meeting left behind offers the join at once;
    // the home page through its "加入会议".
    Json::Value byNumber;
    byNumber["name"] = "会议号入会";
    byNumber["role"] = "push button";
    if (Showing(byNumber, 5).isNull()) ASSERT_TRUE(driver_.Click({{"name", "加入会议"}, {"role", "push button"}}));
    JoinByNumber("the meeting window again");
  }
};

TEST_F(OrbBridgeEndRoad, ABridgeThatAbortsEndsTheMeetingWithAMessageAndTheUserJoinsAgain) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  const int first = bridgePid_;
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGABRT), 0);

  // The user is told on the main window; the meeting window goes.
  EXPECT_FALSE(driver_.Wait({{"contains", "失败"}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "no message of the failed meeting; showing: " << Texts();
  EXPECT_TRUE(driver_.Gone(ParticipantButtonMatch(false), kMeetingRoadStep)) << "the meeting window stays";
  EXPECT_FALSE(driver_.Wait({{"name", "首页"}, {"role", "push button"}}, kMeetingRoadStep).isNull());
  // The room is told the call ended.
  Json::Value bye;
  bye["cmd"] = "wait";
  bye["msgid"] = "bye";
  bye["timeout"] = 30;
  EXPECT_TRUE(Rtc(bye, 40000)["ok"].asBool()) << "the room saw no bye";
  // The end is on record, with how the bridge ended.
  EXPECT_FALSE(FilesHolding(DemoHome(), "killed by signal " + std::to_string(SIGABRT)).empty())
      << "no record of the bridge's end under " << DemoHome();

  // The next join, over the new bridge orb started by itself.
  JoinAgain();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<int> bridges = ChildrenRunning(orb_.pid(), "mtrtcmp");
  ASSERT_EQ(bridges.size(), 1u);
  EXPECT_NE(bridges.front(), first);
  bridgePid_ = bridges.front();
  LeaveAndQuit(false);
}

}  // namespace orb_bridge_end_road_test
}  // namespace orbmeetingroad
}  // namespace orbbb
