// The personal meeting room settings page over the main window, on the real
// room model, meeting-management adapter and client API: the controls filled
// from the user's room, the radio pairs and switches, the name and password
// filters (typed and pasted), the clipboard, the checks before sending, the
// change request as the bus carries it and its result (4161).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "account/personalmeetingroomsettingviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "lineedit_typing.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting_fixture.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/meeting/personalroommodel.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "toast_fixture.h"

namespace orbuitest {
namespace pmroom_page_local {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;
using orbui::PersonalMeetingRoomSettingViewController;

// Second body of the 4161 event after the rest error. FeedResult zeroes it, so the page gets an
// empty text whatever the result code.
struct PmroomResultText {
  char text[256];
};

// Builds a fresh room on each call, so a test can copy and alter one without changing the room
// SetUp stored. The id, name, number and password repeat those of PmroomUserTemplate and must be
// changed together with it. Protocol 2 checks the RTC button and dual mode 1 checks any venue; the
// mute and join-before-owner flags are left at their defaults, which the filling test expects to
// read as off.
std::shared_ptr<orb::PersonalMeetingRoomData> PmroomUserRoom() {
  auto room = std::make_shared<orb::PersonalMeetingRoomData>();
  room->name = "Li的会议";
  room->roomId = "tpl-1";
  room->meetingE164 = "0512119999";
  room->meetingProtocolType = 2;
  room->meetingDualMode = 1;
  room->isVideoWaterMark = true;
  room->hasPassword = true;
  room->password.assign("123456");
  return room;
}

// The same room in the client API's fixed-size form, kept in OrbModel beside the room data.
std::shared_ptr<TMTPeronalTemplate_Api> PmroomUserTemplate() {
  auto t = std::make_shared<TMTPeronalTemplate_Api>();
  // Clears the whole struct first, so a member not set below reads as zero or as an empty string.
  // The cast to void* tells the compiler that raw clearing is meant.
  std::memset(static_cast<void*>(t.get()), 0, sizeof *t);
  orbmeetingtest::Put(t->achTemplateID, "tpl-1");
  orbmeetingtest::Put(t->achName, "Li的会议");
  orbmeetingtest::Put(t->achPassword, "123456");
  orbmeetingtest::Put(t->achConfE164, "0512119999");
  t->dwBitrate = 2048;
  t->dwMaxJoinMt = 192;
  return t;
}

// Fixture for tests that drive the real page by clicks and keys. The window, master view and page
// are shared instances, not objects made per test, so TearDown has to detach the page and reset
// the global state that SetUp changes. The usual course is Open(), edits, a press of confirm, a
// look at the posted request, then FeedResult() for the answer.
class PmroomPageTest : public GuiTestOn<orbmeetingtest::MeetingModelTest> {
 protected:
  // The model's template and room are set before the page is fetched and opened, as the page fills
  // itself from them. ClearPosted comes last, so messages caused by showing the window do not
  // count against the checks in Open().
  void SetUp() override {
    // A fatal failure in a called function returns only from that function; the wrapper makes
    // SetUp stop as well instead of going on with a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(GuiTestOn<orbmeetingtest::MeetingModelTest>::SetUp());
    // Reports WiFi at all times, so the requests do not depend on the network of the machine
    // running the tests.
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::NDVersionUtil::setNovadeskCustomer(2);
    orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(PmroomUserTemplate());
    orb::OrbModel::setPersonalMeetingRoom(PmroomUserRoom());
    window = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
    window->showCentredAndActivate();
    page = OrbViewController::shareInstance<PersonalMeetingRoomSettingViewController>();
    drain();
    ClearPosted();
  }
  // Detaches the page before hiding the window; this also runs when a test has already closed the
  // page. The toast is dismissed so that the next test cannot read its text, and the globals go
  // back to their unset values. The base fixture is torn down last, after drain() has handled the
  // events these steps queued.
  void TearDown() override {
    page->removeFromSuperview();
    window->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orb::NDVersionUtil::setNovadeskCustomer(-1);
    orb::OrbModel::setPersonalMeetingRoom(nullptr);
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    drain();
    GuiTestOn<orbmeetingtest::MeetingModelTest>::TearDown();
  }

