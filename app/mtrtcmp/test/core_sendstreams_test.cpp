// The send streams on the real layer: the main video's three encodings and
// their bitrates, the capture that feeds it, the second stream, the encoding
// switches and the teardown.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtrtcmp_fixture.h"
#include "rtccapturer.h"
#include "rtcframework/rtcframework.h"
#include "rtcimagecapturer.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;
// An upper bound, not a delay: the waits below end as soon as their condition holds, so a passing
// test does not spend it. A notice that does not come costs 20 seconds and then a false.
constexpr auto kCoreSendWait = 20s;

// Counts the local-video notices and keeps the size given with the latest one. Each access to the
// count and size takes mu_, so the engine may deliver the notice on a thread other than the
// test's.
class CoreSendDelegate : public WebRTCHelperDelegate {
 public:
  // The count and the size change under one lock, so a waiter that sees the new count also reads
  // the size that came with it.
  void didSetLocalVideoTrack(WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++videoNotices_;
    width_ = width;
    height_ = height;
    cv_.notify_all();
  }
  // Waits for a total since the delegate was made, not for the next notice: the count is not
  // reset. A test that has seen one notice has to ask for 2 to wait for another.
  bool WaitVideoNotices(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kCoreSendWait, [&] { return videoNotices_ >= n; });
  }
  int VideoNotices() {
    std::lock_guard<std::mutex> lock(mu_);
    return videoNotices_;
  }
  uint64_t Width() {
    std::lock_guard<std::mutex> lock(mu_);
    return width_;
  }
  uint64_t Height() {
    std::lock_guard<std::mutex> lock(mu_);
    return height_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int videoNotices_ = 0;
  uint64_t width_ = 0;
  uint64_t height_ = 0;
};

// Runs the send streams on a real engine. The helpers below split the work: Connect brings up the
// call and its two publishing connections, OnQueue runs engine calls on the engine's serial queue,
// and MainEncodings reads back what the sender really holds.
class CoreSendStreamsTest : public mtrtcmptest::EngineTestBase<CoreSendDelegate> {
 protected:

  // Starts a call with the given band and makes both connections up front, since the stream tests
  // look them up with selectPeerConnection and expect them there. The order matters: the queue
  // that OnQueue needs is checked right after callConnected. Band 2048 shows up later as a plan
  // maximum of 2048000 bit/s.
  void Connect(uint32_t band) {
    engine_->callConnected(band);
    ASSERT_TRUE(engine_->serialQueue());
    OnQueue([&] {
      engine_->selectOrCreatePeerConnection(EmPub);
      engine_->selectOrCreatePeerConnection(EmAssPub);
    });
  }
  // Sync returns after the block has run, so blocks may capture the test's locals by reference and
  // results can be read on the next line. The local shared_ptr keeps the queue alive for the
  // length of the call. Without a queue the test fails here and the block is not run.
  void OnQueue(const std::function<void()>& block) {
    std::shared_ptr<SerialQueue> queue = engine_->serialQueue();
    ASSERT_TRUE(queue);
    queue->Sync(block);
  }
  // Returns a copy, read on the queue. With no transceiver the list stays empty, so callers assert
  // the size before they index into it.
  std::vector<rtcf::RtpEncodingParameters> MainEncodings() {
    std::vector<rtcf::RtpEncodingParameters> encodings;
    OnQueue([&] {
      if (engine_->mainSendRtpTransceiver) encodings = engine_->mainSendRtpTransceiver->sender()->parameters().encodings;
    });
    return encodings;
  }

  mtrtcmptest::BridgeLog log_;
};

// An unset rate reads as -1 and so cannot pass for an expected one, not even for an expected 0.
void CoreExpectLayer(const rtcf::RtpEncodingParameters& e, uint32_t maxBps, uint32_t minBps, bool active) {
  EXPECT_EQ(e.maxBitrateBps.value_or(-1), static_cast<int>(maxBps));
  EXPECT_EQ(e.minBitrateBps.value_or(-1), static_cast<int>(minBps));
  EXPECT_EQ(e.active, active);
}

