// The conversation list over the real history model: rows, badges, the
// selection it paints itself (clicks, drags, the monitor), the banner, the
// search box and the row menu with its operations.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QImage>
#include <QScreen>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysearchviewcontroller.h"
#include "chat/historytablecellview.h"
#include "chat/historyviewcontroller.h"
#include "golden.h"
#include "history_fixture.h"
#include "keyboard_controls.h"
#include "master/masterviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"

namespace historylisttest {

using historytest::HistoryOtherWindow;
using orbui::HistoryViewController;
using orbui::OrbViewController;

// Drives a conversation list widget through saved messages, mouse, keyboard and menu events, and
// checks what the list then shows and holds. A test saves conversations through the fixture; one
// that gets a new message goes to the top, so the last one saved is row 0. The test then acts on a
// row and reads back the row colours, the unread counts and the chat view. The list keeps separate
// numbers for the opened row, the row under a drag and the row of the menu, each -1 when there is
// none. The chat view, the room list and the alert are shared instances, so tests that fill the
// room list empty it again at their end.
class HistoryListTest : public historytest::HistoryGuiTest {};

TEST_F(HistoryListTest, EmptyListShowsItsLabel) {
  EXPECT_TRUE(list->rows().empty());
  EXPECT_TRUE(list->noHistoryLabel->isVisible());
  EXPECT_EQ(list->leftSelectTableRow(), -1);
  EXPECT_EQ(list->dragSelectTableRow(), -1);
  // The checks follow with no drain between, so Save has to return with the list already up to
  // date.
  Save("a@orb", "P2PChat", 0);
  EXPECT_FALSE(list->noHistoryLabel->isVisible());
  ASSERT_EQ(list->rows().size(), 1u);
  EXPECT_EQ(list->historyTableView->model()->rowCount(), 1);
  EXPECT_EQ(list->historyTableView->visualRect(list->historyTableView->model()->index(0, 0)).height(),
            HistoryViewController::kRowHeight);
}

TEST_F(HistoryListTest, BadgesAndTheUnreadTotal) {
  int told = 0;
  list->addObserverForUnreadHistoryNumber([&told] { ++told; });
  // 99 is the last count written as a number and 100 the first written as 99+, with another image.
  // Only the badge is capped: the total is still 99 + 100 = 199. Each save changes that total, so
  // the observer is told twice.
  Save("a@orb", "P2PChat", 99);
  Save("b@orb", "P2PChat", 100);
  // b was saved last and is on top, so row 0 is b and row 1 is a.
  ASSERT_EQ(list->rows().size(), 2u);
  const auto b = orbui::HistoryTableCellView::contentOf(list->rows()[0]);
  const auto a = orbui::HistoryTableCellView::contentOf(list->rows()[1]);
  EXPECT_EQ(a.unreadText, QStringLiteral("99"));
  EXPECT_EQ(a.unreadImageName, QStringLiteral("消息提示"));
  EXPECT_EQ(b.unreadText, QStringLiteral("99+"));
  EXPECT_EQ(b.unreadImageName, QStringLiteral("消息提示99+"));
  EXPECT_EQ(list->getUnreadHistoryNumber(), 199u);
  EXPECT_EQ(told, 2);
  // The rows read out their texts.
  const QString spoken = list->historyTableView->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
  EXPECT_TRUE(spoken.startsWith(QStringLiteral("b@orb hi"))) << spoken.toStdString();
  EXPECT_TRUE(spoken.endsWith(QStringLiteral("99+"))) << spoken.toStdString();
}

TEST_F(HistoryListTest, ClickOpensAndReads) {
  Save("a@orb", "P2PChat", 3);
  Save("b@orb", "P2PChat", 2);
  ASSERT_EQ(PeerAt(1), "a@orb");
  // Row 1 is a with 3 unread. Opening it reads them, so the total drops from 5 to the 2 of b.
  Click(1);
  EXPECT_EQ(list->leftSelectTableRow(), 1);
  EXPECT_EQ(list->dragSelectTableRow(), 1);
  EXPECT_EQ(list->rowBackgroundColor(1), orbui::chatcolors::selectedRow());
  EXPECT_EQ(list->rowBackgroundColor(0), orbui::chatcolors::listBackground());
  EXPECT_EQ(UnreadOf("a@orb"), 0);
  EXPECT_EQ(list->getUnreadHistoryNumber(), 2u);
  // A release on no row only ends there.
  QListView* table = list->historyTableView;
  // The point lies 4 pixels above the bottom edge of the viewport, under the two rows. Press and
  // release both hit no row, so row 1 stays open and b keeps its 2 unread.
  const QPoint below = table->viewport()->mapToGlobal(QPoint(20, table->viewport()->height() - 4));
  Mouse(table->viewport(), QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  ReleaseAt(table->viewport(), below);
  EXPECT_EQ(list->leftSelectTableRow(), 1);
  EXPECT_EQ(UnreadOf("b@orb"), 2);
}

// A one-to-one row opened the first time without a contact: the peer is
// looked up (here unknown: the platform is asked for the person) and the
// contact built becomes the row's, a friend with a history; the next
// openings take it and ask nothing more.
TEST_F(HistoryListTest, TheContactBuiltAtTheFirstOpeningStaysWithTheRow) {
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  Save("stranger@orb", "P2PChat", 0);
  ASSERT_EQ(PeerAt(0), "stranger@orb");
  ASSERT_FALSE(list->historyModel()->historyAtIndex(0)->contactData);
  // Counts one request by its name among all that was posted since the last ClearPosted, so other
  // events posted by an opening do not disturb the number.
  const auto asked = [this] {
    const std::vector<std::string> names = PostedNames();
    return std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestQueryUserInfo_Req));
  };
  // Cleared after the save, so that the count covers the openings alone.
  ClearPosted();
  list->showChatViewWithSelectRow(0);
  drain();
  EXPECT_EQ(asked(), 1);
  const std::optional<orb::HistoryDetailData> row = list->historyModel()->historyAtIndex(0);
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(row->contactData);
  EXPECT_EQ(row->contactData->jid, orb::OptText("stranger@orb"));
  EXPECT_TRUE(row->contactData->isFriend);
  EXPECT_TRUE(row->contactData->hasHistory);
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  ASSERT_TRUE(chat->chatModel()->p2pContactData());
  EXPECT_EQ(chat->chatModel()->p2pContactData()->jid, orb::OptText("stranger@orb"));
  // The row now carries its contact, so these two openings must give the chat the same person
  // while the count of requests stays at 1.
  for (int again = 0; again < 2; ++again) {
    list->showChatViewWithSelectRow(0);
    drain();
    ASSERT_TRUE(chat->chatModel()->p2pContactData());
    EXPECT_EQ(chat->chatModel()->p2pContactData()->jid, orb::OptText("stranger@orb"));
  }
  EXPECT_EQ(asked(), 1) << "later openings look nothing up";
  orb::OrbModel::setLoginPlatformApiSuccess(false);
}

