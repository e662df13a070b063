#pragma once
// The meeting password prompt's panel in the meeting window.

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
