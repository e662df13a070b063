// The keyboard's way through the windows and what a screen reader reads of
// them: the focus mark, the meeting window's keys (the space bar held to
// talk presses no focused button, Return presses it, Escape closes a menu),
// a press on an open menu is its entry's, the windows' roles, the menus
// listed once, the toolbar's true states, the upgrade window's and the
// whiteboard notice's keys.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "base/keyboardaccess.h"
#include "base/ndaccessibleapplication.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "meeting_window_fixture.h"
#include "upgradewin_fixture.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace orbuitest {
namespace keyboard_access_test_local {

// ---- the focus mark

class KeyboardFocusRingTest : public ::testing::Test {
 protected:
  // Builds a column of two buttons and a text field, with the focus on the first button. The focus
  // can be checked only in an active window, so a window that never becomes active fails here and
  // gtest then skips the test body.
  void SetUp() override {
    orbui::installAccessibleApplication();
    orbui::keyboardaccess::installFocusRing();
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    first = new QPushButton(QStringLiteral("一"), window.get());
    second = new QPushButton(QStringLiteral("二"), window.get());
    field = new QLineEdit(window.get());
    // Tab reaches the buttons but a click does not move the focus to them.
    for (QPushButton* b : {first, second}) b->setFocusPolicy(Qt::TabFocus);
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(field);
    window->resize(200, 160);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The focus is given with a reason that is not Tab, because the test first checks that no mark
    // exists yet. From here one Tab lands on `second`.
    first->setFocus(Qt::OtherFocusReason);
    Settle();
  }
  // Several passes of the event loop, so that work queued during one pass has run before the
  // checks.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The ring around a control: it shows and lies around the control, 3 pixels off.
  static bool RingAround(const QWidget* control) {
    QWidget* ring = orbui::keyboardaccess::focusRing();
    if (ring == nullptr || control == nullptr) return false;
    // The ring is expected to be a child of the window, so the control's rectangle is taken in
    // window coordinates. A control at (10, 10) sized 100 x 30 needs a ring at (7, 7) sized 106 x
    // 36.
    const QRect at(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    return ring->parentWidget() == control->window() && ring->geometry() == at.adjusted(-3, -3, 3, 3);
  }

  // Owns the layout and the three controls below, which are its children. The raw pointers are
  // never deleted on their own.
  std::unique_ptr<QWidget> window;
  QPushButton* first = nullptr;
  QPushButton* second = nullptr;
  QLineEdit* field = nullptr;
};

TEST_F(KeyboardFocusRingTest, TabMarksTheFocusedControlThePointerPutsTheMarkAway) {
  EXPECT_EQ(orbui::keyboardaccess::focusRing(), nullptr) << "no mark before the keyboard is used";
  QTest::keyClick(window.get(), Qt::Key_Tab);
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), second);
  EXPECT_TRUE(RingAround(second));
  QTest::keyClick(window.get(), Qt::Key_Backtab);
  Settle();
  EXPECT_TRUE(RingAround(first)) << "the mark follows the focus";
  // A screen reader passes it by.
  QWidget* ring = orbui::keyboardaccess::focusRing();
  ASSERT_NE(ring, nullptr);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(ring);
  ASSERT_NE(a, nullptr);
  // The mark is drawn on the screen, yet its accessible state says invisible, which is what lets a
  // screen reader skip it.
  EXPECT_TRUE(a->state().invisible);
  // A press of the pointer: the mark goes, the focus stays.
  QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  Settle();
  EXPECT_EQ(orbui::keyboardaccess::focusRing(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), first);
  // A text field shows its caret, no mark.
  field->setFocus(Qt::OtherFocusReason);
  // A real key goes to the field, so the missing mark is due to the kind of control and not to an
  // unused keyboard.
  QTest::keyClick(field, Qt::Key_A);
  Settle();
  EXPECT_EQ(orbui::keyboardaccess::focusRing(), nullptr);
}

