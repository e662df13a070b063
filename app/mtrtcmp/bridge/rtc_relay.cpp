// The bridge program's end of the desktop's RTC facade (see rtc_relay.h):
// the relay delegate, the application OrbRtc that applies the facade's
// calls, and the test reports.

#include "rtc_relay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "frame_sinks.h"
#include "imagefile.h"
#include "rtccameravideocapturer.h"
#include "rtccapturer.h"
#include "rtchelper.h"
#include "rtclog.h"
#include "rtcstatsdata.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"
#include "webrtchelper.h"
#include "zur/node.h"
#include "zur/post.h"

namespace mtrtcmpbridge {

namespace {

constexpr uint32_t kOrbRtcInsId = MtAppInsId(kOrbRtcApp);
constexpr int32_t kTrackAudio = 0;
constexpr int32_t kTrackVideo = 1;
// After a start or stop of the meeting camera its state is reported once
// the session changes it asked for have run on the capture-session
// dispatcher (kCameraSettledEvent, posted from there to the relay's own task
// after the blocks queued before it, and the rounds they queue in turn: a
// start queues its retry's reset, an error its restart; taken from this
// process only), however long the dispatcher takes. Beside it the state is
// looked at every 50 ms until it is the one asked for, at most 3 s.
constexpr uint32_t kCameraWatchTimer = 1;
constexpr uint32_t kCameraWatchStepMs = 50;
constexpr int kCameraWatchSteps = 60;
constexpr uint16_t kCameraSettledEvent = 4;
constexpr int kCameraSettleRounds = 4;
// While the facade is bound the devices are read again every second and
// pushed when they changed (a device plugged in or out); a changed default
// audio device (the sound server's listener) is pushed at once, then told.
constexpr uint32_t kDeviceWatchTimer = 2;
constexpr uint32_t kDeviceWatchStepMs = 1000;
// The listener's notice, posted by its thread to the relay's own task
// (content: int32 type); taken from this process only.
constexpr uint16_t kDeviceChangedEvent = 3;
// The most devices of one kind the desktop takes.
constexpr int16_t kRelayMaxDevices = 64;
// The longest wait of a settings camera call for its session changes (the
// facade waits 2 s for the answer).
constexpr int kSettingFollowBoundMs = 1000;

// ---------------------------------------------------------------- the relay

class RtcRelay final : public mtrtcmp::RtcHelperDelegate, public mtrtcmp::RtcAudioDeviceTestDelegate {
 public:
  RtcRelay(uint32_t stackNode, bool testReports, mtrtcmp::RtcHelperDelegate* next)
      : stackNode_(stackNode), testReports_(testReports), next_(next) {}

  uint32_t stackNode() const { return stackNode_; }
  bool testReports() const { return testReports_; }
  mtrtcmp::RtcHelperDelegate* next() const { return next_; }
  void setBound(bool bound) { bound_.store(bound); }

  // One event to the desktop's OrbRtc, while the facade is bound (a second
  // body where the message has one).
  void Send(const char* name, const google::protobuf::Message& body,
            const google::protobuf::Message* second = nullptr) {
    if (!bound_.load()) return;
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.AddBody(body);
    if (second != nullptr) msg.AddBody(*second);
    std::vector<char> buf(kMtMsgMaxLen);
    uint16_t len = static_cast<uint16_t>(buf.size());
    if (!msg.Encode(buf.data(), len)) {
      mtrtcmp::RtcLog("RtcRelay %s does not encode", name);
      return;
    }
    // An event that cannot go (the node ends) is lost with the node.
    if (ZurIsValidTcpNode(stackNode_) == 0 ||
        ZurPost(kOrbRtcInsId, EV_MTMSG, buf.data(), len, stackNode_, kOrbRtcInsId, 0, MT_POST_TIMEOUT_MS) != 0) {
      mtrtcmp::RtcLog("RtcRelay %s not sent", name);
    }
  }

  static mt::TRtcUiTrack Track(const std::string& id, int32_t kind, const std::string& streamId) {
    mt::TRtcUiTrack t;
    t.set_track_id(id);
    t.set_kind(kind);
    t.set_stream_id(streamId);
    return t;
  }

  void Remember(const std::shared_ptr<rtcf::VideoTrack>& track) {
    if (!track) return;
    std::lock_guard<std::mutex> lock(mu_);
    videos_[track->trackId()] = track;
  }
  void Forget(const std::shared_ptr<rtcf::MediaStreamTrack>& track) {
    if (!track) return;
    std::lock_guard<std::mutex> lock(mu_);
    videos_.erase(track->trackId());
  }
  std::shared_ptr<rtcf::VideoTrack> Video(const std::string& id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = videos_.find(id);
    return it == videos_.end() ? nullptr : it->second.lock();
  }

  // The desktop's answer to map `seq`: the lookups when it answers the last
  // map sent.
  void Answer(uint32_t seq, const std::vector<uint32_t>& csrcs) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (seq != lastSeq_) {
        mtrtcmp::RtcLog("RtcRelay mixed-audio answer %u dropped: the last map is %u", seq, lastSeq_);
        return;
      }
    }
    std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
    std::shared_ptr<mtrtcmp::WebRTCHelper> engine = helper ? helper->webRTCHelper() : nullptr;
    if (!engine) return;
    mtrtcmp::RtcLog("RtcRelay mixed-audio answer %u: %u lookups", seq, static_cast<unsigned>(csrcs.size()));
    for (uint32_t csrc : csrcs) engine->sendCsrcForMtid(csrc);
  }

