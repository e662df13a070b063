// The scheduled-meeting list once more, on the real MeetingAgendaModel over
// the fake adapters: an empty answer after a full one leaves no row and no
// action over the rows the page showed before; a join button kept closed by
// the 30-minute limit opens by itself at start - 1800 s (the manual clock;
// the platform's time stands still between two list queries). TZ is UTC,
// the platform's times are at +08:00.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/meetingagendacell.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/mtapi_structs.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "schedule_fixture.h"

namespace orbuitest {
namespace review_agl_test {

using orbagendatest::MeetingsEntry;
using orbui::MeetingAgendaTableCellView;
using orbui::MeetingAgendaViewController;
using orbui::NDAlertViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The platform's time of the tests: 2027-01-01 09:00 at +08:00.
constexpr uint32_t kReviewNow = 1798765200;
constexpr const char* kReviewMe = "niid-me";
constexpr const char* kReviewOther = "niid-other";

// A platform time text at +08:00, `seconds` after kReviewNow (within
// January 2027).
std::string ReviewAt(int64_t seconds) {
  const int64_t local = int64_t(kReviewNow) + 8 * 3600 + seconds;
  const int64_t day = local / 86400;
  const int64_t sod = local % 86400;
  const int64_t jan1 = 1798761600 / 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "2027-01-%02dT%02d:%02d:%02d+08:00", int(day - jan1 + 1), int(sod / 3600),
                int(sod / 60 % 60), int(sod % 60));
  return buf;
}

MeetingsEntry ReviewMeeting(const std::string& id, const std::string& start, const std::string& end, int32_t state = 1,
                            const std::string& organizer = kReviewOther) {
  MeetingsEntry e;
  e.name = "周会" + id;
  e.confId = "123456" + id;
  e.meetingId = "bk-" + id;
  e.start = start;
  e.end = end;
  e.state = state;
  e.video = true;
  e.account = organizer;
  return e;
}

class ReviewAglTest : public ScheduleGuiTest {
 protected:
  void SetUp() override {
    ScheduleGuiTest::SetUp();
    if (HasFatalFailure()) return;
    auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
    std::strncpy(aps->achE164, "1110001", sizeof aps->achE164 - 1);
    std::strncpy(aps->achNiid, kReviewMe, sizeof aps->achNiid - 1);
    orb::OrbModel::setLoginUserInfoFromAps(*aps);
    orb::OrbModel::setRegisterProtocol(2);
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
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    master->showMeetingAgendaView();
    PostLogout();
    model->setRestGetState(0);
    drain();
    ClearPosted();
    orbui::panelcalls::clearCalls();
  }
  void TearDown() override {
    if (QMenu* menu = page ? page->moreMenu() : nullptr) menu->close();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    PostLogout();
    drain();
    if (main) main->hide();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbui::MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    ScheduleGuiTest::TearDown();
  }

  // The list asked and answered (the deadline, then both phases with their
  // ends, one page each).
  void LoadList(const std::vector<MeetingsEntry>& inProgress, const std::vector<MeetingsEntry>& booked) {
    model->setRestGetState(0);
    LoginPlatform(kReviewNow);
    page->queryMeetingAgendaList();
    drain();
    FeedText(4054, orbagendatest::kRestOk, "2027-01-31");
    drain();
    for (const auto* phase : {&inProgress, &booked}) {
      FeedMeetingsPage(*orbagendatest::MeetingsPage(*phase, phase->empty() ? 0 : -1, uint32_t(phase->size())));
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
  int RowOf(const std::string& meetingId) {
    const auto list = model->meetingAgendaListArray();
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]->isMeetingTimeGroupHeader() && list[i]->meetingIDText() == meetingId) return int(i);
    }
    ADD_FAILURE() << "no row " << meetingId;
    return -1;
  }
  QPushButton* JoinButton(int row) { return page->cellAtRow(row)->joinMeetingButton; }

  orbui::MasterWindowController* main = nullptr;
  orbui::MasterViewController* master = nullptr;
  MeetingAgendaViewController* page = nullptr;
  std::shared_ptr<orb::MeetingAgendaModel> model;
};

