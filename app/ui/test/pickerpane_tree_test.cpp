// The contact picker's directory pane: tree rows and their select buttons,
// the limit, row clicks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QModelIndex>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "orb/orbmodel.h"
#include "pickerpane_fixture.h"

namespace pickerpanetree_local {

using orbui::SelectButtonLook;
using orbui::SelectOrganizationTableCellView;
using pickerpanetest::PickerPaneTest;

// Tests of single rows and clicks on hand-made data. Each test opens the pane first and then
// replaces its rows through ShowRows, so depth, open state, presence and portrait are exactly what
// the test sets, with no stored directory behind them. Results are read back from the row's cell,
// and choices from the list of chosen names.
class PickerPaneTreeTest : public PickerPaneTest {};

// ---- rows, looks, indents

TEST_F(PickerPaneTreeTest, RowsShowTheirKindDepthAndLook) {
  OpenMode(0);
  orb::UserDomainData domain = Domain("d1", "Head Office", "", 0, 12);
  orb::PublicGroupData sub = Group("pg2", "Sales East", "pg1", 1, 2);
  // Depth is set by hand on each row. Departments and users move in by 10 for each step (1 gives
  // 10, 2 gives 20), while a group at 1 still starts at 0, so the kind of row matters as well as
  // its depth.
  sub.leadingNumber = 1;
  orb::DepartmentData dept = Department("d1", 1, 0, "R&D", 0, 12);
  dept.leadingNumber = 1;
  dept.isOpen = true;
  orb::OrganizationUserData named = DirUser("lin", "Lin Tao", 2, "d1", 1);
  named.leadingNumber = 2;
  // This user and the next both carry 6, which shows as offline where 2 shows as online. Only the
  // next one has a portrait, which separates the default offline image from the grey copy.
  orb::OrganizationUserData unnamed = DirUser("anon", "", 6, "d1", 1);
  unnamed.leadingNumber = 2;
  unnamed.e164 = "05120099";
  orb::OrganizationUserData greyed = DirUser("abby", "Abby", 6, "d1", 1);
  greyed.leadingNumber = 2;
  greyed.portrait64 = PortraitBytes();
  orb::OrganizationUserData member = DirUser("kim", "Kim", 2, "d1", 1);
  member.leadingNumber = 2;
  // Adding members to a room: its members cannot be chosen.
  EditModel([](orb::SelectContactModel::PickerState& s) {
    s.selectContactType = 4;
    s.existMemberJidSet.insert("kim@orb.test");
  });
  // The rows come after the model edit, so Kim's cell is built with the membership already known.
  ShowRows({DomainRow(domain), GroupRow(sub), DepartmentRow(dept), UserRow(named, false), UserRow(unnamed, false),
            UserRow(greyed, false), UserRow(member, false)});
  ASSERT_EQ(page->numberOfRowsInOrganizationTableView(), 7);

  SelectOrganizationTableCellView* c0 = Cell(0);
  ASSERT_NE(c0, nullptr);
  EXPECT_FALSE(c0->userDomainView->isHidden());
  EXPECT_TRUE(c0->departmentView->isHidden());
  EXPECT_TRUE(c0->userInfoView->isHidden());
  EXPECT_EQ(c0->userDomainLabel->text(), QStringLiteral("Head Office"));
  EXPECT_EQ(c0->userDomainViewLeadingConstraint, 0);

  // A sub-group at depth 1: leading 0; a department at depth 1: leading 10.
  SelectOrganizationTableCellView* c1 = Cell(1);
  ASSERT_NE(c1, nullptr);
  EXPECT_FALSE(c1->departmentView->isHidden());
  EXPECT_EQ(c1->departmentViewLeadingConstraint, 0);
  EXPECT_EQ(c1->departmentImageName, QStringLiteral("下拉三角-normal"));
  // The tag is the row's number. A click handler receives only the button and finds the row
  // through this tag, so a wrong one would act on another person or department.
  EXPECT_EQ(c1->departmentSelectButton->tag(), 1);
  SelectOrganizationTableCellView* c2 = Cell(2);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->departmentViewLeadingConstraint, 10);
  EXPECT_EQ(c2->departmentLabel->text(), QStringLiteral("R&D"));
  EXPECT_EQ(c2->departmentImageName, QStringLiteral("下拉三角-down"));
  EXPECT_EQ(c2->departmentSelectButton->look(), SelectButtonLook::kNotSelected);
  EXPECT_FALSE(c2->departmentSelectButton->isChecked());

