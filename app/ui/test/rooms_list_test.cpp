// The room list over the real room model: rooms arrive as the IM adapter
// delivers the room events, requests leave as the bus messages the client
// API posts.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroomstablecellview.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chatui_fixture.h"
#include "keyboard_controls.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"

namespace roomslist_test {

using orbui::ChatroomsViewController;
using orbui::NDAlertViewController;

// Feeds room events to a room list page and checks its rows, menus, renames and the requests it
// sends. PostRoomsRoom and PostRoomsRoster fill the C structs of an event, post it and drain, so a
// test can look at the page straight after. Row 0 of the table is the create row and rooms start
// at row 1; RowOf turns a room id into its present row. SetUp clears what building the page
// posted, and tests that set up more first call ClearPosted again before the step they measure.
class RoomsListTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp ends this one too, before a page is built on a fixture
    // that is not ready.
    ASSERT_NO_FATAL_FAILURE(orbuitest::ChatGuiTest::SetUp());
    page = orbui::OrbViewController::newInstance<ChatroomsViewController>();
    // Tests click at positions taken from the laid out rows, so the view needs a real size and has
    // to be shown.
    page->resize(240, 400);
    page->show();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    // A test that stopped halfway can leave a name in edit. The edit is closed before the page is
    // hidden, so it does not outlast its test.
    if (page->isModifyingChatroomName()) page->commitModifyChatroomName();
    page->hide();
    orbuitest::ChatGuiTest::TearDown();
  }

  // N is deduced from the array, so the field's size cannot be passed wrongly. At most N - 1 bytes
  // are copied into a zeroed field, which keeps the ending zero: a field of 8 holds 7 bytes of a
  // longer text. The cut is by bytes and can fall inside a UTF-8 character.
  template <size_t N>
  static void PutRoomsText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
  }
  // A room somebody created with this user (5064), as the IM service reports
  // it; owned rooms carry the owner flag.
  void PostRoomsRoom(const std::string& roomId, const std::string& name, bool owner, uint32_t session = 7,
                     bool persistent = false) {
    TImComm_Api comm;
    // Fields not set below stay zero, dwErrID among them. The failed creation later in these tests
    // differs by carrying 31 there.
    std::memset(&comm, 0, sizeof comm);
    TImMultiChatCreateInfo_Api info;
    std::memset(&info, 0, sizeof info);
    PutRoomsText(info.achRoomid, roomId);
    PutRoomsText(info.achChatname, name);
    info.dwSessionid = session;
    info.dwClientid = 3;
    info.bPersistent = persistent ? 1 : 0;
    info.bOwner = owner ? 1 : 0;
    info.emMultichattype = 1;
    PostEvent(5064, comm, info);
    drain();
  }
  // The room's roster: members added (5120) or removed (5121).
  void PostRoomsRoster(uint32_t id, const std::string& roomId, const std::vector<std::string>& jids) {
    TImComm_Api comm;
    std::memset(&comm, 0, sizeof comm);
    // Unlike the room event above, the roster event is posted with kImHandle in dwErrID.
    comm.dwErrID = kImHandle;
    TImMultiChatRosterItemList_Api items;
    std::memset(&items, 0, sizeof items);
    PutRoomsText(items.tRoomid, roomId);
    // Tells the reader how many entries of the fixed array are filled; the rest are zero.
    items.dwArrayNum = static_cast<uint32_t>(jids.size());
    for (size_t i = 0; i < jids.size(); ++i) PutRoomsText(items.atArray[i].achNo, jids[i]);
    PostEvent(id, comm, items);
    drain();
  }
  // The point is in the viewport's coordinates and holds only until the rows change, so take it
  // anew after an event that adds or removes a room.
  QPoint RowCenter(int row) const {
    return page->chatroomsTableView->visualRect(page->chatroomsTableView->model()->index(row, 0)).center();
  }
  // The model counts rooms from 0 and knows nothing of the create row, hence the 1 added: the
  // first room, index 0, is table row 1.
  int RowOf(const std::string& roomId) const {
    return static_cast<int>(page->chatroomsModel()->selectIndexByRoomId(roomId)) + 1;
  }
  // Without a menu the result is empty, so a comparison fails with a readable difference instead
  // of following a null pointer.
  std::vector<QString> MenuTexts() const {
    std::vector<QString> texts;
    if (QMenu* menu = page->lastContextMenu()) {
      for (QAction* action : menu->actions()) texts.push_back(action->text());
    }
    return texts;
  }
  // The right-click comes first because the rename acts on the room of the menu. The check is an
  // EXPECT since gtest's ASSERT macros cannot be used in a function that returns a value; callers
  // therefore test the returned label for null themselves.
  orbui::NDCustomTextField* StartRename(const std::string& roomId) {
    page->rightMouseDown(RowCenter(RowOf(roomId)), false);
    EXPECT_TRUE(triggerAction(QStringLiteral("modifyChatroomName")));
    return page->editingNameLabel();
  }
  // The room id as it reads in the text of a posted message: r1 becomes roomid: 'r1'.
  static std::string RoomField(const std::string& roomId) { return "roomid: '" + roomId + "'"; }

  ChatroomsViewController* page = nullptr;
};