  // ---- the default-device listener (on its thread): the change goes to
  // the relay's task, which reads the devices again and tells the desktop.
  void receiveAudioPower(mtrtcmp::RtcHelper& /*helper*/, double level, int32_t type) override {
    mt::TS32 kind;
    kind.set_value(type);
    mt::TU32 value;
    value.set_value(level > 0 ? static_cast<uint32_t>(std::min(level, 4294967295.0)) : 0u);
    Send(ev::Ev_MtRtcUi_AudioPower_Ntf, kind, &value);
  }
  void audioDeviceChangedWithType(mtrtcmp::RtcHelper& /*helper*/, int32_t type) override {
    if (!bound_.load()) return;
    if (ZurPost(kOrbRtcInsId, kDeviceChangedEvent, &type, sizeof type, 0, 0, 0, MT_POST_TIMEOUT_MS) != 0) {
      mtrtcmp::RtcLog("RtcRelay the change of default device %d was not posted", type);
    }
  }

  // ---- the devices
  // The name of one audio device; a quiet read asks the device module
  // itself, without the engine's line of each read.
  static std::string AudioDeviceName(mtrtcmp::RtcHelper& helper, int16_t index, int32_t type, bool quiet) {
    if (!quiet) return helper.audioDeviceName(index, type);
    std::shared_ptr<mtrtcmp::WebRTCHelper> engine = helper.webRTCHelper();
    rtcf::AudioDeviceControl* control = engine ? engine->audioControl(true) : nullptr;
    return control != nullptr ? control->audioDeviceName(index, type) : helper.audioDeviceName(index, type);
  }
  // The devices as the bridge has them now (quiet: the watch's read).
  static mt::TRtcUiDevices ReadDevices(mtrtcmp::RtcHelper& helper, bool quiet) {
    mt::TRtcUiDevices out;
    for (int32_t type : {0, 1}) {
      mt::TRtcUiAudioDevices* side = type == 0 ? out.mutable_inputs() : out.mutable_outputs();
      const int16_t count = std::min<int16_t>(helper.audioDevicesNumber(type), kRelayMaxDevices);
      side->set_count(count);
      for (int16_t i = 0; i < count; ++i) side->add_names(AudioDeviceName(helper, i, type, quiet));
      side->set_index(helper.audioDeviceIndexWithType(type));
    }
    for (const rtcf::CameraDevice& camera : helper.cameraCapturerDevices()) {
      if (out.cameras_size() >= kRelayMaxDevices) break;
      mt::TRtcUiCamera* entry = out.add_cameras();
      entry->set_unique_id(camera.uniqueId);
      entry->set_name(camera.localizedName);
    }
    out.set_camera_index(helper.cameraCapturerDeviceIndex());
    return out;
  }
  // Pushes the devices when they differ from the last pushed (or always:
  // the binding's read, logged like any other). The reads that only look
  // for a change are quiet; a change found is logged below.
  void PushDevices(mtrtcmp::RtcHelper& helper, bool always) {
    if (!bound_.load()) return;
    const mt::TRtcUiDevices now = ReadDevices(helper, !always);
    std::string bytes;
    (void)now.SerializeToString(&bytes);
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!always && bytes == lastDevices_) return;
      lastDevices_ = bytes;
    }
    mtrtcmp::RtcLog("RtcRelay devices: %d inputs, %d outputs, %d cameras", now.inputs().count(),
                    now.outputs().count(), now.cameras_size());
    Send(ev::Ev_MtRtcUi_Devices_Ntf, now);
  }
  void ForgetDevices() {
    std::lock_guard<std::mutex> lock(mu_);
    lastDevices_.clear();
  }

  // ---- the events
  bool log(mtrtcmp::RtcHelper& helper, const std::string& text) override {
    if (next_) (void)next_->log(helper, text);
    mt::TString body;
    body.set_value(text);
    Send(ev::Ev_MtRtcUi_Log_Ntf, body);
    return true;
  }
  bool didReceiveRemoteVideoTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                  const std::string& playedStreamId) override {
    if (next_) (void)next_->didReceiveRemoteVideoTrack(helper, track, playedStreamId);
    Remember(track);
    Send(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track(track ? track->trackId() : "", kTrackVideo, playedStreamId));
    return true;
  }
  bool didReceiveRemoteAudioTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                  const std::string& playedStreamId) override {
    if (next_) (void)next_->didReceiveRemoteAudioTrack(helper, track, playedStreamId);
    Send(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track(track ? track->trackId() : "", kTrackAudio, playedStreamId));
    return true;
  }
  bool didRemoveRemoteVideoTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override {
    if (next_) (void)next_->didRemoveRemoteVideoTrack(helper, track, playedStreamId);
    Forget(track);
    Send(ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf, Track(track ? track->trackId() : "", kTrackVideo, playedStreamId));
    return true;
  }
  bool didRemoveRemoteAudioTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                 const std::string& playedStreamId) override {
    if (next_) (void)next_->didRemoveRemoteAudioTrack(helper, track, playedStreamId);
    Send(ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf, Track(track ? track->trackId() : "", kTrackAudio, playedStreamId));
    return true;
  }
  bool didSetLocalVideoTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                             uint64_t height) override {
    if (next_) (void)next_->didSetLocalVideoTrack(helper, track, width, height);
    Remember(track);
    mt::TRtcUiLocalTrack body;
    *body.mutable_track() = Track(track ? track->trackId() : "", kTrackVideo, "");
    body.set_width(width);
    body.set_height(height);
    Send(ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf, body);
    return true;
  }
  bool didSetLocalAudioTrack(mtrtcmp::RtcHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) override {
    if (next_) (void)next_->didSetLocalAudioTrack(helper, track);
    mt::TRtcUiLocalTrack body;
    *body.mutable_track() = Track(track ? track->trackId() : "", kTrackAudio, "");
    Send(ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf, body);
    return true;
  }
  bool audioTrackCanBeHeard(mtrtcmp::RtcHelper& helper, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocalAudio) override {
    if (next_) (void)next_->audioTrackCanBeHeard(helper, heard, heardArray, isLocalAudio);
    mt::TRtcUiFlagMap body;
    for (const auto& [id, value] : heard) {
      mt::TRtcUiFlag* entry = body.add_entries();
      entry->set_track_id(id);
      entry->set_value(value);
    }
    body.set_has_list(heardArray != nullptr);
    if (heardArray != nullptr) {
      for (const std::string& id : *heardArray) body.add_list(id);
    }
    body.set_is_local(isLocalAudio);
    Send(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, body);
    return true;
  }
  bool videoTrackHasFrame(mtrtcmp::RtcHelper& helper, const std::map<std::string, bool>& hasFrame,
                          bool isLocalVideo) override {
    if (next_) (void)next_->videoTrackHasFrame(helper, hasFrame, isLocalVideo);
    mt::TRtcUiFlagMap body;
    for (const auto& [id, value] : hasFrame) {
      mt::TRtcUiFlag* entry = body.add_entries();
      entry->set_track_id(id);
      entry->set_value(value);
    }
    body.set_is_local(isLocalVideo);
    Send(ev::Ev_MtRtcUi_VideoTrackHasFrame_Ntf, body);
    return true;
  }
  bool status(mtrtcmp::RtcHelper& helper, int32_t status) override {
    if (next_) (void)next_->status(helper, status);
    mt::TS32 body;
    body.set_value(status);
    Send(ev::Ev_MtRtcUi_Status_Ntf, body);
    return true;
  }
  bool mixAudioWithTrackIdArray(mtrtcmp::RtcHelper& helper, const std::vector<std::string>& trackIds,
                                const std::vector<uint32_t>& csrcs) override {
    if (next_) (void)next_->mixAudioWithTrackIdArray(helper, trackIds, csrcs);
    mt::TRtcUiMixAudio body;
    for (const std::string& id : trackIds) body.add_track_ids(id);
    for (uint32_t csrc : csrcs) body.add_csrcs(csrc);
    Send(ev::Ev_MtRtcUi_MixAudioArray_Ntf, body);
    return true;
  }
  bool mixAudioWithTrackIdCsrcDictionary(mtrtcmp::RtcHelper& helper, const std::map<std::string, uint32_t>& trackIdCsrc,
                                         bool needRtcPlay, std::optional<std::vector<uint32_t>>* answer) override {
    if (!bound_.load()) {
      // No desktop to ask: the stack's reports answer as before.
      return next_ != nullptr && next_->mixAudioWithTrackIdCsrcDictionary(helper, trackIdCsrc, needRtcPlay, answer);
    }
    // The stack still hears of the map; the lookups wait for the desktop.
    if (next_) (void)next_->mixAudioWithTrackIdCsrcDictionary(helper, trackIdCsrc, needRtcPlay, nullptr);
    mt::TRtcUiMixAudioMap body;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (++lastSeq_ == 0) lastSeq_ = 1;
      body.set_seq(lastSeq_);
    }
    for (const auto& [id, csrc] : trackIdCsrc) {
      mt::TRtcUiCsrc* entry = body.add_entries();
      entry->set_track_id(id);
      entry->set_csrc(csrc);
    }
    body.set_need_rtc_play(needRtcPlay);
    mtrtcmp::RtcLog("RtcRelay mixed-audio map %u: %u tracks", body.seq(), static_cast<unsigned>(trackIdCsrc.size()));
    Send(ev::Ev_MtRtcUi_MixAudioMap_Ntf, body);
    if (answer != nullptr) answer->reset();
    return true;
  }
  bool statisticWithDataArray(mtrtcmp::RtcHelper& helper, const std::vector<mtrtcmp::RtcStatsData>* dataArray,
                              int32_t dataType) override {
    if (next_) (void)next_->statisticWithDataArray(helper, dataArray, dataType);
    mt::TRtcUiStatistics body;
    body.set_data_type(dataType);
    body.set_has_rows(dataArray != nullptr);
    if (dataArray != nullptr) {
      for (const mtrtcmp::RtcStatsData& d : *dataArray) {
        mt::TRtcUiStats* row = body.add_rows();
        row->set_track_id(d.trackId);
        row->set_ssrc(d.ssrc);
        row->set_rid(d.rid);
        row->set_jitter(static_cast<float>(d.jitter));
        row->set_round_trip_time(static_cast<float>(d.roundTripTime));
        row->set_is_rtp_stats(d.isRtpStats);
        row->set_bitrate(d.bitrate);
        row->set_transfer_bytes(d.transferBytes);
        row->set_media_type(d.mediaType);
        row->set_frame_width(d.frameWidth);
        row->set_frame_height(d.frameHeigth);
        row->set_frame_rate(d.frameRate);
        row->set_protocol(d.protocol);
        row->set_frame_count(d.frameCount);
        row->set_package_lost(d.packageLost);
        row->set_package(d.package);
        row->set_package_lost_percent(static_cast<float>(d.packageLostPercent));
        row->set_real_time_package_lost_percent(static_cast<float>(d.realTimePackageLostPercent));
      }
    }
    Send(ev::Ev_MtRtcUi_Statistic_Ntf, body);
    return true;
  }
  bool needRtcPlayAgain(mtrtcmp::RtcHelper& helper, bool again) override {
    if (next_) (void)next_->needRtcPlayAgain(helper, again);
    mt::TBOOL32 body;
    body.set_value(again);
    Send(ev::Ev_MtRtcUi_NeedRtcPlayAgain_Ntf, body);
    return true;
  }
  bool netAnomalyWithDataType(mtrtcmp::RtcHelper& helper, int32_t dataType) override {
    if (next_) (void)next_->netAnomalyWithDataType(helper, dataType);
    mt::TS32 body;
    body.set_value(dataType);
    Send(ev::Ev_MtRtcUi_NetAnomaly_Ntf, body);
    return true;
  }

 private:
  const uint32_t stackNode_;
  const bool testReports_;
  mtrtcmp::RtcHelperDelegate* const next_;
  std::atomic<bool> bound_{false};
  std::mutex mu_;  // below
  uint32_t lastSeq_ = 0;
  std::map<std::string, std::weak_ptr<rtcf::VideoTrack>> videos_;
  std::string lastDevices_;  // the devices last pushed, serialised
};

