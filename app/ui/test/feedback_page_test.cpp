// The feedback page over the real feedback model, adapters and client API on
// the bus harness: the 200-unit cap (a paste cut, typing taken out again),
// the emoji filter, Return and Shift+Return, the overlay while the model
// works, the three outcomes on the banner and nothing sent without network.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QTextCursor>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ctrltest/ctrl_fixture.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/settings/modifypasswordmodel.h"
#include "settings/feedbackviewcontroller.h"

namespace feedbackpagetest {

using orbui::FeedbackViewController;
using orbui::OrbViewController;

// It counts as two in QString lengths and caret positions, so a text is two units shorter once the
// filter has removed it.
const QString kFeedbackGrin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two units

// The page is a shared instance that outlives a test. SetUp and TearDown therefore bring its text,
// its waiting state, the clipboard and the network monitor back to a known state.
class FeedbackPageTest : public orbuitest::GuiTest {
 protected:
  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    SetNetwork(true);
    page = OrbViewController::shareInstance<FeedbackViewController>();
    // Hidden first so that the show below is a real one: being shown again is what ticks the log
    // box, and the tests count on it being ticked at the start.
    page->hide();
    page->feedbackTextField->clear();
    page->resize(560, 460);
    page->show();
    drain();
    page->feedbackTextField->setFocus();
    // Comes last, so that whatever preparing the page posted is not taken for a request of the
    // test.
    ClearPosted();
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    // A test that failed in the middle of a submission leaves the page waiting. A refusal ends
    // that wait before the shared page goes to the next test.
    if (page && page->isWaiting()) Answer(false);
    if (page) {
      page->feedbackTextField->clear();
      page->hide();
    }
    drain();
    // An empty function takes the test's monitor out again.
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbuitest::GuiTest::TearDown();
  }

  static void SetNetwork(bool up) {
    // The state is captured by value, so the monitor keeps answering with it until SetNetwork is
    // called again.
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [up] { return up ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
  }
  QString Text() const { return page->feedbackTextField->toPlainText(); }
  int Caret() const { return page->feedbackTextField->textCursor().position(); }
  // Puts text in directly, without a key press or a paste, to prepare a starting state.
  void SetText(const QString& text, int caret) {
    page->feedbackTextField->setPlainText(text);
    // textCursor returns a copy, so the moved cursor must be handed back to take effect. It is
    // placed after the text because setPlainText resets the caret.
    QTextCursor cursor = page->feedbackTextField->textCursor();
    cursor.setPosition(caret);
    page->feedbackTextField->setTextCursor(cursor);
    drain();
  }
  void Paste(const QString& text) {
    // Goes through the real clipboard and Ctrl+V, so the page sees a paste as a user would make it
    // and not just a changed text.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(page->feedbackTextField, Qt::Key_V, Qt::ControlModifier);
    drain();
  }
  void Type(const QString& text) {
    // One key press per character (an emoji is one press of two units).
    for (char32_t u : text.toUcs4()) {
      // The event's text carries the character, so the key code doesn't matter. Splitting by code
      // point keeps an emoji whole; going by QChar would send two lone surrogates.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&u, 1));
      QApplication::sendEvent(page->feedbackTextField, &press);
    }
    drain();
  }
  // Plays the service's answer to a submission and returns once the page and the model are done
  // with it.
  void Answer(bool success) {
    CreateTerFeedbackResult_Api answer;
    // The struct is fed as raw bytes, so the fields not set below, and the padding, must be zero
    // as well.
    std::memset(static_cast<void*>(&answer), 0, sizeof answer);
    answer.bSuccess = success ? 1 : 0;
    answer.dwErrorCode = success ? 0 : 20010;
    ctrltest::FeedBytes(orb::FeedbackModel::kFeedbackResultEvent, ctrltest::BytesOf(answer));
    // A late answer finds the page no longer waiting, and this passes at once. Then it is waitIdle
    // and the drain below that make sure the answer has been handled before the test looks.
    ASSERT_TRUE(waitFor([this] { return !page->isWaiting(); }));
    ASSERT_TRUE(page->feedbackModel()->waitIdle());
    drain();
  }
  // Submits and waits for the model's request on the bus.
  void SubmitAndTakeRequest(const std::string& body) {
    ASSERT_TRUE(click(QStringLiteral("submitButton")));
    // The overlay shows while the model packs and sends.
    EXPECT_TRUE(page->waitingView->isVisible());
    // The request comes only after the model has done its packing, so it has to be waited for.
    ASSERT_TRUE(waitFor([this] { return !PostedNames().empty(); }));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CreateTerminalFeedback_Req, {{"mt.TMTFeedbackParam", body}}));
    // One submission makes one request and no second.
    ExpectNothingPosted();
    // Sending doesn't end the wait; the overlay stays until an answer or the time-out.
    EXPECT_TRUE(page->waitingView->isVisible());
  }

  // Not owned. It stays null if the base SetUp fails, which is why TearDown checks it.
  FeedbackViewController* page = nullptr;
};

