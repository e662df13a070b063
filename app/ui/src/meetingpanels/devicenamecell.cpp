#include "meetingpanels/devicenamecell.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orbui {

DeviceNameCell::DeviceNameCell(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromLatin1(kIdentifier));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 8, 0);
  deviceNameLabel = new QLabel(this);
  deviceNameLabel->setObjectName(QStringLiteral("deviceNameLabel"));
  deviceNameLabel->setTextFormat(Qt::PlainText);
  deviceNameLabel->setStyleSheet(QStringLiteral("color: white;"));
  selectedImageView = new QLabel(this);
  selectedImageView->setObjectName(QStringLiteral("selectedImageView"));
  selectedImageView->setFixedSize(12, 12);
  selectedImageView->setProperty("imageName", QStringLiteral("选中"));
  selectedImageView->setStyleSheet(
      QStringLiteral("#selectedImageView { background-color: rgb(30,148,218); border-radius: 6px; }"));
  layout->addWidget(deviceNameLabel, 1);
  layout->addWidget(selectedImageView);
}

DeviceNameCell::~DeviceNameCell() = default;

void DeviceNameCell::setDevice(const QString& name, bool selected) {
  deviceNameLabel->setText(name);
  selectedImageView->setVisible(selected);
}

}  // namespace orbui
