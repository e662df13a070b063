// The members panel and the member card over the real room-details models.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroommembertablecellview.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chatui_fixture.h"
#include "keyboard_controls.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/meeting/meetingrecords.h"

namespace roomsmembers_test {

using orbui::ChatroomMemberInfoViewController;
using orbui::ChatroomMembersViewController;

constexpr const char* kBob = "bob@orb.test";
constexpr const char* kRoomsRoomId = "team@conference.orb.test";

// Each test gets a panel that is already shown and a card that is not. Tests act through the
// panel's own handlers or through Qt events, then call drain() before reading results that arrive
// later.
class RoomsMembersTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside the base SetUp only returns from that function, so the wrapper is
    // what stops this one before it creates the views.
    ASSERT_NO_FATAL_FAILURE(orbuitest::ChatGuiTest::SetUp());
    panel = orbui::OrbViewController::newInstance<ChatroomMembersViewController>();
    card = orbui::OrbViewController::newInstance<ChatroomMemberInfoViewController>();
    panel->resize(ChatroomMembersViewController::kWidth, 400);
    panel->move(100, 100);
    panel->show();
    drain();
  }
  void TearDown() override {
    // The card is closed and the panel hidden while the base fixture is still up. Closing is
    // harmless for tests that never opened the card.
    card->closeChatroomMemberInfoView();
    panel->hide();
    orbuitest::ChatGuiTest::TearDown();
  }

  // Builds a bare member record without contact data. The room id is always kRoomsRoomId, so the
  // record fits the room that LoadRoom makes.
  static orb::MemberDataPtr MemberOf(const std::string& jid, bool creator, bool self, int32_t state = 2) {
    auto member = std::make_shared<orb::MemberData>();
    member->jid = jid;
    member->roomId = std::string(kRoomsRoomId);
    member->isCreator = creator;
    member->isSelf = self;
    member->state = state;
    return member;
  }
  // The room with the user and bob; the owner is the user when `owned`,
  // else bob.
  void LoadRoom(bool owned, int32_t type = 1) {
    // Exactly one of the two members is the creator, and room->isCreator agrees with the user's
    // own record: with `owned` false, bob carries the flag and the user does not. Calling this
    // again on the same panel loads the next room, which the table-driven menu test relies on.
    auto room = Room(kRoomsRoomId, "Team", 9);
    room->isCreator = owned;
    room->chatroomType = type;
    orb::ChatMembers members;
    members[kLoginJid] = MemberOf(kLoginJid, owned, true);
    members[kBob] = MemberOf(kBob, !owned, false);
    panel->initWithChatroom(room, members);
    drain();
  }
  // Looks the row up in the panel's current snapshot, because row numbers depend on who owns the
  // room and shift when members arrive. Rows without member data are skipped. The result is -1
  // when nobody matches, so callers assert on it before using it as an index.
  int64_t RowOfMember(const std::string& jid) const {
    const auto& rows = panel->membersSnapshot();
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto member = rows[i]->memberData();
      if (member && member->jid.value_or("") == jid) return static_cast<int64_t>(i);
    }
    return -1;
  }
  // The point is in the coordinates of the table's viewport, which is what visualRect returns. It
  // can therefore go to the panel's mouse handlers as well as to QTest::mouseClick on the
  // viewport.
  QPoint MemberCenter(int64_t row) const {
    return panel->memberTableView->visualRect(panel->memberTableView->model()->index(static_cast<int>(row), 0))
        .center();
  }
  // Collects object names rather than visible texts, so the checks do not depend on wording. Order
  // is kept, and the list is empty when no menu has been opened.
  std::vector<QString> MenuNames() const {
    std::vector<QString> names;
    if (QMenu* menu = panel->lastContextMenu()) {
      for (QAction* action : menu->actions()) names.push_back(action->objectName());
    }
    return names;
  }

  ChatroomMembersViewController* panel = nullptr;
  ChatroomMemberInfoViewController* card = nullptr;
};

