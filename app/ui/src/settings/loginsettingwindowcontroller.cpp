#include "settings/loginsettingwindowcontroller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "base/keyboardaccess.h"
#include "calling/meetingcallingviewcontroller.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"

namespace orbui {

LoginSettingWindowController::LoginSettingWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("LoginSettingWindowController"));
  setWindowTitle(QStringLiteral("设置"));
}

LoginSettingWindowController::~LoginSettingWindowController() {
  // The switcher lives on as its class's shared instance.
  if (loginSettingViewController && loginSettingViewController->parentWidget() == this) {
    setContentViewController(nullptr);
  }
}

void LoginSettingWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  loginSettingViewController = OrbViewController::shareInstance<LoginSettingViewController>();
  meetingCallingViewController = OrbViewController::registeredInstance<MeetingCallingViewController>();
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  // Not resizable: the switcher's size.
  setFixedSize(LoginSettingViewController::kViewWidth, LoginSettingViewController::kViewHeight);
  if (!orb::OrbModel::getIsInFocusMode()) hostSettingView(loginSettingViewController);
}

void LoginSettingWindowController::hostSettingView(LoginSettingViewController* view) {
  if (view == nullptr) return;
  LoginSettingWindowController* window = shareInstance<LoginSettingWindowController>();
  window->loginSettingViewController = view;
  if (window->contentViewController() == view && view->parentWidget() == window) {
    view->show();
    return;
  }
  // The switcher was elsewhere (the in-meeting panel, a window of its own).
  if (window->contentViewController() == view) window->setContentViewController(nullptr);
  view->setWindowFlag(Qt::Window, false);
  window->setContentViewController(view);
}

void LoginSettingWindowController::closeSettingWindow() {
  if (auto* window = registeredInstance<LoginSettingWindowController>(); window != nullptr && window->isVisible()) {
    window->close();
  }
}

LoginSettingWindowController* LoginSettingWindowController::frontSettingWindow() {
  LoginSettingWindowController* window = shareInstance<LoginSettingWindowController>();
  auto* view = OrbViewController::shareInstance<LoginSettingViewController>();
  if (orb::OrbModel::getIsInFocusMode()) {
    // The in-meeting panel holds the switcher: that panel comes forward,
    // this window stays as it is.
    QWidget* host = view->window();
    if (host != window && host != view && host->isVisible()) {
      host->raise();
      host->activateWindow();
      return window;
    }
  }
  hostSettingView(view);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
  }
  if (!window->isVisible()) {
    // The alerts over the pages give every title-bar button back.
    setZoomButtonHidden(window, true);
    window->showWindow();
    if (window->loginSettingViewController && window->contentViewController() == window->loginSettingViewController) {
      window->loginSettingViewController->shownPageWillAppear();
    }
    return window;
  }
  window->showWindow();
  return window;
}

void LoginSettingWindowController::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window as its close button does (a control that
  // takes Escape itself, an open list, keeps it).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  // Return on a button the keyboard is on presses it.
  if (keyboardaccess::isReturnKey(event) && keyboardaccess::pressFocusedButtonWithin(this)) {
    event->accept();
    return;
  }
  OrbMacWindowController::keyPressEvent(event);
}

void LoginSettingWindowController::closeEvent(QCloseEvent* event) {
  OrbMacWindowController::closeEvent(event);
  if (event->isAccepted()) windowWillClose();
}

void LoginSettingWindowController::windowWillClose() {
  // 1.
  if (auto* view = OrbViewController::registeredInstance<LoginSettingViewController>()) view->clearViewController();
  // 2. The outgoing-call page as it is now (tests and logouts make new ones).
  if (auto* calling = OrbViewController::registeredInstance<MeetingCallingViewController>()) {
    meetingCallingViewController = calling;
  }
  const bool visible = meetingCallingViewController && meetingCallingViewController->window() != nullptr &&
                       meetingCallingViewController->window()->isVisible();
  orb::ConsoleLog(std::string("meetingCallingWindow.isVisible = ") + (visible ? "1" : "0"));
  // 3.
  if (visible) meetingCallingViewController->startLocalCameraCapturer();
}

}  // namespace orbui
