// The meeting model's conference information and member lists: the terminal
// events through the real adapters, the invitations and terminal requests
// as the bus messages session 1 posts, the invitee timer on the manual
// clock, and the chair and speaker names and history lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace {

using orb::MeetingMemberDataPtr;
using orb::MemberDetailDataPtr;

// ---- payloads

TMtId_Api Id(uint32_t mcu, uint32_t ter) { return TMtId_Api{mcu, ter}; }

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// An entity with the aliases given as (type, text) in order.
TMTEntityInfo_Api EntityWithAliases(uint32_t mcu, uint32_t ter, const std::vector<std::pair<int32_t, std::string>>& a) {
  TMTEntityInfo_Api e;
  std::memset(&e, 0, sizeof e);
  for (size_t i = 0; i < a.size(); ++i) {
    e.tAlias.atAlias[i].emType = a[i].first;
    SetText(e.tAlias.atAlias[i].achAlias, a[i].second);
  }
  e.tAlias.byAliasNum = uint8_t(a.size());
  e.dwMcuId = mcu;
  e.dwTerId = ter;
  return e;
}

TMtSimpConfInfo_Api SimpleInfo(TMtId_Api speaker, TMtId_Api chairman) {
  TMtSimpConfInfo_Api s;
  std::memset(&s, 0, sizeof s);
  s.tSpeaker = speaker;
  s.tChairman = chairman;
  return s;
}

TMtConfInfo_Api ConfInfo(const std::string& name, const std::string& e164) {
  TMtConfInfo_Api c;
  std::memset(&c, 0, sizeof c);
  SetText(c.achConfName, name);
  SetText(c.achConfE164, e164);
  return c;
}

TMtEntityStatus_Api Status(TMtId_Api id, int32_t mute, int32_t quiet) {
  TMtEntityStatus_Api s;
  std::memset(&s, 0, sizeof s);
  s.tMtId = id;
  s.tStatus.bBmute = mute;
  s.tStatus.bBquiet = quiet;
  return s;
}

std::vector<std::string> Names(const std::vector<MeetingMemberDataPtr>& members) {
  std::vector<std::string> out;
  for (const auto& m : members) out.push_back(m->nameText());
  return out;
}

std::vector<std::string> HistoryTexts(const orb::MeetingModel& model) {
  std::vector<std::string> out;
  for (const auto& h : model.meetingHistoryArray()) out.push_back(h->historyMessageText());
  return out;
}

// The shown calling state of an invitee row.
enum class Calling { Idle, Calling, Rejected };
Calling StateOf(const orb::MemberDetailData& row) {
  if (row.isCalling()) return Calling::Calling;
  if (row.isRejectCall()) return Calling::Rejected;
  return Calling::Idle;
}

class MeetingMembersTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    orb::OrbModel::setRegisterProtocol(2);
    model->setMeetingMessageBlock([this](int32_t kind, std::optional<std::string> text) {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.emplace_back(kind, text);
    });
    model->setMeetingChairInviteFailedBlock([this](bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      inviteFailed_.push_back(flag);
    });
    model->setMeetingInfoUpdateBlock([this](bool a, bool b, bool c, bool d) {
      std::lock_guard<std::mutex> guard(lock_);
      infoUpdates_.push_back({a, b, c, d});
    });
    model->setMeetingDetailDataChangeBlock([this](int32_t type, int32_t kind, bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      detailChanges_.push_back({type, kind, flag});
    });
  }

  // The own terminal known (2049), so the online list is taken.
  void KnowMe(TMtId_Api me) {
    Feed(2049, me);
    Drain();
  }

  // An offline range list (2305) of these entries.
  void OfflineList(const std::vector<TMTEntityInfo_Api>& entries) {
    FeedEntities(2305, entries);
    Drain();
  }

  std::vector<std::pair<int32_t, std::optional<std::string>>> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }
  std::vector<bool> InviteFailed() {
    std::lock_guard<std::mutex> guard(lock_);
    return inviteFailed_;
  }
  std::vector<std::vector<bool>> InfoUpdates() {
    std::lock_guard<std::mutex> guard(lock_);
    return infoUpdates_;
  }
  struct DetailChange {
    int32_t type, kind;
    bool flag;
  };
  std::vector<DetailChange> DetailChanges() {
    std::lock_guard<std::mutex> guard(lock_);
    return detailChanges_;
  }
  std::vector<int32_t> DetailKinds() {
    std::vector<int32_t> out;
    for (const auto& c : DetailChanges()) out.push_back(c.kind);
    return out;
  }
  void ClearBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
    inviteFailed_.clear();
    infoUpdates_.clear();
    detailChanges_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<int32_t, std::optional<std::string>>> messages_;
  std::vector<bool> inviteFailed_;
  std::vector<std::vector<bool>> infoUpdates_;
  std::vector<DetailChange> detailChanges_;
};

// ---- the entity translation

struct EntityCase {
  const char* name;
  std::vector<std::pair<int32_t, std::string>> aliases;
  uint8_t aliasNum;  // 0xff: the number of aliases
  int32_t onlyAudio;
  const char* wantName;  // nullptr: no name
  const char* wantE164;  // nullptr: no number
  bool wantAudioOnly;
  const char* wantPinyin = "";      // the name's sort key
  const char* wantPinyinHead = "";  // and its search key
};

class EntityTranslationTest : public MeetingMembersTest, public ::testing::WithParamInterface<EntityCase> {};

