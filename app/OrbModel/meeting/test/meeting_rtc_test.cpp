// The meeting model as the media bridge's delegate: tracks onto the played
// streams and their views, local tracks, heard and has-frame flags, the
// promotion of heard members, the mixed audio by CSRC, the statistics rows,
// the role change (status 2 and the replay request in either order), the end
// of media and the network warnings. The stand-in facade calls the model as
// the bridge does, from the test's thread and from others.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace {

using mtrtcmphost::RtcTrack;
using mtrtcmphost::RtcTrackPtr;
using orb::RtcStreamAudioData;
using orb::RtcStreamData;
using orb::RtcStreamDataPtr;
using orb::RtcStreamVideoData;

// Fixture for tests that call the model through the bridge's delegate interface. The four counters
// are raised by blocks set in SetUp, so a test reads from them how often the model reported a
// change. Helpers build stream entries and write them straight into the model's lists, which lets
// a test start from a known page without feeding the whole conference.
class MeetingRtcTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be looked
    // for here. Going on would use a model or facade that may not exist.
    if (HasFatalFailure()) return;
    // Bridge() dereferences this pointer, so the model has to be registered as the delegate before
    // a test makes its first call.
    ASSERT_EQ(rtc->Bridge(), model.get());
    model->setPlayedRtcStreamsUpdateBlock([this] { ++updates; });
    model->setPlayedRtcStreamsAudioHeardChangedBlock([this] { ++heardChanges; });
    model->setPlayedRtcStreamsBeHeardUpdateBlock([this] { ++beHeard; });
    model->setPlayedRtcStreamsHasFrameBlock([this] { ++hasFrames; });
    // Drops what was posted during setup. PlayRequests() then counts requests raised by the test
    // itself.
    ClearPosted();
  }

  // Calls made through this reference run on the caller's thread. Work the model puts on the main
  // queue is done later, by Drain().
  mtrtcmphost::RtcHelperDelegate& Bridge() { return *rtc->Bridge(); }
  std::shared_ptr<orb::MeetingDetailData> meetingDetail() { return model->meetingDetailData(); }

  static RtcTrackPtr VideoTrack(const std::string& id) { return FakeRtcHelper::Track(id, RtcTrack::Kind::kVideo); }
  static RtcTrackPtr AudioTrack(const std::string& id) { return FakeRtcHelper::Track(id, RtcTrack::Kind::kAudio); }

  // A played entry of terminal (mcu, ter) with video stream "v<ter>" and
  // audio stream "a<ter>" (audio track "at<ter>" when withAudioTrack).
  RtcStreamDataPtr Entry(uint32_t mcu, uint32_t ter, int32_t level = 8, bool withAudioTrack = true) {
    // The entry starts at level 8 unless told otherwise, so a later level of 5 or 4 shows that the
    // model changed it.
    auto e = std::make_shared<RtcStreamData>();
    e->setMcuId(mcu);
    e->setTerminalId(ter);
    e->setName("m" + std::to_string(ter));
    e->setLevel(level);
    e->setSize(orb::SizeD{16, 9});
    auto v = std::make_shared<RtcStreamVideoData>();
    v->setStreamId("v" + std::to_string(ter));
    v->setMcuId(mcu);
    v->setTerminalId(ter);
    v->setVideoSize(orb::SizeD{16, 9});
    v->setResolutionCount(1);
    // The views come from the fixture's factory, so each view made for this stream can be found in
    // views->Views() along with the events it received.
    v->setViewFactory(views);
    e->setVideoData(v);
    auto a = std::make_shared<RtcStreamAudioData>();
    a->setStreamId("a" + std::to_string(ter));
    a->setMcuId(mcu);
    a->setTerminalId(ter);
    a->setIsAudio(true);
    // Without a track the audio record still has its stream id. Tests that let the bridge deliver
    // the track need that state, since the track is matched to the record by that id.
    if (withAudioTrack) a->setAudioTrack(AudioTrack("at" + std::to_string(ter)));
    e->setAudioData(a);
    return e;
  }
  // Built from Entry and then turned into a dual stream: level 1, no audio, and video under
  // "d<ter>" instead of "v<ter>". Dual(1, 3) therefore takes the track reported for stream "d3".
  // The assistant flag is set on the entry and on its video record alike.
  RtcStreamDataPtr Dual(uint32_t mcu, uint32_t ter) {
    RtcStreamDataPtr e = Entry(mcu, ter, 1, false);
    e->setIsAssistant(true);
    e->setAudioData(nullptr);
    e->videoData()->setIsAssistant(true);
    e->videoData()->setStreamId("d" + std::to_string(ter));
    return e;
  }
  // Entries for terminals 1..n of MCU 1.
  std::vector<RtcStreamDataPtr> Entries(uint32_t n) {
    std::vector<RtcStreamDataPtr> out;
    for (uint32_t t = 1; t <= n; ++t) out.push_back(Entry(1, t));
    return out;
  }
  // Puts the same entries in all three lists under one lock, so they agree when a test begins. The
  // entries are shared pointers: a test that keeps its own pointer sees the changes the model
  // makes, even after the model has reordered or dropped the entry.
  void SetPlayed(std::vector<RtcStreamDataPtr> played) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = played;
    model->playedRtcStreamsUIArray_ = played;
    // The vector is moved here and not earlier because the two assignments above still copy from
    // it.
    model->setRtcPlayStreamsArray_ = std::move(played);
  }
  void AddMember(uint32_t mcu, uint32_t ter, const std::string& name, uint32_t csrc = 0, bool mute = false) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    // An empty name is left unset, which is a different state from a name that is set but empty.
    // The entry is then named by the number: terminal 2 gets "05122".
    if (!name.empty()) m->setName(name);
    m->setE164("0512" + std::to_string(ter));
    // The CSRC links a member to a mixed audio track. Members made with the default 0 have no CSRC
    // that a test could match.
    m->setAudioCsrc(csrc);
    m->setIsMute(mute);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(m);
  }
  // The terminal ids of the played list, in order.
  std::vector<uint32_t> PlayedIds() {
    std::vector<uint32_t> out;
    for (const RtcStreamDataPtr& e : model->playedRtcStreamsArray()) out.push_back(e->terminalId());
    return out;
  }
  // Counts play requests posted since the last ClearPosted(), so a test that cares about the
  // number clears the list just before the action.
  size_t PlayRequests() {
    size_t n = 0;
    for (const std::string& name : PostedNames()) n += name == ev::Ev_MT_BLL_RtcPlay_Cmd ? 1 : 0;
    return n;
  }
  // Passes the ids twice: as a map with all flags true, and as a list in the given order. The map
  // sorts its keys as text, so "at13" stands before "at5" in it whatever the caller wrote. The
  // list alone carries the order in which the members were heard.
  void Heard(const std::vector<std::string>& ids) {
    std::map<std::string, bool> heard;
    for (const std::string& id : ids) heard[id] = true;
    // The last argument tells the passes apart: false is the received audio, true the local audio
    // being sent.
    EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, heard, &ids, false));
  }

  // Atomic because the blocks can run on the thread that calls the model, and several tests call
  // it from threads of their own.
  std::atomic<int> updates{0};
  std::atomic<int> heardChanges{0};
  std::atomic<int> beHeard{0};
  std::atomic<int> hasFrames{0};
};

// ---- remote video

struct RemoteVideoCase {
  const char* what;
  std::string streamId;  // of the track
  bool nullTrack;
  bool clearedAll;       // all video released before
  // Whether the track should reach the entry. One flag selects between two full sets of
  // expectations, so a refused track is also checked for side effects.
  bool attached;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its text.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const RemoteVideoCase& c, std::ostream* os) { *os << c.what; }

class RemoteVideoTest : public MeetingRtcTest, public ::testing::WithParamInterface<RemoteVideoCase> {};

