// orb: the desktop client. The window system's application, the models'
// main queue on its event loop, SIGINT and SIGTERM into the delegate's stop;
// everything else (arguments, the windows, the service) is the delegate's.
#include <QApplication>
#include <QStyleFactory>

#include "base/keyboardaccess.h"
#include "base/mainqueueexecutor.h"
#include "base/ndaccessibleapplication.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "base/qttranslations.h"
#include "base/stopsignals.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelhelpers.h"
#include "shell/appdelegate.h"
#include "shell/shelllog.h"

int main(int argc, char** argv) {
  orbui::startTraceBegin();
  // The terminal carries orb's own messages to the user only: the console
  // log goes to the application log.
  orb::SetConsoleLogEcho(false);
  // The platform plugin is Qt's choice (xcb on X) unless QT_QPA_PLATFORM says.
  QApplication app(argc, argv);
  orbui::startTrace("QApplication");
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs and menus in the window's language.
  orbui::installQtTranslations();
  // Open menus in the accessibility tree.
  orbui::installAccessibleApplication();
  // The keyboard's focus mark in every window.
  orbui::keyboardaccess::installFocusRing();
  orbui::installMainQueueExecutor();
  orbui::installStopSignals(&app, [](int) { orbui::AppDelegate::sharedDelegate().stop(0); });

  const int code = orbui::AppDelegate::sharedDelegate().run(argc, argv);

  orbui::removeStopSignals();
  orbui::removeMainQueueExecutor();
  orbui::OrbMacWindowController::releaseAllInstances();
  orbui::OrbViewController::releaseAllInstances();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The models' workers laid out text (the chat's message sizes): their
  // font caches go with them now, while Qt's statics that hold them stand.
  mtc::platform::DispatchQueue::endPool();
  return code;
}
