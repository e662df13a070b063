#pragma once
// Stand-in of the small floating speaker window (248 x 36) and its view,
// shown while the meeting window is minimised or covered: the current
// speaker's name on the dark title-bar grey, the microphone's state, the
// speaking microphone and the button that brings the meeting window back.
// Each operation logs its call and keeps what the window reads back.

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QPushButton;

namespace orbui {

class MeetingSpeakerViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingSpeakerViewController)

 public:
  MeetingSpeakerViewController();
  // "当前发言: <name>" in the speaker label.
  void setMeetingSpeakerName(const QString& name);
  // Muted: the animated microphone hidden, the button's image
  // "静音-开启-normal"; else shown, "静音-关闭-normal".
  void setSpeakerMicrophoneStateWithIsMute(bool mute);
  // The speaking microphone shown (animated) or hidden.
  void setSpeakerMicrophoneCanBeHeard(bool heard);
  // Shows or hides the restore button, at the main queue's next turn.
  void setMaxButtonisDisplay(bool display);
  void disPlayLocalPreview();

  QString speakerName() const { return speakerName_; }
  bool isMicrophoneMuted() const { return muted_; }

  QLabel* speakerNameLabel = nullptr;
  QPushButton* speakerMicrophoneButton = nullptr;
  QLabel* speakerMicrophoneImageView = nullptr;
  QLabel* speakingMicrophoneImageView = nullptr;
  QPushButton* maxButton = nullptr;

 private:
  QString speakerName_;
  bool muted_ = false;
};

class MeetingSpeakerWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSpeakerWindowController)

 public:
  MeetingSpeakerWindowController();

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
