#pragma once
// The media bridge's device calls made off the main thread. A call that
// changes something (a device, a volume, the settings camera, the device
// test) waits up to 2 s on the bridge's answer; the window makes it here:
// the call runs on the device thread, in the order asked, and its answer
// comes back on the main thread to the window that asked (not when that
// window is gone). A call with a key replaces the call of the same key
// that has not started yet: of a slider's steps only the latest value goes
// to the bridge, never a queue of stale ones.
//
//   DeviceCalls::shared().run<bool>(this, "volume 0",
//       [v](mtrtcmphost::RtcDeviceApi& d) { return d.setAudioDeviceVolume(v, 0); },
//       [](bool ok) { ... on the main thread ... });

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "mtrtcmphost/rtcdevices_api.h"

namespace orbui {

class DeviceCalls {
 public:
  static DeviceCalls& shared();

  template <class T>
  void run(QObject* context, std::string key, std::function<T(mtrtcmphost::RtcDeviceApi&)> work,
           std::function<void(T)> done) {
    QPointer<QObject> guard(context);
    post(std::move(key), [guard, work = std::move(work), done = std::move(done)](mtrtcmphost::RtcDeviceApi& d) mutable {
      auto result = std::make_shared<T>(work(d));
      if (done) answer(guard, [done = std::move(done), result] { done(*result); });
    });
  }
  // A call whose answer nobody reads.
  void run(std::string key, std::function<void(mtrtcmphost::RtcDeviceApi&)> work) {
    post(std::move(key), std::move(work));
  }

  // The meeting camera (the bridge's capturer) started or stopped on the
  // device thread, in order with the other device calls: a start asked
  // after a stop reaches the bridge after it. Of the starts and stops not
  // made yet only the last one is made.
  void setCameraCapturerRunning(bool running);
  // The meeting camera as the window last asked for it while that start or
  // stop is not made yet; the bridge's report otherwise.
  bool cameraCapturerRunning() const;
  static constexpr const char* kCameraKey = "camera";

  // Whether a call of the key is queued or running.
  bool pending(const std::string& key) const;
  // Waits (at most bound) until no call is queued or running; true when
  // some call ended since the last settle. For the window's tests, which
  // then run the answers with Qt's posted events.
  bool settle(std::chrono::milliseconds bound);

  DeviceCalls(const DeviceCalls&) = delete;
  DeviceCalls& operator=(const DeviceCalls&) = delete;

 private:
  DeviceCalls();
  ~DeviceCalls();
  void post(std::string key, std::function<void(mtrtcmphost::RtcDeviceApi&)> work);
  // Runs `block` on the main thread if `guard` still lives then.
  static void answer(const QPointer<QObject>& guard, std::function<void()> block);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orbui
