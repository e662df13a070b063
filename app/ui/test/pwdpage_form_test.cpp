// The change-password page: its two openings, the 16-character slots (a
// 17th typed character out, a paste cut to fit), the strength panel and its
// levels, Tab, show/hide, the ordered confirm checks, the one change at a
// time, the answers, the mouse-down rule and what the accessibility layer
// sees of a secure field.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QKeyEvent>
#include <QTest>

#include <ostream>
#include <vector>

#include "keyboard_controls.h"
#include "named_picture_checks.h"
#include "login/loginwindowcontroller.h"
#include "pwdpage_fixture.h"

namespace pwdpagetest {

// Opens the form twice with text typed in between, so the second opening has something to reset. A
// form that merely started out empty would not prove that OpenForm() clears the slots, the focus
// and the strength lines.
TEST_F(PwdPageTest, PlainOpeningResetsTheFormAndFocusesTheOldSlot) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(0, QStringLiteral("typed"));
  page->cancelButtonClick();
  drain();
  // A closed page is one without a parent: the shared page object lives on and is laid over the
  // main window again at the next opening.
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_FALSE(master->isModifyingPassword());
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_FALSE(page->passwordAlertView->isVisible());
  EXPECT_EQ(page->oldPasswordText(), QString());
  EXPECT_EQ(page->textFieldType(), 0);
  // Asks the window for its focus child, which Qt keeps even while the window is not the active
  // one, so this check does not depend on activation.
  EXPECT_EQ(page->window()->focusWidget(), page->oldPasswordSecureTextField);
  EXPECT_EQ(ImageOf(page->oldPasswordImageView), QStringLiteral("弹框面板输入框-长-hover"));
  EXPECT_EQ(ImageOf(page->freshPasswordImageView), QStringLiteral("弹框面板输入框-长-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(page->oldPasswordImageView));
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(page->freshPasswordImageView));
  // The focused slot shows its eye and hides its TextFieldButton; a slot without the focus does
  // the reverse. The four checks below cover both states, on the old and the new slot.
  EXPECT_TRUE(page->oldPasswordSecureTextButton->isVisible());
  EXPECT_FALSE(page->freshPasswordSecureTextButton->isVisible());
  EXPECT_FALSE(page->oldPasswordTextFieldButton->isVisible());
  EXPECT_TRUE(page->freshPasswordTextFieldButton->isVisible());
  // With all three slots empty there is nothing to confirm, and all four strength lines are unmet.
  EXPECT_FALSE(page->modifyPasswordConfirmButton->isEnabled());
  EXPECT_EQ(Lines(), QStringLiteral("----"));
  // The mouse-down monitor belongs to the open page: installed here, and gone again once the close
  // button has taken the page off the window.
  EXPECT_TRUE(page->isMouseDownMonitorInstalled());
  // Closing takes the page away.
  ASSERT_TRUE(click(QStringLiteral("closeViewButton")));
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_FALSE(page->isMouseDownMonitorInstalled());
}

// Runs the forced opening through both ways back (cancel, then close) and then a plain opening,
// because the same page object serves both and must not carry the forced state over into the plain
// one.
TEST_F(PwdPageTest, ForcedPromptOpensTheFormAndCancelComesBackToIt) {
  master->showModifyLoginPasswordAlertView();
  drain();
  ASSERT_EQ(page->parentWidget(), master);
  EXPECT_TRUE(page->isShowPasswordAlertView());
  EXPECT_TRUE(page->passwordAlertView->isVisible());
  EXPECT_FALSE(page->modifyPasswordView->isVisible());
  EXPECT_EQ(page->goSettingButton->text(), QStringLiteral("前往设置"));
  // The prompt and the form are two views of one page, so the button swaps their visibility and
  // leaves the parent as it is.
  ASSERT_TRUE(click(QStringLiteral("goSettingButton")));
  EXPECT_TRUE(page->modifyPasswordView->isVisible());
  EXPECT_FALSE(page->passwordAlertView->isVisible());
  EXPECT_EQ(page->textFieldType(), 0);
  // Cancel and close go back to the prompt: the change is not optional.
  ASSERT_TRUE(click(QStringLiteral("cancelButton")));
  EXPECT_EQ(page->parentWidget(), master);
  EXPECT_TRUE(page->passwordAlertView->isVisible());
  ASSERT_TRUE(click(QStringLiteral("goSettingButton")));
  ASSERT_TRUE(click(QStringLiteral("closeViewButton")));
  EXPECT_TRUE(page->passwordAlertView->isVisible());
  // A later plain change is a plain one again: cancel closes it.
  master->showModifyPasswordView(false);
  drain();
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  EXPECT_FALSE(page->isShowPasswordAlertView());
  ASSERT_TRUE(click(QStringLiteral("cancelButton")));
  // The same button that led back to the prompt above now detaches the page, since
  // isShowPasswordAlertView() is false.
  EXPECT_EQ(page->parentWidget(), nullptr);
}

// Logging out is the prompt's other way out: the page is detached, the main window stops counting
// as modifying a password, and the login window comes up.
TEST_F(PwdPageTest, ForcedPromptsLogoutEndsTheLogin) {
  master->showModifyLoginPasswordAlertView();
  drain();
  ASSERT_TRUE(page->passwordAlertView->isVisible());
  ASSERT_TRUE(click(QStringLiteral("passwordAlertLogoutButton")));
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_FALSE(master->isModifyingPassword());
  // The login window is the home window again.
  EXPECT_TRUE(OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->isVisible());
  // PwdPageTest's own TearDown hides the main window but not this shared login window, so the test
  // puts it away itself.
  OrbMacWindowController::shareInstance<orbui::LoginWindowController>()->hide();
}

// Covers the 16-character limit for typing and for pasting, which behave differently: a typed
// character too many is taken out whole, while a paste is shortened to the room left.
TEST_F(PwdPageTest, SlotsHoldSixteenCharacters) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // A 17th typed character is removed (the old slot too, though a login
  // takes 32).
  TypeInSlot(0, QStringLiteral("abcdefghijklmnopq"));
  // The input runs from a to q, 17 characters; q is the one dropped and the cursor stays behind p,
  // at 16.
  EXPECT_EQ(page->oldPasswordText(), QStringLiteral("abcdefghijklmnop"));
  EXPECT_EQ(page->oldPasswordSecureTextField->cursorPosition(), 16);
  // Typed at the start of a full slot: out again, the cursor back at 0.
  page->oldPasswordSecureTextField->setCursorPosition(0);
  // Sends the key straight to the field, since TypeInSlot() would first make the slot the first
  // responder again and the cursor set above must stay at 0. Cutting the text at its end instead
  // would leave Z in and lose p.
  QTest::keyClicks(page->oldPasswordSecureTextField, QStringLiteral("Z"));
  drain();
  EXPECT_EQ(page->oldPasswordText(), QStringLiteral("abcdefghijklmnop"));
  EXPECT_EQ(page->oldPasswordSecureTextField->cursorPosition(), 0);
  // A paste that would pass 16 is cut to fit, in the middle too.
  TypeInSlot(1, QStringLiteral("abcd1234"));
  page->freshPasswordSecureTextField->setCursorPosition(4);
  PasteInSlot(1, QStringLiteral("XXXXXXXXXX"));
  // Eight characters are in and ten are pasted, so there is room for eight: X eight times goes in
  // at 4, the tail 1234 is kept, and the cursor ends at 4 + 8 = 12.
  EXPECT_EQ(page->freshPasswordText(), QStringLiteral("abcdXXXXXXXX1234"));
  EXPECT_EQ(page->freshPasswordSecureTextField->cursorPosition(), 12);
  // Typing the clipboard's text is typing: the 17th still goes.
  QApplication::clipboard()->setText(QStringLiteral("9"));
  // The 17th character equals the clipboard's text on purpose. A page that recognised a paste by
  // comparing the inserted text with the clipboard would take this key for one.
  TypeInSlot(2, QStringLiteral("0123456789abcdef9"));
  EXPECT_EQ(page->confirmPasswordText(), QStringLiteral("0123456789abcdef"));
}

