// The video tile over a real frame channel and real rings: what it paints,
// when it repaints, what it keeps, how it follows its size and its track.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "gui_fixture.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace videotiletest {
namespace {

using videotest::HasQuadrants;
using videotest::Quadrants;
using videotest::RingBridge;

constexpr int kWaitMs = 5000;

class VideoTileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tile_ = std::make_unique<orbui::VideoTile>(bridge_.source());
    tile_->resize(320, 180);
    tile_->show();
  }
  void TearDown() override { tile_.reset(); }

  // Attaches the tile to a track and answers until its ring is live.
  uint32_t AttachLive(const std::string& id = "video-1") {
    tile_->attach(RingBridge::videoTrack(id));
    EXPECT_TRUE(tile_->reader());
    if (!tile_->reader()) return 0;
    EXPECT_TRUE(bridge_.serve());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile_->reader()->live(); }, kWaitMs)) << "the ring did not arrive";
    return tile_->reader()->ring();
  }
  // Writes frame `counter` and waits until the tile shows it.
  bool ShowFrame(uint32_t ring, uint64_t counter, const Quadrants& colours = {}) {
    if (!bridge_.writeQuadrants(ring, counter, colours)) return false;
    return QTest::qWaitFor(
        [&] {
          tile_->repaint();
          return tile_->shownCounter() == counter;
        },
        kWaitMs);
  }
  QImage Grab() { return tile_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  RingBridge bridge_;
  std::unique_ptr<orbui::VideoTile> tile_;
};

// ---------------------------------------------------------------- painting

TEST_F(VideoTileTest, PaintsTheRingsFrameInPlaceAtTheTilesSize) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_EQ(bridge_.asked().size(), 1u);
  EXPECT_EQ(bridge_.asked()[0].kind, "attach");
  EXPECT_EQ(bridge_.asked()[0].trackId, "video-1");
  EXPECT_EQ(QSize(bridge_.asked()[0].width, bridge_.asked()[0].height), QSize(320, 180)) << "the tile's device pixels";
  ASSERT_TRUE(ShowFrame(ring, 1));
  const QImage shot = Grab();
  EXPECT_TRUE(HasQuadrants(shot, shot.rect()));
  EXPECT_FALSE(tile_->showsKeptFrame()) << "the frame on screen is the ring's slot, not a copy";
}

TEST_F(VideoTileTest, LetterboxesAFrameOfAnotherAspect) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  // A 4:3 camera fitted by the bridge into 240 x 180 of the 320 x 180 asked.
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 1, {}, 240, 180, 640, 480));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->repaint(), tile_->shownCounter() == 1; }, kWaitMs));
  const QImage shot = Grab();
  const QRect picture(40, 0, 240, 180);
  EXPECT_TRUE(HasQuadrants(shot, picture));
  for (const QPoint bar : {QPoint(10, 90), QPoint(309, 90)}) {
    EXPECT_TRUE(videotest::Near(videotest::ColourAt(shot, bar.x(), bar.y()), QColor(20, 20, 20), 0))
        << "letterbox bar at " << bar.x();
  }
  EXPECT_EQ(tile_->frameSourceSize(), QSize(640, 480));
}

TEST_F(VideoTileTest, ReportsTheDecodedFramesSizeToTheModelOnce) {
  std::vector<std::pair<double, double>> sizes;
  tile_->setSizeCallback([&](double w, double h) { sizes.emplace_back(w, h); });
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 1, {}, 320, 180, 1280, 720));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->repaint(), !sizes.empty(); }, kWaitMs));
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 2, {}, 320, 180, 1280, 720));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->repaint(), tile_->shownCounter() == 2; }, kWaitMs));
  QCoreApplication::processEvents();
  ASSERT_EQ(sizes.size(), 1u) << "the same size is not reported again";
  EXPECT_EQ(sizes[0], std::make_pair(1280.0, 720.0));
}

// ---------------------------------------------------------------- the doorbell

TEST_F(VideoTileTest, RepaintsOnTheDoorbellOnlyWhenTheCounterMoved) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  const uint64_t repaints = tile_->doorbellRepaints();
  const uint64_t painted = tile_->paintedFrames();

  // A doorbell without a new frame: read, and nothing repainted.
  bridge_.ringDoorbell();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge_.doorbellPending(); }, kWaitMs)) << "the tile reads the doorbell";
  EXPECT_EQ(tile_->doorbellRepaints(), repaints);
  EXPECT_EQ(tile_->paintedFrames(), painted);

  // A new frame: one repaint, the new counter shown.
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 2, {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->doorbellRepaints() == repaints + 1; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->shownCounter() == 2; }, kWaitMs)) << "painted by the update";
  EXPECT_EQ(tile_->paintedFrames(), painted + 1);
}

