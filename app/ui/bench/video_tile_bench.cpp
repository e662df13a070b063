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
#include "bench_frames.h"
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

// A 1280 x 720 frame of four colours and a bar at `bar`.
QImage Pattern(int bar) { return orbuibench::BenchFramePattern(kFrameWidth, kFrameHeight, bar); }

// The bridge's end in this process: every tile's ring holds 1280 x 720
// frames whatever size the tile asks.
using Bridge = orbuibench::BenchFrameBridge;

void BM_VideoTiles(benchmark::State& state) {
  App();
  Bridge bridge(kFrameWidth, kFrameHeight);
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
    if (!orbuibench::BenchWriteNextFrame(state, bridge, frames, counter)) break;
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
  Bridge bridge(kFrameWidth, kFrameHeight);
  std::vector<std::shared_ptr<framering::FrameRingReader>> readers;
  for (int i = 0; i < kTiles; ++i) {
    readers.push_back(bridge.client()->attach("video-" + std::to_string(i), kFrameWidth, kFrameHeight));
  }
  bridge.serve(kTiles);
  bridge.waitLive(readers);
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  QImage screen(3 * kTileWidth, 3 * kTileHeight, QImage::Format_RGB32);
  uint64_t counter = 0;
  uint64_t drawn = 0;
  for (auto _ : state) {
    if (!orbuibench::BenchWriteNextFrame(state, bridge, frames, counter)) break;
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
