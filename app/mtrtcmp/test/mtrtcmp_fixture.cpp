// Test support of the media bridge (see mtrtcmp_fixture.h).

#include "mtrtcmp_fixture.h"

#include <log4cplus/logger.h>

#include <sstream>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmpmsghandler.h"
#include "rtccameravideocapturer.h"
#include "fake_camera_module.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"

namespace mtrtcmptest {

// ---------------------------------------------------------------- delegate

void TestDelegate::didReceiveRemoteVideoTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track,
                                              const std::string& playedStreamId) {
  {
    // The lock covers only the map write and is released before the notify, so a woken waiter can
    // take mu_ at once. A later track under the same stream id replaces the earlier one.
    std::lock_guard<std::mutex> lock(mu_);
    video_[playedStreamId] = std::move(track);
  }
  cv_.notify_all();
}

void TestDelegate::didReceiveRemoteAudioTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::AudioTrack> track,
                                              const std::string& playedStreamId) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    audio_[playedStreamId] = std::move(track);
  }
  cv_.notify_all();
}

void TestDelegate::didRemoveRemoteVideoTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::MediaStreamTrack>,
                                             const std::string& playedStreamId) {
  {
    // A removal is only appended here. The entry in video_ stays, so VideoTrack and WaitVideoTrack
    // still find the stream until Clear.
    std::lock_guard<std::mutex> lock(mu_);
    removedVideo_.push_back(playedStreamId);
  }
  cv_.notify_all();
}

void TestDelegate::didRemoveRemoteAudioTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::MediaStreamTrack>,
                                             const std::string& playedStreamId) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    removedAudio_.push_back(playedStreamId);
  }
  cv_.notify_all();
}

void TestDelegate::didSetLocalVideoTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::VideoTrack> track, uint64_t,
                                         uint64_t) {
  {
    // A null track clears the stored one, after which WaitLocalVideoTrack waits again for the
    // next.
    std::lock_guard<std::mutex> lock(mu_);
    localVideo_ = std::move(track);
  }
  cv_.notify_all();
}

void TestDelegate::didSetLocalAudioTrack(mtrtcmp::WebRTCHelper&, std::shared_ptr<rtcf::AudioTrack> track) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    localAudio_ = std::move(track);
  }
  cv_.notify_all();
}

void TestDelegate::status(mtrtcmp::WebRTCHelper&, int32_t status) {
  {
    // Statuses are kept as a history, so a short-lived one is still found by WaitStatus after the
    // next has come.
    std::lock_guard<std::mutex> lock(mu_);
    statuses_.push_back(status);
  }
  cv_.notify_all();
}

void TestDelegate::needRtcPlayAgain(mtrtcmp::WebRTCHelper&, bool again) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    playAgain_.push_back(again);
  }
  cv_.notify_all();
}

std::shared_ptr<rtcf::VideoTrack> TestDelegate::VideoTrack(const std::string& streamId) const {
  std::lock_guard<std::mutex> lock(mu_);
  // find instead of operator[]: a lookup must not insert an empty entry, which WaitVideoTrack
  // would count as an arrived track.
  auto it = video_.find(streamId);
  return it == video_.end() ? nullptr : it->second;
}

std::shared_ptr<rtcf::AudioTrack> TestDelegate::AudioTrack(const std::string& streamId) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = audio_.find(streamId);
  return it == audio_.end() ? nullptr : it->second;
}

std::vector<std::string> TestDelegate::RemovedVideo() const {
  // The copy is made under the lock, so the caller can walk it while the engine goes on reporting.
  std::lock_guard<std::mutex> lock(mu_);
  return removedVideo_;
}

std::vector<std::string> TestDelegate::RemovedAudio() const {
  std::lock_guard<std::mutex> lock(mu_);
  return removedAudio_;
}

std::shared_ptr<rtcf::VideoTrack> TestDelegate::LocalVideoTrack() const {
  std::lock_guard<std::mutex> lock(mu_);
  return localVideo_;
}

std::shared_ptr<rtcf::AudioTrack> TestDelegate::LocalAudioTrack() const {
  std::lock_guard<std::mutex> lock(mu_);
  return localAudio_;
}

std::vector<int32_t> TestDelegate::Statuses() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statuses_;
}

std::vector<bool> TestDelegate::PlayAgain() const {
  std::lock_guard<std::mutex> lock(mu_);
  return playAgain_;
}