TEST_F(HistoryListTest, DragSelection) {
  Save("a@orb", "P2PChat", 1);
  Save("b@orb", "P2PChat", 1);
  Save("c@orb", "P2PChat", 1);
  // A drag that ends outside the list opens the row it passed over last.
  Press(0);
  // While the button is down only the drag row moves. The opened row stays -1 and nothing is read
  // before the release.
  DragTo(1);
  EXPECT_EQ(list->dragSelectTableRow(), 1);
  EXPECT_EQ(list->leftSelectTableRow(), -1);
  EXPECT_EQ(list->rowBackgroundColor(1), orbui::chatcolors::selectedRow());
  DragTo(2);
  EXPECT_EQ(list->dragSelectTableRow(), 2);
  EXPECT_EQ(list->rowBackgroundColor(1), orbui::chatcolors::listBackground());
  EXPECT_EQ(list->rowBackgroundColor(2), orbui::chatcolors::selectedRow());
  // There is no row under the search box, so the last row passed, 2, is opened. From the top the
  // rows are c, b, a: a is read, and b, which was only passed over, keeps its unread message.
  ReleaseAt(list->searchTextField, list->searchTextField->mapToGlobal(list->searchTextField->rect().center()));
  EXPECT_EQ(list->leftSelectTableRow(), 2);
  EXPECT_EQ(UnreadOf("a@orb"), 0);
  EXPECT_EQ(UnreadOf("b@orb"), 1);

  // A drag released inside the list opens the row under the pointer.
  Press(2);
  // The drag goes from row 2 over row 1 to row 0. Only c, where the button is released, is read; b
  // is passed over a second time and still has its 1 unread.
  DragTo(1);
  DragTo(0);
  ReleaseAt(list->historyTableView->viewport(), RowCentre(0));
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(list->dragSelectTableRow(), 0);
  EXPECT_EQ(UnreadOf("c@orb"), 0);
  EXPECT_EQ(UnreadOf("b@orb"), 1);
}

TEST_F(HistoryListTest, ReleaseInAnotherWindowPassesOn) {
  Save("a@orb", "P2PChat", 1);
  Save("b@orb", "P2PChat", 1);
  // Row 0 is b, the later one saved. It is opened first so that the test can tell an unchanged
  // open row, 0, from the row the drag reaches, 1.
  Click(0);
  Press(0);
  DragTo(1);
  HistoryOtherWindow other;
  other.resize(100, 100);
  other.show();
  drain();
  // The other window must get the release itself, counted once, and the list must not act on it: b
  // stays the open row and a, under the drag mark, stays unread.
  ReleaseAt(&other, other.mapToGlobal(QPoint(50, 50)));
  EXPECT_EQ(other.releases, 1);
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(UnreadOf("a@orb"), 1);
}