TEST_P(RemoteVideoTest, AttachesOnlyToAPlayedStream) {
  const RemoteVideoCase& c = GetParam();
  AddMember(1, 2, "Alice");
  RtcStreamDataPtr entry = Entry(1, 2);
  // A name that differs from the member's shows whether the entry was renamed. "Alice" appears
  // when the track is attached, and "old" stays when it is refused.
  entry->setName("old");
  SetPlayed({entry});
  model->setIsClearAllVideoTrack(c.clearedAll);
  RtcTrackPtr track = c.nullTrack ? nullptr : VideoTrack("vt2");

  // The answer is true in the refused cases too, so it says nothing about attachment. That has to
  // be read from the entry, the views and the counter after the queue has run.
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, track, c.streamId));
  (void)Drain();

  if (c.attached) {
    EXPECT_EQ(entry->videoData()->videoTrack(), track);
    EXPECT_TRUE(entry->videoData()->hasFrame());
    EXPECT_EQ(entry->nameText(), "Alice");
    ASSERT_EQ(views->Views().size(), 1u);
    EXPECT_EQ(views->Views()[0]->Events(), std::vector<std::string>{"attach:vt2"});
    EXPECT_EQ(updates.load(), 1);
  } else {
    EXPECT_EQ(entry->videoData()->videoTrack(), nullptr);
    EXPECT_FALSE(entry->videoData()->hasFrame());
    EXPECT_EQ(entry->nameText(), "old");
    EXPECT_TRUE(views->Views().empty());
    EXPECT_EQ(updates.load(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteVideoTest,
                         ::testing::Values(RemoteVideoCase{"played", "v2", false, false, true},
                                           RemoteVideoCase{"not played", "v9", false, false, false},
                                           RemoteVideoCase{"empty stream id", "", false, false, false},
                                           RemoteVideoCase{"no track", "v2", true, false, false},
                                           RemoteVideoCase{"all video released", "v2", false, true, false}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           // GoogleTest accepts letters, digits and underscores in a parameter
                           // name, so "not played" becomes "not_played". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// Four size reports give two refreshes: the repeated 1280x720 and the one with width 0 are
// dropped. The remote stream and its size follow the last report that counted, here 640x360 from
// the second entry.
TEST_F(MeetingRtcTest, TheLargeTileIsRefreshedWhenItsSizeChanges) {
  std::vector<RtcStreamDataPtr> played = {Entry(1, 1), Entry(1, 2)};
  SetPlayed(played);
  std::vector<bool> refreshed;
  model->setRefreshBigVideoViewBlock([&](bool first) { refreshed.push_back(first); });
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt1"), "v1"));
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt2"), "v2"));
  (void)Drain();
  // The tracks were given for v1 and then v2, so made[0] belongs to the first entry and made[1] to
  // the second.
  auto made = views->Views();
  ASSERT_EQ(made.size(), 2u);

  made[0]->ReportSize(1280, 720);
  made[0]->ReportSize(1280, 720);  // the same stream, the same size: no refresh
  made[1]->ReportSize(640, 360);
  made[1]->ReportSize(0, 360);     // no size: nothing
  EXPECT_EQ(refreshed, (std::vector<bool>{true, false}));
  EXPECT_EQ(model->remoteStreamData(), played[1]);
  EXPECT_EQ(model->remoteStreamDataSize(), (orb::SizeD{640, 360}));
}

TEST_F(MeetingRtcTest, ADualStreamsSizeReportUpdatesTheAssistantView) {
  RtcStreamDataPtr dual = Dual(1, 3);
  // The dual stream stands first, with an ordinary entry behind it. That is the page on which its
  // track still raises an update; two dual streams in front behave differently, as the next test
  // shows.
  SetPlayed({dual, Entry(1, 1)});
  model->setIsRtcPlayAssistantStream(true);
  int assistantUpdates = 0;
  model->setUpdateAssistantStreamBlock([&] { ++assistantUpdates; });
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("dt3"), "d3"));
  (void)Drain();
  ASSERT_EQ(views->Views().size(), 1u);
  views->Views()[0]->ReportSize(1920, 1080);
  EXPECT_EQ(assistantUpdates, 1);
  // The one update comes from attaching the track. The size report went to the assistant block and
  // raised no further one.
  EXPECT_EQ(updates.load(), 1);
}

// The ordinary stream behind two dual streams still gets its track and its view. What does not
// happen is the update of the played streams.
TEST_F(MeetingRtcTest, TwoDualStreamsFirstOnThePageRaiseNoUpdate) {
  std::vector<RtcStreamDataPtr> played = {Dual(1, 3), Dual(1, 4), Entry(1, 1)};
  SetPlayed(played);
  model->setIsRtcPlayAssistantStream(true);
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt1"), "v1"));
  (void)Drain();
  EXPECT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(updates.load(), 0);
}

TEST_F(MeetingRtcTest, ARemovedVideoRecordHasItsViewCleared) {
  RtcStreamDataPtr entry = Entry(1, 2);
  entry->videoData()->setVideoTrack(VideoTrack("vt2"));
  // Makes the view now, through the factory, so that there is something to clear. The entry is
  // never put in the played list; its video record is known to the model through the removed list
  // alone.
  entry->videoData()->setRtcGLVideoView();
  ASSERT_EQ(views->Views().size(), 1u);
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->removedRtcVideoArray_.push_back(entry->videoData());
  }
  EXPECT_TRUE(Bridge().didRemoveRemoteVideoTrack(*rtc, VideoTrack("vt2"), "v9"));  // not kept: nothing
  (void)Drain();
  EXPECT_EQ(model->removedRtcVideoArray().size(), 1u);
  EXPECT_EQ(views->Views()[0]->CountOf("detach"), 0u);

  // The record is looked up by stream id. The call above had the same track id but stream "v9",
  // and left the record in the list.
  EXPECT_TRUE(Bridge().didRemoveRemoteVideoTrack(*rtc, VideoTrack("vt2"), "v2"));
  EXPECT_EQ(views->Views()[0]->CountOf("detach"), 0u);  // on the main queue
  (void)Drain();
  EXPECT_TRUE(model->removedRtcVideoArray().empty());
  EXPECT_EQ(views->Views()[0]->CountOf("detach"), 1u);
  // Clearing goes beyond the view: the record gives up its track too, although the test still
  // holds the entry.
  EXPECT_EQ(entry->videoData()->videoTrack(), nullptr);
}

// The bridge negotiates the receiving connection again: it removes the
// played stream's track and reports a new one under the same ids. The
// stream's one view renders the new track.
TEST_F(MeetingRtcTest, ATrackTheBridgeGivesAgainIsRenderedByTheStreamsView) {
  AddMember(1, 2, "Alice");
  RtcStreamDataPtr entry = Entry(1, 2);
  SetPlayed({entry});
  const RtcTrackPtr first = VideoTrack("video-v2");
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, first, "v2"));
  (void)Drain();
  ASSERT_EQ(views->Views().size(), 1u);
  const auto view = views->Views()[0];
  EXPECT_EQ(view->Attached(), first);

  // The stream was not moved to the removed list, so this call finds nothing to clear. The view
  // keeps the old track until a new one arrives.
  EXPECT_TRUE(Bridge().didRemoveRemoteVideoTrack(*rtc, first, "v2"));  // still played: the record stays
  (void)Drain();
  EXPECT_EQ(view->CountOf("detach"), 0u);
  // A new object with the same track id. The checks below compare pointers, so keeping the first
  // track because the ids are equal would fail here.
  const RtcTrackPtr second = VideoTrack("video-v2");
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, second, "v2"));
  (void)Drain();
  EXPECT_EQ(entry->videoData()->videoTrack(), second);
  ASSERT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(entry->videoData()->rtcGLVideoView(), view);
  EXPECT_EQ(view->Attached(), second);
  // Two attachments and no detach between them: the view goes directly from the old track to the
  // new one, and no second view is made.
  EXPECT_EQ(view->Events(), (std::vector<std::string>{"attach:video-v2", "attach:video-v2"}));
  EXPECT_EQ(updates.load(), 2);

  // The same report again (the bridge repeats it): nothing more.
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, second, "v2"));
  (void)Drain();
  EXPECT_EQ(view->CountOf("attach:video-v2"), 2u);
}

