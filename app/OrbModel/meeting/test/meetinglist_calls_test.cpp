// The meeting list's call control on the real adapters and client API: the
// joins it places, the call's link-state events as the conference adapter
// posts them, the results, presence and the hang-ups, with the in-meeting
// window's MeetingModel armed through the weak link.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/notification.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/loginmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace {

struct Alias {
  int32_t type;  // 1 E.164, 2 name
  std::string text;
};

std::unique_ptr<TMtCallLinkSate_Api> Link(int32_t endpoint, int32_t protocol, const std::vector<Alias>& aliases,
                                          uint32_t rate = 1024, const std::string& product = {}) {
  auto link = std::make_unique<TMtCallLinkSate_Api>();
  std::memset(static_cast<void*>(link.get()), 0, sizeof *link);
  link->emPeerEndpointType = endpoint;
  link->emConfProtocol = protocol;
  link->dwCallRate = rate;
  link->dwCallAvialUpRate = rate / 2;
  std::strncpy(link->achPeerProductid, product.c_str(), sizeof link->achPeerProductid - 1);
  link->tPeerAlias.byAliasNum = uint8_t(aliases.size());
  for (size_t i = 0; i < aliases.size() && i < 10; ++i) {
    link->tPeerAlias.atAlias[i].emType = aliases[i].type;
    std::strncpy(link->tPeerAlias.atAlias[i].achAlias, aliases[i].text.c_str(),
                 sizeof link->tPeerAlias.atAlias[i].achAlias - 1);
  }
  return link;
}

struct StateCall {
  int32_t state;
  int32_t meetingType;
  int32_t numberType;
  std::optional<std::string> name;
  std::shared_ptr<const orb::Bytes> portrait;
};

// What the blocks reported, in order (the handlers run on the queues).
struct Reports {
  std::mutex lock;
  std::vector<StateCall> states;
  std::vector<std::pair<bool, int32_t>> joins;
  std::vector<std::pair<bool, int32_t>> creates;
  std::vector<std::string> order;  // "state:N", "join:N", "update", "clear", "hangup"
};

class MeetingListCallsTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    if (HasFatalFailure()) return;
    model.reset();  // the in-meeting window's model, shared so that the list links it weakly
    meeting = std::make_shared<orb::MeetingModel>(MakeDeps());
    list = orb::MeetingListModel::create();
    list->initMeetingModel(meeting, {});
    auto r = reports;
    list->setMeetingStateChangeBlock([r](int32_t s, int32_t t, int32_t n, std::optional<std::string> name,
                                         std::shared_ptr<const orb::Bytes> portrait) {
      std::lock_guard<std::mutex> g(r->lock);
      r->states.push_back({s, t, n, std::move(name), std::move(portrait)});
      r->order.push_back("state:" + std::to_string(s));
    });
    list->setJoinMeetingResultBlock([r](bool ok, int32_t code) {
      // Marked in the model's console log, to see what the model logged before.
      std::fprintf(stderr, "test: join result %d\n", code);
      std::fflush(stderr);
      std::lock_guard<std::mutex> g(r->lock);
      r->joins.emplace_back(ok, code);
      r->order.push_back("join:" + std::to_string(code));
    });
    list->setCreateMeetingResultBlock([r](bool ok, int32_t code) {
      std::lock_guard<std::mutex> g(r->lock);
      r->creates.emplace_back(ok, code);
    });
    list->setMeetingListUpdateBlock([r](int32_t kind, bool empty) {
      std::lock_guard<std::mutex> g(r->lock);
      r->order.push_back("update:" + std::to_string(kind) + (empty ? ":empty" : ":full"));
    });
    list->setClearWhenImDisconnectBlock([r] {
      std::lock_guard<std::mutex> g(r->lock);
      r->order.push_back("clear");
    });
    list->setHangupWhenNetDisconnectBlock([r] {
      std::lock_guard<std::mutex> g(r->lock);
      r->order.push_back("hangup");
    });
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    list.reset();
    Drain();
    meeting.reset();
    MeetingModelTest::TearDown();
  }

  std::vector<StateCall> States() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->states;
  }
  std::vector<std::pair<bool, int32_t>> Joins() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->joins;
  }
  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->order;
  }
  void ClearReports() {
    std::lock_guard<std::mutex> g(reports->lock);
    reports->states.clear();
    reports->joins.clear();
    reports->creates.clear();
    reports->order.clear();
  }
  void FeedLink(uint32_t event, const TMtCallLinkSate_Api& link) {
    Feed(event, link);
    Drain();
  }
  void FeedReason(uint32_t event, int32_t reason) {
    Feed(event, reason);
    Drain();
  }
  void PostLocal(const char* name) {
    mtc::platform::NotificationCenter::defaultCenter().post(name);
    Drain();
  }
  // Takes a SetCallProtocolCfg request and the call it let through.
  void ExpectRtcCall(const std::string& e164, int rate) {
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                             {{"mt.TMtCallParam", "conf_protocol: emrtc call_rate: " + std::to_string(rate) +
                                                      " called_alias { alias { alias: \"" + e164 + "\" } }"}}));
  }
  static void SetJid(const std::string& jid) {
    auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
    std::strncpy(aps->achJid, jid.c_str(), sizeof aps->achJid - 1);
    orb::OrbModel::setLoginUserInfoFromAps(*aps);
  }

  std::shared_ptr<orb::MeetingModel> meeting;
  std::shared_ptr<orb::MeetingListModel> list;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<orb::MeetingDetailData> detail = orb::OrbModel::getOngoingMeetingDetailData();
};