TEST_F(HistoryListTest, TheOpenConversationFollowsItsRow) {
  Save("a@orb", "P2PChat", 0);
  Save("b@orb", "P2PChat", 0);
  // The rows are b, a, so this opens a at row 1. The message below lifts a to row 0, and the open
  // row has to change from 1 to 0 with it.
  Click(1);
  ShowChatWith("a@orb");
  // A message for the open conversation moves it to the top; the mark goes
  // with it.
  Save("a@orb", "P2PChat", 1);
  EXPECT_EQ(PeerAt(0), "a@orb");
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(list->rowBackgroundColor(0), orbui::chatcolors::selectedRow());

  // Another screen opens a conversation: it goes to the top, marked open.
  ShowChatWith("new@orb");
  // The data carries no time. The last check of the test finds one in the row, so it has to be
  // filled in while the list takes the conversation over.
  orb::HistoryData data;
  data.strType = "P2PChat";
  data.strPeerString = "new@orb";
  data.strName = "New";
  list->updateHistoryWhenSendMessage(data);
  drain();
  EXPECT_EQ(PeerAt(0), "new@orb");
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(list->rowBackgroundColor(0), orbui::chatcolors::selectedRow());
  // The former open row, a, has slid down to row 1 and must have lost its mark: one row at a time
  // is painted as open.
  EXPECT_EQ(list->rowBackgroundColor(1), orbui::chatcolors::listBackground());
  EXPECT_TRUE(list->rows()[0].historyData->strTime.has_value());
}

// With one row, 0 is the only valid index. An index past the end is accepted and closes the
// conversation on show instead of leaving it there.
TEST_F(HistoryListTest, OpeningPastTheEndClosesTheChat) {
  Save("a@orb", "P2PChat", 0);
  ShowChatWith("a@orb");
  list->showChatViewWithSelectRow(5);
  EXPECT_FALSE(ChatShown());
}

TEST_F(HistoryListTest, ServerBanner) {
  struct Case {
    const char* call;
    int height;
    int gap;
    bool connecting;
    bool failed;
  };
  // The order of the cases matters, since one list passes through all of them: "connecting" must
  // also hide the failure view that "login failed" has just shown. The banner and the gap above
  // the table take turns, 32 and 0 while there is no connection, 0 and 12 once there is.
  const Case cases[] = {
      {"disconnected", 32, 0, false, false},
      {"login failed", 32, 0, false, true},
      {"connecting", 32, 0, true, false},
      {"connected", 0, 12, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string call = c.call;
    // Connecting has a call of its own. The other states share one with two flags, banner shown
    // and login failed: "login failed" passes true and true, "disconnected" true and false,
    // "connected" false and false.
    if (call == "connecting") {
      list->showConnectingView();
    } else {
      list->showDisconnectServerView(call != "connected", call == "login failed");
    }
    drain();
    EXPECT_EQ(list->disconnectServerViewHeight(), c.height);
    EXPECT_EQ(list->disconnectServerView->height(), c.height);
    EXPECT_EQ(list->historyTableViewTop(), c.gap);
    EXPECT_EQ(list->connectingView->isVisible(), c.connecting);
    EXPECT_EQ(list->connectFailView->isVisible(), c.failed);
  }
}

// ---- the search box

TEST_F(HistoryListTest, SearchBoxCap) {
  const QString full(50, QChar('a'));
  struct Case {
    const char* name;
    QString before;
    int caret;
    QString typed;  // typed, or pasted when paste is set
    bool paste;
    QString after;
    int caretAfter;
  };
  // The box holds 50 characters. A paste is cut to the room left: 20 pasted into 40 keeps the
  // first 10 and leaves the caret at 50. Input into a full box is dropped and the caret stays
  // where it was, at 0, 10, 20 or 50. An emoji is taken out and the text around it kept, so "c😀d"
  // after "ab" gives "abcd" with the caret at 4.
  const Case cases[] = {
      {"a 51st character at the end", full, 50, QStringLiteral("x"), false, full, 50},
      {"a character in the middle", full, 10, QStringLiteral("x"), false, full, 10},
      {"a character at the very start", full, 0, QStringLiteral("x"), false, full, 0},
      {"20 pasted into 40", QString(40, QChar('a')), 40, QString(20, QChar('b')), true,
       QString(40, QChar('a')) + QString(10, QChar('b')), 50},
      {"a paste with emoji", QStringLiteral("ab"), 2, QStringLiteral("c😀d"), true, QStringLiteral("abcd"), 4},
      {"a paste into a full box", full, 20, QStringLiteral("xyz"), true, full, 20},
      {"an emoji typed", QStringLiteral("ab"), 1, QStringLiteral("😀"), false, QStringLiteral("ab"), 1},
  };
  orbui::NDCustomTextField* box = list->searchTextField;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->setText(c.before);
    // Must come after setText, which moves the caret to the end of the new text.
    box->setCursorPosition(c.caret);
    box->setFocus();
    if (c.paste) {
      QGuiApplication::clipboard()->setText(c.typed);
      box->paste();
    } else {
      // The clipboard holds a different text while a character is typed, so a box that took typing
      // for a paste would show "clip" and fail the case.
      QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
      box->insert(c.typed);
    }
    drain();
    EXPECT_EQ(box->text(), c.after);
    EXPECT_EQ(box->cursorPosition(), c.caretAfter);
    EXPECT_TRUE(list->clearSearchButton->isVisible());
  }
  // The clipboard is shared by the whole application and would carry the last text into later
  // tests.
  QGuiApplication::clipboard()->clear();
}

