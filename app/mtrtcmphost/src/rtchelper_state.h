#pragma once
// The state of the desktop's RtcHelper (rtchelper.cpp, and the devices in
// rtchelper_devices.cpp): the bound bridge, the track handles, the event
// thread, the mirror of the bridge's devices and the device calls waiting
// for their answers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
#include "mtrtcmphost/rtchelper.h"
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

namespace rtchelper_detail {

// The log module of the bridge's host (BridgeProcess registers it too).
constexpr const char* kHelperMdl = "MtRtcMpHost";
constexpr uint32_t kOrbRtcInsId = MtAppInsId(kOrbRtcApp);
// No status reported yet (isWebRTCCallDisconnected answers YES).
constexpr int32_t kNoStatus = -1;
constexpr int32_t kStatusDisconnected = 1;
// While bound, how often the event thread looks whether the bridge's node
// changed (a bridge started again).
constexpr auto kNodeLookStep = std::chrono::milliseconds(100);

using TrackKey = std::pair<RtcTrack::Kind, std::string>;

}  // namespace rtchelper_detail

// The bridge's devices as it last pushed them (rtchelper_devices.cpp reads
// them); known: a push of the bound bridge came.
struct RtcDeviceMirror {
  bool known = false;
  RtcUiAudioSide inputs;
  RtcUiAudioSide outputs;
  std::vector<RtcCameraDevice> cameras;
  int16_t cameraIndex = 0;
};

// A device call waiting for its answer.
struct RtcDeviceCallWait {
  bool done = false;
  bool ok = false;
  uint32_t volume = 0;
  std::optional<RtcTrack> preview;
};

struct RtcHelper::State final : RtcHelperInbox {
  using TrackKey = rtchelper_detail::TrackKey;
  explicit State(RtcHelper& facade) : self(facade) {}

  RtcHelper& self;
  std::atomic<RtcHelperDelegate*> delegate{nullptr};
  std::atomic<RtcAudioDeviceTestDelegate*> deviceDelegate{nullptr};
  std::atomic<int32_t> lastStatus{rtchelper_detail::kNoStatus};
  std::atomic<uint64_t> dropped{0};
  std::atomic<uint64_t> ends{0};
  // The account's HD right, sent with every configuration.
  std::atomic<bool> is1080PEnable{false};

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
  // The settings camera as its last start and stop left it (the bridge
  // answered the start), and its preview's handle while it runs.
  bool settingRunning = false;
  RtcTrackPtr settingPreview;
  void DropSettingLocked() {
    settingRunning = false;
    settingPreview.reset();
  }
  std::shared_ptr<RtcFrameSource> frames;        // set by setFrameSource
  std::shared_ptr<RtcFrameSource> bridgeFrames;  // the bound bridge's
  std::shared_ptr<RtcFrameSource> FramesLocked() const { return frames ? frames : bridgeFrames; }
  RtcDeviceMirror devices;

  // ---- the device calls waiting for their answers: below, under cmu
  std::mutex cmu;
  std::condition_variable ccv;
  uint32_t lastCallSeq = 0;
  std::map<uint32_t, RtcDeviceCallWait> calls;

