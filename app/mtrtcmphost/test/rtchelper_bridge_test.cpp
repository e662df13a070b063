// The desktop's RtcHelper against the real bridge program under
// BridgeProcess: the calls reach the bridge's engine, the engine's events
// reach the delegate in order on one thread, a message from any other node
// is dropped, an id above 128 bytes is refused, a stale mixed-audio answer
// asks the conference nothing, and a bridge that ends takes its handles and
// rings along and is reported once as status 1.
//
// The bridge runs with --test-relay: the test has its relay make events as
// the engine makes them (the reports go through the bridge's own RtcHelper,
// the mixed-audio map through the engine's map check). A stand-in of the
// stack's dispatcher in this process takes what the bridge posts there.

#include "mtrtcmphost/rtchelper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_child_fixture.h"
#include "framering/framering.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmphost/bridge_process.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

namespace rtchelperbridgetest {

using namespace std::chrono_literals;
using mtrtcmphost::RtcHelper;
using mtrtcmphost::RtcHelperApi;
using mtrtcmphost::RtcTrack;
using mtrtcmphost::RtcTrackPtr;

// The upper bound of the waits here. They return as soon as their condition holds, so the length
// is paid only by a test that fails.
constexpr auto kWait = 20s;

// One facade serves the whole process, and its counters run on from test to test. Tests therefore
// compare droppedMessages() and bridgeEnds() with a value read earlier, not with a fixed number.
RtcHelper& Helper() { return RtcHelper::sharedInstance(); }

// A bounded wait for a condition that no notification tells of (the
// camera's state, the facade's counters).
template <class Pred>
bool Eventually(Pred pred) {
  // The condition is asked again every 2 ms, so it has to be cheap and free of side effects.
  return bridgechildfixture::WaitUntil(kWait, 2ms, pred);
}

// ---------------------------------------------------------------- the stack's dispatcher

// What the bridge posts to the stack's dispatcher: the CSRCs of the
// terminal lookups (Ev_MT_RtcGetTerInfo_Cmd), in order.
struct BusLog {
  // Guards lookups, which the dispatcher's instance fills while the test's thread waits and reads.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<uint32_t> lookups;

  // Counts from the start of the test, not from the last wait: a test that has seen one lookup
  // waits for 2 to see the next. At least n is enough, as one message may carry several CSRCs;
  // false means the time ran out.
  bool WaitLookups(size_t n) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, kWait, [&] { return lookups.size() >= n; });
  }
  std::vector<uint32_t> Lookups() {
    std::lock_guard<std::mutex> lock(mu);
    return lookups;
  }
};

// Made at the first use and never deleted, so the dispatcher's instance cannot find it destroyed
// while the program exits.
BusLog& Bus() {
  static BusLog* log = new BusLog();
  return *log;
}

class BusIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg == nullptr || msg->event != EV_MTMSG) return;
    CMtMsg m;
    // The id is read only once the decoding has succeeded; a message that cannot be decoded is
    // ignored like one of another name.
    if (!m.Decode(msg->content, msg->length) || m.GetMsgId() != ev::Ev_MT_RtcGetTerInfo_Cmd) return;
    // GetBody gives null when the first body is not of this type, and such a lookup is not
    // recorded.
    const auto* csrcs = m.GetBody<mt::TMultiU32>(0);
    if (csrcs == nullptr) return;
    {
      // The block ends the lock before notify_all, so a woken waiter does not run into a mutex
      // that is still held.
      std::lock_guard<std::mutex> lock(Bus().mu);
      for (uint32_t c : csrcs->values()) Bus().lookups.push_back(c);
    }
    Bus().cv.notify_all();
  }
};
using BusApp = zTemplate<BusIns, 1, CAppNoData, 0>;

// ---------------------------------------------------------------- the delegate

class Recorder : public mtrtcmphost::RtcHelperDelegate {
 public:
  // An event is kept as one line of text, so that a test can compare a whole sequence with a list
  // of strings. The thread and the handle are kept beside it for the checks text cannot make.
  struct Event {
    std::string what;
    std::thread::id thread;
    // Null for events that bring no track.
    RtcTrackPtr track;
  };

