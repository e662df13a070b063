#pragma once
// Stand-ins of the data-conference (whiteboard) view and window.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class DataMeetingViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(DataMeetingViewController)

 public:
  DataMeetingViewController();
  // The whiteboards of the data conference (none until its screen comes).
  int boardsCount() const { return 0; }
  void initDataMeetingView();
  void clearViewController() override;
};

class DataMeeingWindowController : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(DataMeeingWindowController)

 public:
  DataMeeingWindowController();
  void orderBack();
};

}  // namespace orbui