TEST_F(MeetingListCallsTest, ObservesItsEventsAndNotifications) {
  EXPECT_EQ(orb::MeetingListModel::observedEvents(),
            (std::vector<uint32_t>{2030, 2031, 2032, 2033, 2027, 2028, 2029, 2044, 2045, 2046, 2061, 4121, 4163,
                                   4126, 4159, 4124, 4125, 4118, 4119, 4151, 4152, 1511, 1510, 1553}));
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  const char* names[] = {"ImUserDisconnect", "NetDisconnectToHangupMeeting", "CallingTimeout"};
  std::vector<size_t> counts;
  for (const char* name : names) counts.push_back(center.observerCount(name));
  EXPECT_EQ(list->currentState(), -1);
  list.reset();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(center.observerCount(names[i]) + 1, counts[i]) << names[i];
}

TEST_F(MeetingListCallsTest, JoinByNumberCallsOverRtcOnly) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    int32_t meetingType;
    bool viewClosed;
    int rate;  // 0: no call
  };
  const Row rows[] = {
      {"video over RTC", 2, 0, false, 1024},
      {"audio over RTC", 2, 1, false, 64},
      {"SIP registration", 1, 0, false, 0},
      {"H.323 registration", 0, 1, false, 0},
      {"window closed meanwhile", 2, 0, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    orb::OrbModel::setCallingViewClosed(row.viewClosed);
    list->joinMeetingByE164(std::string("0512110007"), 4096, row.meetingType, true);
    EXPECT_EQ(list->realMeetingE164(), "0512110007");
    Drain();
    if (row.rate != 0) {
      ExpectRtcCall("0512110007", row.rate);
    } else if (!row.viewClosed) {
      // The protocol is set (and MainVideoOff for audio); no call follows.
      for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
      ClearPosted();
    }
    ExpectNothingPosted();
  }
}

TEST_F(MeetingListCallsTest, JoinByIndexUsesTheEntry) {
  orb::OrbModel::setRegisterProtocol(2);
  auto entry = std::make_shared<orb::MeetingData>();
  entry->setName("Sync");
  entry->setE164("0512110042");
  entry->setBitRate(2048);
  list->addMeetingData(entry);
  list->joinMeetingByIndex(1, 0);  // past the end: nothing
  Drain();
  ExpectNothingPosted();
  list->joinMeetingByIndex(0, 0);
  Drain();
  ExpectRtcCall("0512110042", 1024);
  // Without a number nothing is called.
  list->joinMeetingByE164(std::nullopt, 0, 0, false);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
  ExpectNothingPosted();
}

TEST_F(MeetingListCallsTest, ModelGoneBeforeTheJoinRuns) {
  orb::OrbModel::setRegisterProtocol(2);
  list->joinMeetingByE164(std::string("0512110007"), 0, 0, true);
  list.reset();
  Drain();
  ExpectNothingPosted();
}

TEST_F(MeetingListCallsTest, CallingWithoutAliasesChangesOnlyTheState) {
  FeedLink(2030, *Link(1, 5, {}));
  EXPECT_EQ(list->currentState(), 2030);
  EXPECT_TRUE(States().empty());
  EXPECT_FALSE(orb::OrbModel::getIsInMeeting());
  EXPECT_FALSE(detail->name());
}

