// The contact picker's directory pane over a stored directory: opening and
// closing branches through the model, the failure view and its refresh, the
// reload when a download ends.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QMovie>
#include <QPoint>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "chat/chatroomsviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "mtc/platform/notification.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/netutil.h"
#include "keyboard_controls.h"
#include "pickerpane_fixture.h"

namespace pickerpaneflow_local {

using orbui::SelectButtonLook;
using pickerpanetest::PickerPaneTest;

class PickerPaneFlowTest : public PickerPaneTest {
 protected:
  void TearDown() override {
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    PickerPaneTest::TearDown();
    if (madeTab_) {
      orbui::OrbViewController::releaseInstance<orbui::OrganizationViewController>();
      orbui::OrbViewController::releaseInstance<orbui::ChatroomsViewController>();
      drain();
    }
  }
  void PostDownloadFinished() {
    mtc::platform::NotificationCenter::defaultCenter().post(orb::OrganizationModel::kGetAllOrganizationUserFinish);
    drain();
  }
  // The contacts tab's column of this test (the refresh goes to it).
  void MakeContactsTab() {
    orbui::OrbViewController::newInstance<orbui::ChatroomsViewController>();
    orbui::OrbViewController::newInstance<orbui::OrganizationViewController>();
    madeTab_ = true;
    drain();
  }
  bool ShowsTree() const {
    return !page->selectOrganizationTableView->isHidden() && page->getOrganizationDataFailView->isHidden();
  }

 private:
  bool madeTab_ = false;
};

TEST_F(PickerPaneFlowTest, BranchesOpenAndCloseThroughTheModel) {
  SeedDirectory();
  OpenMode(0);
  ASSERT_TRUE(ShowsTree());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));

  ASSERT_TRUE(ClickRow(0));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 3; }));
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office", "R&D", "Sales"}));
  EXPECT_EQ(Cell(1)->departmentImageName, QStringLiteral("下拉三角-normal"));

  // A branch opened for the first time: the mark turns at once, the users
  // come from the store.
  QWidget* sales =
      page->selectOrganizationTableView->indexWidget(page->selectOrganizationTableView->model()->index(2, 0));
  ASSERT_NE(sales, nullptr);
  QTest::mouseClick(sales, Qt::LeftButton, Qt::NoModifier, QPoint(sales->width() - 10, sales->height() / 2));
  EXPECT_EQ(Cell(2)->departmentImageName, QStringLiteral("下拉三角-down"));
  EXPECT_EQ(ShownRows().size(), 3u);  // the store has not answered yet
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 5; }));
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office", "R&D", "Sales", "Lin Tao", "Sam"}));
  EXPECT_EQ(Cell(2)->departmentImageName, QStringLiteral("下拉三角-down"));
  EXPECT_EQ(Cell(3)->userInfoViewLeadingConstraint, 10);
  EXPECT_EQ(Cell(4)->userImageView->imageName(), QStringLiteral("默认头像20-离线"));
  EXPECT_EQ(page->selectedOrganitionTableCellRow, 2);
  // The highlight stays on its row through the reloads.
  EXPECT_EQ(Cell(2)->backgroundColor(), QColor(215, 217, 218));
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(Qt::white));

  // Closing it takes its users away; opening it again brings them back.
  ASSERT_TRUE(ClickRow(2));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 3; }));
  EXPECT_EQ(Cell(2)->departmentImageName, QStringLiteral("下拉三角-normal"));
  ASSERT_TRUE(ClickRow(2));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 5; }));
  EXPECT_EQ(ShownRows()[3], "Lin Tao");
}

TEST_F(PickerPaneFlowTest, FiveOfTwelveChosenInAnOpenedDepartment) {
  SeedDirectory();
  OpenMode(0);
  ASSERT_TRUE(ClickRow(0));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 3; }));
  ASSERT_TRUE(ClickRow(1));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 15; }));
  for (int row = 2; row < 7; ++row) ASSERT_TRUE(ClickButton(Cell(row)->userSelectButton)) << row;
  ASSERT_EQ(ChosenNames().size(), 5u);
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kPartlySelected);
  EXPECT_TRUE(Cell(1)->departmentSelectButton->isChecked());
  // Off: the five go.
  ASSERT_TRUE(ClickButton(Cell(1)->departmentSelectButton));
  EXPECT_TRUE(ChosenNames().empty());
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kNotSelected);
  // On: the whole department.
  ASSERT_TRUE(ClickButton(Cell(1)->departmentSelectButton));
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 12; }));
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kSelected);
  EXPECT_TRUE(Cell(13)->userSelectButton->isChecked());
}

