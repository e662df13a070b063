// RtcHelperBase: the engine API that the desktop side drives, implemented by
// the engine (WebRTCHelper) and by its facade (RtcHelper). Every operation
// of the base itself does nothing and answers a neutral value: false, null,
// an empty list or text, 0; the camera index and the audio device count and
// index answer -1.
//
// Audio device types: 0 the input (microphone), any other value the output
// (speaker).

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"

namespace mtrtcmp {

struct RtcConfigData;
struct RtcEncodeConfigData;
class RtcCaptureSession;

class RtcHelperBase {
 public:
  virtual ~RtcHelperBase() = default;

  // configuration and call (engine core)
  virtual void initWithConfig(std::shared_ptr<RtcConfigData> config) {}
  virtual void initWithEncodeConfig(std::shared_ptr<RtcEncodeConfigData> config) {}
  virtual void initWithAbility(bool is1080PEnable) {}
  virtual void initAssistantStreamId(const std::string& streamId) {}
  virtual void restartEncoderAndDecoder() {}
  virtual void callDisconnected() {}
  virtual bool isWebRTCCallDisconnected() const { return false; }

  // statistics, mute
  virtual void statistic() {}
  virtual void statisticRepeat(bool start) {}
  virtual void restartMixAudioStatistic() {}
  virtual void setMute(bool on) {}

  // cameras
  virtual void switchCamera() {}
  virtual void turnOnCamera(bool on) {}
  virtual void turnOnCamera(bool on, const std::string& imagePath) {}
  virtual std::vector<rtcf::CameraDevice> cameraCapturerDevices() { return {}; }
  virtual bool setCameraCapturerDevice(int16_t index) { return false; }
  virtual int16_t cameraCapturerDeviceIndex() const { return -1; }
  // The started camera's capture session (for its preview), or null.
  virtual std::shared_ptr<RtcCaptureSession> startCameraCapturerDevice() { return nullptr; }
  virtual void stopCameraCapturerDevice() {}
  virtual std::shared_ptr<RtcCaptureSession> startSettingCameraCapturerDevice() { return nullptr; }
  virtual void stopSettingCameraCapturerDevice() {}
  virtual void restartCameraCapturerDevice() {}

  // audio devices
  virtual int16_t audioDevicesNumber(int32_t type) { return -1; }
  virtual std::string audioDeviceName(int16_t index, int32_t type) { return {}; }
  virtual bool setAudioDevice(int16_t index, int32_t type) { return false; }
  virtual bool changeAudioDevice(int16_t index, int32_t type) { return false; }
  virtual int16_t audioDeviceIndexWithType(int32_t type) const { return -1; }
  virtual bool setAudioDeviceVolume(uint32_t volume, int32_t type) { return false; }
  // The value is written to *volume (*mute) only with a true answer.
  virtual bool audioDeviceVolume(uint32_t* volume, int32_t type) { return false; }
  virtual bool setAudioDeviceMute(bool mute, int32_t type) { return false; }
  virtual bool audioDeviceMute(bool* mute, int32_t type) { return false; }
  // The device test: the output plays the raw PCM sound file in a loop, the
  // input (no file: an empty path) measures the microphone.
  virtual bool audioDeviceTestStart(int32_t type, const std::string& soundPath) { return false; }
  virtual bool audioDeviceTestStop(int32_t type) { return false; }
  virtual uint16_t audioDeviceTestPower(int32_t type) { return 0; }
};

}  // namespace mtrtcmp
