// The RTC stream list and the played-stream set: the stream events
// 2273-2276 through the real conference adapter (entries poisoned once the
// post returned), the play confirmation 2309, the assistant-stream events
// and the played-list operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "meeting_fixture.h"
#include "mtc/ctrl/gen/confctrl_types.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "structconf.pb.h"

namespace orbmeetingtest {
namespace streams_test {

using orb::RtcStreamDataPtr;

TRtcStreamInfo_Api VideoOf(const std::string& id, uint32_t mcu, uint32_t ter, uint8_t layers = 0) {
  TRtcStreamInfo_Api s = Stream(id, mcu, ter, false);
  s.bySimcastNum = layers;
  for (int i = 0; i < 4; ++i) s.Simcast[i] = 2 + i;
  return s;
}

class StreamListTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    if (HasFatalFailure()) return;
    model->setPlayedRtcStreamsUpdateBlock([this] { ++updates_; });
  }
  // The model's guarded lists filled directly.
  void AddMember(uint32_t mcu, uint32_t ter, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    m->setName(name);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(std::move(m));
  }
  void AddJustJoined(uint32_t mcu, uint32_t ter) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->terminalJoinMemberArray_.push_back(std::move(m));
  }
  void HoldAudioTrack(const std::string& streamId, mtrtcmphost::RtcTrackPtr track) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcAudioDictionary_[streamId] = std::move(track);
  }

  static std::vector<std::string> StreamIds(const mt::TRtcPlayParam& p) {
    std::vector<std::string> ids;
    for (const auto& item : p.playlist()) ids.push_back(item.streamid());
    return ids;
  }
  std::vector<std::string> PlayedNames() const {
    std::vector<std::string> out;
    for (const RtcStreamDataPtr& e : model->playedRtcStreamsArray()) {
      const auto v = e->videoData();
      const auto a = e->audioData();
      out.push_back(std::to_string(e->terminalId()) + (e->isAssistant() ? "a" : "") + ":" +
                    (v ? v->streamIdText() : "-") + "/" + (a ? a->streamIdText() : "-"));
    }
    return out;
  }
  // A view on the entry's video, as the media events give one.
  std::shared_ptr<FakeVideoView> GiveView(const RtcStreamDataPtr& entry, const std::string& trackId) {
    const auto video = entry->videoData();
    if (!video) return nullptr;
    video->setVideoTrack(FakeRtcHelper::Track(trackId, mtrtcmphost::RtcTrack::Kind::kVideo, video->streamIdText()));
    video->setRtcGLVideoView();
    return std::static_pointer_cast<FakeVideoView>(video->rtcGLVideoView());
  }
  RtcStreamDataPtr PlayedAt(size_t i) const {
    const auto played = model->playedRtcStreamsArray();
    return i < played.size() ? played[i] : nullptr;
  }

  int updates_ = 0;
};

