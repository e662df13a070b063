// Stream playback and pages: the play requests the model sends through the
// real conference adapter and client API (checked as the bus message
// Ev_MT_BLL_RtcPlay_Cmd), the pages, the layers, the levels and the sorting,
// the forced list, the camera and statistics switches and the release of
// all video.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "meeting_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "structconf.pb.h"

namespace orbmeetingtest {
namespace pages_test {

using orb::RtcStreamDataPtr;

// Camera i: stream "cam-<i>" of terminal (1, i + 1), offering `layers`
// simulcast layers, layer n of resolution 1 + n.
TRtcStreamInfo_Api Cam(uint32_t i, uint8_t layers = 1) {
  // The camera number becomes the stream id and, plus one, the terminal id: Cam(4) is "cam-4" of
  // terminal 5. The tests rely on this offset when they name members, forced ids or expected id
  // lists.
  TRtcStreamInfo_Api s = Stream("cam-" + std::to_string(i), 1, i + 1, false);
  s.bySimcastNum = layers;
  // All four slots are filled whatever `layers` is, so bySimcastNum alone tells how many count.
  // Slot 0 is layer 1 with resolution 2 and slot 3 is layer 4 with resolution 5, and ResOfLayer
  // must stay in step with this. The loop's own i hides the camera number, which has already been
  // used by then.
  for (int i = 0; i < 4; ++i) s.Simcast[i] = 2 + i;
  return s;
}
std::vector<std::string> Cams(std::initializer_list<uint32_t> cams) {
  std::vector<std::string> out;
  for (uint32_t c : cams) out.push_back("cam-" + std::to_string(c));
  return out;
}
// Both ends are included: CamRange(8, 11) gives four ids, cam-8 to cam-11.
std::vector<std::string> CamRange(uint32_t from, uint32_t to) {
  std::vector<std::string> out;
  for (uint32_t c = from; c <= to; ++c) out.push_back("cam-" + std::to_string(c));
  return out;
}
// The inverse view of the values Cam writes: layer 3 is expected as resolution 4. Layer 0 stands
// for a stream that offers no layers, which is expected to carry resolution 0.
int32_t ResOfLayer(uint32_t layer) { return layer == 0 ? 0 : int32_t(1 + layer); }

class PlayPagesTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the next
    // line could use a model that was not set up.
    if (HasFatalFailure()) return;
    model->setPlayedRtcStreamsUpdateBlock([this] { ++updates_; });
  }
  // The model's guarded lists filled directly.
  void SetForced(std::vector<RtcStreamDataPtr> forced) {
    // The lock covers just the assignment and is released on return. The helpers must not be
    // called with this mutex already held, since a std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->forceBroadcastRtcStreamsArray_ = std::move(forced);
  }
  void SetForcedIds(std::vector<TMtId_Api> ids) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->forceBroadcastTmtIDArray_ = std::move(ids);
  }
  orb::MeetingMemberDataPtr AddMember(uint32_t ter, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    // The same conference id that Cam gives its streams, so that a member and a stream with equal
    // terminal ids match. AddMember(2, ...) is thus the owner of cam-1.
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setName(name);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(m);
    // The caller shares the object with the model's list, so flags set on the returned member
    // afterwards are seen by the model.
    return m;
  }
  // The member's entry rated as the member handlers rate it (the lock held).
  void Rate(const orb::MeetingMemberData& member) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->setRtcStreamDataLevelWithMeetingMemberData(member);
  }
  // A reference into the model's own data, so a setter called through it takes effect on the next
  // request or page computation without any further step.
  orb::MeetingDetailData& Detail() { return *model->meetingDetailData(); }

  // Streams of terminals 0..n-1 (the list's own play request taken).
  void Streams(uint32_t n, uint8_t layers = 1) {
    // Streams(3) yields cam-0 to cam-2 on terminals 1 to 3. Once they are fed, the bus is drained
    // and the resulting play request is taken, so that OnePlay in a test sees only what the test
    // itself has caused.
    std::vector<TRtcStreamInfo_Api> list;
    for (uint32_t t = 0; t < n; ++t) list.push_back(Cam(t, layers));
    FeedStreams(2273, list);
    (void)Drain();
    (void)TakePlays();
  }
  // The one request sent since the last take.
  mt::TRtcPlayParam OnePlay() {
    std::vector<mt::TRtcPlayParam> plays = TakePlays();
    // A non-fatal check, because the fatal form can't be used in a function that returns a value.
    // With no request the caller gets an empty message, which is why tests that index into the
    // play list assert its size first.
    EXPECT_EQ(plays.size(), 1u);
    return plays.empty() ? mt::TRtcPlayParam() : plays.back();
  }
  static std::vector<std::string> Ids(const mt::TRtcPlayParam& p) {
    std::vector<std::string> ids;
    for (const auto& item : p.playlist()) ids.push_back(item.streamid());
    return ids;
  }
  static std::vector<uint32_t> IdTerminals(const mt::TRtcPlayParam& p) {
    std::vector<uint32_t> ids;
    for (const auto& item : p.idlist()) ids.push_back(item.mtid().ter_id());
    return ids;
  }
  RtcStreamDataPtr PlayedAt(size_t i) const {
    // The list is fetched anew on each call, so after a sort or an insertion the same index may
    // give another entry. Tests that follow one entry across such a change keep its pointer
    // beforehand.
    const auto played = model->playedRtcStreamsArray();
    return i < played.size() ? played[i] : nullptr;
  }
  std::shared_ptr<FakeVideoView> GiveView(const RtcStreamDataPtr& entry, const std::string& trackId) {
    const auto video = entry->videoData();
    // The track is set before the view is asked for. The video data must already have the
    // fixture's view factory, because the cast below is unchecked and takes the created view to be
    // a FakeVideoView.
    video->setVideoTrack(FakeRtcHelper::Track(trackId, mtrtcmphost::RtcTrack::Kind::kVideo, video->streamIdText()));
    video->setRtcGLVideoView();
    return std::static_pointer_cast<FakeVideoView>(video->rtcGLVideoView());
  }
  // The cameras' numbers in the played order.
  std::vector<uint32_t> PlayedCams() const {
    std::vector<uint32_t> out;
    // Undoes the offset of Cam: terminal 5 is reported as camera 4. It fits lists made of cameras
    // only.
    for (const auto& e : model->playedRtcStreamsArray()) out.push_back(e->terminalId() - 1);
    return out;
  }

  // Counts the calls of the played-list callback since SetUp, including those raised while a test
  // prepares its streams.
  int updates_ = 0;
};