std::mutex g_relayMutex;
RtcRelay* g_relay = nullptr;  // made once, kept for the engine's late calls

RtcRelay* Relay() {
  std::lock_guard<std::mutex> lock(g_relayMutex);
  return g_relay;
}

// ---------------------------------------------------------------- test reports

// A track the tests name (the engine's tracks come from the media library).
class ReportedVideoTrack final : public rtcf::VideoTrack {
 public:
  explicit ReportedVideoTrack(std::string id) : id_(std::move(id)) {}
  std::string kind() const override { return "video"; }
  std::string trackId() const override { return id_; }
  bool isEnabled() const override { return true; }
  void setEnabled(bool) override {}
  int AddFrameSink(std::function<void(const rtcf::VideoFrameInfo&)>) override { return 1; }
  void RemoveFrameSink(int) override {}

 private:
  std::string id_;
};

class ReportedAudioTrack final : public rtcf::AudioTrack {
 public:
  explicit ReportedAudioTrack(std::string id) : id_(std::move(id)) {}
  std::string kind() const override { return "audio"; }
  std::string trackId() const override { return id_; }
  bool isEnabled() const override { return true; }
  void setEnabled(bool) override {}

 private:
  std::string id_;
};

// A camera's pictures as a video track: those of the frame source
// `Source` (a capture session or a preview layer), handed on as they come.
template <typename Source>
class CameraFramesTrack final : public rtcf::VideoTrack {
 public:
  CameraFramesTrack(std::shared_ptr<Source> source, std::string id) : source_(std::move(source)), id_(std::move(id)) {}
  std::string kind() const override { return "video"; }
  std::string trackId() const override { return id_; }
  bool isEnabled() const override { return true; }
  void setEnabled(bool) override {}
  int AddFrameSink(std::function<void(const rtcf::VideoFrameInfo&)> sink) override {
    return source_->addFrameSink([sink = std::move(sink)](const rtcf::CameraFrame& frame) {
      rtcf::VideoFrameInfo info;
      static_cast<rtcf::I420Planes&>(info) = frame;
      info.width = frame.width;
      info.height = frame.height;
      info.timestampUs = frame.timestampNs / 1000;
      sink(info);
    });
  }
  void RemoveFrameSink(int handle) override { source_->removeFrameSink(handle); }