TEST_F(MeetingListCallsTest, CallingNamesThePeer) {
  orb::OrbModel::setMeetingType(1);
  auto contact = std::make_shared<orb::ContactData>();
  contact->portrait64 = orb::Bytes{1, 2, 3};
  list->setP2pMeetingContactData(contact);
  FeedLink(2030, *Link(1, 5, {{2, "Alice"}, {1, "0512110007"}}));
  ASSERT_EQ(States().size(), 1u);
  const StateCall s = States()[0];
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.meetingType, 1);
  EXPECT_EQ(s.numberType, 1);
  EXPECT_EQ(s.name, "Alice");
  ASSERT_TRUE(s.portrait);
  EXPECT_EQ(*s.portrait, (orb::Bytes{1, 2, 3}));
  EXPECT_EQ(detail->e164(), "0512110007");
  EXPECT_EQ(detail->memberNumberType(), 1);
  EXPECT_TRUE(orb::OrbModel::getIsInMeeting());
  // An MCU's meeting, a name that is no UTF-8: numberType 0, name "".
  FeedLink(2030, *Link(2, 5, {{2, "\xff\xfe"}}));
  ASSERT_EQ(States().size(), 2u);
  EXPECT_EQ(States()[1].numberType, 0);
  EXPECT_EQ(States()[1].name, "");
}

TEST_F(MeetingListCallsTest, IncomingWhileCreatingIsRefused) {
  orb::OrbModel::setIsCreatingMeeting(true);
  FeedLink(2031, *Link(1, 5, {{2, "Bob"}}));
  EXPECT_EQ(list->currentState(), 2031);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_RejectCall_Cmd));
  ExpectNothingPosted();
  EXPECT_TRUE(States().empty());
  EXPECT_FALSE(orb::OrbModel::getIsMeetingInComing());
  EXPECT_FALSE(detail->name());
}

TEST_F(MeetingListCallsTest, IncomingCallerKinds) {
  struct Row {
    int32_t endpoint;
    const char* product;
    int32_t numberType;
  };
  const Row rows[] = {{1, "", 1}, {2, "KDV MCU-8000", 0}, {2, "mcu", 0}, {2, "Gateway", 1}, {3, "", 0}};
  auto contact = std::make_shared<orb::ContactData>();
  contact->portrait64 = orb::Bytes{9};
  list->setP2pMeetingContactData(contact);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.product);
    detail->resetForTest();
    ClearReports();
    FeedLink(2031, *Link(row.endpoint, 2, {{2, "Bob"}, {1, "0512990001"}}, 768, row.product));
    ASSERT_EQ(States().size(), 1u);
    const StateCall s = States()[0];
    EXPECT_EQ(s.state, 3);
    EXPECT_EQ(s.meetingType, 0);
    EXPECT_EQ(s.numberType, row.numberType);
    EXPECT_EQ(s.name, "Bob");
    EXPECT_EQ(detail->e164(), "0512990001");
    EXPECT_EQ(static_cast<bool>(s.portrait), row.numberType == 1);  // the peer's portrait for a terminal
    EXPECT_TRUE(detail->isIncomingCalling());
    EXPECT_EQ(detail->calledRate(), 768);
    EXPECT_TRUE(orb::OrbModel::getIsMeetingInComing());
    EXPECT_TRUE(orb::OrbModel::getIsInMeeting());
  }
  // Over RTC only the names are read.
  detail->resetForTest();
  FeedLink(2031, *Link(1, 5, {{2, "Carol"}, {1, "0512990002"}}));
  EXPECT_EQ(detail->name(), "Carol");
  EXPECT_FALSE(detail->e164());
  EXPECT_FALSE(detail->p2pPortrait64());
}