// ---- remote audio

TEST_F(MeetingRtcTest, AnAudioTrackBeforeItsStreamIsKeptByStreamId) {
  AddMember(1, 2, "", 0);  // no name: the number names the entry
  RtcStreamDataPtr entry = Entry(1, 2, 8, false);
  // This record has the same stream id as the entry's audio, "a2". It checks that one reported
  // track is given both to the played entry and to the mixed record.
  auto mixed = std::make_shared<RtcStreamAudioData>();
  mixed->setStreamId("a2");
  mixed->setIsMixed(true);
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->mixAudioDataByCsrcArray_.push_back(mixed);
  }
  RtcTrackPtr early = AudioTrack("early");
  // No played entry has stream "a7" yet, so the track is put in the dictionary under that id. No
  // entry changed, hence no update.
  EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, early, "a7"));
  EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, AudioTrack("x"), ""));  // no id: nothing kept
  EXPECT_EQ(updates.load(), 0);
  EXPECT_EQ(model->playedRtcAudioDictionary(), (std::map<std::string, RtcTrackPtr>{{"a7", early}}));

  SetPlayed({entry});
  RtcTrackPtr track = AudioTrack("at2");
  EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, track, "a2"));
  EXPECT_EQ(entry->audioData()->audioTrack(), track);
  EXPECT_EQ(mixed->audioTrack(), track);
  EXPECT_EQ(entry->nameText(), "05122");
  EXPECT_EQ(updates.load(), 1);

  // The kept track joins its stream when the stream comes.
  FeedStreams(2274, {Stream("a7", 1, 7, true)});
  (void)Drain();
  RtcStreamDataPtr seven = model->getRtcStreamDataByMcuId(1, 7);
  ASSERT_NE(seven, nullptr);
  ASSERT_NE(seven->audioData(), nullptr);
  EXPECT_EQ(seven->audioData()->audioTrack(), early);
  // The kept track is taken out of the dictionary when its stream claims it, so it cannot be
  // joined a second time.
  EXPECT_TRUE(model->playedRtcAudioDictionary().empty());
}

TEST_F(MeetingRtcTest, TheConferencesStreamsGetTheBridgesTracksAndViews) {
  AddMember(1, 2, "Alice");
  // Three streams but two terminals: v2 and a2 belong to terminal 2 and share one entry, which
  // gives the played list {2, 3}.
  FeedStreams(2273, {Stream("v2", 1, 2, false), Stream("a2", 1, 2, true), Stream("v3", 1, 3, false)});
  (void)Drain();
  ASSERT_EQ(PlayedIds(), (std::vector<uint32_t>{2, 3}));
  ClearPosted();
  // Feeding the streams may itself have raised updates. Resetting here makes the 2 expected below
  // stand for the two tracks.
  updates = 0;
  RtcTrackPtr video = VideoTrack("vt2");
  RtcTrackPtr audio = AudioTrack("at2");
  std::thread bridge([&] {  // the bridge's events come from its own thread
    EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, audio, "a2"));
    EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, video, "v2"));
  });
  // Joined before draining, so that whatever the thread put on the main queue is already there
  // when the queue runs.
  bridge.join();
  (void)Drain();
  RtcStreamDataPtr two = model->getRtcStreamDataByMcuId(1, 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->nameText(), "Alice");
  EXPECT_EQ(two->audioData()->audioTrack(), audio);
  // Terminal 3 is played as well but received no track, so it has no view.
  ASSERT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(views->Views()[0]->Attached(), video);
  EXPECT_EQ(updates.load(), 2);
}

TEST_F(MeetingRtcTest, ARemovedAudioTrackDropsTheAudioAndAnEntryLeftEmpty) {
  RtcStreamDataPtr withVideo = Entry(1, 1);
  RtcStreamDataPtr audioOnly = Entry(1, 2);
  // Leaves this entry with audio alone. Losing the audio then leaves it with nothing to show.
  audioOnly->setVideoData(nullptr);
  SetPlayed({withVideo, audioOnly});

  // No played entry has stream "a9", so the call is answered with true but nothing changes and no
  // update is raised.
  EXPECT_TRUE(Bridge().didRemoveRemoteAudioTrack(*rtc, AudioTrack("at9"), "a9"));
  EXPECT_EQ(updates.load(), 0);
  EXPECT_TRUE(Bridge().didRemoveRemoteAudioTrack(*rtc, AudioTrack("at1"), "a1"));
  EXPECT_TRUE(Bridge().didRemoveRemoteAudioTrack(*rtc, AudioTrack("at2"), "a2"));
  EXPECT_EQ(updates.load(), 2);
  EXPECT_EQ(withVideo->audioData(), nullptr);
  // Terminal 1 stays because it still has video and merely loses its audio record. Terminal 2 had
  // nothing left and is gone from the list.
  EXPECT_EQ(PlayedIds(), std::vector<uint32_t>{1});
}

// ---- local tracks

struct LocalVideoCase {
  uint64_t width, height;
  orb::SizeD size;
};

TEST_F(MeetingRtcTest, TheLocalTracksFillTheLocalStream) {
  auto contact = std::make_shared<orb::ContactData>();
  contact->name = "Me";
  // The login contact is held by the class and not by this model, so it outlives the test unless
  // it is reset, as the last line does. The local stream takes its name "Me" from it.
  orb::OrbModel::setLoginUserContactData(contact);
  model->setMyMeetingMemberId(TMtId_Api{1, 5});
  // A zero in either dimension makes the video size fall back to 16x9 as a whole: 0x720 does not
  // become 16x720. With both set, the video size is the captured 1280x720.
  const LocalVideoCase cases[] = {{0, 720, {16, 9}}, {1280, 0, {16, 9}}, {1280, 720, {1280, 720}}};
  for (const LocalVideoCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RtcTrackPtr track = VideoTrack("local-v");
    EXPECT_TRUE(Bridge().didSetLocalVideoTrack(*rtc, track, c.width, c.height));
    RtcStreamDataPtr local = model->localRtcStreamData();
    ASSERT_NE(local, nullptr);
    // The entry's own size stays 16x9 in all three cases. The captured size goes to the video
    // record.
    EXPECT_EQ(local->size(), (orb::SizeD{16, 9}));
    EXPECT_EQ(local->videoData()->videoSize(), c.size);
    EXPECT_EQ(local->videoData()->videoTrack(), track);
    EXPECT_TRUE(local->videoData()->hasFrame());
    EXPECT_EQ(local->nameText(), "Me");
    EXPECT_TRUE(local->hasId(1, 5));
  }
  RtcStreamDataPtr local = model->localRtcStreamData();
  RtcTrackPtr mic = AudioTrack("local-a");
  EXPECT_TRUE(Bridge().didSetLocalAudioTrack(*rtc, mic));
  // The audio track is added to the record that the video track already fills, so the local stream
  // remains one entry with both kinds of media.
  EXPECT_EQ(model->localRtcStreamData(), local);  // the same record
  EXPECT_EQ(local->audioData()->audioTrack(), mic);
  EXPECT_FALSE(local->audioData()->canBeHeard());
  orb::OrbModel::setLoginUserContactData(nullptr);
}

