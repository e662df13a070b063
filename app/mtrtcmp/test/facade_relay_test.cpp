// The facade as the process's one and the engine's delegate: each engine
// event reaches the facade's delegate unchanged (the statistics tick's
// quality calls through the engine's own statistics code), traced events log
// the facade's name, and an event without a delegate or without an answer is
// dropped with its log line; the singleton is not made again once destroyed.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtrtcmp_fixture.h"
#include "rtccapturer.h"
#include "rtchelper.h"
#include "stats_support.h"
#include "webrtchelper.h"

namespace {

using mtrtcmp::RtcHelper;
using mtrtcmp::RtcHelperDelegate;
using mtrtcmp::RtcStatsData;
using mtrtcmp::WebRTCHelper;
using mtrtcmp::WebRTCHelperDelegate;

// Notes every event as text.
class FacadeRecordingDelegate : public RtcHelperDelegate {
 public:
  // One text per call in order of arrival. The tests compare whole texts, so the wording and
  // spacing built in the overrides below is part of what they expect.
  std::vector<std::string> events;
  std::vector<const RtcHelper*> helpers;
  // What mixAudioWithTrackIdCsrcDictionary hands back. An empty optional stands for a delegate
  // that is called and answers, but has no list to give.
  std::optional<std::vector<uint32_t>> mixAnswer;
  std::mutex mutex;

  // Every override ends here. The true returned tells the facade that the event was answered; with
  // it the tests expect no "selector(...)==nil" line, so an override must pass this result on.
  bool Note(RtcHelper& h, const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
    helpers.push_back(&h);
    return true;
  }
  // Hands over the events and leaves the list empty under the same lock, so that one recorder can
  // serve many rows without the events of one showing up in the next.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    helpers.clear();
    return std::exchange(events, {});
  }