  // A user at depth 2: leading 20, the online default portrait.
  SelectOrganizationTableCellView* c3 = Cell(3);
  ASSERT_NE(c3, nullptr);
  EXPECT_FALSE(c3->userInfoView->isHidden());
  EXPECT_EQ(c3->userInfoViewLeadingConstraint, 20);
  EXPECT_EQ(c3->userNameLabel->text(), QStringLiteral("Lin Tao"));
  EXPECT_EQ(c3->userImageView->imageName(), QStringLiteral("默认头像20-在线"));
  EXPECT_TRUE(c3->userSelectButton->isEnabled());
  EXPECT_EQ(c3->userSelectButton->imageName(), QStringLiteral("选择成员-勾选框-normal"));

  // No name: the number; offline without a portrait: the offline image.
  EXPECT_EQ(Cell(4)->userNameLabel->text(), QStringLiteral("05120099"));
  EXPECT_EQ(Cell(4)->userImageView->imageName(), QStringLiteral("默认头像20-离线"));
  // Offline with a portrait: a grey copy of it.
  EXPECT_TRUE(Cell(5)->userImageView->isGrey());
  EXPECT_FALSE(Cell(5)->userImageView->portrait().isNull());
  // A member of the room: the selected image, disabled, off.
  SelectOrganizationTableCellView* c6 = Cell(6);
  EXPECT_FALSE(c6->userSelectButton->isEnabled());
  // The ticked image does not mean chosen here: a member shows the tick while the button's own
  // state stays off, so the choice must not be read from the image.
  EXPECT_FALSE(c6->userSelectButton->isChecked());
  EXPECT_EQ(c6->userSelectButton->imageName(), QStringLiteral("选择成员-已勾选框-normal"));

  // Each row gives its text to the accessibility tree.
  QAbstractItemModel* model = page->selectOrganizationTableView->model();
  EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Head Office"));
  EXPECT_EQ(model->index(4, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("05120099"));
}

// The signed-in user's directory record has no picture: the picker shows
// the account's portrait, as the side bar and the tree do.
TEST_F(PickerPaneTreeTest, TheSignedInUserShowsTheAccountsPortrait) {
  OpenMode(0);
  // The account has the same jid and number as the "lin" row but is the only one with a picture,
  // so a portrait in that row can come from nowhere else.
  auto account = std::make_shared<orb::ContactData>();
  account->jid = "lin@orb.test";
  account->e164 = "0512lin";
  account->portrait64 = PortraitBytes(QColor(40, 160, 200));
  // The signed-in contact is shared by the whole process, so the earlier one is kept here and put
  // back below.
  const std::shared_ptr<const orb::ContactData> before = orb::OrbModel::getLoginUserContactData();
  orb::OrbModel::setLoginUserContactData(account);
  ShowRows({UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false), UserRow(DirUser("kim", "Kim", 2, "d1", 1), false)});
  // Image and name are copied out first and checked only after the earlier account is back: a
  // failing ASSERT leaves the test at once and would otherwise hand this account to the tests that
  // follow.
  const QImage lin = Cell(0)->userImageView->portrait().toImage();
  const QString kim = Cell(1)->userImageView->imageName();
  orb::OrbModel::setLoginUserContactData(before);
  ASSERT_FALSE(lin.isNull());
  // The centre pixel is compared, as it keeps the fill colour even if the picture's edges are
  // shaped.
  EXPECT_EQ(lin.pixelColor(lin.width() / 2, lin.height() / 2), QColor(40, 160, 200));
  EXPECT_EQ(kim, QStringLiteral("默认头像20-在线")) << "another user keeps the default";
}

