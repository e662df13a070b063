/*
 * Attaches and detaches panels by reparenting them, and shows or hides the small meeting windows,
 * logging each window operation before acting on it.
 */
#include "meetingpanels/meetingpanel.h"

#include "orb/orbmodel.h"

namespace orbui {
namespace panelcalls {

void logCall(const QString& className, const char* method, const QString& arguments) {
  QString line = className + QLatin1Char(' ') + QString::fromLatin1(method);
  if (!arguments.isEmpty()) line += QLatin1Char(' ') + arguments;
  orb::OrbModel::saveLog(line.toStdString());
}

}  // namespace panelcalls

MeetingPanel::MeetingPanel(QWidget* parent) : OrbMacViewController(parent) {}

void MeetingPanel::removeFromSuperview() {
  if (parentWidget() == nullptr) return;
  hide();
  setParent(nullptr);
}

void MeetingPanel::addToView(QWidget* superview) {
  if (superview == nullptr) return;
  // Qt hides a widget when its parent changes, so show() has to follow setParent(). A panel
  // already in this view keeps its parent and is just shown and raised.
  if (parentWidget() != superview) setParent(superview);
  show();
  raise();
}

MeetingPanelWindow::MeetingPanelWindow(QWidget* parent) : OrbMacWindowController(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void MeetingPanelWindow::orderFront() {
  logCall("orderFront");
  show();
  raise();
}

void MeetingPanelWindow::orderOut() {
  logCall("orderOut");
  hide();
}

void MeetingPanelWindow::closeWindow() {
  logCall("close");
  // The window is hidden, not destroyed, so orderFront() can show the same instance again.
  hide();
}

}  // namespace orbui
