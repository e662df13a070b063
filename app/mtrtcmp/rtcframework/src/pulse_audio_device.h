// The audio device module of the program: the PulseAudio server's default
// input and output. Without a server it stays silent: it reports its
// devices as available, records nothing and plays nowhere, and never fails
// the peer connection.
//
// Beside the library's interface the module runs the device test of the
// settings (a sound played in a loop on the chosen output, the level of the
// chosen input), and the server's default devices can be watched.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "api/scoped_refptr.h"
#include "api/task_queue/task_queue_factory.h"
#include "modules/audio_device/include/audio_device.h"
#include "rtcframework/rtcframework.h"

namespace rtcf::internal {

// The device test of a module made by CreatePulseAudioDeviceModule. Each
// direction's test runs on a stream of its own beside the meeting's audio,
// on the device chosen for that direction (the server's default until one
// is chosen).
class PulseDeviceTest {
 public:
  // The output plays the mono 48 kHz samples in a loop; the input records.
  // A running test of the direction starts over. False for an output test
  // without samples.
  virtual bool StartDeviceTest(bool playout, std::vector<int16_t> sound) = 0;
  // False when no test of that direction ran.
  virtual bool StopDeviceTest(bool playout) = 0;
  // The peak (0..32767) of the test's last 10 ms frame: played for the
  // output, recorded for the input; 0 while no test runs.
  virtual uint16_t DeviceTestPower(bool playout) const = 0;

 protected:
  ~PulseDeviceTest() = default;
};

// The module, never null; its device test through `test` when given (valid
// while the module lives).
rtc::scoped_refptr<webrtc::AudioDeviceModule> CreatePulseAudioDeviceModule(webrtc::TaskQueueFactory* task_queue_factory,
                                                                           PulseDeviceTest** test = nullptr);

// Watches the server's default source (type 0) and sink (type 1): calls
// `changed` on a thread of its own when one changes, until destroyed (which
// `changed` must not do). Without a server it waits for one quietly; a
// server that comes (back) sets the defaults it is compared against.
std::unique_ptr<AudioDeviceListener> StartPulseDeviceListener(AudioDeviceListener::Changed changed);

}  // namespace rtcf::internal