TEST_P(EntityTranslationTest, FillsTheMember) {
  const EntityCase& c = GetParam();
  TMTEntityInfo_Api e = EntityWithAliases(3, 4, c.aliases);
  if (c.aliasNum != 0xff) e.tAlias.byAliasNum = c.aliasNum;
  e.bIsOnlyAud = c.onlyAudio;
  e.emType = 7;
  e.dwAudssrc = 99;
  orb::MeetingMemberData member;
  model->translateEntityInfo(e, member, true);
  EXPECT_EQ(member.name(), c.wantName ? orb::OptText(c.wantName) : std::nullopt);
  EXPECT_EQ(member.e164(), c.wantE164 ? orb::OptText(c.wantE164) : std::nullopt);
  EXPECT_EQ(member.isAudioMember(), c.wantAudioOnly);
  EXPECT_EQ(member.memberType(), 7);
  EXPECT_EQ(member.mcuId(), 3u);
  EXPECT_EQ(member.terminalId(), 4u);
  EXPECT_EQ(member.audioCsrc(), 99u);
  EXPECT_EQ(member.namePinyinText(), c.wantPinyin);
  EXPECT_EQ(member.namePinyinHeadText(), c.wantPinyinHead);

  orb::MeetingMemberData noCsrc;
  model->translateEntityInfo(e, noCsrc, false);
  EXPECT_EQ(noCsrc.audioCsrc(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, EntityTranslationTest,
    ::testing::Values(
        EntityCase{"NumberAndName", {{1, "1001"}, {2, "Alice"}}, 0xff, 0, "Alice", "1001", false, "alice", "alice"},
        // A Chinese name's pinyin keys.
        EntityCase{"ChineseName",
                   {{2, "王 小明"}, {1, "1008"}},
                   0xff,
                   0,
                   "王 小明",
                   "1008",
                   false,
                   "wangxiaoming",
                   "\x07w\x08y\x07 xm"},  // 王 reads wang and yu
        // Two name aliases: the later one gives the name.
        EntityCase{"LaterNameWins",
                   {{2, "First"}, {1, "1002"}, {2, "Second"}},
                   0xff,
                   0,
                   "Second",
                   "1002",
                   false,
                   "second",
                   "second"},
        // Other alias types are skipped.
        EntityCase{"OtherTypesSkipped", {{3, "sip:x"}, {1, "1003"}}, 0xff, 0, nullptr, "1003", false},
        // Only the first alias_num entries are read.
        EntityCase{"OnlyAliasNumRead", {{1, "1004"}, {2, "Hidden"}}, 1, 0, nullptr, "1004", false},
        // A count past the ten entries reads the ten.
        EntityCase{"CountPastTheArray", {{1, "1005"}}, 200, 0, nullptr, "1005", false},
        // Audio-only is the low byte of the flag.
        EntityCase{"AudioOnlyLowByte", {{1, "1006"}}, 0xff, 0x101, nullptr, "1006", true},
        EntityCase{"AudioOnlyHighBytesOnly", {{1, "1007"}}, 0xff, 0x100, nullptr, "1007", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Chair and speaker marks and the dual-stream sender come from the model's
// identities.
TEST_F(MeetingMembersTest, TranslationMarksChairSpeakerAndSender) {
  model->setMeetingManagerId(Id(1, 2));
  model->setMeetingSpeakerId(Id(1, 3));
  model->setIsHaveStreameSender(true);
  model->setAssistantStreameSenderId(Id(1, 3));
  KnowMe(Id(1, 9));
  FeedEntities(2051, {Entity(1, 2, "2002", "Chair"), Entity(1, 3, "2003", "Speaker")});
  Drain();
  const auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(members[0]->isManager());
  EXPECT_FALSE(members[0]->isSpeaker());
  EXPECT_TRUE(members[1]->isSpeaker());
  EXPECT_TRUE(members[1]->isAssistantStreamSender());
  EXPECT_EQ(model->assistantStreameSender().lock(), members[1]);
  // The sender's share makes a history line.
  const auto history = HistoryTexts(*model);
  EXPECT_NE(std::find(history.begin(), history.end(), "当前Speaker(号码:2003)正在发送桌面共享"), history.end());
}

// ---- the online list (2051)

TEST_F(MeetingMembersTest, OnlineListWaitsForTheOwnTerminal) {
  // Two lists before the own terminal; a 2049 without an identity takes
  // neither.
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob", 7)});
  FeedEntities(2051, {Entity(1, 3, "2003", "Carol")});
  Drain();
  EXPECT_TRUE(model->meetingMemberArray().empty());
  KnowMe(Id(0, 0));
  EXPECT_TRUE(model->meetingMemberArray().empty());
  ClearPosted();
  KnowMe(Id(1, 1));
  // Both lists are taken as they came, the audio source with them, and
  // nothing is asked of the room again.
  const std::vector<MeetingMemberDataPtr> members = model->meetingMemberArray();
  EXPECT_EQ(Names(members), (std::vector<std::string>{"Bob", "Carol"}));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]->audioCsrc(), 7u);
  const std::vector<std::string> posted = PostedNames();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(ev::Ev_MT_BLL_Conf_GetRangeTer_Req)), 0);
  // Taken once: the own terminal again, or the list again, adds nobody.
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob")});
  Drain();
  EXPECT_EQ(Names(model->meetingMemberArray()), (std::vector<std::string>{"Bob", "Carol"}));
}

// An entry of a terminal already online changes only its audio source, and
// only to a value that is not 0; a member without a name is named by its
// number.
TEST_F(MeetingMembersTest, OnlineListEntryOfAKnownTerminalChangesOnlyTheCsrc) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 2, "2002", "", 5)});
  Drain();
  auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 1u);
  const MeetingMemberDataPtr first = members[0];
  EXPECT_EQ(first->nameText(), "2002");
  EXPECT_EQ(first->audioCsrc(), 5u);

  struct Again {
    uint32_t csrc;
    uint32_t want;
  };
  for (const Again& a : {Again{0, 5}, Again{7, 7}, Again{0, 7}}) {
    FeedEntities(2051, {Entity(1, 2, "9999", "Renamed", a.csrc)});
    Drain();
    members = model->meetingMemberArray();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0], first);
    EXPECT_EQ(first->audioCsrc(), a.want) << a.csrc;
    EXPECT_EQ(first->nameText(), "2002");
    EXPECT_EQ(first->e164Text(), "2002");
  }
}

// Recorders never enter a list; a member with the conference's number
// stands for the composed picture.
TEST_F(MeetingMembersTest, OnlineListSkipsRecordersAndMarksTheComposedPicture) {
  model->meetingDetailData()->setE164("7000");
  KnowMe(Id(1, 1));
  TMTEntityInfo_Api recorder = Entity(1, 5, "5005", "Recorder");
  recorder.emType = 5;
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob"), recorder, Entity(1, 7, "7000", "Conference")});
  Drain();
  const auto members = model->meetingMemberArray();
  EXPECT_EQ(Names(members), (std::vector<std::string>{"Bob", "Conference"}));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_FALSE(members[0]->isVmpMeetingMember());
  EXPECT_TRUE(members[1]->isVmpMeetingMember());
}

// A count past the array is cut to the 256 entries; the buffer poisoned
// after the post leaves the members' fields as they were sent.
TEST_F(MeetingMembersTest, OnlineListOfThreeHundredTakesTwoHundredFiftySix) {
  KnowMe(Id(1, 1));
  std::vector<TMTEntityInfo_Api> entries;
  for (uint32_t i = 0; i < 300; ++i)
    entries.push_back(Entity(1, 100 + i, std::to_string(5000 + i), "M" + std::to_string(i)));
  FeedEntities(2051, entries, 300);
  Drain();
  const auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 256u);
  EXPECT_EQ(members[0]->nameText(), "M0");
  EXPECT_EQ(members[255]->nameText(), "M255");
  EXPECT_EQ(members[255]->e164Text(), "5255");
  EXPECT_EQ(members[255]->terminalId(), 355u);

  // The model cuts too: a notification that carries 300 entries and says
  // so gives 256 members.
  RemakeModel();
  KnowMe(Id(1, 1));
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("uint64_t", mtc::platform::Box::copy(entries.data(), entries.size() * sizeof entries[0], "[300]"));
  const uint32_t count = 300;
  info->set("uint32_t", mtc::platform::Box::of(count, "I"));
  model->confOnlineTerminalNotify(mtc::platform::Notification{"2051", info});
  Drain();
  EXPECT_EQ(model->meetingMemberArray().size(), 256u);
}

// ---- joins and departures (2052, 2053)

TEST_F(MeetingMembersTest, JoinWithoutAliasDoesNothing) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "members_join_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Feed(2052, EntityWithAliases(1, 2, {}));
  Drain();
  log.Stop();
  EXPECT_NE(log.Text().find("terminalJoinNotify byCnt = 0"), std::string::npos);
  EXPECT_EQ(log.Text().find("terminalJoinNotify name="), std::string::npos);
  EXPECT_TRUE(model->meetingMemberArray().empty());
  EXPECT_TRUE(model->terminalJoinMemberArray().empty());
  EXPECT_TRUE(model->meetingHistoryArray().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MeetingMembersTest, JoinAddsTheMemberAndAnnouncesIt) {
  int playedUpdates = 0;
  model->setPlayedRtcStreamsUpdateBlock([&] { ++playedUpdates; });
  Feed(2052, Entity(1, 2, "2002"));
  Drain();
  // The new member's stream entry is announced half a second later.
  EXPECT_EQ(model->playedRtcStreamsArray().size(), 1u);
  EXPECT_EQ(playedUpdates, 0);
  Advance(500);
  EXPECT_EQ(playedUpdates, 1);
  const auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->nameText(), "2002");  // named by its number
  EXPECT_EQ(model->terminalJoinMemberArray(), members);
  EXPECT_TRUE(model->getMemberInTerminalJoinMemberArrayByMtId(Id(1, 2)));
  EXPECT_EQ(HistoryTexts(*model), (std::vector<std::string>{"[2002]加入会议"}));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 0);
  EXPECT_EQ(messages[0].second, orb::OptText("2002"));
}