  // The page over the main window, as the personal information panel opens
  // it; the room's request to the platform taken.
  void Open() {
    // Callers wrap Open() in ASSERT_NO_FATAL_FAILURE, as the assertions here end only this
    // function. ExpectPosted followed by ExpectNothingPosted shows that opening posts one request,
    // for the user's own template id, and leaves no message over for the test's later checks.
    master->showPersonalMeetingRoomView();
    drain();
    ASSERT_EQ(page->parentWidget(), master);
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, {{"mt.TString", R"(value: "tpl-1")"}}));
    ExpectNothingPosted();
  }
  // Plays the platform's answer to a change request. In these tests 1000 is success and 20001 a
  // refusal. The drain lets the handlers run before the caller looks at the page.
  void FeedResult(uint32_t error) {
    PmroomResultText text;
    std::memset(&text, 0, sizeof text);
    // The bodies go in this order: the error first, then the text.
    Feed(4161, orbmeetingtest::RestError(error), text);
    drain();
  }
  void Retype(QLineEdit* field, const QString& text) {
    RetypeLineEdit(field, text);
    drain();
  }
  void Paste(QLineEdit* field, const QString& text) {
    PasteIntoLineEdit(field, text);
    drain();
  }
  // The password in the page's data, not the one in a field. Tests compare it with the field's
  // text to show that the two stay in step.
  std::string Password() const { return std::string(page->roomData().password.reveal()); }

  MasterWindowController* window = nullptr;
  MasterViewController* master = nullptr;
  PersonalMeetingRoomSettingViewController* page = nullptr;
};

// ---- filling

TEST_F(PmroomPageTest, TheControlsShowTheUsersRoom) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(page->geometry(), master->rect());
  EXPECT_EQ(page->meetingNameTextField->text(), QStringLiteral("Li的会议"));
  EXPECT_EQ(page->meetingNumberLabel->text(), QStringLiteral("0512119999"));
  // Plain text keeps a number containing markup characters from being rendered as rich text.
  EXPECT_EQ(page->meetingNumberLabel->textFormat(), Qt::PlainText);
  EXPECT_TRUE(page->rtcMeetingButton->isChecked());
  EXPECT_FALSE(page->traditionalButton->isChecked());
  EXPECT_TRUE(page->anyVenueButton->isChecked());
  EXPECT_FALSE(page->speechVenueButton->isChecked());
  EXPECT_FALSE(page->muteSwitchButton->isChecked());
  EXPECT_TRUE(page->videoWaterMarkSwitchButton->isChecked());
  EXPECT_FALSE(page->allowJoinBeforeOwnerButton->isChecked());
  EXPECT_TRUE(page->passwordSwitchButton->isChecked());
  // Unchecked means the password is masked, so the secure field is the one on show and holds the
  // text.
  EXPECT_FALSE(page->passwordSecureTextButton->isChecked());
  EXPECT_TRUE(page->passwordInputView->isVisible());
  EXPECT_TRUE(page->passwordSecureTextField->isVisible());
  EXPECT_EQ(page->passwordSecureTextField->echoMode(), QLineEdit::Password);
  EXPECT_EQ(page->passwordSecureTextField->text(), QStringLiteral("123456"));
  // Looks the controls up by object name, which can differ from the member's name:
  // traditionalButton is found as "traditionalMeetingButton".
  for (const char* name : {"personalMeetingRoomView",
                           "titleView",
                           "closeViewButton",
                           "meetingNameTextField",
                           "meetingNumberLabel",
                           "meetingNumberCopyButton",
                           "rtcMeetingButton",
                           "traditionalMeetingButton",
                           "anyVenueButton",
                           "speechVenueButton",
                           "muteSwitchButton",
                           "videoWaterMarkSwitchButton",
                           "passwordSwitchButton",
                           "passwordInputView",
                           "passwordBackgroundImageView",
                           "passwordTextField",
                           "passwordSecureTextField",
                           "passwordSecureTextButton",
                           "allowJoinBeforeOwnerButton",
                           "cancelButton",
                           "confirmButton"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr);
  }
}

