// The audio device module of the program: the PulseAudio server's default
// input and output. Without a server it stays silent: it reports its
// devices as available, records nothing and plays nowhere, and never fails
// the peer connection.

#pragma once

#include "api/scoped_refptr.h"
#include "api/task_queue/task_queue_factory.h"
#include "modules/audio_device/include/audio_device.h"

namespace rtcf::internal {

rtc::scoped_refptr<webrtc::AudioDeviceModule> CreatePulseAudioDeviceModule(webrtc::TaskQueueFactory* task_queue_factory);

}  // namespace rtcf::internal
