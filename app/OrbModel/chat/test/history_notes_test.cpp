// The conversation list's rooms, contacts and presence, the notifications
// and event it follows, the mention text and the global search.
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"

namespace historytest {
namespace {

using Lines = std::vector<std::string>;

// Only the id and the name are filled in; the type a test later sees on the entry comes from the
// model, not from this record.
orb::ChatroomData Room(const std::string& id, const std::string& name) {
  orb::ChatroomData room;
  room.roomId = id;
  room.chatName = name;
  return room;
}

// Returned as a shared pointer for the roster, which holds contacts that way; tests that need a
// record dereference it into a copy. No portrait is set, and the portrait test relies on that.
std::shared_ptr<orb::ContactData> Contact(const std::string& jid, const std::string& name, int64_t state = 2) {
  auto c = std::make_shared<orb::ContactData>();
  c->jid = jid;
  c->name = name;
  c->state = state;
  c->isFriend = true;
  return c;
}

TDeviceOnlineState_Api Presence(const std::string& jid, int32_t imState) {
  TDeviceOnlineState_Api s{};
  // The record starts zeroed and at most one byte less than the field is copied, so the number
  // stays terminated even when the JID is too long.
  std::strncpy(s.achNo, jid.c_str(), sizeof s.achNo - 1);
  s.emState = imState;
  return s;
}

// ---------------------------------------------------------------- rooms

TEST_F(HistoryModelTest, RoomKindsMoveAsTheRoomEnds) {
  struct Case {
    const char* what;
    std::string type;
    // Nothing here makes a conversation without a message. For a NotPersistent room this decides
    // the outcome: with "m" the entry stays under a new type, without it the entry goes away.
    std::optional<std::string> msg;
    std::function<void(orb::HistoryModel&)> call;
    std::optional<std::string> typeAfter;  // nothing: the entry left list and store
    Lines reports;
  };
  // The rows run in order but don't depend on each other. Quitting gives IsPersistentQuit for both
  // kinds of room, while ending keeps them apart as IsPersistentDestory and NotPersistentEnd.
  // Being removed from a NotPersistent room changes nothing and reports nothing.
  const std::vector<Case> cases = {
      {"persistent destroyed", "IsPersistent", "m", [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomDestroyed("room-1"); },
       "IsPersistentDestory", {"update NO 0"}},
      {"meeting room ended", "NotPersistent", "m", [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomDestroyed("room-1"); },
       "NotPersistentEnd", {"update NO 0"}},
      {"empty meeting room ended", "NotPersistent", std::nullopt,
       [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomDestroyed("room-1"); }, std::nullopt, {"update NO 0"}},
      {"persistent quit", "IsPersistent", "m", [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomQuited("room-1"); },
       "IsPersistentQuit", {"update NO 0"}},
      {"meeting room quit", "NotPersistent", "m", [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomQuited("room-1"); },
       "IsPersistentQuit", {"update NO 0"}},
      {"empty meeting room quit", "NotPersistent", std::nullopt,
       [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomQuited("room-1"); }, std::nullopt, {"update NO 0"}},
      {"removed from a persistent room", "IsPersistent", "m",
       [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomRemoved("room-1"); }, "IsPersistentRemoved", {"update NO 0"}},
      {"removed from a meeting room", "NotPersistent", "m",
       [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomRemoved("room-1"); }, "NotPersistent", {}},
      {"joined again", "IsPersistentQuit", "m",
       [](orb::HistoryModel& m) { m.updateHistoryListWhenJoinChatroom(Room("room-1", "R")); }, "IsPersistent", {"update NO 0"}},
      {"another room ended", "IsPersistent", "m",
       [](orb::HistoryModel& m) { m.updateHistoryListWhenChatroomDestroyed("room-2"); }, "IsPersistent", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row uses the id room-1, so the entry of the row before has to go first; otherwise its
    // type or message could carry over.
    model->deleteAllHistory();
    Save(Conversation("room-1", c.type, c.msg));
    // Empties the record of reports made by the clearing and the save, so that the comparison
    // below sees just those of the call under test.
    reports->take();
    c.call(*model);
    Drain();
    EXPECT_EQ(reports->take(), c.reports);
    // A dropped entry is looked for in three places, because the list, the store and the lookup by
    // id could each keep it on their own. The continue then skips the checks that read entry 0,
    // which does not exist here.
    if (!c.typeAfter) {
      EXPECT_EQ(model->historyCount(), 0u);
      EXPECT_FALSE(StoredOf("room-1"));
      EXPECT_FALSE(model->selectedHistoryDictionary("room-1"));
      continue;
    }
    // This has to stop the test on failure, since the next line reads entry 0.
    ASSERT_EQ(model->historyCount(), 1u);
    EXPECT_EQ(At(0).strType, c.typeAfter);
    // A join changes the list only; the other changes reach the store.
    if (c.typeAfter != "IsPersistent") {
      EXPECT_EQ(StoredOf("room-1")->strType, c.typeAfter);
    }
  }
}

TEST_F(HistoryModelTest, MeetingRoomCreationPutsTheRoomOnTop) {
  // The later save stands on top, so the list begins as bob, room-1. The first creation makes it
  // room-1, bob and the second room-9, room-1, bob, which is the order expected below.
  Save(Conversation("room-1", "IsPersistentQuit", "m"));
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  reports->take();
  // This room already has an entry: it is moved up, renamed and turned from IsPersistentQuit into
  // NotPersistent instead of being listed twice. The next call names a room without an entry and
  // so adds one.
  model->updateHistoryListWhenCreateMeetingChatroom(Room("room-1", "Weekly"));
  model->updateHistoryListWhenCreateMeetingChatroom(Room("room-9", "Daily"));
  Drain();
  EXPECT_EQ(Peers(), (Lines{"room-9", "room-1", "bob@orb.test"}));
  EXPECT_EQ(At(1).strType, "NotPersistent");
  EXPECT_EQ(At(1).strName, "Weekly");
  EXPECT_EQ(At(0).strName, "Daily");
  EXPECT_EQ(At(0).strTime->size(), 19u);
  EXPECT_EQ(StoredOf("room-9")->strType, "NotPersistent");
  EXPECT_TRUE(model->selectedHistoryDictionary("room-9"));
  EXPECT_EQ(reports->take(), (Lines{"update NO 1", "update NO 1"}));
}

TEST_F(HistoryModelTest, RoomNameAndScreening) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  Save(Conversation("room-1", "IsPersistent", "m"));
  reports->take();
  model->updateChatroomHistoryDataName("Renamed", "room-1");
  // No entry has this id, so no name changes, yet the call still reports. Of the four calls here
  // three report; the one for bob, whose entry is no room, is silent.
  model->updateChatroomHistoryDataName("Nobody", "room-7");
  model->changeScreenedChatroom(true, "room-1");
  model->changeScreenedChatroom(true, "bob@orb.test");  // not a room: nothing
  Drain();
  EXPECT_EQ(At(0).strName, "Renamed");
  EXPECT_TRUE(At(0).isNoDisturb);
  EXPECT_FALSE(At(1).isNoDisturb);
  EXPECT_TRUE(StoredOf("room-1")->isNoDisturb);
  EXPECT_EQ(StoredOf("room-1")->strName, "Renamed");
  EXPECT_EQ(reports->take(), (Lines{"update YES 0", "update YES 0", "update YES 0"}));
}

TEST_F(HistoryModelTest, ScreeningResultEventScreensOrUnscreensTheRoom) {
  Save(Conversation("room-1", "NotPersistent", "m"));
  reports->take();
  struct Case {
    uint32_t error;
    int32_t screen;
    bool screened;
  };
  // The three answers act on the same entry, so their order matters. The first screens the room.
  // The second asks to unscreen but carries error 5, and the room must stay screened, which can be
  // seen only because it was screened before. The third, without an error, unscreens it.
  for (const Case& c : {Case{0, 1, true}, Case{5, 0, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(c.error);
    TImComm_Api comm{};
    comm.dwErrID = c.error;
    TImScreenChatroom_Api screen{};
    screen.bScreen = c.screen;
    std::strncpy(screen.achRoomid, "room-1", sizeof screen.achRoomid - 1);
    auto info = std::make_shared<mtc::platform::UserInfo>();
    // Both records travel in one notification, each under its own type name as the key: one says
    // whether the request succeeded, the other which room it was for and what was asked.
    info->set("TImComm_Api", mtc::platform::Box::of(comm, "TImComm_Api"));
    info->set("TImScreenChatroom_Api", mtc::platform::Box::of(screen, "TImScreenChatroom_Api"));
    mtc::platform::NotificationCenter::defaultCenter().post("5142", info);
    Drain();
    EXPECT_EQ(At(0).isNoDisturb, c.screened);
  }
  // Three answers give two reports, as the failed one changes nothing and stays silent.
  EXPECT_EQ(reports->take(), (Lines{"update YES 0", "update YES 0"}));
}

// ---------------------------------------------------------------- contacts and presence

TEST_F(HistoryModelTest, StateQueryAttachesRosterContactsAndSubscribesStrangers) {
  // Bob alone is in the roster, which gives one entry for each outcome: bob gets his contact, the
  // stranger is subscribed to, and the room is left alone.
  contacts->addGroup(std::make_shared<orb::ContactGroupData>(), {Contact("bob@orb.test", "Bob")});
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  Save(Conversation("stranger@orb.test", "P2PChat", "b"));
  Save(Conversation("room-1", "IsPersistent", "c"));
  reports->take();
  // Drops whatever the saves posted, so that the check for nothing further below speaks of the
  // state query alone.
  ClearPosted();
  // The handle is set before the notification because the subscription carries it; the value 7
  // comes back in the expected message.
  orb::OrbModel::setImHandle(7);
  mtc::platform::NotificationCenter::defaultCenter().post("ContactsStateQueryFinish");
  Drain();
  std::optional<orb::HistoryDetailData> bob = model->selectedHistoryDictionary("bob@orb.test");
  ASSERT_TRUE(bob && bob->contactData);
  EXPECT_EQ(bob->contactData->name, "Bob");
  EXPECT_TRUE(bob->contactData->hasHistory);
  std::optional<orb::HistoryDetailData> stranger = model->selectedHistoryDictionary("stranger@orb.test");
  ASSERT_TRUE(stranger);
  EXPECT_FALSE(stranger->contactData);
  EXPECT_EQ(stranger->strangerState, 6);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImTempSubscribe_Req, {{"mt.TU32", "value: 7"}, {"mt.TImNO", "no: \"stranger@orb.test\""}}));
  // One message for three entries: neither the roster contact nor the room may cause a
  // subscription.
  ExpectNothingPosted();
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

TEST_F(HistoryModelTest, StrangerPresenceReportsOnlyWhenItCrossesBetweenPresentAndAbsent) {
  Save(Conversation("stranger@orb.test", "P2PChat", "a"));
  reports->take();
  struct Step {
    int32_t imState;  // EmMtOnlineState
    // The entry keeps the state in its own numbering, not that of the presence record: 3 arrives
    // and 2 is shown, 0 arrives and 6 is shown.
    int32_t shown;
    bool reported;
  };
  // 0 -> online 2 (no crossing from 0), -> conference 3, -> offline 6, -> away 5.
  const Step steps[] = {{3, 2, false}, {5, 3, false}, {0, 6, true}, {2, 5, true}};
  // Each step starts from the state the one before left, so the order is part of the test. Going
  // from 2 to 3 stays among the present states and is silent; 3 to 6 and 6 to 5 cross the line and
  // report once each.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.imState);
    PostRecord("StrangerStateChanged", "object", Presence("stranger@orb.test", s.imState));
    Drain();
    EXPECT_EQ(model->historyAtIndex(0)->strangerState, s.shown);
    EXPECT_EQ(reports->take().size(), s.reported ? 1u : 0u);
  }
}

TEST_F(HistoryModelTest, FriendAddedAndDeleted) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  reports->take();
  orb::ContactData bob = *Contact("bob@orb.test", "Bob", 5);
  // The portrait belongs to the contact here; once the contact is added it must also appear as the
  // portrait of the history record itself.
  bob.portrait64 = orb::Bytes{7, 7};
  orb::HistoryModel::postContactNotification("ContactAddToUpdateHistory", bob);
  Drain();
  std::optional<orb::HistoryDetailData> e = model->historyAtIndex(0);
  ASSERT_TRUE(e->contactData);
  EXPECT_TRUE(e->contactData->hasHistory);
  EXPECT_EQ(e->historyData->portrait, (orb::Bytes{7, 7}));
  // The deletion carries just the JID as text, so the entry is found by it and not by a contact
  // record.
  PostText("ContactDeleteToUpdateHistory", "bob@orb.test");
  Drain();
  // The entry is fetched again because strangerState is a plain value in the copy taken earlier
  // and would not show the change.
  e = model->historyAtIndex(0);
  EXPECT_FALSE(e->contactData->isFriend);
  // The contact stays attached but is no longer a friend, and its last state, 5, is carried over
  // to the stranger state, so the presence shown is not lost.
  EXPECT_EQ(e->strangerState, 5);
  EXPECT_EQ(reports->take(), (Lines{"update YES 0", "update YES 0"}));
}

TEST_F(HistoryModelTest, PortraitNoticesTakeContactsWithAPortraitOnly) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  reports->take();
  orb::ContactData noPortrait = *Contact("bob@orb.test", "Bob");
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", noPortrait);
  // A presence record is not a contact, and the post after it carries no record at all. The
  // handler must pass over both without a change or a report.
  PostRecord("ContactOfflineChanged", "object", Presence("bob@orb.test", 3));
  mtc::platform::NotificationCenter::defaultCenter().post("ContactOfflineChanged");
  Drain();
  EXPECT_TRUE(reports->take().empty());
  orb::ContactData withPortrait = noPortrait;
  withPortrait.portrait64 = orb::Bytes{1};
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", withPortrait);
  Drain();
  EXPECT_EQ(At(0).portrait, (orb::Bytes{1}));
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

TEST_F(HistoryModelTest, QueriedContactRenamesItsEntryAndDropsASecondOne) {
  // The same person has two entries, one filed under the number and one under the JID. The contact
  // below carries both and so ties them together.
  Save(Conversation("05125551", "P2PChat", "call", 2, "05125551"));
  Save(Conversation("frank@orb.test", "P2PChat", "text", 1));
  Save(Conversation("room-1", "IsPersistent", "m", 1));
  reports->take();
  orb::ContactData frank;
  frank.jid = std::string("frank@orb.test");
  frank.e164 = std::string("05125551");
  // The name is set but empty, which must count as no name: the entry takes the number instead.
  frank.name = std::string("");
  frank.portrait64 = orb::Bytes{4};
  model->updateReceiveHistoryData(frank);
  Drain();
  // room-1, frank (renamed to its number), and the number's entry dropped.
  EXPECT_EQ(Peers(), (Lines{"room-1", "frank@orb.test"}));
  EXPECT_EQ(At(1).strName, "05125551");
  EXPECT_EQ(At(1).portrait, (orb::Bytes{4}));
  // The unread counts were 2, 1 and 1. Dropping the number's entry takes its 2 out of the total of
  // 4, and they are not added to frank's entry.
  EXPECT_EQ(model->unreadHistoryNumber(), 2u);
  // The store files the number's conversation under the JID now.
  EXPECT_FALSE(StoredOf("05125551"));
  EXPECT_EQ(StoredOf("frank@orb.test")->strName, "05125551");
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
  orb::ContactData unknown;
  unknown.jid = std::string("zed@orb.test");
  // No entry matches this JID, so the list is not touched and no report follows.
  model->updateReceiveHistoryData(unknown);
  Drain();
  EXPECT_TRUE(reports->take().empty());
}

TEST_F(HistoryModelTest, PeerStateGoesToTheEntrysContact) {
  // Erin is in the directory and not in the roster, yet her entry has a contact that can take a
  // state.
  orb::OrganizationUserEntityController::insertUser(OrgUser("erin@orb.test", "Erin"));
  Save(Conversation("erin@orb.test", "P2PChat", "a"));
  reports->take();
  model->updateP2pHistoryContactStateWithJid("erin@orb.test", 4);
  Drain();
  EXPECT_EQ(model->historyAtIndex(0)->contactData->state, 4);
  // The state is changed in place without a report, so a caller of this method can't count on one
  // to refresh the view.
  EXPECT_TRUE(reports->take().empty());
}

TEST_F(HistoryModelTest, FriendLookupsGoToTheRoster) {
  // A roster without groups answers yes for anybody. Once bob's group is added, the same JID is
  // answered with no, so this line must stay ahead of addGroup.
  EXPECT_TRUE(model->judgedIsFriendByJid("anyone@orb.test"));  // no groups at all
  auto bob = Contact("bob@orb.test", "Bob");
  bob->e164 = std::string("0512");
  contacts->addGroup(std::make_shared<orb::ContactGroupData>(), {bob});
  EXPECT_TRUE(model->judgedIsFriendByJid("bob@orb.test"));
  EXPECT_FALSE(model->judgedIsFriendByJid("anyone@orb.test"));
  EXPECT_TRUE(model->judgedIsFriendByE164("0512"));
  EXPECT_FALSE(model->judgedIsFriendByE164("0513"));
  // This compares pointers: the lookup hands out the roster's own contact, not a copy.
  EXPECT_EQ(model->selectContactByJid("bob@orb.test"), bob);
  model->addContactToDefaultContactGroupWithContactData(*bob);
  EXPECT_EQ(contacts->added().size(), 1u);
}

// ---------------------------------------------------------------- mentions

TEST_F(HistoryModelTest, MentionText) {
  orb::ContactData bob;
  bob.jid = std::string("bob@orb.test");
  bob.name = std::string("Bob");
  orb::ContactEntityController::insertContact(bob);
  // This contact has no name, so a mention of it falls back to the number. Bob, the login user and
  // grace cover the other sources a shown name can come from.
  orb::ContactData numberOnly;
  numberOnly.jid = std::string("a-much-longer-jid@orb.test");
  numberOnly.e164 = std::string("0512777");
  orb::ContactEntityController::insertContact(numberOnly);
  auto self = std::make_shared<orb::ContactData>();
  self->jid = std::string(kSelf);
  self->name = std::string("Me");
  orb::OrbModel::setLoginUserContactData(self);
  orb::OrganizationUserEntityController::insertUser(OrgUser("grace@orb.test", "Grace"));
  struct Case {
    std::string text;
    std::string shown;
  };
  // In the C++ text "<\\@" stands for the three characters <\@. With two mentions in one text both
  // are replaced, although the first replacement changes the length of what follows. A marker
  // whose member is unknown stays as it is and does not stop the next one. A marker that is not
  // closed, or has nothing between its ends, stays too.
  const std::vector<Case> cases = {
      {"<\\@00000000-0000-0000-0000-000000000000@>", "@所有人"},
      {"hi <\\@00000000-0000-0000-0000-000000000000@> all", "hi @所有人 all"},
      {"<\\@me@orb.test> look", "@Me look"},
      {"to <\\@bob@orb.test>, <\\@a-much-longer-jid@orb.test>!", "to @Bob, @0512777!"},
      {"<\\@unknown@orb.test> and <\\@bob@orb.test>", "<\\@unknown@orb.test> and @Bob"},
      {"<\\@grace@orb.test> only in the directory", "@Grace only in the directory"},
      {"no marker", "no marker"},
      {"cut <\\@bob@orb.test", "cut <\\@bob@orb.test"},
      {"<\\@>", "<\\@>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model->transformAtMessage(c.text), c.shown);
  }
}

TEST_F(HistoryModelTest, UnknownMembersAreAskedForOncePerText) {
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  EXPECT_EQ(model->transformAtMessage("<\\@x@orb.test> <\\@x@orb.test> <\\@y@orb.test>"),
            "<\\@x@orb.test> <\\@x@orb.test> <\\@y@orb.test>");
  Drain();
  // Three markers name two members, x twice, so two queries are on record. The text itself came
  // back at once with its markers in place, without waiting for an answer.
  EXPECT_EQ(model->querySingleUserInfoDictionary().size(), 2u);
}

TEST_F(HistoryModelTest, WithoutALoginJidMarkersStay) {
  SetLoginJid("");
  EXPECT_EQ(model->transformAtMessage("<\\@bob@orb.test>"), "<\\@bob@orb.test>");
  // The marker for everybody names no single member and is replaced even without a login JID.
  EXPECT_EQ(model->transformAtMessage("<\\@00000000-0000-0000-0000-000000000000@>"), "@所有人");
}

// ---------------------------------------------------------------- global search

class SearchingContacts : public orbchattest::FakeContactsLookup {
 public:
  std::vector<std::string> globalSearchGroupArray() override {
    std::lock_guard<std::mutex> g(lock);
    return titles;
  }
  std::vector<orb::GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(size_t section) override {
    std::lock_guard<std::mutex> g(lock);
    // A section past the end gives an empty list, as the last checks on the model expect.
    return section < hits.size() ? hits[section] : std::vector<orb::GlobalSearchDataPtr>{};
  }
  orb::GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(size_t section, size_t index) override {
    std::lock_guard<std::mutex> g(lock);
    // The section is tested first, because hits[section] may be read only when it exists.
    if (section >= hits.size() || index >= hits[section].size()) return nullptr;
    return hits[section][index];
  }
  void clearGlobalSearchResult() override {
    std::lock_guard<std::mutex> g(lock);
    titles.clear();
    hits.clear();
    ++clears;
  }
  // Guards the three members below. It is not recursive, so the overrides must not call one
  // another while holding it.
  std::mutex lock;
  std::vector<std::string> titles;
  std::vector<std::vector<orb::GlobalSearchDataPtr>> hits;
  int clears = 0;
};

TEST_F(HistoryModelTest, GlobalSearchIsTheRostersAndReportsWhileTheTabSearches) {
  auto roster = std::make_shared<SearchingContacts>();
  // Puts this roster in place of the fixture's, so the model's search calls from here on reach it.
  model->initWithContactsModel(roster);
  auto hit = std::make_shared<orb::GlobalSearchData>();
  hit->type = orb::GlobalSearchData::kOrganizationUser;
  roster->titles = {"联系人"};
  roster->hits = {{hit}};
  model->globalSearchByString("bo");
  EXPECT_EQ(roster->searches(), (Lines{"bo"}));
  EXPECT_EQ(model->getGlobalSearchGroupArrayCount(), 1u);
  EXPECT_EQ(model->getGlobalSearchGroupArrayTitleBySectionIndex(0), "联系人");
  // There is one section with one hit. Section 1 therefore has no title, section 3 is empty, and
  // index 1 within section 0 gives null.
  EXPECT_FALSE(model->getGlobalSearchGroupArrayTitleBySectionIndex(1));
  EXPECT_EQ(model->globalSearchSectionsArrayBySectionIndex(0).size(), 1u);
  EXPECT_TRUE(model->globalSearchSectionsArrayBySectionIndex(3).empty());
  EXPECT_EQ(model->getGlobalSearchDataBySectionIndex(0, 0), hit);
  EXPECT_EQ(model->getGlobalSearchDataBySectionIndex(0, 1), nullptr);

  mtc::platform::NotificationCenter::defaultCenter().post("GlobalSearchFinish");
  Drain();
  EXPECT_TRUE(reports->take().empty());  // the tab is not searching
  // The same notification was ignored just above; this flag alone makes the second one reach the
  // view.
  model->setIsSearch(true);
  mtc::platform::NotificationCenter::defaultCenter().post("GlobalSearchFinish");
  Drain();
  EXPECT_EQ(reports->take(), (Lines{"search NO"}));
  model->clearGlobalSearchResult();
  Drain();
  EXPECT_EQ(roster->clears, 1);
  EXPECT_EQ(reports->take(), (Lines{"search YES"}));
  // The search ends again after the results were cleared. With one section the report said NO;
  // with none left it says YES, just as the clearing did.
  mtc::platform::NotificationCenter::defaultCenter().post("GlobalSearchFinish");
  Drain();
  EXPECT_EQ(reports->take(), (Lines{"search YES"}));
}

// ---------------------------------------------------------------- records in notifications

TEST(HistoryContactBoxTest, ContactTravelsWholeAndBrokenBoxesAreRefused) {
  // The values are picked to show losses in packing: a name outside ASCII, a negative state, a
  // zero byte inside the portrait, and an empty number next to an email that is not set. The last
  // two must stay distinct after the round trip.
  orb::ContactData c;
  c.jid = std::string("bob@orb.test");
  c.name = std::string("鲍勃");
  c.state = -3;
  c.portrait64 = orb::Bytes{0, 1, 255};
  c.isFriend = true;
  c.e164 = std::string("");
  mtc::platform::Box box = orb::HistoryModel::boxContact(c);
  std::optional<orb::ContactData> back = orb::HistoryModel::unboxContact(box);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->jid, c.jid);
  EXPECT_EQ(back->name, c.name);
  EXPECT_EQ(back->state, -3);
  EXPECT_EQ(back->portrait64, c.portrait64);
  EXPECT_TRUE(back->isFriend);
  EXPECT_EQ(back->e164, "");
  EXPECT_FALSE(back->email.has_value());
  // The cuts leave nothing, a few bytes, half, and all but the last byte. Each part keeps the
  // right type name, so it is the missing bytes that must make unboxing refuse it.
  for (size_t cut : {size_t(0), size_t(5), box.size() / 2, box.size() - 1}) {
    mtc::platform::Box part = mtc::platform::Box::copy(box.data(), cut, "ContactData");
    EXPECT_FALSE(orb::HistoryModel::unboxContact(part)) << cut;
  }
  // The opposite case: every byte is there but the type name is another record's, and the name
  // alone must be enough to refuse the box.
  mtc::platform::Box other = mtc::platform::Box::copy(box.data(), box.size(), "TDeviceOnlineState_Api");
  EXPECT_FALSE(orb::HistoryModel::unboxContact(other));
}

}  // namespace
}  // namespace historytest