  // True once at least n events have come since the recorder was made. More may have come or may
  // follow, so tests that want no others compare the list or its size as well.
  bool WaitCount(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kWait, [&] { return events_.size() >= n; });
  }
  // Waits for an event; its index, or -1.
  int WaitFor(const std::string& what) {
    std::unique_lock<std::mutex> lock(mu_);
    int found = -1;
    // Each wake scans the whole list, so an event that came before the call is found at once, and
    // of equal lines the last one's index is returned. The result of wait_for is not needed: after
    // a timeout found is still -1.
    cv_.wait_for(lock, kWait, [&] {
      for (size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].what == what) found = static_cast<int>(i);
      }
      return found >= 0;
    });
    return found;
  }
  // A copy, so the caller can walk it without the lock while further events are added.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  // Takes no lock of its own: Events() locks mu_, and a std::mutex must not be locked twice by one
  // thread.
  std::vector<std::string> Whats() {
    std::vector<std::string> out;
    for (const Event& e : Events()) out.push_back(e.what);
    return out;
  }
  size_t Count(const std::string& what) {
    size_t n = 0;
    for (const Event& e : Events()) n += e.what == what ? 1 : 0;
    return n;
  }

  bool log(RtcHelperApi&, const std::string& text) override { return Add("log " + text); }
  // The track events read as kind and sign, track id, stream id: "video+ v1 stream-1" for an
  // arrival, "video- v1 stream-1" for the removal. The handle is kept too, so that the two can be
  // compared.
  bool didReceiveRemoteVideoTrack(RtcHelperApi&, RtcTrackPtr t, const std::string& s) override {
    return Add("video+ " + t->trackId + " " + s, t);
  }
  bool didReceiveRemoteAudioTrack(RtcHelperApi&, RtcTrackPtr t, const std::string& s) override {
    return Add("audio+ " + t->trackId + " " + s, t);
  }
  bool didRemoveRemoteVideoTrack(RtcHelperApi&, RtcTrackPtr t, const std::string& s) override {
    return Add("video- " + t->trackId + " " + s, t);
  }
  bool didRemoveRemoteAudioTrack(RtcHelperApi&, RtcTrackPtr t, const std::string& s) override {
    return Add("audio- " + t->trackId + " " + s, t);
  }
  // Reads as "local video local-v 640x360"; a track reported without a size gives 0x0.
  bool didSetLocalVideoTrack(RtcHelperApi&, RtcTrackPtr t, uint64_t w, uint64_t h) override {
    return Add("local video " + t->trackId + " " + std::to_string(w) + "x" + std::to_string(h), t);
  }
  bool didSetLocalAudioTrack(RtcHelperApi&, RtcTrackPtr t) override { return Add("local audio " + t->trackId, t); }
  bool audioTrackCanBeHeard(RtcHelperApi&, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* list, bool local) override {
    // No list and an empty list are told apart: a null pointer gives "list none", an empty vector
    // just "list".
    std::string what = "heard" + Flags(heard) + " list";
    if (list == nullptr) {
      what += " none";
    } else {
      for (const std::string& id : *list) what += " " + id;
    }
    return Add(what + (local ? " local" : " received"));
  }
  bool videoTrackHasFrame(RtcHelperApi&, const std::map<std::string, bool>& frames, bool local) override {
    return Add("frames" + Flags(frames) + (local ? " local" : " received"));
  }
  bool status(RtcHelperApi&, int32_t status) override { return Add("status " + std::to_string(status)); }
  bool mixAudioWithTrackIdArray(RtcHelperApi&, const std::vector<std::string>& ids,
                                const std::vector<uint32_t>& csrcs) override {
    std::string what = "mix array";
    // The two vectors run in parallel, the CSRC at i belonging to the id at i, so csrcs has to be
    // at least as long as ids.
    for (size_t i = 0; i < ids.size(); ++i) what += " " + ids[i] + ":" + std::to_string(csrcs[i]);
    return Add(what);
  }
  // Answers every map with all its CSRCs.
  bool mixAudioWithTrackIdCsrcDictionary(RtcHelperApi&, const std::map<std::string, uint32_t>& map, bool,
                                         std::optional<std::vector<uint32_t>>* answer) override {
    std::string what = "mix map";
    // The answer names every CSRC of the map, in the order of the ids: for m1:11 and m2:12 it is
    // {11, 12}. It is filled in before the method returns, and its CSRCs are what the lookups on
    // the bus are compared with.
    std::vector<uint32_t> all;
    for (const auto& [id, csrc] : map) {
      what += " " + id + ":" + std::to_string(csrc);
      all.push_back(csrc);
    }
    *answer = all;
    return Add(what);
  }
  bool statisticWithDataArray(RtcHelperApi&, const std::vector<mtrtcmphost::RtcStatsData>* rows,
                              int32_t type) override {
    std::string what = "stats " + std::to_string(type);
    // Null rows and an empty list give the same line, "stats 0" for type 0.
    if (rows != nullptr) {
      for (const auto& r : *rows) what += " " + r.trackId + "/" + std::to_string(r.mediaType);
    }
    return Add(what);
  }
  bool netAnomalyWithDataType(RtcHelperApi&, int32_t type) override { return Add("anomaly " + std::to_string(type)); }
  bool needRtcPlayAgain(RtcHelperApi&, bool again) override { return Add(again ? "again yes" : "again no"); }

 private:
  // A std::map runs in the order of its keys, so the text does not depend on the order of the
  // entries in the message: " a1=1 a2=0".
  static std::string Flags(const std::map<std::string, bool>& flags) {
    std::string out;
    for (const auto& [id, value] : flags) out += " " + id + "=" + (value ? "1" : "0");
    return out;
  }
  bool Add(std::string what, RtcTrackPtr track = nullptr) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The id is taken on the thread that calls the delegate, which is what the check for a
      // single delivery thread rests on.
      events_.push_back({std::move(what), std::this_thread::get_id(), std::move(track)});
    }
    cv_.notify_all();
    return true;
  }

  // Guards events_, which the facade's delivery thread appends to while the test's thread waits
  // and copies.
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The frames' way: records what is asked for (no rings in these tests).
class FrameLog : public mtrtcmphost::RtcFrameSource {
 public:
  // Returns null for every request. With this source attachRenderer therefore gives null both for
  // a handle it refuses and for one it passes on; only the recorded "id WxH" line tells the two
  // apart.
  std::shared_ptr<framering::FrameRingReader> attach(const std::string& trackId, int width, int height) override {
    std::lock_guard<std::mutex> lock(mu_);
    attached_.push_back(trackId + " " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  void dropAll() override {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted, not just noted, so that a test can see that one ended bridge drops its rings once
    // and no more.
    ++drops_;
  }
  std::vector<std::string> Attached() {
    std::lock_guard<std::mutex> lock(mu_);
    return attached_;
  }
  int Drops() {
    std::lock_guard<std::mutex> lock(mu_);
    return drops_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> attached_;
  int drops_ = 0;
};

// ---------------------------------------------------------------- the reports

mt::TRtcUiTrack Track(const std::string& id, int32_t kind, const std::string& stream) {
  // Kind 1 is a video track and 0 an audio track. Local tracks are made with an empty stream id.
  mt::TRtcUiTrack t;
  t.set_track_id(id);
  t.set_kind(kind);
  t.set_stream_id(stream);
  return t;
}

// The entries go into the message in the order given; the delegate gets them as a std::map, sorted
// by id.
mt::TRtcUiMixAudioMap Map(std::initializer_list<std::pair<const char*, uint32_t>> entries) {
  mt::TRtcUiMixAudioMap m;
  for (const auto& [id, csrc] : entries) {
    mt::TRtcUiCsrc* e = m.add_entries();
    e->set_track_id(id);
    e->set_csrc(csrc);
  }
  return m;
}

// Wraps a plain value in a record with a single value field. T is named by the caller and V
// deduced, as in Value<mt::TS32>(0).
template <class T, class V>
T Value(V v) {
  T t;
  t.set_value(v);
  return t;
}

// One message of reports for the bridge's relay to make, in order.
class Reports {
 public:
  // Each report takes two bodies, the event's name and then its record, and the relay needs them
  // in these pairs. Returning the object lets a test chain its reports.
  Reports& Add(const char* event, const google::protobuf::Message& record) {
    msg_.AddBody(Value<mt::TString>(event));
    msg_.AddBody(record);
    return *this;
  }
  // All reports travel in one message, which keeps their order. False means that the encoding or
  // the post failed; what becomes of the reports shows only in the delegate and on the bus.
  bool SendTo(uint32_t node) {
    msg_.SetMsgId(ev::Ev_MtRtcUi_TestReport_Cmd);
    std::string bytes;
    if (!msg_.Encode(bytes)) return false;
    // The length is passed as 16 bits, so the encoded reports of one call have to stay below 65536
    // bytes.
    return ZurPost(MtAppInsId(kOrbRtcApp), EV_MTMSG, bytes.data(), static_cast<uint16_t>(bytes.size()), node, 0, 0,
                   MT_POST_TIMEOUT_MS) == 0;
  }

 private:
  CMtMsg msg_;
};

// ---------------------------------------------------------------- the fixture

class RtcHelperBridgeTest : public bridgechildfixture::BridgeChildTest {
 protected:
  RtcHelperBridgeTest() : BridgeChildTest("rtchelper") {}

  static void SetUpTestSuite() {
    BridgeChildTest::SetUpTestSuite();
    // A failed ASSERT in the base's set-up only leaves that function, so the failure has to be
    // asked for here. Returning leaves bus_ null, which the tear-down checks.
    if (HasFatalFailure()) return;
    bus_ = new BusApp();
    ASSERT_EQ(bus_->CreateApp("dispatch", kMtDispatchApp, 80, 1024, ZUR_APP_MIN_STACK), 0);
  }
  // The stand-in goes: other tests of the program run the stack's own.
  static void TearDownTestSuite() {
    // Still null when the base's set-up failed: there is no application to end.
    if (bus_ == nullptr) return;
    (void)ZurPost(ZurMakeIID(kMtDispatchApp, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0,
                  ZurMakeIID(0, CINSTANCE_ALIAS), 0, MT_POST_TIMEOUT_MS);
    // ZUR_QUIT is only a message, and the application's task may still run after it was posted.
    // The object is deleted only once the end is confirmed, within 10000 ms.
    if (ZurAppWaitEnded(kMtDispatchApp, bus_, 10000)) delete bus_;  // else leaked, never freed under its task
    bus_ = nullptr;
  }
  static inline BusApp* bus_ = nullptr;

  // The frame source and the delegate are in place before the facade is bound, so the first event
  // of the bridge already finds the recorder.
  void SetUp() override {
    {
      // The log belongs to the process, not to the test: lookups of an earlier test would count
      // towards WaitLookups.
      std::lock_guard<std::mutex> lock(Bus().mu);
      Bus().lookups.clear();
    }
    ASSERT_NO_FATAL_FAILURE(StartBridge({"--test-camera", "--test-audio", "--loopback-candidates", "--test-relay"}));
    Helper().setFrameSource(frames_);
    Helper().setDelegate(&recorder_);
    ASSERT_NO_FATAL_FAILURE(BindFacade());
  }

  // The facade outlives the fixture and holds the recorder by a plain pointer, so it has to let go
  // of it before the fixture's members are destroyed.
  void ReleaseFacade() override {
    Helper().setDelegate(nullptr);
    Helper().setFrameSource(nullptr);
  }

  // A member of the fixture, so each test begins with no events and its indexes into the list
  // start at 0.
  Recorder recorder_;
  std::shared_ptr<FrameLog> frames_ = std::make_shared<FrameLog>();
};

TEST_F(RtcHelperBridgeTest, TheEnginesEventsReachTheDelegateInOrderOnOneThread) {
  // As long as no status has come, the call counts as disconnected.
  EXPECT_TRUE(Helper().isWebRTCCallDisconnected()) << "before any status";
  mt::TRtcUiLocalTrack local;
  *local.mutable_track() = Track("local-v", 1, "");
  local.set_width(640);
  local.set_height(360);
  // Width and height stay unset: the audio report reaches a delegate method that takes no size.
  mt::TRtcUiLocalTrack localAudio;
  *localAudio.mutable_track() = Track("local-a", 0, "");
  mt::TRtcUiFlagMap heard;
  {
    auto* e = heard.add_entries();
    e->set_track_id("a1");
    e->set_value(true);
    e = heard.add_entries();
    e->set_track_id("a2");
    e->set_value(false);
    // Tells an empty list from none. The map called silent leaves it unset, and the delegate then
    // gets a null pointer and records "list none".
    heard.set_has_list(true);
    heard.add_list("a1");
  }
  mt::TRtcUiFlagMap silent;
  silent.set_is_local(true);
  mt::TRtcUiFlagMap frames;
  {
    auto* e = frames.add_entries();
    e->set_track_id("v1");
    e->set_value(true);
  }
  mt::TRtcUiMixAudio mixArray;
  // Ids and CSRCs are two parallel lists: the first id belongs to the first CSRC, giving "m1:11".
  mixArray.add_track_ids("m1");
  mixArray.add_csrcs(11);
  mt::TRtcUiStatistics stats;
  stats.set_data_type(1);
  stats.set_has_rows(true);
  auto* row = stats.add_rows();
  row->set_track_id("v1");
  row->set_media_type(1);
  // Without has_rows the delegate is called with no rows at all, and the line is just "stats 0".
  mt::TRtcUiStatistics noRows;
  noRows.set_data_type(0);

  // Sixteen reports in one message, one for each line of expected and in the same order. The
  // checks by index further down rest on this.
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_Status_Ntf, Value<mt::TS32>(0))
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("v1", 1, "stream-1"))
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("a1", 0, "stream-2"))
                  .Add(ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf, local)
                  .Add(ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf, localAudio)
                  .Add(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, heard)
                  .Add(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, silent)
                  .Add(ev::Ev_MtRtcUi_VideoTrackHasFrame_Ntf, frames)
                  .Add(ev::Ev_MtRtcUi_MixAudioArray_Ntf, mixArray)
                  .Add(ev::Ev_MtRtcUi_Statistic_Ntf, stats)
                  .Add(ev::Ev_MtRtcUi_Statistic_Ntf, noRows)
                  .Add(ev::Ev_MtRtcUi_NetAnomaly_Ntf, Value<mt::TS32>(1))
                  .Add(ev::Ev_MtRtcUi_NeedRtcPlayAgain_Ntf, Value<mt::TBOOL32>(true))
                  .Add(ev::Ev_MtRtcUi_Log_Ntf, Value<mt::TString>("a line of the engine"))
                  .Add(ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf, Track("v1", 1, "stream-1"))
                  .Add(ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf, Track("a1", 0, "stream-2"))
                  .SendTo(bridge_->Node()));
  const std::vector<std::string> expected = {
      "status 0",
      "video+ v1 stream-1",
      "audio+ a1 stream-2",
      "local video local-v 640x360",
      "local audio local-a",
      "heard a1=1 a2=0 list a1 received",
      "heard list none local",
      "frames v1=1 received",
      "mix array m1:11",
      "stats 1 v1/1",
      "stats 0",
      "anomaly 1",
      "again yes",
      "log a line of the engine",
      "video- v1 stream-1",
      "audio- a1 stream-2",
  };
  // An ASSERT, because the checks below index the events up to 15 and would read past the end of a
  // shorter list.
  ASSERT_TRUE(recorder_.WaitCount(expected.size()));
  EXPECT_EQ(recorder_.Whats(), expected);
  const std::vector<Recorder::Event> events = recorder_.Events();
  // All events must share the first one's thread, and that thread must not be the test's own: the
  // delegate is not called from within a call of the facade.
  for (const Recorder::Event& e : events) {
    EXPECT_EQ(e.thread, events[0].thread) << e.what;
    EXPECT_NE(e.thread, std::this_thread::get_id()) << e.what;
  }
  EXPECT_FALSE(Helper().isWebRTCCallDisconnected()) << "the last status is 0";
  // The handle of a removed track is the one of its arrival.
  EXPECT_EQ(events[1].track, events[14].track);
  // The handles themselves are compared, not their ids: a new handle with the same id would fail.
  EXPECT_EQ(events[2].track, events[15].track);
  EXPECT_EQ(events[1].track->kind, RtcTrack::Kind::kVideo);
  EXPECT_EQ(events[2].track->kind, RtcTrack::Kind::kAudio);
  EXPECT_EQ(events[3].track->streamId, "");
  // Frames come for the local video track, never for a removed one or for
  // audio.
  EXPECT_EQ(Helper().attachRenderer(events[3].track, 320, 180), nullptr);
  // The arrival's handle, whose track was removed by event 14. The test still holds it, but it no
  // longer gets frames.
  EXPECT_EQ(Helper().attachRenderer(events[1].track, 320, 180), nullptr);
  EXPECT_EQ(Helper().attachRenderer(events[4].track, 320, 180), nullptr);
  // All three calls returned null because of the recording source; this list shows that only the
  // first got as far as asking for frames.
  EXPECT_EQ(frames_->Attached(), std::vector<std::string>{"local-v 320x180"});
  EXPECT_EQ(recorder_.Events().size(), expected.size()) << "nothing else";
}

