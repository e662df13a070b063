// Cost of the window's video tiles against the least a raster painter does
// with the same frames.
//
// - BM_VideoTiles: nine 640 x 360 tiles (a 3 x 3 gallery of 1920 x 1080)
//   over nine real frame rings of a real frame channel, each ring holding
//   1280 x 720 frames; per iteration every ring gets a new frame (written
//   outside the timing), then the tiles' doorbell notifiers run and the
//   gallery repaints into its backing store (the offscreen platform): each
//   tile acquires its ring's newest frame, wraps the slot in a QImage and
//   draws it fitted (smooth scaling).
//   Items: frames painted.
// - BM_DrawImageFloor: the same nine rings and frames, each newest frame
//   acquired by hand and drawn with QPainter::drawImage (a QImage over the
//   slot) into its 640 x 360 cell of one 1920 x 1080 raster image, smooth
//   scaling. Items: images drawn.
// Target: the tiles' rate is at least 0.7 of the floor's.
//
// Not part of CI. Run on one quiet core:
//   taskset -c 13 build/bin/orbui_video_tile_bench
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "bench_app.h"
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "video/videotile.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kTiles = 9;
constexpr int kTileWidth = 640;
constexpr int kTileHeight = 360;
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

const zurtest::bench::RateAim kTilesAim("BM_VideoTiles", "BM_DrawImageFloor", 0.7);

QApplication& App() { return orbuibench::BenchApp("orbui_video_tile_bench", true); }

// A 1280 x 720 frame of four colours and a bar at `bar` (ARGB32).
QImage Pattern(int bar) {
  QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, kFrameWidth / 2, kFrameHeight / 2, QColor(255, 0, 0));
  painter.fillRect(kFrameWidth / 2, 0, kFrameWidth / 2, kFrameHeight / 2, QColor(0, 255, 0));
  painter.fillRect(0, kFrameHeight / 2, kFrameWidth / 2, kFrameHeight / 2, QColor(0, 0, 255));
  painter.fillRect(kFrameWidth / 2, kFrameHeight / 2, kFrameWidth / 2, kFrameHeight / 2, QColor(255, 255, 255));
  painter.fillRect(bar % kFrameWidth, 0, 40, kFrameHeight, QColor(0, 0, 0));
  return image;
}

// The bridge's end in this process: the real channel and its rings; every
// tile's ring holds 1280 x 720 frames whatever size the tile asks.
class Bridge {
 public:
  Bridge() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    doorbell_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    client_ = std::make_shared<framering::FrameChannelClient>(framering::UniqueFd(pair[0]),
                                                              framering::UniqueFd(::dup(doorbell_)));
    framering::FrameChannelServer::Callbacks callbacks;
    callbacks.attach = [this](uint32_t ring, const std::string&, int, int,
                              std::shared_ptr<framering::FrameRingWriter> writer) {
      writers_[ring] = std::move(writer);
      return true;
    };
    callbacks.resize = [this](uint32_t ring, int, int, std::shared_ptr<framering::FrameRingWriter> writer) {
      writers_[ring] = std::move(writer);
    };
    callbacks.detach = [this](uint32_t ring) { writers_.erase(ring); };
    server_ = std::make_unique<framering::FrameChannelServer>(
        framering::UniqueFd(pair[1]), framering::UniqueFd(::dup(doorbell_)), std::move(callbacks));
  }
  ~Bridge() {
    server_.reset();
    client_.reset();
    ::close(doorbell_);
  }

  class Source final : public orbui::TileFrameSource {
   public:
    explicit Source(Bridge& bridge) : bridge_(bridge) {}
    std::shared_ptr<framering::FrameRingReader> attachRenderer(const mtrtcmphost::RtcTrackPtr& track, int,
                                                               int) override {
      return bridge_.client_->attach(track->trackId, kFrameWidth, kFrameHeight);
    }
    std::shared_ptr<framering::FrameChannelClient> channel() const override { return bridge_.client_; }

   private:
    Bridge& bridge_;
  };

  // Answers until `rings` rings are attached (bounded).
  void serve(size_t rings) {
    for (int round = 0; round < 100 && writers_.size() < rings; ++round) {
      if (!server_->waitAndProcess(100)) return;
    }
  }
  bool write(const QImage& image, uint64_t counter) {
    bool ok = !writers_.empty();
    for (auto& [ring, writer] : writers_) {
      ok = writer->write(kFrameWidth, kFrameHeight, kFrameWidth, kFrameHeight, 0, counter,
                         [&](uint8_t* dst, int stride) {
                           for (int y = 0; y < kFrameHeight; ++y) {
                             std::memcpy(dst + static_cast<size_t>(y) * size_t(stride), image.constScanLine(y),
                                         static_cast<size_t>(kFrameWidth) * 4);
                           }
                         }) &&
           ok;
    }
    return ok;
  }
  size_t rings() const { return writers_.size(); }
  const std::shared_ptr<framering::FrameChannelClient>& client() const { return client_; }

 private:
  std::shared_ptr<framering::FrameChannelClient> client_;
  std::unique_ptr<framering::FrameChannelServer> server_;
  std::map<uint32_t, std::shared_ptr<framering::FrameRingWriter>> writers_;
  int doorbell_ = -1;
};

