/*
 * Declares a speaker view whose only state of its own is the last name set, readable through
 * speakerName(), and a separate window class that adds just a constructor. Neither holds a pointer
 * to the other.
 */
#pragma once
// Stand-in of the small floating speaker window (248 x 36) and its view.

#include "meeting/standins/standinpanel.h"

namespace orbui {

class MeetingSpeakerViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(MeetingSpeakerViewController)

 public:
  MeetingSpeakerViewController();
  void setMaxButtonisDisplay(bool display);
  void setMeetingSpeakerName(const QString& name);
  void disPlayLocalPreview();
  void setSpeakerMicrophoneStateWithIsMute(bool mute);
  QString speakerName() const { return speakerName_; }

 private:
  QString speakerName_;
};

class MeetingSpeakerWindowController : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingSpeakerWindowController)

 public:
  MeetingSpeakerWindowController();
};

}  // namespace orbui