TEST_F(RoomsMembersTest, TheTitleCountsTheMembersAndTheOwnerComesFirst) {
  LoadRoom(false);
  ASSERT_EQ(panel->numberOfRowsInTableView(), 2);
  EXPECT_EQ(panel->memberTitleLabel->text(), QStringLiteral("群组成员 (2)"));
  // Bob owns the room here, so row 0 shows that ownership decides the order and not being the
  // user.
  EXPECT_EQ(RowOfMember(kBob), 0);
  // indexWidget returns a plain QWidget, or null when the row has no widget. The cast is null for
  // a different type too, hence the assertion before the label is read.
  auto* ownerCell = qobject_cast<orbui::ChatroomMembersTableCellView*>(
      panel->memberTableView->indexWidget(panel->memberTableView->model()->index(0, 0)));
  ASSERT_NE(ownerCell, nullptr);
  // isHidden reports only the label's own hidden flag, so the answer does not depend on whether
  // its parents are on screen.
  EXPECT_FALSE(ownerCell->detailLabel->isHidden());
}

TEST_F(RoomsMembersTest, MenusByOwnershipRowAndRoomKind) {
  struct Case {
    const char* what;
    bool owned;
    int32_t type;
    const char* member;
    std::vector<QString> names;
  };
  const QString send = QStringLiteral("sendMessage"), view = QStringLiteral("checkPersonalInformation"),
                remove = QStringLiteral("deleteMember");
  // The removal entry needs three things at once: the user owns the room, the row is someone
  // else's and the type is 1. The last case differs from the first only in its type and loses the
  // entry. The own row keeps just the information entry, whoever owns the room.
  const Case cases[] = {
      {"owner, a member's row", true, 1, kBob, {send, view, remove}},
      {"owner, the own row", true, 1, kLoginJid, {view}},
      {"member, the owner's row", false, 1, kBob, {send, view}},
      {"member, the own row", false, 1, kLoginJid, {view}},
      {"meeting room of the owner", true, 2, kBob, {send, view}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRoom(c.owned, c.type);
    const int64_t row = RowOfMember(c.member);
    // Stops here on -1, which would otherwise give an invalid index and a meaningless click
    // position.
    ASSERT_GE(row, 0);
    panel->rightMouseDown(MemberCenter(row), false);
    EXPECT_EQ(MenuNames(), c.names);
    // The right click also selects the row and remembers the member's jid; the menu's actions need
    // that member later.
    EXPECT_EQ(panel->selectRow, row);
    EXPECT_EQ(panel->selectMemberJid(), QString::fromLatin1(c.member));
    // A meeting room never shows the owner tag.
    auto* cell = qobject_cast<orbui::ChatroomMembersTableCellView*>(
        panel->memberTableView->indexWidget(panel->memberTableView->model()->index(0, 0)));
    ASSERT_NE(cell, nullptr);
    // Row 0 is read whichever row was clicked, since the owner is listed first. For type 1 the tag
    // must show, for type 2 it must be hidden.
    EXPECT_EQ(cell->detailLabel->isHidden(), c.type == 2);
  }
}

TEST_F(RoomsMembersTest, TheOwnerTagSqueezesTheNameLabel) {
  orbui::ChatroomMembersTableCellView cell;
  cell.setCellStyleByIsCreator(true, QStringLiteral("Al"));
  // The expected width is taken from the same measuring function, so the check holds for whatever
  // font is in use. A measured 20 would give 21, while a measured 80 would be capped at 57.
  EXPECT_EQ(cell.memberNameLabelWidthConstraint,
            std::min(orbui::ChatroomMembersTableCellView::creatorNameWidth(QStringLiteral("Al")) + 1, 57));
  // Proves that the short name stays under the cap. Without this, the check above could pass with
  // 57 on both sides.
  EXPECT_LT(cell.memberNameLabelWidthConstraint, 57);
  cell.setCellStyleByIsCreator(true, QStringLiteral("A very long owner name indeed"));
  EXPECT_EQ(cell.memberNameLabelWidthConstraint, 57);
  // The same cell is reused, so this also checks that dropping the creator style restores the full
  // 90 and hides the tag again.
  cell.setCellStyleByIsCreator(false, QStringLiteral("Al"));
  EXPECT_EQ(cell.memberNameLabelWidthConstraint, 90);
  EXPECT_TRUE(cell.detailLabel->isHidden());
}

TEST_F(RoomsMembersTest, RemovalConfirmedActsOnTheMemberOfTheMenuAfterTheListChanged) {
  LoadRoom(true);
  const int64_t bobRow = RowOfMember(kBob);
  ASSERT_GE(bobRow, 0);
  // The menu is opened before the list changes, and this is the moment at which the member to
  // remove is settled.
  panel->rightMouseDown(MemberCenter(bobRow), false);
  // A member listed before bob arrives while the question is open.
  auto detail = std::make_shared<orb::MemberDetailData>();
  detail->setMemberData(MemberOf("aaron@orb.test", false, false, 2));
  detail->setContactData(Peer("aaron@orb.test", "Aaron"));
  panel->chatroomInfoModel()->addMemberDetailData(detail);
  drain();
  // The row the menu was opened on holds aaron now.
  const auto rows = panel->chatroomInfoModel()->membersInformationArray();
  // The size is checked before indexing. This pair of assertions also proves the test's premise:
  // without a real shift of rows, a removal by row number would pass unnoticed.
  ASSERT_GT(rows.size(), static_cast<size_t>(bobRow));
  ASSERT_EQ(rows[static_cast<size_t>(bobRow)]->memberData()->jid.value_or(""), "aaron@orb.test");
  // Forgets requests posted while the room was loading, so that the checks below see only what the
  // removal sends.
  ClearPosted();
  // The answer has to be set before the action is triggered, because the action itself asks the
  // question.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(triggerAction(QStringLiteral("deleteMember")));
  drain();
  EXPECT_TRUE(orbui::NDAlertViewController::lastShownText().startsWith(QStringLiteral("移出后，")));
  // The request must name exactly one member, bob, although his old row now belongs to aaron.
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_ImMulitChatDelMember_Req,
      {{"mt.TU32", ""},
       {"mt.TImMultiChatMemberInfo", "nolist { array_count: 1 array { no: \"" + std::string(kBob) + "\" } }"}}));
  ExpectNothingPosted();
}

