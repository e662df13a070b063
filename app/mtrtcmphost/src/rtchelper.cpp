// The desktop's RtcHelper (see rtchelper.h): the calls as messages to the
// bridge's OrbRtc, the application OrbRtc of this process that takes the
// bridge's events from its node only, the event thread that hands them to
// the delegate in order, the track handles of the running bridge, and the
// end of a bridge (its handles and rings dropped, status 1 once).

#include "mtrtcmphost/rtchelper.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framering/framering.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmphost/bridge_process.h"
#include "rtchelper_events.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace mtrtcmphost {

// What the application OrbRtc hands to the facade (on its task).
class RtcHelperInbox {
 public:
  virtual ~RtcHelperInbox() = default;
  virtual void OnMessage(const CMtMsg* msg, uint32_t srcNode, const char* undecodable) = 0;
  virtual void OnNodeGone(uint32_t node) = 0;
};

namespace {

// The log module of the bridge's host (BridgeProcess registers it too).
constexpr const char* kHelperMdl = "MtRtcMpHost";
constexpr uint32_t kOrbRtcInsId = MtAppInsId(kOrbRtcApp);
// No status reported yet (isWebRTCCallDisconnected answers YES).
constexpr int32_t kNoStatus = -1;
constexpr int32_t kStatusDisconnected = 1;
// While bound, how often the event thread looks whether the bridge's node
// changed (a bridge started again).
constexpr auto kNodeLookStep = std::chrono::milliseconds(100);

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
// left as it is (never freed under a task).
OrbRtcApp* NewApp() { return new OrbRtcApp(); }

using TrackKey = std::pair<RtcTrack::Kind, std::string>;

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

struct RtcHelper::State final : RtcHelperInbox {
  explicit State(RtcHelper& facade) : self(facade) {}

  RtcHelper& self;
  std::atomic<RtcHelperDelegate*> delegate{nullptr};
  std::atomic<int32_t> lastStatus{kNoStatus};
  std::atomic<uint64_t> dropped{0};
  std::atomic<uint64_t> ends{0};

  // ---- below: under mu
  mutable std::mutex mu;
  BridgeProcess* bridge = nullptr;
  // The node of the bridge the facade is bound to (Bind sent, its end
  // watched); 0 while none.
  uint32_t node = 0;
  // One more per bridge node bound: events of an earlier bridge make no
  // handles that attachRenderer takes.
  uint64_t generation = 0;
  std::map<TrackKey, RtcTrackPtr> tracks;
  RtcTrackPtr preview;
  bool cameraRunning = false;
  std::shared_ptr<RtcFrameSource> frames;        // set by setFrameSource
  std::shared_ptr<RtcFrameSource> bridgeFrames;  // the bound bridge's
  std::shared_ptr<RtcFrameSource> FramesLocked() const { return frames ? frames : bridgeFrames; }

  // ---- the event thread: below, under qmu
  std::mutex qmu;
  std::condition_variable qcv;
  std::deque<std::function<void()>> queue;
  bool running = false;  // jobs are taken
  uint64_t runs = 0;     // the event thread of this number takes them
  std::thread worker;

  // ---------------------------------------------------------------- posts

  // Posts one call to the bridge's OrbRtc at node; false when not posted.
  static bool PostTo(uint32_t node, const CMtMsg& msg) {
    if (node == 0 || ZurIsValidTcpNode(node) == 0) return false;
    std::vector<char> buf(kMtMsgMaxLen);
    uint16_t len = static_cast<uint16_t>(buf.size());
    if (!msg.Encode(buf.data(), len)) return false;
    return ZurPost(kOrbRtcInsId, EV_MTMSG, buf.data(), len, node, kOrbRtcInsId, 0, MT_POST_TIMEOUT_MS) == 0;
  }

  // A call of the facade: to the running bridge, or nowhere (logged).
  void Call(const char* name, const google::protobuf::Message* body = nullptr) {
    Look();
    uint32_t to = 0;
    {
      std::lock_guard<std::mutex> lock(mu);
      to = node;
    }
    CMtMsg msg;
    msg.SetMsgId(name);
    if (body != nullptr) msg.AddBody(*body);
    if (!PostTo(to, msg)) MT_LOG_INFO(kHelperMdl, "[RtcHelper::Call] %s not sent: no bridge runs", name);
  }

  // ---------------------------------------------------------------- the bridge's node

  // Follows the bridge's node: a changed node is a new bridge (the old one
  // ended, even when its end was not seen).
  void Look() {
    std::lock_guard<std::mutex> lock(mu);
    LookLocked();
  }
  void LookLocked() {
    if (bridge == nullptr) return;
    const uint32_t current = bridge->Node();
    if (current == node) return;
    if (node != 0) LostLocked();
    if (current != 0) BindNodeLocked(current);
  }

