#pragma once
// The room list's row ("ChatroomCell"): the room icon and the name label
// (editable in place while a rename runs). ChatroomsTableModel is the list's
// model over the controller's snapshot: row 0 the create row, row r the
// room r - 1; each row gives its text as the accessible text.

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>

class QLabel;

namespace orbui {

class ChatroomsViewController;
class NDCustomTextField;

class ChatroomsTableCellView : public QWidget {
  Q_OBJECT

 public:
  explicit ChatroomsTableCellView(QWidget* parent = nullptr);
  ~ChatroomsTableCellView() override;

  QLabel* chatroomImageView = nullptr;
  NDCustomTextField* chatroomNameLabel = nullptr;

  // The row's background (the selection marks).
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor background_;
};

class ChatroomsTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit ChatroomsTableModel(ChatroomsViewController* owner);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The whole list changed (a new snapshot).
  void reload();

 private:
  ChatroomsViewController* owner_;
};

}  // namespace orbui
