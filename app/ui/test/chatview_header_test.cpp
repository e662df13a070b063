// The chat view's header and actions: the room's rename in place, the title
// clicks, the small windows closed by clicks elsewhere, the button tips and
// the video call's checks.
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "geometry_faults.h"
#include "outgoingcall_fixture.h"
#include "base/ndcustomtextfield.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatsmallwindows.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chatview_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/netutil.h"

namespace chatview_header_test {

using orbui::ChatViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

class ChatViewHeaderTest : public orbuitest::ChatViewTest {
 protected:
  void TearDown() override {
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    ChatViewTest::TearDown();
  }
  // Two rooms in the room list, the first one (own) open.
  void openOwnRoomBesideAnother() {
    own = makeRoom("room-own@conference.orb.test", "Alpha", true);
    auto other = makeRoom("room-other@conference.orb.test", "Beta", false);
    chatrooms()->setChatroomsArray({own, other});
    drain();
    openRoom(own);
  }
  int renameRequests() {
    const std::vector<std::string> names = PostedNames();
    return static_cast<int>(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_ImSetChatroom_Req)));
  }
  void renameTo(const QString& text) {
    ASSERT_TRUE(click("modifyChatroomNameButton"));
    ASSERT_TRUE(page->isModifyChatroomName);
    page->modifyChatroomNameTextField->clear();
    QTest::keyClicks(page->modifyChatroomNameTextField, text);  // typed: the field's filter runs
    QTest::keyClick(page->modifyChatroomNameTextField, Qt::Key_Return);
    drain();
  }
  static void hover(QWidget* widget, bool enter) {
    if (enter) {
      QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(widget, &event);
    } else {
      QEvent event(QEvent::Leave);
      QApplication::sendEvent(widget, &event);
    }
  }
  // The send-key window and the screenshot option opened by their buttons.
  void openSendKeyWindow() {
    page->sendChooseButton->setEnabled(true);
    ASSERT_FALSE(page->sendChooseButton->isChecked());
    ASSERT_TRUE(click("sendChooseButton"));
    ASSERT_TRUE(page->sendChooseButton->isChecked());
    ASSERT_TRUE(page->chatEnterSendWindowController->isVisible());
  }
  void openShotOptionWindow() {
    ASSERT_FALSE(page->screenCaptureDropdownButton->isChecked());
    ASSERT_TRUE(click("screenCaptureDropdownButton"));
    ASSERT_TRUE(page->screenCaptureDropdownButton->isChecked());
    ASSERT_TRUE(page->chatSetShotExcludeWindowController->isVisible());
  }
  void rightClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, widget->rect().center());
    drain();
  }

  std::shared_ptr<orb::ChatroomData> own;
};

// The chat page at the size the main window gives it (its right part,
// with and without the server banner over it): a one-to-one chat and a
// room of the user's own, nothing cut by an edge, nothing over a sibling.
TEST_F(ChatViewHeaderTest, AtTheMainWindowsSizeTheChatFitsWithNothingOverlapping) {
  const auto walk = [&](const char* what) {
    for (const QSize size : {QSize(650, 640), QSize(650, 608)}) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      page->resize(size);
      drain();
      EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(page)), "");
    }
  };
  openPeer("bob@orb.test", "Bob");
  walk("one-to-one");
  openOwnRoomBesideAnother();
  walk("own room");
}

