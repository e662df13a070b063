// The meeting window's system-message ticker (short messages fed to the real
// meeting model by their event number, 2114), its cycles on the manual
// clock, the hover tip under the title bar's buttons, and the end of the
// meeting-password step.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpresenters/tickerpresenter.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace meeting_messages_test {

using orbuitest::MeetingWindowFixture;

class MeetingMessagesTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
  }
  void TearDown() override {
    TearDownMeetingPage();
  }
  // The conference's short message, as the adapters deliver it (2114).
  void FeedShortMessage(const std::string& text) {
    auto m = std::make_unique<TShortMsg_Api>();
    std::memset(static_cast<void*>(m.get()), 0, sizeof(TShortMsg_Api));
    m->emSmsType = 1;
    m->tMtSrc = TMtId_Api{1, 2};
    m->wMtDstNum = 1;
    m->atMtDst[0] = TMtId_Api{1, 1};
    std::memcpy(m->achText, text.data(), std::min(text.size(), sizeof m->achText - 1));
    const auto* bytes = reinterpret_cast<const uint8_t*>(m.get());
    FeedPoisoned(2114, std::vector<uint8_t>(bytes, bytes + sizeof(TShortMsg_Api)));
    drain();
  }
  QString Shown() { return view->systemMessageLabel->text(); }
  bool StripShown() { return !view->systemMessageView->isHidden(); }
  // The length of the running cycle, from the label's width (text + 20).
  int64_t CycleMs() {
    return meetingpresenters::tickerDurationSeconds(view->systemMessageLabel->width() -
                                                    meetingpresenters::TickerPresenter::kWidthPadding) *
           1000;
  }
};

TEST_F(MeetingMessagesTest, AFloodOfMessagesKeepsTheStripsQueueBoundedAndTheFirstOnShow) {
  const size_t max = meetingpresenters::TickerPresenter::kMaxQueued;
  for (size_t i = 0; i < max + 50; ++i) FeedShortMessage(QString::number(i).toStdString());
  EXPECT_EQ(view->systemMessageArray.size(), max);
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 0"));
  EXPECT_EQ(view->systemMessageArray.front(), QStringLiteral("系统消息: 0"));
  EXPECT_EQ(view->systemMessageArray[1], QStringLiteral("系统消息: 51"));
  EXPECT_EQ(view->systemMessageArray.back(), QStringLiteral("系统消息: %1").arg(max + 49));
  // The next cycle shows the oldest message that was kept.
  advance(CycleMs());
  advance(1000);
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 51"));
}