TEST_F(VideoTileTest, TilesOfOneChannelEachRepaintOnTheSharedDoorbell) {
  orbui::VideoTile second(bridge_.source());
  second.resize(160, 90);
  second.show();
  const uint32_t ring = AttachLive("video-1");
  second.attach(RingBridge::videoTrack("video-2"));
  ASSERT_TRUE(second.reader());
  ASSERT_TRUE(bridge_.serve());
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.reader()->live(); }, kWaitMs));
  const uint32_t ring2 = second.reader()->ring();
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 1));
  ASSERT_TRUE(bridge_.writeQuadrants(ring2, 1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile_->shownCounter() == 1 && second.shownCounter() == 1; }, kWaitMs))
      << "first " << tile_->shownCounter() << ", second " << second.shownCounter();
}

// ---------------------------------------------------------------- the last good frame

// The slot's sequence of the ring's newest frame (the writer's lock: odd
// while it writes), as the bridge leaves it in shared memory.
std::atomic_ref<uint64_t> NewestSeq(const framering::FrameRingReader& reader) {
  auto [base, bytes] = reader.mappedBytes();
  auto* header = reinterpret_cast<framering::RingHeader*>(const_cast<uint8_t*>(base));
  auto* slotHeaders = reinterpret_cast<framering::SlotHeader*>(const_cast<uint8_t*>(base) + sizeof(*header));
  return std::atomic_ref<uint64_t>(slotHeaders[std::atomic_ref<uint32_t>(header->latest).load()].seq);
}

TEST_F(VideoTileTest, KeepsTheLastGoodFrameWhileTheNewestIsTorn) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  // Frame 2 is published, then written over again before the tile reads it
  // (its slot's lock is odd, its pixels half new).
  const Quadrants black{QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 2, black));
  std::atomic_ref<uint64_t> seq = NewestSeq(*tile_->reader());
  const uint64_t whole = seq.load();
  seq.store(whole + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->doorbellRepaints() >= 2; }, kWaitMs));
  tile_->repaint();
  EXPECT_EQ(tile_->shownCounter(), 1u);
  QImage shot = Grab();
  EXPECT_TRUE(HasQuadrants(shot, shot.rect())) << "frame 1 stays";
  EXPECT_FALSE(tile_->showsKeptFrame()) << "its slot is still held: no copy";

  // The write ends: the newest frame shows.
  seq.store(whole + 2);
  bridge_.ringDoorbell();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->repaint(), tile_->shownCounter() == 2; }, kWaitMs));
  shot = Grab();
  EXPECT_TRUE(HasQuadrants(shot, shot.rect(), black));
}

TEST_F(VideoTileTest, KeepsACopyOfTheLastFrameWhenTheRingGoes) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  // The bridge ended: its rings are dropped under the tile.
  bridge_.client()->dropAll();
  bridge_.ringDoorbell();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge_.doorbellPending(); }, kWaitMs));
  tile_->repaint();
  EXPECT_TRUE(tile_->showsKeptFrame());
  const QImage shot = Grab();
  EXPECT_TRUE(HasQuadrants(shot, shot.rect())) << "the last frame stays on screen";
}

TEST_F(VideoTileTest, KeepsTheFrameWhenTheWriterStops) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  // No more frames: repaints (an expose, a grab) show the held frame.
  for (int i = 0; i < 3; ++i) {
    const QImage shot = Grab();
    EXPECT_TRUE(HasQuadrants(shot, shot.rect())) << "paint " << i;
  }
  EXPECT_EQ(tile_->shownCounter(), 1u);
  EXPECT_FALSE(tile_->showsKeptFrame());
}

// ---------------------------------------------------------------- size and track

TEST_F(VideoTileTest, ResizingAsksTheRingForTheNewSizeAndShowsItsFrames) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  tile_->resize(640, 360);
  QCoreApplication::processEvents();
  ASSERT_TRUE(bridge_.serve());
  const RingBridge::Asked& last = bridge_.asked().back();
  EXPECT_EQ(last.kind, "resize");
  EXPECT_EQ(QSize(last.width, last.height), QSize(640, 360));
  EXPECT_EQ(tile_->ringSize(), QSize(640, 360));
  // The larger ring replaced the first (a new generation); until its first
  // frame the old one stays on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile_->reader()->generation() > 1; }, kWaitMs));
  tile_->repaint();
  EXPECT_EQ(tile_->shownCounter(), 1u);
  EXPECT_TRUE(HasQuadrants(Grab(), QRect(0, 0, 640, 360)));
  const Quadrants other{QColor(255, 255, 255), QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0)};
  ASSERT_TRUE(ShowFrame(ring, 2, other));
  EXPECT_TRUE(HasQuadrants(Grab(), QRect(0, 0, 640, 360), other));
  EXPECT_FALSE(tile_->showsKeptFrame());
}

