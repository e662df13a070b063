// The meeting model's construction, observed events, arming, clearing, quit
// and end, blocks, and the payloads of the synchronously posted lists.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "meeting_fixture.h"
#include "mtc/platform/notification.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace {

using orb::MeetingModel;

size_t ObserversOf(uint32_t event) {
  return mtc::platform::NotificationCenter::defaultCenter().observerCount(std::to_string(event));
}

class MeetingModelCoreTest : public MeetingModelTest {};

// ---- construction

TEST_F(MeetingModelCoreTest, ConstructionSharesTheOngoingRecordAndBecomesTheBridgesDelegate) {
  EXPECT_EQ(model->meetingDetailData(), orb::OrbModel::getOngoingMeetingDetailData());
  ASSERT_NE(model->meetingConfigData(), nullptr);
  EXPECT_EQ(rtc->delegate(), model.get());
  EXPECT_EQ(model->rtcHelper(), rtc.get());
  EXPECT_EQ(model->recordState(), 1);
  EXPECT_TRUE(model->meetingMemberArray().empty());
  EXPECT_TRUE(model->forceBroadcastRtcStreamsArray().empty());
  EXPECT_TRUE(orb::equalMtId(model->myMeetingMemberId(), TMtId_Api{0, 0}));
  EXPECT_EQ(model->currentUIPage(), 0);
  EXPECT_FALSE(model->isClearAllVideoTrack());
  EXPECT_TRUE(rtc->Calls().empty());
}

// The 66 events in the order the model registers them.
TEST_F(MeetingModelCoreTest, RegistersTheSixtySixEventsInTableOrder) {
  const std::vector<uint32_t> expected{
      2058, 2051, 2057, 2049, 2080, 2082, 2081, 2069, 2070, 2071, 2160, 2161, 1137, 2052, 2053, 2060, 2067,
      2065, 2042, 2122, 2094, 2037, 2108, 2078, 2105, 2106, 2035, 2040, 2090, 2089, 4138, 4140, 4142, 4143,
      4144, 4145, 2255, 2063, 2114, 2120, 8116, 8034, 8038, 8061, 8057, 8047, 8055, 8056, 8044, 2068, 2277,
      2272, 2273, 2274, 2275, 2276, 2129, 2109, 2290, 2305, 2278, 2297, 2300, 2299, 2283, 2309};
  ASSERT_EQ(expected.size(), 66u);
  EXPECT_EQ(MeetingModel::observedEvents(), expected);
  // One observation per event and per model; a second model adds its own,
  // and a model that goes takes its observations with it.
  std::vector<size_t> before;
  for (uint32_t e : expected) before.push_back(ObserversOf(e));
  {
    MeetingModelProbe second(MakeDeps());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ObserversOf(expected[i]), before[i] + 1) << expected[i];
  }
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ObserversOf(expected[i]), before[i]) << expected[i];
  model.reset();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ObserversOf(expected[i]), before[i] - 1) << expected[i];
}

// A model that is gone is no longer the bridge's delegate and no event
// reaches it.
TEST_F(MeetingModelCoreTest, DestroyedModelLeavesTheBridgeAndTheEvents) {
  model.reset();
  EXPECT_EQ(rtc->delegate(), nullptr);
  FeedStreams(2273, {Stream("v1", 1, 2, false)});
  Feed(2058, TMtSimpConfInfo_Api{});
  EXPECT_GT(Drain(), 0u);
}

// ---- arming

struct ArmCase {
  const char* name;
  int32_t protocol;
  int32_t meetingType;
  int32_t memberNumberType;
  int64_t bitRate;
  bool primeVideoOff;
  bool nationalTls;
  // expected
  int32_t currentMeetingType;
  bool logoShow;
  int32_t assistantStreamMode;  // set to 0 before arming
  bool changeMeeting;           // set before arming
  std::vector<std::string> posted;
};

