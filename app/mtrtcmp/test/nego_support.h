// Test support of the negotiation and peer-connection tests: the engine's
// posts caught through its test hook, the log lines with a bounded wait, a
// fixture with a fresh engine on the real layer, and a second peer
// connection of the layer that plays the conference server.

#pragma once

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmp_fixture.h"
#include "post_capture.h"
#include "rtcframework/rtcframework.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace negotest {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kNegoWait = 20s;

// Every message the engine posts while the capture lives, decoded, in order.
using mtrtcmptest::PostCapture;

// The log lines written while it lives, with a bounded wait for a line.
class LogWaiter {
 public:
  LogWaiter() : capture_(new mtlogtest::LogCapture()), ref_(capture_) {
    const std::string file = ::testing::TempDir() + "mtrtcmp_nego_log.txt";
    (void)mtLogInit(file.c_str(), 0, "");  // may run already
    mtLogEnableAll(1);
    log4cplus::Logger::getRoot().addAppender(ref_);
  }
  ~LogWaiter() {
    mtLogEnableAll(0);
    log4cplus::Logger::getRoot().removeAppender(ref_);
    (void)mtLogStop();
  }
  LogWaiter(const LogWaiter&) = delete;
  LogWaiter& operator=(const LogWaiter&) = delete;

  std::string Text() const { return capture_->Text(); }
  bool Has(const std::string& part) const { return capture_->Text().find(part) != std::string::npos; }
  size_t Count(const std::string& part) const { return CountIn(capture_->Text(), part); }
  bool WaitFor(const std::string& part, std::chrono::milliseconds limit = kNegoWait) { return WaitFor(part, 1, limit); }
  // Until `part` came `times` times.
  bool WaitFor(const std::string& part, size_t times, std::chrono::milliseconds limit = kNegoWait) {
    return capture_->WaitUntil([&](const std::string& text) { return CountIn(text, part) >= times; }, limit);
  }

 private:
  static size_t CountIn(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }

  mtlogtest::LogCapture* capture_;  // owned through ref_
  log4cplus::SharedAppenderPtr ref_;
};

// Body `index` of a message as record type T (null when absent or another type).
template <class T>
const T* Body(const std::shared_ptr<CMtMsg>& msg, uint32_t index) {
  return msg ? msg->GetBody<T>(index) : nullptr;
}

// The engine of EngineTestBase with the bridge's configuration at its
// defaults before and after.
class NegoEngineTest : public mtrtcmptest::EngineTestBase<mtrtcmptest::TestDelegate> {
 protected:
  void SetUp() override {
    MtRtcMpConfig(0, 0, 0);
    EngineTestBase::SetUp();
  }
  void TearDown() override {
    EngineTestBase::TearDown();
    MtRtcMpConfig(0, 0, 0);
  }

  // The call at `band`: queues, factory, plan.
  void Connect(uint32_t band) {
    engine_->callConnected(band);
    ASSERT_TRUE(engine_->serialQueue());
  }
  // Waits until every block queued on the serial queue so far has run.
  void FlushSerial() {
    if (std::shared_ptr<mtrtcmp::SerialQueue> queue = engine_->serialQueue()) queue->Sync([] {});
  }
  // The plan of band B without a call (what the list of an offer reads).
  void UsePlan(uint32_t band) {
    engine_->meetingBand_ = band;
    std::lock_guard<std::mutex> lock(engine_->queueMutex);
    engine_->encodingParametersData_ = mtrtcmp::RtcEncodingParametersData::initWithMeetingBand(static_cast<int32_t>(band));
  }
  std::map<std::string, std::string> MidMap() {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    return engine_->midToStreamIdDictionary ? *engine_->midToStreamIdDictionary : std::map<std::string, std::string>();
  }
  std::map<std::string, std::string> StreamReceiverMap() {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    return engine_->streamIdToReceiveriIdDictionary ? *engine_->streamIdToReceiveriIdDictionary
                                                    : std::map<std::string, std::string>();
  }
  std::map<std::string, std::string> TrackKindMap() {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    return engine_->receiverTrackIdToKindDictionary ? *engine_->receiverTrackIdToKindDictionary
                                                    : std::map<std::string, std::string>();
  }
  std::pair<std::string, std::string> Assistant() {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    return {engine_->assistantStreamId, engine_->assistantTrackId};
  }

};