// A stream can be played before its member is known (the online list came
// before the own terminal's information, or the join after the stream): its
// entry has no name then. The member's later arrival names the entry and
// tells the window at once, without a new play request; the same
// information again tells nothing.
struct MembersNamingCase {
  const char* what;
  uint32_t event;  // 2051 online list, 2052 join
};

class MembersNamingTest : public MeetingMembersTest, public ::testing::WithParamInterface<MembersNamingCase> {};

TEST_P(MembersNamingTest, AMemberArrivingAfterItsStreamNamesItAndTellsTheWindow) {
  KnowMe(Id(1, 1));
  auto unnamed = std::make_shared<orb::RtcStreamData>();
  unnamed->setMcuId(1);
  unnamed->setTerminalId(3);
  unnamed->setName(std::string());
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = {unnamed};
  }
  int playedUpdates = 0;
  model->setPlayedRtcStreamsUpdateBlock([&] { ++playedUpdates; });
  const auto feed = [&] {
    if (GetParam().event == 2051) {
      FeedEntities(2051, {Entity(1, 3, "3003", "terminal 3")});
    } else {
      Feed(2052, Entity(1, 3, "3003", "terminal 3"));
    }
    Drain();
  };
  feed();
  EXPECT_EQ(unnamed->nameText(), "terminal 3");
  EXPECT_EQ(playedUpdates, 1) << GetParam().what;
  ASSERT_EQ(model->playedRtcStreamsArray().size(), 1u);
  EXPECT_EQ(model->playedRtcStreamsArray()[0], unnamed);
  Advance(1000);
  EXPECT_EQ(playedUpdates, 1) << GetParam().what;

  feed();
  Advance(1000);
  EXPECT_EQ(playedUpdates, 1) << GetParam().what << ": the same name again";
}

INSTANTIATE_TEST_SUITE_P(Events, MembersNamingTest,
                         ::testing::Values(MembersNamingCase{"online list", 2051}, MembersNamingCase{"join", 2052}));

// A recorder's join enters no list (the chair asks for the record list a
// second later).
TEST_F(MeetingMembersTest, RecorderJoinEntersNoList) {
  model->meetingDetailData()->setIsManager(true);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "members_recorder_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  TMTEntityInfo_Api recorder = Entity(1, 5, "5005", "Recorder");
  recorder.emType = 5;
  Feed(2052, recorder);
  Drain();
  Advance(999);
  EXPECT_EQ(log.Text().find("MeetingModel getRecordList"), std::string::npos);
  Advance(1);
  log.Stop();
  EXPECT_NE(log.Text().find("MeetingModel getRecordList"), std::string::npos);
  EXPECT_TRUE(model->meetingMemberArray().empty());
  EXPECT_TRUE(model->terminalJoinMemberArray().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MeetingMembersTest, DepartureRemovesTheMemberAndHoldsItsIdentityForTwoSeconds) {
  Feed(2052, Entity(1, 2, "2002", "Bob"));
  Feed(2052, Entity(1, 3, "2003", "Carol"));
  Drain();
  ClearBlocks();
  int playedUpdates = 0;
  model->setPlayedRtcStreamsUpdateBlock([&] { ++playedUpdates; });
  Feed(2053, Id(1, 2));
  Drain();
  EXPECT_EQ(Names(model->meetingMemberArray()), (std::vector<std::string>{"Carol"}));
  // Its stream entry goes with it.
  EXPECT_EQ(playedUpdates, 1);
  ASSERT_EQ(model->playedRtcStreamsArray().size(), 1u);
  EXPECT_TRUE(model->playedRtcStreamsArray()[0]->hasId(1, 3));
  EXPECT_FALSE(model->getMemberInTerminalJoinMemberArrayByMtId(Id(1, 2)));
  EXPECT_TRUE(model->getMemberInTerminalJoinMemberArrayByMtId(Id(1, 3)));
  EXPECT_EQ(HistoryTexts(*model).front(), "[Bob]离开会议");
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 1);
  EXPECT_EQ(messages[0].second, orb::OptText("Bob"));

  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(1, 2)));
  Advance(1999);
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(1, 2)));
  // A second departure a second later keeps its own two seconds.
  Feed(2053, Id(1, 3));
  Drain();
  Advance(1);
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(1, 3)));
  Advance(1998);
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(1, 3)));
  Advance(1);
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(0, 0)));
}

TEST_F(MeetingMembersTest, DepartureOfAnUnknownTerminalAnnouncesNothing) {
  Feed(2053, Id(4, 4));
  Drain();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(model->meetingHistoryArray().empty());
  EXPECT_TRUE(orb::equalMtId(model->existmemberId(), Id(4, 4)));
}

// ---- the offline range list (2305)

struct OfflineNameCase {
  const char* name;
  int32_t ipType;
  uint8_t ip[4];
  const char* alias;  // nullptr: no alias at all
  const char* want;
};

class OfflineNameTest : public MeetingMembersTest, public ::testing::WithParamInterface<OfflineNameCase> {};

TEST_P(OfflineNameTest, NamesTheInvitee) {
  const OfflineNameCase& c = GetParam();
  TMTEntityInfo_Api e = c.alias ? EntityWithAliases(1, 8, {{2, c.alias}}) : EntityWithAliases(1, 8, {});
  e.tIp.emIpType = c.ipType;
  std::memcpy(&e.tIp.dwIp, c.ip, 4);
  if (c.ipType == 1) SetText(e.tIp.achIpV6, "fd00::7");
  OfflineList({e});
  const auto rows = model->notMeetingMemberArray();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_NE(rows[0]->meetingMemberData(), nullptr);
  EXPECT_EQ(rows[0]->meetingMemberData()->nameText(), c.want);
  EXPECT_TRUE(rows[0]->isNotMeetingMember());
  EXPECT_FALSE(rows[0]->isFriend());
  ASSERT_NE(rows[0]->contactData(), nullptr);
  EXPECT_EQ(rows[0]->contactData()->name.value_or(""), c.want);
}