TEST_F(VideoTileTest, ResizingBeforeTheRingArrivesAttachesAgainAtTheNewSize) {
  tile_->attach(RingBridge::videoTrack("video-1"));
  ASSERT_TRUE(tile_->reader());
  const uint32_t first = tile_->reader()->ring();
  tile_->resize(480, 270);
  QCoreApplication::processEvents();
  ASSERT_TRUE(tile_->reader());
  EXPECT_NE(tile_->reader()->ring(), first);
  EXPECT_EQ(tile_->ringSize(), QSize(480, 270));
  for (int i = 0; i < 3 && bridge_.asked().size() < 3; ++i) (void)bridge_.serve();
  ASSERT_GE(bridge_.asked().size(), 3u);
  EXPECT_EQ(bridge_.asked()[1].kind, "detach");
  EXPECT_EQ(bridge_.asked()[2].kind, "attach");
  EXPECT_EQ(QSize(bridge_.asked()[2].width, bridge_.asked()[2].height), QSize(480, 270));
}

TEST_F(VideoTileTest, DetachStopsThePaintingAndTheRing) {
  const uint32_t ring = AttachLive();
  ASSERT_NE(ring, 0u);
  ASSERT_TRUE(ShowFrame(ring, 1));
  const std::shared_ptr<framering::FrameRingWriter> writer = bridge_.writer(ring);
  tile_->detach();
  EXPECT_EQ(tile_->reader(), nullptr);
  EXPECT_EQ(tile_->track(), nullptr);
  ASSERT_TRUE(bridge_.serve());
  EXPECT_EQ(bridge_.asked().back().kind, "detach");
  EXPECT_EQ(bridge_.asked().back().ring, ring);
  // A frame the bridge still wrote is not painted.
  const uint64_t painted = tile_->paintedFrames();
  ASSERT_TRUE(writer->write(320, 180, 320, 180, 0, 9, [](uint8_t*, int) {}));
  QCoreApplication::processEvents();
  tile_->repaint();
  EXPECT_EQ(tile_->paintedFrames(), painted);
  EXPECT_EQ(tile_->shownCounter(), 1u);
  // The model's tear-down ends with an empty frame.
  tile_->renderNil();
  const QImage shot = Grab();
  EXPECT_TRUE(videotest::Near(videotest::ColourAt(shot, 160, 90), QColor(20, 20, 20), 0));
}

TEST_F(VideoTileTest, AttachingAnotherTrackLetsTheFirstRingGo) {
  const uint32_t ring = AttachLive("video-1");
  ASSERT_NE(ring, 0u);
  const uint32_t second = AttachLive("video-2");
  EXPECT_NE(second, ring);
  bool detached = false;
  for (const auto& asked : bridge_.asked()) detached = detached || (asked.kind == "detach" && asked.ring == ring);
  EXPECT_TRUE(detached);
}