// A person reached by two roads is one choice: the user's own entry and a
// chat's peer handed to the picker, then their department ticked.
TEST_F(PickerPaneFlowTest, ADepartmentTickedAfterAChatsPeerListsEachPersonOnceAndCountsPeople) {
  StoreDomain(Domain("d1", "Head Office", "", 0, 4));
  orb::DepartmentData office = Department("d1", 1, 0, "Office", 0, 4);
  office.niid = "d1-dep-1";
  StoreDepartments({office});
  std::vector<orb::OrganizationUserData> users = {DirUser("alice", "Alice", 2, "d1", 1),
                                                  DirUser("bob", "Bob", 2, "d1", 1),
                                                  DirUser("lin", "Lin Tao", 2, "d1", 1), DirUser("sam", "Sam", 2, "d1", 1)};
  for (size_t i = 0; i < users.size(); ++i) users[i].downloadOrderIndex = i;
  StoreUsers(users);
  SeedCacheSettings(true, {"d1"});
  // From bob's chat: the picker starts with the user and bob (the roster's record of him).
  auto bob = std::make_shared<orb::ContactData>();
  bob->jid = "bob@orb.test";
  bob->name = "Bob";
  bob->e164 = "0512bob";
  page->initSelectContactViewWithType(0, QStringLiteral("room"), {bob}, false);
  drain();
  ASSERT_EQ(page->selectedNumberLabel->text(), QStringLiteral("已选择（2/192）"));
  ASSERT_TRUE(ClickRow(0));
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 2; }));
  ASSERT_EQ(ShownRows()[1], "Office");

  // The department by its box: each of the four once, and counted once.
  ASSERT_TRUE(ClickButton(Cell(1)->departmentSelectButton));
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() >= 3; }));
  drain();
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Bob", "Lin Tao", "Sam"}));
  EXPECT_EQ(SelectedCount(), 4u);
  EXPECT_EQ(page->selectedNumberLabel->text(), QStringLiteral("已选择（4/192）"));
  EXPECT_EQ(page->numberOfSelectedRows(), 4);
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kSelected);

  // Unticked, it takes its people with it; the user's own entry stays.
  ASSERT_TRUE(ClickButton(Cell(1)->departmentSelectButton));
  EXPECT_TRUE(ChosenNames().empty());
  EXPECT_EQ(page->selectedNumberLabel->text(), QStringLiteral("已选择（1/192）"));
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kNotSelected);
}

TEST_F(PickerPaneFlowTest, NeverDownloadedShowsRefreshingUntilTheDownloadEnds) {
  OpenMode(0);
  EXPECT_TRUE(page->isShowGetDataFailView);
  EXPECT_TRUE(page->isRefreshing);
  EXPECT_FALSE(page->getOrganizationDataFailView->isHidden());
  EXPECT_FALSE(page->organizationRefreshingView->isHidden());
  EXPECT_TRUE(page->loadLocalDataFailView->isHidden());
  EXPECT_TRUE(page->selectOrganizationTableView->isHidden());
  // The animated "登录中" runs while the refreshing state is up.
  QMovie* movie = page->refreshingMovie();
  ASSERT_NE(movie, nullptr);
  EXPECT_TRUE(movie->isValid());
  EXPECT_GT(movie->frameCount(), 1);
  EXPECT_EQ(movie->state(), QMovie::Running);

  // The download ends: the tree arrives without the user doing anything.
  SeedDirectory();
  PostDownloadFinished();
  ASSERT_TRUE(ShowsTree());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
  EXPECT_NE(movie->state(), QMovie::Running);
}