INSTANTIATE_TEST_SUITE_P(Addresses, OfflineNameTest,
                         ::testing::Values(OfflineNameCase{"Ipv4InMemoryOrder", 0, {10, 0, 0, 7}, nullptr, "10.0.0.7"},
                                           OfflineNameCase{"Ipv6KeepsNoName", 1, {10, 0, 0, 7}, nullptr, ""},
                                           OfflineNameCase{"NamedKeepsItsName", 0, {10, 0, 0, 7}, "Dora", "Dora"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The calling marks of a rebuilt list come from the previous list: calling
// becomes rejected, rejected becomes idle, a terminal new to a list that was
// there is being called; recorders and repeats are dropped.
TEST_F(MeetingMembersTest, OfflineRebuildCarriesTheCallingMarks) {
  OfflineList({Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003", "Carol"), Entity(1, 4, "2004", "Dan")});
  auto rows = model->notMeetingMemberArray();
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(StateOf(*r), Calling::Idle);  // the first list had no previous one
  rows[0]->setIsCalling(true);
  rows[1]->setIsRejectCall(true);
  const auto carolContact = rows[1]->contactData();

  TMTEntityInfo_Api recorder = Entity(1, 9, "9009", "Recorder");
  recorder.emType = 5;
  OfflineList({Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003", "Carol"), Entity(1, 4, "2004", "Dan"),
               Entity(1, 5, "2005", "Eve"), recorder, Entity(1, 6, "2003", "Carol again")});
  rows = model->notMeetingMemberArray();
  ASSERT_EQ(rows.size(), 4u);
  struct Want {
    const char* name;
    Calling state;
  };
  const Want want[] = {
      {"Bob", Calling::Rejected}, {"Carol", Calling::Idle}, {"Dan", Calling::Idle}, {"Eve", Calling::Calling}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i]->meetingMemberData()->nameText(), want[i].name);
    EXPECT_EQ(StateOf(*rows[i]), want[i].state) << want[i].name;
    EXPECT_FALSE(rows[i]->isCallingTimer());
    EXPECT_EQ(rows[i]->isCallingCount(), 0u);
  }
  // The previous list lends its contacts.
  EXPECT_EQ(rows[1]->contactData(), carolContact);
  const auto updates = InfoUpdates();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1], (std::vector<bool>{false, true, false, false}));
}

// A directory user gives the invitee's contact.
TEST_F(MeetingMembersTest, OfflineInviteeTakesTheDirectoryUser) {
  auto user = std::make_shared<orb::ContactData>();
  user->name = "Frank Directory";
  user->jid = "frank@example.org";
  user->e164 = "2007";
  user->department = "Sales";
  orgUsers->Add("2007", user);
  OfflineList({Entity(1, 7, "2007", "frank")});
  const auto rows = model->notMeetingMemberArray();
  ASSERT_EQ(rows.size(), 1u);
  const auto contact = rows[0]->contactData();
  ASSERT_NE(contact, nullptr);
  EXPECT_NE(contact, user);
  EXPECT_EQ(contact->name, orb::OptText("Frank Directory"));
  EXPECT_EQ(contact->sort, orb::OptText("Frank Directory"));
  EXPECT_EQ(contact->jid, orb::OptText("frank@example.org"));
  EXPECT_EQ(contact->department, orb::OptText("Sales"));
  EXPECT_FALSE(rows[0]->isFriend());
}

// ---- the invitee timer

// A member called through the window's per-member call shows as calling
// for 5 ticks, then as rejected for 4, then idle; the block reports both
// changes.
TEST_F(MeetingMembersTest, InviteeShowsCallingFiveTicksThenRejectedFour) {
  model->meetingDetailData()->setIsManager(true);
  OfflineList({Entity(1, 2, "2002", "Bob")});
  const MemberDetailDataPtr row = model->notMeetingMemberArray().at(0);
  row->startCalling();  // the window marks the row it calls
  model->addMemberByE164("2002");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
                           {{"mt.TMtAddr", "type: emAddrE164 alias: \"2002\""}, {"mt.TBOOL32", "value: true"}}));
  EXPECT_TRUE(model->hasNotMeetingMemberTimer());

  std::vector<Calling> seen;
  for (int tick = 1; tick <= 10; ++tick) {
    Advance(1000);
    seen.push_back(StateOf(*row));
  }
  const std::vector<Calling> want{Calling::Calling,  Calling::Calling,  Calling::Calling,  Calling::Calling,
                                  Calling::Rejected, Calling::Rejected, Calling::Rejected, Calling::Rejected,
                                  Calling::Idle,     Calling::Idle};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(InviteFailed(), (std::vector<bool>{true, true}));
}

TEST_F(MeetingMembersTest, InviteeTimerDoesNothingWhileNotChair) {
  OfflineList({Entity(1, 2, "2002", "Bob")});
  const MemberDetailDataPtr row = model->notMeetingMemberArray().at(0);
  row->startCalling();
  model->startNotMeetingMemberTimer();
  model->startNotMeetingMemberTimer();  // a second start keeps the one timer
  Advance(10'000);
  EXPECT_EQ(StateOf(*row), Calling::Calling);
  EXPECT_EQ(row->isCallingCount(), 0u);
  EXPECT_TRUE(InviteFailed().empty());
  // Clearing stops the timer.
  model->clearMeetingModel();
  Drain();
  EXPECT_FALSE(model->hasNotMeetingMemberTimer());
}

// Calling every invitee marks each row and invites those with a number.
TEST_F(MeetingMembersTest, CallAllMarksEveryInviteeAndInvitesThoseWithNumbers) {
  TMTEntityInfo_Api noNumber = EntityWithAliases(1, 4, {{2, "NoNumber"}});
  OfflineList({Entity(1, 2, "2002", "Bob"), noNumber});
  ClearPosted();
  model->callAllNotMeetingMembers();
  for (const auto& r : model->notMeetingMemberArray()) EXPECT_TRUE(r->isCalling());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "alias: \"2002\""}}));
  ExpectNothingPosted();
  EXPECT_TRUE(model->hasNotMeetingMemberTimer());
}

// ---- the VIP list (2120)

TEST_F(MeetingMembersTest, VipListMarksMembersAndTakesAtMost256) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003", "Carol")});
  Drain();
  TMtIdList_Api list;
  std::memset(&list, 0, sizeof list);
  for (uint32_t i = 0; i < 256; ++i) list.atMtId[i] = Id(9, 1000 + i);
  list.atMtId[255] = Id(1, 3);
  list.dwMtIdNum = 300;
  Feed(2120, list);
  Drain();
  const auto vip = model->vipListArray();
  ASSERT_EQ(vip.size(), 256u);
  EXPECT_TRUE(orb::equalMtId(vip.back(), Id(1, 3)));
  const auto members = model->meetingMemberArray();
  EXPECT_FALSE(members[0]->isVip());
  EXPECT_TRUE(members[1]->isVip());
  const auto changes = DetailChanges();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().type, 0);
  EXPECT_EQ(changes.back().kind, 14);
  EXPECT_FALSE(changes.back().flag);

  // A new list replaces the old one; a member off it loses its mark.
  list.dwMtIdNum = 1;
  list.atMtId[0] = Id(1, 2);
  Feed(2120, list);
  Drain();
  EXPECT_EQ(model->vipListArray().size(), 1u);
  EXPECT_TRUE(members[0]->isVip());
  EXPECT_FALSE(members[1]->isVip());
}

// ---- conference information (2058, 2057, 2049)

// The chair as an RTC platform grants it: the answer to the request, then
// the conference information of the next poll names this terminal chair,
// and a simple information may or may not follow. Whichever brings the
// change reports it to the window once, and the members' rows follow.
// An RTC platform's conference information carries no name: the name the
// meeting is known by (from the list or the platform's details) stays; a
// name it does carry renames the meeting.
TEST_F(MeetingMembersTest, ConferenceInformationWithoutANameKeepsTheKnownOne) {
  const auto& detail = model->meetingDetailData();
  detail->setName(std::string("周例会"));
  Feed(2057, ConfInfo("", "7000"));
  Drain();
  EXPECT_EQ(detail->nameText(), "周例会");
  const std::vector<int32_t> kept = DetailKinds();
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 5), 0);
  Feed(2057, ConfInfo("季度会", "7000"));
  Drain();
  EXPECT_EQ(detail->nameText(), "季度会");
  const std::vector<int32_t> kinds = DetailKinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 5), 1);
}