TEST_F(RoomsListTest, AnEmptyListHasOnlyTheCreateRowWhichGetsNoMenuAndOpensNothing) {
  EXPECT_EQ(page->numberOfRowsInTableView(), 1);
  EXPECT_EQ(page->chatroomsTableView->model()->rowCount(), 1);
  EXPECT_EQ(page->chatroomsTableView->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("创建群组"));
  page->rightMouseDown(RowCenter(0), false);
  // The page is new in each test, so no menu from an earlier click can be mistaken for one opened
  // here.
  EXPECT_EQ(page->lastContextMenu(), nullptr);
  page->chatroomsTableDoubleClicked(page->chatroomsTableView->model()->index(0, 0));
  drain();
  ExpectNothingPosted();
}

TEST_F(RoomsListTest, MenusOfOwnedAndOtherRooms) {
  PostRoomsRoom("r-own@conference.orb.test", "Alpha", true);
  PostRoomsRoom("r-other@conference.orb.test", "Beta", false);
  // Two rooms and the create row. Alpha sorts before Beta and so takes row 1.
  ASSERT_EQ(page->numberOfRowsInTableView(), 3);
  EXPECT_EQ(page->chatroomsTableView->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Alpha"));

  page->rightMouseDown(RowCenter(RowOf("r-own@conference.orb.test")), false);
  ASSERT_NE(page->lastContextMenu(), nullptr);
  // The owner can rename or dissolve the room, another member can only leave it. The two menus
  // share no entry.
  EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("群改名"), QStringLiteral("解散群组")}));
  EXPECT_EQ(page->lastContextMenu()->minimumWidth(), ChatroomsViewController::kMenuMinimumWidth);
  EXPECT_EQ(page->rightSelectRoomId(), QStringLiteral("r-own@conference.orb.test"));

  page->rightMouseDown(RowCenter(RowOf("r-other@conference.orb.test")), false);
  EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("退出群组")}));
  // The right-click leaves the selection as it was.
  EXPECT_EQ(page->leftSelectRow, orbui::kNoRow);
}

TEST_F(RoomsListTest, ConfirmationsActOnTheRoomOfTheMenuAfterTheListChanged) {
  struct Case {
    const char* action;
    bool owner;
    const char* request;
  };
  // The action has to match the role, since the menu offers quitting to members and dissolving to
  // the owner.
  const Case cases[] = {{"quitChatroom", false, ev::Ev_MT_BLL_ImMulitChatQuit_Req},
                        {"destroyChatroom", true, ev::Ev_MT_BLL_ImMulitChatDestroy_Req}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The counter gives each pass room ids and names of its own, so the second pass does not reuse
    // the rooms of the first.
    const std::string chosen = "r-m" + std::to_string(n) + "@conference.orb.test";
    PostRoomsRoom(chosen, "Middle" + std::to_string(n), c.owner);
    page->rightMouseDown(RowCenter(RowOf(chosen)), false);
    const int rowAtMenu = RowOf(chosen);
    // A room sorting first arrives while the menu is open: the chosen room
    // moves down a row.
    PostRoomsRoom("r-a" + std::to_string(n) + "@conference.orb.test", "A" + std::to_string(n), false);
    // In the first pass Middle0 is at row 1 when the menu opens; A0 then arrives and pushes it to
    // row 2.
    ASSERT_EQ(RowOf(chosen), rowAtMenu + 1);
    ClearPosted();
    // The answer is set ahead because the action below brings up the question.
    NDAlertViewController::setNextAnswer(NDAlertViewController::kConfirm);
    ASSERT_TRUE(triggerAction(QString::fromLatin1(c.action)));
    drain();
    EXPECT_EQ(NDAlertViewController::lastShownText(), c.owner
                                                          ? QStringLiteral("解散群组后，所有的群组成员都将被移出群组")
                                                          : QStringLiteral("退出群组后，您将不再接收此群组消息"));
    // The request must name the chosen room. A page that remembered the row of the menu would act
    // on row 1 in the first pass, where A0 now stands.
    EXPECT_TRUE(ExpectPosted(c.request, {{"mt.TU32", ""}, {"mt.TU32", ""}, {"mt.TRoomId", RoomField(chosen)}}));
    ExpectNothingPosted();
    ++n;
  }
}

