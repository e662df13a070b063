// The bridge's frame sinks (see frame_sinks.h): the channel's thread, a tap
// per track with a sink per attached ring, the conversion into the ring's
// slots.

#include "frame_sinks.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "frame_gate.h"
#include "mtlog/mtlog.h"
#include "rtcframework/rtcframework.h"
#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmpbridge {

// Kept out of an anonymous namespace: FrameSinks::State holds them.
namespace sinks {

// What a ring is written with: the ring, the box the frames are fitted into
// and the scaling's scratch. The track's thread and the channel's thread
// share it under its lock.
struct Sink {
  std::mutex mutex;
  std::shared_ptr<framering::FrameRingWriter> writer;
  int boxWidth = 0;
  int boxHeight = 0;
  uint64_t frames = 0;         // written into the ring(s) of this sink
  bool writerHasFrame = false;  // the current ring holds a frame of this sink
  std::vector<uint8_t> scratch;

  // The frame is writable (FrameIsWritable).
  void Write(const rtcf::VideoFrameInfo& frame, bool onlyIntoAnEmptyRing) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!writer || (onlyIntoAnEmptyRing && writerHasFrame)) return;
    const std::optional<FrameTarget> fit = FrameTargetFor(frame, boxWidth, boxHeight, writer->capacity());
    if (!fit) return;
    // The gate holds the helper's checks: the slot is always filled. The
    // source size is the upright picture's.
    const rtcf::PictureSize upright = rtcf::TurnedSize(frame.width, frame.height, frame.rotation);
    if (writer->write(fit->width, fit->height, upright.width, upright.height, frame.timestampUs, ++frames,
                      [&](uint8_t* dst, int stride) {
                        (void)rtcf::I420ToArgbScaled(frame, frame.width, frame.height, dst, stride, fit->width,
                                                     fit->height, &scratch, frame.rotation);
                      })) {
      writerHasFrame = true;
    }
  }
};

// A copy of a track's latest frame (tightly packed planes).
struct KeptFrame {
  bool valid = false;
  rtcf::VideoFrameInfo info;
  std::vector<uint8_t> y, u, v;

  static void CopyPlane(std::vector<uint8_t>& to, const uint8_t* from, int stride, int width, int rows) {
    to.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
      std::memcpy(to.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
                  from + static_cast<size_t>(row) * static_cast<size_t>(stride), static_cast<size_t>(width));
    }
  }

  // The frame is writable (FrameIsWritable).
  void Keep(const rtcf::VideoFrameInfo& frame) {
    const int chromaWidth = (frame.width + 1) / 2;
    const int chromaRows = (frame.height + 1) / 2;
    CopyPlane(y, frame.y, frame.strideY, frame.width, frame.height);
    CopyPlane(u, frame.u, frame.strideU, chromaWidth, chromaRows);
    CopyPlane(v, frame.v, frame.strideV, chromaWidth, chromaRows);
    info = frame;
    info.y = y.data();
    info.u = u.data();
    info.v = v.data();
    info.strideY = frame.width;
    info.strideU = chromaWidth;
    info.strideV = chromaWidth;
    valid = true;
  }
};

// The one frame sink on a track: it hands each frame to the sinks of the
// track's rings and keeps a copy of the latest, which a ring attached later
// gets at once instead of waiting for the track's next frame.
struct Tap {
  std::shared_ptr<rtcf::VideoTrack> track;
  int handle = 0;
  std::mutex mutex;
  std::vector<std::shared_ptr<Sink>> sinks;
  KeptFrame kept;

  void OnFrame(const rtcf::VideoFrameInfo& frame) {
    if (!FrameIsWritable(frame)) return;
    std::lock_guard<std::mutex> lock(mutex);
    kept.Keep(frame);
    for (const std::shared_ptr<Sink>& sink : sinks) sink->Write(kept.info, false);
  }

  // Under the tap's lock: a frame that arrives meanwhile follows the kept
  // one, never the other way round.
  void FillIfEmpty(const std::shared_ptr<Sink>& sink) {
    std::lock_guard<std::mutex> lock(mutex);
    if (kept.valid) sink->Write(kept.info, true);
  }