// ---- the accessibility tree

TEST(KeyboardAccessibleTreeTest, PlainWindowsAreFramesModalOnesDialogsAndTheirViewsGroupings) {
  orbui::installAccessibleApplication();
  QWidget window;
  QWidget view(&window);
  window.resize(100, 100);
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  window.setWindowModality(Qt::ApplicationModal);
  // The same interface is asked again after the modality changed: the role has to follow the
  // window's present state, not the one it had when the interface was first fetched.
  EXPECT_EQ(frame->role(), QAccessible::Dialog);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->role(), QAccessible::Client);
}

TEST(KeyboardAccessibleTreeTest, AMenuBarsMenuIsUnderItsItemAContextMenuUnderTheApplication) {
  orbui::installAccessibleApplication();
  QWidget window;
  auto* bar = new QMenuBar(&window);
  QMenu* appMenu = bar->addMenu(QStringLiteral("应用"));
  appMenu->addAction(QStringLiteral("退出"));
  window.show();
  QMenu context;
  context.addAction(QStringLiteral("退出"));
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(app, nullptr);
  // Counts how often the application lists the menu instead of just looking for it, so a menu
  // listed twice gives 2 and fails the check for 1. Empty children are passed over.
  const auto listed = [app](QObject* menu) {
    int n = 0;
    for (int i = 0; i < app->childCount(); ++i) n += app->child(i) != nullptr && app->child(i)->object() == menu;
    return n;
  };
  // popup() returns at once, where exec() would wait for the menu to close, so both menus can be
  // open while the children are counted.
  appMenu->popup(QPoint(10, 10));
  context.popup(QPoint(60, 60));
  QCoreApplication::processEvents();
  // Both menus must really be up, or the count of 0 for the bar's menu would prove nothing.
  ASSERT_TRUE(appMenu->isVisible());
  ASSERT_TRUE(context.isVisible());
  EXPECT_EQ(listed(appMenu), 0) << "the bar's menu is the child of its item already";
  EXPECT_EQ(listed(&context), 1);
  appMenu->hide();
  context.hide();
}

// ---- the meeting window

class KeyboardMeetingTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    // A fatal failure inside the helper returns from the helper alone, so it is checked here
    // before `window` and `model` are used.
    if (HasFatalFailure()) return;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Each test starts muted, the state in which holding the space bar turns the microphone on.
    model->meetingDetailData()->setIsMute(true);
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed SetUp, hence the null checks. The microphone window,
    // which may still be up from a held key, is hidden before the page is torn down.
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    TearDownMeetingPage();
  }
  // A key as the desktop sends it to the meeting window.
  void SendKey(QEvent::Type type, int key, bool autoRepeat = false) {
    // The event carries the text " " for the space bar because a text field inserts an event's
    // text, not its key code. Other keys carry no text.
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    // Sent to the native window's object and not to a widget, so the key takes the usual route
    // through the window to whichever widget has the focus.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    drain();
  }
};

TEST_F(KeyboardMeetingTest, TheSpaceBarHeldToTalkPressesNoFocusedButton) {
  view->historyButton->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), view->historyButton);
  // Talking already (the talk key held, no indicator): the focused 会议记录 is not pressed.
  model->meetingDetailData()->setIsMute(false);
  SendKey(QEvent::KeyPress, Qt::Key_Space);
  SendKey(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_TRUE(view->meetingHistoryView->isHidden()) << "the focused 会议记录 was pressed";
  // Muted: held it talks, released it mutes again.
  model->meetingDetailData()->setIsMute(true);
  SendKey(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_FALSE(model->meetingDetailData()->isMute()) << "held: the terminal talks";
  // A key held down arrives as repeated events marked as auto-repeat. One such pair is played
  // between the first press and the real release.
  SendKey(QEvent::KeyPress, Qt::Key_Space, true);
  SendKey(QEvent::KeyRelease, Qt::Key_Space, true);
  SendKey(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_TRUE(model->meetingDetailData()->isMute()) << "released: muted again";
  EXPECT_TRUE(view->meetingHistoryView->isHidden()) << "the focused 会议记录 was pressed";
  // A text field keeps its spaces (the terminal talking already: no indicator comes up).
  model->meetingDetailData()->setIsMute(false);
  auto* field = new QLineEdit(view);
  field->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  field->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), field);
  SendKey(QEvent::KeyPress, Qt::Key_Space);
  SendKey(QEvent::KeyRelease, Qt::Key_Space);
  // Exactly one space: the press inserts it and the release adds nothing.
  EXPECT_EQ(field->text(), QStringLiteral(" "));
  delete field;
}