// The bridge negotiates the receiving connection again while a stream
// plays: the stream's track goes (its ring gets no more frames) and a new
// one comes under the same ids. The stream's record keeps its tile, on
// screen where it is; the tile asks a ring of the new track and paints its
// frames, also once it moved to another view at another size (the speaker
// view's big tile into a gallery tile).
TEST_F(VideoTileTest, TheStreamsTileFollowsTheTrackTheBridgeGivesItAgain) {
  QWidget speaker;
  speaker.setObjectName(QStringLiteral("bigVideoView"));
  speaker.resize(480, 270);
  QWidget gallery;
  gallery.setObjectName(QStringLiteral("videoBackgroundView"));
  gallery.resize(320, 180);
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setViewFactory(std::make_shared<orbui::QtVideoViewFactory>(bridge_.source()));
  video->setStreamId(std::string("remote-video-4"));
  const mtrtcmphost::RtcTrackPtr first = RingBridge::videoTrack("video-remote-video-4");
  video->setVideoTrack(first);
  video->setRtcGLVideoView();
  orbui::VideoTile* tile = orbui::QtVideoViewFactory::tileOf(video->rtcGLVideoView());
  ASSERT_NE(tile, nullptr);
  tile->setParent(&speaker);
  tile->setGeometry(speaker.rect());
  speaker.show();
  tile->show();
  QCoreApplication::processEvents();
  const auto liveRingOf = [&](const mtrtcmphost::RtcTrackPtr& track) -> uint32_t {
    const bool live = QTest::qWaitFor(
        [&] {
          (void)bridge_.serve(50);
          return tile->track() == track && tile->reader() && tile->reader()->live();
        },
        kWaitMs);
    return live ? tile->reader()->ring() : 0;
  };
  // A frame of the ring on screen (not the kept copy of another ring's frame of the same counter).
  const auto shows = [&](uint32_t ring, uint64_t counter, const Quadrants& colours) {
    if (!bridge_.writeQuadrants(ring, counter, colours)) return false;
    return QTest::qWaitFor(
        [&] { return tile->repaint(), !tile->showsKeptFrame() && tile->shownCounter() == counter; }, kWaitMs);
  };
  const auto grab = [&] { return tile->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const uint32_t gone = liveRingOf(first);
  ASSERT_NE(gone, 0u);
  ASSERT_TRUE(shows(gone, 1, Quadrants{}));

  // The model's report of the new track: the record's track, then its view.
  const mtrtcmphost::RtcTrackPtr second = RingBridge::videoTrack("video-remote-video-4");
  video->setVideoTrack(second);
  video->setRtcGLVideoView();
  EXPECT_EQ(orbui::QtVideoViewFactory::tileOf(video->rtcGLVideoView()), tile) << "one tile for the stream";
  EXPECT_EQ(tile->track(), second);
  EXPECT_TRUE(tile->showsKeptFrame()) << "the last frame stays until the new ring has one";
  EXPECT_TRUE(HasQuadrants(grab(), tile->rect()));
  const uint32_t ring = liveRingOf(second);
  ASSERT_NE(ring, 0u);
  EXPECT_NE(ring, gone);
  bool detached = false;
  for (const RingBridge::Asked& asked : bridge_.asked()) {
    detached = detached || (asked.kind == "detach" && asked.ring == gone);
  }
  EXPECT_TRUE(detached) << "the gone track's ring is let go";
  const Quadrants other{QColor(255, 255, 255), QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0)};
  ASSERT_TRUE(shows(ring, 1, other));
  EXPECT_TRUE(HasQuadrants(grab(), tile->rect(), other));
  // The same report again changes nothing.
  const size_t askedBefore = bridge_.asked().size();
  video->setRtcGLVideoView();
  (void)bridge_.serve(50);
  EXPECT_EQ(bridge_.asked().size(), askedBefore);
  EXPECT_EQ(tile->reader()->ring(), ring);

  // Into the gallery: hidden, moved, shown at the gallery tile's size.
  tile->hide();
  tile->setParent(&gallery);
  tile->setGeometry(gallery.rect());
  gallery.show();
  tile->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitFor([&] { return (void)bridge_.serve(50), bridge_.askedSize(ring) == QSize(320, 180); },
                              kWaitMs));
  ASSERT_TRUE(shows(ring, 2, Quadrants{}));
  EXPECT_TRUE(HasQuadrants(grab(), QRect(0, 0, 320, 180)));
  EXPECT_FALSE(tile->showsKeptFrame());
}

TEST_F(VideoTileTest, IsAGraphicNamedAfterItsMember) {
  tile_->setMemberName(QStringLiteral("terminal 3"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile_.get());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Graphic);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("terminal 3"));
  EXPECT_EQ(tile_->memberName(), QStringLiteral("terminal 3"));
  auto* label = tile_->findChild<QWidget*>(QStringLiteral("videoTileNameLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->isVisible());
  tile_->setNameLabelVisible(true);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->geometry().bottom(), tile_->height() - 1) << "along the lower edge";
}

// ---------------------------------------------------------------- geometry tables

struct FitCase {
  QSize frame;
  QSize tile;
  QRect want;
};

