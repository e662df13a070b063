#pragma once
// The leave tests' base: the whiteboard window's fixture with the meeting's
// data conference joined, the shared dialogs closed and the panels' and
// alerts' seams emptied around each test, and the checks of what the
// meeting model sent for a leave or a release.
//
//   class WbLeaveDialogTest : public wbleavetest::WbLeaveFixture {};
//   TEST_F(WbLeaveDialogTest, ...) {
//     JoinWithBoards({dmtest::Board("T7", 7)});
//     DrawOn("T7");
//     ...
//     EXPECT_TRUE(TakeLeave(1));
//   }

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <string>
#include <string_view>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndfilepanel.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace wbleavetest {

class WbLeaveFixture : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    WbWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    orbui::NDFilePanel::resetSeam();
    orbui::NDAlertViewController::resetSeam();
    Detail()->setIsDataMeetingJoined(true);
    view->isQuitDataMeeting = false;
    // The meeting window is up (its prompts are shown in it).
    MeetingWindow()->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    MeetingWindow()->showWindow();
    drain();
  }
  void TearDown() override {
    orbui::ManagerExitDataMeetingAlertViewController::shareInstance()->clearView();
    orbui::SaveDataMeetingAlertViewController::shareInstance()->clearView();
    orbui::NDAlertViewController::resetSeam();
    orbui::NDFilePanel::resetSeam();
    orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance()->hide();
    Detail()->setIsDataMeetingJoined(false);
    Detail()->setIsManager(false);
    Detail()->setIsSharing(false);
    if (view != nullptr) view->isQuitDataMeeting = false;
    WbWindowFixture::TearDown();
  }

  orb::MeetingModel& Meeting() { return *orbmeetingtest::MeetingModelTest::model; }
  std::shared_ptr<orb::MeetingDetailData> Detail() { return Meeting().meetingDetailData(); }
  orbui::MeetingWindowController* MeetingWindow() { return orbuitest::MeetingWindowFixture::window; }

  // This terminal the meeting's manager (in the ongoing meeting and in its
  // detail), joined with those boards.
  void JoinAsManager(const std::vector<dmtest::BoardSpec>& boards) {
    SetManager(true);
    Detail()->setIsManager(true);
    JoinWithBoards(boards);
  }

  // A line on the board (from the peer): the board has something to lose.
  void DrawOn(const std::string& tab, const std::string& entity = "L1") {
    FeedLine(dmtest::Header{tab}, entity, dmtest::Px(10, 10), dmtest::Px(200, 120));
    drain();
  }

  // The data conference's requests the model sent since the last check.
  int LeavesPosted() { return Count(ev::Ev_MT_BLL_DCS_QuitConf_Req); }
  int ReleasesPosted() { return Count(ev::Ev_MT_BLL_DCS_ReleaseConf_Req); }
  // Exactly one leave was sent, with that scope (1: the data meeting only,
  // 0: the meeting too); it is taken.
  bool TakeLeave(uint32_t scope) {
    drain();
    if (LeavesPosted() != 1) {
      ADD_FAILURE() << "leaves posted: " << LeavesPosted();
      return false;
    }
    return TakeFirst(ev::Ev_MT_BLL_DCS_QuitConf_Req,
                     {{"mt.TString", ""}, {"mt.TU32", "value: " + std::to_string(scope)}});
  }
  bool TakeRelease() {
    drain();
    if (ReleasesPosted() != 1) {
      ADD_FAILURE() << "releases posted: " << ReleasesPosted();
      return false;
    }
    return TakeFirst(ev::Ev_MT_BLL_DCS_ReleaseConf_Req, {});
  }
  // The data conference's start request.
  int CreatesPosted() {
    drain();
    return Count(ev::Ev_MT_BLL_DCS_CreateConf_Req);
  }
  bool TakeCreate() {
    if (CreatesPosted() != 1) {
      ADD_FAILURE() << "starts posted: " << CreatesPosted();
      return false;
    }
    return TakeFirst(ev::Ev_MT_BLL_DCS_CreateConf_Req, {});
  }
  // Neither a leave nor a release went out.
  bool NoLeaveNorRelease() {
    drain();
    return LeavesPosted() == 0 && ReleasesPosted() == 0;
  }

  static orbui::NDAlertViewController* Alert() {
    return orbui::OrbViewController::shareInstance<orbui::NDAlertViewController>();
  }
  static orbui::ManagerExitDataMeetingAlertViewController* ManagerDialog() {
    return orbui::ManagerExitDataMeetingAlertViewController::shareInstance();
  }
  static orbui::SaveDataMeetingAlertViewController* SaveDialog() {
    return orbui::SaveDataMeetingAlertViewController::shareInstance();
  }
  // Presses a dialog's button as the user does.
  bool Press(QWidget* button) {
    if (button == nullptr) {
      ADD_FAILURE() << "the dialog has no such button";
      return false;
    }
    const bool ok = orbuitest::clickWidget(button);
    drain();
    return ok;
  }
  // The board's saved mark in the model.
  bool IsSaved(const std::string& tab) {
    for (const orb::BoardPtr& b : model->boardsArray()) {
      if (b->tabId == tab) return b->isSaved;
    }
    return false;
  }

 private:
  int Count(std::string_view name) {
    int n = 0;
    for (const std::string& posted : PostedNames()) n += posted == name ? 1 : 0;
    return n;
  }
  // Takes what was posted up to the first message of that name, which must
  // carry the bodies.
  bool TakeFirst(std::string_view name, const std::vector<mtbustest::Body>& bodies) {
    for (const std::string& posted : PostedNames()) {
      if (posted == name) return ExpectPosted(name, bodies);
      (void)ExpectPosted(posted);
    }
    ADD_FAILURE() << "nothing of " << name << " posted";
    return false;
  }
};

}  // namespace wbleavetest
