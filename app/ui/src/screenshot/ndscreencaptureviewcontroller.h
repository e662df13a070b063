#pragma once
// NDScreenCaptureViewController: the screenshot tool (one entry, used by the
// chat view's screenshot button and by the hot key).
//
//   auto* tool = OrbViewController::shareInstance<NDScreenCaptureViewController>();
//   tool->startScreenCaptureWithExcludeWindow(exclude ? &windowId : nullptr,
//       [](const QImage& image, const QString& path) { ... });

#include <QString>

#include <cstdint>
#include <functional>

#include "base/orbviewcontroller.h"

class QImage;

namespace orbui {

class NDScreenCaptureViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The finished picture and the path of its file.
  using CompleteCallback = std::function<void(const QImage& image, const QString& imagePath)>;

  explicit NDScreenCaptureViewController(QWidget* parent = nullptr);
  ~NDScreenCaptureViewController() override;

  // Starts a capture, leaving the window with that number (an X11 window id)
  // out when given (null: none). Ignored (the callback dropped) while a
  // capture runs.
  void startScreenCaptureWithExcludeWindow(const uint32_t* excludeWindow, CompleteCallback complete);
  // Ends the capture without calling the completion.
  void stopScreenCapture();
  bool isScreenCapturing() const { return isScreenCapturing_; }

 private:
  bool isScreenCapturing_ = false;
};

}  // namespace orbui
