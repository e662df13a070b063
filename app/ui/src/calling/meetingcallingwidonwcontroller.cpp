// The outgoing-call window.
#include "calling/meetingcallingwidonwcontroller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

MeetingCallingWidonwController::MeetingCallingWidonwController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("MeetingCallingWidonwController"));
}

MeetingCallingWidonwController::~MeetingCallingWidonwController() = default;

void MeetingCallingWidonwController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  meetingCallingViewController = OrbViewController::shareInstance<MeetingCallingViewController>();
  setContentViewController(meetingCallingViewController);
  setFixedSize(MeetingCallingViewController::kWidth, MeetingCallingViewController::kHeight);
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
}

void MeetingCallingWidonwController::showCentred() {
  loadWindowIfNeeded();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  showWindow();
}

bool MeetingCallingWidonwController::windowShouldClose() {
  const char* line = "MeetingCallingWidonwController windowShouldClose";
  orb::ConsoleLog(line);
  orb::OrbModel::saveLog(line);
  if (meetingCallingViewController) {
    meetingCallingViewController->closeMeetingCallingView();
    meetingCallingViewController->ports().bringMainWindowToFront();
  }
  return true;
}

void MeetingCallingWidonwController::closeEvent(QCloseEvent* event) {
  if (windowShouldClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace orbui
