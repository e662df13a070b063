// Test support of the media bridge: the bridge "MtRtcMp" started on the real
// bus with the real clock (the engine runs on library threads), a fake RTC
// service "mtrtcservice" that sends the service's messages and receives the
// bridge's, and a test delegate installed on the engine.
//
//   class MyTest : public mtrtcmptest::BridgeTest {};
//   TEST_F(MyTest, Offer) {
//     bridge_.SendCallConnected(2048);
//     ASSERT_TRUE(bridge_.WaitCallConnected());
//     bridge_.SendGetOffer(mtrtcmp::EmPub, 1);
//     auto offer = bridge_.AwaitGetOffer();     // bounded in real time
//     ASSERT_TRUE(offer);
//     EXPECT_EQ(offer->list.media(0).mid(), "0");
//     ...
//     EXPECT_TRUE(bridge_.Delegate().WaitVideoTrack("stream-1"));
//   }
//
// Before the engine exists the fixture selects the library's test audio
// device and allows loopback candidates; at the end it stops the bridge
// (which destroys the engine) and lets the next test make a fresh engine.
// Every wait is a condition wait or a bus run bounded in real time.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtlogtest/log_capture.h"
#include "rtcframework/rtcframework.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {

using namespace std::chrono_literals;

// Waits of engine effects: ICE and first frames may take long on a loaded
// machine.
inline constexpr std::chrono::milliseconds kBridgeWait = 20s;

// Records what the engine tells its delegate (calls arrive on the engine's
// concurrent queue); every wait is a bounded condition wait.
class TestDelegate : public mtrtcmp::WebRTCHelperDelegate {
 public:
  void didReceiveRemoteVideoTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                  const std::string& playedStreamId) override;
  void didReceiveRemoteAudioTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                  const std::string& playedStreamId) override;
  void didRemoveRemoteVideoTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  void didRemoveRemoteAudioTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override;
  void didSetLocalVideoTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override;
  void didSetLocalAudioTrack(mtrtcmp::WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) override;
  void status(mtrtcmp::WebRTCHelper& helper, int32_t status) override;
  void needRtcPlayAgain(mtrtcmp::WebRTCHelper& helper, bool again) override;

  // Received tracks by stream id (null when none came).
  std::shared_ptr<rtcf::VideoTrack> VideoTrack(const std::string& streamId) const;
  std::shared_ptr<rtcf::AudioTrack> AudioTrack(const std::string& streamId) const;
  // Stream ids of removed tracks, oldest first.
  std::vector<std::string> RemovedVideo() const;
  std::vector<std::string> RemovedAudio() const;
  std::shared_ptr<rtcf::VideoTrack> LocalVideoTrack() const;
  std::shared_ptr<rtcf::AudioTrack> LocalAudioTrack() const;
  // Every status (0 connected, 1 disconnected, 2 by a role change) and play
  // flag, oldest first.
  std::vector<int32_t> Statuses() const;
  std::vector<bool> PlayAgain() const;

  // Waits (bounded) until the predicate holds; it is evaluated under the
  // delegate's lock, so it must only read through the accessors' members
  // (use the Wait* helpers below).
  bool WaitVideoTrack(const std::string& streamId, std::chrono::milliseconds limit = kBridgeWait);
  bool WaitAudioTrack(const std::string& streamId, std::chrono::milliseconds limit = kBridgeWait);
  bool WaitRemoved(const std::string& streamId, std::chrono::milliseconds limit = kBridgeWait);
  bool WaitStatus(int32_t status, std::chrono::milliseconds limit = kBridgeWait);
  bool WaitLocalVideoTrack(std::chrono::milliseconds limit = kBridgeWait);

  void Clear();

 private:
  bool WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds limit);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::shared_ptr<rtcf::VideoTrack>> video_;
  std::map<std::string, std::shared_ptr<rtcf::AudioTrack>> audio_;
  std::vector<std::string> removedVideo_;
  std::vector<std::string> removedAudio_;
  std::shared_ptr<rtcf::VideoTrack> localVideo_;
  std::shared_ptr<rtcf::AudioTrack> localAudio_;
  std::vector<int32_t> statuses_;
  std::vector<bool> playAgain_;
};

