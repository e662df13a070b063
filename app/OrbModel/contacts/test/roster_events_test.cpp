// The roster load, presence pushes and roster events, each delivered
// through the real IM adapter as the client API delivers it; the requests
// checked as the session posts them.

#include <gtest/gtest.h>

#include <atomic>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/userinformationmodel.h"
#include "orb/store/contactstore.h"
#include "roster_fixture.h"

namespace rostertest {
namespace {

using orb::ContactsModel;

class RosterEventsTest : public RosterTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
    roster->registerNotificationsInContactsModel();
    roster->setContactsUpdateBlock([this](bool empty) {
      updates_.fetch_add(1);
      lastEmpty_.store(empty);
    });
    roster->setContactsLoadFinishBlock([this](bool done) { (done ? loadDone_ : loadStarted_).fetch_add(1); });
  }

  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }
  static mtbustest::Body SnBody(const std::string& sn) { return {"mt.TImSn", "sn: '" + sn + "'"}; }

  void Groups(std::vector<TImGroupInfo_Api> groups) {
    auto list = std::make_unique<TImGroupList_Api>();
    std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
    list->dwArrayNum = uint32_t(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) list->atArray[i] = groups[i];
    PostEvent(5038, Comm(), *list);
  }
  struct M {
    std::string sn, jid, markName;
    int32_t type = 1;
  };
  void Members(const std::string& groupSn, const std::vector<M>& members) {
    auto list = std::make_unique<TImMemberList_Api>();
    std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
    list->dwArrayNum = uint32_t(members.size());
    for (size_t i = 0; i < members.size(); ++i)
      Member(list->atArray[i], members[i].sn, groupSn, members[i].jid, members[i].markName, members[i].type);
    PostEvent(5044, Comm(), *list);
  }
  void States(const std::vector<std::pair<std::string, int32_t>>& states) {
    TImUserStateListEx_Api list{};
    list.dwArrayNum = uint32_t(states.size());
    for (size_t i = 0; i < states.size(); ++i) {
      Put(list.atArray[i].achNo, states[i].first);
      list.atArray[i].emState = states[i].second;
      list.atArray[i].bMaxaudio = 1;
      list.atArray[i].bMaxvideo = 1;
    }
    PostEvent(5057, Comm(), list);
  }

  // The whole load of two groups: g1 (Ann stored, Tom a telephone, Zoe new)
  // and g2 (Zoe again); Ann and Zoe online.
  void LoadRoster() {
    orb::ContactData ann;
    ann.jid = "ann@orb.test";
    ann.name = "Ann";
    ann.sort = "Ann";
    ann.sortNamePinyin = "ann";
    ann.email = "ann@mail.test";
    ASSERT_TRUE(orb::ContactEntityController::insertContact(ann));

    PostEvent(5104, Comm());
    DrainAll();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Req, {Handle(), SnBody("0")}));
    Groups({GroupInfo("g1", "Friends"), GroupInfo("g2", "Work")});
    PostEvent(5039, Comm(), Sn("0"));
    DrainAll();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Req, {Handle(), SnBody("g1")}));
    Members("g1", {{"m1", "ann@orb.test", ""}, {"m2", "tom@orb.test", "tom", 2}, {"m3", "zoe@orb.test", "zoe"}});
    PostEvent(5045, Comm(), Sn("g1"));
    DrainAll();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Req, {Handle(), SnBody("g2")}));
    Members("g2", {{"m4", "zoe@orb.test", "zoe"}});
    PostEvent(5045, Comm(), Sn("g2"));
    DrainAll();
    ExpectNothingPosted();
    EXPECT_EQ(loadDone_.load(), 1);
    EXPECT_EQ(roster->sectionStringArray(), (std::vector<std::string>{"A", "T", "Z"}));

    // The presence load starts a second later, one group at a time.
    Advance(999);
    ExpectNothingPosted();
    Advance(1);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, {Handle(), SnBody("g1")}));
    States({{"ann@orb.test", 3}, {"zoe@orb.test", 2}});
    PostEvent(5058, Comm(), Sn("g1"));
    DrainAll();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, {Handle(), SnBody("g2")}));
    EXPECT_FALSE(roster->queryContactStateFinish());
    States({{"zoe@orb.test", 2}});
    PostEvent(5058, Comm(), Sn("g2"));
    DrainAll();
  }

  std::atomic<int> updates_{0}, loadDone_{0}, loadStarted_{0};
  std::atomic<bool> lastEmpty_{false};
};

