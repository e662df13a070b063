// The desktop's RtcHelper (see rtchelper.h): the calls as messages to the
// bridge's OrbRtc, the application OrbRtc of this process that takes the
// bridge's events from its node only, the event thread that hands them to
// the delegate in order, the track handles of the running bridge, and the
// end of a bridge (its handles and rings dropped, status 1 once).

#include "rtchelper_state.h"

#include <pthread.h>

#include <memory>
#include <mutex>
#include <vector>

namespace mtrtcmphost {

using namespace rtchelper_detail;

namespace {

std::atomic<RtcHelperInbox*> g_inbox{nullptr};

// The one instance of OrbRtc. Its messages are read strictly: a message that
// does not decode whole is refused, never handed on in part.
class OrbRtcIns : public CAbstractIns {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg != nullptr && msg->event == EV_MTMSG && m_emInsState == emInsRunning) {
      RtcHelperInbox* inbox = g_inbox.load();
      if (inbox == nullptr) return;
      CMtMsg decoded;
      if (!decoded.Decode(msg->content, msg->length)) {
        inbox->OnMessage(nullptr, msg->srcnode, "it does not decode");
        return;
      }
      inbox->OnMessage(&decoded, msg->srcnode, nullptr);
      return;
    }
    CAbstractIns::InstanceEntry(msg);
  }
  uint32_t MessageProc(CMessage* msg) override {
    if (msg->event == ZUR_DISCONNECT && msg->length >= sizeof(uint32_t)) {
      uint32_t node = 0;
      std::memcpy(&node, msg->content, sizeof node);
      if (RtcHelperInbox* inbox = g_inbox.load()) inbox->OnNodeGone(node);
      return 1;
    }
    return 0;
  }
};
using OrbRtcApp = zTemplate<OrbRtcIns, 1, CAppNoData, 0>;

// A new application object for each run of the platform: the instance of
// an earlier run is bound to that run's task. An object whose task ended is
// kept, never freed under a task: the objects of every run stay in this
// list for the life of the process (one a run of the platform).
OrbRtcApp* NewApp() {
  static std::mutex kept_lock;
  static auto* kept = new std::vector<std::unique_ptr<OrbRtcApp>>();  // never destroyed: tasks may outlive exit
  std::lock_guard<std::mutex> lock(kept_lock);
  kept->push_back(std::make_unique<OrbRtcApp>());
  return kept->back().get();
}


// The frames of the bound bridge: its frame client of the moment. The rings
// of a bridge that ended went with its client already.
class BridgeFrames final : public RtcFrameSource {
 public:
  explicit BridgeFrames(BridgeProcess& bridge) : bridge_(bridge) {}
  std::shared_ptr<framering::FrameRingReader> attach(const std::string& trackId, int width, int height) override {
    std::shared_ptr<framering::FrameChannelClient> client = bridge_.FrameClient();
    return client ? client->attach(trackId, width, height) : nullptr;
  }
  void dropAll() override {}

 private:
  BridgeProcess& bridge_;
};

}  // namespace


RtcHelper& RtcHelper::sharedInstance() {
  static RtcHelper* instance = new RtcHelper();  // never destroyed: threads may still call it at exit
  return *instance;
}

RtcHelper::RtcHelper() : state_(std::make_unique<State>(*this)) {
  mtLogRegModule(kHelperMdl, "mtstack", 0);
  g_inbox.store(state_.get());
}

RtcHelper::~RtcHelper() {
  g_inbox.store(nullptr);
  unbind();
}

void RtcHelper::bind(BridgeProcess& bridge) {
  unbind();
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Started once per run of the platform (a platform that was stopped
    // took it along).
    if (ZurIsInitialized() == 0) {
      MT_LOG_ERROR(kHelperMdl, "[RtcHelper::bind] the platform does not run");
      return;
    }
    if (!CAppRef(kOrbRtcApp)) {
      const TMtAppRow& row = MtAppRow(kOrbRtcApp);
      if (MtStartApp(NewApp(), row.name, row.appId, row.priority, row.queueSize, row.stackSize, 0) != 1) {
        MT_LOG_ERROR(kHelperMdl, "[RtcHelper::bind] the application %s did not start", row.name);
        return;
      }
    }
  }
  state_->lastStatus.store(kNoStatus);
  state_->StartWorker();
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->bridge = &bridge;
  state_->bridgeFrames = std::make_shared<BridgeFrames>(bridge);
  state_->node = 0;
  state_->LookLocked();
}