// An offer or answer the bridge sent (Ev_MT_GetOffer_Ntf, Ev_MT_GetAnswer_Ntf).
struct SdpNtf {
  uint32_t type = 0;
  std::string sdp;
  mt::TRtcMedialist list;
  bool iceRestart = false;
  uint32_t bodies = 0;  // how many bodies the message had
};

struct FingerPrintNtf {
  uint32_t type = 0;
  std::string fingerPrint;
};

struct IceCandidateNtf {
  uint32_t type = 0;
  std::string mid;
  uint32_t mLineIndex = 0;
  std::string candidate;
};

struct BridgeFixtureOptions {
  // Start the bridge in the constructor (else call StartBridge).
  bool startBridge = true;
  // A fake "dispatch" in place of the bus: it receives every post of the
  // bridge itself (the subscription, the engine's messages) and nothing is
  // routed. The service's Send helpers then post to that fake too.
  bool fakeDispatch = false;
  // The three configuration bytes.
  uint8_t remoteNode = 0;
  uint8_t defaultCodecsTrimOffer = 0;
  uint8_t defaultCodecs = 0;
};

// The bridge on the bus, the fake service and the test delegate. Build one
// per test (BridgeTest below does).
class BridgeFixture {
 public:
  explicit BridgeFixture(const BridgeFixtureOptions& options = {});
  // Stops the bridge (the engine is destroyed on the bridge's task), then
  // allows a fresh engine for the next test.
  ~BridgeFixture();
  BridgeFixture(const BridgeFixture&) = delete;
  BridgeFixture& operator=(const BridgeFixture&) = delete;

  // Configures and starts the bridge; installs the delegate on the engine.
  void StartBridge();
  // Stops the bridge now (MtRtcMpStop); its result.
  int StopBridge();
  bool BridgeRunning() const { return running_; }

  mtbustest::BusHarness& Bus() { return *bus_; }
  // The fake RTC service (app 145); it subscribes the bridge's outgoing names.
  mtbustest::FakePeer& Service() { return service_; }
  // The fake bus (with fakeDispatch only).
  mtbustest::FakePeer& Dispatch() { return dispatch_; }
  // The engine the bridge drives (null before the start and after the stop).
  std::shared_ptr<mtrtcmp::WebRTCHelper> Engine() const;
  TestDelegate& Delegate() { return delegate_; }

  // ---- the service's messages (posted to the bus as "mtrtcservice")
  void SendCallConnected(uint32_t band, uint32_t protocol = 5 /* emrtc */);
  // reason: a EmMtCallDisReason; protocol: the second body when given.
  void SendCallDisconnected(uint32_t reason, std::optional<uint32_t> protocol = std::nullopt);
  // restart: the third body when given.
  void SendGetOffer(uint32_t type, uint32_t media, std::optional<bool> restart = false);
  // list: the third body when given.
  void SendSetAnswer(uint32_t type, const std::string& sdp, const mt::TRtcMedialist* list);
  void SendSetOffer(uint32_t type, const std::string& sdp, const mt::TRtcMedialist* list,
                    std::optional<bool> restart = false);
  void SendGetFingerPrint(uint32_t type);
  void SendUnPub(uint32_t type);
  void SendSetIceCandidate(uint32_t type, const std::string& mid, uint32_t mLineIndex, const std::string& candidate);
  void SendFlowCtrl(const std::string& streamId, bool open);
  // Any message built by the test.
  void Send(const CMtMsg& msg);

  // Waits until the engine's call state says connected / disconnected.
  bool WaitCallConnected(std::chrono::milliseconds limit = kBridgeWait);
  bool WaitCallDisconnected(std::chrono::milliseconds limit = kBridgeWait);

  // ---- the bridge's messages, as the service receives them (each waits up
  // to `limit` of real time; a missing message is a test failure and an
  // empty result)
  std::optional<SdpNtf> AwaitGetOffer(std::chrono::milliseconds limit = kBridgeWait);
  std::optional<SdpNtf> AwaitGetAnswer(std::chrono::milliseconds limit = kBridgeWait);
  std::optional<FingerPrintNtf> AwaitFingerPrint(std::chrono::milliseconds limit = kBridgeWait);
  std::optional<uint32_t> AwaitIceRestart(std::chrono::milliseconds limit = kBridgeWait);
  std::optional<IceCandidateNtf> AwaitIceCandidate(std::chrono::milliseconds limit = kBridgeWait);

