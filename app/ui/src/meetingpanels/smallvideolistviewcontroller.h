#pragma once
// Stand-in of the small-video list (its screen comes later).

#include <QLabel>
#include <QPushButton>

#include "meetingpanels/standinpanel.h"

namespace orbui {

class MeetingViewController;

class SmallVideoListViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(SmallVideoListViewController)

 public:
  SmallVideoListViewController();
  void setDelegate(MeetingViewController* delegate);
  void changeLocaStreamToLeftBigVideo(bool toLeft);
  void clearViewController() override;
  void reloadVideoListWithCurrentPage(int32_t page);
  void changeTableViewHeight();
  void getCurrentMeetingIs64BitRate(bool is64);
  void reloadLocalCellState();

  QLabel* speakerLabel = nullptr;
  QWidget* topView = nullptr;
  QWidget* speakerView = nullptr;
  QWidget* topPageControlView = nullptr;
  QWidget* bottomPageControlView = nullptr;
  QPushButton* topPageControlButton = nullptr;
  QPushButton* bottomPageControlButton = nullptr;
};


}  // namespace orbui