TEST_F(MeetingMessagesTest, ThreeMessagesScrollOneAfterAnotherEachFollowedByAPause) {
  FeedShortMessage("第一条");
  FeedShortMessage("第二条");
  FeedShortMessage("第三条");
  ASSERT_TRUE(StripShown());
  EXPECT_EQ(view->systemMessageArray.size(), 3u);
  for (const char* text : {"第一条", "第二条", "第三条"}) {
    const QString expected = QStringLiteral("系统消息: %1").arg(QString::fromUtf8(text));
    ASSERT_EQ(Shown(), expected);
    const int64_t cycle = CycleMs();
    EXPECT_EQ(cycle, 10'000) << "a short text runs 10 s";
    EXPECT_EQ(view->systemMessageLabel->x(), 794);
    advance(cycle / 2);
    // Half way: the label has moved left, linearly.
    const int w = view->systemMessageLabel->width();
    EXPECT_NEAR(view->systemMessageLabel->x(), 794 - (794 + w) / 2, 8);
    advance(cycle / 2);
    // The cycle ended: the label rests again; the next follows 1 s later.
    EXPECT_EQ(view->systemMessageLabel->x(), 794);
    if (std::strcmp(text, "第三条") == 0) break;
    EXPECT_TRUE(StripShown());
    advance(999);
    EXPECT_EQ(Shown(), expected);
    advance(1);
  }
  // The strip hides after the third.
  EXPECT_FALSE(StripShown());
  EXPECT_TRUE(view->systemMessageArray.empty());
  EXPECT_EQ(view->systemMessageCycle(), 0u);
}

TEST_F(MeetingMessagesTest, AMessageQueuedWhileAnotherScrollsWaitsForIt) {
  FeedShortMessage("正在滚动");
  const uint64_t cycle = view->systemMessageCycle();
  advance(4'000);
  const int x = view->systemMessageLabel->x();
  FeedShortMessage("稍后");
  EXPECT_EQ(view->systemMessageCycle(), cycle) << "the running cycle is not restarted";
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 正在滚动"));
  EXPECT_EQ(view->systemMessageLabel->x(), x);
  advance(6'000);
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 正在滚动"));
  advance(1'000);
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 稍后"));
  EXPECT_NE(view->systemMessageCycle(), cycle);
}

// Two queued messages of one text: each is shown, the first cycle's end
// does not end the second's.
TEST_F(MeetingMessagesTest, TwoMessagesWithTheSameTextAreBothShown) {
  FeedShortMessage("同一条消息");
  FeedShortMessage("同一条消息");
  const uint64_t first = view->systemMessageCycle();
  advance(10'000);
  EXPECT_TRUE(StripShown());
  EXPECT_EQ(view->systemMessageArray.size(), 1u);
  advance(1'000);
  EXPECT_NE(view->systemMessageCycle(), first);
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 同一条消息"));
  advance(9'999);
  EXPECT_TRUE(StripShown());
  advance(1);
  EXPECT_FALSE(StripShown());
  EXPECT_TRUE(view->systemMessageArray.empty());
}

// The model's empty message clears the ticker; a cycle begun before it ends
// nothing of the one after.
TEST_F(MeetingMessagesTest, AStaleCycleEndsNothingAfterTheTickerWasCleared) {
  FeedShortMessage("旧消息");
  advance(6'000);
  FeedShortMessage("");
  EXPECT_FALSE(StripShown());
  EXPECT_TRUE(view->systemMessageArray.empty());
  FeedShortMessage("旧消息");
  const uint64_t fresh = view->systemMessageCycle();
  // The old cycle's end falls here (10 s after it began).
  advance(4'000);
  EXPECT_TRUE(StripShown());
  EXPECT_EQ(view->systemMessageCycle(), fresh);
  EXPECT_EQ(view->systemMessageArray.size(), 1u);
  advance(6'000);
  EXPECT_FALSE(StripShown());
}

TEST_F(MeetingMessagesTest, ALongTextRunsLongerAndAPeersTextIsPlain) {
  // About 1,000 points or more of text.
  std::string text;
  for (int i = 0; i < 80; ++i) text += "长消";
  FeedShortMessage("<b>" + text + "</b>");
  EXPECT_EQ(view->systemMessageLabel->textFormat(), Qt::PlainText);
  EXPECT_TRUE(Shown().startsWith(QStringLiteral("系统消息: <b>")));
  const int64_t cycle = CycleMs();
  EXPECT_GE(cycle, 20'000);
  advance(cycle - 40);
  EXPECT_LT(view->systemMessageLabel->x(), 0);
  EXPECT_TRUE(StripShown());
  advance(40);
  EXPECT_FALSE(StripShown());
}

TEST_F(MeetingMessagesTest, TheMeetingsCloseEmptiesTheTicker) {
  FeedShortMessage("会中消息");
  FeedShortMessage("第二条");
  view->closeMeetingView();
  drain();
  EXPECT_TRUE(view->systemMessageArray.empty());
  EXPECT_FALSE(StripShown());
  OpenMeeting();
  advance(30'000);
  EXPECT_FALSE(StripShown());
  FeedShortMessage("新会议");
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 新会议"));
}

// The strip stands centred over the video area, 150 to the left while the
// participants column is open.
TEST_F(MeetingMessagesTest, TheStripMakesRoomForTheParticipantsColumn) {
  FeedShortMessage("居中");
  const int centred = (view->width() - view->systemMessageView->width()) / 2;
  EXPECT_EQ(view->systemMessageView->x(), centred);
  EXPECT_EQ(view->systemMessageView->width(), 794);
  view->meetingMemberViewController->addToView(view);
  FeedShortMessage("左移");
  view->meetingMemberViewController->removeFromSuperview();
  EXPECT_EQ(view->systemMessageView->x(), centred - 150);
  // The running cycle goes on; the second waits its turn.
  EXPECT_EQ(Shown(), QStringLiteral("系统消息: 居中"));
}

TEST_F(MeetingMessagesTest, ThePollNoticeGoesToTheMessagePanelNotTheTicker) {
  FeedShortMessage("您即将被轮询");
  EXPECT_FALSE(StripShown());
  // The message window shows it as a notice (no offer to prolong).
  orbui::MeetingMessageViewController* message = view->meetingMessageViewController;
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->meetingMessageWindowController, nullptr);
  EXPECT_TRUE(message->meetingMessageWindowController->isVisible());
  EXPECT_EQ(message->messageLabel->text(), QStringLiteral("您即将被轮询"));
  EXPECT_TRUE(message->delayButton->isHidden());
  message->closeWindow();
}

// ---- the hover tip

TEST_F(MeetingMessagesTest, TheHoverTipSitsUnderTheButtonAsWideAsItsText) {
  QPushButton* button = view->topMeetingMemberButton;
  const QString tip = QStringLiteral("与会方列表");
  view->hoverButton(button, true, tip);
  drain();
  orbui::NDShowButtonTipWindowController* tipWindow = view->hoverButtonTipWindowController;
  ASSERT_NE(tipWindow, nullptr);
  EXPECT_TRUE(tipWindow->isVisible());
  const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
  QFont font = tipWindow->showButtonTipLabel()->font();
  font.setPixelSize(13);
  const int textWidth = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 20), Qt::TextSingleLine, tip).width();
  const QRect g = tipWindow->geometry();
  EXPECT_EQ(g.x(), buttonTopLeft.x() - 10);
  // The tip's bottom 30 below the button's bottom edge, 20 high.
  EXPECT_EQ(g.y() + g.height(), buttonTopLeft.y() + button->height() + 30);
  EXPECT_EQ(g.height(), 20);
  EXPECT_EQ(g.width(), textWidth + 10);
  EXPECT_EQ(tipWindow->showButtonTipLabel()->text(), tip);

  view->hoverButton(button, false, tip);
  EXPECT_FALSE(tipWindow->isVisible());
  // The same window serves the next button.
  view->hoverButton(view->historyButton, true, QStringLiteral("会议记录"));
  EXPECT_EQ(view->hoverButtonTipWindowController, tipWindow);
  EXPECT_TRUE(tipWindow->isVisible());
  view->hoverButton(view->historyButton, false, QString());
}

// The layout button's tip stands where its chooser opens: the open chooser
// takes it away and keeps it away, its first item left clear.
TEST_F(MeetingMessagesTest, TheLayoutChooserOpensWithoutTheButtonsTipOverIt) {
  QPushButton* button = view->viewStyleChangeButton;
  const QString tip = QStringLiteral("画面风格");
  view->hoverButton(button, true, tip);
  drain();
  orbui::NDShowButtonTipWindowController* tipWindow = view->hoverButtonTipWindowController;
  ASSERT_NE(tipWindow, nullptr);
  ASSERT_TRUE(tipWindow->isVisible());
  view->viewStyleChangeButtonClicked();
  drain();
  ASSERT_FALSE(view->selectViewStyleView->isHidden());
  EXPECT_FALSE(tipWindow->isVisible()) << "the tip over the chooser's first item";
  // The pointer leaves the button and comes back while the chooser is open.
  view->hoverButton(button, false, tip);
  view->hoverButton(button, true, tip);
  drain();
  EXPECT_FALSE(tipWindow->isVisible()) << "the tip back over the open chooser";
  // Closed again, the button shows its tip as before.
  view->viewStyleChangeButtonClicked();
  drain();
  ASSERT_TRUE(view->selectViewStyleView->isHidden());
  view->hoverButton(button, true, tip);
  EXPECT_TRUE(tipWindow->isVisible());
  view->hoverButton(button, false, tip);
}

// The chooser stands under its button, 37 to its left, but never past the
// window's right edge: the button sits 8 from it, and the chooser's right
// part (its marks) was cut off.
TEST_F(MeetingMessagesTest, TheLayoutChooserStandsWholeInTheWindow) {
  view->viewStyleChangeButtonClicked();
  drain();
  ASSERT_FALSE(view->selectViewStyleView->isHidden());
  const QRect chooser = view->selectViewStyleView->geometry();
  EXPECT_TRUE(view->rect().contains(chooser)) << chooser.x() << "," << chooser.y() << " " << chooser.width() << "x"
                                              << chooser.height() << " in " << view->width() << "x" << view->height();
  EXPECT_LE(chooser.x(), view->viewStyleChangeButton->mapTo(view, QPoint(0, 0)).x()) << "under its button";
  view->viewStyleChangeButtonClicked();
}

// ---- the meeting password

TEST_F(MeetingMessagesTest, ThePasswordStepEndsWithThePromptGoneAndTheZoomButtonBack) {
  orbui::OrbMacWindowController::setZoomButtonHidden(window, true);
  view->meetingPasswordViewController->addToView(view);
  view->joinConfSuccessWithPassword();
  drain();
  EXPECT_FALSE(view->meetingPasswordViewController->isViewInSuperview());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

}  // namespace meeting_messages_test
