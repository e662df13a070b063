#include "meetingpanels/devicenamecell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "chat/chatimages.h"
#include "base/textlabel.h"

namespace orbui {

namespace devicenamecell_local {

// The background of every row.
const QColor kCellGrey(46, 46, 46);

QString nameStyle(const QColor& color) {
  return QStringLiteral("color: rgb(%1,%2,%3);")
      .arg(QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()));
}

}  // namespace devicenamecell_local

DeviceNameCell::DeviceNameCell(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromLatin1(kIdentifier));
  // The row takes no pointer input of its own: the moves and clicks over it
  // go to the table beneath (which finds the row and tracks the pointer).
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 8, 0);
  deviceNameLabel = makeTextLabel(this);
  deviceNameLabel->setObjectName(QStringLiteral("deviceNameLabel"));
  deviceNameLabel->setStyleSheet(devicenamecell_local::nameStyle(nameColor_));
  selectedImageView = makeTextLabel(this);
  selectedImageView->setObjectName(QStringLiteral("selectedImageView"));
  selectedImageView->setFixedSize(12, 12);
  setNamedImage(selectedImageView, QStringLiteral("选中"));
  selectedImageView->setAccessibleName(QStringLiteral("选中"));
  layout->addWidget(deviceNameLabel, 1);
  layout->addWidget(selectedImageView);
}

DeviceNameCell::~DeviceNameCell() = default;

void DeviceNameCell::setDevice(const QString& name, bool selected) {
  deviceNameLabel->setText(name);
  selectedImageView->setVisible(selected);
}

void DeviceNameCell::setNameColor(const QColor& color) {
  if (color == nameColor_) return;
  nameColor_ = color;
  deviceNameLabel->setStyleSheet(devicenamecell_local::nameStyle(color));
}

void DeviceNameCell::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), devicenamecell_local::kCellGrey);
}

}  // namespace orbui
