// The facade: singleton, forwards of the engine API, relays of the engine's
// events, the audio device test meter and the default-device listener.

#include "rtchelper.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <utility>

#include "rtccapturer.h"
#include "rtclog.h"
#include "zur/clock.h"

namespace mtrtcmp {

// ---------------------------------------------------------------- meter

// A repeating timer on the platform clock (a test that drives the clock
// drives it) with a thread of its own: first fire `first` after it is made,
// then every `interval`; fires missed while one ran are not made up. It may
// be cancelled from its own fire (the thread then ends after that fire).
class RtcHelper::MeterTimer {
 public:
  // Computes the first due time on the caller's thread, so a slow thread start does not push the
  // schedule back. The thread gets its own reference to the state and none to the MeterTimer,
  // which lets the state outlive the timer when the destructor detaches.
  MeterTimer(uint64_t firstMs, uint64_t intervalMs, std::function<void()> fire)
      : state_(std::make_shared<State>()) {
    state_->fire = std::move(fire);
    const uint64_t due = ZurClockNowMs() + firstMs;
    thread_ = std::thread([state = state_, due, intervalMs] { Run(*state, due, intervalMs); });
  }
  // Once a destroy from another thread returns, no fire is running and none will follow, so
  // whatever the fire function captured may go away after it. A fire that is under way is waited
  // for; the caller must not hold a lock which that fire needs.
  ~MeterTimer() {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->cancelled = true;
    }
    state_->changed.notify_all();
    // A thread cannot join itself. When the fire function destroys the timer, the loop in Run goes
    // on with its own reference to the state, finds the cancelled flag and ends.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // cancelled from its own fire: it ends after it
    } else {
      thread_.join();
    }
  }
  MeterTimer(const MeterTimer&) = delete;
  MeterTimer& operator=(const MeterTimer&) = delete;

 private:
  // Shared between the owner and the thread, and freed by whichever lets go last. The fire
  // function is set before the thread starts and not changed afterwards, so it is called without
  // the mutex.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;  // under mutex
    std::function<void()> fire;
    ZurClockWaiter waiter;
  };

  static void Wake(void* arg) {
    auto* state = static_cast<State*>(arg);
    // Taking the mutex closes the gap between the check of the clock in WaitUntil and its wait: a
    // wake-up comes either before the check, which then sees the new time, or once the thread is
    // waiting.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->changed.notify_all();
  }

  // Waits until the platform clock reaches `due`; false when cancelled.
  static bool WaitUntil(State& state, uint64_t due) {
    std::unique_lock<std::mutex> lock(state.mutex);
    // Both conditions are checked again after each wake-up, as a condition variable may wake
    // without cause and a moved clock may still be short of the due time.
    while (!state.cancelled && ZurClockNowMs() < due) {
      // On a manual clock real time says nothing about the due time, so there is no timeout here;
      // only Wake or a cancel ends this wait.
      if (ZurClockIsManual()) {
        state.changed.wait(lock);
      } else {
        // The due time in platform milliseconds is turned into a point on the steady clock, in
        // nanoseconds, so changes to the wall clock do not disturb the wait.
        const auto at = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ZurClockRealDeadlineNs(due)));
        state.changed.wait_until(lock, at);
      }
    }
    return !state.cancelled;
  }

  // Fires stay on the grid laid by the first due time. With an interval of 100 and a fire due at
  // 100 that takes 250 ms, the next due time is already 200 when it starts; that fire comes late
  // at 350, and the loop then steps 200, 300, 400, so the one after comes at 400. The interval
  // must be above zero, or the stepping loop would not end.
  static void Run(State& state, uint64_t due, uint64_t intervalMs) {
    // Listed before the state's lock is taken, removed after it is let go
    // (the clock's lock comes first).
    state.waiter.wake = &Wake;
    state.waiter.arg = &state;
    ZurClockAddWaiter(&state.waiter);
    while (WaitUntil(state, due)) {
      // The next fire from the time this one was due, past the time the
      // clock had reached when it came.
      const uint64_t now = ZurClockNowMs();
      while (due <= now) due += intervalMs;
      // Runs with the state's mutex free, because the fire function may destroy the timer and the
      // destructor takes that mutex.
      state.fire();
    }
    ZurClockRemoveWaiter(&state.waiter);
  }

  std::shared_ptr<State> state_;
  std::thread thread_;
};

