// The scheduled-meeting list on the real MeetingAgendaModel over the fake
// adapters (deadline 4054, list pages 4170 and their ends 4171, the share
// link 4159): the rows by day with their heights and the container's
// geometry, the empty state, the time labels and clashes, the in-progress
// mark; the buttons under the pointer with the early-start limit against
// the platform's time; the more menu by organizer, status and version; the
// copy, cancel, start-early and join roads and their busy answers; the
// golden picture of a list with a red clash. TZ is UTC, the platform's
// times are at +08:00.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "named_picture_checks.h"
#include "base/ndaccessibleapplication.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "golden.h"
#include "keyboard_controls.h"
#include "maglist_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetingagendacell.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/mtapi_structs.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "schedule_fixture.h"
#include "toast_fixture.h"
#include "meetingpanels/meetingsharingviewcontroller.h"

namespace orbuitest {
namespace maglist_view_test {

using orbagendatest::MeetingsEntry;
using orbui::MeetingAgendaTableCellView;
using orbui::MeetingAgendaViewController;
using orbui::NDAlertViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

using maglist_fixture::At;
using maglist_fixture::kMe;
using maglist_fixture::kNow;
using maglist_fixture::kOther;
using maglist_fixture::Meeting;

// Tests of the list page, built on a page that SetUp has already opened and emptied. A typical
// test feeds meetings with LoadList, finds a row with RowOf, moves the pointer with Hover or calls
// an action by row index, then checks the widgets, the posted requests, the toast and the alert.
// The page, the forms and the OrbModel flags are shared instances or statics that outlive one
// test, so a test that changes something TearDown does not reset has to put it back itself.
class MagListViewTest : public maglist_fixture::MagListFixture {
 protected:
  // The pointer enters a button (its hover image).
  static void EnterButton(QPushButton* button) {
    // Sent straight to the button, so the result does not depend on where the real pointer is. The
    // point (2, 2) lies just inside the corner; the global position is mapped from it so that the
    // coordinates agree.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(button->mapToGlobal(QPoint(2, 2))));
    QCoreApplication::sendEvent(button, &enter);
  }
  // Counterpart of EnterButton. A plain QEvent is enough because Leave carries no position.
  static void LeaveButton(QPushButton* button) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
  }
  // The texts of the open more menu, top to bottom. Without an open menu the result is empty, so a
  // comparison with expected titles fails instead of dereferencing null.
  std::vector<QString> MenuTitles() {
    std::vector<QString> out;
    if (QMenu* menu = page->moreMenu()) {
      for (QAction* a : menu->actions()) out.push_back(a->text());
    }
    return out;
  }
  // The list asked again and answered with these booked meetings (the
  // login as it stands).
  void Reload(const std::vector<MeetingsEntry>& booked) {
    // Same conversation as LoadList but without LoginPlatform, so the user and the server time
    // stay as they are. The order matters: the deadline answer first, then the in-progress phase
    // (empty here) closed by its 4171, then the booked phase closed by its own. Swapping the
    // phases would put the bookings among the running meetings.
    page->queryMeetingAgendaList();
    drain();
    FeedText(4054, orbagendatest::kRestOk, "2027-01-31");
    drain();
    FeedMeetingsPage(*orbagendatest::MeetingsPage({}, 0, 0));
    FeedEmpty(4171);
    drain();
    // All the bookings go in a single page, unlike LoadList, which cuts them into pages of four.
    // The last argument is the total of the phase, here equal to the page's size.
    FeedMeetingsPage(*orbagendatest::MeetingsPage(booked, -1, uint32_t(booked.size())));
    FeedEmpty(4171);
    drain();
    // Drops the requests made by the reload, and whatever was posted before it, so that a later
    // CountPosted or ExpectNothingPosted sees just what the test does next.
    ClearPosted();
  }
  // The toast's text while it is up, otherwise an empty string. The window is shared and may still
  // show an earlier message, so a test that expects the same text several times has to dismiss it
  // in between.
  QString Toast() {
    auto* toast = OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return toast->isShowMessage() ? toast->messageText() : QString();
  }
};

// ---- the rows and the container

TEST_F(MagListViewTest, EmptyAnswerShowsTheEmptyState) {
  // Starts from a filled list, so that the checks below prove a change from rows to the empty
  // state and not just the page's initial look. One booking gives two rows: the day's header and
  // the meeting.
  LoadList({}, {Meeting("1", At(3600), At(7200))});
  ASSERT_EQ(page->numberOfRowsInTableView(), 2);
  EXPECT_FALSE(page->meetingAgendaView->isHidden());
  EXPECT_TRUE(page->meetingAgendaNullLabel->isHidden());

  // The next answer is empty: the empty picture and text, height 336.
  model->setRestGetState(0);
  // LoadList also logs in again, and the model's state was put back to 0 just before, as SetUp
  // does ahead of the first load.
  LoadList({}, {});
  EXPECT_EQ(page->numberOfRowsInTableView(), 0);
  // The rows' height is 0 while the container keeps 336, so the container's height is not simply
  // the sum of the rows when there are none.
  EXPECT_EQ(page->getMeetingAgendaListViewHeight(), 0);
  EXPECT_FALSE(page->meetingAgendaNullImageView->isHidden());
  EXPECT_FALSE(page->meetingAgendaNullLabel->isHidden());
  EXPECT_TRUE(page->meetingAgendaNotNullImageView->isHidden());
  EXPECT_TRUE(page->meetingAgendaView->isHidden());
  EXPECT_EQ(page->meetingAgendaViewHeightConstraint(), 336);
  // Hover does nothing on an empty list.
  page->mouseMovedAt(QPoint(10, 10));
  EXPECT_EQ(page->selectRow(), -1);
}

TEST_F(MagListViewTest, DaysWithHeadersGiveTheHeightsAndTheContainer) {
  // One meeting today, three tomorrow.
  LoadList({}, {Meeting("1", At(3600), At(7200)), Meeting("2", At(86400), At(86400 + 1800)),
                Meeting("3", At(86400 + 3600), At(86400 + 5400)), Meeting("4", At(86400 + 7200), "")});
  // Four meetings on two days make six rows: 0 is today's header, 1 its meeting, 2 tomorrow's
  // header and 3 to 5 its meetings. At(86400) is 09:00 on 01-02, so the second group starts there.
  ASSERT_EQ(page->numberOfRowsInTableView(), 6);
  std::vector<double> heights;
  for (int r = 0; r < 6; ++r) heights.push_back(page->tableViewHeightOfRow(r));
  // A meeting row is 32 high. The first header is 24 and a later one 40, the extra 16 being the
  // gap above its label, checked below as the label's top. The sum 24 + 32 + 40 + 3 * 32 is 192,
  // which is also the container's height as long as the list is short.
  EXPECT_EQ(heights, (std::vector<double>{24, 32, 40, 32, 32, 32}));
  EXPECT_EQ(page->getMeetingAgendaListViewHeight(), 192);
  EXPECT_EQ(page->meetingAgendaViewHeightConstraint(), 192);
  EXPECT_EQ(page->meetingAgendaViewTopConstraint(), 230);
  EXPECT_EQ(page->meetingAgendaView->geometry().top(), 230);
  EXPECT_EQ(page->meetingAgendaView->height(), 192);
  EXPECT_TRUE(page->meetingAgendaNullLabel->isHidden());
  EXPECT_FALSE(page->meetingAgendaNotNullImageView->isHidden());
  // The table's own selection is refused even for a meeting row. The current row is the page's
  // selectRow(), which follows the pointer or the arrow keys.
  EXPECT_FALSE(page->tableViewShouldSelectRow(1));

  // The headers: today and tomorrow with month and day; the label's top.
  MeetingAgendaTableCellView* first = page->cellAtRow(0);
  MeetingAgendaTableCellView* second = page->cellAtRow(2);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->isHeaderPartShown());
  // The login's time is kNow, so 01-01 counts as today and 01-02 as tomorrow, whatever day the
  // machine's calendar shows.
  EXPECT_EQ(first->agendaHeaderLabel->text(), QStringLiteral("今天  01-01"));
  EXPECT_EQ(first->agendaHeaderLabelTopConstraint, 0);
  EXPECT_EQ(second->agendaHeaderLabel->text(), QStringLiteral("明天  01-02"));
  EXPECT_EQ(second->agendaHeaderLabelTopConstraint, 16);
  EXPECT_EQ(second->agendaHeaderLabel->y(), 16);
  EXPECT_TRUE(second->agendaBackgroundView->isHidden());
}

