/*
 * Checks the decisions around requests in a meeting, on both sides. For the side that answers,
 * ApprovalList keeps the time-out of its requests and approvalPanelFrame places the panel. For the
 * side that asks, step structures say which controls to change and which notices to show after a
 * speaker change or a time-out. Times are passed in as milliseconds, so the tests need no waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meetingpresenters/approvalpresenter.h"

namespace {

using meetingpresenters::ApplySpeakerControlSteps;
using meetingpresenters::ApplySpeakerTimeoutSteps;
using meetingpresenters::ApprovalKind;
using meetingpresenters::ApprovalList;
using meetingpresenters::ApprovalRect;

// ---- the time-out

TEST(ApprovalPresenterTimeout, EveryRequestStartsTheMinuteAgain) {
  // There is one deadline for the whole list, 60000 ms after the latest request: 1000 gives 61000,
  // and the request at 30000 moves it to 90000. The list is due at the deadline itself, and after
  // stopTimeout it is no longer due however late it gets.
  ApprovalList list(ApprovalKind::kSpeak);
  EXPECT_FALSE(list.timeoutRunning());
  list.requestArrived(1000);
  EXPECT_EQ(list.deadlineMs(), std::optional<int64_t>(61000));
  list.requestArrived(30000);  // a repeated request too
  EXPECT_FALSE(list.isDue(61000));
  EXPECT_FALSE(list.isDue(89999));
  EXPECT_TRUE(list.isDue(90000));
  list.stopTimeout();
  EXPECT_FALSE(list.isDue(200000));
}

TEST(ApprovalPresenterTimeout, CooperationRequestsWait) {
  ApprovalList list(ApprovalKind::kCooperation);
  EXPECT_FALSE(list.hasTimeout());
  // A request arriving in a list of this kind starts no time-out, so it stays until it is
  // answered.
  list.requestArrived(0);
  EXPECT_FALSE(list.timeoutRunning());
  EXPECT_TRUE(ApprovalList(ApprovalKind::kChair).hasTimeout());
}

// ---- the panel's frame

struct ApprovalFrameCase {
  const char* what;
  bool fullScreen;
  bool sharing;
  ApprovalRect want;
};

TEST(ApprovalPresenterFrame, OverTheWindowOrTheScreen) {
  const ApprovalRect window{488, 167, 944, 646};
  const ApprovalRect screen{0, 0, 1920, 1080};
  // The panel is 462 by 300. The window's centre is 960, 490, which gives x = 960 - 231 = 729 and
  // y = 490 - 150 - 30 = 310. On the screen y is 540 - 150 = 390, without the shift of 30.
  const ApprovalFrameCase cases[] = {
      {"in a window: centred, 30 above the middle", false, false, {729, 310, 462, 300}},
      {"full screen: the screen's centre", true, false, {729, 390, 462, 300}},
      {"sharing: the screen's centre", false, true, {729, 390, 462, 300}},
      {"both", true, true, {729, 390, 462, 300}},
  };
  for (const ApprovalFrameCase& c : cases) {
    EXPECT_EQ(meetingpresenters::approvalPanelFrame(window, screen, c.fullScreen, c.sharing), c.want) << c.what;
  }
  // A window off the screen's centre.
  EXPECT_EQ(meetingpresenters::approvalPanelFrame({0, 0, 944, 646}, screen, false, false),
            (ApprovalRect{241, 143, 462, 300}));
}

// ---- the requesting side

struct ApprovalControlCase {
  const char* what;
  int32_t mixType;
  bool isSpeaker, pending, isMute;
  bool show, ends, granted, unmute;
};

TEST(ApprovalPresenterControls, FollowTheMixTypeAndTheSpeakerState) {
  // While a mix runs, nothing is decided and a pending request stays open. Without one the control
  // shows, and a pending request ends either way: granted if the user is now the speaker, silently
  // if not. Unmuting comes only with a grant, and only when muted.
  const ApprovalControlCase cases[] = {
      {"a mix runs: hidden, the request untouched", 1, true, true, true, false, false, false, false},
      {"no mix, no request", 0, true, false, true, true, false, false, false},
      {"granted while muted", 0, true, true, true, true, true, true, true},
      {"granted unmuted", 0, true, true, false, true, true, true, false},
      {"still no speaker: the request ends silently", 0, false, true, true, true, true, false, false},
  };
  for (const ApprovalControlCase& c : cases) {
    const ApplySpeakerControlSteps s =
        meetingpresenters::applySpeakerControlSteps(c.mixType, c.isSpeaker, c.pending, c.isMute);
    EXPECT_EQ(s.showApplyControl, c.show) << c.what;
    EXPECT_EQ(s.ownRequestEnds, c.ends) << c.what;
    EXPECT_EQ(s.granted, c.granted) << c.what;
    EXPECT_EQ(s.unmute, c.unmute) << c.what;
  }
}

struct ApprovalTimeoutCase {
  const char* what;
  bool isAudience, isSpeaker;
  bool toolbar, sharingBar, notice;
};

TEST(ApprovalPresenterOwnTimeout, TheRefusalShowsAtMostOnce) {
  // Audience and member are separate reasons for the refusal, and a user who meets both conditions
  // still gets one notice. An audience user who is the speaker gets the notice too, but the
  // sharing bar's button is left alone.
  const ApprovalTimeoutCase cases[] = {
      {"audience, not the speaker: one notice", true, false, true, true, true},
      {"audience and speaker", true, true, true, false, true},
      {"a member, not the speaker", false, false, true, true, true},
      {"a member who has the floor: nothing", false, true, false, false, false},
  };
  for (const ApprovalTimeoutCase& c : cases) {
    const ApplySpeakerTimeoutSteps s = meetingpresenters::applySpeakerTimeoutSteps(c.isAudience, c.isSpeaker);
    EXPECT_EQ(s.toolbarButtonNormal, c.toolbar) << c.what;
    EXPECT_EQ(s.sharingBarButtonNormal, c.sharingBar) << c.what;
    EXPECT_EQ(s.refusalNotice, c.notice) << c.what;
  }
  EXPECT_TRUE(meetingpresenters::applyManagerTimeoutShowsFailure(false));
  EXPECT_FALSE(meetingpresenters::applyManagerTimeoutShowsFailure(true));
}

}  // namespace
