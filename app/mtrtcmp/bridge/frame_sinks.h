#pragma once
// The bridge's end of the frame channel: the desktop asks for a video
// track's frames (Attach: a remote track by its id, or a local one) and the
// bridge puts a frame sink on that track that converts each decoded I420
// frame to ARGB, upright (the sender's rotation applied) and fitted into the
// asked size, and writes it into the track's ring, which rings the doorbell. Resize moves the box (a larger one comes
// with a new ring); Detach takes the sink off. The rings of one track share
// one sink on it, which keeps the track's latest frame: a ring that reaches
// the desktop empty (a new one, or the larger one of a resize) gets that
// frame at once, not at the track's next.
//
//   mtrtcmpbridge::FrameSinks frames(std::move(socket), std::move(doorbell),
//                                    mtrtcmpbridge::EngineVideoTrack);
//   frames.Start();  // the channel's thread
//   ...
//   frames.Stop();   // every sink off, before the engine goes
//
// The frames come from remote media: a frame whose planes, strides or size
// do not hold is dropped, never written (frame_gate.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framering/framering.h"

namespace rtcf {
class VideoTrack;
}  // namespace rtcf

namespace mtrtcmpbridge {

// A video track of the bridge by its id; null when there is none.
using VideoTrackFinder = std::function<std::shared_ptr<rtcf::VideoTrack>(const std::string& trackId)>;

// The engine's video tracks: the received tracks of its receive connections
// and the local tracks (camera, content) its send connections carry.
std::shared_ptr<rtcf::VideoTrack> EngineVideoTrack(const std::string& trackId);

class FrameSinks {
 public:
  FrameSinks(framering::UniqueFd socket, framering::UniqueFd doorbell, VideoTrackFinder finder);
  ~FrameSinks();  // Stop()
  FrameSinks(const FrameSinks&) = delete;
  FrameSinks& operator=(const FrameSinks&) = delete;

  // Runs the channel on a thread of its own; false when it could not start.
  bool Start();
  // Ends the thread and takes every sink off.
  void Stop();
  // The sinks on tracks now.
  size_t SinkCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace mtrtcmpbridge
