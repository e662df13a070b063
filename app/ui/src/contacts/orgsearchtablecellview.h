#pragma once
// SearchContactsTableCellView: one row of the contacts tab's search result
// list (identifier "SearchCell"): a user or a chat room (a 20-point round
// portrait and the name) or the thin separator line between the users and
// the rooms.

#include <QString>
#include <QWidget>

class QLabel;
class QPaintEvent;
class QPixmap;

namespace orbui {

class SearchContactsTableCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "SearchCell";
  static constexpr int kPortraitSide = 20;

  explicit SearchContactsTableCellView(QWidget* parent = nullptr);
  ~SearchContactsTableCellView() override;

  // A person or a room row: portrait and name shown, the line hidden. The
  // image name is what the portrait shows when it is a named image ("" for
  // a picture of the user's own).
  void showEntry(const QString& name, const QPixmap& portrait, const QString& imageName);
  // The separator row: only the line.
  void showSeparator();

  QLabel* portraitImageView = nullptr;
  QLabel* nameLabel = nullptr;
  QWidget* searchLine = nullptr;
  QString imageName;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();
};

}  // namespace orbui
