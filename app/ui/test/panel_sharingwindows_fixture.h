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
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.clear();
    for (int i = 0; i < 2; ++i) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(1);
      m->setTerminalId(static_cast<uint32_t>(2 + i));
      m->setName("member " + std::to_string(i));
      model->meetingMemberArray_.push_back(m);
    }
  }
  void TearDown() override {
    orb::OrbModel::setIsInFocusMode(false);
    MeetingSharingFixture::TearDown();
  }
  // The conference's report of this terminal's content stream.
  void PanelSharingReport(bool sending) {
    TMtAssVidStatusList_Api list;
    std::memset(&list, 0, sizeof list);
    list.byAssVidStatusNum = 1;
    list.atAssVidStatus[0].emChanState = sending ? 1 : 0;
    Feed(2040, list);
    drain();
  }
  void PanelStartSharing() {
    view->meetingTabBarViewController(view->meetingTabbarViewController, 0, 105);
    drain();
    ASSERT_FALSE(view->confirmShareScreenAlertView->isHidden());
    view->confirmShareScreenButton->click();
    drain();
    PanelSharingReport(true);
    ASSERT_TRUE(model->meetingDetailData()->isSharing());
  }
  static orbui::MeetingSharingWindowController* PanelBorder() {
    return orbui::MeetingSharingWindowController::shareInstance();
  }
};

}  // namespace orbuitest