TEST_F(MeetingMembersTest, AChairThatTheFullInformationBringsIsReportedOnce) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 1, "1001", "Me"), Entity(1, 2, "2002", "Bob")});
  Drain();
  ClearBlocks();
  const auto chairOf = [](int ter) {
    return "conf_e164: \"7000\" chairman { mcu_id: 1 ter_id: " + std::to_string(ter) + " }";
  };
  const auto chairChanges = [this] {
    std::vector<bool> out;
    for (const DetailChange& c : DetailChanges())
      if (c.kind == 0) out.push_back(c.flag);
    return out;
  };

  Deliver(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", chairOf(1)}});
  Drain();
  const auto& detail = model->meetingDetailData();
  EXPECT_TRUE(detail->isManager());
  EXPECT_EQ(chairChanges(), std::vector<bool>{true});
  auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(members[0]->isManager());
  EXPECT_FALSE(members[1]->isManager());
  EXPECT_EQ(detail->managerNameText(), "Me");

  // The next poll, and a simple information that agrees: nothing new.
  ClearBlocks();
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", chairOf(1)}});
  Deliver(ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, {{"mt.TMtSimpConfInfo", "chairman { mcu_id: 1 ter_id: 1 }"}});
  Drain();
  EXPECT_EQ(chairChanges(), std::vector<bool>{});

  // Bob takes the chair: the information that says so reports the loss.
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", chairOf(2)}});
  Drain();
  EXPECT_FALSE(detail->isManager());
  EXPECT_EQ(chairChanges(), std::vector<bool>{false});
  members = model->meetingMemberArray();
  EXPECT_FALSE(members[0]->isManager());
  EXPECT_TRUE(members[1]->isManager());
  EXPECT_EQ(detail->managerNameText(), "Bob");
  EXPECT_EQ(detail->recordType(), 0);
}

TEST_F(MeetingMembersTest, SimpleInformationSetsChairSpeakerNamesAndHistory) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 1, "1001", "Me"), Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003", "")});
  Drain();
  int refreshed = 0;
  model->setRefreshMeetingSpeakerBlock([&] { ++refreshed; });
  ClearBlocks();

  Feed(2058, SimpleInfo(Id(1, 3), Id(1, 2)));
  Drain();
  const auto& detail = model->meetingDetailData();
  EXPECT_TRUE(orb::equalMtId(model->meetingManagerId(), Id(1, 2)));
  EXPECT_TRUE(orb::equalMtId(model->meetingSpeakerId(), Id(1, 3)));
  EXPECT_EQ(detail->managerNameText(), "Bob");
  EXPECT_EQ(detail->speakerNameText(), "2003");  // named by its number
  EXPECT_TRUE(detail->hasManager());
  EXPECT_TRUE(detail->hasSpeaker());
  EXPECT_FALSE(detail->isManager());
  const auto members = model->meetingMemberArray();
  EXPECT_TRUE(members[1]->isManager());
  EXPECT_TRUE(members[2]->isSpeaker());
  EXPECT_EQ(HistoryTexts(*model).front(), "当前管理方是[Bob]，当前主讲人是[2003]");
  EXPECT_EQ(refreshed, 1);
  // The chair did not change for the own terminal: no "became manager"
  // message; under RTC the information is reported applied (kind 15).
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(DetailKinds(), (std::vector<int32_t>{15}));

  // The own terminal becomes chair, then another terminal takes it back.
  ClearBlocks();
  Feed(2058, SimpleInfo(Id(0, 0), Id(1, 1)));
  Drain();
  EXPECT_TRUE(detail->isManager());
  EXPECT_FALSE(detail->hasSpeaker());
  EXPECT_EQ(HistoryTexts(*model).front(), "当前管理方是[Me]，当前没有主讲人");
  EXPECT_EQ(DetailKinds(), (std::vector<int32_t>{0, 15}));
  ClearBlocks();
  Feed(2058, SimpleInfo(Id(0, 0), Id(1, 2)));
  Drain();
  EXPECT_FALSE(detail->isManager());
  EXPECT_EQ(detail->recordType(), 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 9);
  EXPECT_EQ(messages[0].second, orb::OptText("Bob成为管理方"));
  ASSERT_EQ(DetailChanges().size(), 2u);
  EXPECT_EQ(DetailChanges()[0].kind, 0);
  EXPECT_FALSE(DetailChanges()[0].flag);
}

// The own terminal becoming speaker is reported (kind 1), and without a
// multi-picture composition the single picture too (kind 11).
TEST_F(MeetingMembersTest, OwnSpeakerChangeIsReported) {
  KnowMe(Id(1, 1));
  int refreshedStreams = 0;
  model->setPlayedRtcStreamsUpdateBlock([&] { ++refreshedStreams; });
  model->meetingDetailData()->setIsMulitImage(false);
  Feed(2058, SimpleInfo(Id(1, 1), Id(0, 0)));
  Drain();
  EXPECT_TRUE(model->meetingDetailData()->isSpeaker());
  const auto changes = DetailChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, 1);
  EXPECT_TRUE(changes[0].flag);
  EXPECT_EQ(changes[1].kind, 11);
  EXPECT_FALSE(changes[1].flag);
  EXPECT_EQ(changes[2].kind, 15);
  EXPECT_EQ(refreshedStreams, 1);  // the speaker changed
  // The same speaker again changes nothing but the applied report.
  ClearBlocks();
  Feed(2058, SimpleInfo(Id(1, 1), Id(0, 0)));
  Drain();
  EXPECT_EQ(DetailKinds(), (std::vector<int32_t>{15}));
  EXPECT_EQ(refreshedStreams, 1);
}

// With members of the video mix the window hears of member changes.
TEST_F(MeetingMembersTest, MixMembersHearOfJoinsAndContactAnswers) {
  std::vector<bool> updates;
  model->setVmpMemberUpdateBlock([&](bool b) { updates.push_back(b); });
  model->queryContactsWeiboInfoByE164Finish(0);
  Feed(2052, Entity(1, 2, "2002", "Bob"));
  Drain();
  EXPECT_TRUE(updates.empty());
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->vmpMemberArray_.push_back(std::make_shared<orb::MemberDetailData>());
  }
  model->queryContactsWeiboInfoByE164Finish(0);
  Feed(2052, Entity(1, 3, "2003", "Carol"));
  Drain();
  EXPECT_EQ(updates, (std::vector<bool>{true, true}));
}

// A new speaker's stream moves up: in the speaker layout whenever the
// sort moves anything (then played again), in the gallery only from the
// played list's tenth place (not played again).
struct SpeakerSortCase {
  const char* name;
  bool speakerLayout;
  size_t position;  // of the speaker's stream in the played list
  bool movedFirst;
  bool playedAgain;
};

class SpeakerSortTest : public MeetingMembersTest, public ::testing::WithParamInterface<SpeakerSortCase> {};