  void BindNodeLocked(uint32_t to) {
    node = to;
    ++generation;
    const int watched = ZurNodeDiscCBReg(to, kOrbRtcApp, 1);
    if (watched != 0 && watched != 7) {
      MT_LOG_WARN(kHelperMdl, "[RtcHelper] the end of node %u is not watched (%d)", to, watched);
    }
    CMtMsg bind;
    bind.SetMsgId(ev::Ev_MtRtcUi_Bind_Cmd);
    if (!PostTo(to, bind)) MT_LOG_WARN(kHelperMdl, "[RtcHelper] the bridge at node %u was not told of the facade", to);
    MT_LOG_INFO(kHelperMdl, "[RtcHelper] bound to the bridge at node %u", to);
  }

  // The bound bridge ended: its handles go at once, its rings and the status
  // in order with its events.
  void LostLocked() {
    MT_LOG_INFO(kHelperMdl, "[RtcHelper] the bridge at node %u ended", node);
    (void)ZurNodeDelDiscCB(node, kOrbRtcApp, 1);
    node = 0;
    ++generation;
    tracks.clear();
    preview.reset();
    cameraRunning = false;
    ends.fetch_add(1);
    std::shared_ptr<RtcFrameSource> source = FramesLocked();
    Enqueue([this, source] {
      if (source) source->dropAll();
      lastStatus.store(kStatusDisconnected);
      if (RtcHelperDelegate* d = Delegate("status")) (void)d->status(self, kStatusDisconnected);
    });
  }

  void OnNodeGone(uint32_t gone) override {
    std::lock_guard<std::mutex> lock(mu);
    if (gone == 0 || gone != node) return;
    LostLocked();
  }

  // ---------------------------------------------------------------- the bridge's events

  void Refused(uint32_t from, const std::string& name, const char* why) {
    dropped.fetch_add(1);
    // The name is the sender's: at most 64 printable characters of it.
    std::string shown = name.substr(0, 64);
    for (char& c : shown) {
      if (c < 0x20 || c > 0x7e) c = '?';
    }
    MT_LOG_WARN(kHelperMdl, "[RtcHelper] a message \"%s\" from node %u dropped: %s", shown.c_str(), from, why);
  }

  void OnMessage(const CMtMsg* msg, uint32_t from, const char* undecodable) override {
    const std::string name = msg != nullptr ? msg->GetMsgId() : std::string();
    uint64_t gen = 0;
    {
      std::lock_guard<std::mutex> lock(mu);
      const uint32_t current = bridge != nullptr ? bridge->Node() : 0;
      if (from == 0 || from != current) {
        Refused(from, name, bridge == nullptr ? "no bridge is bound" : "not the bridge's node");
        return;
      }
      if (from != node) LookLocked();
      gen = generation;
    }
    if (msg == nullptr) {
      Refused(from, name, undecodable);
      return;
    }
    std::string why;
    std::optional<RtcUiEvent> event = DecodeRtcUiEvent(*msg, &why);
    if (!event) {
      Refused(from, name, why.c_str());
      return;
    }
    Enqueue([this, e = std::move(*event), gen, from] { Deliver(e, gen, from); });
  }

  RtcHelperDelegate* Delegate(const char* what) const {
    RtcHelperDelegate* d = delegate.load();
    if (d == nullptr) MT_LOG_DEBUG(kHelperMdl, "[RtcHelper] %s: self.delegate==nil", what);
    return d;
  }

  // The handle of a track of the bridge of generation gen. An added track
  // (keep) gets the handle held for it, or a new one, held while that bridge
  // runs; a removed one gets the handle held for it (let go now) or a new one.
  RtcTrackPtr Handle(const RtcTrack& track, uint64_t gen, bool keep) {
    std::lock_guard<std::mutex> lock(mu);
    const TrackKey key{track.kind, track.trackId};
    auto it = tracks.find(key);
    if (!keep) {
      if (it == tracks.end()) return std::make_shared<const RtcTrack>(track);
      RtcTrackPtr held = std::move(it->second);
      tracks.erase(it);
      return held;
    }
    if (it != tracks.end() && it->second->streamId == track.streamId) return it->second;
    auto made = std::make_shared<const RtcTrack>(track);
    if (gen == generation) tracks[key] = made;
    return made;
  }