  bool log(RtcHelper& h, const std::string& text) override { return Note(h, "log " + text); }
  // The track itself is not kept: the text has 1 for a null track and 0 for a real one, so a null
  // track for stream s1 reads "1 s1".
  bool didReceiveRemoteVideoTrack(RtcHelper& h, std::shared_ptr<rtcf::VideoTrack> t, const std::string& id) override {
    return Note(h, "didReceiveRemoteVideoTrack " + std::to_string(t == nullptr) + " " + id);
  }
  bool didReceiveRemoteAudioTrack(RtcHelper& h, std::shared_ptr<rtcf::AudioTrack> t, const std::string& id) override {
    return Note(h, "didReceiveRemoteAudioTrack " + std::to_string(t == nullptr) + " " + id);
  }
  bool didRemoveRemoteVideoTrack(RtcHelper& h, std::shared_ptr<rtcf::MediaStreamTrack> t,
                                 const std::string& id) override {
    return Note(h, "didRemoveRemoteVideoTrack " + id);
  }
  bool didRemoveRemoteAudioTrack(RtcHelper& h, std::shared_ptr<rtcf::MediaStreamTrack> t,
                                 const std::string& id) override {
    return Note(h, "didRemoveRemoteAudioTrack " + id);
  }
  bool didSetLocalVideoTrack(RtcHelper& h, std::shared_ptr<rtcf::VideoTrack>, uint64_t w, uint64_t ht) override {
    return Note(h, "didSetLocalVideoTrack " + std::to_string(w) + "x" + std::to_string(ht));
  }
  bool didSetLocalAudioTrack(RtcHelper& h, std::shared_ptr<rtcf::AudioTrack>) override {
    return Note(h, "didSetLocalAudioTrack");
  }
  // The map is walked in key order, which keeps the text the same from run to run. The array may
  // be null and is then noted as "null"; otherwise its size stands in brackets, so one heard id
  // gives "[1]".
  bool audioTrackCanBeHeard(RtcHelper& h, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocal) override {
    std::string text = "audioTrackCanBeHeard";
    for (const auto& [id, on] : heard) text += " " + id + "=" + std::to_string(on);
    text += heardArray ? " [" + std::to_string(heardArray->size()) + "]" : " null";
    return Note(h, text + " local=" + std::to_string(isLocal));
  }
  bool videoTrackHasFrame(RtcHelper& h, const std::map<std::string, bool>& frames, bool isLocal) override {
    std::string text = "videoTrackHasFrame";
    for (const auto& [id, on] : frames) text += " " + id + "=" + std::to_string(on);
    return Note(h, text + " local=" + std::to_string(isLocal));
  }
  bool status(RtcHelper& h, int32_t s) override { return Note(h, "status " + std::to_string(s)); }
  // Notes the two sizes, not the contents: two ids with two csrcs read "2 2".
  bool mixAudioWithTrackIdArray(RtcHelper& h, const std::vector<std::string>& ids,
                                const std::vector<uint32_t>& csrcs) override {
    return Note(h, "mixAudioWithTrackIdArray " + std::to_string(ids.size()) + " " + std::to_string(csrcs.size()));
  }
  // Two results leave here. The return value says that the event was answered, and the list goes
  // out through answer, which must not be null.
  bool mixAudioWithTrackIdCsrcDictionary(RtcHelper& h, const std::map<std::string, uint32_t>& m, bool play,
                                         std::optional<std::vector<uint32_t>>* answer) override {
    std::string text = "mixAudioWithTrackIdCsrcDictionary";
    for (const auto& [id, csrc] : m) text += " " + id + "=" + std::to_string(csrc);
    *answer = mixAnswer;
    return Note(h, text + " play=" + std::to_string(play));
  }
  // A null list is told apart from an empty one: null ends the text with "null", while an empty
  // list adds nothing after the type. Records are noted by rid in the order they come.
  bool statisticWithDataArray(RtcHelper& h, const std::vector<RtcStatsData>* data, int32_t type) override {
    std::string text = "statisticWithDataArray " + std::to_string(type);
    if (data == nullptr) return Note(h, text + " null");
    for (const RtcStatsData& r : *data) text += " rid" + std::to_string(r.rid);
    return Note(h, text);
  }
  bool needRtcPlayAgain(RtcHelper& h, bool again) override {
    return Note(h, "needRtcPlayAgain " + std::to_string(again));
  }
  bool netAnomalyWithDataType(RtcHelper& h, int32_t type) override {
    return Note(h, "netAnomalyWithDataType " + std::to_string(type));
  }
};

// The process's facade over a fresh engine on the library's test audio
// device.
class FacadeRelay : public ::testing::Test {
 protected:
  // The device kind is chosen and the old singletons are dropped before sharedInstance runs, as
  // that call makes the facade and its engine.
  void SetUp() override {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    WebRTCHelper::resetForTesting();
    RtcHelper::resetForTesting();
    helper_ = RtcHelper::sharedInstance();
    ASSERT_TRUE(helper_);
    engine_ = helper_->webRTCHelper();
    ASSERT_TRUE(engine_);
  }
  // The fixture's own references go first; while they are held, the resets cannot end the objects,
  // and the old engine would live on into the next test.
  void TearDown() override {
    helper_.reset();
    engine_.reset();
    RtcHelper::resetForTesting();
    WebRTCHelper::resetForTesting();
  }
  // The engine's delegate, as the engine calls it.
  WebRTCHelperDelegate& EngineDelegate() { return *engine_->delegate(); }

  std::shared_ptr<RtcHelper> helper_;
  // A second owner beside the facade, so a test can still look at the engine after the facade has
  // let it go. EngineDelegate dereferences the engine's delegate and so must not be used after
  // destroyInstance, which leaves it null.
  std::shared_ptr<WebRTCHelper> engine_;
};