TEST_F(HistoryListTest, SearchModeAndReturn) {
  orbui::NDCustomTextField* box = list->searchTextField;
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  // Return in an empty box is the field's.
  box->setFocus();
  int returns = 0;
  // Counts the field's own signal, to show that the list lets Return through when the box is empty
  // and starts no search.
  QObject::connect(box, &QLineEdit::returnPressed, box, [&returns] { ++returns; });
  QTest::keyClick(box, Qt::Key_Return);
  drain();
  EXPECT_EQ(returns, 1);
  EXPECT_FALSE(list->historyModel()->isSearch());

  QTest::keyClicks(box, QStringLiteral("ab"));
  drain();
  EXPECT_TRUE(list->historyModel()->isSearch());
  EXPECT_TRUE(list->clearSearchButton->isVisible());
  // Emptying the box by keyboard hides the clear button; search mode stays.
  QTest::keyClick(box, Qt::Key_Backspace);
  // Two characters were typed, so the second Backspace is the one that empties the box.
  QTest::keyClick(box, Qt::Key_Backspace);
  drain();
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  EXPECT_TRUE(list->historyModel()->isSearch());

  QTest::keyClicks(box, QStringLiteral("c"));
  drain();
  // Unlike emptying the box by keyboard, the button also ends search mode. clearSearchView, called
  // further down after a new search, has to end in the same state.
  ASSERT_TRUE(click(QStringLiteral("clearSearchButton")));
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_FALSE(list->clearSearchButton->isVisible());
  EXPECT_FALSE(list->historyModel()->isSearch());

  QTest::keyClicks(box, QStringLiteral("d"));
  drain();
  list->clearSearchView();
  drain();
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_FALSE(list->historyModel()->isSearch());
}

// ---- the row menu

TEST_F(HistoryListTest, MenuItemsByRowKind) {
  auto rooms = OrbViewController::shareInstance<orbui::ChatroomsViewController>()->chatroomsModel();
  ASSERT_TRUE(rooms);
  auto owned = std::make_shared<orb::ChatroomData>();
  owned->roomId = "owned@room";
  owned->chatName = "Owned";
  owned->isPersistent = true;
  owned->isCreator = true;
  // A copy of the owned room that differs only in its id and in isCreator, so the different third
  // menu entry can come from nothing but the ownership: the creator may disband, a member may
  // quit.
  auto joined = std::make_shared<orb::ChatroomData>(*owned);
  joined->roomId = "joined@room";
  joined->isCreator = false;
  // The room list is filled before the rows are saved and leaves out unknown@room. That row is of
  // a persistent room too, but with no record to tell owner from member it gets the two common
  // entries only.
  rooms->setChatroomsArray({owned, joined});
  drain();

  struct Case {
    const char* peer;
    const char* type;
    QStringList items;
  };
  const QStringList two = {QStringLiteral("移除"), QStringLiteral("清空聊天记录")};
  const Case cases[] = {
      {"p@orb", "P2PChat", two},
      {"temp@room", "NotPersistent", two},
      {"unknown@room", "IsPersistent", two},
      {"owned@room", "IsPersistent", two + QStringList{QStringLiteral("解散群组")}},
      {"joined@room", "IsPersistent", two + QStringList{QStringLiteral("退出群组")}},
  };
  for (const Case& c : cases) Save(c.peer, c.type, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    int row = -1;
    // The row is looked up by its peer, as each save pushes the earlier ones down: the first case
    // ends up in the last row.
    for (size_t i = 0; i < list->rows().size(); ++i) {
      if (PeerAt(i) == c.peer) row = int(i);
    }
    ASSERT_GE(row, 0);
    RightClick(row);
    EXPECT_EQ(list->rightSelectTableRow(), row);
    EXPECT_EQ(MenuTexts(), c.items);
    // The row of the open menu is framed until the menu closes.
    auto* rows = qobject_cast<orbui::HistoryListModel*>(list->historyTableView->model());
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->rowBordered(row));
    list->historyMenu()->hide();
    drain();
    EXPECT_FALSE(rows->rowBordered(row));
  }
  rooms->setChatroomsArray({});
  drain();
}

