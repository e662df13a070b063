#pragma once
// MeetingAgendaViewController: the scheduled meetings by day, in the home
// page's list pane. It owns the one orb::MeetingAgendaModel of the list
// (the scheduling form and the details page reach it through
// meetingAgendaModel()); the model's list block redraws the list from the
// model's snapshots: a header row per day (24 high in the first row, 40
// below), a 32-high row per meeting, the container 397 high at most (the
// list scrolls beyond) with its top at max(187, (652 − h) / 2), or the empty
// state.
//
// Under the pointer a meeting row shows its join and more buttons (the
// keyboard: the list takes Tab as a whole, Up and Down move a meeting row
// that shows them, next in the Tab order, and Return opens the row's
// details); a booked
// video meeting of another organizer keeps its join button disabled until
// 30 minutes before its start ("now" is the platform's time). The join
// button joins a meeting in progress or asks to start a booked one early
// (through the details page's model); the more menu (QMenu, one QAction per
// entry) views the details, copies the meeting's information (no password),
// edits or cancels the booking.
//
// Threads: the model calls its block on its own queue; the block holds the
// page through a QPointer and moves to the main queue. Everything else runs
// on the main thread.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPoint;
class QResizeEvent;
class QScrollArea;
class QWidget;

namespace orb {
class MeetingAgendaModel;
class MeetingAgendaData;
}  // namespace orb

namespace orbui {

class MasterViewController;
class MeetingAgendaTableCellView;
class UiTimer;

class MeetingAgendaViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit MeetingAgendaViewController(QWidget* parent = nullptr);
  ~MeetingAgendaViewController() override;

  // The list's model (made with the page; never null).
  std::shared_ptr<orb::MeetingAgendaModel> meetingAgendaModel() const { return meetingAgendaModel_; }
  // The subjects of the bookings the list shows.
  std::vector<std::string> listedMeetingNames() const;
  // Asks the model for the list again.
  void queryMeetingAgendaList();
  void autoRefreshMeetingAgendaList() { queryMeetingAgendaList(); }

  // ---- hooks of the base
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the list
  // Redraws from the model's snapshots (the list block, on the main queue).
  void updateMeetingAgendaList();
  // The rows' heights added up (0 for an empty list).
  double getMeetingAgendaListViewHeight() const;
  // The copied time: "MM-dd HH:mm-MM-dd HH:mm" or "MM-dd HH:mm-手动结束".
  QString getShareMeetingAgendaTime(const orb::MeetingAgendaData& agenda) const;
  // The table's data source (0 rows while the list is empty).
  int numberOfRowsInTableView() const;
  double tableViewHeightOfRow(int row) const;
  bool tableViewShouldSelectRow(int) const { return false; }
  // The row's cell as shown (nullptr when none).
  MeetingAgendaTableCellView* cellAtRow(int row) const;
  // The row at a point of the table (meetingAgendaTableView); -1 outside.
  int rowAtPoint(const QPoint& tablePoint) const;

  // ---- the pointer
  // The pointer moved to this point of the table's coordinates.
  void mouseMovedAt(const QPoint& tablePoint);
  void mouseExitedList();
  int64_t selectRow() const { return selectRow_; }
  // Whether a join button kept closed by the 30-minute limit waits for the
  // moment it opens (the platform's time moves on only with a list query).
  bool isStartRecheckPending() const;

  // ---- row and menu actions (the row index)
  void moreButtonClickedByIndex(int index);
  void joinMeetingButtonClickedByIndex(int index);
  void checkAgendaInformation(int index);
  void shareMeeting(int index);
  void editMeeting(int index);
  void cancelMeeting(int index);
  // The calling window for a join (YES) or for a meeting being started (NO).
  void displayMeetingCallingViewWithIsJoinMeeing(bool isJoinMeeting, const orb::MeetingAgendaData& agenda);
  // The more menu last popped up (nullptr when none or closed).
  QMenu* moreMenu() const { return moreMenu_.data(); }

  // ---- the container's constraints as set
  int meetingAgendaViewTopConstraint() const { return meetingAgendaViewTop_; }
  int meetingAgendaViewHeightConstraint() const { return meetingAgendaViewHeight_; }

  // ---- outlets (objectName = the outlet's name)
  QLabel* meetingAgendaNullImageView = nullptr;
  QLabel* meetingAgendaNullLabel = nullptr;
  QLabel* meetingAgendaNotNullImageView = nullptr;
  QWidget* meetingAgendaView = nullptr;
  QScrollArea* meetingAgendaScrollView = nullptr;
  QWidget* meetingAgendaTableView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Return on a focused row button presses it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MasterViewController* masterViewController() const;
  // The keyboard's row: the list's keys (Up, Down, Return) and the row
  // taken when Tab brings the focus onto the list; true when taken.
  bool listKey(const QKeyEvent* key);
  // The meeting row after (step 1) or before (step -1) `from`; -1 when none.
  int meetingRowFrom(int64_t from, int step) const;
  // Row r marked as under the pointer, its buttons next in the Tab order.
  void selectRowByKeyboard(int r);
  // The record of a row action: null for an empty list, an index out of
  // range or a header.
  std::shared_ptr<orb::MeetingAgendaData> actionRecord(int index) const;
  // The booking a menu was opened for: found again by its meeting id and
  // start when the entry fires (the list may have been reloaded under the
  // open menu); null when the list has it no more.
  std::shared_ptr<orb::MeetingAgendaData> recordWithKey(const std::string& meetingId,
                                                        const std::string& startTime) const;
  // The four menu actions on a record (null: nothing happens).
  void checkAgendaInformationOf(std::shared_ptr<orb::MeetingAgendaData> agenda);
  void shareMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda);
  void editMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda);
  void cancelMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda);
  bool refuseWithoutNetwork();
  bool isOrganizer(const orb::MeetingAgendaData& agenda) const;
  // "Now" for the rows: the platform's time, never before the moment the
  // last due recheck stood for.
  int64_t agendaNowSeconds() const;
  // The hovered meeting row's buttons from its record.
  void showHoverButtons(MeetingAgendaTableCellView* cell, const orb::MeetingAgendaData& agenda);
  // The timer for the next closed join button that opens (start - 1800 s).
  void armStartRecheck();
  MeetingAgendaTableCellView* makeCellForRow(int row);
  void reloadTable();
  void restoreRow(int64_t row);
  void layoutViews();
  void trackPointer(QWidget* widget);
  // A point of the page in the table's coordinates; (-1, -1) outside the
  // list's visible part.
  QPoint tablePointFromPage(const QPoint& pagePoint) const;
  void showMessageAtWindowOrigin(const QString& text);

  std::shared_ptr<orb::MeetingAgendaModel> meetingAgendaModel_;
  QPointer<MasterViewController> masterViewController_;
  // What the list shows (the model's snapshots at the last redraw).
  std::vector<std::shared_ptr<orb::MeetingAgendaData>> listArray_;
  bool listEmpty_ = true;
  std::vector<MeetingAgendaTableCellView*> cells_;
  int64_t selectRow_ = -1;
  int meetingAgendaViewTop_ = 187;
  int meetingAgendaViewHeight_ = 336;
  QPointer<QMenu> moreMenu_;
  std::unique_ptr<UiTimer> startRecheckTimer_;
  int64_t nowFloor_ = 0;
};

}  // namespace orbui