TEST_F(PickerPaneFlowTest, AStoreWithoutDomainsShowsLoadFailedAndItsRefresh) {
  MakeContactsTab();
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  SeedCacheSettings(true, {"missing"});
  OpenMode(0);
  EXPECT_TRUE(page->isShowGetDataFailView);
  EXPECT_FALSE(page->isRefreshing);
  EXPECT_FALSE(page->getOrganizationDataFailView->isHidden());
  EXPECT_TRUE(page->organizationRefreshingView->isHidden());
  EXPECT_FALSE(page->loadLocalDataFailView->isHidden());
  EXPECT_TRUE(page->selectOrganizationTableView->isHidden());

  // A download that ends while the load-failed state is up changes nothing.
  SeedDirectory();
  PostDownloadFinished();
  EXPECT_FALSE(page->loadLocalDataFailView->isHidden());
  EXPECT_FALSE(ShowsTree());

  // The refresh starts a download: the refreshing state, then the tree.
  ASSERT_TRUE(ClickButton(page->refreshOrganizationButton));
  EXPECT_FALSE(page->organizationRefreshingView->isHidden());
  EXPECT_TRUE(page->loadLocalDataFailView->isHidden());
  SeedDirectory();
  PostDownloadFinished();
  ASSERT_TRUE(ShowsTree());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
}

TEST_F(PickerPaneFlowTest, AFailedDownloadBringsBackLoadFailedAndItsRefresh) {
  MakeContactsTab();
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  SeedCacheSettings(true, {"missing"});
  OpenMode(0);
  ASSERT_FALSE(page->loadLocalDataFailView->isHidden());
  ASSERT_TRUE(ClickButton(page->refreshOrganizationButton));
  ASSERT_FALSE(page->organizationRefreshingView->isHidden());
  ASSERT_TRUE(page->isRefreshing);

  // The download the refresh started fails (the network goes while it runs):
  // the contacts tab's model says so, the picker leaves its refreshing view.
  auto org = orbui::OrbViewController::shareInstance<orbui::OrganizationViewController>()->organizationModel();
  ASSERT_NE(org, nullptr);
  org->setDownloadState(1);
  org->reachabilityChanged(0);
  ASSERT_TRUE(waitFor([&] { return !page->loadLocalDataFailView->isHidden(); }));
  EXPECT_TRUE(page->organizationRefreshingView->isHidden());
  EXPECT_FALSE(page->isRefreshing);
  EXPECT_TRUE(page->isShowGetDataFailView);
  EXPECT_TRUE(page->refreshOrganizationButton->isEnabled());
  EXPECT_FALSE(ShowsTree());
  QMovie* movie = page->refreshingMovie();
  if (movie != nullptr) {
    EXPECT_NE(movie->state(), QMovie::Running);
  }

  // Its refresh still works: refreshing, then the tree when a download ends.
  ASSERT_TRUE(ClickButton(page->refreshOrganizationButton));
  EXPECT_FALSE(page->organizationRefreshingView->isHidden());
  SeedDirectory();
  PostDownloadFinished();
  ASSERT_TRUE(ShowsTree());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
}

TEST_F(PickerPaneFlowTest, AFailedDownloadLeavesAShownTreeAndLoadFailedAlone) {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  // The tree shows: a failed download elsewhere changes nothing.
  SeedDirectory();
  OpenMode(0);
  ASSERT_TRUE(ShowsTree());
  center.post(orb::OrganizationModel::kGetAllOrganizationUserFail);
  drain();
  EXPECT_TRUE(ShowsTree());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
  EXPECT_FALSE(page->isShowGetDataFailView);
}

TEST_F(PickerPaneFlowTest, RefreshWithoutTheNetworkKeepsTheRefreshButton) {
  MakeContactsTab();
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  SeedCacheSettings(true, {"missing"});
  OpenMode(0);
  ASSERT_FALSE(page->loadLocalDataFailView->isHidden());
  ASSERT_TRUE(ClickButton(page->refreshOrganizationButton));
  EXPECT_FALSE(page->loadLocalDataFailView->isHidden());
  EXPECT_TRUE(page->organizationRefreshingView->isHidden());
  EXPECT_TRUE(page->refreshOrganizationButton->isEnabled());
}