TEST_F(PickerPaneTreeTest, TreeRowsAre32High) {
  OpenMode(0);
  ShowRows({DomainRow(Domain("d1", "Head Office", "", 0, 1)), UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false)});
  QListView* table = page->selectOrganizationTableView;
  // The wait is on the last row; once it has its height, the row above is laid out too and can be
  // read without waiting.
  ASSERT_TRUE(waitFor([&] { return table->visualRect(table->model()->index(1, 0)).height() == 32; }));
  EXPECT_EQ(table->visualRect(table->model()->index(0, 0)).height(), 32);
  EXPECT_EQ(Cell(1)->height(), 32);
  EXPECT_GT(Cell(1)->width(), 0);
}

TEST_F(PickerPaneTreeTest, ALongListBuildsCellsOnlyNearTheRowsInView) {
  OpenMode(0);
  std::vector<orb::OrganizationDataPtr> rows;
  // At 32 each, 300 rows make 9600 pixels, so the last one starts at 9568, far below the part in
  // view.
  for (int i = 0; i < 300; ++i) rows.push_back(UserRow(DirUser("u" + std::to_string(i), "U", 2, "d1", 1), false));
  ShowRows(rows);
  ASSERT_EQ(page->numberOfRowsInOrganizationTableView(), 300);
  EXPECT_NE(Cell(0), nullptr);
  // No cell is the expected answer for a row far out of view. A test that needs such a cell has to
  // scroll to it first, as the lines below do.
  EXPECT_EQ(Cell(299), nullptr);
  QListView* table = page->selectOrganizationTableView;
  table->scrollToBottom();
  ASSERT_TRUE(waitFor([&] { return Cell(299) != nullptr; }));
  // A cell built late, after scrolling, must still carry its own row number, or its button would
  // act on another row.
  EXPECT_EQ(Cell(299)->userSelectButton->tag(), 299);
}

// ---- choosing users and departments

TEST_F(PickerPaneTreeTest, FiveOfTwelveChosenShowsThePartialLookAndTurningItOffRemovesThem) {
  OpenMode(0);
  orb::DepartmentData dept = Department("d1", 1, 0, "R&D", 0, 12);
  dept.niid = "d1-dep-1";
  dept.isOpen = true;
  std::vector<orb::OrganizationDataPtr> rows = {DomainRow(Domain("d1", "Head Office", "", 0, 12)), DepartmentRow(dept)};
  // Rows 0 and 1 are the domain and the department, so the twelve users take rows 2 to 13. Their
  // number matches the 12 given to the department; five ticks are then 5 of 12, a part and not the
  // whole.
  for (int i = 0; i < 12; ++i) {
    orb::OrganizationUserData u = DirUser("u" + std::to_string(i), "User " + std::to_string(i), 2, "d1", 1);
    u.leadingNumber = 2;
    rows.push_back(UserRow(u, false));
  }
  ShowRows(rows);
  for (int row = 2; row < 7; ++row) {
    ASSERT_NE(Cell(row), nullptr);
    ASSERT_TRUE(ClickButton(Cell(row)->userSelectButton)) << row;
  }
  ASSERT_EQ(ChosenNames().size(), 5u);
  for (int row = 2; row < 7; ++row) EXPECT_TRUE(Cell(row)->userSelectButton->isChecked()) << row;
  EXPECT_FALSE(Cell(7)->userSelectButton->isChecked());
  SelectOrganizationTableCellView* department = Cell(1);
  ASSERT_NE(department, nullptr);
  EXPECT_EQ(department->departmentSelectButton->look(), SelectButtonLook::kPartlySelected);
  EXPECT_EQ(department->departmentSelectButton->imageName(), QStringLiteral("选择成员-部分勾选框-normal"));
  // A partly selected box counts as checked. The next click therefore turns it off and removes the
  // five, and does not add the other seven.
  EXPECT_TRUE(department->departmentSelectButton->isChecked());

  // Its button turns off and takes the five with it.
  ASSERT_TRUE(ClickButton(department->departmentSelectButton));
  EXPECT_TRUE(ChosenNames().empty());
  EXPECT_EQ(Cell(1)->departmentSelectButton->look(), SelectButtonLook::kNotSelected);
  // All twelve rows are checked, not just the five that were ticked, so a click that wrongly chose
  // the rest would show here.
  for (int row = 2; row < 14; ++row) EXPECT_FALSE(Cell(row)->userSelectButton->isChecked()) << row;
}

