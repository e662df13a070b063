// The start-meeting form's fields and rows over its real model: the reset on
// every show, the name field's limit and filter (typed and pasted, at any
// caret), the password fields (digits only, 16, emptied by the switch, the
// secure one giving assistive tools no text), the device switches stored at
// once, the participant count, the personal meeting room row by edition,
// setting and record, the copy button and the pointer feedback.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "golden.h"
#include "mcreate_fixture.h"

namespace mcreatetest {

// Adds nothing to the fixture; it gives the field tests a suite name of their own.
class MCreateFieldsTest : public MCreateFormTest {};

TEST_F(MCreateFieldsTest, EveryShowResetsTheForm) {
  // The two flags get opposite values, so switches wired to each other's key would fail below.
  // They are stored before the form opens because the show reads them.
  StoreFlag("LocalCameraState", true);
  StoreFlag("MicrophoneState", false);
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Alice的会议"));
  EXPECT_TRUE(form->createMeetingButton->isEnabled());
  // The count includes the user: nobody picked gives 1.
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（1）"));
  EXPECT_FALSE(form->passwordSwitchButton->isChecked());
  EXPECT_TRUE(form->passwordInputView->isHidden());
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "");
  EXPECT_TRUE(form->cameraSwitchButton->isChecked());
  EXPECT_FALSE(form->microphoneSwitchButton->isChecked());
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  EXPECT_EQ(form->closeViewButton->accessibleName(), QStringLiteral("关闭"));

  // Changed input is gone at the next show; a user without a contact name
  // gets the login name.
  form->meetingNameTextField->setText(QStringLiteral("x"));
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  // Two picked contacts raise the count to 3, so the 1 expected after the next show proves a reset
  // and not an untouched title.
  form->closeAddMeetingViewWithConfirm(true, 2);
  ASSERT_TRUE(Press(form->closeViewButton));
  EXPECT_FALSE(FormShown());
  // An empty contact name makes the form fall back to the login name.
  SetUser("", "alice01");
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("alice01的会议"));
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（1）"));
  EXPECT_TRUE(form->passwordInputView->isHidden());
}

TEST_F(MCreateFieldsTest, TypedRefusedCharactersAreDroppedAndAPasteIsFiltered) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  form->meetingNameTextField->clear();
  Commit(form->meetingNameTextField, QStringLiteral("周"));
  Commit(form->meetingNameTextField, QStringLiteral("会"));
  // The space is refused on its own, without disturbing the text before it or the "A" typed next.
  ASSERT_TRUE(TypeInto(form->meetingNameTextField, QStringLiteral(" ")));
  ASSERT_TRUE(TypeInto(form->meetingNameTextField, QStringLiteral("A")));
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("周会A"));

  form->meetingNameTextField->clear();
  // Of the five characters "#" is allowed and "!" is not, so four remain and the caret ends at 4,
  // behind the last one kept.
  QGuiApplication::clipboard()->setText(QStringLiteral("会议#1!"), QClipboard::Clipboard);
  form->meetingNameTextField->setFocus(Qt::OtherFocusReason);
  // Qt maps the Control modifier to the Command key on macOS, so this is the paste shortcut there
  // too.
  QTest::keyClick(form->meetingNameTextField, Qt::Key_V, Qt::ControlModifier);
  drain();
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("会议#1"));
  EXPECT_EQ(form->meetingNameTextField->cursorPosition(), 4);
  // The name reaches the model only on create.
  EXPECT_NE(form->ownCreateMeetingModel()->meetingName(), std::optional<std::string>("会议#1"));
}

TEST_F(MCreateFieldsTest, AFullNameRefusesOneMoreCharacterAtAnyCaret) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // Sixteen Chinese characters and sixteen letters make 32. The mix shows that the limit counts
  // characters: in UTF-8 the same name takes 16 × 3 + 16 = 64 bytes.
  const QString full = QStringLiteral("会议").repeated(8) + QStringLiteral("abcdefghijklmnop");
  ASSERT_EQ(full.size(), 32);
  // Both ends, the places next to them, and 16, where the Chinese part meets the letters.
  // Inserting and then cutting the tail would pass at 32 but lose the final "p" at 0, so the caret
  // in front and in the middle matters most.
  for (const int caret : {0, 1, 16, 31, 32}) {
    SCOPED_TRACE(caret);
    form->meetingNameTextField->setText(full);
    // Comes after setText, which moves the caret to the end.
    form->meetingNameTextField->setCursorPosition(caret);
    Commit(form->meetingNameTextField, QStringLiteral("周"));
    EXPECT_EQ(form->meetingNameTextField->text(), full);
    EXPECT_EQ(form->meetingNameTextField->cursorPosition(), caret);
  }
  // A paste into a nearly full name keeps what fits.
  form->meetingNameTextField->setText(full.left(30));
  // Two places are free. The filter has to run before the cut: "X Y Z" becomes "XYZ", of which
  // "XY" fits. Cutting first would leave "X " and then only "X".
  QGuiApplication::clipboard()->setText(QStringLiteral("X Y Z"), QClipboard::Clipboard);
  QTest::keyClick(form->meetingNameTextField, Qt::Key_V, Qt::ControlModifier);
  drain();
  EXPECT_EQ(form->meetingNameTextField->text(), full.left(30) + QStringLiteral("XY"));
}