  void Deliver(const RtcUiEvent& e, uint64_t gen, uint32_t from) {
    using Kind = RtcUiEvent::Kind;
    const bool video = e.track.kind == RtcTrack::Kind::kVideo;
    switch (e.kind) {
      case Kind::kLog:
        if (RtcHelperDelegate* d = Delegate("log")) (void)d->log(self, e.text);
        return;
      case Kind::kDidReceiveRemoteTrack: {
        RtcTrackPtr handle = Handle(e.track, gen, true);
        if (RtcHelperDelegate* d = Delegate("didReceiveRemoteTrack")) {
          (void)(video ? d->didReceiveRemoteVideoTrack(self, handle, e.track.streamId)
                       : d->didReceiveRemoteAudioTrack(self, handle, e.track.streamId));
        }
        return;
      }
      case Kind::kDidRemoveRemoteTrack: {
        RtcTrackPtr handle = Handle(e.track, gen, false);
        if (RtcHelperDelegate* d = Delegate("didRemoveRemoteTrack")) {
          (void)(video ? d->didRemoveRemoteVideoTrack(self, handle, e.track.streamId)
                       : d->didRemoveRemoteAudioTrack(self, handle, e.track.streamId));
        }
        return;
      }
      case Kind::kDidSetLocalTrack: {
        RtcTrackPtr handle = Handle(e.track, gen, true);
        if (RtcHelperDelegate* d = Delegate("didSetLocalTrack")) {
          (void)(video ? d->didSetLocalVideoTrack(self, handle, e.width, e.height)
                       : d->didSetLocalAudioTrack(self, handle));
        }
        return;
      }
      case Kind::kAudioTrackCanBeHeard:
        if (RtcHelperDelegate* d = Delegate("audioTrackCanBeHeard")) {
          (void)d->audioTrackCanBeHeard(self, e.flags, e.hasList ? &e.list : nullptr, e.flag);
        }
        return;
      case Kind::kVideoTrackHasFrame:
        if (RtcHelperDelegate* d = Delegate("videoTrackHasFrame")) (void)d->videoTrackHasFrame(self, e.flags, e.flag);
        return;
      case Kind::kStatus:
        lastStatus.store(e.number);
        if (RtcHelperDelegate* d = Delegate("status")) (void)d->status(self, e.number);
        return;
      case Kind::kMixAudioArray:
        if (RtcHelperDelegate* d = Delegate("mixAudioWithTrackIdArray")) {
          (void)d->mixAudioWithTrackIdArray(self, e.trackIds, e.csrcs);
        }
        return;
      case Kind::kMixAudioMap: {
        std::optional<std::vector<uint32_t>> answer;
        RtcHelperDelegate* d = Delegate("mixAudioWithTrackIdCsrcDictionary");
        if (d == nullptr || !d->mixAudioWithTrackIdCsrcDictionary(self, e.csrcMap, e.flag, &answer) || !answer) return;
        {
          // An answer for a bridge that ended meanwhile goes nowhere.
          std::lock_guard<std::mutex> lock(mu);
          if (from != node) return;
        }
        mt::TRtcUiMixAudioAnswer body;
        body.set_seq(e.seq);
        for (uint32_t csrc : *answer) body.add_csrcs(csrc);
        CMtMsg msg;
        msg.SetMsgId(ev::Ev_MtRtcUi_MixAudioAnswer_Cmd);
        msg.AddBody(body);
        if (!PostTo(from, msg)) {
          MT_LOG_INFO(kHelperMdl, "[RtcHelper] the answer to mixed-audio map %u was not sent", e.seq);
        }
        return;
      }
      case Kind::kStatistic:
        if (RtcHelperDelegate* d = Delegate("statisticWithDataArray")) {
          (void)d->statisticWithDataArray(self, e.hasRows ? &e.rows : nullptr, e.number);
        }
        return;
      case Kind::kNetAnomaly:
        if (RtcHelperDelegate* d = Delegate("netAnomalyWithDataType")) (void)d->netAnomalyWithDataType(self, e.number);
        return;
      case Kind::kNeedRtcPlayAgain:
        if (RtcHelperDelegate* d = Delegate("needRtcPlayAgain")) (void)d->needRtcPlayAgain(self, e.flag);
        return;
      case Kind::kCameraCapturer: {
        std::lock_guard<std::mutex> lock(mu);
        if (gen != generation) return;
        cameraRunning = e.flag;
        if (!e.flag || !e.hasTrack) {
          preview.reset();
        } else if (!preview || preview->trackId != e.track.trackId) {
          preview = std::make_shared<const RtcTrack>(e.track);
        }
        return;
      }
    }
  }

  // ---------------------------------------------------------------- the event thread

  void Enqueue(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(qmu);
      if (!running) return;
      queue.push_back(std::move(job));
    }
    qcv.notify_all();
  }

  // One event thread at a time takes the queue: a thread let go of (an
  // unbind from the delegate) ends after its job, whatever follows.
  void Run(uint64_t run) {
    pthread_setname_np(pthread_self(), "orbrtc-events");
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(qmu);
        qcv.wait_for(lock, kNodeLookStep, [&] { return runs != run || !queue.empty(); });
        if (runs != run) return;
        if (!queue.empty()) {
          job = std::move(queue.front());
          queue.pop_front();
        }
      }
      if (job) {
        job();
      } else {
        Look();
      }
    }
  }

  void StartWorker() {
    uint64_t run = 0;
    {
      std::lock_guard<std::mutex> lock(qmu);
      running = true;
      run = ++runs;
      queue.clear();
    }
    worker = std::thread([this, run] { Run(run); });
  }

  void StopWorker() {
    {
      std::lock_guard<std::mutex> lock(qmu);
      running = false;
      ++runs;
      queue.clear();
    }
    qcv.notify_all();
    if (worker.joinable()) {
      if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
      } else {
        worker.join();
      }
    }
  }
};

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
  }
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

void RtcHelper::initWithConfig(const RtcConfigData& config) {
  mt::TRtcUiConfig body;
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
    const bool held = (it != state_->tracks.end() && it->second == track) || state_->preview == track;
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
