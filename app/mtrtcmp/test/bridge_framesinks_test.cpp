// The bridge's frame sinks over a real frame channel (a socket pair, the
// doorbell, the desktop's frame client on its own thread) on a real local
// video track of the media library, whose source the test pushes frames
// into: a ring attached to a track that already had frames, or the larger
// ring of a resize, gets the track's latest frame at once, without waiting
// for the track's next one; the rings of one track all get its frames.

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame_sinks.h"
#include "framering/framering.h"
#include "rtcframework/rtcframework.h"

namespace bridge_framesinks_test {

using namespace std::chrono_literals;

constexpr char kTrackId[] = "camera-track";
constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 180;

// What a ring showed: its latest frame's time, size and the green byte of
// its middle pixel.
struct Shown {
  int64_t timestamp = 0;
  int width = 0;
  int height = 0;
  int green = 0;
};

class BridgeFrameSinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    factory_ = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory_);
    source_ = factory_->videoSource(false);
    track_ = factory_->videoTrackWithSource(source_, kTrackId);
    ASSERT_TRUE(track_);

    int fds[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    framering::UniqueFd desktop(fds[0]);
    framering::UniqueFd bridge(fds[1]);
    framering::UniqueFd doorbell(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    ASSERT_TRUE(doorbell.valid());
    framering::UniqueFd bridgeDoorbell(::dup(doorbell.get()));

    std::shared_ptr<rtcf::VideoTrack> track = track_;
    sinks_ = std::make_unique<mtrtcmpbridge::FrameSinks>(
        std::move(bridge), std::move(bridgeDoorbell),
        [track](const std::string& id) { return id == kTrackId ? track : nullptr; });
    ASSERT_TRUE(sinks_->Start());
    client_ = std::make_unique<framering::FrameChannelClient>(std::move(desktop), std::move(doorbell));
    client_->start([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++doorbells_;
      rang_.notify_all();
    });
  }

  void TearDown() override {
    if (client_) client_->stop();
    if (sinks_) sinks_->Stop();
  }

  // One frame of plain grey `luma`, at `timestampUs`.
  void Push(uint8_t luma, int64_t timestampUs) {
    const size_t lumaBytes = static_cast<size_t>(kSourceWidth) * kSourceHeight;
    const size_t chromaBytes = static_cast<size_t>((kSourceWidth + 1) / 2) * ((kSourceHeight + 1) / 2);
    std::vector<uint8_t> y(lumaBytes, luma), u(chromaBytes, 128), v(chromaBytes, 128);
    source_->PushI420Frame(kSourceWidth, kSourceHeight, y.data(), u.data(), v.data(), timestampUs);
  }

  // Waits (bounded) until the ring shows a frame of that time (and width,
  // when one is given).
  std::optional<Shown> WaitShown(framering::FrameRingReader& reader, int64_t timestampUs, int width = 0) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (std::optional<framering::FrameView> view = reader.acquire()) {
        Shown shown{view->timestamp, view->width, view->height, 0};
        shown.green = view->pixels[static_cast<size_t>(view->height / 2) * view->stride + (view->width / 2) * 4 + 1];
        reader.release();
        if (shown.timestamp == timestampUs && (width == 0 || shown.width == width)) return shown;
      }
      // The ring may arrive without a doorbell of its own: looked at again
      // on every doorbell and every 20 ms.
      if (rang_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + 20ms)) ==
              std::cv_status::timeout &&
          std::chrono::steady_clock::now() >= end) {
        return std::nullopt;
      }
    }
  }

  // Waits (bounded) until the bridge keeps `count` sinks.
  bool WaitSinkCount(size_t count) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::unique_lock<std::mutex> lock(mutex_);
    while (sinks_->SinkCount() != count) {
      if (std::chrono::steady_clock::now() >= end) return false;
      rang_.wait_for(lock, 20ms);
    }
    return true;
  }

  // Waits (bounded) until the ring reached the desktop.
  bool WaitLive(framering::FrameRingReader& reader) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!reader.live()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      rang_.wait_for(lock, 20ms);
    }
    return true;
  }

  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
  std::shared_ptr<rtcf::VideoSource> source_;
  std::shared_ptr<rtcf::VideoTrack> track_;
  std::unique_ptr<mtrtcmpbridge::FrameSinks> sinks_;
  std::unique_ptr<framering::FrameChannelClient> client_;
  std::mutex mutex_;
  std::condition_variable rang_;
  int doorbells_ = 0;
};