TEST_F(PmroomPageTest, FillingFollowsProtocolDualModeAndPassword) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The optionals let a row leave a value out, which is a different case from a value the page
  // does not know.
  struct Row {
    const char* what;
    std::optional<int64_t> protocol;
    std::optional<int64_t> dual;
    const char* password;
    bool rtc, traditional, any, speech;
  };
  // Each row starts from RTC and any venue on.
  const Row rows[] = {
      {"traditional, speech venue, no password", 0, 0, "", false, true, false, true},
      {"RTC, any venue, a password", 2, 1, "8888", true, false, true, false},
      {"other values leave the buttons", 5, 7, "", true, false, true, false},
      {"missing values leave the buttons", std::nullopt, std::nullopt, "1", true, false, true, false},
  };
  // Fills the page twice per row. The first fill restores protocol 2 and dual mode 1, because a
  // value that matches no button leaves the previous choice standing. Protocol 5, for example, is
  // neither 0 nor 2, so RTC stays checked from the first fill; without that fill the result would
  // depend on the row before.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::PersonalMeetingRoomData start = *PmroomUserRoom();
    page->updatePersonalMeetingRoomViewWithData(start);
    orb::PersonalMeetingRoomData data = *PmroomUserRoom();
    data.meetingProtocolType = row.protocol;
    data.meetingDualMode = row.dual;
    data.password.assign(row.password);
    // The flag is true in all rows, even with an empty password. The first row still expects the
    // switch off, so the switch follows the password's text and not this flag.
    data.hasPassword = true;
    page->updatePersonalMeetingRoomViewWithData(data);
    EXPECT_EQ(page->rtcMeetingButton->isChecked(), row.rtc);
    EXPECT_EQ(page->traditionalButton->isChecked(), row.traditional);
    EXPECT_EQ(page->anyVenueButton->isChecked(), row.any);
    EXPECT_EQ(page->speechVenueButton->isChecked(), row.speech);
    const bool has = std::strlen(row.password) > 0;
    EXPECT_EQ(page->passwordSwitchButton->isChecked(), has);
    EXPECT_EQ(page->passwordInputView->isVisible(), has);
    EXPECT_FALSE(page->passwordSecureTextButton->isChecked());
    EXPECT_EQ(page->passwordSecureTextField->text(), QString::fromUtf8(row.password));
  }
}

// ---- the radio pairs and switches

TEST_F(PmroomPageTest, RadioPairsKeepOneOnAndSetTheValues) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Holds the button to click, as a pointer to member, and the full state expected afterwards. The
  // rows can thus be written without a page object at hand.
  struct Row {
    const char* what;
    QPushButton* PersonalMeetingRoomSettingViewController::*clicked;
    bool rtc, traditional, any, speech;
    int64_t protocol, dual;
  };
  // The rows form a chain: each starts from the state the one before left, so they cannot be
  // reordered or run singly. Open() gives RTC and any venue on. Clicking RTC turns it off and
  // traditional on (protocol 0); clicking traditional turns that off and RTC on (2); clicking
  // traditional again turns it on and RTC off (0). The venue rows then do the same with dual mode
  // 1 and 0.
  const Row rows[] = {
      {"RTC off selects traditional", &PersonalMeetingRoomSettingViewController::rtcMeetingButton, false, true, true,
       false, 0, 1},
      {"traditional off selects RTC", &PersonalMeetingRoomSettingViewController::traditionalButton, true, false, true,
       false, 2, 1},
      {"traditional on drops RTC", &PersonalMeetingRoomSettingViewController::traditionalButton, false, true, true,
       false, 0, 1},
      {"any venue off selects the speech venue", &PersonalMeetingRoomSettingViewController::anyVenueButton, false, true,
       false, true, 0, 0},
      {"speech venue off selects any venue", &PersonalMeetingRoomSettingViewController::speechVenueButton, false, true,
       true, false, 0, 1},
      {"speech venue on drops any venue", &PersonalMeetingRoomSettingViewController::speechVenueButton, false, true,
       false, true, 0, 0},
      {"RTC on drops traditional", &PersonalMeetingRoomSettingViewController::rtcMeetingButton, true, false, false,
       true, 2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(clickWidget(page->*(row.clicked)));
    drain();
    EXPECT_EQ(page->rtcMeetingButton->isChecked(), row.rtc);
    EXPECT_EQ(page->traditionalButton->isChecked(), row.traditional);
    EXPECT_EQ(page->anyVenueButton->isChecked(), row.any);
    EXPECT_EQ(page->speechVenueButton->isChecked(), row.speech);
    // A missing value becomes -1, which no row expects, so an unset field fails the check.
    EXPECT_EQ(page->roomData().meetingProtocolType.value_or(-1), row.protocol);
    EXPECT_EQ(page->roomData().meetingDualMode.value_or(-1), row.dual);
  }
  // The model holds the page's edit.
  ASSERT_TRUE(page->personalMeetingRoomSettingModel()->roomData());
  // Protocol 2 is what the last row leaves behind.
  EXPECT_EQ(page->personalMeetingRoomSettingModel()->roomData()->meetingProtocolType.value_or(-1), 2);
  // Edits stay in the page and its model; nothing goes out before confirm.
  ExpectNothingPosted();
}