// ---- pages

struct PageCase {
  const char* what;
  bool speaker;
  bool sharing;
  uint32_t streams;
  int64_t page;
  // The expected stream ids in tile order, since the comparison is of whole vectors and not of
  // sets.
  std::vector<std::string> played;
};

// Makes the test framework print the case's description on failure in place of the raw bytes of
// the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.what; }

class PlayPageTest : public PlayPagesTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PlayPageTest, ThePageSendsItsTiles) {
  const PageCase& c = GetParam();
  Streams(c.streams);
  // The layout flags have to be set before the page is requested, as the page is cut from the
  // played list according to them.
  Detail().setIsSpeakerViewStyle(c.speaker);
  Detail().setIsSharing(c.sharing);
  model->rtcPlayCurrentPage(c.page);
  const mt::TRtcPlayParam play = OnePlay();
  EXPECT_EQ(Ids(play), c.played);
  EXPECT_EQ(model->currentUIPage(), c.page);
  // The model's record of what it last asked for must have as many entries as the message, because
  // later requests are compared with it to find dropped streams.
  EXPECT_EQ(model->setRtcPlayStreamsArray().size(), c.played.size());
}

// The gallery shows 8 tiles on page 0 and 9 on later ones, so page 2 starts at 8 + 9 = 17 and page
// 5 is past the end. The speaker layout shows 5, then the first stream plus 5 more. Sharing shows
// 4, then 5. A last page is filled backwards: sharing page 4 would start at 4 + 3 * 5 = 19, but
// shows 15 to 19.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlayPageTest,
    ::testing::Values(PageCase{"gallery page 0 of 20", false, false, 20, 0, CamRange(0, 7)},
                      PageCase{"gallery page 1 of 20", false, false, 20, 1, CamRange(8, 16)},
                      PageCase{"gallery page 2 of 20", false, false, 20, 2, CamRange(17, 19)},
                      PageCase{"gallery page 5 of 20", false, false, 20, 5, {}},
                      PageCase{"speaker page 0 of 20", true, false, 20, 0, CamRange(0, 4)},
                      PageCase{"speaker page 1 of 20", true, false, 20, 1, Cams({0, 5, 6, 7, 8, 9})},
                      PageCase{"speaker last page of 20", true, false, 20, 3, Cams({0, 15, 16, 17, 18, 19})},
                      PageCase{"speaker last page of 3", true, false, 3, 1, Cams({0, 1, 2})},
                      PageCase{"sharing page 0 of 20", true, true, 20, 0, CamRange(0, 3)},
                      PageCase{"sharing page 1 of 20", true, true, 20, 1, CamRange(4, 8)},
                      PageCase{"sharing last page of 20", true, true, 20, 4, CamRange(15, 19)}));

// While a composed picture is published every page is page 0; forcing
// leaves the page as it is; an empty played list sorts to nothing.
TEST_F(PlayPagesTest, APublishedMixShowsTheFirstPageAndForcingKeepsThePage) {
  Streams(12);
  // Both flags are needed for the mix to count as shown: published, and with a mode other than
  // none. Page 1 of 12 streams would hold the 4 entries from cam-8 on, so 8 entries starting with
  // the first prove that page 0 was built.
  Detail().setIsVmpPublish(true);
  Detail().setIsVmpModeNone(false);
  model->getPlayedRtcStreamsUIArrayByPage(1);
  EXPECT_EQ(model->playedRtcStreamsUIArray().size(), 8u);
  EXPECT_EQ(model->playedRtcStreamsUIArray()[0], PlayedAt(0));
  Detail().setIsVmpPublish(false);
  // The page array still holds page 0 from the step before. If forcing did not block the rebuild,
  // its first entry would now be cam-8.
  Detail().setIsForceBroadcast(true);
  model->getPlayedRtcStreamsUIArrayByPage(1);
  EXPECT_EQ(model->playedRtcStreamsUIArray()[0], PlayedAt(0)) << "unchanged under forcing";
  model->clearMeetingModel();
  EXPECT_FALSE(model->sortPlayStreamArrayByLevel());
}