// ---------------------------------------------------------------- singleton

namespace {
std::mutex g_rtcHelperMutex;
std::shared_ptr<RtcHelper> g_rtcHelper;
}  // namespace

// The lock is held through initData, so no caller gets a helper that is only half set up. The
// mutex is not recursive: nothing that initData runs may come back here on the same thread.
std::shared_ptr<RtcHelper> RtcHelper::sharedInstance() {
  std::lock_guard<std::mutex> lock(g_rtcHelperMutex);
  if (!g_rtcHelper) {
    g_rtcHelper = std::make_shared<RtcHelper>();
    g_rtcHelper->initData();
  }
  return g_rtcHelper;
}

// The pointer is taken out under the lock, but the teardown runs after it is released. A caller
// that still holds the helper keeps a valid object whose engine forwards give their empty answers.
// Nothing records the destroy, so a later sharedInstance makes a new helper.
void RtcHelper::destroyInstance() {
  std::shared_ptr<RtcHelper> helper;
  {
    std::lock_guard<std::mutex> lock(g_rtcHelperMutex);
    helper = std::move(g_rtcHelper);
  }
  if (helper) helper->destroyData();
}

void RtcHelper::resetForTesting() { destroyInstance(); }

RtcHelper::RtcHelper() = default;

// The meter and the listener go first, since their callbacks hold a plain pointer to this object
// and may still be running on other threads. Both calls do nothing if there is nothing to stop.
RtcHelper::~RtcHelper() {
  destroyAudioDeviceTestTimer();
  removeAudioDeviceListener();
  if (std::shared_ptr<WebRTCHelper> engine = webRTCHelper_.lock()) {
    // The engine may have been given another delegate in the meantime; that one is left in place.
    if (engine->delegate() == this) engine->setDelegate(nullptr);
  }
}

// The engine is kept by weak reference only, so the helper does not prolong its life. The device
// listener is started last, when the engine and the capturer are already in place for its reports.
void RtcHelper::initData() {
  rtcCapturer_ = RtcCapturer::sharedInstance();
  std::shared_ptr<WebRTCHelper> engine = WebRTCHelper::sharedInstance();
  webRTCHelper_ = engine;
  if (engine) engine->setDelegate(this);
  addAudioDeviceListener();
}

// Takes the helper off the engine before destroying it, so events raised while the engine shuts
// down are not relayed.
void RtcHelper::destroyData() {
  if (std::shared_ptr<WebRTCHelper> engine = webRTCHelper_.lock()) {
    // An engine that someone still holds reports to nobody from now on.
    if (engine->delegate() == this) engine->setDelegate(nullptr);
  }
  WebRTCHelper::destroyInstance();
  webRTCHelper_.reset();
  rtcCapturer_.reset();
  removeAudioDeviceListener();
}

// Turns false as soon as destroyAudioDeviceTestTimer has taken the timer out, which can be shortly
// before the last reading has finished.
bool RtcHelper::isAudioDeviceTestMetering() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return audioDeviceTestDispatchSource_ != nullptr;
}

// Redirects the forwards only: the delegate set in initData stays on the real engine. Null brings
// the forwards back to that engine.
void RtcHelper::setEngineForTesting(std::shared_ptr<RtcHelperBase> engine) {
  std::lock_guard<std::mutex> lock(mutex_);
  engineForTesting_ = std::move(engine);
}

// Hands out a strong reference, so the engine cannot be freed in the middle of a forwarded call
// even if destroyData runs at the same time. The mutex is released before the caller uses the
// engine, which leaves the engine free to call back into the helper.
std::shared_ptr<RtcHelperBase> RtcHelper::engine() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (engineForTesting_) return engineForTesting_;
  }
  return webRTCHelper_.lock();
}

// ---------------------------------------------------------------- the engine API
// Plain forwards; without an engine the answers are false, null and 0.

