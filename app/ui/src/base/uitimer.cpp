#include "base/uitimer.h"

#include <chrono>

#include "orb/modelqueue.h"

namespace orbui {

namespace uitimer_detail {
// fn guarded: runs only while the guard lives (always when none was given).
uitimer::Block guarded(QObject* guard, uitimer::Block fn) {
  if (guard == nullptr) return fn;
  QPointer<QObject> weak(guard);
  return [weak, fn = std::move(fn)] {
    if (weak) fn();
  };
}
}  // namespace uitimer_detail

void uitimer::after(int ms, QObject* guard, Block fn) {
  // The timer keeps itself armed until it fired (its handle lives in its own
  // block, dropped when it runs).
  auto holder = std::make_shared<std::shared_ptr<orb::MainTimer>>();
  auto block = uitimer_detail::guarded(guard, std::move(fn));
  *holder = orb::MainTimer::once(std::chrono::milliseconds(ms), [holder, block = std::move(block)]() mutable {
    auto self = std::move(*holder);
    block();
  });
}

UiTimer::~UiTimer() { stop(); }

void UiTimer::startRepeating(int ms, QObject* guard, uitimer::Block fn) {
  stop();
  timer_ = orb::MainTimer::repeating(std::chrono::milliseconds(ms), uitimer_detail::guarded(guard, std::move(fn)));
}

void UiTimer::startOnce(int ms, QObject* guard, uitimer::Block fn) {
  stop();
  timer_ = orb::MainTimer::once(std::chrono::milliseconds(ms), uitimer_detail::guarded(guard, std::move(fn)));
}

void UiTimer::stop() {
  if (timer_) {
    timer_->cancel();
    timer_.reset();
  }
}

bool UiTimer::isActive() const { return timer_ && timer_->active(); }

}  // namespace orbui
