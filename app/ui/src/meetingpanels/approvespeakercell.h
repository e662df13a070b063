#pragma once
// One row of the approval panels (52 high): the requester's portrait, name,
// and an agree and a reject button, which report to the cell's delegate.

#include <QWidget>

class QLabel;
class QPushButton;

namespace orbui {

class ApproveSpeakerCell;

class ApproveSpeakerCellDelegate {
 public:
  virtual ~ApproveSpeakerCellDelegate() = default;
  virtual void approveSpeakerCellAgreeButtonClick(ApproveSpeakerCell* cell) = 0;
  virtual void approveSpeakerCellRejectButtonClick(ApproveSpeakerCell* cell) = 0;
};

class ApproveSpeakerCell : public QWidget {
  Q_OBJECT

 public:
  // The identifier the panels' tables take the cell under.
  static constexpr const char* kIdentifier = "ApproveSpeakerCell";
  static constexpr int kRowHeight = 52;

  explicit ApproveSpeakerCell(QWidget* parent = nullptr);
  void setDelegate(ApproveSpeakerCellDelegate* delegate) { delegate_ = delegate; }
  ApproveSpeakerCellDelegate* delegate() const { return delegate_; }

  // The buttons' actions: forwarded to the delegate with the cell.
  void applySpeakerAgreeButtonClick();
  void applySpeakerRejectButtonClick();

  QLabel* portraitImageView = nullptr;
  QLabel* meetingMemberNameLabel = nullptr;
  QPushButton* agreeButton = nullptr;
  QPushButton* rejectButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ApproveSpeakerCellDelegate* delegate_ = nullptr;
};

}  // namespace orbui
