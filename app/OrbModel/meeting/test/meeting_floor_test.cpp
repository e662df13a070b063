// The meeting model's chair, speaker and floor: the applications fed as the
// conference and data-conference adapters post them, the requests checked as
// the bus messages session 1 posts, the delayed steps on the manual clock,
// the local switches stored in the sandbox's configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace orbmeetingtest {
namespace floor_test {

using orb::DcsUserInfoDataPtr;
using orb::MeetingMemberDataPtr;
using orb::MemberDetailDataPtr;

// ---- payloads

template <size_t N>
void FloorSetText(char (&field)[N], const std::string& text) {
  // Clearing the whole field first leaves a terminating zero after any text, since the copy stops
  // at N - 1 bytes. With N = 4, "abcde" is stored as "abc" and a zero.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The type stays 1 whatever the alias holds. The invitation tests pass a name such as "Bob" as
// well as a number such as "2003", so the row has to be found by the text itself.
TMtAddr_Api FloorAddr(const std::string& alias) {
  TMtAddr_Api a;
  std::memset(&a, 0, sizeof a);
  a.emType = 1;
  FloorSetText(a.achAlias, alias);
  return a;
}

// The record is zeroed first because its raw bytes are what gets fed or boxed. The conference
// number is fixed at "7000", and the operator and administrator flags stay off, so an accepted
// entry can be checked for exactly these values.
TDCSUserInfo_Api FloorDcsUser(const std::string& e164, const std::string& name, int32_t type = 1) {
  TDCSUserInfo_Api u;
  std::memset(&u, 0, sizeof u);
  FloorSetText(u.achConfe164, "7000");
  FloorSetText(u.tUserinfo.achE164, e164);
  FloorSetText(u.tUserinfo.achName, name);
  u.tUserinfo.emMttype = type;
  u.tUserinfo.bOnline = 1;
  u.tUserinfo.bIsoper = 0;
  u.tUserinfo.bIsconfadmin = 0;
  return u;
}

struct FloorApply {
  int32_t kind;
  std::optional<std::string> name;
  bool added;
  // The comparison includes the optional itself: a call without a name (nullopt) is not equal to
  // one with an empty name.
  friend bool operator==(const FloorApply&, const FloorApply&) = default;
};
// Lets a failed comparison print readable calls. A missing name prints as "nil", so it can be told
// from an empty one.
std::ostream& operator<<(std::ostream& os, const FloorApply& a) {
  return os << "(" << a.kind << ", " << a.name.value_or("nil") << ", " << (a.added ? "YES" : "NO") << ")";
}

// One call of the detail-change block. In these tests the type repeats the meeting type set on the
// detail record, and the kind is 0 for the chair, 3 for mute and 4 for quiet.
struct FloorChange {
  int32_t type, kind;
  bool flag;
  friend bool operator==(const FloorChange&, const FloorChange&) = default;
};
std::ostream& operator<<(std::ostream& os, const FloorChange& c) {
  return os << "(" << c.type << ", " << c.kind << ", " << (c.flag ? "YES" : "NO") << ")";
}

// The H.323 edition for one scope.
class FloorH323Edition {
 public:
  // The switch is static and outlives the model, so the destructor turns it off even when an
  // assertion leaves the test early. It sets false rather than the previous value, so an inner
  // scope would also end an outer one.
  explicit FloorH323Edition(bool on) { orb::NDVersionUtil::setVersionIsOrbH323(on); }
  ~FloorH323Edition() { orb::NDVersionUtil::setVersionIsOrbH323(false); }
};

// Shared base of the floor tests. SetUp hooks a recorder to each block the model reports through,
// the Add helpers write list entries directly under the model's member lock, and the accessors
// return copies taken under lock_, so a test can compare them while a block may still append. The
// usual order is to add members, feed an event, Drain(), then compare the blocks, the lists and
// the bus.
class MeetingFloorTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // Stops here if the base SetUp failed fatally, since everything below uses the model it
    // creates.
    if (HasFatalFailure()) return;
    // Protocol 2 is the RTC case of the chair-answer table below. The setting is static, so tests
    // for another protocol set it again before they feed their event.
    orb::OrbModel::setRegisterProtocol(2);
    model->setReceiveApplyBlock([this](int32_t kind, std::optional<std::string> name, bool added) {
      std::lock_guard<std::mutex> guard(lock_);
      // The name is moved in as an optional, so "no name" stays distinct from an empty name in the
      // comparisons.
      applies_.push_back({kind, std::move(name), added});
    });
    model->setMeetingDetailDataChangeBlock([this](int32_t type, int32_t kind, bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      changes_.push_back({type, kind, flag});
    });
    model->setMeetingMessageBlock([this](int32_t kind, std::optional<std::string> text) {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.emplace_back(kind, std::move(text));
    });
    model->setMeetingChairInviteFailedBlock([this](bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      inviteFailed_.push_back(flag);
    });
    // A lone counter, kept atomic so that it needs no lock_.
    model->setGetMemberAudioStatusBlock([this] { audioStatus_.fetch_add(1); });
    model->setMicrophoneStateChangeBlock([this](bool mute) {
      std::lock_guard<std::mutex> guard(lock_);
      microphone_.push_back(mute);
    });
  }
  void TearDown() override {
    // Clears the edition whatever the test left behind, because the static switch would otherwise
    // carry over into the next test.
    orb::NDVersionUtil::setVersionIsOrbH323(false);
    MeetingModelTest::TearDown();
  }

  // A participant of the meeting.
  MeetingMemberDataPtr AddMember(uint32_t mcu, uint32_t ter, const std::string& e164,
                                 std::optional<std::string> name, bool mute = false) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    m->setE164(e164);
    // Without a name the setter is not called at all. The tests use this for a participant that is
    // shown by its number.
    if (name) m->setName(*name);
    m->setIsMute(mute);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // The list and the caller share this object, so a test sees the model's later changes, such as
    // the mute flag, through the returned pointer.
    model->meetingMemberArray_.push_back(m);
    return m;
  }
  // An invitee row of the member list.
  MemberDetailDataPtr AddInvitee(const std::string& e164, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setE164(e164);
    m->setName(name);
    auto row = std::make_shared<orb::MemberDetailData>();
    row->setMeetingMemberData(m);
    row->setIsNotMeetingMember(true);
    // Puts the row in the calling state, so that a failed invitation has something to end. The
    // 2063 tests check that isCalling() turns false.
    row->startCalling();
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->notMeetingMemberArray_.push_back(row);
    return row;
  }
  // A pending drawing-right application.
  DcsUserInfoDataPtr AddCooperation(const std::string& e164, const std::string& name, int32_t type = 1) {
    auto u = std::make_shared<orb::DcsUserInfoData>();
    u->setE164(e164);
    u->setName(name);
    u->setDeviceType(type);
    u->setIsOnline(true);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // The entry is placed without event 8061: no block runs, and Applies() later holds just what
    // the test fed itself.
    model->applyCooperationMemberArray_.push_back(u);
    return u;
  }
  void AddPlayed(uint32_t mcu, uint32_t ter, bool assistant) {
    auto e = std::make_shared<orb::RtcStreamData>();
    e->setMcuId(mcu);
    e->setTerminalId(ter);
    e->setIsAssistant(assistant);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // The order of these calls matters: the talking-name query takes the first played stream that
    // qualifies.
    model->playedRtcStreamsArray_.push_back(e);
  }

  // The drawing-right requests of that name posted since the last check,
  // oldest first (each whole, as the bus carries it).
  std::vector<mt::TDCSOperator> TakeOperators(std::string_view name) { return TakeBodies<mt::TDCSOperator>(name); }

  std::vector<FloorApply> Applies() {
    std::lock_guard<std::mutex> guard(lock_);
    return applies_;
  }
  std::vector<FloorChange> Changes() {
    std::lock_guard<std::mutex> guard(lock_);
    return changes_;
  }
  std::vector<std::pair<int32_t, std::optional<std::string>>> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }
  std::vector<bool> InviteFailed() {
    std::lock_guard<std::mutex> guard(lock_);
    return inviteFailed_;
  }
  std::vector<bool> Microphone() {
    std::lock_guard<std::mutex> guard(lock_);
    return microphone_;
  }
  int AudioStatusCalls() const { return audioStatus_.load(); }
  void ClearBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    applies_.clear();
    changes_.clear();
    messages_.clear();
    inviteFailed_.clear();
    microphone_.clear();
  }

  static std::optional<bool> StoredFlag(const std::string& key) {
    // A missing key and a value that is not a boolean both give nullopt. Comparing with
    // optional<bool>(false) therefore proves that false is really stored.
    const std::optional<orb::PlistValue> v = orb::ConfigFileController::getLocalConfigValueWithKey(key);
    if (!v || !v->isBool()) return std::nullopt;
    return v->boolValue();
  }

 private:
  std::mutex lock_;
  std::vector<FloorApply> applies_;
  std::vector<FloorChange> changes_;
  std::vector<std::pair<int32_t, std::optional<std::string>>> messages_;
  std::vector<bool> inviteFailed_;
  std::vector<bool> microphone_;
  std::atomic<int> audioStatus_{0};
};