TEST_F(MagListViewTest, LongListScrollsInA397HighContainer) {
  std::vector<MeetingsEntry> booked;
  // Twelve meetings a minute apart and 30 seconds long, so none overlaps the next and they share
  // one day and one header. Row 0 is that header and the meetings take rows 1 to 12.
  for (int i = 0; i < 12; ++i) booked.push_back(Meeting(std::to_string(i), At(3600 + i * 60), At(3600 + i * 60 + 30)));
  LoadList({}, booked);
  // The rows need 24 + 12 * 32 = 408, more than the 397 the container is given, so the rest has to
  // be scrolled. The container also starts higher, at 187 instead of the 230 of a short list.
  EXPECT_EQ(page->getMeetingAgendaListViewHeight(), 24 + 12 * 32);
  EXPECT_EQ(page->meetingAgendaViewHeightConstraint(), 397);
  EXPECT_EQ(page->meetingAgendaViewTopConstraint(), 187);
  EXPECT_GT(page->meetingAgendaScrollView->verticalScrollBar()->maximum(), 0);
  // The last row is reached by scrolling and its buttons show under the
  // pointer there.
  Hover(12);
  EXPECT_EQ(page->selectRow(), 12);
  EXPECT_FALSE(page->cellAtRow(12)->moreButton->isHidden());
  // Above the list (the rows scrolled up under it are out of sight): no row.
  ASSERT_GT(page->meetingAgendaScrollView->verticalScrollBar()->value(), 0);
  // Five pixels above the container and sent to the page itself, not to a cell. A row lookup that
  // took the scroll offset into account but not the container's edge would still find a row here.
  const QPoint above(page->meetingAgendaView->x() + 40, page->meetingAgendaView->y() - 5);
  QMouseEvent move(QEvent::MouseMove, QPointF(above), QPointF(page->mapToGlobal(above)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(page, &move);
  drain();
  EXPECT_EQ(page->selectRow(), -1);
  EXPECT_TRUE(page->cellAtRow(12)->moreButton->isHidden());
}

TEST_F(MagListViewTest, TimeLabelsClashesAndTheInProgressMark) {
  // Offsets are seconds from 09:00: -600 is 08:50 and 3000 is 09:50, so the running meeting is
  // over before a starts at 10:00. a (10:00-11:00) and b (10:30-11:30) share the half hour from
  // 10:30, which turns both red. d has the same clock times as a but a day later, so it stays
  // grey.
  LoadList({Meeting("run", At(-600), At(3000), 2, kMe)},
           {Meeting("a", At(3600), At(7200)), Meeting("b", At(5400), At(9000)), Meeting("c", At(9000), ""),
            Meeting("d", At(86400 + 3600), At(86400 + 7200))});
  // Expected look of a row. The time label is 84 wide for two clock times and 100 when the end is
  // replaced by the open-end text; the name starts at 70 when the in-progress mark stands before
  // it and at 15 otherwise.
  struct Case {
    const char* id;
    QString time;
    int width;
    QColor color;
    bool status;
    int leading;
  };
  const QColor red(207, 10, 10), grey(102, 102, 102);
  const Case cases[] = {
      {"bk-run", QStringLiteral("08:50-09:50"), 84, grey, true, 70},
      {"bk-a", QStringLiteral("10:00-11:00"), 84, red, false, 15},
      {"bk-b", QStringLiteral("10:30-11:30"), 84, red, false, 15},
      // Starts at 11:30 right after b ends at 11:30: no clash.
      {"bk-c", QStringLiteral("11:30-手动结束"), 100, grey, false, 15},
      {"bk-d", QStringLiteral("10:00-11:00"), 84, grey, false, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MeetingAgendaTableCellView* cell = page->cellAtRow(RowOf(c.id));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isHeaderPartShown());
    EXPECT_EQ(cell->meetingAgendaTimeLabel->text(), c.time);
    EXPECT_EQ(cell->meetingAgendaTimeLabelWidthConstraint, c.width);
    // The constraint is the value the cell asked for and the width is what the layout made of it;
    // both are checked because the first can be right while the label has not been laid out.
    EXPECT_EQ(cell->meetingAgendaTimeLabel->width(), c.width);
    EXPECT_EQ(cell->meetingAgendaTimeLabel->palette().color(QPalette::WindowText), c.color);
    EXPECT_EQ(!cell->meetingAgendaStatusLabel->isHidden(), c.status);
    EXPECT_EQ(cell->meetingAgendaNameLabelLeadingConstraint, c.leading);
    // The name is text that people type. As plain text, markup in it is shown as typed instead of
    // being rendered by the label.
    EXPECT_EQ(cell->meetingAgendaNameLabel->textFormat(), Qt::PlainText);
    // Nothing has been hovered yet, so the buttons must be hidden on each of these rows.
    EXPECT_TRUE(cell->joinMeetingButton->isHidden());
    EXPECT_TRUE(cell->moreButton->isHidden());
  }
  MeetingAgendaTableCellView* running = page->cellAtRow(RowOf("bk-run"));
  EXPECT_EQ(running->meetingAgendaStatusLabel->text(), QStringLiteral("[进行中]"));
  EXPECT_EQ(running->meetingAgendaStatusLabel->palette().color(QPalette::WindowText), QColor(30, 148, 218));
  EXPECT_EQ(running->meetingAgendaNameLabel->text(), QStringLiteral("周会run"));
}

// ---- the pointer and the early-start limit

TEST_F(MagListViewTest, HoverShowsTheButtonsWithTheEarlyStartLimit) {
  // Covers both sides of the limit: 31 minutes ahead is closed to someone who is not the organizer
  // and 30 minutes is open, so the boundary itself counts as open. The start "soon" cannot be read
  // as a time.
  LoadList({Meeting("run", At(-600), At(3000), 2)},
           {Meeting("31", At(31 * 60), At(90 * 60)), Meeting("30", At(30 * 60), At(90 * 60)),
            Meeting("mine", At(86400 * 3), At(86400 * 3 + 3600), 1, kMe),
            Meeting("rooms", At(40 * 60), At(90 * 60), 1, kOther, false), Meeting("bad", "soon", "", 1, kOther),
            Meeting("mybad", "soon", "", 1, kMe)});
  // The organizer's own booking is open even three days ahead or with an unreadable start, while
  // the unreadable start of another organizer stays closed. A meeting without video shows no join
  // button at all, yet the button still counts as enabled and carries no tip.
  struct Case {
    const char* id;
    bool showJoin;
    bool enabled;
  };
  const Case cases[] = {
      {"bk-run", true, true},    {"bk-31", true, false},  {"bk-30", true, true},    {"bk-mine", true, true},
      {"bk-rooms", false, true}, {"bk-bad", true, false}, {"bk-mybad", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int row = RowOf(c.id);
    Hover(row);
    ASSERT_EQ(page->selectRow(), row);
    MeetingAgendaTableCellView* cell = page->cellAtRow(row);
    EXPECT_EQ(!cell->joinMeetingButton->isHidden(), c.showJoin);
    EXPECT_FALSE(cell->moreButton->isHidden());
    EXPECT_EQ(cell->joinMeetingButton->isEnabled(), c.enabled);
    // The tip appears exactly when the button is disabled and is repeated as the accessible
    // description, so the reason can also be read without a pointer.
    const QString tip = c.enabled ? QString() : QStringLiteral("最早可提前30分钟召开会议");
    EXPECT_EQ(cell->joinMeetingButton->toolTip(), tip);
    EXPECT_EQ(cell->joinMeetingButton->accessibleDescription(), tip);
    EXPECT_EQ(cell->joinMeetingButton->accessibleName(), QStringLiteral("加入会议"));
    EXPECT_EQ(cell->moreButton->accessibleName(), QStringLiteral("更多"));
    EXPECT_NE(cell->backgroundColor(), QColor(Qt::white));
  }
  // Leaving a row restores it; a header row selects nothing.
  const int last = page->selectRow();
  Hover(0);
  EXPECT_EQ(page->selectRow(), -1);
  MeetingAgendaTableCellView* restored = page->cellAtRow(last);
  EXPECT_TRUE(restored->joinMeetingButton->isHidden());
  EXPECT_TRUE(restored->moreButton->isHidden());
  // The button is hidden and enabled again, so a disabled state from one hover does not stay on a
  // row that has been left.
  EXPECT_TRUE(restored->joinMeetingButton->isEnabled());
  EXPECT_EQ(restored->backgroundColor(), QColor(Qt::white));
  Hover(RowOf("bk-31"));
  // The other way to lose the row: the pointer leaves the list as a whole instead of moving on to
  // a header.
  page->mouseExitedList();
  EXPECT_EQ(page->selectRow(), -1);
  EXPECT_TRUE(page->cellAtRow(RowOf("bk-31"))->joinMeetingButton->isHidden());
}

// The list by the keyboard: Tab takes it as a whole onto its first meeting
// row, Down and Up move the row (its buttons show as under the pointer, the
// day's header passed by), Tab goes on to the row's 加入会议 and 更多,
// Return on the row opens its details.
TEST_F(MagListViewTest, TheKeyboardMovesARowWhoseButtonsFollowAndReturnOpensTheDetails) {
  namespace kc = keyboardcontrols;
  // The last booking is three days later, so a header row lies between it and "a". Down from "a"
  // must step over that header.
  LoadList({Meeting("run", At(-600), At(3000), 2)},
           {Meeting("a", At(3600), At(7200), 1, kMe), Meeting("later", At(86400 * 3), At(86400 * 3 + 3600), 1, kMe)});
  ASSERT_TRUE(kc::ActivateForKeys(main));
  QWidget* list = page->meetingAgendaTableView;
  kc::KeyTo(main, Qt::Key_F20);
  ASSERT_TRUE(kc::TabOnto(main, list, 60)) << "Tab never reaches the list";
  drain();
  QWidget* ring = orbui::keyboardaccess::focusRing();
  EXPECT_TRUE(ring != nullptr && ring->isVisible()) << "no mark around the list";
  ASSERT_EQ(page->selectRow(), RowOf("bk-run"));
  EXPECT_FALSE(page->cellAtRow(RowOf("bk-run"))->moreButton->isHidden());
  // From the running meeting: Down to a, Down to later, Down again with nothing below, which must
  // stay on later, then Up to a. Ending on a matters, because the Tab steps below expect that
  // row's buttons.
  const struct {
    int key;
    const char* row;
  } moves[] = {{Qt::Key_Down, "bk-a"}, {Qt::Key_Down, "bk-later"}, {Qt::Key_Down, "bk-later"},
               {Qt::Key_Up, "bk-a"}};
  int before = page->selectRow();
  for (const auto& move : moves) {
    SCOPED_TRACE(move.row);
    kc::KeyTo(main, move.key);
    ASSERT_EQ(page->selectRow(), RowOf(move.row));
    MeetingAgendaTableCellView* cell = page->cellAtRow(RowOf(move.row));
    EXPECT_FALSE(cell->joinMeetingButton->isHidden());
    EXPECT_FALSE(cell->moreButton->isHidden());
    EXPECT_NE(cell->backgroundColor(), QColor(Qt::white));
    // The second Down at the end of the list leaves the row as it was. The checks on the row left
    // behind are skipped then, since it is still the current row and rightly shows its buttons.
    if (before != page->selectRow()) {
      EXPECT_TRUE(page->cellAtRow(before)->moreButton->isHidden()) << "the row left keeps its buttons";
      EXPECT_EQ(page->cellAtRow(before)->backgroundColor(), QColor(Qt::white));
    }
    before = page->selectRow();
  }
  // The arrows moved the row, not the focus. The list itself keeps the focus, and the next Tab
  // goes from it into the current row's buttons.
  EXPECT_EQ(QApplication::focusWidget(), list);
  MeetingAgendaTableCellView* a = page->cellAtRow(RowOf("bk-a"));
  kc::KeyTo(main, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(a->joinMeetingButton, QStringLiteral("加入会议"));
  kc::KeyTo(main, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(a->moreButton, QStringLiteral("更多"));
  // Two steps back, from 更多 to 加入会议 and from there to the list, so that Return is pressed on the
  // row and not on one of its buttons.
  kc::KeyTo(main, Qt::Key_Tab, Qt::ShiftModifier);
  kc::KeyTo(main, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), list) << "Shift+Tab does not come back to the list";
  // Clears what was posted so far, so that the count after Return belongs to that key alone.
  ClearPosted();
  kc::KeyTo(main, Qt::Key_Return);
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req), 1u) << "Return on the row opens no details";
  auto* detail = OrbViewController::shareInstance<orbui::AgendaDetailViewController>();
  // The details page is a shared instance; it is emptied here so that the booking loaded by Return
  // does not stay in it for the next test.
  detail->clearViewController();
  drain();
}

// A booking card is one stop of Tab, read as the list of bookings on that
// booking, then its two buttons: no blank stop before it or between.
TEST_F(MagListViewTest, TabGoesFromTheBookButtonToTheCardAndItsButtonsWithNoBlankStop) {
  namespace kc = keyboardcontrols;
  orbui::installAccessibleApplication();
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe)});
  ASSERT_TRUE(kc::ActivateForKeys(main));
  kc::KeyTo(main, Qt::Key_F20);
  ASSERT_TRUE(kc::TabOnto(main, master->agendaMeetingButton, 60)) << "Tab never reaches 预约会议";
  // Class and object name of the widget that has the focus, for the failure messages. A null focus
  // gives "nothing" instead of a crash while the message is being built.
  const auto focused = [] {
    QWidget* w = QApplication::focusWidget();
    return w == nullptr ? std::string("nothing")
                        : std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
  };
  QWidget* list = page->meetingAgendaTableView;
  // A single Tab must lead from 预约会议 to the list. A focusable container between them would take
  // this step and fail the next check.
  kc::KeyTo(main, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list) << "a stop between 预约会议 and the card: " << focused();
  // (An interface made for the list before orb's factory was installed in
  // this run goes: orb installs it at its start.)
  if (QAccessibleInterface* earlier = QAccessible::queryAccessibleInterface(list)) {
    // Qt keeps one accessible interface per object and asks the factories only when there is none
    // yet. Deleting the cached one makes the next query build it again through the installed
    // factory; otherwise the role and name of an older interface would be checked.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(earlier));
  }
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->role(), QAccessible::List);
  EXPECT_TRUE(read->text(QAccessible::Name).contains(QStringLiteral("周会a"))) << read->text(QAccessible::Name).toStdString();
  MeetingAgendaTableCellView* card = page->cellAtRow(RowOf("bk-a"));
  kc::KeyTo(main, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), card->joinMeetingButton) << focused();
  kc::KeyTo(main, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), card->moreButton) << focused();
  kc::KeyTo(main, Qt::Key_Tab);
  // The fourth Tab must leave the page altogether. Focus on anything inside it would mean an
  // additional stop after the card's two buttons.
  EXPECT_FALSE(page->isAncestorOf(QApplication::focusWidget())) << "one stop more in the bookings: " << focused();
}

