/*
 * Turns short row descriptions into platform API pages and feeds them, as events, to the shared
 * meeting list. A test runs in a fixed order: SetUp leaves the main window on the home page,
 * OpenTab starts a refresh, AnswerList or ThreeKinds ends it, and the row helpers then read what
 * the table shows. The controllers, the login flags, the reachability monitor and the two static
 * hooks are shared by the whole process, so TearDown puts the interface and hooks back before the
 * next test.
 */
#pragma once
// The meetings tab's display tests: the shared MeetingListViewController
// over its real MeetingListModel, the list filled by the platform's pages
// as the meeting-management adapter posts them (ongoing meetings 4124 /
// 4125, idle rooms 4151 / 4152, booked meetings 4118), the main window up on
// the meetings tab, the manual clock for the 60 s and 600 s timers.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetinglisttablecellview.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetinguser_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "schedule_fixture.h"
#include "toast_fixture.h"

namespace mlisttest {

using orbuitest::ToastText;
using orbuitest::clickWidget;

// ---- the platform's pages
struct MlistOngoing {
  std::string name, e164;
  // Shows in the row's name: "发布会" with this set is listed as "[超大方]发布会", and RowNamed needs that
  // full text.
  bool audience = false;
  uint32_t maxJoin = 192;
};
struct MlistRoom {
  std::string name, e164;
  // Shown as a size in the row: code 3 reads "192方", code 7 reads "0方".
  int32_t code = 0;  // capacity code as the platform gives it
};
struct MlistBooked {
  std::string name, e164, start, end;  // "HH:mm:ss" of today
  // With 0 the row shows no end time: a 13:00:00 start gives "13:00-手动结束".
  uint32_t duration = 60;              // 0: ends by hand
};

// Pass four rows at most: the counts come from rows.size(), while the loop stops after four.
inline std::unique_ptr<TMTInstantConferenceList_Api> MlistOngoingPage(const std::vector<MlistOngoing>& rows) {
  auto page = orbagendatest::Zeroed<TMTInstantConferenceList_Api>();
  page->dwCount = uint32_t(rows.size());
  page->dwTotal = page->dwCount;
  for (size_t i = 0; i < rows.size() && i < 4; ++i) {
    TMTInstantConfElement_Api& e = page->atInstantConfList[i];
    orbagendatest::SetApiText(e.achName, rows[i].name);
    orbagendatest::SetApiText(e.achConfID, rows[i].e164);
    // Fixed times are enough here, since an ongoing row's detail text is its number alone.
    orbagendatest::SetApiText(e.achStartTime, "2026-03-05 09:00:00");
    orbagendatest::SetApiText(e.achEndTime, "2026-03-05 11:00:00");
    e.emConfType = 3;
    e.dwBitrate = 2048;
    e.dwMaxJoinMt = rows[i].maxJoin;
    e.bEnableAudience = rows[i].audience ? 1 : 0;
  }
  return page;
}

// Takes five rows at most, one more than the two conference pages.
inline std::unique_ptr<TMTVConfList_Api> MlistRoomPage(const std::vector<MlistRoom>& rows) {
  auto page = orbagendatest::Zeroed<TMTVConfList_Api>();
  page->dwConfinfoNum = uint32_t(rows.size());
  for (size_t i = 0; i < rows.size() && i < 5; ++i) {
    TMTVConfInfo_Api& r = page->atConfinfo[i];
    orbagendatest::SetApiText(r.achVirualroomname, rows[i].name);
    orbagendatest::SetApiText(r.achConfe164, rows[i].e164);
    // Derived from the number but kept different from it, e.g. "0519001" gives "vroom-0519001", so
    // a mix-up of the two fields would show.
    orbagendatest::SetApiText(r.achConfid, "vroom-" + rows[i].e164);
    r.emConftype = 3;
    r.emConfstatus = 0;
    r.emMaxjoinmt = rows[i].code;
    r.emResolution = 17;
  }
  return page;
}

inline TMTVConfResult_Api MlistRoomResult() {
  TMTVConfResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = 1;
  return r;
}

// Puts the current date before the time, because booked meetings are listed for today; a fixed
// date would stop matching.
inline std::string MlistToday(const std::string& hhmmss) {
  return orb::TimeUtil::timeStringWithStamp(orb::TimeUtil::systemNow(), 1) + " " + hhmmss;
}

inline std::unique_ptr<TMTBookConferenceList_Api> MlistBookedPage(const std::vector<MlistBooked>& rows) {
  auto page = orbagendatest::Zeroed<TMTBookConferenceList_Api>();
  page->dwCount = uint32_t(rows.size());
  for (size_t i = 0; i < rows.size() && i < 4; ++i) {
    TMTConferenceElement_Api& e = page->atBookConfList[i];
    orbagendatest::SetApiText(e.achName, rows[i].name);
    orbagendatest::SetApiText(e.achConfID, rows[i].e164);
    orbagendatest::SetApiText(e.achStarTime, MlistToday(rows[i].start));
    orbagendatest::SetApiText(e.achEndTime, MlistToday(rows[i].end));
    e.dwBitrate = 1024;
    e.dwDuration = rows[i].duration;
  }
  return page;
}

class MlistTest : public orbuitest::ScheduleGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ScheduleGuiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // before going on.
    if (HasFatalFailure()) return;
    RestoreLogin();
    main = orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
    list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
    info = orbui::OrbViewController::shareInstance<orbui::MeetingInformationViewController>();
    // Empty hooks take the place of the RTC configuration and camera calls for the length of the
    // test.
    orbui::MeetingListViewController::setRtcConfigSinkForTest([](const mtrtcmphost::RtcConfigData&) {});
    orbui::MeetingListViewController::setStopCameraForTest([] {});
    orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    // The search is cleared in case an earlier test left one, which would change the rows shown.
    list->clearSearchButtonClicked();
    drain();
    main->showCentredAndActivate();
    // Starts from another tab, so that the click in OpenTab is a real switch to the meetings tab.
    master->homepageButtonClicked();
    drain();
    // Comes last, so that requests posted during set-up don't count in a test's CountPosted.
    ClearPosted();
  }
  void TearDown() override {
    orbui::MeetingPasswordViewController::shareInstance()->removeFromSuperview();
    list->clearSearchButtonClicked();
    // A test may end in mid-refresh; its 60 s time-out must not run on into the next one.
    list->stopRefreshTimeoutTimer();
    orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    master->homepageButtonClicked();
    main->hide();
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    // Runs what the closing steps queued while the hooks and the network monitor are still in
    // place.
    drain();
    orb::NetworkStatesUtil::setReachabilityMonitor(nullptr);
    orbui::MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    orbui::MeetingListViewController::setStopCameraForTest(nullptr);
    orbuitest::ScheduleGuiTest::TearDown();
  }

  // The user known (calls over RTC), registered, logged in to the platform,
  // the network up.
  static void RestoreLogin() {
    orbuitest::LogInMeetingUser();
    orb::OrbModel::setRegisterMeetingServerSuccess(true);
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    SetNetwork(true);
  }
  static void SetNetwork(bool up) {
    // Captures the flag by value, since the monitor is called long after this function has
    // returned.
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [up] { return up ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
  }

  // The meetings tab opened: the refresh under way.
  void OpenTab() {
    // A failed ASSERT leaves only OpenTab; the calling test carries on.
    ASSERT_TRUE(clickWidget(master->meetingButton));
    drain();
    ASSERT_TRUE(list->isVisible());
  }

  // The platform answers the refresh: the ongoing meetings and today's
  // booked ones, then the idle rooms and the end of the list.
  void AnswerList(const std::vector<MlistOngoing>& ongoing, const std::vector<MlistRoom>& rooms,
                  const std::vector<MlistBooked>& booked = {}) {
    // Sent even with no ongoing rows, as a page with count 0. Booked and room pages are skipped
    // when empty, but 4125 and 4152 always follow, so AnswerList({}, {}) still ends the refresh.
    Feed(4124, orbagendatest::RestError(), *MlistOngoingPage(ongoing));
    if (!booked.empty()) Feed(4118, orbagendatest::RestError(), *MlistBookedPage(booked));
    drain();
    FeedEmpty(4125);
    drain();
    if (!rooms.empty()) Feed(4151, MlistRoomResult(), *MlistRoomPage(rooms));
    drain();
    FeedEmpty(4152);
    drain();
  }

  // The usual list: an ongoing meeting, a booked one, two idle rooms.
  void ThreeKinds() {
    // Gives four rows in this order: 0 周会A, 1 评审, 2 会议室甲, 3 会议室乙. Tests click them by these
    // indexes.
    AnswerList({{"周会A", "1239990001"}}, {{"会议室甲", "0519001", 3}, {"会议室乙", "0519002", 7}},
               {{"评审", "5001", "09:00:00", "10:30:00", 90}});
  }

  orbui::MeetingListTableCellView* Row(int row) { return list->meetingListTableView->rowView(row); }
  // A missing row gives an empty string, so a wrong index fails a comparison instead of crashing.
  QString RowName(int row) { return Row(row) ? Row(row)->nameLabel->text() : QString(); }
  QString RowDetail(int row) { return Row(row) ? Row(row)->detailLabel->text() : QString(); }
  // The row whose name is that (-1: none).
  int RowNamed(const QString& name) {
    // The first match wins, so names within one list should differ.
    for (int i = 0; i < list->meetingListTableView->numberOfRows(); ++i) {
      if (RowName(i) == name) return i;
    }
    return -1;
  }
  // Compares with the highlight colour; a plain row is (242, 244, 245). A missing row also counts
  // as not highlighted.
  bool Highlighted(int row) { return Row(row) && Row(row)->rowBackgroundColor() == QColor(215, 217, 218); }
  // isHidden reads the view's own flag, so a hidden parent doesn't make this false, as isVisible
  // would.
  bool InfoShown() { return info->meetingInfoView && !info->meetingInfoView->isHidden(); }
  std::string SelectedName() {
    // Nothing selected gives an empty name.
    auto d = list->selectedMeetingData();
    return d ? d->nameText() : std::string();
  }

  // Borrowed pointers to the shared instances, set in SetUp; the fixture never deletes them.
  orbui::MasterWindowController* main = nullptr;
  orbui::MasterViewController* master = nullptr;
  orbui::MeetingListViewController* list = nullptr;
  orbui::MeetingInformationViewController* info = nullptr;
};

}  // namespace mlisttest