std::vector<std::string> FloorNames(const std::vector<MeetingMemberDataPtr>& list) {
  std::vector<std::string> out;
  // A member without a name is listed by its number, e.g. "3009", so that it stays visible in the
  // expected lists.
  for (const auto& m : list) out.push_back(m->nameText().empty() ? m->e164Text() : m->nameText());
  return out;
}

// ---- chair and speak applications (2080, 2069)

struct FloorApplyCase {
  const char* what;
  uint32_t event;
  // The applications fed in order (mcu, terminal); the participants are
  // (1, 2) "Bob", (1, 3) "Carol", (2, 2) "Dave", (2, 9) without a name.
  std::vector<std::pair<uint32_t, uint32_t>> fed;
  // The expected block calls, refused repeats included, so this can be longer than wantList: the
  // same terminal asking twice gives two calls but one entry.
  std::vector<FloorApply> want;
  std::vector<std::string> wantList;
};

class MeetingFloorApplyTest : public MeetingFloorTest, public ::testing::WithParamInterface<FloorApplyCase> {};

TEST_P(MeetingFloorApplyTest, KeepsOneApplicationPerTerminal) {
  const FloorApplyCase& c = GetParam();
  AddMember(1, 2, "2002", "Bob");
  AddMember(1, 3, "2003", "Carol");
  AddMember(2, 2, "3002", "Dave");
  AddMember(2, 9, "3009", std::nullopt);
  for (const auto& [mcu, ter] : c.fed) Feed(c.event, TMtId_Api{mcu, ter});
  Drain();
  EXPECT_EQ(Applies(), c.want);
  // The event decides the list: 2080 fills the chair requests and 2069 the speak requests.
  const auto list = c.event == 2080 ? model->applyChairMemberArray() : model->applySpeakMemberArray();
  EXPECT_EQ(FloorNames(list), c.wantList);
  // An application on its own changes no meeting detail here, because the H.323 edition is off.
  EXPECT_TRUE(Changes().empty());
  ExpectNothingPosted();
}

// Each row gives the terminals fed, the block calls and the final list. The kind in a call is 0
// for event 2080 and 1 for 2069. The unknown terminal (5, 5) yields neither a call nor an entry,
// so the list starts with Bob.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingFloorApplyTest,
    ::testing::Values(
        FloorApplyCase{"secondChairRequestOfTheSameTerminal", 2080, {{1, 2}, {1, 2}},
                       {{0, "Bob", true}, {0, std::nullopt, false}}, {"Bob"}},
        FloorApplyCase{"twoTerminalsOfOneMcu", 2069, {{1, 2}, {1, 3}},
                       {{1, "Bob", true}, {1, "Carol", true}}, {"Bob", "Carol"}},
        // Pending is the same MCU id and terminal id: a terminal of another
        // MCU, also with a terminal id that is pending on MCU 1, is new.
        FloorApplyCase{"aTerminalOfAnotherMcu", 2069, {{1, 3}, {2, 9}},
                       {{1, "Carol", true}, {1, "3009", true}}, {"Carol", "3009"}},
        FloorApplyCase{"theSameTerminalIdOnAnotherMcu", 2080, {{1, 2}, {2, 2}, {2, 2}},
                       {{0, "Bob", true}, {0, "Dave", true}, {0, std::nullopt, false}}, {"Bob", "Dave"}},
        FloorApplyCase{"aTerminalThatIsNoParticipant", 2069, {{5, 5}, {1, 2}}, {{1, "Bob", true}}, {"Bob"}},
        FloorApplyCase{"aParticipantWithoutNameShowsItsNumber", 2080, {{2, 9}}, {{0, "3009", true}}, {"3009"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MeetingFloorTest, ChairApplicationInTheH323EditionMakesTheLocalTerminalChairOnce) {
  FloorH323Edition edition(true);
  // Meeting type 2 comes back as the first value of the expected change {2, 0, true}.
  model->meetingDetailData()->setMeetingType(2);
  AddMember(1, 2, "2002", "Bob");
  AddMember(1, 3, "2003", "Carol");
  Feed(2080, TMtId_Api{1, 2});
  Feed(2080, TMtId_Api{1, 3});
  Drain();
  EXPECT_TRUE(model->meetingDetailData()->isManager());
  // Two applications give one change, as the local terminal is already chair when Carol's arrives.
  // Both are still listed and reported as usual.
  EXPECT_EQ(Changes(), (std::vector<FloorChange>{{2, 0, true}}));
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{{0, "Bob", true}, {0, "Carol", true}}));
  // A speak application changes no chair.
  orb::OrbModel::getOngoingMeetingDetailData()->setIsManager(false);
  // The chair flag was cleared just before, so a speak application that made the terminal chair
  // would set it again and be seen.
  Feed(2069, TMtId_Api{1, 2});
  Drain();
  EXPECT_FALSE(model->meetingDetailData()->isManager());
}

// ---- answering the applications