  // The answer of call seq (an unknown number: one that timed out, dropped).
  void Answered(uint32_t seq, bool ok, uint32_t volume, std::optional<RtcTrack> preview = std::nullopt) {
    {
      std::lock_guard<std::mutex> lock(cmu);
      auto it = calls.find(seq);
      if (it == calls.end()) {
        MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper] the answer to device call %u came late: dropped", seq);
        return;
      }
      it->second = {true, ok, volume, std::move(preview)};
    }
    ccv.notify_all();
  }
  // The bridge ended or the facade let go: every waiting call is answered
  // "not done" at once.
  void FailCalls() {
    {
      std::lock_guard<std::mutex> lock(cmu);
      for (auto& [seq, wait] : calls) {
        if (!wait.done) wait = {true, false, 0, std::nullopt};
      }
    }
    ccv.notify_all();
  }
  // A device call of the facade: posted to the bridge, then its answer
  // waited for, at most `bound`. Nullopt when no bridge runs or no answer
  // came in time (WARN).
  std::optional<RtcDeviceCallWait> Request(const char* name, mt::TRtcUiDeviceCall body,
                                           std::chrono::milliseconds bound);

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
    return ZurPost(rtchelper_detail::kOrbRtcInsId, EV_MTMSG, buf.data(), len, node, rtchelper_detail::kOrbRtcInsId, 0,
                   MT_POST_TIMEOUT_MS) == 0;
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
    if (!PostTo(to, msg))
      MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper::Call] %s not sent: no bridge runs", name);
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
    devices = RtcDeviceMirror();  // the bridge pushes its own when told
    // Added to the node's watchers: the bus's own watch on the bridge's
    // subscriptions stays, so a bridge that ends is gone from them before the
    // call's end is routed.
    const int watched = ZurNodeDiscCBRegQ(to, kOrbRtcApp, 1);
    if (watched != 0 && watched != 7) {
      MT_LOG_WARN(rtchelper_detail::kHelperMdl, "[RtcHelper] the end of node %u is not watched (%d)", to, watched);
    }
    CMtMsg bind;
    bind.SetMsgId(ev::Ev_MtRtcUi_Bind_Cmd);
    if (!PostTo(to, bind))
      MT_LOG_WARN(rtchelper_detail::kHelperMdl, "[RtcHelper] the bridge at node %u was not told of the facade", to);
    MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper] bound to the bridge at node %u", to);
  }

  // The bound bridge ended: its handles go at once, its rings and the status
  // in order with its events.
  void LostLocked() {
    MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper] the bridge at node %u ended", node);
    (void)ZurNodeDelDiscCB(node, kOrbRtcApp, 1);
    node = 0;
    ++generation;
    tracks.clear();
    preview.reset();
    cameraRunning = false;
    DropSettingLocked();
    devices = RtcDeviceMirror();
    FailCalls();
    ends.fetch_add(1);
    std::shared_ptr<RtcFrameSource> source = FramesLocked();
    Enqueue([this, source] {
      if (source) source->dropAll();
      lastStatus.store(rtchelper_detail::kStatusDisconnected);
      if (RtcHelperDelegate* d = Delegate("status")) (void)d->status(self, rtchelper_detail::kStatusDisconnected);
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
    MT_LOG_WARN(rtchelper_detail::kHelperMdl, "[RtcHelper] a message \"%s\" from node %u dropped: %s", shown.c_str(),
                from, why);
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
    // The mirror and the answers are taken at once (a call waits for its
    // answer; the devices pushed before an answer are in the mirror by
    // then); the rest goes to the delegates in order.
    if (event->kind == RtcUiEvent::Kind::kDevices) {
      std::lock_guard<std::mutex> lock(mu);
      if (gen != generation) return;
      devices.known = true;
      devices.inputs = std::move(event->inputs);
      devices.outputs = std::move(event->outputs);
      devices.cameras = std::move(event->cameras);
      devices.cameraIndex = event->cameraIndex;
      return;
    }
    if (event->kind == RtcUiEvent::Kind::kDeviceAnswer) {
      Answered(event->seq, event->flag, event->volume,
               event->hasTrack ? std::optional<RtcTrack>(event->track) : std::nullopt);
      return;
    }
    Enqueue([this, e = std::move(*event), gen, from] { Deliver(e, gen, from); });
  }

  RtcHelperDelegate* Delegate(const char* what) const {
    RtcHelperDelegate* d = delegate.load();
    if (d == nullptr) MT_LOG_DEBUG(rtchelper_detail::kHelperMdl, "[RtcHelper] %s: self.delegate==nil", what);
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
          MT_LOG_INFO(rtchelper_detail::kHelperMdl, "[RtcHelper] the answer to mixed-audio map %u was not sent", e.seq);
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
      case Kind::kAudioDeviceChanged:
        if (RtcAudioDeviceTestDelegate* d = deviceDelegate.load()) {
          d->audioDeviceChangedWithType(self, e.number);
        } else {
          MT_LOG_DEBUG(rtchelper_detail::kHelperMdl, "[RtcHelper] audioDeviceChangedWithType: no device delegate");
        }
        return;
      case Kind::kAudioPower:
        if (RtcAudioDeviceTestDelegate* d = deviceDelegate.load()) {
          d->receiveAudioPower(self, e.power, e.number);
        } else {
          MT_LOG_DEBUG(rtchelper_detail::kHelperMdl, "[RtcHelper] receiveAudioPower: no device delegate");
        }
        return;
      case Kind::kDevices:
      case Kind::kDeviceAnswer:
        return;  // taken when they came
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
        qcv.wait_for(lock, rtchelper_detail::kNodeLookStep, [&] { return runs != run || !queue.empty(); });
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

}  // namespace mtrtcmphost