TEST_F(MCreateFieldsTest, AnEmptyNameDisablesCreate) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  form->meetingNameTextField->setFocus(Qt::OtherFocusReason);
  // Emptied by a real key press, so the form's own edit handling has to disable the button.
  form->meetingNameTextField->selectAll();
  QTest::keyClick(form->meetingNameTextField, Qt::Key_Backspace);
  drain();
  EXPECT_EQ(form->meetingNameTextField->text(), QString());
  EXPECT_FALSE(form->createMeetingButton->isEnabled());
  ASSERT_TRUE(TypeInto(form->meetingNameTextField, QStringLiteral("!")));  // refused: still empty
  EXPECT_FALSE(form->createMeetingButton->isEnabled());
  // One accepted character is enough to enable it again.
  ASSERT_TRUE(TypeInto(form->meetingNameTextField, QStringLiteral("z")));
  EXPECT_TRUE(form->createMeetingButton->isEnabled());
}

TEST_F(MCreateFieldsTest, PasswordsKeepDigitsUpToSixteenAndTheSwitchEmptiesThem) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(form->passwordInputView->isVisible());
  ASSERT_TRUE(form->passwordSecureTextField->isVisible());
  // Keystrokes arrive one at a time; each letter is dropped and the digits on either side stay in
  // order.
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("1a2b3c")));
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("123"));
  // The password reaches the model with every edit, unlike the name, which waits for create.
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "123");
  // Three digits are there already, so these thirteen fill the field to exactly 16.
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("4567890123456")));
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("1234567890123456"));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("7")));  // the 17th digit
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "1234567890123456");

  // Off and on again: both fields empty, no password.
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  EXPECT_TRUE(form->passwordInputView->isHidden());
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  EXPECT_EQ(form->passwordSecureTextField->text(), QString());
  EXPECT_EQ(form->passwordTextField->text(), QString());
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "");
}

TEST_F(MCreateFieldsTest, TheSecureFieldGivesNoTextAndShowingCarriesTheTextOver) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("86420")));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form->passwordSecureTextField);
  ASSERT_NE(a, nullptr);
  // Value, name and the text interface are the three ways checked here by which a screen reader
  // could get at the digits.
  EXPECT_FALSE(a->text(QAccessible::Value).contains(QStringLiteral("86420")));
  EXPECT_FALSE(a->text(QAccessible::Name).contains(QStringLiteral("86420")));
  // The interface may be missing, and then there is no text to read through it.
  if (QAccessibleTextInterface* t = a->textInterface()) {
    EXPECT_FALSE(t->text(0, t->characterCount()).contains(QStringLiteral("86420")));
  }

  // Shown: the plain field takes the text and the caret; hidden again: back.
  form->passwordSecureTextField->setCursorPosition(2);
  ASSERT_TRUE(Press(form->passwordSecureTextButton));
  EXPECT_TRUE(form->passwordTextField->isVisible());
  EXPECT_TRUE(form->passwordSecureTextField->isHidden());
  EXPECT_EQ(form->passwordTextField->text(), QStringLiteral("86420"));
  EXPECT_EQ(form->passwordTextField->cursorPosition(), 2);
  EXPECT_EQ(form->passwordSecureTextField->text(), QString());  // no hidden copy
  // Typed at caret 2: "86" + "9" + "420" gives "869420", and the "x" is dropped, so the plain
  // field filters like the secure one.
  ASSERT_TRUE(TypeInto(form->passwordTextField, QStringLiteral("9x")));
  EXPECT_EQ(form->passwordTextField->text(), QStringLiteral("869420"));
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "869420");
  ASSERT_TRUE(Press(form->passwordSecureTextButton));
  EXPECT_TRUE(form->passwordSecureTextField->isVisible());
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("869420"));
  // Only the visible field holds the password; the other is emptied at each change.
  EXPECT_EQ(form->passwordTextField->text(), QString());
  // Other states change nothing.
  form->passwordSecureTextButtonClicked(2);
  form->passwordSwitchButtonClicked(5);
  EXPECT_TRUE(form->passwordSecureTextField->isVisible());
  EXPECT_EQ(form->ownCreateMeetingModel()->meetingPassword(), "869420");

  // Shown when the form closes: the next show hides it again, empty.
  ASSERT_TRUE(Press(form->passwordSecureTextButton));
  ASSERT_TRUE(Press(form->closeViewButton));
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  EXPECT_TRUE(form->passwordSecureTextField->isVisible());
  EXPECT_TRUE(form->passwordTextField->isHidden());
  EXPECT_FALSE(form->passwordSecureTextButton->isChecked());
  EXPECT_EQ(form->passwordSecureTextField->text(), QString());
}

