#pragma once
// The scheduled-meeting list's page on the real MeetingAgendaModel over the
// fake adapters: the user logged in, the main window up on the list, the
// list asked and answered by number (deadline 4054, list pages 4170 and
// their ends 4171), the pointer over a row. TZ is UTC, the platform's times
// are at +08:00.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetingagendacell.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinguser_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "schedule_fixture.h"

namespace orbuitest {
namespace maglist_fixture {

using orbagendatest::MeetingsEntry;
using orbui::MeetingAgendaTableCellView;
using orbui::MeetingAgendaViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The platform's time of the tests: 2027-01-01 09:00 at +08:00.
constexpr uint32_t kNow = 1798765200;
constexpr const char* kMe = "niid-me";
constexpr const char* kOther = "niid-other";

// A platform time text at +08:00, `seconds` after kNow.
inline std::string At(int64_t seconds) {
  const int64_t local = int64_t(kNow) + 8 * 3600 + seconds;  // +08:00 wall time
  const int64_t day = local / 86400;
  const int64_t sod = local % 86400;
  // Days from 2027-01-01 (all the tests stay within January 2027).
  const int64_t jan1 = 1798761600 / 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "2027-01-%02dT%02d:%02d:%02d+08:00", int(day - jan1 + 1), int(sod / 3600),
                int(sod / 60 % 60), int(sod % 60));
  return buf;
}

inline MeetingsEntry Meeting(const std::string& id, const std::string& start, const std::string& end, int32_t state = 1,
                             const std::string& organizer = kOther, bool video = true) {
  MeetingsEntry e;
  e.name = "周会" + id;
  e.confId = "123456" + id;
  e.meetingId = "bk-" + id;
  e.start = start;
  e.end = end;
  e.state = state;
  e.video = video;
  e.account = organizer;
  return e;
}

class MagListFixture : public ScheduleGuiTest {
 protected:
  void SetUp() override {
    ScheduleGuiTest::SetUp();
    if (HasFatalFailure()) return;
    LogInMeetingUser(kMe);
    orb::OrbModel::setPlatformVersion("8.1");
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orbui::MeetingListViewController::setRtcConfigSinkForTest([](const mtrtcmphost::RtcConfigData&) {});
    main = OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = OrbViewController::shareInstance<orbui::MasterViewController>();
    page = OrbViewController::shareInstance<MeetingAgendaViewController>();
    model = page->meetingAgendaModel();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    master->showMeetingAgendaView();
    // The list model from a clean slate (its deadline forgotten too).
    PostLogout();
    model->setRestGetState(0);
    drain();
    ClearPosted();
  }
  void TearDown() override {
    if (QMenu* menu = page ? page->moreMenu() : nullptr) menu->close();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::getOngoingMeetingDetailData()->setE164(std::string());
    orb::OrbModel::getOngoingMeetingDetailData()->setIsSharing(false);
    PostLogout();
    drain();
    if (main) main->hide();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbui::MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    ScheduleGuiTest::TearDown();
  }

  // The list asked and answered: the deadline, then the meetings in
  // progress and the booked ones (pages of four), each phase with its end.
  void LoadList(const std::vector<MeetingsEntry>& inProgress, const std::vector<MeetingsEntry>& booked,
                uint32_t serverTime = kNow) {
    LoginPlatform(serverTime);
    page->queryMeetingAgendaList();
    drain();
    FeedText(4054, orbagendatest::kRestOk, "2027-01-31");
    drain();
    for (const auto* phase : {&inProgress, &booked}) {
      for (size_t i = 0; i < phase->size(); i += 4) {
        std::vector<MeetingsEntry> part(phase->begin() + std::ptrdiff_t(i),
                                        phase->begin() + std::ptrdiff_t(std::min(phase->size(), i + 4)));
        FeedMeetingsPage(*orbagendatest::MeetingsPage(part, -1, uint32_t(phase->size())));
      }
      if (phase->empty()) FeedMeetingsPage(*orbagendatest::MeetingsPage({}, 0, 0));
      FeedEmpty(4171);
      drain();
    }
    ClearPosted();
  }

  // The pointer moves over the row (the move reaches the widget under it).
  void Hover(int row) {
    MeetingAgendaTableCellView* cell = page->cellAtRow(row);
    ASSERT_NE(cell, nullptr);
    page->meetingAgendaScrollView->ensureWidgetVisible(cell, 0, 0);
    drain();
    const QPoint inCell(40, cell->height() / 2);
    QWidget* target = cell->childAt(inCell);
    if (target == nullptr) target = cell;
    const QPoint local = target->mapFrom(cell, inCell);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    drain();
  }
  // The row of the meeting with that id.
  int RowOf(const std::string& meetingId) {
    const auto list = model->meetingAgendaListArray();
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]->isMeetingTimeGroupHeader() && list[i]->meetingIDText() == meetingId) return int(i);
    }
    ADD_FAILURE() << "no row " << meetingId;
    return -1;
  }

  orbui::MasterWindowController* main = nullptr;
  orbui::MasterViewController* master = nullptr;
  MeetingAgendaViewController* page = nullptr;
  std::shared_ptr<orb::MeetingAgendaModel> model;
};

}  // namespace maglist_fixture
}  // namespace orbuitest