TEST_F(RtcHelperBridgeTest, TheCallsReachTheBridgesEngine) {
  EXPECT_FALSE(Helper().isCameraCapturerRunning());
  EXPECT_EQ(Helper().localPreviewTrack(), nullptr);
  // The call returns before the camera runs, so the state is waited for and not read at once.
  Helper().startCameraCapturerDevice();
  ASSERT_TRUE(Eventually([] { return Helper().isCameraCapturerRunning(); }));
  // There is a preview handle only while the capturer runs: null before the start, as checked
  // above, and null again after the stop.
  const RtcTrackPtr preview = Helper().localPreviewTrack();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->kind, RtcTrack::Kind::kVideo);
  EXPECT_EQ(Helper().attachRenderer(preview, 480, 270), nullptr);
  EXPECT_EQ(Helper().attachRenderer(preview, 4000, 270), nullptr) << "beyond the largest frame";
  // One entry: the request 4000 wide was refused before it reached the source.
  EXPECT_EQ(frames_->Attached(), std::vector<std::string>{preview->trackId + " 480x270"});

  mtrtcmphost::RtcConfigData config;
  // These values come back in the bridge's log as "camera:1 microphone:0 band:3 image:1280x720";
  // the microphone is 0 because it is not set here.
  config.isCameraOn = true;
  config.staticImagePath = "/nonexistent/still.png";
  config.staticImageWidth = 1280;
  config.staticImageHeight = 720;
  config.sendBandType = 3;
  Helper().initWithConfig(config);
  Helper().turnOnCamera(true);
  // No call is connected in this test, so the line expected of the engine is the one that says it
  // returned.
  Helper().statisticRepeat(true);
  // Both forms of the argument are sent, an id and none.
  Helper().initAssistantStreamId(std::string("assistant-1"));
  Helper().initAssistantStreamId(std::nullopt);
  Helper().callDisconnected();
  Helper().stopCameraCapturerDevice();
  ASSERT_TRUE(Eventually([] { return !Helper().isCameraCapturerRunning(); }));
  EXPECT_EQ(Helper().localPreviewTrack(), nullptr);
  // The handle is the same as before, but its preview has ended, so the size of the list below
  // stays 1.
  EXPECT_EQ(Helper().attachRenderer(preview, 480, 270), nullptr);
  EXPECT_EQ(frames_->Attached().size(), 1u) << "no frames of a preview that ended";
  // The other camera (it restarts the capture the engine chose).
  Helper().switchCamera();

  // The bridge's own log tells what its engine did. The calls are posts:
  // the bridge is stopped once it has taken the last of them, or the stop
  // could overtake them.
  const std::vector<const char*> lines = {
      "WebRTCHelper startCameraCapturerDevice",
      "RtcRelay initWithConfig camera:1 microphone:0 band:3 image:1280x720",
      "WebRTCHelper turnOnCamera:1",
      "RtcRelay Ev_MtRtcUi_SwitchCamera_Cmd",
      "WebRTCHelper stopCapture",
      "statisticRepeat isCallDisconnected return",
      "RtcRelay Ev_MtRtcUi_InitAssistantStreamId_Cmd",
      "WebRTCHelper callDisconnected:0",
      "WebRTCHelper stopCameraCapturerDevice"};
  const auto holdsAll = [&] {
    // Read anew at each poll, since the bridge goes on writing while the test waits.
    const std::string log = BridgeLog();
    for (const char* line : lines) {
      if (log.find(line) == std::string::npos) return false;
    }
    return true;
  };
  // An EXPECT, so that after a timeout the test goes on to the loop below, which names each line
  // that is missing.
  EXPECT_TRUE(Eventually(holdsAll));
  // The facade lets go of the bridge before the stop; a bridge that ends while bound is reported
  // to the delegate as status 1.
  Helper().unbind();
  ASSERT_TRUE(bridge_->Stop());
  // Read once more after the stop, when the bridge writes no further lines.
  const std::string log = BridgeLog();
  for (const char* line : lines) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // find gives npos, the largest size_t, for a line that is not there, and that would pass as the
  // later one. The loop above has to check first that both are present.
  EXPECT_LT(log.find("WebRTCHelper turnOnCamera:1"), log.find("WebRTCHelper callDisconnected:0")) << "in order";
}