TEST_F(MCreateFieldsTest, TheFormFollowsItsHostsSize) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  const QSize before = master->size();
  master->window()->resize(master->window()->size() + QSize(60, 40));
  drain();
  // Without a real change of size the geometry check below would prove nothing.
  EXPECT_NE(master->size(), before);
  EXPECT_EQ(form->geometry(), master->rect());
  // QRect::center works in whole pixels, so each axis can be off by one through rounding; that
  // makes a Manhattan distance of 2.
  EXPECT_LE((form->createMeetingView->geometry().center() - form->rect().center()).manhattanLength(), 2);
}

TEST_F(MCreateFieldsTest, DeviceSwitchesAreStoredAtOnceAndAMouseDownPutsThePanelAway) {
  // Both start off, so the first press of each switch has to store true.
  StoreFlag("LocalCameraState", false);
  StoreFlag("MicrophoneState", false);
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_TRUE(form->extendView->isHidden());
  ASSERT_TRUE(Press(form->extendButton));
  ASSERT_TRUE(form->extendView->isVisible());
  ASSERT_TRUE(Press(form->cameraSwitchButton));
  EXPECT_EQ(StoredFlag("LocalCameraState"), std::optional<bool>(true));
  ASSERT_TRUE(Press(form->microphoneSwitchButton));
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(true));
  // A second press shows that switching off is stored too, and not just switching on.
  ASSERT_TRUE(Press(form->microphoneSwitchButton));
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(false));
  form->cameraSwitchButtonClicked(3);  // ignored
  EXPECT_EQ(StoredFlag("LocalCameraState"), std::optional<bool>(true));

  // The pointer over a row lights it; a mouse-down on the dimmed layer
  // reaches the main page, which puts the panel away.
  form->mouseMoved(form->extendView->mapTo(form->createMeetingView, form->cameraView->geometry().center()));
  EXPECT_TRUE(form->cameraView->styleSheet().contains(QStringLiteral("#ffeff1f2")));
  EXPECT_TRUE(form->microphoneView->styleSheet().contains(QStringLiteral("#ffffffff")));
  // A point in the form's corner, outside the centred panel, so the click lands on the dimmed
  // layer.
  QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(4, 4));
  drain();
  EXPECT_TRUE(form->extendView->isHidden());
  // Putting the panel away also takes the highlight off the row, even though no further pointer
  // move was reported.
  EXPECT_TRUE(form->cameraView->styleSheet().contains(QStringLiteral("#ffffffff")));
  // The same click must not close the form itself.
  EXPECT_TRUE(FormShown());
}

TEST_F(MCreateFieldsTest, ThePointerSwapsTheCloseAndAddImages) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // The close button lies in titleView, so its centre is mapped to the panel. The add button's
  // geometry is used below as it is, already in panel coordinates.
  const QPoint overClose = form->titleView->mapTo(form->createMeetingView, form->closeViewButton->geometry().center());
  form->mouseMoved(overClose);
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  EXPECT_EQ(form->addMeetingMemberButton->property("imageName").toString(), QStringLiteral("会议日程-添加成员-normal"));
  form->mouseMoved(form->addMeetingMemberButton->geometry().center());
  // Each move settles both images, so going straight from one button to the other leaves no hover
  // image behind.
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  EXPECT_EQ(form->addMeetingMemberButton->property("imageName").toString(), QStringLiteral("会议日程-添加成员-hover"));
  // Real motion over the panel does the same.
  QTest::mouseMove(form->createMeetingView, QPoint(10, form->createMeetingView->height() - 10));
  drain();
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  // Aimed at the button and not at the panel, so motion over a child widget has to reach the hover
  // handling as well.
  QTest::mouseMove(form->closeViewButton, form->closeViewButton->rect().center());
  drain();
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
}

