/*
 * Helpers that drive the Qt windows from a test, and the sandbox that isolates one test from the
 * next. Widgets and actions are looked up by object name across the application's top-level
 * widgets, then clicked, triggered or typed into; a target that can't be used adds a test failure
 * and returns false. drainQtEvents runs the work such input leaves behind. GuiSandbox's SetUp and
 * TearDown belong in pairs, since TearDown restores the environment that SetUp recorded.
 */
#include "gui_fixture.h"

#include <sys/stat.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

#include "base/ndalertviewcontroller.h"
#include "base/ndfilepanel.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "meeting/devicecalls.h"

namespace orbuitest {

// A visible match wins at once; otherwise the first hidden one found is returned, or null when
// none has both the name and the type. This matters when several windows hold a widget of the same
// name.
QWidget* findWidget(const QString& name, const QMetaObject& type) {
  QWidget* hidden = nullptr;
  const auto consider = [&](QWidget* w) -> QWidget* {
    if (w->objectName() != name || !w->metaObject()->inherits(&type)) return nullptr;
    if (w->isVisible()) return w;
    if (hidden == nullptr) hidden = w;
    return nullptr;
  };
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (QWidget* w = consider(top)) return w;
    for (QWidget* child : top->findChildren<QWidget*>(name)) {
      if (QWidget* w = consider(child)) return w;
    }
  }
  return hidden;
}

// Runs rounds until one finds nothing more to do, and returns how many did work: 0 means it was
// idle from the start. The cap of 100 ends the loop when events keep creating new ones, so a
// return of 100 means that it may not be idle yet.
size_t drainQtEvents() {
  size_t rounds = 0;
  for (int i = 0; i < 100; ++i) {
    // The bridge's device calls run on their own thread: their answers
    // come as posted events once they ended.
    const bool answered = orbui::DeviceCalls::shared().settle(std::chrono::seconds(10));
    QCoreApplication::sendPostedEvents();
    // Deferred deletions need this explicit call: outside a running event loop the plain
    // sendPostedEvents leaves deleteLater objects alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool more = (QCoreApplication::eventDispatcher() != nullptr &&
                       QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) ||
                      answered;
    if (!more) return rounds;
    ++rounds;
  }
  return rounds;
}

// Takes the first match in any top-level widget, shown or hidden, unlike findWidget.
QAction* findAction(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* action = top->findChild<QAction*>(name)) return action;
  }
  return nullptr;
}

bool triggerActionNamed(const QString& name) {
  QAction* action = findAction(name);
  if (action == nullptr) {
    ADD_FAILURE() << "triggerAction: no action named " << name.toStdString();
    return false;
  }
  // QAction::trigger does nothing on a disabled action, so without this check the test would go on
  // as if it had run.
  if (!action->isEnabled()) {
    ADD_FAILURE() << "triggerAction: " << name.toStdString() << " is disabled";
    return false;
  }
  action->trigger();
  return true;
}

void waitForQtEvents(int ms) {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, ms);
}

// The event goes straight to the widget, so one that another widget covers still gets the click;
// clickWidgetAsUser notices that.
bool clickWidget(QWidget* widget) {
  if (!widget->isVisible()) {
    ADD_FAILURE() << "click: " << widget->objectName().toStdString() << " is not shown";
    return false;
  }
  if (!widget->isEnabled()) {
    ADD_FAILURE() << "click: " << widget->objectName().toStdString() << " is disabled";
    return false;
  }
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  return true;
}

bool clickWidgetAsUser(QWidget* widget) {
  if (!widget->isVisible() || !widget->isEnabled()) return clickWidget(widget);  // the same failures
  QWidget* top = widget->window();
  const QPoint at = widget->mapTo(top, widget->rect().center());
  QWidget* hit = top->childAt(at);
  // childAt returns null where no child lies at the point, so the window itself is what gets hit.
  if (hit == nullptr) hit = top;
  // A hit on a descendant counts as a hit on the widget, such as a label laid inside a button.
  if (hit != widget && !widget->isAncestorOf(hit)) {
    ADD_FAILURE() << "click: " << widget->objectName().toStdString() << " is covered by "
                  << hit->metaObject()->className() << " \"" << hit->objectName().toStdString() << "\"";
    return false;
  }
  if (top->windowHandle() == nullptr) {
    ADD_FAILURE() << "click: the window of " << widget->objectName().toStdString() << " is not shown";
    return false;
  }
  // Sent to the native window at window coordinates, so Qt itself picks the receiving widget, as
  // with a real mouse.
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  return true;
}

// Nothing is cleared first: unselected text already in the field stays, and the new keys add to
// it.
bool typeIntoWidget(QWidget* widget, const QString& text) {
  if (!widget->isEnabled()) {
    ADD_FAILURE() << "typeInto: " << widget->objectName().toStdString() << " is disabled";
    return false;
  }
  widget->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(widget, text);
  return true;
}

void GuiSandbox::SetUp(const std::string& home) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  hadRuntimeDir_ = old != nullptr;
  // Copied because the setenv below may invalidate the pointer getenv returned.
  if (old != nullptr) oldRuntimeDir_ = old;
  // mkdir makes only this last folder, so home must already exist.
  runtimeDir_ = home + "/run";
  ::mkdir(runtimeDir_.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  orbui::NDAlertViewController::resetSeam();
  orbui::NDFilePanel::resetSeam();
  if (auto* toast = orbui::OrbMacWindowController::registeredInstance<orbui::NDShowMessageWindowController>()) {
    toast->dismissNow();
  }
}

void GuiSandbox::TearDown() {
  orbui::NDAlertViewController::resetSeam();
  orbui::NDFilePanel::resetSeam();
  if (auto* toast = orbui::OrbMacWindowController::registeredInstance<orbui::NDShowMessageWindowController>()) {
    toast->dismissNow();
  }
  // Modal windows are closed before the general hiding, so that a dialog ends as dismissed rather
  // than just vanishing. The second loop fetches the list afresh, and also hides a window that
  // refused to close.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->isModal()) top->close();
  }
  // The windows are the run's ones: the next test finds them hidden, as
  // they are made, and the main-window flag off (a test's own end may miss
  // one its code opened, a ringing call's window, the main window after a
  // login).
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) top->hide();
  }
  orbui::OrbViewController::setIsOnMasterView(false);
  // A variable that was unset is removed again, not left as an empty string.
  if (hadRuntimeDir_) {
    ::setenv("XDG_RUNTIME_DIR", oldRuntimeDir_.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace orbuitest