// One new password and what the page shows for it while it is being typed, before any confirm
// click.
struct PwdStrengthCase {
  const char* name;
  const char* fresh;
  // In the order of the image views 1 to 4, as Lines() reads them. By the cases below: differs
  // from the old password, long enough, at least two character classes, no refused character.
  const char* lines;   // the four lines, + met, - not met
  const char* error;   // the new slot's error while typing (empty: hidden)
  // Follows the strength level, not the four lines: the button is off at level one but on for a
  // password that is too short, has a refused character or equals the old one. Those are caught by
  // the checks on the click.
  bool confirmEnabled;  // with a confirmation typed
};
// Lets googletest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const PwdStrengthCase& c) { return os << c.name; }

class PwdPageStrengthTest : public PwdPageTest, public ::testing::WithParamInterface<PwdStrengthCase> {};

// Types the new password last so that its slot has the focus when the panel is checked; the panel
// is hidden once another slot is typed in. The old password goes in first because the first line
// compares against it.
TEST_P(PwdPageStrengthTest, LinesErrorAndConfirm) {
  const PwdStrengthCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(0, QString::fromUtf8(kPwdPageOld));
  // A confirmation that matches none of the cases: the button only needs the slot filled, and
  // equality is checked on the click.
  TypeInSlot(2, QStringLiteral("x"));
  TypeInSlot(1, QString::fromUtf8(c.fresh));
  EXPECT_TRUE(page->freshPasswordStrengthView->isVisible());
  EXPECT_EQ(Lines(), QString::fromUtf8(c.lines));
  // An empty error stands for a hidden label, whose text is then not looked at.
  if (*c.error == '\0') {
    EXPECT_FALSE(page->freshPasswordErrorLabel->isVisible());
  } else {
    EXPECT_TRUE(page->freshPasswordErrorLabel->isVisible());
    EXPECT_EQ(page->freshPasswordErrorLabel->text(), QString::fromUtf8(c.error));
  }
  EXPECT_EQ(page->modifyPasswordConfirmButton->isEnabled(), c.confirmEnabled);
}

