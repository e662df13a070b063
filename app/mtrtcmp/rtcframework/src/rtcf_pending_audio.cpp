// Stand-in of the layer's audio device operations until its own source holds it.

#include "rtcf_internal.h"

namespace rtcf {

// Answers the audio device calls as a machine with no devices would: a count of 0, empty names,
// and -1 or false for the operations. The control is one shared object without state, reached by
// reference, whereas the listener comes back as a null pointer that a caller must test.
AudioDeviceControl::~AudioDeviceControl() = default;
AudioDeviceListener::~AudioDeviceListener() = default;

namespace internal {
namespace {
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
  bool audioDeviceVolume(uint32_t*, int32_t) override { return false; }
  bool setAudioDeviceMute(bool, int32_t) override { return false; }
  // The mute state is not written on this path, so the false result has to be checked before the
  // variable is read.
  bool audioDeviceMute(bool*, int32_t) override { return false; }
  bool audioDeviceTestStart(int32_t, const std::string&) override { return false; }
  bool audioDeviceTestStop(int32_t) override { return false; }
  uint16_t audioDeviceTestPower(int32_t) override { return 0; }
  void admTerminate() override {}
  void admInit() override {}
};
}  // namespace

AudioDeviceControl& PendingAudioDeviceControl() {
  static NoAudioDevices none;
  return none;
}
}  // namespace internal

// The callback is discarded here and is not called.
std::unique_ptr<AudioDeviceListener> AudioDeviceListener::Start(Changed) { return nullptr; }

}  // namespace rtcf
