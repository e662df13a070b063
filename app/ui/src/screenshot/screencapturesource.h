#pragma once
// Where the screenshot tool takes its pictures and its window list from:
// the X server (xcb for the windows, QScreen::grabWindow(0) for the frozen
// picture), or any other platform's primary screen without a window list.
// Tests put their own source in place (NDScreenCaptureViewController::
// setScreenCaptureSource).
//
// Rectangles handed to a source have a top-left origin, in points of the
// primary screen; pictures come back in pixels (devicePixelRatio set).

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace orbui {

// One on-screen window as the window system describes it.
struct ScreenWindowDescription {
  uint32_t number = 0;
  // 0: an ordinary window (a top-level client); other layers are not highlighted.
  int layer = 0;
  // Top-left origin, points.
  QRect bounds;
};

class ScreenCaptureSource {
 public:
  virtual ~ScreenCaptureSource();

  // The primary screen's size in points.
  virtual QSize screenSize() = 0;
  // The numbers of the mapped top-level windows, front to back.
  virtual std::vector<uint32_t> onScreenWindowNumbers() = 0;
  // Their descriptions, front to back.
  virtual std::vector<ScreenWindowDescription> onScreenWindowDescriptions() = 0;
  // The screen inside `rect` as the listed windows make it up now (a null
  // picture when none can be taken).
  virtual QImage screenImage(const std::vector<uint32_t>& windows, const QRect& rect) = 0;
  // One window's own picture inside `rect` (null when the platform cannot
  // take one: the caller crops the frozen picture instead).
  virtual QImage windowImage(uint32_t window, const QRect& rect) = 0;
};

// The X server of the application's display when it runs on xcb, else the
// primary screen alone.
std::unique_ptr<ScreenCaptureSource> makeDefaultScreenCaptureSource();

}  // namespace orbui