// A peer connection of the layer that plays the conference server: it
// offers its tracks to the engine's receive connection and takes the answer.
class ServerPeer : public rtcf::PeerConnectionDelegate {
 public:
  ServerPeer() {
    factory_ = rtcf::PeerConnectionFactory::Create();
    if (factory_) pc_ = factory_->peerConnectionWithConfiguration(rtcf::Configuration(), {}, this);
  }
  ~ServerPeer() override {
    if (pc_) pc_->close();
  }
  ServerPeer(const ServerPeer&) = delete;
  ServerPeer& operator=(const ServerPeer&) = delete;

  bool ok() const { return pc_ != nullptr; }
  rtcf::PeerConnection& pc() { return *pc_; }

  std::shared_ptr<rtcf::RtpSender> AddAudio(const std::string& trackId, const std::string& streamId) {
    auto track = factory_->audioTrackWithSource(factory_->audioSourceWithConstraints({}), trackId);
    return pc_->addTrack(track, {streamId});
  }
  std::shared_ptr<rtcf::RtpSender> AddVideo(const std::string& trackId, const std::string& streamId) {
    auto track = factory_->videoTrackWithSource(factory_->videoSource(false), trackId);
    return pc_->addTrack(track, {streamId});
  }

  // Makes an offer and applies it locally; the SDP, or empty on failure.
  std::string Offer() {
    auto made = std::make_shared<std::promise<std::optional<rtcf::SessionDescription>>>();
    auto madeFuture = made->get_future();
    pc_->offerForConstraints({}, [made](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
      made->set_value(error.empty() ? sdp : std::nullopt);
    });
    if (madeFuture.wait_for(kNegoWait) != std::future_status::ready) return {};
    std::optional<rtcf::SessionDescription> offer = madeFuture.get();
    if (!offer) return {};
    if (!Apply(*offer, /*local=*/true)) return {};
    return offer->sdp;
  }
  // Applies an offer of the engine and answers it; the answer's SDP, or
  // empty on failure.
  std::string Answer(const std::string& offerSdp) {
    if (!Apply(rtcf::SessionDescription{rtcf::SessionDescription::Type::kOffer, offerSdp}, /*local=*/false)) return {};
    auto made = std::make_shared<std::promise<std::optional<rtcf::SessionDescription>>>();
    auto madeFuture = made->get_future();
    pc_->answerForConstraints({}, [made](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
      made->set_value(error.empty() ? sdp : std::nullopt);
    });
    if (madeFuture.wait_for(kNegoWait) != std::future_status::ready) return {};
    std::optional<rtcf::SessionDescription> answer = madeFuture.get();
    if (!answer || !Apply(*answer, /*local=*/true)) return {};
    return answer->sdp;
  }
  bool SetAnswer(const std::string& sdp) {
    return Apply(rtcf::SessionDescription{rtcf::SessionDescription::Type::kAnswer, sdp}, /*local=*/false);
  }

 private:
  bool Apply(const rtcf::SessionDescription& description, bool local) {
    auto done = std::make_shared<std::promise<bool>>();
    auto doneFuture = done->get_future();
    auto completion = [done](const std::string& error) { done->set_value(error.empty()); };
    if (local) {
      pc_->setLocalDescription(description, completion);
    } else {
      pc_->setRemoteDescription(description, completion);
    }
    return doneFuture.wait_for(kNegoWait) == std::future_status::ready && doneFuture.get();
  }

  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
  std::shared_ptr<rtcf::PeerConnection> pc_;
};

}  // namespace negotest