// The gallery's later pages show the dual stream in their first tile; the
// window's switch to the gallery takes the dual stream out of the played
// list, the switch back puts it in front again.
TEST_F(PlayPagesTest, TheDualStreamLeadsLaterGalleryPagesAndFollowsTheLayout) {
  Streams(12);
  // Feeding this message adds the dual stream to the 12 cameras and leaves them in place, which
  // gives the 13 entries counted below.
  FeedStreams(2274, {Stream("dual-20", 1, 20, false, true)});
  (void)TakePlays();
  model->rtcPlayCurrentPage(1);
  // The dual stream comes on top of the page's cameras and displaces none of them: cam-8 to cam-11
  // still follow it.
  std::vector<std::string> page1 = CamRange(8, 11);
  page1.insert(page1.begin(), "dual-20");
  EXPECT_EQ(Ids(OnePlay()), page1);
  EXPECT_EQ(model->getUIArrayIndexByAssistantData(), 0);

  // The pointer is kept before the removal, so the checks can prove that the very same entry is
  // parked in assStreamData and later put back, not a copy of it.
  const RtcStreamDataPtr dual = PlayedAt(0);
  model->removeAssistantaStreamDataFromStreamArray();
  EXPECT_EQ(model->assStreamData(), dual);
  EXPECT_EQ(model->getAllStreamsArrayIndexByAssistantData(), -1);
  model->reAddAssistantaStreamDataFromStreamArray();
  // The second call must find the entry already in the list and do nothing; a plain insertion
  // would give 14 entries.
  model->reAddAssistantaStreamDataFromStreamArray();
  EXPECT_EQ(PlayedAt(0), dual);
  EXPECT_EQ(model->playedRtcStreamsArray().size(), 13u) << "put back once";

  // Receiving the dual stream takes it off the page.
  model->removeAssistantPlayedRtcStreamInfoData();
  // The stream has left the current page, so its index there is -1 and no assistant playback is
  // reported.
  EXPECT_EQ(model->getUIArrayIndexByAssistantData(), -1);
  EXPECT_FALSE(model->isRtcPlayAssistantStream());
}

// Under forcing the forced list is the source, each entry once: up to 9
// positions, the own terminal's entry passed over.
TEST_F(PlayPagesTest, ForcingPlaysUpToNineForcedPositionsButNeverTheOwnTerminal) {
  Streams(14);
  std::vector<RtcStreamDataPtr> forced = model->playedRtcStreamsArray();
  // The source is now 0, 1, 2, 1, 3 and so on, 15 entries. Were the duplicate counted, the first
  // nine positions would end at cam-7; the expected list ends at cam-8.
  forced.insert(forced.begin() + 3, forced[1]);  // a duplicate is played once
  SetForced(forced);
  Detail().setIsForceBroadcast(true);
  model->rtcPlay(false);
  EXPECT_EQ(Ids(OnePlay()), CamRange(0, 8));
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray().size(), 14u) << "the duplicate is gone";

  // The own entry is skipped but still uses up its position: of positions 0 to 8 only eight
  // streams are sent, and cam-9 does not move up to fill the gap.
  model->setMyMeetingMemberId(TMtId_Api{1, 3});  // camera 2
  model->rtcPlay(false);
  EXPECT_EQ(Ids(OnePlay()), Cams({0, 1, 3, 4, 5, 6, 7, 8}));

  // An audience terminal under forcing plays its page.
  Detail().setIsAudience(true);
  // Forcing is switched off just for the page change, since the page array is not rebuilt while it
  // is on. Page 1 of 14 streams is cam-8 to cam-13, and the audience terminal then plays that page
  // instead of the forced list.
  Detail().setIsForceBroadcast(false);
  model->getPlayedRtcStreamsUIArrayByPage(1);
  Detail().setIsForceBroadcast(true);
  model->rtcPlay(false);
  EXPECT_EQ(Ids(OnePlay()), Cams({8, 9, 10, 11, 12, 13}));
}

// ---- layers

struct LayerCase {
  const char* what;
  bool speaker;
  uint32_t streams;
  uint8_t layers;
  // Layer numbers count from 1, with 0 for none; the test turns them into resolutions with
  // ResOfLayer. firstBig is the expected big-tile flag of tile 0.
  uint32_t firstLayer, otherLayer;
  bool firstBig;
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.what; }

class PlayLayerTest : public PlayPagesTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PlayLayerTest, TilesAskForTheirLayer) {
  const LayerCase& c = GetParam();
  Streams(c.streams, c.layers);
  Detail().setIsSpeakerViewStyle(c.speaker);
  model->rtcPlayCurrentPage(0);
  const mt::TRtcPlayParam play = OnePlay();
  // Fatal on purpose, because the lines below index into the play list. The case's stream count
  // must therefore fit on page 0 of its layout.
  ASSERT_EQ(play.playlist_size(), int(c.streams));
  EXPECT_EQ(int32_t(play.playlist(0).res()), ResOfLayer(c.firstLayer)) << c.what;
  EXPECT_EQ(play.playlist(0).is_sub_big_stream(), c.firstBig) << c.what;
  // Tile 0 was checked above by its own expectation, so the loop starts at 1. In the gallery cases
  // both expectations name the same layer.
  for (int i = 1; i < play.playlist_size(); ++i) {
    EXPECT_EQ(int32_t(play.playlist(i).res()), ResOfLayer(c.otherLayer)) << c.what << " tile " << i;
    EXPECT_FALSE(play.playlist(i).is_sub_big_stream()) << c.what;
    EXPECT_FALSE(play.playlist(i).is_local());
  }
}

