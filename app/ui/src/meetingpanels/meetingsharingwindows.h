#pragma once
// The windows of a running screen share: the full-screen panel that carries
// the sharing toolbar (MeetingSharingNSPanel: the one window the desktop
// capture leaves out), the green border around the screen
// (MeetingSharingWindowController) and the panel of the settings page
// (MeetingSharingExtendNsPanel).

#include <QPointer>

#include "meetingpanels/meetingpanel.h"

class QEvent;

namespace orbui {

// The full-screen, transparent panel that carries the sharing toolbar: on
// top of everything, never focused (a new one at every start).
class MeetingSharingNSPanel : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingNSPanel)

 public:
  MeetingSharingNSPanel();
  // The panel takes the pointer only where its content shows something
  // (the visible children of the content view); elsewhere the pointer
  // reaches the shared screen under it.
  void takePointerOnlyOverContent(QWidget* content);

 protected:
  // A child leaving the content (the recording badge at the end of a
  // recording) gives its place back to the screen under the panel.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> pointerContent_;
};

// The border window: the screen's size, clear, on top of everything, and
// transparent for the pointer (the shared screen stays usable under it).
class MeetingSharingWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingWindowController)

 public:
  MeetingSharingWindowController();
};

class MeetingSharingExtendNsPanel : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingExtendNsPanel)

 public:
  MeetingSharingExtendNsPanel();
};
}  // namespace orbui