// The entries live only while the adapter's post runs: the records keep
// the original fields although the buffer is overwritten right after.
TEST_F(StreamListTest, RecordsKeepTheEntriesAfterThePostersBufferIsPoisoned) {
  TRtcStreamInfo_Api v = VideoOf(std::string(140, 'v'), 3, 4, 3);
  TRtcStreamInfo_Api a = Stream("audio-4", 3, 4, true, false, true);
  FeedStreams(2273, {v, a});
  (void)Drain();
  const RtcStreamDataPtr e = PlayedAt(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(model->playedRtcStreamsArray().size(), 1u);
  EXPECT_EQ(e->mcuId(), 3u);
  EXPECT_EQ(e->terminalId(), 4u);
  ASSERT_NE(e->videoData(), nullptr);
  EXPECT_EQ(e->videoData()->streamIdText(), std::string(128, 'v'));
  EXPECT_EQ(e->videoData()->resolutionCount(), 3u);
  EXPECT_EQ(e->videoData()->thirdResolution(), 4u);
  ASSERT_NE(e->audioData(), nullptr);
  EXPECT_EQ(e->audioData()->streamIdText(), "audio-4");
  EXPECT_TRUE(e->audioData()->isMixed());
  EXPECT_EQ(e->size(), (orb::SizeD{16.0, 9.0}));
  EXPECT_EQ(model->mixAudioStreamDictionary().count("audio-4"), 1u);
  const auto plays = TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(StreamIds(plays[0]), std::vector<std::string>{std::string(128, 'v')});
}

// An assistant video goes first with level 1, its id goes to the bridge,
// and the played set then holds the dual stream.
TEST_F(StreamListTest, AnAssistantVideoGoesFirstAndIsNamedToTheBridge) {
  AddMember(1, 7, "sharer");
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), Stream("dual-7", 1, 7, false, true)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"7a:dual-7/-", "2:cam-2/-"}));
  EXPECT_EQ(PlayedAt(0)->level(), 1);
  EXPECT_TRUE(model->isRtcPlayAssistantStream());
  EXPECT_TRUE(model->isHaveStreameSender());
  EXPECT_EQ(model->assistantStreameSenderId().dwTerId, 7u);
  EXPECT_EQ(rtc->CountOf("initAssistantStreamId:dual-7"), 1u);
  EXPECT_EQ(model->getAllStreamsArrayIndexByAssistantData(), 0);
  EXPECT_TRUE(model->getContainsAssistantStream());
  // The ordinary look-ups pass over the dual stream.
  EXPECT_EQ(model->getRtcStreamDataByMcuId(1, 7), nullptr);
  EXPECT_NE(model->getRtcStreamDataByTMtid(TMtId_Api{1, 2}), nullptr);
}

// The full list rates every entry from its member and plays the sorted
// page: the speaker first, a muted member last.
TEST_F(StreamListTest, TheFullListRatesAndSortsItsEntries) {
  AddMember(1, 2, "muted");
  AddMember(1, 3, "other");
  AddMember(1, 4, "speaker");
  model->meetingMemberArray()[0]->setIsMute(true);
  model->meetingMemberArray()[2]->setIsSpeaker(true);
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), VideoOf("cam-3", 1, 3), VideoOf("cam-4", 1, 4), VideoOf("cam-5", 1, 5)});
  const auto plays = TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(StreamIds(plays[0]), (std::vector<std::string>{"cam-4", "cam-3", "cam-2", "cam-5"}))
      << "speaker 4, other 8, muted 9, no member 10";
  EXPECT_EQ(plays[0].playlist(0).mt_name(), "");
}

// A full list holding only composed pictures while no mix is published
// empties the page, played and forced lists.
TEST_F(StreamListTest, AListOfComposedPicturesOnlyEmptiesEveryList) {
  model->meetingDetailData()->setIsForceBroadcast(true);
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), Stream("dual-5", 1, 5, false, true)});
  (void)Drain();
  ASSERT_EQ(model->playedRtcStreamsArray().size(), 2u);
  ASSERT_EQ(model->forceBroadcastRtcStreamsArray().size(), 1u) << "the dual stream is forced";
  model->meetingDetailData()->setIsForceBroadcast(false);
  model->getPlayedRtcStreamsUIArrayByPage(0);
  ASSERT_EQ(model->playedRtcStreamsUIArray().size(), 2u);
  (void)TakePlays();

  TRtcStreamInfo_Api vmp = VideoOf("vmp-1", 1, 9);
  vmp.bIsConfVmp = 1;
  FeedStreams(2273, {vmp});
  (void)Drain();
  EXPECT_TRUE(model->playedRtcStreamsArray().empty());
  EXPECT_TRUE(model->playedRtcStreamsUIArray().empty());
  EXPECT_TRUE(model->forceBroadcastRtcStreamsArray().empty());
  EXPECT_EQ(model->vmpConfVideoData(), nullptr);
  EXPECT_TRUE(TakePlays().empty());
}

// A count of 0 changes nothing, whatever the entries.
TEST_F(StreamListTest, ACountOfZeroChangesNothing) {
  FeedStreams(2273, {VideoOf("cam-2", 1, 2)});
  (void)Drain();
  (void)TakePlays();
  for (uint32_t event : {2273u, 2274u, 2275u, 2276u}) {
    FeedStreams(event, {VideoOf("cam-3", 1, 3)}, 0);
    (void)Drain();
    EXPECT_EQ(PlayedNames(), std::vector<std::string>{"2:cam-2/-"}) << event;
  }
  EXPECT_TRUE(TakePlays().empty());
  EXPECT_EQ(updates_, 0);
}

