// The engine core on the real layer: the shared instance, per-call set-up
// and tear-down, the call state and its notices, the factory and the timers'
// bookkeeping.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtrtcmp_fixture.h"
#include "rtcframework/rtcframework.h"
#include "webrtchelper.h"

namespace mtrtcmp {
namespace {

using namespace std::chrono_literals;
// Drives one engine through connecting, role change and disconnecting, and checks the fields, log
// lines and notices each step leaves. The delegate stores what the engine reports under a lock;
// tests read it back as copies or wait for it, at most this long. Peer connections are made
// through OnQueue, on the serial queue that callConnected creates and a full disconnect removes.
// In the recorded statuses, 0 stands for a new call, 2 for a role change and 1 for the full end of
// a call.
constexpr auto kCoreEngineWait = 20s;

// What the engine tells its user: statuses and the local tracks with their
// sizes.
class CoreEngineDelegate : public WebRTCHelperDelegate {
 public:
  void status(WebRTCHelper&, int32_t status) override {
    // Notices can arrive on the engine's queue while the test thread reads or waits, so each
    // callback and reader takes the same mutex.
    std::lock_guard<std::mutex> lock(mu_);
    statuses_.push_back(status);
    cv_.notify_all();
  }
  void didSetLocalVideoTrack(WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override {
    std::lock_guard<std::mutex> lock(mu_);
    // The shared pointer keeps the track alive for as long as the delegate lives, even after the
    // engine has let it go.
    localVideo_.push_back(track);
    // Only the size from the latest notice is kept, while the tracks themselves pile up; before a
    // first notice both sizes are 0.
    localWidth_ = width;
    localHeight_ = height;
    cv_.notify_all();
  }
  void didSetLocalAudioTrack(WebRTCHelper&, std::shared_ptr<rtcf::AudioTrack> track) override {
    std::lock_guard<std::mutex> lock(mu_);
    localAudio_.push_back(track);
    cv_.notify_all();
  }
  std::vector<int32_t> Statuses() {
    std::lock_guard<std::mutex> lock(mu_);
    // Returns a copy, so the caller can compare the list without holding the lock while more
    // statuses come in.
    return statuses_;
  }
  bool WaitStatus(int32_t status) {
    std::unique_lock<std::mutex> lock(mu_);
    // Looks through the whole history rather than the last entry, so a status that came before the
    // wait, or was followed by another, still counts. The predicate is tested before sleeping and
    // after each wake-up; on a timeout the result is false.
    return cv_.wait_for(lock, kCoreEngineWait, [&] {
      for (int32_t s : statuses_) {
        if (s == status) return true;
      }
      return false;
    });
  }
  bool WaitLocalVideo(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    // The count is cumulative: waiting for a second notice means passing 2, not 1 again.
    return cv_.wait_for(lock, kCoreEngineWait, [&] { return localVideo_.size() >= n; });
  }
  bool WaitLocalAudio(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kCoreEngineWait, [&] { return localAudio_.size() >= n; });
  }
  size_t LocalVideoCount() {
    std::lock_guard<std::mutex> lock(mu_);
    return localVideo_.size();
  }
  std::shared_ptr<rtcf::AudioTrack> LocalAudio() {
    std::lock_guard<std::mutex> lock(mu_);
    // The latest track, or null before a first notice, so callers must check the result before
    // using it.
    return localAudio_.empty() ? nullptr : localAudio_.back();
  }
  uint64_t LocalWidth() {
    std::lock_guard<std::mutex> lock(mu_);
    return localWidth_;
  }
  uint64_t LocalHeight() {
    std::lock_guard<std::mutex> lock(mu_);
    return localHeight_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<int32_t> statuses_;
  std::vector<std::shared_ptr<rtcf::VideoTrack>> localVideo_;
  std::vector<std::shared_ptr<rtcf::AudioTrack>> localAudio_;
  uint64_t localWidth_ = 0;
  uint64_t localHeight_ = 0;
};

class CoreEngineTest : public mtrtcmptest::EngineTestBase<CoreEngineDelegate> {
 protected:

