// The shared screen's zoom in the big video (the scale list over the name
// logo, the wheel's zoom step), the view's two tables (the scale list and
// the meeting history) and the short-message tone.
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "base/ndaudioutil.h"
#include "meeting/meetinghistorytablecellview.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpresenters/zoompresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modeldata.h"

namespace orbui {

namespace meetingview_zoom_local {

// Opens the zoom list beside the name logo, turns a chosen row or a wheel step into a new scale
// for the shared screen, and fills the list widgets for the zoom choices and the meeting history.
// Both ways of choosing end in selectedItemIndex and assistantScaleValue, followed by a call of
// adjustAssistantViewWithScale. Tables are refilled through reloadTableView: the zoom list keeps
// its items and cells, while the history goes to reloadHistoryTableView, which compares the new
// lines with those last shown before it decides between a small change and a full rebuild.
constexpr int kScaleRowHeight = 27;

// The scale list's cell at the row (made once, then reused).
DeviceNameCell* reusableScaleCell(QListWidget* table, int64_t row) {
  // A row outside the table has no item and a fresh row has no cell. In both cases a new cell
  // without a parent comes back, and the caller has to hand it to the table with setItemWidget to
  // give it an owner.
  QListWidgetItem* item = table->item(static_cast<int>(row));
  auto* cell = item != nullptr ? qobject_cast<DeviceNameCell*>(table->itemWidget(item)) : nullptr;
  return cell != nullptr ? cell : new DeviceNameCell();
}

// A history row's cell shows the line.
void fillHistoryCell(MeetingHistoryTableCellView* cell, const orb::MeetingHistoryData& line) {
  cell->setHistory(QString::fromStdString(line.historyTimeText()), QString::fromStdString(line.historyMessageText()),
                   line.messageHeight());
}

}  // namespace meetingview_zoom_local

// ---------------------------------------------------------------- the scale list

void MeetingViewController::showAssitantCaleViewButtonClicked() {
  if (menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview()) {
    menuExtendViewController->closeMenuExtendView();
  }
  meetingManageView->hide();
  assistantScaleView->setVisible(assistantScaleView->isHidden());
  // The panel starts at the name logo's right end.
  const QRect logo = bigVideoLogoView->geometry();
  assistantScaleViewLeadingConstraint.constant = logo.x() + logo.width();
  // The logo and the panel have different parents, so the logo's bottom right corner goes through
  // global coordinates into the panel's parent.
  const QPoint logoRight = assistantScaleView->parentWidget()->mapFromGlobal(
      bigVideoLogoView->parentWidget()->mapToGlobal(QPoint(logo.x() + logo.width(), logo.y() + logo.height())));
  const int rows = static_cast<int>(numberOfRowsInTableView(assistantScaleTableView));
  // Seven choices give 7 * 27 + 8 = 197 pixels, of which the table gets 189, with 4 left above and
  // 4 below. The panel grows upwards from the logo's bottom edge, and qMax keeps its top inside
  // the parent when space is short.
  const int panelHeight = rows * meetingview_zoom_local::kScaleRowHeight + 8;
  assistantScaleView->setGeometry(logoRight.x(), qMax(0, logoRight.y() - panelHeight), 150, panelHeight);
  assistantScaleTableView->setGeometry(0, 4, 150, panelHeight - 8);
  if (assistantScaleView->isVisible()) assistantScaleView->raise();
  // The marked row is brought up to date before the reload, because the cells compare their row
  // with selectedItemIndex as they are filled.
  selectedItemIndex = meetingpresenters::zoomRowOfValue(assistantScaleValue, selectedItemIndex);
  reloadTableView(assistantScaleTableView);
}

void MeetingViewController::adjustAssistantStreamAction() {
  const float value = meetingpresenters::zoomOfRow(selectedItemIndex);
  // With a negative result the former scale stays and is applied again.
  if (value >= 0) assistantScaleValue = value;
  reloadTableView(assistantScaleTableView);
  adjustAssistantViewWithScale();
}

bool MeetingViewController::wheelZoomStep(QPointF point, double deltaY) {
  const QRect bigVideo(bigVideoView->mapTo(this, QPoint(0, 0)), bigVideoView->size());
  const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
  if (!meetingpresenters::wheelZoomApplies(bigVideo.contains(point.toPoint()),
                                           meetingModel_->isRtcPlayAssistantStream(), first && first->isAssistant())) {
    return false;
  }
  // A zero delta or a held lock returns false before the lock is taken, and the chosen row stays
  // as it was.
  if (deltaY == 0 || isWheelLocked()) return false;
  takeWheelLock();
  selectedItemIndex = meetingpresenters::zoomRowAfterWheel(selectedItemIndex, adjustStreamScale, deltaY);
  adjustAssistantStreamAction();
  return true;
}

// ---------------------------------------------------------------- the tables

int64_t MeetingViewController::numberOfRowsInTableView(QListWidget* table) const {
  if (table == assistantScaleTableView) return static_cast<int64_t>(assistantScaleArary.size());
  if (table == meetingHistoryTableView) return static_cast<int64_t>(meetingModel_->meetingHistoryCount());
  return 0;
}

QWidget* MeetingViewController::tableViewViewForRow(QListWidget* table, int64_t row) {
  if (table == assistantScaleTableView) {
    if (row < 0 || row >= static_cast<int64_t>(assistantScaleArary.size())) return nullptr;
    DeviceNameCell* cell = meetingview_zoom_local::reusableScaleCell(table, row);
    cell->setDevice(assistantScaleArary[static_cast<size_t>(row)], row == selectedItemIndex);
    return cell;
  }
  // Any table but the scale list is treated as the history from here on. Negative rows stop before
  // the cast to size_t, which would turn -1 into a huge index.
  if (row < 0) return nullptr;
  const orb::MeetingHistoryDataPtr line = meetingModel_->meetingHistoryLine(static_cast<size_t>(row));
  if (!line) return nullptr;
  QListWidgetItem* item = table->item(static_cast<int>(row));
  auto* cell = item != nullptr ? qobject_cast<MeetingHistoryTableCellView*>(table->itemWidget(item)) : nullptr;
  if (cell == nullptr) cell = new MeetingHistoryTableCellView();
  meetingview_zoom_local::fillHistoryCell(cell, *line);
  return cell;
}

double MeetingViewController::tableViewHeightOfRow(QListWidget* table, int64_t row) const {
  if (table == assistantScaleTableView) return meetingview_zoom_local::kScaleRowHeight;
  if (row < 0) return 0;
  const orb::MeetingHistoryDataPtr line = meetingModel_->meetingHistoryLine(static_cast<size_t>(row));
  return line ? line->messageHeight() : 0;
}

bool MeetingViewController::tableViewShouldSelectRow(QListWidget* table, int64_t row) {
  if (table != assistantScaleTableView) return false;
  selectedItemIndex = row;
  reloadTableView(assistantScaleTableView);
  const float value = meetingpresenters::zoomOfRow(row);
  if (value >= 0) assistantScaleValue = value;
  adjustAssistantViewWithScale();
  return true;
}

void MeetingViewController::reloadHistoryTableView() {
  using meetingview_zoom_local::fillHistoryCell;
  QListWidget* table = meetingHistoryTableView;
  // One snapshot of the lines (pointers); a line never changes once made, so
  // a row showing the same line stays as it is.
  std::vector<orb::MeetingHistoryDataPtr> lines = meetingModel_->meetingHistoryArray();
  const int width = table->viewport()->width();
  auto place = [table, width](int row, const orb::MeetingHistoryDataPtr& line) {
    auto* item = new QListWidgetItem();
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(width, line ? static_cast<int>(line->messageHeight()) : 0));
    table->insertItem(row, item);
    auto* cell = new MeetingHistoryTableCellView();
    if (line) fillHistoryCell(cell, *line);
    table->setItemWidget(item, cell);
  };
  // The shown lines found again: new lines above them (the newest come
  // first), the oldest perhaps gone from the end.
  const std::vector<orb::MeetingHistoryDataPtr>& shown = shownHistoryLines_;
  size_t above = lines.size();
  // The remembered lines stand for the rows only while the counts agree. Otherwise above stays at
  // lines.size(), which means not found and leads to a full rebuild.
  if (!shown.empty() && shown.size() == static_cast<size_t>(table->count())) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == shown.front()) {
        above = i;
        break;
      }
    }
  }
  // Shown C, B, A and now E, D, C, B: above is 2 and kept is min(3, 4 - 2) = 2, so A is dropped
  // from the end and E and D go in at the top.
  const size_t kept = above < lines.size() ? std::min(shown.size(), lines.size() - above) : 0;
  bool same = kept > 0;
  for (size_t i = 0; same && i < kept; ++i) same = lines[above + i] == shown[i];
  if (!same) {
    // Anything else: the table anew.
    while (table->count() > 0) delete table->takeItem(table->count() - 1);
    for (size_t i = 0; i < lines.size(); ++i) place(static_cast<int>(i), lines[i]);
  } else {
    while (static_cast<size_t>(table->count()) > kept) delete table->takeItem(table->count() - 1);
    if (shownHistoryWidth_ != width) {
      // The kept rows take the table's new width.
      for (int row = 0; row < table->count(); ++row) {
        QListWidgetItem* item = table->item(row);
        item->setSizeHint(QSize(width, item->sizeHint().height()));
      }
    }
    // Counts down from above - 1 to 0 and inserts at row 0: D first, then E, which leaves the
    // newest on top. The decrement sits in the test so that the unsigned index can stop after 0.
    for (size_t i = above; i-- > 0;) place(0, lines[i]);
  }
  // shown refers to this member, so the new lines move in after its last use.
  shownHistoryLines_ = std::move(lines);
  shownHistoryWidth_ = width;
}