TEST_F(PickerPaneFlowTest, TheDownloadObserverGoesWithThePicker) {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  const size_t withPicker = center.observerCount(orb::OrganizationModel::kGetAllOrganizationUserFinish);
  const size_t failWithPicker = center.observerCount(orb::OrganizationModel::kGetAllOrganizationUserFail);
  ASSERT_GE(failWithPicker, 1u);
  ASSERT_GE(withPicker, 1u);
  // Gone with its search field focused and its filter busy.
  page->activateWindow();
  page->searchTextField->setFocus();
  ASSERT_TRUE(typeInto(QStringLiteral("searchTextField"), QStringLiteral("Li")));
  page->clearSelectContactData();
  drain();
  page = nullptr;
  orbui::OrbViewController::releaseInstance<orbui::SelectContactViewController>();
  drain();
  EXPECT_EQ(center.observerCount(orb::OrganizationModel::kGetAllOrganizationUserFinish), withPicker - 1);
  EXPECT_EQ(center.observerCount(orb::OrganizationModel::kGetAllOrganizationUserFail), failWithPicker - 1);
  // A download that ends afterwards reaches nobody.
  PostDownloadFinished();
}

}  // namespace pickerpaneflow_local

namespace pickerpaneflow_local {

// ---- the picker by the keyboard

TEST_F(PickerPaneFlowTest, TheKeyboardWalksTheSearchTheTreeTheChosenAndTheButtons) {
  namespace kc = orbuitest::keyboardcontrols;
  SeedDirectory();
  OpenMode(0);
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page));
  QListView* tree = page->selectOrganizationTableView;
  QListView* chosen = page->selectedContactTableView;

  // The search's clear button: next after the field while it shows; the
  // space bar empties the field and gives the keyboard back to it.
  page->searchTextField->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(page->searchTextField, QStringLiteral("zz"));
  drain();
  ASSERT_FALSE(page->clearSearchButton->isHidden());
  kc::KeyTo(page, Qt::Key_Tab);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(page->clearSearchButton, QStringLiteral("清除搜索")));
  kc::KeyTo(page, Qt::Key_Space);
  EXPECT_TRUE(page->searchTextField->text().isEmpty());
  EXPECT_TRUE(page->clearSearchButton->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), page->searchTextField);
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 1; }));

  // The tree: Return opens the domain, then the department; the space bar
  // (or Return) on a user's row chooses the user.
  kc::KeyTo(page, Qt::Key_Tab);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(tree, 0));
  kc::KeyTo(page, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 3; })) << "Return on the domain opens nothing";
  kc::KeyTo(page, Qt::Key_Down);
  kc::KeyTo(page, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return ShownRows().size() == 15; }));
  kc::KeyTo(page, Qt::Key_Down);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(tree, 2));
  kc::KeyTo(page, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 1; })) << "the space bar chooses nobody";
  kc::KeyTo(page, Qt::Key_Down);
  kc::KeyTo(page, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 2; })) << "Return chooses nobody";
  const std::vector<std::string> two = ChosenNames();
  // The space bar again takes the user back out.
  kc::KeyTo(page, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 1; }));
  kc::KeyTo(page, Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 2; }));

  // The chosen: the own row first (it stays); Delete takes a chosen one out.
  ASSERT_TRUE(kc::TabOnto(page, chosen, 4)) << "Tab never reaches the chosen list";
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(chosen, 0));
  kc::KeyTo(page, Qt::Key_Delete);
  EXPECT_EQ(ChosenNames().size(), 2u) << "the own entry went";
  kc::KeyTo(page, Qt::Key_Down);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(chosen, 1));
  kc::KeyTo(page, Qt::Key_Delete);
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 1; })) << "Delete takes nobody out";
  EXPECT_EQ(ChosenNames().front(), two.back());

  // 确定, then 取消: Return presses the focused one; 取消 closes the picker.
  kc::KeyTo(page, Qt::Key_Tab);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(page->leftConfirmButton, page->leftConfirmButton->text()));
  kc::KeyTo(page, Qt::Key_Tab);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardControl(page->rightCancelButton, QStringLiteral("取消")));
  kc::KeyTo(page, Qt::Key_Return);
  EXPECT_TRUE(waitFor([&] { return ChosenNames().empty(); })) << "Return on 取消 kept the choice";
}

}  // namespace pickerpaneflow_local
