// Cost of the gallery on the frame rings against the least a raster painter
// does with the same frames.
//
// - BM_Gallery9: the real GalleryStyleViewController with its page of nine
//   (the local camera and eight remote streams) in a 1280 x 720 view, over
//   real frame rings of a real frame channel holding 1280 x 720 frames; per
//   iteration every ring gets a new frame (written outside the timing), the
//   tiles' doorbell notifiers run, and the gallery renders into a 1280 x 720
//   raster image: each tile acquires its ring's newest frame, wraps the slot
//   in a QImage and draws it fitted, under its caption.
//   Items: frames painted.
// - BM_Grid16: the same with sixteen gallery tiles in a 4 x 4 grid (stress).
// - BM_DrawImageFloor9 / BM_DrawImageFloor16: the same rings and frames,
//   each newest frame acquired by hand and drawn with QPainter::drawImage (a
//   QImage over the slot) into the rectangle its tile paints it in, into one
//   1280 x 720 raster image, smooth scaling. Items: images drawn.
//   Target: the gallery's rate is at least 0.7 of its floor's.
// - BM_Gallery9At30fps / BM_Grid16At30fps: a thread writes 1280 x 720
//   frames into every ring at 30 frames a second for 3 s; the main thread
//   renders the gallery into the raster image on every doorbell. Counter
//   painted_share: the frames the tiles painted over the frames published.
//   Target: at least 0.95.
//
// Not part of CI. Run on quiet cores:
//   taskset -c 12,13 build/bin/orbui_gallery_bench
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "bench_app.h"
#include "bench_frames.h"
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "video/videotile.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr int kFramesPerSecond = 30;
constexpr int kRealTimeFrames = 90;

const zurtest::bench::RateAim kGallery9Aim("BM_Gallery9", "BM_DrawImageFloor9", 0.7);
const zurtest::bench::RateAim kGrid16Aim("BM_Grid16", "BM_DrawImageFloor16", 0.7);
const zurtest::bench::CounterAim kGallery9PaintedAim("BM_Gallery9At30fps", "painted_share", 0.95);
const zurtest::bench::CounterAim kGrid16PaintedAim("BM_Grid16At30fps", "painted_share", 0.95);

QApplication& App() { return orbuibench::BenchApp("orbui_gallery_bench", true); }

// A 1280 x 720 frame of four colours and a bar at `bar`.
QImage Pattern(int bar) { return orbuibench::BenchFramePattern(kFrameWidth, kFrameHeight, bar); }

// The bridge's end in this process: every ring holds 1280 x 720 frames.
using GalleryBenchBridge = orbuibench::BenchFrameBridge;

// The meeting model with the streams set by hand (no conference).
class GalleryBenchModel : public orb::MeetingModel {
 public:
  using MeetingModel::MeetingModel;
  void setStreams(std::vector<orb::RtcStreamDataPtr> played) {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    playedRtcStreamsUIArray_ = played;
    playedRtcStreamsArray_ = std::move(played);
  }
};

// The local camera: a preview tile over the bench's rings, running.
class GalleryBenchCamera final : public orbui::GalleryCameraPorts {
 public:
  explicit GalleryBenchCamera(std::shared_ptr<orbui::TileFrameSource> source)
      : preview(std::make_unique<orbui::VideoTile>(std::move(source))) {
    preview->setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));
  }
  bool isCameraCapturerRunning() override { return true; }
  void startCameraCapturerDevice() override {}
  orbui::VideoTile* cameraCapturerPreviewLayer() override { return preview.get(); }
  bool isInMeeting() override { return true; }
  std::unique_ptr<orbui::VideoTile> preview;
};

mtrtcmphost::RtcTrackPtr GalleryBenchTrack(const std::string& id) {
  auto track = std::make_shared<mtrtcmphost::RtcTrack>();
  track->trackId = id;
  return track;
}

