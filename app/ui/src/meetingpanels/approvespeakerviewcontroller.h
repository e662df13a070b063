#pragma once
// The three request-approval panels: speaking, the chair and collaboration.

#include <QPointer>
#include <QStringList>
#include <functional>

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QPushButton;
class QResizeEvent;

namespace orbui {

class MeetingViewController;

// The three approval panels, one family: each lists the pending requests of
// its kind (row height 52, the requester's name with an agree and a reject
// button), with a reject-all and a close button. The rows come from the
// meeting view (read again at every reload), so a row the view removed is
// gone at the next reload. A row's button reports to the delegate, then
// reloads; reject-all reports; close only closes the panel's window.
class ApprovalPanelViewController : public MeetingPanel {
  Q_OBJECT

 public:
  // The rows' names, read at every reload.
  using RowSource = std::function<QStringList()>;
  static constexpr int kRowHeight = 52;

  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const;
  // The rows shown at the last reload.
  QStringList rowNames() const { return rows_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  bool hasRowSource() const { return static_cast<bool>(source_); }
  // Reads the rows again and rebuilds the table.
  void reloadTable();

  // The panel's buttons (the user's clicks, or a test's).
  void agreeButtonClickedAtRow(int row);
  void rejectButtonClickedAtRow(int row);
  void rejectAllButtonClicked();
  void closeButtonClicked();

 protected:
  explicit ApprovalPanelViewController(const QString& title);
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;
  // Keeps the source, reloads (the fill of each kind).
  void fill(const char* method, RowSource source);
  // Drops the source and closes the panel's window (the close of each kind).
  void close(const char* method);
  // The delegate's answer and reject-all of the kind.
  virtual void answer(int row, bool agree) = 0;
  virtual void rejectAll() = 0;

 private:
  void layoutRows();

  QPointer<MeetingViewController> delegate_;
  RowSource source_;
  QStringList rows_;
  QString title_;
  QLabel* titleLabel_ = nullptr;
  QWidget* titleView_ = nullptr;
  QWidget* tableView_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QPushButton* rejectAllButton_ = nullptr;
};

class ApproveSpeakerViewController : public ApprovalPanelViewController {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(ApproveSpeakerViewController)

 public:
  ApproveSpeakerViewController();
  void initViewWithApplySpeakerArray(RowSource rows);
  void closeApproveSpeakerView();

 protected:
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

 protected:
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

 protected:
  void answer(int row, bool agree) override;
  void rejectAll() override;
};

}  // namespace orbui
