#pragma once
// The small-video list of the speaker layout: a column of up to five rows
// beside the big video (also taken into the sharing view while the local
// user shares). It decides how many rows it has and which stream each row
// shows (by the meeting's state and the page), sizes and places the column,
// fills each row (SmallVideoTableCell), turns a click on a row into a switch
// to the big video 0.4 s later, and turns the page arrows, the hide button
// and the wheel into calls of its delegate, the meeting window, which owns
// the paging itself.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

class QWheelEvent;

namespace orb {
class MeetingModel;
class RtcStreamData;
}  // namespace orb

namespace meetingpresenters {
struct VideoListState;
}

namespace orbui {

class MeetingViewController;
class SmallVideoTableCell;

// The list's scroll view: it scrolls as usual, then passes the wheel event
// on to its delegate.
class MySmallViewListScrollViewDelegate {
 public:
  virtual ~MySmallViewListScrollViewDelegate() = default;
  virtual void smallViewListScrollView(QScrollArea* scrollView, QWheelEvent* wheel) = 0;
};

class MySmallViewListScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit MySmallViewListScrollView(QWidget* parent = nullptr);
  MySmallViewListScrollViewDelegate* delegate = nullptr;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

class SmallVideoListViewController : public MeetingPanel, public MySmallViewListScrollViewDelegate {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(SmallVideoListViewController)

 public:
  SmallVideoListViewController();
  ~SmallVideoListViewController() override;

  // The meeting window: the delegate, and the meeting model the list reads.
  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* meetingViewController() const { return delegate_; }
  // The delegate's model (a test without a window sets one of its own).
  std::shared_ptr<orb::MeetingModel> meetingModel() const;
  void setMeetingModelForTesting(std::shared_ptr<orb::MeetingModel> model) { testModel_ = std::move(model); }

  // ---- the operations of the meeting window and the sharing view
  void reloadVideoListWithCurrentPage(int32_t page);
  void changeTableViewHeight();
  // The local row's microphone mark.
  void reloadLocalCellState();
  void changeLocaStreamToLeftBigVideo(bool toLeft);
  // A setter despite its name: the meeting is at 64 kbit/s.
  void getCurrentMeetingIs64BitRate(bool is64);
  // YES: a border of width 1, white at alpha 0.12; NO: none.
  void isShowListViewBorderColor(bool show);
  // Every existing row's mark stops animating.
  void clearViewController() override;
  // The list's texts are the window's (the speaker line) and its rows'.
  void freshUIByLanguage() override {}

  // ---- the table
  int64_t numberOfRowsInTableView();
  // Fills row `row` (made when it does not exist yet) and returns it.
  SmallVideoTableCell* viewForRow(int64_t row);
  static constexpr int heightOfRow() { return 104; }
  // A click on the row: whether it is taken (then the row goes to the big
  // video 0.4 s later unless isDoubleClicked is set by then).
  bool shouldSelectRow(int64_t row);
  // The table's double action: nothing.
  void doubleClick() {}
  // The rows shown now (the first numberOfRows of rows()).
  int64_t shownRowCount() const { return shownRows_; }
  const std::vector<SmallVideoTableCell*>& rows() const { return cells_; }
  // Row `row` when it exists (null otherwise); never made here.
  SmallVideoTableCell* existingRow(int64_t row) const;

  // ---- button actions and the wheel
  void topPageControlButtonClicked();
  void bottomPageControlButtonClicked();
  void hideTableViewButtonClicked();
  void smallViewListScrollView(QScrollArea* scrollView, QWheelEvent* wheel) override;

  // While sharing with the static picture off and row 0 not the local
  // stream, the sharing view keeps the camera's preview alive through this
  // (the sharing view's getIsNeedKeepCameraInSharingView).
  static void setKeepCameraInSharingViewHandler(std::function<void()> handler);

  // What the window told the list last.
  int32_t currentPage() const { return currentShowPage; }
  bool isLocalStreamInBigVideo() const { return isChangeLocalStreamToLeftBigVideo; }
  bool is64BitRateMeeting() const { return is64BitRate_; }
  bool isShowingBorder() const { return showsBorder_; }

  // ---- state
  int32_t currentShowPage = 0;
  bool isChangeLocalStreamToLeftBigVideo = false;
  // A pending row click is cancelled when set; a click clears it.
  bool isDoubleClicked = false;
  // The table height last applied (0 at load).
  int smallListViewHeight = 0;
  // The table's height constraint.
  int tableViewHeightConstraint = 0;

  // ---- outlets
  QWidget* topView = nullptr;
  QPushButton* hideTableViewButton = nullptr;
  QPushButton* hideButton = nullptr;  // the same button (the window's name for it)
  QWidget* speakerView = nullptr;
  QLabel* speakerLabel = nullptr;
  QWidget* topPageControlView = nullptr;
  QPushButton* topPageControlButton = nullptr;
  MySmallViewListScrollView* mySmallViewListScroll = nullptr;
  QWidget* smallVideoTableView = nullptr;
  QWidget* bottomPageControlView = nullptr;
  QPushButton* bottomPageControlButton = nullptr;

 protected:
  // A wheel over the list outside its table (the page areas, the bars).
  void wheelEvent(QWheelEvent* event) override;

 private:
  meetingpresenters::VideoListState readState() const;
  void reloadData();
  SmallVideoTableCell* makeRow(int64_t row);
  void fillRow(SmallVideoTableCell* cell, int64_t row);
  void pageByWheel(double deltaY);
  void rowPressed(int64_t row);

  QPointer<MeetingViewController> delegate_;
  std::shared_ptr<orb::MeetingModel> testModel_;
  std::vector<SmallVideoTableCell*> cells_;
  int64_t shownRows_ = 0;
  // The row whose click waits for its 0.4 s (-1: none), and the last click.
  int64_t pendingClickRow_ = -1;
  uint64_t clickSerial_ = 0;
  // The scroll view passed a wheel event on: it reaches the list next and
  // turns no second page.
  bool wheelPassedOn_ = false;
  bool is64BitRate_ = false;
  bool showsBorder_ = false;
};

}  // namespace orbui
