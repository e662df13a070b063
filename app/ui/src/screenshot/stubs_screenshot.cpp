// Placeholder until the screenshot tool lands.
#include <QImage>

#include "chat/chatui.h"
#include "screenshot/ndscreencaptureviewcontroller.h"

namespace orbui {

NDScreenCaptureViewController::NDScreenCaptureViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("NDScreenCaptureViewController"));
}
NDScreenCaptureViewController::~NDScreenCaptureViewController() = default;
void NDScreenCaptureViewController::startScreenCaptureWithExcludeWindow(const uint32_t*, CompleteCallback) {
  chatLog(QStringLiteral("NDScreenCaptureViewController startScreenCaptureWithExcludeWindow"));
}

}  // namespace orbui

#include "moc_ndscreencaptureviewcontroller.cpp"
