// The contacts tab's column: the tree's rows and cells, selection and
// expansion, the double click to a chat, the column's layout with the
// my-groups section, and the scroll-wheel routing.
#include <QAbstractItemView>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <string>

#include "base/ndcontrols.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "contacts/organizationviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"

namespace orbui {

namespace orgtree_local {

QPixmap disclosureImage(bool open) {
  return open ? chatImage(QStringLiteral("下拉三角-down")) : chatImage(QStringLiteral("下拉三角-normal"));
}

// The limit is applied before the cast, so a huge 64-bit level cannot overflow int: level 3 gives
// 30, and anything above 1000 gives 10000.
int indentOf(uint64_t leadingNumber) { return static_cast<int>(std::min<uint64_t>(leadingNumber, 1000)) * 10; }

bool isUserRow(int32_t type) {
  return type == orb::kOrganizationPublicGroupUser || type == orb::kOrganizationDepartmentUser;
}

ChatroomsViewController* roomList() { return OrbViewController::shareInstance<ChatroomsViewController>(); }

}  // namespace orgtree_local

// ---- the rows

int OrganizationViewController::numberOfRowsInTableView() const { return static_cast<int>(rows_.size()); }

// The height has to stay the same for every row: ensureVisibleCells and updateScrollViewFrame turn
// rows into positions by multiplying and dividing by kRowHeight.
int OrganizationViewController::tableViewHeightOfRow(int) const { return kRowHeight; }

// Hands out the view's own copy, or null outside the list. The sign is tested before the unsigned
// cast, so the -1 of a click beside the rows also gives null.
std::shared_ptr<orb::OrganizationData> OrganizationViewController::rowRecord(int64_t row) const {
  if (row < 0 || static_cast<uint64_t>(row) >= rows_.size()) return nullptr;
  return rows_[static_cast<size_t>(row)];
}

// Builds a new cell without a parent; setIndexWidget takes it over in ensureVisibleCells. The
// layouts are hidden first and the record's type then shows the one it needs, so a row without a
// record stays blank.
OrganizationTableCellView* OrganizationViewController::tableViewViewForRow(int row) const {
  using namespace orgtree_local;
  auto* cell = new OrganizationTableCellView();
  // A widget set on an index lies over the list and would take the clicks. Letting them through
  // keeps the hit test with the list, where organizationTableMouse finds the row.
  cell->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  cell->hideAllLayouts();
  const std::shared_ptr<orb::OrganizationData> entry = rowRecord(row);
  if (!entry) return cell;
  switch (entry->type) {
    case orb::kOrganizationPublicGroup:
      if (auto group = entry->publicGroup()) {
        if (group->parentNiid && !group->parentNiid->empty()) {
          // A sub-group: the department layout, one level less indented.
          cell->departmentView->show();
          cell->departmentLabel->setText(organizationRowText(*entry));
          cell->departmentImageView->setPixmap(disclosureImage(group->isOpen));
          // leadingNumber is unsigned, so 0 - 1 would wrap to a huge level; the test gives 0
          // instead. Level 3 gives (3 - 1) * 10 = 20.
          cell->setDepartmentLeading(group->leadingNumber > 0 ? indentOf(group->leadingNumber - 1) : 0);
        } else {
          cell->userDomainView->show();
          cell->userDomainLabel->setText(organizationRowText(*entry));
          cell->userDomainImageView->setPixmap(disclosureImage(group->isOpen));
          cell->setUserDomainLeading(0);
        }
      }
      break;
    case orb::kOrganizationUserDomain:
      cell->userDomainView->show();
      if (auto domain = entry->userDomain()) {
        cell->userDomainLabel->setText(organizationRowText(*entry));
        cell->userDomainImageView->setPixmap(disclosureImage(domain->isOpen));
        cell->setUserDomainLeading(indentOf(domain->leadingNumber));
      }
      break;
    case orb::kOrganizationDepartment:
      cell->departmentView->show();
      if (auto department = entry->department()) {
        cell->departmentLabel->setText(organizationRowText(*entry));
        cell->departmentImageView->setPixmap(disclosureImage(department->isOpen));
        cell->setDepartmentLeading(indentOf(department->leadingNumber));
      }
      break;
    case orb::kOrganizationPublicGroupUser:
    case orb::kOrganizationDepartmentUser:
      cell->userInfoView->show();
      if (auto user = entry->user()) {
        cell->userNameLabel->setText(organizationRowText(*entry));
        cell->setUserPortrait(organizationUserPortrait(*user, OrganizationTableCellView::kPortraitSize).pixmap);
        cell->setUserInfoLeading(indentOf(user->leadingNumber));
      }
      break;
    default:
      break;
  }
  // In search mode the highlight belongs to the result list, so a tree cell built then gets no
  // background here; updateTreeRowBackgrounds skips the same case.
  if (!isSearch) {
    cell->setBackgroundColor(row == selectRow ? chatcolors::selectedRow() : chatcolors::listBackground());
  }
  return cell;
}

// Null is an ordinary answer: cells exist just for rows that have been near the visible part, so
// the callers test for it.
OrganizationTableCellView* OrganizationViewController::cellAtRow(int64_t row) const {
  if (organizationTableView == nullptr || row < 0 || row >= numberOfRowsInTableView()) return nullptr;
  return qobject_cast<OrganizationTableCellView*>(
      organizationTableView->indexWidget(tableModel_->index(static_cast<int>(row))));
}

void OrganizationViewController::reloadOrganizationTable() {
  // Without a table model there is nothing to refresh, and rows_ stays as it was.
  if (tableModel_ == nullptr) return;
  // The model's rows as copies: its queue goes on changing its own records.
  rows_ = organizationModel_->visibleRows();
  // A reset drops every cell; the rows in view get new ones.
  tableModel_->reload();
  ensureVisibleCells();
}

// Called after a reload, a scroll and a new layout. It adds the cells that are missing and removes
// none, so those of rows scrolled away stay until the next reset.
void OrganizationViewController::ensureVisibleCells() {
  if (tableModel_ == nullptr || organizationScrollView == nullptr) return;
  const int rows = numberOfRowsInTableView();
  if (rows == 0) return;
  // Cells are made for the rows in the column's visible part (and a margin
  // around it): a large department opens without a cell per user.
  const QRect visible = organizationScrollView->visibleDocumentRect();
  // The visible rectangle is in the column document's coordinates; subtracting the tree's top
  // turns it into positions inside the tree.
  const int treeTop = organizationTableScrollView->y();
  const int margin = kRowHeight * 8;
  const int top = visible.top() - treeTop - margin;
  // The visible height counts as at least the column's minimum, so a column that has no real
  // height yet still gets its first cells.
  const int bottom = visible.top() + std::max(visible.height(), kColumnMinimumHeight) - treeTop + margin;
  // If rows were 30 high, the margin would be 240. With 1000 as the visible top and the tree at
  // 100, top is 660 and the first row 22. Above the tree the value is negative and the clamp makes
  // it 0.
  const int first = std::clamp(top / kRowHeight, 0, rows);
  // The + 1 takes in the row that is cut by the lower edge, as the loop's end is exclusive; the
  // clamp stops it at the last row.
  const int last = std::clamp(bottom / kRowHeight + 1, 0, rows);
  for (int row = first; row < last; ++row) {
    const QModelIndex index = tableModel_->index(row);
    // Rows that already have a cell keep it, so repeated calls while scrolling cost little more
    // than this test.
    if (organizationTableView->indexWidget(index) == nullptr) {
      organizationTableView->setIndexWidget(index, tableViewViewForRow(row));
    }
  }
}

void OrganizationViewController::baseScrollViewDidContentOffsetChange(NDBaseScrollView* view, const QRect&) {
  // The tree and the room list are scroll views too, but the column's offset alone decides which
  // rows are in view.
  if (view == organizationScrollView) ensureVisibleCells();
}

// Recolours the cells that exist. A row without one gets its colour from selectRow when its cell
// is built.
void OrganizationViewController::updateTreeRowBackgrounds() {
  if (isSearch) return;
  const int rows = numberOfRowsInTableView();
  for (int row = 0; row < rows; ++row) {
    if (OrganizationTableCellView* cell = cellAtRow(row)) {
      cell->setBackgroundColor(row == selectRow ? chatcolors::selectedRow() : chatcolors::listBackground());
    }
  }
}

// ---- selection and expansion

bool OrganizationViewController::tableViewShouldSelectRow(QAbstractItemView*, int64_t row) {
  // The idle view is used without a null test, so it must have been made before the first click.
  // While it is not hidden, no row can be chosen.
  if (!searchIdleView->isHidden()) return false;
  if (isSearch) return searchTableShouldSelectRow(row);
  const std::shared_ptr<orb::OrganizationData> entry = rowRecord(row);
  // A click below the last row comes in as a row past the end. It is accepted, but selection and
  // details stay as they are.
  if (!entry) return true;
  if (entry->type == orb::kOrganizationMarker) return false;
  chatLog(QStringLiteral("%1 tableViewShouldSelectRow:%2").arg(className()).arg(row));

  ContactInfoViewController* details = OrbViewController::shareInstance<ContactInfoViewController>();
  details->show();
  details->initContactInfoViewWithOrganizationData(entry);

  // Old row first, then the new one: a second click on a group to close it selects the same row,
  // and the reverse order would remove its highlight. The old row may have no cell.
  if (selectRow != kNoRow) {
    if (OrganizationTableCellView* old = cellAtRow(selectRow)) old->setBackgroundColor(chatcolors::listBackground());
  }
  // Set before the model is asked to open or close: a reload that follows builds new cells, and
  // these take their highlight from selectRow.
  selectRow = row;
  if (OrganizationTableCellView* cell = cellAtRow(row)) cell->setBackgroundColor(chatcolors::selectedRow());

  switch (entry->type) {
    case orb::kOrganizationPublicGroupUser:
    case orb::kOrganizationDepartmentUser:
      updateTreeRowBackgrounds();
      break;
    case orb::kOrganizationChatroom:
      details->initContactInfoViewWithChatroomData(entry->chatroom(), false);
      break;
    case orb::kOrganizationPublicGroup:
    case orb::kOrganizationUserDomain:
    case orb::kOrganizationDepartment: {
      // The row is the view's own copy: the model opens or closes its node
      // (found by its key) and then reports through the update block. The
      // copy's flag follows at once, so a second click before the report
      // does the opposite.
      bool* open = nullptr;
      // The pointer leads into the record that entry holds. The shared pointer keeps that record
      // alive even if rows_ is replaced while the model is called.
      if (auto group = entry->publicGroup()) open = &group->isOpen;
      if (auto domain = entry->userDomain()) open = &domain->isOpen;
      if (auto department = entry->department()) open = &department->isOpen;
      if (open == nullptr) break;
      // Remembered because the flag is flipped before the model call; the branch below needs the
      // state before the click. An open node goes to deselectOrganizationData, a closed one to
      // selectOrganizationData.
      const bool wasOpen = *open;
      *open = !wasOpen;
      if (wasOpen) {
        organizationModel_->deselectOrganizationData(entry, row);
      } else {
        organizationModel_->selectOrganizationData(entry, row);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// True means the event is used up here. A double click in Qt sends a press and later a double
// click event, so the press selects or toggles the row once and the second event goes to
// organizationDoubleClicked, which ignores groups.
bool OrganizationViewController::organizationTableMouse(QAbstractItemView* table, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Wheel && table == organizationTableView) {
    // The list inside the tree's scroll view: the column scrolls instead.
    baseScrollViewWheel(organizationTableScrollView, static_cast<QWheelEvent*>(event));
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint pos = mouse->position().toPoint();
  if (table != organizationTableView) return false;  // the result list handles its own mouse
  const QModelIndex index = organizationTableView->indexAt(pos);
  // Stored for both branches, since organizationDoubleClicked reads it from the member; -1 stands
  // for a click beside the rows.
  organizationClickedRow = index.isValid() ? index.row() : -1;
  if (type == QEvent::MouseButtonPress) {
    // A click on the empty area is passed as the row count, one past the last index: with 12 rows
    // it is 12, for which rowRecord gives null.
    tableViewShouldSelectRow(organizationTableView,
                             organizationClickedRow >= 0 ? organizationClickedRow : numberOfRowsInTableView());
  } else {
    organizationDoubleClicked();
  }
  return true;
}

// ---- the double click

void OrganizationViewController::organizationDoubleClicked() {
  chatLog(QStringLiteral("organizationDoubleClicked"));
  // The result list's double click comes through here as well, and isSearch decides which of the
  // two stored rows is used.
  if (isSearch) {
    searchTableDoubleClicked(searchClickedRow);
    return;
  }
  const int64_t row = organizationClickedRow;
  const std::shared_ptr<orb::OrganizationData> entry = rowRecord(row);
  if (!entry || !orgtree_local::isUserRow(entry->type)) return;
  const orb::OrganizationUserDataPtr user = entry->user();
  if (!user) return;
  // The messages tab, the chat, the conversation first in the list.
  openP2pChatWithContact(orb::contactDataOfOrganizationUser(*user, true));
}

// ---- the column's layout

void OrganizationViewController::updateScrollViewFrame() {
  // Lays the column out from top to bottom: the fixed part, the my-groups title, its list when
  // open, then the tree. The heights are summed first, since the tree's position and the scroll
  // range depend on them.
  if (organizationDocumentView == nullptr) return;
  ChatroomsViewController* rooms = orgtree_local::roomList();
  const int n = static_cast<int>(rooms->chatroomsSnapshot().size());
  int headerHeight = kFixedPartHeight + kChatroomTitleHeight;
  if (chatroomButton->isChecked()) {
    // One row more than there are rooms: 4 rooms take five row heights. chatroomButtonClicked uses
    // the same formula, so the two must be changed together.
    const int listHeight = kRowHeight * n + kRowHeight;
    chatroomListViewHeightConstraint = listHeight;
    chatroomViewHeightConstraint = listHeight + kChatroomTitleHeight;
    // The room list is a shared object; it is resized here only while it sits inside this column.
    if (rooms->parentWidget() == chatroomListView) rooms->setGeometry(0, 0, kColumnWidth, listHeight);
    headerHeight += listHeight;
  } else {
    chatroomListViewHeightConstraint = 0;
    chatroomViewHeightConstraint = kChatroomTitleHeight;
  }
  const int treeHeight = kRowHeight * numberOfRowsInTableView();
  const int height = treeHeight + headerHeight;
  // Keeps the height of the content itself, even when the document below is raised to the minimum.
  columnContentHeight_ = height;

  chatroomView->setGeometry(0, kFixedPartHeight, kColumnWidth, chatroomViewHeightConstraint);
  chatroomTitleView->setGeometry(0, 0, kColumnWidth, kChatroomTitleHeight);
  chatroomListView->setGeometry(0, kChatroomTitleHeight, kColumnWidth, chatroomListViewHeightConstraint);
  chatroomListView->setVisible(chatroomListViewHeightConstraint > 0);
  // The line takes the last pixel row of the section, which the open list also covers, so it is
  // raised above its siblings.
  chatroomViewBottomLine->setGeometry(0, chatroomViewHeightConstraint - 1, kColumnWidth, 1);
  chatroomViewBottomLine->raise();
  // The tree gets the height of all its rows and therefore has nothing to scroll itself; the
  // column around it scrolls.
  organizationTableScrollView->setGeometry(0, headerHeight, kColumnWidth, treeHeight);
  organizationTableScrollView->setVisible(treeHeight > 0);

  QScrollBar* bar = organizationScrollView->verticalScrollBar();
  const int viewportHeight = organizationScrollView->viewport()->height();
  // Short content gets a document of the minimum height and returns to the top, since an old
  // offset could point past what is left.
  if (height < kColumnMinimumHeight) {
    organizationDocumentView->setFixedSize(kColumnWidth, kColumnMinimumHeight);
    bar->setRange(0, std::max(0, kColumnMinimumHeight - viewportHeight));
    bar->setValue(0);  // the top
  } else {
    // The distance between the content's top and the visible area stays.
    const int fromTop = bar->value();
    organizationDocumentView->setFixedSize(kColumnWidth, height);
    // The range is set before the value because setValue clamps to the current range. If 900 was
    // the offset and the content shrinks to 1200 in a viewport of 500, the range ends at 700 and
    // so does the offset.
    bar->setRange(0, std::max(0, height - viewportHeight));
    bar->setValue(fromTop);
  }
  // A new header height or offset brings other tree rows into view without a scroll event of its
  // own.
  ensureVisibleCells();
}

// ---- my groups

void OrganizationViewController::chatroomButtonClicked() {
  chatLog(QStringLiteral("%1 chatroomButtonClicked:%2").arg(className()).arg(chatroomButton->isChecked() ? 1 : 0));
  ChatroomsViewController* rooms = orgtree_local::roomList();
  ContactInfoViewController* details = OrbViewController::shareInstance<ContactInfoViewController>();
  details->show();
  // Done for opening and closing alike: the pane leaves the chosen contact and gets the rooms'
  // form with no room.
  details->initContactInfoViewWithChatroomData(nullptr, true);
  const int n = static_cast<int>(rooms->chatroomsSnapshot().size());
  // Qt switches a checkable button before it emits clicked, so isChecked is already the new state:
  // true means the list is being opened.
  if (chatroomButton->isChecked()) {
    refreshChatroomButton->setVisible(n > 0);
    chatroomListViewHeightConstraint = kRowHeight * n + kRowHeight;
    chatroomViewHeightConstraint = chatroomListViewHeightConstraint + kChatroomTitleHeight;
    // The shared room list is moved into this column, not created anew. setParent hides a widget,
    // so the show below is needed.
    rooms->setParent(chatroomListView);
    rooms->setGeometry(0, 0, kColumnWidth, chatroomListViewHeightConstraint);
    rooms->show();
    rooms->initWithBaseScrollViewDelegate(this);
    // The column scrolls; the embedded list shows all its rows.
    rooms->chatroomTableScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // roomListWheel takes wheel events just while this is set, so it is filled on opening and
    // cleared on closing.
    embeddedRooms_ = rooms;
    if (rooms->chatroomsTableView != nullptr) rooms->chatroomsTableView->viewport()->installEventFilter(this);
    // The rooms' update block is run by hand so that the newly placed list shows the rooms already
    // held, without waiting for a change; it may be unset.
    if (auto update = rooms->chatroomsModel()->chatroomsUpdateBlock()) update();
  } else {
    chatroomListViewHeightConstraint = 0;
    chatroomViewHeightConstraint = kChatroomTitleHeight;
    if (rooms->chatroomsTableView != nullptr) rooms->chatroomsTableView->viewport()->removeEventFilter(this);
    // The delegate is removed only if it is still this column, so one set by another owner in the
    // meantime is kept.
    if (rooms->chatroomTableScrollView != nullptr && rooms->chatroomTableScrollView->delegate() == this) {
      rooms->chatroomTableScrollView->setDelegate(nullptr);
    }
    embeddedRooms_.clear();
    // A widget without a parent is a window of its own, so the list is hidden before it is taken
    // out. It is kept for the next opening.
    if (rooms->parentWidget() != nullptr) {
      rooms->hide();
      rooms->setParent(nullptr);
    }
    refreshChatroomButton->hide();
  }
  chatroomButton->setIcon(QIcon(orgtree_local::disclosureImage(chatroomButton->isChecked())));
  // The constraints set above take effect here: the section, the tree below it and the scroll
  // range are laid out again.
  updateScrollViewFrame();
}

void OrganizationViewController::refreshChatroomButtonClicked() {
  chatLog(QStringLiteral("refreshChatroomButtonClicked"));
  orgtree_local::roomList()->refreshChatroomList();
}

// ---- scroll routing

bool OrganizationViewController::roomListWheel(QObject* watched, QEvent* event) {
  // Answers for the embedded room list only: the event must be a wheel on the viewport of the list
  // currently placed in this column, and anything else is left to its usual handling.
  if (event->type() != QEvent::Wheel) return false;
  ChatroomsViewController* rooms = embeddedRooms_.data();
  if (rooms == nullptr || rooms->chatroomsTableView == nullptr || watched != rooms->chatroomsTableView->viewport()) {
    return false;
  }
  baseScrollViewWheel(rooms->chatroomTableScrollView, static_cast<QWheelEvent*>(event));
  return true;
}

bool OrganizationViewController::baseScrollViewWheel(NDBaseScrollView* view, QWheelEvent* event) {
  // The column's own wheel is not passed on. Sending it to the column's viewport again could lead
  // straight back here.
  if (view == organizationScrollView) return true;
  // The tree's and the room list's wheel moves the whole column.
  if (organizationScrollView != nullptr && event != nullptr) {
    // A clone is sent because the original is still being delivered to another widget and carries
    // its own accepted flag. sendEvent does not take ownership, so the unique_ptr frees the copy.
    std::unique_ptr<QEvent> copy(event->clone());
    QCoreApplication::sendEvent(organizationScrollView->viewport(), copy.get());
  }
  return false;
}

}  // namespace orbui