// Creating the main video twice must leave one track and one transceiver. The pointers saved after
// the first call are compared after the second, which would catch a silent replacement that a
// count alone might miss.
TEST_F(CoreSendStreamsTest, MainVideoIsOneTransceiverOfThreeEncodingsLowToHigh) {
  Connect(2048);
  OnQueue([&] { engine_->createMainSendVideoTrack(); });
  // The width and height checked further down are the ones this notice stores, so the wait has to
  // come before them.
  ASSERT_TRUE(delegate_.WaitVideoNotices(1));
  std::shared_ptr<rtcf::VideoTrack> track = engine_->mainSendVideoTrack;
  std::shared_ptr<rtcf::RtpTransceiver> transceiver = engine_->mainSendRtpTransceiver;
  OnQueue([&] { engine_->createMainSendVideoTrack(); });  // only attaches the capture again
  EXPECT_EQ(engine_->mainSendVideoTrack, track);
  EXPECT_EQ(engine_->mainSendRtpTransceiver, transceiver);
  std::shared_ptr<rtcf::PeerConnection> pc = engine_->selectPeerConnection(EmPub);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->transceivers().size(), 1u);
  ASSERT_TRUE(transceiver);
  EXPECT_EQ(transceiver->mediaType(), rtcf::MediaType::kVideo);
  EXPECT_EQ(transceiver->direction(), rtcf::TransceiverDirection::kSendOnly);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->trackId(), "ARDAMSv0");

  // Index 0 is the low encoding and 2 the high one. At band 2048 the three maxima add up to 204800
  // + 512000 + 1228800 = 1945600 bit/s, which stays under the 2048000 of the plan.
  const std::vector<rtcf::RtpEncodingParameters> encodings = MainEncodings();
  ASSERT_EQ(encodings.size(), 3u);
  CoreExpectLayer(encodings[0], 204800, 30000, true);
  CoreExpectLayer(encodings[1], 512000, 150000, true);
  CoreExpectLayer(encodings[2], 1228800, 350000, true);
  for (const rtcf::RtpEncodingParameters& e : encodings) {
    EXPECT_EQ(e.numTemporalLayers.value_or(0), 3);
    EXPECT_EQ(e.maxFramerate.value_or(0), 30);
  }
  EXPECT_TRUE(log_.HasLine("mtrtcmp createMainSendVideoTrack addTransceiverWithTrack:3"));

  // the notice carries the capture size; the capture feeds the track
  EXPECT_EQ(delegate_.Width(), 1280u);
  EXPECT_EQ(delegate_.Height(), 720u);
  EXPECT_EQ(engine_->cameraCapturerWidth, 1280u);
  EXPECT_EQ(engine_->cameraCapturerHeight, 720u);
  // Attaches to the track itself, so frames arriving here have come all the way from the camera
  // through the video source. Three of them show a running stream rather than one stray picture.
  mtrtcmptest::TrackFrames frames(track);
  ASSERT_TRUE(frames.WaitFrames(3));
  EXPECT_EQ(frames.Width(), 1280);
  EXPECT_EQ(frames.Height(), 720);
  ASSERT_TRUE(engine_->modifyCameraVideoCapturer);
  EXPECT_TRUE(engine_->modifyCameraVideoCapturer->captureSession()->isRunning());
}

// 1023 is the last band under the limit. The high encoding stays in the list, switched off with a
// maximum of 0, so the count is still three and the indexes keep their meaning. The other two get
// lower rates than at 2048, and the low one 15 frames instead of 30.
TEST_F(CoreSendStreamsTest, BelowBand1024TheHighEncodingIsOff) {
  Connect(1023);
  OnQueue([&] { engine_->createMainSendVideoTrack(); });
  const std::vector<rtcf::RtpEncodingParameters> encodings = MainEncodings();
  ASSERT_EQ(encodings.size(), 3u);
  CoreExpectLayer(encodings[0], 120000, 30000, true);
  CoreExpectLayer(encodings[1], 300000, 90000, true);
  EXPECT_FALSE(encodings[2].active);
  // The fallback of -1 tells a maximum explicitly set to 0 from one that was not set at all.
  EXPECT_EQ(encodings[2].maxBitrateBps.value_or(-1), 0);
  EXPECT_EQ(encodings[0].maxFramerate.value_or(0), 15);
}