TEST_P(SpeakerSortTest, MovesTheSpeakersStream) {
  const SpeakerSortCase& c = GetParam();
  model->meetingDetailData()->setIsSpeakerViewStyle(c.speakerLayout);
  KnowMe(Id(1, 1));
  std::vector<TMTEntityInfo_Api> entries;
  for (uint32_t i = 0; i < 12; ++i) {
    entries.push_back(Entity(1, 10 + i, std::to_string(2010 + i), "M" + std::to_string(i)));
  }
  FeedEntities(2051, entries);
  Drain();
  const uint32_t speaker = uint32_t(10 + c.position);  // the played list keeps the members' order
  ASSERT_TRUE(model->playedRtcStreamsArray().at(c.position)->hasId(1, speaker));
  ClearPosted();
  Feed(2058, SimpleInfo(Id(1, speaker), Id(0, 0)));
  Drain();
  const auto played = model->playedRtcStreamsArray();
  EXPECT_EQ(played.front()->hasId(1, speaker), c.movedFirst);
  EXPECT_EQ(played.at(c.position)->hasId(1, speaker), !c.movedFirst);
  const auto posted = PostedNames();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(ev::Ev_MT_BLL_RtcPlay_Cmd)), c.playedAgain ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpeakerSortTest,
                         ::testing::Values(SpeakerSortCase{"SpeakerLayout", true, 3, true, true},
                                           SpeakerSortCase{"GalleryNinthPlace", false, 8, false, false},
                                           SpeakerSortCase{"GalleryTenthPlace", false, 9, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The four history texts of the chair and speaker names.
TEST_F(MeetingMembersTest, ChairAndSpeakerHistoryLines) {
  struct Case {
    const char* manager;
    const char* speaker;
    const char* line;
  };
  const Case cases[] = {{"A", "B", "当前管理方是[A]，当前主讲人是[B]"},
                        {"A", "", "当前管理方是[A]，当前没有主讲人"},
                        {"", "B", "当前没有管理方，当前主讲人是[B]"},
                        {"", "", "当前没有管理方也没有主讲人"}};
  for (const Case& c : cases) {
    model->meetingDetailData()->setManagerName(std::string(c.manager));
    model->meetingDetailData()->setSpeakerName(std::string(c.speaker));
    model->saveManagerNameAndSpeakerName();
    EXPECT_EQ(HistoryTexts(*model).front(), c.line);
  }
  EXPECT_EQ(model->meetingHistoryArray().size(), 4u);
}

// History lines: newest first, the time as "yyyy-MM-dd HH:mm:ss", the height
// of the text at 14 / 396 plus 20, or one row of 36.
TEST_F(MeetingMembersTest, HistoryLinesAreMeasuredAndNewestFirst) {
  measure->SetHeight(40);
  model->addMeetingHistoryData("first");
  measure->SetHeight(19);
  model->addMeetingHistoryData("second");
  const auto history = model->meetingHistoryArray();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]->historyMessageText(), "second");
  EXPECT_DOUBLE_EQ(history[0]->messageHeight(), 36.0);
  EXPECT_DOUBLE_EQ(history[1]->messageHeight(), 60.0);
  EXPECT_TRUE(std::regex_match(history[0]->historyTimeText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
      << history[0]->historyTimeText();
  const auto calls = measure->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "first");
  EXPECT_DOUBLE_EQ(calls[0].fontSize, 14.0);
  EXPECT_DOUBLE_EQ(calls[0].width, 396.0);
}

TEST_F(MeetingMembersTest, TheHistoryKeepsItsNewestLinesUpToItsBound) {
  const size_t max = orb::MeetingModel::kMaxMeetingHistoryLines;
  for (size_t i = 0; i < max + 5; ++i) model->addMeetingHistoryData("line " + std::to_string(i));
  const auto history = model->meetingHistoryArray();
  ASSERT_EQ(history.size(), max);
  EXPECT_EQ(history.front()->historyMessageText(), "line " + std::to_string(max + 4));
  EXPECT_EQ(history.back()->historyMessageText(), "line 5");
}

TEST_F(MeetingMembersTest, ConferenceInformationFillsTheRecord) {
  KnowMe(Id(1, 1));
  const auto& detail = model->meetingDetailData();
  detail->setEndTimeDate(std::string("2026-12-30"));
  TMtConfInfo_Api info = ConfInfo("Weekly", "7000");
  info.tStartTime.byHour = 9;
  info.tStartTime.byMinute = 5;
  info.wDuration = 90;
  info.wBitrate = 2048;
  info.emDualMode = 1;
  info.tVmpParam.emVmpMode = 1;
  info.tVmpParam.bBvmpBroadcast = 1;
  info.bIsWatermark = 0x201;
  info.bIsAllInitDumb = 1;
  info.bIsBanmtcancelmute = 0x100;
  info.tMixParam.emDiscussMode = 3;
  info.emOpenMode = 1;
  info.emConfType = 2;
  info.dwAudienceNum = 12;
  info.tChairman = Id(1, 1);
  info.tSpeaker = Id(1, 4);
  Feed(2057, info);
  Drain();
  EXPECT_EQ(detail->nameText(), "Weekly");
  EXPECT_EQ(detail->e164Text(), "7000");
  EXPECT_EQ(detail->startTimeHour(), 9);
  EXPECT_EQ(detail->startTimeMinute(), 5);
  EXPECT_EQ(detail->durationTime(), 90);
  EXPECT_EQ(detail->meetingBitRate(), 2048);
  EXPECT_EQ(detail->assistantStreamMode(), 1);
  EXPECT_TRUE(detail->isMulitImage());
  EXPECT_TRUE(detail->isWaterMarkOn());
  EXPECT_TRUE(detail->isAllMute());
  EXPECT_FALSE(detail->isCancelMute());  // only the low byte counts
  EXPECT_EQ(detail->mixType(), 3);
  EXPECT_TRUE(detail->isOpenModel());
  EXPECT_TRUE(detail->isPureSfuType());
  EXPECT_EQ(detail->totalMemberNum(), 12);
  EXPECT_TRUE(detail->isManager());
  EXPECT_FALSE(detail->isSpeaker());
  EXPECT_TRUE(orb::equalMtId(model->meetingSpeakerId(), Id(1, 4)));
  EXPECT_EQ(model->startTime().byHour, 9);
  EXPECT_EQ(detail->meetingEndTimeText(), "10:35");
  // Kind 12 (dual mode now "everyone"), kind 0 (this terminal is chair
  // now), kind 5 (the name changed).
  EXPECT_EQ(DetailKinds(), (std::vector<int32_t>{12, 0, 5}));
  // Each changed item once, in order: watermark, audience, all-mute, mix.
  EXPECT_EQ(InfoUpdates(), (std::vector<std::vector<bool>>{{true, false, false, false},
                                                           {false, true, false, false},
                                                           {false, false, true, false},
                                                           {false, false, false, true}}));

  // The same information again changes nothing; a longer duration asks
  // the platform and, half a second later, reports the new end.
  ClearBlocks();
  Feed(2057, info);
  Drain();
  EXPECT_TRUE(InfoUpdates().empty());
  EXPECT_TRUE(DetailChanges().empty());
  ClearPosted();
  info.wDuration = 120;
  Feed(2057, info);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req, {{"mt.TString", "value: \"7000\""}}));
  EXPECT_TRUE(Messages().empty());
  Advance(500);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 3);
  EXPECT_EQ(messages[0].second, orb::OptText("2026-12-30 11:05"));
}

