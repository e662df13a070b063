// The chat view's frame and state: opening a one-to-one chat or a room, the
// right panel, the title, the presence, the can-send check, the prompt that
// dissolves the open room, the files of picture messages.
#include <QListView>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chat/chathistoryviewcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chatview_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/datafolders.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace chatview_state_test {

using orbui::ChatHistoryViewController;
using orbui::ChatroomMembersViewController;
using orbui::OrbViewController;

// Adds nothing to the fixture: each test starts with a page already shown at 900 x 640 and no chat
// open, and TearDown puts back the meeting flags, the meeting room id and the room list.
class ChatViewOpenTest : public orbuitest::ChatViewTest {};

// One continued sequence, so the order of the blocks matters: each starts from the panel the one
// before left. The width runs 0 (Bob), 150 (room), 280 (history), 150, 280, 0 (Carol), 280, 0.
TEST_F(ChatViewOpenTest, OneToOneAndRoomGiveTheRightPanelItsWidth) {
  EXPECT_FALSE(page->chatBackgroundView->isVisible());  // nothing open yet
  openPeer("bob@orb.test", "Bob");
  EXPECT_TRUE(page->chatBackgroundView->isVisible());
  // The constraint is the width asked for, the widget's width what the layout gave; both are
  // checked, so a panel that kept its room despite a constraint of 0 would fail.
  EXPECT_EQ(page->rightViewWidthConstraint(), 0);
  EXPECT_EQ(page->rightView->width(), 0);
  EXPECT_EQ(page->chatModel()->chatType(), 1);
  EXPECT_TRUE(page->stateLabel->isVisible());
  EXPECT_TRUE(page->createChatroomButton->isVisible());
  EXPECT_FALSE(page->modifyChatroomNameButton->isVisible());
  EXPECT_EQ(page->chatTitleLabel->text(), QStringLiteral("Bob"));

  openRoom(makeRoom("room-1@conference.orb.test", "Alpha", true));
  auto* members = OrbViewController::shareInstance<ChatroomMembersViewController>();
  EXPECT_EQ(page->chatModel()->chatType(), 2);
  EXPECT_EQ(page->rightViewWidthConstraint(), 150);
  // The member list is a shared controller, so its parent tells whether it sits in this page's
  // panel at the moment.
  EXPECT_EQ(members->parentWidget(), page->rightView);
  // The list starts one pixel from the panel's left edge and still has the full 150: the offset is
  // not taken off its width.
  EXPECT_EQ(members->geometry(), QRect(1, 0, 150, page->rightView->height()));
  EXPECT_FALSE(page->stateLabel->isVisible());
  EXPECT_TRUE(page->modifyChatroomNameButton->isVisible());
  EXPECT_EQ(page->chatTitleLabel->text(), QStringLiteral("Alpha"));

  // The history panel over the room: 280, the member list hidden; closed
  // again: 150 with the member list back.
  ASSERT_TRUE(click("historyButton"));
  auto* browser = OrbViewController::shareInstance<ChatHistoryViewController>();
  EXPECT_EQ(page->rightViewWidthConstraint(), 280);
  EXPECT_EQ(browser->parentWidget(), page->rightView);
  EXPECT_EQ(browser->geometry(), QRect(1, 0, 280, page->rightView->height()));
  EXPECT_FALSE(members->isVisible());
  ASSERT_TRUE(click("historyButton"));
  EXPECT_EQ(page->rightViewWidthConstraint(), 150);
  EXPECT_EQ(browser->parentWidget(), nullptr);
  EXPECT_TRUE(members->isVisible());

  // A one-to-one chat over the room with the browser open: the member list
  // and the browser go, the width is 0, the history button is off.
  ASSERT_TRUE(click("historyButton"));
  openPeer("carol@orb.test", "Carol");
  EXPECT_EQ(page->rightViewWidthConstraint(), 0);
  // A hidden list would not be enough here: the shared controllers must have left the panel, which
  // a null parent shows.
  EXPECT_EQ(members->parentWidget(), nullptr);
  EXPECT_EQ(browser->parentWidget(), nullptr);
  EXPECT_FALSE(page->historyButton->isChecked());
  EXPECT_EQ(page->chatModel()->chatType(), 1);
  // The type is 1 for Bob as for Carol; only the jid shows that the model holds the new peer.
  EXPECT_EQ(page->chatModel()->p2pContactData()->jid.value_or(""), "carol@orb.test");

  // The history panel of a one-to-one chat: 280, and 0 once closed.
  ASSERT_TRUE(click("historyButton"));
  EXPECT_EQ(page->rightViewWidthConstraint(), 280);
  ASSERT_TRUE(click("historyButton"));
  EXPECT_EQ(page->rightViewWidthConstraint(), 0);
}

