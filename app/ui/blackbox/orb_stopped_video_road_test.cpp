// A participant whose video stops, in the speaker layout, on the demo
// platform as run.sh starts it: terminal 3's media peer stops its pictures
// (the track stays), the big video keeps its last picture under the loading
// look and the room still counts terminal 3; its pictures again take the
// look away. Then terminal 3 stops once more and leaves the meeting: the
// room no longer counts it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orb_meeting_road_fixture.h"
#include "screen_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orb_stopped_video_road_test {

using namespace std::chrono_literals;

class OrbStoppedVideoRoad : public OrbMeetingRoad {
 protected:
  OrbStoppedVideoRoad() { demoArgs_ = {}; }

  // Terminal 3's media peer stops (off) or starts again (on) the pictures
  // of its video.
  void TerminalVideo(bool on) {
    Json::Value request;
    request["cmd"] = "video";
    request["stream"] = "remote-video-3";
    request["on"] = on;
    const Json::Value reply = RoomPeer("192,3", request);
    ASSERT_TRUE(reply.get("ok", false).asBool()) << reply;
  }

  // The blue quarter (bottom left) of the picture's last shot: bright while
  // the picture shows as it is, dimmed under the loading look.
  static int Blue(const Shot& shot) { return shot.Sample(shot.width / 4, shot.height * 3 / 4).b; }
  Shot ShotOfPicture(const Shot& picture, const std::function<bool(const Shot&)>& done) {
    return GrabUntil(session_.DisplayName(), picture.x, picture.y, picture.width, picture.height, done, 60s);
  }
};

TEST_F(OrbStoppedVideoRoad, AStoppedVideoShowsTheLoadingLookUntilItsPicturesComeBackAndALeaverIsNoLongerCounted) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  // The speaker layout: terminal 3 in the big video, its picture moving.
  const Json::Value tile =
      driver_.Wait({{"name", "terminal 3"}, {"role", "image"}, {"largest", "true"}}, kMeetingRoadStep);
  ASSERT_FALSE(tile.isNull()) << "terminal 3's big video:\n" << Texts();
  const auto quartered = [](const Shot& s) {
    const Shot p = Picture(s);
    return QuadrantsMismatch(p).empty() && BarColumn(p) >= 0;
  };
  const Shot picture = Picture(ShotOf(tile, quartered, 60s));
  ASSERT_EQ(QuadrantsMismatch(picture), "") << "terminal 3's quarters in the big video";
  const Driver::Match mark = {{"name", "加载中"}, {"role", "progress bar"}};
  EXPECT_TRUE(driver_.Gone(mark, kMeetingRoadStep)) << "a loading look over a moving picture";
  EXPECT_FALSE(driver_.Wait({{"name", "与会方(2)"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the toolbar counts terminal 3 and the user:\n" << Texts();

  // Its pictures stop: the last one stays, dimmed under the loading look.
  TerminalVideo(false);
  ASSERT_FALSE(HasFatalFailure());
  // The big video's (the small videos' marks are smaller).
  const Json::Value shown =
      driver_.Wait({{"name", "加载中"}, {"role", "progress bar"}, {"largest", "true"}}, kMeetingRoadStep);
  ASSERT_FALSE(shown.isNull()) << "no loading look over the stopped video:\n" << Texts();
  const Json::Value& m = shown["extents"];
  const Json::Value& t = tile["extents"];
  ASSERT_EQ(m.size(), 4u);
  EXPECT_TRUE(m[0].asInt() >= t[0].asInt() && m[1].asInt() >= t[1].asInt() &&
              m[0].asInt() + m[2].asInt() <= t[0].asInt() + t[2].asInt() &&
              m[1].asInt() + m[3].asInt() <= t[1].asInt() + t[3].asInt())
      << "the loading look " << m << " lies outside the big video " << t;
  const Shot dimmed = ShotOfPicture(picture, [](const Shot& s) { return Blue(s) < 170; });
  EXPECT_LT(Blue(dimmed), 170) << "the frozen picture is not dimmed (blue " << Blue(dimmed) << ")";
  EXPECT_GT(Blue(dimmed), 40) << "the last picture is gone under the look";
  // Still in the meeting: still counted.
  EXPECT_FALSE(driver_.Wait({{"name", "与会方(2)"}, {"role", "push button"}}, 5).isNull())
      << "a participant whose video stopped is still in the meeting:\n" << Texts();

  // Its pictures again: the look goes, the picture moves.
  TerminalVideo(true);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(driver_.Gone(mark, kMeetingRoadStep)) << "the loading look stays over the moving picture";
  const Shot again = ShotOfPicture(picture, [&](const Shot& s) { return Blue(s) > 200 && quartered(s); });
  EXPECT_GT(Blue(again), 200) << "the picture stays dimmed";

  // Stopped once more, then terminal 3 leaves: the room counts the user alone.
  TerminalVideo(false);
  ASSERT_FALSE(HasFatalFailure());
  Json::Value leave;
  leave["cmd"] = "leave";
  leave["label"] = "192,3";
  ASSERT_TRUE(Rtc(leave)["ok"].asBool()) << "the room did not let terminal 3 leave";
  EXPECT_FALSE(driver_.Wait({{"name", "与会方(1)"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the toolbar still counts the terminal that left:\n" << Texts();
  EXPECT_TRUE(driver_.Gone({{"name", "terminal 3"}, {"role", "image"}}, kMeetingRoadStep))
      << "the terminal that left still has a picture";
  // The participant panel (the button opens it for a participant) says so
  // too, and lists it no more.
  ASSERT_TRUE(driver_.Click(ParticipantButtonMatch(false)));
  ASSERT_FALSE(driver_.Wait({{"name", "申请管理权"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the participant panel did not open:\n" << Texts();
  EXPECT_FALSE(driver_
                   .Wait({{"name", "与会方(1)"},
                          {"role", "label"},
                          {"near_name", "申请管理权"},
                          {"near_role", "push button"}},
                         kMeetingRoadStep)
                   .isNull())
      << "the participant panel's title:\n" << Texts();
  EXPECT_TRUE(driver_.Gone({{"name", "terminal 3"}, {"role", "label"}}, kMeetingRoadStep))
      << "the panel still lists the terminal that left";
  LeaveAndQuit(false);
}

}  // namespace orb_stopped_video_road_test
}  // namespace orbmeetingroad
}  // namespace orbbb