TEST_F(MeetingRtcTest, TheLocalAudioHeardFlagFollowsTheSendingPass) {
  int localChanges = 0;
  model->setPlayedLocalStreamHeardChangedBlock([&] { ++localChanges; });
  std::vector<std::string> none;
  // There is no local audio to flag yet, so this call is not remembered: the block is not raised
  // now, nor later when the track is set.
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"local-a", true}}, &none, true));  // no local track yet
  EXPECT_TRUE(Bridge().didSetLocalAudioTrack(*rtc, AudioTrack("local-a")));
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"local-a", true}}, &none, true));
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"local-a", true}}, &none, true));  // unchanged
  // A map that lacks the local track leaves the flag as it was. Not being mentioned is not the
  // same as being reported silent.
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"other", false}}, nullptr, true));
  EXPECT_EQ(localChanges, 1);
  EXPECT_TRUE(model->localRtcStreamData()->audioData()->canBeHeard());
  // The sending pass does not touch the played streams, so their counter stays at zero.
  EXPECT_EQ(beHeard.load(), 0);
}

// ---- heard and has-frame flags of the streams handed to the bridge

TEST_F(MeetingRtcTest, HeardAndHasFrameFlagsChangeOnlyTheRequestedStreams) {
  RtcStreamDataPtr one = Entry(1, 1);
  RtcStreamDataPtr two = Entry(1, 2);
  // The second entry is left without a video track. The has-frame map is keyed by track id, so
  // this id ties "vt1" to the first entry.
  one->videoData()->setVideoTrack(VideoTrack("vt1"));
  SetPlayed({one, two});
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // Both entries stay on the played list, but the first alone counts as handed to the bridge.
    // This is why at2 is ignored below although its terminal is played.
    model->setRtcPlayStreamsArray_ = {one};
  }
  // An empty list of heard ids keeps promotion out of this test, so the flags are all that can
  // change.
  std::vector<std::string> none;
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"at1", true}, {"at2", true}}, &none, false));
  EXPECT_TRUE(one->audioData()->canBeHeard());
  EXPECT_FALSE(two->audioData()->canBeHeard());
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"at1", true}}, nullptr, false));  // unchanged
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {}, nullptr, false));
  // Three calls, one notification: the second repeats the flag and the third has an empty map, so
  // neither changes anything.
  EXPECT_EQ(beHeard.load(), 1);

  EXPECT_TRUE(Bridge().videoTrackHasFrame(*rtc, {{"vt1", true}}, true));  // the local pass: ignored
  EXPECT_TRUE(Bridge().videoTrackHasFrame(*rtc, {}, false));
  EXPECT_EQ(hasFrames.load(), 0);
  EXPECT_TRUE(Bridge().videoTrackHasFrame(*rtc, {{"vt1", true}}, false));
  EXPECT_TRUE(Bridge().videoTrackHasFrame(*rtc, {{"vt1", true}}, false));
  EXPECT_TRUE(one->videoData()->hasFrame());
  // The second identical report does not count. The block is raised when a flag changes, not when
  // a report arrives.
  EXPECT_EQ(hasFrames.load(), 1);
}

// ---- promotion of heard members

struct HeardCase {
  const char* what;
  bool speakerLayout;
  std::vector<uint32_t> heard;  // terminal ids, in the bridge's order
  uint32_t speaker;             // terminal id of the speaker (0: none)
  uint32_t alreadyHeard;        // a terminal whose canBeHeard is YES already
  uint32_t focused;             // a terminal at level 2
  std::vector<uint32_t> order;  // the played list after
  uint32_t promoted;            // the terminal that must have level 5 (0: none)
  bool replayed;
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.what; }

// Checks order, levels, notification and play request together, so a member that moves without
// being played again, or the reverse, is caught.
class HeardPromotionTest : public MeetingRtcTest, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(HeardPromotionTest, MovesAHeardMemberTowardsTheFront) {
  const HeardCase& c = GetParam();
  meetingDetail()->setIsSpeakerViewStyle(c.speakerLayout);
  std::vector<RtcStreamDataPtr> played = Entries(13);  // terminals 1..13 at indexes 0..12
  if (c.speaker != 0) model->setMeetingSpeakerId(TMtId_Api{1, c.speaker});
  // Terminal t stands at index t - 1 in this list, so terminal 13 is the last entry.
  if (c.alreadyHeard != 0) played[c.alreadyHeard - 1]->audioData()->setCanBeHeard(true);
  if (c.focused != 0) played[c.focused - 1]->setLevel(2);
  SetPlayed(played);
  std::vector<std::string> ids;
  for (uint32_t t : c.heard) ids.push_back("at" + std::to_string(t));

  Heard(ids);
  (void)Drain();

  // The whole list is compared, not just the front, so the others must also keep their relative
  // order.
  EXPECT_EQ(PlayedIds(), c.order);
  // This vector keeps the original order and shares its entries with the model. Levels can
  // therefore be checked by terminal wherever the entries have moved.
  for (const RtcStreamDataPtr& e : played) {
    if (e->terminalId() == c.promoted) {
      EXPECT_EQ(e->level(), 5);
    } else if (e->terminalId() != c.focused) {
      EXPECT_EQ(e->level(), 8) << e->terminalId();
    }
  }
  // One notification and one play request for the whole call, even in the cases that report two
  // heard ids.
  EXPECT_EQ(heardChanges.load(), c.replayed ? 1 : 0);
  EXPECT_EQ(PlayRequests(), c.replayed ? 1u : 0u);
}