// Each row fails at most one line. For example ab123 has letters and digits, so the third line is
// met, but its five characters miss the second: +-++. The last argument turns the row's name into
// the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, PwdPageStrengthTest,
    ::testing::Values(PwdStrengthCase{"EightLettersLevelOne", "abcdefgh", "++-+", "密码格式错误", false},
                      PwdStrengthCase{"LettersAndDigitsLevelTwo", "abcd1234", "++++", "", true},
                      PwdStrengthCase{"LettersDigitsUnderscoreLevelThree", "abc_1234", "++++", "", true},
                      PwdStrengthCase{"DigitsOnlyLevelOne", "12345678", "++-+", "密码格式错误", false},
                      PwdStrengthCase{"UnderscoresOnlyLevelOne", "________", "++-+", "密码格式错误", false},
                      PwdStrengthCase{"FiveOfTwoClassesTooShort", "ab123", "+-++", "密码格式错误", true},
                      PwdStrengthCase{"RefusedCharacter", "ab-12345", "+++-", "密码格式错误", true},
                      PwdStrengthCase{"SameAsTheOld", "Old_pass1", "-+++", "新密码不可与原密码相同", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The level is the number of classes present among letters, digits and the pair dot and
// underscore, but never below 1. So a1_ gives 3, ._ gives 1 because both belong to one class, and
// text of none of the classes, like the empty text, still gives 1.
TEST_F(PwdPageTest, StrengthLevelCountsTheThreeClasses) {
  const std::vector<std::pair<QString, uint64_t>> rows = {
      {QString(), 1},           {QStringLiteral("abc"), 1},     {QStringLiteral("123"), 1},
      {QStringLiteral("._"), 1}, {QStringLiteral("a1"), 2},       {QStringLiteral("a."), 2},
      {QStringLiteral("1_"), 2}, {QStringLiteral("a1_"), 3},      {QStringLiteral("会议-!"), 1},
  };
  for (const auto& [text, level] : rows) {
    EXPECT_EQ(ModifyPasswordViewController::getPasswordStrengthLevel(text), level) << text.toStdString();
  }
}

// Starts in the last slot so that the first Tab has to wrap, from 2 to 0; the second is then the
// ordinary step from 0 to 1.
TEST_F(PwdPageTest, TabMovesToTheNextSlotAndWrapsToTheOld) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  page->textFieldBecomeFirstResponder(2);
  drain();
  QTest::keyClick(page->confirmPasswordSecureTextField, Qt::Key_Tab);
  drain();
  EXPECT_EQ(page->textFieldType(), 0);
  EXPECT_EQ(page->window()->focusWidget(), page->oldPasswordSecureTextField);
  // The box image follows the focus: hover for the slot that has it, normal for the one that lost
  // it.
  EXPECT_EQ(ImageOf(page->oldPasswordImageView), QStringLiteral("弹框面板输入框-长-hover"));
  EXPECT_EQ(ImageOf(page->confirmPasswordImageView), QStringLiteral("弹框面板输入框-长-normal"));
  EXPECT_TRUE(page->oldPasswordSecureTextButton->isVisible());
  QTest::keyClick(page->oldPasswordSecureTextField, Qt::Key_Tab);
  drain();
  EXPECT_EQ(page->textFieldType(), 1);
  EXPECT_TRUE(page->freshPasswordStrengthView->isVisible());  // empty: the panel as it was
}

// Tab keeps going round the three slots; the keyboard shows and hides a
// slot's password with Alt+F8 on its field, as its eye does (only that
// slot's, text and caret kept), and the eye's name and the field's
// description tell what the key does next.
TEST_F(PwdPageTest, AltF8OnASlotShowsAndHidesItsPassword) {
  namespace kc = orbuitest::keyboardcontrols;
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  // Three different texts, so that a password turning up in the wrong slot would fail the text
  // checks below.
  const QString typed[3] = {QStringLiteral("Old_pass1"), QStringLiteral("abcd1234"), QStringLiteral("abcd12345")};
  for (int slot = 0; slot < 3; ++slot) ASSERT_NO_FATAL_FAILURE(TypeInSlot(slot, typed[slot]));
  QPushButton* eyes[3] = {page->oldPasswordSecureTextButton, page->freshPasswordSecureTextButton,
                          page->confirmPasswordSecureTextButton};
  // Makes the same choice as Shown(), which asks the page again at each call. After a toggle
  // Shown(slot) is therefore the slot's other field, not the one held before.
  const auto secure = [this](int slot) {
    return slot == 0 ? page->oldPasswordSecureTextEntry()
                     : slot == 1 ? page->freshPasswordSecureTextEntry() : page->confirmPasswordSecureTextEntry();
  };
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    page->textFieldBecomeFirstResponder(slot);
    drain();
    // QApplication::focusWidget() is null while no window of the application is active, so
    // activation has to come before the focus checks.
    ASSERT_TRUE(kc::ActivateForKeys(page));
    ASSERT_TRUE(secure(slot));
    ASSERT_EQ(QApplication::focusWidget(), Shown(slot));
    // A caret inside the text, not at either end, so that a toggle resetting it to the start or
    // the end is noticed.
    Shown(slot)->setCursorPosition(3);
    EXPECT_EQ(Shown(slot)->accessibleDescription(), QStringLiteral("Alt+F8 显示密码"));
    kc::KeyTo(page, Qt::Key_F8, Qt::AltModifier);
    drain();
    EXPECT_FALSE(secure(slot)) << "Alt+F8 leaves the password hidden";
    for (int other = 0; other < 3; ++other) {
      if (other != slot) EXPECT_TRUE(secure(other)) << other;
    }
    // Shown(slot) is now the plain field: the focus has to move over from the secure one, which
    // the toggle hides.
    EXPECT_EQ(QApplication::focusWidget(), Shown(slot));
    EXPECT_EQ(Shown(slot)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Shown(slot)->text(), typed[slot]);
    EXPECT_EQ(Shown(slot)->cursorPosition(), 3);
    EXPECT_EQ(eyes[slot]->accessibleName(), QStringLiteral("隐藏密码"));
    EXPECT_EQ(Shown(slot)->accessibleDescription(), QStringLiteral("Alt+F8 隐藏密码"));
    // Tab still goes on to the next slot, whose password stays hidden.
    kc::KeyTo(page, Qt::Key_Tab);
    drain();
    // The slot after the last is the first again: from slot 2, (2 + 1) % 3 is 0.
    EXPECT_EQ(page->textFieldType(), (slot + 1) % 3);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier.
    kc::KeyTo(page, Qt::Key_Backtab, Qt::ShiftModifier);
    drain();
    // Still the plain field: leaving the slot and coming back does not hide its password again, so
    // the next Alt+F8 is the one that hides it.
    ASSERT_EQ(QApplication::focusWidget(), Shown(slot));
    kc::KeyTo(page, Qt::Key_F8, Qt::AltModifier);
    drain();
    EXPECT_TRUE(secure(slot)) << "Alt+F8 again leaves the password shown";
    EXPECT_EQ(Shown(slot)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Shown(slot)->text(), typed[slot]);
    EXPECT_EQ(eyes[slot]->accessibleName(), QStringLiteral("显示密码"));
    EXPECT_EQ(QApplication::focusWidget(), Shown(slot));
  }
}

