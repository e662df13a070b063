#pragma once
// Stand-ins of the data-conference (whiteboard) view and window.

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class DataMeetingViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(DataMeetingViewController)

 public:
  DataMeetingViewController();
  // The whiteboards of the data conference (none until its screen comes).
  int boardsCount() const { return 0; }
  void initDataMeetingView();
  void clearViewController() override;
};

class DataMeeingWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(DataMeeingWindowController)

 public:
  DataMeeingWindowController();
  void orderBack();
};

}  // namespace orbui
