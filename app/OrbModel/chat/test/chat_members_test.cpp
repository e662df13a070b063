// The chat model's room members: the mention candidate lists built when a
// room opens, their changes, the "@" search over them and the meeting made
// of the room's members.
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "structrest.pb.h"

namespace memberstest {

using orb::ChatMembers;
using orb::MemberData;

// Member, OpenRoom and the addRoom calls all use this id, so the room put into rooms_ and the room
// open in the chat are the same one.
constexpr const char* kRoomId = "room-3@conference.orb.test";

// Changes to the model run on its queue, so the helpers that write (StoreUsers, OpenRoom) drain it
// before they return. A test that calls the model directly has to drain before it reads a list.
// The mention search is the exception: its result is read straight after the call.
class ChatMembersTest : public orbchattest::ChatModelTest {
 protected:
  // An empty jid leaves the optional field unset instead of storing an empty string, which is how
  // the tests make a nameless member.
  static orb::MemberDataPtr Member(const std::string& jid) {
    auto m = std::make_shared<MemberData>();
    if (!jid.empty()) m->jid = jid;
    m->roomId = kRoomId;
    m->state = 2;
    return m;
  }
  // The JID is the map's key as well as the member's field. A nameless member still needs a key,
  // so it is filed under "#empty". The lists built from the map are compared in key order, not in
  // the order of jids.
  static ChatMembers Members(const std::vector<std::string>& jids) {
    ChatMembers out;
    for (const std::string& j : jids) out[j.empty() ? std::string("#empty") : j] = Member(j);
    return out;
  }
  // Empty arguments leave the optional fields unset, so User("nonumber@x", "Nick", "") is a user
  // with no number at all rather than one with an empty number.
  static orb::OrganizationUserData User(const std::string& jid, const std::string& name, const std::string& e164,
                                        const std::string& pinyin = {}, const std::string& head = {}) {
    orb::OrganizationUserData u;
    u.jid = jid;
    u.name = name;
    u.sort = name;
    if (!e164.empty()) u.e164 = e164;
    if (!pinyin.empty()) u.sortNamePinyin = pinyin;
    if (!head.empty()) u.sortNamePinyinHead = head;
    return u;
  }
  // The users written on the model's queue (the stores are not read on
  // the main thread).
  void StoreUsers(std::vector<orb::OrganizationUserData> users) {
    model->perform([users = std::move(users)](orb::UserInformationModel&) mutable {
      orb::OrganizationUserEntityController::insertUserArray(users);
    });
    DrainAll();
  }
  void OpenRoom(const ChatMembers& members) {
    model->initMultiChatModel(Room(kRoomId, "Team", 9), members);
    DrainAll();
  }
  // Gives one string for each row, so that sizes and positions still compare: a row without a
  // contact gives "(none)", and a contact without a JID gives an empty string.
  static std::vector<std::string> JidsOf(const std::vector<orb::MemberDetailDataPtr>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r->contactData() ? r->contactData()->jid.value_or("") : "(none)");
    return out;
  }
  // No drain stands between the two calls: the search has to be finished and its result in place
  // when searchAtMembersWithSearchString returns.
  std::vector<std::string> Search(const std::string& text) {
    model->searchAtMembersWithSearchString(text);
    return JidsOf(model->searchAtMembersArray());
  }
  // The instant-conference record of the one create request posted.
  std::optional<mt::TMTInstantConference> TakeMeeting() {
    (void)Drain();
    // The posted names are searched first, so that Prepone is reached only when the request is
    // there. A test that expects no meeting gets nullopt, with the other posted messages cleared.
    const std::vector<std::string> names = access_.PendingNames();
    if (std::find(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestCreateConference_Req)) == names.end()) {
      ClearPosted();
      return std::nullopt;
    }
    mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_RestCreateConference_Req);
    ClearPosted();
    if (!got.Found()) return std::nullopt;
    const auto* body = got.Msg().GetBody<mt::TMTInstantConference>(0);
    if (body == nullptr) return std::nullopt;
    // Returned as a copy, because body points into the message held by got, and got ends with this
    // function.
    return *body;
  }
};