// Each slot is a pair of fields, one secure and one plain, so a toggle has to carry text,
// selection and focus across. Checked in both directions, with an edit made in the plain field in
// between.
TEST_F(PwdPageTest, ShowAndHideKeepTextAndSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(1, QStringLiteral("abcd1234"));
  // Start 2, length 3 in abcd1234 selects cd1.
  page->freshPasswordSecureTextField->setSelection(2, 3);
  ASSERT_TRUE(click(QStringLiteral("freshPasswordSecureTextButton")));
  EXPECT_FALSE(page->freshPasswordSecureTextEntry());
  EXPECT_TRUE(page->freshPasswordTextField->isVisible());
  EXPECT_FALSE(page->freshPasswordSecureTextField->isVisible());
  EXPECT_EQ(page->freshPasswordTextField->text(), QStringLiteral("abcd1234"));
  EXPECT_EQ(page->freshPasswordTextField->selectionStart(), 2);
  EXPECT_EQ(page->freshPasswordTextField->selectedText(), QStringLiteral("cd1"));
  EXPECT_EQ(page->window()->focusWidget(), page->freshPasswordTextField);
  EXPECT_EQ(ImageOf(page->freshPasswordSecureTextButton), QStringLiteral("明文-normal"));
  // Typed in the plain field, back to the secure one.
  page->freshPasswordTextField->setCursorPosition(8);
  QTest::keyClicks(page->freshPasswordTextField, QStringLiteral("_"));
  drain();
  // A different selection from the first one, so that the secure field cannot pass by still
  // holding its earlier 2 and 3.
  page->freshPasswordTextField->setSelection(1, 4);
  ASSERT_TRUE(click(QStringLiteral("freshPasswordSecureTextButton")));
  EXPECT_TRUE(page->freshPasswordSecureTextEntry());
  EXPECT_EQ(page->freshPasswordText(), QStringLiteral("abcd1234_"));
  EXPECT_EQ(page->freshPasswordSecureTextField->selectionStart(), 1);
  EXPECT_EQ(page->freshPasswordSecureTextField->selectionLength(), 4);
  EXPECT_EQ(ImageOf(page->freshPasswordSecureTextButton), QStringLiteral("密文-normal"));
  // The hidden plain field keeps no copy.
  EXPECT_EQ(page->freshPasswordTextField->text(), QString());
}