class MeetingModelArmTest : public MeetingModelTest, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(MeetingModelArmTest, Arms) {
  const ArmCase& c = GetParam();
  orb::OrbModel::setRegisterProtocol(c.protocol);
  orb::OrbModel::setNationalSecretTLS(c.nationalTls);
  auto detail = model->meetingDetailData();
  detail->setMeetingBitRate(c.bitRate);
  detail->setIsReceivedPrimeVideoOff(c.primeVideoOff);
  detail->setAssistantStreamMode(0);
  detail->setIsLogoShow(!c.logoShow);
  model->setIsChangeMeeting(true);
  model->setIsClearAllVideoTrack(true);
  model->meetingConfigData()->setIsFrontCamera(false);
  rtc->setDelegate(nullptr);

  if (c.protocol == 1) {
    // The peer keeps a sub-conference list (the API subscribes only then).
    Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{"mt.TMtCallLinkSate", "call_state: emCallMCC is_peer_spt_subconflist: true"}});
    Drain();
    ClearPosted();
  }
  model->initWithType(c.meetingType, c.memberNumberType);
  Drain();

  auto config = model->meetingConfigData();
  EXPECT_EQ(config->currentMemberNumberType(), c.memberNumberType);
  EXPECT_EQ(config->currentMeetingType(), c.currentMeetingType);
  EXPECT_TRUE(config->isFrontCamera());
  EXPECT_FALSE(model->isClearAllVideoTrack());
  EXPECT_EQ(detail->isLogoShow(), c.logoShow);
  EXPECT_EQ(detail->assistantStreamMode(), c.assistantStreamMode);
  EXPECT_EQ(model->isChangeMeeting(), c.changeMeeting);
  // Under RTC registration the model is the bridge's delegate again.
  EXPECT_EQ(rtc->delegate(), c.protocol == 2 ? model.get() : nullptr);
  for (const std::string& name : c.posted) EXPECT_TRUE(ExpectPosted(name)) << name;
  ExpectNothingPosted();
  // The loudspeaker step 3 s later changes nothing on this desktop.
  Advance(3000);
  ExpectNothingPosted();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingModelArmTest,
    ::testing::Values(
        ArmCase{"RtcConference", 2, 0, 0, 1024, false, false, 0, true, 1, false, {}},
        ArmCase{"RtcTwoParty", 2, 0, 1, 1024, false, false, 0, true, 1, false, {}},
        ArmCase{"RtcAudioRate64", 2, 0, 0, 64, false, false, 1, true, 1, false, {}},
        ArmCase{"PrimeVideoOff", 2, 0, 0, 1024, true, false, 1, true, 1, false, {}},
        ArmCase{"AudioMeeting", 2, 1, 0, 1024, false, false, 1, true, 1, false, {}},
        ArmCase{"SipConferenceNoLogo", 0, 0, 0, 1024, false, false, 0, false, 0, true, {}},
        ArmCase{"SipTwoPartyLogo", 0, 0, 1, 1024, false, false, 0, true, 0, true, {}},
        ArmCase{"SubTerminalList", 1, 0, 0, 1024, false, false, 0, false, 0, true, {ev::Ev_MT_BLL_Conf_SubMtList_Cmd}},
        ArmCase{"SubListOnlyForConference", 1, 0, 1, 1024, false, false, 0, true, 0, true, {}},
        ArmCase{"NationalSecretAsksEncryption", 2, 0, 0, 1024, false, true, 0, true, 1, false,
                {ev::Ev_MT_BLL_Conf_GetEncryptType_Req}},
        ArmCase{"NationalSecretNotForAudio", 2, 0, 0, 64, false, true, 1, true, 1, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- clearing

void FillState(MeetingModelProbe& m) {
  auto member = std::make_shared<orb::MeetingMemberData>();
  auto stream = std::make_shared<orb::RtcStreamData>();
  {
    std::lock_guard<std::mutex> guard(m.meetingMemberCondition_);
    m.meetingMemberArray_.push_back(member);
    m.notMeetingMemberArray_.push_back(std::make_shared<orb::MemberDetailData>());
    m.terminalJoinMemberArray_.push_back(member);
    m.vipListArray_.push_back(TMtId_Api{1, 2});
    m.applyChairMemberArray_.push_back(member);
    m.applySpeakMemberArray_.push_back(member);
    m.applyCooperationMemberArray_.push_back(std::make_shared<orb::DcsUserInfoData>());
    m.vmpMemberArray_.push_back(std::make_shared<orb::MemberDetailData>());
    m.meetingHistoryArray_.push_back(std::make_shared<orb::MeetingHistoryData>());
    m.rtcStreamsArray_.push_back(std::make_shared<orb::RtcStreamInfoData>());
    m.playedRtcStreamsArray_.push_back(stream);
    m.playedRtcStreamsUIArray_.push_back(stream);
    m.setRtcPlayStreamsArray_.push_back(stream);
    m.forceBroadcastRtcStreamsArray_.push_back(stream);
    m.forceBroadcastTmtIDArray_.push_back(TMtId_Api{1, 2});
    m.playedRtcAudioDictionary_["a1"] = FakeRtcHelper::Track("t1", mtrtcmphost::RtcTrack::Kind::kAudio);
    m.mixAudioStreamDictionary_["a1"] = stream;
    m.mixAudioDataByCsrcArray_.push_back(std::make_shared<orb::RtcStreamAudioData>());
  }
  {
    std::lock_guard<std::mutex> guard(m.removedRtcPlayCondition_);
    m.removedRtcPlayStreamArray_.push_back(std::make_shared<orb::RemovedRtcStreamArrayData>());
    m.removedRtcPlayIndex_ = 7;
  }
  m.startNotMeetingMemberTimer();
  m.setCurrentUIPage(2);
  m.setIsRtcPlayAssistantStream(true);
  m.setIsHaveStreameSender(true);
  m.setRecordState(3);
  m.setMyMeetingMemberId(TMtId_Api{1, 1});
  m.setAssistantStreameSenderId(TMtId_Api{1, 3});
  m.setCustomVMPID(TMtId_Api{1, 4});
  m.setMeetingManagerId(TMtId_Api{1, 5});
  m.setMeetingSpeakerId(TMtId_Api{1, 6});
  m.setExistmemberId(TMtId_Api{1, 7});
  m.setLocalRtcStreamData(std::make_shared<orb::RtcStreamData>());
  m.setAssStreamData(stream);
  m.setIsClearAllVideoTrack(true);
  auto detail = m.meetingDetailData();
  detail->setName(std::string("Weekly"));
  detail->setRecordId(std::string("rec-1"));
  detail->setIsManager(true);
  auto config = m.meetingConfigData();
  config->setIsMute(true);
  config->setIsFrontCamera(false);
  config->setIsLocalCameraOn(false);
  orb::OrbModel::setPasswordMeeting(true);
}

void ExpectClearedState(MeetingModelProbe& m) {
  EXPECT_TRUE(m.meetingMemberArray().empty());
  EXPECT_TRUE(m.notMeetingMemberArray().empty());
  EXPECT_TRUE(m.terminalJoinMemberArray().empty());
  EXPECT_TRUE(m.vipListArray().empty());
  EXPECT_TRUE(m.applyChairMemberArray().empty());
  EXPECT_TRUE(m.applySpeakMemberArray().empty());
  EXPECT_TRUE(m.applyCooperationMemberArray().empty());
  EXPECT_TRUE(m.vmpMemberArray().empty());
  EXPECT_TRUE(m.meetingHistoryArray().empty());
  EXPECT_TRUE(m.rtcStreamsArray().empty());
  EXPECT_TRUE(m.playedRtcStreamsArray().empty());
  EXPECT_TRUE(m.playedRtcStreamsUIArray().empty());
  EXPECT_TRUE(m.setRtcPlayStreamsArray().empty());
  EXPECT_TRUE(m.forceBroadcastRtcStreamsArray().empty());
  EXPECT_TRUE(m.forceBroadcastTmtIDArray().empty());
  EXPECT_TRUE(m.playedRtcAudioDictionary().empty());
  EXPECT_TRUE(m.mixAudioStreamDictionary().empty());
  EXPECT_TRUE(m.mixAudioDataByCsrcArray().empty());
  EXPECT_FALSE(m.hasNotMeetingMemberTimer());
  EXPECT_EQ(m.currentUIPage(), 0);
  EXPECT_FALSE(m.isRtcPlayAssistantStream());
  EXPECT_FALSE(m.isHaveStreameSender());
  EXPECT_EQ(m.recordState(), 1);
  EXPECT_TRUE(orb::equalMtId(m.myMeetingMemberId(), TMtId_Api{0, 0}));
  EXPECT_TRUE(orb::equalMtId(m.assistantStreameSenderId(), TMtId_Api{0, 0}));
  EXPECT_TRUE(orb::equalMtId(m.customVMPID(), TMtId_Api{0, 0}));
  EXPECT_EQ(m.localRtcStreamData(), nullptr);
  EXPECT_EQ(m.vmpConfVideoData(), nullptr);
  auto detail = m.meetingDetailData();
  EXPECT_EQ(detail->nameText(), "");
  EXPECT_FALSE(detail->recordId().has_value());
  EXPECT_FALSE(detail->isManager());
  auto config = m.meetingConfigData();
  EXPECT_FALSE(config->isMute());
  EXPECT_TRUE(config->isFrontCamera());
  EXPECT_TRUE(config->isLocalCameraOn());
  EXPECT_FALSE(orb::OrbModel::getPasswordMeeting());
}

TEST_F(MeetingModelCoreTest, ClearingEmptiesTheMeetingAndKeepsWhatLastsAcrossMeetings) {
  FillState(*model);
  auto vmp = std::make_shared<orb::RtcStreamVideoData>();
  vmp->setViewFactory(views);
  vmp->setVideoTrack(FakeRtcHelper::Track("vmp", mtrtcmphost::RtcTrack::Kind::kVideo, "s-vmp"));
  vmp->setRtcGLVideoView();
  model->setVmpConfVideoData(vmp);
  rtc->SetDisconnected(false);

  model->clearMeetingModel();
  ExpectClearedState(*model);
  // The chair, the speaker, the member that left, the assistant entry, the
  // removed batches and their number, and the cleared-tracks flag last.
  EXPECT_TRUE(orb::equalMtId(model->meetingManagerId(), TMtId_Api{1, 5}));
  EXPECT_TRUE(orb::equalMtId(model->meetingSpeakerId(), TMtId_Api{1, 6}));
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), TMtId_Api{1, 7}));
  EXPECT_NE(model->assStreamData(), nullptr);
  EXPECT_EQ(model->removedRtcPlayStreamArray().size(), 1u);
  EXPECT_EQ(model->removedRtcPlayIndex(), 7u);
  EXPECT_TRUE(model->isClearAllVideoTrack());
  // The composed picture's view is torn down.
  ASSERT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(views->Views()[0]->CountOf("detach"), 1u);
  EXPECT_EQ(vmp->rtcGLVideoView(), nullptr);
  // The bridge hears of it on a pool thread, not before.
  EXPECT_EQ(rtc->CountOf("callDisconnected"), 0u);
  Drain();
  EXPECT_EQ(rtc->CountOf("callDisconnected"), 1u);
}

