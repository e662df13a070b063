// The answers and notices the open picker takes: the platform search pages
// (6088 by text, 6082 by condition) with the keys of each mode and the
// temporary subscriptions, the subscription answer (5149), and the presence
// answers and pushes (5106, "StrangerStateChanged", 5103).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/userinfo.h"
#include "mtmsg/msgnames.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "picker_fixture.h"

namespace pickerresponsestest {

using orb::SelectContactModel;
using orbcontactstest::Put;

// EmMtOnlineState values as the IM service sends them.
constexpr int32_t kImOnline = 3;      // -> 2
// The arrows give the state the picker keeps after translating the service's value: a 5 received
// here is stored as 3.
constexpr int32_t kImConference = 5;  // -> 3
constexpr int32_t kImLeave = 2;       // -> 5

// Plays the platform and the IM service towards an open picker: the helpers build the wire
// structs, post them as numbered events and drain, so a test can check state, notices and requests
// right after the call.
class PickerResponsesTest : public pickertest::PickerTest {
 protected:
  void SetUp() override {
    // A failed ASSERT inside the base SetUp() only leaves that function; the macro makes this one
    // stop too.
    ASSERT_NO_FATAL_FAILURE(pickertest::PickerTest::SetUp());
    // A closed picker drops the answers tested here. The posted requests are cleared last, so that
    // a test counts just its own.
    picker->setViewIsShown(true);
    DrainAll();
    ClearPosted();
  }

  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }

  // Platform user n, every field the platform fills: jid "u<n>@orb.test",
  // niid "niid-u<n>", E.164 "05123<n>".
  static TMTWbParse_Quor_EntUser_Api PlatformUser(int n) {
    TMTWbParse_Quor_EntUser_Api u;
    // These are plain C structs, so zeroing them ends every text field and gives the unset members
    // a defined value.
    std::memset(&u, 0, sizeof u);
    const std::string key = "u" + std::to_string(n);
    Put(u.achNiid, "niid-" + key);
    Put(u.achJid, key + "@orb.test");
    Put(u.achAccount, key);
    Put(u.achEntmail, key + "@mail.orb.test");
    Put(u.achE164, E164(n));
    Put(u.achMobilenum, "1390000" + std::to_string(1000 + n));
    Put(u.achUserdomainniid, "d1");
    Put(u.achUserdomainname, "Head Office");
    Put(u.achDevicetype, "PC");
    Put(u.achEntname, "User " + std::to_string(n));
    Put(u.achBrief, "brief");
    Put(u.achJobnum, "J" + std::to_string(n));
    Put(u.achExtnum, "80" + std::to_string(n));
    Put(u.achSeat, "Seat " + std::to_string(n));
    u.bEnable = 1;
    u.bEnablemeeting = 1;
    u.bEnablevideo = 1;
    return u;
  }
  // Adding 100 keeps the numbers the same length: 2 gives 05123102 and 10 gives 05123110.
  static std::string E164(int n) { return "05123" + std::to_string(100 + n); }
  // The second argument is a count, not an end: Users(7, 2) makes users 7 and 8.
  static std::vector<TMTWbParse_Quor_EntUser_Api> Users(int from, int n) {
    std::vector<TMTWbParse_Quor_EntUser_Api> out;
    for (int i = from; i < from + n; ++i) out.push_back(PlatformUser(i));
    return out;
  }