// The whole load: groups, members (a stored person keeps its details and is
// not queued, a telephone member is never queued), presence per group, then
// "ContactsStateQueryFinish" and one details query for the new person.
TEST_F(RosterEventsTest, LoadsGroupsMembersAndPresence) {
  NoteLog notes({"ContactsStateQueryFinish"});
  ASSERT_NO_FATAL_FAILURE(LoadRoster());
  EXPECT_EQ(notes.of("ContactsStateQueryFinish").size(), 1u);
  EXPECT_TRUE(roster->queryContactStateFinish());
  EXPECT_TRUE(roster->needQueryContactInfo());
  EXPECT_EQ(loadStarted_.load(), 1);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req,
                           {{"mt.TMTQueryUser", "usernum: 1 userno: \"zoe@orb.test\""}}));
  ExpectNothingPosted();

  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")),
            (std::vector<std::string>{"tom@orb.test", "ann@orb.test", "zoe@orb.test"}));
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "3/3");
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(1), "1/1");
  auto ann = roster->selectContactByJid("ann@orb.test");
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->email, "ann@mail.test");  // from the store
  EXPECT_TRUE(ann->isFriend);
  EXPECT_EQ(ann->state, 2);
  EXPECT_EQ(ann->bMaxAudio, 1);
  auto tom = roster->selectContactByJid("tom@orb.test");
  EXPECT_EQ(tom->deviceType, "TEL");
  EXPECT_EQ(tom->state, 6);
  EXPECT_EQ(roster->allContactsArray().size(), 4u);
}

// The details the platform sends for a queued person reach every roster
// copy of that person; the roster's own fields stay.
TEST_F(RosterEventsTest, PlatformDetailsReachEveryRosterCopy) {
  ASSERT_NO_FATAL_FAILURE(LoadRoster());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req,
                           {{"mt.TMTQueryUser", "usernum: 1 userno: \"zoe@orb.test\""}}));
  auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->dwUsernum = 1;
  Put(packet->atUser[0].achJid, "zoe@orb.test");
  Put(packet->atUser[0].achEntname, "Zoe Zhang");
  Put(packet->atUser[0].achEntmail, "zoe@mail.test");
  Put(packet->atUser[0].achE164, "0512333");
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = 1000;
  (void)CMtEntityCtrl::ApiMsgCallBack(6083, &rest, packet.get(), sizeof rest, sizeof *packet, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(6084, &rest, nullptr, sizeof rest, 0, 1);
  DrainAll();
  for (const char* group : {"g1", "g2"}) {
    auto zoe = roster->selectContactByJid("zoe@orb.test", group);
    ASSERT_NE(zoe, nullptr) << group;
    EXPECT_EQ(zoe->name, "Zoe Zhang") << group;
    EXPECT_EQ(zoe->email, "zoe@mail.test") << group;
    EXPECT_EQ(zoe->markName, "zoe") << group;
    EXPECT_EQ(zoe->sort, "zoe") << group;  // the mark name still names her
    EXPECT_EQ(zoe->memId, group == std::string("g1") ? "m3" : "m4");
    EXPECT_EQ(zoe->state, 5) << group;  // away, as the load found her
    EXPECT_TRUE(zoe->isFriend) << group;
  }
  EXPECT_EQ(roster->selectContactByE164("0512333")->jid, "zoe@orb.test");
}

// The conversation list marks the roster's copies of a person it has a
// conversation with (once the roster's presence load has ended), so a later
// crossing of that person posts "ContactOfflineChanged".
TEST_F(RosterEventsTest, ConversationListMarksRosterContacts) {
  NoteLog notes({"ContactOfflineChanged"});
  orb::HistoryModel::Deps deps;
  std::shared_ptr<ContactsModel> shared = roster;
  deps.contactsFactory = [shared] { return std::static_pointer_cast<orb::ContactsLookup>(shared); };
  deps.h323Edition = false;
  auto history = orb::HistoryModel::create(deps);
  orb::HistoryData talk;
  talk.strPeerString = "ann@orb.test";
  talk.strType = "P2PChat";
  talk.strMsg = "hello";
  talk.strName = "Ann";
  talk.strTime = "2026-12-31 10:00:00";
  history->saveHistory(talk);
  DrainAll();
  ASSERT_NO_FATAL_FAILURE(LoadRoster());
  ClearPosted();
  EXPECT_TRUE(roster->selectContactByJid("ann@orb.test")->hasHistory);
  EXPECT_FALSE(roster->selectContactByJid("zoe@orb.test")->hasHistory);

  PostEvent(5052, Comm(), Device("ann@orb.test", 1, 1));
  DrainAll();
  ASSERT_EQ(notes.of("ContactOfflineChanged").size(), 1u);
  history.reset();
  DrainAll();
}

