// The meeting password prompt over the main window, on the real
// MeetingListModel over the fake adapters: laid over the whole main view
// (the meeting window hidden), a further request showing the error line
// only; the secure field's two rules (a paste filtered and cut to 30, typing
// letters and digits only, else the previous text back); confirm enabled
// exactly with text; Return and keypad Enter sending, also an empty field;
// cancel and close hanging up with reason 57; every appearance empty; the
// close button's hover image; nothing of the password in the accessible
// side or the log.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>

#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetinguser_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace mpwd_prompt_test {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::MeetingPasswordViewController;
using orbui::MeetingWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

class MeetingPasswordPromptTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    LogInMeetingUser();
    main = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    meetingWindow = OrbMacWindowController::shareInstance<MeetingWindowController>();
    prompt = MeetingPasswordViewController::shareInstance();
    prompt->removeFromSuperview();
    // The meeting is being entered: its window is up, the main window not.
    main->hide();
    meetingWindow->showWindow();
    QGuiApplication::clipboard()->clear();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    prompt->removeFromSuperview();
    meetingWindow->hide();
    main->hide();
    QGuiApplication::clipboard()->clear();
    drain();
    GuiTest::TearDown();
  }

  // The first password request of the meeting.
  void Display() {
    ASSERT_TRUE(prompt->displayOverMainWindow());
    drain();
    ASSERT_TRUE(prompt->isVisible());
  }

  QLineEdit* Field() { return prompt->passwrodTextField; }

  void Type(const QString& text) {
    QTest::keyClicks(Field(), text);
    drain();
  }
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(Field(), QKeySequence::Paste);
    drain();
    QGuiApplication::clipboard()->clear();
  }

  MasterWindowController* main = nullptr;
  MasterViewController* master = nullptr;
  MeetingWindowController* meetingWindow = nullptr;
  MeetingPasswordViewController* prompt = nullptr;
};