TEST_F(MCreateFieldsTest, TheAddButtonCountsThePickedContactsAndTheUser) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // Setting the flag by hand gives the form the state of an open picker without showing the picker
  // window.
  form->isAddingMember = true;  // the picker is open
  ASSERT_TRUE(Press(form->closeViewButton));
  EXPECT_TRUE(FormShown());  // closing waits for the picker
  ASSERT_TRUE(Press(form->createMeetingButton));
  // Create is held back too: not even the name check is sent while members are being added.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConfNameVerify_Req), 0u);
  EXPECT_TRUE(form->closeAddMeetingViewWithConfirm(true, 3));
  EXPECT_FALSE(form->isAddingMember);
  // Three picked contacts and the user make 4.
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（4）"));
  form->isAddingMember = true;
  // Without confirmation the 7 is ignored, but the adding state still ends, which is why the close
  // below succeeds.
  form->closeAddMeetingViewWithConfirm(false, 7);
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（4）"));
  ASSERT_TRUE(Press(form->closeViewButton));
  EXPECT_FALSE(FormShown());
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（1）"));
}

TEST_F(MCreateFieldsTest, ThePanelAsDrawn) {
  // Fixed flags, since the switches are part of the picture being compared.
  StoreFlag("LocalCameraState", true);
  StoreFlag("MicrophoneState", false);
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(Press(form->passwordSwitchButton));
  ASSERT_TRUE(TypeInto(form->passwordSecureTextField, QStringLiteral("1234")));
  ASSERT_TRUE(Press(form->extendButton));
  // A point outside the panel, so that neither button nor row is drawn in its hover state.
  form->mouseMoved(QPoint(-1, -1));
  // A focused field draws a blinking caret, and the picture would then depend on the moment it was
  // taken.
  form->meetingNameTextField->clearFocus();
  form->passwordSecureTextField->clearFocus();
  drain();
  orbuitest::expectMatchesGolden(form->createMeetingView, "mcreate_panel");
}

TEST_F(MCreateFieldsTest, TheAddButtonOpensThePickerForTheMeetingBeingCreated) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(Press(form->addMeetingMemberButton));
  EXPECT_TRUE(form->isAddingMember);
  auto* picker = orbui::OrbViewController::shareInstance<orbui::SelectContactViewController>();
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::SelectContactWindowController>();
  // Polled, so the test does not rely on the window being up as soon as the click returns.
  ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
  // The cast converts the form to the delegate base before the comparison, as the two pointers
  // need not have the same address.
  EXPECT_EQ(picker->delegate(), static_cast<orbui::SelectContactViewControllerDelegate*>(form));
  // Nobody picked but the user: confirm waits for a pick; cancel reports
  // back and leaves the title.
  EXPECT_FALSE(picker->leftConfirmButton->isEnabled());
  // Gives the form a count of 2 + 1 = 3 to preserve. The call also ends the adding state while the
  // picker window is still up, so the flag is set again before cancel is pressed.
  form->closeAddMeetingViewWithConfirm(true, 2);
  form->isAddingMember = true;
  ASSERT_TRUE(Press(picker->rightCancelButton));
  EXPECT_FALSE(window->isVisible());
  // Cleared by the picker through its delegate, which shows that cancel reports back to the form.
  EXPECT_FALSE(form->isAddingMember);
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加（3）"));
}

// ---- the personal meeting room row

struct MCreateRoomCase {
  // Printed with a failure through SCOPED_TRACE, to tell which case it was.
  const char* what;
  // Passed to setNovadeskCustomer; -1 means no edition.
  int32_t edition;
  // Value stored under PersonalMeetingRoomState.
  bool settingOn;
  // Whether the model holds a room record at all.
  bool record;
  // Expected result: true just when the edition is 2, the setting is on and a record exists.
  bool roomRow;
};

