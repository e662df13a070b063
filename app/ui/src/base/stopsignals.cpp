/*
 * Carries SIGINT and SIGTERM out of the handler, through a pipe, to a callback run by the event
 * loop. The globals hold one pipe at a time, so installing first removes the previous setup. The
 * handler goes in last and comes out first, while the pipe is open.
 */
#include "base/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

namespace orbui {

namespace stopsignals_detail {
std::atomic<int> gWrite{-1};
int gRead = -1;
QPointer<QSocketNotifier> gNotifier;

void onSignal(int signo) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = char(signo);
  const int fd = gWrite.load();
  if (fd >= 0) {
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
}  // namespace stopsignals_detail

bool installStopSignals(QObject* owner, std::function<void(int)> onSignal) {
  using namespace stopsignals_detail;
  removeStopSignals();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  gRead = fds[0];
  gWrite.store(fds[1]);
  gNotifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, owner);
  QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [fd = fds[0], onSignal = std::move(onSignal)] {
    char bytes[16];
    ssize_t n;
    // The pipe is non-blocking, so read fails once it is empty and the loop ends; SIGTERM arrives
    // as byte 15 and gives onSignal(15).
    while ((n = read(fd, bytes, sizeof bytes)) > 0) {
      for (ssize_t i = 0; i < n; ++i) onSignal(int(bytes[i]));
    }
  });
  setHandler(stopsignals_detail::onSignal);
  return true;
}

void removeStopSignals() {
  using namespace stopsignals_detail;
  if (gRead < 0) return;
  setHandler(SIG_DFL);
  delete gNotifier.data();
  // The -1 is stored before the close, so a handler that starts later skips its write.
  const int w = gWrite.exchange(-1);
  close(w);
  close(gRead);
  gRead = -1;
}

}  // namespace orbui
