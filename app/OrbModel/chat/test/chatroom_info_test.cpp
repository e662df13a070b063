// The room information models on the real adapters and a real store file:
// the member list in display order, its changes, the removal request, the
// platform's answers and the member page's refresh.
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/historymodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/versionutil.h"

namespace roominfotest {

using orb::ChatMembers;
using orb::ChatroomInfoModel;
using orb::ChatroomMemberInfoModel;
using orb::MemberData;
using orb::MemberDetailData;

constexpr const char* kRoomId = "room-7@conference.orb.test";

class ChatroomInfoTest : public orbchattest::ChatModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    info = ChatroomInfoModel::create();
    info->setChatroomInfoUpdateBlock([this] { ++updates; });
  }
  void TearDown() override {
    info.reset();
    orb::NDVersionUtil::setVersionIsOrbH323(false);
    ChatModelTest::TearDown();
  }

  static orb::MemberDataPtr Member(const std::string& jid, int32_t state, bool creator = false) {
    auto m = std::make_shared<MemberData>();
    if (!jid.empty()) m->jid = jid;
    m->roomId = kRoomId;
    m->state = state;
    m->isCreator = creator;
    return m;
  }
  static ChatMembers Members(const std::vector<orb::MemberDataPtr>& list) {
    ChatMembers out;
    for (size_t i = 0; i < list.size(); ++i) out[list[i]->jid.value_or("#" + std::to_string(i))] = list[i];
    return out;
  }
  static std::shared_ptr<const orb::ChatroomData> PersistentRoom(bool persistent) {
    auto room = Room(kRoomId, "Team", 77);
    room->isPersistent = persistent;
    return room;
  }
  // Runs fn on the model's queue (the stores are read and written there).
  void OnQueue(std::function<void()> fn) {
    info->perform([fn = std::move(fn)](orb::UserInformationModel&) { fn(); });
    DrainAll();
  }
  void Open(const std::vector<orb::MemberDataPtr>& list, bool persistent = false) {
    info->initWithChatroom(PersistentRoom(persistent), Members(list));
    DrainAll();
  }
  // The rows' member JIDs, in order.
  std::vector<std::string> Jids() const {
    std::vector<std::string> out;
    for (const orb::MemberDetailDataPtr& row : info->membersInformationArray()) {
      out.push_back(row->memberData() ? row->memberData()->jid.value_or("") : "");
    }
    return out;
  }
  // The platform's answer (6083) with one user.
  void AnswerUser(const std::string& jid, const std::string& name) {
    auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
    std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
    packet->dwUsernum = 1;
    std::strncpy(packet->atUser[0].achJid, jid.c_str(), sizeof packet->atUser[0].achJid - 1);
    std::strncpy(packet->atUser[0].achEntname, name.c_str(), sizeof packet->atUser[0].achEntname - 1);
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = 1000;
    PostEvent(6083, rest, *packet);
    DrainAll();
  }

  std::shared_ptr<ChatroomInfoModel> info;
  int updates = 0;
};

