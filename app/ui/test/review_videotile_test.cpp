// The video tile's channel watch (it ends with the tile's ring, so no
// notifier is left over a socket that closed) and its word that a new frame
// waits, sent before the frame's paint.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>
#include <memory>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace reviewvideotiletest {

using videotest::RingBridge;

constexpr int kReviewVideoTileWaitMs = 5000;

// The warnings Qt reports while it lives (every message goes on to the
// handler before it as well).
class ReviewVideoTileWarnings {
 public:
  ReviewVideoTileWarnings() {
    current() = this;
    previous_ = qInstallMessageHandler(&ReviewVideoTileWarnings::handle);
  }
  ~ReviewVideoTileWarnings() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  QStringList notifierWarnings() const {
    QStringList found;
    for (const QString& line : lines_) {
      if (line.contains(QStringLiteral("QSocketNotifier"))) found << line;
    }
    return found;
  }

 private:
  static ReviewVideoTileWarnings*& current() {
    static ReviewVideoTileWarnings* watching = nullptr;
    return watching;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ReviewVideoTileWarnings* self = current();
    if (self == nullptr) return;
    if (type == QtWarningMsg || type == QtCriticalMsg) self->lines_ << message;
    // Qt's own notifier warning goes no further: it is what is looked for.
    if (message.contains(QStringLiteral("QSocketNotifier"))) return;
    if (self->previous_) self->previous_(type, context, message);
  }
  QtMessageHandler previous_ = nullptr;
  QStringList lines_;
};

// Several turns of the event loop: a notifier over a closed socket is
// reported on the first poll.
void ReviewVideoTileSpin() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// A tile attached to a track of `bridge`, its ring live.
bool ReviewVideoTileAttachLive(orbui::VideoTile& tile, RingBridge& bridge, const std::string& id) {
  tile.attach(RingBridge::videoTrack(id));
  if (!tile.reader() || !bridge.serve()) return false;
  return QTest::qWaitFor([&] { return tile.reader()->live(); }, kReviewVideoTileWaitMs);
}

// ---------------------------------------------------------------- the channel watch

struct ReviewVideoTileEnd {
  const char* name;
  // How the tile lets its ring go before the bridge's channel closes.
  void (*end)(std::unique_ptr<orbui::VideoTile>& tile);
};

class ReviewVideoTileChannelTest : public ::testing::TestWithParam<ReviewVideoTileEnd> {};

TEST_P(ReviewVideoTileChannelTest, NoNotifierOutlivesTheChannel) {
  ReviewVideoTileWarnings warnings;
  {
    auto bridge = std::make_unique<RingBridge>();
    auto tile = std::make_unique<orbui::VideoTile>(bridge->source());
    tile->resize(160, 90);
    tile->show();
    ASSERT_TRUE(ReviewVideoTileAttachLive(*tile, *bridge, "review-tile"));
    EXPECT_TRUE(tile->watchesChannel());
    GetParam().end(tile);
    if (tile) {
      EXPECT_FALSE(tile->watchesChannel()) << "no ring, no watch";
    }
    ASSERT_TRUE(bridge->serve());
    EXPECT_EQ(bridge->asked().back().kind, "detach");
    // The channel closes its socket.
    bridge.reset();
    ReviewVideoTileSpin();
    tile.reset();
    ReviewVideoTileSpin();
  }
  EXPECT_TRUE(warnings.notifierWarnings().isEmpty())
      << warnings.notifierWarnings().join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReviewVideoTileChannelTest,
    ::testing::Values(ReviewVideoTileEnd{"Detach", [](std::unique_ptr<orbui::VideoTile>& tile) { tile->detach(); }},
                      ReviewVideoTileEnd{"Deleted", [](std::unique_ptr<orbui::VideoTile>& tile) { tile.reset(); }}),
    [](const ::testing::TestParamInfo<ReviewVideoTileEnd>& info) { return std::string(info.param.name); });

TEST(ReviewVideoTileChannelShareTest, TheWatchStaysWhileAnotherTileUsesTheChannel) {
  ReviewVideoTileWarnings warnings;
  {
    RingBridge bridge;
    orbui::VideoTile first(bridge.source());
    orbui::VideoTile second(bridge.source());
    for (orbui::VideoTile* tile : {&first, &second}) {
      tile->resize(160, 90);
      tile->show();
    }
    ASSERT_TRUE(ReviewVideoTileAttachLive(first, bridge, "review-a"));
    ASSERT_TRUE(ReviewVideoTileAttachLive(second, bridge, "review-b"));
    first.detach();
    EXPECT_TRUE(second.watchesChannel()) << "the other tile still reads the channel";
    // The bridge's answers are still read: a new ring arrives.
    ASSERT_TRUE(ReviewVideoTileAttachLive(first, bridge, "review-c"));
    first.detach();
    second.detach();
    EXPECT_FALSE(second.watchesChannel());
    ASSERT_TRUE(bridge.serve());
  }
  ReviewVideoTileSpin();
  EXPECT_TRUE(warnings.notifierWarnings().isEmpty())
      << warnings.notifierWarnings().join(QStringLiteral("\n")).toStdString();
}

// ---------------------------------------------------------------- the waiting frame

TEST(ReviewVideoTileFrameTest, SaysANewFrameWaitsBeforeItIsPainted) {
  RingBridge bridge;
  orbui::VideoTile tile(bridge.source());
  tile.resize(320, 180);
  tile.show();
  ASSERT_TRUE(ReviewVideoTileAttachLive(tile, bridge, "review-wait"));
  const uint32_t ring = tile.reader()->ring();
  std::vector<uint64_t> shownAtWord;
  QObject::connect(&tile, &orbui::VideoTile::frameWaiting, &tile, [&] { shownAtWord.push_back(tile.shownCounter()); });

  for (uint64_t frame = 1; frame <= 3; ++frame) {
    ASSERT_TRUE(bridge.writeQuadrants(ring, frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile.shownCounter() == frame; }, kReviewVideoTileWaitMs)) << frame;
    ASSERT_EQ(shownAtWord.size(), frame) << "one word per new frame";
    EXPECT_EQ(shownAtWord.back(), frame - 1) << "sent before frame " << frame << " was painted";
  }

  // A doorbell that brought no frame says nothing.
  bridge.ringDoorbell();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.doorbellPending(); }, kReviewVideoTileWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(shownAtWord.size(), 3u);
}

}  // namespace reviewvideotiletest
