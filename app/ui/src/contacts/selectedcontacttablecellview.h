#pragma once
// One row of the picker's selected list ("SelectedCell", 32 high): a round
// portrait, the name and the delete button, shown only on the row under the
// pointer (never on the user's own row). SelectedContactTableModel is the
// list's model over the picker's last snapshot; each row gives its name as
// the accessible text.

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orbui {

class SelectContactViewController;

class SelectContactTableCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPortraitSize = 20;

  explicit SelectContactTableCellView(QWidget* parent = nullptr);
  ~SelectContactTableCellView() override;

  QLabel* portraitImageView = nullptr;
  QLabel* nameLabel = nullptr;
  QPushButton* deleteButton = nullptr;

  // The delete button's action: action(tag) on a click.
  void setDeleteSelectedButtonAction(std::function<void(int64_t)> action);
  int64_t deleteButtonTag() const { return tag_; }
  void setDeleteButtonTag(int64_t tag) { tag_ = tag; }

  Q_INVOKABLE void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();
  QColor background_;
  int64_t tag_ = 0;
  std::function<void(int64_t)> action_;
};

class SelectedContactTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit SelectedContactTableModel(SelectContactViewController* owner);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  SelectContactViewController* owner_;
};

}  // namespace orbui