TEST_F(PmroomPageTest, SwitchesStoreTheirFlags) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The room starts with mute off, the watermark on and join-before-owner off, so one click flips
  // each flag to the opposite of what was loaded.
  ASSERT_TRUE(clickWidget(page->muteSwitchButton));
  ASSERT_TRUE(clickWidget(page->videoWaterMarkSwitchButton));
  ASSERT_TRUE(clickWidget(page->allowJoinBeforeOwnerButton));
  drain();
  EXPECT_TRUE(page->roomData().isInitMute);
  EXPECT_FALSE(page->roomData().isVideoWaterMark);
  EXPECT_TRUE(page->roomData().isAllowJoinBeforeOwner);
  ASSERT_TRUE(clickWidget(page->muteSwitchButton));
  drain();
  EXPECT_FALSE(page->roomData().isInitMute);
}

// Switching the password off erases it from the data as well as hiding the input. Switching it on
// again does not bring "123456" back: the flag is set while the password is empty, a state confirm
// refuses.
TEST_F(PmroomPageTest, PasswordOffAndOnLeavesBothFieldsEmpty) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(clickWidget(page->passwordSwitchButton));  // off
  drain();
  EXPECT_FALSE(page->passwordInputView->isVisible());
  EXPECT_FALSE(page->roomData().hasPassword);
  EXPECT_EQ(Password(), "");
  ASSERT_TRUE(clickWidget(page->passwordSwitchButton));  // on again
  drain();
  EXPECT_TRUE(page->passwordInputView->isVisible());
  EXPECT_TRUE(page->roomData().hasPassword);
  EXPECT_EQ(page->passwordTextField->text(), QString());
  EXPECT_EQ(page->passwordSecureTextField->text(), QString());
  // Confirm asks for the digits and sends nothing.
  ASSERT_TRUE(clickWidget(page->confirmButton));
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("请输入会议密码"));
  ExpectNothingPosted();
}

// ---- the fields

