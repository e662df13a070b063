#pragma once
// AgendaDetailTableCellView: one labelled row of a booked meeting's details
// (number, organizer, participants, place, password, link, summary). The
// page fills it; the cell only lays its parts out by its constraint values
// and draws its base.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbui {

class AgendaDetailTableCellView : public QWidget {
  Q_OBJECT

 public:
  // The identifier the table builds these cells under.
  static constexpr const char* kIdentifier = "AgendaDetailCell";

  explicit AgendaDetailTableCellView(QWidget* parent = nullptr);

  // ---- outlets
  QLabel* titleLabel = nullptr;
  QLabel* detailLabel = nullptr;
  QPushButton* shareLinkButton = nullptr;
  QPushButton* displayStringButton = nullptr;
  QLabel* memberNameLabel = nullptr;
  QLabel* memberCountLabel = nullptr;
  QPushButton* numberCopyButton = nullptr;
  QLabel* passwordLabel = nullptr;
  // Shows dots only: the accessibility tree and the log get no text of it.
  QLineEdit* passwordSecureLabel = nullptr;
  QPushButton* passwordSecureButton = nullptr;

  // ---- constraints (device-independent pixels)
  double detailLabelHeightConstraint = 17;
  double displayStringButtonBottomConstraint = 0;
  double numberCopyButtonLeadingConstraint = 60;
  double passwordLabelWidthConstraint = 0;
  double passwordSecureLabelWidthConstraint = 0;

  // Sets a button's title underlined in the accent colour.
  static void setLinkTitle(QPushButton* button, const QString& title);
  // Lays the parts out again after the constraints changed.
  void layoutCell();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orbui