TEST_F(FeedbackPageTest, PastingTwoHundredFiftyKeepsTheFirstTwoHundred) {
  QString text;
  // The letters run through the alphabet so that the kept part can be recognised: the last 200
  // characters would begin at index 50, with 'y' (50 % 26 = 24), and not with 'a'.
  for (int i = 0; i < 250; ++i) text += QChar(u'a' + i % 26);
  Paste(text);
  EXPECT_EQ(Text(), text.left(200));
  EXPECT_EQ(Caret(), 200);
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("0"));
  EXPECT_TRUE(page->submitButton->isEnabled());
}

TEST_F(FeedbackPageTest, PastedEmojiFilteredFirstThenTheCap) {
  // Leaves room for 10 units.
  SetText(QString(190, QLatin1Char('x')), 190);
  // 14 units pasted, 12 after the filter, 2 over the cap.
  Paste(QStringLiteral("ab") + kFeedbackGrin + QStringLiteral("cdefghijkl"));
  // Shows the order of the two steps. Filter first: 12 letters remain and 10 fit, up to 'j'. With
  // the cap first, the 10 units kept would include the emoji's two, and only "abcdefgh" would be
  // left after the filter.
  EXPECT_EQ(Text(), QString(190, QLatin1Char('x')) + QStringLiteral("abcdefghij"));
  EXPECT_EQ(Caret(), 200);
  // In the middle: the caret after the pasted part.
  SetText(QStringLiteral("headtail"), 4);
  Paste(QStringLiteral("-") + kFeedbackGrin + QStringLiteral("-"));
  EXPECT_EQ(Text(), QStringLiteral("head--tail"));
  // The caret was at 4 and two of the four pasted units survive, so it ends at 6. The text is then
  // 10 units long, which leaves 190.
  EXPECT_EQ(Caret(), 6);
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("190"));
}

TEST_F(FeedbackPageTest, TypingIntoAFullFieldIsTakenOutAgain) {
  const QString full(200, QLatin1Char('y'));
  SetText(full, 0);
  Type(QStringLiteral("z"));
  // The typed letter itself is taken out. Cutting the end off instead would leave a 'z' in front
  // and the caret at 1.
  EXPECT_EQ(Text(), full);
  EXPECT_EQ(Caret(), 0);
  // Typing the clipboard's text is typing too.
  QApplication::clipboard()->setText(QStringLiteral("y"));
  // The clipboard now holds exactly what is typed next, so comparing the inserted text with the
  // clipboard can't tell this key press from a paste.
  SetText(full, 200);
  Type(QStringLiteral("y"));
  EXPECT_EQ(Text(), full);
  EXPECT_EQ(Caret(), 200);
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("0"));
}

TEST_F(FeedbackPageTest, TypedEmojiRemovedTheCaretStays) {
  SetText(QStringLiteral("hello"), 2);
  Type(kFeedbackGrin);
  EXPECT_EQ(Text(), QStringLiteral("hello"));
  // The emoji moved the caret to 4 when it went in; taking it out must bring the caret back to 2
  // and not send it to an end of the text.
  EXPECT_EQ(Caret(), 2);
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("195"));
}