TEST_F(PmroomPageTest, TheFieldsFilterWhatIsTypedAndPasted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // start is typed into the emptied field, then input is typed or pasted after it. result is
  // expected both in the field and in the page's data.
  struct Row {
    const char* what;
    bool secure;  // else the name
    const char* start;
    bool paste;
    const char* input;
    const char* result;
  };
  // Limits in the rows are 16 digits for the password and 32 characters for the name. The pasted
  // "9 8-7" is reduced to 987 first and cut afterwards: 14 digits are there, two more fit, so 98
  // is added. Cutting before filtering would keep "9 " and add only the 9. The emoji takes two
  // UTF-16 units in a QString, and both must go, while the underscore and digits of a name stay.
  const Row rows[] = {
      {"letters in the password leave the digits", true, "", false, "12ab34", "1234"},
      {"a seventeenth digit is not taken", true, "1234567890123456", false, "7", "1234567890123456"},
      {"a pasted password keeps its digits, cut to fit", true, "12345678901234", true, "9 8-7", "1234567890123498"},
      {"a space and an emoji in the name are dropped", false, "", true, "周 会😀_1", "周会_1"},
      {"a 33rd name character is not taken", false, "abcdefghijklmnopqrstuvwxyz012345", false, "6",
       "abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QLineEdit* field = row.secure ? page->passwordSecureTextField : page->meetingNameTextField;
    Retype(field, QString::fromUtf8(row.start));
    PasteOrTypeIntoLineEdit(field, QString::fromUtf8(row.input), row.paste);
    drain();
    EXPECT_EQ(field->text(), QString::fromUtf8(row.result));
    if (row.secure) {
      EXPECT_EQ(Password(), row.result);
    } else {
      // The "-" tells a name that was never set from one that was set to an empty string.
      EXPECT_EQ(page->roomData().name.value_or("-"), row.result);
    }
  }
  // The clear field filters the same.
  ASSERT_TRUE(clickWidget(page->passwordSecureTextButton));
  drain();
  Retype(page->passwordTextField, QStringLiteral("5x6"));
  EXPECT_EQ(page->passwordTextField->text(), QStringLiteral("56"));
  EXPECT_EQ(Password(), "56");
}

// The two password fields are separate widgets, so each swap has to carry the text, selection and
// caret across and empty the field being hidden.
TEST_F(PmroomPageTest, ShowingThePasswordKeepsTextAndSelection) {
  ASSERT_NO_FATAL_FAILURE(Open());
  page->passwordSecureTextField->setFocus(Qt::OtherFocusReason);
  // Start 1 and length 3 select "234" in "123456"; the clear field must show the same start and
  // text after the swap.
  page->passwordSecureTextField->setSelection(1, 3);
  ASSERT_TRUE(clickWidget(page->passwordSecureTextButton));
  drain();
  EXPECT_TRUE(page->passwordTextField->isVisible());
  EXPECT_FALSE(page->passwordSecureTextField->isVisible());
  EXPECT_EQ(page->passwordTextField->text(), QStringLiteral("123456"));
  EXPECT_EQ(page->passwordTextField->selectionStart(), 1);
  EXPECT_EQ(page->passwordTextField->selectedText(), QStringLiteral("234"));
  EXPECT_EQ(page->passwordSecureTextField->text(), QString());  // no hidden copy
  // Setting the caret also drops the selection, so the way back tests a bare caret position.
  page->passwordTextField->setCursorPosition(4);
  ASSERT_TRUE(clickWidget(page->passwordSecureTextButton));
  drain();
  EXPECT_TRUE(page->passwordSecureTextField->isVisible());
  EXPECT_FALSE(page->passwordTextField->isVisible());
  EXPECT_EQ(page->passwordSecureTextField->text(), QStringLiteral("123456"));
  EXPECT_EQ(page->passwordSecureTextField->cursorPosition(), 4);
  EXPECT_EQ(page->passwordTextField->text(), QString());
  EXPECT_EQ(Password(), "123456");
}

// Tab goes from the password field to its show/hide button (with the
// mark); Return on it shows the password and leaves the page up.
TEST_F(PmroomPageTest, TheKeyboardReachesTheShowPasswordButton) {
  namespace kc = keyboardcontrols;
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(kc::ActivateForKeys(window));
  // Starts on the masked field, so that a single Tab shows which control comes next in the focus
  // order.
  page->passwordSecureTextField->setFocus(Qt::TabFocusReason);
  kc::KeyTo(window, Qt::Key_Tab);
  // A two-state button: a check box to assistive tools.
  kc::ExpectAKeyboardControl(page->passwordSecureTextButton, QStringLiteral("显示密码"), QAccessible::CheckBox);
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  EXPECT_TRUE(page->passwordTextField->isVisible()) << "Return on the button shows no password";
  EXPECT_EQ(page->passwordTextField->text(), QStringLiteral("123456"));
  EXPECT_EQ(page->parentWidget(), master) << "Return on the button confirmed the page";
  // Needed beside the parent check: a confirm leaves the page up until its result arrives, so only
  // a posted change request would give it away.
  ExpectNothingPosted();
  // The caret goes into the shown field; Tab comes back to the button.
  EXPECT_EQ(QApplication::focusWidget(), page->passwordTextField);
  kc::KeyTo(window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page->passwordSecureTextButton);
  kc::KeyTo(window, Qt::Key_Space);
  drain();
  EXPECT_TRUE(page->passwordSecureTextField->isVisible()) << "the space bar on the button hides it again";
}

TEST_F(PmroomPageTest, TheSecureFieldGivesNoTextAndTheMenusOfferNoCopy) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // This is the interface a screen reader would query. Value, name and the text interface are
  // checked one by one, as each could give the password away.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(page->passwordSecureTextField);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->text(QAccessible::Value).contains(QStringLiteral("123456")));
  EXPECT_FALSE(a->text(QAccessible::Name).contains(QStringLiteral("123456")));
  // A control need not offer a text interface; with none there is nothing more to read.
  if (QAccessibleTextInterface* t = a->textInterface()) {
    EXPECT_FALSE(t->text(0, t->characterCount()).contains(QStringLiteral("123456")));
  }
  // The context menus of both fields: paste, no copy or cut; shown without
  // a nested event loop.
  ASSERT_TRUE(clickWidget(page->passwordSecureTextButton));
  drain();
  for (QLineEdit* field : {page->passwordTextField, page->passwordSecureTextField}) {
    SCOPED_TRACE(field->objectName().toStdString());
    // Only one of the two fields is on show at a time, so the other is shown by hand to give it a
    // menu too.
    field->show();
    field->setText(QStringLiteral("123456"));
    field->selectAll();
    // The menu offers its paste while the clipboard holds text.
    QGuiApplication::clipboard()->setText(QStringLiteral("7a8"));
    QMenu* menu = ShowLineEditMenu(field);
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // Counts the copy and cut actions found. Without the count, the loop would pass unnoticed if
    // the actions had other object names and were never checked.
    int hidden = 0;
    for (QAction* action : menu->actions()) {
      if (action->objectName() == QLatin1String("edit-copy") || action->objectName() == QLatin1String("edit-cut")) {
        EXPECT_FALSE(action->isVisible() || action->isEnabled()) << action->objectName().toStdString();
        ++hidden;
      }
      if (action->objectName() == QLatin1String("edit-paste")) paste = action;
    }
    EXPECT_EQ(hidden, 2);
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->isEnabled());
    // The menu's paste goes through the digit filter.
    field->setCursorPosition(int(field->text().size()));
    paste->trigger();
    drain();
    EXPECT_EQ(field->text(), QStringLiteral("12345678"));
    EXPECT_EQ(Password(), "12345678");
    // The menu was opened without its own event loop, so it has to be closed here before the next
    // field's menu is shown.
    menu->close();
    drain();
  }
}

