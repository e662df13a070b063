// One row of the meeting history.
#include "meeting/meetinghistorytablecellview.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "base/textlabel.h"

namespace orbui {

namespace meetinghistorycell_local {

constexpr int kHistoryCellMargin = 12;
constexpr int kHistoryCellMinimumText = 18;
constexpr int kHistoryCellWidth = 280;

// Works on copies of the label's font and palette, so only the size and the text colour change.
void styleHistoryLabel(QLabel* label, int pixels, const QColor& colour) {
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace meetinghistorycell_local

MeetingHistoryTableCellView::MeetingHistoryTableCellView(QWidget* parent) : QWidget(parent) {
  using namespace meetinghistorycell_local;
  setObjectName(QStringLiteral("MeetingHistoryTableCellView"));
  historyTimeLabel = makeTextLabel(this);
  historyTimeLabel->setObjectName(QStringLiteral("historyTimeLabel"));
  styleHistoryLabel(historyTimeLabel, 12, QColor(153, 153, 153));
  historyMessageLabel = makeTextLabel(this);
  historyMessageLabel->setObjectName(QStringLiteral("historyMessageLabel"));
  styleHistoryLabel(historyMessageLabel, 13, QColor(220, 220, 220));
  historyMessageLabel->setWordWrap(true);
  historyMessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A cell that is not filled yet has the minimum height, 18 + 18 = 36 pixels.
  rowHeight_ = kTimeHeight + kHistoryCellMinimumText;
  layoutViews();
}

MeetingHistoryTableCellView::~MeetingHistoryTableCellView() = default;

void MeetingHistoryTableCellView::setHistory(const QString& historyTime, const QString& historyMessage,
                                             double messageHeight) {
  using namespace meetinghistorycell_local;
  historyTimeLabel->setText(historyTime);
  historyMessageLabel->setText(historyMessage);
  // Rounded up so that a fraction of a pixel is not cut off: 40.2 gives 41. NaN or infinity counts
  // as 0, and the next line then raises it to the minimum of 36, as it does a smaller or negative
  // height.
  const int wanted = std::isfinite(messageHeight) ? static_cast<int>(std::ceil(messageHeight)) : 0;
  rowHeight_ = std::max(wanted, kTimeHeight + kHistoryCellMinimumText);
  // sizeHint may now return another height, and a parent layout learns of that through
  // updateGeometry.
  updateGeometry();
  layoutViews();
}

QSize MeetingHistoryTableCellView::sizeHint() const {
  return QSize(meetinghistorycell_local::kHistoryCellWidth, rowHeight_);
}

void MeetingHistoryTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
}

// The time takes the top 18 pixels and the message the rest. In a cell 280 wide both labels are
// 280 - 2 * 12 = 256 wide. The max calls keep a very small cell from producing negative sizes.
void MeetingHistoryTableCellView::layoutViews() {
  using namespace meetinghistorycell_local;
  const int w = std::max(0, width() - 2 * kHistoryCellMargin);
  historyTimeLabel->setGeometry(kHistoryCellMargin, 0, w, kTimeHeight);
  historyMessageLabel->setGeometry(kHistoryCellMargin, kTimeHeight, w, std::max(0, height() - kTimeHeight));
}

}  // namespace orbui