TEST_F(MeetingMembersTest, OwnTerminalInformation) {
  orb::OrbModel::setPasswordMeeting(true);
  auto local = std::make_shared<orb::RtcStreamData>();
  model->setLocalRtcStreamData(local);
  KnowMe(Id(3, 4));
  EXPECT_EQ(local->mcuId(), 3u);
  EXPECT_EQ(local->terminalId(), 4u);
  EXPECT_TRUE(orb::equalMtId(model->myMeetingMemberId(), Id(3, 4)));
  EXPECT_TRUE(model->isLocalTerMinalByMcuId(3, 4));
  EXPECT_FALSE(model->isLocalTerMinalByMcuId(4, 3));
  EXPECT_EQ(DetailKinds(), (std::vector<int32_t>{13}));
}

// ---- terminal statuses (2089)

TEST_F(MeetingMembersTest, TerminalStatusSetsMuteAndQuietFromTheLowByte) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 1, "1001", "Me"), Entity(1, 2, "2002", "Bob")});
  Drain();
  ClearBlocks();
  Feed(2089, Status(Id(1, 2), 0x101, 0x100));
  Drain();
  const auto bob = model->selectMeetingMemberByMcuId(1, 2);
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->isMute());
  EXPECT_FALSE(bob->isQuiet());
  Feed(2089, Status(Id(1, 1), 0, 1));
  Drain();
  const auto me = model->selectMeetingMemberByMcuId(1, 1);
  EXPECT_TRUE(me->isQuiet());
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::make_pair(2, orb::OptText("")));
  EXPECT_EQ(messages[1], std::make_pair(2, orb::OptText("IsLocal")));
  // A status of a terminal that is not online changes nothing.
  EXPECT_FALSE(model->setTerminalStatusByEntityStatus(Status(Id(5, 5), 1, 1)));
  // Fewer than six played streams never re-sort.
  EXPECT_FALSE(model->setTerminalStatusByEntityStatus(Status(Id(1, 2), 0, 0)));
  EXPECT_FALSE(bob->isMute());
}

// Under RTC a joining terminal's status is the one the API cached (here
// from the conference's status notice); off RTC the cache is not read.
TEST_F(MeetingMembersTest, JoinTakesTheCachedStatusUnderRtc) {
  Deliver(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
          {{"mt.TMtEntityStatus", "label { mcu_id: 1 ter_id: 2 } ter_status { bmute: true bquiet: true }"}});
  Drain();
  Feed(2052, Entity(1, 2, "2002", "Bob"));
  Drain();
  const auto bob = model->selectMeetingMemberByMcuId(1, 2);
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->isMute());
  EXPECT_TRUE(bob->isQuiet());

  orb::OrbModel::setRegisterProtocol(1);
  Deliver(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
          {{"mt.TMtEntityStatus", "label { mcu_id: 1 ter_id: 3 } ter_status { bmute: true }"}});
  Drain();
  Feed(2052, Entity(1, 3, "2003", "Carol"));
  Drain();
  const auto carol = model->selectMeetingMemberByMcuId(1, 3);
  ASSERT_NE(carol, nullptr);
  EXPECT_FALSE(carol->isMute());
}

// Off RTC a joining terminal's status is asked of the conference (one
// request naming it); its answer sets the member's mute. Under RTC nothing
// is asked: the cache answers.
TEST_F(MeetingMembersTest, OffRtcAJoiningTerminalsStatusIsAsked) {
  const std::string asked = ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd;
  KnowMe(Id(1, 1));
  Drain();
  ClearPosted();
  Feed(2052, Entity(1, 2, "2002", "Bob"));
  Drain();
  const auto rtcPosted = PostedNames();
  EXPECT_EQ(std::count(rtcPosted.begin(), rtcPosted.end(), asked), 0);

  orb::OrbModel::setRegisterProtocol(1);
  ClearPosted();
  Feed(2052, Entity(1, 3, "2003", "Carol"));
  Drain();
  const auto posted = PostedNames();
  ASSERT_EQ(std::count(posted.begin(), posted.end(), asked), 1) << "the status request is posted once";
  for (const std::string& name : posted) {
    if (name == asked) break;
    (void)ExpectPosted(name);
  }
  EXPECT_TRUE(ExpectPosted(asked, {{"mt.TMtId", "mcu_id: 1 ter_id: 3"}}));
  Feed(2089, Status(Id(1, 3), 1, 0));
  Drain();
  const auto carol = model->selectMeetingMemberByMcuId(1, 3);
  ASSERT_NE(carol, nullptr);
  EXPECT_TRUE(carol->isMute());
}

// The chair's recording state from the conference's record mode: none and
// live only as they are, every recording mode as recording (1), reported
// once per change.
TEST_F(MeetingMembersTest, ConferenceRecordModeSetsTheChairsRecordingState) {
  auto me = std::make_shared<orb::ContactData>();
  me->isEnableVideo = true;
  orb::OrbModel::setLoginUserContactData(me);
  KnowMe(Id(1, 1));
  int reported = 0;
  model->setRecordInfomationChangeBlock([&](bool present) {
    EXPECT_TRUE(present);
    ++reported;
  });
  struct Case {
    int32_t mode;
    int32_t recordType;
    int reports;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 1, 1}, {2, 2, 2}, {2, 2, 2}, {0, 0, 3}};
  for (const Case& c : cases) {
    TMtConfInfo_Api info = ConfInfo("Weekly", "7000");
    info.tChairman = Id(1, 1);
    info.dwRecordMode = c.mode;
    Feed(2057, info);
    Drain();
    EXPECT_EQ(model->meetingDetailData()->recordType(), c.recordType) << c.mode;
    EXPECT_EQ(reported, c.reports) << c.mode;
  }
}

// With six or more played streams a status may re-sort the played list,
// but only for a member at position 6 or later of the member list; a
// re-sort is played again half a second later.
struct StatusSortCase {
  const char* name;
  size_t member;  // position in the member list, its stream put first
  bool sorted;
};

class StatusSortTest : public MeetingMembersTest, public ::testing::WithParamInterface<StatusSortCase> {};