TEST_F(RoomsListTest, CancelSendsNothing) {
  PostRoomsRoom("r1@conference.orb.test", "Team", false);
  // The only room is at row 1.
  page->rightMouseDown(RowCenter(1), false);
  NDAlertViewController::setNextAnswer(NDAlertViewController::kCancel);
  // The same action as in the test above, so the answer alone makes the difference between one
  // request and none.
  ASSERT_TRUE(triggerAction(QStringLiteral("quitChatroom")));
  drain();
  ExpectNothingPosted();
}

TEST_F(RoomsListTest, TheNameFilterLeavesAbcHash1AndCapsAt42Units) {
  PostRoomsRoom("r1@conference.orb.test", "Team", true);
  orbui::NDCustomTextField* label = StartRename("r1@conference.orb.test");
  ASSERT_NE(label, nullptr);
  // The label can be written to only during an edit; RenameCommitOutcomes checks that a commit
  // makes it read-only again.
  EXPECT_FALSE(label->isReadOnly());
  label->clear();
  ASSERT_TRUE(orbuitest::typeIntoWidget(label, QStringLiteral("A")));
  // The emoji comes whole, as an input method commits it.
  QKeyEvent emoji(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\U0001F600"));
  QApplication::sendEvent(label, &emoji);
  ASSERT_TRUE(orbuitest::typeIntoWidget(label, QStringLiteral("b c#1")));
  drain();
  // Typed were A, the emoji, b, a space and c#1. The emoji and the space are dropped and the rest
  // closes up to 5 characters. The cursor stands at 5, so what was dropped must not shift it.
  EXPECT_EQ(label->text(), QStringLiteral("Abc#1"));
  EXPECT_EQ(label->cursorPosition(), 5);

  label->clear();
  ASSERT_TRUE(orbuitest::typeIntoWidget(label, QString(50, QLatin1Char('x'))));
  drain();
  // Of 50 typed characters the first 42 stay and the last 8 are refused. Lengths are in QString's
  // UTF-16 units, so a common Chinese character counts as one.
  EXPECT_EQ(label->text(), QString(42, QLatin1Char('x')));
  EXPECT_EQ(label->cursorPosition(), 42);
}

TEST_F(RoomsListTest, RenameCommitsWithReturnOrKeypadEnterOnTheRoomOfTheMenu) {
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
    const bool keypad = modifiers == Qt::KeypadModifier;
    SCOPED_TRACE(keypad ? "keypad Enter" : "Return");
    // Each pass renames a room of its own, so the second does not start from the name the first
    // one left.
    const std::string chosen = keypad ? "r-k@conference.orb.test" : "r-r@conference.orb.test";
    PostRoomsRoom(chosen, keypad ? "Keypad" : "Return", true);
    orbui::NDCustomTextField* label = StartRename(chosen);
    ASSERT_NE(label, nullptr);
    // Escape and a click into the label keep editing.
    QTest::keyClick(label, Qt::Key_Escape);
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, label->height() / 2));
    drain();
    EXPECT_TRUE(page->isModifyingChatroomName());
    // A room sorting first arrives meanwhile: the edit follows its room.
    PostRoomsRoom(std::string("r-0") + (keypad ? "k" : "r") + "@conference.orb.test", keypad ? "0k" : "0r", false);
    // The new row can rebuild the cells, so the label is fetched again and the earlier pointer is
    // not used after the event.
    label = page->editingNameLabel();
    ASSERT_NE(label, nullptr);
    // Typing replaces a selection, so the new name is exactly Renamed and not added to the old
    // one.
    label->selectAll();
    QTest::keyClicks(label, QStringLiteral("Renamed"));
    ClearPosted();
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter with KeypadModifier;
    // both have to commit.
    QTest::keyClick(label, keypad ? Qt::Key_Enter : Qt::Key_Return, modifiers);
    drain();
    EXPECT_FALSE(page->isModifyingChatroomName());
    EXPECT_TRUE(ExpectPosted(
        ev::Ev_MT_BLL_ImSetChatroom_Req,
        {{"mt.TU32", ""}, {"mt.TImChatRoomInfo", "chatname: 'Renamed' roomid { " + RoomField(chosen) + " }"}}));
    ExpectNothingPosted();
    // The next room of this loop needs a name of its own.
    page->chatroomsModel()->updateChatroomNameByRoomId(keypad ? "Keypad2" : "Return2", chosen);
    drain();
  }
}

