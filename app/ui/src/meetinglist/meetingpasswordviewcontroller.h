#pragma once
// MeetingPasswordViewController: the meeting password prompt laid over the
// main window while a meeting being entered asks for its password.

#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class MeetingViewController;

class MeetingPasswordViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingPasswordViewController)

 public:
  MeetingPasswordViewController();
};

}  // namespace orbui