// The plain presence pages set the states of the group in turn and ask for
// the next group's; past the last group the view is told, and neither the
// end notification nor the finished flag comes.
TEST_F(RosterEventsTest, PlainPresencePages) {
  NoteLog notes({"ContactsStateQueryFinish"});
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends"), GroupInfo("g2", "Work")});
  PostEvent(5039, Comm(), Sn("0"));
  Members("g1", {{"m1", "bob@orb.test", "bob"}, {"m2", "amy@orb.test", "amy"}});
  PostEvent(5045, Comm(), Sn("g1"));
  Members("g2", {{"m3", "cat@orb.test", "cat"}});
  PostEvent(5045, Comm(), Sn("g2"));
  DrainAll();
  ClearPosted();
  TImUserStateList_Api page{};
  page.dwArrayNum = 1;
  Put(page.atArray[0].achNo, "bob@orb.test");
  page.atArray[0].emState = 3;
  PostEvent(5054, Comm(), page);
  PostEvent(5055, Comm(), Sn("g1"));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSn_Req, {Handle(), SnBody("g2")}));
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"bob@orb.test", "amy@orb.test"}));
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "1/2");
  updates_.store(0);
  PostEvent(5055, Comm(), Sn("g2"));
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(updates_.load(), 1);
  EXPECT_TRUE(notes.of("ContactsStateQueryFinish").empty());
  EXPECT_FALSE(roster->queryContactStateFinish());
}

// A roster without groups: the update says so, no member or presence load
// follows, and queryState sends nothing.
TEST_F(RosterEventsTest, NoGroupsLoadsNothing) {
  PostEvent(5104, Comm());
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryGroupInfoByGroupSn_Req, {Handle(), SnBody("0")}));
  updates_.store(0);
  Groups({});
  PostEvent(5039, Comm(), Sn("0"));
  DrainAll();
  EXPECT_EQ(updates_.load(), 1);
  EXPECT_TRUE(lastEmpty_.load());
  Advance(5'000);
  roster->queryState();
  DrainAll();
  ExpectNothingPosted();
  EXPECT_FALSE(roster->queryContactStateFinish());
}

// queryState asks for the first group's presence.
TEST_F(RosterEventsTest, QueryStateAsksForTheFirstGroup) {
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends"), GroupInfo("g2", "Work")});
  DrainAll();
  ClearPosted();
  roster->queryState();
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImQueryOnlineStateByGroupSnEx_Req, {Handle(), SnBody("g1")}));
}

// Presence pushes: none applied before the first presence load has ended;
// afterwards a stranger posts "StrangerStateChanged", a roster person with a
// conversation crossing online/offline "ContactOfflineChanged", each with the
// record under "object".
TEST_F(RosterEventsTest, PresencePushes) {
  NoteLog notes({"StrangerStateChanged", "ContactOfflineChanged"});
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends")});
  PostEvent(5039, Comm(), Sn("0"));
  Members("g1", {{"m1", "bob@orb.test", "Bob"}});
  PostEvent(5045, Comm(), Sn("g1"));
  DrainAll();
  PostEvent(5052, Comm(), Device("bob@orb.test", 3, 3));
  PostEvent(5052, Comm(), Device("eve@orb.test", 3, 3));
  DrainAll();
  EXPECT_TRUE(notes.of("StrangerStateChanged").empty());
  EXPECT_EQ(roster->selectContactByJid("bob@orb.test")->state, 6);

  Advance(1'000);
  PostEvent(5058, Comm(), Sn("g1"));
  DrainAll();
  ASSERT_TRUE(roster->queryContactStateFinish());

  PostEvent(5052, Comm(), Device("eve@orb.test", 3, 3));
  DrainAll();
  auto stranger = notes.of("StrangerStateChanged");
  ASSERT_EQ(stranger.size(), 1u);
  TImComm_Api unused{};
  (void)unused;
  TDeviceOnlineState_Api got{};
  ASSERT_TRUE(stranger[0].userInfo && stranger[0].userInfo->find("object") &&
              stranger[0].userInfo->find("object")->get(&got));
  EXPECT_STREQ(got.achNo, "eve@orb.test");

  // Bob online without a conversation: no notification, the count moves.
  PostEvent(5052, Comm(), Device("bob@orb.test", 3, 3));
  DrainAll();
  EXPECT_TRUE(notes.of("ContactOfflineChanged").empty());
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "1/1");
  // With a conversation: offline posts the record.
  roster->setContactHasHistory("bob@orb.test", true);
  PostEvent(5052, Comm(), Device("bob@orb.test", 1, 1));
  DrainAll();
  auto crossed = notes.of("ContactOfflineChanged");
  ASSERT_EQ(crossed.size(), 1u);
  ASSERT_TRUE(crossed[0].userInfo->find("object")->get(&got));
  EXPECT_STREQ(got.achNo, "bob@orb.test");
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "0/1");
}