TEST_F(BridgeFrameSinksTest, ARingAttachedToATrackWithFramesGetsItsLatestAtOnce) {
  std::shared_ptr<framering::FrameRingReader> first = client_->attach(kTrackId, 160, 90);
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitLive(*first));
  Push(40, 1'000'000);
  ASSERT_TRUE(WaitShown(*first, 1'000'000));
  Push(220, 1'066'000);
  const std::optional<Shown> firstShown = WaitShown(*first, 1'066'000);
  ASSERT_TRUE(firstShown);

  // No frame is pushed: the second ring shows the latest one, bright, at its
  // own size.
  std::shared_ptr<framering::FrameRingReader> second = client_->attach(kTrackId, 320, 180);
  ASSERT_TRUE(second);
  const std::optional<Shown> kept = WaitShown(*second, 1'066'000);
  ASSERT_TRUE(kept) << "the new ring waited for the track's next frame";
  EXPECT_EQ(kept->width, 320);
  EXPECT_EQ(kept->height, 180);
  EXPECT_GT(kept->green, 200);
  EXPECT_EQ(kept->green, firstShown->green);
  EXPECT_EQ(sinks_->SinkCount(), 2u);

  // Both rings go on with the track's frames; a detached one gets no more.
  Push(120, 1'132'000);
  EXPECT_TRUE(WaitShown(*first, 1'132'000));
  EXPECT_TRUE(WaitShown(*second, 1'132'000));
  ASSERT_TRUE(client_->detach(*first));
  Push(60, 1'198'000);
  const std::optional<Shown> last = WaitShown(*second, 1'198'000);
  ASSERT_TRUE(last);
  EXPECT_LT(last->green, 60);
  // The detach reaches the bridge on the channel's thread, in its own time.
  EXPECT_TRUE(WaitSinkCount(1));
}

TEST_F(BridgeFrameSinksTest, ARingOfATrackWithoutFramesStaysEmptyUntilTheFirst) {
  std::shared_ptr<framering::FrameRingReader> reader = client_->attach(kTrackId, 160, 90);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(WaitLive(*reader));
  EXPECT_FALSE(reader->hasNewFrame());
  EXPECT_FALSE(reader->acquire());
  Push(220, 2'000'000);
  const std::optional<Shown> shown = WaitShown(*reader, 2'000'000);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 160);
  Push(40, 2'066'000);
  EXPECT_TRUE(WaitShown(*reader, 2'066'000));
  EXPECT_EQ(sinks_->SinkCount(), 1u);
}

TEST_F(BridgeFrameSinksTest, TheLargerRingOfAResizeGetsTheLatestFrameAtOnce) {
  std::shared_ptr<framering::FrameRingReader> reader = client_->attach(kTrackId, 64, 36);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(WaitLive(*reader));
  Push(220, 3'000'000);
  const std::optional<Shown> small = WaitShown(*reader, 3'000'000);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 64);
  const uint32_t generation = reader->generation();

  ASSERT_TRUE(client_->resize(*reader, 320, 180));
  const std::optional<Shown> large = WaitShown(*reader, 3'000'000, 320);
  ASSERT_TRUE(large) << "the larger ring waited for the track's next frame";
  EXPECT_EQ(large->width, 320);
  EXPECT_EQ(large->height, 180);
  EXPECT_GT(reader->generation(), generation);
  EXPECT_GT(large->green, 200);
}

}  // namespace bridge_framesinks_test