TEST_F(ChatViewOpenTest, OpeningResetsTheInputAndFocusesItATenthOfASecondLater) {
  // A widget gets the keyboard focus only in the active window, so without this the focus checks
  // at the end could not succeed.
  page->activateWindow();
  openPeer("bob@orb.test", "Bob");
  ASSERT_TRUE(typeInto("chatTextView", QStringLiteral("draft")));
  // Leftovers of an unfinished member search, planted by hand: on a fresh page the checks below
  // could pass even if opening a room reset nothing. The row must go from 3 to 999, the text from
  // "bo" to empty.
  page->selectAtMemberRow = 3;
  page->isAtSearch = true;
  page->atSearchString = QStringLiteral("bo");
  // Moves the focus off the input box, so that it can come back only through the opening of the
  // room.
  page->chatTableView->setFocus();
  openRoom(makeRoom("room-input@conference.orb.test", "Input", false));
  EXPECT_TRUE(page->chatTextView->toPlainText().isEmpty());
  EXPECT_FALSE(page->sendButton->isEnabled());
  EXPECT_FALSE(page->sendChooseButton->isEnabled());
  EXPECT_EQ(page->selectAtMemberRow, 999);
  EXPECT_FALSE(page->isAtSearch);
  EXPECT_TRUE(page->atSearchString.isEmpty());
  EXPECT_FALSE(page->atMemberView->isVisible());
  EXPECT_FALSE(page->chatTextView->hasFocus());
  // 99 and then 1 fix the delay from both sides: at 99 ms the box must still be without focus, at
  // 100 it must have it.
  advance(99);
  EXPECT_FALSE(page->chatTextView->hasFocus());
  advance(1);
  EXPECT_TRUE(page->chatTextView->hasFocus());
}

