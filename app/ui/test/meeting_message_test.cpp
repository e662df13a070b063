// The meeting message window over the real meeting window and model (the
// prolongation reaches the conference adapter as the bus message): a notice
// in its place, hidden after five seconds on the models' clock, a second
// notice going with the first one's timer; the chair's prolong offer from
// the model's will-end report, its choice of 30, 60 or 120 minutes, confirm
// (the request, the end time moved) and decline (nothing sent); an offer
// that comes while a notice's timer is pending stays until it is answered;
// the meeting's end closes the window. The floating panel window's style,
// its close (logged only when it was shown) and its title bar's close
// button (the meeting view closes the panel it holds); the history table's
// cell.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard_controls.h"
#include "meeting/meetinghistorytablecellview.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "shown_counter.h"

namespace orbuitest {
namespace meetingmessagetest {

using orbui::MeetingExtendWindowController;
using orbui::MeetingMessageViewController;
using orbui::MeetingMessageWindowController;

class MeetingMessageTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    message = MeetingMessageViewController::shareInstance();
    ASSERT_EQ(view->meetingMessageViewController.data(), message);
    message->hideMessageWindow();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    message->hideMessageWindow();
    drain();
    view->closeMeetingView();
    drain();
    orb::OrbModel::setIsInMeeting(false);
    ReleaseWindow();
    // The panels the floating panel held go with it (they took its size):
    // the next test gets fresh ones.
    orbui::OrbViewController::releaseInstance<orbui::MeetingMemberViewController>();
    orbui::OrbViewController::releaseInstance<orbui::QualityMonitorViewController>();
    orbui::OrbViewController::releaseInstance<orbui::InviteMemberViewControler>();
    drain();
    MeetingWindowFixture::TearDown();
  }

  MeetingMessageWindowController* messageWindow() {
    return orbui::OrbMacWindowController::shareInstance<MeetingMessageWindowController>();
  }
  bool Shown() { return messageWindow()->isVisible(); }
  QRect ExpectedFrame(int height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen->geometry();
    const QRect a = screen->availableGeometry();
    return QRect(s.x() + s.width() - 412, a.y() + a.height() - 25 - height, 392, height);
  }
  // The model warns the chair that the meeting ends in five minutes.
  void OfferProlong(const std::string& endTime = "23:40") {
    const std::shared_ptr<orb::MeetingDetailData> detail = view->meetingModel()->meetingDetailData();
    detail->setIsManager(true);
    detail->setMeetingEndTime(endTime);
    Feed(2060, uint32_t(5));
    drain();
  }
  bool ProlongPosted(uint32_t minutes) {
    return ExpectPosted(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, {{"mt.TU16", "value: " + std::to_string(minutes)}});
  }
  std::string EndTime() { return view->meetingModel()->meetingDetailData()->meetingEndTimeText(); }
  // The active window (the one the keys go to) is `window`, within a bound.
  bool KeyboardIn(const QWidget* window) {
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 5000);
  }
  // F6 typed in `from`: whether the offer has the keyboard then.
  bool F6Into(QWidget* from) {
    keyboardcontrols::KeyTo(from, Qt::Key_F6);
    const bool handed = KeyboardIn(messageWindow());
    drain();
    return handed;
  }
  // Tab onto one of the offer's buttons, and Return on it.
  void ReturnOn(QWidget* button) {
    ASSERT_TRUE(keyboardcontrols::TabOnto(message, button, 4));
    ClearPosted();
    keyboardcontrols::KeyTo(message, Qt::Key_Return);
    drain();
  }

  MeetingMessageViewController* message = nullptr;
};

TEST_F(MeetingMessageTest, NoticeShowsAtTheLowerRightAndHidesAfterFiveSeconds) {
  view->showMeetingMessageString(QStringLiteral("会议已被延长至 23:30"));
  drain();
  ASSERT_TRUE(Shown());
  EXPECT_EQ(messageWindow()->geometry(), ExpectedFrame(126));
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("会议已被延长至 23:30"));
  EXPECT_EQ(message->messageLabel->textFormat(), Qt::PlainText);
  EXPECT_TRUE(message->messageLabel->alignment().testFlag(Qt::AlignLeft));
  EXPECT_EQ(messageWindow()->windowTitle(), QStringLiteral("提示"));
  for (const char* name : {"timePopUpButton", "underLineView", "arrowImageView", "delayButton", "cancelDelayButton"}) {
    SCOPED_TRACE(name);
    QWidget* w = find<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
  }
  const Qt::WindowFlags flags = messageWindow()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
  EXPECT_TRUE(message->isViewShowTimerPending());
  advance(4999);
  EXPECT_TRUE(Shown());
  advance(1);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(message->messageLabel->text().isEmpty());
  EXPECT_FALSE(message->isViewShowTimerPending());
}

