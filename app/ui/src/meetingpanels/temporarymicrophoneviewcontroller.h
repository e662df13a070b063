#pragma once
// The talk-while-held indicator: its view (a microphone and the text field
// that takes the held key's characters while it shows) and its window, a
// small floating window above every other one that never takes the focus.

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QLineEdit;

namespace orbui {

class TemporaryMicrophoneViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(TemporaryMicrophoneViewController)

 public:
  TemporaryMicrophoneViewController();

  // Made the focus while the indicator shows, emptied on release.
  QLineEdit* temporaryTextField = nullptr;
  QLabel* temporaryMicrophoneImageView = nullptr;
};

class TemporaryMicrophoneWindow : public MeetingPanelWindow {
  Q_OBJECT

 public:
  TemporaryMicrophoneWindow();
  // The window's content (the indicator's view).
  void setContentView(OrbViewController* content);
};

}  // namespace orbui