TEST_F(KeyboardMeetingTest, ReturnPressesTheFocusedButtonAndEscapeClosesTheMenuItOpened) {
  orbui::MeetingTabbarButton* members = view->meetingTabbarViewController->meetingMemberButton;
  members->setFocus(Qt::TabFocusReason);
  // Just the press is sent, so the menu has to open on the press without waiting for a release.
  SendKey(QEvent::KeyPress, Qt::Key_Return);
  ASSERT_FALSE(view->meetingManageView->isHidden()) << "Return on 与会方 opens its menu";
  // Not the same button as `members`: that one belongs to the toolbar's controller, this one to
  // the view, and the focus moves from the first to the second as the menu opens.
  EXPECT_EQ(QApplication::focusWidget(), view->meetingMemberButton) << "the menu has the keyboard";
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), members) << "the keyboard goes back to the menu's button";
}

TEST_F(KeyboardMeetingTest, APressOnAnOpenMenuIsItsEntrysAPressBesideItClosesIt) {
  view->viewStyleChangeButtonClicked();
  ASSERT_FALSE(view->selectViewStyleView->isHidden());
  // mouseDown takes a point in window coordinates, so the centre of the button is mapped to the
  // window first.
  const QPoint entry = view->galleryViewButton->mapTo(window, view->galleryViewButton->rect().center());
  // No release or click follows, so whatever the chooser does now is the work of the press alone.
  view->mouseDown(QPointF(entry), 1);
  EXPECT_FALSE(view->selectViewStyleView->isHidden()) << "the press on 画廊视图 closed the chooser before its click";
  const QPoint opener = view->viewStyleChangeButton->mapTo(window, view->viewStyleChangeButton->rect().center());
  // Had the press closed the chooser, the click that follows would find it closed and open it
  // again, and the button could never close it.
  view->mouseDown(QPointF(opener), 1);
  EXPECT_FALSE(view->selectViewStyleView->isHidden()) << "its own button's click closes it, not the press";
  view->mouseDown(QPointF(20, 300), 1);
  EXPECT_TRUE(view->selectViewStyleView->isHidden()) << "a press on the background closes it";
}

TEST_F(KeyboardMeetingTest, ThePressPutsTheHoverTipAwayFromOverTheMenu) {
  view->mouseEntered(QStringLiteral("ViewStyleChangeHoverButton"));
  ASSERT_NE(view->hoverButtonTipWindowController, nullptr);
  ASSERT_TRUE(view->hoverButtonTipWindowController->isVisible());
  const QPoint opener = view->viewStyleChangeButton->mapTo(window, view->viewStyleChangeButton->rect().center());
  view->mouseDown(QPointF(opener), 1);
  // The controller is read again after the press, so the press has to hide the tip while leaving
  // the controller in place.
  EXPECT_FALSE(view->hoverButtonTipWindowController->isVisible());
}