TEST_F(PmroomPageTest, OnlyTheCopyButtonFillsTheClipboardWithTheStoredNumber) {
  ASSERT_NO_FATAL_FAILURE(Open());
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Neither password field hands out its text.
  ASSERT_TRUE(clickWidget(page->passwordSecureTextButton));
  drain();
  for (QLineEdit* field : {page->passwordTextField, page->passwordSecureTextField}) {
    SCOPED_TRACE(field->objectName().toStdString());
    // A known text to compare with: if it is still there after both shortcuts, neither copy nor
    // cut wrote to the clipboard. The field's unchanged text shows that cut removed nothing
    // either.
    clipboard->setText(QStringLiteral("before"));
    // Shows the field that is hidden at this point, so that it can take the focus and the
    // shortcuts.
    field->show();
    field->setText(QStringLiteral("123456"));
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QTest::keySequence(field, QKeySequence::Copy);
    QTest::keySequence(field, QKeySequence::Cut);
    drain();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
  }
  // The copy uses the stored room, also while the name is edited.
  Retype(page->meetingNameTextField, QStringLiteral("Edited"));
  ASSERT_TRUE(clickWidget(page->meetingNumberCopyButton));
  drain();
  EXPECT_EQ(clipboard->text(), QStringLiteral("0512119999"));
  EXPECT_EQ(ToastText(), QStringLiteral("会议号码复制成功"));
  ExpectNothingPosted();
}

