/*
 * Puts the shared controllers and the OrbModel flags into a known state before a test and sets
 * them back afterwards. SetUp logs in and marks the network and server as ready, installs the RTC
 * and camera hooks, then opens the meetings tab with the information view. It clears the posted
 * messages last, so a test sees just its own. TearDown closes the windows, resets the flags and
 * removes the hooks once the queue is drained. A derived fixture takes part through PrepareCalling
 * and ReleaseCalling.
 */
#pragma once
// The meeting information view beside the meetings tab, over the real
// MeetingListModel and the fake adapters: the user logged in and registered
// on the meeting server, the main window up on the meetings tab with the
// information view shown, what the tab hands to the media bridge recorded.

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetinguser_fixture.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "toast_fixture.h"

namespace orbuitest {
namespace minfo_fixture {

// Written by the config sink and read by the tests, in both cases with `lock` held.
struct RtcSeen {
  std::mutex lock;
  std::vector<mtrtcmphost::RtcConfigData> configs;
};

class MinfoFixture : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so without this check the
    // windows would be opened on a half-made fixture.
    if (HasFatalFailure()) return;
    LogInMeetingUser();
    orb::OrbModel::setRegisterMeetingServerSuccess(true);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::ConfigFileController::createSystemSettingConfigFile();
    // The sink captures its own shared_ptr rather than `this`, so the record outlives the fixture
    // should the sink still be called later.
    auto seen = rtc;
    orbui::MeetingListViewController::setRtcConfigSinkForTest([seen](const mtrtcmphost::RtcConfigData& c) {
      std::lock_guard<std::mutex> g(seen->lock);
      seen->configs.push_back(c);
    });
    orbui::MeetingListViewController::setStopCameraForTest([] {});
    main = orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
    list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
    info = orbui::OrbViewController::shareInstance<orbui::MeetingInformationViewController>();
    calling = orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
    PrepareCalling();
    // The controllers are shared between tests, so the windows an earlier test may have left open
    // are closed before the main window comes up.
    calling->closeMeetingCallingView();
    orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    orbui::MeetingPasswordViewController::shareInstance()->removeFromSuperview();
    main->showCentredAndActivate();
    master->meetingButtonClicked();
    drain();
    info->meetingInfoView->show();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    orbui::MeetingPasswordViewController::shareInstance()->removeFromSuperview();
    calling->closeMeetingCallingView();
    ReleaseCalling();
    orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    info->hideExtenView();
    info->meetingInfoView->hide();
    main->hide();
    master->homepageButtonClicked();
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    // With the number empty and the flags off, the next test does not start out in this one's
    // meeting.
    orb::OrbModel::getOngoingMeetingDetailData()->setE164(std::string());
    orb::OrbModel::getOngoingMeetingDetailData()->setIsSharing(false);
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    // Work still queued runs here while the RTC and camera hooks are in place; they are taken away
    // only after it.
    drain();
    orbui::MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    orbui::MeetingListViewController::setStopCameraForTest(nullptr);
    GuiTest::TearDown();
  }
  // The calling window's ports, given before it first closes and taken
  // back once it closed for the last time (none by default).
  virtual void PrepareCalling() {}
  virtual void ReleaseCalling() {}

  size_t RtcConfigCount() {
    std::lock_guard<std::mutex> g(rtc->lock);
    return rtc->configs.size();
  }

  std::shared_ptr<RtcSeen> rtc = std::make_shared<RtcSeen>();
  // Borrowed from shareInstance and not deleted here; null until SetUp has run.
  orbui::MasterWindowController* main = nullptr;
  orbui::MasterViewController* master = nullptr;
  orbui::MeetingListViewController* list = nullptr;
  orbui::MeetingInformationViewController* info = nullptr;
  orbui::MeetingCallingViewController* calling = nullptr;
};

}  // namespace minfo_fixture
}  // namespace orbuitest