  void Add(std::shared_ptr<Sink> sink) {
    std::lock_guard<std::mutex> lock(mutex);
    sinks.push_back(std::move(sink));
  }

  // True when no ring is left on the track.
  bool Remove(const std::shared_ptr<Sink>& sink) {
    std::lock_guard<std::mutex> lock(mutex);
    std::erase(sinks, sink);
    return sinks.empty();
  }
};

struct Attached {
  std::shared_ptr<Tap> tap;
  std::shared_ptr<Sink> sink;
};

}  // namespace sinks

using sinks::Attached;
using sinks::Sink;
using sinks::Tap;

std::shared_ptr<rtcf::VideoTrack> EngineVideoTrack(const std::string& trackId) {
  if (trackId.empty()) return nullptr;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine = mtrtcmp::WebRTCHelper::existingInstance();
  if (!engine) return nullptr;
  std::vector<std::shared_ptr<rtcf::PeerConnection>> connections;
  {
    std::lock_guard<std::mutex> lock(engine->pcMutex);
    connections = {engine->mainStreamReceivePeerConnection, engine->secondStreamReceivePeerConnection,
                   engine->mainStreamSendPeerConnection, engine->secondStreamSendPeerConnection};
  }
  for (const std::shared_ptr<rtcf::PeerConnection>& pc : connections) {
    if (!pc) continue;
    for (const std::shared_ptr<rtcf::RtpTransceiver>& transceiver : pc->transceivers()) {
      if (!transceiver || transceiver->mediaType() != rtcf::MediaType::kVideo) continue;
      std::shared_ptr<rtcf::MediaStreamTrack> received =
          transceiver->receiver() ? transceiver->receiver()->track() : nullptr;
      std::shared_ptr<rtcf::MediaStreamTrack> sent = transceiver->sender() ? transceiver->sender()->track() : nullptr;
      for (const std::shared_ptr<rtcf::MediaStreamTrack>& track : {received, sent}) {
        if (track && track->trackId() == trackId) return std::dynamic_pointer_cast<rtcf::VideoTrack>(track);
      }
    }
  }
  return nullptr;
}

struct FrameSinks::State {
  VideoTrackFinder finder;
  std::unique_ptr<framering::FrameChannelServer> server;
  framering::UniqueFd wake;  // eventfd: Stop() ends the thread
  std::thread thread;
  mutable std::mutex mutex;
  std::map<uint32_t, Attached> sinks;
  // The taps by track; a tap goes with the last ring on its track.
  std::map<const rtcf::VideoTrack*, std::shared_ptr<Tap>> taps;