// ---- confirm, close and cancel

TEST_F(PmroomPageTest, AnEmptyNameIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Retype(page->meetingNameTextField, QString());
  // Clearing the field stores an empty name, not a missing one.
  EXPECT_EQ(page->roomData().name.value_or("-"), "");
  ASSERT_TRUE(clickWidget(page->confirmButton));
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("请输入会议名称"));
  ExpectNothingPosted();
  EXPECT_TRUE(page->isVisible());
}

TEST_F(PmroomPageTest, ConfirmSendsTheEditAndSuccessClosesThePage) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Retype(page->meetingNameTextField, QStringLiteral("Weekly"));
  // Open() leaves the password masked, so the secure field is the one to edit.
  Retype(page->passwordSecureTextField, QStringLiteral("7788"));
  ASSERT_TRUE(clickWidget(page->muteSwitchButton));
  ASSERT_TRUE(clickWidget(page->confirmButton));
  drain();
  // The request joins the three edits with values loaded from the room: the template id and the
  // watermark flag were not touched by this test.
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req,
                   {{"mt.TMTPeronalTemplate",
                     R"(templateID: "tpl-1" name: "Weekly" password: "7788" initmute: true water_mark: true)"}}));
  ExpectNothingPosted();
  // Sending does not close the page; it waits for the result.
  EXPECT_TRUE(page->isVisible());
  // Success closes the page, drops the model's working room and writes the edits to the stored
  // room. There is no toast, as the closing page is the sign of success.
  FeedResult(1000);
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_FALSE(page->isVisible());
  EXPECT_FALSE(page->personalMeetingRoomSettingModel()->roomData());
  const auto stored = orb::OrbModel::getPersonalMeetingRoom();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name.value_or(""), "Weekly");
  EXPECT_EQ(stored->password.reveal(), "7788");
  EXPECT_TRUE(stored->isInitMute);
  EXPECT_EQ(ToastText(), QString());
}

// Here the page lies over the create form instead of the master view, so Open() is not used and
// its steps are repeated against the form. The form must survive the page's closing and show the
// room's new password state.
TEST_F(PmroomPageTest, SuccessFromTheCreateFormUpdatesItsRoomRow) {
  // The configuration file is created before the key is changed in it; the key is set before the
  // form is filled, so that the form shows its personal room row.
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifyLocalConfigValueOnKey("PersonalMeetingRoomState", orb::PlistValue(true));
  auto* form = OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
  // Clears any model the shared form still holds before it is filled again.
  form->setCreateMeetingModel(nullptr);
  form->addToView(master);
  form->initCreateMeetingView();
  drain();
  // Drops what the form posted while filling, so that the checks below see the page's messages.
  ClearPosted();
  ASSERT_TRUE(form->personalMeetingButtonView->isVisible());
  EXPECT_EQ(form->personalPasswordLabel->text(), QStringLiteral("已开启会议密码"));
  form->personalMeetingButtonClicked();
  drain();
  ASSERT_EQ(page->parentWidget(), form);
  EXPECT_EQ(page->geometry(), form->rect());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req));
  ASSERT_TRUE(clickWidget(page->passwordSwitchButton));  // off
  ASSERT_TRUE(clickWidget(page->confirmButton));
  drain();
  // With the switch off, the password is sent as an empty string, which is how the request removes
  // it.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req,
                           {{"mt.TMTPeronalTemplate", R"(templateID: "tpl-1" password: "")"}}));
  FeedResult(1000);
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_TRUE(form->isViewInSuperview());
  // The label read "已开启会议密码" before; it changes once the result is accepted, without the form
  // being reopened.
  EXPECT_EQ(form->personalPasswordLabel->text(), QStringLiteral("未开启会议密码"));
  // TearDown detaches the page but not the form, so the test closes the form itself.
  form->closeCreateViewButtonClicked();
  drain();
}