  // The peer whose inbox holds the bridge's outgoing messages: the service,
  // or the fake bus with fakeDispatch.
  mtbustest::FakePeer& Receiver() { return options_.fakeDispatch ? dispatch_ : service_; }

 private:
  BridgeFixtureOptions options_;
  // The delegate outlives the engine: the bridge is stopped in the
  // destructor's body, before any member goes.
  TestDelegate delegate_;
  std::unique_ptr<mtbustest::BusHarness> bus_;
  mtbustest::FakePeer service_;
  mtbustest::FakePeer dispatch_;
  bool running_ = false;
};

// A gtest fixture holding one BridgeFixture with the default options.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeFixture bridge_;
};

// The log lines of the bridge and its engine while it lives (every module's
// lines, as "<module> <text>").
//
//   BridgeLog log;
//   bridge_.SendGetOffer(0, 1);
//   bridge_.Bus().RunUntilIdle();
//   EXPECT_TRUE(log.HasLine("mtrtcmp OnGetOffer_Cmd isWebRTCCallDisconnected"));
class BridgeLog {
 public:
  BridgeLog();
  ~BridgeLog();
  BridgeLog(const BridgeLog&) = delete;
  BridgeLog& operator=(const BridgeLog&) = delete;

  std::string Text() const;
  // A line whose text is exactly `line`.
  bool HasLine(const std::string& line) const;
  // A line holding `part` anywhere.
  bool Has(const std::string& part) const;
  // Lines whose text is exactly `line`.
  size_t CountLines(const std::string& line) const;
  // Waits until a line holding `part` came (lines of library threads), at
  // most `limit` of real time: runs the bus of the current BusHarness, or
  // waits on the capture when there is none.
  bool WaitFor(const std::string& part, std::chrono::milliseconds limit = kBridgeWait) const;

 private:
  mtlogtest::LogCapture* capture_;
  log4cplus::SharedAppenderPtr ref_;
};

// A media list of (mid, stream id) pairs.
mt::TRtcMedialist MakeMediaList(const std::vector<std::pair<std::string, std::string>>& entries);

// Installs the tests' camera (a camera module with one 720p webcam that
// delivers at its rate), so that the main stream gets frames; ResetTestCamera
// puts the program's module back.
void InstallTestCamera();
void ResetTestCamera();

// Waits until the blocks queued on the capture-session dispatcher so far
// have run, and those they queued in turn (four rounds: an error's recovery
// queues the restart, a session's start queues the reset of its retry).
void DrainCaptureDispatcher();

// The frames a video track renders and their size, waited for (bounded).
class TrackFrames {
 public:
  explicit TrackFrames(std::shared_ptr<rtcf::VideoTrack> track) : track_(std::move(track)) {
    handle_ = track_->AddFrameSink([this](const rtcf::VideoFrameInfo& info) {
      std::lock_guard<std::mutex> lock(mu_);
      ++frames_;
      width_ = info.width;
      height_ = info.height;
      cv_.notify_all();
    });
  }
  ~TrackFrames() { track_->RemoveFrameSink(handle_); }
  TrackFrames(const TrackFrames&) = delete;
  TrackFrames& operator=(const TrackFrames&) = delete;
  bool WaitFrames(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_ >= n; });
  }
  int Width() {
    std::lock_guard<std::mutex> lock(mu_);
    return width_;
  }
  int Height() {
    std::lock_guard<std::mutex> lock(mu_);
    return height_;
  }

 private:
  std::shared_ptr<rtcf::VideoTrack> track_;
  int handle_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  int frames_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// A fresh shared engine on the library's test audio device with the test's
// delegate, torn down at the end (its queues joined, so no notice comes
// later) so that the next test makes a new one.
template <class Delegate>
class EngineTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    rtcf::SetLoopbackCandidatesAllowed(true);
    InstallTestCamera();
    mtrtcmp::WebRTCHelper::resetForTesting();
    engine_ = mtrtcmp::WebRTCHelper::sharedInstance();
    ASSERT_TRUE(engine_);
    engine_->setDelegate(&delegate_);
  }
  void TearDown() override {
    engine_.reset();
    mtrtcmp::WebRTCHelper::resetForTesting();
    ResetTestCamera();
  }

  Delegate delegate_;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine_;
};

}  // namespace mtrtcmptest