// The rows the page showed before an empty answer are no rows any more: the
// page keeps its last list (an empty answer does not reload the table), yet
// the count is 0 and nothing acts on those indices.
TEST_F(ReviewAglTest, EmptyAnswerLeavesNoRowsOverTheLastList) {
  LoadList({ReviewMeeting("run", ReviewAt(-600), ReviewAt(3000), 2, kReviewMe)},
           {ReviewMeeting("a", ReviewAt(3600), ReviewAt(7200), 1, kReviewMe)});
  ASSERT_EQ(page->numberOfRowsInTableView(), 3);
  const int run = RowOf("bk-run");
  const int booked = RowOf("bk-a");
  Hover(booked);
  ASSERT_EQ(page->selectRow(), booked);

  LoadList({}, {});
  EXPECT_EQ(page->numberOfRowsInTableView(), 0);
  EXPECT_EQ(page->getMeetingAgendaListViewHeight(), 0);
  EXPECT_EQ(page->meetingAgendaViewHeightConstraint(), 336);
  EXPECT_TRUE(page->meetingAgendaView->isHidden());
  EXPECT_EQ(page->selectRow(), -1);

  auto* detail = OrbViewController::shareInstance<orbui::AgendaDetailViewController>();
  detail->setIsMeetingAgendaEditButton(false);
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  const int shownBefore = NDAlertViewController::shownCount();
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  struct Case {
    const char* name;
    void (MeetingAgendaViewController::*action)(int);
    int row;
  };
  const Case cases[] = {
      {"more", &MeetingAgendaViewController::moreButtonClickedByIndex, booked},
      {"join in progress", &MeetingAgendaViewController::joinMeetingButtonClickedByIndex, run},
      {"start early", &MeetingAgendaViewController::joinMeetingButtonClickedByIndex, booked},
      {"details", &MeetingAgendaViewController::checkAgendaInformation, booked},
      {"copy", &MeetingAgendaViewController::shareMeeting, booked},
      {"edit", &MeetingAgendaViewController::editMeeting, booked},
      {"cancel", &MeetingAgendaViewController::cancelMeeting, booked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (page->*c.action)(c.row);
    drain();
    EXPECT_EQ(page->moreMenu(), nullptr);
    EXPECT_EQ(NDAlertViewController::shownCount(), shownBefore);
    EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>()->isVisible());
    EXPECT_FALSE(detail->isMeetingAgendaEditButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    ExpectNothingPosted();
  }
  // Nor does the pointer over where a meeting row was.
  page->mouseMovedAt(QPoint(40, 24 + 40));
  EXPECT_EQ(page->selectRow(), -1);
}

// A booked meeting of another organizer 31 minutes ahead: its join button
// under the pointer opens one minute later on the manual clock, though the
// platform's time has not moved; it stays open when hovered again, and a
// press asks to start it early.
TEST_F(ReviewAglTest, ClosedJoinButtonOpensThirtyMinutesBeforeTheStart) {
  LoadList({}, {ReviewMeeting("31", ReviewAt(31 * 60), ReviewAt(90 * 60)),
                ReviewMeeting("32", ReviewAt(32 * 60), ReviewAt(90 * 60))});
  const int first = RowOf("bk-31");
  const int second = RowOf("bk-32");
  EXPECT_TRUE(page->isStartRecheckPending());
  Hover(first);
  ASSERT_EQ(page->selectRow(), first);
  ASSERT_FALSE(JoinButton(first)->isEnabled());

  advance(59'000);
  EXPECT_FALSE(JoinButton(first)->isEnabled());
  EXPECT_EQ(JoinButton(first)->toolTip(), QStringLiteral("最早可提前30分钟召开会议"));
  advance(1'000);
  EXPECT_EQ(orb::OrbModel::getServerTime(), kReviewNow);
  EXPECT_EQ(page->selectRow(), first);
  EXPECT_FALSE(JoinButton(first)->isHidden());
  EXPECT_TRUE(JoinButton(first)->isEnabled());
  EXPECT_EQ(JoinButton(first)->toolTip(), QString());
  EXPECT_EQ(JoinButton(first)->accessibleDescription(), QString());
  // The second still waits for its own minute.
  EXPECT_TRUE(page->isStartRecheckPending());
  Hover(second);
  EXPECT_FALSE(JoinButton(second)->isEnabled());
  advance(60'000);
  EXPECT_TRUE(JoinButton(second)->isEnabled());
  EXPECT_FALSE(page->isStartRecheckPending());

  // Back on the first: still open, and a press asks.
  Hover(first);
  EXPECT_TRUE(JoinButton(first)->isEnabled());
  NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
  ASSERT_TRUE(clickWidget(JoinButton(first)));
  drain();
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("是否提前召开预约会议"));
}

// Nothing waits where nothing opens by itself, nor after an empty answer.
TEST_F(ReviewAglTest, NoRecheckWithoutAClosedButtonThatOpens) {
  struct Case {
    const char* name;
    std::vector<MeetingsEntry> inProgress, booked;
    bool pending;
  };
  const Case cases[] = {
      {"another organizer's, 31 minutes ahead", {}, {ReviewMeeting("31", ReviewAt(31 * 60), ReviewAt(90 * 60))}, true},
      {"open already", {}, {ReviewMeeting("30", ReviewAt(30 * 60), ReviewAt(90 * 60))}, false},
      {"the organizer's own", {}, {ReviewMeeting("mine", ReviewAt(86400), "", 1, kReviewMe)}, false},
      {"unreadable start", {}, {ReviewMeeting("bad", "soon", "")}, false},
      {"in progress", {ReviewMeeting("run", ReviewAt(-600), ReviewAt(3000), 2)}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadList(c.inProgress, c.booked);
    ASSERT_GT(page->numberOfRowsInTableView(), 0);
    EXPECT_EQ(page->isStartRecheckPending(), c.pending);
  }
  LoadList({}, {ReviewMeeting("31", ReviewAt(31 * 60), ReviewAt(90 * 60))});
  ASSERT_TRUE(page->isStartRecheckPending());
  LoadList({}, {});
  EXPECT_FALSE(page->isStartRecheckPending());
}

}  // namespace review_agl_test
}  // namespace orbuitest
