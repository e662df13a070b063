/*
 * Runs Qt's events between checks of a condition, which is tested before the time limit, so one
 * already true succeeds at once.
 */
#include "meeting_x11_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace meetingx11 {

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

}  // namespace meetingx11