TEST_F(MeetingFloorTest, AcceptingAChairApplicationHandsTheChairOverAndEmptiesTheList) {
  AddMember(1, 2, "2002", "Bob");
  AddMember(1, 3, "2003", "Carol");
  Feed(2080, TMtId_Api{1, 2});
  Feed(2080, TMtId_Api{1, 3});
  Drain();
  // Index 1 is Carol, terminal (1, 3). Bob gets no message of his own, yet his entry goes too.
  model->acceptApplyChairAtIndex(1);
  // The API clears its cached chair applicants first (kind 1).
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: 1"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 3"}}));
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, AcceptingAChairApplicationPastTheListSendsNothingAndEmptiesIt) {
  AddMember(1, 2, "2002", "Bob");
  Feed(2080, TMtId_Api{1, 2});
  Drain();
  // One entry is listed, so index 1 is the first one past the end. Neither the clearing message
  // nor a transfer goes out, but the list is still emptied.
  model->acceptApplyChairAtIndex(1);
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  ExpectNothingPosted();
  // An empty list is accepted as input: index 0 finds no entry and nothing is sent.
  model->acceptApplyChairAtIndex(0);  // nothing left
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, AcceptingASpeakApplicationMakesTheSpeakerAndEmptiesTheList) {
  AddMember(192, 3, "2003", "terminal 3");
  AddMember(192, 4, "2004", "terminal 4");
  Feed(2069, TMtId_Api{192, 3});
  Feed(2069, TMtId_Api{192, 4});
  Drain();
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{{1, "terminal 3", true}, {1, "terminal 4", true}}));
  model->acceptApplySpeakAtIndex(1);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}));
  // The speaker id changes with the accept itself. No confirmation from the conference is fed in
  // between.
  EXPECT_TRUE(orb::equalMtId(model->meetingSpeakerId(), TMtId_Api{192, 4}));
  EXPECT_TRUE(model->applySpeakMemberArray().empty());

  // Past the end: nothing sent, the speaker kept, the list emptied.
  Feed(2069, TMtId_Api{192, 3});
  Drain();
  // Unlike the valid accept above, this leaves the speaker at (192, 4) while it discards the new
  // application of terminal 3.
  model->acceptApplySpeakAtIndex(5);
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  EXPECT_TRUE(orb::equalMtId(model->meetingSpeakerId(), TMtId_Api{192, 4}));
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, RejectingEmptiesTheListsAndSendsNothing) {
  AddMember(1, 2, "2002", "Bob");
  Feed(2080, TMtId_Api{1, 2});
  Feed(2069, TMtId_Api{1, 2});
  Drain();
  // Both lists must hold an entry first, or the checks for empty lists below would prove nothing.
  // The same terminal is in both, so rejecting for the chair has to leave its speak request alone.
  ASSERT_EQ(model->applyChairMemberArray().size(), 1u);
  ASSERT_EQ(model->applySpeakMemberArray().size(), 1u);
  model->rejectApplyChair();
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  EXPECT_EQ(model->applySpeakMemberArray().size(), 1u);
  model->rejectAllApplySpeak();
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  ExpectNothingPosted();
  // The terminal may apply again.
  Feed(2080, TMtId_Api{1, 2});
  Drain();
  // Reported as new again: rejecting leaves no trace that would make the terminal count as
  // pending.
  EXPECT_EQ(Applies().back(), (FloorApply{0, "Bob", true}));
}

// ---- the requests

TEST_F(MeetingFloorTest, RequestsGoOutAsTheirBusMessages) {
  // This member is not in the model's list, so the requests must be built from the ids of the
  // object passed in.
  orb::MeetingMemberData member;
  member.setMcuId(192);
  member.setTerminalId(3);
  member.setName("terminal 3");

  model->applyChairman();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd));
  model->releaseChairman();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd));
  model->applySpeaker();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd));
  model->assignChairWithMemberData(member);
  // Handing over the chair directly sends the same two messages, in the same order, as accepting a
  // chair application.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: 1"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}));
  model->setMemberMuteWith(member, true);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
                           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"},
                            {"mt.TBOOL32", "value: false"}},
                           3));
  // Unmuting is read body by body: the terminal, the mute flag, then the forbid flag. The forbid
  // flag is false here as it was for muting, so the two flags do not move together.
  model->setMemberMuteWith(member, false);
  {
    mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd);
    ASSERT_TRUE(got.Found());
    const auto* id = got.Msg().GetBody<mt::TMtId>(0);
    const auto* mute = got.Msg().GetBody<mt::TBOOL32>(1);
    const auto* forbid = got.Msg().GetBody<mt::TBOOL32>(2);
    // Fatal, because the checks below dereference all three bodies.
    ASSERT_TRUE(id != nullptr && mute != nullptr && forbid != nullptr);
    EXPECT_EQ(id->ter_id(), 3u);
    EXPECT_FALSE(mute->value());
    EXPECT_FALSE(forbid->value());
  }
  model->setAllMemberMute(true);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: true"}}));
  model->changeLocalMute(true);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  model->changeLocalQuiet(false);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: false"}}));
  ExpectNothingPosted();
  // The local switches' requests change no state.
  EXPECT_FALSE(model->meetingConfigData()->isMute());
}

TEST_F(MeetingFloorTest, AudioStatusQueryAsksForEveryTerminal) {
  model->getMemberAudioStatus();
  (void)Drain();
  mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_Conf_GetMtListStatus_Req);
  ASSERT_TRUE(got.Found());
  const auto* body = got.Msg().GetBody<mt::TRtcGetMtStatusParam>(0);
  ASSERT_NE(body, nullptr);
  // The list of terminals is left empty, which is how the query covers all of them instead of
  // naming each one.
  EXPECT_EQ(body->dwassignmtid_size(), 0);
  EXPECT_EQ(body->dwstatus(), 1u);
  EXPECT_EQ(body->dwstart(), 0u);
  EXPECT_EQ(body->dwend(), 0u);
  ExpectNothingPosted();
}

// ---- the local microphone and loudspeaker toggles

// "MicrophoneState" is the microphone switched on for the next meeting,
// "SpeakerState" the loudspeaker silenced (the system settings' keys).
TEST_F(MeetingFloorTest, TogglingTheMicrophoneInAConferenceStoresEachState) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  // The starting values are asserted first, since the checks below rely on each toggle changing
  // them.
  ASSERT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(true));
  ASSERT_EQ(StoredFlag("SpeakerState"), std::optional<bool>(false));
  // Number type 0 is the conference case, in which the toggles are stored. The two-party test
  // below sets 1.
  model->meetingConfigData()->setCurrentMemberNumberType(0);
  model->changeTerminalMute();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_TRUE(model->meetingConfigData()->isMute());
  // The two keys have opposite senses: muting stores MicrophoneState false, while silencing the
  // loudspeaker stores SpeakerState true. Copying one rule to the other would invert the setting.
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(false)) << "muted: off next time";
  model->changeTerminalMute();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  EXPECT_FALSE(model->meetingConfigData()->isMute());
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(true)) << "open: on next time";

  model->changeTerminalQuiet();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_EQ(StoredFlag("SpeakerState"), std::optional<bool>(true)) << "silenced";
  // The loudspeaker toggle must leave the microphone's stored value as the previous toggle set it.
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(true));
  model->changeTerminalQuiet();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: false"}}));
  EXPECT_EQ(StoredFlag("SpeakerState"), std::optional<bool>(false));
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, TogglingInATwoPartyCallStoresNothing) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  // Both presets are the opposite of what storing would write: muting would store false here and
  // silencing true below. Finding them unchanged at the end therefore shows that nothing was
  // written.
  orb::ConfigFileController::modifyLocalConfigValueOnKey("MicrophoneState", orb::PlistValue(true));
  orb::ConfigFileController::modifyLocalConfigValueOnKey("SpeakerState", orb::PlistValue(false));
  model->meetingConfigData()->setCurrentMemberNumberType(1);
  model->changeTerminalMute();
  model->changeTerminalQuiet();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}));
  // The requests and the running meeting's own flags work as in a conference. What the two-party
  // call leaves out is the stored copy.
  EXPECT_TRUE(model->meetingConfigData()->isMute());
  EXPECT_TRUE(model->meetingConfigData()->isQuiet());
  EXPECT_EQ(StoredFlag("MicrophoneState"), std::optional<bool>(true));
  EXPECT_EQ(StoredFlag("SpeakerState"), std::optional<bool>(false));
}

