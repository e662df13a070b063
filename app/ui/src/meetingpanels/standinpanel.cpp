#include "meetingpanels/standinpanel.h"

#include <mutex>

#include "orb/orbmodel.h"

namespace orbui {
namespace {

std::mutex& standInCallsLock() {
  static std::mutex lock;
  return lock;
}
QStringList& standInCallList() {
  static QStringList list;
  return list;
}

}  // namespace

namespace standins {

QStringList calls() {
  std::lock_guard<std::mutex> guard(standInCallsLock());
  return standInCallList();
}

void clearCalls() {
  std::lock_guard<std::mutex> guard(standInCallsLock());
  standInCallList().clear();
}

int countOf(const QString& call) {
  std::lock_guard<std::mutex> guard(standInCallsLock());
  return static_cast<int>(standInCallList().count(call));
}

void logCall(const QString& className, const char* method, const QString& arguments) {
  QString line = className + QLatin1Char(' ') + QString::fromLatin1(method);
  // Empty arguments add no trailing space, and countOf compares whole lines: "A close" does not
  // match "A close 1".
  if (!arguments.isEmpty()) line += QLatin1Char(' ') + arguments;
  orb::OrbModel::saveLog(line.toStdString());
  // Taken only after saveLog has returned, so the log write does not hold up threads that read the
  // list.
  std::lock_guard<std::mutex> guard(standInCallsLock());
  standInCallList().append(line);
}

}  // namespace standins

StandInPanel::StandInPanel(QWidget* parent) : OrbMacViewController(parent) {}

void StandInPanel::removeFromSuperview() {
  if (parentWidget() == nullptr) return;
  hide();
  setParent(nullptr);
}

void StandInPanel::addToView(QWidget* superview) {
  if (superview == nullptr) return;
  // Changing the parent hides a widget, so show() has to follow.
  if (parentWidget() != superview) setParent(superview);
  show();
  raise();
}

StandInWindow::StandInWindow(QWidget* parent) : OrbMacWindowController(parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void StandInWindow::orderFront() {
  logCall("orderFront");
  show();
  raise();
}

void StandInWindow::orderOut() {
  logCall("orderOut");
  hide();
}

void StandInWindow::closeWindow() {
  logCall("close");
  hide();
}

}  // namespace orbui