// The account's HD right, given to the facade at the login, reaches the
// bridge's engine with the next call's configuration, before the engine
// applies it; a right taken away reaches it the same way.
TEST_F(RtcHelperBridgeTest, TheAccountsHdRightReachesTheBridgesEngineWithTheCallsConfiguration) {
  mtrtcmphost::RtcConfigData config;
  config.isCameraOn = false;
  config.staticImageWidth = 1280;
  config.staticImageHeight = 704;
  config.sendBandType = 3;
  // The facade is shared by the process, so this holds only while no earlier test leaves the right
  // set. This test ends with it taken away again.
  EXPECT_FALSE(Helper().ability());
  Helper().initWithAbility(true);
  // The facade knows the right at once. The bridge's line is looked for only after initWithConfig,
  // the call that carries it over.
  EXPECT_TRUE(Helper().ability());
  Helper().initWithConfig(config);
  const auto logged = [&](const char* line) {
    return Eventually([&] { return BridgeLog().find(line) != std::string::npos; });
  };
  // Waited for before the right is taken away, so the two configurations are seen one after the
  // other.
  ASSERT_TRUE(logged("WebRTCHelper initWithAbility:1"));
  Helper().initWithAbility(false);
  Helper().initWithConfig(config);
  ASSERT_TRUE(logged("WebRTCHelper initWithAbility:0"));
  Helper().unbind();
  ASSERT_TRUE(bridge_->Stop());
  const std::string log = BridgeLog();
  // Both calls send the same configuration and so log the same line; find gives the first, which
  // belongs to the call with the right.
  const size_t configured = log.find("RtcRelay initWithConfig camera:0 microphone:0 band:3 image:1280x704");
  ASSERT_NE(configured, std::string::npos);
  // The bridge notes the configuration it took and only then hands the right to the engine. The
  // line on the right is known to be there, since logged() waited for it.
  EXPECT_LT(configured, log.find("WebRTCHelper initWithAbility:1"));
  EXPECT_LT(log.find("WebRTCHelper initWithAbility:1"), log.find("WebRTCHelper initWithAbility:0")) << "in order";
}