// Only the old slot is filled, but all three secure fields are asked for value, name and text, so
// the password may not surface through a neighbouring field either.
TEST_F(PwdPageTest, SecureFieldsGiveTheAccessibilityLayerNoText) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(0, QStringLiteral("Secret_42"));
  for (NDCustomTextField* field :
       {page->oldPasswordSecureTextField, page->freshPasswordSecureTextField, page->confirmPasswordSecureTextField}) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(access, nullptr);
    EXPECT_FALSE(access->text(QAccessible::Value).contains(QStringLiteral("Secret")));
    EXPECT_FALSE(access->text(QAccessible::Name).contains(QStringLiteral("Secret")));
    // A field may offer no text interface at all; then there is no text to read and nothing to
    // check.
    if (QAccessibleTextInterface* text = access->textInterface()) {
      EXPECT_FALSE(text->text(0, text->characterCount()).contains(QStringLiteral("Secret")));
    }
  }
}

// The ordered checks: the first that fails is shown, nothing is sent.
struct PwdConfirmCase {
  const char* name;
  // The three texts go into the slots as they are; old is compared with the password of the login
  // record that SetUp() stores.
  const char* old;
  const char* fresh;
  const char* confirm;
  // Names the slot whose error label must show; the other two labels must stay hidden.
  const char* slot;  // "old", "fresh", "confirm"
  const char* error;
};
std::ostream& operator<<(std::ostream& os, const PwdConfirmCase& c) { return os << c.name; }