TEST_F(RoomsMembersTest, ADoubleClickOpensTheOneToOneChatExceptOnTheOwnRow) {
  // The chat view is created before any double click, since the outcome is read from its model.
  auto* chat = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
  drain();
  LoadRoom(false);
  panel->memberDoubleClicked(panel->memberTableView->model()->index(static_cast<int>(RowOfMember(kLoginJid)), 0));
  drain();
  // The type is still 0 after the double click on the own row, so no chat was opened.
  EXPECT_EQ(chat->chatModel()->chatType(), 0);

  panel->memberDoubleClicked(panel->memberTableView->model()->index(static_cast<int>(RowOfMember(kBob)), 0));
  drain();
  const auto peer = chat->chatModel()->p2pContactData();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->jid.value_or(""), kBob);
}

TEST_F(RoomsMembersTest, HoverOpensTheCardAfterOneSecondOnTheSameRow) {
  LoadRoom(false);
  panel->mouseMoved(MemberCenter(0));
  advance(999);
  EXPECT_FALSE(card->isShown());
  // Another row restarts the wait.
  panel->mouseMoved(MemberCenter(1));
  advance(999);
  EXPECT_FALSE(card->isShown());
  advance(1);
  ASSERT_TRUE(card->isShown());
  const QRect first = panel->lastPopupFrame();
  EXPECT_EQ(first.size(), QSize(250, 324));
  // Open, the card moves to the next row at once.
  panel->mouseMoved(MemberCenter(0));
  drain();
  // Going from row 1 to row 0 lifts the popup by exactly one row height, so its position follows
  // the hovered row.
  EXPECT_EQ(panel->lastPopupFrame().top(), first.top() - ChatroomMembersViewController::kRowHeight);
  EXPECT_FALSE(panel->isShowMemberInfoTimerPending());
  // Leaving the panel keeps the open card.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(panel, &leave);
  // -1 stands for no hovered row.
  EXPECT_EQ(panel->mouseHoverRow, -1);
  EXPECT_TRUE(card->isShown());
}

