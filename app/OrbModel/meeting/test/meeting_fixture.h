#pragma once
// Test support of the meeting models: a MeetingModel on the real adapters and
// client API over the bus harness (orbtest::ModelTest: temporary folders,
// manual clock, drained queues; requests checked as the bus messages session
// 1 posts), events fed by number through the owner's callback as the client
// API delivers them (the adapters box and post them: 2051, 2273-2276, 2290,
// 2305 synchronously on the feeding thread), and stand-ins for what the
// model needs of the desktop:
// - FakeRtcHelper: the media bridge's facade; records the calls, and the
//   test calls the model as the bridge would (Bridge());
// - FakeVideoViewFactory / FakeVideoView: record attach / renderNil /
//   detach, report frame sizes on demand;
// - FakeTextMeasure, FakeOrgUserLookup.
//
//   class MyTest : public orbmeetingtest::MeetingModelTest {};
//   TEST_F(MyTest, Streams) {
//     FeedStreams(2273, {Stream("v1", 1, 2, false)});   // buffer poisoned after the post
//     Drain();
//     EXPECT_EQ(rtc->Calls(), ...);
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingports.h"
#include "orbmodel_fixture.h"
#include "structconf.pb.h"

namespace orbmeetingtest {

// The byte the fed buffers are overwritten with once the post returned.
inline constexpr uint8_t kPoison = 0xA5;

// ---- the media bridge's facade

class FakeRtcHelper : public mtrtcmphost::RtcHelperApi {
 public:
  void setDelegate(mtrtcmphost::RtcHelperDelegate* delegate) override;
  mtrtcmphost::RtcHelperDelegate* delegate() const override;
  bool isWebRTCCallDisconnected() const override;
  void callDisconnected() override;
  void initAssistantStreamId(const std::optional<std::string>& streamId) override;
  void restartMixAudioStatistic() override;
  void turnOnCamera(bool on) override;
  void switchCamera() override;
  void statisticRepeat(bool start) override;

  // The calls in order ("callDisconnected", "turnOnCamera:1",
  // "initAssistantStreamId:<id>" or "initAssistantStreamId:nil", ...);
  // setDelegate is not listed.
  std::vector<std::string> Calls() const;
  size_t CountOf(const std::string& call) const;
  void ClearCalls();
  // What isWebRTCCallDisconnected answers (true until a status says else;
  // callDisconnected does not change it: the bridge's status 1 does, as
  // SendStatus(1)).
  void SetDisconnected(bool disconnected);
  // The bridge's status event: also sets the disconnected answer (1: yes, 0
  // and 2: no), then calls the delegate. False when there is no delegate.
  bool SendStatus(int32_t status);
  // The delegate as the bridge calls it (null: none).
  mtrtcmphost::RtcHelperDelegate* Bridge() const { return delegate(); }

  // A track handle as the facade hands them out.
  static mtrtcmphost::RtcTrackPtr Track(const std::string& trackId, mtrtcmphost::RtcTrack::Kind kind,
                                        const std::string& streamId = {});

 private:
  void Record(std::string call);
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  mtrtcmphost::RtcHelperDelegate* delegate_ = nullptr;
  bool disconnected_ = true;
};

// ---- video views

class FakeVideoView : public orb::VideoView {
 public:
  explicit FakeVideoView(orb::VideoViewFactory::Renderer renderer) : renderer_(renderer) {}
  void attach(mtrtcmphost::RtcTrackPtr track) override;
  void renderNil() override;
  void detach() override;
  void removeFromSuperview() override;

  orb::VideoViewFactory::Renderer Renderer() const { return renderer_; }
  // "attach:<trackId>", "renderNil", "detach", "removeFromSuperview", in order.
  std::vector<std::string> Events() const;
  size_t CountOf(const std::string& event) const;
  // The track attached last and not detached since (null: none).
  mtrtcmphost::RtcTrackPtr Attached() const;
  // The view reports a new frame size (as a renderer does).
  void ReportSize(double width, double height) { reportSize(width, height); }

 private:
  orb::VideoViewFactory::Renderer renderer_;
  mutable std::mutex lock_;
  std::vector<std::string> events_;
  mtrtcmphost::RtcTrackPtr attached_;
};

class FakeVideoViewFactory : public orb::VideoViewFactory {
 public:
  bool isMetalAvailable() const override { return metalAvailable_; }
  orb::VideoViewPtr makeVideoView(Renderer renderer) override;

  void SetMetalAvailable(bool available) { metalAvailable_ = available; }
  // The views made so far, in order.
  std::vector<std::shared_ptr<FakeVideoView>> Views() const;

 private:
  std::atomic<bool> metalAvailable_{true};
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<FakeVideoView>> views_;
};

// ---- text measure, organisation users

class FakeTextMeasure : public orb::TextMeasure {
 public:
  struct Call {
    std::string text;
    double fontSize;
    double width;
  };
  // Answers the height set (20 by default) for every text.
  double heightOfText(std::string_view text, double fontSize, double width) const override;
  void SetHeight(double h) { height_ = h; }
  std::vector<Call> Calls() const;

 private:
  std::atomic<double> height_{20.0};
  mutable std::mutex lock_;
  mutable std::vector<Call> calls_;
};

class FakeOrgUserLookup : public orb::OrgUserLookup {
 public:
  std::shared_ptr<orb::ContactData> contactByE164(std::string_view e164) const override;
  void Add(const std::string& e164, std::shared_ptr<orb::ContactData> contact);

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<orb::ContactData>> users_;
};

// ---- API records

// A client-API record on the heap with every byte zero (the large ones do
// not fit a test's stack).
template <class T>
std::unique_ptr<T> Zeroed() {
  auto out = std::make_unique<T>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof(T));
  return out;
}