class PwdPageConfirmTest : public PwdPageTest, public ::testing::WithParamInterface<PwdConfirmCase> {};

TEST_P(PwdPageConfirmTest, FirstFailingCheckShownNothingSent) {
  const PwdConfirmCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(0, QString::fromUtf8(c.old));
  TypeInSlot(1, QString::fromUtf8(c.fresh));
  TypeInSlot(2, QString::fromUtf8(c.confirm));
  // Holds for each row because all three slots are filled and each new password has at least two
  // character classes. A row with a level-one password would stop here, before any check on the
  // click.
  ASSERT_TRUE(page->modifyPasswordConfirmButton->isEnabled());
  ASSERT_TRUE(click(QStringLiteral("modifyPasswordConfirmButton")));
  QLabel* labels[3] = {page->oldPasswordErrorLabel, page->freshPasswordErrorLabel, page->confirmPasswordErrorLabel};
  const std::string slot = c.slot;
  const int shown = slot == "old" ? 0 : slot == "fresh" ? 1 : 2;
  // Exactly one label may be visible, so an error left from typing in another slot fails the case
  // too.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(labels[i]->isVisible(), i == shown) << i;
  EXPECT_EQ(labels[shown]->text(), QString::fromUtf8(c.error));
  EXPECT_FALSE(page->modifyPasswordModel()->isWaiting());
  // SetUp() cleared the posted messages, so any message here would come from this form.
  ExpectNothingPosted();
}

// Each row breaks one rule and keeps the others. WrongOldPassword has a valid new password
// confirmed correctly, and ConfirmationDiffers is off only in its last character.
INSTANTIATE_TEST_SUITE_P(
    Checks, PwdPageConfirmTest,
    ::testing::Values(
        PwdConfirmCase{"TooShort", kPwdPageOld, "ab123", "ab123", "fresh", "密码格式错误"},
        PwdConfirmCase{"RefusedCharacter", kPwdPageOld, "abcd-1234", "abcd-1234", "fresh", "密码格式错误"},
        PwdConfirmCase{"WrongOldPassword", "Old_pass2", "abcd1234", "abcd1234", "old", "原密码输入错误"},
        PwdConfirmCase{"SameAsTheOld", kPwdPageOld, kPwdPageOld, kPwdPageOld, "fresh", "新密码不可与原密码相同"},
        PwdConfirmCase{"ConfirmationDiffers", kPwdPageOld, "abcd1234", "abcd1235", "confirm",
                       "两次密码输入不一致，请重新输入"}),
    [](const auto& info) { return std::string(info.param.name); });

// The form filled with the old password and a new one twice, then confirmed:
// the change request is on the bus.
class PwdPageSubmitTest : public PwdPageTest {
 protected:
  // Leaves the request among the posted messages and the model waiting, so the caller can check or
  // clear the message and then has to feed an answer. Call it under ASSERT_NO_FATAL_FAILURE, since
  // a failed ASSERT returns from this helper only.
  void SubmitChange() {
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    TypeInSlot(0, QString::fromUtf8(kPwdPageOld));
    TypeInSlot(1, QStringLiteral("New_pass2"));
    TypeInSlot(2, QStringLiteral("New_pass2"));
    ASSERT_TRUE(click(QStringLiteral("modifyPasswordConfirmButton")));
    // The click does not put the message on the bus at once, so the test waits until it appears.
    ASSERT_TRUE(waitFor([this] { return !PostedNames().empty(); }));
  }
};