// ---- answers to the local chair actions (2082, 2081)

struct FloorChairAnswerCase {
  const char* what;
  int32_t protocol;
  bool h323;
  int32_t success;
  // Serves twice: it is the chair state before the answer, and it is the flag expected in the
  // reported change.
  bool wasChair;
  bool wantChange;       // kind 0 reported
  bool wantRelease;      // the chair given up 2 s later
};

class MeetingFloorChairAnswerTest : public MeetingFloorTest,
                                    public ::testing::WithParamInterface<FloorChairAnswerCase> {};

TEST_P(MeetingFloorChairAnswerTest, FollowsTheProtocolAndEdition) {
  const FloorChairAnswerCase& c = GetParam();
  // Replaces the protocol chosen in SetUp. Protocol and edition must both be in place before event
  // 2082 is handled.
  orb::OrbModel::setRegisterProtocol(c.protocol);
  FloorH323Edition edition(c.h323);
  model->meetingDetailData()->setMeetingType(1);
  model->meetingDetailData()->setIsManager(c.wasChair);
  MeetingMemberDataPtr bob = AddMember(1, 2, "2002", "Bob");
  // Bob starts muted and silenced, so a model that reset the members' statuses on a chair answer
  // would fail the two checks further down.
  bob->setIsMute(true);
  bob->setIsQuiet(true);
  Feed(2082, int32_t(c.success));
  Drain();
  // Off RTC a chair granted to a member asks the conference for every
  // member's status (the answers, event 2089, set them); under RTC the
  // API's cache answers and nothing is asked. Until an answer the statuses
  // stay as the list reported them.
  if (c.protocol != 2 && c.success != 0 && !c.wasChair) {
    // With Bob as the one participant, one status request is expected. A failed answer, a terminal
    // that was already chair, and protocol 2 each send none.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 2"}}));
  }
  EXPECT_TRUE(bob->isMute());
  EXPECT_TRUE(bob->isQuiet());
  if (c.wantChange) {
    // The flag repeats the chair state from before the answer: a success for a terminal that was
    // not chair still reports false.
    EXPECT_EQ(Changes(), (std::vector<FloorChange>{{1, 0, c.wasChair}}));
  } else {
    EXPECT_TRUE(Changes().empty());
  }
  ExpectNothingPosted();
  // The manual clock stops one millisecond short, then takes that last step. Together the two
  // advances pin the delay to exactly 2000 ms.
  Advance(1999);
  ExpectNothingPosted();
  Advance(1);
  if (c.wantRelease) {
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd));
  }
  ExpectNothingPosted();
  // A further ten seconds stay silent, so the release is sent once and does not repeat.
  Advance(10'000);
  ExpectNothingPosted();
}