TEST_F(MeetingListCallsTest, PointToPointStarted) {
  orb::OrbModel::setRegisterProtocol(2);
  orb::OrbModel::setLoginImSuccess(true);
  SetJid("alice@localhost");
  FeedLink(2030, *Link(1, 5, {{2, "Bob"}}));
  ClearReports();
  FeedLink(2032, *Link(1, 5, {{2, "Bob"}}, 2048));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req,
                           {{"mt.TU32", "value: 0"}, {"mt.TImSetUserState", "no: 'alice@localhost' state: em_state_conference statevalid: true"}}));
  ExpectNothingPosted();
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0].state, 1);
  EXPECT_EQ(States()[0].numberType, 0);  // over RTC
  EXPECT_EQ(States()[0].name, "Bob");
  EXPECT_TRUE(detail->isMeetingStart());
  EXPECT_EQ(detail->meetingBitRate(), 1024);
  EXPECT_TRUE(orb::OrbModel::getIsInMeeting());
  // Armed: the meeting model is the bridge's delegate.
  EXPECT_EQ(rtc->delegate(), meeting.get());
  EXPECT_EQ(meeting->meetingConfigData()->currentMemberNumberType(), 0);
}

TEST_F(MeetingListCallsTest, PointToPointOffRtcIsNotArmed) {
  orb::OrbModel::setRegisterProtocol(1);
  testing::internal::CaptureStderr();
  FeedLink(2032, *Link(1, 2, {{2, "Bob"}}));
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0].numberType, 1);
  EXPECT_EQ(console.find("MeetingModel initWithType"), std::string::npos);
  // A multi-party meeting arms it whatever the protocol.
  testing::internal::CaptureStderr();
  FeedLink(2033, *Link(2, 2, {}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("MeetingModel initWithType:0 withMemberNumberType:0"),
            std::string::npos);
}

TEST_F(MeetingListCallsTest, MultiPartyStarted) {
  orb::OrbModel::setRegisterProtocol(2);
  orb::OrbModel::setMeetingType(0);
  auto entry = std::make_shared<orb::MeetingData>();
  entry->setName("All hands");
  entry->setE164("0512110007");
  entry->setMaxJoinMt(2);
  list->addMeetingData(entry);
  FeedLink(2030, *Link(2, 5, {{2, "All hands"}, {1, "0512110007"}}));
  ClearReports();
  FeedLink(2033, *Link(2, 5, {}, 4096));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req, {{"mt.TString", R"(value: "0512110007")"}}));
  ExpectNothingPosted();
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0].state, 1);
  EXPECT_EQ(States()[0].numberType, 0);
  EXPECT_FALSE(States()[0].name);
  EXPECT_FALSE(States()[0].portrait);
  EXPECT_EQ(detail->terminalRate(), 4096);
  EXPECT_EQ(detail->maxJoinMt(), 64);  // capacity code 2 of the list entry
  EXPECT_EQ(rtc->delegate(), meeting.get());
}

TEST_F(MeetingListCallsTest, MultiPartyStartedWithoutNumber) {
  orb::OrbModel::setRegisterProtocol(2);
  testing::internal::CaptureStderr();
  FeedLink(2033, *Link(2, 5, {}));
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req));
  ExpectNothingPosted();
  EXPECT_NE(console.find("multiConfStartedNotify _meetingDetailData.e164==nil"), std::string::npos);
}

TEST_F(MeetingListCallsTest, MultiPartyEnded) {
  struct Row {
    int32_t registerProtocol;
    int32_t reason;
    bool stateBlock;
    int32_t join;  // 0: none
  };
  const Row rows[] = {{2, 30, true, 0},  {2, 22, false, 1022}, {2, 23, false, 1023}, {2, 39, false, 1039},
                      {2, 1, false, 0},  {1, 1, true, 0},      {1, 22, true, 1022},  {0, 30, true, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.registerProtocol) + "/" + std::to_string(row.reason));
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    orb::OrbModel::setIsInMeeting(true);
    orb::OrbModel::setMeetingChatroomId("room-1@conference.localhost");
    orb::OrbModel::setMeetingChatroomData(std::make_shared<orb::ChatroomData>());
    detail->setName("All hands");
    ClearReports();
    ClearPosted();
    FeedReason(2028, row.reason);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req, {{"mt.TU32", "value: 0"}, {"mt.TImSetUserState", "state: em_state_offline"}}));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatQuit_Req,
                             {{"mt.TU32", "value: 0"}, {"mt.TU32", "value: 1"}, {"mt.TRoomId", "roomid: 'room-1@conference.localhost'"}}));
    ExpectNothingPosted();
    EXPECT_FALSE(orb::OrbModel::getIsInMeeting());
    const std::vector<StateCall> states = States();
    EXPECT_EQ(states.size(), row.stateBlock ? 1u : 0u);
    if (!states.empty()) {
      EXPECT_EQ(states[0].state, 4);
      EXPECT_EQ(states[0].numberType, 0);
    }
    if (row.join != 0) {
      EXPECT_EQ(Joins(), (std::vector<std::pair<bool, int32_t>>{{false, row.join}}));
    } else {
      EXPECT_TRUE(Joins().empty());
    }
    EXPECT_EQ(orb::OrbModel::getMeetingChatroomData()->isMeetingEnd, row.registerProtocol == 2 && row.reason == 30);
    EXPECT_EQ(detail->name(), "");  // cleared
  }
}