// Mixed audio of terminal 0 belongs to the conference: it never enters the
// played list; its leaving takes it out there and touches no entry.
TEST_F(StreamListTest, MixedConferenceAudioStaysOutOfThePlayedList) {
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), Stream("mix-0", 1, 0, true, false, true)});
  (void)Drain();
  (void)TakePlays();
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"2:cam-2/-"});
  ASSERT_EQ(model->mixAudioDataByCsrcArray().size(), 1u);
  EXPECT_EQ(model->mixAudioDataByCsrcArray()[0]->streamIdText(), "mix-0");

  FeedStreams(2275, {Stream("mix-0", 1, 0, true, false, true)});
  (void)Drain();
  EXPECT_TRUE(model->mixAudioDataByCsrcArray().empty());
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"2:cam-2/-"});
  EXPECT_EQ(updates_, 0) << "a stream without an entry triggers no update";
  EXPECT_TRUE(TakePlays().empty()) << "and no replay";
  EXPECT_EQ(rtc->CountOf("restartMixAudioStatistic"), 1u);
}

// Streams leaving: a terminal whose video leaves loses its whole entry,
// audio included; a dual-stream entry stays until both its audio and its
// video have left. Each leaving entry's view is cleared on the main queue.
TEST_F(StreamListTest, LeavingStreamsRemoveEntriesByKind) {
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), Stream("mic-2", 1, 2, true), Stream("dual-5", 1, 5, false, true),
                     Stream("dual-mic-5", 1, 5, true, true)});
  (void)Drain();
  (void)TakePlays();
  ASSERT_EQ(PlayedNames(), (std::vector<std::string>{"5a:dual-5/dual-mic-5", "2:cam-2/mic-2"}));
  const auto cam = GiveView(PlayedAt(1), "t-cam-2");
  ASSERT_NE(cam, nullptr);

  FeedStreams(2275, {VideoOf("cam-2", 1, 2)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"5a:dual-5/dual-mic-5"});
  EXPECT_EQ(cam->CountOf("detach"), 1u);
  EXPECT_EQ(cam->CountOf("renderNil"), 1u);
  EXPECT_EQ(updates_, 1);

  FeedStreams(2275, {Stream("dual-5", 1, 5, false, true)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"5a:-/dual-mic-5"});
  EXPECT_TRUE(model->isRtcPlayAssistantStream());
  FeedStreams(2275, {Stream("dual-mic-5", 1, 5, true, true)});
  (void)Drain();
  EXPECT_TRUE(PlayedNames().empty());
  EXPECT_FALSE(model->isRtcPlayAssistantStream());
  EXPECT_EQ(updates_, 3);
  EXPECT_EQ(rtc->CountOf("initAssistantStreamId:nil"), 1u);
  EXPECT_EQ(TakePlays().size(), 3u) << "every leaving entry replays";
}

// Streams added join the played list and are played at once; an audio
// stream whose track came first takes the held track, also when it joins
// the entry its video made.
TEST_F(StreamListTest, AddedStreamsArePlayedAtOnceAndTakeAHeldAudioTrack) {
  FeedStreams(2273, {VideoOf("cam-2", 1, 2)});
  (void)Drain();
  (void)TakePlays();
  const auto held = FakeRtcHelper::Track("t-mic-3", mtrtcmphost::RtcTrack::Kind::kAudio, "mic-3");
  HoldAudioTrack("mic-3", held);

  FeedStreams(2274, {VideoOf("cam-3", 1, 3), Stream("mic-3", 1, 3, true)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"2:cam-2/-", "3:cam-3/mic-3"}));
  EXPECT_EQ(PlayedAt(1)->audioData()->audioTrack(), held);
  EXPECT_TRUE(model->playedRtcAudioDictionary().empty());
  const auto plays = TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(StreamIds(plays[0]), (std::vector<std::string>{"cam-2", "cam-3"}));
}

