#pragma once
// One row of a short choice list under a toolbar button (the devices of the
// device menu, the zoom steps of the shared screen): the row's name and the
// mark of the chosen row, on the menus' dark grey.

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace orbui {

class DeviceNameCell : public QWidget {
  Q_OBJECT
 public:
  // The identifier the tables register the cell under.
  static constexpr const char* kIdentifier = "DeviceNameCell";

  explicit DeviceNameCell(QWidget* parent = nullptr);
  ~DeviceNameCell() override;

  // Fills the row: its name (plain text) and whether it is the chosen one.
  void setDevice(const QString& name, bool selected);
  // The name's colour (white, or the hover colour under the pointer).
  void setNameColor(const QColor& color);
  QColor nameColor() const { return nameColor_; }

  // ---- outlets
  QLabel* deviceNameLabel = nullptr;
  QLabel* selectedImageView = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor nameColor_{255, 255, 255};
};

}  // namespace orbui