// The start form proposes "<name>的会议" unless a listed booking has that
// name already: then the first "<name>的会议(n)" none of them has.
TEST_F(MagListViewTest, TheStartFormProposesANameNoListedBookingUses) {
  auto* form = OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
  // With an empty list no name is taken, so the form shows its proposal without a number. It is
  // read from the field instead of being written out here, because it begins with the user's name.
  LoadList({}, {});
  ASSERT_TRUE(clickWidget(master->createMeetingButton));
  drain();
  ASSERT_TRUE(form->isViewInSuperview());
  const QString base = form->meetingNameTextField->text();
  ASSERT_TRUE(base.endsWith(QStringLiteral("的会议"))) << base.toStdString();
  ASSERT_TRUE(clickWidget(form->closeViewButton));
  drain();
  ASSERT_FALSE(form->isViewInSuperview());

  // The plain name and the one with "(2)" are both taken, so the proposal must be "(3)". That no
  // booking is called "(1)" and it is still not proposed shows that the numbering starts at 2.
  MeetingsEntry taken = Meeting("a", At(3600), At(7200), 1, kMe);
  taken.name = base.toStdString();
  MeetingsEntry taken2 = Meeting("b", At(86400), At(86400 + 3600), 1, kMe);
  taken2.name = base.toStdString() + "(2)";
  Reload({taken, taken2});
  // Makes sure both names have reached the list before the form is opened, as the proposal is
  // worked out from them.
  ASSERT_EQ(page->listedMeetingNames().size(), 2u);
  ASSERT_TRUE(clickWidget(master->createMeetingButton));
  drain();
  ASSERT_TRUE(form->isViewInSuperview());
  EXPECT_EQ(form->meetingNameTextField->text(), base + QStringLiteral("(3)"));
  EXPECT_TRUE(form->createMeetingButton->isEnabled());
  // The form is shared too, so it is closed again and not left over the main window.
  form->closeCreateViewButtonClicked();
  drain();
}

