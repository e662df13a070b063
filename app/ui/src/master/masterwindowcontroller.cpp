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
  setContentViewController(shareInstance<MasterViewController>());
  setMovableByWindowBackground(true);
  hideZoomButton();
  window()->setWindowTitle(QString::fromStdString(orb::NDVersionUtil::getAppName()));
  window()->resize(MasterViewController::kWidth, MasterViewController::kHeight);
}

MasterViewController* MasterWindowController::masterViewController() const {
  return shareInstance<MasterViewController>();
}

void MasterWindowController::showCentredAndActivate() {
  QWidget* w = window();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    QRect frame = w->frameGeometry();
    frame.moveCenter(area.center());
    w->move(frame.topLeft());
  }
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace orbui