TEST_F(ChatMembersTest, OpeningARoomListsEveryMemberAndOffersAllButTheUserAndTheNameless) {
  // The members cover each place a contact can come from: org@x is in the organization store,
  // stored@x only in the contact store, and who@x in neither.
  StoreUsers({User("org@x", "张三", "0512001", "zhangsan", "zs")});
  orb::ContactData stored;
  stored.jid = "stored@x";
  stored.name = "Sam";
  model->perform([stored](orb::UserInformationModel&) { (void)orb::ContactEntityController::insertContact(stored); });
  DrainAll();
  OpenRoom(Members({kLoginJid, "org@x", "stored@x", "who@x", ""}));
  const auto all = model->membersInformationArray();
  const auto candidates = model->atMembersInformationArray();
  ASSERT_TRUE(all.has_value());
  ASSERT_TRUE(candidates.has_value());
  EXPECT_EQ(all->size(), 5u);  // the nameless member is listed, without a contact
  EXPECT_EQ(JidsOf(*candidates), (std::vector<std::string>{"org@x", "stored@x", "who@x"}));
  for (const auto& row : *all) {
    if (row->isSelf()) {
      EXPECT_EQ(row->contactData()->name, kLoginName);
    }
  }
  const auto& org = (*candidates)[0];
  EXPECT_TRUE(org->isFriend());
  EXPECT_EQ(org->contactData()->sortNamePinyin, "zhangsan");
  // The initials given as sortNamePinyinHead in the organization record arrive in the contact's
  // sortMarkNamePinyin.
  EXPECT_EQ(org->contactData()->sortMarkNamePinyin, "zs");
  EXPECT_FALSE((*candidates)[1]->isFriend());
  EXPECT_EQ((*candidates)[1]->contactData()->name, "Sam");
  // Neither store knows who@x, so its JID stands in for both the name and the sort text.
  EXPECT_EQ((*candidates)[2]->contactData()->name, "who@x");
  EXPECT_EQ((*candidates)[2]->contactData()->sort, "who@x");

  // The candidates survive closing the chat; clearMembersInformation drops
  // the member list only.
  model->clearModel();
  DrainAll();
  EXPECT_TRUE(model->atMembersInformationArray().has_value());
  model->clearMembersInformation();
  DrainAll();
  EXPECT_FALSE(model->membersInformationArray().has_value());
  EXPECT_EQ(model->atMembersInformationArray()->size(), 3u);
}

TEST_F(ChatMembersTest, TheMentionSearchMatchesNamesPinyinAndNumbers) {
  StoreUsers({User("zs@x", "张三", "0512001", "zhangsan", "zs"), User("ls@x", "李四", "0512002", "lisi", "ls"),
              User("bob@x", "Bob", "0799003", "bob", "bob")});
  OpenRoom(Members({"zs@x", "ls@x", "bob@x"}));
  struct Row {
    const char* search;
    std::vector<std::string> found;
  };
  // Traced against the users above: "s" is in "zhangsan" and "lisi" but not in "bob", and "003" is
  // only in 0799003. "三李" takes a character from each of two names and so is in neither. "(" alone
  // is malformed as a regular expression, yet has to end as an ordinary search without a match.
  const Row rows[] = {
      {"张", {"zs@x"}},                        // CJK: the name
      {"三李", {}},                            // CJK: the whole text within one name
      {"zhang", {"zs@x"}},                     // letters: the full pinyin
      {"ZS", {"zs@x"}},                        // letters lowered: the initials
      {"s", {"zs@x", "ls@x"}},                 // a letter anywhere
      {"0512", {"zs@x", "ls@x"}},              // digits: inside the numbers
      {"003", {"bob@x"}},
      {"", {"zs@x", "ls@x", "bob@x"}},         // nothing typed: everyone
      {"q", {}},
      {"(", {}},                               // taken literally
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.search);
    // Map order of the members: bob@x, ls@x, zs@x.
    std::vector<std::string> want;
    // Puts the row's JIDs into the order of the list, so the order is checked as well as the
    // matches: found {"zs@x", "ls@x"} becomes want {"ls@x", "zs@x"}.
    for (const char* jid : {"bob@x", "ls@x", "zs@x"}) {
      if (std::find(row.found.begin(), row.found.end(), jid) != row.found.end()) want.push_back(jid);
    }
    EXPECT_EQ(Search(row.search), want);
  }
}

