#pragma once
// Timers and delays of the windows, on the models' clock (orb::Clock) and
// the main queue (orb::MainTimer): in the program they follow the steady
// clock; a test installs orb::ManualClock and moves them by advancing it.
//
// after(ms, guard, fn): fn once, on the main thread, ms from now, unless
// the guard object is gone by then (or was given as nullptr: no guard).
// UiTimer: a repeating or one-shot timer a controller keeps as a member;
// stop() or its destruction cancels it, and a cancelled timer's block never
// runs afterwards.
//
//   uitimer::after(2000, this, [this] { hideBanner(); });
//   tick_.startRepeating(1000, this, [this] { onTick(); });

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace orb {
class MainTimer;
}

namespace orbui {

namespace uitimer {
using Block = std::function<void()>;
void after(int ms, QObject* guard, Block fn);
}  // namespace uitimer

class UiTimer {
 public:
  UiTimer() = default;
  ~UiTimer();
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;

  // (Re)starts the timer: fn every ms (the first after one period), or once.
  // A running timer is cancelled first.
  void startRepeating(int ms, QObject* guard, uitimer::Block fn);
  void startOnce(int ms, QObject* guard, uitimer::Block fn);
  void stop();
  bool isActive() const;

 private:
  std::shared_ptr<orb::MainTimer> timer_;
};

}  // namespace orbui
