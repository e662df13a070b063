// Two meetings in one session of orb, on the demo platform as run.sh starts
// it: orb keeps its meeting window between meetings, and the second meeting
// shows the own camera's picture as the first did (the window's new show is
// not taken for a covered window, which would hand the picture to the
// speaker window and leave the own tile black while the camera is on).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orb_meeting_road_fixture.h"
#include "screen_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orb_second_meeting_road_test {

class OrbSecondMeetingRoad : public OrbMeetingRoad {
 protected:
  OrbSecondMeetingRoad() { demoArgs_ = {}; }

  // The own camera's tile shows a picture (not all black) within the bound.
  void ExpectTheOwnPicture(const char* which) {
    SCOPED_TRACE(which);
    const Json::Value preview =
        driver_.Wait({{"name", "本地画面"}, {"role", "image"}}, kMeetingRoadStep);
    ASSERT_FALSE(preview.isNull()) << "no own camera tile; showing: " << Texts();
    const Shot shot =
        ShotOf(preview, [](const Shot& s) { return !Picture(s).empty(); }, std::chrono::milliseconds(30000));
    EXPECT_FALSE(Picture(shot).empty()) << "the own tile stays black";
  }
};

TEST_F(OrbSecondMeetingRoad, TheSecondMeetingShowsTheOwnCameraAsTheFirstDid) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  ExpectTheOwnPicture("the first meeting");

  // Left, and joined again from the meetings page the meeting left behind.
  ASSERT_TRUE(driver_.Click(
      {{"name", "离开会议"}, {"role", "push button"}, {"near_contains", "与会方("}, {"near_role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "确定要离开会议吗？"}, {"role", "label"}}).isNull());
  ASSERT_TRUE(driver_.Click(
      {{"name", "确定"}, {"role", "push button"}, {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}}));
  JoinByNumber("the meeting window again");
  ASSERT_FALSE(HasFatalFailure());
  // The camera button still says on.
  EXPECT_FALSE(driver_.Wait({{"name", "摄像头"}, {"role", "label"}}).isNull());
  ExpectTheOwnPicture("the second meeting");
  LeaveAndQuit(false);
}

}  // namespace orb_second_meeting_road_test
}  // namespace orbmeetingroad
}  // namespace orbbb
