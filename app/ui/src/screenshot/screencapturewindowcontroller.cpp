// The screenshot overlay window: frameless, full screen, above every other
// window and outside the window manager's hands.
#include "screenshot/screencapturewindowcontroller.h"

#include <QGuiApplication>
#include <QRect>
#include <QWindow>

namespace orbui {

ScreenCaptureWindowController::ScreenCaptureWindowController() {
  setObjectName(QStringLiteral("ScreenCaptureWindowController"));
}

ScreenCaptureWindowController::~ScreenCaptureWindowController() = default;

void ScreenCaptureWindowController::windowDidLoad() {
  // With the window manager bypassed, nothing else places, decorates or focuses this window, so
  // its geometry and activation are set explicitly below.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
  setAttribute(Qt::WA_TranslucentBackground, false);
  // The window stays opaque, and Qt does not fill it with the palette's background before
  // painting.
  setAutoFillBackground(false);
  setMovableByWindowBackground(false);
  setWindowTitle(QStringLiteral("NDScreenCaptureWindowController"));
}

void ScreenCaptureWindowController::setOverlayFrame(const QRect& frame) {
  loadWindowIfNeeded();
  setGeometry(frame);
}

void ScreenCaptureWindowController::orderFrontAsKeyWindow() {
  loadWindowIfNeeded();
  show();
  raise();
  // A window that bypasses the window manager is not given the keyboard on X11 by being shown; it
  // has to be activated explicitly, after show().
  activateWindow();
}

void ScreenCaptureWindowController::closeOverlay() {
  // Only hides the window, so the same object can be shown again; calling this while hidden does
  // nothing.
  if (isVisible()) hide();
}

}  // namespace orbui

#include "moc_screencapturewindowcontroller.cpp"
