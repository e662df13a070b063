#pragma once
// Stand-ins of the talk-while-held indicator: its view and its window.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class TemporaryMicrophoneViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(TemporaryMicrophoneViewController)

 public:
  TemporaryMicrophoneViewController();
};

class TemporaryMicrophoneWindow : public StandInWindow {
  Q_OBJECT

 public:
  TemporaryMicrophoneWindow();
  // The window's content (the indicator's view).
  void setContentView(OrbViewController* content);
};


}  // namespace orbui