TEST_F(ChatViewOpenTest, RoomKindsDecideTheHeaderButtons) {
  struct Case {
    const char* name;
    bool creator;
    int32_t type;
    bool meetingRoom;  // the room of the meeting in progress
    bool renameShown;
    bool createShown;
  };
  // Read together, the rows give the rule: the rename button needs the creator and a room other
  // than the running meeting's, the create button needs type 1. The last two rows differ only in
  // the meeting's room, which takes the rename button away.
  const Case cases[] = {
      {"own room", true, 1, false, true, true},
      {"other's room", false, 1, false, false, true},
      {"meeting's room type", true, 2, false, true, false},
      {"the meeting's room, own", true, 2, true, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "room-kind-" + std::to_string(++n) + "@conference.orb.test";
    // Set before the room is opened, because the buttons are checked right after the opening. In
    // the last row the id equals that of the room; in the others it is "another", which no room
    // here has.
    orb::OrbModel::setMeetingChatroomId(c.meetingRoom ? id : std::string("another"));
    openRoom(makeRoom(id, c.name, c.creator, c.type));
    EXPECT_EQ(page->modifyChatroomNameButton->isVisible(), c.renameShown) << c.name;
    EXPECT_EQ(page->createChatroomButton->isVisible(), c.createShown) << c.name;
  }
}

TEST_F(ChatViewOpenTest, TitleWidthIsTheMeasuredWidthPlusTwoUpTo420) {
  openPeer("bob@orb.test", "Bob");
  const int narrow = orbui::ChatViewController::chatTitleWidthForText(QStringLiteral("Bob"));
  // The width is the text's plus 2, so a value above 2 means that the text itself was measured.
  // 120 letters W go past the limit and give exactly 420, while the label keeps the whole text.
  EXPECT_GT(narrow, 2);
  EXPECT_LT(narrow, 420);
  EXPECT_EQ(page->chatTitleLabelWidthConstraint(), narrow);
  EXPECT_EQ(page->chatTitleLabel->width(), narrow);
  const std::string wide(120, 'W');
  openRoom(makeRoom("room-wide@conference.orb.test", wide, false));
  EXPECT_EQ(page->chatTitleLabelWidthConstraint(), 420);
  EXPECT_EQ(page->chatTitleLabel->text(), QString::fromStdString(wide));
}

TEST_F(ChatViewOpenTest, PresenceCodesSetTheLabelAndTheVideoButton) {
  struct Case {
    int64_t state;
    const char* text;  // the label afterwards
    QColor colour;
    bool video;
  };
  // In order: each row starts from the state the one before it left. (A
  // chat opened again enables the video button first, whatever the code.)
  const Case cases[] = {
      {2, "在线", QColor(45, 149, 25), true},     {3, "会议中", QColor(30, 148, 218), false},
      {0, "会议中", QColor(30, 148, 218), false}, {5, "在线", QColor(45, 149, 25), true},
      {4, "会议中", QColor(30, 148, 218), false}, {6, "离线", QColor(166, 166, 166), true},
      {1, "离线", QColor(166, 166, 166), true},   {7, "离线", QColor(166, 166, 166), true},
  };
  // Opened as offline (6), so that the first row, code 2, has to change the label. The rows for 0,
  // 1 and 7 expect just what the row before them left; keep their places when adding rows.
  openPeer("bob@orb.test", "Bob", 6);
  for (const Case& c : cases) {
    // The peer's presence changes in the model, which tells the view through
    // its presence block.
    auto peer = Peer("bob@orb.test", "Bob", "0512200");
    peer->state = c.state;
    page->chatModel()->setP2pContactData(peer);
    drain();
    // The first pair of parentheses fetches the callback, the second on the next line runs it. The
    // assertion ends the test if none is set, before an empty one is called.
    ASSERT_TRUE(page->chatModel()->updateP2pChatStateBlock());
    page->chatModel()->updateP2pChatStateBlock()();
    drain();
    EXPECT_EQ(page->stateLabel->text(), QString::fromUtf8(c.text)) << c.state;
    EXPECT_EQ(page->stateLabel->palette().color(QPalette::WindowText), c.colour) << c.state;
    EXPECT_EQ(page->videoButton->isEnabled(), c.video) << c.state;
  }
}

// A chat opened with a record that says the peer is offline (a history
// row's) asks the peer's presence, and of a peer outside the roster a
// temporary subscription too: the answer shows him as he is.
TEST_F(ChatViewOpenTest, OpeningAOneToOneChatAsksThePeersPresenceAndShowsTheAnswer) {
  for (const bool friendOfTheUser : {false, true}) {
    SCOPED_TRACE(friendOfTheUser ? "a roster friend" : "a stranger");
    // Requests of the first round must not count for the second, where a temporary subscription
    // has to be absent.
    ClearPosted();
    auto peer = Peer("bob@orb.test", "Bob", "0512200");
    peer->state = 6;
    peer->isFriend = friendOfTheUser;
    // Called directly because openPeer() passes true as the second argument whatever the peer, and
    // the stranger's round needs false.
    page->initP2pChat(peer, friendOfTheUser);
    drain();
    EXPECT_EQ(page->stateLabel->text(), QStringLiteral("离线"));
    const std::vector<std::string> posted = PostedNames();
    const auto asked = [&posted](const char* name) {
      return std::find(posted.begin(), posted.end(), name) != posted.end();
    };
    EXPECT_TRUE(asked(ev::Ev_MT_BLL_ImGetUsersStateEx_Req)) << "the opening asked no presence";
    EXPECT_EQ(asked(ev::Ev_MT_BLL_ImTempSubscribe_Req), !friendOfTheUser);
    TImComm_Api comm{};
    TImUserStateListEx_Api list{};
    list.dwArrayNum = 1;
    // The struct starts zeroed and one byte fewer than the field is copied, so the text stays
    // terminated even if it filled the field.
    std::strncpy(list.atArray[0].achNo, "bob@orb.test", sizeof list.atArray[0].achNo - 1);
    // The event's codes are not those of the contact record: 3 here ends as online, while a
    // record's state 3 shows the peer in a meeting.
    list.atArray[0].emState = 3;
    PostEvent(5109, comm, list);
    drain();
    EXPECT_EQ(page->stateLabel->text(), QStringLiteral("在线"));
    EXPECT_EQ(page->stateLabel->palette().color(QPalette::WindowText), QColor(45, 149, 25));
    page->chatModel()->clearModel();
    drain();
  }
}

TEST_F(ChatViewOpenTest, CanSendRefusesDissolvedLeftAndRemovedRooms) {
  const std::string me = kLoginJid;
  const std::string carol = "carol@orb.test";
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> prompts;  // (type, member) in order
    bool canSend;
    const char* text;
  };
  // The last prompt of a room decides, not the whole list: the user's removal followed by another
  // member's MultiHint allows sending again. MultiQuit and MultiRemove refuse only when the member
  // is the user himself; the two destroy types refuse with no member given.
  const Case cases[] = {
      {"no message", {}, true, ""},
      {"dissolved", {{"MultiDestory", ""}}, false, "该群组已被解散，仅可查看消息记录"},
      {"left", {{"MultiRemove", carol}, {"MultiQuit", me}}, false, "您已退出群聊，仅可查看消息记录"},
      {"removed", {{"MultiRemove", me}}, false, "您被移除群组，仅可查看消息记录"},
      {"meeting ended", {{"MultiMeetingDestory", ""}}, false, "该群组已被解散，仅可查看消息记录"},
      {"another member removed", {{"MultiRemove", carol}}, true, ""},
      {"another member left", {{"MultiRemove", carol}, {"MultiQuit", carol}}, true, ""},
      {"someone joined after", {{"MultiRemove", me}, {"MultiHint", carol}}, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A room id of its own for each row (room-send-1, room-send-2 and so on) keeps the prompts of
    // one row out of the next; the row without messages depends on it.
    openRoom(makeRoom("room-send-" + std::to_string(++n) + "@conference.orb.test", "Room", false));
    int line = 0;
    for (const auto& [type, member] : c.prompts) prompt(type, member, type + " " + std::to_string(++line));
    if (!c.prompts.empty()) {
      // Makes sure that the row's last prompt is also the last line in the model, since the answer
      // below depends on that line. back() on an empty array would be undefined, hence the
      // assertion first.
      const std::vector<orb::ChatData> chats = page->chatModel()->selectedChatArray();
      ASSERT_FALSE(chats.empty()) << c.label;
      EXPECT_EQ(chats.back().strType.value_or(""), c.prompts.back().first) << c.label;
    }
    dismissToast();
    // More than a query: a refusal also shows its reason in the transient window. That window is
    // shared, so it is emptied before the call and read after it.
    EXPECT_EQ(page->multiChatIsCanSendMessage(), c.canSend) << c.label;
    EXPECT_EQ(toastText(), QString::fromUtf8(c.text)) << c.label;
  }
  // A one-to-one chat always can.
  openPeer("bob@orb.test", "Bob");
  dismissToast();
  EXPECT_TRUE(page->multiChatIsCanSendMessage());
  EXPECT_EQ(toastText(), QString());
}

TEST_F(ChatViewOpenTest, ADissolvedOpenRoomHidesTheRenameButtonAtOnce) {
  openRoom(makeRoom("room-gone@conference.orb.test", "Gone", true));
  ASSERT_TRUE(page->modifyChatroomNameButton->isVisible());
  // The token is checked as present first; otherwise the null check after the prompt would prove
  // nothing.
  ASSERT_NE(page->modifyChatroomNameMonitorToken, nullptr);
  prompt("MultiDestory", "", "该群组已被解散");
  EXPECT_FALSE(page->modifyChatroomNameButton->isVisible());
  EXPECT_EQ(page->modifyChatroomNameMonitorToken, nullptr);
  // The title no longer starts a rename.
  ASSERT_TRUE(click("chatTitleLabel"));
  EXPECT_FALSE(page->isModifyChatroomName);
  // The video call from the dissolved room starts nothing.
  dismissToast();
  ASSERT_TRUE(click("videoButton"));
  EXPECT_EQ(toastText(), QStringLiteral("该群组已被解散，仅可查看消息记录"));
  // Shown again, the view has its rename monitor back; the room opened again
  // shows the button by the rule.
  page->hide();
  page->show();
  drain();
  EXPECT_NE(page->modifyChatroomNameMonitorToken, nullptr);
  // The record passed in decides about the button: isCreator is true in it, so the button returns
  // although the room was dissolved above.
  openRoom(makeRoom("room-gone@conference.orb.test", "Gone", true));
  EXPECT_TRUE(page->modifyChatroomNameButton->isVisible());
}

TEST_F(ChatViewOpenTest, MonitorsComeWithTheViewAndGoWithIt) {
  // SetUp has already shown the page, so the monitors are in although no chat is open.
  EXPECT_NE(page->cmdEventMonitor, nullptr);
  EXPECT_NE(page->modifyChatroomNameMonitorToken, nullptr);
  EXPECT_NE(page->mouseEventMonitor, nullptr);
  EXPECT_TRUE(page->chatModel()->viewControllerIsFirstResponse());
  page->hide();
  EXPECT_EQ(page->cmdEventMonitor, nullptr);
  EXPECT_EQ(page->modifyChatroomNameMonitorToken, nullptr);
  EXPECT_EQ(page->mouseEventMonitor, nullptr);
  EXPECT_FALSE(page->chatModel()->viewControllerIsFirstResponse());
  // Installing twice or removing twice changes nothing.
  page->commandKeyDownEventMonitor(false);
  EXPECT_EQ(page->cmdEventMonitor, nullptr);
  page->show();
  QObject* first = page->cmdEventMonitor;
  page->commandKeyDownEventMonitor(true);
  // The same pointer, not merely a non-null one: a second install must not replace the monitor
  // that is there.
  EXPECT_EQ(page->cmdEventMonitor, first);
}

TEST_F(ChatViewOpenTest, SettingsAreReadEachTimeTheViewIsShown) {
  EXPECT_FALSE(page->isCommandEnter);  // missing: NO
  EXPECT_FALSE(page->isExcludeWindowShot);
  SetPersonalSetting("CommandEnter", orb::PlistValue(true));
  SetPersonalSetting("ExcludeWindowShot", orb::PlistValue(true));
  // Hiding comes first because show() on a visible widget does nothing, and the settings would not
  // be read again.
  page->hide();
  page->show();
  EXPECT_TRUE(page->isCommandEnter);
  EXPECT_TRUE(page->isExcludeWindowShot);
}

TEST_F(ChatViewOpenTest, SearchTextCountsTheMessagesPresentAndJumpIgnoresUnloadedOnes) {
  openRoom(makeRoom("room-search@conference.orb.test", "Search", false));
  prompt("MultiHint", kLoginJid, "joined");
  const size_t count = page->chatModel()->selectedChatArray().size();
  page->setIsSearchChatRecord(QStringLiteral("join"));
  EXPECT_EQ(page->searchString, QStringLiteral("join"));
  // Compared with the size of the whole message array: the count is of the messages present when
  // the search text is set, not of the hits.
  EXPECT_EQ(page->searchCount, count);
  page->setIsSearchChatRecord(QString());
  EXPECT_TRUE(page->searchString.isEmpty());
  EXPECT_EQ(page->searchCount, 0u);
  // Text, time and sender are all filled in, so the record is ignored for not being among the
  // loaded messages and not for a missing field. Nothing is checked after the two calls; they only
  // have to return.
  auto stranger = std::make_shared<orb::ChatData>();
  stranger->strMsgInfo = std::string("never loaded");
  stranger->strLocalTime = std::string("2026-01-01 10:00:00");
  stranger->strSourceJid = std::string("nobody@orb.test");
  page->jumpShowChatRecord(stranger);  // nothing happens
  page->jumpShowChatRecord(nullptr);
}

TEST_F(ChatViewOpenTest, PictureFilesLieInTheMonthFolderOfTheConversationKind) {
  const std::string account = orb::OrbModel::getLoginUserNiid();
  orb::ChatData picture;
  picture.strType = std::string("Picture");
  picture.strLocalTime = std::string("2026-03-14 09:26:53");
  picture.strMsgInfo = std::string("a1b2.png");
  openPeer("bob@orb.test", "Bob");
  // The folder follows the message's own time, not the day of the test. The same record is used
  // for both chats, so only the kind of the open chat changes the folder above the month.
  const QString month = QString::fromStdString(orb::TimeUtil::getYYYYMMDateTypeWithChatTime("2026-03-14 09:26:53"));
  EXPECT_EQ(page->getFilePathWithChatData(picture),
            QString::fromStdString(orb::DataFolders::getP2pChatPicturesPathByAccountChar(account.c_str())) + "/" +
                month + "/a1b2.png");
  openRoom(makeRoom("room-pictures@conference.orb.test", "Pictures", false));
  EXPECT_EQ(page->getFilePathWithChatData(picture),
            QString::fromStdString(orb::DataFolders::getChatroomPicturesPathByAccountChar(account.c_str())) + "/" +
                month + "/a1b2.png");
  // A name that is not one file name of the folder gives no file.
  for (const char* name : {"", "..", "../../secret.png", "sub/x.png"}) {
    // Simply joined to the path, an empty name would give the month folder itself, "sub/x.png" a
    // folder below it, and "../../secret.png" a file beside the pictures folder.
    picture.strMsgInfo = std::string(name);
    EXPECT_EQ(page->getFilePathWithChatData(picture), QString()) << name;
  }
}

TEST_F(ChatViewOpenTest, SavePictureNameFollowsTheEdition) {
  EXPECT_EQ(page->getSavePictureName(), QStringLiteral("QuorvanOrb通用版图片"));
  // Both values belong to the process and the fixture's TearDown does not restore them, so they
  // are kept here for the end of the test.
  const bool wasOrb = orb::NDVersionUtil::versionIsOrb();
  const int32_t customer = orb::NDVersionUtil::readNovadeskCustomer();
  // With this flag off the customer number chooses the name: 2 gives another one, 1 the same as at
  // the start.
  orb::NDVersionUtil::setVersionIsORb(false);
  orb::NDVersionUtil::setNovadeskCustomer(2);
  EXPECT_EQ(page->getSavePictureName(), QStringLiteral("Nimbara专业版图片"));
  orb::NDVersionUtil::setNovadeskCustomer(1);
  EXPECT_EQ(page->getSavePictureName(), QStringLiteral("QuorvanOrb通用版图片"));
  // Reached even after a failed check, since EXPECT goes on where ASSERT would return; with an
  // ASSERT above, later tests could run under the changed edition.
  orb::NDVersionUtil::setVersionIsORb(wasOrb);
  orb::NDVersionUtil::setNovadeskCustomer(customer);
}

}  // namespace chatview_state_test