// Expected results by protocol and edition. Protocol 1 reports and releases even after a failure,
// protocol 0 releases unless the H.323 edition is on, and protocol 2 neither reports nor releases.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingFloorChairAnswerTest,
    ::testing::Values(FloorChairAnswerCase{"sipSuccessIsReleasedTwoSecondsLater", 1, false, 1, false, true, true},
                      FloorChairAnswerCase{"sipFailureStillReleases", 1, false, 0, false, true, true},
                      FloorChairAnswerCase{"sipWhileChairAsksNothing", 1, false, 1, true, true, true},
                      FloorChairAnswerCase{"h323EditionKeepsTheChair", 0, true, 1, false, true, false},
                      FloorChairAnswerCase{"h323ProtocolReleases", 0, false, 1, false, true, true},
                      FloorChairAnswerCase{"rtcDoesNothingFurther", 2, false, 1, false, false, false},
                      FloorChairAnswerCase{"rtcFailure", 2, false, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MeetingFloorTest, ReleasedChairIsReportedOnlyInTheH323Edition) {
  model->meetingDetailData()->setMeetingType(1);
  Feed(2081, TMtId_Api{1, 2});
  Drain();
  EXPECT_TRUE(Changes().empty());
  // The same event is fed before and after this switch, so the edition is the one thing that can
  // explain the change reported below. The flag there is false: the chair is no longer held.
  FloorH323Edition edition(true);
  Feed(2081, TMtId_Api{1, 2});
  Drain();
  EXPECT_EQ(Changes(), (std::vector<FloorChange>{{1, 0, false}}));
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, DelayedReleaseIsDroppedWithTheModel) {
  // Protocol 1 is needed so that a release is really waiting. Under SetUp's protocol 2 none would
  // be scheduled and the test would pass without showing anything.
  orb::OrbModel::setRegisterProtocol(1);
  Feed(2082, int32_t(1));
  Drain();
  // The old model is destroyed with its delayed step still pending. The clock then passes the due
  // time, and the step must neither run on the destroyed model nor reach the new one.
  RemakeModel();
  Advance(2000);
  ExpectNothingPosted();
}

// ---- the speaker flag and the local audio as the conference reports it

TEST_F(MeetingFloorTest, SpeakerNoticeMarksTheLocalTerminalAndTheReleaseOnlyLogs) {
  // Event 2070 names a terminal but leaves the flag alone. It is 2071, which carries no payload,
  // that marks the local terminal as speaker.
  Feed(2070, TMtId_Api{1, 2});
  Drain();
  EXPECT_FALSE(model->meetingDetailData()->isSpeaker());
  FeedEmpty(2071);
  Drain();
  EXPECT_TRUE(model->meetingDetailData()->isSpeaker());
  EXPECT_TRUE(Changes().empty());
}

struct FloorAudioCase {
  const char* what;
  uint32_t event;
  // Read by its first byte, as the rows below show. On a little-endian machine 0x100 is stored as
  // 00 01 00 00 and means off, while 0x201 starts with 01 and means on.
  int32_t value;
  bool inMeeting;
  bool want;
  // Whether the local member's entry in the list is marked too. This can differ from the two
  // records: quiet outside a meeting changes the records but not the member.
  bool wantLocalMarked;
};

class MeetingFloorLocalAudioTest : public MeetingFloorTest, public ::testing::WithParamInterface<FloorAudioCase> {};

TEST_P(MeetingFloorLocalAudioTest, WritesBothRecordsReportsAndMarksTheLocalMember) {
  const FloorAudioCase& c = GetParam();
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  model->meetingDetailData()->setMeetingType(3);
  // Names (1, 1) as the local terminal, which is how the model knows which list entry to mark. The
  // other member must stay untouched.
  model->setMyMeetingMemberId(TMtId_Api{1, 1});
  MeetingMemberDataPtr me = AddMember(1, 1, "1001", "Me");
  MeetingMemberDataPtr other = AddMember(1, 2, "2002", "Bob");
  Feed(c.event, c.value);
  Drain();
  // Event 2160 is the mute case, reported with kind 3, and 2161 the quiet case, reported with kind
  // 4.
  const bool mute = c.event == 2160;
  EXPECT_EQ(mute ? model->meetingDetailData()->isMute() : model->meetingDetailData()->isQuiet(), c.want);
  EXPECT_EQ(mute ? model->meetingConfigData()->isMute() : model->meetingConfigData()->isQuiet(), c.want);
  EXPECT_EQ(Changes(), (std::vector<FloorChange>{{3, mute ? 3 : 4, c.want}}));
  EXPECT_EQ(mute ? me->isMute() : me->isQuiet(), c.wantLocalMarked);
  EXPECT_FALSE(other->isMute());
  EXPECT_FALSE(other->isQuiet());
}

// The rows also cover the in-meeting flag: mute marks the local member outside a meeting, while
// quiet does so just inside one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingFloorLocalAudioTest,
    ::testing::Values(FloorAudioCase{"muted", 2160, 1, false, true, true},
                      FloorAudioCase{"muteReadByItsFirstByte", 2160, 0x100, true, false, false},
                      FloorAudioCase{"muteFirstByteSet", 2160, 0x201, false, true, true},
                      FloorAudioCase{"quietInAMeeting", 2161, 1, true, true, true},
                      FloorAudioCase{"quietOutsideAMeetingLeavesTheMember", 2161, 1, false, true, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MeetingFloorTest, LocalAudioWithoutAKnownLocalMemberOnlyChangesTheRecords) {
  AddMember(1, 2, "2002", "Bob");
  // No local member id was set, so the model has no entry to mark. Bob must not be taken for the
  // local terminal.
  Feed(2160, int32_t(1));
  Drain();
  EXPECT_TRUE(model->meetingConfigData()->isMute());
  EXPECT_FALSE(model->meetingMemberArray().at(0)->isMute());
}

TEST_F(MeetingFloorTest, AudioStatusListMarksTheMembersAndReportsOnce) {
  MeetingMemberDataPtr bob = AddMember(1, 2, "2002", "Bob");
  // Carol and Dave start muted, so a status of "not muted" has to clear their flags. If they
  // started unmuted, a skipped entry would look the same as a handled one.
  MeetingMemberDataPtr carol = AddMember(1, 3, "2003", "Carol", true);
  MeetingMemberDataPtr dave = AddMember(1, 4, "2004", "Dave", true);
  TerAudStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  // Four entries count, the unknown terminal (9, 9) included. Skipping it must not end the loop,
  // as Carol and Dave come after it.
  list.dwTerstatuslistNum = 4;
  list.atTerstatuslist[0] = TerminalStatus_Api{1, TMtId_Api{1, 2}, 0, 1};
  list.atTerstatuslist[1] = TerminalStatus_Api{1, TMtId_Api{9, 9}, 0, 1};   // no participant: skipped
  list.atTerstatuslist[2] = TerminalStatus_Api{1, TMtId_Api{1, 3}, 0, 0x100};  // its low byte: unmuted
  list.atTerstatuslist[3] = TerminalStatus_Api{1, TMtId_Api{1, 4}, 0, 0};
  Feed(2297, list);
  Drain();
  EXPECT_TRUE(bob->isMute());
  EXPECT_FALSE(carol->isMute());
  EXPECT_FALSE(dave->isMute());
  // One call for the whole list, not one for each member changed.
  EXPECT_EQ(AudioStatusCalls(), 1);
  EXPECT_TRUE(model->getMemberIsMuteByMcuId(1, 2));
  EXPECT_FALSE(model->getMemberIsMuteByMcuId(1, 3));
}

TEST_F(MeetingFloorTest, AudioStatusListCountPastItsEntriesReadsTwenty) {
  std::vector<MeetingMemberDataPtr> members;
  // One participant more than the list has entries, so that reading a 21st entry would have a
  // member to mark.
  for (uint32_t t = 1; t <= 21; ++t) members.push_back(AddMember(1, t, std::to_string(2000 + t), "M"));
  TerAudStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  // The count is far beyond the array. The model has to limit it to the 20 entries that exist, or
  // it would read past them.
  list.dwTerstatuslistNum = 0xffffffffu;
  for (uint32_t i = 0; i < 20; ++i) list.atTerstatuslist[i] = TerminalStatus_Api{1, TMtId_Api{1, i + 1}, 0, 1};
  // The field after the entries, as if it were a 21st entry's start.
  list.bEnd = 1;
  Feed(2297, list);
  Drain();
  for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(members[i]->isMute()) << i;
  // Terminal 21 has no entry in the list, so it stays unmuted.
  EXPECT_FALSE(members[20]->isMute());
  EXPECT_EQ(AudioStatusCalls(), 1);
}

TEST_F(MeetingFloorTest, ConferenceMutingTheLocalTerminalIsReported) {
  // The flag is the event's second value.
  Feed(2283, int32_t(0), int32_t(1));
  // The first byte of 0x100 is zero, so this reports false although the whole number is not zero.
  Feed(2283, int32_t(0), int32_t(0x100));
  Feed(2283, int32_t(0), int32_t(0));
  Drain();
  // Three events give three reports. The repeated false is passed on rather than being dropped as
  // no change.
  EXPECT_EQ(Microphone(), (std::vector<bool>{true, false, false}));
}

// ---- failed invitations (2063)

TEST_F(MeetingFloorTest, FailedInvitationOfAListedInviteeShowsItRejected) {
  // The first failure names its row by the display name, the second by the number, so both ways of
  // matching are exercised.
  MemberDetailDataPtr byName = AddInvitee("2002", "Bob");
  MemberDetailDataPtr byNumber = AddInvitee("2003", "Carol");
  Feed(2063, FloorAddr("Bob"), int32_t(4));
  Drain();
  // The matched row leaves the calling state and starts the rejected one, with both counters at
  // zero so that the rejected display runs its full time.
  EXPECT_FALSE(byName->isCalling());
  EXPECT_FALSE(byName->isCallingTimer());
  EXPECT_EQ(byName->isCallingCount(), 0u);
  EXPECT_TRUE(byName->isRejectCall());
  EXPECT_TRUE(byName->isRejectCallTimer());
  EXPECT_EQ(byName->isRejectCallCount(), 0u);
  // The other row is still calling, so a failure touches just the invitee it names.
  EXPECT_TRUE(byNumber->isCalling());
  Feed(2063, FloorAddr("2003"), int32_t(4));
  Drain();
  EXPECT_TRUE(byNumber->isRejectCall());
  // Both reports arrive without advancing the clock. A listed invitee needs no refresh, which is
  // why the chair's refresh flag is still off below.
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true, true}));
  EXPECT_FALSE(model->isChairInviteMtFailed());
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, UnlistedFailureMakesTheChairRefreshOnceForTwoSeconds) {
  // The refresh depends on being chair. A later test feeds an unlisted number without this flag
  // and expects nothing to happen.
  model->meetingDetailData()->setIsManager(true);
  AddInvitee("2002", "Bob");
  Feed(2063, FloorAddr("9999"), int32_t(4));
  Drain();
  EXPECT_TRUE(model->isChairInviteMtFailed());
  // The failed number matches no row, so the chair asks for the terminal list again.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {{"mt.TU32", "value: 2"}}));
  // A second failure during the refresh starts none.
  Feed(2063, FloorAddr("8888"), int32_t(4));
  Drain();
  ExpectNothingPosted();
  Advance(1999);
  // The window is told when the refresh period ends and not before: nothing at 1999 ms, one report
  // at 2000 ms.
  EXPECT_TRUE(InviteFailed().empty());
  Advance(1);
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true}));
  // With the flag cleared, the next failure can start a new refresh. While it was set, the failure
  // of "8888" started none.
  EXPECT_FALSE(model->isChairInviteMtFailed());
  // Afterwards a failure refreshes again.
  Feed(2063, FloorAddr("7777"), int32_t(4));
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {{"mt.TU32", "value: 2"}}));
  Advance(2000);
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true, true}));
  // The message block belongs to failures with an empty alias. All three here carried a number.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MeetingFloorTest, UnnamedFailureOutsideTheChairOnlyReportsTheMessage) {
  AddInvitee("2002", "Bob");
  Feed(2063, FloorAddr(""), int32_t(4));
  Drain();
  ASSERT_EQ(Messages().size(), 1u);
  // Kind 8 with no text: the model gives the window the kind alone.
  EXPECT_EQ(Messages()[0].first, 8);
  EXPECT_EQ(Messages()[0].second, std::nullopt);
  EXPECT_FALSE(model->isChairInviteMtFailed());
  // Twice the longer refresh period passes, so a delayed report of either length would have shown
  // up.
  Advance(10'000);
  EXPECT_TRUE(InviteFailed().empty());
  ExpectNothingPosted();
  // An unlisted one outside the chair changes nothing either.
  Feed(2063, FloorAddr("9999"), int32_t(4));
  Drain();
  Advance(10'000);
  EXPECT_TRUE(InviteFailed().empty());
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, UnnamedFailureOfTheChairRefreshesForFiveSeconds) {
  model->meetingDetailData()->setIsManager(true);
  Feed(2063, FloorAddr(""), int32_t(4));
  Drain();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {{"mt.TU32", "value: 2"}}));
  Feed(2063, FloorAddr(""), int32_t(4));
  Drain();
  // Each unnamed failure brings its message, even during a refresh, but the second one starts no
  // further refresh.
  EXPECT_EQ(Messages().size(), 2u);
  ExpectNothingPosted();
  // An unnamed failure holds the refresh for 5000 ms, not the 2000 ms of an unlisted number, and
  // its closing report carries false instead of true.
  Advance(4999);
  EXPECT_TRUE(InviteFailed().empty());
  EXPECT_TRUE(model->isChairInviteMtFailed());
  Advance(1);
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{false}));
  EXPECT_FALSE(model->isChairInviteMtFailed());
}

