// The meeting window: its content, the frame notifications, minimise,
// restore, full screen and cover, and the close button's prompt.
#include "meeting/meetingwindowcontroller.h"

#include <QCloseEvent>
#include <cstring>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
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
  setMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);
  resize(kMeetingWindowWidth, kMeetingWindowHeight);
}

void MeetingWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  meetingViewController = MeetingViewController::shareInstance();
  meetingSpeakerWindowController = MeetingSpeakerWindowController::shareInstance();
  meetingSpeakerViewController = MeetingSpeakerViewController::shareInstance();
  setContentViewController(meetingViewController);
  setMovableByWindowBackground(true);
  isFullScreen = false;
  // The window's exposure tells whether it can be seen (watched on every
  // native window it gets, see event()).
}

QRect MeetingWindowController::mainScreenFrame() const {
  if (!screenFrameForTesting_.isNull()) return screenFrameForTesting_;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

void MeetingWindowController::postFrameNote(const char* name, bool yes) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const char* text = yes ? "YES" : "NO";
  info->set(kWindowNoteObjectKey, mtc::platform::Box::copy(text, std::strlen(text), "string"));
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

// ---------------------------------------------------------------- open and close

bool MeetingWindowController::windowShouldClose() {
  if (meetingViewController != nullptr) meetingViewController->showEndMeetingAlertViewWithTerminateAPP(false);
  return false;
}

void MeetingWindowController::closeWindow() {
  closingByView_ = true;
  hide();
  closingByView_ = false;
}

void MeetingWindowController::closeEvent(QCloseEvent* event) {
  if (closingByView_ || !isVisible()) {
    event->accept();
    return;
  }
  event->ignore();
  windowShouldClose();
}

// ---------------------------------------------------------------- resizes

void MeetingWindowController::windowDidResize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidResize"));
  const QRect screen = mainScreenFrame();
  if (width() == screen.width() && height() == screen.height()) {
    isFullScreen = true;
    postFrameNote(kWindowFrameChanged, true);
    return;
  }
  if (isChangingWindowFrame) return;
  isChangingWindowFrame = true;
  isFullScreen = false;
  postFrameNote(kWindowFrameChanged, false);
  QPointer<MeetingWindowController> self(this);
  frameChangeTimer_ = orb::MainTimer::once(std::chrono::milliseconds(50), [self] {
    if (self == nullptr) return;
    self->isChangingWindowFrame = false;
    self->postFrameNote(kWindowFrameChanged, false);
  });
}

QSize MeetingWindowController::windowWillResize(const QSize& proposed) {
  const QRect screen = mainScreenFrame();
  if (proposed.height() == screen.height() && proposed.width() == screen.width()) {
    postFrameNote(kWindowFrameWillChange, true);
  }
  return proposed;
}

void MeetingWindowController::resizeEvent(QResizeEvent* event) {
  OrbMacWindowController::resizeEvent(event);
  if (!isVisible()) return;
  windowWillResize(event->size());
  windowDidResize();
}

// ---------------------------------------------------------------- minimise and restore

void MeetingWindowController::windowDidMiniaturize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidMiniaturize"));
  if (meetingSpeakerViewController != nullptr) meetingSpeakerViewController->setMaxButtonisDisplay(true);
  if (meetingSpeakerWindowController != nullptr) {
    meetingSpeakerWindowController->setGeometry(meetingSpeakerWindowController->x(), meetingSpeakerWindowController->y(),
                                                248, 36);
  }
  if (meetingViewController != nullptr && meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->setMeetingSpeakerName(
        QString::fromStdString(meetingViewController->meetingModel()->meetingDetailData()->speakerNameText()));
    meetingSpeakerViewController->disPlayLocalPreview();
  }
  if (meetingViewController != nullptr) meetingViewController->meetingWindwoWillMinimize(true);
}

void MeetingWindowController::windowDidDeminiaturize() {
  meetingLog(QStringLiteral("MeetingWindowController windowDidDeminiaturize"));
  if (meetingSpeakerViewController != nullptr) meetingSpeakerViewController->setMaxButtonisDisplay(false);
  if (meetingSpeakerWindowController != nullptr) {
    meetingSpeakerWindowController->setGeometry(meetingSpeakerWindowController->x(), meetingSpeakerWindowController->y(),
                                                248, 36);
  }
  if (meetingViewController != nullptr) meetingViewController->meetingWindwoWillMinimize(false);
}

// ---------------------------------------------------------------- full screen

void MeetingWindowController::windowWillEnterFullScreen() { isWillEnterFullScreen = true; }
void MeetingWindowController::windowDidEnterFullScreen() { isWillEnterFullScreen = false; }
void MeetingWindowController::windowWillExitFullScreen() { isWillExistFullScreen = true; }

void MeetingWindowController::windowDidExitFullScreen() {
  isWillExistFullScreen = false;
  postFrameNote(kWindowDidExitFullScreen, true);
}

// ---------------------------------------------------------------- cover

void MeetingWindowController::windowDidChangeOcclusionState(bool visible) {
  MeetingViewController* view = meetingViewController;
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
  lastStates_ = now;
  if (!wasMin && isMin) windowDidMiniaturize();
  if (wasMin && !isMin) windowDidDeminiaturize();
  if (!wasFull && isFull) {
    windowWillEnterFullScreen();
    windowDidEnterFullScreen();
  }
  if (wasFull && !isFull) {
    windowWillExitFullScreen();
    windowDidExitFullScreen();
  }
}

bool MeetingWindowController::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
    if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  }
  return OrbMacWindowController::event(event);
}

bool MeetingWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    const bool exposed = windowHandle()->isExposed();
    if (exposed != exposed_) {
      exposed_ = exposed;
      windowDidChangeOcclusionState(exposed);
    }
  }
  return OrbMacWindowController::eventFilter(watched, event);
}

}  // namespace orbui
