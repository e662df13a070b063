// Stand-ins of the layer's device, capture and picture operations until
// their own sources hold them (each moves out of here with its source).

#include "rtcf_internal.h"

namespace rtcf {

// Gives the interfaces their out-of-line destructors and answers the audio, camera, desktop and
// picture calls with inert results. A single object without state serves the audio control calls,
// while the factories hand back null, so a caller has to test the pointer before using it.
// SetCameraModule drops the module it is given, so GetCameraModule returns null even after a set.
PacketObserver::~PacketObserver() = default;
AudioDeviceControl::~AudioDeviceControl() = default;
AudioDeviceListener::~AudioDeviceListener() = default;
CameraSink::~CameraSink() = default;
CameraCapture::~CameraCapture() = default;
CameraModule::~CameraModule() = default;
DesktopCapturer::~DesktopCapturer() = default;

namespace internal {
namespace {
// The count of 0 agrees with the other answers: a loop over device numbers runs no rounds, and a
// call made anyway reports -1 or false.
class NoAudioDevices final : public AudioDeviceControl {
 public:
  int16_t audioDevicesNumber(int32_t) override { return 0; }
  std::string audioDeviceName(int16_t, int32_t) override { return {}; }
  int32_t stopAudioDevice(int32_t) override { return -1; }
  int32_t setAudioDevice(int16_t, int32_t) override { return -1; }
  int32_t initAudioDevice(int32_t) override { return -1; }
  int32_t startAudioDevice(int32_t) override { return -1; }
  int32_t changeAudioDevice(int16_t, int32_t) override { return -1; }
  bool setAudioDeviceVolume(uint32_t, int32_t) override { return false; }
  // Nothing is written through the pointer, so the caller's variable holds a volume only if the
  // caller set one itself.
  bool audioDeviceVolume(uint32_t*, int32_t) override { return false; }
  bool setAudioDeviceMute(bool, int32_t) override { return false; }
  bool audioDeviceMute(bool*, int32_t) override { return false; }
  bool audioDeviceTestStart(int32_t, const std::string&) override { return false; }
  bool audioDeviceTestStop(int32_t) override { return false; }
  uint16_t audioDeviceTestPower(int32_t) override { return 0; }
  void admTerminate() override {}
  void admInit() override {}
};
}  // namespace

AudioDeviceControl& PendingAudioDeviceControl() {
  // Built on the first call and shared by later ones; callers get a reference and must not delete
  // it.
  static NoAudioDevices none;
  return none;
}
}  // namespace internal

std::unique_ptr<AudioDeviceListener> AudioDeviceListener::Start(Changed) { return nullptr; }

std::shared_ptr<CameraModule> V4l2CameraModule() { return nullptr; }
void SetCameraModule(std::shared_ptr<CameraModule>) {}
std::shared_ptr<CameraModule> GetCameraModule() { return nullptr; }

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateScreenCapturer(const DesktopCaptureOptions&) {
  return nullptr;
}

// The output keeps whatever it held before the call; it is neither resized nor cleared.
void ArgbToI420(const uint8_t*, int, int, int, I420Buffer*) {}
void ScaleArgb(const uint8_t*, int, int, int, uint8_t*, int, int, int) {}
void ScaleI420(const I420Buffer&, int, int, I420Buffer*) {}
void CopyI420(const CameraFrame&, I420Buffer*) {}
void I420ToArgb(const I420Buffer&, uint8_t*, int) {}

}  // namespace rtcf
