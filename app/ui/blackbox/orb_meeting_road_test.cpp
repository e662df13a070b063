// The in-meeting control road: the real orb in the demo's full room, driven
// from outside. The user joins, takes the chair, mutes a terminal and the
// room, gives the floor to a terminal that asked for it, looks at the room in
// the gallery, shares the screen, records in the cloud, copies the
// invitation, and leaves; the room, the slides peer, the screen and the
// clipboard tell what happened.
#include <gtest/gtest.h>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {

// ---- the steps

// "申请管理权" from the bar's manage menu; once granted the participant
// button reads "与会方管理(…)" and the participant panel offers "全场静音".
void OrbMeetingRoad::TakeTheChair() {
  const Json::Value button = ParticipantButton(false);
  ASSERT_FALSE(button.isNull());
  ASSERT_TRUE(driver_.Click({{"name", button["name"].asString()}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "申请管理权"}, {"role", "push button"}}));
  ASSERT_FALSE(AwaitSent("applyChair_req", [](const Json::Value&) { return true; }).isNull())
      << "the room got no applyChair_req";
  const Json::Value chair = ParticipantButton(true);
  ASSERT_FALSE(chair.isNull()) << "the participant button after the chair was granted";
  const std::string name = chair["name"].asString();
  EXPECT_EQ(name.back(), ')') << name;
  OpenTheParticipantPanel();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(driver_.Wait({{"name", "全场静音"}, {"role", "push button"}}).isNull()) << "the chair's 全场静音";
}

void OrbMeetingRoad::OpenTheParticipantPanel() {
  // Open already: nothing to do.
  Json::Value shown;
  shown["cmd"] = "wait";
  shown["match"]["name"] = "全场静音";
  shown["match"]["role"] = "push button";
  shown["timeout"] = 0.5;
  if (driver_.Call(shown)["ok"].asBool()) return;
  const Json::Value chair = ParticipantButton(true);
  ASSERT_FALSE(chair.isNull());
  ASSERT_TRUE(driver_.Click({{"name", chair["name"].asString()}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "与会方列表"}, {"role", "push button"}}));
}

// ---- the road

TEST_F(OrbMeetingRoad, JoinTakeTheChairAndLeave) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  TakeTheChair();
  ASSERT_FALSE(HasFatalFailure());
  LeaveAndQuit(true);
}

}  // namespace orbmeetingroad
}  // namespace orbbb