TEST_P(StatusSortTest, ReSortsOnlyFromPositionSix) {
  const StatusSortCase& c = GetParam();
  KnowMe(Id(1, 1));
  std::vector<TMTEntityInfo_Api> entries;
  for (uint32_t i = 0; i < 8; ++i)
    entries.push_back(Entity(1, 10 + i, std::to_string(2010 + i), "M" + std::to_string(i)));
  FeedEntities(2051, entries);
  Drain();
  const uint32_t ter = uint32_t(10 + c.member);
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    auto& played = model->playedRtcStreamsArray_;
    ASSERT_EQ(played.size(), 8u);
    auto it = std::find_if(played.begin(), played.end(), [&](const auto& e) { return e->hasId(1, ter); });
    ASSERT_NE(it, played.end());
    std::rotate(played.begin(), it, it + 1);
  }
  ClearPosted();
  Feed(2089, Status(Id(1, ter), 1, 0));
  Drain();
  const auto played = model->playedRtcStreamsArray();
  EXPECT_EQ(played.front()->hasId(1, ter), !c.sorted);
  EXPECT_EQ(played.back()->hasId(1, ter), c.sorted);
  EXPECT_EQ(played.back()->level(), c.sorted ? 9 : 8);
  EXPECT_EQ(model->isNeedReplay(), c.sorted);
  Advance(500);
  EXPECT_FALSE(model->isNeedReplay());
  const auto posted = PostedNames();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(ev::Ev_MT_BLL_RtcPlay_Cmd)), c.sorted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, StatusSortTest,
                         ::testing::Values(StatusSortCase{"Position3", 3, false}, StatusSortCase{"Position5", 5, false},
                                           StatusSortCase{"Position6", 6, true}, StatusSortCase{"Position7", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the online range list (2290)

TEST_F(MeetingMembersTest, OnlineRangeListAddsMembersOffTheApiThread) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob", 11)});
  Drain();
  model->selectMeetingMemberByMcuId(1, 2)->setIsMute(true);
  ClearBlocks();
  TMTEntityInfo_Api recorder = Entity(1, 9, "9009", "Recorder");
  recorder.emType = 5;
  FeedEntities(2290, {Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003", "Carol", 33), recorder});
  Drain();
  const auto members = model->meetingMemberArray();
  EXPECT_EQ(Names(members), (std::vector<std::string>{"Bob", "Carol"}));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]->audioCsrc(), 11u);
  EXPECT_EQ(members[1]->audioCsrc(), 0u);  // the range list carries no audio source
  EXPECT_EQ(InfoUpdates(), (std::vector<std::vector<bool>>{{false, true, false, false}}));

  // As audience in a meeting that admits audience only the conference's own
  // member stays.
  const auto& detail = model->meetingDetailData();
  detail->setE164(std::string("7000"));
  detail->setIsbEnableAudience(true);
  detail->setIsAudience(true);
  FeedEntities(2290, {Entity(1, 7, "7000", "Conference")});
  Drain();
  EXPECT_EQ(Names(model->meetingMemberArray()), (std::vector<std::string>{"Conference"}));
}

// The range list's entries are read on the API's thread: the buffer
// poisoned after the post leaves the members as they were sent.
TEST_F(MeetingMembersTest, OnlineRangeListEntriesSurviveThePoisonedBuffer) {
  std::vector<TMTEntityInfo_Api> entries;
  for (uint32_t i = 0; i < 40; ++i)
    entries.push_back(Entity(2, i + 1, "30" + std::to_string(i), "R" + std::to_string(i)));
  FeedEntities(2290, entries);
  Drain();
  const auto members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 40u);
  for (uint32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(members[i]->nameText(), "R" + std::to_string(i));
    EXPECT_EQ(members[i]->e164Text(), "30" + std::to_string(i));
    EXPECT_EQ(members[i]->mcuId(), 2u);
  }
}

// ---- look-ups

TEST_F(MeetingMembersTest, LookUps) {
  KnowMe(Id(1, 1));
  FeedEntities(2051, {Entity(1, 2, "2002", "Bob"), Entity(1, 3, "2003")});
  Drain();
  EXPECT_EQ(model->getMeetingMemberNameByMcuId(1, 2), "Bob");
  EXPECT_EQ(model->getMeetingMemberNameByMcuId(1, 3), "2003");
  EXPECT_EQ(model->getMeetingMemberNameByMcuId(1, 4), "");
  EXPECT_EQ(model->selectMeetingMemberByE164("2003"), model->selectMeetingMemberByMcuId(1, 3));
  EXPECT_EQ(model->selectMeetingMemberByE164("9999"), nullptr);
  orb::MeetingMemberData probe;
  probe.setMcuId(1);
  probe.setTerminalId(2);
  EXPECT_TRUE(model->getCurrentMemberIsInMeeting(probe));
  const auto removed = model->removeMeetingMemberByMtId(Id(1, 2));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->nameText(), "Bob");
  EXPECT_FALSE(model->getCurrentMemberIsInMeeting(probe));
  EXPECT_EQ(model->removeMeetingMemberByMtId(Id(1, 2)), nullptr);
}

// ---- invitations and terminal requests

TEST_F(MeetingMembersTest, InvitationsAndRequests) {
  std::vector<std::pair<std::string, uint64_t>> invited;
  model->setInviteMembersInMeetingBlock(
      [&](std::optional<std::string> name, uint64_t count) { invited.emplace_back(name.value_or("(nil)"), count); });
  orb::InviteContact a;
  a.e164 = "2002";
  a.name = "Bob";
  orb::InviteContact b;  // no number: invited with an empty one
  model->addMembers({a, b});
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "type: emAddrE164 alias: \"2002\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "type: emAddrE164"}}));
  model->addMembers({});
  orb::InviteContact unnamed;
  unnamed.e164 = "2004";
  model->addMembers({unnamed});
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "alias: \"2004\""}}));
  EXPECT_EQ(invited, (std::vector<std::pair<std::string, uint64_t>>{{"Bob", 2}, {"", 0}, {"2004", 1}}));

  // Dial numbers: a number past 128 bytes is cut there.
  const std::string longNumber(200, '8');
  model->addMembersByPhoneNumber(longNumber);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
                           {{"mt.TMtAddr", "type: emDialNum alias: \"" + std::string(128, '8') + "\""}}));
  orb::InviteContact phone;
  phone.isTelephoneContact = true;
  phone.jid = "13800000000";
  phone.phoneNo = "unused";
  orb::InviteContact other;
  other.phoneNo = "0101234";
  model->addTelephoneMembers({phone, other});
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "alias: \"13800000000\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "alias: \"0101234\""}}));
  // An empty number invites nobody and starts no timer.
  model->addMemberByE164("");
  EXPECT_FALSE(model->hasNotMeetingMemberTimer());

  orb::MeetingMemberData member;
  member.setMcuId(1);
  member.setTerminalId(6);
  model->deleteTerminalWith(member);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_DropTer_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 6"}}));
  model->setConfWaterMark(true);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, {{"mt.TBOOL32", "value: true"}}));
  model->getConfInfo();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd));
  model->getOnlineMtRangeTerReq();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {{"mt.TU32", "value: 1"}}));
  model->getOfflineMtRangeTerReq();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetRangeTer_Req, {{"mt.TU32", "value: 2"}}));
  ExpectNothingPosted();
}

// ---- threads

// The window's blocks may call back into the model (its look-ups take the
// lock): no lock is held while a block runs, and handlers on several
// threads at once keep the lists whole.
TEST_F(MeetingMembersTest, BlocksCallBackIntoTheModelWhileHandlersRunOnManyThreads) {
  std::atomic<int> seen{0};
  model->setMeetingMessageBlock([&](int32_t, std::optional<std::string>) {
    (void)model->meetingMemberArray();
    (void)model->getMeetingMemberNameByMcuId(1, 1);
    seen.fetch_add(1);
  });
  model->setMeetingInfoUpdateBlock([&](bool, bool, bool, bool) { (void)model->notMeetingMemberArray(); });
  constexpr int kThreads = 4;
  constexpr uint32_t kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < kEach; ++i) {
        TMTEntityInfo_Api e = Entity(uint32_t(t + 1), i + 1, std::to_string(t * 1000 + i), "T");
        orb::MeetingMemberData scratch;
        model->translateEntityInfo(e, scratch, true);
        auto member = std::make_shared<orb::MeetingMemberData>();
        model->translateEntityInfo(e, *member, true);
        model->addMeetingMember(member);
        model->addMeetingHistoryData("line");
        model->addNotMeetingMember(member, {});
        (void)model->matchVipListAndMeetingMemberArray();
      }
    });
  }
  for (auto& th : threads) th.join();
  Feed(2052, Entity(7, 7, "7777", "Late"));
  Drain();
  EXPECT_EQ(model->meetingMemberArray().size(), size_t(kThreads * kEach + 1));
  EXPECT_EQ(model->notMeetingMemberArray().size(), size_t(kThreads * kEach));
  EXPECT_EQ(model->meetingHistoryArray().size(), size_t(kThreads * kEach + 1));
  EXPECT_EQ(seen.load(), 1);
}

}  // namespace
}  // namespace orbmeetingtest