TEST_F(PwdPageSubmitTest, ChangeSentOnceThenTheSuccessClosesThePage) {
  ASSERT_NO_FATAL_FAILURE(SubmitChange());
  // The request names the user by the E164 number from the platform's user info, not by the login
  // name that SetUp() also sets.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                           {{"mt.TModifyPwd", std::string("username: '") + kPwdPageE164 + "' oldpwd: '" + kPwdPageOld +
                                                  "' newpwd: 'New_pass2'"}},
                           1));
  ExpectNothingPosted();
  // While it waits no second change: the button stays disabled, typing too.
  EXPECT_TRUE(page->modifyPasswordModel()->isWaiting());
  EXPECT_FALSE(page->modifyPasswordConfirmButton->isEnabled());
  TypeInSlot(2, QStringLiteral("3"));
  TypeInSlot(1, QStringLiteral("3"));
  EXPECT_FALSE(page->modifyPasswordConfirmButton->isEnabled());
  // Calls the handler directly, because a disabled button passes on no click. The handler itself
  // must refuse a second change while the first is waiting.
  page->modifyPasswordConfirmButtonClick();
  drain();
  ExpectNothingPosted();
  // The page takes error id 1000 as success; the 20001 of the next test is a refusal.
  ASSERT_NO_FATAL_FAILURE(Answer(1000));
  EXPECT_EQ(page->parentWidget(), nullptr);
  EXPECT_FALSE(master->isModifyingPassword());
  EXPECT_EQ(orbuitest::ToastText(), QStringLiteral("密码修改成功"));
  const auto login = orb::OrbModel::getLoginData();
  ASSERT_NE(login, nullptr);
  // The login record takes the password that was sent, whatever has been typed into the slots
  // since.
  EXPECT_EQ(std::string(login->password().reveal()), "New_pass2");
  // Nothing typed stays behind.
  EXPECT_EQ(page->freshPasswordSecureTextField->text(), QString());
  EXPECT_EQ(page->confirmPasswordSecureTextField->text(), QString());
}

TEST_F(PwdPageSubmitTest, RefusedChangeKeepsTheFormAndAllowsAnother) {
  ASSERT_NO_FATAL_FAILURE(SubmitChange());
  // Drops the request that SubmitChange() left behind, which is checked in the test above.
  ClearPosted();
  ASSERT_NO_FATAL_FAILURE(Answer(20001));
  EXPECT_EQ(page->parentWidget(), master);
  EXPECT_TRUE(page->confirmPasswordErrorLabel->isVisible());
  EXPECT_EQ(page->confirmPasswordErrorLabel->text(), QStringLiteral("密码修改失败，请重试！"));
  // The typed text stays, so the user can confirm again without filling in the form anew.
  EXPECT_EQ(page->freshPasswordText(), QStringLiteral("New_pass2"));
  EXPECT_TRUE(page->modifyPasswordConfirmButton->isEnabled());
  const auto login = orb::OrbModel::getLoginData();
  ASSERT_NE(login, nullptr);
  // The record changes only on success; after a refusal the old password is still the valid one
  // for the next attempt.
  EXPECT_EQ(std::string(login->password().reveal()), kPwdPageOld);
}