// A stream of a member that has just joined and whose stream id is still
// empty replays a second later; every other addition replays at once.
TEST_F(StreamListTest, AJustJoinedMembersStreamWithoutIdReplaysASecondLater) {
  AddJustJoined(1, 3);
  FeedStreams(2274, {VideoOf("cam-3", 1, 3)});
  EXPECT_EQ(TakePlays().size(), 1u) << "an id: at once";
  FeedStreams(2274, {VideoOf("", 1, 3)});
  EXPECT_TRUE(TakePlays().empty());
  Advance(999);
  EXPECT_TRUE(TakePlays().empty());
  Advance(1);
  EXPECT_EQ(TakePlays().size(), 1u);
  FeedStreams(2274, {VideoOf("", 1, 4)});
  EXPECT_EQ(TakePlays().size(), 1u) << "not just joined: at once";
}

// In an audio meeting only a dual stream is played, alone.
TEST_F(StreamListTest, AnAudioMeetingPlaysOnlyTheDualStream) {
  model->meetingConfigData()->setCurrentMeetingType(1);
  FeedStreams(2273, {VideoOf("cam-2", 1, 2)});
  EXPECT_TRUE(TakePlays().empty());
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), Stream("dual-3", 1, 3, false, true)});
  auto plays = TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(StreamIds(plays[0]), std::vector<std::string>{"dual-3"});
  FeedStreams(2274, {VideoOf("cam-4", 1, 4)});
  EXPECT_TRUE(TakePlays().empty());
  FeedStreams(2274, {Stream("dual-5", 1, 5, false, true)});
  plays = TakePlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(StreamIds(plays[0]), std::vector<std::string>{"dual-5"});
  FeedStreams(2275, {VideoOf("cam-4", 1, 4)});
  EXPECT_TRUE(TakePlays().empty()) << "leaving replays in a video meeting only";
}

// A composed picture that is added counts only while a mix is published;
// then it is taken and the window hears of the mix mode.
TEST_F(StreamListTest, AnAddedComposedPictureNeedsAPublishedMix) {
  std::vector<int32_t> kinds;
  model->setMeetingMessageBlock([&](int32_t kind, std::optional<std::string> text) {
    kinds.push_back(kind);
    EXPECT_EQ(text, std::optional<std::string>(""));
  });
  TRtcStreamInfo_Api vmp = VideoOf("vmp-1", 1, 9);
  vmp.bIsConfVmp = 1;
  FeedStreams(2274, {vmp});
  (void)Drain();
  EXPECT_TRUE(model->playedRtcStreamsArray().empty());
  EXPECT_EQ(model->vmpConfVideoData(), nullptr);

  model->meetingDetailData()->setIsVmpPublish(true);
  model->meetingDetailData()->setIsVmpModeNone(true);
  model->setMeetingVmpMode(1);
  FeedStreams(2274, {vmp});
  (void)Drain();
  ASSERT_NE(model->vmpConfVideoData(), nullptr);
  EXPECT_EQ(model->vmpConfVideoData()->streamIdText(), "vmp-1");
  EXPECT_FALSE(model->meetingDetailData()->isVmpModeNone());
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"9:vmp-1/-"});
  EXPECT_EQ(kinds, std::vector<int32_t>{10});
}

// The own terminal gets no entry from a remote stream.
TEST_F(StreamListTest, TheOwnTerminalGetsNoEntry) {
  model->setMyMeetingMemberId(TMtId_Api{1, 9});
  FeedStreams(2273, {VideoOf("cam-2", 1, 2), VideoOf("cam-9", 1, 9)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"2:cam-2/-"});
}

// The mix event reads at most its first 25 entries (40 announced).
TEST_F(StreamListTest, TheMixEventIgnoresEntriesAfterTheTwentyFifth) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "mix_cut_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  std::vector<TRtcStreamInfo_Api> mix;
  for (uint32_t i = 0; i < 40; ++i) mix.push_back(Stream("mix-" + std::to_string(i), 1, 10 + i, true, false, true));
  FeedStreams(2276, mix);
  (void)Drain();
  log.Stop();
  const std::string text = log.Text();
  size_t walked = 0;
  for (size_t pos = 0; (pos = text.find("rtcMixStreamChangeNotify tRtcStreamInfo->", pos)) != std::string::npos; ++pos) {
    ++walked;
  }
  EXPECT_EQ(walked, 25u);
  EXPECT_NE(text.find("->achStreamId:mix-24"), std::string::npos);
  EXPECT_EQ(text.find("->achStreamId:mix-25"), std::string::npos);
}