// Clearing twice: the same empty state, the bridge told once, whether or
// not its status 1 came in between; a new meeting may be ended again.
struct ClearCase {
  const char* name;
  bool statusBetween;  // the bridge reports the end between the two clearings
  bool armBetween;     // a new call is armed (and connects) between them
  size_t told;
};

class MeetingModelClearTwiceTest : public MeetingModelTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(MeetingModelClearTwiceTest, TellsTheBridgeOncePerMeeting) {
  const ClearCase& c = GetParam();
  orb::OrbModel::setRegisterProtocol(2);
  FillState(*model);
  rtc->SetDisconnected(false);
  model->clearMeetingModel();
  Drain();
  if (c.statusBetween) {
    EXPECT_TRUE(rtc->SendStatus(1));
  }
  if (c.armBetween) {
    model->initWithType(0, 0);
    EXPECT_TRUE(rtc->SendStatus(0));
  }
  Drain();
  model->clearMeetingModel();
  Drain();
  ExpectClearedState(*model);
  EXPECT_EQ(rtc->CountOf("callDisconnected"), c.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingModelClearTwiceTest,
                         ::testing::Values(ClearCase{"InARow", false, false, 1}, ClearCase{"AfterStatusOne", true, false, 1},
                                           ClearCase{"NextMeeting", false, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingModelCoreTest, ClearingADisconnectedCallLeavesTheBridgeAlone) {
  rtc->SetDisconnected(true);
  model->clearMeetingModel();
  Drain();
  EXPECT_TRUE(rtc->Calls().empty());
}

// The pool's task holds the model weakly: a model gone first sends nothing.
TEST_F(MeetingModelCoreTest, ClearingThenDestroyingSendsNothingLate) {
  rtc->SetDisconnected(false);
  model->clearMeetingModel();
  model.reset();
  Drain();
  EXPECT_TRUE(rtc->Calls().empty());
}

// A model made without a facade of its own takes the desktop's, which has no
// bridge bound here: the call counts as torn down, so clearing leaves it be.
TEST_F(MeetingModelCoreTest, ClearingOverTheUnboundFacadeOrWithoutListsIsHarmless) {
  orb::MeetingModel::Deps deps = MakeDeps();
  deps.rtcHelper = nullptr;
  {
    MeetingModelProbe bare(deps);
    EXPECT_EQ(bare.rtcHelper(), &mtrtcmphost::RtcHelper::sharedInstance());
    EXPECT_TRUE(mtrtcmphost::RtcHelper::sharedInstance().isWebRTCCallDisconnected());
    bare.clearMeetingModel();
    bare.clearMeetingModel();
    Drain();
    ExpectClearedState(bare);
  }
  EXPECT_EQ(mtrtcmphost::RtcHelper::sharedInstance().delegate(), nullptr);
}

// ---- quit, end, camera

TEST_F(MeetingModelCoreTest, QuitHangsUpWithTheNormalReason) {
  model->quitMeeting();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}, 1));
  ExpectNothingPosted();
}