bool TestDelegate::WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is checked before the first sleep, so an event that came earlier is not missed,
  // and its last value is the result: false means the limit passed. It runs with mu_ held, so a
  // predicate that calls a locking accessor such as Statuses would deadlock.
  return cv_.wait_for(lock, limit, done);
}

bool TestDelegate::WaitVideoTrack(const std::string& streamId, std::chrono::milliseconds limit) {
  return WaitLocked([&] { return video_.count(streamId) != 0; }, limit);
}

bool TestDelegate::WaitAudioTrack(const std::string& streamId, std::chrono::milliseconds limit) {
  return WaitLocked([&] { return audio_.count(streamId) != 0; }, limit);
}

bool TestDelegate::WaitRemoved(const std::string& streamId, std::chrono::milliseconds limit) {
  // Either kind of track satisfies the wait: a stream that appears only in removedAudio_ ends it
  // too. A test that cares which kind was removed has to look at RemovedVideo or RemovedAudio.
  return WaitLocked(
      [&] {
        for (const auto& id : removedVideo_)
          if (id == streamId) return true;
        for (const auto& id : removedAudio_)
          if (id == streamId) return true;
        return false;
      },
      limit);
}

bool TestDelegate::WaitStatus(int32_t status, std::chrono::milliseconds limit) {
  // The whole history is searched, not just the newest status. With statuses_ {0, 1},
  // WaitStatus(0) returns true at once; to wait for a second 0, call Clear before the action that
  // causes it.
  return WaitLocked(
      [&] {
        for (int32_t s : statuses_)
          if (s == status) return true;
        return false;
      },
      limit);
}

bool TestDelegate::WaitLocalVideoTrack(std::chrono::milliseconds limit) {
  return WaitLocked([&] { return localVideo_ != nullptr; }, limit);
}

void TestDelegate::Clear() {
  // No notify is needed: the waits here look for something present, and emptying the records
  // cannot make one of them true.
  std::lock_guard<std::mutex> lock(mu_);
  video_.clear();
  audio_.clear();
  removedVideo_.clear();
  removedAudio_.clear();
  localVideo_.reset();
  localAudio_.reset();
  statuses_.clear();
  playAgain_.clear();
}

// ---------------------------------------------------------------- camera

void InstallTestCamera() {
  rtcf::SetCameraModule(std::make_shared<FakeCameraModule>(
      std::vector<FakeCameraModule::Camera>{FakeCameraModule::Camera720p("fixture-camera", "Test Camera")},
      /*paced=*/true));
}

void ResetTestCamera() { rtcf::SetCameraModule(nullptr); }

void DrainCaptureDispatcher() {
  // Each empty block returns after the blocks queued ahead of it. If A queues B and B queues C, A
  // is done by the first round, B by the second and C by the third, so four rounds cover a chain
  // of four.
  for (int i = 0; i < 4; ++i) mtrtcmp::RtcCaptureSessionDispatcher()->Sync([] {});
}

// ---------------------------------------------------------------- fixture


BridgeFixture::BridgeFixture(const BridgeFixtureOptions& options) : options_(options) {
  // Before any engine exists: the library's test audio device, and host
  // candidates on loopback (the peers of the tests live on 127.0.0.1).
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  rtcf::SetLoopbackCandidatesAllowed(true);
  // The main stream's camera.
  InstallTestCamera();
  // Done before the bridge starts, so that its start cannot pick up an engine left by an earlier
  // test.
  mtrtcmp::WebRTCHelper::resetForTesting();
  // With fakeDispatch the real dispatch is not started, because the fake below takes its name.
  bus_ = std::make_unique<mtbustest::BusHarness>(
      mtbustest::BusHarnessOptions{.manualClock = false, .startDispatch = !options_.fakeDispatch});
  if (options_.fakeDispatch) dispatch_ = bus_->Fake("dispatch");
  service_ = bus_->Fake("mtrtcservice");
  if (!options_.fakeDispatch) {
    // With the real bus only subscribed messages reach the service, so a test that awaits another
    // name must subscribe to it as well. The fake dispatch receives posts directly and needs no
    // subscription.
    service_.Subscribe({ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_GetAnswer_Ntf, ev::Ev_MT_FingerPrint_Ntf,
                        ev::Ev_MT_IceRestart_Req, ev::Ev_MT_IceCandidate_Ntf, ev::Ev_MT_Agent_GetCameraList_Ntf,
                        ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, ev::Ev_MT_Agent_GetMicphoneList_Ntf,
                        ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf});
    // Lets the bus process the subscription before the bridge starts, so that even the bridge's
    // first messages are routed to the service.
    bus_->RunUntilIdle();
  }
  if (options_.startBridge) StartBridge();
}

