#pragma once
// The screenshot overlay: ScreenCaptureWindowController (one per process,
// through shareInstance) is the frameless full-screen window kept on top of
// every other one and bypassing the window manager; its content is the
// screenshot tool's page. ScreenCaptureWindow answers that it can become the
// key and the main window (it takes the keyboard and the mouse while shown).

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class ScreenCaptureWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  ScreenCaptureWindowController();
  ~ScreenCaptureWindowController() override;

  // Puts the window over (0, 0, width, height) of the primary screen.
  void setOverlayFrame(const QRect& frame);
  // Shows it in front of everything, with the keyboard.
  void orderFrontAsKeyWindow();
  // Hides it and lets the keyboard go.
  void closeOverlay();

  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return true; }

 protected:
  void windowDidLoad() override;
};

// The overlay window itself is the controller's widget.
using ScreenCaptureWindow = ScreenCaptureWindowController;

}  // namespace orbui
