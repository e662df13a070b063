// The contacts column's search results: users, a separator and rooms in
// one list, the row heights, the first row chosen at once, the no-result
// view, the cells, choosing rows (a separator refused), the double click and
// the chosen user's presence.

#include <QLabel>
#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chat/chatrecordtablecellview.h"
#include "chat/chatviewcontroller.h"
#include "contacts/orgsearchtablecellview.h"
#include "mtapi/apistruct_structim.h"
#include "orgsearch_fixture.h"

namespace orgsearch_results_test {

using orbui::ContactInfoViewController;
using orbui::OrbViewController;

class OrgSearchResultsTest : public orgsearchtest::OrgSearchGuiTest {
 protected:
  void Search(const QString& text) {
    QGuiApplication::clipboard()->clear();
    column->clearSearchButtonClicked();
    QTest::keyClicks(column->searchTextField, text);
    QTest::keyClick(column->searchTextField, Qt::Key_Return);
    drain();
  }
  std::vector<int> RowHeights() const {
    std::vector<int> heights;
    for (int r = 0; r < column->searchTableView->numberOfRows(); ++r) {
      heights.push_back(column->searchTableView->heightOfRow(r));
    }
    return heights;
  }
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    auto* model = column->searchTableView->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      texts.push_back(model->index(r, 0).data(Qt::AccessibleTextRole).toString().toStdString());
    }
    return texts;
  }
  // The drawn cell of row r.
  orbui::SearchContactsTableCellView* Cell(int r) const {
    return static_cast<orbui::SearchContactsTableCellView*>(
        column->searchTableSource()->tableViewViewForRow(column->searchTableView, r));
  }
};

TEST_F(OrgSearchResultsTest, TwoUsersAndARoomMakeFourRowsAndTheFirstIsShownAtOnce) {
  chatrooms()->setChatroomsArray({ChatRoom("zteam@conference.orb.test", "张组", "zhangzu")});
  drain();
  Search(QStringLiteral("zhang"));
  ASSERT_FALSE(column->searchScrollView->isHidden());
  EXPECT_TRUE(column->searchIdleView->isHidden());
  EXPECT_EQ(RowHeights(), (std::vector<int>{32, 32, 17, 32}));
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"张三", "张伟", "", "张组"}));
  // The first user is chosen and shown, and handed to the model.
  EXPECT_EQ(column->searchRow, 0);
  EXPECT_FALSE(details()->contactInfoView->isHidden());
  EXPECT_EQ(details()->nameLabel->text(), QStringLiteral("张三"));
  ASSERT_TRUE(column->organizationModel()->searchSelectUserData());
  EXPECT_EQ(column->organizationModel()->searchSelectUserData()->jid.value_or(""), "zhangsan@orb.test");
  EXPECT_EQ(column->searchTableView->rowBackground(0), QColor(215, 217, 218));
  EXPECT_EQ(column->searchTableView->rowBackground(1), QColor(242, 244, 245));

  // The cells: online and offline portraits, the line, the room's image.
  EXPECT_EQ(Cell(0)->imageName, QStringLiteral("默认头像20-在线"));
  EXPECT_EQ(Cell(1)->imageName, QStringLiteral("默认头像20-离线"));
  orbui::SearchContactsTableCellView* line = Cell(2);
  EXPECT_FALSE(line->searchLine->isHidden());
  EXPECT_TRUE(line->nameLabel->isHidden());
  EXPECT_TRUE(line->portraitImageView->isHidden());
  orbui::SearchContactsTableCellView* room = Cell(3);
  EXPECT_EQ(room->imageName, QStringLiteral("讨论组头像20"));
  EXPECT_EQ(room->nameLabel->text(), QStringLiteral("张组"));
  EXPECT_TRUE(room->searchLine->isHidden());

  // The separator is refused; the room is shown as a room; the highlight
  // moves.
  EXPECT_FALSE(column->searchTableShouldSelectRow(2));
  EXPECT_EQ(column->searchRow, 0);
  EXPECT_TRUE(column->searchTableShouldSelectRow(3));
  EXPECT_EQ(column->searchRow, 3);
  EXPECT_FALSE(details()->chatroomInfoView->isHidden());
  EXPECT_EQ(details()->chatroomNameLabel->text(), QStringLiteral("张组"));
  EXPECT_EQ(details()->chatType, 2);
  EXPECT_EQ(column->searchTableView->rowBackground(0), QColor(242, 244, 245));
  EXPECT_EQ(column->searchTableView->rowBackground(3), QColor(215, 217, 218));
  // Beyond the result: no entry.
  EXPECT_FALSE(column->searchTableShouldSelectRow(4));
  EXPECT_EQ(column->searchResultAtRow(4), nullptr);
}