TEST_F(PickerPaneTreeTest, AUserButtonTurnedOffRemovesTheUser) {
  OpenMode(0);
  ShowRows({UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false), UserRow(DirUser("sam", "Sam", 2, "d1", 7), false)});
  ASSERT_TRUE(ClickButton(Cell(0)->userSelectButton));
  ASSERT_TRUE(ClickButton(Cell(1)->userSelectButton));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Lin Tao", "Sam"}));
  ASSERT_TRUE(ClickButton(Cell(0)->userSelectButton));
  // Taking out the first of two shows that the right entry goes: the chosen list shrinks to Sam
  // while both rows keep their places in the tree.
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Sam"}));
  EXPECT_FALSE(Cell(0)->userSelectButton->isChecked());
  EXPECT_TRUE(Cell(1)->userSelectButton->isChecked());
}

// One mode and the message a full list shows in it. The text points at a string literal, which
// lives as long as the program, so a case can be copied freely; it holds UTF-8 bytes and is
// decoded before the comparison.
struct PickerPaneLimitCase {
  int32_t mode;
  const char* text;
};

class PickerPaneLimitTest : public PickerPaneTest, public ::testing::WithParamInterface<PickerPaneLimitCase> {};

TEST_P(PickerPaneLimitTest, AFullListShowsTheLimitTextAndLeavesTheButtonOff) {
  const PickerPaneLimitCase c = GetParam();
  // Each case opens in mode 0; the edit below then sets the mode under test together with the full
  // list.
  OpenMode(0);
  ShowRows({UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false)});
  EditModel([c](orb::SelectContactModel::PickerState& s) {
    s.selectContactType = c.mode;
    // The user's own entry counts towards the limit. Without this clear the list would hold 193
    // entries and not exactly the 192 that fill it.
    s.selectedContactArray.clear();
    for (int i = 0; i < 192; ++i) {
      auto contact = std::make_shared<orb::ContactData>();
      contact->name = "Filler " + std::to_string(i);
      // Each filler gets its own jid, so the 192 entries stand for 192 different people.
      contact->jid = "filler" + std::to_string(i) + "@orb.test";
      auto entry = std::make_shared<orb::SelectedContactData>();
      entry->contactData = contact;
      entry->selected = true;
      s.selectedContactArray.push_back(entry);
    }
  });
  ASSERT_TRUE(ClickButton(Cell(0)->userSelectButton));
  EXPECT_EQ(page->messageLabel->text(), QString::fromUtf8(c.text));
  EXPECT_FALSE(page->messageView->isHidden());
  // A refused click must leave the box off; a tick here would show a person who is not among the
  // 192.
  EXPECT_FALSE(Cell(0)->userSelectButton->isChecked());
  EXPECT_EQ(Cell(0)->userSelectButton->look(), SelectButtonLook::kNotSelected);
  EXPECT_EQ(SelectedCount(), 192u);
  // The box goes after its 2 seconds.
  advance(2000);
  EXPECT_TRUE(page->messageView->isHidden());
}