void RtcHelper::initWithConfig(std::shared_ptr<RtcConfigData> config) {
  if (auto e = engine()) e->initWithConfig(std::move(config));
}
void RtcHelper::initWithEncodeConfig(std::shared_ptr<RtcEncodeConfigData> config) {
  if (auto e = engine()) e->initWithEncodeConfig(std::move(config));
}
void RtcHelper::initWithAbility(bool is1080PEnable) {
  if (auto e = engine()) e->initWithAbility(is1080PEnable);
}
void RtcHelper::initAssistantStreamId(const std::string& streamId) {
  if (auto e = engine()) e->initAssistantStreamId(streamId);
}
void RtcHelper::restartEncoderAndDecoder() {
  if (auto e = engine()) e->restartEncoderAndDecoder();
}
void RtcHelper::callDisconnected() {
  if (auto e = engine()) e->callDisconnected();
}
// False has two meanings here: the call is not disconnected, or there is no engine to ask.
bool RtcHelper::isWebRTCCallDisconnected() const {
  auto e = engine();
  return e && e->isWebRTCCallDisconnected();
}
void RtcHelper::statistic() {}
void RtcHelper::statisticRepeat(bool start) {
  if (auto e = engine()) e->statisticRepeat(start);
}
void RtcHelper::restartMixAudioStatistic() {
  if (auto e = engine()) e->restartMixAudioStatistic();
}
void RtcHelper::setMute(bool on) {
  if (auto e = engine()) e->setMute(on);
}
void RtcHelper::switchCamera() {
  if (auto e = engine()) e->switchCamera();
}
void RtcHelper::turnOnCamera(bool on) {
  if (auto e = engine()) e->turnOnCamera(on);
}
void RtcHelper::turnOnCamera(bool on, const std::string& imagePath) {
  if (auto e = engine()) e->turnOnCamera(on, imagePath);
}
std::vector<rtcf::CameraDevice> RtcHelper::cameraCapturerDevices() {
  auto e = engine();
  return e ? e->cameraCapturerDevices() : std::vector<rtcf::CameraDevice>();
}
bool RtcHelper::setCameraCapturerDevice(int16_t index) {
  auto e = engine();
  return e && e->setCameraCapturerDevice(index);
}
// A 0 may also mean that there is no engine, so it does not prove that a device was chosen.
int16_t RtcHelper::cameraCapturerDeviceIndex() const {
  auto e = engine();
  return e ? e->cameraCapturerDeviceIndex() : int16_t{0};
}
// A null session can come from a missing engine as well as from the engine itself, so callers must
// check it before attaching a preview.
std::shared_ptr<RtcCaptureSession> RtcHelper::startCameraCapturerDevice() {
  auto e = engine();
  return e ? e->startCameraCapturerDevice() : nullptr;
}
void RtcHelper::stopCameraCapturerDevice() {
  if (auto e = engine()) e->stopCameraCapturerDevice();
}
std::shared_ptr<RtcCaptureSession> RtcHelper::startSettingCameraCapturerDevice() {
  auto e = engine();
  return e ? e->startSettingCameraCapturerDevice() : nullptr;
}
void RtcHelper::stopSettingCameraCapturerDevice() {
  if (auto e = engine()) e->stopSettingCameraCapturerDevice();
}
void RtcHelper::restartCameraCapturerDevice() {
  if (auto e = engine()) e->restartCameraCapturerDevice();
}
int16_t RtcHelper::audioDevicesNumber(int32_t type) {
  auto e = engine();
  return e ? e->audioDevicesNumber(type) : int16_t{0};
}
std::string RtcHelper::audioDeviceName(int16_t index, int32_t type) {
  auto e = engine();
  return e ? e->audioDeviceName(index, type) : std::string();
}
bool RtcHelper::setAudioDevice(int16_t index, int32_t type) {
  auto e = engine();
  return e && e->setAudioDevice(index, type);
}
bool RtcHelper::changeAudioDevice(int16_t index, int32_t type) {
  auto e = engine();
  return e && e->changeAudioDevice(index, type);
}
int16_t RtcHelper::audioDeviceIndexWithType(int32_t type) const {
  auto e = engine();
  return e ? e->audioDeviceIndexWithType(type) : int16_t{0};
}
bool RtcHelper::setAudioDeviceVolume(uint32_t volume, int32_t type) {
  auto e = engine();
  return e && e->setAudioDeviceVolume(volume, type);
}
// Without an engine the value behind the pointer is left untouched; read it only when the answer
// is true.
bool RtcHelper::audioDeviceVolume(uint32_t* volume, int32_t type) {
  auto e = engine();
  return e && e->audioDeviceVolume(volume, type);
}
bool RtcHelper::setAudioDeviceMute(bool mute, int32_t type) {
  auto e = engine();
  return e && e->setAudioDeviceMute(mute, type);
}
// As with the volume, the flag behind the pointer is not written when there is no engine.
bool RtcHelper::audioDeviceMute(bool* mute, int32_t type) {
  auto e = engine();
  return e && e->audioDeviceMute(mute, type);
}