TEST_F(KeyboardMeetingTest, TheToolbarsSwitchesAreCheckedWhileTheirFunctionIsOn) {
  orbui::MeetingTabbarViewController* bar = view->meetingTabbarViewController;
  // Asks for the state anew on each call, so every check sees the effect of the setState just
  // before it.
  const auto checked = [](QWidget* b) { return QAccessible::queryAccessibleInterface(b)->state().checked; };
  bar->shareButton->setState(1);
  EXPECT_FALSE(checked(bar->shareButton)) << "共享 while not sharing";
  bar->dataMeetingStatusButton->setState(1);
  EXPECT_FALSE(checked(bar->dataMeetingStatusButton)) << "数据协作 while out of the data conference";
  // The microphone is tried both ways: state 0 is on and reads as checked, state 1 is muted and
  // does not.
  bar->microphoneButton->setState(0);
  EXPECT_TRUE(checked(bar->microphoneButton)) << "麦克风 while it is on";
  bar->microphoneButton->setState(1);
  EXPECT_FALSE(checked(bar->microphoneButton)) << "麦克风 while muted";
}

// ---- the upgrade window

class KeyboardUpgradeTest : public upgradewintest::UpgradeWinTest {};

TEST_F(KeyboardUpgradeTest, UnderAResultReturnAndEscapeCloseTheWindow) {
  // Both keys use the same page and window, so the second round also shows that a closed window
  // can be opened again.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    page->orderFrontUpgradeWindowWithAppearType(orbui::UpgradeViewController::kAppearNoNetwork);
    drain();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(page.data(), static_cast<Qt::Key>(key));
    drain();
    // The message prints the key as a decimal number: 16777220 is Return and 16777216 is Escape.
    EXPECT_FALSE(window->isVisible()) << "key " << key;
  }
}

// ---- the whiteboard's saved notice

TEST(KeyboardSavedNoticeTest, ReturnShowsTheFileEscapeOnlyCloses) {
  auto* notice = orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance();
  auto* noticeWindow = orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance();
  // Collects the address of each file the notice asks to show. It is not emptied between the
  // answers below, so the expected sizes are running totals.
  QStringList shown;
  orbui::SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting(
      [&shown](const QString& uri) { shown << uri; });
  // Shown and given the keyboard (as a click on it gives it), the key typed where the focus is.
  const auto answer = [&](int key, QWidget* focus) {
    notice->initAlertViewWithTitleString(QStringLiteral("电子白板已保存"), QStringLiteral("/tmp/白板1.png"));
    noticeWindow->showCenteredOver(nullptr, true);
    // A notice that never becomes active counts as a failed answer, since the key would not reach
    // it.
    if (!QTest::qWaitForWindowActive(noticeWindow)) return false;
    if (focus != nullptr) focus->setFocus(Qt::TabFocusReason);
    // With no `focus` given, the key goes to the widget the notice itself focused, or to the
    // notice when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : notice,
                    static_cast<Qt::Key>(key));
    QCoreApplication::processEvents();
    return !noticeWindow->isVisible();
  };
  EXPECT_TRUE(answer(Qt::Key_Escape, nullptr)) << "Escape left the notice up";
  EXPECT_TRUE(shown.isEmpty()) << "Escape is 取消";
  EXPECT_TRUE(answer(Qt::Key_Return, nullptr)) << "Return left the notice up";
  // Fatal, because front() below must not be called on an empty list.
  ASSERT_EQ(shown.size(), 1) << "Return is 查看";
  // The plain path /tmp/... has to arrive as a file address. Only its start is compared, as the
  // non-ASCII file name may be percent-encoded.
  EXPECT_TRUE(shown.front().startsWith(QStringLiteral("file:///tmp/"))) << shown.front().toStdString();
  EXPECT_TRUE(answer(Qt::Key_Return, notice->cancelButton)) << "Return on 取消 left the notice up";
  // Still 1 from the Return before: this answer closed the notice without adding an entry.
  EXPECT_EQ(shown.size(), 1) << "Return on a focused 取消 is 取消";
  // The handler writes into `shown`, a local of this test, so it is taken away while the list
  // still exists.
  orbui::SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting(nullptr);
}

}  // namespace keyboard_access_test_local
}  // namespace orbuitest