// In the speaker layout the first tile takes the highest layer offered and the others a low one:
// with 3 layers, layer 3 (resolution 4) against layer 1 (resolution 2), with 4 layers, 4 against
// 2. In the gallery no tile is big, and the layer depends on the crowd: three tiles with 3 layers
// ask for layer 2, four tiles for layer 1.
INSTANTIATE_TEST_SUITE_P(Layouts, PlayLayerTest,
                         ::testing::Values(LayerCase{"speaker, 3 layers", true, 3, 3, 3, 1, true},
                                           LayerCase{"speaker, 2 layers", true, 3, 2, 2, 1, true},
                                           LayerCase{"speaker, 4 layers", true, 2, 4, 4, 2, true},
                                           LayerCase{"speaker, 1 layer", true, 2, 1, 1, 1, true},
                                           LayerCase{"gallery of 2, 2 layers", false, 2, 2, 1, 1, false},
                                           LayerCase{"gallery of 3, 3 layers", false, 3, 3, 2, 2, false},
                                           LayerCase{"gallery of 4, 3 layers", false, 4, 3, 1, 1, false},
                                           LayerCase{"gallery of 2, no layers", false, 2, 0, 0, 0, false}));

// ---- what is not playable

// An entry whose video stream id is empty, and one without a video, go to
// the id list with their ids; only playable videos count in the play list.
TEST_F(PlayPagesTest, EntriesWithoutAPlayableVideoGoToTheIdList) {
  auto member = std::make_shared<orb::MeetingMemberData>();
  member->setMcuId(1);
  member->setTerminalId(7);
  member->setName("voice only");
  TRtcStreamInfo_Api blank = Cam(1);
  // Ending the string at its first character leaves a stream that has a video and terminal id 2,
  // but nothing to play it by.
  blank.achStreamid[0] = '\0';
  FeedStreams(2273, {Cam(0), blank});
  (void)Drain();
  (void)TakePlays();
  ASSERT_TRUE(model->addPlayedRtcStreamDataByMeetingMember(member));
  model->rtcPlayCurrentPage(0);
  const mt::TRtcPlayParam play = OnePlay();
  EXPECT_EQ(Ids(play), Cams({0}));
  // Terminal 2 is there for its blank stream id and terminal 7 for its missing video, in their
  // played order. Neither may take a place in the play list.
  EXPECT_EQ(IdTerminals(play), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(play.idlist(0).mtid().mcu_id(), 1u);
  EXPECT_EQ(play.playlist(0).mt_name(), "");
}

// A tile's name takes at most 128 bytes, cut between characters.
TEST_F(PlayPagesTest, ALongNameIsCutBetweenCharacters) {
  Streams(2);
  std::string name;
  // 50 characters make 150 bytes. 128 bytes hold 42 whole characters, or 126 bytes, and the two
  // bytes left over stay unused so that no character is split. The one-byte letters of the second
  // name fill all 128.
  for (int i = 0; i < 50; ++i) name += "会";  // 3 bytes each
  PlayedAt(0)->setName(name);
  PlayedAt(1)->setName(std::string(200, 'n'));
  model->rtcPlayCurrentPage(0);
  const mt::TRtcPlayParam play = OnePlay();
  ASSERT_EQ(play.playlist_size(), 2);
  EXPECT_EQ(play.playlist(0).mt_name(), name.substr(0, 126));
  EXPECT_EQ(play.playlist(1).mt_name(), std::string(128, 'n'));
}

// The assistant-only request walks the first tile only: a camera there is
// passed over, an entry without a video goes to the id list.
TEST_F(PlayPagesTest, AnAssistantOnlyRequestPlaysNoCamera) {
  Streams(3);
  model->rtcPlay(true);
  // A request is still sent although it names nothing: OnePlay would fail if the model stayed
  // silent.
  mt::TRtcPlayParam play = OnePlay();
  EXPECT_EQ(play.playlist_size(), 0);
  EXPECT_EQ(play.idlist_size(), 0);

  auto member = std::make_shared<orb::MeetingMemberData>();
  member->setMcuId(1);
  member->setTerminalId(9);
  ASSERT_TRUE(model->addPlayedRtcStreamDataByMeetingMember(member));
  // The new entry was appended behind the three cameras, at index 3. Moving it changes the played
  // list only, so the page has to be rebuilt before the request, which looks at the page's first
  // tile, can see it.
  model->changePlayedRtcStreamDataToFirst(3);
  model->getPlayedRtcStreamsUIArrayByPage(0);
  model->rtcPlay(true);
  play = OnePlay();
  EXPECT_EQ(play.playlist_size(), 0);
  EXPECT_EQ(IdTerminals(play), std::vector<uint32_t>{9});

  // A dual stream first is played alone, with the big tile's flag from the
  // assistant-only request.
  FeedStreams(2274, {Stream("dual-4", 1, 4, false, true)});
  (void)Drain();
  (void)TakePlays();
  // Rebuilds the page so that its first tile is the dual stream that was just fed.
  model->getPlayedRtcStreamsUIArrayByPage(0);
  model->rtcPlayAssistantStream();
  play = OnePlay();
  ASSERT_EQ(Ids(play), std::vector<std::string>{"dual-4"});
  EXPECT_TRUE(play.playlist(0).is_ass());
  EXPECT_TRUE(play.playlist(0).is_sub_big_stream());
  EXPECT_EQ(play.index(), 0u);
}

// ---- the removed-stream batches

// A request after which no played entry dropped out carries index 0 and
// queues no batch; one that drops entries numbers its batch.
TEST_F(PlayPagesTest, OnlyARequestThatDropsEntriesNumbersABatch) {
  Streams(12);
  model->rtcPlayCurrentPage(0);
  EXPECT_EQ(OnePlay().index(), 0u);
  EXPECT_TRUE(model->removedRtcPlayStreamArray().empty());
  // Page 0 was cam-0 to cam-7 and page 1 is cam-8 to cam-11. None of the first eight remains, so
  // all of them go into batch 1.
  model->rtcPlayCurrentPage(1);
  EXPECT_EQ(OnePlay().index(), 1u);
  const auto batches = model->removedRtcPlayStreamArray();
  ASSERT_EQ(batches.size(), 1u);
  // The batch carries the same number as the request that caused it, which ties the entries
  // waiting for release to that request.
  EXPECT_EQ(batches[0]->index(), 1u);
  EXPECT_EQ(batches[0]->array().size(), 8u);
}

// The batch number never names 0: after 2^32 - 1 it goes on at 1.
TEST_F(PlayPagesTest, TheBatchNumberWrapsToOne) {
  Streams(12);
  // The counter is put on its highest value, so the next increment overflows to 0. That value
  // already means "no batch" in a request, so it has to be skipped.
  model->setRemovedRtcPlayIndex(std::numeric_limits<uint32_t>::max());
  model->rtcPlayCurrentPage(1);
  EXPECT_EQ(OnePlay().index(), 1u);
  EXPECT_EQ(model->removedRtcPlayIndex(), 1u);
  model->rtcPlayCurrentPage(0);
  EXPECT_EQ(OnePlay().index(), 2u);
  // Two batches are pending by now, 1 from the change to page 1 and 2 from the change back. This
  // single result clears both.
  Feed(2309, TRtcPlayResult_Api{1, 2});
  (void)Drain();
  EXPECT_TRUE(model->removedRtcPlayStreamArray().empty());
}

// The look-ups of the played entries and of the last request.
TEST_F(PlayPagesTest, TheLookUpsFindEntriesByTrackIdsAndPositions) {
  Streams(3);  // terminals 1-3
  model->rtcPlayCurrentPage(0);
  (void)TakePlays();
  const RtcStreamDataPtr second = PlayedAt(1);
  second->videoData()->setVideoTrack(FakeRtcHelper::Track("tv", mtrtcmphost::RtcTrack::Kind::kVideo, "cam-1"));
  auto audio = std::make_shared<orb::RtcStreamAudioData>();
  audio->setAudioTrack(FakeRtcHelper::Track("ta", mtrtcmphost::RtcTrack::Kind::kAudio, "mic-1"));
  second->setAudioData(audio);
  // An impossible position, so that a write to it can be told from a lookup that leaves it alone.
  uint32_t at = 99;
  EXPECT_EQ(model->selectRtcPlayStreamByTrackId("tv", true, &at), second);
  EXPECT_EQ(at, 1u);
  at = 99;
  EXPECT_EQ(model->selectRtcPlayStreamByTrackId("ta", false, &at), second);
  // The second argument selects the kind of track searched, video for true and audio for false, so
  // a video track id is not found among the audio tracks.
  EXPECT_EQ(model->selectRtcPlayStreamByTrackId("tv", false, &at), nullptr);
  EXPECT_EQ(at, 1u) << "written only when found";
  // Terminal 2 is already part of the last request and needs no new one; terminal 9 is not in it.
  EXPECT_FALSE(model->isNeedRtcPlay(TMtId_Api{1, 2}));
  EXPECT_TRUE(model->isNeedRtcPlay(TMtId_Api{1, 9}));
  orb::RtcStreamData unknown;
  unknown.setMcuId(1);
  unknown.setTerminalId(9);
  EXPECT_EQ(model->getIndexByUIArrayStreamData(*PlayedAt(2)), 2);
  EXPECT_EQ(model->getIndexByUIArrayStreamData(unknown), -1);
  EXPECT_EQ(model->getIndexByPlayedRtcStreamData(*PlayedAt(2)), 2u);
  // Unlike the page lookup above, which gives -1, this one is unsigned and gives 0 for an unknown
  // entry. That is also the index of the first entry, so the result alone does not tell the two
  // apart.
  EXPECT_EQ(model->getIndexByPlayedRtcStreamData(unknown), 0u);
  EXPECT_EQ(model->selectPlayedRtcStreamData(2), PlayedAt(2));
  EXPECT_EQ(model->selectPlayedRtcStreamData(3), nullptr);
  // The type is kept on the member, not on the stream, so the check has to find the member through
  // the ids: terminal 2 belongs to cam-1 and terminal 3 to cam-2.
  AddMember(2, "phone")->setMemberType(1);
  AddMember(3, "desk");
  EXPECT_TRUE(model->isPhoneTypeByRtcData(*second));
  EXPECT_FALSE(model->isPhoneTypeByRtcData(*PlayedAt(2)));

  const auto a = second->videoData();
  model->addRtcStreamInfoData(a);
  model->addRtcStreamInfoData(PlayedAt(2)->videoData());
  model->removeRtcStreamInfoData(a);
  ASSERT_EQ(model->rtcStreamsArray().size(), 1u);
  EXPECT_EQ(model->rtcStreamsArray()[0]->streamIdText(), "cam-2");
}

// ---- levels and sorting

TEST_F(PlayPagesTest, SortingIsStableAndPutsTheUnratedLast) {
  Streams(5);
  const int32_t levels[] = {8, 0, 4, 8, 2};
  const auto played = model->playedRtcStreamsArray();
  // The array is a copy but the entries are shared, so the levels reach the model's own list.
  for (size_t i = 0; i < 5; ++i) played[i]->setLevel(levels[i]);
  EXPECT_TRUE(model->sortPlayStreamArrayByLevel());
  // Lower levels come first: camera 4 with 2, camera 2 with 4, then cameras 0 and 3, both 8 and in
  // their old order. Camera 1 had level 0, which the sort turns into 10 and so places last.
  EXPECT_EQ(PlayedCams(), (std::vector<uint32_t>{4, 2, 0, 3, 1}));
  EXPECT_EQ(PlayedAt(4)->level(), 10);
  EXPECT_FALSE(model->sortPlayStreamArrayByLevel()) << "nothing moves the second time";
}

struct LevelCase {
  const char* what;
  // Declared in order of precedence: focus is tested first and mute last.
  bool focus, speaker, vip, sender, mute;
  int32_t level;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.what; }

class PlayLevelTest : public PlayPagesTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PlayLevelTest, TheFirstFlagThatHoldsGivesTheLevel) {
  const LevelCase& c = GetParam();
  Streams(2);
  // Terminal 2 owns the entry at index 1. The entry at index 0 has no member here and must keep
  // the unrated level 10.
  const auto m = AddMember(2, "camera 1");
  m->setIsLocalFocus(c.focus);
  m->setIsSpeaker(c.speaker);
  m->setIsVip(c.vip);
  m->setIsAssistantStreamSender(c.sender);
  m->setIsMute(c.mute);
  Rate(*m);
  EXPECT_EQ(PlayedAt(1)->level(), c.level) << c.what;
  EXPECT_EQ(PlayedAt(0)->level(), 10) << "another terminal's entry is not rated";
}

