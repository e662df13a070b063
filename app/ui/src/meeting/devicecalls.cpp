/*
 * Runs device calls one at a time on a detached thread, so the thread that posts them does not
 * wait for the bridge. post queues a job under the lock and wakes State::loop, which takes jobs
 * from the front and runs them with the lock released. Answers travel back through Qt's event
 * queue to the application object's thread. The queue, the running key and the counters are shared
 * between threads and guarded by the lock.
 */
#include "meeting/devicecalls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "meeting/rtcdevices.h"
#include "mtrtcmphost/rtchelper.h"

namespace orbui {

namespace devicecalls_local {

struct Job {
  std::string key;
  std::function<void(mtrtcmphost::RtcDeviceApi&)> work;
};

}  // namespace devicecalls_local

struct DeviceCalls::State {
  mutable std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<devicecalls_local::Job> jobs;
  std::string runningKey;
  bool running = false;
  // The last camera start (true) or stop asked.
  bool cameraAsked = false;
  uint64_t ended = 0;
  uint64_t settled = 0;

  void loop() {
    std::unique_lock g(lock);
    for (;;) {
      wake.wait(g, [&] { return !jobs.empty(); });
      devicecalls_local::Job job = std::move(jobs.front());
      jobs.pop_front();
      running = true;
      runningKey = job.key;
      // The lock is free while the job runs, so post and pending do not wait for the bridge.
      // running and runningKey stand for the job, which has already left the queue.
      g.unlock();
      job.work(rtcDevices());
      // Destroys the closure and what it captured before the lock is taken again.
      job = {};
      g.lock();
      running = false;
      runningKey.clear();
      ++ended;
      if (jobs.empty()) idle.notify_all();
    }
  }
};

DeviceCalls& DeviceCalls::shared() {
  // Never destroyed: its thread may be inside a bridge call at exit.
  static auto* calls = new DeviceCalls();
  return *calls;
}

DeviceCalls::DeviceCalls() : state_(std::make_shared<State>()) {
  // The thread holds its own reference to the state, so the state lives as long as the loop.
  std::thread([state = state_] { state->loop(); }).detach();
}

DeviceCalls::~DeviceCalls() = default;

void DeviceCalls::post(std::string key, std::function<void(mtrtcmphost::RtcDeviceApi&)> work) {
  std::lock_guard g(state_->lock);
  // Calls with an empty key never replace one another; each is queued.
  if (!key.empty()) {
    for (devicecalls_local::Job& job : state_->jobs) {
      if (job.key == key) {
        // The later call goes in the place of the one not started yet.
        job.work = std::move(work);
        return;
      }
    }
  }
  state_->jobs.push_back({std::move(key), std::move(work)});
  state_->wake.notify_one();
}

void DeviceCalls::setCameraCapturerRunning(bool running) {
  {
    std::lock_guard g(state_->lock);
    state_->cameraAsked = running;
  }
  // The camera's start and stop are messages to the bridge (no answer is
  // waited for); made here they stay in order with the calls that do wait.
  post(kCameraKey, [running](mtrtcmphost::RtcDeviceApi&) {
    mtrtcmphost::RtcHelper& helper = mtrtcmphost::RtcHelper::sharedInstance();
    if (running) {
      helper.startCameraCapturerDevice();
    } else {
      helper.stopCameraCapturerDevice();
    }
  });
}

bool DeviceCalls::cameraCapturerRunning() const {
  {
    std::lock_guard g(state_->lock);
    // While a camera job is queued or running the bridge's report may lag behind, so the last
    // request is the answer.
    bool waiting = state_->running && state_->runningKey == kCameraKey;
    for (const devicecalls_local::Job& job : state_->jobs) waiting = waiting || job.key == kCameraKey;
    if (waiting) return state_->cameraAsked;
  }
  return mtrtcmphost::RtcHelper::sharedInstance().isCameraCapturerRunning();
}

bool DeviceCalls::pending(const std::string& key) const {
  std::lock_guard g(state_->lock);
  if (state_->running && state_->runningKey == key) return true;
  for (const devicecalls_local::Job& job : state_->jobs) {
    if (job.key == key) return true;
  }
  return false;
}

bool DeviceCalls::settle(std::chrono::milliseconds bound) {
  std::unique_lock g(state_->lock);
  state_->idle.wait_for(g, bound, [&] { return state_->jobs.empty() && !state_->running; });
  // After two jobs this compares 2 with 0 and gives true; a second settle with no new job compares
  // 2 with 2 and gives false.
  const bool some = state_->ended != state_->settled;
  state_->settled = state_->ended;
  return some;
}

void DeviceCalls::answer(const QPointer<QObject>& guard, std::function<void()> block) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // The application object receives the call, so the guard is tested at delivery, not at posting.
  QMetaObject::invokeMethod(
      app,
      [guard, block = std::move(block)] {
        if (!guard.isNull()) block();
      },
      Qt::QueuedConnection);
}

}  // namespace orbui
