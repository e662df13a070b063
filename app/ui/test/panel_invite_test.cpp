// The invitation panel on the real meeting model and window: opened by the
// invite button into the extend panel, the chair's contacts tab with the
// picker embedded in mode 2, the meeting information, its two plain-text
// copies (never a password) and the prolonged meeting's time.
#include <gtest/gtest.h>

#include <QTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>

#include "base/ndcustomtextfield.h"
#include "contacts/selectcontactviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "keyboard_controls.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingpanel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace panel_invite_local {

using orbui::InviteMemberViewControler;

// Fixture for the cases below. It opens a real meeting on the page, writes known values into the
// model's meeting record, and reaches the panel through shareInstance(). Because that panel is
// shared between cases, TearDown has to close it and drop its stored data, or the next case would
// not begin with a first open.
class PanelInviteTest : public MeetingWindowFixture {
 protected:
  // The order matters: the page and its model come first, then the login user and the meeting
  // record, and the meeting is opened last. A case may still change the record afterwards, since
  // the panel is filled when a case calls Open().
  void SetUp() override {
    SetUpMeetingPageOn(2);
    // A failed ASSERT in a helper returns from that helper alone, so SetUp has to look for it and
    // stop. Otherwise it would go on with a page that was not built.
    if (HasFatalFailure()) return;
    auto me = std::make_shared<orb::ContactData>();
    me->name = std::string("张三");
    // The login user is static state of OrbModel, not part of the page. Its name is the one in the
    // invitation line, "张三 邀请您参加会议", and TearDown sets it back to null so that it does not leak
    // into other cases.
    orb::OrbModel::setLoginUserContactData(me);
    Meeting("Weekly", "1234567", 9, 5, "05-31", "05-31", "10:30", "https://meet.example/j/1234567");
    MeetingWindowFixture::OpenMeeting();
    if (HasFatalFailure()) return;
    advance(500);
    // The clipboard belongs to the application and survives a case. Without this, text copied by
    // an earlier case could make a later copy check pass.
    QGuiApplication::clipboard()->clear();
  }
  // Closes the panel while the window still exists, then clears its data, then takes the page
  // down. The null check on view covers a SetUp that stopped early.
  void TearDown() override {
    if (view != nullptr && view->isInviteMemberViewShow) view->closeInviteMemberView();
    Panel()->clearInviteMemberViewData();
    TearDownMeetingPage();
    orb::OrbModel::setLoginUserContactData(nullptr);
  }

  // Writes into the record the model already holds instead of putting a new one in its place. A
  // call before Open() therefore decides what the next opening shows, and the tables below call it
  // once for each case.
  void Meeting(const std::string& name, const std::string& e164, int64_t hour, int64_t minute,
               const std::string& startDate, const std::string& endDate, const std::string& end,
               const std::string& link) {
    auto d = model->meetingDetailData();
    d->setName(name);
    d->setE164(e164);
    d->setStartTimeHour(hour);
    d->setStartTimeMinute(minute);
    d->setStartTimeDate(startDate);
    d->setEndTimeDate(endDate);
    d->setMeetingEndTime(end);
    d->setShareConfLinkString(link);
    // A recognisable password goes into each meeting, so the copy test can search the clipboard
    // for "s3cret" and notice if it ever gets there.
    d->setMeetingEncryptString(std::string("s3cret-77"));
  }
  static InviteMemberViewControler* Panel() { return InviteMemberViewControler::shareInstance(); }
  // The invite button, as the toolbar gives it.
  void Open() {
    // Goes through the window's own handler, so the window's isInviteMemberViewShow flag and its
    // floating panel take part. A case that wants the chair's layout must call setIsManager(true)
    // before this. The drain is done here, so callers can check the panel right away.
    view->inviteButtonClicked();
    drain();
  }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
  // Opened for the keyboard: the panel up in the floating window, that
  // window active for keys.
  void OpenForTheKeyboard() {
    // The ASSERTs here leave this helper and not the test. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that no keys are sent to a panel that never came up.
    Open();
    ASSERT_TRUE(Panel()->isViewInSuperview());
    ASSERT_EQ(Panel()->window(), view->meetingExtendNsPanel.data());
    ASSERT_TRUE(keyboardcontrols::ActivateForKeys(Panel()->window()));
  }
};