 private:
  std::shared_ptr<Source> source_;
  const std::string id_;
};

// The meeting camera's preview: the capture session's pictures.
using PreviewTrack = CameraFramesTrack<mtrtcmp::RtcCaptureSession>;

// The settings camera's preview for the frame sinks: a layer of its own
// that follows the settings capturer's session (FollowSettingPreviews after
// each start, stop and restart).
using SettingPreviewTrack = CameraFramesTrack<mtrtcmp::RtcPreviewLayer>;

// The settings capturer's session while it runs; null otherwise.
std::shared_ptr<mtrtcmp::RtcCaptureSession> SettingSession() {
  std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
  std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper ? helper->rtcCapturer() : nullptr;
  std::shared_ptr<mtrtcmp::RtcCameraVideoCapturer> setting =
      capturer ? capturer->settingCameraVideoCapturer() : nullptr;
  std::shared_ptr<mtrtcmp::RtcCaptureSession> session = setting ? setting->captureSession() : nullptr;
  return session && session->isRunning() ? session : nullptr;
}

std::mutex g_settingPreviewMutex;
std::vector<std::weak_ptr<mtrtcmp::RtcPreviewLayer>> g_settingPreviews;  // the layers of the attached sinks

std::shared_ptr<rtcf::VideoTrack> NewSettingPreviewTrack() {
  std::lock_guard<std::mutex> lock(g_settingPreviewMutex);
  std::shared_ptr<mtrtcmp::RtcCaptureSession> session = SettingSession();
  if (!session) return nullptr;
  auto layer = std::make_shared<mtrtcmp::RtcPreviewLayer>(std::move(session));
  g_settingPreviews.erase(std::remove_if(g_settingPreviews.begin(), g_settingPreviews.end(),
                                         [](const auto& weak) { return weak.expired(); }),
                          g_settingPreviews.end());
  g_settingPreviews.push_back(layer);
  return std::make_shared<SettingPreviewTrack>(std::move(layer), kRtcRelaySettingPreviewTrackId);
}

// The sinks on the settings preview move to the settings capturer's session
// of the moment (none while it is stopped).
void FollowSettingPreviewsNow() {
  std::lock_guard<std::mutex> lock(g_settingPreviewMutex);
  std::shared_ptr<mtrtcmp::RtcCaptureSession> session = SettingSession();
  for (const auto& weak : g_settingPreviews) {
    if (std::shared_ptr<mtrtcmp::RtcPreviewLayer> layer = weak.lock()) layer->setSession(session);
  }
}

