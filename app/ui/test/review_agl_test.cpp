// The scheduled-meeting list once more, on the real MeetingAgendaModel over
// the fake adapters: an empty answer after a full one leaves no row and no
// action over the rows the page showed before; a join button kept closed by
// the 30-minute limit opens by itself at start - 1800 s (the manual clock;
// the platform's time stands still between two list queries). TZ is UTC,
// the platform's times are at +08:00.
#include <gtest/gtest.h>

#include <functional>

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
#include "maglist_fixture.h"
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
using orbui::MeetingAgendaViewController;
using orbui::NDAlertViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

using maglist_fixture::At;
using maglist_fixture::kMe;
using maglist_fixture::kNow;
using maglist_fixture::Meeting;

class ReviewAglTest : public maglist_fixture::MagListFixture {
 protected:
  // The list asked and answered (the deadline, then both phases with their
  // ends), from a model that forgot its last query.
  void LoadList(const std::vector<MeetingsEntry>& inProgress, const std::vector<MeetingsEntry>& booked) {
    model->setRestGetState(0);
    MagListFixture::LoadList(inProgress, booked);
  }
  QPushButton* JoinButton(int row) { return page->cellAtRow(row)->joinMeetingButton; }
};

// The rows the page showed before an empty answer are no rows any more: the
// page keeps its last list (an empty answer does not reload the table), yet
// the count is 0 and nothing acts on those indices.
TEST_F(ReviewAglTest, EmptyAnswerLeavesNoRowsOverTheLastList) {
  LoadList({Meeting("run", At(-600), At(3000), 2, kMe)},
           {Meeting("a", At(3600), At(7200), 1, kMe)});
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
    std::function<void(MeetingAgendaViewController&, int)> action;
    int row;
  };
  const Case cases[] = {
      {"more", [](MeetingAgendaViewController& v, int row) { v.moreButtonClickedByIndex(row); }, booked},
      {"join in progress", [](MeetingAgendaViewController& v, int row) { v.joinMeetingButtonClickedByIndex(row); }, run},
      {"start early", [](MeetingAgendaViewController& v, int row) { v.joinMeetingButtonClickedByIndex(row); }, booked},
      {"details", [](MeetingAgendaViewController& v, int row) { v.checkAgendaInformation(row); }, booked},
      {"copy", [](MeetingAgendaViewController& v, int row) { v.shareMeeting(row); }, booked},
      {"edit", [](MeetingAgendaViewController& v, int row) { v.editMeeting(row); }, booked},
      {"cancel", [](MeetingAgendaViewController& v, int row) { v.cancelMeeting(row); }, booked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.action(*page, c.row);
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
  LoadList({}, {Meeting("31", At(31 * 60), At(90 * 60)),
                Meeting("32", At(32 * 60), At(90 * 60))});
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
  EXPECT_EQ(orb::OrbModel::getServerTime(), kNow);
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
      {"another organizer's, 31 minutes ahead", {}, {Meeting("31", At(31 * 60), At(90 * 60))}, true},
      {"open already", {}, {Meeting("30", At(30 * 60), At(90 * 60))}, false},
      {"the organizer's own", {}, {Meeting("mine", At(86400), "", 1, kMe)}, false},
      {"unreadable start", {}, {Meeting("bad", "soon", "")}, false},
      {"in progress", {Meeting("run", At(-600), At(3000), 2)}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadList(c.inProgress, c.booked);
    ASSERT_GT(page->numberOfRowsInTableView(), 0);
    EXPECT_EQ(page->isStartRecheckPending(), c.pending);
  }
  LoadList({}, {Meeting("31", At(31 * 60), At(90 * 60))});
  ASSERT_TRUE(page->isStartRecheckPending());
  LoadList({}, {});
  EXPECT_FALSE(page->isStartRecheckPending());
}

}  // namespace review_agl_test
}  // namespace orbuitest