TEST_F(PanelInviteTest, TheChairSeesTheContactsTabFirstWithThePickerInMode2) {
  model->meetingDetailData()->setIsManager(true);
  Open();
  InviteMemberViewControler* panel = Panel();
  ASSERT_TRUE(panel->isViewInSuperview());
  EXPECT_EQ(panel->window(), view->meetingExtendNsPanel.data());
  // The information tab starts at x 126 when the contacts tab is shown before it, and at 32 for a
  // participant, who has no contacts tab. Both the stored constraint and the button's real
  // position are checked, so a constraint that is set but not applied is noticed.
  EXPECT_EQ(panel->meetingInfoButtonLeftConstraint, 126);
  EXPECT_EQ(panel->meetingInfoButton->x(), 126);
  EXPECT_FALSE(panel->organizationButton->isHidden());
  EXPECT_FALSE(panel->organizationView->isHidden());
  EXPECT_FALSE(panel->organizationUnderLine->isHidden());
  EXPECT_TRUE(panel->meetingInfoView->isHidden());
  ASSERT_NE(panel->selectContactViewController, nullptr);
  // Kept as a plain pointer on purpose: closing the panel empties its selectContactViewController,
  // and the checks after that still need to reach the picker.
  orbui::SelectContactViewController* picker = panel->selectContactViewController;
  EXPECT_EQ(picker->parentWidget(), panel->organizationView);
  EXPECT_EQ(picker->selectContactType, 2);
  EXPECT_EQ(picker->delegate(), panel);
  EXPECT_EQ(picker->geometry(), QRect(QPoint(0, 0), panel->organizationView->size()));

  // The contacts tab again: only the picker's search is cleared.
  picker->isSearch = true;
  // A search is planted so that the click has something to clear. The parent is checked too,
  // because clicking the tab that is already open must leave the picker embedded where it is.
  picker->searchString = QStringLiteral("li");
  panel->organizationButton->click();
  EXPECT_EQ(picker->parentWidget(), panel->organizationView);
  EXPECT_FALSE(picker->isSearch);
  // The meeting information tab, and back.
  panel->meetingInfoButton->click();
  EXPECT_FALSE(panel->meetingInfoView->isHidden());
  EXPECT_FALSE(panel->meetingInfoUnderLine->isHidden());
  EXPECT_TRUE(panel->organizationView->isHidden());

  // The picker's cancel closes the panel, and the picker goes.
  picker->rightCancelButtonClicked();
  drain();
  EXPECT_FALSE(panel->isViewInSuperview());
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_EQ(panel->selectContactViewController, nullptr);
  // The picker is detached from the panel and not deleted with it, being an instance that other
  // screens use as well. A null parent shows that the closed panel no longer owns it.
  EXPECT_EQ(picker->parentWidget(), nullptr);
  EXPECT_FALSE(panel->hasStoredData());
}

// No role is set here, so the case relies on the meeting record not being marked as managed. With
// a single tab left there is nothing to switch between, which is why the underline stays hidden
// even after a click on the tab.
TEST_F(PanelInviteTest, AParticipantSeesOnlyTheMeetingInformation) {
  Open();
  InviteMemberViewControler* panel = Panel();
  ASSERT_TRUE(panel->isViewInSuperview());
  EXPECT_EQ(panel->meetingInfoButtonLeftConstraint, 32);
  EXPECT_EQ(panel->meetingInfoButton->x(), 32);
  EXPECT_TRUE(panel->organizationButton->isHidden());
  EXPECT_TRUE(panel->organizationUnderLine->isHidden());
  EXPECT_TRUE(panel->meetingInfoUnderLine->isHidden());
  EXPECT_FALSE(panel->meetingInfoView->isHidden());
  EXPECT_TRUE(panel->organizationView->isHidden());
  EXPECT_EQ(panel->selectContactViewController, nullptr);
  // Clicking the meeting information tab changes nothing.
  panel->meetingInfoButton->click();
  EXPECT_TRUE(panel->meetingInfoUnderLine->isHidden());
  EXPECT_TRUE(panel->organizationView->isHidden());
  EXPECT_FALSE(panel->meetingInfoView->isHidden());
  EXPECT_EQ(panel->meetingInfoLoginUserNameLabel->text(), QStringLiteral("张三 邀请您参加会议"));
  EXPECT_EQ(panel->meetingNameLabel->text(), QStringLiteral("Weekly"));
  // Plain text format matters because the meeting name is typed by people: a name such as "周会
  // <b>1</b>" must appear with its tags and not be rendered as markup.
  EXPECT_EQ(panel->meetingNameLabel->textFormat(), Qt::PlainText);
  // The close button: the window closes the panel and forgets its data.
  panel->closeViewButton->click();
  drain();
  EXPECT_FALSE(panel->isViewInSuperview());
  EXPECT_FALSE(view->isInviteMemberViewShow);
  EXPECT_FALSE(panel->hasStoredData());
}

