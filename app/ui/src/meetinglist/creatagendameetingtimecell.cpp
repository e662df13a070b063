/*
 * Draws one row of a time list as a single centred label that fills the row and shows the
 * selection through that label's palette; the list that owns the cell decides which row is
 * selected and tells the cell.
 */
#include "meetinglist/creatagendameetingtimecell.h"

#include <QHBoxLayout>
#include <QLabel>

#include "base/textlabel.h"

namespace orbui {

CreatAgendaMeetingTimeTableCellView::CreatAgendaMeetingTimeTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CreatAgendaMeetingTimeTableCellView"));
  setFixedHeight(kRowHeight);
  // A click goes to the list the cell sits in (it selects the row).
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  timeLabel = makeTextLabel(this);
  timeLabel->setObjectName(QStringLiteral("timeLabel"));
  timeLabel->setAlignment(Qt::AlignCenter);
  // The label paints its Window colour only with auto fill on; without it the blue of a selected
  // row would not show.
  timeLabel->setAutoFillBackground(true);
  layout->addWidget(timeLabel);
  // Sets the unselected colours at once, so a new row has its look before the list first tells it
  // its state.
  setSelectedColors(false);
}

void CreatAgendaMeetingTimeTableCellView::setTimeText(const QString& text) {
  timeLabel->setText(text);
  timeLabel->setAccessibleName(text);
}

QString CreatAgendaMeetingTimeTableCellView::timeText() const { return timeLabel->text(); }

void CreatAgendaMeetingTimeTableCellView::setSelectedColors(bool selected) {
  selected_ = selected;
  QPalette palette = timeLabel->palette();
  const QColor background = selected ? QColor(30, 148, 218) : QColor(Qt::white);
  const QColor text = selected ? QColor(Qt::white) : QColor(26, 26, 26);
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, text);
  timeLabel->setPalette(palette);
}

}  // namespace orbui