TEST_F(OrgSearchResultsTest, OnlyRoomsHaveNoSeparatorAndNoMatchShowsTheIdleView) {
  chatrooms()->setChatroomsArray({ChatRoom("q@conference.orb.test", "qq group", "qqgroup")});
  drain();
  Search(QStringLiteral("qq"));
  EXPECT_EQ(RowHeights(), (std::vector<int>{32}));
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"qq group"}));
  EXPECT_EQ(column->searchRow, 0);
  EXPECT_FALSE(details()->chatroomInfoView->isHidden());

  Search(QStringLiteral("nobody"));
  EXPECT_TRUE(column->isSearch);
  EXPECT_FALSE(column->searchIdleView->isHidden());
  EXPECT_TRUE(column->searchScrollView->isHidden());
  EXPECT_EQ(column->searchRow, 999);
  // The details are emptied, and rows cannot be chosen meanwhile.
  EXPECT_FALSE(details()->isHidden());
  for (QWidget* view : {details()->userDomainView, details()->departmentInfoView, details()->contactInfoView,
                        details()->chatroomInfoView}) {
    EXPECT_TRUE(view->isHidden()) << view->objectName().toStdString();
  }
  EXPECT_FALSE(column->searchTableShouldSelectRow(0));
}

TEST_F(OrgSearchResultsTest, ADoubleClickOnAUserOpensTheChat) {
  chatrooms()->setChatroomsArray({ChatRoom("zteam@conference.orb.test", "张组", "zhangzu")});
  drain();
  Search(QStringLiteral("zhang"));
  ASSERT_EQ(column->searchResultCount(), 4);
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  const auto before = chat->openP2pContact();
  // A room, the separator or a row beyond the result opens nothing.
  column->searchTableDoubleClicked(3);
  column->searchTableDoubleClicked(2);
  column->searchTableDoubleClicked(9);
  drain();
  EXPECT_EQ(chat->openP2pContact(), before);

  const QRect second = column->searchTableView->rectOfRow(1);
  QTest::mouseDClick(column->searchTableView->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  drain();
  // The list's double click is the column's double action on its clicked row.
  EXPECT_EQ(column->searchClickedRow, 1);
  ASSERT_TRUE(chat->openP2pContact());
  EXPECT_EQ(chat->openP2pContact()->jid.value_or(""), "zhangwei@orb.test");
  EXPECT_EQ(chat->openP2pContact()->department.value_or(""), "研发部");
}

TEST_F(OrgSearchResultsTest, APresenceChangeOfTheChosenUserUpdatesTheDetailsOnly) {
  Search(QStringLiteral("zhang"));
  ASSERT_EQ(column->searchRow, 0);
  ASSERT_EQ(details()->stateLabel->text(), QStringLiteral("在线"));
  const QString rowImage = Cell(0)->imageName;
  // The model reports the chosen user in a meeting.
  auto moved = std::make_shared<orb::OrganizationUserData>(*column->organizationModel()->searchSelectUserData());
  moved->state = 3;
  column->organizationModel()->setSearchSelectUserData(moved);
  drain();
  auto block = column->organizationModel()->searchOrganizationUserBlock();
  ASSERT_TRUE(block);
  block(true);
  drain();
  EXPECT_EQ(details()->stateLabel->text(), QStringLiteral("会议中"));
  EXPECT_FALSE(details()->callButton->isEnabled());
  EXPECT_EQ(column->searchRow, 0);
  EXPECT_EQ(Cell(0)->imageName, rowImage);
}

TEST_F(OrgSearchResultsTest, APushedPresenceOfTheChosenUserReachesTheDetails) {
  Search(QStringLiteral("zhang"));
  ASSERT_EQ(column->searchRow, 0);
  ASSERT_EQ(details()->nameLabel->text(), QStringLiteral("张三"));
  ASSERT_EQ(details()->stateLabel->text(), QStringLiteral("在线"));
  // The IM service's presence push: 张三 is in conference.
  auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  list->dwArrayNum = 1;
  list->atArray[0].dwApp = 1;
  TDeviceOnlineState_Api& pushed = list->atArray[0].tStatus;
  std::strncpy(pushed.achNo, "zhangsan@orb.test", sizeof pushed.achNo - 1);
  pushed.emState = 5;
  pushed.emMaxstate = 5;
  PostEvent(5103, *list);
  EXPECT_TRUE(waitFor([&] {
    drain();
    return details()->stateLabel->text() == QStringLiteral("会议中");
  }));
  EXPECT_FALSE(details()->callButton->isEnabled());
  EXPECT_EQ(column->searchRow, 0);
}

TEST_F(OrgSearchResultsTest, AResultArrivingAfterTheSearchWasLeftIsNotShown) {
  QTest::keyClicks(column->searchTextField, QStringLiteral("zhang"));
  QTest::keyClick(column->searchTextField, Qt::Key_Return);
  // The field emptied before the answer is in.
  column->clearSearchButtonClicked();
  drain();
  EXPECT_FALSE(column->isSearch);
  EXPECT_TRUE(column->searchScrollView->isHidden());
  EXPECT_TRUE(column->searchIdleView->isHidden());
  EXPECT_EQ(column->searchRow, 999);
}

TEST_F(OrgSearchResultsTest, AnAnswerAfterTheColumnIsGoneDoesNothing) {
  auto block = column->organizationModel()->searchOrganizationUserBlock();
  ASSERT_TRUE(block);
  column->hide();
  column = OrbViewController::newInstance<orbui::OrganizationViewController>();
  column->installSearchSection();
  drain();
  block(false);
  block(true);
  drain();
  EXPECT_FALSE(column->isSearch);
  EXPECT_TRUE(column->searchScrollView->isHidden());
}

}  // namespace orgsearch_results_test