TEST_F(PmroomPageTest, ARefusalKeepsThePageAndItsEdits) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Retype(page->meetingNameTextField, QStringLiteral("Weekly"));
  ASSERT_TRUE(clickWidget(page->confirmButton));
  drain();
  // The content of the request is checked in the success test; here it is only taken out of the
  // way.
  ClearPosted();
  FeedResult(20001);
  EXPECT_EQ(ToastText(), QStringLiteral("更新失败"));
  EXPECT_EQ(page->parentWidget(), master);
  EXPECT_EQ(page->meetingNameTextField->text(), QStringLiteral("Weekly"));
  // The edit lives in the page's own data until a result of success, so the stored room keeps its
  // old name and the user can confirm again.
  EXPECT_EQ(orb::OrbModel::getPersonalMeetingRoom()->name.value_or(""), "Li的会议");
}

TEST_F(PmroomPageTest, CloseAndCancelDropTheEdits) {
  // Runs the same steps for both buttons. Each round opens the page twice: once to make edits and
  // leave, once to see that the page is filled from the stored room again.
  for (QPushButton* PersonalMeetingRoomSettingViewController::*button :
       {&PersonalMeetingRoomSettingViewController::cancelButton,
        &PersonalMeetingRoomSettingViewController::closeViewButton}) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SCOPED_TRACE((page->*button)->objectName().toStdString());
    Retype(page->meetingNameTextField, QStringLiteral("Dropped"));
    // One click each turns the password and RTC off, the opposite of the stored room, so an edit
    // that survived would show after reopening.
    ASSERT_TRUE(clickWidget(page->passwordSwitchButton));
    ASSERT_TRUE(clickWidget(page->rtcMeetingButton));
    ASSERT_TRUE(clickWidget(page->*button));
    drain();
    EXPECT_EQ(page->parentWidget(), nullptr);
    // Checked before the page is opened again, since opening posts a request of its own.
    ExpectNothingPosted();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(page->meetingNameTextField->text(), QStringLiteral("Li的会议"));
    EXPECT_TRUE(page->passwordSwitchButton->isChecked());
    EXPECT_EQ(page->passwordSecureTextField->text(), QStringLiteral("123456"));
    EXPECT_TRUE(page->rtcMeetingButton->isChecked());
    // Leaves the page detached, so the next round starts as the first did.
    page->removeFromSuperview();
  }
}

// The keyboard answers as the page's buttons do, from the field that has
// the focus: Escape is "取消" (the edits dropped), Return and Enter "确定".
TEST_F(PmroomPageTest, EscapeCancelsAndReturnConfirmsFromTheFocusedField) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Retype(page->meetingNameTextField, QStringLiteral("Dropped"));
  // The key goes to the name field and not to the page, so it must travel from the focused control
  // up to the page's handling.
  QTest::keyClick(page->meetingNameTextField, Qt::Key_Escape);
  drain();
  EXPECT_EQ(page->parentWidget(), nullptr) << "Escape left the page up";
  ExpectNothingPosted();
  // Qt has separate codes for the main Return key and the keypad's Enter, so each is tried.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(QTest::toString(key));
    ASSERT_NO_FATAL_FAILURE(Open());
    // For the first key this also shows that the name typed before Escape was dropped.
    EXPECT_EQ(page->meetingNameTextField->text(), QStringLiteral("Li的会议"));
    Retype(page->meetingNameTextField, QStringLiteral("Weekly"));
    QTest::keyClick(page->meetingNameTextField, key);
    drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req));
    ExpectNothingPosted();
    // No result is fed, so the page is still waiting and has to be removed by hand before the next
    // key's Open().
    page->removeFromSuperview();
    drain();
  }
}

TEST_F(PmroomPageTest, TheCloseButtonFollowsThePointer) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // mouseMoved takes a point in the page's coordinates, so the button's centre is mapped from its
  // own.
  const QPoint onClose = page->closeViewButton->mapTo(page, page->closeViewButton->rect().center());
  // Called directly, so the test does not depend on where the real pointer is.
  page->mouseMoved(onClose);
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  // A point by the page's top left corner, off the button, which must bring the normal image back.
  page->mouseMoved(QPoint(2, 2));
  EXPECT_EQ(page->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
}

}  // namespace pmroom_page_local
}  // namespace orbuitest
