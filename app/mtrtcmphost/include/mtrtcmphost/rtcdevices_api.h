#pragma once
// What the in-meeting window asks of the media bridge's devices and capture
// through the desktop's facade: the audio devices (0 input, 1 output), their
// volumes, the cameras, the still image sent while the camera is off, and
// the screen capture of a share. The facade (rtchelper.h) keeps a mirror of
// the lists and indexes that the bridge pushes at its start and at every
// change, so the reads answer at once; a call that changes something is one
// request and answer over the bridge's node, bounded at 2 s (no answer in
// time: false, with a WARN line). A window's tests put a stand-in of their
// own in its place.

#include <cstdint>
#include <string>
#include <vector>

#include "mtrtcmphost/rtchelper_api.h"

namespace mtrtcmphost {

class RtcDeviceApi;

// A camera as the bridge lists it.
struct RtcCameraDevice {
  std::string uniqueId;
  std::string localizedName;
};

// Changes of the system's default devices: audioDeviceChangedWithType with
// type 0 (input) or 1 (output), once per changed kind, on the facade's event
// thread (the window hops to its main thread). receiveAudioPower: the device
// test meter's reading (the engine's level of the tested type) while a
// test runs, about every 0.3 s, on the same thread.
class RtcAudioDeviceTestDelegate {
 public:
  virtual ~RtcAudioDeviceTestDelegate() = default;
  virtual void receiveAudioPower(RtcDeviceApi& /*helper*/, double /*power*/, int32_t /*type*/) {}
  virtual void audioDeviceChangedWithType(RtcDeviceApi& helper, int32_t type) = 0;
};

class RtcDeviceApi {
 public:
  virtual ~RtcDeviceApi() = default;

  // ---- audio devices (type 0 input, 1 output)
  // The number of devices of the type; negative when the bridge could not
  // count them (or none is bound).
  virtual int16_t audioDevicesNumber(int32_t type) = 0;
  // The device's name; empty when there is none at that index.
  virtual std::string audioDeviceName(int16_t index, int32_t type) = 0;
  // The index in use: that of the last successful changeAudioDevice.
  virtual int16_t audioDeviceIndexWithType(int32_t type) = 0;
  // Switches the bridge's device of the type; on success the index is the
  // one in use.
  virtual bool changeAudioDevice(int16_t index, int32_t type) = 0;
  // Chooses the device of the type outside a meeting (the next call's);
  // on success the index is the one in use.
  virtual bool setAudioDevice(int16_t /*index*/, int32_t /*type*/) { return false; }
  // The volume of the device in use, 0 to 255.
  virtual bool setAudioDeviceVolume(uint32_t volume, int32_t type) = 0;
  virtual bool audioDeviceVolume(uint32_t* volume, int32_t type) = 0;

  // ---- the device test: the input's level (type 0), or the sound file
  // soundPath (raw 16-bit PCM, 32 kHz mono) played on the output (type 1)
  // with its level. The meter's readings go to the device delegate
  // (receiveAudioPower) until the test stops.
  virtual bool audioDeviceTestStart(int32_t /*type*/, const std::string& /*soundPath*/) { return false; }
  virtual bool audioDeviceTestStop(int32_t /*type*/) { return false; }

  // ---- cameras
  // The cameras as last listed (read anew by the bridge at every change).
  virtual std::vector<RtcCameraDevice> cameraCapturerDevices() = 0;
  virtual int16_t cameraCapturerDeviceIndex() = 0;
  virtual bool setCameraCapturerDevice(int16_t index) = 0;
  virtual void restartCameraCapturerDevice() = 0;

  // ---- the settings camera: a capturer of its own on the chosen camera,
  // beside the meeting's (which it never stops), for the settings page's
  // preview. The start answers whether it runs; its preview's handle (for
  // RtcHelper::attachRenderer) is there while it runs.
  virtual bool startSettingCameraCapturerDevice() { return false; }
  virtual void stopSettingCameraCapturerDevice() {}
  virtual bool isSettingCameraCapturerRunning() { return false; }
  virtual RtcTrackPtr settingCameraCapturerPreviewTrack() { return nullptr; }
  // The meeting camera's preview handle while it runs (null otherwise).
  virtual RtcTrackPtr cameraCapturerPreviewTrack() { return nullptr; }

  // ---- the default-device listener (one receiver; a later call replaces
  // it; null: none)
  virtual void setAudioDeviceTestDelegate(RtcAudioDeviceTestDelegate* delegate) = 0;

  // ---- the picture sent while the camera is off, and the screen share
  virtual bool setStaticImage(const std::string& path) = 0;
  // Starts capturing the screen for the content stream, leaving the X
  // window out (0: none); a capture that runs keeps running with the new
  // window left out.
  virtual bool startDesktopCapturerWithExcludedWindowId(uint64_t windowId) = 0;
  virtual void stopDesktopCapturer() = 0;
};

}  // namespace mtrtcmphost
