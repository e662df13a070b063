#pragma once
// Stand-in of the small floating speaker window (248 x 36) and its view:
// the current speaker's name on the dark title-bar grey.

#include "meetingpanels/standinpanel.h"

class QLabel;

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

  QLabel* speakerNameLabel = nullptr;

 private:
  QString speakerName_;
};

class MeetingSpeakerWindowController : public StandInWindow {
  Q_OBJECT
  ORBUI_STANDIN_WINDOW_SHARED(MeetingSpeakerWindowController)

 public:
  MeetingSpeakerWindowController();

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