TEST_F(MagListViewTest, NowIsThePlatformsTimeNotTheMachineClock) {
  // The platform's time lies a year before the machine's clock: a meeting
  // 40 minutes after the platform's now stays closed to another organizer.
  const uint32_t platform = kNow - 365 * 86400;
  // At() cannot be used here, as it writes a date in January 2027 whatever the offset. These texts
  // are made from the stamp itself. The int64_t offset also widens the unsigned platform time
  // before the two are added.
  const auto text = [&](int64_t s) { return orb::TimeUtil::timeStringWithStamp(double(platform + s), 6); };
  // 40 and 20 minutes lie ten minutes to either side of the 30-minute limit. If the machine's
  // clock were used, both meetings would be judged by their distance from that clock and not from
  // the platform's time.
  LoadList({}, {Meeting("40", text(40 * 60), text(90 * 60)), Meeting("20", text(20 * 60), text(90 * 60))}, platform);
  Hover(RowOf("bk-40"));
  EXPECT_FALSE(page->cellAtRow(RowOf("bk-40"))->joinMeetingButton->isEnabled());
  Hover(RowOf("bk-20"));
  EXPECT_TRUE(page->cellAtRow(RowOf("bk-20"))->joinMeetingButton->isEnabled());
  // A press of the closed one starts nothing.
  page->joinMeetingButtonClickedByIndex(RowOf("bk-40"));
  drain();
  EXPECT_EQ(NDAlertViewController::shownCount(), 0);

  // Without the platform's time the machine's clock counts.
  orb::OrbModel::setServerTime(0);
  // Read once, so that the four times below have the same base. The fraction is cut off when the
  // texts are made, and the ten-minute margins outweigh the time the test itself needs.
  const double machine = orb::TimeUtil::systemNow();
  // The second half starts over as SetUp does: the model's state back to 0 and a logout, so that
  // the new list does not build on the first one.
  model->setRestGetState(0);
  PostLogout();
  drain();
  const auto fromMachine = [&](int64_t s) { return orb::TimeUtil::timeStringWithStamp(std::floor(machine) + s, 6); };
  LoadList({},
           {Meeting("m40", fromMachine(40 * 60), fromMachine(90 * 60)),
            Meeting("m20", fromMachine(20 * 60), fromMachine(90 * 60))},
           platform);
  // Needed a second time: LoadList has logged in with a platform time again. Left in place, that
  // time would decide the limit and the machine's clock would not be tested.
  orb::OrbModel::setServerTime(0);
  Hover(RowOf("bk-m40"));
  EXPECT_FALSE(page->cellAtRow(RowOf("bk-m40"))->joinMeetingButton->isEnabled());
  Hover(RowOf("bk-m20"));
  EXPECT_TRUE(page->cellAtRow(RowOf("bk-m20"))->joinMeetingButton->isEnabled());
}

