// The contact picker's directory search: the field's rules, Return, the
// search rows (56 high, department names), choosing from them, leaving the
// search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "chat/selectcontactentry.h"
#include "pickerpane_fixture.h"

namespace pickerpanesearch_local {

using orbui::SelectButtonLook;
using pickerpanetest::PickerPaneTest;

// Runs the picker's search through real key events over a stored directory. SetUp puts extra
// people and a lower department beside the seeded ones, then opens the pane; a test types, presses
// Return and waits with Searched until the search rows replace the tree. Typing and Return are
// separate helpers because text alone must leave the tree up.
class PickerPaneSearchTest : public PickerPaneTest {
 protected:
  void SetUp() override {
    PickerPaneTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only; without this check the
    // seeding would go on over a half-built fixture.
    if (HasFatalFailure()) return;
    SeedDirectory();
    // A department below a top one: the model keeps its name.
    StoreDepartments({Department("d1", 8, 7, "Field Team", 2, 1)});
    // Mona has both sources of a department name, the stored department 8 and her own
    // defaultField, with different words, so a test can tell which one wins.
    orb::OrganizationUserData mona = DirUser("mona", "Mona Field", 2, "d1", 8);
    mona.defaultField = "Field Office";
    mona.downloadOrderIndex = 20;
    // Nora has neither source: no department 98 is stored here and no defaultField is set, which
    // leads to the empty text.
    orb::OrganizationUserData nora = DirUser("nora", "Nora Blank", 2, "d1", 98);
    nora.downloadOrderIndex = 21;
    StoreUsers({mona, nora});
    OpenMode(0);
    field = page->searchTextField;
    ASSERT_NE(field, nullptr);
  }
  // The ASSERT leaves this helper only: a failure to type is recorded, but the calling test runs
  // on.
  void Type(const QString& text) { ASSERT_TRUE(typeInto(QStringLiteral("searchTextField"), text)); }
  void PressReturn(Qt::Key key = Qt::Key_Return) {
    // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, so the modifier is
    // added for that key alone.
    QTest::keyClick(field, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    drain();
  }
  // Both conditions are needed. The closed tree has one row, "Head Office", so waiting for one row
  // alone would pass before any search result had arrived.
  bool Searched(size_t rows) {
    return waitFor([&] { return page->tableShowsSearch() && ShownRows().size() == rows; });
  }

  orbui::NDCustomTextField* field = nullptr;
};

TEST_F(PickerPaneSearchTest, TypingNeverSearchesReturnDoes) {
  Type(QStringLiteral("Lin"));
  EXPECT_FALSE(page->isSearch);
  EXPECT_FALSE(page->tableShowsSearch());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
  EXPECT_FALSE(page->clearSearchButton->isHidden());
  EXPECT_EQ(page->searchString, QStringLiteral("Lin"));

  PressReturn();
  EXPECT_TRUE(page->isSearch);
  ASSERT_TRUE(Searched(1));
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Lin Tao"}));
  EXPECT_TRUE(page->searchIdleLabel->isHidden());
  QListView* table = page->selectOrganizationTableView;
  // The height is polled, since the view may lay out its rows later than the model changes; the
  // tree's rows are 32 high, so an old layout cannot pass for 56.
  ASSERT_TRUE(waitFor([&] { return table->visualRect(table->model()->index(0, 0)).height() == 56; }));
  orbui::SearchOrganizationTableCellView* cell = SearchCell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->height(), 56);
  EXPECT_EQ(cell->userNameLabel->text(), QStringLiteral("Lin Tao"));
  // A top department's name is not kept: the user's own text.
  EXPECT_EQ(cell->departmentNameLabel->text(), QStringLiteral("Sales Dept"));
  EXPECT_EQ(cell->userImageView->imageName(), QStringLiteral("默认头像64-在线"));
  EXPECT_EQ(cell->userSelectButton->look(), SelectButtonLook::kNotSelected);
}

TEST_F(PickerPaneSearchTest, OpenedForANewRoomItTakesTheTypedSearchAndReturn) {
  // Neither the name nor the full pinyin "zhangsan" contains "zs"; the head letters do, so finding
  // this row shows that they are searched too.
  orb::OrganizationUserData zhang = DirUser("zhang", "张三", 2, "d1", 7);
  zhang.sortNamePinyin = "zhangsan";
  zhang.sortNamePinyinHead = "zs";
  zhang.downloadOrderIndex = 22;
  StoreUsers({zhang});
  // Opened as the chats' create entry opens it, in its own window.
  page->hide();
  drain();
  auto* window = orbui::OrbMacWindowController::newInstance<orbui::SelectContactWindowController>();
  orbui::showSelectContactForChatroom(0, nullptr, {});
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The keys as the desktop sends them: to the window, which hands them to
  // its focused control.
  QWindow* handle = window->windowHandle();
  // A widget has no window handle until its native window exists, so it is fetched only after the
  // window is visible and active.
  ASSERT_NE(handle, nullptr);
  QTest::keyClick(handle, 'z');
  QTest::keyClick(handle, 's');
  drain();
  const QWidget* focused = QApplication::focusWidget();
  // The field pointer dates from SetUp, so this also requires that the new window took over the
  // same page and did not build another one.
  EXPECT_EQ(field->text(), QStringLiteral("zs"))
      << "the keys went to " << (focused != nullptr ? focused->objectName().toStdString() : std::string("nothing"));
  QTest::keyClick(handle, Qt::Key_Return);
  drain();
  ASSERT_TRUE(window->isVisible()) << "Return closed the picker";
  EXPECT_TRUE(page->isSearch);
  EXPECT_TRUE(Searched(1));
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"张三"}));
  window->close();
  drain();
}