TEST_F(RtcHelperBridgeTest, ThePreviewsFramesComeByItsHandleThroughTheBridgesFrameClient) {
  // SetUp installed the recording source, which never gives a reader; without it attachRenderer
  // opens a real ring.
  Helper().setFrameSource(nullptr);  // the bound bridge's frames
  Helper().startCameraCapturerDevice();
  ASSERT_TRUE(Eventually([] { return Helper().isCameraCapturerRunning(); }));
  const RtcTrackPtr preview = Helper().localPreviewTrack();
  ASSERT_NE(preview, nullptr);
  const std::shared_ptr<framering::FrameRingReader> reader = Helper().attachRenderer(preview, 320, 180);
  ASSERT_NE(reader, nullptr);
  const std::shared_ptr<framering::FrameChannelClient> client = bridge_->FrameClient();
  ASSERT_NE(client, nullptr);
  // The facade hands out the bridge's own client, not a second one: the pointers are equal.
  EXPECT_EQ(Helper().frameClient(), client) << "the window reads the rings' channel through the facade";
  std::optional<framering::FrameView> frame;
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (!frame && std::chrono::steady_clock::now() < end) {
    (void)client->waitDoorbell(100);
    // Tried after every wait, whether the doorbell rang or the 100 ms ran out, so a frame that was
    // already in the ring is not missed. The loop ends with the first frame or after kWait.
    frame = reader->acquire();
  }
  ASSERT_TRUE(frame) << "no frame of the preview";
  // The frame has to fit the size asked for, 320x180, but its exact size is left open. The view is
  // read before release() gives the frame back to the ring.
  EXPECT_GT(frame->width, 0);
  EXPECT_LE(frame->width, 320);
  EXPECT_LE(frame->height, 180);
  EXPECT_GT(frame->sourceWidth, 0);
  (void)reader->release();
  Helper().stopCameraCapturerDevice();
  ASSERT_TRUE(Eventually([] { return !Helper().isCameraCapturerRunning(); }));
}

