// The event loop's worst stall while something runs on the GUI thread: a
// zero timer beside the work, and the longest time between two of its turns.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace orbuitest {

struct StallRun {
  qint64 longestMs = 0;  // the longest time between two of the timer's turns
  bool finished = false; // finished() held before the bound
};

// Turns the event loop with a zero timer beside it, calling onTurn at each of
// the timer's turns, until finished() holds (asked after each turn of the
// loop) or `bound` of real time passed.
inline StallRun MeasureStalls(const std::function<void()>& onTurn, const std::function<bool()>& finished,
                              std::chrono::milliseconds bound) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  StallRun run;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    run.longestMs = std::max(run.longestMs, now - last);
    last = now;
    onTurn();
  });
  probe.start();
  while (clock.elapsed() < bound.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (finished()) {
      run.finished = true;
      break;
    }
  }
  probe.stop();
  run.longestMs = std::max(run.longestMs, clock.elapsed() - last);
  return run;
}

}  // namespace orbuitest