TEST_F(MeetingMessageTest, ASecondNoticeGoesWithTheFirstTimer) {
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("第一条"));
  advance(3000);
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("第二条"));
  drain();
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("第二条"));
  advance(1999);
  EXPECT_TRUE(Shown());
  advance(1);
  EXPECT_FALSE(Shown());
  // A notice after that starts its own five seconds.
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("第三条"));
  advance(4999);
  EXPECT_TRUE(Shown());
  advance(1);
  EXPECT_FALSE(Shown());
}

TEST_F(MeetingMessageTest, ChairsOfferConfirmedUntouchedSendsThirty) {
  OfferProlong("23:40");
  ASSERT_TRUE(Shown());
  EXPECT_EQ(messageWindow()->geometry(), ExpectedFrame(200));
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("当前会议将在23:40结束，是否延长会议？"));
  EXPECT_TRUE(message->messageLabel->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(messageWindow()->windowTitle().isEmpty());
  for (const char* name : {"timePopUpButton", "underLineView", "arrowImageView", "delayButton", "cancelDelayButton"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(find<QWidget>(QString::fromLatin1(name))->isVisible());
  }
  QComboBox* box = message->timePopUpButton;
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), QStringLiteral("30分钟"));
  EXPECT_EQ(box->itemText(1), QStringLiteral("60分钟"));
  EXPECT_EQ(box->itemText(2), QStringLiteral("120分钟"));
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(message->delayTimeValue, 30);
  EXPECT_FALSE(message->isViewShowTimerPending());
  // No auto-hide.
  advance(60'000);
  EXPECT_TRUE(Shown());
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("delayButton")));
  drain();
  EXPECT_TRUE(ProlongPosted(30));
  ExpectNothingPosted();
  // 23:40 + 30 minutes crosses midnight.
  EXPECT_EQ(EndTime(), "00:10");
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(message->messageLabel->text().isEmpty());
}

TEST_F(MeetingMessageTest, TheChoiceSetsTheMinutes) {
  struct Row {
    int index;
    int32_t minutes;
    const char* endTime;
  };
  const Row rows[] = {{0, 30, "10:30"}, {1, 60, "11:00"}, {2, 120, "12:00"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.minutes);
    OfferProlong("10:00");
    ASSERT_TRUE(Shown());
    QComboBox* box = message->timePopUpButton;
    // Another choice first: the last one counts.
    box->setCurrentIndex(2 - row.index);
    emit box->activated(2 - row.index);
    box->setCurrentIndex(row.index);
    emit box->activated(row.index);
    EXPECT_EQ(message->delayTimeValue, row.minutes);
    ClearPosted();
    ASSERT_TRUE(click(QStringLiteral("delayButton")));
    drain();
    EXPECT_TRUE(ProlongPosted(static_cast<uint32_t>(row.minutes)));
    ExpectNothingPosted();
    EXPECT_EQ(EndTime(), row.endTime);
    EXPECT_FALSE(Shown());
  }
  // An index outside the three leaves the minutes.
  OfferProlong("10:00");
  message->timePopUpButton->setCurrentIndex(1);
  message->timePopUpButtonClicked();
  message->timePopUpButton->setCurrentIndex(-1);
  message->timePopUpButtonClicked();
  EXPECT_EQ(message->delayTimeValue, 60);
}

TEST_F(MeetingMessageTest, DecliningSendsNothing) {
  OfferProlong("10:00");
  ASSERT_TRUE(Shown());
  message->timePopUpButton->setCurrentIndex(2);
  emit message->timePopUpButton->activated(2);
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("cancelDelayButton")));
  drain();
  ExpectNothingPosted();
  EXPECT_EQ(EndTime(), "10:00");
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(message->messageLabel->text().isEmpty());
}

TEST_F(MeetingMessageTest, AnOfferOutlivesANoticesTimer) {
  view->showMeetingMessageString(QStringLiteral("您即将被轮询"));
  advance(2000);
  ASSERT_TRUE(message->isViewShowTimerPending());
  OfferProlong("23:40");
  EXPECT_FALSE(message->isViewShowTimerPending());
  // Where the notice's timer would have fired, and long after.
  advance(3000);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("当前会议将在23:40结束，是否延长会议？"));
  advance(60'000);
  EXPECT_TRUE(Shown());
  message->timePopUpButton->setCurrentIndex(1);
  emit message->timePopUpButton->activated(1);
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("delayButton")));
  drain();
  EXPECT_TRUE(ProlongPosted(60));
  EXPECT_EQ(EndTime(), "00:40");
  // A notice after the offer has its five seconds again.
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("会议已被延长至 00:40"));
  advance(5000);
  EXPECT_FALSE(Shown());
}