TEST_F(MagListViewTest, ButtonsTakeTheirHoverImages) {
  LoadList({}, {Meeting("30", At(30 * 60), At(90 * 60)), Meeting("31", At(31 * 60), At(90 * 60))});
  Hover(RowOf("bk-30"));
  MeetingAgendaTableCellView* cell = page->cellAtRow(RowOf("bk-30"));
  // The button keeps the name of its current picture in the property "imageName". The property
  // alone proves only the name, so the picture actually shown is compared as well after each
  // change.
  EXPECT_EQ(cell->joinMeetingButton->property("imageName").toString(), QStringLiteral("会议日程-电话-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(cell->joinMeetingButton));
  EnterButton(cell->joinMeetingButton);
  EXPECT_EQ(cell->joinMeetingButton->property("imageName").toString(), QStringLiteral("会议日程-电话-hover"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(cell->joinMeetingButton));
  LeaveButton(cell->joinMeetingButton);
  EXPECT_EQ(cell->joinMeetingButton->property("imageName").toString(), QStringLiteral("会议日程-电话-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(cell->joinMeetingButton));
  EnterButton(cell->moreButton);
  EXPECT_EQ(cell->moreButton->property("imageName").toString(), QStringLiteral("会议日程-更多-hover"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(cell->moreButton));
  LeaveButton(cell->moreButton);
  EXPECT_EQ(cell->moreButton->property("imageName").toString(), QStringLiteral("会议日程-更多-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(cell->moreButton));
  // A disabled join button keeps its normal image.
  Hover(RowOf("bk-31"));
  MeetingAgendaTableCellView* closed = page->cellAtRow(RowOf("bk-31"));
  ASSERT_FALSE(closed->joinMeetingButton->isEnabled());
  // The event is sent although the button is disabled, and the picture must still not change to
  // the hover one.
  EnterButton(closed->joinMeetingButton);
  EXPECT_EQ(closed->joinMeetingButton->property("imageName").toString(), QStringLiteral("会议日程-电话-normal"));
}

// ---- the more menu

TEST_F(MagListViewTest, MoreMenuByOrganizerStatusAndVersion) {
  // One booking for each rule: the user's own, another organizer's, the user's own without video,
  // and the user's own but already running.
  LoadList({Meeting("run", At(-600), At(3000), 2, kMe)},
           {Meeting("mine", At(3600), At(7200), 1, kMe), Meeting("other", At(3600), At(7200)),
            Meeting("rooms", At(3600), At(7200), 1, kMe, false)});
  struct Case {
    const char* id;
    const char* version;
    std::vector<QString> titles;
  };
  const Case cases[] = {
      {"bk-mine", "8.1", {"查看详情", "复制会议信息", "编辑会议", "取消会议"}},
      {"bk-mine", "8.0.0.4.0", {"查看详情", "复制会议信息", "编辑会议", "取消会议"}},
      {"bk-mine", "7.5.0.0", {"查看详情", "复制会议信息", "取消会议"}},
      {"bk-other", "8.1", {"查看详情", "复制会议信息"}},
      {"bk-run", "8.1", {"查看详情", "复制会议信息"}},
      {"bk-rooms", "8.1", {"查看详情"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.version);
    // Set before the menu is opened, as the entries are chosen from the version at that moment.
    // The rows themselves stay the same between the cases.
    orb::OrbModel::setPlatformVersion(c.version);
    const int row = RowOf(c.id);
    Hover(row);
    // Clears the posted requests of the previous case, so that the count of link requests below is
    // for this menu alone.
    ClearPosted();
    ASSERT_TRUE(clickWidget(page->cellAtRow(row)->moreButton));
    drain();
    ASSERT_NE(page->moreMenu(), nullptr);
    EXPECT_TRUE(page->moreMenu()->isVisible());
    EXPECT_EQ(MenuTitles(), c.titles);
    // A video meeting's link is asked for.
    const bool video = std::string(c.id) != "bk-rooms";
    EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_GetShareConfLink_Req), video ? 1u : 0u);
    // The menu has to be closed and the events run before the next case, otherwise the next row
    // would be hovered and clicked under an open popup.
    page->moreMenu()->close();
    drain();
  }
  // The entries' action names.
  orb::OrbModel::setPlatformVersion("8.1");
  // Opened through the handler this time, without hovering the row first; the row index is all it
  // needs.
  page->moreButtonClickedByIndex(RowOf("bk-mine"));
  drain();
  QStringList names;
  for (QAction* a : page->moreMenu()->actions()) names << a->objectName();
  EXPECT_EQ(names, (QStringList{"checkAgendaInformation", "shareMeeting", "editMeeting", "cancelMeeting"}));
  // A header row or an index out of range opens nothing.
  page->moreMenu()->close();
  drain();
  // Row 0 is the day's header, and 99 lies far beyond the few rows here. Neither may leave a menu
  // behind, so moreMenu() stays null.
  page->moreButtonClickedByIndex(0);
  page->moreButtonClickedByIndex(99);
  drain();
  EXPECT_EQ(page->moreMenu(), nullptr);
}

TEST_F(MagListViewTest, CopyCarriesTheLinkAsItStandsAndNoPassword) {
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe), Meeting("b", At(86400), "", 1, kMe)});
  // A known text first, so that the comparison cannot pass on something an earlier test left in
  // the clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  page->moreButtonClickedByIndex(RowOf("bk-a"));
  // Answers the link request that opening the menu has sent. It has to arrive before the entry is
  // triggered, because the copied text takes the link the record holds at that moment.
  FeedText(4159, orbagendatest::kRestOk, "https://meet.example/j/123456a");
  drain();
  ASSERT_TRUE(triggerAction("shareMeeting"));
  // The whole text is compared, so an added line such as a password would fail it. The times are
  // in the machine's zone: At(3600) is 10:00 at +08:00 and is copied as 02:00 in UTC, whereas the
  // row's label shows 10:00.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("会议名称 周会a\n会议时间 01-01 02:00-01-01 03:00\n会议号码 123456a\n"
                           "会议链接 https://meet.example/j/123456a\n"));
  EXPECT_EQ(Toast(), QStringLiteral("会议信息已复制成功"));
  EXPECT_EQ(page->moreMenu(), nullptr);

  // The link has not arrived: the fourth line holds what the record holds.
  page->moreButtonClickedByIndex(RowOf("bk-b"));
  drain();
  ASSERT_TRUE(triggerAction("shareMeeting"));
  // The link line stays, with nothing after the space. At(86400) is 09:00 at +08:00 on 01-02,
  // hence 01:00, and the empty end becomes the open-end text without a second date.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("会议名称 周会b\n会议时间 01-02 01:00-手动结束\n会议号码 123456b\n会议链接 \n"));
}

TEST_F(MagListViewTest, CancelAsksThenDeletesTheBooking) {
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe)});
  // "再想想": nothing is sent.
  NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
  page->cancelMeeting(RowOf("bk-a"));
  drain();
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("确定要取消预约会议吗？"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestDeleteBookConference_Req), 0u);

  // Through the menu: "取消会议" deletes the booking by its meeting id.
  page->moreButtonClickedByIndex(RowOf("bk-a"));
  drain();
  // Opening the menu has posted the request for the link; it is cleared so that the delete request
  // is looked for among what follows the entry.
  ClearPosted();
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  ASSERT_TRUE(triggerAction("cancelMeeting"));
  ASSERT_TRUE(alert->isShown());
  EXPECT_EQ(alert->parentWidget(), master);
  EXPECT_EQ(alert->confirmButton()->text(), QStringLiteral("取消会议"));
  EXPECT_EQ(alert->cancelButton()->text(), QStringLiteral("再想想"));
  // Nothing is deleted until this press. The request then carries the meeting id "bk-a", not the
  // meeting number or the row.
  alert->confirmButtonClicked();
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestDeleteBookConference_Req, {{"mt.TString", "value: \"bk-a\""}}));
}

