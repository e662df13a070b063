/*
 * Sets up the main window around the shared MasterViewController and brings it up in the middle of
 * the primary screen. windowDidLoad gives the window its content, title and size.
 * showCentredAndActivate has the window loaded first and only then places and shows it, so the
 * centring works with that size.
 */
#include "master/masterwindowcontroller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "master/masterviewcontroller.h"
#include "orb/versionutil.h"

namespace orbui {

MasterWindowController::MasterWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("MasterWindowController"));
}

MasterWindowController::~MasterWindowController() = default;

void MasterWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  setContentViewController(OrbViewController::shareInstance<MasterViewController>());
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  setWindowTitle(QString::fromStdString(orb::NDVersionUtil::getAppName()));
  // Its views are laid out for this size: the window grows, never shrinks
  // below it (smaller, the sidebar's labels ran into each other).
  setMinimumSize(MasterViewController::kWidth, MasterViewController::kHeight);
  resize(MasterViewController::kWidth, MasterViewController::kHeight);
}

MasterViewController* MasterWindowController::masterViewController() const {
  return OrbViewController::shareInstance<MasterViewController>();
}

void MasterWindowController::showCentredAndActivate() {
  loadWindowIfNeeded();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // frameGeometry includes the title bar and move() places the frame's corner, so the two agree.
    // Without a screen the window is shown where it stands.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  showWindow();
}

}  // namespace orbui
