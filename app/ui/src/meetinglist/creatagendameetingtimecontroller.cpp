/*
 * Shows two one-column tables, hours and minutes, and keeps the choice as two row numbers,
 * selectHourRow and selectMinuteRow. Mouse clicks and the Up and Down keys both end in
 * shouldSelectRow, which recolours the cells concerned and stores the row; the tables' own
 * selection is switched off. A caller opens it with initCreatAgendaMeetingTimeViewWithHour, which
 * builds the view if needed, and reads the two getters at the end. The row number, not the text in
 * the cell, carries the value.
 */
#include "meetinglist/creatagendameetingtimecontroller.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <string>
#include <vector>

#include "base/keyboardaccess.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetingpresenters/createagendapresenter.h"

namespace orbui {

namespace creatagendatime_local {

// Two columns of 63 and the 2 pixels between them, where the line stands, make up the view's width
// of 128.
constexpr int kColumnWidth = 63;

QTableWidget* makeTimeTable(QWidget* parent, const char* name, int x) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setColumnCount(1);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(CreatAgendaMeetingTimeTableCellView::kRowHeight);
  table->setShowGrid(false);
  table->setFrameShape(QFrame::NoFrame);
  // The blue row is the cells' own colouring; a selection by Qt would be a second mark that
  // shouldSelectRow does not keep in step.
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The keyboard reaches the list as a whole; Up and Down select its rows.
  table->setFocusPolicy(Qt::TabFocus);
  table->setTabKeyNavigation(false);  // Tab goes to the other list
  table->setGeometry(x, 5, kColumnWidth, CreatAgendaMeetingTimeController::kViewHeight - 10);
  return table;
}

const std::vector<std::string>& rowsOf(bool hours) {
  return hours ? meetingpresenters::createAgendaPickerHours() : meetingpresenters::createAgendaPickerMinutes();
}

}  // namespace creatagendatime_local

CreatAgendaMeetingTimeController::CreatAgendaMeetingTimeController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("CreatAgendaMeetingTimeController"));
}

void CreatAgendaMeetingTimeController::loadView() {
  namespace local = creatagendatime_local;
  resize(kViewWidth, kViewHeight);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("orbui--CreatAgendaMeetingTimeController { background: white; border-radius: 4px; }"));
  meetingHourTableView = local::makeTimeTable(this, "meetingHourTableView", 0);
  timeLineView = named(new QWidget(this), "timeLineView");
  timeLineView->setGeometry(local::kColumnWidth, 5, 1, kViewHeight - 10);
  meetingMinuteTableView = local::makeTimeTable(this, "meetingMinuteTableView", local::kColumnWidth + 2);
  keyboardaccess::chainTabOrder({meetingHourTableView, meetingMinuteTableView});
  keyboardaccess::focusWhileShown(this, meetingHourTableView);
  for (QTableWidget* table : {meetingHourTableView, meetingMinuteTableView}) {
    // Key presses go to the focused table and not to this view, so a filter on both tables is what
    // brings them here.
    table->installEventFilter(this);
    connect(table, &QTableWidget::cellClicked, this, [this, table](int row, int) { shouldSelectRow(table, row); });
  }
}

void CreatAgendaMeetingTimeController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(5);
  shadow->setOffset(0, 0);
  setGraphicsEffect(shadow);
  timeLineView->setAutoFillBackground(true);
  QPalette line = timeLineView->palette();
  line.setColor(QPalette::Window, QColor(230, 230, 230));
  timeLineView->setPalette(line);
  reloadTable(meetingHourTableView);
  reloadTable(meetingMinuteTableView);
}