TEST_F(RtcHelperBridgeTest, AnAnswerToAnOlderMixedAudioMapAsksTheConferenceNothing) {
  // Two maps in a row: the desktop's answer to the first comes when the
  // second is the bridge's last.
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_MixAudioMap_Ntf, Map({{"m1", 11}, {"m2", 12}}))
                  .Add(ev::Ev_MtRtcUi_MixAudioMap_Ntf, Map({{"m1", 21}}))
                  .SendTo(bridge_->Node()));
  // The lookup comes from the answer to the second map, so by then the delegate has been given
  // both maps and the counts below need no wait of their own.
  ASSERT_TRUE(Bus().WaitLookups(1));
  ASSERT_EQ(recorder_.Count("mix map m1:11 m2:12"), 1u);
  ASSERT_EQ(recorder_.Count("mix map m1:21"), 1u);
  // Had the answer to the first map been taken, 11 and 12 would stand in this list too.
  EXPECT_EQ(Bus().Lookups(), std::vector<uint32_t>{21}) << "only the answer to the last map";

  // The same map again is no change; after the restart of the statistics it
  // is sent again, and answered.
  ASSERT_TRUE(Reports().Add(ev::Ev_MtRtcUi_MixAudioMap_Ntf, Map({{"m1", 21}})).SendTo(bridge_->Node()));
  // Has to lie between the two reports of m1:21: the one before it is the same map again and is
  // not sent, the one after it is sent as if it were new.
  Helper().restartMixAudioStatistic();
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_MixAudioMap_Ntf, Map({{"m1", 21}}))
                  .Add(ev::Ev_MtRtcUi_MixAudioMap_Ntf, Map({{"m3", 31}}))
                  .SendTo(bridge_->Node()));
  // The second lookup is for 31 alone. The repeated m1:21 is answered as well, but m3:31 is the
  // bridge's last map by then, so that answer is stale.
  ASSERT_TRUE(Bus().WaitLookups(2));
  ASSERT_GE(recorder_.WaitFor("mix map m3:31"), 0);
  // Once from the first pair and once after the restart; the repeat before the restart adds none.
  // Events come in order, so with m3:31 seen no earlier map is still on its way.
  EXPECT_EQ(recorder_.Count("mix map m1:21"), 2u);
  EXPECT_EQ(Bus().Lookups(), (std::vector<uint32_t>{21, 31}));
}

