#pragma once
// The sharing windows' tests: the sharing tests' meeting (this terminal its
// speaker, two more members) and a share started as the user starts it: the
// share button, the prompt's "共享" and the conference's report that the
// content stream goes out (2040).
//
//   class PanelSharingWindowsTest : public orbuitest::PanelSharingWindowsFixture { ... };

#include <QPushButton>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "meeting_sharing_fixture.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {

class PanelSharingWindowsFixture : public MeetingSharingFixture {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    if (HasFatalFailure()) return;
    sharingsteps::SetSharingMembers(*model, 2);
  }
  void TearDown() override {
    orb::OrbModel::setIsInFocusMode(false);
    MeetingSharingFixture::TearDown();
  }
  // The conference's report of this terminal's content stream.
  void PanelSharingReport(bool sending) {
    Feed(2040, sharingsteps::SendingStatus(sending));
    drain();
  }
  void PanelStartSharing() {
    ASSERT_NO_FATAL_FAILURE(sharingsteps::StartShare(*view, *model, [this] { drain(); },
                                                     [this](bool sending) { PanelSharingReport(sending); }));
  }
  static orbui::MeetingSharingWindowController* PanelBorder() {
    return orbui::MeetingSharingWindowController::shareInstance();
  }
};

}  // namespace orbuitest
