// The meeting window: its content, the frame notifications, minimise,
// restore, full screen and cover, and the close button's prompt.
#include "meeting/meetingwindowcontroller.h"

#include <QCloseEvent>
#include <cstring>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/windowvisibilitywatcher.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

MeetingWindowController* MeetingWindowController::shareInstance() {
  return OrbMacWindowController::shareInstance<MeetingWindowController>();
}

MeetingWindowController::MeetingWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("MeetingWindowController"));
}

MeetingWindowController::~MeetingWindowController() = default;

void MeetingWindowController::loadWindow() {
  setWindowTitle(QStringLiteral("QuorvanOrb通用版"));
  setMinimumSize(contentMinSize_);
  resize(kMeetingWindowWidth, kMeetingWindowHeight);
}

// The three members hold shared instances through QPointer, so each turns null once its object is
// destroyed; the handlers below test them before use for that reason.
void MeetingWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  meetingViewController = MeetingViewController::shareInstance();
  meetingSpeakerWindowController = MeetingSpeakerWindowController::shareInstance();
  meetingSpeakerViewController = MeetingSpeakerViewController::shareInstance();
  setContentViewController(meetingViewController);
  setMovableByWindowBackground(true);
  isFullScreen = false;
  // The window's exposure and, on X11, the server's notices that other
  // windows cover it fully tell whether it can be seen.
  new WindowVisibilityWatcher(this, [this](bool seen) {
    exposed_ = seen;
    windowDidChangeOcclusionState(seen);
  });
}

QRect MeetingWindowController::mainScreenFrame() const {
  if (!screenFrameForTesting_.isNull()) return screenFrameForTesting_;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

void MeetingWindowController::postFrameNote(const char* name, bool yes) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const char* text = yes ? "YES" : "NO";
  // The length leaves out the terminating NUL, so "YES" is passed as 3 bytes and "NO" as 2.
  info->set(kWindowNoteObjectKey, mtc::platform::Box::copy(text, std::strlen(text), "string"));
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

// ---------------------------------------------------------------- open and close

bool MeetingWindowController::windowShouldClose() {
  if (meetingViewController != nullptr) meetingViewController->showEndMeetingAlertViewWithTerminateAPP(false);
  return false;
}

void MeetingWindowController::closeWindow() {
  // The flag is up only while hide() runs, so a close event delivered in that span is accepted
  // instead of opening the prompt.
  closingByView_ = true;
  hide();
  closingByView_ = false;
}

void MeetingWindowController::closeEvent(QCloseEvent* event) {
  if (closingByView_ || !isVisible()) {
    event->accept();
    return;
  }
  // Ignoring the event keeps Qt from hiding the window. The prompt takes over, and a close that
  // follows from it has to come through closeWindow().
  event->ignore();
  windowShouldClose();
}

// ---------------------------------------------------------------- resizes

void MeetingWindowController::windowDidResize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidResize"));
  const QRect screen = mainScreenFrame();
  QPointer<MeetingWindowController> self(this);
  // Only the size is compared, not the position: on a 1920 x 1080 screen a 1920 x 1080 window
  // counts as full screen wherever it stands. This test comes before those for an exit and for an
  // ordinary resize, and its branch returns, so one resize takes just one of the three paths.
  if (width() == screen.width() && height() == screen.height()) {
    isFullScreen = true;
    postFrameNote(kWindowFrameChanged, true);
    // The transition ends after the view had the notice (the notices reach
    // it on the main queue, in order).
    if (isWillEnterFullScreen) {
      mtc::platform::MainQueue::async([self] {
        // Several resizes can queue this call more than once. The flag is tested again when it
        // runs, so the first call ends the transition and later ones do nothing.
        if (self != nullptr && self->isWillEnterFullScreen) self->windowDidEnterFullScreen();
      });
    }
    return;
  }
  if (isWillExistFullScreen) {
    isFullScreen = false;
    postFrameNote(kWindowFrameChanged, false);
    // The transition ends once the desktop stopped moving the window (it
    // puts the old frame back in its own time): 50 ms after the last resize.
    exitSettleTimer_ = orb::MainTimer::once(std::chrono::milliseconds(50), [self] {
      // The window may be gone or the exit already finished when the timer fires, hence both
      // tests.
      if (self != nullptr && self->isWillExistFullScreen) self->windowDidExitFullScreen();
    });
    return;
  }
  // Ordinary resizes are thinned out. The first posts NO at once, further ones are dropped while
  // the flag is up, and the timer posts a last NO 50 ms after that first resize. Resizes at 0, 20
  // and 40 ms give notices at 0 and about 50 ms; one at 60 ms starts a new round.
  if (isChangingWindowFrame) return;
  isChangingWindowFrame = true;
  isFullScreen = false;
  postFrameNote(kWindowFrameChanged, false);
  frameChangeTimer_ = orb::MainTimer::once(std::chrono::milliseconds(50), [self] {
    if (self == nullptr) return;
    self->isChangingWindowFrame = false;
    self->postFrameNote(kWindowFrameChanged, false);
  });
}

