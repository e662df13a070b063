// The contact picker's pointer over the search results and the selected
// list, with the real directory pane.

#include <QColor>
#include <QListView>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "contacts/selectcontactviewcontroller.h"
#include "contacts/selectorganizationtablecellview.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/selectcontactmodel.h"
#include "pickerpane_fixture.h"

namespace pickeruihover_test {

// What selectedSearchTableCellRow holds while no row is marked. It is far above the row numbers
// used here, so a check against it cannot match a real row.
constexpr int64_t kPickerUiNoRow = 999999;

// Puts the pane into search mode without running a search: the result rows are written into the
// model's state, then the table is rebuilt from them.
class PickerUiHoverTest : public pickerpanetest::PickerPaneTest {
 protected:
  // The search list with n users, shown.
  void ShowSearchResults(int n) {
    std::vector<orb::PickerSearchItem> items;
    for (int i = 0; i < n; ++i) {
      auto user = std::make_shared<orb::OrganizationUserData>(
          DirUser(std::to_string(300 + i), "Searched " + std::to_string(i), 2, "d1", 1));
      user->isEnableSelected = true;
      orb::PickerSearchItem item;
      item.row = orb::OrganizationData::make(user, false);
      items.push_back(item);
    }
    // The lambda captures its own copy of the rows, so it does not depend on the local vector
    // still existing when the edit is applied.
    EditModel([items](orb::SelectContactModel::PickerState& s) { s.searchedContactsArray = items; });
    page->isSearch = true;
    page->updateOrganizationTableView();
    page->organizationGetFailViewIsShow(false, false);
    drain();
  }
  // visualRect() answers in viewport coordinates while mouseMoved() takes the picker's, so the
  // centre is mapped up. The row must exist in the table.
  QPoint SearchRowCenter(int row) const {
    QListView* table = page->selectOrganizationTableView;
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->mapTo(page, rect.center());
  }
  // A row without a cell gives an invalid colour, which equals neither white nor grey, so the
  // comparison fails instead of following a null pointer.
  QColor SearchRowColour(int row) { return SearchCell(row) ? SearchCell(row)->backgroundColor() : QColor(); }
};

TEST_F(PickerUiHoverTest, TheSearchRowUnderThePointerIsMarked) {
  OpenMode(0);
  ShowSearchResults(3);
  ASSERT_EQ(page->numberOfRowsInOrganizationTableView(), 3);
  ASSERT_NE(SearchCell(1), nullptr);
  page->mouseMoved(SearchRowCenter(1));
  EXPECT_EQ(page->selectedSearchTableCellRow, 1);
  EXPECT_EQ(SearchRowColour(1), QColor(229, 229, 229));
  // The next row takes the mark.
  page->mouseMoved(SearchRowCenter(2));
  EXPECT_EQ(page->selectedSearchTableCellRow, 2);
  EXPECT_EQ(SearchRowColour(1), QColor(Qt::white));
  EXPECT_EQ(SearchRowColour(2), QColor(229, 229, 229));
  // Leaving the picker unmarks it but keeps the marker.
  page->mouseExited();
  EXPECT_EQ(SearchRowColour(2), QColor(Qt::white));
  EXPECT_EQ(page->selectedSearchTableCellRow, 2);
  // Away from the table: no row.
  page->mouseMoved(QPoint(page->width() - 5, page->height() - 5));
  EXPECT_EQ(page->selectedSearchTableCellRow, kPickerUiNoRow);
  // The tree (no search) is never marked by the pointer.
  page->isSearch = false;
  // Only the flag has changed and the table was not rebuilt, so the pointer is still over row 0.
  // The missing mark therefore comes from the mode, not from the position.
  page->mouseMoved(SearchRowCenter(0));
  EXPECT_EQ(page->selectedSearchTableCellRow, kPickerUiNoRow);
}

TEST_F(PickerUiHoverTest, AMarkerBeyondTheListDoesNothing) {
  OpenMode(0);
  ShowSearchResults(1);
  // With one search result and one selected entry, 0 is the only valid row in both lists, so rows
  // 5 and 7 have no cell or entry behind them.
  page->setTableCellViewState(page->selectOrganizationTableView, true, 5);
  page->setTableCellViewState(page->selectedContactTableView, true, 5);
  EXPECT_EQ(SearchRowColour(0), QColor(Qt::white));
  page->deleteSelectedContactButtonClicked(7);
  drain();
  EXPECT_EQ(SelectedCount(), 1u);
}

TEST_F(PickerUiHoverTest, EveryOpeningAndCancelSearchViewLeaveTheSearch) {
  OpenMode(0);
  ShowSearchResults(2);
  page->searchTextField->setText(QStringLiteral("searched"));
  // The field and the stored string are filled separately, so the checks below show that
  // cancelling empties both.
  page->searchString = QStringLiteral("searched");
  ASSERT_TRUE(page->isSearch);
  page->cancelSearchView();
  drain();
  EXPECT_FALSE(page->isSearch);
  EXPECT_TRUE(page->searchString.isEmpty());
  EXPECT_TRUE(page->searchTextField->text().isEmpty());
  EXPECT_TRUE(page->clearSearchButton->isHidden());
  // An opening starts from the tree too.
  ShowSearchResults(2);
  page->searchTextField->setText(QStringLiteral("searched"));
  // Opened again without cancelling first, so the opening itself has to leave the search.
  OpenMode(0);
  EXPECT_FALSE(page->isSearch);
  EXPECT_TRUE(page->searchTextField->text().isEmpty());
  EXPECT_EQ(page->selectedSearchTableCellRow, kPickerUiNoRow);
}

}  // namespace pickeruihover_test
