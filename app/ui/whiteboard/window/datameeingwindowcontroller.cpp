// The data-meeting window: its content, its two sizes and its close button.
#include "whiteboard/window/datameeingwindowcontroller.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include "orb/orbmodel.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

DataMeeingWindowController::DataMeeingWindowController() {
  setObjectName(QStringLiteral("DataMeeingWindowController"));
}

DataMeeingWindowController::~DataMeeingWindowController() = default;

// ---- the size rule

QSize DataMeeingWindowController::windowWillResize(QSize proposed, QSize /*current*/, QSize screen) {
  return isScreenSized(proposed, screen) ? proposed : QSize(kWidth, kHeight);
}

QPoint DataMeeingWindowController::openingOrigin(const QRect& screen, const QSize& frame, const QRect& keepClear,
                                                 const QRect& keepInSight) {
  constexpr int kClearance = 8;
  // On a 1920 x 1080 screen at (0, 0), a 1080 x 720 frame gets x = 840 / 2 = 420 and y = 360 / 2 -
  // 120 = 60.
  const int x = screen.x() + static_cast<int>((screen.width() - frame.width()) * 0.5);
  int y = screen.y() + static_cast<int>((screen.height() - frame.height()) * 0.5) - 120;
  if (!keepClear.isEmpty() && QRect(QPoint(x, y), frame).intersects(keepClear)) {
    // If keepClear spans y 0 to 100 across that frame, y becomes 100 + 8 = 108.
    y = keepClear.y() + keepClear.height() + kClearance;
  }
  // Tested with the y already moved, so keepInSight wins when both cannot be met: with its top at
  // 800, the frame at 108 would reach 828, so y becomes 800 - 8 - 720 = 72, over keepClear again.
  if (!keepInSight.isEmpty() && QRect(QPoint(x, y), frame).intersects(keepInSight)) {
    y = keepInSight.y() - kClearance - frame.height();
  }
  // On the screen: the bottom edge as far as the top allows, the top always.
  y = std::min(y, screen.y() + screen.height() - frame.height());
  // Must follow the bottom clamp: on a screen 600 high that one gives 600 - 720 = -120, and this
  // brings the top back to 0.
  y = std::max(y, screen.y());
  return QPoint(std::max(x, screen.x()), y);
}

bool DataMeeingWindowController::isScreenSized(QSize frame, QSize screen) {
  // A default QSize is -1 x -1, so an unknown screen never counts as full screen.
  return screen.isValid() && !screen.isEmpty() && frame == screen;
}

QSize DataMeeingWindowController::screenSize() const {
  if (screenSizeForTesting_.isValid()) return screenSizeForTesting_;
  QScreen* s = screen();
  if (s == nullptr) s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().size() : QSize();
}

void DataMeeingWindowController::windowDidResize() {
  // Set before the page is looked up, so the flag is right even when the window has no such
  // content.
  isFullScreen = isScreenSized(size(), screenSize());
  DataMeetingViewController* page = qobject_cast<DataMeetingViewController*>(contentViewController());
  if (page == nullptr) return;
  page->updateWhiteboardWindowByIsFullScreen(isFullScreen);
  // The tabs' width follows the view's.
  page->updateWhiteBoardCollectionView();
}

void DataMeeingWindowController::windowDidEnterFullScreen() {
  isFullScreen = true;
  if (auto* page = qobject_cast<DataMeetingViewController*>(contentViewController()))
    page->updateWhiteBoardWindowDidEnterFullScreen();
}

// ---- closing: the close button asks the page (the leave dialog)

bool DataMeeingWindowController::windowShouldClose() {
  orb::OrbModel::saveLog("DataMeeingWindowController windowShouldClose");
  if (auto* page = qobject_cast<DataMeetingViewController*>(contentViewController()))
    page->showExitDataMeetingAlertView();
  return false;
}

void DataMeeingWindowController::orderFront() { showWindow(); }

void DataMeeingWindowController::orderOut() { hide(); }

void DataMeeingWindowController::orderBack() {
  if (isVisible()) lower();
}

void DataMeeingWindowController::closeWindow() {
  // close() delivers closeEvent before it returns; without the flag that event would be ignored
  // and the leave dialog opened instead.
  closing_ = true;
  close();
  closing_ = false;
}

// ---- the window

void DataMeeingWindowController::loadWindow() {
  setWindowTitle(QStringLiteral("电子白板"));
  // Never smaller than the windowed size (unless the screen is); larger
  // sizes other than the screen's are put back in resizeEvent.
  setMinimumSize(QSize(kWidth, kHeight).boundedTo(screenSize()));
  resize(kWidth, kHeight);
}

void DataMeeingWindowController::setScreenSizeForTesting(QSize size) {
  screenSizeForTesting_ = size;
  // The minimum is derived from the screen's size, so it is computed again whenever that size is
  // replaced.
  setMinimumSize(QSize(kWidth, kHeight).boundedTo(screenSize()));
}

void DataMeeingWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  setContentViewController(DataMeetingViewController::shareInstance());
}

void DataMeeingWindowController::resizeEvent(QResizeEvent* event) {
  OrbMacWindowController::resizeEvent(event);
  // The resize() below can re-enter this handler. The nested call stops here, and the outer one
  // then runs windowDidResize() once, which reads size() and so sees the corrected size, not the
  // event's.
  if (resizing_) return;
  const QSize wanted = windowWillResize(event->size(), event->oldSize(), screenSize());
  if (wanted != event->size()) {
    resizing_ = true;
    resize(wanted);
    resizing_ = false;
  }
  windowDidResize();
}

void DataMeeingWindowController::closeEvent(QCloseEvent* event) {
  if (closing_) {
    OrbMacWindowController::closeEvent(event);
    return;
  }
  // Ignoring the event keeps the window open; whether to leave is decided in the page's dialog.
  event->ignore();
  (void)windowShouldClose();
}

}  // namespace orbui

#include "moc_datameeingwindowcontroller.cpp"