TEST_F(ChatViewHeaderTest, RenameRefusesAnotherRoomsNameAndKeepsTheTitle) {
  openOwnRoomBesideAnother();
  ClearPosted();
  renameTo(QStringLiteral("Beta"));
  EXPECT_EQ(toastText(), QStringLiteral("该讨论组名称已存在，请重新输入"));
  EXPECT_FALSE(page->isModifyChatroomName);
  EXPECT_TRUE(page->chatTitleLabel->isVisible());
  EXPECT_FALSE(page->modifyChatroomNameTextField->isVisible());
  EXPECT_TRUE(page->modifyChatroomNameButton->isVisible());
  EXPECT_EQ(page->chatTitleLabel->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(renameRequests(), 0);
}

TEST_F(ChatViewHeaderTest, RenameSendsOnlyANewNonEmptyName) {
  openOwnRoomBesideAnother();
  struct Case {
    const char* text;  // typed
    bool sent;
    const char* title;
    bool duplicate;
  };
  const Case cases[] = {
      {"Alpha", false, "Alpha", false},  // its own name
      {"", false, "Alpha", false},
      // The duplicate test is exact: another room's name in other letters is
      // a new name; a trailing space is not typed (the field keeps to the
      // characters of room names), so "Beta " is "Beta".
      {"beta", true, "beta", false},
      {"Beta ", false, "beta", true},
      {"Gamma", true, "Gamma", false},
  };
  for (const Case& c : cases) {
    ClearPosted();
    dismissToast();
    renameTo(QString::fromUtf8(c.text));
    EXPECT_EQ(renameRequests(), c.sent ? 1 : 0) << c.text;
    EXPECT_EQ(page->chatTitleLabel->text(), QString::fromUtf8(c.title)) << c.text;
    EXPECT_EQ(page->chatTitleLabelWidthConstraint(), ChatViewController::chatTitleWidthForText(c.title)) << c.text;
    EXPECT_FALSE(page->isModifyChatroomName) << c.text;
    EXPECT_EQ(toastText(), c.duplicate ? QStringLiteral("该讨论组名称已存在，请重新输入") : QString()) << c.text;
  }
}

TEST_F(ChatViewHeaderTest, TheRoomListsNewNameBecomesTheTitle) {
  openOwnRoomBesideAnother();
  auto renamed = makeRoom("room-own@conference.orb.test", std::string(60, 'R'), true);
  chatrooms()->setChatroomsArray({renamed});
  drain();
  page->updateChatViewWhenChatroomNameChanged();
  EXPECT_EQ(page->chatTitleLabel->text(), QString(60, QLatin1Char('R')));
  EXPECT_EQ(page->chatTitleLabelWidthConstraint(), ChatViewController::chatTitleWidthForText(QString(60, 'R')));
}

TEST_F(ChatViewHeaderTest, RenameCommitsOnReturnOrAClickOutsideNotInside) {
  openOwnRoomBesideAnother();
  // A click on the title of the own room starts the rename.
  ASSERT_TRUE(click("chatTitleLabel"));
  ASSERT_TRUE(page->isModifyChatroomName);
  EXPECT_EQ(page->modifyChatroomNameTextField->text(), QStringLiteral("Alpha"));
  // Another key, and a click inside the field, go on editing.
  page->modifyChatroomNameTextField->setText(QStringLiteral("Delta"));
  QTest::keyClick(page->modifyChatroomNameTextField, Qt::Key_A);
  drain();
  EXPECT_TRUE(page->isModifyChatroomName);
  ASSERT_TRUE(click("modifyChatroomNameTextField"));
  EXPECT_TRUE(page->isModifyChatroomName);
  // A click elsewhere commits.
  ClearPosted();
  ASSERT_TRUE(click("chatTableView"));
  EXPECT_FALSE(page->isModifyChatroomName);
  EXPECT_EQ(page->chatTitleLabel->text(), QStringLiteral("Deltaa"));
  EXPECT_EQ(renameRequests(), 1);
  // Keypad Enter commits as Return does.
  ASSERT_TRUE(click("modifyChatroomNameButton"));
  page->modifyChatroomNameTextField->setText(QStringLiteral("Epsilon"));
  QTest::keyClick(page->modifyChatroomNameTextField, Qt::Key_Enter, Qt::KeypadModifier);
  drain();
  EXPECT_FALSE(page->isModifyChatroomName);
  EXPECT_EQ(page->chatTitleLabel->text(), QStringLiteral("Epsilon"));
}

TEST_F(ChatViewHeaderTest, TitleClickOpensTheCardInAOneToOneChatAndNothingInAnotherOnesRoom) {
  auto* cardWindow = OrbMacWindowController::shareInstance<orbui::HistorySuspendWindowController>();
  cardWindow->hide();
  openRoom(makeRoom("room-theirs@conference.orb.test", "Theirs", false));
  ASSERT_TRUE(click("chatTitleLabel"));
  EXPECT_FALSE(page->isModifyChatroomName);
  EXPECT_FALSE(cardWindow->isVisible());

  openPeer("bob@orb.test", "Bob");
  ASSERT_TRUE(click("chatTitleLabel"));
  auto* card = OrbViewController::shareInstance<orbui::ChatroomMemberInfoViewController>();
  EXPECT_TRUE(cardWindow->isVisible());
  EXPECT_EQ(cardWindow->contentViewController(), card);
  const QPoint corner = page->chatTitleLabel->mapToGlobal(QPoint(0, page->chatTitleLabel->height()));
  // Placed at 250 x 324, its top 10 points below the title's lower left
  // corner; the card then sizes itself to its lines, keeping its lower edge.
  EXPECT_EQ(cardWindow->geometry().left(), corner.x() - 20);
  EXPECT_EQ(cardWindow->geometry().bottom(), corner.y() + 10 + 324 - 1);
  EXPECT_EQ(cardWindow->width(), 250);
  // Closed, the card comes again on the next click.
  cardWindow->hide();
  ASSERT_TRUE(click("chatTitleLabel"));
  EXPECT_TRUE(cardWindow->isVisible());
  cardWindow->hide();
}

TEST_F(ChatViewHeaderTest, ClicksOutsideCloseTheSendKeyAndScreenshotOptionWindows) {
  openPeer("bob@orb.test", "Bob");
  // A click inside the send-key window leaves it open.
  openSendKeyWindow();
  QTest::mousePress(page->sendChooseView, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::mouseRelease(page->sendChooseView, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  drain();
  EXPECT_TRUE(page->chatEnterSendWindowController->isVisible());
  EXPECT_TRUE(page->sendChooseButton->isChecked());
  // A left click in the chat closes it and switches the button off.
  ASSERT_TRUE(click("chatTableView"));
  EXPECT_FALSE(page->chatEnterSendWindowController->isVisible());
  EXPECT_FALSE(page->sendChooseButton->isChecked());

  // A right click outside the screenshot option closes it like a left one.
  openShotOptionWindow();
  QTest::mousePress(page->setShotExcludeWindowView, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  QTest::mouseRelease(page->setShotExcludeWindowView, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  drain();
  EXPECT_TRUE(page->setShotExcludeWindowView->isVisible());
  rightClick(page->chatTableView);
  EXPECT_FALSE(page->chatSetShotExcludeWindowController->isVisible());
  EXPECT_FALSE(page->setShotExcludeWindowView->isVisible());
  EXPECT_FALSE(page->screenCaptureDropdownButton->isChecked());

  // A click in another application closes both.
  openSendKeyWindow();
  openShotOptionWindow();
  page->otherApplicationEvent(QEvent::MouseButtonPress);
  drain();
  EXPECT_FALSE(page->chatEnterSendWindowController->isVisible());
  EXPECT_FALSE(page->sendChooseButton->isChecked());
  EXPECT_FALSE(page->chatSetShotExcludeWindowController->isVisible());
  EXPECT_FALSE(page->screenCaptureDropdownButton->isChecked());
  // A key-down there closes the send-key window.
  openSendKeyWindow();
  page->otherApplicationEvent(QEvent::KeyPress);
  drain();
  EXPECT_FALSE(page->chatEnterSendWindowController->isVisible());
  EXPECT_FALSE(page->sendChooseButton->isChecked());
}

TEST_F(ChatViewHeaderTest, HoverShowsTheToolTipsAndSwapsNothingOnTheSendChoice) {
  openPeer("bob@orb.test", "Bob");
  auto* tip = page->chatButtonTipWindowController;
  struct Case {
    QPushButton* ChatViewController::*button;
    const char* text;
  };
  const Case cases[] = {
      {&ChatViewController::screenCaptureButton, "屏幕截图 Ctrl+Shift+A"},
      {&ChatViewController::photoButton, "插入图片"},
      {&ChatViewController::videoButton, "视频呼叫"},
      {&ChatViewController::historyButton, "历史记录"},
  };
  for (const Case& c : cases) {
    QPushButton* button = page->*c.button;
    hover(button, true);
    drain();
    EXPECT_TRUE(tip->isVisible()) << c.text;
    EXPECT_EQ(page->buttonTipLabel->text(), QString::fromUtf8(c.text));
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_EQ(tip->geometry().bottom() + 1, corner.y() + 36) << c.text;
    EXPECT_EQ(tip->geometry().left(), corner.x()) << c.text;
    EXPECT_EQ(tip->height(), 28);
    hover(button, false);
    drain();
    EXPECT_FALSE(tip->isVisible()) << c.text;
  }
  const qint64 icon = page->sendChooseButton->icon().cacheKey();
  hover(page->sendChooseButton, true);
  drain();
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(page->sendChooseButton->icon().cacheKey(), icon);
  hover(page->sendChooseButton, false);
  // Any other tip type shows nothing.
  page->showChatButtonTipViewWithChatButtonType(7);
  EXPECT_FALSE(tip->isVisible());
}

TEST_F(ChatViewHeaderTest, VideoCallChecksInTheirOrder) {
  std::vector<mtrtcmphost::RtcConfigData> configs;
  ChatViewController::setRtcConfigSink([&configs](const mtrtcmphost::RtcConfigData& c) { configs.push_back(c); });
  auto* calling = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  calling->hide();
  orb::OrbModel::setRegisterMeetingServerSuccess(true);

  // A room the room list does not know, and that is not the meeting's.
  openRoom(makeRoom("room-unknown@conference.orb.test", "Unknown", false));
  ASSERT_TRUE(click("videoButton"));
  EXPECT_EQ(toastText(), QStringLiteral("该群组无法呼叫"));

  openPeer("bob@orb.test", "Bob", 2);
  for (const outgoingcalltest::OutgoingCallRefusal& c : outgoingcalltest::kOutgoingCallRefusals) {
    dismissToast();
    outgoingcalltest::ApplyOutgoingCallRefusal(c);
    ASSERT_TRUE(click("videoButton"));
    EXPECT_EQ(toastText(), outgoingcalltest::OutgoingCallRefusalText(c)) << c.label;
    EXPECT_TRUE(configs.empty()) << c.label;
    EXPECT_FALSE(calling->isVisible()) << c.label;
  }
  // A peer in a meeting cannot be called: the button is off.
  openPeer("bob@orb.test", "Bob", 3);
  EXPECT_FALSE(page->videoButton->isEnabled());
}

TEST_F(ChatViewHeaderTest, VideoCallToThePeerStartsTheCallingWindowWithTheStoredSettings) {
  std::vector<mtrtcmphost::RtcConfigData> configs;
  ChatViewController::setRtcConfigSink([&configs](const mtrtcmphost::RtcConfigData& c) { configs.push_back(c); });
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(true));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(false));
  auto* calling = OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  openPeer("bob@orb.test", "Bob", 2);
  ASSERT_TRUE(click("videoButton"));
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_TRUE(configs[0].isCameraOn);
  EXPECT_FALSE(configs[0].isMicrophoneOn);
  EXPECT_EQ(configs[0].staticImageWidth, 1280u);
  EXPECT_EQ(configs[0].staticImageHeight, 704u);
  EXPECT_TRUE(calling->isVisible());
  EXPECT_EQ(toastText(), QString());
  calling->hide();
  OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
  advance(5'000);

  // From a room the room list knows: the same start, under the room's name.
  openOwnRoomBesideAnother();
  ASSERT_TRUE(click("videoButton"));
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_TRUE(calling->isVisible());
  EXPECT_EQ(toastText(), QString());
  calling->hide();
  OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
  advance(5'000);
}

}  // namespace chatview_header_test