QSize MeetingWindowController::windowWillResize(const QSize& proposed) {
  const QRect screen = mainScreenFrame();
  // willEnterNoteSent_ is up when enterFullScreenFrame() has already announced this change, so the
  // view does not get the same notice twice for one entry.
  if (proposed.height() == screen.height() && proposed.width() == screen.width() && !willEnterNoteSent_) {
    postFrameNote(kWindowFrameWillChange, true);
  }
  return proposed;
}

void MeetingWindowController::resizeEvent(QResizeEvent* event) {
  OrbMacWindowController::resizeEvent(event);
  // Sizes set while the window is hidden, such as the first one from loadWindow(), are not
  // reported.
  if (!isVisible()) return;
  // Qt reports a resize after it has happened, so both steps run back to back here; the order
  // still gives listeners the will-change notice before the changed one.
  windowWillResize(event->size());
  windowDidResize();
}

// ---------------------------------------------------------------- minimise and restore

void MeetingWindowController::windowDidMiniaturize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidMiniaturize"));
  if (meetingSpeakerViewController != nullptr) meetingSpeakerViewController->setMaxButtonisDisplay(true);
  if (meetingSpeakerWindowController != nullptr) {
    // The position is kept and only the size is put back to 248 x 36.
    meetingSpeakerWindowController->setGeometry(meetingSpeakerWindowController->x(), meetingSpeakerWindowController->y(),
                                                248, 36);
  }
  // The name comes from the meeting view's model and goes to the speaker view, so this step needs
  // both.
  if (meetingViewController != nullptr && meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->setMeetingSpeakerName(
        QString::fromStdString(meetingViewController->meetingModel()->meetingDetailData()->speakerNameText()));
    meetingSpeakerViewController->disPlayLocalPreview();
  }
  // The view is told last, when the speaker panel already has its name and preview.
  if (meetingViewController != nullptr) meetingViewController->meetingWindwoWillMinimize(true);
}

void MeetingWindowController::windowDidDeminiaturize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidDeminiaturize"));
  // Undoes the minimise step; the name and the preview are left as they are.
  if (meetingSpeakerViewController != nullptr) meetingSpeakerViewController->setMaxButtonisDisplay(false);
  if (meetingSpeakerWindowController != nullptr) {
    meetingSpeakerWindowController->setGeometry(meetingSpeakerWindowController->x(), meetingSpeakerWindowController->y(),
                                                248, 36);
  }
  if (meetingViewController != nullptr) meetingViewController->meetingWindwoWillMinimize(false);
}

// ---------------------------------------------------------------- full screen

void MeetingWindowController::windowWillEnterFullScreen() { isWillEnterFullScreen = true; }
void MeetingWindowController::windowDidEnterFullScreen() {
  isWillEnterFullScreen = false;
  // Lets the next entry into full screen send its will-change notice again.
  willEnterNoteSent_ = false;
}
void MeetingWindowController::windowWillExitFullScreen() { isWillExistFullScreen = true; }

void MeetingWindowController::windowDidExitFullScreen() {
  // The flag drops before the notice is posted, so a listener that asks getFullScreenStateChange()
  // finds the transition over.
  isWillExistFullScreen = false;
  exitSettleTimer_.reset();
  // A frame left here would count as valid on the next entry started by the desktop, and
  // enterFullScreenFrame() would keep it instead of taking normalGeometry().
  frameBeforeFullScreen_ = QRect();
  postFrameNote(kWindowDidExitFullScreen, true);
}

// This is the state asked for, true as soon as an entry starts. isFullScreen follows the window's
// actual size and so changes later.
bool MeetingWindowController::isInFullScreenState() const { return fullScreenWanted_; }

void MeetingWindowController::toggleFullScreen() {
  meetingLog(QStringLiteral("MeetingWindowController toggleFullScreen"));
  // The desktop's reports of the state during the change are not ours to
  // follow (without a window manager they echo the old state).
  changingFullScreen_ = true;
  // The direction comes from fullScreenWanted_, not from the window state. It is switched before
  // setWindowState(), because changeEvent() can run inside that call.
  if (fullScreenWanted_) {
    fullScreenWanted_ = false;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    changingFullScreen_ = false;
    leaveFullScreenFrame();
    return;
  }
  fullScreenWanted_ = true;
  // The frame to come back to, before the desktop moves the window.
  frameBeforeFullScreen_ = geometry();
  setWindowState(windowState() | Qt::WindowFullScreen);
  changingFullScreen_ = false;
  enterFullScreenFrame();
}

void MeetingWindowController::setContentMinSize(const QSize& size) {
  contentMinSize_ = size;
  // In full screen the size is only remembered; leaveFullScreenFrame() applies it on the way out.
  if (!isInFullScreenState()) setMinimumSize(size);
}