// The account's own other devices: recorded when first online (unless it
// logged in before this one), removed when offline, reported either way;
// device type 9 is "Unknown"; an away device changes nothing.
TEST_F(RosterEventsTest, OwnDevices) {
  std::vector<std::pair<int32_t, bool>> reports;
  std::mutex lock;
  roster->setSelfOnlineStateChangedBlock([&](int32_t type, bool online) {
    std::lock_guard<std::mutex> g(lock);
    reports.emplace_back(type, online);
  });
  auto self = [](int32_t state, int32_t type, bool first, bool before) {
    TDeviceOnlineState_Api d = Device(kLoginJid, state, state, type);
    d.bSelf = 1;
    d.bFirst = first ? 1 : 0;
    d.bLoginbeforeme = before ? 1 : 0;
    return d;
  };
  PostEvent(5052, Comm(), self(3, 1, true, false));
  DrainAll();
  auto list = orb::OrbModel::getLoginAtOtherDeviceList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("DeviceName"), "PC");
  EXPECT_EQ(list[0].at("LoginState"), "Online");
  EXPECT_FALSE(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe());

  PostEvent(5052, Comm(), self(3, 5, true, true));  // logged in before me
  DrainAll();
  EXPECT_EQ(orb::OrbModel::getLoginAtOtherDeviceList().size(), 1u);
  EXPECT_TRUE(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe());

  PostEvent(5052, Comm(), self(2, 1, false, false));  // away: nothing
  DrainAll();
  PostEvent(5052, Comm(), self(1, 1, false, false));  // offline
  DrainAll();
  EXPECT_TRUE(orb::OrbModel::getLoginAtOtherDeviceList().empty());
  EXPECT_FALSE(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe());
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, bool>>{{1, true}, {5, true}, {1, false}}));
  }

  PostEvent(5052, Comm(), self(3, 9, true, false));
  DrainAll();
  list = orb::OrbModel::getLoginAtOtherDeviceList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("DeviceName"), "Unknown");
  struct Name {
    int32_t type;
    const char* name;
  } names[] = {{1, "PC"},      {2, "Android"}, {3, "iPad"},   {4, "Lumasens"}, {5, "iPhone"},
               {6, "Android"}, {7, "Unknown"}, {8, "TV盒子"}, {0, "Unknown"},  {9, "Unknown"}};
  for (const Name& n : names) EXPECT_EQ(ContactsModel::deviceNameOf(n.type), n.name) << n.type;
}