// A remote stream of 1280 x 720 with its video tile (made by the factory).
orb::RtcStreamDataPtr GalleryBenchStream(orbui::QtVideoViewFactory& factory, uint32_t ter) {
  auto stream = std::make_shared<orb::RtcStreamData>();
  stream->setMcuId(192);
  stream->setTerminalId(ter);
  stream->setName("terminal " + std::to_string(ter));
  stream->setSize({kFrameWidth, kFrameHeight});
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setVideoSize({kFrameWidth, kFrameHeight});
  video->setHasFrame(true);
  video->setRtcGLVideoView(factory.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
  stream->setVideoData(video);
  stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
  return stream;
}

// One scene: the rings, and a 1280 x 720 view whose video tiles paint them
// (the real gallery of nine, or sixteen gallery tiles in a 4 x 4 grid).
class GalleryBenchScene {
 public:
  explicit GalleryBenchScene(int tiles) : source_(std::make_shared<GalleryBenchBridge::Source>(bridge_)) {
    App();
    factory_ = std::make_unique<orbui::QtVideoViewFactory>(source_);
    camera_ = std::make_unique<GalleryBenchCamera>(source_);
    orbui::GalleryCameraPorts::setCurrent(camera_.get());
    if (tiles == 9) {
      buildGallery();
    } else {
      buildGrid(tiles);
    }
    for (orbui::VideoTile* tile : videoTiles_) {
      tile->attach(GalleryBenchTrack("video-" + std::to_string(reinterpret_cast<uintptr_t>(tile))));
    }
    bridge_.serve(videoTiles_.size());
    for (int round = 0; round < 200 && !allLive(); ++round) {
      QCoreApplication::processEvents();
      (void)bridge_.client()->waitDoorbell(5);
    }
  }
  ~GalleryBenchScene() {
    orbui::GalleryCameraPorts::setCurrent(nullptr);
    if (gallery_ != nullptr) {
      gallery_->setMeetingModel(nullptr);
      delete gallery_;
    }
    grid_.reset();
    streams_.clear();
    camera_.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool allLive() const {
    for (orbui::VideoTile* tile : videoTiles_) {
      if (!tile->reader() || !tile->reader()->live()) return false;
    }
    return !videoTiles_.empty();
  }
  // The view rendered into the raster image.
  void render() { view_->render(&screen_); }
  // The rectangles the tiles draw their frames in, in the view.
  std::vector<QRect> frameRects() const {
    std::vector<QRect> rects;
    for (orbui::VideoTile* tile : videoTiles_) {
      rects.push_back(orbui::VideoTile::fittedRect(QSize(kFrameWidth, kFrameHeight), tile->size())
                          .translated(tile->mapTo(view_, QPoint(0, 0))));
    }
    return rects;
  }
  uint64_t paintedFrames() const {
    uint64_t n = 0;
    for (orbui::VideoTile* tile : videoTiles_) n += tile->paintedFrames();
    return n;
  }
  uint64_t doorbellRepaints() const {
    uint64_t n = 0;
    for (orbui::VideoTile* tile : videoTiles_) n += tile->doorbellRepaints();
    return n;
  }
  size_t tiles() const { return videoTiles_.size(); }
  GalleryBenchBridge& bridge() { return bridge_; }
  const QImage& screen() const { return screen_; }

 private:
  void buildGallery() {
    model_ = std::make_shared<GalleryBenchModel>();
    std::vector<orb::RtcStreamDataPtr> played;
    for (uint32_t ter = 2; ter <= 9; ++ter) played.push_back(GalleryBenchStream(*factory_, ter));
    model_->setStreams(played);
    auto local = std::make_shared<orb::RtcStreamData>();
    local->setName(std::string("me"));
    local->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    model_->setLocalRtcStreamData(local);
    streams_ = played;
    streams_.push_back(local);
    gallery_ = new orbui::GalleryStyleViewController();
    gallery_->loadViewIfNeeded();
    gallery_->setMeetingModel(model_);
    gallery_->resize(kViewWidth, kViewHeight);
    gallery_->reloadGalleryViewControllerWithCurrentPage(0);
    gallery_->reloadGalleryViewMicrophoneState();
    view_ = gallery_;
    videoTiles_.push_back(camera_->preview.get());
    for (const orb::RtcStreamDataPtr& s : played) {
      videoTiles_.push_back(orbui::QtVideoViewFactory::tileOf(s->videoData()->rtcGLVideoView()));
    }
  }
  void buildGrid(int tiles) {
    grid_ = std::make_unique<QWidget>();
    grid_->resize(kViewWidth, kViewHeight);
    const int side = 4;
    const double h = (kViewHeight - (side - 1)) / static_cast<double>(side);
    const double w = h * 1.78;
    const double x0 = (kViewWidth - side * w - (side - 1)) / 2;
    for (int i = 0; i < tiles; ++i) {
      auto* tile = new orbui::GallerySmallVideoViewController(grid_.get());
      const QRect frame(static_cast<int>(x0 + (i % side) * (w + 1)), static_cast<int>((i / side) * (h + 1)),
                        static_cast<int>(w), static_cast<int>(h));
      tile->setFrame(frame);
      const orb::RtcStreamDataPtr stream = GalleryBenchStream(*factory_, static_cast<uint32_t>(i + 2));
      streams_.push_back(stream);
      tile->setData(stream);
      tile->setEaglVideoView(stream, false, false, false, frame.size());
      tile->changeLogoWidth(QString::fromStdString(stream->nameText()), false);
      tile->setMemberCanBeHeard(false, false, false);
      videoTiles_.push_back(orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView()));
    }
    QCoreApplication::processEvents();
    view_ = grid_.get();
  }

  GalleryBenchBridge bridge_{kFrameWidth, kFrameHeight};
  std::shared_ptr<orbui::TileFrameSource> source_;
  std::unique_ptr<orbui::QtVideoViewFactory> factory_;
  std::unique_ptr<GalleryBenchCamera> camera_;
  std::shared_ptr<GalleryBenchModel> model_;
  std::vector<orb::RtcStreamDataPtr> streams_;
  orbui::GalleryStyleViewController* gallery_ = nullptr;
  std::unique_ptr<QWidget> grid_;
  QWidget* view_ = nullptr;
  std::vector<orbui::VideoTile*> videoTiles_;
  QImage screen_{kViewWidth, kViewHeight, QImage::Format_RGB32};
};


void GalleryBenchRender(benchmark::State& state, int tiles) {
  GalleryBenchScene scene(tiles);
  if (!scene.allLive()) {
    state.SkipWithError("the rings did not arrive");
    return;
  }
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  uint64_t counter = 0;
  const uint64_t before = scene.paintedFrames();
  for (auto _ : state) {
    if (!orbuibench::BenchWriteNextFrame(state, scene.bridge(), frames, counter)) break;
    // The doorbell notifiers, then the render into the raster image.
    QCoreApplication::processEvents();
    scene.render();
  }
  const uint64_t painted = scene.paintedFrames() - before;
  if (painted != counter * scene.tiles() && !state.error_occurred()) {
    state.SkipWithError(
        ("frames painted " + std::to_string(painted) + " of " + std::to_string(counter * scene.tiles())).c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.tiles()));
}

void GalleryBenchFloor(benchmark::State& state, int tiles) {
  // The same rings and rectangles (the scene lays them out), read by hand.
  GalleryBenchScene scene(tiles);
  const std::vector<QRect> rects = scene.frameRects();
  std::vector<std::shared_ptr<framering::FrameRingReader>> readers;
  for (size_t i = 0; i < rects.size(); ++i) {
    readers.push_back(scene.bridge().client()->attach("floor-" + std::to_string(i), kFrameWidth, kFrameHeight));
  }
  scene.bridge().serve(rects.size() * 2);
  scene.bridge().waitLive(readers);
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  QImage screen(kViewWidth, kViewHeight, QImage::Format_RGB32);
  uint64_t counter = 0;
  uint64_t drawn = 0;
  for (auto _ : state) {
    if (!orbuibench::BenchWriteNextFrame(state, scene.bridge(), frames, counter)) break;
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (size_t i = 0; i < readers.size(); ++i) {
      (void)readers[i]->release();
      std::optional<framering::FrameView> view = readers[i]->acquire();
      if (!view) continue;
      const QImage image(view->pixels, view->width, view->height, view->stride, QImage::Format_RGB32);
      painter.drawImage(rects[i], image);
      drawn += view->counter == counter ? 1 : 0;
    }
  }
  for (const auto& reader : readers) (void)reader->release();
  if (drawn != counter * readers.size() && !state.error_occurred()) {
    state.SkipWithError(
        ("frames drawn " + std::to_string(drawn) + " of " + std::to_string(counter * readers.size())).c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(readers.size()));
}

// A thread publishes frames at 30 a second; the gallery renders on every
// doorbell the tiles saw.
void GalleryBenchRealTime(benchmark::State& state, int tiles) {
  GalleryBenchScene scene(tiles);
  if (!scene.allLive()) {
    state.SkipWithError("the rings did not arrive");
    return;
  }
  const QImage frames[2] = {Pattern(0), Pattern(600)};
  double share = 0;
  for (auto _ : state) {
    const uint64_t paintedBefore = scene.paintedFrames();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> published{0};
    std::thread writer([&] {
      auto next = std::chrono::steady_clock::now();
      for (uint64_t counter = 1; counter <= kRealTimeFrames; ++counter) {
        next += std::chrono::microseconds(1'000'000 / kFramesPerSecond);
        std::this_thread::sleep_until(next);
        if (scene.bridge().write(frames[counter % 2], counter)) published += scene.tiles();
      }
      done = true;
      // Wakes the main loop one last time.
      QMetaObject::invokeMethod(
          qApp, [] {}, Qt::QueuedConnection);
    });
    uint64_t seen = scene.doorbellRepaints();
    const auto renderOnDoorbell = [&] {
      const uint64_t now = scene.doorbellRepaints();
      if (now == seen) return;
      seen = now;
      scene.render();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      renderOnDoorbell();
      if (done) {
        // The last doorbells.
        QCoreApplication::processEvents();
        renderOnDoorbell();
        break;
      }
    }
    writer.join();
    const uint64_t painted = scene.paintedFrames() - paintedBefore;
    share = published > 0 ? static_cast<double>(painted) / static_cast<double>(published.load()) : 0;
  }
  state.counters["painted_share"] = share;
}

void BM_Gallery9(benchmark::State& state) { GalleryBenchRender(state, 9); }
BENCHMARK(BM_Gallery9)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DrawImageFloor9(benchmark::State& state) { GalleryBenchFloor(state, 9); }
BENCHMARK(BM_DrawImageFloor9)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Grid16(benchmark::State& state) { GalleryBenchRender(state, 16); }
BENCHMARK(BM_Grid16)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DrawImageFloor16(benchmark::State& state) { GalleryBenchFloor(state, 16); }
BENCHMARK(BM_DrawImageFloor16)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Gallery9At30fps(benchmark::State& state) { GalleryBenchRealTime(state, 9); }
BENCHMARK(BM_Gallery9At30fps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Grid16At30fps(benchmark::State& state) { GalleryBenchRealTime(state, 16); }
BENCHMARK(BM_Grid16At30fps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