TEST_F(RoomsMembersTest, LeavingThePanelBeforeTheSecondOpensNothing) {
  LoadRoom(false);
  panel->mouseMoved(MemberCenter(0));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(panel, &leave);
  // The whole second passes after the leave event, so a wait that was still running would have
  // opened the card by now.
  advance(1000);
  EXPECT_FALSE(card->isShown());
}

TEST_F(RoomsMembersTest, CardHeightsByContent) {
  struct Case {
    bool email, phone, self;
    int height;
  };
  // The heights add up from a base of 174 for the user's own card and 274 for anyone else's, which
  // also has the two buttons. Email and phone add 31 each: 174 + 31 + 31 = 236, and 274 + 31 = 305
  // with either one alone.
  const Case cases[] = {{false, false, true, 174},  {true, false, true, 205},  {true, true, true, 236},
                        {false, false, false, 274}, {true, false, false, 305}, {true, true, false, 336},
                        {false, true, false, 305}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "email " << c.email << " phone " << c.phone << " self " << c.self);
    auto contact = Peer(c.self ? kLoginJid : kBob, "Bob", "0512200");
    if (c.email) contact->email = std::string("bob@example.test");
    if (c.phone) contact->phoneNo = std::string("13800000000");
    // One card is filled again for each case, so rows and buttons hidden by the case before must
    // come back when needed.
    card->initChatroomMemberInfoViewWithContactData(contact);
    EXPECT_EQ(card->cardHeight(), c.height);
    EXPECT_EQ(card->meetingCallButton->isHidden(), c.self);
    EXPECT_EQ(card->sendMessageButton->isHidden(), c.self);
    EXPECT_EQ(card->memberEmailLabel->isHidden(), !c.email);
    EXPECT_EQ(card->memberPhoneLabel->isHidden(), !c.phone);
    // Each offset depends on the row above it: email pushes the phone down by 31, and phone pushes
    // the department down by 31. A hidden row takes no space, so with email alone the offsets are
    // 31 and 0.
    EXPECT_EQ(card->memberPhoneTopConstraint, c.email ? 31 : 0);
    EXPECT_EQ(card->memberDepartmentTopConstraint, c.phone ? 31 : 0);
  }
}

TEST_F(RoomsMembersTest, TheCardShowsTheNumberWithoutANameAndDisablesTheCallInAMeeting) {
  struct Case {
    int64_t state;
    bool callEnabled;
  };
  // The disabling states come first, so the later ones also show that the button is enabled again
  // on the same card.
  for (const Case& c : {Case{3, false}, Case{4, false}, Case{6, true}, Case{2, true}}) {
    SCOPED_TRACE(c.state);
    auto contact = Peer(kBob, "", "0512200");
    contact->state = c.state;
    card->initChatroomMemberInfoViewWithContactData(contact);
    EXPECT_EQ(card->memberNameLabel->text(), QStringLiteral("0512200"));
    EXPECT_EQ(card->meetingCallButton->isEnabled(), c.callEnabled);
  }
}

TEST_F(RoomsMembersTest, TheShownCardSizesItsWindowKeepingTheBottomAndClosesOnAClickOutside) {
  LoadRoom(false);
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::HistorySuspendWindowController>();
  card->initChatroomMemberInfoViewWithContactData(Peer(kBob, "Bob", "0512200"));
  // The window starts at 324, taller than this contact needs, so that the resize can be observed.
  window->setGeometry(400, 100, 250, 324);
  window->setContentViewController(card);
  window->show();
  drain();
  ASSERT_TRUE(card->isShown());
  EXPECT_TRUE(card->isMouseDownMonitorInstalled());
  // Without email and phone the card is 274 high. The top moves down by 324 - 274 = 50, from 100
  // to 150, and the lower edge stays at 424.
  EXPECT_EQ(window->geometry(), QRect(400, 100 + 324 - 274, 250, 274));

  // A click on the card's own label leaves it open.
  QTest::mouseClick(card->memberNameLabel, Qt::LeftButton);
  drain();
  EXPECT_TRUE(card->isShown());
  // A click elsewhere in the application closes it.
  QTest::mouseClick(panel->memberTableView->viewport(), Qt::LeftButton, Qt::NoModifier, MemberCenter(0));
  drain();
  EXPECT_FALSE(card->isShown());
  // The click still reached the row it was aimed at.
  EXPECT_EQ(panel->selectRow, 0);
  EXPECT_FALSE(card->isMouseDownMonitorInstalled());
  // Closing again does nothing.
  card->closeChatroomMemberInfoView();
  EXPECT_FALSE(card->isShown());
}

