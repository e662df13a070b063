// The facade's devices and capture (see rtcdevices_api.h): the reads answer
// from the mirror of the bridge's devices (pushed by the bridge at the
// binding and at every change), the calls that change something are one
// numbered request to the bridge's OrbRtc and its answer, waited for at most
// kDeviceCallBound. A changed default audio device reaches the device
// delegate on the event thread, in order with the other events.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "mtrtcmphost/rtchelper.h"
#include "rtchelper_state.h"

namespace mtrtcmphost {

namespace rtchelper_devices_local {

// How long a device call waits for the bridge's answer.
constexpr auto kDeviceCallBound = std::chrono::milliseconds(2000);

bool KnownType(int32_t type) { return type == 0 || type == 1; }

}  // namespace rtchelper_devices_local

std::optional<RtcDeviceCallWait> RtcHelper::State::Request(const char* name, mt::TRtcUiDeviceCall body,
                                                           std::chrono::milliseconds bound) {
  // The bound holds from here: a post that waits for room in the node's
  // queue takes from the time left for the answer.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Waiting before the bridge is looked at: a bridge that ends from here on
  // answers the call "not done" at once.
  uint32_t seq = 0;
  {
    std::lock_guard<std::mutex> lock(cmu);
    if (++lastCallSeq == 0) lastCallSeq = 1;
    seq = lastCallSeq;
    calls[seq] = RtcDeviceCallWait();
  }
  Look();
  uint32_t to = 0;
  {
    std::lock_guard<std::mutex> lock(mu);
    to = node;
  }
  body.set_seq(seq);
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  if (!PostTo(to, msg)) {
    std::lock_guard<std::mutex> lock(cmu);
    calls.erase(seq);
    MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper::Request] %s not sent: no bridge runs", name);
    return std::nullopt;
  }
  std::unique_lock<std::mutex> lock(cmu);
  const bool answered = ccv.wait_until(lock, deadline, [&] { return calls[seq].done; });
  const RtcDeviceCallWait result = calls[seq];
  calls.erase(seq);
  if (!answered) {
    MT_LOG_WARN(rtchelper_detail::kHelperMdl,
                "[RtcHelper::Request] %s (call %u): no answer of the bridge within %lld ms", name, seq,
                static_cast<long long>(bound.count()));
    return std::nullopt;
  }
  return result;
}

// ---- audio devices

int16_t RtcHelper::audioDevicesNumber(int32_t type) {
  if (!rtchelper_devices_local::KnownType(type)) return -1;
  std::lock_guard<std::mutex> lock(state_->mu);
  const RtcDeviceMirror& m = state_->devices;
  if (!m.known) return -1;
  return (type == 0 ? m.inputs : m.outputs).count;
}

std::string RtcHelper::audioDeviceName(int16_t index, int32_t type) {
  if (!rtchelper_devices_local::KnownType(type) || index < 0) return {};
  std::lock_guard<std::mutex> lock(state_->mu);
  const RtcUiAudioSide& side = type == 0 ? state_->devices.inputs : state_->devices.outputs;
  if (static_cast<size_t>(index) >= side.names.size()) return {};
  return side.names[static_cast<size_t>(index)];
}

int16_t RtcHelper::audioDeviceIndexWithType(int32_t type) {
  if (!rtchelper_devices_local::KnownType(type)) return 0;
  std::lock_guard<std::mutex> lock(state_->mu);
  return (type == 0 ? state_->devices.inputs : state_->devices.outputs).index;
}

bool RtcHelper::changeAudioDevice(int16_t index, int32_t type) {
  if (!rtchelper_devices_local::KnownType(type) || index < 0) return false;
  mt::TRtcUiDeviceCall body;
  body.set_index(index);
  body.set_type(type);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_ChangeAudioDevice_Req, body, rtchelper_devices_local::kDeviceCallBound);
  if (!answer || !answer->ok) return false;
  // The bridge pushed its devices before it answered; the index in use is
  // this one either way.
  std::lock_guard<std::mutex> lock(state_->mu);
  (type == 0 ? state_->devices.inputs : state_->devices.outputs).index = index;
  return true;
}

bool RtcHelper::setAudioDevice(int16_t index, int32_t type) {
  if (!rtchelper_devices_local::KnownType(type) || index < 0) return false;
  mt::TRtcUiDeviceCall body;
  body.set_index(index);
  body.set_type(type);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_SetAudioDevice_Req, body, rtchelper_devices_local::kDeviceCallBound);
  if (!answer || !answer->ok) return false;
  std::lock_guard<std::mutex> lock(state_->mu);
  (type == 0 ? state_->devices.inputs : state_->devices.outputs).index = index;
  return true;
}

bool RtcHelper::setAudioDeviceVolume(uint32_t volume, int32_t type) {
  if (!rtchelper_devices_local::KnownType(type) || volume > 255) return false;
  mt::TRtcUiDeviceCall body;
  body.set_volume(volume);
  body.set_type(type);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_SetAudioDeviceVolume_Req, body, rtchelper_devices_local::kDeviceCallBound);
  return answer && answer->ok;
}