  bool OnAttach(uint32_t ring, const std::string& trackId, int width, int height,
                std::shared_ptr<framering::FrameRingWriter> writer) {
    std::shared_ptr<rtcf::VideoTrack> track = finder ? finder(trackId) : nullptr;
    if (!track || !writer) {
      MT_LOG_INFO(mtrtcmp::kMdlMtRtcMp, "[FrameSinks::OnAttach] ring %u: no video track of that id", ring);
      return false;
    }
    OnDetach(ring);  // the ring's earlier sink, if any
    auto sink = std::make_shared<Sink>();
    sink->writer = std::move(writer);
    sink->boxWidth = width;
    sink->boxHeight = height;
    std::shared_ptr<Tap> tap;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = taps.find(track.get());
      if (it != taps.end()) tap = it->second;
    }
    if (!tap) {
      tap = std::make_shared<Tap>();
      tap->track = track;
      tap->Add(sink);
      // The track keeps the function: a weak reference, the tap owns the track.
      tap->handle = track->AddFrameSink([weak = std::weak_ptr<Tap>(tap)](const rtcf::VideoFrameInfo& frame) {
        if (std::shared_ptr<Tap> live = weak.lock()) live->OnFrame(frame);
      });
      if (tap->handle == 0) return false;
      std::lock_guard<std::mutex> lock(mutex);
      taps[track.get()] = tap;
    } else {
      tap->Add(sink);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      sinks[ring] = Attached{tap, sink};
    }
    MT_LOG_INFO(mtrtcmp::kMdlMtRtcMp, "[FrameSinks::OnAttach] ring %u: a sink on a video track, %dx%d", ring, width,
                height);
    return true;
  }

  void OnResize(uint32_t ring, int width, int height, std::shared_ptr<framering::FrameRingWriter> writer) {
    std::shared_ptr<Sink> sink;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = sinks.find(ring);
      if (it == sinks.end()) return;
      sink = it->second.sink;
    }
    std::lock_guard<std::mutex> lock(sink->mutex);
    if (writer && writer != sink->writer) {
      sink->writer = std::move(writer);
      sink->writerHasFrame = false;
    }
    sink->boxWidth = width;
    sink->boxHeight = height;
  }

  // The ring reached the desktop: an empty one gets the track's latest frame.
  void OnReady(uint32_t ring) {
    Attached attached;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = sinks.find(ring);
      if (it == sinks.end()) return;
      attached = it->second;
    }
    attached.tap->FillIfEmpty(attached.sink);
  }

  void OnDetach(uint32_t ring) {
    Attached gone;
    std::shared_ptr<Tap> lastOnTrack;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = sinks.find(ring);
      if (it == sinks.end()) return;
      gone = std::move(it->second);
      sinks.erase(it);
      if (gone.tap->Remove(gone.sink)) {
        taps.erase(gone.tap->track.get());
        lastOnTrack = gone.tap;
      }
    }
    // Once it returns the track calls the tap no more.
    if (lastOnTrack) lastOnTrack->track->RemoveFrameSink(lastOnTrack->handle);
  }

  void TakeAllOff() {
    std::map<const rtcf::VideoTrack*, std::shared_ptr<Tap>> all;
    {
      std::lock_guard<std::mutex> lock(mutex);
      all.swap(taps);
      sinks.clear();
    }
    for (auto& [track, tap] : all) tap->track->RemoveFrameSink(tap->handle);
  }

  void Run() {
    pthread_setname_np(pthread_self(), "mtrtcmp-frames");
    for (;;) {
      pollfd p[2] = {{server->socketFd(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (p[1].revents != 0) break;
      if (p[0].revents != 0 && !server->processIncoming()) {
        MT_LOG_INFO(mtrtcmp::kMdlMtRtcMp, "[FrameSinks::Run] the desktop's end of the frame channel closed");
        break;
      }
    }
    TakeAllOff();
  }
};

FrameSinks::FrameSinks(framering::UniqueFd socket, framering::UniqueFd doorbell, VideoTrackFinder finder)
    : state_(std::make_shared<State>()) {
  state_->finder = std::move(finder);
  State* state = state_.get();
  framering::FrameChannelServer::Callbacks callbacks;
  callbacks.attach = [state](uint32_t ring, const std::string& trackId, int width, int height,
                             std::shared_ptr<framering::FrameRingWriter> writer) {
    return state->OnAttach(ring, trackId, width, height, std::move(writer));
  };
  callbacks.resize = [state](uint32_t ring, int width, int height,
                             std::shared_ptr<framering::FrameRingWriter> writer) {
    state->OnResize(ring, width, height, std::move(writer));
  };
  callbacks.detach = [state](uint32_t ring) { state->OnDetach(ring); };
  callbacks.ready = [state](uint32_t ring) { state->OnReady(ring); };
  state_->server =
      std::make_unique<framering::FrameChannelServer>(std::move(socket), std::move(doorbell), std::move(callbacks));
}

FrameSinks::~FrameSinks() { Stop(); }

bool FrameSinks::Start() {
  if (state_->thread.joinable() || state_->server->socketFd() < 0) return false;
  state_->wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state_->wake.valid()) return false;
  state_->thread = std::thread([state = state_.get()] { state->Run(); });
  return true;
}

void FrameSinks::Stop() {
  if (state_->thread.joinable()) {
    const uint64_t one = 1;
    (void)!write(state_->wake.get(), &one, sizeof one);
    state_->thread.join();
  }
  state_->TakeAllOff();
}

size_t FrameSinks::SinkCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->sinks.size();
}

}  // namespace mtrtcmpbridge
