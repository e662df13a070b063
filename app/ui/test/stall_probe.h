// The event loop's worst stall while something runs on the GUI thread: a
// zero timer beside the work, and the longest time between two of its turns,
// less the time the machine kept the thread waiting for a processor meanwhile
// (its run-queue wait, /proc/thread-self/schedstat): what the window's own
// work or waits took, not the other programs of a busy machine. Where the
// kernel does not tell the wait, the stall is the whole time between turns.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace orbuitest {

struct StallRun {
  qint64 longestMs = 0;  // the longest time between two of the timer's turns, run-queue wait left out
  bool finished = false; // finished() held before the bound
};

// The calling thread's run-queue wait so far, in ns (0 where the kernel does
// not tell it). Made on the thread it measures.
class RunQueueWait {
 public:
  RunQueueWait() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~RunQueueWait() {
    if (fd_ >= 0) ::close(fd_);
  }
  RunQueueWait(const RunQueueWait&) = delete;
  RunQueueWait& operator=(const RunQueueWait&) = delete;
  // Whether the kernel tells the wait at all.
  bool Told() const { return fd_ >= 0; }
  int64_t Ns() const {
    if (fd_ < 0) return 0;
    char text[128];
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    unsigned long long running = 0, waiting = 0;
    return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? static_cast<int64_t>(waiting) : 0;
  }

 private:
  int fd_;
};

// Where the probe takes its times: the time since the run's start in ms and
// the thread's run-queue wait so far in ns. The real ones are a monotonic
// clock and RunQueueWait; a test gives its own to check the figure against
// the times it was given.
struct StallSources {
  std::function<qint64()> nowMs;
  std::function<int64_t()> waitNs;
};

// Turns the event loop with a zero timer beside it, calling onTurn at each of
// the timer's turns, until finished() holds (asked after each turn of the
// loop) or `bound` passed on the sources' clock.
inline StallRun MeasureStalls(const std::function<void()>& onTurn, const std::function<bool()>& finished,
                              std::chrono::milliseconds bound, const StallSources& sources) {
  qint64 last = sources.nowMs();
  int64_t lastWaitNs = sources.waitNs();
  StallRun run;
  // The time since the last turn, less the run-queue wait meanwhile.
  const auto stallSinceLast = [&](qint64 now) {
    const int64_t waitNs = sources.waitNs();
    const qint64 stall = (now - last) - static_cast<qint64>((waitNs - lastWaitNs) / 1'000'000);
    lastWaitNs = waitNs;
    return stall;
  };
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = sources.nowMs();
    run.longestMs = std::max(run.longestMs, stallSinceLast(now));
    last = now;
    onTurn();
  });
  probe.start();
  while (sources.nowMs() < bound.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (finished()) {
      run.finished = true;
      break;
    }
  }
  probe.stop();
  run.longestMs = std::max(run.longestMs, stallSinceLast(sources.nowMs()));
  return run;
}

// The same on the real clock and the calling thread's run-queue wait.
inline StallRun MeasureStalls(const std::function<void()>& onTurn, const std::function<bool()>& finished,
                              std::chrono::milliseconds bound) {
  QElapsedTimer clock;
  clock.start();
  const RunQueueWait queue;
  return MeasureStalls(onTurn, finished, bound, {[&clock] { return clock.elapsed(); }, [&queue] { return queue.Ns(); }});
}

}  // namespace orbuitest