TEST_F(HistoryListTest, RemovingTheOpenRowOpensTheOneBelow) {
  Save("c@orb", "P2PChat", 4);
  Save("b@orb", "P2PChat", 0);
  Save("a@orb", "P2PChat", 0);
  // From the top the rows are a, b, c. Once b is removed, c moves from row 2 to row 1 and is
  // opened in its place, which reads its 4 messages.
  Click(1);
  ShowChatWith("b@orb");
  RightClick(1);
  ASSERT_TRUE(triggerAction(QStringLiteral("removeHandleHistory")));
  EXPECT_EQ(list->rightSelectTableRow(), -1);
  ASSERT_EQ(list->rows().size(), 2u);
  EXPECT_EQ(PeerAt(1), "c@orb");
  EXPECT_EQ(UnreadOf("c@orb"), 0);  // it was opened
  EXPECT_EQ(list->leftSelectTableRow(), 1);
}

TEST_F(HistoryListTest, RemovingTheOpenLastRowClosesTheChat) {
  Save("b@orb", "P2PChat", 0);
  Save("a@orb", "P2PChat", 0);
  // The rows are a, b, so the open one is the last. After its removal no row is left at index 1;
  // the list does not fall back to the row above but closes the chat and has no open row.
  Click(1);
  ShowChatWith("b@orb");
  RightClick(1);
  ASSERT_TRUE(triggerAction(QStringLiteral("removeHandleHistory")));
  EXPECT_FALSE(ChatShown());
  ASSERT_EQ(list->rows().size(), 1u);
  EXPECT_EQ(PeerAt(0), "a@orb");
  EXPECT_EQ(list->leftSelectTableRow(), -1);
}

TEST_F(HistoryListTest, RemovingARowAboveKeepsTheOpenOne) {
  Save("c@orb", "P2PChat", 0);
  Save("b@orb", "P2PChat", 0);
  Save("a@orb", "P2PChat", 0);
  // c is open at row 2. Removing row 0 moves it to row 1, and the number of the open row has to go
  // down by one while the chat stays open.
  Click(2);
  ShowChatWith("c@orb");
  RightClick(0);
  ASSERT_TRUE(triggerAction(QStringLiteral("removeHandleHistory")));
  ASSERT_EQ(list->rows().size(), 2u);
  EXPECT_EQ(list->leftSelectTableRow(), 1);
  EXPECT_EQ(PeerAt(1), "c@orb");
  EXPECT_EQ(list->rowBackgroundColor(1), orbui::chatcolors::selectedRow());
  EXPECT_TRUE(ChatShown());
}

TEST_F(HistoryListTest, MenuActionsKeepTheirConversation) {
  Save("c@orb", "P2PChat", 0, "c text");
  Save("b@orb", "P2PChat", 0, "b text");
  Save("a@orb", "P2PChat", 0, "a text");
  // The menu opens on b (row 1); then a message moves d on top: b is row 2.
  RightClick(1);
  Save("d@orb", "P2PChat", 1);
  ASSERT_EQ(PeerAt(2), "b@orb");
  // The answer has to be set before the action is triggered, because the question is asked and
  // answered while the action runs.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(triggerAction(QStringLiteral("clearHandleHistory")));
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("是否清空当前聊天记录"));
  for (const orb::HistoryDetailData& row : list->historyModel()->selectedHistoryArray()) {
    const std::string peer = row.historyData->strPeerString.value_or("");
    // Only b may be emptied. d has the text Save gives by default, "hi", and the others their
    // first letter and " text", so a@orb must still read "a text". A missing text counts as an
    // empty one.
    EXPECT_EQ(row.historyData->strMsg.value_or(""), peer == "b@orb"   ? ""
                                                    : peer == "d@orb" ? "hi"
                                                                      : peer.substr(0, 1) + " text")
        << peer;
  }
  EXPECT_EQ(list->rightSelectTableRow(), -1);

  // The removal too takes the conversation of the menu, wherever it went.
  int b = -1;
  // The row is looked up again, so that the test does not depend on where the clearing left b.
  for (size_t i = 0; i < list->rows().size(); ++i) {
    if (PeerAt(i) == "b@orb") b = int(i);
  }
  ASSERT_GE(b, 0);
  RightClick(b);
  Save("e@orb", "P2PChat", 1);
  ASSERT_EQ(PeerAt(size_t(b) + 1), "b@orb");
  std::vector<std::string> expected;
  for (size_t i = 0; i < list->rows().size(); ++i) {
    // Taken after e has arrived and in the order of the list, so the comparison shows both that b
    // is gone and that the other rows kept their order.
    if (PeerAt(i) != "b@orb") expected.push_back(PeerAt(i));
  }
  ASSERT_TRUE(triggerAction(QStringLiteral("removeHandleHistory")));
  std::vector<std::string> peers;
  for (size_t i = 0; i < list->rows().size(); ++i) peers.push_back(PeerAt(i));
  EXPECT_EQ(peers, expected);
}