BridgeFixture::~BridgeFixture() {
  // Skipped when the test has already stopped the bridge itself.
  if (running_) (void)StopBridge();
  // The stop destroyed the engine; the next test makes a fresh one.
  mtrtcmp::WebRTCHelper::resetForTesting();
  bus_.reset();
  // These settings outlast the fixture, so they go back to zero, the defaults of
  // BridgeFixtureOptions. StartBridge sets the three bytes again for the next test, but not the
  // peer node.
  MtRtcMpConfig(0, 0, 0);
  mtrtcmp::MtRtcMpSetPeerNode(0);
  ResetTestCamera();
}

void BridgeFixture::StartBridge() {
  // Set before the start, so that the bridge comes up with this test's values.
  MtRtcMpConfig(options_.remoteNode, options_.defaultCodecsTrimOffer, options_.defaultCodecs);
  bus_->Start(
      "MtRtcMp", [] { return MtRtcMpStart(); }, [] { return MtRtcMpStop(); });
  // Set before the engine check, so that a bridge without an engine is still stopped by the
  // destructor.
  running_ = true;
  // The instance's init ran on the bridge's task: the engine exists now.
  if (auto engine = Engine()) {
    // A restart after StopBridge installs the same delegate on the new engine. Its records are not
    // cleared, so call Clear if the earlier ones would mislead a wait.
    engine->setDelegate(&delegate_);
  } else {
    ADD_FAILURE() << "the bridge holds no engine after its start";
  }
}

int BridgeFixture::StopBridge() {
  // 1 here means that nothing was running; the bus is not touched.
  if (!running_) return 1;
  // Cleared before the stop, so that the destructor does not stop the bridge a second time.
  running_ = false;
  return bus_->Stop("MtRtcMp");
}

std::shared_ptr<mtrtcmp::WebRTCHelper> BridgeFixture::Engine() const {
  // Asked anew at each call: the waits then follow a start or stop, and the fixture holds no
  // reference that would prolong the engine's life.
  return mtrtcmp::CMtRtcMpMsgHandler::Engine();
}

// ---- the service's messages

void BridgeFixture::Send(const CMtMsg& msg) {
  if (!options_.fakeDispatch) {
    service_.Send(msg);
    return;
  }
  // No bus: straight to the bridge's instance.
  std::string wire;
  (void)msg.Encode(wire);
  // Checked before the length is narrowed to uint16_t, where 65540 would become 4. A failed ASSERT
  // leaves only this function; the calling test runs on without the message sent.
  ASSERT_LE(wire.size(), kMtMsgMaxLen) << msg.GetMsgId();
  EXPECT_EQ(service_.PostRaw(mtrtcmp::kMtRtcMpInsId, EV_MTMSG, wire.data(), static_cast<uint16_t>(wire.size())), 0)
      << msg.GetMsgId() << " not posted";
}

void BridgeFixture::SendCallConnected(uint32_t band, uint32_t protocol) {
  mt::TMtCallParam param;
  param.set_call_rate(band);
  // The number is cast unchecked, so a test can also send a protocol the enum does not name. Band
  // and protocol travel in one body, unlike the separate bodies of the disconnect.
  param.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_CallConnected_Ntf);
  msg.AddBody(param);
  Send(msg);
}

void BridgeFixture::SendCallDisconnected(uint32_t reason, std::optional<uint32_t> protocol) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_CallDisconnected_Ntf);
  msg.AddBody(mtpbtest::U32(reason));
  // Absent and zero differ: nullopt gives a message with one body, while 0 is sent as a second
  // body.
  if (protocol) msg.AddBody(mtpbtest::U32(*protocol));
  Send(msg);
}

void BridgeFixture::SendGetOffer(uint32_t type, uint32_t media, std::optional<bool> restart) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_GetOffer_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  msg.AddBody(mtpbtest::U32(media));
  // The default is false, not nullopt, so a plain SendGetOffer(type, media) sends three bodies.
  // Pass nullopt for the two-body form.
  if (restart) msg.AddBody(mtpbtest::Bool(*restart));
  Send(msg);
}

void BridgeFixture::SendSetAnswer(uint32_t type, const std::string& sdp, const mt::TRtcMedialist* list) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SetAnswer_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  msg.AddBody(mtpbtest::Str(sdp));
  // An empty list is still sent as a body; only a null pointer leaves it out.
  if (list != nullptr) msg.AddBody(*list);
  Send(msg);
}