// The meter runs only if the engine accepted the test. The type is stored before the timer is
// made, so the first reading already asks for the right device. If a meter is running from an
// earlier start, it is kept and its next reading uses the new type.
bool RtcHelper::audioDeviceTestStart(int32_t type, const std::string& soundPath) {
  auto e = engine();
  if (!e || !e->audioDeviceTestStart(type, soundPath)) return false;
  testedAudioDeviceType_.store(type);
  initAudioDeviceTestTimer();
  return true;
}

// The meter is stopped before the engine's test, so when called from another thread no reading
// reaches the engine after its test has ended. The meter stops whichever type is passed, and also
// when the answer is false for lack of an engine.
bool RtcHelper::audioDeviceTestStop(int32_t type) {
  destroyAudioDeviceTestTimer();
  auto e = engine();
  return e && e->audioDeviceTestStop(type);
}

uint16_t RtcHelper::audioDeviceTestPower(int32_t type) {
  auto e = engine();
  return e ? e->audioDeviceTestPower(type) : uint16_t{0};
}

// ---------------------------------------------------------------- meter and listener

void RtcHelper::initAudioDeviceTestTimer() {
  std::lock_guard<std::mutex> lock(mutex_);
  // One meter at most: a second start neither adds a timer nor restarts the first delay.
  if (audioDeviceTestDispatchSource_) return;
  audioDeviceTestDispatchSource_ =
      std::make_unique<MeterTimer>(kMeterFirstMs, kMeterIntervalMs, [this] { audioDevicePower(); });
}

void RtcHelper::destroyAudioDeviceTestTimer() {
  std::unique_ptr<MeterTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Of two calls at the same time only one gets the timer; the other moves out null and has
    // nothing to wait for.
    timer = std::move(audioDeviceTestDispatchSource_);
  }
  timer.reset();  // outside the lock: a running reading may take it
}

// Runs on the meter's thread, without the helper's mutex, so the delegate may call
// audioDeviceTestStop from its callback; the timer then takes the detach path. Without an engine
// the reported level is 0.
void RtcHelper::audioDevicePower() {
  const int32_t type = testedAudioDeviceType_.load();
  const uint16_t level = audioDeviceTestPower(type);
  if (RtcAudioDeviceTestDelegate* d = audioDeviceTestDelegate_.load()) {
    d->receiveAudioPower(*this, static_cast<double>(level), type);
  }
}

// The new listener is started before the old one is let go. If the start fails, an existing
// listener stays in place and the helper otherwise works on.
void RtcHelper::addAudioDeviceListener() {
  std::unique_ptr<rtcf::AudioDeviceListener> listener =
      rtcf::AudioDeviceListener::Start([this](int32_t type) { audioDeviceChanged(type); });
  if (!listener) {
    RtcLog("RtcHelper AudioObjectAddPropertyListenerBlock failed");
    return;
  }
  // Declared outside the locked block so that the old listener is destroyed after the mutex is
  // released, for the same reason as in removeAudioDeviceListener.
  std::unique_ptr<rtcf::AudioDeviceListener> before;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    before = std::move(audioDeviceChangeBlock_);
    audioDeviceChangeBlock_ = std::move(listener);
  }
}

void RtcHelper::removeAudioDeviceListener() {
  std::unique_ptr<rtcf::AudioDeviceListener> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = std::move(audioDeviceChangeBlock_);
  }
  listener.reset();  // outside the lock: a running report may take it
}