// A new rate takes two steps: the plan is calculated, then changeMainSendStreamBitrateBps copies
// it to the sender. The test separates them to show that the second step can be held back without
// losing the first.
TEST_F(CoreSendStreamsTest, BitrateChangeAppliesThePlanToThreeEncodings) {
  Connect(4096);
  OnQueue([&] { engine_->createMainSendVideoTrack(); });
  std::shared_ptr<RtcEncodingParametersData> plan = engine_->encodingParametersData();
  ASSERT_TRUE(plan);
  OnQueue([&] {
    // Both calls share one queue block, so no other block of the queue can run between the new
    // plan and its use.
    plan->calculateWithSecondStream(true, false);  // camera off
    engine_->changeMainSendStreamBitrateBps();
  });
  EXPECT_TRUE(log_.HasLine("changeMainSendStreamBitrateBps mainPeerConnection"));
  std::vector<rtcf::RtpEncodingParameters> encodings = MainEncodings();
  ASSERT_EQ(encodings.size(), 3u);
  CoreExpectLayer(encodings[0], 50000, 20000, true);
  CoreExpectLayer(encodings[1], 80000, 30000, true);
  CoreExpectLayer(encodings[2], 210000, 50000, true);

  // while flow control holds the encoding off nothing changes
  engine_->isMainSendStreamEncodingEnable = false;
  OnQueue([&] {
    // The plan is recalculated although the encoding is held off. The sender must keep the old
    // rates: the high encoding is still at 210000 below, not at 2457600.
    plan->calculateWithSecondStream(false, true);
    engine_->changeMainSendStreamBitrateBps();
  });
  EXPECT_TRUE(log_.HasLine("changeMainSendStreamBitrateBps disable encoding,return"));
  encodings = MainEncodings();
  ASSERT_EQ(encodings.size(), 3u);
  CoreExpectLayer(encodings[2], 210000, 50000, true);

  // Nothing is recalculated here. The plan made while the encoding was off is still waiting, and
  // applying it once more is enough.
  engine_->isMainSendStreamEncodingEnable = true;
  OnQueue([&] { engine_->changeMainSendStreamBitrateBps(); });
  encodings = MainEncodings();
  ASSERT_EQ(encodings.size(), 3u);
  // Twice the maxima of band 2048, as the band is twice as large: 2 x 204800 = 409600, 2 x 512000
  // = 1024000, 2 x 1228800 = 2457600. The minima do not grow with it.
  CoreExpectLayer(encodings[0], 409600, 30000, true);
  CoreExpectLayer(encodings[1], 1024000, 150000, true);
  CoreExpectLayer(encodings[2], 2457600, 350000, true);
}

// Needs no call and no connection: the method changes the parameters it is handed, in place.
TEST_F(CoreSendStreamsTest, DisableTurnsEveryEncodingOff) {
  rtcf::RtpParameters parameters;
  parameters.encodings.resize(3);
  engine_->disableMainSendStreamEncoding(parameters);
  for (const rtcf::RtpEncodingParameters& e : parameters.encodings) EXPECT_FALSE(e.active);
}