TEST_F(MeetingModelCoreTest, EndEndsTheConference) {
  model->endMeeting();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_EndConf_Cmd));
  ExpectNothingPosted();
}

TEST_F(MeetingModelCoreTest, SaveLocalCameraStateToggles) {
  auto config = model->meetingConfigData();
  const bool before = config->isLocalCameraOn();
  model->saveLocalCameraState();
  EXPECT_EQ(config->isLocalCameraOn(), !before);
  model->saveLocalCameraState();
  EXPECT_EQ(config->isLocalCameraOn(), before);
}

// ---- blocks

// A block the window did not set is skipped; a set one runs with the
// arguments given, on the raising thread.
TEST_F(MeetingModelCoreTest, UnsetBlocksAreSkipped) {
  EXPECT_FALSE(model->seeTerminalStateBlock());
  EXPECT_FALSE(model->vmpMemberUpdateBlock());
  EXPECT_FALSE(model->seeTerminalStateBlock_.raise(1, true));
  EXPECT_FALSE(model->vmpMemberUpdateBlock_.raise(true));
  std::vector<std::pair<int32_t, bool>> seen;
  model->setSeeTerminalStateBlock([&](int32_t started, bool ok) { seen.emplace_back(started, ok); });
  EXPECT_TRUE(model->seeTerminalStateBlock_.raise(1, false));
  model->setSeeTerminalStateBlock(nullptr);
  EXPECT_FALSE(model->seeTerminalStateBlock_.raise(0, true));
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{{1, false}}));
}