// After a start, stop or restart of the settings camera. Its session changes
// run later, in order, on the capture-session dispatcher (a restart is a stop
// then a start there), so the session's state right after the call is any
// step of them: the sinks follow on the dispatcher, once the changes queued
// before have run. The relay waits for that, at most
// kSettingFollowBoundMs, so the answer that follows finds the camera
// running and the facade still gets it within its own bound; past it the
// sinks follow when the dispatcher gets there.
void FollowSettingPreviews() {
  struct Followed {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto followed = std::make_shared<Followed>();
  std::shared_ptr<mtrtcmp::SerialQueue> dispatcher = mtrtcmp::RtcCaptureSessionDispatcher();
  dispatcher->Async([dispatcher, followed] {
    (void)dispatcher;  // the queue lives until this block ran
    FollowSettingPreviewsNow();
    {
      std::lock_guard<std::mutex> lock(followed->mutex);
      followed->done = true;
    }
    followed->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(followed->mutex);
  if (!followed->cv.wait_for(lock, std::chrono::milliseconds(kSettingFollowBoundMs),
                             [&followed] { return followed->done; })) {
    mtrtcmp::RtcLog("RtcRelay the settings camera's changes did not run within %d ms; its preview follows later",
                    kSettingFollowBoundMs);
  }
}

// Posts the relay the camera's settled notice from the capture-session
// dispatcher, behind what is queued there now (rounds more times behind what
// those blocks queue).
void NoteCameraSettled(int rounds) {
  std::shared_ptr<mtrtcmp::SerialQueue> dispatcher = mtrtcmp::RtcCaptureSessionDispatcher();
  dispatcher->Async([dispatcher, rounds] {
    (void)dispatcher;  // the queue lives until this block ran
    if (rounds > 1) {
      NoteCameraSettled(rounds - 1);
      return;
    }
    const int32_t none = 0;
    if (ZurPost(kOrbRtcInsId, kCameraSettledEvent, &none, sizeof none, 0, 0, 0, MT_POST_TIMEOUT_MS) != 0) {
      mtrtcmp::RtcLog("RtcRelay the camera's settled notice was not posted");
    }
  });
}

std::map<std::string, bool> ReportFlags(const mt::TRtcUiFlagMap& in) {
  std::map<std::string, bool> out;
  for (const mt::TRtcUiFlag& entry : in.entries()) out[entry.track_id()] = entry.value();
  return out;
}

// One report, made as the engine makes it.
void PlayReport(const std::string& name, const google::protobuf::Message* record) {
  std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine = helper ? helper->webRTCHelper() : nullptr;
  if (!engine || record == nullptr) return;
  mtrtcmp::WebRTCHelper& e = *engine;
  const auto* track = dynamic_cast<const mt::TRtcUiTrack*>(record);
  const auto* local = dynamic_cast<const mt::TRtcUiLocalTrack*>(record);
  const auto* flags = dynamic_cast<const mt::TRtcUiFlagMap*>(record);
  const auto* s32 = dynamic_cast<const mt::TS32*>(record);
  const auto* flag = dynamic_cast<const mt::TBOOL32*>(record);
  const auto* text = dynamic_cast<const mt::TString*>(record);
  const auto* mixArray = dynamic_cast<const mt::TRtcUiMixAudio*>(record);
  const auto* mixMap = dynamic_cast<const mt::TRtcUiMixAudioMap*>(record);
  const auto* stats = dynamic_cast<const mt::TRtcUiStatistics*>(record);
  if ((name == ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf || name == ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf) &&
      track != nullptr) {
    const bool add = name == ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf;
    if (track->kind() == kTrackVideo) {
      auto t = std::make_shared<ReportedVideoTrack>(track->track_id());
      if (add) {
        helper->didReceiveRemoteVideoTrack(e, t, track->stream_id());
      } else {
        helper->didRemoveRemoteVideoTrack(e, t, track->stream_id());
      }
    } else {
      auto t = std::make_shared<ReportedAudioTrack>(track->track_id());
      if (add) {
        helper->didReceiveRemoteAudioTrack(e, t, track->stream_id());
      } else {
        helper->didRemoveRemoteAudioTrack(e, t, track->stream_id());
      }
    }
  } else if (name == ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf && local != nullptr) {
    if (local->track().kind() == kTrackVideo) {
      helper->didSetLocalVideoTrack(e, std::make_shared<ReportedVideoTrack>(local->track().track_id()), local->width(),
                                    local->height());
    } else {
      helper->didSetLocalAudioTrack(e, std::make_shared<ReportedAudioTrack>(local->track().track_id()));
    }
  } else if (name == ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf && flags != nullptr) {
    const std::vector<std::string> list(flags->list().begin(), flags->list().end());
    helper->audioTrackCanBeHeard(e, ReportFlags(*flags), flags->has_list() ? &list : nullptr, flags->is_local());
  } else if (name == ev::Ev_MtRtcUi_VideoTrackHasFrame_Ntf && flags != nullptr) {
    helper->videoTrackHasFrame(e, ReportFlags(*flags), flags->is_local());
  } else if (name == ev::Ev_MtRtcUi_Status_Ntf && s32 != nullptr) {
    helper->status(e, s32->value());
  } else if (name == ev::Ev_MtRtcUi_NetAnomaly_Ntf && s32 != nullptr) {
    helper->netAnomalyWithDataType(e, s32->value());
  } else if (name == ev::Ev_MtRtcUi_NeedRtcPlayAgain_Ntf && flag != nullptr) {
    helper->needRtcPlayAgain(e, flag->value());
  } else if (name == ev::Ev_MtRtcUi_Log_Ntf && text != nullptr) {
    helper->log(e, text->value());
  } else if (name == ev::Ev_MtRtcUi_MixAudioArray_Ntf && mixArray != nullptr) {
    helper->mixAudioWithTrackIdArray(e, {mixArray->track_ids().begin(), mixArray->track_ids().end()},
                                     {mixArray->csrcs().begin(), mixArray->csrcs().end()});
  } else if (name == ev::Ev_MtRtcUi_MixAudioMap_Ntf && mixMap != nullptr) {
    std::map<std::string, uint32_t> m;
    for (const mt::TRtcUiCsrc& entry : mixMap->entries()) m[entry.track_id()] = entry.csrc();
    e.mixAudioReport(m);
  } else if (name == ev::Ev_MtRtcUi_Statistic_Ntf && stats != nullptr) {
    std::vector<mtrtcmp::RtcStatsData> rows;
    for (const mt::TRtcUiStats& in : stats->rows()) {
      mtrtcmp::RtcStatsData row;
      row.trackId = in.track_id();
      row.mediaType = in.media_type();
      row.bitrate = in.bitrate();
      rows.push_back(row);
    }
    helper->statisticWithDataArray(e, stats->has_rows() ? &rows : nullptr, stats->data_type());
  } else {
    mtrtcmp::RtcLog("RtcRelay test report %s not made", name.c_str());
  }
}

// ---------------------------------------------------------------- the calls

// The meeting camera's state to the desktop.
void SendCamera(RtcRelay& relay, bool running) {
  mt::TRtcUiCapturer body;
  body.set_running(running);
  if (running) *body.mutable_preview() = RtcRelay::Track(kRtcRelayPreviewTrackId, kTrackVideo, "");
  relay.Send(ev::Ev_MtRtcUi_CameraCapturer_Ntf, body);
}

bool CameraRunning() {
  std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
  std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper ? helper->rtcCapturer() : nullptr;
  return capturer && capturer->isCameraCapturerRunning();
}

class RelayIns : public CAbstractIns {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg != nullptr && msg->event == EV_MTMSG && m_emInsState == emInsRunning) {
      RtcRelay* relay = Relay();
      if (relay == nullptr) return;
      CMtMsg decoded;
      if (msg->srcnode != relay->stackNode()) {
        mtrtcmp::RtcLog("RtcRelay a call from node %u dropped: not the stack's node", msg->srcnode);
        return;
      }
      if (!decoded.Decode(msg->content, msg->length)) {
        mtrtcmp::RtcLog("RtcRelay a call that does not decode dropped");
        return;
      }
      Apply(*relay, decoded);
      return;
    }
    CAbstractIns::InstanceEntry(msg);
  }

  uint32_t MessageProc(CMessage* msg) override {
    if (msg->event == kDeviceWatchTimer || msg->event == kDeviceChangedEvent) {
      DeviceEvent(*msg);
      return 1;
    }
    if (msg->event == kCameraSettledEvent) {
      if (msg->srcnode == 0) (void)ReportCamera();
      return 1;
    }
    if (msg->event != kCameraWatchTimer) return 0;
    const bool running = ReportCamera();
    if (running != wanted_ && --watchLeft_ > 0) (void)SetTimer(kCameraWatchTimer, kCameraWatchStepMs);
    return 1;
  }

 private:
  void WatchCamera(bool wanted) {
    wanted_ = wanted;
    watchLeft_ = kCameraWatchSteps;
    (void)SetTimer(kCameraWatchTimer, kCameraWatchStepMs);
    NoteCameraSettled(kCameraSettleRounds);
  }
  // The camera's state to the desktop when it changed since the last report;
  // the state.
  bool ReportCamera() {
    const bool running = CameraRunning();
    RtcRelay* relay = Relay();
    if (relay != nullptr && running != reported_) {
      reported_ = running;
      SendCamera(*relay, running);
    }
    return running;
  }

  static const mt::TBOOL32* Flag(const CMtMsg& msg) { return msg.GetBody<mt::TBOOL32>(0); }

  // The watch of the devices (its timer) and the listener's notice of a
  // changed default device (from this process only).
  void DeviceEvent(const CMessage& msg) {
    RtcRelay* relay = Relay();
    std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
    if (relay == nullptr || !helper) return;
    if (msg.event == kDeviceWatchTimer) {
      if (!watchingDevices_) return;
      relay->PushDevices(*helper, false);
      (void)SetTimer(kDeviceWatchTimer, kDeviceWatchStepMs);
      return;
    }
    int32_t type = -1;
    if (msg.srcnode != 0 || msg.content == nullptr || msg.length != sizeof type) return;
    std::memcpy(&type, msg.content, sizeof type);
    if (type != 0 && type != 1) return;
    relay->PushDevices(*helper, false);
    mt::TS32 body;
    body.set_value(type);
    relay->Send(ev::Ev_MtRtcUi_AudioDeviceChanged_Ntf, body);
  }

  void WatchDevices(RtcRelay& relay, mtrtcmp::RtcHelper& helper, bool on) {
    if (!on) {
      watchingDevices_ = false;
      (void)KillTimer(kDeviceWatchTimer);
      relay.ForgetDevices();
      return;
    }
    relay.PushDevices(helper, true);
    if (!watchingDevices_) (void)SetTimer(kDeviceWatchTimer, kDeviceWatchStepMs);
    watchingDevices_ = true;
  }

  // The answer to a device call: its number, done or not, the volume read.
  static void AnswerCall(RtcRelay& relay, uint32_t seq, bool ok, uint32_t volume = 0, bool settingPreview = false) {
    mt::TRtcUiDeviceAnswer body;
    body.set_seq(seq);
    body.set_ok(ok);
    body.set_volume(volume);
    if (settingPreview) {
      const mt::TRtcUiTrack preview = RtcRelay::Track(kRtcRelaySettingPreviewTrackId, kTrackVideo, "");
      relay.Send(ev::Ev_MtRtcUi_DeviceCall_Rsp, body, &preview);
      return;
    }
    relay.Send(ev::Ev_MtRtcUi_DeviceCall_Rsp, body);
  }

  // A device call of the facade (true when the name is one): applied, the
  // devices pushed when the call changed them, then answered (a call
  // without its record is answered "not done" when it has a number at all).
  bool DeviceCall(RtcRelay& relay, mtrtcmp::RtcHelper& helper, const std::string& name, const CMtMsg& msg) {
    if (name == ev::Ev_MtRtcUi_RestartCameraCapturer_Cmd) {
      helper.restartCameraCapturerDevice();
      FollowSettingPreviews();
      return true;
    }
    if (name == ev::Ev_MtRtcUi_StopDesktopCapturer_Cmd) {
      if (std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper.rtcCapturer()) capturer->stopDesktopCapturer();
      return true;
    }
    const bool known =
        name == ev::Ev_MtRtcUi_ChangeAudioDevice_Req || name == ev::Ev_MtRtcUi_SetAudioDeviceVolume_Req ||
        name == ev::Ev_MtRtcUi_AudioDeviceVolume_Req || name == ev::Ev_MtRtcUi_SetCameraCapturerDevice_Req ||
        name == ev::Ev_MtRtcUi_SetStaticImage_Req || name == ev::Ev_MtRtcUi_StartDesktopCapturer_Req ||
        name == ev::Ev_MtRtcUi_SetAudioDevice_Req || name == ev::Ev_MtRtcUi_AudioDeviceTestStart_Req ||
        name == ev::Ev_MtRtcUi_AudioDeviceTestStop_Req || name == ev::Ev_MtRtcUi_StartSettingCameraCapturer_Req ||
        name == ev::Ev_MtRtcUi_StopSettingCameraCapturer_Req;
    if (!known) return false;
    const auto* in = msg.GetBody<mt::TRtcUiDeviceCall>(0);
    if (in == nullptr || in->seq() == 0) {
      mtrtcmp::RtcLog("RtcRelay %s without its record dropped", name.c_str());
      return true;
    }
    const int32_t type = in->type();
    const bool typeOk = type == 0 || type == 1;
    const bool indexOk = in->index() >= 0 && in->index() <= INT16_MAX;
    const auto index = static_cast<int16_t>(indexOk ? in->index() : 0);
    bool ok = false;
    uint32_t volume = 0;
    if (name == ev::Ev_MtRtcUi_ChangeAudioDevice_Req) {
      ok = typeOk && indexOk && helper.changeAudioDevice(index, type);
      relay.PushDevices(helper, false);
    } else if (name == ev::Ev_MtRtcUi_SetAudioDeviceVolume_Req) {
      ok = typeOk && in->volume() <= 255 && helper.setAudioDeviceVolume(in->volume(), type);
    } else if (name == ev::Ev_MtRtcUi_AudioDeviceVolume_Req) {
      ok = typeOk && helper.audioDeviceVolume(&volume, type);
    } else if (name == ev::Ev_MtRtcUi_SetCameraCapturerDevice_Req) {
      ok = indexOk && helper.setCameraCapturerDevice(index);
      relay.PushDevices(helper, false);
    } else if (name == ev::Ev_MtRtcUi_SetStaticImage_Req) {
      ok = SetStaticImage(helper, in->path());
    } else if (name == ev::Ev_MtRtcUi_SetAudioDevice_Req) {
      ok = typeOk && indexOk && helper.setAudioDevice(index, type);
      relay.PushDevices(helper, false);
    } else if (name == ev::Ev_MtRtcUi_AudioDeviceTestStart_Req) {
      ok = typeOk && helper.audioDeviceTestStart(type, in->path());
    } else if (name == ev::Ev_MtRtcUi_AudioDeviceTestStop_Req) {
      ok = typeOk && helper.audioDeviceTestStop(type);
    } else if (name == ev::Ev_MtRtcUi_StartSettingCameraCapturer_Req) {
      ok = helper.startSettingCameraCapturerDevice() != nullptr;
      FollowSettingPreviews();
      AnswerCall(relay, in->seq(), ok, 0, ok);
      return true;
    } else if (name == ev::Ev_MtRtcUi_StopSettingCameraCapturer_Req) {
      helper.stopSettingCameraCapturerDevice();
      FollowSettingPreviews();
      ok = true;
    } else {
      std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper.rtcCapturer();
      if (capturer) {
        capturer->startDesktopCapturerWithExcludedWindowId(static_cast<int64_t>(in->window_id()));
        ok = capturer->isDesktopCapturerRunning();
      }
    }
    AnswerCall(relay, in->seq(), ok, volume);
    return true;
  }

  // The still image sent while the camera is off: the file decoded (a
  // regular file within the image limits), or none for an empty path.
  static bool SetStaticImage(mtrtcmp::RtcHelper& helper, const std::string& path) {
    std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper.rtcCapturer();
    if (!capturer) capturer = mtrtcmp::RtcCapturer::sharedInstance();
    if (!capturer) return false;
    if (path.empty()) {
      capturer->setStaticImage(nullptr);
      return true;
    }
    std::string error;
    std::shared_ptr<mtrtcmp::RtcPicture> picture = mtrtcmp::DecodeImageFile(path, &error);
    if (!picture) {
      mtrtcmp::RtcLog("RtcRelay setStaticImage the image does not read: %s", error.c_str());
      return false;
    }
    capturer->setStaticImage(std::move(picture));
    return true;
  }

  void Apply(RtcRelay& relay, const CMtMsg& msg) {
    const std::string& name = msg.GetMsgId();
    std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
    if (!helper) return;
    mtrtcmp::RtcLog("RtcRelay %s", name.c_str());
    if (name == ev::Ev_MtRtcUi_Bind_Cmd) {
      relay.setBound(true);
      reported_ = CameraRunning();
      SendCamera(relay, reported_);
      WatchDevices(relay, *helper, true);
    } else if (name == ev::Ev_MtRtcUi_Unbind_Cmd) {
      relay.setBound(false);
      WatchDevices(relay, *helper, false);
    } else if (DeviceCall(relay, *helper, name, msg)) {
      // applied and answered
    } else if (name == ev::Ev_MtRtcUi_InitWithConfig_Cmd) {
      const auto* in = msg.GetBody<mt::TRtcUiConfig>(0);
      if (in == nullptr) return;
      auto config = std::make_shared<mtrtcmp::RtcConfigData>();
      config->isCameraOn = in->is_camera_on();
      config->staticImagePath = in->static_image_path();
      config->staticImageWidth = in->static_image_width();
      config->staticImageHeight = in->static_image_height();
      config->isMicrophoneOn = in->is_microphone_on();
      config->sendBandType = in->send_band_type();
      mtrtcmp::RtcLog("RtcRelay initWithConfig camera:%d microphone:%d band:%d image:%ux%u",
                      config->isCameraOn ? 1 : 0, config->isMicrophoneOn ? 1 : 0,
                      static_cast<int>(config->sendBandType), config->staticImageWidth, config->staticImageHeight);
      // The account's right first: the capture size is chosen as the call
      // connects, from the ability and the band.
      if (in->has_is_1080p_enable()) helper->initWithAbility(in->is_1080p_enable());
      helper->initWithConfig(config);
    } else if (name == ev::Ev_MtRtcUi_CallDisconnected_Cmd) {
      helper->callDisconnected();
    } else if (name == ev::Ev_MtRtcUi_InitAssistantStreamId_Cmd) {
      const auto* in = msg.GetBody<mt::TRtcUiStreamId>(0);
      helper->initAssistantStreamId(in != nullptr ? in->stream_id() : std::string());
    } else if (name == ev::Ev_MtRtcUi_RestartMixAudioStatistic_Cmd) {
      helper->restartMixAudioStatistic();
    } else if (name == ev::Ev_MtRtcUi_TurnOnCamera_Cmd) {
      if (const auto* on = Flag(msg)) helper->turnOnCamera(on->value());
    } else if (name == ev::Ev_MtRtcUi_SwitchCamera_Cmd) {
      helper->switchCamera();
      WatchCamera(true);
    } else if (name == ev::Ev_MtRtcUi_StatisticRepeat_Cmd) {
      if (const auto* start = Flag(msg)) helper->statisticRepeat(start->value());
    } else if (name == ev::Ev_MtRtcUi_StartCameraCapturer_Cmd) {
      (void)helper->startCameraCapturerDevice();
      WatchCamera(true);
    } else if (name == ev::Ev_MtRtcUi_StopCameraCapturer_Cmd) {
      helper->stopCameraCapturerDevice();
      WatchCamera(false);
    } else if (name == ev::Ev_MtRtcUi_MixAudioAnswer_Cmd) {
      const auto* in = msg.GetBody<mt::TRtcUiMixAudioAnswer>(0);
      if (in != nullptr) relay.Answer(in->seq(), {in->csrcs().begin(), in->csrcs().end()});
    } else if (name == ev::Ev_MtRtcUi_TestReport_Cmd && relay.testReports()) {
      for (uint32_t i = 0; i + 1 < msg.GetBodyCount(); i += 2) {
        const auto* report = msg.GetBody<mt::TString>(i);
        if (report != nullptr) PlayReport(report->value(), msg.GetBody(i + 1));
      }
    } else {
      mtrtcmp::RtcLog("RtcRelay %s is no call of the facade", name.c_str());
    }
  }

  bool reported_ = false;
  bool watchingDevices_ = false;
  bool wanted_ = false;
  int watchLeft_ = 0;
};
using RelayApp = zTemplate<RelayIns, 1, CAppNoData, 0>;

RelayApp& App() {
  static RelayApp* app = new RelayApp();  // lives as long as the process
  return *app;
}

}  // namespace

