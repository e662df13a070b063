// Placeholder until the screenshot tool lands.
#include <QImage>

#include "chat/chatui.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screencapturewindowcontroller.h"

namespace orbui {

NDScreenCaptureViewController::NDScreenCaptureViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("NDScreenCaptureViewController"));
}
NDScreenCaptureViewController::~NDScreenCaptureViewController() = default;
// Writes a log line and nothing else: the window list is not read, the callback is not run and
// isScreenCapturing_ is not touched.
void NDScreenCaptureViewController::startScreenCaptureWithExcludeWindow(const uint32_t*, CompleteCallback) {
  chatLog(QStringLiteral("NDScreenCaptureViewController startScreenCaptureWithExcludeWindow"));
}
// Resets the flag without looking at its value, so a stop with no capture running, or a second
// stop, changes nothing more.
void NDScreenCaptureViewController::stopScreenCapture() { isScreenCapturing_ = false; }

ScreenCaptureWindowController::ScreenCaptureWindowController() {
  setObjectName(QStringLiteral("ScreenCaptureWindowController"));
}
ScreenCaptureWindowController::~ScreenCaptureWindowController() = default;
// This and the next three calls have empty bodies, so they may come in any order.
void ScreenCaptureWindowController::setOverlayFrame(const QRect&) {}
void ScreenCaptureWindowController::orderFrontAsKeyWindow() {}
void ScreenCaptureWindowController::closeOverlay() {}
void ScreenCaptureWindowController::windowDidLoad() {}

}  // namespace orbui

#include "moc_ndscreencaptureviewcontroller.cpp"
#include "moc_screencapturewindowcontroller.cpp"