// Builds the expected list: the given terminals first, then the rest in ascending order. Order({1,
// 13}) gives 1, 13, 2, 3 and so on up to 12; Order({}) gives 1 to 13 unchanged. The search keeps a
// terminal named in front from appearing twice.
std::vector<uint32_t> Order(std::initializer_list<uint32_t> front, uint32_t skip = 0) {
  std::vector<uint32_t> out(front);
  for (uint32_t t = 1; t <= 13; ++t) {
    if (t != skip && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

// In the gallery a member at index 4 stays and one at index 12 moves; in the speaker layout index
// 4 moves too. The exact edge between the gallery's two cases is not pinned here. A speaker or a
// focused entry at the front keeps its place and the promoted member lands at index 1. With {13,
// 5} and {5, 13} the result is the same, so a member that stays neither stops nor undoes another's
// move.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeardPromotionTest,
    ::testing::Values(
        HeardCase{"gallery index 4 stays", false, {5}, 0, 0, 0, Order({}), 0, false},
        HeardCase{"gallery index 12 moves to 0", false, {13}, 0, 0, 0, Order({13}), 13, true},
        HeardCase{"gallery index 12 behind the speaker", false, {13}, 1, 0, 0, Order({1, 13}), 13, true},
        HeardCase{"a later stay keeps the move", false, {13, 5}, 0, 0, 0, Order({13}), 13, true},
        HeardCase{"a stay before a move", false, {5, 13}, 0, 0, 0, Order({13}), 13, true},
        HeardCase{"already heard never moves", false, {13}, 0, 13, 0, Order({}), 0, false},
        HeardCase{"focused never moves", false, {13}, 0, 0, 13, Order({}), 0, false},
        HeardCase{"speaker layout index 4 moves", true, {5}, 0, 0, 0, Order({5}), 5, true},
        HeardCase{"behind a focused first", true, {5}, 0, 0, 1, Order({1, 5}), 5, true},
        HeardCase{"unknown track", true, {99}, 0, 0, 0, Order({}), 0, false}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

struct DualFirstCase {
  const char* what;
  size_t others;        // ordinary entries behind the dual stream
  bool secondSpeaker;   // the entry at index 1 is the speaker
  size_t index;         // where the heard member lands
};

void PrintTo(const DualFirstCase& c, std::ostream* os) { *os << c.what; }

// Covers pages whose first entry is a dual stream. The place behind it depends on the number of
// entries and on whether the next one is the speaker.
class DualFirstTest : public MeetingRtcTest, public ::testing::WithParamInterface<DualFirstCase> {};

TEST_P(DualFirstTest, AHeardMemberLandsBehindTheDualStream) {
  const DualFirstCase& c = GetParam();
  meetingDetail()->setIsSpeakerViewStyle(true);
  meetingDetail()->setIsVmpModeNone(true);  // no composition
  std::vector<RtcStreamDataPtr> played = {Dual(1, 20)};
  for (uint32_t t = 1; t <= c.others; ++t) played.push_back(Entry(1, t));
  // The heard member is appended last, so it starts at index others + 1 and the expected index
  // shows how far it moved.
  RtcStreamDataPtr heard = Entry(1, 9);
  played.push_back(heard);
  if (c.secondSpeaker) model->setMeetingSpeakerId(TMtId_Api{1, 1});
  SetPlayed(played);

  Heard({"at9"});
  std::vector<RtcStreamDataPtr> after = model->playedRtcStreamsArray();
  // A promotion must move the entry, not copy or drop it, so the length is checked before
  // indexing.
  ASSERT_EQ(after.size(), played.size());
  EXPECT_EQ(after[c.index], heard);
  EXPECT_EQ(heard->level(), 5);
}

// With two others the list is 20, 1, 2, 9. If terminal 1 is the speaker, 9 goes behind it to index
// 2, otherwise to index 1. With one other the list is 20, 1, 9, and 9 goes to index 1 even though
// terminal 1 is the speaker. Alone with the dual stream it already stands at index 1, so nothing
// moves but its level still becomes 5.
INSTANTIATE_TEST_SUITE_P(Cases, DualFirstTest,
                         ::testing::Values(DualFirstCase{"two others second is speaker", 2, true, 2},
                                           DualFirstCase{"two others", 2, false, 1},
                                           DualFirstCase{"one other", 1, true, 1},
                                           DualFirstCase{"alone with the dual", 0, false, 1}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// ---- mixed audio by CSRC

TEST_F(MeetingRtcTest, MixedAudioGoesToTheMemberWhoseCsrcItCarries) {
  meetingDetail()->setIsSpeakerViewStyle(true);
  AddMember(1, 1, "one", 101);
  AddMember(1, 2, "two", 102);
  AddMember(1, 3, "muted", 103, true);
  RtcStreamDataPtr one = Entry(1, 1, 8, false);
  RtcStreamDataPtr two = Entry(1, 2, 8, false);
  // Members 1 and 2 start without any audio record, so whatever they hold later must be a mix.
  // Terminal 7 keeps its own audio.
  one->setAudioData(nullptr);
  two->setAudioData(nullptr);
  SetPlayed({Entry(1, 7), one, two});
  auto Mixed = [&](const std::string& sid, const std::string& tid, uint32_t owner) {
    auto m = std::make_shared<RtcStreamAudioData>();
    m->setStreamId(sid);
    m->setIsMixed(true);
    m->setIsAudio(true);
    // Owner 0 means nobody, and then the MCU id is 0 as well. A terminal id has meaning only
    // together with its MCU.
    m->setMcuId(owner != 0 ? 1 : 0);
    m->setTerminalId(owner);
    if (!tid.empty()) m->setAudioTrack(AudioTrack(tid));
    return m;
  };
  // mix1 to member 2, mix2 keeps its owner (a muted member), mix3 (CSRC 0)
  // and mix4 (no track) lose theirs, mix5's CSRC is nobody's.
  auto mix1 = Mixed("mix1", "mt1", 0);
  auto mix2 = Mixed("mix2", "mt2", 7);
  auto mix3 = Mixed("mix3", "mt3", 7);
  auto mix4 = Mixed("mix4", "", 7);
  auto mix5 = Mixed("mix5", "mt5", 7);
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->mixAudioDataByCsrcArray_ = {mix1, mix2, mix3, mix4, mix5};
  }
  // Receives the CSRCs for which no member was found. It is optional so that "none" can be told
  // from a list.
  std::optional<std::vector<uint32_t>> answer;
  EXPECT_TRUE(Bridge().mixAudioWithTrackIdCsrcDictionary(
      *rtc, {{"mt1", 102}, {"mt2", 103}, {"mt3", 0}, {"mt5", 555}}, false, &answer));

  // 555 is nobody's and is handed back. 103 is not, since its member is known though muted, and
  // neither is the 0 of mt3.
  EXPECT_EQ(answer, (std::vector<uint32_t>{555}));
  EXPECT_EQ(mix1->mcuId(), 1u);
  EXPECT_EQ(mix1->terminalId(), 2u);
  // CSRC 103 belongs to muted terminal 3. The mix is not given to that member and stays with
  // terminal 7, unlike those that lose their owner.
  EXPECT_EQ(mix2->terminalId(), 7u);
  EXPECT_EQ(mix3->terminalId(), 0u);
  EXPECT_EQ(mix4->terminalId(), 0u);
  EXPECT_EQ(mix5->terminalId(), 0u);
  EXPECT_EQ(two->audioData(), mix1);
  // The dictionary records which entry holds a mix, by the mix's stream id. A mix that went to
  // nobody has no row in it.
  EXPECT_EQ(model->mixAudioStreamDictionary(), (std::map<std::string, RtcStreamDataPtr>{{"mix1", two}}));
  // The speaker layout moves the member who took the mix to the front.
  EXPECT_EQ(PlayedIds(), (std::vector<uint32_t>{2, 7, 1}));
  EXPECT_EQ(two->level(), 5);
  EXPECT_EQ(heardChanges.load(), 1);

  // The next map hands mix1 on to member 1.
  EXPECT_TRUE(Bridge().mixAudioWithTrackIdCsrcDictionary(*rtc, {{"mt1", 101}}, false, &answer));
  // The previous answer, {555}, has to be overwritten. With every CSRC matched the result is no
  // list at all, not an empty one.
  EXPECT_EQ(answer, std::nullopt);
  // A mix has one holder at a time: the old entry gives up the record when the new one takes it,
  // otherwise two members would show the same audio.
  EXPECT_EQ(two->audioData(), nullptr);
  EXPECT_EQ(one->audioData(), mix1);
  EXPECT_EQ(mix1->terminalId(), 1u);
  EXPECT_EQ(model->mixAudioStreamDictionary(), (std::map<std::string, RtcStreamDataPtr>{{"mix1", one}}));
  EXPECT_EQ(PlayedIds().front(), 1u);
}

struct MixMoveCase {
  const char* what;
  bool speakerLayout;
  uint32_t owner;  // the terminal whose CSRC the mix carries (index owner - 1)
  bool moved;
};

// The cases run one after another on the same model, so each pass puts back the lists and the
// counter that the previous one changed.
TEST_F(MeetingRtcTest, TheMemberTakingAMixMovesOnlyWhenOffTheFirstTiles) {
  const MixMoveCase cases[] = {{"gallery index 3", false, 4, false},
                               {"gallery index 11", false, 12, true},
                               {"speaker index 3", true, 4, true}};
  for (const MixMoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    meetingDetail()->setIsSpeakerViewStyle(c.speakerLayout);
    {
      // Without this the dictionary would still name the previous case's entry as the holder of
      // "mix", and the old member would still be among the members.
      std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
      model->meetingMemberArray_.clear();
      model->mixAudioStreamDictionary_.clear();
    }
    // The CSRC is derived from the terminal, so owner 12 has 312. The map passed below uses the
    // same sum, and no two cases share a CSRC.
    AddMember(1, c.owner, "owner", 300 + c.owner);
    std::vector<RtcStreamDataPtr> played = Entries(13);
    // The owner has to be without audio of its own to be a member who takes the mix; the other
    // twelve keep theirs.
    played[c.owner - 1]->setAudioData(nullptr);
    SetPlayed(played);
    auto mixed = std::make_shared<RtcStreamAudioData>();
    mixed->setStreamId("mix");
    mixed->setIsMixed(true);
    mixed->setAudioTrack(AudioTrack("mt"));
    {
      std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
      model->mixAudioDataByCsrcArray_ = {mixed};
    }
    heardChanges = 0;
    std::optional<std::vector<uint32_t>> answer;
    EXPECT_TRUE(Bridge().mixAudioWithTrackIdCsrcDictionary(*rtc, {{"mt", 300 + c.owner}}, false, &answer));
    EXPECT_EQ(played[c.owner - 1]->audioData(), mixed);
    // An unmoved list still begins with terminal 1. None of the cases has terminal 1 as owner, so
    // the two outcomes cannot be confused.
    EXPECT_EQ(PlayedIds().front(), c.moved ? c.owner : 1u);
    EXPECT_EQ(heardChanges.load(), c.moved ? 1 : 0);
  }
}

TEST_F(MeetingRtcTest, AMixedTrackWaitingByStreamIdJoinsItsMember) {
  AddMember(1, 1, "one", 101);
  RtcStreamDataPtr one = Entry(1, 1, 8, false);
  one->setAudioData(nullptr);
  SetPlayed({one});
  auto mixed = std::make_shared<RtcStreamAudioData>();
  mixed->setStreamId("mix1");
  // The mix already names its member here, so it is joined by MCU and terminal id, without a CSRC
  // map.
  mixed->setMcuId(1);
  mixed->setTerminalId(1);
  RtcTrackPtr waiting = AudioTrack("mt1");
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // The track came before its stream and waits under the stream id, as after an early
    // didReceiveRemoteAudioTrack.
    model->playedRtcAudioDictionary_["mix1"] = waiting;
  }
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // Makes the member the speaker so that its level differs from the entry's 8. Level 4 below can
    // then come from nowhere but the member.
    model->meetingMemberArray_.front()->setIsSpeaker(true);
  }
  // The mix handler's call: no reordering, the levels from the members.
  EXPECT_FALSE(model->changeMixStreamData({mixed}, false));
  EXPECT_EQ(one->level(), 4);
  EXPECT_EQ(one->audioData(), mixed);
  EXPECT_EQ(mixed->audioTrack(), waiting);
  EXPECT_TRUE(model->playedRtcAudioDictionary().empty());
  // With no streams there is nothing to change, and the answer is false even when reordering is
  // asked for.
  EXPECT_FALSE(model->changeMixStreamData({}, true));
}

// ---- statistics

TEST_F(MeetingRtcTest, StatisticsOfOtherPassesAreRowsWithoutNames) {
  // Keeps the rows together with the pass number of each call, because the number has to reach the
  // block unchanged.
  std::vector<std::pair<std::vector<orb::RtcStatsDetailDataPtr>, int32_t>> raised;
  model->setStatsDataUpdateBlock([&](std::vector<orb::RtcStatsDetailDataPtr> rows, int32_t k) {
    raised.emplace_back(std::move(rows), k);
  });
  mtrtcmphost::RtcStatsData a;
  a.trackId = "local-a";
  mtrtcmphost::RtcStatsData v;
  v.trackId = "local-v";
  v.mediaType = 1;
  std::vector<mtrtcmphost::RtcStatsData> rows = {a, v};
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, &rows, 0));
  // A null array is not an error: the block is still raised, with no rows, so a display can empty
  // itself.
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, nullptr, 2));
  ASSERT_EQ(raised.size(), 2u);
  ASSERT_EQ(raised[0].first.size(), 2u);
  EXPECT_EQ(raised[0].second, 0);
  // Rows of this pass are handed on in the order given and without a name. Naming belongs to pass
  // 1, the received media.
  EXPECT_EQ(raised[0].first[0]->name(), std::nullopt);
  EXPECT_EQ(raised[0].first[1]->rtcStatsData()->trackId, "local-v");
  EXPECT_TRUE(raised[1].first.empty());
  EXPECT_EQ(raised[1].second, 2);
}