TEST_F(MCreateFieldsTest, ThePersonalRoomRowOnlyInEditionTwoWithTheSettingAndARecord) {
  // The first case meets all three conditions; the next three each break one of them, and the last
  // repeats the wrong edition with -1.
  const MCreateRoomCase cases[] = {
      {"edition 2, on, record", 2, true, true, true},    {"edition 2, on, no record", 2, true, false, false},
      {"edition 2, off, record", 2, false, true, false}, {"edition 1, on, record", 1, true, true, false},
      {"no edition, on, record", -1, true, true, false},
  };
  for (const MCreateRoomCase& c : cases) {
    SCOPED_TRACE(c.what);
    orb::NDVersionUtil::setNovadeskCustomer(c.edition);
    // This key lives in the local configuration, not in the system settings that StoreFlag writes.
    orb::ConfigFileController::modifyLocalConfigValueOnKey("PersonalMeetingRoomState", orb::PlistValue(c.settingOn));
    if (c.record) {
      SetRoom("0512999", "");
    } else {
      // The record outlives a loop round, so it must be removed explicitly or the second case
      // would still see the first one's room.
      orb::OrbModel::setPersonalMeetingRoom(nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    EXPECT_EQ(form->personalMeetingButtonView->isVisible(), c.roomRow);
    // The room row and the password row take each other's place; exactly one of them is visible.
    EXPECT_EQ(form->meetingPasswordView->isVisible(), !c.roomRow);
    // A hidden row takes no space: its top margin and height drop from 12 and 28 to 0, and the
    // microphone switch's top value changes from 18 to 53.
    EXPECT_EQ(form->meetingNumberViewTopConstraint, c.roomRow ? 12 : 0);
    EXPECT_EQ(form->meetingNumberViewHeightConstraint, c.roomRow ? 28 : 0);
    EXPECT_EQ(form->microphoneSwitchButtonTopConstraint, c.roomRow ? 18 : 53);
    // Empty when the row is hidden, so no number from an earlier case lingers.
    EXPECT_EQ(form->meetingNumberLabel->text(), c.roomRow ? QStringLiteral("0512999") : QString());
    if (c.roomRow) EXPECT_EQ(form->personalPasswordLabel->text(), QStringLiteral("未开启会议密码"));
    // The settings link works in edition 2 only.
    form->personalMeetingButtonClicked();
    auto* settings = orbui::OrbViewController::registeredInstance<orbui::PersonalMeetingRoomSettingViewController>();
    // The view may exist from an earlier round, so its parent decides whether this call laid it
    // over the form.
    const bool inForm = settings != nullptr && settings->parentWidget() == form;
    EXPECT_EQ(inForm, c.edition == 2);
    if (inForm) {
      EXPECT_EQ(settings->geometry(), form->rect());
      settings->hide();
      // Detached again, or the edition 1 case would find the view still in the form and take it
      // for opened.
      settings->setParent(nullptr);
    }
    // Closed in each round so that the next case goes through a full show and reset.
    form->closeCreateViewButtonClicked();
    drain();
  }
}

TEST_F(MCreateFieldsTest, TheRoomRowFollowsASavedRoomAndCopiesItsNumber) {
  orb::NDVersionUtil::setNovadeskCustomer(2);
  orb::ConfigFileController::modifyLocalConfigValueOnKey("PersonalMeetingRoomState", orb::PlistValue(true));
  SetRoom("0512999", "");
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_EQ(form->personalPasswordLabel->text(), QStringLiteral("未开启会议密码"));
  // Number and password both change, so the update has to refresh both labels; "2468" is not empty
  // and turns the second to the "on" text.
  SetRoom("0512888", "2468");
  form->updatePersonalMeetingRoomView();
  EXPECT_EQ(form->meetingNumberLabel->text(), QStringLiteral("0512888"));
  EXPECT_EQ(form->personalPasswordLabel->text(), QStringLiteral("已开启会议密码"));
  // As plain text, a number with markup characters in it would be shown literally and not
  // rendered.
  EXPECT_EQ(form->meetingNumberLabel->textFormat(), Qt::PlainText);
  form->meetingNameTextField->clearFocus();
  drain();
  orbuitest::expectMatchesGolden(form->createMeetingView, "mcreate_panel_room");

  // Puts known text in the clipboard first, so the number found afterwards can only come from the
  // button.
  QGuiApplication::clipboard()->setText(QStringLiteral("old"), QClipboard::Clipboard);
  ASSERT_TRUE(Press(form->meetingNumberCopyButton));
  EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("0512888"));
  EXPECT_EQ(ToastText(), QStringLiteral("会议号码复制成功"));

  // Outside edition 2 the update does nothing.
  orb::NDVersionUtil::setNovadeskCustomer(1);
  SetRoom("0512777", "");
  form->updatePersonalMeetingRoomView();
  EXPECT_EQ(form->meetingNumberLabel->text(), QStringLiteral("0512888"));
}

}  // namespace mcreatetest