// The accept callback of the second node.
std::atomic<uint32_t> g_acceptedNode{0};
int OnAccept(uint32_t node, uint16_t*, uint32_t, uint16_t) {
  // Keeps the accepted end of the connection, the node the test posts to. It is atomic because the
  // test polls it while the callback may run on another thread.
  g_acceptedNode.store(node);
  return 1;
}

TEST_F(RtcHelperBridgeTest, AMessageFromAnotherNodeIsDropped) {
  // A second node into this process, next to the bridge's.
  g_acceptedNode.store(0);
  // Port 0 lets the system choose a free one, which getsockname reads back below.
  const int listener = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, &OnAccept);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  // The process connects to its own listener, so it holds both ends, and what is posted to the
  // accepted end comes back in as from another node. The address is passed in network order, the
  // port in host order.
  const uint32_t other = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), ntohs(addr.sin_port), 10, 3, 3000, nullptr, 0);
  ASSERT_NE(other, 0u);
  // The accepted node is the target of the posts below, so they must wait until the callback has
  // stored it.
  ASSERT_TRUE(Eventually([] { return g_acceptedNode.load() != 0; }));

  // A status and a track from that node, to the facade's application.
  const uint64_t dropped = Helper().droppedMessages();
  // Posts straight to the facade's application and not through Reports, whose events would come
  // from the bridge's node.
  auto post = [](const char* name, const google::protobuf::Message& body) {
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.AddBody(body);
    std::string bytes;
    return msg.Encode(bytes) && ZurPost(MtAppInsId(kOrbRtcApp), EV_MTMSG, bytes.data(),
                                        static_cast<uint16_t>(bytes.size()), g_acceptedNode.load(), 0, 0,
                                        MT_POST_TIMEOUT_MS) == 0;
  };
  // Both are well-formed events that would be delivered if they came from the bridge, as "status
  // 0" and "video+ intruder s". Only the node they come from is wrong.
  ASSERT_TRUE(post(ev::Ev_MtRtcUi_Status_Ntf, Value<mt::TS32>(0)));
  ASSERT_TRUE(post(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("intruder", 1, "s")));
  ASSERT_TRUE(Eventually([&] { return Helper().droppedMessages() == dropped + 2; }));
  (void)ZurDisconnectTcpNode(other);
  (void)ZurCloseTcpNode(listener);

  // The bridge's own events still come, and nothing of the other node's.
  ASSERT_TRUE(Reports().Add(ev::Ev_MtRtcUi_Status_Ntf, Value<mt::TS32>(2)).SendTo(bridge_->Node()));
  // Sent after the two drops were counted, so when this status has come the whole list can be
  // checked for traces of the other node.
  ASSERT_GE(recorder_.WaitFor("status 2"), 0);
  EXPECT_EQ(recorder_.Whats(), std::vector<std::string>{"status 2"});
  // Status 2 does not count as disconnected; status 1 does, as the test of the ended bridge shows.
  EXPECT_FALSE(Helper().isWebRTCCallDisconnected());
}