// Type 0 is input and 1 is output: a report of 1 logs isInput:0,isOutput:1 and reaches the
// delegate as 1. Any other type is logged with two zeros and not passed on.
void RtcHelper::audioDeviceChanged(int32_t type) {
  const bool isInput = type == 0;
  const bool isOutput = type == 1;
  RtcLog("audioDeviceChangedWithType isInput:%d,isOutput:%d", isInput ? 1 : 0, isOutput ? 1 : 0);
  RtcAudioDeviceTestDelegate* d = audioDeviceTestDelegate_.load();
  if (d == nullptr) return;
  if (isInput) d->audioDeviceChangedWithType(*this, 0);
  if (isOutput) d->audioDeviceChangedWithType(*this, 1);
}

// ---------------------------------------------------------------- relays

template <typename Call>
void RtcHelper::relay(const char* missingLine, Call call) {
  // The pointer is read once, so the check and the call use the same delegate even if it is
  // replaced in between. It is a plain pointer: the delegate must stay alive until the call
  // returns.
  RtcHelperDelegate* d = delegate_.load();
  if (d == nullptr) {
    RtcLog("self.delegate==nil");
    return;
  }
  // The delegate's methods answer false when they do not handle the event; that is what the
  // missing line reports. The call has finished by the time relay returns, so the lambdas below
  // may capture their arguments by reference.
  if (!call(*d)) RtcLog("%s", missingLine);
}

// Does not go through relay: a text the delegate takes leaves no line from the helper. Otherwise
// two lines are written, the method and the reason it was not delivered.
void RtcHelper::log(WebRTCHelper&, const std::string& text) {
  RtcHelperDelegate* d = delegate_.load();
  if (d != nullptr && d->log(*this, text)) return;
  RtcLog("-[RtcHelper webRTCHelper:log:]");
  RtcLog("%s", d == nullptr ? "self.delegate==nil" : "selector(rtcHelper:log:)==nil");
}

void RtcHelper::didReceiveRemoteVideoTrack(WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track,
                                           const std::string& playedStreamId) {
  RtcLog("-[RtcHelper webRTCHelper:didReceiveRemoteVideoTrack:playedStreamId:]");
  relay("selector(rtcHelper:didReceiveRemoteVideoTrack:playedStreamId:)==nil",
        [&](RtcHelperDelegate& d) { return d.didReceiveRemoteVideoTrack(*this, track, playedStreamId); });
}

void RtcHelper::didReceiveRemoteAudioTrack(WebRTCHelper&, std::shared_ptr<rtcf::AudioTrack> track,
                                           const std::string& playedStreamId) {
  RtcLog("-[RtcHelper webRTCHelper:didReceiveRemoteAudioTrack:playedStreamId:]");
  relay("selector(rtcHelper:didReceiveRemoteAudioTrack:playedStreamId:)==nil",
        [&](RtcHelperDelegate& d) { return d.didReceiveRemoteAudioTrack(*this, track, playedStreamId); });
}

void RtcHelper::didRemoveRemoteVideoTrack(WebRTCHelper&, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                          const std::string& playedStreamId) {
  RtcLog("-[RtcHelper webRTCHelper:didRemoveRemoteVideoTrack:playedStreamId:]");
  relay("selector(rtcHelper:didRemoveRemoteVideoTrack:playedStreamId:)==nil",
        [&](RtcHelperDelegate& d) { return d.didRemoveRemoteVideoTrack(*this, track, playedStreamId); });
}

void RtcHelper::didRemoveRemoteAudioTrack(WebRTCHelper&, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                          const std::string& playedStreamId) {
  RtcLog("-[RtcHelper webRTCHelper:didRemoveRemoteAudioTrack:playedStreamId:]");
  relay("selector(rtcHelper:didRemoveRemoteAudioTrack:playedStreamId:)==nil",
        [&](RtcHelperDelegate& d) { return d.didRemoveRemoteAudioTrack(*this, track, playedStreamId); });
}

void RtcHelper::didSetLocalVideoTrack(WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                                      uint64_t height) {
  RtcLog("-[RtcHelper webRTCHelper:didSetLocalVideoTrack:withWidth:withHeight:]");
  relay("selector(rtcHelper:didSetLocalVideoTrack:)==nil",
        [&](RtcHelperDelegate& d) { return d.didSetLocalVideoTrack(*this, track, width, height); });
}