TEST_F(PickerPaneSearchTest, KeypadEnterSearchesAndAnEmptyFieldDoesNot) {
  PressReturn();
  EXPECT_FALSE(page->isSearch);
  Type(QStringLiteral("Mona"));
  PressReturn(Qt::Key_Enter);
  ASSERT_TRUE(Searched(1));
  // The department's name from the model, before the user's own text.
  EXPECT_EQ(SearchCell(0)->departmentNameLabel->text(), QStringLiteral("Field Team"));
}

TEST_F(PickerPaneSearchTest, DepartmentTextFallsBackToEmpty) {
  Type(QStringLiteral("Nora"));
  PressReturn();
  ASSERT_TRUE(Searched(1));
  // QString() equals any empty text in Qt, so a null and an empty label both pass.
  EXPECT_EQ(SearchCell(0)->departmentNameLabel->text(), QString());
}

TEST_F(PickerPaneSearchTest, NoMatchShowsTheIdleLabel) {
  Type(QStringLiteral("zzzz"));
  PressReturn();
  // An empty table alone could mean that the results are still on their way; the label is awaited
  // together with the switch to the search table.
  ASSERT_TRUE(waitFor([&] { return page->tableShowsSearch() && !page->searchIdleLabel->isHidden(); }));
  EXPECT_TRUE(ShownRows().empty());
}

TEST_F(PickerPaneSearchTest, DeletingTheLastCharacterReturnsToTheTreeAtOnce) {
  // One letter only, so that a single Backspace empties the field.
  Type(QStringLiteral("L"));
  PressReturn();
  ASSERT_TRUE(waitFor([&] { return page->tableShowsSearch() && !ShownRows().empty(); }));
  QTest::keyClick(field, Qt::Key_Backspace);
  // At once, before any queue runs.
  EXPECT_FALSE(page->isSearch);
  EXPECT_FALSE(page->tableShowsSearch());
  EXPECT_TRUE(page->clearSearchButton->isHidden());
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
  // The second look, after the queues have run, catches a late search result that would put its
  // rows back over the tree.
  drain();
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
}