// Creators first, then by presence (2, 3, 4, 5, then the rest), each
// presence by name; a name equal to one listed goes before it.
TEST_F(ChatroomInfoTest, TheListGoesCreatorsFirstThenByPresenceThenByName) {
  struct Row {
    const char* name;
    std::vector<orb::MemberDataPtr> members;
    std::vector<std::string> order;
  };
  const std::vector<Row> rows = {
      {"states",
       {Member("e@x", 5), Member("b@x", 2), Member("f@x", 6), Member("c@x", 3), Member("z@x", 6, true)},
       {"z@x", "b@x", "c@x", "e@x", "f@x"}},
      {"names in a state",
       {Member("d@x", 2), Member("a@x", 2), Member("c@x", 2), Member("b@x", 4), Member("e@x", 2)},
       {"a@x", "c@x", "d@x", "e@x", "b@x"}},
      {"no JID never listed", {Member("", 2), Member("a@x", 2)}, {"a@x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    updates = 0;
    Open(row.members);
    EXPECT_EQ(Jids(), row.order);
    EXPECT_EQ(updates, 1);
  }
}

TEST_F(ChatroomInfoTest, ContactsComeFromTheLoginTheOrganizationTheStoreOrTheJid) {
  orb::OrganizationUserData user;
  user.jid = "org@x";
  user.name = "Olga";
  user.sort = "Olga";
  user.e164 = "0512300";
  user.defaultField = "R&D";
  orb::ContactData stored;
  stored.jid = "stored@x";
  stored.name = "Sam";
  stored.sort = "Sam";
  OnQueue([&] {
    orb::OrganizationUserEntityController::insertUser(user);
    (void)orb::ContactEntityController::insertContact(stored);
  });
  // Two with the same name: the second of them goes before the first.
  Open({Member(kLoginJid, 2), Member("org@x", 2), Member("stored@x", 2), Member("who@x", 2)});
  const std::vector<orb::MemberDetailDataPtr> rows = info->membersInformationArray();
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, orb::MemberDetailDataPtr> by;
  for (const auto& r : rows) by[r->memberData()->jid.value_or("")] = r;
  EXPECT_TRUE(by[kLoginJid]->isSelf());
  EXPECT_EQ(by[kLoginJid]->contactData()->name, kLoginName);
  EXPECT_TRUE(by["org@x"]->isFriend());
  EXPECT_EQ(by["org@x"]->contactData()->department, "R&D");
  EXPECT_EQ(by["org@x"]->contactData()->e164, "0512300");
  EXPECT_FALSE(by["stored@x"]->isFriend());
  EXPECT_EQ(by["stored@x"]->contactData()->name, "Sam");
  EXPECT_EQ(by["who@x"]->contactData()->name, "who@x");
  EXPECT_EQ(by["who@x"]->contactData()->sort, "who@x");
  // Only the unknown member is asked of the platform.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", "usernum: 1 userno: \"who@x\""}}));
  ExpectNothingPosted();

  // The answer replaces the row's contact (a new record: the one the view
  // holds stays as it was) and refreshes the page.
  const std::shared_ptr<orb::ContactData> before = by["who@x"]->contactData();
  updates = 0;
  AnswerUser("who@x", "Walter");
  EXPECT_EQ(by["who@x"]->contactData()->name, "Walter");
  EXPECT_EQ(before->name, "who@x");
  EXPECT_GE(updates, 1);
}

TEST_F(ChatroomInfoTest, TheSamePersistentRoomKeepsItsListATemporaryOneIsRebuilt) {
  Open({Member("a@x", 2), Member("b@x", 3)}, true);
  ASSERT_EQ(Jids().size(), 2u);
  updates = 0;
  Open({Member("c@x", 2)}, true);
  EXPECT_EQ(Jids(), (std::vector<std::string>{"a@x", "b@x"}));
  EXPECT_EQ(updates, 0);
  Open({Member("c@x", 2)}, false);
  EXPECT_EQ(Jids(), (std::vector<std::string>{"c@x"}));
  EXPECT_EQ(updates, 1);
  ASSERT_TRUE(info->membersDictionary().has_value());
  EXPECT_EQ(info->membersDictionary()->size(), 1u);
}

TEST_F(ChatroomInfoTest, AnAddedMemberTakesItsPlaceOnceAndADeletedOneLeaves) {
  Open({Member("boss@x", 6, true), Member("b@x", 2), Member("d@x", 2), Member("f@x", 5)});
  updates = 0;
  struct Add {
    const char* jid;
    int32_t state;
    const char* sort;
    std::vector<std::string> order;
    bool creator = false;
  };
  const Add adds[] = {
      {"c@x", 2, "c@x", {"boss@x", "b@x", "c@x", "d@x", "f@x"}},
      {"d2@x", 2, "d@x", {"boss@x", "b@x", "c@x", "d2@x", "d@x", "f@x"}},  // an equal name goes first
      {"e@x", 3, "e@x", {"boss@x", "b@x", "c@x", "d2@x", "d@x", "e@x", "f@x"}},
      {"g@x", 6, "g@x", {"boss@x", "b@x", "c@x", "d2@x", "d@x", "e@x", "f@x", "g@x"}},
      {"c@x", 2, "c@x", {"boss@x", "b@x", "c@x", "d2@x", "d@x", "e@x", "f@x", "g@x"}},  // listed: kept once
      // A creator follows the creators listed, whatever its presence.
      {"boss2@x", 6, "a@x", {"boss@x", "boss2@x", "b@x", "c@x", "d2@x", "d@x", "e@x", "f@x", "g@x"}, true},
  };
  for (const Add& a : adds) {
    SCOPED_TRACE(a.jid);
    auto detail = std::make_shared<MemberDetailData>();
    detail->setMemberData(Member(a.jid, a.state, a.creator));
    detail->setContactData(Peer(a.jid, a.sort));
    info->addMemberDetailData(detail);
    DrainAll();
    EXPECT_EQ(Jids(), a.order);
    EXPECT_TRUE(info->memberInformationIsContainJid(a.jid));
  }
  EXPECT_EQ(updates, 0);  // adding raises no block
  info->deleteMemberInformationByJid("d2@x");
  info->deleteMemberInformationByJid("nobody@x");
  DrainAll();
  EXPECT_FALSE(info->memberInformationIsContainJid("d2@x"));
  EXPECT_EQ(Jids().size(), 8u);

  // A rebuild lists the room's members again, in display order.
  info->createChatroomMembersInformation();
  DrainAll();
  EXPECT_EQ(Jids(), (std::vector<std::string>{"boss@x", "b@x", "d@x", "f@x"}));
  EXPECT_EQ(updates, 1);
}

TEST_F(ChatroomInfoTest, RemovingAMemberAsksTheImServiceAndAnIndexPastTheEndDoesNothing) {
  Open({Member("b@x", 2), Member("c@x", 3)});
  ClearPosted();
  info->removeMemberByIndex(2);
  info->removeMemberByIndex(UINT64_MAX);
  DrainAll();
  ExpectNothingPosted();
  info->removeMemberByIndex(1);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatDelMember_Req,
                           {{"mt.TU32", "value: " + std::to_string(kImHandle)},
                            {"mt.TImMultiChatMemberInfo",
                             "sessionid: 77 nolist { array_count: 1 array { no: \"c@x\" } } roomid { roomid: \"" +
                                 std::string(kRoomId) + "\" }"}}));
  ExpectNothingPosted();
  // The list changes only when the room's member event reports the removal.
  EXPECT_EQ(Jids().size(), 2u);
}

