#pragma once
// The sharing tests' meeting: "Weekly" (7000) over register protocol 2,
// open with this terminal its speaker and the content stream's mode 1; at
// the end the meeting is over and the sharing border hidden before the
// window and view go.
//
//   class MeetingSharingTest : public orbuitest::MeetingSharingFixture {
//    protected:
//     void SetUp() override {
//       MeetingSharingFixture::SetUp();
//       if (HasFatalFailure()) return;
//       ...
//     }
//   };

#include <string>

#include "meeting_sharing_steps.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {

class MeetingSharingFixture : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPageOn(2);
    if (HasFatalFailure()) return;
    sharingsteps::SetSharingMeeting(*model);
    MeetingWindowFixture::OpenMeeting();
  }
  void TearDown() override {
    orb::OrbModel::setIsInMeeting(false);
    orbui::MeetingSharingWindowController::shareInstance()->hide();
    ReleaseWindow();
    MeetingWindowFixture::TearDown();
  }
};

}  // namespace orbuitest