TEST_F(HistoryListTest, CancelledAndRefusedOperations) {
  auto rooms = OrbViewController::shareInstance<orbui::ChatroomsViewController>()->chatroomsModel();
  auto joined = std::make_shared<orb::ChatroomData>();
  joined->roomId = "joined@room";
  joined->chatName = "Joined";
  joined->isPersistent = true;
  rooms->setChatroomsArray({joined});
  drain();
  Save("joined@room", "IsPersistent", 0, "kept");
  RightClick(0);
  ASSERT_TRUE(list->selectChatroomData());
  // Disband is the owner's: for a member it does nothing, not even ask.
  const int shown = orbui::NDAlertViewController::shownCount();
  // Called directly, because the menu of a member has no such entry. The count of alerts taken
  // just before shows that no question came up.
  list->destoryChatroomsHandleHistory();
  drain();
  EXPECT_EQ(orbui::NDAlertViewController::shownCount(), shown);
  // A cancelled clear changes nothing and keeps the row of the menu.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kCancel);
  ASSERT_TRUE(triggerAction(QStringLiteral("clearHandleHistory")));
  EXPECT_EQ(list->rows()[0].historyData->strMsg.value_or(""), "kept");
  // The menu's row is given up only when an operation goes through; after the confirmed quit below
  // it is -1.
  EXPECT_EQ(list->rightSelectTableRow(), 0);
  // A confirmed quit asks with its text and forgets the room.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(triggerAction(QStringLiteral("quitChatroomHandleHistory")));
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("退出后将不会再接收此群组消息"));
  EXPECT_FALSE(list->selectChatroomData());
  EXPECT_EQ(list->rightSelectTableRow(), -1);
  rooms->setChatroomsArray({});
  drain();
}

TEST_F(HistoryListTest, ConversationListGolden) {
  list->resize(280, 4 * HistoryViewController::kRowHeight + 60);
  Save("carol@orb", "MultiConf", 0, "周会 00:35:12");
  Save("bob@orb", "P2PChat", 0, "明天见");
  Save("room@orb", "IsPersistent", 0, "[图片]");
  Save("alice@orb", "P2PChat", 12, "你好");
  // From the top the rows are alice, room, bob, carol, the reverse of the saves. Row 1 is
  // therefore room@orb, the conversation the chat view is set to next, and the picture shows it
  // marked.
  Click(1);
  ShowChatWith("room@orb");
  drain();
  orbuitest::expectMatchesGolden(list, "history_list");
}

}  // namespace historylisttest

namespace historylisttest {

TEST_F(HistoryListTest, ReturnRunsTheGlobalSearchAndShowsThePanel) {
  QTest::keyClicks(list->searchTextField, QStringLiteral("bob"));
  drain();
  EXPECT_TRUE(list->isLeftMouseUpMonitorInstalled());
  list->searchTextField->setFocus();
  QTest::keyClick(list->searchTextField, Qt::Key_Return);
  drain();
  ASSERT_NE(list->searchViewController(), nullptr);
  QWidget* panel = list->searchViewController();
  // The panel is a child of the master window and not of the list, so the position checked next is
  // in the master's coordinates.
  EXPECT_EQ(panel->parentWidget(), static_cast<QWidget*>(master));
  EXPECT_EQ(panel->pos(), QPoint(84, 70));
  // The panel has the mouse now; the list's monitor is off until it closes.
  EXPECT_FALSE(list->isLeftMouseUpMonitorInstalled());
  list->clearSearchView();
  drain();
  EXPECT_TRUE(list->searchTextField->text().isEmpty());
}

}  // namespace historylisttest

namespace historylisttest {

TEST_F(HistoryListTest, AClickOnAnAlertOverTheListIsTheAlerts) {
  Save("a@orb", "P2PChat", 1);
  Save("b@orb", "P2PChat", 1);
  // The rows are b, a, so b is open. The list also watches releases through its monitor; if it
  // took the alert's click for its own, another row could open, which the checks on row 0 and on
  // a's unread message would catch.
  Click(0);
  auto* alert = OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(list, true);
  bool confirmed = false;
  alert->initWithAlertTitleString(QStringLiteral("t"), QStringLiteral("确定"), QStringLiteral("取消"),
                                  [&confirmed] { confirmed = true; });
  drain();
  ASSERT_TRUE(list->isLeftMouseUpMonitorInstalled());
  // The click proves something only if the button really lies over the rows, so its centre is
  // mapped through the screen into the list and tested first. The monitor must be on for the same
  // reason.
  ASSERT_TRUE(list->historyScrollerView->geometry().contains(
      list->mapFromGlobal(alert->confirmButton()->mapToGlobal(alert->confirmButton()->rect().center()))));
  ASSERT_TRUE(orbuitest::clickWidgetAsUser(alert->confirmButton()));
  drain();
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(UnreadOf("a@orb"), 1);
}

}  // namespace historylisttest