TEST_F(ChatroomInfoTest, EmptyingDropsTheListAndTheMembers) {
  Open({Member("b@x", 2)});
  updates = 0;
  info->removeAllChatroomMember();
  DrainAll();
  EXPECT_TRUE(info->membersInformationArray().empty());
  EXPECT_FALSE(info->membersDictionary().has_value());
  EXPECT_EQ(updates, 1);
}

TEST_F(ChatroomInfoTest, FreshContactInformationWithAPortraitReplacesTheMembersContact) {
  Open({Member("b@x", 2), Member("c@x", 2)});
  orb::ContactData fresh;
  fresh.jid = "c@x";
  fresh.name = "Carol";
  // Without a portrait: nothing.
  updates = 0;
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", fresh);
  DrainAll();
  EXPECT_EQ(updates, 0);
  fresh.portrait64 = orb::Bytes{1, 2, 3};
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", fresh);
  DrainAll();
  EXPECT_EQ(updates, 1);
  for (const auto& row : info->membersInformationArray()) {
    if (row->memberData()->jid == "c@x") {
      EXPECT_EQ(row->contactData()->name, "Carol");
    }
  }
  // Another JID: nothing.
  fresh.jid = "zz@x";
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", fresh);
  DrainAll();
  EXPECT_EQ(updates, 1);
}