// The plan is set by hand to low off, middle on, high off, a pattern that shows which flag lands
// on which encoding. With two encodings the first takes the low flag and the second the middle
// one; with one or four the plan is ignored and all are sent.
TEST_F(CoreSendStreamsTest, EnableFollowsThePlanByEncodingCount) {
  auto plan = RtcEncodingParametersData::initWithMeetingBand(768);  // high off
  plan->minEncodingParametersIsActive = false;
  engine_->encodingParametersData_ = plan;
  struct Case {
    size_t count;
    // Holds one entry per encoding; the loop indexes it up to count without a check, so a new row
    // needs both to agree.
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {0, {}},
      {1, {true}},  // a single encoding is always sent
      {2, {false, true}},
      {3, {false, true, false}},
      {4, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("encodings " + std::to_string(c.count));
    rtcf::RtpParameters parameters;
    parameters.encodings.resize(c.count);
    // Starting from inactive means that an encoding found active was switched on by the call.
    for (rtcf::RtpEncodingParameters& e : parameters.encodings) e.active = false;
    engine_->enableMainSendStreamEncoding(parameters);
    ASSERT_EQ(parameters.encodings.size(), c.count);
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(parameters.encodings[i].active, c.expected[i]) << i;
  }
  EXPECT_TRUE(log_.HasLine("enableMainSendStreamEncoding active:0,1,0"));
}

// The second stream takes its share out of the main stream's budget and returns it when destroyed.
// The test follows the plan's numbers through both changes, with the desktop capture checked in
// between.
TEST_F(CoreSendStreamsTest, SecondStreamSendsOneEncodingAndGivesTheBudgetBack) {
  Connect(2048);
  std::shared_ptr<RtcEncodingParametersData> plan = engine_->encodingParametersData();
  ASSERT_TRUE(plan);
  OnQueue([&] { engine_->createSecondSendStream(); });
  EXPECT_TRUE(log_.HasLine("createSecondSendStream"));
  EXPECT_TRUE(log_.HasLine("createSecondSendStream end"));
  std::shared_ptr<rtcf::PeerConnection> pc = engine_->selectPeerConnection(EmAssPub);
  ASSERT_TRUE(pc);
  ASSERT_EQ(pc->transceivers().size(), 1u);
  std::vector<rtcf::RtpEncodingParameters> encodings = pc->transceivers()[0]->sender()->parameters().encodings;
  ASSERT_EQ(encodings.size(), 1u);
  CoreExpectLayer(encodings[0], 819200, 30000, true);
  EXPECT_EQ(encodings[0].maxFramerate.value_or(0), 15);
  // the main stream's connection now shares the band
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, 1228800u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, 664400u);
  ASSERT_TRUE(engine_->secondSendVideoSource);
  EXPECT_TRUE(engine_->secondSendVideoSource->isScreencast());
  ASSERT_TRUE(engine_->secondSendVideoTrack);
  EXPECT_EQ(engine_->secondSendVideoTrack->trackId(), "ARDAMSv0");
  {
    // The desktop capture feeds it: the screen-share image capturer is the
    // capture manager's, started synchronous, fitted and screen-cast, and a
    // screen picture goes out at the stream's size.
    std::shared_ptr<mtrtcmp::RtcImageCapturer> screen = engine_->secondSendImageCapturer;
    ASSERT_TRUE(screen);
    ASSERT_TRUE(engine_->rtcCapturer);
    EXPECT_EQ(engine_->rtcCapturer->imageCapturer(), screen);
    EXPECT_TRUE(screen->isStarted());
    EXPECT_TRUE(screen->isSyncSendData.load());
    EXPECT_TRUE(screen->isAdaptSendFrameSize.load());
    EXPECT_TRUE(screen->isScreenCast.load());
    EXPECT_EQ(screen->sendFrameRate.load(), 15);
    // Attached before the picture is handed over, because just one is sent and a later sink could
    // miss it.
    mtrtcmptest::TrackFrames frames(engine_->secondSendVideoTrack);
    auto picture = std::make_shared<mtrtcmp::RtcPicture>();
    picture->width = 2880;
    picture->height = 1620;
    // Four bytes per pixel, so a row is 11520 bytes.
    picture->stride = 2880 * 4;
    picture->pixels.assign(static_cast<size_t>(picture->stride) * 1620, 0x80);
    screen->captureImageRef(picture, true);
    ASSERT_TRUE(frames.WaitFrames(1));
    // 2880x1620 is divided by 1.5 in both directions and keeps its 16:9 shape.
    EXPECT_EQ(frames.Width(), 1920);
    EXPECT_EQ(frames.Height(), 1080);
  }

  OnQueue([&] { engine_->addSecondSendStream(); });  // a later offer: one more transceiver
  EXPECT_EQ(pc->transceivers().size(), 2u);

  OnQueue([&] { engine_->destroySecondSendStream(); });
  EXPECT_TRUE(log_.HasLine("destroySecondSendStream"));
  // Has rather than HasLine: the line goes on with a sender id that the test does not know.
  EXPECT_TRUE(log_.Has("destroySecondSendStream trackid:ARDAMSv0,trackkind:video,senderid:"));
  EXPECT_FALSE(engine_->secondSendVideoTrack);
  EXPECT_FALSE(engine_->secondSendImageCapturer);
  EXPECT_FALSE(engine_->rtcCapturer->imageCapturer());
  // Senders may stay on the connection after the teardown; what must be gone is their track.
  for (const std::shared_ptr<rtcf::RtpSender>& sender : pc->senders()) EXPECT_FALSE(sender->track());
  EXPECT_EQ(plan->mainStreamSendPeerConnectionMaxBitrate, 2048000u);
  EXPECT_EQ(plan->mainStreamSendPeerConnectionCurrentBitrate, 1124000u);
}