void MeetingWindowController::enterFullScreenFrame() {
  // toggleFullScreen() has stored the frame already. When the desktop started the change,
  // geometry() may be the full-screen frame by now, so normalGeometry() is used.
  if (!frameBeforeFullScreen_.isValid()) frameBeforeFullScreen_ = normalGeometry();
  windowWillEnterFullScreen();
  // The view hears of it before the frame changes.
  if (!willEnterNoteSent_) {
    willEnterNoteSent_ = true;
    postFrameNote(kWindowFrameWillChange, true);
  }
  // A minimum larger than the screen would keep the window from fitting it: with 944 x 646, a
  // screen 600 high could not be matched and windowDidResize() would not see full screen.
  setMinimumSize(0, 0);
  const QRect screen = mainScreenFrame();
  QPointer<MeetingWindowController> self(this);
  // Without a window manager the window takes the screen itself; after the
  // view had the notice.
  mtc::platform::MainQueue::async([self, screen] {
    // Full screen may have been switched off again before the queue reached this call.
    if (self == nullptr || !self->isInFullScreenState()) return;
    if (self->geometry() != screen) {
      self->setGeometry(screen);
    } else if (self->isWillEnterFullScreen) {
      // With the frame already in place setGeometry() would cause no resize event, so the handler
      // is called directly; otherwise isWillEnterFullScreen would stay up.
      self->windowDidResize();
    }
  });
}

void MeetingWindowController::leaveFullScreenFrame() {
  // The flag must be up before the frame changes, so that the resize below takes the exit path in
  // windowDidResize() and starts the settle timer.
  windowWillExitFullScreen();
  setMinimumSize(contentMinSize_);
  // Without a stored frame the window keeps its top left corner and shrinks to the minimum, 944 x
  // 646 unless setContentMinSize() changed it.
  const QRect back = frameBeforeFullScreen_.isValid()
                         ? frameBeforeFullScreen_
                         : QRect(geometry().topLeft(), contentMinSize_);
  if (geometry() != back) {
    setGeometry(back);
  } else {
    // No resize event comes when the frame is already right, so the exit is driven by hand.
    windowDidResize();
  }
}

// ---------------------------------------------------------------- cover

void MeetingWindowController::windowDidChangeOcclusionState(bool visible) {
  MeetingViewController* view = meetingViewController;
  // The speaker window's visibility tells whether a cover was already handled: the view hears
  // "covered" only while it is hidden and "visible again" only while it is shown, so repeated
  // reports change nothing.
  const bool speakerVisible = meetingSpeakerWindowController != nullptr && meetingSpeakerWindowController->isVisible();
  if (visible) {
    meetingLog(QStringLiteral("MeetingWindowController OcclusionStateVisible"));
    if (view == nullptr || view->isMeetingViewClosed) return;
    if (!speakerVisible) return;
    meetingLog(QStringLiteral("MeetingWindowController window.isVisible"));
    view->meetingWindwoDidChangeOcclusionState(false);
    return;
  }
  meetingLog(QStringLiteral("MeetingWindowController occlusion"));
  if (view == nullptr || view->isMeetingViewClosed) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = view->meetingModel()->meetingDetailData();
  // While sharing, or during a full-screen transition, a cover report does not bring up the
  // speaker panel.
  if (detail->isSharing() || isWillEnterFullScreen || isWillExistFullScreen) return;
  if (speakerVisible) return;
  meetingLog(QStringLiteral("MeetingWindowController window.isVisible no"));
  if (meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->setMeetingSpeakerName(QString::fromStdString(detail->speakerNameText()));
    meetingSpeakerViewController->disPlayLocalPreview();
  }
  view->meetingWindwoDidChangeOcclusionState(true);
}

// ---------------------------------------------------------------- the desktop's window events

void MeetingWindowController::changeEvent(QEvent* event) {
  OrbMacWindowController::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const Qt::WindowStates now = windowState();
  const bool wasMin = lastStates_.testFlag(Qt::WindowMinimized);
  const bool isMin = now.testFlag(Qt::WindowMinimized);
  const bool wasFull = lastStates_.testFlag(Qt::WindowFullScreen);
  const bool isFull = now.testFlag(Qt::WindowFullScreen);
  // Stored before the handlers and before the early return below, so a change made by
  // toggleFullScreen() is recorded too and is not taken for a new one at the next event.
  lastStates_ = now;
  if (!wasMin && isMin) windowDidMiniaturize();
  if (wasMin && !isMin) windowDidDeminiaturize();
  // Full screen asked by the desktop itself (its own key or menu).
  if (changingFullScreen_) return;
  // Acts only when the report disagrees with fullScreenWanted_; one that confirms a state already
  // asked for starts no second transition.
  if (!wasFull && isFull && !fullScreenWanted_) {
    fullScreenWanted_ = true;
    enterFullScreenFrame();
  }
  if (wasFull && !isFull && fullScreenWanted_) {
    fullScreenWanted_ = false;
    leaveFullScreenFrame();
  }
}

}  // namespace orbui