// The offer by the keyboard: it never takes the keyboard by itself (the
// chair may be typing in the meeting window); F6 in the meeting window hands
// it over onto the time choice, Tab goes round the choice, 取消 and 延长 with
// the mark, Down picks the next time, Return presses the focused button and
// the keyboard goes back to the meeting window; Escape gives it back and
// leaves the offer up. A notice takes no keyboard.
TEST_F(MeetingMessageTest, TheKeyboardAnswersTheOffer) {
  namespace kc = keyboardcontrols;
  QWidget* meeting = view->window();
  ASSERT_TRUE(kc::ActivateForKeys(meeting));
  kc::KeyTo(meeting, Qt::Key_F20);
  view->showMeetingMessageString(QStringLiteral("会议已被延长至 10:00"));
  drain();
  kc::KeyTo(meeting, Qt::Key_F6);
  EXPECT_EQ(QApplication::activeWindow(), meeting) << "a notice took the keyboard";

  OfferProlong("10:00");
  ASSERT_TRUE(Shown());
  EXPECT_EQ(QApplication::activeWindow(), meeting) << "the offer took the keyboard by itself";
  ASSERT_TRUE(F6Into(meeting)) << "F6 in the meeting window never hands the keyboard to the offer";
  QComboBox* box = message->timePopUpButton;
  EXPECT_EQ(QApplication::focusWidget(), box);
  EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus);
  kc::KeyTo(message, Qt::Key_Down);
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_EQ(message->delayTimeValue, 60);
  kc::KeyTo(message, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(message->cancelDelayButton, QStringLiteral("取消"));
  kc::KeyTo(message, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(message->delayButton, QStringLiteral("延长"));
  kc::KeyTo(message, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), box) << "Tab leaves the offer";
  kc::KeyTo(message, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), message->delayButton);

  // Escape: back to the meeting window, the offer stays.
  kc::KeyTo(message, Qt::Key_Escape);
  ASSERT_TRUE(KeyboardIn(meeting)) << "Escape keeps the keyboard in the offer";
  EXPECT_TRUE(Shown());
  ExpectNothingPosted();

  // Again, and Return on 延长.
  ASSERT_TRUE(F6Into(meeting));
  ASSERT_NO_FATAL_FAILURE(ReturnOn(message->delayButton));
  EXPECT_TRUE(ProlongPosted(60));
  EXPECT_EQ(EndTime(), "11:00");
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(KeyboardIn(meeting)) << "the keyboard stays with the hidden offer";

  // Return on 取消 sends nothing.
  OfferProlong("11:00");
  ASSERT_TRUE(F6Into(meeting));
  ASSERT_NO_FATAL_FAILURE(ReturnOn(message->cancelDelayButton));
  ExpectNothingPosted();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(KeyboardIn(meeting));
}

// From the floating panel (the participants over the meeting), F6 hands
// the keyboard to the offer too, and Escape gives it back to the panel.
TEST_F(MeetingMessageTest, F6FromTheFloatingPanelReachesTheOffer) {
  namespace kc = keyboardcontrols;
  MeetingExtendWindowController* panel = view->meetingExtendNsPanel;
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(view->meetingMemberViewController.data(), nullptr);
  panel->setContentViewController(view->meetingMemberViewController.data());
  panel->makeKeyAndOrderFront();
  ASSERT_TRUE(kc::ActivateForKeys(panel));
  OfferProlong("10:00");
  ASSERT_TRUE(Shown());
  EXPECT_EQ(QApplication::activeWindow(), panel);
  ASSERT_TRUE(F6Into(panel)) << "F6 in the floating panel never hands the keyboard to the offer";
  EXPECT_EQ(QApplication::focusWidget(), message->timePopUpButton);
  kc::KeyTo(message, Qt::Key_Escape);
  EXPECT_TRUE(KeyboardIn(panel));
  EXPECT_TRUE(Shown());
  panel->closeWindow();
  drain();
}

TEST_F(MeetingMessageTest, TheMeetingsEndClosesTheWindow) {
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("提示一条"));
  drain();
  ASSERT_TRUE(Shown());
  view->closeMeetingView();
  drain();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(message->isViewShowTimerPending());
  EXPECT_TRUE(message->messageLabel->text().isEmpty());
  // The frame rule for another screen.
  EXPECT_EQ(MeetingMessageViewController::messageFrameFor(QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760), true),
            QRect(868, 535, 392, 200));
  EXPECT_EQ(MeetingMessageViewController::messageFrameFor(QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760), false),
            QRect(868, 609, 392, 126));
}

TEST_F(MeetingMessageTest, NoticeTextIsPlain) {
  message->initMessageViewIsDelayMeeting(false, QStringLiteral("<a href='x'>张三</a> %1 %2"));
  drain();
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("<a href='x'>张三</a> %1 %2"));
  EXPECT_EQ(message->messageLabel->textFormat(), Qt::PlainText);
}