bool RtcHelper::audioDeviceVolume(uint32_t* volume, int32_t type) {
  if (volume == nullptr || !rtchelper_devices_local::KnownType(type)) return false;
  mt::TRtcUiDeviceCall body;
  body.set_type(type);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_AudioDeviceVolume_Req, body, rtchelper_devices_local::kDeviceCallBound);
  if (!answer || !answer->ok || answer->volume > 255) return false;
  *volume = answer->volume;
  return true;
}

// ---- the device test

bool RtcHelper::audioDeviceTestStart(int32_t type, const std::string& soundPath) {
  if (!rtchelper_devices_local::KnownType(type) || soundPath.size() > 4096) return false;
  mt::TRtcUiDeviceCall body;
  body.set_type(type);
  body.set_path(soundPath);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_AudioDeviceTestStart_Req, body, rtchelper_devices_local::kDeviceCallBound);
  return answer && answer->ok;
}

bool RtcHelper::audioDeviceTestStop(int32_t type) {
  if (!rtchelper_devices_local::KnownType(type)) return false;
  mt::TRtcUiDeviceCall body;
  body.set_type(type);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_AudioDeviceTestStop_Req, body, rtchelper_devices_local::kDeviceCallBound);
  return answer && answer->ok;
}

// ---- cameras

std::vector<RtcCameraDevice> RtcHelper::cameraCapturerDevices() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->devices.cameras;
}

int16_t RtcHelper::cameraCapturerDeviceIndex() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->devices.cameraIndex;
}

bool RtcHelper::setCameraCapturerDevice(int16_t index) {
  if (index < 0) return false;
  mt::TRtcUiDeviceCall body;
  body.set_index(index);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_SetCameraCapturerDevice_Req, body, rtchelper_devices_local::kDeviceCallBound);
  if (!answer || !answer->ok) return false;
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->devices.cameraIndex = index;
  return true;
}

void RtcHelper::restartCameraCapturerDevice() { state_->Call(ev::Ev_MtRtcUi_RestartCameraCapturer_Cmd); }

// ---- the settings camera

bool RtcHelper::startSettingCameraCapturerDevice() {
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    generation = state_->generation;
  }
  const std::optional<RtcDeviceCallWait> answer = state_->Request(
      ev::Ev_MtRtcUi_StartSettingCameraCapturer_Req, mt::TRtcUiDeviceCall(), rtchelper_devices_local::kDeviceCallBound);
  std::lock_guard<std::mutex> lock(state_->mu);
  // An answer of a bridge that ended meanwhile is no capturer of the one
  // that runs now.
  if (!answer || !answer->ok || !answer->preview || generation != state_->generation) {
    state_->DropSettingLocked();
    return false;
  }
  state_->settingRunning = true;
  if (!state_->settingPreview || state_->settingPreview->trackId != answer->preview->trackId) {
    state_->settingPreview = std::make_shared<const RtcTrack>(*answer->preview);
  }
  return true;
}

void RtcHelper::stopSettingCameraCapturerDevice() {
  // The handle goes at once: nothing of a stopped capturer is attached.
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->DropSettingLocked();
  }
  (void)state_->Request(ev::Ev_MtRtcUi_StopSettingCameraCapturer_Req, mt::TRtcUiDeviceCall(),
                        rtchelper_devices_local::kDeviceCallBound);
}

bool RtcHelper::isSettingCameraCapturerRunning() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->settingRunning;
}

RtcTrackPtr RtcHelper::settingCameraCapturerPreviewTrack() {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->settingPreview;
}

RtcTrackPtr RtcHelper::cameraCapturerPreviewTrack() { return localPreviewTrack(); }

// ---- the default-device listener

void RtcHelper::setAudioDeviceTestDelegate(RtcAudioDeviceTestDelegate* delegate) {
  state_->deviceDelegate.store(delegate);
}

// ---- the still image and the screen share

bool RtcHelper::setStaticImage(const std::string& path) {
  if (path.size() > 4096) return false;
  mt::TRtcUiDeviceCall body;
  body.set_path(path);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_SetStaticImage_Req, body, rtchelper_devices_local::kDeviceCallBound);
  return answer && answer->ok;
}

bool RtcHelper::startDesktopCapturerWithExcludedWindowId(uint64_t windowId) {
  mt::TRtcUiDeviceCall body;
  body.set_window_id(windowId);
  const std::optional<RtcDeviceCallWait> answer =
      state_->Request(ev::Ev_MtRtcUi_StartDesktopCapturer_Req, body, rtchelper_devices_local::kDeviceCallBound);
  return answer && answer->ok;
}

void RtcHelper::stopDesktopCapturer() { state_->Call(ev::Ev_MtRtcUi_StopDesktopCapturer_Cmd); }

}  // namespace mtrtcmphost