TEST_F(ChatMembersTest, MembersComingAndGoingChangeBothLists) {
  // Before a room was opened there is no list: nothing changes.
  model->updateChatroomMembersInformationArray(true, Peer("new@x", "New"));
  // Without this drain the check below could pass merely because the update had not run yet.
  DrainAll();
  EXPECT_FALSE(model->membersInformationArray().has_value());

  OpenRoom(Members({"a@x", "b@x"}));
  model->updateChatroomMembersInformationArray(true, Peer("new@x", "New"));
  DrainAll();
  EXPECT_EQ(JidsOf(*model->membersInformationArray()), (std::vector<std::string>{"a@x", "b@x", "new@x"}));
  EXPECT_EQ(JidsOf(*model->atMembersInformationArray()), (std::vector<std::string>{"a@x", "b@x", "new@x"}));
  // The peer is given without its name here, so the JID alone has to find the row. The second
  // removal names someone in neither list and must leave both as they are.
  model->updateChatroomMembersInformationArray(false, Peer("a@x"));
  model->updateChatroomMembersInformationArray(false, Peer("nobody@x"));
  DrainAll();
  EXPECT_EQ(JidsOf(*model->membersInformationArray()), (std::vector<std::string>{"b@x", "new@x"}));
  EXPECT_EQ(JidsOf(*model->atMembersInformationArray()), (std::vector<std::string>{"b@x", "new@x"}));
}

// 300 members with numbers: the first 191 in the members' order are
// invited, two seconds after the request.
TEST_F(ChatMembersTest, ARoomOf300InvitesTheFirst191AfterTwoSeconds) {
  std::vector<orb::OrganizationUserData> users;
  ChatMembers members;
  for (int i = 0; i < 300; ++i) {
    char jid[16], e164[16];
    // Three digits with leading zeros make the map's order the order of the numbers: u002@x comes
    // before u010@x, while "u2@x" would come after "u10@x". The checks below rely on member i
    // being invited at position i.
    std::snprintf(jid, sizeof jid, "u%03d@x", i);
    std::snprintf(e164, sizeof e164, "0512%04d", i);
    users.push_back(User(jid, "用户" + std::to_string(i), e164));
    members[jid] = Member(jid);
  }
  StoreUsers(users);
  rooms_->addRoom(Room(kRoomId, "Team", 9), members);
  model->setChatroomsModel(rooms_);
  OpenRoom(members);
  ClearPosted();
  model->createChatroomMeeting(0, "Team meeting");
  // The wait is 2000 ms: at 1999 nothing may have been posted, and the one further millisecond
  // brings the request.
  Advance(1999);
  EXPECT_FALSE(TakeMeeting().has_value());
  Advance(1);
  const std::optional<mt::TMTInstantConference> meeting = TakeMeeting();
  ASSERT_TRUE(meeting.has_value());
  EXPECT_EQ(meeting->name(), "Team meeting");
  // The last one invited is u190@x with 05120190. The remaining 109 members, u191@x to u299@x, are
  // left out.
  ASSERT_EQ(meeting->invitemembers_size(), 191);
  for (int i = 0; i < 191; ++i) {
    char e164[16];
    std::snprintf(e164, sizeof e164, "0512%04d", i);
    EXPECT_EQ(meeting->invitemembers(i).account(), e164) << i;
    EXPECT_EQ(meeting->invitemembers(i).name(), "用户" + std::to_string(i)) << i;
    EXPECT_EQ(meeting->invitemembers(i).accounttype(), mt::emAddrE164) << i;
  }
}

TEST_F(ChatMembersTest, TheMeetingTakesTheUserAndSkipsMembersWithoutANumber) {
  // Names beyond their fields (128 bytes) are cut at a character boundary.
  std::string longName, cutName;
  // The character takes three bytes in UTF-8. 42 of them make 126 bytes, and a 43rd would end at
  // 129, past the field, so the cut falls after the 42nd and not inside the next one.
  for (int i = 0; i < 66; ++i) longName += "名";  // 198 bytes
  for (int i = 0; i < 42; ++i) cutName += "名";   // 126 bytes
  StoreUsers({User("a@x", longName, "0512001"), User("nonumber@x", "Nick", "")});
  rooms_->addRoom(Room(kRoomId, "Team", 9), Members({kLoginJid, "a@x", "nonumber@x", "stranger@x"}));
  model->setChatroomsModel(rooms_);
  // The chat is opened with the user alone, while the room in rooms_ has four members. That a@x is
  // invited below shows that the meeting takes its members from the chatrooms model and not from
  // the list the chat was opened with.
  OpenRoom(Members({kLoginJid}));
  ClearPosted();
  model->createChatroomMeeting(0, longName);
  Advance(2000);
  const std::optional<mt::TMTInstantConference> meeting = TakeMeeting();
  ASSERT_TRUE(meeting.has_value());
  EXPECT_EQ(meeting->name(), cutName);
  // Two of four: nonumber@x is stored without a number and stranger@x is not stored at all, so
  // neither has an account to invite.
  ASSERT_EQ(meeting->invitemembers_size(), 2);
  EXPECT_EQ(meeting->invitemembers(0).account(), "0512001");  // a@x
  EXPECT_EQ(meeting->invitemembers(0).name(), cutName);
  EXPECT_EQ(meeting->invitemembers(1).account(), kLoginE164);
  EXPECT_EQ(meeting->invitemembers(1).name(), kLoginName);
}