// One row of the time table: the start as numbers, the planned end as text, the label expected on
// opening, and the label expected after the end is moved.
struct PanelInviteTimeCase {
  const char* what;
  int64_t hour;
  int64_t minute;
  const char* end;
  const char* label;
  const char* prolonged;  // the label after "05-31 11:00"
};

TEST_F(PanelInviteTest, TheMeetingTimeAndItsProlongation) {
  // The start is padded to two digits, so 9 and 5 give "09:05". An end equal to the start (09:05
  // and 09:05 on the same date) stands for a meeting ended by hand: the label says 手动结束 and a
  // prolongation leaves it alone. Otherwise the part after the dash is replaced as given, even
  // when 11:00 is earlier than a 14:30 start.
  const PanelInviteTimeCase cases[] = {
      {"a planned end", 9, 5, "10:30", "05-31 09:05 - 05-31 10:30", "05-31 09:05 - 05-31 11:00"},
      {"ended by hand", 9, 5, "09:05", "05-31 09:05 - 手动结束", "05-31 09:05 - 手动结束"},
      {"two-digit hours", 14, 30, "16:00", "05-31 14:30 - 05-31 16:00", "05-31 14:30 - 05-31 11:00"},
  };
  for (const PanelInviteTimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Meeting("Weekly", "1234567", c.hour, c.minute, "05-31", "05-31", c.end, "");
    Open();
    EXPECT_EQ(Panel()->meetingTimeLabel->text(), QString::fromUtf8(c.label));
    view->meetingModel()->meetingDetailData();
    // The argument is the complete end text, date included. The label's start part stays as it
    // was, so "05-31 09:05 - 05-31 10:30" becomes "05-31 09:05 - 05-31 11:00".
    Panel()->refreshMeetingTimeLabelWithEndTimeString(QStringLiteral("05-31 11:00"));
    EXPECT_EQ(Panel()->meetingTimeLabel->text(), QString::fromUtf8(c.prolonged));
    // The panel has to be closed before the next row of the table. While it holds stored data, a
    // new opening would not count as a first one.
    view->closeInviteMemberView();
    drain();
  }
}

// One row of the copy table: the raw number in the record, the number as shown and copied, and the
// link.
struct PanelInviteCopyCase {
  const char* what;
  const char* e164;
  const char* shown;
  const char* link;
};

TEST_F(PanelInviteTest, TheMeetingInformationCopyHasFourPlainLinesAndNoPassword) {
  // The number is split after its third digit: "1234567" becomes "123 4567" and "1234" becomes
  // "123 4". With three digits or fewer there is nothing to put after the space, so none is added.
  const PanelInviteCopyCase cases[] = {
      {"seven digits", "1234567", "123 4567", "https://meet.example/j/1234567"},
      {"four digits", "1234", "123 4", "https://meet.example/j/1234"},
      // A number too short to split is shown and copied as it is.
      {"three digits", "123", "123", "https://meet.example/j/123"},
      {"no number", "", "", ""},
  };
  for (const PanelInviteCopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Meeting("周会 <b>1</b>", c.e164, 9, 5, "05-31", "05-31", "10:30", c.link);
    Open();
    EXPECT_EQ(Panel()->meetingE164Label->text(), QString::fromLatin1(c.shown));
    Panel()->getMeetingInfoButton->click();
    const QString copied = Clipboard();
    const QStringList lines = copied.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << copied.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("会议名称 周会 <b>1</b>"));
    EXPECT_EQ(lines[1], QStringLiteral("会议号 %1").arg(QString::fromLatin1(c.shown)));
    EXPECT_EQ(lines[2], QStringLiteral("会议时间 05-31 09:05 - 05-31 10:30"));
    EXPECT_EQ(lines[3], QStringLiteral("入会链接 %1").arg(QString::fromLatin1(c.link)));
    EXPECT_FALSE(copied.contains(QStringLiteral("s3cret")));
    // Checks the clipboard's formats as well as its text. With an HTML version beside the plain
    // one, a program that prefers HTML would render the tags in the meeting name.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_FALSE(Panel()->messageView->isHidden());
    EXPECT_EQ(Panel()->messageLabel->text(), QStringLiteral("会议信息已复制成功"));
    view->closeInviteMemberView();
    drain();
  }
}