TEST(VideoTileGeometry, FitsTheFrameAspectKeptAndCentred) {
  const FitCase cases[] = {
      {{1280, 720}, {640, 360}, {0, 0, 640, 360}},     // same aspect
      {{640, 480}, {320, 180}, {40, 0, 240, 180}},     // narrower: bars left and right
      {{1280, 720}, {300, 300}, {0, 65, 300, 169}},    // wider: bars above and below
      {{360, 640}, {640, 360}, {218, 0, 203, 360}},    // portrait in landscape
      {{1920, 1080}, {960, 540}, {0, 0, 960, 540}},
      {{0, 720}, {640, 360}, {}},                       // no frame
      {{1280, 720}, {0, 0}, {}},                        // no tile
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(orbui::VideoTile::fittedRect(c.frame, c.tile), c.want)
        << c.frame.width() << "x" << c.frame.height() << " in " << c.tile.width() << "x" << c.tile.height();
  }
}

struct RingSizeCase {
  QSize tile;
  double ratio;
  QSize want;
};

TEST(VideoTileGeometry, AsksTheRingForTheTilesDevicePixels) {
  const RingSizeCase cases[] = {
      {{640, 360}, 1.0, {640, 360}},
      {{640, 360}, 2.0, {1280, 720}},       // backing scale 2: pixels are twice the points
      {{945, 536}, 1.5, {1418, 804}},       // rounded up
      {{3000, 2000}, 2.0, {3240, 2160}},    // within the ring's limits, aspect kept
      {{0, 100}, 1.0, {0, 0}},              // an empty tile asks nothing
      {{640, 360}, 0.0, {640, 360}},        // no ratio reads as 1
  };
  for (const RingSizeCase& c : cases) {
    EXPECT_EQ(orbui::VideoTile::ringSizeFor(c.tile, c.ratio), c.want)
        << c.tile.width() << "x" << c.tile.height() << " at " << c.ratio;
  }
}

// ---------------------------------------------------------------- the factory

TEST(VideoTileFactory, MakesTilesThatGoWithTheModelsLastHold) {
  RingBridge bridge;
  orbui::QtVideoViewFactory factory(bridge.source());
  EXPECT_TRUE(factory.isMetalAvailable());
  orb::VideoViewPtr view = factory.makeVideoView(orb::VideoViewFactory::Renderer::kOpenGL);
  orbui::VideoTile* tile = orbui::QtVideoViewFactory::tileOf(view);
  ASSERT_NE(tile, nullptr);
  QPointer<orbui::VideoTile> alive(tile);
  view.reset();
  EXPECT_TRUE(alive) << "deleted later, on the main thread";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);

  // A tile a window owned and deleted first: the model's hold lets go safely.
  orb::VideoViewPtr owned = factory.makeVideoView(orb::VideoViewFactory::Renderer::kMetal);
  {
    QWidget window;
    orbui::QtVideoViewFactory::tileOf(owned)->setParent(&window);
  }
  owned.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(orbui::QtVideoViewFactory::tileOf(nullptr), nullptr);
}

class VideoPreviewTest : public orbuitest::PlainGuiTest {};

TEST_F(VideoPreviewTest, TheLocalPreviewIsOneTileThatFollowsThePreviewTrack) {
  RingBridge bridge;
  orbui::QtVideoViewFactory factory(bridge.source());
  QPointer<orbui::VideoTile> preview = factory.cameraCapturerPreviewLayer();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->objectName(), QStringLiteral("cameraCapturerPreviewLayer"));
  EXPECT_EQ(preview->reader(), nullptr) << "no camera runs";
  EXPECT_EQ(factory.cameraCapturerPreviewLayer(), preview.data()) << "one preview";

  // The camera starts: the preview attaches on its next look.
  bridge.setPreviewTrack(RingBridge::videoTrack("camera"));
  advance(orbui::QtVideoViewFactory::kPreviewWatchMs - 1);
  EXPECT_EQ(preview->reader(), nullptr);
  advance(1);
  ASSERT_NE(preview->reader(), nullptr);
  ASSERT_TRUE(bridge.serve());
  EXPECT_EQ(bridge.asked().back().kind, "attach");
  EXPECT_EQ(bridge.asked().back().trackId, "camera");
  const size_t asked = bridge.asked().size();
  advance(orbui::QtVideoViewFactory::kPreviewWatchMs * 4);
  EXPECT_EQ(bridge.asked().size(), asked) << "the same track is not attached again";

  // It stops: the preview lets its ring go.
  bridge.setPreviewTrack(nullptr);
  advance(orbui::QtVideoViewFactory::kPreviewWatchMs);
  EXPECT_EQ(preview->reader(), nullptr);
  ASSERT_TRUE(bridge.serve());
  EXPECT_EQ(bridge.asked().back().kind, "detach");
  delete preview.data();
  advance(orbui::QtVideoViewFactory::kPreviewWatchMs);  // the watch ends with its tile
}

}  // namespace
}  // namespace videotiletest