// The cases lower in the table clear the winning flag of the one above and leave weaker ones set,
// which shows the precedence. A member with no flag gets 8 and a muted one 9, so muted members
// sort behind ordinary ones but ahead of the unrated at 10.
INSTANTIATE_TEST_SUITE_P(Flags, PlayLevelTest,
                         ::testing::Values(LevelCase{"focus over all", true, true, true, true, true, 2},
                                           LevelCase{"speaker", false, true, true, false, true, 4},
                                           LevelCase{"vip", false, false, true, true, true, 6},
                                           LevelCase{"sender", false, false, false, true, true, 7},
                                           LevelCase{"muted", false, false, false, false, true, 9},
                                           LevelCase{"other", false, false, false, false, false, 8}));

// A member without an entry is not rated; a dual stream with a pinned entry
// first keeps the order.
TEST_F(PlayPagesTest, APinnedEntryAfterADualStreamKeepsTheOrder) {
  FeedStreams(2273, {Cam(0), Stream("dual-2", 1, 2, false, true)});
  (void)Drain();
  (void)TakePlays();
  const auto ghost = AddMember(8, "not streaming");
  // Terminal 8 has no played entry, so the rating has nothing to write to and must simply return.
  Rate(*ghost);
  PlayedAt(0)->setLevel(2);
  // By level alone this entry, with 1, would move ahead of the one with 2. The expected false
  // shows that this pair is exempt from the sort.
  PlayedAt(1)->setLevel(1);
  EXPECT_FALSE(model->sortPlayStreamArrayByLevel());
  EXPECT_EQ(PlayedAt(0)->level(), 2);
}