  // usernum defaults to UINT32_MAX, meaning the number of users passed; another value lets the
  // page claim a count that differs from the records in it.
  void TextPage(const std::string& str, uint32_t total, const std::vector<TMTWbParse_Quor_EntUser_Api>& users,
                uint32_t usernum = UINT32_MAX) {
    auto page = std::make_unique<TMTWbParse_Quor_SearchUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwTotalcount = total;
    // The page repeats the text it was searched by; the picker compares it with its current search
    // to recognise a stale page.
    Put(page->achStr, str);
    page->tUsers.dwUsernum = usernum == UINT32_MAX ? static_cast<uint32_t>(users.size()) : usernum;
    // At most ten records are copied, however many users are passed.
    for (size_t i = 0; i < users.size() && i < 10; ++i) page->tUsers.atUser[i] = users[i];
    PostEvent(6088, Rest(), *page);
    DrainAll();
  }
  // A page by condition carries no search text, so there is nothing to compare and it counts for
  // whatever search is set. Its struct is a separate type, spelled with WB where the text page has
  // Wb.
  void ConditionPage(uint32_t total, const std::vector<TMTWbParse_Quor_EntUser_Api>& users) {
    auto page = std::make_unique<TMTWBParse_Quor_QueryUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwTotalcount = total;
    page->tUsers.dwUsernum = static_cast<uint32_t>(users.size());
    for (size_t i = 0; i < users.size() && i < 10; ++i) page->tUsers.atUser[i] = users[i];
    PostEvent(6082, Rest(), *page);
    DrainAll();
  }

  // Puts the picker into a running search by editing its state, without going through the search
  // call. The old hits and the member count are reset, because both would otherwise run on into
  // the next search. Notices are cleared last, posted requests not at all: tests that count those
  // call ClearPosted() themselves.
  void Search(int32_t mode, const std::string& text) {
    EditPicker([mode, text](SelectContactModel::PickerState& s) {
      s.selectContactType = mode;
      s.searchUsersString = text;
      s.existInMeetingMemberCount = 0;
      s.searchedContactsArray.clear();
    });
    rec->clear();
  }

  // A search item holds either a platform entry or a local tree row. Items without an entry's
  // contact show as "(row)", so a local hit can't pass for a JID.
  std::vector<std::string> SearchedJids() {
    std::vector<std::string> out;
    for (const auto& item : picker->searchedContactsArray())
      out.push_back(item.entry && item.entry->contactData ? item.entry->contactData->jid.value_or("") : "(row)");
    return out;
  }

  // Counts and empties in one step: requests of other kinds are thrown away as well, and a second
  // call returns 0.
  size_t TakeSubscriptions() {
    size_t n = 0;
    for (const std::string& name : PostedNames()) n += name == ev::Ev_MT_BLL_ImTempSubscribe_Req ? 1 : 0;
    ClearPosted();
    return n;
  }

  // state is the reporting device's own and maxstate the best over the user's devices; self marks
  // a device of the logged-in user.
  static TDeviceOnlineState_Api Presence(const std::string& jid, int32_t state, int32_t maxstate, bool self) {
    TDeviceOnlineState_Api s;
    std::memset(&s, 0, sizeof s);
    Put(s.achNo, jid);
    s.emDevicetype = 1;
    s.emState = state;
    s.emMaxstate = maxstate;
    s.bSelf = self ? 1 : 0;
    s.bFirst = 0;
    s.bAudiocapability = 1;
    s.bVideocapability = 1;
    s.bGkconnected = 1;
    return s;
  }
  // The copy has no upper limit, so items must fit into atArray. An empty vector posts a list with
  // count 0.
  void PushPresence(const std::vector<TDeviceOnlineState_Api>& items) {
    TDeviceOnlineStateCacheList_Api list;
    std::memset(&list, 0, sizeof list);
    list.dwArrayNum = static_cast<uint32_t>(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      list.atArray[i].dwApp = 1;
      list.atArray[i].tStatus = items[i];
    }
    PostEvent(5103, list);
    DrainAll();
  }

  // state is the picker's own value, not the service's. The test keeps the shared pointer after
  // placing the user in the picker, so it can read a change directly from the object.
  static orb::OrganizationUserDataPtr OrgUser(const std::string& key, uint64_t state) {
    return std::make_shared<orb::OrganizationUserData>(DirUser(key, key, state, "d1", 1));
  }
};

// ---- search pages