TEST_F(FacadeRelay, TheFacadeIsTheEnginesDelegateAndMadeAgainAfterItsEnd) {
  EXPECT_EQ(engine_->delegate(), helper_.get());
  EXPECT_EQ(helper_->rtcCapturer(), mtrtcmp::RtcCapturer::sharedInstance());
  EXPECT_EQ(RtcHelper::sharedInstance(), helper_);
  // Ends the singleton, not the object: helper_ still owns the facade, which is why its getters
  // can be called in the next lines.
  RtcHelper::destroyInstance();
  EXPECT_EQ(nullptr, helper_->webRTCHelper()) << "the engine is let go";
  EXPECT_EQ(nullptr, helper_->rtcCapturer());
  EXPECT_EQ(nullptr, engine_->delegate()) << "an engine still held reports to nobody";
  // The next user (a bridge started again) gets a facade of its own, over
  // an engine of its own.
  std::shared_ptr<RtcHelper> again = RtcHelper::sharedInstance();
  ASSERT_TRUE(again);
  // The comparison means something because helper_ still holds the old facade. Had it been freed,
  // the new one could have been given the same address. The same goes for engine_ below.
  EXPECT_NE(again, helper_);
  EXPECT_EQ(RtcHelper::sharedInstance(), again);
  ASSERT_TRUE(again->webRTCHelper());
  EXPECT_NE(again->webRTCHelper(), engine_);
  EXPECT_EQ(again->webRTCHelper()->delegate(), again.get());
  // The local reference is dropped first so that it does not keep the second facade alive past
  // destroyInstance.
  again.reset();
  RtcHelper::destroyInstance();
}