TEST_F(MeetingListCallsTest, PointToPointEnded) {
  for (int32_t reason : {47, 1}) {
    ClearReports();
    orb::OrbModel::setIsInMeeting(true);
    FeedReason(2027, reason);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req));
    ASSERT_EQ(States().size(), 1u);
    EXPECT_EQ(States()[0].state, 4);
    EXPECT_EQ(States()[0].numberType, 1);
    EXPECT_EQ(States()[0].name, reason == 47 ? std::optional<std::string>("SecEncTypeError") : std::nullopt);
  }
  // Not in a meeting: no presence change.
  ClearReports();
  FeedReason(2027, 1);
  ExpectNothingPosted();
  EXPECT_EQ(States().size(), 1u);
}

TEST_F(MeetingListCallsTest, Cancelled) {
  struct Row {
    const char* what;
    uint32_t before;  // 2030 or 2031
    int32_t endpoint;
    bool timeout;
    bool byPhone;
    int32_t reason;
    int32_t join;  // 0: none
    int32_t state;
    std::optional<std::string> name;
  };
  const Row rows[] = {
      {"incoming refused", 2031, 1, false, false, 2, 0, 2, "CalledReject"},
      {"incoming timed out", 2031, 1, false, false, 26, 0, 2, std::nullopt},
      {"incoming busy", 2031, 1, true, false, 5, 1005, 2, std::nullopt},
      {"calling normal", 2030, 1, false, false, 1, 0, 2, std::nullopt},
      {"calling refused", 2030, 1, false, false, 2, 1002, 2, std::nullopt},
      {"calling timeout, two-party", 2030, 1, true, false, 1, 1040, 2, std::nullopt},
      {"calling timeout, meeting", 2030, 2, true, false, 7, 1020, 2, std::nullopt},
      {"accepted by phone", 2030, 1, false, true, 1, 0, 5, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearReports();
    orb::OrbModel::setIsAcceptMeetingByPhone(row.byPhone);
    list->setP2pMeetingContactData(std::make_shared<orb::ContactData>());
    FeedLink(row.before, *Link(row.endpoint, 2, {{2, "Peer"}, {1, "0512770001"}}, 1024, "MCU"));
    if (row.timeout) PostLocal("CallingTimeout");
    EXPECT_EQ(list->isCallingTimeout(), row.timeout);
    ClearReports();
    FeedReason(2029, row.reason);
    if (row.join != 0) {
      EXPECT_EQ(Joins(), (std::vector<std::pair<bool, int32_t>>{{false, row.join}}));
    } else {
      EXPECT_TRUE(Joins().empty());
    }
    ASSERT_EQ(States().size(), 1u);
    EXPECT_EQ(States()[0].state, row.state);
    EXPECT_EQ(States()[0].name, row.name);
    if (row.byPhone) {
      EXPECT_EQ(States()[0].numberType, 1);
    }
    EXPECT_EQ(list->meetingE164(), "0512770001");
    EXPECT_FALSE(list->p2pMeetingContactData());
    EXPECT_FALSE(orb::OrbModel::getIsInMeeting());
    EXPECT_FALSE(orb::OrbModel::getIsMeetingInComing());
    EXPECT_EQ(detail->e164(), "");
    ClearPosted();
  }
}

// A calling timeout counts for its own call only: the next call reports its
// own end, whoever placed it; a repeated calling notice of the same call
// keeps the timeout.
TEST_F(MeetingListCallsTest, CallingTimeoutEndsWithItsCall) {
  orb::OrbModel::setRegisterProtocol(2);
  FeedLink(2030, *Link(2, 5, {{2, "Meeting"}}));
  PostLocal("CallingTimeout");
  FeedLink(2030, *Link(2, 5, {{2, "Meeting"}}));
  EXPECT_TRUE(list->isCallingTimeout());
  FeedReason(2029, 1);
  EXPECT_EQ(Joins(), (std::vector<std::pair<bool, int32_t>>{{false, 1020}}));
  EXPECT_FALSE(list->isCallingTimeout());
  // The next call, placed by the list: its normal end reports nothing.
  ClearReports();
  list->joinMeetingByE164(std::string("0512110007"), 0, 0, false);
  Drain();
  FeedLink(2030, *Link(2, 5, {{2, "Meeting"}}));
  FeedReason(2029, 1);
  EXPECT_TRUE(Joins().empty());
  // A call placed elsewhere (a two-party call) after a timed-out one: its
  // own reason.
  FeedLink(2030, *Link(1, 5, {{2, "Bob"}}));
  PostLocal("CallingTimeout");
  FeedReason(2029, 1);
  ClearReports();
  FeedLink(2030, *Link(1, 5, {{2, "Bob"}}));
  FeedReason(2029, 3);
  EXPECT_EQ(Joins(), (std::vector<std::pair<bool, int32_t>>{{false, 1003}}));
  // A timeout announced in a meeting that then ends is gone with it.
  PostLocal("CallingTimeout");
  orb::OrbModel::setIsInMeeting(true);
  FeedReason(2028, 1);
  EXPECT_FALSE(list->isCallingTimeout());
  PostLocal("CallingTimeout");
  FeedReason(2027, 1);
  EXPECT_FALSE(list->isCallingTimeout());
}

TEST_F(MeetingListCallsTest, JoinAndCreateResults) {
  testing::internal::CaptureStderr();
  FeedReason(2044, 0);
  FeedReason(2044, 5);
  FeedReason(2044, 9);  // the meeting is gone: the list is reloaded first
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Joins(), (std::vector<std::pair<bool, int32_t>>{{true, 0}, {false, 5}, {false, 9}}));
  const size_t query = console.find("queryMeetingList begin");
  ASSERT_NE(query, std::string::npos);
  EXPECT_EQ(console.find("queryMeetingList begin", query + 1), std::string::npos);  // for 9 only
  EXPECT_LT(console.find("joinConfResultNotify reason = 9"), query);
  EXPECT_LT(console.find("test: join result 5"), query);
  EXPECT_LT(query, console.find("test: join result 9"));
  FeedReason(2045, 0);
  FeedReason(2045, 3);
  EXPECT_EQ(reports->creates, (std::vector<std::pair<bool, int32_t>>{{false, 3}}));
}