TEST_F(MeetingFloorTest, UnterminatedAliasIsReadToItsFieldWidth) {
  // The invitee's number is exactly 128 digits. A read that ran past the alias field would produce
  // a longer text that matches no row, and a terminal that is not chair would then report nothing.
  AddInvitee(std::string(128, '7'), "Long");
  TMtAddr_Api addr;
  std::memset(&addr, '7', sizeof addr);  // no terminating zero anywhere
  // The fill overwrote the type as well, so it is put back to the value the other addresses use.
  addr.emType = 1;
  Feed(2063, addr, int32_t(4));
  Drain();
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true}));
}

// ---- drawing-right applications (8061)

struct FloorCooperationCase {
  const char* what;
  bool pending;             // "2001" Ann already applied
  std::string e164, name;   // the application
  std::optional<std::string> participantName;  // a participant with that number
  std::optional<std::string> orgName;          // an organisation user with it
  // The name shown to the user, which can differ from the stored one: the first application named
  // by the organisation shows "2002" but stores "Org Bob".
  FloorApply want;
  std::string wantStoredName;
};

class MeetingFloorCooperationTest : public MeetingFloorTest,
                                    public ::testing::WithParamInterface<FloorCooperationCase> {};

TEST_P(MeetingFloorCooperationTest, NamesAndListsTheApplication) {
  const FloorCooperationCase& c = GetParam();
  // The pending entry is placed directly, so Applies() holds just the one application fed below.
  if (c.pending) AddCooperation("2001", "Ann");
  if (c.participantName) AddMember(1, 5, c.e164, *c.participantName);
  if (c.orgName) {
    auto contact = std::make_shared<orb::ContactData>();
    contact->name = *c.orgName;
    orgUsers->Add(c.e164, contact);
  }
  // Device type 7 differs from the helper's default of 1, so the check further down shows that the
  // value really came from the event.
  Feed(8061, FloorDcsUser(c.e164, c.name, 7));
  Drain();
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{c.want}));
  const auto list = model->applyCooperationMemberArray();
  // For a pending number that applies again this is 1 + 0 = 1, for a second applicant 1 + 1 = 2.
  ASSERT_EQ(list.size(), size_t(c.pending ? 1 : 0) + (c.want.added ? 1 : 0));
  if (c.want.added) {
    // New applications go to the end of the list, so the last entry is the one just fed.
    const DcsUserInfoDataPtr& u = list.back();
    EXPECT_EQ(u->e164Text(), c.e164);
    EXPECT_EQ(u->nameText(), c.wantStoredName);
    EXPECT_EQ(u->deviceType(), 7);
    EXPECT_TRUE(u->isOnline());
    EXPECT_FALSE(u->isOperator());
  }
  ExpectNothingPosted();
}

// The first application takes its own name, then the participant's, and shows the number
// otherwise. Later ones take their own name, then the organisation's, then the number. The first
// three rows have the same organisation user, so they show which source wins when several exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingFloorCooperationTest,
    ::testing::Values(
        FloorCooperationCase{"firstWithName", false, "2002", "Bob", "Robert", "Org Bob", {3, "Bob", true}, "Bob"},
        FloorCooperationCase{"firstNamedByTheParticipant", false, "2002", "", "Robert", "Org Bob",
                             {3, "Robert", true}, "Robert"},
        // The organisation's name is kept, the number is shown.
        FloorCooperationCase{"firstNamedByTheOrganisation", false, "2002", "", std::nullopt, "Org Bob",
                             {3, "2002", true}, "Org Bob"},
        FloorCooperationCase{"firstParticipantWithoutName", false, "2002", "", "", std::nullopt, {3, "2002", true}, ""},
        FloorCooperationCase{"firstNamedByNobody", false, "2002", "", std::nullopt, std::nullopt, {3, "2002", true}, ""},
        FloorCooperationCase{"sameNumberPending", true, "2001", "Ann again", std::nullopt, std::nullopt,
                             {3, std::nullopt, false}, ""},
        FloorCooperationCase{"nextWithName", true, "2002", "Bob", "Robert", "Org Bob", {3, "Bob", true}, "Bob"},
        // Later applications skip the participants.
        FloorCooperationCase{"nextNamedByTheOrganisation", true, "2002", "", "Robert", "Org Bob",
                             {3, "Org Bob", true}, "Org Bob"},
        FloorCooperationCase{"nextNamedByNobody", true, "2002", "", "Robert", std::nullopt, {3, "2002", true}, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MeetingFloorTest, UnterminatedApplicationTextsAreCutAtTheirFields) {
  TDCSUserInfo_Api u;
  // No text field has a terminating zero, so the reader must stop at each field's limit: 32 bytes
  // for the number and 256 for the name. Otherwise the number would run on into the bytes after
  // it.
  std::memset(&u, 'x', sizeof u);
  u.tUserinfo.emMttype = 1;
  Feed(8061, u);
  Drain();
  const auto list = model->applyCooperationMemberArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->e164Text(), std::string(32, 'x'));
  EXPECT_EQ(list[0]->nameText(), std::string(256, 'x'));
}

// ---- answering drawing-right applications

void FloorExpectUser(const mt::TDCSConfUserInfo& u, const std::string& e164, const std::string& name) {
  EXPECT_EQ(u.e164(), e164);
  EXPECT_EQ(u.name(), name);
}