// The view is loaded first because the tables do not exist before loadView. An hour outside the
// list is stored as it is, but then no row turns blue and the scrolling is skipped.
void CreatAgendaMeetingTimeController::initCreatAgendaMeetingTimeViewWithHour(int64_t hour, int64_t minute) {
  loadViewIfNeeded();
  selectHourRow = hour;
  if (const std::optional<int> row = meetingpresenters::createAgendaPickerMinuteRow(minute)) selectMinuteRow = *row;
  reloadTable(meetingHourTableView);
  reloadTable(meetingMinuteTableView);
  if (selectHourRow >= 0 && selectHourRow < meetingHourTableView->rowCount()) {
    meetingHourTableView->scrollToItem(meetingHourTableView->item(static_cast<int>(selectHourRow), 0),
                                       QAbstractItemView::EnsureVisible);
  }
}

int64_t CreatAgendaMeetingTimeController::getSelectedMeetingMinute() const {
  return meetingpresenters::createAgendaPickerMinutesOfRow(selectMinuteRow);
}

CreatAgendaMeetingTimeTableCellView* CreatAgendaMeetingTimeController::cellAt(QTableWidget* table, int row) const {
  if (table == nullptr || row < 0 || row >= table->rowCount()) return nullptr;
  return qobject_cast<CreatAgendaMeetingTimeTableCellView*>(table->cellWidget(row, 0));
}

// stored refers to the field itself, so the assignment at the end changes the controller's
// selection. The old row may have no cell, for which cellAt gives null and nothing is whitened.
bool CreatAgendaMeetingTimeController::shouldSelectRow(QTableWidget* table, int row) {
  int64_t& stored = table == meetingHourTableView ? selectHourRow : selectMinuteRow;
  if (row != stored) {
    if (auto* old = cellAt(table, static_cast<int>(stored))) old->setSelectedColors(false);
  }
  if (auto* clicked = cellAt(table, row)) clicked->setSelectedColors(true);
  stored = row;
  return true;
}

bool CreatAgendaMeetingTimeController::eventFilter(QObject* watched, QEvent* event) {
  auto* table = qobject_cast<QTableWidget*>(watched);
  if (event->type() != QEvent::KeyPress || (table != meetingHourTableView && table != meetingMinuteTableView)) {
    return OrbMacViewController::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
    const int64_t stored = table == meetingHourTableView ? selectHourRow : selectMinuteRow;
    const int64_t row = stored + (key->key() == Qt::Key_Down ? 1 : -1);
    // At the ends nothing moves: Up on row 0 gives -1, which fails this test. The key is still
    // consumed, so the table does not act on it by itself.
    if (row >= 0 && row < table->rowCount()) {
      shouldSelectRow(table, static_cast<int>(row));
      table->scrollToItem(table->item(static_cast<int>(row), 0), QAbstractItemView::EnsureVisible);
    }
    return true;
  }
  // Escape counts only without modifiers. Both keys are consumed even when no keyboardClose is
  // set.
  if (keyboardaccess::isReturnKey(key) || (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)) {
    if (keyboardClose) keyboardClose();
    return true;
  }
  return OrbMacViewController::eventFilter(watched, event);
}

bool CreatAgendaMeetingTimeController::focusNextPrevChild(bool next) {
  return keyboardaccess::tabWithin({meetingHourTableView, meetingMinuteTableView}, next) ||
         OrbMacViewController::focusNextPrevChild(next);
}

// Can run again and again: items and cells are made once per row, later runs only refresh text and
// colour.
void CreatAgendaMeetingTimeController::reloadTable(QTableWidget* table) {
  const bool hours = table == meetingHourTableView;
  const std::vector<std::string>& rows = creatagendatime_local::rowsOf(hours);
  const int64_t selected = hours ? selectHourRow : selectMinuteRow;
  table->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    // The empty item behind the cell is there for scrollToItem, which takes an item and not a
    // widget.
    if (table->item(row, 0) == nullptr) table->setItem(row, 0, new QTableWidgetItem());
    CreatAgendaMeetingTimeTableCellView* cell = cellAt(table, row);
    if (cell == nullptr) {
      cell = new CreatAgendaMeetingTimeTableCellView();
      table->setCellWidget(row, 0, cell);
    }
    cell->setTimeText(QString::fromStdString(rows[static_cast<size_t>(row)]));
    cell->setSelectedColors(row == selected);
  }
}

}  // namespace orbui
