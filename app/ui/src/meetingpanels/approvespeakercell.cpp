/*
 * Builds one approval row and places its parts from the right edge inwards as the width changes.
 * The row knows neither its index nor its request: a click passes the cell itself to the delegate,
 * which works out the row from it. The panel that makes the cell fills in the name.
 */
#include "meetingpanels/approvespeakercell.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "base/textlabel.h"

namespace orbui {

namespace approvespeakercell_local {

// The portrait of the row: a grey head drawn once (the image the rows share).
QPixmap approveCellPortrait() {
  // Made on the first call, when the application object a QPixmap needs already exists. Returned
  // copies share the same pixel data.
  static const QPixmap portrait = [] {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 204, 208));
    painter.drawEllipse(QRectF(0, 0, 32, 32));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(11, 6, 10, 10));
    // The shoulders reach down to y 34 and are cut off by the 32 pixel image, which leaves a
    // rounded bust.
    painter.drawEllipse(QRectF(6, 18, 20, 16));
    return p;
  }();
  return portrait;
}

}  // namespace approvespeakercell_local

ApproveSpeakerCell::ApproveSpeakerCell(QWidget* parent) : QWidget(parent) {
  setObjectName(QLatin1String(kIdentifier));
  // The widget is still hidden, so Qt holds the resize event back until it is shown, when the
  // children that resizeEvent places exist.
  resize(462, kRowHeight);
  portraitImageView = makeTextLabel(this);
  portraitImageView->setObjectName(QStringLiteral("portraitImageView"));
  portraitImageView->setPixmap(approvespeakercell_local::approveCellPortrait());
  meetingMemberNameLabel = makeTextLabel(this);
  meetingMemberNameLabel->setObjectName(QStringLiteral("meetingMemberNameLabel"));
  meetingMemberNameLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
  agreeButton = new QPushButton(QStringLiteral("同意"), this);
  agreeButton->setObjectName(QStringLiteral("agreeButton"));
  agreeButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: rgb(30, 148, 218); border: none; border-radius: 1px; }"));
  rejectButton = new QPushButton(QStringLiteral("拒绝"), this);
  rejectButton->setObjectName(QStringLiteral("rejectButton"));
  // Border 1, corner 1, grey 0.75.
  rejectButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(51, 51, 51); background-color: white; border: 1px solid rgb(191, 191, 191); "
      "border-radius: 1px; }"));
  connect(agreeButton, &QPushButton::clicked, this, [this] { applySpeakerAgreeButtonClick(); });
  connect(rejectButton, &QPushButton::clicked, this, [this] { applySpeakerRejectButtonClick(); });
}

void ApproveSpeakerCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  portraitImageView->setGeometry(16, 10, 32, 32);
  // At width 462 the name runs from 58 to 286, agree from 296 to 364 and reject from 374 to 442.
  // In a very narrow row qMax keeps sizes and positions from going negative.
  meetingMemberNameLabel->setGeometry(58, 16, qMax(0, w - 58 - 176), 20);
  agreeButton->setGeometry(qMax(0, w - 166), 11, 68, 30);
  rejectButton->setGeometry(qMax(0, w - 88), 11, 68, 30);
}

void ApproveSpeakerCell::applySpeakerAgreeButtonClick() {
  // The panel clears the delegate of a cell it discards, so a late click ends here. The call can
  // lead to the table being rebuilt and this cell dropped, so nothing may follow it.
  if (delegate_ != nullptr) delegate_->approveSpeakerCellAgreeButtonClick(this);
}

void ApproveSpeakerCell::applySpeakerRejectButtonClick() {
  if (delegate_ != nullptr) delegate_->approveSpeakerCellRejectButtonClick(this);
}

}  // namespace orbui