// ---- the floating panel window and the history cell

TEST_F(MeetingMessageTest, TheExtensionPanelsCloseActsOnlyOnAShownPanel) {
  MeetingExtendWindowController* panel = view->meetingExtendNsPanel;
  ASSERT_NE(panel, nullptr);
  ShownCounter shown(panel);
  // Hidden: the close does nothing.
  panel->closeWindow();
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(shown.hides(), 0);
  panel->orderFront();
  drain();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(shown.shows(), 1);
  // Shown: hidden once.
  panel->closeWindow();
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(shown.hides(), 1);
  panel->closeWindow();
  drain();
  EXPECT_EQ(shown.hides(), 1);
}

TEST_F(MeetingMessageTest, TheExtensionPanelsCloseButtonClosesThePanelItHolds) {
  MeetingExtendWindowController* panel = view->meetingExtendNsPanel;
  ASSERT_NE(panel, nullptr);
  // The invitation panel as the invite button takes it.
  if (view->inviteMemberViewController == nullptr) {
    view->inviteMemberViewController = orbui::InviteMemberViewControler::shareInstance();
  }
  struct Row {
    const char* what;
    orbui::OrbViewController* content;
    bool* shown;
  };
  const Row rows[] = {
      {"statistics", view->qualityMonitorViewController.data(), &view->isQualityMonitorViewShow},
      {"participants", view->meetingMemberViewController.data(), &view->isMeetingMemberViewShow},
      {"invitation", view->inviteMemberViewController.data(), &view->isInviteMemberViewShow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.content, nullptr);
    panel->setContentViewController(row.content);
    *row.shown = true;
    panel->orderFront();
    drain();
    ASSERT_TRUE(panel->isVisible());
    // The title bar's close button.
    panel->close();
    drain();
    EXPECT_FALSE(*row.shown);
    EXPECT_FALSE(panel->isVisible());
    panel->setContentViewController(nullptr);
  }
  // Another content: only the window closes.
  *rows[0].shown = true;
  panel->orderFront();
  drain();
  panel->close();
  drain();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(view->isQualityMonitorViewShow);
  view->isQualityMonitorViewShow = false;
}

TEST(MeetingMessagePanelTest, TheExtensionPanelTakesItsOwnStyle) {
  struct Row {
    const char* what;
    uint32_t asked;
  };
  const Row rows[] = {{"non-activating only", MeetingExtendWindowController::kStyleNonactivatingPanel},
                      {"nothing", 0},
                      {"titled", MeetingExtendWindowController::kStyleTitled}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MeetingExtendWindowController panel(QRect(100, 120, 312, 506), row.asked);
    EXPECT_EQ(panel.styleMask(), 32899u);
    EXPECT_EQ(panel.level(), 8);
    EXPECT_EQ(panel.collectionBehavior(), 257u);
    EXPECT_TRUE(panel.hasShadow());
    EXPECT_FALSE(panel.isOpaque());
    EXPECT_EQ(panel.geometry(), QRect(100, 120, 312, 506));
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));  // it hosts fields to type in
    EXPECT_TRUE(panel.isMovableByWindowBackground());
  }
  // Made plainly, as the meeting view does.
  MeetingExtendWindowController plain;
  EXPECT_EQ(plain.styleMask(), 32899u);
  EXPECT_EQ(plain.objectName(), QStringLiteral("MeetingExtendWindowController"));
}

TEST(MeetingMessageHistoryCellTest, ShowsTheLineAsPlainText) {
  orbui::MeetingHistoryTableCellView cell;
  EXPECT_EQ(cell.objectName(), QStringLiteral("MeetingHistoryTableCellView"));
  EXPECT_STREQ(orbui::MeetingHistoryTableCellView::kIdentifier, "MeetingHistoryCell");
  ASSERT_NE(cell.findChild<QLabel*>(QStringLiteral("historyTimeLabel")), nullptr);
  ASSERT_NE(cell.findChild<QLabel*>(QStringLiteral("historyMessageLabel")), nullptr);
  struct Row {
    const char* time;
    const char* text;
    double height;
    int rowHeight;
  };
  const Row rows[] = {{"10:02", "张三: <b>你好</b>", 56.0, 56}, {"10:03", "", 0.0, 36}, {"10:04", "x", 40.4, 41}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.time);
    cell.setHistory(QString::fromUtf8(row.time), QString::fromUtf8(row.text), row.height);
    EXPECT_EQ(cell.historyTimeLabel->text(), QString::fromUtf8(row.time));
    EXPECT_EQ(cell.historyMessageLabel->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(cell.historyTimeLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell.historyMessageLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell.sizeHint().height(), row.rowHeight);
  }
}

}  // namespace meetingmessagetest
}  // namespace orbuitest