TEST_F(MeetingListCallsTest, Password) {
  orb::OrbModel::setMeetingType(1);
  FeedPoisoned(2061, {});
  Drain();
  EXPECT_TRUE(orb::OrbModel::getPasswordMeeting());
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0].state, 6);
  EXPECT_EQ(States()[0].meetingType, 1);
  EXPECT_EQ(States()[0].numberType, 0);
  list->setMeetingPassword("Pw#7781");
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, {{"mt.TBytes", R"(value: "Pw#7781")"}}));
  list->quitMeetingWithNoPassword();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 57"}}));
  ExpectNothingPosted();
}

TEST_F(MeetingListCallsTest, Presence) {
  struct Row {
    bool inMeeting;
    bool imLoggedIn;
    bool registered;
    const char* body;
  };
  const Row rows[] = {
      {true, true, true, "state: em_state_conference statevalid: true gkconnected: true gkconnectedvalid: true"},
      {false, true, false, "state: em_state_online statevalid: true"},
      {false, false, true, "state: em_state_offline gkconnected: true gkconnectedvalid: true"},
  };
  SetJid("alice@localhost");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    orb::OrbModel::setLoginImSuccess(row.imLoggedIn);
    orb::OrbModel::setRegisterMeetingServerSuccess(row.registered);
    orb::OrbModel::setIsMeetingInComing(true);
    list->modifyMeetingState(row.inMeeting);
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifySelfState_Req,
                             {{"mt.TU32", "value: 0"}, {"mt.TImSetUserState", std::string("no: 'alice@localhost' ") + row.body}}));
    EXPECT_EQ(orb::OrbModel::getIsInMeeting(), row.inMeeting);
    EXPECT_FALSE(orb::OrbModel::getIsMeetingInComing());
  }
}

