#pragma once
// Stand-ins of the in-meeting message window and of the extension panel
// that hosts the statistics and invitation content.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class MeetingViewController;

class MeetingMessageViewController : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingMessageViewController)

 public:
  MeetingMessageViewController();
  void setDelegate(MeetingViewController* delegate);
  void initMessageViewIsDelayMeeting(bool isDelayMeeting, const QString& message);
};

class MeetingExtendWindowController : public StandInWindow {
  Q_OBJECT

 public:
  MeetingExtendWindowController();
};

}  // namespace orbui