// Members and groups changed by the IM service.
TEST_F(RosterEventsTest, RosterChangesComingBack) {
  NoteLog notes({"ContactAddToUpdateHistory", "ContactDeleteToUpdateHistory", "AddGroupToReloadSelectGroupView"});
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends"), GroupInfo("g2", "Work")});
  PostEvent(5039, Comm(), Sn("0"));
  Members("g1", {{"m1", "bob@orb.test", "Bob"}});
  PostEvent(5045, Comm(), Sn("g1"));
  PostEvent(5045, Comm(), Sn("g2"));
  DrainAll();
  OnQueue([](ContactsModel& m) {
    TDeviceOnlineState_Api d = Device("bob@orb.test", 3, 3);
    bool isFriend = false;
    (void)m.updateContactState(d, &isFriend);
  });
  ClearPosted();

  // Bob added to g2 as well: the copy keeps his presence and details.
  TImMemberInfo_Api m;
  Member(m, "m5", "g2", "bob@orb.test", "Bob");
  PostEvent(5091, Comm(), m);
  DrainAll();
  auto bob2 = roster->selectContactByJid("bob@orb.test", "g2");
  ASSERT_NE(bob2, nullptr);
  EXPECT_EQ(bob2->state, 2);
  EXPECT_EQ(bob2->memId, "m5");
  ASSERT_EQ(notes.of("ContactAddToUpdateHistory").size(), 1u);
  auto added = orb::HistoryModel::unboxContact(*notes.of("ContactAddToUpdateHistory")[0].userInfo->find("object"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->jid, "bob@orb.test");

  // A new person: state 7, details asked for, nothing posted.
  Member(m, "m6", "g1", "new@orb.test", "New");
  PostEvent(5091, Comm(), m);
  DrainAll();
  EXPECT_EQ(roster->selectContactByJid("new@orb.test")->state, ContactsModel::kUnknownState);
  EXPECT_EQ(notes.of("ContactAddToUpdateHistory").size(), 1u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req,
                           {{"mt.TMTQueryUser", "usernum: 1 userno: \"new@orb.test\""}}));

  // Deleted: with a conversation the JID is posted.
  roster->setContactHasHistory("bob@orb.test", true);
  PostEvent(5092, Comm(), Sn("m1"));
  DrainAll();
  EXPECT_EQ(roster->selectContactByJid("bob@orb.test", "g1"), nullptr);
  auto deleted = notes.of("ContactDeleteToUpdateHistory");
  ASSERT_EQ(deleted.size(), 1u);
  const mtc::platform::Box* box = deleted[0].userInfo->find("object");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(box->data()), box->size()), "bob@orb.test");
  // An unknown serial: the update, nothing posted.
  updates_.store(0);
  PostEvent(5092, Comm(), Sn("m-none"));
  DrainAll();
  EXPECT_EQ(updates_.load(), 1);
  EXPECT_EQ(notes.of("ContactDeleteToUpdateHistory").size(), 1u);

  // A group added: its index posted.
  PostEvent(5088, Comm(), GroupInfo("g3", "Alpha"));
  DrainAll();
  auto groupNotes = notes.of("AddGroupToReloadSelectGroupView");
  ASSERT_EQ(groupNotes.size(), 1u);
  uint64_t index = 99;
  ASSERT_TRUE(groupNotes[0].userInfo->find("NewContactGroupIndex")->get(&index));
  EXPECT_EQ(index, 0u);
  // Deleted (result 0 only), renamed.
  std::vector<std::string> deletedGroups;
  roster->setContactOrGroupDeletedBlock([&](int32_t kind, std::string sn) {
    EXPECT_EQ(kind, 0);
    deletedGroups.push_back(sn);
  });
  PostEvent(5089, Comm(1), Sn("g3"));
  PostEvent(5089, Comm(), Sn("g3"));
  PostEvent(5090, Comm(), GroupInfo("g1", "Zed"));
  DrainAll();
  EXPECT_EQ(deletedGroups, (std::vector<std::string>{"g3"}));
  // Nothing moves into the last place.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Zed", "Work"}));
}