// ---- the lists posted synchronously

// The adapters post 2273-2276 and 2290 on the feeding thread; the buffer the
// API delivered is overwritten right after. What the model reads of the
// notification is its own copy: the records keep the original fields.
TEST_F(MeetingModelCoreTest, StreamEntriesOutliveThePoisonedBuffer) {
  ctrltest::NoteRecorder notes;
  notes.Observe({2273, 2274, 2275, 2276});
  const std::string longId(140, 'x');
  const std::vector<TRtcStreamInfo_Api> sent{Stream("video-1", 1, 2, false), Stream("audio-1", 1, 2, true, false, true),
                                             Stream(longId, 3, 4, false, true)};
  for (uint32_t event : {2273u, 2274u, 2275u, 2276u}) FeedStreams(event, sent);
  Drain();
  for (uint32_t event : {2273u, 2274u, 2275u, 2276u}) {
    const auto recorded = notes.NotesOf(event);
    ASSERT_EQ(recorded.size(), 1u) << event;
    const MeetingModel::Note note{recorded[0].name, recorded[0].info};
    const auto entries = MeetingModel::streamEntries(note);
    ASSERT_EQ(entries.size(), sent.size()) << event;
    auto video = std::make_shared<orb::RtcStreamVideoData>();
    model->translateTRtcStreamInfo(entries[0], *video);
    auto audio = std::make_shared<orb::RtcStreamAudioData>();
    model->translateTRtcStreamInfo(entries[1], *audio);
    auto ass = std::make_shared<orb::RtcStreamVideoData>();
    model->translateTRtcStreamInfo(entries[2], *ass);
    EXPECT_EQ(video->streamIdText(), "video-1");
    EXPECT_EQ(video->mcuId(), 1u);
    EXPECT_EQ(video->terminalId(), 2u);
    EXPECT_FALSE(video->isAudio());
    EXPECT_EQ(audio->streamIdText(), "audio-1");
    EXPECT_TRUE(audio->isAudio());
    EXPECT_TRUE(audio->isMixed());
    EXPECT_EQ(ass->streamIdText(), std::string(128, 'x'));
    EXPECT_TRUE(ass->isAssistant());
    EXPECT_EQ(ass->terminalId(), 4u);
  }
}