// Pinning a member clears every other pin, rates its entry 2 and, when
// asked, sorts it to the front.
TEST_F(PlayPagesTest, PinningAMemberPutsItsEntryFirst) {
  Streams(4);  // terminals 1-4
  const auto three = AddMember(3, "three");
  const auto four = AddMember(4, "four");
  // The last argument asks for the sort. With false the entry gets its level but stays where it is
  // until a later call sorts the list.
  model->setMeetingMemberIsFocus(*three, true, false);
  EXPECT_TRUE(model->getMeetingMemberIsLocalFoucs(*three));
  EXPECT_EQ(PlayedCams(), (std::vector<uint32_t>{0, 1, 2, 3})) << "not sorted";
  model->setMeetingMemberIsFocus(*four, true, true);
  EXPECT_FALSE(three->isLocalFocus());
  EXPECT_TRUE(four->isLocalFocus());
  // Clearing the first pin resets the member's flag but not its entry's level. Cameras 2 and 3
  // therefore tie at 2 and keep their relative order, ahead of cameras 0 and 1 at 10.
  EXPECT_EQ(PlayedCams(), (std::vector<uint32_t>{2, 3, 0, 1})) << "both rated 2 (the first pin keeps its level)";
  model->setMeetingMemberIsFocus(*four, false, true);
  EXPECT_FALSE(model->getMeetingMemberIsLocalFoucs(*four));
  // Unpinning rates the entry again as an ordinary member, 8. That lies between the 2 still held
  // by camera 2 and the unrated 10, so the entry stays at index 1.
  EXPECT_EQ(PlayedAt(1)->level(), 8);
}

