#pragma once
// DataMeeingWindowController: the data-meeting window ("电子白板"). It holds
// the shared DataMeetingViewController as its content and has exactly two
// sizes: 1080 x 720 points, or the size of the screen it is on (full
// screen). A drag of its edge never changes its size. Its close button
// opens the leave dialog and never closes the window; the meeting window
// closes it when the data meeting has ended.
//
// Main thread only.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class DataMeeingWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1080;
  static constexpr int kHeight = 720;
  static DataMeeingWindowController* shareInstance() {
    return OrbMacWindowController::shareInstance<DataMeeingWindowController>();
  }
  DataMeeingWindowController();
  ~DataMeeingWindowController() override;

  bool isFullScreen = false;

  // The size rule: the proposed size when it is the screen's, else 1080 x 720.
  static QSize windowWillResize(QSize proposed, QSize current, QSize screen);
  // Where the window opens on `screen` (the top-left corner of a frame of
  // `frame`'s size): centred across the screen, 120 above its middle; lower
  // when that frame would lie over `keepClear` (the floating speaker window,
  // which stays above every window: it would cover the board's top bar),
  // its top then 8 below keepClear's bottom edge; higher when it would lie
  // over `keepInSight` (the meeting's tool bar, which the user reaches
  // beside the board), its bottom then 8 above keepInSight's top edge; and
  // never past the screen's edges (its top first).
  static QPoint openingOrigin(const QRect& screen, const QSize& frame, const QRect& keepClear,
                              const QRect& keepInSight = QRect());
  // Full screen exactly when the frame's size equals the screen's.
  static bool isScreenSized(QSize frame, QSize screen);
  // The size of the screen the window is on (the test's size when set).
  QSize screenSize() const;
  void setScreenSizeForTesting(QSize size);

  // The delegate's steps (resizeEvent and closeEvent call them; tests too).
  void windowDidResize();
  bool windowShouldClose();
  void windowDidEnterFullScreen();
  // Shown, raised and made key (the meeting window's step).
  void orderFront();
  // Hidden (not closed).
  void orderOut();
  // Sent behind the other windows (the meeting window's step).
  void orderBack();
  // Closed by the meeting window (closeEvent then lets it close).
  void closeWindow();

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool closing_ = false;
  bool resizing_ = false;
  QSize screenSizeForTesting_;
};

}  // namespace orbui
