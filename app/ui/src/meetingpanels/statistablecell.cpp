/*
 * Builds one table row that can serve as a sent or a received line, as header or as data. All
 * widgets are created once in the constructor; setRow then switches visibility and writes nine
 * texts, and a resize places everything again. The label arrays tie the two together, since text
 * index and column position both come from them.
 */
#include "meetingpanels/statistablecell.h"

#include <QLabel>

#include "base/orbviewcontroller.h"
#include "base/textlabel.h"

namespace orbui {

namespace statistablecell_local {

QLabel* cellLabel(QWidget* parent, const char* name) {
  auto* label = OrbViewController::named(makeTextLabel(parent), name);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: rgb(51,51,51); font-size: 12px; background: transparent;"));
  return label;
}

// Computes each edge from the full width instead of adding up a rounded column width, so
// neighbours share an edge and no pixels are left over. With a width of 100 the edges are 0, 11,
// 22 and so on to 88 and 100: eight columns of 11 and a last one of 12.
void layoutRow(QWidget* row, const std::array<QLabel*, StatisTableCell::kColumns>& labels) {
  const int w = row->width();
  for (int i = 0; i < StatisTableCell::kColumns; ++i) {
    const int x0 = w * i / StatisTableCell::kColumns;
    const int x1 = w * (i + 1) / StatisTableCell::kColumns;
    labels[static_cast<size_t>(i)]->setGeometry(x0, 0, x1 - x0, row->height());
  }
}

}  // namespace statistablecell_local

StatisTableCell::StatisTableCell(QWidget* parent) : QWidget(parent) {
  using statistablecell_local::cellLabel;
  setObjectName(QString::fromLatin1(kIdentifier));
  // The backgrounds are made before the two layouts because later siblings stack on top; in the
  // other order they would cover the labels.
  titleBackground = OrbViewController::named(new QWidget(this), "titleBackground");
  titleBackground->setAttribute(Qt::WA_StyledBackground, true);
  titleBackground->setStyleSheet(QStringLiteral("background-color: rgb(242,244,245);"));
  dataBackground = OrbViewController::named(new QWidget(this), "dataBackground");
  dataBackground->setAttribute(Qt::WA_StyledBackground, true);
  // The rule selects by object name, so the white fill and the bottom line apply only while this
  // widget is called dataBackground.
  dataBackground->setStyleSheet(
      QStringLiteral("#dataBackground { background-color: white; border-bottom: 1px solid rgb(230,230,230); }"));

  sendTableCellView = OrbViewController::named(new QWidget(this), "sendTableCellView");
  channelNumLabel = cellLabel(sendTableCellView, "channelNumLabel");
  audioProcotolLabel = cellLabel(sendTableCellView, "audioProcotolLabel");
  videoProcotolLabel = cellLabel(sendTableCellView, "videoProcotolLabel");
  sendDpiLabel = cellLabel(sendTableCellView, "sendDpiLabel");
  sendFramerateLabel = cellLabel(sendTableCellView, "sendFramerateLabel");
  sendBitrateLabel = cellLabel(sendTableCellView, "sendBitrateLabel");
  sendPackageLostPercentLabel = cellLabel(sendTableCellView, "sendPackageLostPercentLabel");
  sendDelayTimeLabel = cellLabel(sendTableCellView, "sendDelayTimeLabel");
  sendNetworkShakeLabel = cellLabel(sendTableCellView, "sendNetworkShakeLabel");

  recvTableCellView = OrbViewController::named(new QWidget(this), "recvTableCellView");
  meetingMemberLabel = cellLabel(recvTableCellView, "meetingMemberLabel");
  mediaTypeLabel = cellLabel(recvTableCellView, "mediaTypeLabel");
  procotolLabel = cellLabel(recvTableCellView, "procotolLabel");
  recvDpiLabel = cellLabel(recvTableCellView, "recvDpiLabel");
  recvFramerateLabel = cellLabel(recvTableCellView, "recvFramerateLabel");
  recvBitrateLabel = cellLabel(recvTableCellView, "recvBitrateLabel");
  recvFrameCountLabel = cellLabel(recvTableCellView, "recvFrameCountLabel");
  paketLostPercentLabel = cellLabel(recvTableCellView, "paketLostPercentLabel");
  packageLostLabel = cellLabel(recvTableCellView, "packageLostLabel");
  // Until the first setRow the cell stands as a send row over the header background.
  recvTableCellView->hide();
  dataBackground->hide();
}

StatisTableCell::~StatisTableCell() = default;

std::array<QLabel*, StatisTableCell::kColumns> StatisTableCell::sendLabels() const {
  // The order here is the column order: entry i receives texts[i] in setRow and the i-th slot in
  // layoutRow. A label moved in this list changes both its place and its text.
  return {channelNumLabel,  audioProcotolLabel,          videoProcotolLabel, sendDpiLabel,         sendFramerateLabel,
          sendBitrateLabel, sendPackageLostPercentLabel, sendDelayTimeLabel, sendNetworkShakeLabel};
}

std::array<QLabel*, StatisTableCell::kColumns> StatisTableCell::recvLabels() const {
  return {meetingMemberLabel, mediaTypeLabel,      procotolLabel,         recvDpiLabel,    recvFramerateLabel,
          recvBitrateLabel,   recvFrameCountLabel, paketLostPercentLabel, packageLostLabel};
}

// Sets all four visibilities on every call, so a cell can change from any kind of row to any
// other. Only the chosen layout's labels are written; the hidden one keeps its earlier texts until
// it is chosen again.
void StatisTableCell::setRow(bool send, bool header, const std::array<std::string, kColumns>& texts) {
  sendTableCellView->setVisible(send);
  recvTableCellView->setVisible(!send);
  titleBackground->setVisible(header);
  dataBackground->setVisible(!header);
  const std::array<QLabel*, kColumns> labels = send ? sendLabels() : recvLabels();
  for (size_t i = 0; i < labels.size(); ++i) labels[i]->setText(QString::fromStdString(texts[i]));
}

void StatisTableCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

// Hidden parts are placed too, so setRow can switch layouts without a new layout pass.
void StatisTableCell::layoutCell() {
  for (QWidget* part : {titleBackground, dataBackground, sendTableCellView, recvTableCellView}) {
    part->setGeometry(rect());
  }
  // Comes after the loop because layoutRow reads the width and height the views have just been
  // given.
  statistablecell_local::layoutRow(sendTableCellView, sendLabels());
  statistablecell_local::layoutRow(recvTableCellView, recvLabels());
}

}  // namespace orbui