// The list reloads under the open menu and the booking moves to another row
// (or leaves the list): the entries act on the booking the menu was opened
// for, never on what now stands in its row.
TEST_F(MagListViewTest, TheMenuKeepsItsBookingOverAReload) {
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe), Meeting("b", At(5400), At(9000), 1, kMe)});
  // Header, a, b: so "b" starts in row 2. The row is kept to show below that another booking has
  // moved into it.
  const int rowOfB = RowOf("bk-b");
  page->moreButtonClickedByIndex(rowOfB);
  drain();
  ASSERT_NE(page->moreMenu(), nullptr);
  // A new booking comes first: "b" moves down, "c" takes its row.
  Reload({Meeting("a", At(3600), At(7200), 1, kMe), Meeting("c", At(4000), At(5000), 1, kMe),
                Meeting("b", At(5400), At(9000), 1, kMe)});
  ASSERT_NE(RowOf("bk-b"), rowOfB);
  ASSERT_EQ(RowOf("bk-c"), rowOfB);
  ASSERT_NE(page->moreMenu(), nullptr);  // still open over the new rows
  ASSERT_TRUE(triggerAction("shareMeeting"));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("会议名称 周会b\n")))
      << QGuiApplication::clipboard()->text().toStdString();

  page->moreButtonClickedByIndex(RowOf("bk-b"));
  drain();
  // The other direction: the menu was opened with b in row 3, and without "a" it moves up to row
  // 2. The old index is now past the end, so b can be found only by its id.
  Reload({Meeting("c", At(4000), At(5000), 1, kMe), Meeting("b", At(5400), At(9000), 1, kMe)});
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  ASSERT_TRUE(triggerAction("cancelMeeting"));
  // The prompt is the details page's; the cancel is the menu's booking's.
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("确定要取消预约会议吗？"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestDeleteBookConference_Req, {{"mt.TString", "value: \"bk-b\""}}));

  // The booking left the list under the menu: the entry does nothing.
  page->moreButtonClickedByIndex(RowOf("bk-b"));
  drain();
  Reload({Meeting("c", At(4000), At(5000), 1, kMe)});
  // The number of alerts so far, since the earlier cancel has shown one. It must not grow.
  const int shown = NDAlertViewController::shownCount();
  ASSERT_NE(page->moreMenu(), nullptr);
  ASSERT_TRUE(triggerAction("cancelMeeting"));
  EXPECT_EQ(NDAlertViewController::shownCount(), shown);
  // Holds because Reload cleared the posted requests at its end, including the link request of the
  // menu and the delete request of the step before.
  ExpectNothingPosted();
}