// ---- the play confirmation

struct ConfirmCase {
  const char* what;
  uint32_t index;       // confirmed
  size_t batchesLeft;   // of the three
  size_t viewsCleared;  // views of the confirmed batch
};

class PlayConfirmTest : public StreamListTest, public ::testing::WithParamInterface<ConfirmCase> {};

// 17 streams in the gallery: the list plays page 0 (entries 0-7), then the
// pages turn to 1 (batch 1: entries 0-7 dropped), 0 (batch 2: entries 8-16)
// and 1 (batch 3: entries 0-7). A confirmation clears the views of its
// batch only and drops the batches before it.
TEST_P(PlayConfirmTest, ConfirmationClearsItsBatchAndDropsTheEarlierOnes) {
  const ConfirmCase& c = GetParam();
  std::vector<TRtcStreamInfo_Api> list;
  for (uint32_t t = 0; t < 17; ++t) list.push_back(VideoOf("cam-" + std::to_string(t), 1, 100 + t));
  FeedStreams(2273, list);
  (void)Drain();
  std::vector<std::shared_ptr<FakeVideoView>> viewsOf;
  for (size_t i = 0; i < 17; ++i) viewsOf.push_back(GiveView(PlayedAt(i), "t" + std::to_string(i)));
  model->rtcPlayCurrentPage(1);
  model->rtcPlayCurrentPage(0);
  model->rtcPlayCurrentPage(1);
  const auto plays = TakePlays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[0].index(), 0u) << "the first request drops nothing";
  EXPECT_EQ(plays[1].index(), 1u);
  EXPECT_EQ(plays[3].index(), 3u);
  ASSERT_EQ(model->removedRtcPlayStreamArray().size(), 3u);
  ASSERT_EQ(model->removedRtcPlayIndex(), 3u);

  Feed(2309, TRtcPlayResult_Api{1, c.index});
  (void)Drain();
  EXPECT_EQ(model->removedRtcPlayStreamArray().size(), c.batchesLeft) << c.what;
  size_t cleared = 0;
  for (const auto& v : viewsOf) cleared += v->CountOf("detach");
  EXPECT_EQ(cleared, c.viewsCleared) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Indexes, PlayConfirmTest,
                         ::testing::Values(ConfirmCase{"the oldest", 1, 2, 8}, ConfirmCase{"the middle", 2, 1, 9},
                                           ConfirmCase{"the newest", 3, 0, 8}, ConfirmCase{"unknown", 9, 3, 0},
                                           ConfirmCase{"none", 0, 3, 0}));

// An empty result reads as (1, 0): nothing is confirmed.
TEST_F(StreamListTest, AnEmptyPlayResultConfirmsNothing) {
  FeedStreams(2273, {VideoOf("cam-1", 1, 1), VideoOf("cam-2", 1, 2)});
  (void)Drain();
  model->rtcPlay(true);
  (void)TakePlays();
  ASSERT_EQ(model->removedRtcPlayStreamArray().size(), 1u);
  ctrltest::FeedBytes(2309, {});
  (void)Drain();
  EXPECT_EQ(model->removedRtcPlayStreamArray().size(), 1u);
}

// ---- members' entries