TEST_F(PickerResponsesTest, StalePageOnlyEndsAnEmptySearch) {
  Search(orb::SelectContactTypeCreateChatroom, "lin");
  TextPage("li", 0, {});
  // The second flag says the search is over, the first that it ended on an empty page. Here "li"
  // no longer matches "lin", yet the empty page still ends the wait.
  EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{true, true}}));
  rec->clear();
  // The same stale text with users in it is dropped altogether: no notice, no rows, and the search
  // for "lin" goes on.
  TextPage("li", 3, Users(1, 3));
  EXPECT_EQ(rec->count("searchUsers"), 0u);
  EXPECT_TRUE(SearchedJids().empty());
  EXPECT_EQ(State().searchUsersString, "lin");
}

TEST_F(PickerResponsesTest, PagesFillTheListUntilTheSearchIsComplete) {
  Search(orb::SelectContactTypeCreateChatroom, "li");
  TextPage("li", 8, Users(1, 6));
  EXPECT_EQ(SearchedJids().size(), 6u);
  EXPECT_EQ(State().searchUsersString, "li");
  // Six hits are in, so these two reach the total of 8. That sets the second flag and empties the
  // search text.
  TextPage("li", 8, Users(7, 2));
  EXPECT_EQ(SearchedJids().size(), 8u);
  EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}}));
  // Complete: later pages of the search are stale.
  EXPECT_EQ(State().searchUsersString, "");
  rec->clear();
  // "li" now meets an empty search text, so user 9 is not added.
  TextPage("li", 8, Users(9, 1));
  EXPECT_EQ(SearchedJids().size(), 8u);
  EXPECT_EQ(rec->count("searchUsers"), 0u);

  // The entry is the platform record's contact, not chosen.
  const auto first = picker->searchedContactsArray().at(0).entry;
  // ASSERT, because the lines below dereference both pointers.
  ASSERT_TRUE(first && first->contactData);
  EXPECT_EQ(first->contactData->name.value_or(""), "User 1");
  EXPECT_EQ(first->contactData->e164.value_or(""), E164(1));
  EXPECT_EQ(first->contactData->niid.value_or(""), "niid-u1");
  EXPECT_FALSE(first->selected);
}

TEST_F(PickerResponsesTest, APageOfALongTextCarriesItAsTheRequestCutIt) {
  // The request carries 32 bytes of the text, cut before a whole character.
  const std::string typed = std::string(30, 'a') + "张三";
  Search(orb::SelectContactTypeCreateChatroom, typed);
  // The text is 30 letters and two characters of three bytes each, 36 bytes in all. The first
  // character would end at byte 33, past the limit of 32, so the request carried the 30 letters
  // alone.
  TextPage(std::string(30, 'a'), 5, Users(1, 2));
  EXPECT_EQ(SearchedJids().size(), 2u);
  // One letter short of the cut text is another search: a mere prefix must not match.
  TextPage(std::string(29, 'a'), 5, Users(3, 2));
  EXPECT_EQ(SearchedJids().size(), 2u);
}

TEST_F(PickerResponsesTest, EmptyPageEndsTheSearch) {
  Search(orb::SelectContactTypeCreateChatroom, "zz");
  TextPage("zz", 0, {});
  EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_EQ(State().searchUsersString, "");
  // The condition search runs with an empty text, and its empty page ends it in the same way.
  Search(orb::SelectContactTypeCreateChatroom, "");
  ConditionPage(0, {});
  EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{true, true}}));
}

TEST_F(PickerResponsesTest, MeetingModeCountsMembersAndSubscribesTheOthers) {
  Search(orb::SelectContactTypeAddMeetingMemberInMeeting, "user");
  EditPicker([](SelectContactModel::PickerState& s) {
    // In this mode members are recognised by E.164 number, so the set holds numbers despite its
    // name.
    s.existMemberJidSet = {E164(2), E164(4), E164(6), E164(8)};
  });
  ClearPosted();
  TextPage("user", 10, Users(1, 10));
  EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"u1@orb.test", "u3@orb.test", "u5@orb.test", "u7@orb.test",
                                                      "u9@orb.test", "u10@orb.test"}));
  // The skipped members count towards the total: 6 listed and 4 present make 10, so the search is
  // complete after this page. Counting the listed ones alone would leave it waiting for four more.
  EXPECT_EQ(State().existInMeetingMemberCount, 4u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImTempSubscribe_Req, {Handle(), {"mt.TImNO", "no: 'u1@orb.test'"}}));
  // ExpectPosted has already taken the request for u1, so five of the six are left.
  EXPECT_EQ(TakeSubscriptions(), 5u);
  EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(PickerResponsesTest, APageTakesAtMostTenUsers) {
  Search(orb::SelectContactTypeCreateChatroom, "u");
  // The page claims 12 users but carries ten records; the picker must not read beyond the tenth.
  TextPage("u", 40, Users(1, 10), 12);
  EXPECT_EQ(SearchedJids().size(), 10u);
}

