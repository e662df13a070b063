// The conversation search popup over a main-window stand-in: its sizes, the
// full lists, choosing contacts, rooms and the entry row, the monitor and
// the hover highlight.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "base/ndcontrols.h"
#include "chat/chatviewcontroller.h"
#include "chat/historymanageviewcontroller.h"
#include "chat/historysearchviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chatui_fixture.h"
#include "orb/chat/chatrecords.h"
#include "orb/store/contactoperation.h"

namespace {

using orbui::HistorySearchViewController;
using orbui::OrbViewController;
using orbui::RecordTableView;
using Items = HistorySearchViewController::Items;

std::shared_ptr<orb::GlobalSearchData> RecordsSearchUser(const std::string& jid, const std::string& name,
                                                         const std::string& defaultField = "R&D") {
  auto user = std::make_shared<orb::OrganizationUserData>();
  user->jid = jid;
  user->name = name;
  user->e164 = "0512" + std::to_string(jid.size());
  user->niid = "niid-" + jid;
  user->defaultField = defaultField;
  user->departmentId = 7;
  user->userDomainNiid = std::string("d1");
  user->state = 2;
  auto item = std::make_shared<orb::GlobalSearchData>();
  item->type = orb::GlobalSearchData::kOrganizationUser;
  item->data = user;
  return item;
}

// Builds a room result. The persistent flag decides which picture its row shows.
std::shared_ptr<orb::GlobalSearchData> RecordsSearchRoom(const std::string& roomId, const std::string& name,
                                                         bool persistent = true) {
  auto room = std::make_shared<orb::ChatroomData>();
  room->roomId = roomId;
  room->chatName = name;
  room->isPersistent = persistent;
  room->chatroomType = 1;
  auto item = std::make_shared<orb::GlobalSearchData>();
  item->type = orb::GlobalSearchData::kChatroom;
  item->data = room;
  return item;
}

Items RecordsSearchUsers(int n) {
  Items out;
  for (int i = 0; i < n; ++i)
    out.push_back(RecordsSearchUser("user" + std::to_string(i) + "@orb.test", "User " + std::to_string(i)));
  return out;
}

// Rooms with an even number are persistent and the others temporary, so a longer list has both
// kinds.
Items RecordsSearchRooms(int n) {
  Items out;
  for (int i = 0; i < n; ++i)
    out.push_back(RecordsSearchRoom("room-" + std::to_string(i) + "@conference.orb.test", "Room " + std::to_string(i),
                                    i % 2 == 0));
  return out;
}

// The popup is a child of a plain host widget that stands for the main window. Show puts it there,
// and choosing a row, or releasing the mouse outside, closes it by detaching it again. Tests
// therefore read its parent to see whether it is open.
class RecordsSearchTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    host_ = std::make_unique<QWidget>();
    host_->setObjectName(QStringLiteral("recordsSearchHost"));
    host_->resize(900, 700);
    beneath_ = new QPushButton(QStringLiteral("beneath"), host_.get());
    // Lies to the right of the popup, which ends at x = 84 + 296 = 380, so a click on this button
    // is a click outside.
    beneath_->setGeometry(500, 600, 100, 40);
    QObject::connect(beneath_, &QPushButton::clicked, [this] { ++beneathClicks_; });
    host_->show();
    popup_ = OrbViewController::newInstance<HistorySearchViewController>();
    drain();
  }
  void TearDown() override {
    // Closes a popup that the test left open. One already detached is skipped.
    if (popup_->parentWidget()) popup_->clearViewController();
    // A Qt parent deletes its children, so the popup must be detached before the host goes.
    popup_->setParent(nullptr);
    host_.reset();
    orbuitest::ChatGuiTest::TearDown();
  }

  // What the conversation list does after a search.
  QSize Show(Items contacts, Items rooms, const QString& text = QStringLiteral("plan")) {
    popup_->setSearchString(text);
    const QSize size = popup_->setSearchDataWithContactsArray(std::move(contacts), std::move(rooms));
    if (!popup_->parentWidget()) {
      popup_->setParent(host_.get());
      popup_->setGeometry(84, 70, size.width(), size.height());
      popup_->show();
      popup_->raise();
    }
    drain();
    return size;
  }
  // A click in the table at the row, as the user gives it.
  void ClickRow(RecordTableView* table, int row) {
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    drain();
  }
  // Gives the middle of a row in the popup's coordinates, which the hover handler expects.
  QPoint CentreInPopup(RecordTableView* table, int row) {
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->mapTo(popup_, rect.center());
  }

  // Owns the button beneath through Qt's parent link. The popup is a child only while it is open.
  std::unique_ptr<QWidget> host_;
  QPushButton* beneath_ = nullptr;
  int beneathClicks_ = 0;
  HistorySearchViewController* popup_ = nullptr;
};