TEST_F(RoomsListTest, RenameCommitOutcomes) {
  PostRoomsRoom("r1@conference.orb.test", "Team", true);
  PostRoomsRoom("r2@conference.orb.test", "Other", false);
  struct Case {
    QString typed;
    bool sent;
    bool refused;
  };
  const Case cases[] = {
      {QStringLiteral("Other"), false, true},  // another room's exact name
      {QStringLiteral("other"), true, false},  // differs in letter case only
      {QStringLiteral("Team"), false, false},  // unchanged
      {QString(), false, false},               // empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    // A message left from the case before would be counted as this one's.
    toast->dismissNow();
    orbui::NDCustomTextField* label = StartRename("r1@conference.orb.test");
    ASSERT_NE(label, nullptr);
    // Set directly, without key events, so the table tests the commit alone and not the typing
    // filter.
    label->setText(c.typed);
    ClearPosted();
    page->commitModifyChatroomName();
    drain();
    EXPECT_TRUE(label->isReadOnly());
    EXPECT_FALSE(page->isModifyingChatroomName());
    if (c.sent) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetChatroom_Req,
                               {{"mt.TU32", ""}, {"mt.TImChatRoomInfo", "chatname: 'other'"}}));
      // The label shows the new name at once, while the model still has Team: the next case
      // commits Team and sends nothing, which holds only if that counts as unchanged.
      EXPECT_EQ(label->text(), c.typed);
    } else {
      // Refused, unchanged and empty names all put the model's name back into the label.
      EXPECT_EQ(label->text(), QStringLiteral("Team"));
    }
    ExpectNothingPosted();
    // Only the duplicate name is explained to the user; the unchanged and the empty one end the
    // edit silently.
    EXPECT_EQ(toast->isShowMessage(), c.refused);
    if (c.refused) {
      EXPECT_EQ(toast->messageText(), QStringLiteral("该讨论组名称已存在，请重新输入"));
    }
  }
}

TEST_F(RoomsListTest, TheSelectionFollowsItsRoomAndTheCreateRowClearsIt) {
  PostRoomsRoom("r-m@conference.orb.test", "Middle", false);
  QTest::mouseClick(page->chatroomsTableView->viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(1));
  drain();
  EXPECT_EQ(page->leftSelectRow, 1);
  EXPECT_EQ(page->selectedChatroomId, QStringLiteral("r-m@conference.orb.test"));
  PostRoomsRoom("r-a@conference.orb.test", "Alpha", false);
  // Alpha sorts before Middle and takes row 1. The selected room moves to row 2 and the selection
  // goes with it.
  EXPECT_EQ(page->leftSelectRow, 2);
  // A row without a cell gives an invalid colour, which equals neither of the expected ones, so
  // the check fails instead of crashing.
  auto cellColor = [this](int row) {
    auto* cell = qobject_cast<orbui::ChatroomsTableCellView*>(
        page->chatroomsTableView->indexWidget(page->chatroomsTableView->model()->index(row, 0)));
    return cell != nullptr ? cell->backgroundColor() : QColor();
  };
  EXPECT_EQ(cellColor(2), orbui::chatcolors::selectedRow());
  // The highlight has to leave the old row as well, or two rows would look selected.
  EXPECT_EQ(cellColor(1), orbui::chatcolors::listBackground());

  // The create row refuses the selection but still drops the one before it, so a false result does
  // not mean that nothing changed.
  EXPECT_FALSE(page->tableViewShouldSelectRow(0));
  EXPECT_EQ(page->leftSelectRow, orbui::kNoRow);
  EXPECT_EQ(cellColor(2), orbui::chatcolors::listBackground());
}