TEST_F(PickerResponsesTest, KeysAndSubscriptionsPerMode) {
  struct Case {
    int32_t mode;
    std::string present;  // the key of user 2 in this mode
    size_t subscriptions;
  };
  // Three kinds of key are in use: the E.164 number for adding to a running meeting, the niid for
  // the two agenda modes and the JID for the rest. The three meeting modes subscribe to the users
  // they list, the other modes don't.
  const Case cases[] = {
      {orb::SelectContactTypeCreateChatroom, "u2@orb.test", 0},
      {orb::SelectContactTypeAddMeetingMemberForCreate, "u2@orb.test", 2},
      {orb::SelectContactTypeAddMeetingMemberInMeeting, E164(2), 2},
      {orb::SelectContactTypeCreateMultiMeeting, "u2@orb.test", 2},
      {orb::SelectContactTypeAddChatroomMember, "u2@orb.test", 0},
      {orb::SelectContactTypeAddMemberForCreateAgenda, "niid-u2", 0},
      {orb::SelectContactTypeAddMemberForModifyAgenda, "niid-u2", 0},
  };
  for (const Case& c : cases) {
    // Names the mode in the message when a check inside the loop fails.
    SCOPED_TRACE(c.mode);
    Search(c.mode, "u");
    // User 2 is present by the mode's key; user 3 is chosen by it.
    EditPicker([&c](SelectContactModel::PickerState& s) {
      // The second value begins with user 2's JID but is nobody's key, so keys have to be compared
      // whole.
      s.existMemberJidSet = {c.present, "u2@orb.test-not-a-key"};
      auto chosen = std::make_shared<orb::ContactData>();
      chosen->jid = "u3@orb.test";
      chosen->niid = "niid-u3";
      chosen->e164 = E164(3);
      // The chosen contact carries all three ids, so one and the same record can be matched in
      // each mode.
      s.selectedContactArray = {Entry(chosen, true)};
    });
    ClearPosted();
    // User 2 is counted as present and the other two are listed: 1 + 2 reaches the total of 3.
    ConditionPage(3, Users(1, 3));
    EXPECT_EQ(SearchedJids(), (std::vector<std::string>{"u1@orb.test", "u3@orb.test"}));
    EXPECT_EQ(State().existInMeetingMemberCount, 1u);
    const auto items = picker->searchedContactsArray();
    // ASSERT keeps the indexing below within the list; a failure ends the whole test, not just
    // this mode.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].entry->selected);
    EXPECT_TRUE(items[1].entry->selected);
    EXPECT_EQ(TakeSubscriptions(), c.subscriptions);
    EXPECT_EQ(rec->flags("searchUsers"), (std::vector<std::pair<bool, bool>>{{false, true}}));
  }
}