// The participants panel: the played order, then the own terminal and the
// chair in front.
TEST_F(PlayPagesTest, MembersFollowThePlayedListWithTheOwnTerminalAndTheChairInFront) {
  Streams(4);  // terminals 1-4
  // Added in an order unlike the played one, so the sort has real work to do. Terminal 6 has no
  // stream at all and can reach the front only as the own terminal.
  for (uint32_t t : {6u, 4u, 3u, 2u, 1u}) AddMember(t, "m" + std::to_string(t));
  model->setMyMeetingMemberId(TMtId_Api{1, 6});
  model->meetingMemberArray()[3]->setIsManager(true);  // terminal 2
  model->sortMeetingMemberArrayByRtcStreamsArray();
  std::vector<uint32_t> order;
  for (const auto& m : model->meetingMemberArray()) order.push_back(m->terminalId());
  // The played order alone would be 1, 2, 3, 4. The chair, terminal 2, is moved ahead of it, and
  // the own terminal, 6, ahead of the chair.
  EXPECT_EQ(order, (std::vector<uint32_t>{6, 2, 1, 3, 4}));
}

// ---- the forced list

TEST_F(PlayPagesTest, TheDualStreamEntersTheForcedListInFront) {
  Streams(2);
  const auto cams = model->playedRtcStreamsArray();
  // Only the second camera is forced, so the entry left after the dual stream's removal can be
  // recognised by its pointer.
  SetForced({cams[1]});
  model->addAssistantStreameDataToForceArray();
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray().size(), 1u) << "no dual stream: nothing";
  FeedStreams(2274, {Stream("dual-6", 1, 6, false, true)});
  (void)Drain();
  (void)TakePlays();
  const RtcStreamDataPtr dual = PlayedAt(0);
  ASSERT_TRUE(dual->isAssistant());
  model->addAssistantStreameDataToForceArray();
  model->addAssistantStreameDataToForceArray();
  auto forced = model->forceBroadcastRtcStreamsArray();
  ASSERT_EQ(forced.size(), 2u) << "inserted once, then replaced";
  EXPECT_EQ(forced[0], dual);
  // The entry is found through its video data and not by position, so the camera behind it stays.
  model->removeAssistantStreameDataToForceArray(dual->videoData());
  forced = model->forceBroadcastRtcStreamsArray();
  ASSERT_EQ(forced.size(), 1u);
  EXPECT_EQ(forced[0], cams[1]);
}

TEST_F(PlayPagesTest, TheForcedIdsTakeTheOwnStreamAndThePlayedEntries) {
  Streams(3);  // terminals 1-3
  model->setMyMeetingMemberId(TMtId_Api{1, 9});
  // This entry gets no ids of its own: it can enter the forced list only because the model
  // replaces its own member id with the local stream.
  auto local = std::make_shared<orb::RtcStreamData>();
  model->setLocalRtcStreamData(local);
  SetForcedIds({TMtId_Api{1, 3}, TMtId_Api{1, 9}, TMtId_Api{1, 7}, TMtId_Api{1, 1}});
  model->getStreamDataFromForceBroadcastTmtIDArray();
  // The result follows the order of the ids and not the played order. Terminal 7 has no played
  // entry and is left out, without an empty slot in its place.
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray(), (std::vector<RtcStreamDataPtr>{PlayedAt(2), local, PlayedAt(0)}));
  model->removeAssistantStreameDataToForceArray(PlayedAt(2)->videoData());
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray().size(), 2u);
  EXPECT_EQ(model->selectForceBroadCastStreamData(0), local);
  // Two entries remain, so index 2 is one past the end and gives null.
  EXPECT_EQ(model->selectForceBroadCastStreamData(2), nullptr);
}

TEST_F(PlayPagesTest, TheLastForcedEntryComesFirst) {
  Streams(3);
  SetForced(model->playedRtcStreamsArray());
  Detail().setIsForceBroadcast(true);
  model->changeLastDataToFirstIndex();
  // First and last are exchanged and the middle stays: 0, 1, 2 becomes 2, 1, 0, where a rotation
  // would give 2, 0, 1. The forcing flag set above is what makes the request read the forced list.
  EXPECT_EQ(Ids(OnePlay()), Cams({2, 1, 0}));
  EXPECT_EQ(updates_, 1);
  SetForced({PlayedAt(0)});
  model->changeLastDataToFirstIndex();
  EXPECT_TRUE(TakePlays().empty()) << "one forced entry: nothing to exchange";
}

// ---- camera and statistics