TEST_F(StreamListTest, MembersGetEntriesOnceAndNeverTheOwnTerminal) {
  model->setMyMeetingMemberId(TMtId_Api{1, 9});
  const auto member = [](uint32_t ter, const std::string& name, const std::string& e164) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setName(name);
    m->setE164(e164);
    return m;
  };
  EXPECT_TRUE(model->addPlayedRtcStreamDataByMeetingMember(member(2, "two", "1002")));
  EXPECT_FALSE(model->addPlayedRtcStreamDataByMeetingMember(member(2, "renamed", "1002")));
  EXPECT_FALSE(model->addPlayedRtcStreamDataByMeetingMember(member(9, "me", "1009")));
  ASSERT_EQ(model->playedRtcStreamsArray().size(), 1u);
  EXPECT_EQ(PlayedAt(0)->nameText(), "renamed");
  EXPECT_EQ(PlayedAt(0)->size(), (orb::SizeD{16.0, 9.0}));

  // A member's camera joins the member's entry.
  FeedStreams(2274, {VideoOf("cam-2", 1, 2)});
  (void)Drain();
  EXPECT_EQ(PlayedNames(), std::vector<std::string>{"2:cam-2/-"});
  EXPECT_EQ(model->removePlayedRtcStreamDataByMtId(TMtId_Api{1, 2}), 0);
  EXPECT_EQ(model->removePlayedRtcStreamDataByMtId(TMtId_Api{1, 2}), -1);
  EXPECT_TRUE(model->playedRtcStreamsArray().empty());

  // A member that only shares so far gets an entry of its own beside the
  // dual stream's.
  FeedStreams(2274, {Stream("dual-5", 1, 5, false, true)});
  (void)Drain();
  EXPECT_TRUE(model->addPlayedRtcStreamDataByMeetingMember(member(5, "five", "1005")));
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"5a:dual-5/-", "5:-/-"}));
  EXPECT_EQ(model->removePlayedRtcStreamDataByMtId(TMtId_Api{1, 5}), 1) << "the ordinary entry";
}

// ---- assistant stream state

struct ReceiveCase {
  const char* what;
  int32_t protocol;
  int32_t chanState;
  int32_t active;
  bool receivingAfter;
  int blockRaises;   // playedRtcIsAssisantStreamBlock (protocol 2)
  int kind7Raises;   // meetingDetailDataChangeBlock kind 7, a second later (others)
};

class AssistantReceiveTest : public StreamListTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(AssistantReceiveTest, ReceptionFollowsTheFirstEntry) {
  const ReceiveCase& c = GetParam();
  orb::OrbModel::setRegisterProtocol(c.protocol);
  int raises = 0;
  int kind7 = 0;
  model->setPlayedRtcIsAssisantStreamBlock([&](bool) { ++raises; });
  model->setMeetingDetailDataChangeBlock([&](int32_t, int32_t kind, bool) { kind7 += kind == 7 ? 1 : 0; });
  TMtAssVidStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  list.byAssVidStatusNum = 1;
  list.atAssVidStatus[0].emChanState = c.chanState;
  list.atAssVidStatus[0].bBactive = c.active;
  Feed(2042, list);
  (void)Drain();
  Advance(1000);
  EXPECT_EQ(model->meetingDetailData()->isReceivingAssistantStream(), c.receivingAfter) << c.what;
  EXPECT_EQ(raises, c.blockRaises) << c.what;
  EXPECT_EQ(kind7, c.kind7Raises) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Protocols, AssistantReceiveTest,
                         ::testing::Values(ReceiveCase{"RTC open", 2, 1, 0, true, 1, 0},
                                           ReceiveCase{"RTC closed, unchanged", 2, 0, 0, false, 0, 0},
                                           ReceiveCase{"SIP open and active", 1, 1, 1, true, 0, 1},
                                           ReceiveCase{"SIP open, not active", 1, 1, 0, false, 0, 0}));

TEST_F(StreamListTest, AnAssistantStatusListOfZeroChangesNothing) {
  orb::OrbModel::setRegisterProtocol(2);
  int raises = 0;
  model->setMeetingDetailDataChangeBlock([&](int32_t, int32_t, bool) { ++raises; });
  TMtAssVidStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  list.atAssVidStatus[0].emChanState = 1;
  Feed(2042, list);
  Feed(2040, list);
  (void)Drain();
  EXPECT_FALSE(model->meetingDetailData()->isReceivingAssistantStream());
  EXPECT_FALSE(model->meetingDetailData()->isSendingAssistantStream());
  EXPECT_EQ(raises, 0);
}