// The results of the user's own requests reach their blocks.
TEST_F(RosterEventsTest, RequestResults) {
  std::vector<std::pair<bool, uint32_t>> adds;
  std::vector<bool> deletes;
  int refused = 0;
  roster->setAddContactResultBlock([&](bool ok, uint32_t code) { adds.emplace_back(ok, code); });
  roster->setModifyGroupInfoBlock([&] { ++refused; });
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends")});
  DrainAll();

  TImMemberInfo_Api failed;
  Member(failed, "", "g1", "x@orb.test", "");
  PostEvent(5046, Comm(20), failed);
  auto full = std::make_unique<TImMemberFullInfo_Api>();
  std::memset(static_cast<void*>(full.get()), 0, sizeof *full);
  Member(full->tMemberinfo, "m9", "g1", "kim@orb.test", "Kim");
  full->emMemberstate = 3;
  PostEvent(5046, Comm(), *full);
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = 20404;
  TMTSearchUserInfo_Api search{};
  PostEvent(5047, rest, search);
  DrainAll();
  EXPECT_EQ(adds, (std::vector<std::pair<bool, uint32_t>>{{false, 20}, {true, 0}, {false, 20404}}));
  auto kim = roster->selectContactByJid("kim@orb.test");
  ASSERT_NE(kim, nullptr);
  EXPECT_EQ(kim->state, 2);
  EXPECT_TRUE(kim->isFriend);
  auto stored = orb::ContactEntityController::selectContactByJid(std::string("kim@orb.test"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->markName, "Kim");

  PostEvent(5049, Comm(), Sn("m9"));  // no block: logged
  DrainAll();
  roster->setDeleteContactResultBlock([&](bool ok) { deletes.push_back(ok); });
  PostEvent(5049, Comm(3), Sn("m9"));
  PostEvent(5049, Comm(), Sn("m9"));
  PostEvent(5042, Comm(1), GroupInfo("g1", "X"));
  PostEvent(5042, Comm(), GroupInfo("g1", "X"));
  DrainAll();
  EXPECT_EQ(deletes, (std::vector<bool>{false, true}));
  EXPECT_EQ(refused, 1);
}

// The user's roster requests as the session sends them.
TEST_F(RosterEventsTest, RosterRequests) {
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends"), GroupInfo("g9", std::string(ContactsModel::kUngroupedName))});
  DrainAll();
  ClearPosted();
  roster->createContactGroup("Team");
  roster->modifyContactGroupName(std::string("Crew"), std::string("g1"));
  roster->modifyContactGroupName(std::nullopt, std::string("g1"));  // nothing
  orb::ContactGroupData group;
  group.groupSn = "g1";
  roster->deleteContactGroup(group);
  orb::ContactData contact;
  contact.memId = "m7";
  contact.jid = "kim@orb.test";
  roster->deleteContact(contact);
  roster->addContactToDefaultContactGroupWithContactData(contact);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAddGroupInfo_Req,
                           {Handle(), {"mt.TImGroupInfo", "groupname: 'Team' parentgroupSn: '0'"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifyGroupInfo_Req,
                           {Handle(), {"mt.TImGroupInfo", "groupsn: 'g1' groupname: 'Crew' parentgroupSn: '0'"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImDelGroupInfo_Req, {Handle(), SnBody("g1")}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImDelMemberInfo_Req, {Handle(), SnBody("m7")}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAddMemberInfo_Req,
                           {Handle(), {"mt.TImMemberInfo", "groupsn: 'g9' memberno: 'kim@orb.test' membertype: em_member_im_id"}}));
  ExpectNothingPosted();
}

// The IM connection lost: everyone offline, counts 0, "ContactOfflineChanged"
// without an object. Logout empties the roster.
TEST_F(RosterEventsTest, DisconnectAndLogout) {
  NoteLog notes({"ContactOfflineChanged"});
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends")});
  PostEvent(5039, Comm(), Sn("0"));
  Members("g1", {{"m1", "bob@orb.test", "Bob"}, {"m2", "amy@orb.test", "Amy"}});
  PostEvent(5045, Comm(), Sn("g1"));
  Advance(1'000);
  States({{"bob@orb.test", 3}});
  PostEvent(5058, Comm(), Sn("g1"));
  DrainAll();
  ASSERT_EQ(roster->selectOnlineNumberByGroupIndex(0), "1/2");
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"bob@orb.test", "amy@orb.test"}));

  PostNote("ImDisconnect");
  DrainAll();
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "0/2");
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"amy@orb.test", "bob@orb.test"}));
  auto offline = notes.of("ContactOfflineChanged");
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_TRUE(!offline[0].userInfo || !offline[0].userInfo->find("object"));

  orb::OrbModel::setIsLoginAtOtherDeviceBeforeMe(true);
  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(roster->contactGroupArray().empty());
  EXPECT_TRUE(roster->allContactsArray().empty());
  EXPECT_TRUE(roster->sectionStringArray().empty());
  EXPECT_TRUE(roster->contactsOnlineNumberDictionary().empty());
  EXPECT_TRUE(lastEmpty_.load());
  EXPECT_FALSE(orb::OrbModel::getIsLoginAtOtherDeviceBeforeMe());
  EXPECT_TRUE(roster->queryContactStateFinish());  // until the next 5104
}

// A model that goes away ends its pending presence start quietly.
TEST_F(RosterEventsTest, ReleasedModelRunsNothing) {
  PostEvent(5104, Comm());
  Groups({GroupInfo("g1", "Friends")});
  PostEvent(5039, Comm(), Sn("0"));
  PostEvent(5045, Comm(), Sn("g1"));
  DrainAll();
  ClearPosted();
  roster.reset();
  DrainAll();
  Advance(2'000);
  PostEvent(5104, Comm());
  DrainAll();
  ExpectNothingPosted();
}

}  // namespace
}  // namespace rostertest