TEST_F(MeetingFloorTest, AcceptingOneCooperationKeepsItListed) {
  model->meetingDetailData()->setE164("7000");
  AddCooperation("2001", "Ann", 1);
  DcsUserInfoDataPtr bob = AddCooperation("2002", "Bob", 2);
  // Bob differs from Ann in type and administrator flag, so a request built from the wrong entry,
  // or with its flags swapped, would fail below.
  bob->setIsAdmin(true);
  model->acceptApplyCooperationAtIndex(1);
  std::vector<mt::TDCSOperator> sent = TakeOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].confe164(), "7000");
  ASSERT_EQ(sent[0].operlist_size(), 1);
  FloorExpectUser(sent[0].operlist(0), "2002", "Bob");
  EXPECT_EQ(int(sent[0].operlist(0).mttype()), 2);
  EXPECT_TRUE(sent[0].operlist(0).online());
  // The request carries the entry's own operator flag, still false, even though it asks for the
  // right to be granted.
  EXPECT_FALSE(sent[0].operlist(0).isoper());
  EXPECT_TRUE(sent[0].operlist(0).isconfadmin());
  EXPECT_EQ(model->applyCooperationMemberArray().size(), 2u);

  model->rejectApplyCooperationAtIndex(0);
  sent = TakeOperators(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].operlist_size(), 1);
  FloorExpectUser(sent[0].operlist(0), "2001", "Ann");
  // Rejecting one leaves the list alone too. The entry goes through a separate removal or by
  // answering all.
  EXPECT_EQ(model->applyCooperationMemberArray().size(), 2u);

  // Past the end: nothing.
  model->acceptApplyCooperationAtIndex(2);
  model->rejectApplyCooperationAtIndex(7);
  ExpectNothingPosted();
  // A cooperation index past the end changes nothing, in contrast to the chair and speak lists,
  // which are emptied in that case.
  EXPECT_EQ(model->applyCooperationMemberArray().size(), 2u);
}

TEST_F(MeetingFloorTest, AcceptingAllWithNoneStillSendsAnEmptyRequest) {
  model->meetingDetailData()->setE164("7000");
  model->acceptAllApplyCooperation();
  std::vector<mt::TDCSOperator> sent = TakeOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  // One request with no users still goes out. Accepting by an empty index array differs: it sends
  // nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operlist_size(), 0);
  EXPECT_EQ(sent[0].confe164(), "7000");
  model->rejectAllApplyCooperation();
  sent = TakeOperators(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operlist_size(), 0);
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, AnsweringAllEmptiesTheListInRequestsOf193) {
  // One request holds at most 193 users, so 200 entries are split into 193 and 7. User 193 opens
  // the second request, which shows that none is lost or repeated at the border.
  for (int i = 0; i < 200; ++i) AddCooperation(std::to_string(10000 + i), "U" + std::to_string(i));
  model->acceptAllApplyCooperation();
  std::vector<mt::TDCSOperator> sent = TakeOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_EQ(sent[0].operlist_size(), 193);
  ASSERT_EQ(sent[1].operlist_size(), 7);
  FloorExpectUser(sent[0].operlist(0), "10000", "U0");
  FloorExpectUser(sent[0].operlist(192), "10192", "U192");
  FloorExpectUser(sent[1].operlist(0), "10193", "U193");
  FloorExpectUser(sent[1].operlist(6), "10199", "U199");
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());

  // Exactly one full request: no second, empty one may follow when the count is a multiple of 193.
  for (int i = 0; i < 193; ++i) AddCooperation(std::to_string(20000 + i), "R");
  model->rejectAllApplyCooperation();
  sent = TakeOperators(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operlist_size(), 193);
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, AcceptingByIndicesKeepsTheirOrderAndSkipsThoseOutside) {
  AddCooperation("2001", "Ann");
  AddCooperation("2002", "Bob");
  AddCooperation("2003", "Carol");
  // Index 2 gives Carol, 9 is outside the three entries and is skipped, and 0 gives Ann. The
  // request follows the array's order, not the list's.
  model->acceptApplyCooperationWithIndexArray({2, 9, 0});
  std::vector<mt::TDCSOperator> sent = TakeOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].operlist_size(), 2);
  FloorExpectUser(sent[0].operlist(0), "2003", "Carol");
  FloorExpectUser(sent[0].operlist(1), "2001", "Ann");
  // Bob was not among the indices and gets no answer, yet his entry is removed with the rest.
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());

  // An empty array sends nothing (and empties the list); so do indices
  // that are all outside it.
  AddCooperation("2004", "Dan");
  model->acceptApplyCooperationWithIndexArray({});
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  AddCooperation("2005", "Eve");
  // Eve is alone at index 0, so both indices miss. With no user left to name, the request is not
  // sent, but her entry is still dropped.
  model->acceptApplyCooperationWithIndexArray({1, 4});
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, LongTextsAreCutToTheRequestsFields) {
  // Each text is longer than its limit: the conference number 70 against 64, the user's number 40
  // against 32, the name 300 against 256.
  model->meetingDetailData()->setE164(std::string(70, '7'));
  AddCooperation(std::string(40, '2'), std::string(300, 'n'));
  // A name of two-byte characters cut inside none of them.
  std::string wide;
  // 200 characters of two bytes make 400 bytes. The cut at 256 falls after 128 whole characters,
  // so the result stays valid UTF-8.
  for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
  AddCooperation("2003", wide);
  model->acceptAllApplyCooperation();
  std::vector<mt::TDCSOperator> sent = TakeOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].confe164(), std::string(64, '7'));
  ASSERT_EQ(sent[0].operlist_size(), 2);
  FloorExpectUser(sent[0].operlist(0), std::string(32, '2'), std::string(256, 'n'));
  EXPECT_EQ(sent[0].operlist(1).name().size(), 256u);
  EXPECT_EQ(sent[0].operlist(1).name(), wide.substr(0, 256));
}

// ---- the queries

TEST_F(MeetingFloorTest, MuteAndAudioOnlyQueriesAnswerNoForStrangers) {
  MeetingMemberDataPtr bob = AddMember(1, 2, "2002", "Bob", true);
  bob->setIsAudioMember(true);
  AddMember(1, 3, "2003", "Carol");
  EXPECT_TRUE(model->getMemberIsMuteByMcuId(1, 2));
  EXPECT_TRUE(model->geMemberIsAudioOnlyByMcuId(1, 2));
  EXPECT_FALSE(model->getMemberIsMuteByMcuId(1, 3));
  EXPECT_FALSE(model->geMemberIsAudioOnlyByMcuId(1, 3));
  // (2, 2) has Bob's terminal id on another MCU and must not get his answers. An unknown terminal
  // gives false rather than an error.
  EXPECT_FALSE(model->getMemberIsMuteByMcuId(2, 2));
  EXPECT_FALSE(model->geMemberIsAudioOnlyByMcuId(2, 2));
}