// The own sending under RTC: reported as kind 10; the own member becomes
// the sender.
TEST_F(StreamListTest, OwnSendingMakesTheOwnMemberTheSender) {
  orb::OrbModel::setRegisterProtocol(2);
  model->setMyMeetingMemberId(TMtId_Api{1, 9});
  std::vector<std::pair<int32_t, bool>> kinds;
  model->setMeetingDetailDataChangeBlock([&](int32_t, int32_t kind, bool flag) { kinds.emplace_back(kind, flag); });
  TMtAssVidStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  list.byAssVidStatusNum = 1;
  list.atAssVidStatus[0].emChanState = 1;
  Feed(2040, list);
  (void)Drain();
  EXPECT_TRUE(model->meetingDetailData()->isSendingAssistantStream());
  EXPECT_TRUE(model->isHaveStreameSender());
  EXPECT_EQ(model->assistantStreameSenderId().dwTerId, 9u);
  list.atAssVidStatus[0].emChanState = 0;
  Feed(2040, list);
  (void)Drain();
  EXPECT_FALSE(model->meetingDetailData()->isSendingAssistantStream());
  EXPECT_FALSE(model->isHaveStreameSender());
  EXPECT_EQ(kinds, (std::vector<std::pair<int32_t, bool>>{{10, true}, {10, false}}));
}

struct SendCase {
  const char* what;
  int32_t protocol;
  bool sharing;
  std::vector<int32_t> states;  // emChanState of the reports, in order
  std::vector<bool> flags;      // the kind-10 flags reported, a second after the last
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.what; }