void BridgeFixture::SendSetOffer(uint32_t type, const std::string& sdp, const mt::TRtcMedialist* list,
                                 std::optional<bool> restart) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SetOffer_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  msg.AddBody(mtpbtest::Str(sdp));
  // Without a list a given flag moves up to the third place, where the
  // bridge looks for the list.
  if (list != nullptr) msg.AddBody(*list);
  // Since restart defaults to false, a call with a null list still sends three bodies: type, SDP
  // and flag. Only nullopt together with a null list gives two.
  if (restart) msg.AddBody(mtpbtest::Bool(*restart));
  Send(msg);
}

void BridgeFixture::SendGetFingerPrint(uint32_t type) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_GetFingerPrint_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  Send(msg);
}

void BridgeFixture::SendUnPub(uint32_t type) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_UnPub_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  // The second body is fixed at zero; a test that needs another value builds the message and uses
  // Send.
  msg.AddBody(mtpbtest::U32(0));
  Send(msg);
}

void BridgeFixture::SendSetIceCandidate(uint32_t type, const std::string& mid, uint32_t mLineIndex,
                                        const std::string& candidate) {
  // The bodies have the order in which AwaitIceCandidate reads them, so a received IceCandidateNtf
  // can be passed on field by field.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SetIceCandidate_Cmd);
  msg.AddBody(mtpbtest::U32(type));
  msg.AddBody(mtpbtest::Str(mid));
  msg.AddBody(mtpbtest::U32(mLineIndex));
  msg.AddBody(mtpbtest::Str(candidate));
  Send(msg);
}

void BridgeFixture::SendFlowCtrl(const std::string& streamId, bool open) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcFlowCtrl_Cmd);
  msg.AddBody(mtpbtest::Str(streamId));
  msg.AddBody(mtpbtest::Bool(open));
  Send(msg);
}

bool BridgeFixture::WaitCallConnected(std::chrono::milliseconds limit) {
  // The bus has to run during the wait, or the connect message would never reach the bridge. The
  // engine is fetched on each check because it may not exist yet.
  return bus_->RunUntil(
      [&] {
        auto engine = Engine();
        return engine && engine->isCallConnected();
      },
      limit);
}

bool BridgeFixture::WaitCallDisconnected(std::chrono::milliseconds limit) {
  return bus_->RunUntil(
      [&] {
        auto engine = Engine();
        // No engine counts as disconnected, so this is also true after StopBridge. It is true at
        // once if the connect has not been processed yet; wait for the connection first.
        return !engine || !engine->isCallConnected();
      },
      limit);
}

// ---- the bridge's messages

namespace {

// Bodies are read by position, and one that is missing or of another type leaves its field at the
// default. A message with only type and SDP gives an empty list, iceRestart false and bodies 2, so
// bodies tells an absent flag from a false one.
std::optional<SdpNtf> FxReadSdp(const mtbustest::Expectation& e) {
  if (!e.Found()) return std::nullopt;
  const CMtMsg& msg = e.Msg();
  SdpNtf out;
  out.bodies = msg.GetBodyCount();
  if (const auto* t = msg.GetBody<mt::TU32>(0)) out.type = t->value();
  if (const auto* s = msg.GetBody<mt::TString>(1)) out.sdp = s->value();
  if (const auto* l = msg.GetBody<mt::TRtcMedialist>(2)) out.list = *l;
  if (const auto* r = msg.GetBody<mt::TBOOL32>(3)) out.iceRestart = r->value();
  return out;
}

}  // namespace

std::optional<SdpNtf> BridgeFixture::AwaitGetOffer(std::chrono::milliseconds limit) {
  return FxReadSdp(Receiver().Await(ev::Ev_MT_GetOffer_Ntf, limit));
}

std::optional<SdpNtf> BridgeFixture::AwaitGetAnswer(std::chrono::milliseconds limit) {
  return FxReadSdp(Receiver().Await(ev::Ev_MT_GetAnswer_Ntf, limit));
}

std::optional<FingerPrintNtf> BridgeFixture::AwaitFingerPrint(std::chrono::milliseconds limit) {
  auto e = Receiver().Await(ev::Ev_MT_FingerPrint_Ntf, limit);
  if (!e.Found()) return std::nullopt;
  FingerPrintNtf out;
  if (const auto* t = e.Msg().GetBody<mt::TU32>(0)) out.type = t->value();
  if (const auto* s = e.Msg().GetBody<mt::TString>(1)) out.fingerPrint = s->value();
  return out;
}