bool TakeRelayTestOption(int& argc, char** argv) {
  bool found = false;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--test-relay") == 0) {
      found = true;
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  return found;
}

bool RtcRelayStart(uint32_t stackNode, bool testReports) {
  std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
  if (!helper) {
    mtrtcmp::RtcLog("RtcRelayStart no RtcHelper");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_relayMutex);
    if (g_relay == nullptr) g_relay = new RtcRelay(stackNode, testReports, helper->delegate());
  }
  const TMtAppRow& row = MtAppRow(kOrbRtcApp);
  if (MtStartApp(&App(), row.name, row.appId, row.priority, row.queueSize, row.stackSize, 0) != 1) {
    mtrtcmp::RtcLog("RtcRelayStart the application %s did not start", row.name);
    return false;
  }
  (void)ZurNodeOpenApp(kOrbRtcApp);
  helper->setDelegate(Relay());
  helper->setAudioDeviceTestDelegate(Relay());
  return true;
}

void RtcRelayStop() {
  RtcRelay* relay = Relay();
  if (relay == nullptr) return;
  relay->setBound(false);
  if (std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance()) {
    if (helper->delegate() == relay) helper->setDelegate(relay->next());
    if (helper->audioDeviceTestDelegate() == relay) helper->setAudioDeviceTestDelegate(nullptr);
  }
  (void)ZurNodeCloseApp(kOrbRtcApp);
  (void)QuitApp(&App());
}

std::shared_ptr<rtcf::VideoTrack> RtcRelayVideoTrack(const std::string& trackId) {
  if (trackId == kRtcRelayPreviewTrackId) {
    std::shared_ptr<mtrtcmp::RtcHelper> helper = mtrtcmp::RtcHelper::sharedInstance();
    std::shared_ptr<mtrtcmp::RtcCapturer> capturer = helper ? helper->rtcCapturer() : nullptr;
    std::shared_ptr<mtrtcmp::RtcCaptureSession> session = capturer ? capturer->cameraCapturerSession() : nullptr;
    return session && session->isRunning() ? std::make_shared<PreviewTrack>(session, kRtcRelayPreviewTrackId) : nullptr;
  }
  if (trackId == kRtcRelaySettingPreviewTrackId) return NewSettingPreviewTrack();
  if (std::shared_ptr<rtcf::VideoTrack> track = EngineVideoTrack(trackId)) return track;
  RtcRelay* relay = Relay();
  return relay != nullptr ? relay->Video(trackId) : nullptr;
}

}  // namespace mtrtcmpbridge