TEST_F(MagListViewTest, ACancelledBookingLeavesTheListOnTheDetailsPagesAnswer) {
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe), Meeting("b", At(5400), At(9000), 1, kMe)});
  // The header and the two bookings. After the cancel one row less is expected.
  ASSERT_EQ(page->numberOfRowsInTableView(), 3);
  page->moreButtonClickedByIndex(RowOf("bk-b"));
  drain();
  ClearPosted();
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  ASSERT_TRUE(triggerAction("cancelMeeting"));
  // The request alone does not change the list; the row goes when the platform has answered and
  // the list has been asked for again.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestDeleteBookConference_Req, {{"mt.TString", "value: \"bk-b\""}}));
  // The platform's answer reaches the details page, which asks for the list
  // again; the new list has the booking no more (nor its clash).
  Feed(4168, orbagendatest::RestError(orbagendatest::kRestOk));
  drain();
  // Exactly one request for the list, and no deadline answer had to be fed before it, unlike in
  // Reload: this time the query goes straight to the list.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetMeetingsList_Req), 1u);
  ClearPosted();
  FeedMeetingsPage(*orbagendatest::MeetingsPage({}, 0, 0));
  FeedEmpty(4171);
  drain();
  FeedMeetingsPage(*orbagendatest::MeetingsPage({Meeting("a", At(3600), At(7200), 1, kMe)}, -1, 1));
  FeedEmpty(4171);
  drain();
  ASSERT_EQ(page->numberOfRowsInTableView(), 2);
  // Row 1 is the first meeting under the header. Its time was red while b (10:30-11:30) overlapped
  // it, so grey shows that the clashes are worked out again for the new list.
  EXPECT_EQ(page->cellAtRow(1)->meetingAgendaNameLabel->text(), QStringLiteral("周会a"));
  EXPECT_EQ(page->cellAtRow(1)->meetingAgendaTimeLabel->palette().color(QPalette::WindowText), QColor(102, 102, 102));
}

TEST_F(MagListViewTest, DetailsAndEditLoadTheBookingOnTheDetailsPage) {
  LoadList({}, {Meeting("a", At(3600), At(7200), 1, kMe)});
  auto* detail = OrbViewController::shareInstance<orbui::AgendaDetailViewController>();
  // The flag lives in the shared details page, so it is set to a known value before the first case
  // reads it.
  detail->setIsMeetingAgendaEditButton(false);
  // The action is a pointer to a page method that takes the row, so both entries run through the
  // same checks. They load the booking in the same way and differ in the edit flag.
  struct Case {
    const char* name;
    void (MeetingAgendaViewController::*action)(int);
    bool edit;
  };
  const Case cases[] = {
      {"details", &MeetingAgendaViewController::checkAgendaInformation, false},
      {"edit", &MeetingAgendaViewController::editMeeting, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPosted();
    (page->*c.action)(RowOf("bk-a"));
    drain();
    EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req), 1u);
    EXPECT_EQ(detail->isMeetingAgendaEditButton(), c.edit);
  }
  // Put back after the edit case, which leaves the flag on, and the loaded booking is cleared with
  // it.
  detail->setIsMeetingAgendaEditButton(false);
  detail->clearViewController();
  drain();
}

TEST_F(MagListViewTest, WithoutNetworkTheActionsOnlySayIt) {
  LoadList({Meeting("run", At(-600), At(3000), 2, kMe)}, {Meeting("a", At(3600), At(7200), 1, kMe)});
  // Replaced after the list has been loaded, so the rows exist and the actions themselves meet the
  // missing network. TearDown removes the monitor again.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  const int shownBefore = NDAlertViewController::shownCount();
  struct Case {
    const char* name;
    void (MeetingAgendaViewController::*action)(int);
    const char* id;
  };
  // The join handler appears twice because it takes two roads: a running meeting is called, a
  // booked one is started early. Both must stop at the missing network.
  const Case cases[] = {
      {"join", &MeetingAgendaViewController::joinMeetingButtonClickedByIndex, "bk-run"},
      {"start", &MeetingAgendaViewController::joinMeetingButtonClickedByIndex, "bk-a"},
      {"details", &MeetingAgendaViewController::checkAgendaInformation, "bk-a"},
      {"copy", &MeetingAgendaViewController::shareMeeting, "bk-a"},
      {"edit", &MeetingAgendaViewController::editMeeting, "bk-a"},
      {"cancel", &MeetingAgendaViewController::cancelMeeting, "bk-a"},
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is the same in each case, so the previous toast is removed first. Otherwise an
    // action that says nothing would pass on the text of the one before.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    (page->*c.action)(RowOf(c.id));
    drain();
    EXPECT_EQ(Toast(), QStringLiteral("网络异常，请检查网络设置。"));
    EXPECT_FALSE(CallingShown());
  }
  // Neither the early-start question nor the cancel prompt may come up: the network is checked
  // before the user is asked.
  EXPECT_EQ(NDAlertViewController::shownCount(), shownBefore);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  ExpectNothingPosted();
  // The menu still opens.
  page->moreButtonClickedByIndex(RowOf("bk-a"));
  drain();
  EXPECT_NE(page->moreMenu(), nullptr);
}

// ---- starting and joining