void RtcHelper::didSetLocalAudioTrack(WebRTCHelper&, std::shared_ptr<rtcf::AudioTrack> track) {
  RtcLog("-[RtcHelper webRTCHelper:didSetLocalAudioTrack:]");
  relay("selector(rtcHelper:didSetLocalAudioTrack:)==nil",
        [&](RtcHelperDelegate& d) { return d.didSetLocalAudioTrack(*this, track); });
}

void RtcHelper::audioTrackCanBeHeard(WebRTCHelper&, const std::map<std::string, bool>& heard,
                                     const std::vector<std::string>* heardArray, bool isLocalAudio) {
  // Unlike the track relays, this one writes no line on entry, so a delivered event leaves no
  // trace in the log from here.
  relay("selector(rtcHelper:audioTrackCanBeHeard:)==nil",
        [&](RtcHelperDelegate& d) { return d.audioTrackCanBeHeard(*this, heard, heardArray, isLocalAudio); });
}

void RtcHelper::videoTrackHasFrame(WebRTCHelper&, const std::map<std::string, bool>& hasFrame, bool isLocalVideo) {
  relay("selector(rtcHelper:videoTrackHasFrame:isLocalVideo:)==nil",
        [&](RtcHelperDelegate& d) { return d.videoTrackHasFrame(*this, hasFrame, isLocalVideo); });
}

void RtcHelper::status(WebRTCHelper&, int32_t status) {
  RtcLog("-[RtcHelper webRTCHelper:status:]");
  relay("selector(rtcHelper:status:)==nil", [&](RtcHelperDelegate& d) { return d.status(*this, status); });
}

void RtcHelper::mixAudioWithTrackIdArray(WebRTCHelper&, const std::vector<std::string>& trackIds,
                                         const std::vector<uint32_t>& csrcs) {
  RtcLog("-[RtcHelper webRTCHelper:mixAudioWithTrackIdArray:withCscrArray:]");
  relay("selector(rtcHelper:mixAudioCsrcMutableDictionary:)==nil",
        [&](RtcHelperDelegate& d) { return d.mixAudioWithTrackIdArray(*this, trackIds, csrcs); });
}

std::optional<std::vector<uint32_t>> RtcHelper::mixAudioWithTrackIdCsrcDictionary(
    WebRTCHelper&, const std::map<std::string, uint32_t>& trackIdCsrc, bool needRtcPlay) {
  // Stays without a value when there is no delegate, or when the delegate does not handle the call
  // and leaves it unset. That differs from an empty list, which is an answer the delegate gave.
  std::optional<std::vector<uint32_t>> answer;
  relay("selector(rtcHelper:mixAudioWithTrackIdCsrcDictionary:)==nil", [&](RtcHelperDelegate& d) {
    return d.mixAudioWithTrackIdCsrcDictionary(*this, trackIdCsrc, needRtcPlay, &answer);
  });
  return answer;
}

void RtcHelper::statisticWithDataArray(WebRTCHelper&, const std::vector<RtcStatsData>* dataArray,
                                       int32_t dataType) {
  // The array is passed on as a plain pointer without a copy or a null check; the delegate has to
  // do its own.
  relay("selector(rtcHelper:statisticWithDataArray:withDataType:)==nil",
        [&](RtcHelperDelegate& d) { return d.statisticWithDataArray(*this, dataArray, dataType); });
}

void RtcHelper::needRtcPlayAgain(WebRTCHelper&, bool again) {
  RtcLog("-[RtcHelper webRTCHelper:needRtcPlayAgain:]");
  relay("selector(rtcHelper:needRtcPlayAgain:)==nil",
        [&](RtcHelperDelegate& d) { return d.needRtcPlayAgain(*this, again); });
}

void RtcHelper::netAnomalyWithDataType(WebRTCHelper&, int32_t dataType) {
  RtcLog("-[RtcHelper webRTCHelper:netAnomalyWithDataType:]");
  relay("selector(rtcHelper:netAnomalyWithDataType:)==nil",
        [&](RtcHelperDelegate& d) { return d.netAnomalyWithDataType(*this, dataType); });
}

}  // namespace mtrtcmp