std::optional<uint32_t> BridgeFixture::AwaitIceRestart(std::chrono::milliseconds limit) {
  auto e = Receiver().Await(ev::Ev_MT_IceRestart_Req, limit);
  if (!e.Found()) return std::nullopt;
  const auto* t = e.Msg().GetBody<mt::TU32>(0);
  // A message without a readable body gives 0, the same as type 0; nullopt means only that no
  // message came.
  return t != nullptr ? t->value() : 0;
}

std::optional<IceCandidateNtf> BridgeFixture::AwaitIceCandidate(std::chrono::milliseconds limit) {
  auto e = Receiver().Await(ev::Ev_MT_IceCandidate_Ntf, limit);
  if (!e.Found()) return std::nullopt;
  IceCandidateNtf out;
  if (const auto* t = e.Msg().GetBody<mt::TU32>(0)) out.type = t->value();
  if (const auto* s = e.Msg().GetBody<mt::TString>(1)) out.mid = s->value();
  if (const auto* i = e.Msg().GetBody<mt::TU32>(2)) out.mLineIndex = i->value();
  if (const auto* c = e.Msg().GetBody<mt::TString>(3)) out.candidate = c->value();
  return out;
}

// ---------------------------------------------------------------- log

BridgeLog::BridgeLog() : capture_(new mtlogtest::LogCapture()), ref_(capture_) {
  const std::string file = ::testing::TempDir() + "mtrtcmp_bridge_log.txt";
  (void)mtLogInit(file.c_str(), 0, "");  // may run already
  mtLogEnableAll(1);
  // Attached to the root logger, the capture receives the lines that the modules' loggers pass up.
  // ref_ shares ownership of it, which keeps the raw pointer capture_ valid for as long as this
  // object lives.
  log4cplus::Logger::getRoot().addAppender(ref_);
}

BridgeLog::~BridgeLog() {
  // Logging is switched off for the whole program, so two BridgeLog objects should not overlap:
  // the end of one would silence the other.
  mtLogEnableAll(0);
  log4cplus::Logger::getRoot().removeAppender(ref_);
  (void)mtLogStop();
}

std::string BridgeLog::Text() const { return capture_->Text(); }

// Exact match: "flowControlStream video is disable" does not match the longer line that goes on
// with "sdp not finish", whereas Has would find it there.
bool BridgeLog::HasLine(const std::string& line) const { return CountLines(line) != 0; }

// Searches the raw text, so module names and source tags can match as well.
bool BridgeLog::Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

size_t BridgeLog::CountLines(const std::string& line) const {
  std::istringstream in(Text());
  std::string record;
  size_t count = 0;
  while (std::getline(in, record)) {
    // "<module> <text>": module names hold no blank. The engine's writer
    // tags its lines with its source and line: "(RtcConst:16)<text>".
    const size_t blank = record.find(' ');
    if (blank == std::string::npos) continue;
    std::string text = record.substr(blank + 1);
    // rfind at position 0 tests for a prefix. "mod (RtcConst:16)hello" gives "(RtcConst:16)hello"
    // after the blank; the ')' is at index 12, so 13 characters go and "hello" is compared.
    // Without a ')' the text stays as it is.
    if (text.rfind("(RtcConst:", 0) == 0) {
      const size_t end = text.find(')');
      if (end != std::string::npos) text.erase(0, end + 1);
    }
    if (text == line) ++count;
  }
  return count;
}

bool BridgeLog::WaitFor(const std::string& part, std::chrono::milliseconds limit) const {
  // With a harness the bus must keep running, since the awaited line may depend on a message still
  // queued there. Engine tests without a bus simply wait on the capture.
  if (mtbustest::BusHarness* bus = mtbustest::BusHarness::Current())
    return bus->RunUntil([&] { return Has(part); }, limit);
  return capture_->WaitFor(part, limit);
}

mt::TRtcMedialist MakeMediaList(const std::vector<std::pair<std::string, std::string>>& entries) {
  mt::TRtcMedialist list;
  for (const auto& [mid, streamId] : entries) {
    // The new entry belongs to the list. Order and duplicates are kept as given, and no entries
    // yield an empty list, which SendSetAnswer still sends as a body.
    mt::TRtcMedia* media = list.add_media();
    media->set_mid(mid);
    media->set_streamid(streamId);
  }
  return list;
}

}  // namespace mtrtcmptest