TEST_F(RoomsListTest, AnotherMembersPromptGoesOnlyToTheRoomOnScreen) {
  const std::string shown = "r-shown@conference.orb.test", other = "r-other@conference.orb.test";
  // The two rooms get different session numbers, 7 and 8, so their events can be told apart by
  // session as well as by id.
  PostRoomsRoom(shown, "Shown", false, 7, true);
  PostRoomsRoom(other, "Other", false, 8, true);
  PostRoomsRoster(5120, shown, {"bob@orb.test"});
  PostRoomsRoster(5120, other, {"carol@orb.test"});
  auto* chat = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
  drain();
  const auto room = page->chatroomsModel()->selectChatroomByRoomId(shown);
  ASSERT_TRUE(room);
  chat->initMultiChat(room, page->chatroomsModel()->selectMembersByChatroomId(shown), true);
  drain();
  // Reads the text of the newest line; no lines, or a line without text, gives an empty string.
  auto lastText = [chat] {
    const std::vector<orb::ChatData> chats = chat->chatModel()->selectedChatArray();
    return chats.empty() ? std::string() : chats.back().strMsgInfo.value_or("");
  };
  // Taken after the chat is open, so lines that opening it may add do not count as a prompt.
  const std::string before = lastText();
  // Carol leaves the room that is not on screen: no line anywhere here.
  PostRoomsRoster(5121, other, {"carol@orb.test"});
  EXPECT_EQ(lastText(), before);
  // Bob is removed from the room on screen: its line, named by his JID (he
  // is not in the directory).
  PostRoomsRoster(5121, shown, {"bob@orb.test"});
  EXPECT_EQ(lastText(), "bob@orb.test被移出群组");
  // The owner dissolves the room on screen; it leaves the list.
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TRoomId_Api dissolved;
  std::memset(&dissolved, 0, sizeof dissolved);
  PutRoomsText(dissolved.achRoomId, shown);
  PostEvent(5066, comm, dissolved);
  drain();
  EXPECT_EQ(lastText(), "群主已经解散该群组");
  // Of three rows two are left, the create row and the other room: the event removes just the room
  // it names.
  EXPECT_EQ(page->numberOfRowsInTableView(), 2);
}

TEST_F(RoomsListTest, FailuresOfCreatingAndInvitingAreShortMessages) {
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  struct Case {
    const char* who;
    QString shown;  // empty: nothing shown
  };
  // Both declines carry the same room and reason, so the JID alone decides: the user's own decline
  // is silent, Carol's is shown with her JID in front.
  const Case declines[] = {{kLoginJid, QString()},
                           {"carol@orb.test", QStringLiteral("carol@orb.test讨论组已达上限,邀请失败")}};
  for (const Case& c : declines) {
    SCOPED_TRACE(c.who);
    toast->dismissNow();
    TImComm_Api comm;
    std::memset(&comm, 0, sizeof comm);
    TDeclineInfo_Api decline;
    std::memset(&decline, 0, sizeof decline);
    PutRoomsText(decline.achRoomid, "r1@conference.orb.test");
    PutRoomsText(decline.achChatname, "Team");
    PutRoomsText(decline.achDeclineno, c.who);
    decline.emReason = 3;
    PostEvent(5119, comm, decline);
    drain();
    EXPECT_EQ(toast->isShowMessage(), !c.shown.isEmpty());
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(toast->messageText(), c.shown);
    }
  }

  toast->dismissNow();
  TImComm_Api failed;
  std::memset(&failed, 0, sizeof failed);
  // A nonzero code marks the creation as failed. The event still carries a room id, which must not
  // become a row: the count at the end stays at 1.
  failed.dwErrID = 31;
  TImMultiChatCreateInfo_Api info;
  std::memset(&info, 0, sizeof info);
  PutRoomsText(info.achRoomid, "r9@conference.orb.test");
  PostEvent(5063, failed, info);
  drain();
  EXPECT_TRUE(toast->isShowMessage());
  EXPECT_EQ(toast->messageText(), QStringLiteral("创建讨论组失败"));
  EXPECT_EQ(page->numberOfRowsInTableView(), 1);
}