// The keyboard answers as the page's buttons do, from the field that has
// the focus: Escape is "取消", Return and Enter "确定"; on the forced prompt
// Return is "前往设置".
TEST_F(PwdPageSubmitTest, ReturnConfirmsAndEscapeCancelsFromTheFocusedField) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(0, QStringLiteral("typed"));
  QTest::keyClick(Shown(0), Qt::Key_Escape);
  drain();
  EXPECT_EQ(page->parentWidget(), nullptr) << "Escape left the form up";
  EXPECT_FALSE(master->isModifyingPassword());

  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(QTest::toString(key));
    // Without this the second pass would find the first pass's messages and its wait would end
    // before the key had sent anything.
    ClearPosted();
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    TypeInSlot(0, QString::fromUtf8(kPwdPageOld));
    TypeInSlot(1, QStringLiteral("New_pass2"));
    TypeInSlot(2, QStringLiteral("New_pass2"));
    QTest::keyClick(Shown(2), key);
    ASSERT_TRUE(waitFor([this] { return !PostedNames().empty(); })) << "the key sent no change";
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                             {{"mt.TModifyPwd", std::string("username: '") + kPwdPageE164 + "' oldpwd: '" +
                                                    kPwdPageOld + "' newpwd: 'New_pass2'"}},
                             1));
    ExpectNothingPosted();
    // A refusal on purpose. Success would store New_pass2 in the login record, and the second pass
    // would then fail the old-password check with kPwdPageOld. The answer also ends the wait,
    // without which no further change is sent.
    ASSERT_NO_FATAL_FAILURE(Answer(20001));
    // A refused change leaves the form up, so it is closed here for the next pass to open it
    // afresh.
    page->cancelButtonClick();
    drain();
  }

  master->showModifyLoginPasswordAlertView();
  drain();
  ASSERT_TRUE(page->passwordAlertView->isVisible());
  // The prompt has no slot to type in, so the keys go to the prompt's own view.
  QTest::keyClick(page->passwordAlertView, Qt::Key_Escape);
  drain();
  EXPECT_TRUE(page->passwordAlertView->isVisible()) << "Escape is no answer to a forced change";
  QTest::keyClick(page->passwordAlertView, Qt::Key_Return);
  drain();
  EXPECT_TRUE(page->modifyPasswordView->isVisible()) << "Return is 前往设置";
  EXPECT_FALSE(page->passwordAlertView->isVisible());
}

TEST_F(PwdPageTest, MouseDownChecksTheConfirmationAndTogglesTheStrengthPanel) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  TypeInSlot(1, QStringLiteral("abcd1234"));
  TypeInSlot(2, QStringLiteral("abcd9999"));
  // The panel belongs to the new-password slot and went away when the typing moved on to the
  // confirmation.
  EXPECT_FALSE(page->freshPasswordStrengthView->isVisible());
  // abcd9999 differs from abcd1234, but typing alone does not report it; that takes a mouse press
  // or the confirm click.
  EXPECT_FALSE(page->confirmPasswordErrorLabel->isVisible());
  // A press on the form's title: the confirmation is checked.
  ASSERT_TRUE(orbuitest::clickWidgetAsUser(page->titleView));
  drain();
  EXPECT_TRUE(page->confirmPasswordErrorLabel->isVisible());
  EXPECT_EQ(page->confirmPasswordErrorLabel->text(), QStringLiteral("两次密码输入不一致，请重新输入"));
  // A press inside the new-password box shows the panel, one outside hides it.
  ASSERT_TRUE(orbuitest::clickWidgetAsUser(page->freshPasswordTextFieldButton));
  drain();
  EXPECT_TRUE(page->freshPasswordStrengthView->isVisible());
  // The title lies outside the new-password box, so the same press that checked the confirmation
  // above now also has to hide the panel.
  ASSERT_TRUE(orbuitest::clickWidgetAsUser(page->titleView));
  drain();
  EXPECT_FALSE(page->freshPasswordStrengthView->isVisible());
  // The pointer over the close button changes its image.
  page->mouseMoved(page->closeViewButton->geometry().center() + page->titleView->pos());
  EXPECT_EQ(ImageOf(page->closeViewButton), QStringLiteral("弹框面板-关闭-hover"));
  // Given in the same coordinates as the point above, which adds the title view's position to the
  // button's centre. This one lies off the button, so the normal image has to come back.
  page->mouseMoved(QPoint(1, 200));
  EXPECT_EQ(ImageOf(page->closeViewButton), QStringLiteral("弹框面板-关闭"));
}

}  // namespace pwdpagetest