  // Runs the block on the engine's serial queue, as the engine's own steps run.
  void OnQueue(const std::function<void()>& block) {
    std::shared_ptr<SerialQueue> queue = engine_->serialQueue();
    // A fatal assertion in a helper leaves only the helper. Without a queue the block never runs
    // and the test goes on, which is why callers assert again on what the block should have filled
    // in.
    ASSERT_TRUE(queue);
    // Callers capture locals by reference and read them on the next line, so this has to be the
    // waiting form; a posted block could write to them after they are gone.
    queue->Sync(block);
  }

  // gtest builds a new fixture for each test, so exact line counts cover one test, including
  // everything its loops logged.
  mtrtcmptest::BridgeLog log_;
};

// One call set-up and the capture format it must lead to. A settingFps of 0 leaves the rate to the
// engine; the setting rows with 0 expect 30.
struct CoreFormatRow {
  const char* name;
  uint32_t band;
  bool allow1080;
  int32_t qualityType;  // -1: no encoder setting
  uint32_t settingFps;
  uint32_t width, height, fps;
};

// Without a setting the band decides: 511 still gives no picture size, 512 gives 640x360, 1024
// gives 1280x720, and 2048 raises the rate from 15 to 30. 1920x1080 needs both 4096 and the
// permission. A setting overrides the band, so type 1 yields 640x360 even at 384, but type 3
// without the permission falls back to 1280x720 even at 8192.
constexpr CoreFormatRow kCoreFormatRows[] = {
    {"384 audio only", 384, false, -1, 0, 0, 0, 15},
    {"511", 511, true, -1, 0, 0, 0, 15},
    {"512", 512, false, -1, 0, 640, 360, 15},
    {"1024", 1024, false, -1, 0, 1280, 720, 15},
    {"2048", 2048, false, -1, 0, 1280, 720, 30},
    {"4096 without 1080p", 4096, false, -1, 0, 1280, 720, 30},
    {"4096 with 1080p", 4096, true, -1, 0, 1920, 1080, 30},
    {"setting 1", 384, false, 1, 0, 640, 360, 30},
    {"setting 3 with 1080p", 384, true, 3, 25, 1920, 1080, 25},
    {"setting 3 without 1080p", 8192, false, 3, 0, 1280, 720, 30},
    {"setting 2", 512, true, 2, 10, 1280, 720, 10},
};

TEST_F(CoreEngineTest, CallConnectedSizesTheCaptureFromBandOrSetting) {
  for (const CoreFormatRow& row : kCoreFormatRows) {
    SCOPED_TRACE(row.name);
    // The same engine serves all rows, so the permission and the setting are given anew before
    // each call; callConnected works the format out from them.
    engine_->initWithAbility(row.allow1080);
    if (row.qualityType >= 0) {
      auto setting = std::make_shared<RtcEncodeConfigData>();
      setting->capturerQualityType = row.qualityType;
      setting->maxFrameRate = row.settingFps;
      engine_->initWithEncodeConfig(setting);
    } else {
      // Null is passed explicitly so that a row without a setting cannot inherit one given
      // earlier.
      engine_->initWithEncodeConfig(nullptr);
    }
    engine_->callConnected(row.band);
    EXPECT_TRUE(engine_->isCallConnected());
    EXPECT_FALSE(engine_->isWebRTCCallDisconnected());
    EXPECT_EQ(engine_->meetingBand(), row.band);
    EXPECT_EQ(engine_->capturerWidth(), row.width);
    EXPECT_EQ(engine_->capturerHeight(), row.height);
    EXPECT_EQ(engine_->maxFrameRate(), row.fps);
    // The second stream's format is the same in each row: neither the band, the permission nor the
    // setting touches it.
    EXPECT_EQ(engine_->secondStreamCapturerWidth, 1920u);
    EXPECT_EQ(engine_->secondStreamCapturerHeight, 1080u);
    EXPECT_EQ(engine_->secondStreamMaxFrameRate, 15u);
    EXPECT_TRUE(engine_->serialQueue());
    EXPECT_TRUE(engine_->concurrentQueue());
    EXPECT_TRUE(engine_->peerConnectionFactory);
    // Fatal, because the next line dereferences the record.
    ASSERT_TRUE(engine_->encodingParametersData());
    EXPECT_EQ(engine_->encodingParametersData()->meetingBand, static_cast<int32_t>(row.band));
    // Timer ids are non-zero while the timer exists; 0 means there is none.
    EXPECT_NE(engine_->statisticDispatchSource, 0u);
    EXPECT_EQ(engine_->dispatchSourceInterval.load(), 5);

    // With false the call ends completely: queues, plan and timer go, so the next row starts from
    // a fresh set-up.
    engine_->callDisconnected(false);
    EXPECT_FALSE(engine_->isCallConnected());
    EXPECT_FALSE(engine_->serialQueue());
    EXPECT_FALSE(engine_->concurrentQueue());
    EXPECT_FALSE(engine_->encodingParametersData());
    EXPECT_EQ(engine_->statisticDispatchSource, 0u);
    EXPECT_EQ(engine_->dispatchSourceInterval.load(), 0);
  }
  EXPECT_TRUE(log_.HasLine("WebRTCHelper callConnected:2048u"));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper initData:1"));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper destroyData:1"));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper destroyDataExceptQueue end"));
  // the factory is made once and kept between calls
  EXPECT_EQ(log_.CountLines("WebRTCHelper initPeerConnectionFactory new"), 1u);
}

// The configuration is taken up during callConnected. The microphone switch is stored inverted, so
// isMicrophoneOn false becomes isMute true. The values differ from the defaults on purpose, so
// that the checks after the tear-down can tell restored from untouched.
TEST_F(CoreEngineTest, ConfigurationDecidesCameraMicrophoneAndImage) {
  auto config = std::make_shared<RtcConfigData>();
  config->isCameraOn = false;
  config->isMicrophoneOn = false;
  config->staticImagePath = "/tmp/still.png";
  config->staticImageWidth = 320;
  config->staticImageHeight = 240;
  engine_->initWithConfig(config);
  engine_->callConnected(1024);
  EXPECT_FALSE(engine_->isCameraTurnOn);
  EXPECT_TRUE(engine_->isMute);
  EXPECT_EQ(engine_->mainSendImagePath, "/tmp/still.png");
  EXPECT_EQ(engine_->mainSendImageCapturerWidth, 320u);
  EXPECT_EQ(engine_->mainSendImageCapturerHeight, 240u);
  EXPECT_TRUE(engine_->isMainSendStreamEncodingEnable);
  EXPECT_FALSE(engine_->isQuiet);

  engine_->callDisconnected(false);  // the full tear-down restores the defaults
  EXPECT_TRUE(engine_->isCameraTurnOn);
  EXPECT_FALSE(engine_->isMute);
  EXPECT_TRUE(engine_->mainSendImagePath.empty());
}

// Each call set-up stores the smaller of the configured send band and the
// meeting bandwidth; without a configured band (any other type), the
// meeting bandwidth.
TEST_F(CoreEngineTest, CallSetUpStoresTheSmallerOfTheConfiguredAndTheMeetingBand) {
  // Types 1 to 5 stand for 512, 768, 1024, 1536 and 2048. Type 7 is tried from both sides: a
  // meeting band of 8192 is cut to 4096, while 1024 is already smaller and stays. Types 0, 8 and
  // -1 set no limit, so the meeting band comes through.
  const struct {
    int32_t type;
    uint32_t meeting;
    uint32_t send;
  } rows[] = {{1, 2048, 512},  {2, 2048, 768},  {3, 2048, 1024}, {4, 2048, 1536}, {5, 2048, 2048},
              {6, 2048, 2048}, {7, 8192, 4096}, {7, 1024, 1024}, {0, 1536, 1536}, {8, 768, 768},
              {-1, 384, 384}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    auto config = std::make_shared<RtcConfigData>();
    config->sendBandType = row.type;
    engine_->initWithConfig(config);
    engine_->callConnected(row.meeting);
    EXPECT_EQ(engine_->meetingBand(), row.meeting);
    EXPECT_EQ(engine_->sendBand(), row.send);
    // Needed in each round: a callConnected during a running call is ignored, and the next row
    // would then read this row's bands.
    engine_->callDisconnected(false);
  }
  engine_->initWithConfig(nullptr);
  engine_->callConnected(640);
  EXPECT_EQ(engine_->sendBand(), 640u) << "no configuration: the meeting bandwidth";
}

TEST_F(CoreEngineTest, SecondCallConnectedOnlyLogs) {
  engine_->callConnected(2048);
  std::shared_ptr<SerialQueue> queue = engine_->serialQueue();
  std::shared_ptr<RtcEncodingParametersData> plan = engine_->encodingParametersData();
  // Had this call taken effect, 512 would have given 640x360 at 15; the 1280 and 30 checked below
  // belong to the first call.
  engine_->callConnected(512);
  EXPECT_TRUE(log_.HasLine("callConnected isCallConnected==YES"));
  EXPECT_TRUE(log_.HasLine("callConnected isCallConnected==YES,isCallDisconnectRoleChanged=NO"));
  EXPECT_EQ(engine_->meetingBand(), 2048u);
  EXPECT_EQ(engine_->capturerWidth(), 1280u);
  EXPECT_EQ(engine_->maxFrameRate(), 30u);
  // Comparing pointers shows that the very same queue and plan are in use, not equal replacements.
  EXPECT_EQ(engine_->serialQueue(), queue);
  EXPECT_EQ(engine_->encodingParametersData(), plan);
  EXPECT_EQ(log_.CountLines("WebRTCHelper initData:1"), 1u);
  // The ignored call reports no status either.
  EXPECT_EQ(delegate_.Statuses(), (std::vector<int32_t>{0}));
}

// A role change drops the connections and the mid dictionary but keeps the queues, timer and plan.
// The next callConnected then completes the change instead of being ignored as a second call.
TEST_F(CoreEngineTest, RoleChangeKeepsQueuesAndTheOldBand) {
  engine_->callConnected(2048);
  std::shared_ptr<SerialQueue> queue = engine_->serialQueue();
  std::shared_ptr<ConcurrentQueue> pool = engine_->concurrentQueue();
  std::shared_ptr<RtcEncodingParametersData> plan = engine_->encodingParametersData();
  const SerialQueue::TimerId timer = engine_->statisticDispatchSource;
  std::shared_ptr<rtcf::PeerConnection> pc;
  OnQueue([&] { pc = engine_->selectOrCreatePeerConnection(EmPub); });
  ASSERT_TRUE(pc);
  {
    // The dictionary is guarded by midCondition. The entry is planted so that the later check for
    // an empty dictionary proves it was made anew.
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    (*engine_->midToStreamIdDictionary)["0"] = "stream-a";
  }

  engine_->callDisconnected(true);
  EXPECT_TRUE(engine_->isCallConnected());  // gated messages still pass
  EXPECT_TRUE(engine_->isCallDisconnectRoleChanged);
  EXPECT_TRUE(engine_->isCallDisconnectRoleChangedNeedRtcPlayAgain);
  EXPECT_FALSE(engine_->selectPeerConnection(EmPub));
  {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    EXPECT_FALSE(engine_->midToStreamIdDictionary);
  }
  EXPECT_EQ(engine_->serialQueue(), queue);
  EXPECT_EQ(engine_->concurrentQueue(), pool);
  EXPECT_EQ(engine_->statisticDispatchSource, timer);
  EXPECT_EQ(engine_->encodingParametersData(), plan);
  EXPECT_FALSE(log_.Has("WebRTCHelper destroyData destroyTimer"));

  engine_->callConnected(512);
  EXPECT_FALSE(engine_->isCallDisconnectRoleChanged);
  // The 0 marks a set-up that reuses the queues, in contrast to the initData:1 of a new call.
  EXPECT_TRUE(log_.HasLine("WebRTCHelper initData:0"));
  // sized from the band stored before; the new band is kept afterwards
  EXPECT_EQ(engine_->capturerWidth(), 1280u);
  // 1280x720 at 30 follows from the old 2048; the new 512 would have meant 640x360 at 15. The new
  // band is stored only after the sizing, so swapping those two steps changes this result.
  EXPECT_EQ(engine_->capturerHeight(), 720u);
  EXPECT_EQ(engine_->maxFrameRate(), 30u);
  EXPECT_EQ(engine_->meetingBand(), 512u);
  EXPECT_EQ(engine_->serialQueue(), queue);
  EXPECT_EQ(engine_->concurrentQueue(), pool);
  EXPECT_EQ(engine_->encodingParametersData(), plan);
  EXPECT_EQ(engine_->statisticDispatchSource, timer);
  {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    ASSERT_TRUE(engine_->midToStreamIdDictionary);
    EXPECT_TRUE(engine_->midToStreamIdDictionary->empty());
  }

  engine_->callDisconnected(false);
  EXPECT_FALSE(engine_->isCallConnected());
  EXPECT_FALSE(engine_->isCallDisconnectRoleChangedNeedRtcPlayAgain);
  EXPECT_FALSE(engine_->serialQueue());
  // Four calls but three statuses: the callConnected that completes the role change reports
  // nothing.
  EXPECT_EQ(delegate_.Statuses(), (std::vector<int32_t>{0, 2, 1}));
}

// Tear-down does its work only when a serial queue exists. The two fields are set beforehand as
// markers: a full tear-down would empty the image path, so finding "kept" shows that nothing was
// reset.
TEST_F(CoreEngineTest, TearDownBeforeAnyCallOnlyLogs) {
  engine_->mediaType = 0;
  engine_->mainSendImagePath = "kept";
  engine_->destroyData();
  EXPECT_TRUE(log_.HasLine("WebRTCHelper destroyData:1"));
  EXPECT_TRUE(log_.HasLine("destroyData Queue==nil"));
  EXPECT_EQ(engine_->mediaType, 0);
  EXPECT_EQ(engine_->mainSendImagePath, "kept");

  engine_->callDisconnected(false);
  EXPECT_TRUE(log_.HasLine("callDisconnected isCallConnected==NO"));
  // Without a call, a role change is refused as well: its flag stays false and no status goes out.
  engine_->callDisconnected(true);
  EXPECT_FALSE(engine_->isCallDisconnectRoleChanged);
  EXPECT_TRUE(delegate_.Statuses().empty());
}

TEST_F(CoreEngineTest, DestroyedInstanceIsMadeAfreshOnTheNextUse) {
  engine_->callConnected(2048);
  std::weak_ptr<WebRTCHelper> weak = engine_;
  // The test's own reference has to go first; otherwise it would keep the engine alive after
  // destroyInstance and the weak pointer could not expire. The call is still connected here, so
  // the expiry also shows that queues and timers hold no lasting reference to the engine.
  engine_.reset();
  WebRTCHelper::destroyInstance();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(WebRTCHelper::existingInstance()) << "looking makes none";
  WebRTCHelper::destroyInstance();  // again: nothing

  // The next user (a bridge started again) gets an engine of its own.
  engine_ = WebRTCHelper::sharedInstance();
  ASSERT_TRUE(engine_);
  EXPECT_EQ(WebRTCHelper::sharedInstance(), engine_);
  EXPECT_EQ(WebRTCHelper::existingInstance(), engine_);
  EXPECT_FALSE(engine_->isCallConnected());
}

TEST_F(CoreEngineTest, RestartEncoderAndDecoderKeepsConnections) {
  engine_->callConnected(2048);
  // Holding the first factory keeps its address occupied, so the later comparison cannot be fooled
  // by a new factory placed at the same address.
  std::shared_ptr<rtcf::PeerConnectionFactory> first = engine_->peerConnectionFactory;
  ASSERT_TRUE(first);
  std::shared_ptr<rtcf::PeerConnection> pc;
  OnQueue([&] { pc = engine_->selectOrCreatePeerConnection(EmSub); });
  ASSERT_TRUE(pc);

  // Only the factory is dropped; the next initData finds none and makes another, while existing
  // connections carry on.
  engine_->restartEncoderAndDecoder();
  EXPECT_FALSE(engine_->peerConnectionFactory);
  EXPECT_EQ(engine_->selectPeerConnection(EmSub), pc);
  EXPECT_NE(pc->signalingState(), rtcf::SignalingState::kClosed);

  engine_->initData(false);
  ASSERT_TRUE(engine_->peerConnectionFactory);
  EXPECT_NE(engine_->peerConnectionFactory, first);
  EXPECT_EQ(log_.CountLines("WebRTCHelper initPeerConnectionFactory new"), 2u);
  EXPECT_EQ(engine_->selectPeerConnection(EmSub), pc);
  pc.reset();
  first.reset();
}

TEST_F(CoreEngineTest, StatisticTimerPausesResumesAndIsDestroyed) {
  engine_->callConnected(2048);
  ASSERT_NE(engine_->statisticDispatchSource, 0u);
  engine_->initStatisticTimer();  // exists: nothing new
  const SerialQueue::TimerId timer = engine_->statisticDispatchSource;
  engine_->initStatisticTimer();
  EXPECT_EQ(engine_->statisticDispatchSource, timer);

  engine_->pauseStatisticTimer();
  EXPECT_TRUE(engine_->isStatisticDispatchSourcePaused);
  // The interval is changed while paused to show that resuming puts it back to 5.
  engine_->dispatchSourceInterval = 3;
  engine_->resumeStatisticTimer();
  EXPECT_FALSE(engine_->isStatisticDispatchSourcePaused);
  EXPECT_EQ(engine_->dispatchSourceInterval.load(), 5);

  engine_->pauseStatisticTimer();
  // A marker value: destroying the timer has to bring the count back to 0.
  engine_->dispatchSourceStatisticCount = 7;
  engine_->destroyStatisticTimer();  // resumed before it is cancelled
  EXPECT_FALSE(engine_->isStatisticDispatchSourcePaused);
  EXPECT_EQ(engine_->statisticDispatchSource, 0u);
  EXPECT_EQ(engine_->dispatchSourceStatisticCount.load(), 0);

  engine_->initStatisticRepeatTimer();
  EXPECT_NE(engine_->statisticDispatchRepeatSource, 0u);
  // The repeat timer shares dispatchSourceInterval with the statistic timer but sets it to 3
  // instead of 5.
  EXPECT_EQ(engine_->dispatchSourceInterval.load(), 3);
  engine_->initMediaCollectTimer(2);
  EXPECT_NE(engine_->mediaCollectSource, 0u);

  // The main statistic timer is already gone at this point, so the tear-down must cope with its
  // absence and still remove the other two.
  engine_->callDisconnected(false);
  EXPECT_TRUE(log_.HasLine("WebRTCHelper destroyData destroyTimer"));
  EXPECT_TRUE(log_.HasLine("WebRTCHelper destroyData destroyTimer end"));
  EXPECT_EQ(engine_->statisticDispatchRepeatSource, 0u);
  EXPECT_EQ(engine_->mediaCollectSource, 0u);
}

TEST_F(CoreEngineTest, ClosePeerConnectionActsOnSendConnectionsOnly) {
  engine_->callConnected(2048);
  std::shared_ptr<rtcf::PeerConnection> pub;
  std::shared_ptr<rtcf::PeerConnection> sub;
  OnQueue([&] {
    // Keeping own references lets the test read the state of a connection after the engine has
    // removed it.
    pub = engine_->selectOrCreatePeerConnection(EmPub);
    sub = engine_->selectOrCreatePeerConnection(EmSub);
  });
  ASSERT_TRUE(pub && sub);
  // Neither of these two kinds is acted on: the receive connection remains the same object.
  // Closing EmPub, by contrast, both closes the connection and takes it out of the engine.
  engine_->closePeerConnection(EmSub);
  engine_->closePeerConnection(EmConnEnd);
  EXPECT_EQ(engine_->selectPeerConnection(EmSub), sub);
  engine_->closePeerConnection(EmPub);
  EXPECT_FALSE(engine_->selectPeerConnection(EmPub));
  EXPECT_EQ(pub->signalingState(), rtcf::SignalingState::kClosed);
  engine_->closePeerConnection(EmAssPub);  // none: nothing
}

TEST_F(CoreEngineTest, MuteDisablesTheMicrophoneTrackAndIsKeptWithoutOne) {
  engine_->setMute(true);  // before the call: stored only
  EXPECT_TRUE(engine_->isMute);
  auto config = std::make_shared<RtcConfigData>();
  config->isMicrophoneOn = false;
  engine_->initWithConfig(config);
  engine_->callConnected(2048);
  // The send connection is created before the audio track, in one block, so no other queued step
  // comes between them.
  OnQueue([&] {
    engine_->selectOrCreatePeerConnection(EmPub);
    engine_->createMainSendAudioTrack();
  });
  ASSERT_TRUE(delegate_.WaitLocalAudio(1));
  std::shared_ptr<rtcf::AudioTrack> track = delegate_.LocalAudio();
  ASSERT_TRUE(track);
  EXPECT_EQ(track->trackId(), "ARDAMSa0");
  EXPECT_FALSE(track->isEnabled());  // the microphone starts off
  // Muting works on the track the delegate already received: the same object is switched on and
  // off, and no new one is handed out.
  engine_->setMute(false);
  EXPECT_TRUE(track->isEnabled());
  EXPECT_FALSE(engine_->isMute);
  engine_->setMute(true);
  EXPECT_FALSE(track->isEnabled());
}

TEST_F(CoreEngineTest, QuietNeedsTheReceiveConnection) {
  // Without a receive connection the request fails and the flag keeps its old value, so the stored
  // state does not run ahead of what was applied.
  engine_->setQuiet(true);
  EXPECT_TRUE(log_.HasLine("mtrtcmp setQuiet:1 failed"));
  EXPECT_FALSE(engine_->isQuiet);
  engine_->callConnected(2048);
  OnQueue([&] { engine_->selectOrCreatePeerConnection(EmSub); });
  engine_->setQuiet(true);
  EXPECT_TRUE(log_.HasLine("mtrtcmp setQuiet:1 succeed"));
  EXPECT_TRUE(engine_->isQuiet);
  engine_->setQuiet(true);  // no change: begin and end only
  EXPECT_EQ(log_.CountLines("mtrtcmp setQuiet:1 succeed"), 1u);
  // Three requests for quiet in all: one failed, one applied, one without change. Each logs its
  // end, but only one logs success.
  EXPECT_EQ(log_.CountLines("mtrtcmp setQuiet:1 end"), 3u);
  engine_->callDisconnected(false);  // the tear-down lets the speaker play again
  EXPECT_FALSE(engine_->isQuiet);
  EXPECT_TRUE(log_.HasLine("mtrtcmp setQuiet:0 succeed"));
}

// The queued forms: a disconnection run on the serial queue itself tears the
// queues down from their own thread.
TEST_F(CoreEngineTest, QueuedCallStateChangesRunOnTheSerialQueue) {
  // The queued form needs a queue to run on, and only the direct callConnected creates it, so the
  // first call cannot start this way.
  engine_->callConnectedInDispatch(2048);
  EXPECT_TRUE(log_.HasLine("callConnectedInDispatch Queue==nil"));
  EXPECT_FALSE(engine_->isCallConnected());

  engine_->callConnected(2048);
  engine_->callConnectedInDispatch(4096);  // connected: only logs, on the queue
  // An empty block used as a barrier: the serial queue works in order, so once this returns, the
  // queued callConnected has run and its log line is there.
  OnQueue([] {});
  EXPECT_TRUE(log_.HasLine("callConnected isCallConnected==YES,isCallDisconnectRoleChanged=NO"));
  EXPECT_EQ(engine_->meetingBand(), 2048u);

  engine_->callDisconnectedInDispatch();
  // A barrier is no use here, since the disconnection removes the queue; its status notice is the
  // sign to wait for.
  ASSERT_TRUE(delegate_.WaitStatus(1));
  // The queue's last block lets the engine go right after the notice.
  const auto deadline = std::chrono::steady_clock::now() + kCoreEngineWait;
  while (engine_.use_count() > 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(engine_.use_count(), 2);  // the test and the shared instance
  EXPECT_FALSE(engine_->isCallConnected());
  EXPECT_FALSE(engine_->serialQueue());
  engine_->callDisconnectedInDispatch();
  EXPECT_TRUE(log_.HasLine("callDisconnectedInDispatch Queue==nil"));

  engine_->callConnected(1024);  // a new call gets new queues
  EXPECT_TRUE(engine_->serialQueue());
  // The queued connect attempts, one without a queue and one during a call, add no status; only
  // the real changes show up.
  EXPECT_EQ(delegate_.Statuses(), (std::vector<int32_t>{0, 1, 0}));
}

// These requests come before any call. Each must leave a log line with its own name and none may
// bring a queue into being.
TEST_F(CoreEngineTest, LaterOperationsOnlyLog) {
  engine_->requestCodecStatistic();
  engine_->mediaCollect(true, 5, 2);
  engine_->requestCameraList();
  engine_->requestUpdateCameraList();
  engine_->requestMicphoneList();
  engine_->requestUpdateMicphoneList();
  engine_->requestDevicePerformance();
  for (const char* name : {"requestCodecStatistic", "mediaCollect", "requestCameraList",
                           "requestUpdateCameraList", "requestMicphoneList", "requestUpdateMicphoneList",
                           "requestDevicePerformance"}) {
    EXPECT_TRUE(log_.Has(std::string("WebRTCHelper ") + name)) << name;
  }
  EXPECT_FALSE(engine_->serialQueue());
}

}  // namespace
}  // namespace mtrtcmp
