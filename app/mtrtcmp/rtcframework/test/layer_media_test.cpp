// Local video sources, their frame sinks, the synthetic capturer, and the
// program's audio device choice without a sound server.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "zurtest/scoped_env.h"

namespace {

using namespace std::chrono_literals;

// Frames a track rendered, with a bounded wait for more.
class LayerFrameLog {
 public:
  // The returned function holds a pointer to this log, so the log must outlive every call made
  // through the sink.
  std::function<void(const rtcf::VideoFrameInfo&)> Sink() {
    return [this](const rtcf::VideoFrameInfo& frame) {
      std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back(frame);
      changed_.notify_all();
    };
  }
  // The count is the total since the log was made. To wait for new frames, callers add to size(),
  // as in WaitFor(before + 1).
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return frames_.size() >= count; });
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
  }
  // Needs at least one frame, since back() on an empty vector is undefined; the tests wait for a
  // frame first.
  rtcf::VideoFrameInfo last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.back();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<rtcf::VideoFrameInfo> frames_;
};

class LayerMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before the factory is created, the same order the Pulse test below uses.
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    factory_ = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory_);
  }

  // Pushes one grey frame of the given size, `index` frames of 30 per
  // second after the first.
  static void PushGrey(rtcf::VideoSource& source, int width, int height, int index) {
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    std::vector<uint8_t> y(luma, 128), u(chroma, 128), v(chroma, 128);
    // Timestamps are in microseconds, 33334 apart for about 30 frames a second: index 3 gives
    // 1100002. Callers raise the index from push to push so that time moves forward. The planes
    // are freed when this function returns.
    source.PushI420Frame(width, height, y.data(), u.data(), v.data(), 1000000 + index * 33334);
  }

  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
};

TEST_F(LayerMedia, SourceAdaptsPushedFramesToTheRequestedFormat) {
  auto source = factory_->videoSource(false);
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->isScreencast());
  EXPECT_TRUE(factory_->videoSource(true)->isScreencast());
  auto track = factory_->videoTrackWithSource(source, "ARDAMSv0");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->kind(), "video");
  EXPECT_EQ(track->trackId(), "ARDAMSv0");
  LayerFrameLog log;
  // The id is kept because RemoveFrameSink needs it to take this sink off again.
  const int sink = track->AddFrameSink(log.Sink());

  PushGrey(*source, 640, 360, 0);
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.last().width, 640);
  EXPECT_EQ(log.last().height, 360);

  source->adaptOutputFormat(320, 180, 30);
  // Three frames go in, but one coming through is enough for WaitFor(2), which also counts the
  // full-size frame from before.
  for (int i = 1; i <= 3; ++i) PushGrey(*source, 640, 360, i);
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.last().width, 320);
  EXPECT_EQ(log.last().height, 180);

  // Odd sizes pass whole.
  source->adaptOutputFormat(0, 0, 0);
  const size_t before = log.size();
  // With both sides odd, the chroma planes are 81x61, rounded up from half.
  PushGrey(*source, 161, 121, 10);
  ASSERT_TRUE(log.WaitFor(before + 1));
  EXPECT_EQ(log.last().width, 161);
  EXPECT_EQ(log.last().height, 121);

  track->RemoveFrameSink(sink);
  // Taken after the sink is removed, so the next push must leave it exactly as it is.
  const size_t removed_at = log.size();
  PushGrey(*source, 640, 360, 11);
  EXPECT_EQ(log.size(), removed_at);
}