TEST_F(MeetingModelCoreTest, TerminalEntriesOutliveThePoisonedBuffer) {
  ctrltest::NoteRecorder notes;
  notes.Observe({2290, 2051, 2305});
  const std::vector<TMTEntityInfo_Api> sent{Entity(1, 2, "1000001", "Alice", 77), Entity(1, 3, "1000002")};
  for (uint32_t event : {2290u, 2051u, 2305u}) FeedEntities(event, sent);
  Drain();
  for (uint32_t event : {2290u, 2051u, 2305u}) {
    const auto recorded = notes.NotesOf(event);
    ASSERT_EQ(recorded.size(), 1u) << event;
    const auto entries = MeetingModel::entityEntries(MeetingModel::Note{recorded[0].name, recorded[0].info});
    ASSERT_EQ(entries.size(), 2u) << event;
    EXPECT_EQ(std::memcmp(&entries[0], &sent[0], sizeof sent[0]), 0) << event;
    EXPECT_EQ(std::memcmp(&entries[1], &sent[1], sizeof sent[1]), 0) << event;
  }
}

struct CountCase {
  const char* name;
  uint32_t event;
  size_t delivered;
  int64_t count;
  size_t max;
  size_t taken;
};

class MeetingModelCountTest : public MeetingModelTest, public ::testing::WithParamInterface<CountCase> {};