TEST_F(MagListViewTest, StartEarlyAsksThenStartsThroughTheDetailsModel) {
  LoadList({}, {Meeting("30", At(30 * 60), At(90 * 60))});
  const int row = RowOf("bk-30");
  Hover(row);
  MeetingAgendaTableCellView* cell = page->cellAtRow(row);
  // A start exactly 30 minutes ahead is just within the limit for a meeting of another organizer,
  // so the click below reaches the handler.
  ASSERT_TRUE(cell->joinMeetingButton->isEnabled());
  // "取消": nothing starts.
  NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
  ASSERT_TRUE(clickWidget(cell->joinMeetingButton));
  drain();
  EXPECT_EQ(NDAlertViewController::lastShownText(), QStringLiteral("是否提前召开预约会议"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  EXPECT_FALSE(CallingShown());

  // A call coming in meanwhile: refused at the confirmation.
  orb::OrbModel::setIsMeetingInComing(true);
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  page->joinMeetingButtonClickedByIndex(row);
  drain();
  EXPECT_EQ(Toast(), QStringLiteral("当前已有一路通话"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  orb::OrbModel::setIsMeetingInComing(false);

  // "确定": the conference is made from the booking, the calling window up
  // with the subject, the main window gone.
  NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
  page->joinMeetingButtonClickedByIndex(row);
  drain();
  // Counted since the list was loaded. The two attempts before were checked to have posted none,
  // so this one belongs to the last press.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 1u);
  EXPECT_EQ(orb::OrbModel::getMeetingAgendaId(), "bk-30");
  EXPECT_TRUE(CallingShown());
  EXPECT_EQ(OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->meetingNameLabel->text(),
            QStringLiteral("正在呼叫“周会30”"));
  EXPECT_FALSE(main->isVisible());
  // At this point just the creation of the conference has been requested; the press itself places
  // no call.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd), 0u);
  // A static value that TearDown does not reset. Left at "bk-30" it would be carried into the next
  // test.
  orb::OrbModel::setMeetingAgendaId("");
}

TEST_F(MagListViewTest, JoinInProgressCallsTheMeetingNumber) {
  LoadList({Meeting("run", At(-600), At(3000), 2)}, {});
  orb::OrbModel::setCallingViewClosed(false);
  page->joinMeetingButtonClickedByIndex(RowOf("bk-run"));
  drain();
  // A running meeting is joined without the early-start question, which belongs to meetings that
  // have not begun.
  EXPECT_EQ(NDAlertViewController::shownCount(), 0);
  EXPECT_TRUE(CallingShown());
  EXPECT_FALSE(main->isVisible());
  auto list = OrbViewController::shareInstance<orbui::MeetingListViewController>()->meetingListModel();
  // The number called is the booking's confId, "123456" followed by the id given to Meeting(), and
  // not the meeting id "bk-run".
  EXPECT_EQ(list->realMeetingE164(), "123456run");
}

TEST_F(MagListViewTest, InAMeetingTheJoinBringsItBackOrRefuses) {
  LoadList({Meeting("run", At(-600), At(3000), 2)}, {Meeting("a", At(3600), At(7200))});
  orb::OrbModel::setIsInMeeting(true);
  auto ongoing = orb::OrbModel::getOngoingMeetingDetailData();
  // The ongoing meeting is recognized by its number. This is the confId of "run", so that row is
  // the meeting the user is already in and "a" is another one.
  ongoing->setE164(std::string("123456run"));

  // The same meeting, shared: the sharing toolbar's title view.
  // The sharing toolbar's title hidden, its auto-hide pending.
  orbui::MeetingSharingViewController* sharingBar = orbui::MeetingSharingViewController::shareInstance();
  // Builds the state the join has to undo: the title hidden and the timer for hiding it running.
  // The assertion makes sure there is a timer, otherwise its absence afterwards would mean
  // nothing.
  sharingBar->hideTabBar();
  sharingBar->updateTime();
  ASSERT_TRUE(sharingBar->hasAutoHideTimer());
  ongoing->setIsSharing(true);
  page->joinMeetingButtonClickedByIndex(RowOf("bk-run"));
  drain();
  // The title back, the auto-hide cancelled.
  EXPECT_FALSE(sharingBar->isTabBarHidden());
  EXPECT_FALSE(sharingBar->hasAutoHideTimer());
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(CallingShown());
  // Returning to the shared meeting has hidden the main window; it is shown again for the steps
  // that follow.
  main->showCentredAndActivate();
  drain();

  // The same meeting, not shared: the meeting window to the front.
  ongoing->setIsSharing(false);
  page->joinMeetingButtonClickedByIndex(RowOf("bk-run"));
  drain();
  EXPECT_TRUE(OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->isVisible());
  OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();

  // Another meeting: refused with the in-meeting or the incoming text.
  page->joinMeetingButtonClickedByIndex(RowOf("bk-a"));
  drain();
  EXPECT_EQ(Toast(), QStringLiteral("当前正在会议中，请退出会议后再试"));
  // Both flags are now set, in a meeting and a call coming in. The text about the incoming call
  // wins over the in-meeting one.
  orb::OrbModel::setIsMeetingInComing(true);
  page->joinMeetingButtonClickedByIndex(RowOf("bk-a"));
  drain();
  EXPECT_EQ(Toast(), QStringLiteral("当前已有一路通话"));
  EXPECT_FALSE(CallingShown());
  EXPECT_EQ(NDAlertViewController::shownCount(), 0);
  ExpectNothingPosted();
}

TEST_F(MagListViewTest, WhileAFormIsUpHoverMenuAndJoinDoNothing) {
  LoadList({Meeting("run", At(-600), At(3000), 2)}, {Meeting("30", At(30 * 60), At(90 * 60))});
  // The scheduling form over the main window.
  auto* form = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
  QWidget* formParent = form->parentWidget();
  // Being a child of the master view is what makes the form count as up; it is not shown here, and
  // the assertion below confirms that the parent is enough.
  form->setParent(master);
  ASSERT_TRUE(master->getCreateMeetingViewIsShow());
  Hover(RowOf("bk-30"));
  EXPECT_EQ(page->selectRow(), -1);
  EXPECT_TRUE(page->cellAtRow(RowOf("bk-30"))->joinMeetingButton->isHidden());
  // The handlers are called directly, since the hidden buttons cannot be clicked. Each of them has
  // to notice the form itself, for the booked and for the running meeting.
  page->moreButtonClickedByIndex(RowOf("bk-30"));
  page->joinMeetingButtonClickedByIndex(RowOf("bk-30"));
  page->joinMeetingButtonClickedByIndex(RowOf("bk-run"));
  drain();
  EXPECT_EQ(page->moreMenu(), nullptr);
  EXPECT_EQ(NDAlertViewController::shownCount(), 0);
  EXPECT_FALSE(CallingShown());
  ExpectNothingPosted();
  // The form is a shared instance. Left under the master view it would still count as up, and
  // hover, menu and join would do nothing in later tests.
  form->setParent(formParent);
  form->hide();
  drain();
}

TEST_F(MagListViewTest, LoginNotificationQueriesTheList) {
  LoginPlatform(kNow);
  // The query is not called by the test; the notification has to set it off. Its first step is the
  // request for the deadline, which is what is counted.
  mtc::platform::NotificationCenter::defaultCenter().post("RestPlatformApiLoginSuccess");
  drain();
  // (other models answer the notification too)
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req), 1u);
}

// ---- the picture

TEST_F(MagListViewTest, GoldenListWithARedClash) {
  // Three kinds of row in one picture: the running meeting with its mark, the red pair a and b
  // that overlap from 10:30 to 11:00, and a grey open-ended booking under a second day's header.
  LoadList({Meeting("run", At(-600), At(3000), 2, kMe)},
           {Meeting("a", At(3600), At(7200)), Meeting("b", At(5400), At(9000)), Meeting("c", At(86400), "")});
  // A fixed size, so that the picture does not depend on the window. It comes before the hover
  // because the layout decides where the row lies.
  page->resize(440, 652);
  drain();
  // The hovered row is one of the clashing ones, so its buttons and background are in the picture
  // together with the red time.
  Hover(RowOf("bk-b"));
  expectMatchesGolden(page, "maglist_clash");
}

}  // namespace maglist_view_test
}  // namespace orbuitest