TEST_F(ChatroomInfoTest, TheMemberPageAsksForItsContactAndTellsEveryPageTheAnswer) {
  Open({Member("m@x", 2)});
  auto page = ChatroomMemberInfoModel::create();
  int refreshed = 0;
  page->setUpdateMemberInfoBlock([&refreshed] { ++refreshed; });
  page->initMemberInfoModel(*Peer("m@x", "m@x"), true);
  DrainAll();
  EXPECT_TRUE(page->isFriend());
  EXPECT_EQ(page->contactInfoData()->name, "m@x");
  ClearPosted();
  // One query of its own (the room page's batch query went out before).
  auto again = ChatroomMemberInfoModel::create();
  again->initMemberInfoModel(*Peer("m2@x"), false);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", "usernum: 1 userno: \"m2@x\""}}));

  // The answer, with a portrait: the page's contact replaced, every room
  // page refreshed through the notification.
  auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->dwUsernum = 1;
  std::strncpy(packet->atUser[0].achJid, "m@x", sizeof packet->atUser[0].achJid - 1);
  std::strncpy(packet->atUser[0].achEntname, "Mia", sizeof packet->atUser[0].achEntname - 1);
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = 1000;
  int notes = 0;
  int marker = 0;
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      &marker, "QueryContactInfoToUpdateHistory", [&notes](const mtc::platform::Notification&) { ++notes; });
  PostEvent(6083, rest, *packet);
  DrainAll();
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(&marker);
  EXPECT_EQ(page->contactInfoData()->name, "Mia");
  EXPECT_EQ(refreshed, 1);
  EXPECT_GE(notes, 1);
}

TEST_F(ChatroomInfoTest, TheH323EditionAsksNothingForTheMemberPage) {
  orb::NDVersionUtil::setVersionIsOrbH323(true);
  auto page = ChatroomMemberInfoModel::create();
  page->initMemberInfoModel(*Peer("m@x"), false);
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(page->contactInfoData()->jid, "m@x");
}

TEST_F(ChatroomInfoTest, NothingRunsAfterTheModelEnded) {
  info->initWithChatroom(PersistentRoom(false), Members({Member("b@x", 2)}));
  info.reset();
  DrainAll();
  EXPECT_EQ(updates, 0);
}

}  // namespace roominfotest

namespace roominfotest {

// The room page on the real pool: the room list model's additions and
// removals, the view's openings and the readers from several threads at
// once. Every change runs on the model's queue; the list never holds a JID
// twice and keeps its creators first. Run under ThreadSanitizer
// (tools/sanitize.sh thread) for the races themselves.
TEST(ChatroomInfoLoadTest, ChangesAndReadersFromManyThreads) {
  orbtest::ModelSandbox box;
  ASSERT_TRUE(box.SetUp());
  std::shared_ptr<ChatroomInfoModel> info = ChatroomInfoModel::create();
  constexpr int kRounds = 300;
  auto member = [](int i, bool creator) {
    auto m = std::make_shared<MemberData>();
    m->jid = "m" + std::to_string(i % 40) + "@x";
    m->state = 2 + i % 5;
    m->isCreator = creator;
    return m;
  };
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto detail = std::make_shared<MemberDetailData>();
      detail->setMemberData(member(i, i % 17 == 0));
      auto contact = std::make_shared<orb::ContactData>();
      contact->sort = "name" + std::to_string(i % 13);
      detail->setContactData(contact);
      info->addMemberDetailData(detail);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) info->deleteMemberInformationByJid("m" + std::to_string(i % 40) + "@x");
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds / 10; ++i) {
      auto room = std::make_shared<orb::ChatroomData>();
      room->roomId = "r" + std::to_string(i % 3) + "@conf";
      room->isPersistent = i % 2 == 0;
      ChatMembers members;
      for (int k = 0; k < 5; ++k) members["m" + std::to_string(k) + "@x"] = member(k, k == 0);
      info->initWithChatroom(room, members);
      info->removeMemberByIndex(static_cast<uint64_t>(i));
    }
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      const auto rows = info->membersInformationArray();
      std::set<std::string> seen;
      bool pastCreators = false;
      for (const auto& row : rows) {
        const auto m = row->memberData();
        ASSERT_TRUE(m != nullptr);
        EXPECT_TRUE(seen.insert(m->jid.value_or("")).second) << "twice: " << m->jid.value_or("");
        if (!m->isCreator) pastCreators = true;
        EXPECT_FALSE(pastCreators && m->isCreator) << "a creator after the members";
      }
      (void)info->memberInformationIsContainJid("m1@x");
      (void)info->chatroomData();
      (void)info->membersDictionary();
    }
  });
  for (size_t i = 0; i + 1 < threads.size(); ++i) threads[i].join();
  ASSERT_TRUE(info->waitIdle(std::chrono::seconds(30)));
  stop.store(true);
  threads.back().join();
  info.reset();
  (void)orbtest::DrainModelQueues();
  box.TearDown();
}

}  // namespace roominfotest
