#pragma once
// MeetingWindowController: the meeting window, the one window a running
// meeting is shown in. It puts the meeting view (MeetingViewController) in
// as its content, tells it of frame changes through the notifications
// "WindowFrameChanged", "WindowFrameWillChange" and "WindowDidExitFullScreen"
// (default notification center, object "YES" or "NO"), keeps the small
// speaker window in step when it is minimised, restored or covered, and
// turns its close button into the end-meeting prompt.
//
// One instance for the run (shareInstance); between meetings the window is
// closed (hidden), not destroyed. The meeting view's own close does not go
// through the close button (closeWindow()).

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "base/orbmacwindowcontroller.h"

class QCloseEvent;
class QEvent;
class QResizeEvent;

namespace orb {
class MainTimer;
}

namespace orbui {

inline constexpr int kMeetingWindowMinWidth = 944;
inline constexpr int kMeetingWindowMinHeight = 646;

class MeetingSpeakerViewController;
class MeetingSpeakerWindowController;
class MeetingViewController;

class MeetingWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  static MeetingWindowController* shareInstance();

  explicit MeetingWindowController(QWidget* parent = nullptr);
  ~MeetingWindowController() override;

  void windowDidLoad() override;
  // YES while a full-screen transition is under way.
  bool getFullScreenStateChange() const { return isWillEnterFullScreen || isWillExistFullScreen; }
  // The close button: never closes, opens the end-meeting prompt.
  bool windowShouldClose();
  // Closes (hides) the window without the prompt: the meeting view's close.
  void closeWindow();

  // The window's events as the desktop reports them (called from the Qt
  // events below; tests call them directly too).
  void windowDidResize();
  // The proposed size (unchanged); announces a resize to the screen's size.
  QSize windowWillResize(const QSize& proposed);
  void windowDidMiniaturize();
  void windowDidDeminiaturize();
  void windowWillEnterFullScreen();
  void windowDidEnterFullScreen();
  void windowWillExitFullScreen();
  void windowDidExitFullScreen();
  // visible: the window can be seen again (false: covered or elsewhere).
  void windowDidChangeOcclusionState(bool visible);

  // Full screen on or off (the desktop's full-screen state; without a
  // window manager the window takes the screen's frame itself). Entering
  // keeps the window's frame to come back to.
  void toggleFullScreen();
  bool isInFullScreenState() const;
  // The frame the window had when full screen was about to start (null
  // outside full screen).
  QRect frameBeforeFullScreen() const { return frameBeforeFullScreen_; }
  // The window's minimum content size outside full screen (in full screen
  // the screen's frame rules).
  void setContentMinSize(const QSize& size);
  QSize contentMinSize() const { return contentMinSize_; }

  // The main screen's frame (empty without a screen; tests may set one).
  QRect mainScreenFrame() const;
  void setMainScreenFrameForTesting(const QRect& frame) { screenFrameForTesting_ = frame; }

  QPointer<MeetingViewController> meetingViewController;
  QPointer<MeetingSpeakerWindowController> meetingSpeakerWindowController;
  QPointer<MeetingSpeakerViewController> meetingSpeakerViewController;
  bool isFullScreen = false;
  bool isWillEnterFullScreen = false;
  bool isWillExistFullScreen = false;
  bool isChangingWindowFrame = false;

 protected:
  void loadWindow() override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void postFrameNote(const char* name, bool yes);
  // The desktop entered / left full screen (a window state change).
  void enterFullScreenFrame();
  void leaveFullScreenFrame();

  std::shared_ptr<orb::MainTimer> frameChangeTimer_;
  std::shared_ptr<orb::MainTimer> exitSettleTimer_;
  QRect screenFrameForTesting_;
  bool exposed_ = false;
  bool closingByView_ = false;
  Qt::WindowStates lastStates_ = Qt::WindowNoState;
  QRect frameBeforeFullScreen_;
  QSize contentMinSize_{kMeetingWindowMinWidth, kMeetingWindowMinHeight};
  bool willEnterNoteSent_ = false;
  bool fullScreenWanted_ = false;
  bool changingFullScreen_ = false;
};

}  // namespace orbui