void RtcHelper::unbind() {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->node != 0) {
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MtRtcUi_Unbind_Cmd);
      (void)State::PostTo(state_->node, msg);
      (void)ZurNodeDelDiscCB(state_->node, kOrbRtcApp, 1);
    }
    state_->bridge = nullptr;
    state_->bridgeFrames.reset();
    state_->node = 0;
    ++state_->generation;
    state_->tracks.clear();
    state_->preview.reset();
    state_->cameraRunning = false;
    state_->DropSettingLocked();
    state_->devices = RtcDeviceMirror();
  }
  state_->FailCalls();
  state_->StopWorker();
}

bool RtcHelper::bound() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->bridge != nullptr;
}

void RtcHelper::setFrameSource(std::shared_ptr<RtcFrameSource> source) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->frames = std::move(source);
}

std::shared_ptr<framering::FrameChannelClient> RtcHelper::frameClient() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->bridge ? state_->bridge->FrameClient() : nullptr;
}

void RtcHelper::setDelegate(RtcHelperDelegate* delegate) { state_->delegate.store(delegate); }

RtcHelperDelegate* RtcHelper::delegate() const { return state_->delegate.load(); }

bool RtcHelper::isWebRTCCallDisconnected() const {
  const int32_t last = state_->lastStatus.load();
  return last == kNoStatus || last == kStatusDisconnected;
}

void RtcHelper::callDisconnected() { state_->Call(ev::Ev_MtRtcUi_CallDisconnected_Cmd); }

void RtcHelper::initAssistantStreamId(const std::optional<std::string>& streamId) {
  mt::TRtcUiStreamId body;
  if (streamId) body.set_stream_id(*streamId);
  state_->Call(ev::Ev_MtRtcUi_InitAssistantStreamId_Cmd, &body);
}

void RtcHelper::restartMixAudioStatistic() { state_->Call(ev::Ev_MtRtcUi_RestartMixAudioStatistic_Cmd); }

void RtcHelper::turnOnCamera(bool on) {
  mt::TBOOL32 body;
  body.set_value(on);
  state_->Call(ev::Ev_MtRtcUi_TurnOnCamera_Cmd, &body);
}

void RtcHelper::switchCamera() { state_->Call(ev::Ev_MtRtcUi_SwitchCamera_Cmd); }

void RtcHelper::statisticRepeat(bool start) {
  mt::TBOOL32 body;
  body.set_value(start);
  state_->Call(ev::Ev_MtRtcUi_StatisticRepeat_Cmd, &body);
}

void RtcHelper::initWithAbility(bool is1080PEnable) { state_->is1080PEnable.store(is1080PEnable); }

bool RtcHelper::ability() const { return state_->is1080PEnable.load(); }

void RtcHelper::initWithConfig(const RtcConfigData& config) {
  mt::TRtcUiConfig body;
  body.set_is_1080p_enable(state_->is1080PEnable.load());
  body.set_is_camera_on(config.isCameraOn);
  body.set_static_image_path(config.staticImagePath);
  body.set_static_image_width(config.staticImageWidth);
  body.set_static_image_height(config.staticImageHeight);
  body.set_is_microphone_on(config.isMicrophoneOn);
  body.set_send_band_type(config.sendBandType);
  state_->Call(ev::Ev_MtRtcUi_InitWithConfig_Cmd, &body);
}

void RtcHelper::startCameraCapturerDevice() { state_->Call(ev::Ev_MtRtcUi_StartCameraCapturer_Cmd); }

void RtcHelper::stopCameraCapturerDevice() { state_->Call(ev::Ev_MtRtcUi_StopCameraCapturer_Cmd); }

bool RtcHelper::isCameraCapturerRunning() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->cameraRunning;
}

RtcTrackPtr RtcHelper::localPreviewTrack() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->preview;
}

std::shared_ptr<framering::FrameRingReader> RtcHelper::attachRenderer(const RtcTrackPtr& track, int width,
                                                                      int height) {
  if (!track || track->kind != RtcTrack::Kind::kVideo) return nullptr;
  if (width <= 0 || height <= 0 || width > 3840 || height > 2160) return nullptr;
  std::shared_ptr<RtcFrameSource> source;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->node == 0) return nullptr;
    const auto it = state_->tracks.find(TrackKey{track->kind, track->trackId});
    const bool held = (it != state_->tracks.end() && it->second == track) || state_->preview == track ||
                      state_->settingPreview == track;
    if (!held) {
      MT_LOG_INFO(kHelperMdl, "[RtcHelper::attachRenderer] not a track of the running bridge");
      return nullptr;
    }
    source = state_->FramesLocked();
  }
  return source ? source->attach(track->trackId, width, height) : nullptr;
}

uint64_t RtcHelper::droppedMessages() const { return state_->dropped.load(); }

uint64_t RtcHelper::bridgeEnds() const { return state_->ends.load(); }

}  // namespace mtrtcmphost