// Writes the round's frame of the two (out of the timing) with the next counter; false
// (the benchmark's error set) when it did not fit its ring.
bool WriteNextFrame(benchmark::State& state, Bridge& bridge, const QImage (&frames)[2], uint64_t& counter) {
  state.PauseTiming();
  ++counter;
  if (!bridge.write(frames[counter % 2], counter)) {
    state.SkipWithError("a frame did not fit its ring");
    return false;
  }
  state.ResumeTiming();
  return true;
}

void BM_VideoTiles(benchmark::State& state) {
  App();
  Bridge bridge;
  auto source = std::make_shared<Bridge::Source>(bridge);
  QWidget gallery;
  gallery.resize(3 * kTileWidth, 3 * kTileHeight);
  std::vector<orbui::VideoTile*> tiles;
  for (int i = 0; i < kTiles; ++i) {
    auto* tile = new orbui::VideoTile(source, &gallery);
    tile->setGeometry((i % 3) * kTileWidth, (i / 3) * kTileHeight, kTileWidth, kTileHeight);
    auto track = std::make_shared<mtrtcmphost::RtcTrack>();
    track->trackId = "video-" + std::to_string(i);
    tile->attach(track);
    tiles.push_back(tile);
  }
  gallery.show();
  bridge.serve(kTiles);
  for (int round = 0; round < 100; ++round) {
    QCoreApplication::processEvents();
    bool live = true;
    for (auto* tile : tiles) live = live && tile->reader() && tile->reader()->live();
    if (live) break;
  }
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  uint64_t counter = 0;
  uint64_t shown = 0;
  for (auto _ : state) {
    if (!WriteNextFrame(state, bridge, frames, counter)) break;
    // The doorbell notifiers, then the update they asked for: the gallery's
    // repaint into its offscreen backing store.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    for (auto* tile : tiles) shown += tile->shownCounter() == counter ? 1 : 0;
  }
  if (shown != counter * kTiles && !state.error_occurred()) {
    state.SkipWithError(("frames shown " + std::to_string(shown) + " of " + std::to_string(counter * kTiles)).c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTiles);
}
BENCHMARK(BM_VideoTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawImageFloor(benchmark::State& state) {
  App();
  Bridge bridge;
  std::vector<std::shared_ptr<framering::FrameRingReader>> readers;
  for (int i = 0; i < kTiles; ++i) {
    readers.push_back(bridge.client()->attach("video-" + std::to_string(i), kFrameWidth, kFrameHeight));
  }
  bridge.serve(kTiles);
  for (int round = 0; round < 100; ++round) {
    (void)bridge.client()->processIncoming();
    bool live = true;
    for (const auto& reader : readers) live = live && reader->live();
    if (live) break;
    (void)bridge.client()->waitDoorbell(10);
  }
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  QImage screen(3 * kTileWidth, 3 * kTileHeight, QImage::Format_RGB32);
  uint64_t counter = 0;
  uint64_t drawn = 0;
  for (auto _ : state) {
    if (!WriteNextFrame(state, bridge, frames, counter)) break;
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < kTiles; ++i) {
      std::optional<framering::FrameView> view = readers[size_t(i)]->acquire();
      if (!view) continue;
      const QImage image(view->pixels, view->width, view->height, view->stride, QImage::Format_RGB32);
      painter.drawImage(QRect((i % 3) * kTileWidth, (i / 3) * kTileHeight, kTileWidth, kTileHeight), image);
      drawn += view->counter == counter ? 1 : 0;
    }
  }
  for (const auto& reader : readers) (void)reader->release();
  if (drawn != counter * kTiles && !state.error_occurred()) {
    state.SkipWithError(("frames drawn " + std::to_string(drawn) + " of " + std::to_string(counter * kTiles)).c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTiles);
}
BENCHMARK(BM_DrawImageFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