TEST_F(PanelInviteTest, TheLinkCopyIsPlainTextAndAnEmptyLinkStillSaysSo) {
  Open();
  EXPECT_EQ(Panel()->meetingShareConfLinkLabel->text(), QStringLiteral("https://meet.example/j/1234567"));
  EXPECT_EQ(Panel()->meetingShareConfLinkLabel->textFormat(), Qt::PlainText);
  EXPECT_FALSE(Panel()->meetingShareConfLinkLabel->openExternalLinks());
  Panel()->getMeetingLinkButton->click();
  EXPECT_EQ(Clipboard(), QStringLiteral("https://meet.example/j/1234567"));
  EXPECT_EQ(Panel()->messageLabel->text(), QStringLiteral("会议链接已复制成功"));
  // The message goes after two seconds.
  advance(1900);
  // The time is stepped to either side of the limit: still shown at 1900 ms, gone at 1900 + 100 =
  // 2000 ms.
  EXPECT_FALSE(Panel()->messageView->isHidden());
  advance(100);
  EXPECT_TRUE(Panel()->messageView->isHidden());
  view->closeInviteMemberView();
  drain();

  // Without a link there is nothing to copy: 复制链接 is not offered.
  Meeting("Weekly", "1234567", 9, 5, "05-31", "05-31", "10:30", "");
  Open();
  EXPECT_EQ(Panel()->meetingShareConfLinkLabel->text(), QString());
  // isVisibleTo() asks whether the button would show whenever the panel does, so a hidden
  // container between the two counts as well as the button's own state.
  EXPECT_FALSE(Panel()->getMeetingLinkButton->isVisibleTo(Panel())) << "an empty link offered for copying";
  view->closeInviteMemberView();
  drain();
  // A link again: offered again.
  Meeting("Weekly", "1234567", 9, 5, "05-31", "05-31", "10:30", "https://meet.example/j/1234567");
  Open();
  // The third opening shows that hiding the button is decided anew each time and does not stick to
  // the shared panel.
  EXPECT_TRUE(Panel()->getMeetingLinkButton->isVisibleTo(Panel()));
}

// Follows the two paths of initInviteMemberViewWithMeetingDetailData(). With nothing stored it
// keeps its arguments and leaves the labels for when the panel comes on screen. With data already
// stored it writes the labels straight away and keeps the earlier record.
TEST_F(PanelInviteTest, TheFirstOpenFillsOnScreenALaterCallFillsAtOnce) {
  InviteMemberViewControler* panel = Panel();
  panel->clearInviteMemberViewData();
  // The labels must exist before their text can be set, and here the panel has not been shown yet.
  // The name is then blanked, so that a fill done too early would be visible.
  panel->loadViewIfNeeded();
  panel->meetingNameLabel->setText(QString());
  auto first = model->meetingDetailData();
  panel->initInviteMemberViewWithMeetingDetailData(first, QStringLiteral("张三"));
  EXPECT_TRUE(panel->hasStoredData());
  EXPECT_EQ(panel->meetingNameLabel->text(), QString());
  // A second call while data is stored fills from its arguments at once,
  // the stored ones kept.
  auto other = std::make_shared<orb::MeetingDetailData>();
  other->setName(std::string("Other"));
  other->setE164(std::string("7654321"));
  panel->initInviteMemberViewWithMeetingDetailData(other, QStringLiteral("李四"));
  EXPECT_EQ(panel->meetingNameLabel->text(), QStringLiteral("Other"));
  EXPECT_EQ(panel->meetingE164Label->text(), QStringLiteral("765 4321"));
  EXPECT_EQ(panel->meetingInfoLoginUserNameLabel->text(), QStringLiteral("李四 邀请您参加会议"));
  // Compares the shared pointers, not the contents: the panel must still hold the very record of
  // the first call, although its labels now show "Other".
  EXPECT_EQ(panel->meetingDetailData, first);
  EXPECT_EQ(panel->loginUserName, QStringLiteral("张三"));
  // On screen: the stored record.
  panel->clearInviteMemberViewData();
  Open();
  EXPECT_EQ(panel->meetingNameLabel->text(), QStringLiteral("Weekly"));
  EXPECT_EQ(panel->meetingE164Label->text(), QStringLiteral("123 4567"));
}