// Runs every row three times: with a delegate that answers, with one that does not, and with none.
// The three cases differ in which drop line is logged; the trace line, where a row has one, is
// expected in all of them.
TEST_F(FacadeRelay, EachEventReachesTheDelegateOrIsDroppedWithItsLine) {
  struct Row {
    const char* name;
    // Gets the delegate and the engine as arguments, so the rows need to capture nothing from the
    // fixture.
    std::function<void(WebRTCHelperDelegate&, WebRTCHelper&)> send;
    std::string event;     // as the recording delegate notes it
    const char* traced;    // the facade's name logged first, or null
    const char* missing;   // the line of a delegate without the call
  };
  const Row rows[] = {
      {"remote video", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didReceiveRemoteVideoTrack(e, nullptr, "s1"); },
       "didReceiveRemoteVideoTrack 1 s1", "-[RtcHelper webRTCHelper:didReceiveRemoteVideoTrack:playedStreamId:]",
       "selector(rtcHelper:didReceiveRemoteVideoTrack:playedStreamId:)==nil"},
      {"remote audio", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didReceiveRemoteAudioTrack(e, nullptr, "s2"); },
       "didReceiveRemoteAudioTrack 1 s2", "-[RtcHelper webRTCHelper:didReceiveRemoteAudioTrack:playedStreamId:]",
       "selector(rtcHelper:didReceiveRemoteAudioTrack:playedStreamId:)==nil"},
      {"video removed", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didRemoveRemoteVideoTrack(e, nullptr, "s3"); },
       "didRemoveRemoteVideoTrack s3", "-[RtcHelper webRTCHelper:didRemoveRemoteVideoTrack:playedStreamId:]",
       "selector(rtcHelper:didRemoveRemoteVideoTrack:playedStreamId:)==nil"},
      {"audio removed", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didRemoveRemoteAudioTrack(e, nullptr, "s4"); },
       "didRemoveRemoteAudioTrack s4", "-[RtcHelper webRTCHelper:didRemoveRemoteAudioTrack:playedStreamId:]",
       "selector(rtcHelper:didRemoveRemoteAudioTrack:playedStreamId:)==nil"},
      {"local video", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didSetLocalVideoTrack(e, nullptr, 1280, 720); },
       "didSetLocalVideoTrack 1280x720", "-[RtcHelper webRTCHelper:didSetLocalVideoTrack:withWidth:withHeight:]",
       "selector(rtcHelper:didSetLocalVideoTrack:)==nil"},
      {"local audio", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.didSetLocalAudioTrack(e, nullptr); },
       "didSetLocalAudioTrack", "-[RtcHelper webRTCHelper:didSetLocalAudioTrack:]",
       "selector(rtcHelper:didSetLocalAudioTrack:)==nil"},
      {"status", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.status(e, 2); }, "status 2",
       "-[RtcHelper webRTCHelper:status:]", "selector(rtcHelper:status:)==nil"},
      {"play again", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.needRtcPlayAgain(e, true); },
       "needRtcPlayAgain 1", "-[RtcHelper webRTCHelper:needRtcPlayAgain:]",
       "selector(rtcHelper:needRtcPlayAgain:)==nil"},
      {"anomaly", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.netAnomalyWithDataType(e, 1); },
       "netAnomalyWithDataType 1", "-[RtcHelper webRTCHelper:netAnomalyWithDataType:]",
       "selector(rtcHelper:netAnomalyWithDataType:)==nil"},
      {"audio heard",
       [](WebRTCHelperDelegate& d, WebRTCHelper& e) {
         // Holds the ids whose map value is true, here a2 alone, hence "[1]" in the expected text.
         // It is a local of the lambda, so the pointer passed on is good for the length of the
         // call and no longer.
         const std::vector<std::string> heard{"a2"};
         d.audioTrackCanBeHeard(e, {{"a1", false}, {"a2", true}}, &heard, false);
       },
       "audioTrackCanBeHeard a1=0 a2=1 [1] local=0", nullptr, "selector(rtcHelper:audioTrackCanBeHeard:)==nil"},
      {"video frames",
       [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.videoTrackHasFrame(e, {{"v1", true}}, true); },
       "videoTrackHasFrame v1=1 local=1", nullptr, "selector(rtcHelper:videoTrackHasFrame:isLocalVideo:)==nil"},
      {"statistics",
       [](WebRTCHelperDelegate& d, WebRTCHelper& e) {
         // The rids 2 and 0 run downwards, so the expected "rid2 rid0" also shows that the order
         // of the records is kept. The pointer is valid during the call alone.
         std::vector<RtcStatsData> records(2);
         records[0].rid = 2;
         records[1].rid = 0;
         d.statisticWithDataArray(e, &records, 3);
       },
       "statisticWithDataArray 3 rid2 rid0", nullptr,
       "selector(rtcHelper:statisticWithDataArray:withDataType:)==nil"},
      {"no statistics", [](WebRTCHelperDelegate& d, WebRTCHelper& e) { d.statisticWithDataArray(e, nullptr, 1); },
       "statisticWithDataArray 1 null", nullptr, "selector(rtcHelper:statisticWithDataArray:withDataType:)==nil"},
      {"mixed audio ids",
       [](WebRTCHelperDelegate&, WebRTCHelper& e) {
         // Goes to the facade itself and not through the engine's delegate as the other rows do.
         // It still meets the delegate set by the loop, because sharedInstance returns the same
         // object as helper_.
         RtcHelper::sharedInstance()->mixAudioWithTrackIdArray(e, {"a1", "a2"}, {7, 8});
       },
       "mixAudioWithTrackIdArray 2 2", "-[RtcHelper webRTCHelper:mixAudioWithTrackIdArray:withCscrArray:]",
       "selector(rtcHelper:mixAudioCsrcMutableDictionary:)==nil"},
  };
  FacadeRecordingDelegate recording;
  RtcHelperDelegate silent;  // answers to nothing
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Stays empty for a row without a trace line; the last check of the loop relies on that.
    const std::string traced = row.traced ? std::string("(RtcConst:16)") + row.traced : "";
    const std::string missing = std::string("(RtcConst:16)") + row.missing;
    {
      // Each case has a log of its own, so the counts of one below cover a single send and not the
      // case before it.
      mtrtcmptest::BridgeLog log;
      helper_->setDelegate(&recording);
      row.send(EngineDelegate(), *engine_);
      EXPECT_EQ(std::vector<std::string>{row.event}, recording.Take());
      // CountLines gets the bare name, without the writer's prefix, so a second copy under another
      // module would be counted too. For an untraced row the search is for "-", with which every
      // facade name starts, and no line may contain it.
      EXPECT_EQ(row.traced ? 1u : 0u, log.CountLines(row.traced ? row.traced : "-"));
      EXPECT_FALSE(log.Has(missing));
      EXPECT_FALSE(log.Has("self.delegate==nil"));
    }
    {
      mtrtcmptest::BridgeLog log;
      helper_->setDelegate(&silent);
      row.send(EngineDelegate(), *engine_);
      // The event is dropped with exactly one line, and a traced event has still logged its name
      // once.
      EXPECT_EQ(1u, log.CountLines(row.missing));
      if (row.traced) {
        EXPECT_EQ(1u, log.CountLines(row.traced));
      }
    }
    {
      mtrtcmptest::BridgeLog log;
      helper_->setDelegate(nullptr);
      row.send(EngineDelegate(), *engine_);
      EXPECT_EQ(1u, log.CountLines("self.delegate==nil"));
      // Without a delegate the facade must not go on to report a missing selector: the two drop
      // lines exclude each other.
      EXPECT_FALSE(log.Has(missing));
      if (row.traced) {
        EXPECT_EQ(1u, log.CountLines(row.traced));
      }
      // Checks the full text with its prefix, which the counts above leave out. An untraced row
      // passes through the empty string.
      EXPECT_TRUE(traced.empty() || log.Has(traced)) << "the engine writer's lines";
    }
  }
}

