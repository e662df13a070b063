#pragma once
// The three request-approval panels of the chair: requests to speak, for the
// chair and for the data conference's operating right (cooperation).

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "meetingpanels/approvespeakercell.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/panelclosebutton.h"

class QEvent;
class QLabel;
class QPushButton;
class QResizeEvent;
class QScrollArea;

namespace orbui {

class MeetingViewController;

// The three approval panels, one family: each lists the pending requests of
// its kind (rows of 52, ApproveSpeakerCell: the requester's name with an
// agree and a reject button), with a reject-all and a close button. The rows
// come from the meeting window (read again at every reload: it hands over
// the model's own list), so a row the window removed is gone at the next
// reload. A row's button reports the answer and its row to the delegate,
// then reloads; reject-all reports; the close button closes the panel (the
// requests stay with the model).
class ApprovalPanelViewController : public MeetingPanel, public ApproveSpeakerCellDelegate {
  Q_OBJECT

 public:
  // The rows' names, read at every reload.
  using RowSource = std::function<QStringList()>;
  static constexpr int kRowHeight = ApproveSpeakerCell::kRowHeight;

  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const;
  // The rows shown at the last reload.
  QStringList rowNames() const { return rows_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  bool hasRowSource() const { return static_cast<bool>(source_); }
  // Reads the rows again and rebuilds the table.
  void reloadTable();

  // ---- the table
  int numberOfRowsInTableView() const { return rowCount(); }
  int tableViewHeightOfRow(int row) const;
  // The cell of a row (none outside the list).
  ApproveSpeakerCell* cellAtRow(int row) const;
  // The row of a cell of the table (-1: none).
  int rowForView(const ApproveSpeakerCell* cell) const;

  // ---- the panel's buttons (the user's clicks, or a test's)
  void agreeButtonClickedAtRow(int row);
  void rejectButtonClickedAtRow(int row);
  void rejectAllButtonClicked();
  void closeButtonClicked();
  // The pointer at a point of the title bar (its coordinates): the close
  // button's hover image inside it.
  void mouseMoved(const QPoint& titleViewPoint);
  QString closeButtonImageName() const;

  // ---- ApproveSpeakerCellDelegate
  void approveSpeakerCellAgreeButtonClick(ApproveSpeakerCell* cell) override;
  void approveSpeakerCellRejectButtonClick(ApproveSpeakerCell* cell) override;

  // ---- outlets
  QWidget* titleView = nullptr;
  QLabel* titleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QPushButton* rejectAllButton = nullptr;
  QScrollArea* tableView = nullptr;

 protected:
  ApprovalPanelViewController(const QString& title, const char* tableName);
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Styles the hosting window, keeps the source, reloads (the open or
  // refresh of each kind).
  void fill(const char* method, RowSource source);
  // Drops the source and closes the hosting window (the close of each kind).
  void close(const char* method);
  // The close operation of the kind (the close button's).
  virtual void closeKind() = 0;
  // The delegate's answer and reject-all of the kind.
  virtual void answer(int row, bool agree) = 0;
  virtual void rejectAll() = 0;
  // The hosting window: movable by its background, at the top level, no
  // frame or title, not resizable.
  void setApproveViewWindow();

 private:
  void layoutRows();
  void setCloseImage(const QString& name);
  void answerCell(ApproveSpeakerCell* cell, bool agree);

  QPointer<MeetingViewController> delegate_;
  RowSource source_;
  QStringList rows_;
  QString title_;
  const char* tableName_;
  QWidget* tableContent_ = nullptr;
  QList<QPointer<ApproveSpeakerCell>> cells_;
};

class ApproveSpeakerViewController : public ApprovalPanelViewController {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(ApproveSpeakerViewController)

 public:
  ApproveSpeakerViewController();
  void initViewWithApplySpeakerArray(RowSource rows);
  void closeApproveSpeakerView();
  void setApproveSpeakerViewWindow() { setApproveViewWindow(); }
  QScrollArea* applySpeakerTableView() const { return tableView; }

 protected:
  void closeKind() override { closeApproveSpeakerView(); }
  void answer(int row, bool agree) override;
  void rejectAll() override;
};

class ApproveManagerViewController : public ApprovalPanelViewController {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(ApproveManagerViewController)

 public:
  ApproveManagerViewController();
  void initViewWithApplyManagerArray(RowSource rows);
  void closeApproveManagerView();
  void setApproveManagerViewWindow() { setApproveViewWindow(); }
  QScrollArea* applyManagerTableview() const { return tableView; }

 protected:
  void closeKind() override { closeApproveManagerView(); }
  void answer(int row, bool agree) override;
  void rejectAll() override;
};

class ApproveOperaterViewController : public ApprovalPanelViewController {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(ApproveOperaterViewController)

 public:
  ApproveOperaterViewController();
  void initViewWithApplyOperaterArray(RowSource rows);
  void closeApproveOperaterView();
  void setApproveOperaterViewWindow() { setApproveViewWindow(); }
  QScrollArea* applyOperaterTableView() const { return tableView; }

 protected:
  void closeKind() override { closeApproveOperaterView(); }
  void answer(int row, bool agree) override;
  void rejectAll() override;
};

}  // namespace orbui