TEST_F(PanelInviteTest, TheCloseButtonsHoverImage) {
  Open();
  InviteMemberViewControler* panel = Panel();
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭"));
  // The handler is called with a point in the panel's coordinates, so the result does not depend
  // on where the real cursor is. The point (2, 2) lies off the button and must bring the normal
  // image back.
  panel->mouseMoved(panel->closeViewButton->geometry().center());
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭-hover"));
  panel->mouseMoved(QPoint(2, 2));
  EXPECT_EQ(panel->closeButtonImageName(), QStringLiteral("弹框面板-关闭"));
  EXPECT_EQ(panel->closeViewButton->accessibleName(), QStringLiteral("关闭"));
}

// The meeting's window going with the panel open: the shared picker is not
// taken along.
TEST_F(PanelInviteTest, ThePickerOutlivesTheMeetingWindow) {
  model->meetingDetailData()->setIsManager(true);
  Open();
  // QPointer turns null when its object is destroyed, so it can be compared after the window has
  // gone. A plain pointer would dangle and prove nothing.
  QPointer<orbui::SelectContactViewController> picker = Panel()->selectContactViewController.data();
  ASSERT_NE(picker, nullptr);
  QPointer<InviteMemberViewControler> panel = Panel();
  NewMeetingPage();
  ASSERT_FALSE(HasFatalFailure());
  // Objects given to deleteLater() live on until this event is delivered. Forcing it now means the
  // picker is not counted as alive merely because its deletion was still waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(picker, nullptr);
  // The panel may have gone with the window, so it is touched only if it still exists. The picker
  // must be both alive and still the registered instance, or the next screen to ask for it would
  // get another one.
  if (panel != nullptr) panel->clearInviteMemberViewData();
  EXPECT_EQ(orbui::OrbViewController::registeredInstance<orbui::SelectContactViewController>(), picker.data());
  MeetingWindowFixture::OpenMeeting();
}

// The shared picker taken by another screen while the panel still held it
// (into the picker's own window here, with that screen's delegate, mode and
// search) stays there when the panel closes: shown, its state kept.
TEST_F(PanelInviteTest, APickerShownElsewhereStaysWhenThePanelCloses) {
  model->meetingDetailData()->setIsManager(true);
  Open();
  InviteMemberViewControler* panel = Panel();
  ASSERT_NE(panel->selectContactViewController, nullptr);
  QPointer<orbui::SelectContactViewController> picker = panel->selectContactViewController.data();
  ASSERT_EQ(picker->parentWidget(), panel->organizationView);
  orbui::SelectContactViewControllerDelegate elsewhere;
  // Whatever the checks find, the other screen's picker goes at the end.
  struct CloseElsewhere {
    QPointer<orbui::SelectContactViewController> picker;
    orbui::SelectContactViewControllerDelegate* delegate;
    ~CloseElsewhere() {
      if (picker == nullptr) return;
      // The delegate is a local of the test, so it must be detached before it goes out of scope.
      // closeAtEnd is declared after it and is therefore destroyed first, also when an ASSERT
      // leaves the test early. The comparison avoids removing a delegate that somebody else has
      // set.
      if (picker->delegate() == delegate) picker->setDelegate(nullptr);
      picker->closeViewController();
      QCoreApplication::processEvents();
    }
  } closeAtEnd{picker, &elsewhere};
  // Plays the other screen taking over: its own delegate, mode 3 instead of the panel's 2, then
  // the separate window. The panel is not told, so it still points at the picker when it closes.
  picker->setDelegate(&elsewhere);
  picker->initSelectContactDataWithType(3);
  picker->openModalWindowWithFrame(orbui::SelectContactViewController::modalFrameOnMainScreen());
  drain();
  auto* pickerWindow = orbui::OrbMacWindowController::registeredInstance<orbui::SelectContactWindowController>();
  ASSERT_NE(pickerWindow, nullptr);
  ASSERT_TRUE(pickerWindow->isAncestorOf(picker));
  picker->isSearch = true;
  picker->searchString = QStringLiteral("li");

  view->closeInviteMemberView();
  drain();
  EXPECT_FALSE(panel->isViewInSuperview());
  EXPECT_FALSE(panel->hasStoredData());
  EXPECT_EQ(panel->selectContactViewController, nullptr);
  ASSERT_NE(picker, nullptr);
  // Closing may drop the panel's own reference, but it must first see that the picker has another
  // parent now. Detaching it regardless, as after a normal close, would empty the other screen's
  // window.
  EXPECT_TRUE(pickerWindow->isAncestorOf(picker)) << "the panel took the picker out of the other screen's window";
  EXPECT_TRUE(pickerWindow->isVisible());
  EXPECT_TRUE(picker->isVisible());
  EXPECT_TRUE(picker->isWindowShowing());
  EXPECT_EQ(picker->selectContactType, 3);
  EXPECT_TRUE(picker->isSearch);
  EXPECT_EQ(picker->searchString, QStringLiteral("li"));
  EXPECT_EQ(picker->delegate(), &elsewhere);
}