TEST_F(MeetingListCallsTest, NetworkDown) {
  struct Row {
    int32_t registerProtocol;
    bool inMeeting;
    bool hangsUp;
  };
  for (const Row& row : {Row{1, true, true}, Row{2, true, false}, Row{1, false, false}}) {
    SCOPED_TRACE(std::to_string(row.registerProtocol) + (row.inMeeting ? " in" : " out"));
    ClearReports();
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    orb::OrbModel::setIsMeetingInComing(row.inMeeting);
    PostLocal("NetDisconnectToHangupMeeting");
    if (row.hangsUp) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}));
      EXPECT_EQ(Order(), (std::vector<std::string>{"hangup"}));
      EXPECT_FALSE(orb::OrbModel::getIsInMeeting());
      EXPECT_FALSE(orb::OrbModel::getIsMeetingInComing());
    } else {
      EXPECT_TRUE(Order().empty());
      EXPECT_EQ(orb::OrbModel::getIsInMeeting(), row.inMeeting);
    }
    ExpectNothingPosted();
  }
}

TEST_F(MeetingListCallsTest, ImDown) {
  PostLocal("ImUserDisconnect");
  ExpectNothingPosted();
  orb::OrbModel::setIsInMeeting(true);
  PostLocal("ImUserDisconnect");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}));
  // Emptying the list on the IM's loss: reported empty, hung up, then cleared.
  list->addMeetingData(std::make_shared<orb::MeetingData>());
  list->removeAllMeetings(mtc::platform::Notification{});
  Drain();
  EXPECT_TRUE(list->meetingListArray().empty());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"update:1:empty", "clear"}));
  ExpectNothingPosted();
}

TEST_F(MeetingListCallsTest, JoinByPhone) {
  auto entry = std::make_shared<orb::MeetingData>();
  entry->setE164("0512110007");
  list->addMeetingData(entry);
  list->joinMeetingByIndexWithPhoneNumber(1, "13800000000");  // past the end
  list->joinMeetingByIndexWithPhoneNumber(0, "13800000000");
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
                           {{"mt.TMtJoinConfParam", R"(conf_e164: "0512110007" is_dial: true dial_num: "13800000000")"}}));
  ExpectNothingPosted();
  // Accepting by phone joins the meeting of the call that ended before it started.
  FeedLink(2030, *Link(2, 5, {{1, "0512550001"}}));
  FeedReason(2029, 1);
  ClearPosted();
  list->acceptMeetingByPhone("13900000000");
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_JoinConf_Cmd,
                           {{"mt.TMtJoinConfParam", R"(conf_e164: "0512550001" is_dial: true dial_num: "13900000000")"}}));
  ExpectNothingPosted();
}

TEST_F(MeetingListCallsTest, ConferenceDetailsGiveTheRate) {
  auto entry = std::make_shared<orb::MeetingData>();
  entry->setE164("0512110007");
  list->addMeetingData(entry);
  auto info = std::make_unique<TMtConfDetailInfo_Api>();
  std::memset(static_cast<void*>(info.get()), 0, sizeof *info);
  std::strcpy(info->tNewConfBaseInfo.achConfE164, "0512110007");
  info->dwBitrate = 768;
  Feed(2046, int32_t(1), *info);  // a failed query changes nothing
  Drain();
  EXPECT_EQ(entry->bitRate(), 0);
  Feed(2046, int32_t(0), *info);
  Drain();
  EXPECT_EQ(entry->bitRate(), 768);
}

TEST_F(MeetingListCallsTest, RegisteredGivesTheListElseTheLoginRegisters) {
  std::shared_ptr<orb::LoginModel> login = orb::LoginModel::create();
  list->initMeetingModel(meeting, login);
  Drain();
  ClearPosted();
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  testing::internal::CaptureStderr();
  list->registerGkOrQueryMeetingList();
  Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("queryMeetingList begin"), std::string::npos);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req));
  ExpectNothingPosted();
  orb::OrbModel::setRegisterMeetingServerSuccess(false);
  list->registerGkOrQueryMeetingList();
  Drain();
  const std::vector<std::string> names = PostedNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd);
  ClearPosted();
  // The login model gone: nothing.
  login.reset();
  list->registerGkOrQueryMeetingList();
  Drain();
  ExpectNothingPosted();
}

}  // namespace
}  // namespace orbmeetingtest