TEST_F(MeetingPasswordPromptTest, LaidOverTheMainWindow) {
  Display();
  EXPECT_EQ(prompt->parentWidget(), master);
  EXPECT_EQ(prompt->geometry(), master->rect());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(meetingWindow->isVisible());
  EXPECT_TRUE(Field()->text().isEmpty());
  EXPECT_EQ(Field()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(prompt->confirmButton->isEnabled());
  EXPECT_FALSE(prompt->passwordErrorLabel->isVisible());
  EXPECT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  EXPECT_EQ(prompt->closeViewButton->accessibleName(), QStringLiteral("关闭"));
  // The caret is in the field once the main queue has run.
  EXPECT_EQ(prompt->window()->focusWidget(), Field());
  EXPECT_TRUE(master->isOverlayUp());
}

TEST_F(MeetingPasswordPromptTest, AFurtherRequestShowsTheErrorOnly) {
  Display();
  Type(QStringLiteral("abc123"));
  EXPECT_TRUE(prompt->confirmButton->isEnabled());
  const QRect before = main->geometry();
  // The conference asks again: the password was wrong.
  EXPECT_FALSE(prompt->displayOverMainWindow());
  drain();
  EXPECT_TRUE(prompt->passwordErrorLabel->isVisible());
  EXPECT_FALSE(prompt->passwordErrorLabel->text().isEmpty());
  EXPECT_EQ(Field()->text(), QStringLiteral("abc123"));
  EXPECT_EQ(main->geometry(), before);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(meetingWindow->isVisible());
  // The next change of the field hides it again.
  Type(QStringLiteral("4"));
  EXPECT_FALSE(prompt->passwordErrorLabel->isVisible());
  EXPECT_EQ(Field()->text(), QStringLiteral("abc1234"));
}

TEST_F(MeetingPasswordPromptTest, FieldRules) {
  const QString thirty = QStringLiteral("abcdefghij").repeated(3);
  struct Row {
    const char* what;
    QString typed;   // typed first
    QString pasted;  // then pasted (when not empty)
    QString typedAfter;
    QString shown;
  };
  const Row rows[] = {
      {"pasted letters, underscore, dot and hyphen", {}, QStringLiteral("ab_c.d-e"), {}, QStringLiteral("ab_c.de")},
      {"40 letters pasted into 10",
       QStringLiteral("0123456789"),
       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"),
       {},
       QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRST")},
      {"a 31st typed", thirty, {}, QStringLiteral("k"), thirty},
      {"a typed blank", QStringLiteral("ab"), {}, QStringLiteral(" "), QStringLiteral("ab")},
      {"a typed underscore", QStringLiteral("ab"), {}, QStringLiteral("_"), QStringLiteral("ab")},
      {"a typed dot", QStringLiteral("ab"), {}, QStringLiteral("."), QStringLiteral("ab")},
      {"typed letters and digits", QStringLiteral("Ab1"), {}, QStringLiteral("Z9"), QStringLiteral("Ab1Z9")},
      {"a pasted Chinese text", {}, QStringLiteral("密码12"), {}, QStringLiteral("12")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    prompt->removeFromSuperview();
    Display();
    // Every appearance starts empty.
    ASSERT_TRUE(Field()->text().isEmpty());
    ASSERT_FALSE(prompt->confirmButton->isEnabled());
    if (!row.typed.isEmpty()) Type(row.typed);
    if (!row.pasted.isEmpty()) Paste(row.pasted);
    if (!row.typedAfter.isEmpty()) Type(row.typedAfter);
    EXPECT_EQ(Field()->text(), row.shown);
    EXPECT_EQ(prompt->passwordString(), row.shown);
    EXPECT_LE(Field()->text().size(), 30);
    EXPECT_EQ(prompt->confirmButton->isEnabled(), !row.shown.isEmpty());
  }
}

TEST_F(MeetingPasswordPromptTest, RefusedTypingPutsTheCaretBack) {
  Display();
  Type(QStringLiteral("abcd"));
  Field()->setCursorPosition(2);
  Type(QStringLiteral("-"));
  EXPECT_EQ(Field()->text(), QStringLiteral("abcd"));
  EXPECT_EQ(Field()->cursorPosition(), 2);
  // A pasted part in the middle: the caret after it.
  Paste(QStringLiteral("x.y"));
  EXPECT_EQ(Field()->text(), QStringLiteral("abx.ycd"));
  EXPECT_EQ(Field()->cursorPosition(), 5);
  // Emptied again, confirm goes off.
  Field()->selectAll();
  QTest::keyClick(Field(), Qt::Key_Backspace);
  drain();
  EXPECT_TRUE(Field()->text().isEmpty());
  EXPECT_FALSE(prompt->confirmButton->isEnabled());
}

TEST_F(MeetingPasswordPromptTest, ConfirmReturnAndEnterSendThePassword) {
  struct Row {
    const char* what;
    QString typed;
    int key;  // 0: the confirm button
    Qt::KeyboardModifiers modifiers;
    const char* sent;
  };
  const Row rows[] = {
      {"Return with an empty field", {}, Qt::Key_Return, Qt::NoModifier, ""},
      {"keypad Enter", QStringLiteral("Pw7781"), Qt::Key_Enter, Qt::KeypadModifier, "Pw7781"},
      {"Return", QStringLiteral("abc"), Qt::Key_Return, Qt::NoModifier, "abc"},
      {"the confirm button", QStringLiteral("X1y2"), 0, Qt::NoModifier, "X1y2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    prompt->removeFromSuperview();
    Display();
    if (!row.typed.isEmpty()) Type(row.typed);
    ClearPosted();
    if (row.key != 0) {
      QTest::keyClick(Field(), static_cast<Qt::Key>(row.key), row.modifiers);
      drain();
    } else {
      ASSERT_TRUE(click("confirmButton"));
    }
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd,
                             {{"mt.TBytes", std::string("value: \"") + row.sent + "\""}}, 1));
    ExpectNothingPosted();
    // The prompt stays until the meeting is entered or asks again.
    EXPECT_TRUE(prompt->isViewInSuperview());
  }
  // Other keys send nothing.
  QTest::keyClick(Field(), Qt::Key_Tab);
  QTest::keyClick(Field(), Qt::Key_Escape);
  drain();
  ExpectNothingPosted();
}

TEST_F(MeetingPasswordPromptTest, CancelAndCloseHangUp) {
  for (const char* button : {"cancelButton", "closeViewButton"}) {
    SCOPED_TRACE(button);
    Display();
    Type(QStringLiteral("abc"));
    ClearPosted();
    ASSERT_TRUE(click(button));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 57"}}));
    ExpectNothingPosted();
    EXPECT_FALSE(prompt->isViewInSuperview());
    EXPECT_FALSE(prompt->isVisible());
    // The meeting window waits for the call's end.
    EXPECT_FALSE(meetingWindow->isVisible());
    EXPECT_FALSE(master->isOverlayUp());
    // The next appearance is empty.
    meetingWindow->showWindow();
    main->hide();
    Display();
    EXPECT_TRUE(Field()->text().isEmpty());
    EXPECT_TRUE(prompt->passwordString().isEmpty());
    prompt->removeFromSuperview();
  }
}

TEST_F(MeetingPasswordPromptTest, CloseButtonFollowsThePointer) {
  Display();
  QWidget* panel = prompt->inputPasswordView;
  QWidget* top = panel->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  // The pointer as the window system moves it.
  auto moveTo = [&](QWidget* over, QPoint at) {
    QTest::mouseMove(top->windowHandle(), over->mapTo(top, at));
    drain();
  };
  moveTo(prompt->closeViewButton, prompt->closeViewButton->rect().center());
  EXPECT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  // Off it, over the title and over the panel's background.
  moveTo(prompt->titleLabel, prompt->titleLabel->rect().center());
  EXPECT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  moveTo(prompt->closeViewButton, prompt->closeViewButton->rect().center());
  moveTo(panel, QPoint(10, panel->height() - 10));
  EXPECT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  // Each appearance starts with the plain image.
  moveTo(prompt->closeViewButton, prompt->closeViewButton->rect().center());
  ASSERT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  prompt->removeFromSuperview();
  Display();
  EXPECT_EQ(prompt->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
}

TEST_F(MeetingPasswordPromptTest, ThePasswordStaysInTheField) {
  Display();
  testing::internal::CaptureStderr();
  Type(QStringLiteral("Secret77"));
  ASSERT_TRUE(click("confirmButton"));
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(console.find("Secret77"), std::string::npos);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, {{"mt.TBytes", R"(value: "Secret77")"}}));

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(Field());
  ASSERT_NE(access, nullptr);
  EXPECT_TRUE(access->text(QAccessible::Value).isEmpty());
  EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("会议密码"));
  EXPECT_TRUE(access->state().passwordEdit);
  if (QAccessibleTextInterface* text = access->textInterface()) {
    EXPECT_TRUE(text->text(0, text->characterCount()).isEmpty());
    EXPECT_EQ(text->characterCount(), 0);
  }
  // The clipboard gets nothing of a secure field (a cut only deletes).
  QGuiApplication::clipboard()->clear();
  Field()->selectAll();
  QTest::keySequence(Field(), QKeySequence::Copy);
  drain();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  EXPECT_EQ(Field()->text(), QStringLiteral("Secret77"));
  QTest::keySequence(Field(), QKeySequence::Cut);
  drain();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// Tab goes round the prompt's own controls (never behind it onto the main
// window), each with the mark; Return presses the button the keyboard is on.
TEST_F(MeetingPasswordPromptTest, TheKeyboardGoesRoundThePromptAndReturnPressesItsButtons) {
  namespace kc = keyboardcontrols;
  struct Row {
    const char* what;
    const char* button;  // where Return is pressed
    const char* sent;    // what it posts, once
  };
  const Row rows[] = {{"确定", "confirmButton", ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd},
                      {"取消", "cancelButton", ev::Ev_MT_BLL_Conf_HangupCall_Cmd},
                      {"关闭", "closeViewButton", ev::Ev_MT_BLL_Conf_HangupCall_Cmd}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    prompt->removeFromSuperview();
    meetingWindow->showWindow();
    main->hide();
    Display();
    ASSERT_TRUE(kc::ActivateForKeys(main));
    Type(QStringLiteral("abc"));
    ASSERT_EQ(QApplication::focusWidget(), Field());
    QWidget* window = prompt->window();
    const std::pair<QWidget*, const char*> round[] = {{prompt->confirmButton, "确定"},
                                                      {prompt->cancelButton, "取消"},
                                                      {prompt->closeViewButton, "关闭"}};
    for (const auto& [control, name] : round) {
      kc::KeyTo(window, Qt::Key_Tab);
      kc::ExpectAKeyboardControl(control, QString::fromUtf8(name));
    }
    kc::KeyTo(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field()) << "Tab leaves the prompt for the window behind it";
    kc::KeyTo(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), prompt->closeViewButton) << "Shift+Tab leaves the prompt";
    ASSERT_TRUE(kc::TabOnto(window, find<QWidget>(QString::fromLatin1(row.button)), 4));
    ClearPosted();
    kc::KeyTo(window, Qt::Key_Return);
    drain();
    EXPECT_TRUE(ExpectPosted(row.sent));
    ExpectNothingPosted();
  }
}

}  // namespace mpwd_prompt_test
}  // namespace orbuitest