void MeetingViewController::reloadTableView(QListWidget* table) {
  if (table == nullptr) return;
  if (table == meetingHistoryTableView) {
    reloadHistoryTableView();
    return;
  }
  const int rows = static_cast<int>(numberOfRowsInTableView(table));
  // Rows past the new count go; the others keep their cells (reused).
  while (table->count() > rows) delete table->takeItem(table->count() - 1);
  while (table->count() < rows) table->addItem(new QListWidgetItem());
  for (int row = 0; row < rows; ++row) {
    QListWidgetItem* item = table->item(row);
    // viewDidLoad fills the scale list with plain text items; the text is cleared so that it does
    // not show behind the cell.
    item->setText(QString());
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(table->viewport()->width(), static_cast<int>(tableViewHeightOfRow(table, row))));
    QWidget* cell = tableViewViewForRow(table, row);
    // setItemWidget deletes the widget it replaces, so a cell already in place must not be set
    // again.
    if (cell != nullptr && table->itemWidget(item) != cell) table->setItemWidget(item, cell);
  }
}

void MeetingViewController::closeMeetingHistoryViewButtonClicked() { meetingHistoryView->hide(); }

// ---------------------------------------------------------------- the short-message tone

void MeetingViewController::plyaSmsAudioTone() {
  OrbViewController::shareInstance<NDAudioUtil>()->playSound(QStringLiteral("Sms"), QStringLiteral("wav"), false);
}

}  // namespace orbui
