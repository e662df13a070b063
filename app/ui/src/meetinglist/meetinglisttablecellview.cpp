/*
 * Draws the list's rows and keeps a pool of row views that grows but does not shrink. A reload
 * takes the row count from the data source, adds the missing views, resets the whole pool and then
 * has the counted rows filled. Mouse presses climb from a row to its table, which passes the row
 * number on to the data source. The data source is a plain pointer that the table does not delete.
 */
#include "meetinglist/meetinglisttablecellview.h"

#include <QEvent>

#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/textlabel.h"
#include "meetinglist/meetingpalette.h"

namespace orbui {

namespace meetinglistcell_local {

constexpr int kPortraitSize = 36;
const QColor kListBackground(242, 244, 245);

// The row picture of a named image: a disc in the list type's colour.
// The meeting information's ("...-详情") is the same at twice the size.
QPixmap meetingListCellPicture(const QString& name) {
  if (!MeetingListTableCellView::drawnImageNames().contains(name)) return QPixmap();
  const QString detail = QStringLiteral("-详情");
  // For "预约会议-详情" the last three characters go: kind becomes "预约会议", the scale 2.0 and the side 72
  // pixels.
  const QString kind = name.endsWith(detail) ? name.chopped(detail.size()) : name;
  const qreal scale = name.endsWith(detail) ? 2.0 : 1.0;
  QColor colour(30, 148, 218);  // "正在召开会议"
  if (kind == QStringLiteral("预约会议")) colour = QColor(255, 160, 40);
  if (kind == QStringLiteral("空闲会议")) colour = QColor(60, 190, 120);
  const int side = static_cast<int>(kPortraitSize * scale);
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // With the painter scaled, the shapes below keep the coordinates of a 36 by 36 picture: at 2.0
  // the box at (10, 12) lands at (20, 24).
  painter.scale(scale, scale);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(0, 0, kPortraitSize, kPortraitSize));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(10, 12, 16, 12), 2, 2);
  return pixmap;
}

}  // namespace meetinglistcell_local

MeetingListTableCellView::MeetingListTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MeetingListCell"));
  setFixedHeight(kRowHeight);
  setRowBackgroundColor(meetinglistcell_local::kListBackground);
  portraitImageView = makeTextLabel(this);
  portraitImageView->setObjectName(QStringLiteral("portraitImageView"));
  nameLabel = makeTextLabel(this);
  nameLabel->setObjectName(QStringLiteral("nameLabel"));
  nameLabel->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:14px;"));
  detailLabel = makeTextLabel(this);
  detailLabel->setObjectName(QStringLiteral("detailLabel"));
  detailLabel->setStyleSheet(QStringLiteral("color:rgb(153,153,153);font-size:12px;"));
}

void MeetingListTableCellView::setPortraitImageName(const QString& name) {
  portraitImageView->setProperty("imageName", name);
  portraitImageView->setAccessibleName(name);  // the row's kind ("正在召开会议", ...)
  portraitImageView->setPixmap(name.isEmpty() ? QPixmap() : meetinglistcell_local::meetingListCellPicture(name));
}

QStringList MeetingListTableCellView::drawnImageNames() {
  return {QStringLiteral("正在召开会议"),      QStringLiteral("预约会议"),      QStringLiteral("空闲会议"),
          QStringLiteral("正在召开会议-详情"), QStringLiteral("预约会议-详情"), QStringLiteral("空闲会议-详情")};
}

QPixmap MeetingListTableCellView::drawnImage(const QString& name) {
  return meetinglistcell_local::meetingListCellPicture(name);
}

void MeetingListTableCellView::setRowBackgroundColor(const QColor& color) {
  background_ = color;
  fillMeetingBackground(this, color);
}

void MeetingListTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int size = meetinglistcell_local::kPortraitSize;
  // Row height 56 and picture size 36 leave 10 above and below. The texts start at 16 + 36 + 12 =
  // 64, and a row of 76 or narrower gives them width 0.
  portraitImageView->setGeometry(16, (kRowHeight - size) / 2, size, size);
  const int textX = 16 + size + 12;
  nameLabel->setGeometry(textX, 9, std::max(0, w - textX - 12), 20);
  detailLabel->setGeometry(textX, 30, std::max(0, w - textX - 12), 18);
}

MeetingListTableView* MeetingListTableCellView::table() const {
  // A row's direct parent is the document widget, which the scroll area holds in its viewport, so
  // the search climbs until it meets the table. Outside a table it ends with nullptr and clicks
  // have no effect.
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* t = qobject_cast<MeetingListTableView*>(w)) return t;
  }
  return nullptr;
}

void MeetingListTableCellView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (MeetingListTableView* t = table()) t->rowPressed(row_);
  }
  event->accept();
}

void MeetingListTableCellView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (MeetingListTableView* t = table()) t->rowDoubleClicked(row_);
  }
  // An event left unaccepted would travel on to the document widget, whose filter would then
  // report row -1 after the real row.
  event->accept();
}

// ---------------------------------------------------------------- the table

MeetingListTableView::MeetingListTableView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  document_ = new QWidget;
  document_->setObjectName(QStringLiteral("meetingListTableDocument"));
  fillMeetingBackground(document_, meetinglistcell_local::kListBackground);
  layout_ = new QVBoxLayout(document_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // The stretch stays last in the layout and takes the spare height, so rows inserted before it
  // sit at the top.
  layout_->addStretch(1);
  document_->installEventFilter(this);
  setWidget(document_);
}

void MeetingListTableView::reloadData() {
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(this)) : 0;
  while (int(cells_.size()) < count) {
    auto* cell = new MeetingListTableCellView(document_);
    layout_->insertWidget(int(cells_.size()), cell);
    cells_.push_back(cell);
  }
  // Set before the fill, because the data source may call rowView while filling, and that refuses
  // rows from rows_ upward. With five views and a count of 3, views 3 and 4 stay in the pool,
  // hidden.
  rows_ = count;
  for (int i = 0; i < int(cells_.size()); ++i) {
    MeetingListTableCellView* cell = cells_[size_t(i)];
    cell->setRow(i);
    cell->setVisible(i < count);
    // A reused row view starts plain; the selection colours it.
    cell->setRowBackgroundColor(meetinglistcell_local::kListBackground);
  }
  for (int i = 0; i < count; ++i) dataSource_->tableViewFillCell(this, cells_[size_t(i)], i);
}

MeetingListTableCellView* MeetingListTableView::rowView(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  return cells_[size_t(row)];
}

void MeetingListTableView::scrollRowToVisible(int row) {
  if (row == 0) {
    verticalScrollBar()->setValue(0);
    return;
  }
  if (MeetingListTableCellView* cell = rowView(row)) ensureWidgetVisible(cell, 0, 0);
}

void MeetingListTableView::rowPressed(int row) {
  if (dataSource_ && row >= 0 && row < rows_) dataSource_->tableViewShouldSelectRow(this, row);
}

void MeetingListTableView::rowDoubleClicked(int row) {
  // Stored before the call, since the data source may read clickedRow() while handling it. A row
  // outside the list becomes -1.
  clickedRow_ = row >= 0 && row < rows_ ? row : -1;
  if (dataSource_) dataSource_->tableViewDoubleClicked(this, clickedRow_);
}

bool MeetingListTableView::eventFilter(QObject* watched, QEvent* event) {
  // A double-click below the last row.
  if (watched == document_ && event->type() == QEvent::MouseButtonDblClick) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) rowDoubleClicked(-1);
    return true;
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace orbui