TEST_F(FeedbackPageTest, ReturnBreaksTheLineShiftReturnDoesNot) {
  Type(QStringLiteral("ab"));
  QTest::keyClick(page->feedbackTextField, Qt::Key_Return);
  Type(QStringLiteral("c"));
  EXPECT_EQ(Text(), QStringLiteral("ab\nc"));
  // Qt's text edits by default insert a line separator here, which toPlainText also returns as
  // "\n", so it would show in the comparison below.
  QTest::keyClick(page->feedbackTextField, Qt::Key_Return, Qt::ShiftModifier);
  drain();
  EXPECT_EQ(Text(), QStringLiteral("ab\nc"));
  // The line break counts as one unit: "ab\nc" is 4, and 200 - 4 = 196.
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("196"));
}

TEST_F(FeedbackPageTest, EmptiedTextDisablesSubmit) {
  EXPECT_FALSE(page->submitButton->isEnabled());
  Type(QStringLiteral("a"));
  EXPECT_TRUE(page->submitButton->isEnabled());
  QTest::keyClick(page->feedbackTextField, Qt::Key_Backspace);
  drain();
  EXPECT_FALSE(page->submitButton->isEnabled());
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("200"));
}

TEST_F(FeedbackPageTest, WithoutNetworkNothingIsSent) {
  Type(QStringLiteral("hi"));
  // The network goes away after the typing, so it is the state at the moment of the click that
  // counts.
  SetNetwork(false);
  ASSERT_TRUE(click(QStringLiteral("submitButton")));
  EXPECT_FALSE(page->waitingView->isVisible());
  ASSERT_TRUE(page->lastMessage().has_value());
  EXPECT_EQ(page->lastMessage()->text, QStringLiteral("网络异常，请检查网络设置"));
  EXPECT_TRUE(page->lastMessage()->withImage);
  // The text stays, so the user can submit it again once the network is back.
  EXPECT_EQ(Text(), QStringLiteral("hi"));
  // Lets the model finish first; a request still on its way would otherwise be missed by the check
  // below.
  ASSERT_TRUE(page->feedbackModel()->waitIdle());
  drain();
  ExpectNothingPosted();
}