// The text into a fixed character field: at most N - 1 bytes, the rest zero.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A platform answer's error record with this id (1000: success).
inline TRestErrorInfo_Api RestError(uint32_t id) {
  TRestErrorInfo_Api e;
  std::memset(&e, 0, sizeof e);
  e.dwErrorid = id;
  return e;
}

// ---- API entries

// One stream-info entry (the id cut to the field's width less one).
TRtcStreamInfo_Api Stream(const std::string& streamId, uint32_t mcuId, uint32_t terId, bool audio, bool ass = false,
                          bool mix = false);
// One terminal entry: the E.164 alias and (when given) the name alias.
TMTEntityInfo_Api Entity(uint32_t mcuId, uint32_t terId, const std::string& e164, const std::string& name = {},
                         uint32_t audioCsrc = 0);

// ---- the model with its guarded state open to the tests (lock
// meetingMemberCondition_ / removedRtcPlayCondition_ around a change)

class MeetingModelProbe : public orb::MeetingModel {
 public:
  using MeetingModel::MeetingModel;
  using MeetingModel::meetingMemberCondition_;
  using MeetingModel::meetingMemberArray_;
  using MeetingModel::notMeetingMemberArray_;
  using MeetingModel::terminalJoinMemberArray_;
  using MeetingModel::vipListArray_;
  using MeetingModel::applyChairMemberArray_;
  using MeetingModel::applySpeakMemberArray_;
  using MeetingModel::applyCooperationMemberArray_;
  using MeetingModel::vmpMemberArray_;
  using MeetingModel::meetingHistoryArray_;
  using MeetingModel::rtcStreamsArray_;
  using MeetingModel::playedRtcStreamsArray_;
  using MeetingModel::playedRtcStreamsUIArray_;
  using MeetingModel::setRtcPlayStreamsArray_;
  using MeetingModel::forceBroadcastRtcStreamsArray_;
  using MeetingModel::forceBroadcastTmtIDArray_;
  using MeetingModel::removedRtcVideoArray_;
  using MeetingModel::playedRtcAudioDictionary_;
  using MeetingModel::mixAudioStreamDictionary_;
  using MeetingModel::mixAudioDataByCsrcArray_;
  using MeetingModel::notMeetingMemberTimer_;
  using MeetingModel::removedRtcPlayCondition_;
  using MeetingModel::removedRtcPlayStreamArray_;
  using MeetingModel::removedRtcPlayIndex_;
#define ORB_PROBE_BLOCK(name, Name, Sig) using MeetingModel::name##_;
  ORB_MEETING_BLOCKS(ORB_PROBE_BLOCK)
#undef ORB_PROBE_BLOCK
  using MeetingModel::runOnMainAfter;
  using MeetingModel::runLowPriority;
  using MeetingModel::makeVideoData;
};

// ---- the test base

class MeetingModelTest : public orbtest::ModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new model in place of the test's (the old one destroyed first).
  void RemakeModel();
  orb::MeetingModel::Deps MakeDeps();

  // Feeds the event through the owner's callback with these payloads (an
  // empty one as a null pointer); the buffers are overwritten with kPoison
  // as soon as the callback returned.
  void FeedPoisoned(uint32_t event, std::vector<uint8_t> p1, std::vector<uint8_t> p2 = {});
  // An event without payload.
  void FeedEmpty(uint32_t event) { FeedPoisoned(event, {}); }
  // An event with one record or scalar, or two, delivered whole.
  template <class A>
  void Feed(uint32_t event, const A& a) {
    FeedPoisoned(event, ctrltest::BytesOf(a));
  }
  template <class A, class B>
  void Feed(uint32_t event, const A& a, const B& b) {
    FeedPoisoned(event, ctrltest::BytesOf(a), ctrltest::BytesOf(b));
  }
  // 2273-2276: the count (16 bits) and the entries (count defaults to the
  // number of entries).
  void FeedStreams(uint32_t event, const std::vector<TRtcStreamInfo_Api>& entries, int64_t count = -1);
  // 2051, 2290, 2305: the entries and the count (32 bits).
  void FeedEntities(uint32_t event, const std::vector<TMTEntityInfo_Api>& entries, int64_t count = -1);

  // The requests of that name the model sent since the last call, oldest
  // first, each body whole as the bus carries it (after a drain).
  template <class Body>
  std::vector<Body> TakeBodies(std::string_view name) {
    (void)Drain();
    std::vector<Body> out;
    const std::vector<std::string> names = access_.PendingNames();
    const size_t n = size_t(std::count(names.begin(), names.end(), std::string(name)));
    for (size_t i = 0; i < n; ++i) {
      mtbustest::Expectation got = access_.Prepone(name);
      if (!got.Found()) break;
      const auto* body = got.Msg().GetBody<Body>(0);
      out.push_back(body != nullptr ? *body : Body());
    }
    return out;
  }
  // The play requests the model sent since the last call, oldest first
  // (after a drain).
  std::vector<mt::TRtcPlayParam> TakePlays();

  // The stand-ins the model was made with.
  std::shared_ptr<FakeRtcHelper> rtc;
  std::shared_ptr<FakeVideoViewFactory> views;
  std::shared_ptr<FakeTextMeasure> measure;
  std::shared_ptr<FakeOrgUserLookup> orgUsers;
  std::unique_ptr<MeetingModelProbe> model;
};

}  // namespace orbmeetingtest
