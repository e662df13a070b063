#pragma once
// Stand-in of the small-video list of the speaker layout (its screen comes
// later): the operations the meeting window calls (each logs its call and
// keeps what the window reads back), the header rows and the two page
// arrows the window styles, and the delegate calls of its own controls (the
// hide button, the page arrows, the wheel over the list).

#include <QLabel>
#include <QPushButton>

#include "meetingpanels/meetingpanel.h"

class QWheelEvent;

namespace orbui {

class MeetingViewController;

class SmallVideoListViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(SmallVideoListViewController)

 public:
  SmallVideoListViewController();
  void setDelegate(MeetingViewController* delegate);
  void reloadVideoListWithCurrentPage(int32_t page);
  void changeTableViewHeight();
  void reloadLocalCellState();
  void changeLocaStreamToLeftBigVideo(bool toLeft);
  void getCurrentMeetingIs64BitRate(bool is64);
  // YES: a border of width 1, white at alpha 0.12; NO: none.
  void isShowListViewBorderColor(bool show);
  void clearViewController() override;

  // What the window told the list last.
  int32_t currentPage() const { return currentPage_; }
  bool isLocalStreamInBigVideo() const { return localInBigVideo_; }
  bool is64BitRateMeeting() const { return is64BitRate_; }
  bool isShowingBorder() const { return showsBorder_; }

  QLabel* speakerLabel = nullptr;
  QWidget* topView = nullptr;
  QWidget* speakerView = nullptr;
  QPushButton* hideButton = nullptr;
  QWidget* topPageControlView = nullptr;
  QWidget* bottomPageControlView = nullptr;
  QPushButton* topPageControlButton = nullptr;
  QPushButton* bottomPageControlButton = nullptr;

 protected:
  // The list's scroll view: a positive vertical delta asks for the next
  // page, a negative one for the previous page.
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPointer<MeetingViewController> delegate_;
  int32_t currentPage_ = 0;
  bool localInBigVideo_ = false;
  bool is64BitRate_ = false;
  bool showsBorder_ = false;
};

}  // namespace orbui