// In the floating panel the keyboard reaches the panel's 关闭 by Tab, with
// the mark, and Return closes the panel.
TEST_F(PanelInviteTest, TheKeyboardClosesThePanel) {
  namespace kc = keyboardcontrols;
  ASSERT_NO_FATAL_FAILURE(OpenForTheKeyboard());
  InviteMemberViewControler* panel = Panel();
  QWidget* floating = panel->window();
  // The keyboard in use (a key typed) before the focus moves.
  kc::KeyTo(floating, Qt::Key_F20);
  // An ASSERT, since Return is sent next to whatever has the focus. If Tab had stopped on another
  // control, Return would press that one instead.
  ASSERT_TRUE(kc::TabOnto(floating, panel->closeViewButton, 20)) << "Tab never reaches the panel's 关闭";
  kc::ExpectAKeyboardControl(panel->closeViewButton, QStringLiteral("关闭"));
  kc::KeyTo(floating, Qt::Key_Return);
  drain();
  EXPECT_FALSE(panel->isViewInSuperview()) << "Return on 关闭 left the panel up";
  EXPECT_FALSE(view->isInviteMemberViewShow);
}

// Escape closes the panel as its close button does, wherever the keyboard
// is in it (the chair's contacts tab with its picker too).
TEST_F(PanelInviteTest, EscapeClosesThePanel) {
  namespace kc = keyboardcontrols;
  for (const bool chair : {false, true}) {
    SCOPED_TRACE(chair ? "the chair" : "a participant");
    // The role is set before the opening because the tabs are chosen then. The second round
    // reopens the same shared panel, so it also shows that a panel closed by Escape can be used
    // again.
    model->meetingDetailData()->setIsManager(chair);
    ASSERT_NO_FATAL_FAILURE(OpenForTheKeyboard());
    InviteMemberViewControler* panel = Panel();
    QWidget* floating = panel->window();
    if (chair) {
      ASSERT_NE(panel->selectContactViewController, nullptr);
      ASSERT_NE(panel->selectContactViewController->searchTextField, nullptr);
      // A text field can keep Escape for itself. With the focus in the picker's search field, this
      // shows that the key still gets through to the panel.
      panel->selectContactViewController->searchTextField->setFocus(Qt::TabFocusReason);
      drain();
    }
    kc::KeyTo(floating, Qt::Key_Escape);
    drain();
    EXPECT_FALSE(panel->isViewInSuperview()) << "Escape left the panel up";
    EXPECT_FALSE(view->isInviteMemberViewShow);
    // The floating window must disappear too, not just its content. It is hidden and not destroyed
    // at this point, so the pointer taken before the key can still be used.
    EXPECT_FALSE(floating->isVisible());
  }
}

}  // namespace panel_invite_local
}  // namespace orbuitest