TEST_F(PickerPaneSearchTest, TheFieldKeepsFiftyCharactersWithoutEmoji) {
  Type(QString(60, QLatin1Char('a')));
  EXPECT_EQ(field->text(), QString(50, QLatin1Char('a')));
  EXPECT_EQ(page->searchString.size(), 50);

  // The field is full at 50 characters; without clearing it the paste would meet the limit and not
  // just the emoji rule.
  field->clear();
  field->setFocus();
  // A paste with emoji: they go, the rest stays.
  field->insert(QStringLiteral("Li\U0001F600n\U0001F44D"));
  drain();
  // Each emoji takes two QString units, so the paste is seven units long and three remain: both
  // halves of a pair have to go.
  EXPECT_EQ(field->text(), QStringLiteral("Lin"));
  EXPECT_EQ(page->searchString, QStringLiteral("Lin"));
}

TEST_F(PickerPaneSearchTest, ClickingASearchRowTogglesTheUser) {
  Type(QStringLiteral("Lin"));
  PressReturn();
  ASSERT_TRUE(Searched(1));
  ASSERT_TRUE(ClickRow(0));
  ASSERT_TRUE(waitFor([&] { return ChosenNames().size() == 1; }));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Lin Tao"}));
  // The cell is fetched again for each check, so a reload that rebuilds the row's widget cannot
  // leave a stale pointer here.
  EXPECT_TRUE(SearchCell(0)->userSelectButton->isChecked());
  EXPECT_EQ(SearchCell(0)->userSelectButton->look(), SelectButtonLook::kSelected);
  ASSERT_TRUE(ClickRow(0));
  EXPECT_TRUE(ChosenNames().empty());
  EXPECT_FALSE(SearchCell(0)->userSelectButton->isChecked());
  // Its button does the same.
  ASSERT_TRUE(ClickButton(SearchCell(0)->userSelectButton));
  EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Lin Tao"}));
}

TEST_F(PickerPaneSearchTest, ABannedSearchRowIgnoresClicks) {
  // The member is set before the search, so the row is built already banned: its button is
  // disabled and wears the ticked image although nobody is chosen.
  EditModel([](orb::SelectContactModel::PickerState& s) {
    s.selectContactType = 4;
    s.existMemberJidSet.insert("lin@orb.test");
  });
  Type(QStringLiteral("Lin"));
  PressReturn();
  ASSERT_TRUE(Searched(1));
  ASSERT_FALSE(SearchCell(0)->userSelectButton->isEnabled());
  EXPECT_EQ(SearchCell(0)->userSelectButton->imageName(), QStringLiteral("选择成员-已勾选框-normal"));
  ASSERT_TRUE(ClickRow(0));
  EXPECT_TRUE(ChosenNames().empty());
}

TEST_F(PickerPaneSearchTest, TheClearButtonLeavesTheSearch) {
  Type(QStringLiteral("Lin"));
  PressReturn();
  ASSERT_TRUE(Searched(1));
  ASSERT_TRUE(ClickButton(page->clearSearchButton));
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(page->searchString.isEmpty());
  EXPECT_FALSE(page->isSearch);
  EXPECT_TRUE(page->clearSearchButton->isHidden());
  // The field and the flags are checked right after the click; the table is given time to return
  // to the tree.
  ASSERT_TRUE(waitFor([&] { return !page->tableShowsSearch(); }));
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Head Office"}));
  // The model has to drop its results as well, not only the table that showed them.
  EXPECT_TRUE(Model()->searchedContactsArray().empty());
}

TEST_F(PickerPaneSearchTest, TheRowUnderThePointerIsMarked) {
  Type(QStringLiteral("Lin"));
  PressReturn();
  ASSERT_TRUE(Searched(1));
  QWidget* cell = SearchCell(0);
  ASSERT_NE(cell, nullptr);
  // The handler is called directly with the cell's centre in the page's coordinates, so the result
  // does not depend on where the real pointer is.
  page->mouseMoved(cell->mapTo(page, QPoint(cell->width() / 2, cell->height() / 2)));
  EXPECT_EQ(page->selectedSearchTableCellRow, 0);
  EXPECT_EQ(SearchCell(0)->backgroundColor(), QColor(229, 229, 229));
  page->mouseExited();
  EXPECT_EQ(SearchCell(0)->backgroundColor(), QColor(Qt::white));
}

}  // namespace pickerpanesearch_local