TEST_F(FacadeRelay, MixedAudioMapReturnsTheDelegatesAnswer) {
  FacadeRecordingDelegate recording;
  RtcHelperDelegate silent;
  // The csrc 0 of a2 is there on purpose of the expected text: a zero entry must arrive like any
  // other and not be left out.
  const std::map<std::string, uint32_t> map{{"a1", 7}, {"a2", 0}};
  helper_->setDelegate(&recording);
  recording.mixAnswer = std::vector<uint32_t>{7};
  EXPECT_EQ((std::optional<std::vector<uint32_t>>{{7}}), EngineDelegate().mixAudioWithTrackIdCsrcDictionary(*engine_, map, true));
  EXPECT_EQ(std::vector<std::string>{"mixAudioWithTrackIdCsrcDictionary a1=7 a2=0 play=1"}, recording.Take());
  // The delegate now answers without a list. The caller gets nullopt, just as when nobody answers,
  // so the log line checked below is what tells the cases apart.
  recording.mixAnswer.reset();
  EXPECT_EQ(std::nullopt, EngineDelegate().mixAudioWithTrackIdCsrcDictionary(*engine_, map, false));
  {
    mtrtcmptest::BridgeLog log;
    helper_->setDelegate(&silent);
    EXPECT_EQ(std::nullopt, EngineDelegate().mixAudioWithTrackIdCsrcDictionary(*engine_, map, false));
    EXPECT_EQ(1u, log.CountLines("selector(rtcHelper:mixAudioWithTrackIdCsrcDictionary:)==nil"));
  }
  helper_->setDelegate(nullptr);
  EXPECT_EQ(std::nullopt, EngineDelegate().mixAudioWithTrackIdCsrcDictionary(*engine_, map, true));
}