TEST_F(PickerResponsesTest, ClosedPickerDropsEverything) {
  Search(orb::SelectContactTypeAddMeetingMemberForCreate, "u");
  // Closing is drained and its requests are cleared before the first answer is posted, so whatever
  // is found afterwards comes from the answers.
  picker->setViewIsShown(false);
  DrainAll();
  ClearPosted();
  TextPage("u", 2, Users(1, 2));
  ConditionPage(2, Users(1, 2));
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TImNO_Api no;
  std::memset(&no, 0, sizeof no);
  Put(no.achNo, "u1@orb.test");
  PostEvent(5149, comm, no);
  PushPresence({Presence("u1@orb.test", kImOnline, kImOnline, false)});
  DrainAll();
  EXPECT_TRUE(SearchedJids().empty());
  EXPECT_EQ(State().existInMeetingMemberCount, 0u);
  ExpectNothingPosted();
  // The notices were last cleared in Search(), so closing the picker must not have caused one
  // either.
  EXPECT_TRUE(rec->all().empty());
}

// ---- subscriptions and presence

TEST_F(PickerResponsesTest, SubscriptionAnswerAsksForThePresence) {
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TImNO_Api no;
  std::memset(&no, 0, sizeof no);
  Put(no.achNo, "u1@orb.test");
  // The struct order matters: the common answer first, then the number, whose JID goes into the
  // presence request.
  PostEvent(5149, comm, no);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetUsersState_Req,
                           {Handle(), {"mt.TImNOList", "array_count: 1 array { no: 'u1@orb.test' }"}}));
  // Holds because ExpectPosted takes the request it finds; a second one would show up here.
  ExpectNothingPosted();
}

TEST_F(PickerResponsesTest, PresenceAnswerUpdatesTheFirstPlatformEntry) {
  Search(orb::SelectContactTypeAddMeetingMemberForCreate, "u");
  // A local hit with the same JID ahead of the platform entries is not
  // this answer's kind.
  const auto hit = OrgUser("u1", 6);
  hit->jid = "u1@orb.test";
  // Has to follow Search(), which empties the list, and come before the page, so that the local
  // hit is item 0 and the platform's u1 item 1.
  EditPicker([hit](SelectContactModel::PickerState& s) {
    s.searchedContactsArray.push_back({orb::OrganizationData::make(hit, false), nullptr});
  });
  TextPage("u", 2, Users(1, 2));
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TImUserStateList_Api list;
  std::memset(&list, 0, sizeof list);
  list.dwArrayNum = 0;  // the first entry counts whatever the count says
  Put(list.atArray[0].achNo, "u1@orb.test");
  // Conference, 5 on the wire, is expected as 3 in the entry.
  list.atArray[0].emState = kImConference;
  rec->clear();
  PostEvent(5106, comm, list);
  DrainAll();
  const auto items = picker->searchedContactsArray();
  ASSERT_EQ(items.size(), 3u);
  // The local hit keeps its 6 although its JID matches and it comes first.
  EXPECT_EQ(items[0].row->user()->state, 6u);
  EXPECT_EQ(items[1].entry->contactData->state.value_or(0), 3);
  EXPECT_EQ(rec->count("searchContactsEnd"), 1u);

  // Nobody of that JID: the window still hears of the answer.
  Put(list.atArray[0].achNo, "nobody@orb.test");
  PostEvent(5106, comm, list);
  DrainAll();
  EXPECT_EQ(rec->count("searchContactsEnd"), 2u);
}

TEST_F(PickerResponsesTest, StrangerPresenceUsesTheBestState) {
  // This notice arrives as a notification, not as a numbered event: the struct travels boxed under
  // "object", together with its type name.
  const auto post = [this](const TDeviceOnlineState_Api& s) {
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set("object", mtc::platform::Box::of(s, "TDeviceOnlineState_Api"));
    PostNote("StrangerStateChanged", info);
    DrainAll();
  };
  // An empty search list: nothing.
  post(Presence("u1@orb.test", kImOnline, kImOnline, false));
  EXPECT_EQ(rec->count("searchContactsEnd"), 0u);

  Search(orb::SelectContactTypeAddMeetingMemberForCreate, "u");
  TextPage("u", 2, Users(1, 2));
  rec->clear();
  // The two states differ on purpose: the device's own 5 would be stored as 3, while the best
  // state 2 becomes 5.
  post(Presence("u2@orb.test", kImConference, kImLeave, false));
  const auto items = picker->searchedContactsArray();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].entry->contactData->state.value_or(0), 5);
  EXPECT_EQ(rec->count("searchContactsEnd"), 1u);
}