TEST_F(CoreSendStreamsTest, DestroySecondStreamWithoutOneOnlyLogs) {
  engine_->destroySecondSendStream();
  EXPECT_TRUE(log_.HasLine("destroySecondSendStream _secondSendVideoTrack==nil"));
  // HasLine compares whole lines, so the longer line found above does not count as this one. The
  // normal teardown was therefore not entered.
  EXPECT_FALSE(log_.HasLine("destroySecondSendStream"));
  engine_->addSecondSendStream();  // no track: nothing
}

// The teardown ends the tracks but not the connection, so that a later stream can use it without a
// new one being made.
TEST_F(CoreSendStreamsTest, DestroyMainStreamRemovesItsTracksAndKeepsTheConnection) {
  Connect(2048);
  OnQueue([&] {
    engine_->createMainSendVideoTrack();
    engine_->createMainSendAudioTrack();
  });
  std::shared_ptr<rtcf::PeerConnection> pc = engine_->selectPeerConnection(EmPub);
  ASSERT_TRUE(pc);
  // One sender for the video and one for the audio: the three encodings share a sender.
  EXPECT_EQ(pc->senders().size(), 2u);
  OnQueue([&] { engine_->destroyMainSendStream(); });
  EXPECT_TRUE(log_.HasLine("destroyMainSendStream"));
  EXPECT_TRUE(log_.Has("destroyMainSendStream trackid:ARDAMSv0,trackkind:video,senderid:"));
  EXPECT_TRUE(log_.Has("destroyMainSendStream trackid:ARDAMSa0,trackkind:audio,senderid:"));
  EXPECT_FALSE(engine_->mainSendVideoTrack);
  EXPECT_FALSE(engine_->mainSendAudioTrack);
  EXPECT_FALSE(engine_->mainSendVideoSource);
  EXPECT_FALSE(engine_->mainSendRtpTransceiver);
  EXPECT_EQ(engine_->selectPeerConnection(EmPub), pc);
  for (const std::shared_ptr<rtcf::RtpSender>& sender : pc->senders()) EXPECT_FALSE(sender->track());

  // a new stream comes up on the same connection
  OnQueue([&] { engine_->createMainSendVideoTrack(); });
  EXPECT_TRUE(engine_->mainSendVideoTrack);
  EXPECT_TRUE(engine_->mainSendRtpTransceiver);
}

TEST_F(CoreSendStreamsTest, CallEndStopsTheCapture) {
  Connect(2048);
  OnQueue([&] {
    engine_->createMainSendVideoTrack();
    engine_->createSecondSendStream();
  });
  ASSERT_TRUE(engine_->modifyCameraVideoCapturer);
  // The camera starts on the capture dispatcher. Without draining it, isRunning could be read
  // before the start had been carried out.
  mtrtcmptest::DrainCaptureDispatcher();  // the camera's start has run
  EXPECT_TRUE(engine_->modifyCameraVideoCapturer->captureSession()->isRunning());
  engine_->callDisconnected(false);
  ASSERT_TRUE(engine_->modifyCameraVideoCapturer);  // kept for the next call
  mtrtcmptest::DrainCaptureDispatcher();  // and its stop
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer->captureSession()->isRunning());
  // The capturer outlives the call, so it must let go of the ended call's video source.
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer->delegate());
  EXPECT_FALSE(engine_->secondSendImageCapturer);
  EXPECT_EQ(engine_->cameraCapturerWidth, 0u);
  EXPECT_FALSE(engine_->selectPeerConnection(EmPub));
  // Ending the call keeps the capturer; this explicit call is what releases it.
  engine_->destroyCameraCapturer();
  EXPECT_FALSE(engine_->modifyCameraVideoCapturer);
}

}  // namespace
}  // namespace mtrtcmp