TEST_F(MeetingFloorTest, TalkingNameIsTheSpeakerElseTheFirstUnmutedPlayedMember) {
  AddMember(1, 2, "2002", "Bob", true);
  AddMember(1, 3, "2003", "Carol");
  AddMember(1, 4, "2004", "Dave");
  AddPlayed(1, 2, false);  // muted
  AddPlayed(1, 3, true);   // content stream: skipped
  AddPlayed(9, 9, false);  // no participant
  AddPlayed(1, 4, false);
  AddPlayed(1, 3, false);
  // Bob is muted, Carol's first stream is content and (9, 9) is unknown, so Dave is the first that
  // qualifies. Carol's ordinary stream comes after his.
  EXPECT_EQ(model->getFirstMembertNameWithNotMute(), "Dave");
  model->meetingDetailData()->setSpeakerName("Speaker");
  EXPECT_EQ(model->getFirstMembertNameWithNotMute(), "Speaker");
  // An empty speaker name counts as having no speaker, so the search through the played streams is
  // used again.
  model->meetingDetailData()->setSpeakerName("");
  EXPECT_EQ(model->getFirstMembertNameWithNotMute(), "Dave");
}

TEST_F(MeetingFloorTest, TalkingNameIsEmptyWhenEveryPlayedMemberIsMuted) {
  AddMember(1, 2, "2002", "Bob", true);
  AddMember(1, 3, "2003", "Carol", true);
  AddPlayed(1, 2, false);
  AddPlayed(1, 3, false);
  // No candidate gives an empty text, not the name of a muted member.
  EXPECT_EQ(model->getFirstMembertNameWithNotMute(), "");
  model->activeLoudSpeakerMode();
  ExpectNothingPosted();
}

// ---- from the wire: the terminal service's messages through the client
// API and the adapters, the answers as the bus messages they cause

TEST_F(MeetingFloorTest, WireSpeakApplicationAcceptedAssignsTheSpeaker) {
  model->meetingDetailData()->setIsManager(true);
  AddMember(192, 3, "2003", "terminal 3");
  AddMember(192, 4, "2004", "terminal 4");
  // Enters as a bus message rather than as event 2069, so the conversion in the client API and the
  // adapters is covered too.
  Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}});
  Drain();
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{{1, "terminal 4", true}}));
  model->acceptApplySpeakAtIndex(0);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}));
  // Accepting a speaker sends the assignment alone. The extra message that clears the applicants
  // belongs to the chair case.
  ExpectNothingPosted();
}

TEST_F(MeetingFloorTest, WireChairApplicationIsListed) {
  AddMember(192, 3, "2003", "terminal 3");
  Deliver(ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}});
  // The identical message is delivered twice and both copies reach the model, which itself
  // recognises the second as pending.
  Deliver(ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}});
  Drain();
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{{0, "terminal 3", true}, {0, std::nullopt, false}}));
}

TEST_F(MeetingFloorTest, WireMutingOfTheLocalTerminalIsReported) {
  // Bodies: the forbid flag, then the mute flag.
  Deliver(ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {{"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}});
  Drain();
  // The two flags were given opposite values, so reading the forbid flag by mistake would report
  // false.
  EXPECT_EQ(Microphone(), (std::vector<bool>{true}));
}

TEST_F(MeetingFloorTest, WireAudioStatusListMarksTheMembers) {
  MeetingMemberDataPtr bob = AddMember(192, 3, "2003", "terminal 3");
  Deliver(ev::Ev_MT_BLL_GetMtListStatus_Rsp,
          {{"mt.TTerStatusList", "terstatuslist { dwstatus: 1 mtid { mcu_id: 192 ter_id: 3 } dwmute: 1 } bEnd: true"}});
  Drain();
  // The mute value of the wire entry ends up on the participant with the same MCU and terminal
  // ids, through the same path as event 2297.
  EXPECT_TRUE(bob->isMute());
  EXPECT_EQ(AudioStatusCalls(), 1);
}

TEST_F(MeetingFloorTest, WireFailedInvitationRejectsTheInvitee) {
  MemberDetailDataPtr row = AddInvitee("2002", "Bob");
  Deliver(ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf,
          {{"mt.TMtAddr", "type: emAddrE164 alias: \"2002\""}, {"mt.TU32", "value: 4"}});
  Drain();
  // The alias holds the number "2002" and not the name, so the row is matched by its E.164 number.
  EXPECT_TRUE(row->isRejectCall());
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true}));
}

TEST_F(MeetingFloorTest, WireDrawingRightApplicationIsListed) {
  AddMember(192, 3, "2003", "terminal 3");
  Deliver(ev::Ev_MT_BLL_DCS_UserApplyOper_Ntf,
          {{"mt.TDCSUserInfo", "confe164: \"7000\" userinfo { e164: \"2003\" online: true }"}});
  Drain();
  // The message carries no name. As this is the first application, the participant with number
  // "2003" supplies "terminal 3".
  EXPECT_EQ(Applies(), (std::vector<FloorApply>{{3, "terminal 3", true}}));
  ASSERT_EQ(model->applyCooperationMemberArray().size(), 1u);
  EXPECT_EQ(model->applyCooperationMemberArray()[0]->e164Text(), "2003");
  EXPECT_TRUE(model->applyCooperationMemberArray()[0]->isOnline());
}

// ---- threads

// Applications on several threads at once keep one entry per terminal, and
// the window's blocks may call back into the model.
TEST_F(MeetingFloorTest, ApplicationsOnManyThreadsKeepOneEntryPerTerminal) {
  for (uint32_t t = 1; t <= 8; ++t) AddMember(1, t, std::to_string(2000 + t), "T" + std::to_string(t));
  std::atomic<int> added{0}, pendingSeen{0};
  // Replaces the recorder from SetUp. It reads two lists from inside the call, which would hang if
  // the model still held its non-recursive member lock there. The counters are atomic because
  // several threads call the block at once.
  model->setReceiveApplyBlock([&](int32_t, std::optional<std::string>, bool isNew) {
    (void)model->applySpeakMemberArray();
    (void)model->applyCooperationMemberArray();
    (isNew ? added : pendingSeen).fetch_add(1);
  });
  // Builds the notification by hand so that a thread can call the model's handler directly. The
  // value is boxed under the record's type name.
  auto noteOf = [](const TMtId_Api& id) {
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set("TMtId_Api", mtc::platform::Box::of(id, "TMtId_Api"));
    return mtc::platform::Notification{"2069", info};
  };
  auto dcsNoteOf = [](const TDCSUserInfo_Api& u) {
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set("TDCSUserInfo_Api", mtc::platform::Box::of(u, "TDCSUserInfo_Api"));
    return mtc::platform::Notification{"8061", info};
  };
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // All four threads send the same eight terminals and eight numbers, so they compete to be the
    // first to add each one. Checking for a duplicate and adding must happen under one lock, or
    // two threads could both add it.
    threads.emplace_back([&] {
      for (uint32_t ter = 1; ter <= 8; ++ter) {
        model->applySpeakNotify(noteOf(TMtId_Api{1, ter}));
        model->dcsUserApplyOperNotify(dcsNoteOf(FloorDcsUser(std::to_string(3000 + ter), "D")));
      }
      (void)model->getFirstMembertNameWithNotMute();
    });
  }
  // The lists and counters are compared after every thread has ended, so no call is still under
  // way.
  for (auto& th : threads) th.join();
  EXPECT_EQ(model->applySpeakMemberArray().size(), 8u);
  EXPECT_EQ(model->applyCooperationMemberArray().size(), 8u);
  // Eight speakers and eight cooperation users are new once each, which makes 16. The four threads
  // make 4 * 16 = 64 calls, so the other 48 must be reported as pending.
  EXPECT_EQ(added.load(), 16);
  EXPECT_EQ(pendingSeen.load(), kThreads * 16 - 16);
}

}  // namespace floor_test
}  // namespace orbmeetingtest