// The reverse of the traced events: the facade's own name is expected in the log when the text is
// dropped, and not when a delegate takes it.
TEST_F(FacadeRelay, LogEventNamesItselfOnlyWhenDropped) {
  FacadeRecordingDelegate recording;
  RtcHelperDelegate silent;
  const struct {
    const char* name;
    RtcHelperDelegate* delegate;
    std::vector<std::string> events;
    // Null when the event is answered; then the facade's name must not be logged either.
    const char* dropLine;
  } rows[] = {
      {"answered", &recording, {"log some text"}, nullptr},
      {"not answered", &silent, {}, "selector(rtcHelper:log:)==nil"},
      {"no delegate", nullptr, {}, "self.delegate==nil"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    mtrtcmptest::BridgeLog log;
    helper_->setDelegate(row.delegate);
    helper_->log(*engine_, "some text");
    // The recorder is emptied in all rows, including those where it is not the delegate, which
    // shows that nothing reaches a delegate that has been replaced.
    EXPECT_EQ(row.events, recording.Take());
    EXPECT_EQ(row.dropLine ? 1u : 0u, log.CountLines("-[RtcHelper webRTCHelper:log:]"));
    if (row.dropLine) {
      EXPECT_EQ(1u, log.CountLines(row.dropLine));
    }
  }
}

// The engine's own statistics code reports through the facade: the layer
// records of a tick, a loss anomaly, the audio heard and the mixed audio.
TEST_F(FacadeRelay, StatisticsTickReachesTheFacadesDelegate) {
  FacadeRecordingDelegate recording;
  helper_->setDelegate(&recording);
  // No call is made in this test, so the connected state is set by hand and taken back at the end.
  engine_->isCallConnected_ = true;
  // Comes before the seeding below, which dereferences one of the engine's statistics
  // dictionaries.
  engine_->initStatsData();
  auto tick = std::make_shared<WebRTCHelper::StatsTick>();
  tick->peerConnectionCount = 1;
  tick->interval = 5;

  // Audio levels of the receive connection: 400 is heard, 399 not.
  engine_->statisticConnectionReport(
      mtrtcmp::EmSub,
      {statstest::StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a1"}, {"audioOutputLevel", "399"}}),
       statstest::StatsSsrcReport({{"mediaType", "audio"}, {"googTrackId", "a2"}, {"audioOutputLevel", "400"}})},
      {"a1", "a2"}, {}, tick);
  // Half the packets of the tick lost on the main send video: an anomaly.
  {
    // Despite its name, statsCondition is a mutex. The block ends before the next report, so the
    // lock is not held while the engine's statistics code runs; a std::mutex cannot be taken twice
    // by one thread.
    std::lock_guard<std::mutex> lock(engine_->statsCondition);
    // Makes the entry for v1 if there is none. It stands for the totals of the tick before: the
    // report below raises lost from 10 to 20 and sent from 100 to 110, so this tick has 10 lost
    // beside 10 sent. The key must equal the report's googTrackId.
    RtcStatsData& seeded = (*engine_->mainStreamSendVideoRtcStatsDictionary)["v1"];
    seeded.trackId = "v1";
    seeded.packageLost = 10;
    seeded.package = 100;
  }
  engine_->statisticConnectionReport(mtrtcmp::EmPub,
                                     {statstest::StatsSsrcReport({{"mediaType", "video"},
                                                                  {"googTrackId", "v1"},
                                                                  {"ssrc", "55"},
                                                                  {"bytesSent", "1000"},
                                                                  {"packetsLost", "20"},
                                                                  {"packetsSent", "110"}})},
                                     {"v1"}, {"55"}, tick);
  engine_->mixAudioReport({{"a1", 7}});

  const std::vector<std::string> events = recording.Take();
  // Looks for an event that starts with the text; rfind with position 0 matches at the start or
  // not at all. Other events of the tick may stand between, and the rest of a text stays open,
  // such as the play flag of the mixed audio.
  const auto has = [&events](const std::string& prefix) {
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  // Level 399 gives a1=0 and 400 gives a2=1, so the array has one id; local=0 because the levels
  // came in on the receive connection.
  EXPECT_TRUE(has("audioTrackCanBeHeard a1=0 a2=1 [1] local=0")) << ::testing::PrintToString(events);
  EXPECT_TRUE(has("netAnomalyWithDataType 0")) << ::testing::PrintToString(events);
  EXPECT_TRUE(has("mixAudioWithTrackIdCsrcDictionary a1=7")) << ::testing::PrintToString(events);
  engine_->isCallConnected_ = false;
}

}  // namespace