TEST_F(FeedbackPageTest, SuccessEmptiesTheTextAndTheBoxIsCheckedAgainNextTime) {
  // SetUp showed the page with the box ticked, so one click unticks it.
  ASSERT_TRUE(click(QStringLiteral("uploadButton")));
  EXPECT_FALSE(page->isUploadLogs());
  EXPECT_EQ(page->uploadButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  Type(QStringLiteral("很好用"));
  // Without logs the expected request has no file_path at all.
  ASSERT_NO_FATAL_FAILURE(SubmitAndTakeRequest("content: '很好用' upload_log: false"));
  ASSERT_NO_FATAL_FAILURE(Answer(true));
  EXPECT_FALSE(page->waitingView->isVisible());
  EXPECT_EQ(Text(), QString());
  EXPECT_EQ(page->remainingWordsLabel->text(), QStringLiteral("200"));
  EXPECT_FALSE(page->submitButton->isEnabled());
  ASSERT_TRUE(page->lastMessage().has_value());
  EXPECT_EQ(page->lastMessage()->text, QStringLiteral("提交成功"));
  EXPECT_FALSE(page->lastMessage()->withImage);
  // Hiding and showing stands for the next time the user opens the page; the choice made before
  // must not carry over.
  page->hide();
  page->show();
  drain();
  EXPECT_TRUE(page->isUploadLogs());
  EXPECT_EQ(page->uploadButton->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
}

// No answer comes: after the time-out the overlay goes and the page says the
// feedback failed; the text stays, and a late answer changes nothing.
TEST_F(FeedbackPageTest, ASubmissionWithoutAnAnswerFailsAfterItsTimeOut) {
  // Without the logs nothing has to be packed, and the request holds the text alone.
  ASSERT_TRUE(click(QStringLiteral("uploadButton")));
  ASSERT_FALSE(page->isUploadLogs());
  Type(QStringLiteral("没有回应"));
  ASSERT_NO_FATAL_FAILURE(SubmitAndTakeRequest("content: '没有回应' upload_log: false"));
  // Tests the bound from both sides: one millisecond before it the page still waits, and the next
  // one ends the wait.
  advance(FeedbackViewController::kAnswerTimeoutMs - 1);
  EXPECT_TRUE(page->isWaiting());
  advance(1);
  EXPECT_FALSE(page->isWaiting());
  ASSERT_TRUE(page->lastMessage().has_value());
  EXPECT_EQ(page->lastMessage()->text, QStringLiteral("反馈提交失败，请稍后再试"));
  // A success would normally empty the text and announce itself. Arriving after the time-out, it
  // must do neither.
  ASSERT_NO_FATAL_FAILURE(Answer(true));
  EXPECT_EQ(Text(), QStringLiteral("没有回应"));
  EXPECT_EQ(page->lastMessage()->text, QStringLiteral("反馈提交失败，请稍后再试"));
}

// The box is a control of its own: Tab reaches it from the text, the space
// bar turns it, and so does its accessible toggle action (as a screen reader
// or the keyboard of AT-SPI does). Whichever way it turns, what the page
// shows is what goes: unticked, the feedback is sent without the logs.
TEST_F(FeedbackPageTest, TheBoxTurnedByKeyOrByItsAccessibleActionDecidesWhatIsSent) {
  struct Row {
    const char* name;
    std::function<void()> turn;
  };
  // The rows assert inside lambdas, where a failure leaves only the lambda. The loop wraps the
  // call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  const Row rows[] = {
      {"Tab, then the space bar",
       [this] {
         page->feedbackTextField->setFocus();
         drain();
         QTest::keyClick(page->feedbackTextField, Qt::Key_Tab);
         drain();
         // Asks the window for its focus widget, which works even if the window is not the active
         // one.
         ASSERT_EQ(page->window()->focusWidget(), page->uploadButton) << "Tab does not reach the box";
         QTest::keyClick(page->uploadButton, Qt::Key_Space);
         drain();
       }},
      {"the accessible toggle action",
       [this] {
         // Qt keeps and owns this interface, so it must not be deleted here.
         QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page->uploadButton);
         ASSERT_NE(box, nullptr);
         ASSERT_NE(box->actionInterface(), nullptr);
         ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
         box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         drain();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Shown again: the box is ticked.
    page->hide();
    page->show();
    drain();
    ASSERT_TRUE(page->isUploadLogs());
    ASSERT_NO_FATAL_FAILURE(row.turn());
    // The same choice is read in four places: the button's checked state, the page's own answer,
    // the picture and the accessible state. They must agree, or a user could be shown something
    // other than what is sent.
    EXPECT_FALSE(page->uploadButton->isChecked());
    EXPECT_FALSE(page->isUploadLogs());
    EXPECT_EQ(page->uploadButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(page->uploadButton);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->state().checked) << "the box tells AT-SPI it is ticked";
    Type(QStringLiteral("没有日志"));
    ASSERT_NO_FATAL_FAILURE(SubmitAndTakeRequest("content: '没有日志' upload_log: false"));
    // The success also empties the text, so the next row types into an empty field.
    ASSERT_NO_FATAL_FAILURE(Answer(true));
  }
}

TEST_F(FeedbackPageTest, LogsGoAlongAndARefusalKeepsTheText) {
  // A log of the media side to pack.
  const QString folder = QString::fromStdString(orb::ConfigFileController::configFilePathInApplicationSupport());
  // The stack's log folder, as the shell sets it: the archive sent is made
  // there, where the service takes it.
  CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
  // The new base path takes effect with MtInitSysPaths, so the order is set, initialise, then read
  // the folder. Mind the results: this call reports success with 0, the two after it with 1.
  ASSERT_EQ(config->SetMtBasePath((folder + QStringLiteral("/stack")).toStdString().c_str(), 1), 0u);
  ASSERT_EQ(MtInitSysPaths(), 1);
  char buf[128] = {};
  ASSERT_EQ(config->GetMtSysDirPath(3, buf, sizeof buf, 1), 1u);
  // Trailing slashes are cut because the expected file_path is put together with "/Log.zip" below,
  // and the comparison is by text.
  QString stackLogs = QString::fromUtf8(buf);
  while (stackLogs.endsWith(QLatin1Char('/'))) stackLogs.chop(1);
  // Checked before the folder is made, so that the test doesn't create one outside its own area if
  // the base path was not taken.
  ASSERT_TRUE(stackLogs.startsWith(folder + QStringLiteral("/stack"))) << stackLogs.toStdString();
  ASSERT_TRUE(QDir().mkpath(stackLogs));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RtcLog")));
  QFile log(folder + QStringLiteral("/RtcLog/rtc.log"));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("rtc line\n");
  // Closed before the submission, so that the line is on disk when the model packs the logs.
  log.close();
  EXPECT_TRUE(page->isUploadLogs());
  Type(QStringLiteral("声音有回声"));
  ASSERT_NO_FATAL_FAILURE(SubmitAndTakeRequest("content: '声音有回声' upload_log: true file_path: '" +
                                               stackLogs.toStdString() + "/Log.zip'"));
  // The archive must exist by the time the request names it.
  EXPECT_TRUE(QFile::exists(stackLogs + QStringLiteral("/Log.zip")));
  (void)config->SetMtBasePath(nullptr, 1);
  (void)MtInitSysPaths();
  // A refusal leaves the text and the button as they were, so the user can try again without
  // typing it anew.
  ASSERT_NO_FATAL_FAILURE(Answer(false));
  EXPECT_FALSE(page->waitingView->isVisible());
  EXPECT_EQ(Text(), QStringLiteral("声音有回声"));
  EXPECT_TRUE(page->submitButton->isEnabled());
  ASSERT_TRUE(page->lastMessage().has_value());
  EXPECT_EQ(page->lastMessage()->text, QStringLiteral("反馈提交失败，请稍后再试"));
  EXPECT_TRUE(page->lastMessage()->withImage);
}

}  // namespace feedbackpagetest

namespace feedbackpagetest {

TEST_F(FeedbackPageTest, TabReachesSubmitWithItsMarkAndReturnOrTheSpaceBarSubmits) {
  namespace kc = orbuitest::keyboardcontrols;
  for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "the space bar");
    // The click toggles, so it is made only if the box is ticked; the page isn't shown again
    // between the rounds, and a second click would tick it.
    if (page->isUploadLogs()) page->uploadButton->click();
    ASSERT_FALSE(page->isUploadLogs());
    Type(QStringLiteral("按键提交"));
    ASSERT_TRUE(page->submitButton->isEnabled());
    // The page's window has the keyboard. Shown again, the offscreen window
    // is the desktop's focus window still, and tells the application nothing.
    page->window()->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page->window()->windowHandle()));
    // QApplication::focusWidget, checked below, gives a widget only while the application knows of
    // an active window, so the window is set by hand if the activation didn't get through.
    if (QApplication::activeWindow() != page->window()) QApplication::setActiveWindow(page->window());
    page->feedbackTextField->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), page->feedbackTextField);
    ASSERT_TRUE(kc::TabOnto(page, page->submitButton, 4))
        << "Tab never reaches 提交; the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(page->submitButton, QStringLiteral("提交")));
    kc::KeyTo(page, key);
    ASSERT_TRUE(waitFor([this] { return !PostedNames().empty(); })) << "the key submits nothing";
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CreateTerminalFeedback_Req,
                             {{"mt.TMTFeedbackParam", "content: '按键提交' upload_log: false"}}));
    // Ends the wait and empties the text, which lets the second key start from the same state as
    // the first.
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    // The next round waits until something is posted; a request left over from this one would end
    // that wait at once.
    ClearPosted();
  }
}

}  // namespace feedbackpagetest