TEST_F(MeetingRtcTest, OneAudioRowOfTheReceivedPassIsTheMixAndComesFirst) {
  std::vector<orb::RtcStatsDetailDataPtr> shown;
  model->setStatsDataUpdateBlock([&](std::vector<orb::RtcStatsDetailDataPtr> rows, int32_t) { shown = rows; });
  meetingDetail()->setIsVmpModeNone(true);
  SetPlayed({Entry(1, 1)});  // no video track yet: a placeholder row
  mtrtcmphost::RtcStatsData mix;
  mix.trackId = "mix-audio";
  // A video row without a track id cannot be matched to a tile and is dropped. The second row
  // shown is the placeholder for terminal 1.
  mtrtcmphost::RtcStatsData noId;
  noId.mediaType = 1;
  std::vector<mtrtcmphost::RtcStatsData> rows = {mix, noId};
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, &rows, 1));
  ASSERT_EQ(shown.size(), 2u);
  // "mix-audio" is no tile's track. It is taken for the mix because it is the one audio row of the
  // pass; the next test has two audio rows, and there the unmatched one is dropped.
  EXPECT_EQ(shown[0]->nameText(), "混音");
  EXPECT_EQ(shown[0]->rtcStatsData()->trackId, "mix-audio");
  EXPECT_EQ(shown[1]->nameText(), "m1");
  EXPECT_EQ(shown[1]->rtcStatsData()->mediaType, 1);
}

// The rows follow the tiles, not the input: for each tile its video row and then its audio row.
// The input lists at1 before vt1, yet vt1 is shown first. The rows at9 and vt9 match no tile and
// do not appear.
TEST_F(MeetingRtcTest, TheReceivedPassNamesItsRowsAfterTheTiles) {
  std::vector<orb::RtcStatsDetailDataPtr> shown;
  model->setStatsDataUpdateBlock([&](std::vector<orb::RtcStatsDetailDataPtr> rows, int32_t) { shown = rows; });
  meetingDetail()->setIsVmpModeNone(true);
  meetingDetail()->setIsDisplayAssistantStream(true);
  model->setMyMeetingMemberId(TMtId_Api{1, 5});
  RtcStreamDataPtr member = Entry(1, 1);
  member->videoData()->setVideoTrack(VideoTrack("vt1"));
  RtcStreamDataPtr dual = Dual(1, 2);
  dual->setName("m2");
  dual->videoData()->setVideoTrack(VideoTrack("dt2"));
  RtcStreamDataPtr composed = Entry(0, 3);
  // The flag makes this a composed picture, which gets a fixed title in place of the entry's name
  // "m3".
  composed->videoData()->setIsConfVmp(true);
  composed->videoData()->setVideoTrack(VideoTrack("vt3"));
  RtcStreamDataPtr waiting = Entry(1, 4);  // no video yet: a placeholder
  RtcStreamDataPtr own = Entry(1, 5);      // the own terminal: none
  SetPlayed({member, dual, composed, waiting, own});
  auto Figures = [](const std::string& track, int32_t mediaType) {
    mtrtcmphost::RtcStatsData f;
    f.trackId = track;
    f.mediaType = mediaType;
    return f;
  };
  std::vector<mtrtcmphost::RtcStatsData> rows = {Figures("at1", 0), Figures("at9", 0), Figures("vt1", 1),
                                                 Figures("dt2", 1), Figures("vt3", 1), Figures("vt9", 1)};
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, &rows, 1));

  std::vector<std::string> names;
  std::vector<std::string> tracks;
  for (const auto& row : shown) {
    names.push_back(row->nameText());
    tracks.push_back(row->rtcStatsData()->trackId);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"m1", "m1", "m2的共享", "合成画面", "m4"}));
  EXPECT_EQ(tracks, (std::vector<std::string>{"vt1", "at1", "dt2", "vt3", ""}));
  EXPECT_EQ(shown.back()->rtcStatsData()->mediaType, 1);

  // Without the dual stream on show, neither its row nor a placeholder.
  meetingDetail()->setIsDisplayAssistantStream(false);
  // Without a track this entry is in the same state as terminal 4, which does get a placeholder.
  // Taking the track away shows that a hidden dual stream gets none.
  dual->videoData()->setVideoTrack(nullptr);
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, &rows, 1));
  names.clear();
  for (const auto& row : shown) names.push_back(row->nameText());
  EXPECT_EQ(names, (std::vector<std::string>{"m1", "m1", "合成画面", "m4"}));
}

