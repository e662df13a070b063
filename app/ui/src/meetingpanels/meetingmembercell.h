#pragma once
// The participant panel's row (MeetingMemberCell) and the list that shows
// the rows (MeetingMemberTableView).
//
// A row shows one participant's name, an optional status line and the
// microphone mark; it holds the chair's microphone and more buttons, the
// call button and calling status of a not-joined invitee, and the header of
// the interactive participants of an audience meeting. The panel decides
// what a row shows; the row reports its two buttons to its delegate.
//
// The list is a table of fixed-height rows that makes cells only for the
// rows in sight and hands them to the panel to fill (the way a table view
// asks its data source), so a long list costs what its visible rows cost.
// Image-bearing controls keep the name of the picture they show in the
// dynamic property "imageName".

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace orbui {

class MeetingMemberCellDelegate {
 public:
  virtual ~MeetingMemberCellDelegate() = default;
  // Both optional: the defaults do nothing.
  virtual void tableViewMicrophoneButtonClick(int64_t /*row*/, bool /*isMute*/) {}
  virtual void tableViewMoreButtonClicked() {}
};

class MeetingMemberCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 45;
  static constexpr int kNameTopWithStatus = 5;
  static constexpr int kNameTopWithoutStatus = 13;

  explicit MeetingMemberCell(QWidget* parent = nullptr);

  // Name (none: empty) and status line (none: hidden, the name moves down).
  void setMembersName(const std::optional<QString>& name, const std::optional<QString>& status);
  // The microphone button's images and state and the microphone mark.
  void showMemberStateIsMute(bool muted);
  // The buttons' actions (the microphone button has switched its state
  // already when its action runs).
  void microphoneButtonClicked();
  void moreButtonClicked();
  // The picture of that name (drawn; an unknown name gives an empty one).
  static QPixmap getImageByName(const QString& name);
  // Every name of the panel's drawn set. Its close button reads the table's
  // "弹框面板-关闭" and "-hover" through getImageByName, drawn light for the
  // panel's dark grey.
  static QStringList drawnImageNames();
  // Sets a control's picture and remembers its name.
  static void setImageOf(QWidget* control, const QString& name);

  void setDelegate(MeetingMemberCellDelegate* delegate) { delegate_ = delegate; }
  MeetingMemberCellDelegate* delegate() const { return delegate_; }
  // The row background (the row view's colour).
  void setBackgroundColor(const QColor& colour);
  QColor backgroundColor() const { return background_; }
  int nameLabelTopConstraint() const { return nameLabelTopConstraint_; }
  // The cell as newly made (a reused cell starts from this).
  void resetForReuse();

  QLabel* meetingMemberNameLabel = nullptr;
  QLabel* meetingMemberStatusLabel = nullptr;
  QLabel* microphoneImageView = nullptr;
  QPushButton* microphoneButton = nullptr;
  QPushButton* moreButton = nullptr;
  QPushButton* callMemberButton = nullptr;
  QLabel* callMemberStatusLabel = nullptr;
  QWidget* interactBackgroundView = nullptr;
  QLabel* interactLabel = nullptr;
  bool isMicrophoneButtonHover = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();

  MeetingMemberCellDelegate* delegate_ = nullptr;
  QColor background_{46, 46, 46};
  int nameLabelTopConstraint_ = kNameTopWithoutStatus;
};

// The list: rows of the heights the data source gives (a height below one
// point collapses the row), cells made for the rows in sight only.
class MeetingMemberTableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  struct DataSource {
    std::function<int()> numberOfRows;
    std::function<double(int)> heightOfRow;
    // Fills the cell for the row (the cell comes reset).
    std::function<void(MeetingMemberCell*, int)> viewForRow;
  };

  explicit MeetingMemberTableView(QWidget* parent = nullptr);
  void setDataSource(DataSource source) { source_ = std::move(source); }

  // Asks the data source again for the rows and the cells in sight.
  void reloadData();
  int numberOfRows() const { return static_cast<int>(rowTops_.size()); }
  // The row at a point of the viewport, -1 when none.
  int rowAtPoint(const QPoint& viewportPoint) const;
  // The row's rectangle in the viewport (empty for a row out of range).
  QRect rectOfRow(int row) const;
  // The cell shown for the row (null when it is out of sight or range).
  MeetingMemberCell* cellAtRow(int row) const;
  // How often the rows were asked for (reloads).
  int reloadCount() const { return reloadCount_; }
  // Scrolls so that the row's top is at the viewport's top.
  void scrollToRow(int row);

 Q_SIGNALS:
  // A click on a row (the table's select-to-view).
  void rowClicked(int row);
  // The visible part moved (scrolling).
  void boundsDidChange();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void layoutCells(bool refill);
  void updateScrollRange();

  DataSource source_;
  std::vector<int> rowTops_;
  std::vector<int> rowHeights_;
  int contentHeight_ = 0;
  std::map<int, QPointer<MeetingMemberCell>> visible_;
  std::vector<QPointer<MeetingMemberCell>> pool_;
  int reloadCount_ = 0;
};

}  // namespace orbui