// Counts past the entries delivered, or past what the reader takes, are cut.
TEST_P(MeetingModelCountTest, CutsCounts) {
  const CountCase& c = GetParam();
  ctrltest::NoteRecorder notes;
  notes.Observe({c.event});
  if (c.event == 2051 || c.event == 2290 || c.event == 2305) {
    std::vector<TMTEntityInfo_Api> sent;
    for (size_t i = 0; i < c.delivered; ++i) sent.push_back(Entity(1, uint32_t(i + 1), std::to_string(i)));
    FeedEntities(c.event, sent, c.count);
  } else {
    std::vector<TRtcStreamInfo_Api> sent;
    for (size_t i = 0; i < c.delivered; ++i) sent.push_back(Stream("s" + std::to_string(i), 1, uint32_t(i + 1), true));
    FeedStreams(c.event, sent, c.count);
  }
  Drain();
  const auto recorded = notes.NotesOf(c.event);
  ASSERT_EQ(recorded.size(), 1u);
  const MeetingModel::Note note{recorded[0].name, recorded[0].info};
  const size_t n = (c.event == 2051 || c.event == 2290 || c.event == 2305)
                       ? MeetingModel::entityEntries(note, c.max).size()
                       : MeetingModel::streamEntries(note, c.max).size();
  EXPECT_EQ(n, c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingModelCountTest,
                         ::testing::Values(CountCase{"Online300", 2051, 300, 300, 256, 256},
                                           CountCase{"CountAboveDelivered", 2290, 3, 9, 256, 3},
                                           CountCase{"MixOf40", 2276, 40, 40, 25, 25},
                                           CountCase{"StreamsCountBelowDelivered", 2273, 5, 2, 256, 2},
                                           CountCase{"NoEntries", 2305, 0, 4, 256, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the facade hook and the delayed steps

FakeRtcHelper* g_hookedHelper = nullptr;
mtrtcmphost::RtcHelperApi* HookedHelper() { return g_hookedHelper; }

// Without a facade of its own the model takes the application's.
TEST_F(MeetingModelCoreTest, TakesTheApplicationsFacadeFromTheHook) {
  FakeRtcHelper app;
  g_hookedHelper = &app;
  MeetingModel::setSharedRtcHelperHook(&HookedHelper);
  {
    orb::MeetingModel::Deps deps = MakeDeps();
    deps.rtcHelper = nullptr;
    MeetingModelProbe m(deps);
    EXPECT_EQ(m.rtcHelper(), &app);
    EXPECT_EQ(app.delegate(), &m);
    app.SetDisconnected(false);
    m.clearMeetingModel();
    Drain();
    EXPECT_EQ(app.CountOf("callDisconnected"), 1u);
  }
  EXPECT_EQ(app.delegate(), nullptr);
  MeetingModel::setSharedRtcHelperHook(nullptr);
  g_hookedHelper = nullptr;
  // Without a hook it is the desktop's facade over the bridge process.
  EXPECT_EQ(MeetingModel::sharedRtcHelper(), &mtrtcmphost::RtcHelper::sharedInstance());
}

TEST_F(MeetingModelCoreTest, DelayedStepsRunOnTheMainQueueWhileTheModelLives) {
  int ran = 0;
  model->runOnMainAfter(std::chrono::seconds(1), [&] { ++ran; });
  Advance(999);
  EXPECT_EQ(ran, 0);
  Advance(1);
  EXPECT_EQ(ran, 1);
  model->runOnMainAfter(std::chrono::seconds(1), [&] { ++ran; });
  model.reset();
  Advance(2000);
  EXPECT_EQ(ran, 1);
}

// ---- threads

// The synchronously posted lists arrive on several delivering threads at
// once, the bridge calls from its own, and the window arms, reads and
// clears on the main thread meanwhile (run under ThreadSanitizer too).
TEST_F(MeetingModelCoreTest, HandlersBridgeAndWindowRunSideBySide) {
  orb::OrbModel::setRegisterProtocol(2);
  std::atomic<int> raised{0};
  model->setPlayedRtcStreamsUpdateBlock([&] { ++raised; });
  model->setMeetingInfoUpdateBlock([&](bool, bool, bool, bool) { ++raised; });
  rtc->SetDisconnected(false);
  constexpr int kRounds = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kRounds; ++i) {
        const uint32_t ter = uint32_t(t * 100 + i + 1);
        FeedStreams(2273 + uint32_t(i % 4), {Stream("v" + std::to_string(ter), 1, ter, false),
                                             Stream("a" + std::to_string(ter), 1, ter, true)});
        FeedEntities(i % 2 == 0 ? 2290 : 2051, {Entity(1, ter, std::to_string(ter), "m" + std::to_string(ter))});
      }
    });
  }
  threads.emplace_back([this] {
    for (int i = 0; i < kRounds; ++i) {
      if (auto* bridge = rtc->Bridge()) {
        (void)bridge->audioTrackCanBeHeard(*rtc, {{"t1", true}}, nullptr, false);
        (void)bridge->videoTrackHasFrame(*rtc, {{"t1", true}}, false);
      }
      (void)rtc->SendStatus(i % 3 == 0 ? 0 : 2);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    model->initWithType(0, 0);
    (void)model->meetingMemberArray();
    (void)model->playedRtcStreamsArray();
    (void)model->meetingDetailData()->nameText();
    model->clearMeetingModel();
  }
  for (auto& th : threads) th.join();
  Drain();
  model->clearMeetingModel();
  Drain();
  ExpectClearedState(*model);
  EXPECT_GE(rtc->CountOf("callDisconnected"), 1u);
}

}  // namespace
}  // namespace orbmeetingtest