TEST_F(MeetingRtcTest, AStreamLosingItsVideoLeavesWhenNothingIsLeft) {
  RtcStreamDataPtr both = Entry(1, 1);
  RtcStreamDataPtr videoOnly = Entry(1, 2);
  // Video is all this entry has, so taking it away must remove the entry as well.
  videoOnly->setAudioData(nullptr);
  SetPlayed({both, videoOnly});
  EXPECT_EQ(model->removePlayedVideoTrackByStreamId(""), nullptr);
  EXPECT_EQ(model->removePlayedVideoTrackByStreamId("v9"), nullptr);
  EXPECT_EQ(model->removePlayedVideoTrackByStreamId("v1"), both);
  // The entry is returned even though it leaves the list with this call, so the caller can still
  // work with it.
  EXPECT_EQ(model->removePlayedVideoTrackByStreamId("v2"), videoOnly);
  EXPECT_EQ(both->videoData(), nullptr);
  EXPECT_EQ(PlayedIds(), std::vector<uint32_t>{1});
}

// What attaches nothing says so in the log, and only there.
TEST_F(MeetingRtcTest, WhatAttachesNothingIsLogged) {
  // The callback runs the bus until it is idle, so that log traffic still under way can be handled
  // by the capture.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "meeting_rtc_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  SetPlayed({Entry(1, 2)});
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt9"), "v9"));
  EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, AudioTrack("at9"), ""));
  EXPECT_TRUE(Bridge().didRemoveRemoteVideoTrack(*rtc, VideoTrack("vt9"), "v9"));
  EXPECT_TRUE(Bridge().didRemoveRemoteAudioTrack(*rtc, AudioTrack("at9"), "a9"));
  // Set after the other calls and before the last one. Stream "v2" is played, so without the flag
  // its track would be attached and the line about the release would not be logged.
  model->setIsClearAllVideoTrack(true);
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt2"), "v2"));
  (void)Drain();
  // Stopped before the text is read, so that the text is complete.
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"didReceiveRemoteVideoTrack addPlayedVideoTrack==NO",
                           "didReceiveRemoteAudioTrack addPlayedAudioTrack==NO",
                           "_playedRtcAudioDictionary setObject streamid==nil",
                           "didRemoveRemoteVideoTrack removeVideoDataByStreamId==NO",
                           "didRemoveRemoteAudioTrack removePlayedAudioTrackByStreamId==NO",
                           " _isClearAllVideoTrack return"}) {
    // The lines are searched for as exact parts of the log, including the leading space of the
    // last one. Changing the wording in the model breaks this test.
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
  EXPECT_EQ(updates.load(), 0);
  EXPECT_TRUE(views->Views().empty());
}

// ---- status, role change, network

TEST_F(MeetingRtcTest, TheEndOfMediaLeavesTheMeeting) {
  std::vector<int32_t> states;
  model->setRtcMeetingStateChangedBlock([&](int32_t s) { states.push_back(s); });
  // The flag is held by the class, so it is set here instead of being taken from whatever ran
  // before.
  orb::OrbModel::setIsInMeeting(true);
  meetingDetail()->setName("Weekly");
  EXPECT_TRUE(rtc->SendStatus(0));
  EXPECT_TRUE(orb::OrbModel::getIsInMeeting());
  EXPECT_TRUE(rtc->SendStatus(1));
  (void)Drain();
  EXPECT_FALSE(orb::OrbModel::getIsInMeeting());
  EXPECT_EQ(states, std::vector<int32_t>{1});
  auto history = model->meetingHistoryArray();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_NE(history[0]->historyMessageText().find("您已退出[Weekly]会议"), std::string::npos);
}

// The events of a role change: kStatus2 sends status 2, while kReplay and kReplayNo call
// needRtcPlayAgain with true and false.
enum class Step { kStatus2, kReplay, kReplayNo };

struct RoleChangeCase {
  const char* what;
  std::vector<Step> steps;
  size_t plays;
  bool statusReplayPending = false;  // a terminal's status answer waits to replay
};

void PrintTo(const RoleChangeCase& c, std::ostream* os) { *os << c.what; }

class RoleChangeTest : public MeetingRtcTest, public ::testing::WithParamInterface<RoleChangeCase> {};

// Status 2 releases the video and the replay request starts playing again. They can come in either
// order, and the pair must lead to one release and one play request.
TEST_P(RoleChangeTest, ReleasesTheVideoOnceAndPlaysOnce) {
  const RoleChangeCase& c = GetParam();
  RtcStreamDataPtr entry = Entry(1, 2);
  SetPlayed({entry});
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt2"), "v2"));
  EXPECT_TRUE(Bridge().didSetLocalVideoTrack(*rtc, VideoTrack("local-v"), 1280, 720));
  // Gives the local stream a view too. The two views, one remote and one local, let the release be
  // checked on both.
  model->localRtcStreamData()->videoData()->setRtcGLVideoView();
  (void)Drain();
  ASSERT_EQ(views->Views().size(), 2u);
  ClearPosted();
  updates = 0;
  // With this flag set there is a second reason to replay. It must be used up by the role change
  // and not add a play request of its own.
  model->setIsNeedReplay(c.statusReplayPending);

  for (Step s : c.steps) {
    if (s == Step::kStatus2) EXPECT_TRUE(rtc->SendStatus(2));
    else EXPECT_TRUE(Bridge().needRtcPlayAgain(*rtc, s == Step::kReplay));
  }
  (void)Drain();

  // Both views released once, one play request, and playing is open again.
  for (const auto& view : views->Views()) EXPECT_EQ(view->CountOf("detach"), 1u);
  EXPECT_EQ(PlayRequests(), c.plays);
  // The page is updated as often as it is played, so a release by itself raises no update.
  EXPECT_EQ(updates.load(), int(c.plays));
  EXPECT_FALSE(model->isClearAllVideoTrack());
  EXPECT_FALSE(model->isNeedReplay());

  // The renegotiated call's track is taken.
  EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt2b"), "v2"));
  (void)Drain();
  // The new track has its own id, so this cannot pass on the old track having survived the
  // release.
  EXPECT_EQ(entry->videoData()->videoTrack()->trackId, "vt2b");
}