TEST_F(PlayPagesTest, TheCameraSwitchesGoToTheBridgeUnderRtc) {
  // The protocol is set on the class and not on this test's model, so tests that depend on it
  // choose it themselves.
  orb::OrbModel::setRegisterProtocol(2);
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setVideoData(std::make_shared<orb::RtcStreamVideoData>());
  local->videoData()->setHasFrame(true);
  model->setLocalRtcStreamData(local);
  int offRaised = 0;
  model->setPlayedRtcStreamsTurnOffCameraBlock([&] { ++offRaised; });
  // The argument is true for switching the camera off, the opposite of the number in the recorded
  // bridge call: true arrives as "turnOnCamera:0".
  model->turnOnOrOffCamera(true);
  EXPECT_FALSE(local->videoData()->hasFrame());
  EXPECT_TRUE(Detail().isStaticPicture());
  model->turnOnOrOffCamera(false);
  EXPECT_TRUE(local->videoData()->hasFrame());
  EXPECT_FALSE(Detail().isStaticPicture());
  // The callback is raised on both changes, off and on again, despite its name.
  EXPECT_EQ(offRaised, 2);
  const bool front = model->meetingConfigData()->isFrontCamera();
  model->switchCamera();
  EXPECT_NE(model->meetingConfigData()->isFrontCamera(), front);
  model->turnOnOrOffStatistic(true);
  model->statistic();
  // The whole call list is compared, so it also shows that statistic() made no bridge call of its
  // own once the repeating statistics were on.
  EXPECT_EQ(rtc->Calls(), (std::vector<std::string>{"turnOnCamera:0", "turnOnCamera:1", "switchCamera",
                                                    "statisticRepeat:1"}));
}

TEST_F(PlayPagesTest, OutsideRtcTheCameraOffSendsTheStaticPicture) {
  orb::OrbModel::setRegisterProtocol(1);
  // The path must be set before the camera goes off, because it is copied into the message sent at
  // that moment. The message for switching back on carries no path.
  orb::OrbModel::setStaticPicturePath("/pictures/off.jpg");
  model->turnOnOrOffCamera(true);
  EXPECT_TRUE(Detail().isStaticPicture());
  EXPECT_TRUE(rtc->Calls().empty());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd,
                           {{"mt.TStaticPicCfg", R"(enable_send: true pic_path: "/pictures/off.jpg")"}}));
  model->turnOnOrOffCamera(false);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd, {{"mt.TStaticPicCfg", "enable_send: false"}}));
  EXPECT_FALSE(Detail().isStaticPicture());
  model->switchCamera();
  EXPECT_TRUE(rtc->Calls().empty()) << "outside RTC the camera switch stays local";
}

// ---- releasing all video

TEST_F(PlayPagesTest, ReleasingAllVideoHappensOnceAndStopsPlaybackUntilArmed) {
  Streams(3);
  model->rtcPlayCurrentPage(0);
  (void)TakePlays();
  std::vector<std::shared_ptr<FakeVideoView>> tiles;
  // The test keeps its own pointers to the views, so their call counts can still be read after the
  // model has let go of them.
  for (size_t i = 0; i < 3; ++i) tiles.push_back(GiveView(PlayedAt(i), "t" + std::to_string(i)));
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setVideoData(std::make_shared<orb::RtcStreamVideoData>());
  // This entry is built by hand and did not come through the stream feed, so it needs the fake
  // factory before GiveView can create its view.
  local->videoData()->setViewFactory(views);
  const auto localView = GiveView(local, "local");
  model->setLocalRtcStreamData(local);

  model->clearAllVideoTrack();
  EXPECT_TRUE(model->isClearAllVideoTrack());
  for (const auto& t : tiles) {
    EXPECT_EQ(t->CountOf("detach"), 1u);
    EXPECT_EQ(t->CountOf("renderNil"), 1u);
  }
  EXPECT_EQ(localView->CountOf("detach"), 1u);
  // The played entries themselves survive the release; only their track and view are dropped. That
  // is why playback can resume later without a new stream list.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(PlayedAt(i)->videoData()->videoTrack(), nullptr);
    EXPECT_EQ(PlayedAt(i)->videoData()->rtcGLVideoView(), nullptr);
  }
  model->clearAllVideoTrack();
  // The flag set by the first call makes the second one do nothing. The count is what proves it,
  // as the tracks and views are already null.
  for (const auto& t : tiles) EXPECT_EQ(t->CountOf("detach"), 1u) << "once";

  // All three ways to request playback are tried, since each has to respect the flag.
  model->rtcPlay(false);
  model->rtcPlayAssistantStream();
  model->rtcPlayCurrentPage(0);
  EXPECT_TRUE(TakePlays().empty()) << "refused while released";

  // The bridge's request to play again clears the flag and plays.
  model->setIsClearAllVideoTrack(false);
  model->rtcPlay(false);
  EXPECT_EQ(Ids(OnePlay()), Cams({0, 1, 2}));
  model->clearAllVideoTrack();
  orb::OrbModel::setRegisterProtocol(2);
  // The second way to lift the block: a new start under RTC clears the flag, and the next play
  // request goes out again.
  model->initWithType(0, 0);
  EXPECT_FALSE(model->isClearAllVideoTrack());
  model->rtcPlay(false);
  EXPECT_EQ(TakePlays().size(), 1u);
}

}  // namespace pages_test
}  // namespace orbmeetingtest