TEST_F(ChatMembersTest, NoMeetingWhenTheCallingViewClosedOrTheModelEnded) {
  StoreUsers({User("a@x", "Ann", "0512001")});
  rooms_->addRoom(Room(kRoomId, "Team", 9), Members({"a@x"}));
  model->setChatroomsModel(rooms_);
  OpenRoom(Members({"a@x"}));
  ClearPosted();
  model->createChatroomMeeting(0, "Sync");
  Advance(1000);
  // Set 1000 ms into the wait. The next step takes the clock to 3000, past the moment the request
  // was due, so closing the view after the call still has to stop the meeting.
  orb::OrbModel::setMeetingCallingViewClosed(true);
  Advance(2000);
  EXPECT_FALSE(TakeMeeting().has_value());
  // The flag is set through a static function and does not belong to this model, so it is put back
  // for the second half and for the tests that follow.
  orb::OrbModel::setMeetingCallingViewClosed(false);
  model->createChatroomMeeting(0, "Sync");
  // The model ends while the second request is still waiting for its two seconds. When the time is
  // up, nothing may be posted on its behalf.
  model.reset();
  Advance(3000);
  EXPECT_FALSE(TakeMeeting().has_value());
}

}  // namespace memberstest

namespace memberstest {

// The mention lists on the real pool: members coming and going on the
// model's queue while the view searches and reads from other threads. The
// search's result only ever holds candidates. Run under ThreadSanitizer
// (tools/sanitize.sh thread) for the races themselves.
TEST(ChatMembersLoadTest, SearchesWhileMembersComeAndGo) {
  orbtest::ModelSandbox box;
  ASSERT_TRUE(box.SetUp());
  std::shared_ptr<orb::ChatModel> model = orb::ChatModel::create();
  auto room = std::make_shared<orb::ChatroomData>();
  room->roomId = "r@conf";
  ChatMembers members;
  // These ten have a JID but no number, which the count at the end relies on.
  for (int i = 0; i < 10; ++i) {
    auto m = std::make_shared<MemberData>();
    m->jid = "m" + std::to_string(i) + "@x";
    members[*m->jid] = m;
  }
  model->initMultiChatModel(room, members);
  ASSERT_TRUE(model->waitIdle(std::chrono::seconds(30)));
  constexpr int kRounds = 300;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    // Two rounds of three add and the third removes. The names repeat every 20 rounds and 3 does
    // not divide 20, so each of n0@x to n19@x is both added and removed over the 300 rounds.
    for (int i = 0; i < kRounds; ++i) {
      auto contact = std::make_shared<orb::ContactData>();
      contact->jid = "n" + std::to_string(i % 20) + "@x";
      contact->sortNamePinyin = "name" + std::to_string(i % 20);
      contact->e164 = "0512" + std::to_string(i % 20);
      model->updateChatroomMembersInformationArray(i % 3 != 2, contact);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) model->searchAtMembersWithSearchString(i % 2 ? "n" : "0512");
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) model->searchAtMembersWithSearchString("m");
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      for (const auto& row : model->searchAtMembersArray()) EXPECT_TRUE(row->contactData() != nullptr);
      (void)model->membersInformationArray();
      (void)model->atMembersInformationArray();
    }
  });
  // Joins every thread but the last: the reader loops until stop is set, so joining it here would
  // never return.
  for (size_t i = 0; i + 1 < threads.size(); ++i) threads[i].join();
  // The joined writer has only handed its updates over; the model's queue may still hold some. The
  // reader keeps running until they are done, and the counts below need them all applied.
  ASSERT_TRUE(model->waitIdle(std::chrono::seconds(30)));
  stop.store(true);
  threads.back().join();
  // Every member added later has a number; the room's own have none.
  model->searchAtMembersWithSearchString("0512");
  // A search for "0512" finds the members added by the writer and none of the first ten. With 13
  // of the added ones left it finds 13, and the candidates are 23.
  EXPECT_EQ(model->searchAtMembersArray().size() + 10u, model->atMembersInformationArray()->size());
  // The model is released and the queues drained before the sandbox is taken down, so that no work
  // of the model is left to run after it.
  model.reset();
  (void)orbtest::DrainModelQueues();
  box.TearDown();
}

}  // namespace memberstest
