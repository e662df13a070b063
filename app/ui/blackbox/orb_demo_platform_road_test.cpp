// The demo platform as ./run.sh starts it (the plain room) on the roads a
// real platform serves: the chair asked for and granted is followed by the
// conference's information naming the new chair, as a platform sends it, so
// that orb's window takes the chair's part.
#include <gtest/gtest.h>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbdemoplatformroad {

class OrbDemoPlatformRoad : public OrbMeetingRoad {
 protected:
  OrbDemoPlatformRoad() { demoArgs_.clear(); }
};

TEST_F(OrbDemoPlatformRoad, TheChairGrantedInThePlainRoomMakesOrbTheChair) {
  // The window tells of a new chair once the meeting has run 3 s (not at its start): its clock says when.
  ASSERT_TRUE(driver_.Watch("running", {{"name", "00:00:03"}}));
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(driver_.Seen("running", kMeetingRoadStep).isNull()) << "the meeting's clock\n" << Texts();
  ASSERT_TRUE(driver_.Watch("chair", {{"name", "您已成为会议管理方"}}));
  ASSERT_TRUE(driver_.Click(ParticipantButtonMatch(false)));
  ASSERT_TRUE(driver_.Click({{"name", "申请管理权"}, {"role", "push button"}}));
  ASSERT_FALSE(AwaitSent("applyChair_req", [](const Json::Value&) { return true; }).isNull())
      << "the room got no applyChair_req";
  EXPECT_TRUE(RoomState("chair", "192,2")["ok"].asBool()) << "the room holds no chair";
  // The conference's information names orb the chair: the window says so.
  EXPECT_FALSE(driver_.Seen("chair", kMeetingRoadStep).isNull()) << "no word of the chair in the window";
  // The window: the chair's participant button and its 全场静音.
  ASSERT_FALSE(ParticipantButton(true).isNull()) << "the participant button after the chair was granted\n" << Texts();
  OpenTheParticipantPanel();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(TwoState("全场静音").isNull()) << "the chair's 全场静音:\n" << Texts();
  LeaveAndQuit(true);
}

}  // namespace orbdemoplatformroad
}  // namespace orbmeetingroad
}  // namespace orbbb
