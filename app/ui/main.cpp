// orb: the desktop client. The window system's application, the models'
// main queue on its event loop, SIGINT and SIGTERM into the delegate's stop;
// everything else (arguments, the windows, the service) is the delegate's.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <cerrno>

#include "base/mainqueueexecutor.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "shell/appdelegate.h"

namespace {

// The signal handler's end of the pipe (written with one byte per signal).
int gSignalWrite = -1;

void onStopSignal(int signo) {
  const int saved = errno;
  const char byte = char(signo);
  [[maybe_unused]] ssize_t n = write(gSignalWrite, &byte, 1);
  errno = saved;
}

// SIGINT and SIGTERM reach the event loop through a pipe; false when it
// cannot be made.
bool installStopSignals(QObject* owner) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  gSignalWrite = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [fd = fds[0]] {
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    orbui::AppDelegate::sharedDelegate().stop(0);
  });
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is Qt's choice (xcb on X) unless QT_QPA_PLATFORM says.
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);
  orbui::installMainQueueExecutor();
  installStopSignals(&app);

  const int code = orbui::AppDelegate::sharedDelegate().run(argc, argv);

  orbui::removeMainQueueExecutor();
  orbui::OrbMacWindowController::releaseAllInstances();
  orbui::OrbViewController::releaseAllInstances();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return code;
}
