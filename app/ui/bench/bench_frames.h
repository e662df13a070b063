// The benchmarks' frames: a test pattern, the bridge's end of a real frame
// channel in this process (every ring holds frames of one size whatever
// size its tile asks) and the round's frame written out of the timing.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "video/videotile.h"

namespace orbuibench {

// A frame of four colours and a bar at `bar` (RGB32).
inline QImage BenchFramePattern(int width, int height, int bar) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
  painter.fillRect(width / 2, 0, width / 2, height / 2, QColor(0, 255, 0));
  painter.fillRect(0, height / 2, width / 2, height / 2, QColor(0, 0, 255));
  painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(255, 255, 255));
  painter.fillRect(bar % width, 0, 40, height, QColor(0, 0, 0));
  return image;
}

// The bridge's end: the real channel and its rings, every ring holding
// frames of the bridge's size. The writers may be driven from another
// thread once the rings are attached.
class BenchFrameBridge {
 public:
  BenchFrameBridge(int frameWidth, int frameHeight) : frameWidth_(frameWidth), frameHeight_(frameHeight) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    doorbell_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    client_ = std::make_shared<framering::FrameChannelClient>(framering::UniqueFd(pair[0]),
                                                              framering::UniqueFd(::dup(doorbell_)));
    framering::FrameChannelServer::Callbacks callbacks;
    callbacks.attach = [this](uint32_t ring, const std::string&, int, int,
                              std::shared_ptr<framering::FrameRingWriter> writer) {
      std::lock_guard<std::mutex> guard(lock_);
      writers_[ring] = std::move(writer);
      return true;
    };
    callbacks.resize = [this](uint32_t ring, int, int, std::shared_ptr<framering::FrameRingWriter> writer) {
      std::lock_guard<std::mutex> guard(lock_);
      writers_[ring] = std::move(writer);
    };
    callbacks.detach = [this](uint32_t ring) {
      std::lock_guard<std::mutex> guard(lock_);
      writers_.erase(ring);
    };
    server_ = std::make_unique<framering::FrameChannelServer>(
        framering::UniqueFd(pair[1]), framering::UniqueFd(::dup(doorbell_)), std::move(callbacks));
  }
  ~BenchFrameBridge() {
    server_.reset();
    client_.reset();
    ::close(doorbell_);
  }
  BenchFrameBridge(const BenchFrameBridge&) = delete;
  BenchFrameBridge& operator=(const BenchFrameBridge&) = delete;

  class Source final : public orbui::TileFrameSource {
   public:
    explicit Source(BenchFrameBridge& bridge) : bridge_(bridge) {}
    std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& track, int,
                                                               int) override {
      return bridge_.client_->attach(track->trackId, bridge_.frameWidth_, bridge_.frameHeight_);
    }
    std::shared_ptr<framering::FrameChannelClient> channel() const override { return bridge_.client_; }

   private:
    BenchFrameBridge& bridge_;
  };

  // Answers until `rings` rings are attached (bounded).
  void serve(size_t rings) {
    for (int round = 0; round < 200 && this->rings() < rings; ++round) {
      if (!server_->waitAndProcess(100)) return;
    }
  }
  // The image (the bridge's size) into every ring with this counter; false
  // when a ring did not take it (or there is none).
  bool write(const QImage& image, uint64_t counter) {
    std::lock_guard<std::mutex> guard(lock_);
    bool ok = !writers_.empty();
    for (auto& [ring, writer] : writers_) {
      ok = writer->write(frameWidth_, frameHeight_, frameWidth_, frameHeight_, 0, counter,
                         [&](uint8_t* dst, int stride) {
                           for (int y = 0; y < frameHeight_; ++y) {
                             std::memcpy(dst + static_cast<size_t>(y) * size_t(stride), image.constScanLine(y),
                                         static_cast<size_t>(frameWidth_) * 4);
                           }
                         }) &&
           ok;
    }
    return ok;
  }
  size_t rings() const {
    std::lock_guard<std::mutex> guard(lock_);
    return writers_.size();
  }
  const std::shared_ptr<framering::FrameChannelClient>& client() const { return client_; }

  // The channel's answers read until every reader's ring is live (bounded).
  void waitLive(const std::vector<std::shared_ptr<framering::FrameRingReader>>& readers) {
    for (int round = 0; round < 200; ++round) {
      (void)client_->processIncoming();
      bool live = true;
      for (const auto& reader : readers) live = live && reader->live();
      if (live) return;
      (void)client_->waitDoorbell(5);
    }
  }

 private:
  const int frameWidth_;
  const int frameHeight_;
  std::shared_ptr<framering::FrameChannelClient> client_;
  std::unique_ptr<framering::FrameChannelServer> server_;
  mutable std::mutex lock_;
  std::map<uint32_t, std::shared_ptr<framering::FrameRingWriter>> writers_;
  int doorbell_ = -1;
};

// Writes the round's frame of the two into every ring (out of the timing)
// with the next counter; false (the benchmark's error set) when it did not
// fit.
inline bool BenchWriteNextFrame(benchmark::State& state, BenchFrameBridge& bridge, const QImage (&frames)[2],
                                uint64_t& counter) {
  state.PauseTiming();
  ++counter;
  const bool ok = bridge.write(frames[counter % 2], counter);
  if (!ok) state.SkipWithError("a frame did not fit its ring");
  state.ResumeTiming();
  return ok;
}

}  // namespace orbuibench
