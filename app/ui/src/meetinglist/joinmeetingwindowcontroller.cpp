/*
 * Wraps the shared join panel in a window of its own. All set-up happens once the window has
 * loaded; number entry and joining stay with the panel's own controller.
 */
#include "meetinglist/joinmeetingwindowcontroller.h"

#include "meetinglist/joinmeetingviewcontroller.h"

namespace orbui {

JoinMeetingWindowController::JoinMeetingWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("JoinMeetingWindowController"));
}

JoinMeetingWindowController::~JoinMeetingWindowController() = default;

void JoinMeetingWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  auto* panel = OrbViewController::shareInstance<JoinMeetingViewController>();
  setContentViewController(panel);
  setMovableByWindowBackground(false);
  setZoomButtonHidden(this, true);
  setStandardButtonsEnabled(this, false, true, false);
  // Not resizable; clear and not opaque behind the panel's backdrop.
  const QSize size = panel->size().isValid() && !panel->size().isEmpty()
                         ? panel->size()
                         : QSize(JoinMeetingViewController::kPanelWidth, JoinMeetingViewController::kPanelHeight);
  // A panel without a usable size, for instance one with zero width, gets 400 by 260 instead;
  // otherwise the window takes the size the panel already has.
  setFixedSize(size);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

}  // namespace orbui

#include "moc_joinmeetingwindowcontroller.cpp"