// The repeated status releases nothing more, and a replay flag of NO does not complete the pair:
// the play request still waits for the YES that follows. The last two cases repeat both orders
// with a status replay pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoleChangeTest,
    ::testing::Values(RoleChangeCase{"status first", {Step::kStatus2, Step::kReplay}, 1},
                      RoleChangeCase{"replay first", {Step::kReplay, Step::kStatus2}, 1},
                      RoleChangeCase{"status twice", {Step::kStatus2, Step::kStatus2, Step::kReplay}, 1},
                      RoleChangeCase{"a replay flag of NO", {Step::kStatus2, Step::kReplayNo, Step::kReplay}, 1},
                      RoleChangeCase{"status first with a status replay pending", {Step::kStatus2, Step::kReplay}, 1,
                                     true},
                      RoleChangeCase{"replay first with a status replay pending", {Step::kReplay, Step::kStatus2}, 1,
                                     true}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// A track the bridge sends right after a step of the role change meets that
// step done, as it would had the bridge waited for it.
struct TrackAroundRoleChangeCase {
  const char* what;
  std::vector<Step> before;  // the steps before the track
  std::vector<Step> after;   // and after it
  bool taken;
};

// The queue is not run until all steps and the track are in, so a track must be judged by the
// events that came before it and not by how far the queue has got.
TEST_F(MeetingRtcTest, ATrackAroundTheRoleChangeMeetsItsStepsInOrder) {
  // After the status alone the video counts as released and the track is refused. Once the replay
  // has come too it is taken. If the replay came first, the track is taken and the status that
  // follows must not drop it.
  const TrackAroundRoleChangeCase cases[] = {
      {"after the status", {Step::kStatus2}, {Step::kReplay}, false},
      {"after status and replay", {Step::kStatus2, Step::kReplay}, {}, true},
      {"after the replay that came first", {Step::kReplay}, {Step::kStatus2}, true},
  };
  for (const TrackAroundRoleChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entry for each case, so a track taken in one cannot be mistaken for a track taken in
    // the next.
    RtcStreamDataPtr entry = Entry(1, 2);
    SetPlayed({entry});
    auto run = [this](const std::vector<Step>& steps) {
      for (Step s : steps) {
        if (s == Step::kStatus2) EXPECT_TRUE(rtc->SendStatus(2));
        else EXPECT_TRUE(Bridge().needRtcPlayAgain(*rtc, s == Step::kReplay));
      }
    };
    run(c.before);
    RtcTrackPtr track = VideoTrack("vt2");
    EXPECT_TRUE(Bridge().didReceiveRemoteVideoTrack(*rtc, track, "v2"));  // before the main queue ran
    run(c.after);
    (void)Drain();
    EXPECT_EQ(entry->videoData()->videoTrack(), c.taken ? track : nullptr);
    EXPECT_FALSE(model->isClearAllVideoTrack());
  }
}

// The four events form two pairs, status with replay and then replay with status, each giving one
// play request. Counting by a single flag would let the second replay merge with the first.
TEST_F(MeetingRtcTest, TwoRoleChangesInARowEachReleaseAndPlay) {
  SetPlayed({Entry(1, 2)});
  EXPECT_TRUE(rtc->SendStatus(2));
  EXPECT_TRUE(Bridge().needRtcPlayAgain(*rtc, true));
  EXPECT_TRUE(Bridge().needRtcPlayAgain(*rtc, true));
  EXPECT_TRUE(rtc->SendStatus(2));
  (void)Drain();
  EXPECT_EQ(PlayRequests(), 2u);
  EXPECT_FALSE(model->isClearAllVideoTrack());
  // And the next change starts from scratch.
  EXPECT_TRUE(rtc->SendStatus(2));
  (void)Drain();
  // A lone status leaves the video released. Had a replay been left over from the earlier pairs,
  // it would have completed this one and cleared the flag.
  EXPECT_TRUE(model->isClearAllVideoTrack());
}

TEST_F(MeetingRtcTest, TheRoleChangeFromTheBridgesThreads) {
  SetPlayed({Entry(1, 2)});
  // The status on one thread, the replay on another: whichever comes first,
  // the result is one release and one play.
  std::thread status([this] { (void)rtc->SendStatus(2); });
  std::thread replay([this] { (void)Bridge().needRtcPlayAgain(*rtc, true); });
  // Both threads are joined before the queue runs, so both events are in whichever order they
  // arrived.
  status.join();
  replay.join();
  (void)Drain();
  EXPECT_EQ(PlayRequests(), 1u);
  EXPECT_FALSE(model->isClearAllVideoTrack());
}

// Type 0 raises the warning with true, for sending, and type 1 with false. Types 2, 3 and -1 raise
// nothing, so unknown values are ignored as well.
struct NetCase {
  int32_t dataType;
  std::vector<bool> raised;
};

TEST_F(MeetingRtcTest, NetworkWarningsOfTheMainConnectionsOnly) {
  const NetCase cases[] = {{0, {true}}, {1, {false}}, {2, {}}, {3, {}}, {-1, {}}};
  for (const NetCase& c : cases) {
    SCOPED_TRACE(c.dataType);
    std::vector<bool> raised;
    // Set anew for each case because the block refers to that case's own vector.
    model->setPoorNetworkBlock([&](bool sending) { raised.push_back(sending); });
    EXPECT_TRUE(Bridge().netAnomalyWithDataType(*rtc, c.dataType));
    EXPECT_EQ(raised, c.raised);
  }
}

// Calls each delegate method listed here with the update and heard-changed blocks unset. The calls
// must still answer true and do their work.
TEST_F(MeetingRtcTest, EveryCallIsAnsweredAndUnsetBlocksAreSkipped) {
  model->setPlayedRtcStreamsUpdateBlock(nullptr);
  model->setPlayedRtcStreamsAudioHeardChangedBlock(nullptr);
  SetPlayed(Entries(13));
  std::vector<std::string> heard = {"at13"};
  // Starts with a value, so that the check for no list proves the call wrote the answer and did
  // not just leave it alone.
  std::optional<std::vector<uint32_t>> answer = std::vector<uint32_t>{1};
  EXPECT_TRUE(Bridge().log(*rtc, "bridge line"));
  EXPECT_TRUE(Bridge().mixAudioWithTrackIdArray(*rtc, {"mt1"}, {7}));
  EXPECT_TRUE(Bridge().mixAudioWithTrackIdCsrcDictionary(*rtc, {}, true, &answer));
  EXPECT_EQ(answer, std::nullopt);
  // The answer is optional for the caller: a null pointer must be accepted.
  EXPECT_TRUE(Bridge().mixAudioWithTrackIdCsrcDictionary(*rtc, {}, true, nullptr));
  EXPECT_TRUE(Bridge().audioTrackCanBeHeard(*rtc, {{"at13", true}}, &heard, false));
  EXPECT_TRUE(Bridge().didReceiveRemoteAudioTrack(*rtc, AudioTrack("at1"), "a1"));
  EXPECT_TRUE(Bridge().statisticWithDataArray(*rtc, nullptr, 1));
  EXPECT_TRUE(Bridge().status(*rtc, 0));
  (void)Drain();
  // The heard member was still moved to the front although no block was there to be told about it.
  EXPECT_EQ(PlayedIds().front(), 13u);
}

// The bridge's events from several threads at once while the main queue
// runs: the collections stay whole (run under ThreadSanitizer too).
TEST_F(MeetingRtcTest, EventsFromManyThreadsKeepTheListsWhole) {
  meetingDetail()->setIsSpeakerViewStyle(true);
  std::vector<RtcStreamDataPtr> played = Entries(12);
  SetPlayed(played);
  constexpr int kRounds = 200;
  // Holds the workers back until all three exist. Otherwise the first could be well through its
  // rounds before the last had started.
  std::atomic<bool> go{false};
  auto worker = [&](int seed) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      // 7 and 12 have no common factor, so each worker goes through all 12 terminals in 12 rounds.
      // With seed 1 it visits 2, 9, 4 and so on; the other seeds shift the sequence so that the
      // workers meet on different entries.
      const std::string t = std::to_string(1 + (i * 7 + seed) % 12);
      std::vector<std::string> heard = {"at" + t};
      (void)Bridge().audioTrackCanBeHeard(*rtc, {{"at" + t, i % 2 == 0}}, &heard, false);
      (void)Bridge().videoTrackHasFrame(*rtc, {{"vt" + t, true}}, false);
      (void)Bridge().didReceiveRemoteVideoTrack(*rtc, VideoTrack("vt" + t), "v" + t);
      (void)Bridge().didReceiveRemoteAudioTrack(*rtc, AudioTrack("at" + t), "a" + t);
      (void)Bridge().statisticWithDataArray(*rtc, nullptr, 1);
    }
  };
  std::thread a(worker, 1), b(worker, 5), c(worker, 9);
  go = true;
  // The main queue runs beside them (view creation).
  for (int i = 0; i < 50; ++i) (void)orbtest::DrainModelQueues();
  a.join();
  b.join();
  c.join();
  (void)Drain();
  // The order depends on how the threads interleaved, so it is sorted away. What must hold is that
  // each terminal is there exactly once: a lost or doubled entry would show up in the sorted ids.
  std::vector<uint32_t> ids = PlayedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

}  // namespace
}  // namespace orbmeetingtest
