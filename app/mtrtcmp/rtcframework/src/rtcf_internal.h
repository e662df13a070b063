// The layer's inner pieces shared by its sources: the core that owns the
// library's threads and factory, and the wrappers of tracks, sources and
// streams. Only the layer's own sources include this header.

#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "rtcframework/rtcframework.h"

namespace rtc {
class NetworkManager;
class Thread;
}  // namespace rtc

namespace webrtc {
class I420BufferInterface;
class PeerConnectionFactoryInterface;
class PeerConnectionInterface;
class AudioDeviceModule;
class TaskQueueFactory;
}  // namespace webrtc

namespace rtcf::internal {

class PulseDeviceTest;

// Library severity of ours (same numbering) and back.
int ToLibrarySeverity(LogSeverity severity);

// The library writes to stderr from its info level on unless told
// otherwise; the bridge wants its lines only through a CallbackLogger.
void QuietLibraryConsoleOnce();

// The library's threads, its factory, the audio device module and the
// network manager of the connections' port allocators. Every object of the
// layer that holds a library object holds the core too, so the threads stop
// only after the last of them is gone. The core may be released on any
// thread, one of its own included.
class Core {
 public:
  // Builds the threads and the factory; null when that fails.
  static std::shared_ptr<Core> Create(const PeerConnectionFactory::Options& options);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  rtc::Thread* signaling() const;
  rtc::Thread* worker() const;
  rtc::Thread* network() const;
  webrtc::PeerConnectionFactoryInterface* factory() const;
  webrtc::AudioDeviceModule* audioDevice() const;
  // The device test of the audio device module: the program's module has
  // one, the library's test module none (null).
  PulseDeviceTest* deviceTest() const;
  // The networks of every connection's port allocator: one listing and
  // watching of the interfaces for the factory. Used on the network thread.
  rtc::NetworkManager* networkManager() const;

  // The playout switch of `pc`, which acts on the factory's audio state:
  // the playout of every connection of the factory stops (the device's
  // playout ends) and resumes. The device is started again here when the
  // library's restart is refused. One switch at a time.
  void setAudioPlayout(webrtc::PeerConnectionInterface& pc, bool playout);

  // Serialises the factory options set right before each peer connection.
  std::mutex& creationMutex() { return creation_mutex_; }

  // The wrapper of a library track: the same object while it lives.
  std::shared_ptr<MediaStreamTrack> WrapTrack(const std::shared_ptr<Core>& self,
                                              rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track);
  void ForgetTrack(webrtc::MediaStreamTrackInterface* track, const MediaStreamTrack* wrapper);

  struct State;

 private:
  Core() = default;
  std::unique_ptr<State> state_;
  std::mutex creation_mutex_;
  std::mutex playout_mutex_;
  // The device was playing when the factory's playout was turned off (under
  // playout_mutex_, on the worker thread).
  bool device_played_ = false;
  std::mutex tracks_mutex_;
  std::map<webrtc::MediaStreamTrackInterface*, std::weak_ptr<MediaStreamTrack>> tracks_;
};

// The library object behind a track wrapper of the layer (null for foreign
// implementations of the interface).
webrtc::MediaStreamTrackInterface* LibraryTrack(const MediaStreamTrack* track);
webrtc::VideoTrackSourceInterface* LibraryVideoSource(const VideoSource* source);
webrtc::AudioSourceInterface* LibraryAudioSource(const AudioSource* source);

// The planes of a library picture (valid while it lives).
I420Planes PlanesOf(const webrtc::I420BufferInterface& buffer);

std::shared_ptr<VideoSource> MakeVideoSource(bool screencast);
std::shared_ptr<AudioSource> MakeAudioSource(std::shared_ptr<Core> core,
                                             rtc::scoped_refptr<webrtc::AudioSourceInterface> source);
std::shared_ptr<MediaStream> MakeMediaStream(std::shared_ptr<Core> core,
                                             rtc::scoped_refptr<webrtc::MediaStreamInterface> stream);

// A peer connection on the core's factory; null (with a log line) when the
// configuration is refused or the library fails.
std::shared_ptr<PeerConnection> MakePeerConnection(std::shared_ptr<Core> core, const Configuration& configuration,
                                                   const MediaConstraints& constraints,
                                                   PeerConnectionDelegate* delegate);

}  // namespace rtcf::internal

namespace rtcf::internal {
// The audio device operations over the core's module, and the echo
// canceller's dump (rtcf_audio.cpp).
std::unique_ptr<AudioDeviceControl> MakeAudioDeviceControl(std::shared_ptr<Core> core);
bool StartAecDump(Core& core, int fd, int64_t maxSizeBytes);
void StopAecDump(Core& core);
}  // namespace rtcf::internal