TEST_F(PickerResponsesTest, PushedPresenceUpdatesCacheSearchAndSelection) {
  // The same person as a tree row, a local search hit and a chosen entry.
  const auto cached = OrgUser("kim", 6);
  const auto hit = OrgUser("kim", 6);
  const auto chosen = OrgUser("kim", 6);
  const auto other = OrgUser("sam", 6);
  // The key comes from the generated user, so the push matches all three copies, whatever form the
  // JID has.
  const std::string jid = cached->jid.value_or("");
  EditPicker([&](SelectContactModel::PickerState& s) {
    // One row object goes into both the cache and the shown rows, as in a real tree, so a single
    // update reaches both.
    auto row = orb::OrganizationData::make(cached, false);
    // Another user stands ahead of the wanted one, so the search must go past the first row of a
    // department.
    s.organizationDictionary[orb::SelectContactModel::departmentKey("d1", 1)] = {orb::OrganizationData::make(other, false), row};
    s.currentDataArray = {row};
    s.searchedContactsArray = {{orb::OrganizationData::make(hit, false), nullptr}};
    // The contact itself is empty: the chosen entry can only be matched through its directory
    // user.
    auto entry = Entry(std::make_shared<orb::ContactData>(), true, chosen);
    s.selectedContactArray = {entry};
  });
  rec->clear();
  PushPresence({Presence(jid, kImOnline, kImOnline, false)});
  EXPECT_EQ(cached->state, 2u);
  EXPECT_EQ(hit->state, 2u);
  EXPECT_EQ(chosen->state, 2u);
  EXPECT_EQ(other->state, 6u);
  // One notice for each list, although the cached row and the search hit both changed.
  EXPECT_EQ(rec->flags("contactsUpdate"), (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_EQ(rec->flags("selectedUpdate"), (std::vector<std::pair<bool, bool>>{{false, false}}));
  // The snapshot shows the change.
  EXPECT_EQ(picker->currentDataArray().at(0)->user()->state, 2u);

  // The user's own other device: only the cache follows.
  rec->clear();
  // With self set, conference (3) reaches the cached row, while the search hit and the chosen
  // entry stay at the 2 from the first push.
  PushPresence({Presence(jid, kImConference, kImConference, true)});
  EXPECT_EQ(cached->state, 3u);
  EXPECT_EQ(hit->state, 2u);
  EXPECT_EQ(chosen->state, 2u);
  EXPECT_EQ(rec->count("contactsUpdate"), 1u);  // the row is shown
  EXPECT_EQ(rec->count("selectedUpdate"), 1u);  // R carried into the selected pass
}

TEST_F(PickerResponsesTest, PushedPresenceOfSomebodyNotShownRedrawsNothing) {
  const auto cached = OrgUser("kim", 6);
  // The user is placed in the cache but not in currentDataArray, as in a department that was
  // loaded and is now closed.
  EditPicker([&](SelectContactModel::PickerState& s) {
    s.organizationDictionary[orb::SelectContactModel::departmentKey("d1", 1)] = {orb::OrganizationData::make(cached, false)};
    // A platform entry of the same JID is not this push's kind.
    auto contact = std::make_shared<orb::ContactData>();
    contact->jid = cached->jid;
    contact->state = 6;
    s.searchedContactsArray = {{nullptr, Entry(contact)}};
  });
  rec->clear();
  PushPresence({Presence(cached->jid.value_or(""), kImOnline, kImOnline, false)});
  // The cached state is updated all the same, so the row will be right when it is shown again.
  EXPECT_EQ(cached->state, 2u);
  EXPECT_EQ(picker->searchedContactsArray().at(0).entry->contactData->state.value_or(0), 6);
  EXPECT_TRUE(rec->all().empty());
  // A push with no items must not cause a redraw either.
  PushPresence({});
  EXPECT_TRUE(rec->all().empty());
}

}  // namespace pickerresponsestest
