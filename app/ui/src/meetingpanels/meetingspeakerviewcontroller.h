#pragma once
// The current-speaker window: a small floating window (248 x 36) above all
// others, dragged by its background, shown while the meeting window is
// minimised or covered. Its view shows "当前发言: <name>" (plain text), the
// local microphone's state as a button that mutes and unmutes, an animated
// microphone while the local voice is heard, and, while the meeting window
// is minimised, the button that brings it back. The view also keeps the
// camera's preview tile (hidden) so the capture stays alive while the
// meeting window cannot show it.

#include <QPointer>
#include <QRect>
#include <QString>

#include "base/uitimer.h"
#include "meetingpanels/meetingpanel.h"

class QLabel;
class QMouseEvent;
class QPushButton;

namespace orbui {

class MeetingSpeakerViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingSpeakerViewController)

 public:
  static constexpr int kWindowWidth = 248;
  static constexpr int kWindowHeight = 36;

  MeetingSpeakerViewController();
  ~MeetingSpeakerViewController() override;

  // "当前发言: <name>" in the speaker line (the prefix alone for "").
  void setMeetingSpeakerName(const QString& name);
  // Muted: the animated microphone hidden and still, the button's image
  // "静音-开启-normal"; else shown and animated, "静音-关闭-normal".
  void setSpeakerMicrophoneStateWithIsMute(bool mute);
  // NO hides and stops the animated microphone at once; YES shows and
  // animates it at the main queue's next turn (its frames loaded once).
  void setSpeakerMicrophoneCanBeHeard(bool heard);
  // At the main queue's next turn: the window keeps its origin at 248 x 36;
  // YES shows the restore button (20 wide, the line 180), NO hides it (1,
  // the line 200).
  void setMaxButtonisDisplay(bool display);
  // Takes the camera's preview tile into this view, hidden (only with the
  // keep-camera-capture flag on and no static picture sent instead).
  void disPlayLocalPreview();

  // ---- actions of the controls
  // Brings the meeting window to the front without giving it the focus.
  void maxButtonClicked();
  // The meeting view's microphone button (it toggles the local mute).
  void microphoneButtonClicked();

  // ---- what the view shows (read back)
  QString speakerName() const { return speakerName_; }
  bool isMicrophoneMuted() const { return muted_; }
  bool isMicrophoneAnimating() const;
  // How often the animated microphone's frames were loaded.
  int microphoneGifLoadCount() const { return gifLoadCount_; }
  // The preview tile taken in (null when none).
  QWidget* localPreview() const { return localPreview_; }

  // ---- outlets
  QLabel* speakerLabel = nullptr;
  QPushButton* speakerMaxButton = nullptr;
  QLabel* microphoneGifImageView = nullptr;
  QPushButton* microphoneButton = nullptr;
  QWidget* separatorView = nullptr;
  // The widths of the restore button and of the speaker line.
  int maxButtonWidthConstraint = 1;
  int speakerLabelWidthConstraint = 200;
  // The same widgets under the names the meeting window's code uses.
  QLabel*& speakerNameLabel = speakerLabel;
  QPushButton*& maxButton = speakerMaxButton;
  QPushButton*& speakerMicrophoneButton = microphoneButton;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void buildSpeakerView();
  void layoutSpeakerViews();
  void setMicrophoneAnimating(bool animating);
  void showMicrophoneGifFrame();

 public:
  // A press on the view's background with its click count and pressure: a
  // double click at full pressure brings the meeting window back while the
  // restore button shows.
  void speakerViewPressed(int clickCount, double pressure);

 private:
  QString speakerName_;
  bool muted_ = false;
  bool gifLoaded_ = false;
  int gifLoadCount_ = 0;
  int gifFrame_ = 0;
  UiTimer gifTimer_;
  QPointer<QWidget> localPreview_;
};

class MeetingSpeakerWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSpeakerWindowController)

 public:
  MeetingSpeakerWindowController();

  // Where the meeting puts it on `screen`: 260 from the right edge, its top
  // 64 below the screen's top, 248 x 36.
  static QRect frameOnScreen(const QRect& screen);
  // `frame` moved clear of `avoid` (8 apart: below it, above it, to its
  // left or to its right, the first that stands whole in `available`);
  // `frame` itself when it lies clear already or nothing fits.
  static QRect frameClearOf(const QRect& frame, const QRect& avoid, const QRect& available);

  // Shown above every other window.
  void orderFront();
  // The system's maximum window level.
  int windowLevel() const;

  QPointer<MeetingSpeakerViewController> meetingSpeakerViewController;

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