// Modes 0 and 4 speak of group members, the others of meeting participants. Test names are built
// from the mode and must be unique within the suite, so a mode can be listed only once.
INSTANTIATE_TEST_SUITE_P(
    PickerPaneLimit, PickerPaneLimitTest,
    ::testing::Values(PickerPaneLimitCase{0, "群组成员已达上限"}, PickerPaneLimitCase{4, "群组成员已达上限"},
                      PickerPaneLimitCase{1, "与会方成员已达上限"}, PickerPaneLimitCase{2, "与会方成员已达上限"},
                      PickerPaneLimitCase{3, "与会方成员已达上限"}, PickerPaneLimitCase{7, "与会方成员已达上限"}),
    [](const ::testing::TestParamInfo<PickerPaneLimitCase>& info) { return "Mode" + std::to_string(info.param.mode); });

// ---- clicking rows

// A click on a person's row, on the name or beside it, chooses the person
// (and marks the row), as a list of check boxes does; a second click lets go.
TEST_F(PickerPaneTreeTest, ClickingAUserRowChoosesTheUserAndMarksTheRow) {
  OpenMode(0);
  ShowRows({UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false), UserRow(DirUser("sam", "Sam", 2, "d1", 7), false)});
  ASSERT_TRUE(ClickRow(0));
  EXPECT_EQ(page->selectedOrganitionTableCellRow, 0);
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(215, 217, 218));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Lin Tao"}));
  EXPECT_TRUE(Cell(0)->userSelectButton->isChecked());
  // On the name itself.
  QLabel* name = Cell(1)->userNameLabel;
  // The click goes to the native window at the name's position, so Qt itself picks the widget
  // under the pointer. Sent straight to the label, it would skip that step and prove less. Four
  // pixels from the left keeps it on the text of a short name.
  QTest::mouseClick(name->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    name->mapTo(name->window(), QPoint(4, name->height() / 2)));
  drain();
  EXPECT_EQ(page->selectedOrganitionTableCellRow, 1);
  // Mark and choice are separate: the mark moves from row 0 to row 1, while Lin Tao stays chosen
  // beside Sam.
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(Qt::white));
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(215, 217, 218));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Lin Tao", "Sam"}));
  EXPECT_TRUE(Cell(1)->userSelectButton->isChecked());
  // Again on the first row: let go.
  ASSERT_TRUE(ClickRow(0));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Sam"}));
  EXPECT_FALSE(Cell(0)->userSelectButton->isChecked());
}

// A banned row (the user's own) is only marked.
TEST_F(PickerPaneTreeTest, ClickingTheUsersOwnRowChoosesNothing) {
  OpenMode(0);
  ShowRows({UserRow(DirUser("alice", "Alice", 2, "d1", 1), false)});
  ASSERT_FALSE(Cell(0)->userSelectButton->isEnabled());
  ASSERT_TRUE(ClickRow(0));
  // The mark proves that the click arrived, so the empty choice comes from the ban and not from a
  // missed click.
  EXPECT_EQ(page->selectedOrganitionTableCellRow, 0);
  EXPECT_TRUE(ChosenNames().empty());
}

TEST_F(PickerPaneTreeTest, AClickOutsideTheListDoesNothing) {
  OpenMode(0);
  ShowRows({UserRow(DirUser("lin", "Lin Tao", 2, "d1", 1), false)});
  // The list has one row, so 5 is past its end. The call still answers true, but it must not
  // record the row: the marked row stays at "none".
  EXPECT_TRUE(page->organizationTableViewShouldSelectRow(5));
  EXPECT_EQ(page->selectedOrganitionTableCellRow, orbui::kNoPickerRow);
  // A button whose tag left the list (the rows changed under it).
  Cell(0)->userSelectButton->setTag(9);
  // The button is put in the state a click would leave, and the handler is called directly. Tag 9
  // with a single row must be caught before any row is read, and nobody may be chosen.
  Cell(0)->userSelectButton->setChecked(true);
  page->selectOrganizationButtonClicked(Cell(0)->userSelectButton);
  drain();
  EXPECT_TRUE(ChosenNames().empty());
  EXPECT_FALSE(page->organizationTableViewShouldTypeSelect());
}

}  // namespace pickerpanetree_local