namespace historylisttest {

// The paints of a widget and the region they covered.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
  // The pointer becomes null by itself when the widget is destroyed first, so the filter is
  // removed only from a widget that still exists.
  ~PaintWatch() override {
    if (watched_) watched_->removeEventFilter(this);
  }
  int paints = 0;
  QRegion region;
  void Reset() {
    paints = 0;
    region = QRegion();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == QEvent::Paint) {
      ++paints;
      // The regions of several paints add up, so after more than one the region no longer tells
      // which paint covered what; the count has to be read with it.
      region += static_cast<QPaintEvent*>(event)->region();
    }
    // False passes the event on to the widget. With true the paint would be swallowed and nothing
    // drawn.
    return false;
  }

 private:
  QPointer<QWidget> watched_;
};

// A message to a conversation repaints, in one pass, the rows that look
// different: its row alone while it stays in its place, every row it passes
// when it moves to the top.
TEST_F(HistoryListTest, ANewMessageRepaintsTheRowsThatChange) {
  Save("a@orb", "P2PChat", 0, "one");
  Save("b@orb", "P2PChat", 0, "two");
  Save("c@orb", "P2PChat", 0, "three");
  ASSERT_EQ(PeerAt(0), "c@orb");
  ASSERT_EQ(PeerAt(2), "a@orb");
  QListView* table = list->historyTableView;
  auto rowRect = [&](int row) { return table->visualRect(table->model()->index(row, 0)); };
  // Created after the first three saves, so that their paints are not in the count.
  PaintWatch watch(table->viewport());

  Save("c@orb", "P2PChat", 0, "four");
  EXPECT_EQ(watch.paints, 1);
  // Of its row, the line of its last message only.
  EXPECT_EQ(watch.region, QRegion(orbui::HistoryTableCellView::messageBand(rowRect(0))));
  EXPECT_TRUE(table->model()->index(0, 0).data().toString().contains(QStringLiteral("four")));

  watch.Reset();
  // a goes from row 2 to row 0, which pushes c and b down by one. All three rows look different,
  // yet one paint has to do for them.
  Save("a@orb", "P2PChat", 0, "five");
  ASSERT_EQ(PeerAt(0), "a@orb");
  EXPECT_EQ(watch.paints, 1);
  // QRegion::contains is true for a rectangle as soon as a part of it overlaps, so this tells that
  // each row was reached by the paint.
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(watch.region.contains(rowRect(row))) << row;
  EXPECT_TRUE(table->model()->index(0, 0).data().toString().contains(QStringLiteral("five")));
  EXPECT_TRUE(table->model()->index(1, 0).data().toString().contains(QStringLiteral("four")));
  EXPECT_TRUE(table->model()->index(2, 0).data().toString().contains(QStringLiteral("two")));

  // The same message again changes nothing on screen.
  watch.Reset();
  Save("a@orb", "P2PChat", 0, "five");
  EXPECT_EQ(watch.paints, 0);
}

// The screen as a full paint of the list shows it.
void ExpectScreenAsAFullPaint(QListView* table) {
  // Taken from the screen, so it shows what the partial repaints have left there. Both pictures
  // are brought to one pixel format, since images of different formats do not compare as equal by
  // their colours alone.
  const QImage screen =
      table->screen()->grabWindow(table->window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  // The screen picture covers the whole window, so the viewport's place in it is needed to cut out
  // the part to compare.
  const QRect area(table->viewport()->mapTo(table->window(), QPoint(0, 0)), table->viewport()->size());
  const QImage fresh = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The area is in logical pixels and the picture in device pixels, so the comparison needs a
  // screen with a scale of 1. A failure here leaves this function only; the calling test goes on.
  ASSERT_EQ(fresh.size(), area.size());
  EXPECT_TRUE(screen.copy(area) == fresh);
}

// A new last message of a row repaints the band of its line (and badge)
// only, the open conversation's marked row too; what is on screen is what a
// full paint of the list shows. Anything else of the row repaints the row.
TEST_F(HistoryListTest, ANewLastMessageRepaintsItsLineOnly) {
  Save("a@orb", "P2PChat", 0, "one");
  Save("b@orb", "P2PChat", 0, "two");
  QListView* table = list->historyTableView;
  auto rowRect = [&](int row) { return table->visualRect(table->model()->index(row, 0)); };
  Click(0);
  ShowChatWith("b@orb");
  drain();
  ASSERT_EQ(PeerAt(0), "b@orb");
  ASSERT_EQ(list->rowBackgroundColor(0), orbui::chatcolors::selectedRow());
  PaintWatch watch(table->viewport());
  // The order matters: a shorter text after the long one must also wipe what the old line left to
  // its right. The long text is cut at the row's end, and "gypsy quip" has letters that reach
  // below the line, where a band too low in height would clip them.
  const std::vector<std::string> texts = {"three", "a longer last message that the row elides at its right end",
                                          "gypsy quip", "中文的消息", "four"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Needed in each round: the full paint made for the comparison goes through the same viewport,
    // so the watch has counted it too.
    watch.Reset();
    Save("b@orb", "P2PChat", 0, text.c_str());
    EXPECT_EQ(watch.paints, 1);
    EXPECT_EQ(watch.region, QRegion(orbui::HistoryTableCellView::messageBand(rowRect(0))));
    EXPECT_EQ(list->rowBackgroundColor(0), orbui::chatcolors::selectedRow());
    EXPECT_TRUE(table->model()->index(0, 0).data().toString().contains(QString::fromStdString(text)));
    ExpectScreenAsAFullPaint(table);
  }
  // An unread count shows its badge: the row repaints.
  watch.Reset();
  // a moves above b and gets a badge, so both rows change, and the narrow band of the message line
  // is not enough.
  Save("a@orb", "P2PChat", 2, "five");
  ASSERT_EQ(PeerAt(0), "a@orb");
  EXPECT_TRUE(watch.region.contains(rowRect(0)));
  EXPECT_TRUE(watch.region.contains(rowRect(1)));
  ExpectScreenAsAFullPaint(table);
}

}  // namespace historylisttest