class AssistantSendTest : public StreamListTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(AssistantSendTest, TheOwnSendingIsReportedAsKindTen) {
  const SendCase& c = GetParam();
  orb::OrbModel::setRegisterProtocol(c.protocol);
  model->meetingDetailData()->setIsSharing(c.sharing);
  std::vector<bool> flags;
  model->setMeetingDetailDataChangeBlock([&](int32_t, int32_t kind, bool flag) {
    if (kind == 10) flags.push_back(flag);
  });
  for (int32_t state : c.states) {
    TMtAssVidStatusList_Api list;
    std::memset(&list, 0, sizeof list);
    list.byAssVidStatusNum = 1;
    list.atAssVidStatus[0].emChanState = state;
    Feed(2040, list);
    (void)Drain();
  }
  Advance(1000);
  EXPECT_EQ(flags, c.flags) << c.what;
  EXPECT_EQ(model->meetingDetailData()->isSendingAssistantStream(), c.states.back() == 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, AssistantSendTest,
    ::testing::Values(SendCase{"RTC on, off", 2, false, {1, 0}, {true, false}},
                      SendCase{"SIP on", 1, false, {1}, {true}},
                      SendCase{"SIP off, not sharing: at once and a second later", 1, false, {0}, {false, false}},
                      SendCase{"SIP off while sharing: a second later", 1, true, {0}, {false}},
                      SendCase{"SIP off, on again within the second", 1, true, {0, 1}, {true}},
                      SendCase{"H.323 on twice", 0, false, {1, 1}, {true}},
                      SendCase{"H.323 off while off", 0, false, {0}, {false}}));

TEST_F(StreamListTest, PrimaryVideoOffMakesAnAudioMeeting) {
  std::vector<int32_t> kinds;
  model->setMeetingDetailDataChangeBlock([&](int32_t, int32_t kind, bool) { kinds.push_back(kind); });
  ctrltest::FeedBytes(2094, {});
  (void)Drain();
  EXPECT_TRUE(model->meetingDetailData()->isReceivedPrimeVideoOff());
  EXPECT_EQ(model->meetingDetailData()->meetingType(), 1);
  EXPECT_EQ(orb::OrbModel::getMeetingType(), 1);
  EXPECT_EQ(kinds, std::vector<int32_t>{8});
}

// A meeting switch refuses every play request until arming.
TEST_F(StreamListTest, AMeetingSwitchRefusesPlayRequestsUntilArmed) {
  ctrltest::FeedBytes(2300, {});
  (void)Drain();
  EXPECT_TRUE(model->isChangeMeeting());
  FeedStreams(2273, {VideoOf("cam-2", 1, 2)});
  (void)Drain();
  EXPECT_TRUE(TakePlays().empty());
  orb::OrbModel::setRegisterProtocol(2);
  model->initWithType(0, 0);
  EXPECT_FALSE(model->isChangeMeeting());
  model->rtcPlay(false);
  EXPECT_EQ(TakePlays().size(), 1u);
}

// The played-list operations from several threads at once (as the stream
// handlers, the member handlers, the bridge's calls and the window make
// them): every list stays whole.
TEST_F(StreamListTest, ThePlayedListOperationsRunSideBySide) {
  constexpr uint32_t kTerminals = 12;
  constexpr int kRounds = 300;
  std::atomic<bool> go{false};
  const auto video = [this](uint32_t ter) {
    auto v = std::make_shared<orb::RtcStreamVideoData>();
    model->translateTRtcStreamInfo(VideoOf("cam-" + std::to_string(ter), 1, ter), *v);
    return v;
  };
  std::vector<std::thread> threads;
  threads.emplace_back([&] {  // streams come and go
    while (!go) std::this_thread::yield();
    for (int r = 0; r < kRounds; ++r) {
      const uint32_t ter = 1 + uint32_t(r) % kTerminals;
      model->addPlayedRtcStreamInfoData(video(ter));
      if (r % 3 == 0) (void)model->removePlayedRtcStreamInfoData(video(1 + uint32_t(r / 3) % kTerminals));
    }
  });
  threads.emplace_back([&] {  // members join and leave
    while (!go) std::this_thread::yield();
    for (int r = 0; r < kRounds; ++r) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(2);
      m->setTerminalId(1 + uint32_t(r) % 5);
      (void)model->addPlayedRtcStreamDataByMeetingMember(m);
      if (r % 2 == 1) (void)model->removePlayedRtcStreamDataByMtId(TMtId_Api{2, 1 + uint32_t(r) % 5});
    }
  });
  threads.emplace_back([&] {  // the window pages and sorts
    while (!go) std::this_thread::yield();
    for (int r = 0; r < kRounds; ++r) {
      model->getPlayedRtcStreamsUIArrayByPage(r % 2);
      (void)model->sortPlayStreamArrayByLevel();
      model->changePlayedRtcStreamDataToFirst(uint64_t(r % 4));
      model->sortMeetingMemberArrayByRtcStreamsArray();
    }
  });
  threads.emplace_back([&] {  // look-ups
    while (!go) std::this_thread::yield();
    for (int r = 0; r < kRounds; ++r) {
      const uint32_t ter = 1 + uint32_t(r) % kTerminals;
      if (const RtcStreamDataPtr e = model->getRtcStreamDataByMcuId(1, ter)) {
        (void)model->getIndexByPlayedRtcStreamData(*e);
        (void)model->getIndexByUIArrayStreamData(*e);
      }
      (void)model->selectPlayedRtcStreamData(uint64_t(r % 6));
      (void)model->isNeedRtcPlay(TMtId_Api{1, ter});
      (void)model->getContainsAssistantStream();
      (void)model->selectRtcPlayStreamByTrackId("t", true, nullptr);
    }
  });
  threads.emplace_back([&] {  // play requests and their confirmations
    while (!go) std::this_thread::yield();
    for (int r = 0; r < kRounds / 3; ++r) {
      model->rtcPlay(false);
      Feed(2309, TRtcPlayResult_Api{1, model->removedRtcPlayIndex()});
    }
  });
  go = true;
  for (std::thread& t : threads) t.join();
  (void)Drain();
  (void)TakePlays();
  std::vector<std::string> seen;
  for (const RtcStreamDataPtr& e : model->playedRtcStreamsArray()) {
    ASSERT_NE(e, nullptr);
    const std::string id = std::to_string(e->mcuId()) + "/" + std::to_string(e->terminalId());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << "one entry per terminal: " << id;
    seen.push_back(id);
  }
  EXPECT_LE(model->playedRtcStreamsUIArray().size(), 9u);
}

}  // namespace streams_test
}  // namespace orbmeetingtest
