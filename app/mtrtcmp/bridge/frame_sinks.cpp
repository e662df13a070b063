// The bridge's frame sinks (see frame_sinks.h): the channel's thread, a sink
// per attached ring, the conversion into the ring's slots.

#include "frame_sinks.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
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

// What a sink writes with: the ring, the box the frames are fitted into and
// the scaling's scratch. The sink's thread and the channel's thread share it
// under its lock.
struct Sink {
  std::mutex mutex;
  std::shared_ptr<framering::FrameRingWriter> writer;
  int boxWidth = 0;
  int boxHeight = 0;
  uint64_t frames = 0;  // written into the ring(s) of this sink
  std::vector<uint8_t> scratch;

  void OnFrame(const rtcf::VideoFrameInfo& frame) {
    if (!FrameIsWritable(frame)) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!writer) return;
    const std::optional<FrameTarget> fit = FrameTargetFor(frame, boxWidth, boxHeight, writer->capacity());
    if (!fit) return;
    // The gate holds the helper's checks: the slot is always filled. The
    // source size is the upright picture's.
    const rtcf::PictureSize upright = rtcf::TurnedSize(frame.width, frame.height, frame.rotation);
    (void)writer->write(fit->width, fit->height, upright.width, upright.height, frame.timestampUs, ++frames,
                        [&](uint8_t* dst, int stride) {
                          (void)rtcf::I420ToArgbScaled(frame, frame.width, frame.height, dst, stride, fit->width,
                                                       fit->height, &scratch, frame.rotation);
                        });
  }
};

struct Attached {
  std::shared_ptr<rtcf::VideoTrack> track;
  int handle = 0;
  std::shared_ptr<Sink> sink;
};

void TakeOff(Attached& attached) {
  // Once it returns the track calls the sink no more.
  if (attached.track && attached.handle != 0) attached.track->RemoveFrameSink(attached.handle);
  attached = Attached{};
}

}  // namespace sinks

using sinks::Attached;
using sinks::Sink;
using sinks::TakeOff;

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
    Attached attached;
    attached.track = track;
    attached.sink = sink;
    attached.handle = track->AddFrameSink([sink](const rtcf::VideoFrameInfo& frame) { sink->OnFrame(frame); });
    if (attached.handle == 0) return false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      sinks[ring] = std::move(attached);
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
    if (writer) sink->writer = std::move(writer);
    sink->boxWidth = width;
    sink->boxHeight = height;
  }

  void OnDetach(uint32_t ring) {
    Attached gone;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = sinks.find(ring);
      if (it == sinks.end()) return;
      gone = std::move(it->second);
      sinks.erase(it);
    }
    TakeOff(gone);
  }

  void TakeAllOff() {
    std::map<uint32_t, Attached> all;
    {
      std::lock_guard<std::mutex> lock(mutex);
      all.swap(sinks);
    }
    for (auto& [ring, attached] : all) TakeOff(attached);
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