TEST_F(RoomsMembersTest, TheCardOpensLeftOfAPanelAtTheScreensRightEdgeAndStaysAboveItsBottom) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Leaves 10 pixels to the right of the panel and only 60 below its top, so a card placed to the
  // right of it or level with its top would run off the screen.
  panel->move(screen.width() - ChatroomMembersViewController::kWidth - 10, screen.height() - 60);
  drain();
  LoadRoom(false);
  // Called directly, which skips the hover wait.
  panel->showMemberInfoViewWithTableRow(0);
  drain();
  const QRect frame = panel->lastPopupFrame();
  // 255 is the card's width of 250 plus a gap of 5.
  EXPECT_EQ(frame.x(), panel->mapToGlobal(QPoint(0, 0)).x() - 255);
  // QRect::bottom() is the last row inside the rectangle, not one past it. Both sides use it, so
  // the edges coincide exactly.
  EXPECT_EQ(frame.bottom(), screen.bottom());
  ASSERT_TRUE(card->isShown());
}

}  // namespace roomsmembers_test

namespace roomsmembers_test {

// ---- the members by the keyboard

TEST_F(RoomsMembersTest, TabReachesTheMembersArrowsMoveARowReturnOpensTheChatTheMenuKeyItsMenu) {
  namespace kc = orbuitest::keyboardcontrols;
  auto* chat = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
  drain();
  LoadRoom(true);
  const int own = static_cast<int>(RowOfMember(kLoginJid));
  const int bob = static_cast<int>(RowOfMember(kBob));
  // The user owns this room and is therefore listed first. The steps below rely on that: a single
  // Down leads from the own row to bob's.
  ASSERT_EQ(own, 0);
  ASSERT_EQ(bob, 1);
  panel->activateWindow();
  // Key focus belongs to the active window, so the test waits for activation before typing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  // The keyboard in use: a key typed (the list alone may hold the focus already).
  kc::KeyTo(panel, Qt::Key_F20);
  ASSERT_TRUE(kc::TabOnto(panel, panel->memberTableView, 4)) << "Tab never reaches the members";
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(panel->memberTableView, own));
  // Return on the own row opens nothing.
  kc::KeyTo(panel, Qt::Key_Return);
  drain();
  EXPECT_EQ(chat->chatModel()->chatType(), 0);
  kc::KeyTo(panel, Qt::Key_Down);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(panel->memberTableView, bob));
  kc::KeyTo(panel, Qt::Key_Return);
  drain();
  const auto peer = chat->chatModel()->p2pContactData();
  ASSERT_TRUE(peer) << "Return on bob's row opens no chat";
  EXPECT_EQ(peer->jid.value_or(""), kBob);
  // The menu key: bob's menu (the card is one of its entries).
  kc::KeyTo(panel, Qt::Key_Menu);
  ASSERT_NE(panel->lastContextMenu(), nullptr) << "the menu key opens no menu";
  EXPECT_TRUE(panel->lastContextMenu()->isVisible());
  EXPECT_EQ(MenuNames(), (std::vector<QString>{QStringLiteral("sendMessage"), QStringLiteral("checkPersonalInformation"),
                                               QStringLiteral("deleteMember")}));
  // An open popup menu takes the keyboard and mouse input, so it is hidden before the test ends.
  panel->lastContextMenu()->hide();
  drain();
}

}  // namespace roomsmembers_test
