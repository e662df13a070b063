#pragma once
// One tab of the board list: the board's number on black, the highlight of
// the selected tab and the tab's close button (its tag is the tab's index).
// The list (whiteBoardCollectionView) is a row of these in the top bar's
// scroll view, W x 32 points each (DataMeetingViewController's
// tabItemSize).
//
// Main thread only.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orbui {

class WhiteBoardCollectionViewItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 32;
  explicit WhiteBoardCollectionViewItem(QWidget* parent = nullptr);
  ~WhiteBoardCollectionViewItem() override;

  // The close button's action (the tab's index is the button's tag).
  void deleteBoardButtonWithTarget(std::function<void(int64_t tag)> action);
  // The highlight shown on the selected tab, the label's grey 230 or 106.
  void setCellStyleBySelected(bool selected);
  bool isSelectedStyle() const { return selected_; }
  // "%d" above 9, "0%d" otherwise.
  static QString boardNameText(uint32_t anonyId);

  QLabel* boardBackgroundImageView = nullptr;
  QLabel* boardNameLabel = nullptr;
  QPushButton* deleteBoardButton = nullptr;
  int64_t tag = 0;

  // A click on the tab (not on its close button).
  std::function<void()> selected;
  // The close button's image now ("删除白板-normal" or "删除白板-down").
  QString deleteButtonImageName() const { return deleteImageName_; }
  // The label's grey (230 selected, 106 otherwise).
  static QColor textColor(bool selected);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The close button's image for the pointer at p (the item's coordinates).
  void updateDeleteButtonImage(const QPoint& p);
  void setDeleteButtonImage(const QString& name);
  std::function<void(int64_t)> deleteAction_;
  QString deleteImageName_;
  bool selected_ = false;
};

}  // namespace orbui