TEST_F(RtcHelperBridgeTest, AnIdAbove128BytesIsRefused) {
  const uint64_t dropped = Helper().droppedMessages();
  // Exactly at the limit, and so still taken; the two reports ahead of it go one byte over, one in
  // the track id and one in the stream id.
  const std::string longest(128, 'y');
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track(std::string(129, 'x'), 1, "s1"))
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("v1", 1, std::string(129, 's')))
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track(longest, 1, "s1"))
                  .SendTo(bridge_->Node()));
  // The good report is the last of the three and events keep their order, so once it is here the
  // other two have been dealt with, and the counters can be read without a wait.
  ASSERT_GE(recorder_.WaitFor("video+ " + longest + " s1"), 0);
  EXPECT_EQ(recorder_.Events().size(), 1u);
  EXPECT_EQ(Helper().droppedMessages(), dropped + 2);
}

TEST_F(RtcHelperBridgeTest, ABridgeThatEndsDropsItsHandlesAndRingsAndIsReportedOnceAsStatus1) {
  // No width or height is set, which is why the delegate's line further down ends in 0x0.
  mt::TRtcUiLocalTrack local;
  *local.mutable_track() = Track("local-v", 1, "");
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_Status_Ntf, Value<mt::TS32>(0))
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("v1", 1, "stream-1"))
                  .Add(ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf, local)
                  .SendTo(bridge_->Node()));
  ASSERT_TRUE(recorder_.WaitCount(3));
  // The handles are kept beyond the end of the bridge, to show that the facade refuses them
  // afterwards.
  const RtcTrackPtr remote = recorder_.Events()[1].track;
  const RtcTrackPtr mine = recorder_.Events()[2].track;
  EXPECT_EQ(Helper().attachRenderer(remote, 64, 36), nullptr);
  // One request reached the source: the null returned above comes from the recording source, not
  // from a refusal.
  ASSERT_EQ(frames_->Attached().size(), 1u);
  const uint64_t ends = Helper().bridgeEnds();

  const pid_t first = bridge_->Pid();
  // SIGKILL cannot be caught, so the bridge has no chance to report its own end. The status 1
  // below has to be made in this process.
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_GE(recorder_.WaitFor("status 1"), 0);
  EXPECT_TRUE(Helper().isWebRTCCallDisconnected());
  // Read without a wait as soon as status 1 is seen, so the rings have to be dropped before the
  // delegate is told.
  EXPECT_EQ(frames_->Drops(), 1) << "the rings of the bridge that ended";
  // The delegate got no removal event for these tracks; the end of the bridge alone makes their
  // handles useless.
  EXPECT_EQ(Helper().attachRenderer(remote, 64, 36), nullptr);
  EXPECT_EQ(Helper().attachRenderer(mine, 64, 36), nullptr);
  EXPECT_EQ(frames_->Attached().size(), 1u) << "no frames asked for with a handle of the bridge that ended";

  // The next bridge: the facade follows it, its events come as before.
  ASSERT_TRUE(Eventually([&] { return bridge_->Starts() == 2 && bridge_->Node() != 0; }));
  EXPECT_NE(bridge_->Pid(), first);
  Helper().restartMixAudioStatistic();  // any call: the facade is bound to the new bridge before it
  ASSERT_TRUE(Reports()
                  .Add(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, Track("v1", 1, "stream-1"))
                  .Add(ev::Ev_MtRtcUi_Status_Ntf, Value<mt::TS32>(0))
                  .SendTo(bridge_->Node()));
  // Three events before the end, status 1, and two of the next bridge.
  ASSERT_TRUE(recorder_.WaitCount(6));
  // The whole list shows that status 1 came once and that no "video-" was made up for the track of
  // the ended bridge.
  EXPECT_EQ(recorder_.Whats(), (std::vector<std::string>{"status 0", "video+ v1 stream-1", "local video local-v 0x0",
                                                          "status 1", "video+ v1 stream-1", "status 0"}));
  EXPECT_EQ(Helper().bridgeEnds(), ends + 1);
  // Binding to the next bridge drops nothing more.
  EXPECT_EQ(frames_->Drops(), 1);
  const std::vector<Recorder::Event> events = recorder_.Events();
  // The last but one of six, index 4: the second arrival of v1.
  const RtcTrackPtr again = events[events.size() - 2].track;
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, remote) << "a new handle for the new bridge's track";
  EXPECT_EQ(Helper().attachRenderer(remote, 64, 36), nullptr);
  EXPECT_EQ(Helper().attachRenderer(again, 64, 36), nullptr);
  // One request from before the end and one with the new handle. The old handle added none,
  // although its track has the same id.
  EXPECT_EQ(frames_->Attached().size(), 2u);
  EXPECT_FALSE(Helper().isWebRTCCallDisconnected());
}

}  // namespace rtchelperbridgetest
