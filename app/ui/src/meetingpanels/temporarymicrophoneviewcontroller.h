#pragma once
// The hold-to-talk indicator: while a muted participant holds the space bar
// a small window (100 x 100) floats over everything, over the meeting window
// or over the shared screen. Its view is a microphone on black at half
// opacity and the text field that takes the held key's characters (the
// meeting window empties it at the release). The window never takes the
// keyboard focus from the window the key went to: the key's release must
// reach the same window as its press.

#include <QPixmap>
#include <QString>
#include <QStringList>

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QLineEdit;

namespace orbui {

class TemporaryMicrophoneViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(TemporaryMicrophoneViewController)

 public:
  static constexpr int kIndicatorSide = 100;
  // The indicator's picture ("临时麦克风"), drawn here; null for another
  // name.
  static QStringList drawnImageNames();
  static QPixmap drawnImage(const QString& name);

  TemporaryMicrophoneViewController();

  // The indicator's window's focus widget while it shows, emptied on
  // release.
  QLineEdit* temporaryTextField = nullptr;
  QLabel* temporaryMicrophoneImageView = nullptr;
  QLabel* temporaryMicrophoneLabel = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TemporaryMicrophoneWindow : public MeetingPanelWindow {
  Q_OBJECT

 public:
  TemporaryMicrophoneWindow();
  // The window's content (the indicator's view).
  void setContentView(OrbViewController* content);
  // Above every window (the maximum level), the text field its focus
  // widget; the size stays 100 x 100.
  void orderFront();
  int windowLevel() const;
  // The desktop's answers: the indicator may be the key and main window
  // (on X11 it still leaves the keyboard focus where it is).
  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return true; }
};

}  // namespace orbui