namespace historylisttest {

// ---- the list by the keyboard

TEST_F(HistoryListTest, TabFromTheSearchReachesTheListItsArrowsMoveARowReturnOpensIt) {
  namespace kc = orbuitest::keyboardcontrols;
  Save("a@orb", "P2PChat", 3);
  Save("b@orb", "P2PChat", 2);
  Save("c@orb", "P2PChat", 1);
  ASSERT_EQ(PeerAt(1), "b@orb");
  list->activateWindow();
  // Without an active window the application has no focus widget, and the focus checks below would
  // fail whatever the list does.
  ASSERT_TRUE(QTest::qWaitForWindowActive(list));
  list->searchTextField->setFocus(Qt::OtherFocusReason);
  // Typed into the search, the keys never select a row.
  kc::KeyTo(list, Qt::Key_B, Qt::NoModifier);
  EXPECT_EQ(QApplication::focusWidget(), list->searchTextField);
  EXPECT_EQ(list->leftSelectTableRow(), -1);

  ASSERT_TRUE(kc::TabOnto(list, list->historyTableView, 4)) << "Tab never reaches the conversation list";
  // A fatal failure inside a helper returns only from the helper; the macro makes the test stop
  // there as well.
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(list->historyTableView, 0));
  kc::KeyTo(list, Qt::Key_Down);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(list->historyTableView, 1));
  // The keyboard's row and the open row are separate: Down has moved the first to 1 while the
  // second is still -1.
  EXPECT_EQ(list->leftSelectTableRow(), -1) << "an arrow opened a conversation";
  // A letter typed on the list is no search among its rows.
  kc::KeyTo(list, Qt::Key_A);
  // a@orb is in row 2. The letter search built into Qt's item views would jump to it, so staying
  // on row 1 shows that it is off.
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(list->historyTableView, 1));

  // Return opens the row as a click does: b's conversation, read.
  kc::KeyTo(list, Qt::Key_Return);
  drain();
  ASSERT_GE(list->leftSelectTableRow(), 0) << "Return opens no conversation";
  // The peer is read through the open row's own number, so the check holds wherever b is after the
  // opening.
  EXPECT_EQ(PeerAt(static_cast<size_t>(list->leftSelectTableRow())), "b@orb");
  EXPECT_EQ(list->rowBackgroundColor(list->leftSelectTableRow()), orbui::chatcolors::selectedRow());
  EXPECT_TRUE(ChatShown());
  EXPECT_EQ(UnreadOf("b@orb"), 0);
  EXPECT_EQ(UnreadOf("a@orb"), 3);
  EXPECT_EQ(QApplication::focusWidget(), list->historyTableView) << "the keyboard stays on the list";

  // The menu key opens the row's menu.
  kc::KeyTo(list, Qt::Key_Menu);
  EXPECT_TRUE(list->historyMenu()->isVisible()) << "the menu key opens no menu";
  EXPECT_TRUE(MenuTexts().contains(QStringLiteral("移除")));
  list->historyMenu()->hide();
  drain();

  // End, then Up: the last row, then the one above.
  kc::KeyTo(list, Qt::Key_End);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(list->historyTableView, 2));
  kc::KeyTo(list, Qt::Key_Up);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(list->historyTableView, 1));

  // A click, as the desktop sends it, puts the row's mark away with the ring.
  QListView* table = list->historyTableView;
  const QPoint rowZero = table->visualRect(table->model()->index(0, 0)).center();
  // Sent to the window and not to the viewport, so that Qt itself finds the widget under the
  // pointer as for a real click. The position therefore has to be in the window's coordinates.
  QTest::mouseClick(list->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    table->viewport()->mapTo(list->window(), rowZero));
  drain();
  EXPECT_EQ(orbui::keyboardaccess::rowMark(list->historyTableView), nullptr);
}

}  // namespace historylisttest