TEST_F(RecordsSearchTest, GroupedSizesAndRows) {
  // The expected numbers follow from rows of 56. Two contacts and two rooms give 2 * 56 = 112, the
  // room list starts at 112 + 66 = 178, its two rooms and the entry row take 168, and 4 at the
  // bottom make 350. With one group or none the offset is different: five contacts put the room
  // list at 280 + 35 = 315.
  struct Case {
    int contacts, rooms;
    // The two differ only for an empty result: 64 is reported, while the popup lays itself out at
    // 0 + 56 + 4 = 60.
    int reported, laidOut;
    int contactRows, roomRows;
    int contactsHeight, roomsTop, roomsHeight;
    bool contactMore, roomMore, roomTitle;
  };
  // Five contacts and three rooms are the most a group shows. Six contacts still give 5 rows and
  // four rooms give 3 plus the entry row, and in both cases the button for the full list appears.
  const Case cases[] = {
      {0, 0, 64, 60, 0, 1, 0, 0, 56, false, false, false},
      {5, 0, 375, 375, 5, 1, 280, 315, 56, false, false, false},
      {6, 0, 375, 375, 5, 1, 280, 315, 56, true, false, false},
      {0, 3, 263, 263, 0, 4, 0, 35, 224, false, false, true},
      {0, 4, 263, 263, 0, 4, 0, 35, 224, false, true, true},
      {2, 2, 350, 350, 2, 3, 112, 178, 168, false, false, true},
      {1, 0, 151, 151, 1, 1, 56, 91, 56, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contacts << " contacts, " << c.rooms << " rooms");
    const QSize size = Show(RecordsSearchUsers(c.contacts), RecordsSearchRooms(c.rooms));
    EXPECT_EQ(size, QSize(296, c.reported));
    EXPECT_EQ(popup_->geometry(), QRect(84, 70, 296, c.laidOut));
    EXPECT_EQ(popup_->contactsTableView->numberOfRows(), c.contactRows);
    EXPECT_EQ(popup_->chatroomsTableView->numberOfRows(), c.roomRows);
    EXPECT_EQ(popup_->contactsTableViewHeightConstraint, c.contactsHeight);
    EXPECT_EQ(popup_->chatroomsTableViewTopConstraint, c.roomsTop);
    EXPECT_EQ(popup_->chatroomsTableViewHeightConstraint, c.roomsHeight);
    EXPECT_EQ(popup_->contactShowMoreButton->isVisible(), c.contactMore);
    EXPECT_EQ(popup_->chatroomShowMoreButton->isVisible(), c.roomMore);
    EXPECT_EQ(popup_->chatroomTitleLabel->isVisible(), c.roomTitle);
    EXPECT_EQ(popup_->contactTitleLabel->isVisible(), c.contacts > 0);
    // The room list is visible even without rooms, because the entry row to the message records is
    // in it.
    EXPECT_TRUE(popup_->chatroomsTableView->isVisible());
    // The last room row is the entry row.
    const int last = popup_->chatroomsTableView->numberOfRows() - 1;
    EXPECT_EQ(popup_->chatroomsTableView->model()->index(last, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("查看相关聊天记录"));
    EXPECT_EQ(popup_->tableViewHeightOfRow(popup_->chatroomsTableView, 0), 56);
    // Closing the popup after each case makes the next Show attach and place it anew, so no size
    // carries over.
    popup_->clearViewController();
    EXPECT_EQ(popup_->parentWidget(), nullptr);
    EXPECT_FALSE(popup_->hasLeftMouseMonitor());
  }
}

TEST_F(RecordsSearchTest, FullListsAndBack) {
  Show(RecordsSearchUsers(6), RecordsSearchRooms(4));
  const int grouped = popup_->height();
  // Five contact rows (280), the gap between the groups (66), three rooms with the entry row (224)
  // and the bottom (4): 574 in all.
  EXPECT_EQ(grouped, 280 + 66 + 224 + 4);
  ASSERT_TRUE(popup_->contactShowMoreButton->isVisible());
  QTest::mouseClick(popup_->contactShowMoreButton, Qt::LeftButton);
  drain();
  EXPECT_EQ(popup_->showMoreTag, static_cast<uint64_t>(HistorySearchViewController::kContactShowMoreTag));
  EXPECT_TRUE(popup_->showMoreView->isVisible());
  EXPECT_FALSE(popup_->searchResultView->isVisible());
  EXPECT_EQ(popup_->showMoreTitleLabel->text(), QStringLiteral("联系人"));
  EXPECT_EQ(popup_->showMoreTableView->numberOfRows(), 6);
  // All six contacts and the title: 6 * 56 + 35 = 371. The position does not change, only the
  // height.
  EXPECT_EQ(popup_->geometry(), QRect(84, 70, 296, 371));
  popup_->packupButtonClicked();
  drain();
  EXPECT_EQ(popup_->showMoreTag, 0u);
  EXPECT_EQ(popup_->height(), grouped);
  EXPECT_EQ(popup_->showMoreTableView->numberOfRows(), 6);  // not reloaded until the next full list
  // The handler tells the two lists apart by the button it is given.
  popup_->showMoreButtonClicked(popup_->chatroomShowMoreButton);
  drain();
  EXPECT_EQ(popup_->showMoreTitleLabel->text(), QStringLiteral("群组"));
  EXPECT_EQ(popup_->showMoreTableView->numberOfRows(), 4);
  // The full list has no entry row, so four rooms are four rows.
  EXPECT_EQ(popup_->height(), 56 * 4 + 35);
  // The full list is never taller than 576 (10 rooms would need 595).
  Show(RecordsSearchUsers(1), RecordsSearchRooms(10));
  EXPECT_EQ(popup_->showMoreTag, 0u);  // a new search returns to the groups
  popup_->showMoreButtonClicked(popup_->chatroomShowMoreButton);
  drain();
  EXPECT_EQ(popup_->height(), 576);
  // The cap limits the height only; the table still holds all the rooms.
  EXPECT_EQ(popup_->showMoreTableView->numberOfRows(), 10);
}

TEST_F(RecordsSearchTest, RowContentsAndImages) {
  // The second contact has no name, which makes its row fall back to the number.
  Items contacts = {RecordsSearchUser("bob@orb.test", "Bob"), RecordsSearchUser("e164only@orb.test", "")};
  Items rooms = {RecordsSearchRoom("r1", "Persistent", true), RecordsSearchRoom("r2", "Temporary", false)};
  Show(contacts, rooms);
  // Each row draws its own content inside its own rectangle.
  for (RecordTableView* table : {popup_->contactsTableView, popup_->chatroomsTableView}) {
    const QImage shot = table->viewport()->grab().toImage();
    for (int row = 0; row < table->numberOfRows(); ++row) {
      const QRect rect = table->visualRect(table->model()->index(row, 0));
      int dark = 0;
      // Counts dark pixels in columns 55 to 149 of each row. If the rows were all painted into the
      // first rectangle, the later ones would count zero. The limits keep the scan inside the
      // picture that was taken.
      for (int y = rect.top(); y <= rect.bottom() && y < shot.height(); ++y)
        for (int x = 55; x < 150 && x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
      EXPECT_GT(dark, 0) << table->objectName().toStdString() << " row " << row;
    }
  }
  // Both tables fill this one cell, so the pointer from the contact list also shows the room rows
  // asked for below.
  auto* cell = static_cast<orbui::HistorySearchTableCellView*>(
      popup_->tableViewViewForRow(popup_->contactsTableView, 0));
  EXPECT_EQ(cell->contactName->text(), QStringLiteral("Bob"));
  EXPECT_EQ(cell->departmentName->text(), QStringLiteral("R&D"));
  EXPECT_EQ(cell->imageName, QStringLiteral("默认头像"));
  EXPECT_FALSE(cell->contactInfoView->isHidden());
  EXPECT_TRUE(cell->chatroomInfoView->isHidden());
  popup_->tableViewViewForRow(popup_->contactsTableView, 1);
  EXPECT_EQ(cell->contactName->text(), QStringLiteral("051217"));  // no name: the E.164 number
  popup_->tableViewViewForRow(popup_->chatroomsTableView, 0);
  EXPECT_EQ(cell->chatroomNameLabel->text(), QStringLiteral("Persistent"));
  EXPECT_EQ(cell->imageName, QStringLiteral("讨论组头像64"));
  EXPECT_TRUE(cell->contactInfoView->isHidden());
  popup_->tableViewViewForRow(popup_->chatroomsTableView, 1);
  EXPECT_EQ(cell->imageName, QStringLiteral("临时讨论组"));
  // Two rooms take rows 0 and 1, so row 2 is the entry row, which uses the room's name label for
  // its text.
  popup_->tableViewViewForRow(popup_->chatroomsTableView, 2);
  EXPECT_EQ(cell->chatroomNameLabel->text(), QStringLiteral("查看相关聊天记录"));
  EXPECT_EQ(cell->imageName, QStringLiteral("消息管理器入口"));
}

TEST_F(RecordsSearchTest, DepartmentNameComesFromTheStoreInTheBackground) {
  auto op = std::make_shared<orb::ContactOperation>();
  op->operationType = orb::kInsertDepartment;
  orb::DepartmentData department;
  // Id and domain must equal those RecordsSearchUser gives its contacts, or the lookup would find
  // nothing.
  department.departmentId = 7;
  department.userDomainNiid = std::string("d1");
  department.name = std::string("Sales");
  op->organizationData = department;
  op->startOperation();
  drain();
  // The empty department text is what sends the popup to the store for the name.
  Show({RecordsSearchUser("bob@orb.test", "Bob", ""), RecordsSearchUser("ann@orb.test", "Ann", "")}, {});
  auto* cell = static_cast<orbui::HistorySearchTableCellView*>(
      popup_->tableViewViewForRow(popup_->contactsTableView, 0));
  // The name arrives later, so each try fills the cell again before reading it. Reading the label
  // alone would show the old content for ever.
  ASSERT_TRUE(waitFor([&] {
    popup_->tableViewViewForRow(popup_->contactsTableView, 0);
    return cell->departmentName->text() == QStringLiteral("Sales");
  }));
  // An unknown department leaves the line empty.
  auto other = RecordsSearchUser("carl@orb.test", "Carl", "");
  // The item shares its user through a pointer, so this changes the contact that is passed to
  // Show.
  std::get<std::shared_ptr<orb::OrganizationUserData>>(other->data)->departmentId = 99;
  Show({other}, {});
  drain();
  popup_->tableViewViewForRow(popup_->contactsTableView, 0);
  // The same cell showed "Sales" before, so this also checks that no name is left over from the
  // last row.
  EXPECT_EQ(cell->departmentName->text(), QString());
}

TEST_F(RecordsSearchTest, ChoosingAContactOpensItsChatOnceAndClosesThePopup) {
  Show({RecordsSearchUser("bob@orb.test", "Bob")}, RecordsSearchRooms(1));
  ASSERT_TRUE(popup_->hasLeftMouseMonitor());
  // The click can reach the popup by two ways, the monitor and the table, yet must count as one
  // activation.
  ClickRow(popup_->contactsTableView, 0);
  EXPECT_EQ(popup_->activationCount(), 1u);
  EXPECT_EQ(popup_->parentWidget(), nullptr);
  EXPECT_FALSE(popup_->hasLeftMouseMonitor());
  EXPECT_TRUE(popup_->searchContactsArray.empty());
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  // Asserted first, because the next lines read through it.
  ASSERT_TRUE(chat->openP2pContact());
  EXPECT_EQ(chat->openP2pContact()->jid, std::string("bob@orb.test"));
  EXPECT_EQ(chat->openP2pContact()->department, std::string("R&D"));
  EXPECT_EQ(OrbViewController::shareInstance<orbui::HistoryViewController>()->openPeerString(), "bob@orb.test");
  // A second delivery of the same click (the table's own path) does nothing.
  popup_->tableViewShouldSelectRow(popup_->contactsTableView, 0);
  EXPECT_EQ(popup_->activationCount(), 1u);
}

TEST_F(RecordsSearchTest, TheTablePathAloneActsOnceToo) {
  Show({RecordsSearchUser("bob@orb.test", "Bob")}, {});
  // With the monitor off, the table's own selection is the only way left for the click to act.
  popup_->leftMouseMonitor(false);
  ClickRow(popup_->contactsTableView, 0);
  EXPECT_EQ(popup_->activationCount(), 1u);
  EXPECT_EQ(popup_->parentWidget(), nullptr);
}

TEST_F(RecordsSearchTest, ChoosingOneselfDoesNothing) {
  Show({RecordsSearchUser(kLoginJid, "Alice")}, {});
  ClickRow(popup_->contactsTableView, 0);
  EXPECT_EQ(popup_->activationCount(), 0u);
  // The popup stays attached with its monitor on, so the user can go on and choose another row.
  EXPECT_EQ(popup_->parentWidget(), host_.get());
  EXPECT_TRUE(popup_->hasLeftMouseMonitor());
}

TEST_F(RecordsSearchTest, RoomsOfTheGroupAndOfTheFullListOpenTheirChat) {
  Show({}, RecordsSearchRooms(4));
  ClickRow(popup_->chatroomsTableView, 1);
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  ASSERT_TRUE(chat->openChatroom());
  EXPECT_EQ(chat->openChatroom()->roomId, std::string("room-1@conference.orb.test"));
  EXPECT_EQ(OrbViewController::shareInstance<orbui::HistoryViewController>()->openPeerString(),
            "room-1@conference.orb.test");
  // Room 3 only in the full list.
  Show({}, RecordsSearchRooms(4));
  popup_->showMoreButtonClicked(popup_->chatroomShowMoreButton);
  drain();
  // In the group, row 3 would be the entry row. In the full list it is the fourth room, so the row
  // is resolved against the list that is showing.
  ClickRow(popup_->showMoreTableView, 3);
  ASSERT_TRUE(chat->openChatroom());
  EXPECT_EQ(chat->openChatroom()->roomId, std::string("room-3@conference.orb.test"));
  EXPECT_EQ(popup_->parentWidget(), nullptr);
}

TEST_F(RecordsSearchTest, TheEntryRowOpensTheManagerWithTheSameText) {
  Show({}, RecordsSearchRooms(2), QStringLiteral("budget"));
  // Row 2 follows the two rooms and is the entry row.
  ClickRow(popup_->chatroomsTableView, 2);
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::HistoryManageWindowController>();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(680, 526));
  auto* manager = OrbViewController::shareInstance<orbui::HistoryManageViewController>();
  // The field and the page's own search string are both checked, as the first is what the user
  // sees and the second is what the search uses.
  EXPECT_EQ(manager->searchTextField->text(), QStringLiteral("budget"));
  EXPECT_EQ(manager->searchString, QStringLiteral("budget"));
  EXPECT_EQ(popup_->parentWidget(), nullptr);
  EXPECT_EQ(popup_->activationCount(), 1u);
  // The window is a shared instance and would otherwise stay on the screen after this test.
  window->hide();
}

TEST_F(RecordsSearchTest, ARowOutsideTheListsClosesWithoutOpening) {
  Show(RecordsSearchUsers(2), {});
  // Two contacts make the popup 112 + 35 + 56 + 4 = 207 high, so 500 down from the table's top is
  // below every row.
  const QPoint below = popup_->contactsTableView->viewport()->mapTo(popup_, QPoint(100, 500));
  popup_->tableViewShouldSelectWithPoint(popup_->contactsTableView, below);
  drain();
  EXPECT_EQ(popup_->parentWidget(), nullptr);
  EXPECT_EQ(popup_->activationCount(), 0u);
}

TEST_F(RecordsSearchTest, AReleaseOutsideClosesAndDoesNotReachTheControlBeneath) {
  Show(RecordsSearchUsers(2), {});
  // A push button reports a click on release, so keeping the release from it is enough to leave
  // the count at 0.
  QTest::mouseClick(beneath_, Qt::LeftButton);
  drain();
  EXPECT_EQ(beneathClicks_, 0);
  EXPECT_EQ(popup_->parentWidget(), nullptr);
  EXPECT_EQ(popup_->activationCount(), 0u);
  // With the popup closed the control works again.
  QTest::mouseClick(beneath_, Qt::LeftButton);
  EXPECT_EQ(beneathClicks_, 1);
}

TEST_F(RecordsSearchTest, ADragInsideIsSwallowed) {
  Show(RecordsSearchUsers(2), {});
  QWidget* viewport = popup_->contactsTableView->viewport();
  // A move with the left button held: no button changes state in this event, so the first argument
  // is none and the pressed set has the left one.
  QMouseEvent drag(QEvent::MouseMove, QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // Sent through the application so that the monitor sees it before the table does. Being accepted
  // while the popup stays open means that the drag ended there.
  EXPECT_TRUE(QApplication::sendEvent(viewport, &drag));
  EXPECT_TRUE(drag.isAccepted());
  EXPECT_EQ(popup_->parentWidget(), host_.get());
}

TEST_F(RecordsSearchTest, HoverHighlightFollowsThePointer) {
  Show(RecordsSearchUsers(3), RecordsSearchRooms(1));
  RecordTableView* contacts = popup_->contactsTableView;
  RecordTableView* rooms = popup_->chatroomsTableView;
  const QColor hovered(229, 229, 229);
  popup_->mouseMovedInView(CentreInPopup(contacts, 1));
  EXPECT_EQ(contacts->rowBackground(1), hovered);
  // The tag names the table under the pointer: 101 for contacts, 102 for rooms and 0 for none.
  // With the row it records what is highlighted.
  EXPECT_EQ(popup_->selectTableTag, 101u);
  EXPECT_EQ(popup_->selectTableCellRow, 1);
  popup_->mouseMovedInView(CentreInPopup(rooms, 0));
  // Moving to the other table must first undo the highlight in the one left behind, so at most one
  // row is marked.
  EXPECT_EQ(contacts->rowBackground(1), QColor(Qt::white));
  EXPECT_EQ(rooms->rowBackground(0), hovered);
  EXPECT_EQ(popup_->selectTableTag, 102u);
  popup_->mouseExitedView();
  EXPECT_EQ(rooms->rowBackground(0), QColor(Qt::white));
  EXPECT_EQ(popup_->selectTableTag, 0u);
  EXPECT_EQ(popup_->selectTableCellRow, -1);
  // Back onto the same row: highlighted again.
  popup_->mouseMovedInView(CentreInPopup(rooms, 0));
  EXPECT_EQ(rooms->rowBackground(0), hovered);
  // Over the titles: nothing.
  popup_->mouseMovedInView(QPoint(20, 10));
  EXPECT_EQ(rooms->rowBackground(0), QColor(Qt::white));
  EXPECT_EQ(popup_->selectTableCellRow, -1);
}

}  // namespace