TEST_F(LayerMedia, SyntheticCapturerFeedsItsSourceAtTheGivenSize) {
  auto first = factory_->videoSource(false);
  auto second = factory_->videoSource(false);
  auto first_track = factory_->videoTrackWithSource(first, "first");
  auto second_track = factory_->videoTrackWithSource(second, "second");
  LayerFrameLog first_log, second_log;
  first_track->AddFrameSink(first_log.Sink());
  second_track->AddFrameSink(second_log.Sink());

  rtcf::SyntheticVideoCapturer capturer(first);
  // A zero size or a zero rate must leave the capturer stopped, and the valid Start that follows
  // must still work.
  capturer.Start(0, 0, 30);
  EXPECT_FALSE(capturer.isRunning());
  capturer.Start(160, 120, 0);
  EXPECT_FALSE(capturer.isRunning());

  capturer.Start(160, 120, 30);
  EXPECT_TRUE(capturer.isRunning());
  ASSERT_TRUE(first_log.WaitFor(5));
  EXPECT_EQ(first_log.last().width, 160);
  EXPECT_EQ(first_log.last().height, 120);
  // At least, not exactly: the capturer is still running and may have delivered more since the
  // wait ended.
  EXPECT_GE(capturer.framesDelivered(), 5u);

  // A new format restarts it.
  capturer.Start(320, 240, 30);
  // Waits for three frames beyond those already logged, so that a late one in the old 160x120
  // format is not the last one checked.
  ASSERT_TRUE(first_log.WaitFor(first_log.size() + 3));
  EXPECT_EQ(first_log.last().width, 320);

  // Another source takes the frames; the first gets no more.
  capturer.SetSource(second);
  const size_t first_at_switch = first_log.size();
  // Ten frames at 30 a second take about a third of a second, time enough for a first source still
  // being fed to exceed its allowance of one.
  ASSERT_TRUE(second_log.WaitFor(10));
  EXPECT_LE(first_log.size(), first_at_switch + 1);  // one frame may be on its way

  capturer.Stop();
  EXPECT_FALSE(capturer.isRunning());
  // Both counts are read after Stop and compared without waiting, so Stop may return only when no
  // more frames will follow.
  const uint64_t delivered = capturer.framesDelivered();
  const size_t seen = second_log.size();
  capturer.Stop();  // twice is harmless
  EXPECT_EQ(capturer.framesDelivered(), delivered);
  EXPECT_EQ(second_log.size(), seen);
}

TEST_F(LayerMedia, TracksAndStreamsKeepTheirIds) {
  auto audio = factory_->audioTrackWithSource(factory_->audioSourceWithConstraints({}), "ARDAMSa0");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->kind(), "audio");
  EXPECT_EQ(audio->trackId(), "ARDAMSa0");
  EXPECT_TRUE(audio->isEnabled());
  // A new track starts enabled; the flag is checked before and after the change.
  audio->setEnabled(false);
  EXPECT_FALSE(audio->isEnabled());

  auto stream = factory_->mediaStreamWithStreamId("ARDAMS");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->streamId(), "ARDAMS");
  stream->addAudioTrack(audio);
  stream->addVideoTrack(factory_->videoTrackWithSource(factory_->videoSource(false), "ARDAMSv0"));
  stream->addVideoTrack(nullptr);  // ignored
}

// The program's module with no sound server answering: the factory, its
// connections and their audio work, silently.
TEST(LayerAudioDevice, PulseWithoutServerStillMakesConnections) {
  // Names a socket path that does not exist, and must be in place before the factory is created
  // below.
  zurtest::ScopedEnv env({{"PULSE_SERVER", "unix:/nonexistent/layer-test/native"}});
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
  {
    auto factory = rtcf::PeerConnectionFactory::Create();
    ASSERT_TRUE(factory);
    auto pc = factory->peerConnectionWithConfiguration(rtcf::Configuration(), {}, nullptr);
    ASSERT_TRUE(pc);
    auto audio = factory->audioTrackWithSource(factory->audioSourceWithConstraints({}), "ARDAMSa0");
    ASSERT_TRUE(pc->addTrack(audio, {"ARDAMS"}));
    std::mutex mutex;
    std::condition_variable done_changed;
    std::optional<std::string> sdp;
    // The callback writes to locals by reference, so the test must not leave this scope before it
    // has run. A failed offer stores "failed", which ends the wait at once and lets the codec
    // check report it.
    pc->offerForConstraints({}, [&](std::optional<rtcf::SessionDescription> offer, const std::string&) {
      std::lock_guard<std::mutex> lock(mutex);
      sdp = offer ? offer->sdp : std::string("failed");
      done_changed.notify_all();
    });
    // Locked only after the offer is requested: were it held earlier, a callback run within that
    // call would block on the same mutex.
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done_changed.wait_for(lock, 20s, [&] { return sdp.has_value(); }));
    // The offer must list Opus for the added audio track, even though no sound server answers.
    EXPECT_NE(sdp->find("opus/48000/2"), std::string::npos);
    pc->close();
  }
  // The choice is not tied to the factory, so it is set back here, after the block has let go of
  // its factory and connection.
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
}

}  // namespace