TEST_F(RoomsListTest, ARenameEndsWithoutARequestWhenItsRoomLeavesTheList) {
  PostRoomsRoom("r1@conference.orb.test", "Team", true);
  orbui::NDCustomTextField* label = StartRename("r1@conference.orb.test");
  ASSERT_NE(label, nullptr);
  // The edit holds a changed name, so there is something a later commit could wrongly send.
  label->setText(QStringLiteral("Renamed"));
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TRoomId_Api dissolved;
  std::memset(&dissolved, 0, sizeof dissolved);
  PutRoomsText(dissolved.achRoomId, "r1@conference.orb.test");
  PostEvent(5066, comm, dissolved);
  drain();
  EXPECT_FALSE(page->isModifyingChatroomName());
  EXPECT_EQ(page->numberOfRowsInTableView(), 1);
  ClearPosted();
  // Both ways to commit are tried after the room is gone, the direct call and the Return key. With
  // no edit open neither may send a request.
  page->commitModifyChatroomName();
  QTest::keyClick(page->chatroomsTableView, Qt::Key_Return);
  drain();
  ExpectNothingPosted();
}

TEST_F(RoomsListTest, TheModelIsWiredToTheSharedPartnersAndItsBlocksCanBeInstalledAgain) {
  // Compared by address: the list has to work on the very models that the shared history and
  // member pages use, or changes made here would not show there.
  EXPECT_EQ(page->chatroomsModel()->historyModel(),
            orbui::OrbViewController::shareInstance<orbui::HistoryViewController>()->historyModel());
  EXPECT_EQ(page->chatroomsModel()->chatroomInfoModel(),
            orbui::OrbViewController::shareInstance<orbui::ChatroomMembersViewController>()->chatroomInfoModel());
  // The login flow installs the blocks again: the list still follows the model.
  page->setModelCallback();
  PostRoomsRoom("r1@conference.orb.test", "Team", false);
  // One room and the create row: the event posted after the second install still reaches the
  // table.
  EXPECT_EQ(page->numberOfRowsInTableView(), 2);
}

}  // namespace roomslist_test

namespace roomslist_test {

// ---- the list by the keyboard

TEST_F(RoomsListTest, TabReachesTheListItsArrowsMoveARowReturnOpensTheRoomTheMenuKeyItsMenu) {
  namespace kc = orbuitest::keyboardcontrols;
  PostRoomsRoom("r-k@conference.orb.test", "Keys", true);
  ASSERT_EQ(RowOf("r-k@conference.orb.test"), 1);
  // Return opens the room in the shared chat page, so that instance is examined and not a new one
  // as in the prompt test.
  auto* chat = orbui::OrbViewController::shareInstance<orbui::ChatViewController>();
  // Key presses go by the focus, which a widget holds only in an active window.
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page));
  // The keyboard in use: a key typed (the list alone may hold the focus already).
  kc::KeyTo(page, Qt::Key_F20);
  ASSERT_TRUE(kc::TabOnto(page, page->chatroomsTableView, 4)) << "Tab never reaches the room list";
  // The create row first; an arrow only moves the keyboard's row (no picker, nothing selected).
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(page->chatroomsTableView, 0));
  kc::KeyTo(page, Qt::Key_Down);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(page->chatroomsTableView, 1));
  EXPECT_EQ(page->leftSelectRow, orbui::kNoRow);
  // Return: the room selected and its chat open, as a double click does.
  kc::KeyTo(page, Qt::Key_Return);
  // Checked before the drain: the selection is made while the key is handled, whereas the chat is
  // looked at only after queued work has run.
  EXPECT_EQ(page->leftSelectRow, 1);
  EXPECT_EQ(page->selectedChatroomId, QStringLiteral("r-k@conference.orb.test"));
  drain();
  ASSERT_TRUE(chat->openChatroom()) << "Return opens no room";
  // An opened room without an id compares as empty text and fails, instead of reading an unset
  // value.
  EXPECT_EQ(chat->openChatroom()->roomId.value_or(""), "r-k@conference.orb.test");
  // The menu key: the room's menu, the owner's entries.
  kc::KeyTo(page, Qt::Key_Menu);
  ASSERT_NE(page->lastContextMenu(), nullptr) << "the menu key opens no menu";
  EXPECT_TRUE(page->lastContextMenu()->isVisible());
  EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("群改名"), QStringLiteral("解散群组")}));
  // An open popup takes keyboard and mouse input, so it is closed before the test ends.
  page->lastContextMenu()->hide();
  drain();
  // Covers the whole walk: moving, opening the room and opening its menu send no request.
  ExpectNothingPosted();
}

}  // namespace roomslist_test
