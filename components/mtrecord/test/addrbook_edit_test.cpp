// The address book's edits: groups and contacts added, changed and
// deleted, what each answers and notifies, the contact limit, new serial
// numbers, and the name the call records take from the book.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "addrbook_steps.h"
#include "local_roster_handler.h"
#include "mtbustest/body_values.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "record_fixture.h"

namespace {

using addrbooktest::AddContact;
using addrbooktest::AddGroup;
using addrbooktest::Ask;
using addrbooktest::Contact;
using addrbooktest::ContactsOfBook;
using addrbooktest::Err;
using addrbooktest::Group;
using addrbooktest::GroupsOfBook;
using addrbooktest::InitBook;
using addrbooktest::Names;
using addrbooktest::RootGroup;
using recordtest::RecordFixture;

// An edit's answer: the notification first when it succeeded, then the reply.
std::vector<std::string> EditAnswer(std::string_view ntf, std::string_view rsp, int err) {
  if (err != 0) return {std::string(rsp)};
  return {std::string(ntf), std::string(rsp)};
}

TEST(AddrBookEditTest, AddGroupAnswersTheNewGroupOrTheRequestUnchanged) {
  RecordFixture fx;
  InitBook(fx);
  const uint32_t top = AddGroup(fx, "Top", 0);
  struct Case {
    const char* name;
    mt::TAddrBookGroupInfo group;
    int err;
    uint32_t level;  // of the new group
  } const cases[] = {
      {"below the root", Group("Sales", 0, 77), 0, 1},
      {"below a group", Group("East", top), 0, 2},
      {"an empty name", Group("", 0), 100, 0},
      {"no group has the parent", Group("Lost", 4242), 102, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = fx.ReadFile("LocalRoster.xml");
    auto got = Ask(fx, ev::Ev_MT_AddrBookAddGroup_Req, {&c.group});
    ASSERT_EQ(Names(got), EditAnswer(ev::Ev_MT_AddrBookAddGroup_Ntf, ev::Ev_MT_AddrBookAddGroup_Rsp, c.err));
    auto& rsp = got.back();
    EXPECT_EQ(Err(rsp), c.err);
    if (c.err != 0) {
      rsp.WithBody(1, c.group);
      EXPECT_EQ(fx.ReadFile("LocalRoster.xml"), before) << "nothing saved";
      continue;
    }
    const auto* added = rsp.Msg().GetBody<mt::TAddrBookGroupInfo>(1);
    ASSERT_NE(added, nullptr);
    got.front().WithBody(0, *added);
    EXPECT_EQ(added->groupname(), c.group.groupname());
    EXPECT_EQ(added->parentgroupsn(), c.group.parentgroupsn());
    EXPECT_EQ(added->grouplevel(), c.level);
    EXPECT_NE(added->groupsn(), 0u);
    EXPECT_NE(added->groupsn(), 77u) << "the serial number is the book's";
    EXPECT_NE(fx.ReadFile("LocalRoster.xml").find(c.group.groupname()), std::string::npos) << "saved";
  }
  EXPECT_EQ(GroupsOfBook().size(), 4u);
}

TEST(AddrBookEditTest, GroupsAddedWithinOneSecondAllSurvive) {
  RecordFixture fx;
  InitBook(fx);
  std::set<uint32_t> sns;
  for (int i = 0; i < 20; ++i) sns.insert(AddGroup(fx, "G" + std::to_string(i), 0));
  EXPECT_EQ(sns.size(), 20u);
  EXPECT_EQ(sns.count(0), 0u);
  EXPECT_EQ(GroupsOfBook().size(), 21u);
  std::set<uint32_t> contacts;
  for (int i = 0; i < 20; ++i) contacts.insert(AddContact(fx, Contact("C" + std::to_string(i), 0)));
  EXPECT_EQ(contacts.size(), 20u);
  EXPECT_EQ(ContactsOfBook().size(), 20u);
}

TEST(AddrBookEditTest, ModifyGroupReplacesTheGroupAsAWhole) {
  RecordFixture fx;
  InitBook(fx);
  const uint32_t a = AddGroup(fx, "A", 0);
  const uint32_t b = AddGroup(fx, "B", 0);
  mt::TAddrBookGroupInfo moved = Group("B2", a, b);  // no grouplevel
  struct Case {
    const char* name;
    mt::TAddrBookGroupInfo group;
    int err;
  } const cases[] = {
      {"an empty name", Group("", 0, b), 100},
      {"no group has the parent", Group("B2", 999, b), 102},
      {"no group has the serial number", Group("X", 0, 31337), 101},
      {"moved below A and renamed", moved, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Ask(fx, ev::Ev_MT_AddrBookModifyGroup_Req, {&c.group});
    ASSERT_EQ(Names(got), EditAnswer(ev::Ev_MT_AddrBookModifyGroup_Ntf, ev::Ev_MT_AddrBookModifyGroup_Rsp, c.err));
    EXPECT_EQ(Err(got.back()), c.err);
    got.back().WithBody(1, c.group);
    if (c.err == 0) got.front().WithBody(0, c.group);
  }
  EXPECT_EQ(addrbooktest::Sorted(GroupsOfBook()),
            addrbooktest::Sorted({"@99999", "A@0", "B2@" + std::to_string(a)}));
  for (const auto& [key, g] : RecordFixture::Roster().m_mapGroup) {
    if (g.groupsn() == b) {
      EXPECT_FALSE(g.has_grouplevel()) << "absent in the request, absent in the book";
    }
  }
}

TEST(AddrBookEditTest, DeleteGroupTakesItsSubtreeAndDeletesOrMovesItsContacts) {
  struct Case {
    const char* name;
    bool keep;
    std::vector<std::string> contacts;
  } const cases[] = {
      {"members deleted", false, {"Root member@0", "Other member@other"}},
      {"members kept in the root group", true,
       {"Root member@0", "A member@0", "A1 member@0", "A11 member@0", "Other member@other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFixture fx;
    InitBook(fx);
    const uint32_t a = AddGroup(fx, "A", 0);
    const uint32_t a1 = AddGroup(fx, "A1", a);
    const uint32_t a11 = AddGroup(fx, "A11", a1);
    const uint32_t other = AddGroup(fx, "Other", 0);
    for (const auto& [name, group] : std::vector<std::pair<std::string, uint32_t>>{
             {"Root member", 0}, {"A member", a}, {"A1 member", a1}, {"A11 member", a11}, {"Other member", other}}) {
      (void)AddContact(fx, Contact(name, group));
    }
    const mt::TU32 sn = mtpbtest::U32(a);
    const mt::TBOOL32 keep = mtpbtest::Bool(c.keep);
    auto got = Ask(fx, ev::Ev_MT_AddrBookDelGroup_Req, {&sn, &keep});
    ASSERT_EQ(Names(got), EditAnswer(ev::Ev_MT_AddrBookDelGroup_Ntf, ev::Ev_MT_AddrBookDelGroup_Rsp, 0));
    got.front().WithBodyCount(2).With(sn).With(keep);
    got.back().WithBodyCount(2).WithBody(1, sn);
    EXPECT_EQ(Err(got.back()), 0);
    EXPECT_EQ(GroupsOfBook(), (std::vector<std::string>{"@99999", "Other@0"}));
    std::vector<std::string> expected;
    for (std::string e : c.contacts) {
      if (e.ends_with("@other")) e = e.substr(0, e.size() - 5) + std::to_string(other);
      expected.push_back(e);
    }
    EXPECT_EQ(addrbooktest::Sorted(ContactsOfBook()), addrbooktest::Sorted(expected));
    // The file holds what the book holds.
    fx.Restart();
    InitBook(fx);
    EXPECT_EQ(GroupsOfBook(), (std::vector<std::string>{"@99999", "Other@0"}));
    EXPECT_EQ(ContactsOfBook().size(), expected.size());
  }
}

TEST(AddrBookEditTest, DeleteGroupRefusesTheRootGroupAndAnUnknownOne) {
  RecordFixture fx;
  InitBook(fx);
  (void)AddContact(fx, Contact("Alice", 0));
  for (const uint32_t sn : {0u, 4242u}) {
    SCOPED_TRACE(sn);
    const mt::TU32 body = mtpbtest::U32(sn);
    const mt::TBOOL32 keep = mtpbtest::Bool(false);
    auto got = Ask(fx, ev::Ev_MT_AddrBookDelGroup_Req, {&body, &keep});
    ASSERT_EQ(Names(got), std::vector<std::string>{ev::Ev_MT_AddrBookDelGroup_Rsp});
    EXPECT_EQ(Err(got[0]), 101);
    got[0].WithBody(1, body);
    EXPECT_EQ(GroupsOfBook(), std::vector<std::string>{"@99999"});
    EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alice@0"});
  }
  // Without its flag the request is dropped.
  const mt::TU32 only = mtpbtest::U32(0);
  EXPECT_TRUE(Ask(fx, ev::Ev_MT_AddrBookDelGroup_Req, {&only}).empty());
}

TEST(AddrBookEditTest, AHandEditedCycleOfGroupsIsDeletedWhole) {
  RecordFixture fx;
  // 10 and 20 name each other as parent, and below 10 hangs a group
  // numbered 99999, the number the root group names as its parent: the
  // delete ends, and the root group stays.
  fx.WriteFile("LocalRoster.xml",
               addrbooktest::BookFile({RootGroup(), Group("Ten", 20, 10), Group("Twenty", 10, 20),
                                       Group("Odd", 10, 99999), Group("Keep", 0, 30)},
                                      {Contact("In twenty", 20)}));
  InitBook(fx);
  const mt::TU32 sn = mtpbtest::U32(10);
  const mt::TBOOL32 keep = mtpbtest::Bool(true);
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookDelGroup_Req, {&sn, &keep}).back()), 0);
  EXPECT_EQ(GroupsOfBook(), (std::vector<std::string>{"@99999", "Keep@0"}));
  EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"In twenty@0"});
}

TEST(AddrBookEditTest, ContactsAddedChangedAndDeleted) {
  RecordFixture fx;
  InitBook(fx);
  const uint32_t g = AddGroup(fx, "G", 0);
  const uint32_t alice = AddContact(fx, Contact("Alice", g, "1001"));
  ASSERT_NE(alice, 0u);
  struct Case {
    const char* name;
    std::string_view req;
    std::string_view ntf;
    std::string_view rsp;
    mt::TAddrBookRosterInfo contact;
    int err;
  } const cases[] = {
      {"add: an empty name", ev::Ev_MT_AddrBookAddRoster_Req, ev::Ev_MT_AddrBookAddRoster_Ntf,
       ev::Ev_MT_AddrBookAddRoster_Rsp, Contact("", 0), 104},
      {"add: no group has the parent", ev::Ev_MT_AddrBookAddRoster_Req, ev::Ev_MT_AddrBookAddRoster_Ntf,
       ev::Ev_MT_AddrBookAddRoster_Rsp, Contact("Bob", 999), 102},
      {"modify: an empty name", ev::Ev_MT_AddrBookModifyRoster_Req, ev::Ev_MT_AddrBookModifyRoster_Ntf,
       ev::Ev_MT_AddrBookModifyRoster_Rsp, Contact("", g, "", alice), 104},
      {"modify: no group has the parent", ev::Ev_MT_AddrBookModifyRoster_Req, ev::Ev_MT_AddrBookModifyRoster_Ntf,
       ev::Ev_MT_AddrBookModifyRoster_Rsp, Contact("Alice", 999, "", alice), 102},
      {"modify: no contact has the serial number", ev::Ev_MT_AddrBookModifyRoster_Req,
       ev::Ev_MT_AddrBookModifyRoster_Ntf, ev::Ev_MT_AddrBookModifyRoster_Rsp, Contact("Alice", g, "", 31337), 103},
      {"modify: moved to the root group, new number", ev::Ev_MT_AddrBookModifyRoster_Req,
       ev::Ev_MT_AddrBookModifyRoster_Ntf, ev::Ev_MT_AddrBookModifyRoster_Rsp, Contact("Alicia", 0, "2002", alice),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Ask(fx, c.req, {&c.contact});
    ASSERT_EQ(Names(got), EditAnswer(c.ntf, c.rsp, c.err));
    EXPECT_EQ(Err(got.back()), c.err);
    got.back().WithBody(1, c.contact);
    if (c.err == 0) got.front().WithBody(0, c.contact);
  }
  EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alicia@0"});
  EXPECT_NE(fx.ReadFile("LocalRoster.xml").find("2002"), std::string::npos);

  // Delete: an unknown serial number answers 102 and notifies nothing.
  const mt::TU32 unknown = mtpbtest::U32(31337);
  auto got = Ask(fx, ev::Ev_MT_AddrBookDelRoster_Req, {&unknown});
  ASSERT_EQ(Names(got), std::vector<std::string>{ev::Ev_MT_AddrBookDelRoster_Rsp});
  EXPECT_EQ(Err(got[0]), 102);
  got[0].WithBody(1, unknown);
  const mt::TU32 sn = mtpbtest::U32(alice);
  got = Ask(fx, ev::Ev_MT_AddrBookDelRoster_Req, {&sn});
  ASSERT_EQ(Names(got), EditAnswer(ev::Ev_MT_AddrBookDelRoster_Ntf, ev::Ev_MT_AddrBookDelRoster_Rsp, 0));
  got[0].With(sn);
  EXPECT_EQ(Err(got[1]), 0);
  got[1].WithBody(1, sn);
  EXPECT_TRUE(ContactsOfBook().empty());
  EXPECT_EQ(fx.ReadFile("LocalRoster.xml").find("Alicia"), std::string::npos);
}

TEST(AddrBookEditTest, TheThousandAndFirstContactIsRefused) {
  RecordFixture fx;
  std::vector<mt::TAddrBookRosterInfo> contacts;
  for (uint32_t i = 0; i < 1000; ++i) contacts.push_back(Contact("C" + std::to_string(i), 0, "", 100 + i));
  fx.WriteFile("LocalRoster.xml", addrbooktest::BookFile({RootGroup()}, contacts));
  InitBook(fx);
  ASSERT_EQ(RecordFixture::Roster().m_mapRoster.size(), 1000u);
  const mt::TAddrBookRosterInfo extra = Contact("One too many", 0);
  auto got = Ask(fx, ev::Ev_MT_AddrBookAddRoster_Req, {&extra});
  ASSERT_EQ(Names(got), std::vector<std::string>{ev::Ev_MT_AddrBookAddRoster_Rsp});
  EXPECT_EQ(Err(got[0]), 11);
  got[0].WithBody(1, extra);
  // One deleted, one fits again: its serial number is none of the others'.
  const mt::TU32 sn = mtpbtest::U32(100);
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookDelRoster_Req, {&sn}).back()), 0);
  const uint32_t added = AddContact(fx, extra);
  std::set<uint32_t> sns;
  for (const auto& [key, r] : RecordFixture::Roster().m_mapRoster) sns.insert(r.sn());
  EXPECT_EQ(sns.size(), 1000u);
  EXPECT_EQ(sns.count(added), 1u);
}

TEST(AddrBookEditTest, RequestsWithoutTheirBodiesAreDropped) {
  RecordFixture fx;
  InitBook(fx);
  const mt::TString wrong = mtpbtest::Str("x");
  for (std::string_view name : {ev::Ev_MT_AddrBookAddGroup_Req, ev::Ev_MT_AddrBookModifyGroup_Req,
                                ev::Ev_MT_AddrBookAddRoster_Req, ev::Ev_MT_AddrBookDelRoster_Req,
                                ev::Ev_MT_AddrBookModifyRoster_Req, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Req,
                                ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req,
                                ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Req,
                                ev::Ev_MT_AddrBookSearch_Req, ev::Ev_MT_AddrBookGetNumByGroupSn_Req,
                                ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Ask(fx, name).empty());
    EXPECT_TRUE(Ask(fx, name, {&wrong, &wrong}).empty() || name == ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req);
  }
  EXPECT_EQ(GroupsOfBook(), std::vector<std::string>{"@99999"});
}

TEST(AddrBookEditTest, TheCallRecordsTakeTheNameOfTheFirstMatchingContact) {
  RecordFixture fx;
  InitBook(fx);
  mt::TAddrBookRosterInfo alice = Contact("Alice", 0, "1001");
  alice.set_h323id("alice.room");
  alice.set_ip("10.0.0.1");
  alice.set_tele("555-1");
  alice.set_describe("front desk");
  mt::TAddrBookRosterInfo bob = Contact("Bob", 0, "1002");
  fx.WriteFile("LocalRoster.xml", addrbooktest::BookFile({RootGroup()}, {alice, bob}));
  InitBook(fx);
  const auto record = [](const char* field, const std::string& value) {
    mt::TMTCallRecord r;
    const std::string f = field;
    if (f == "h323id") r.set_h323id(value);
    if (f == "e164") r.set_e164(value);
    if (f == "ip") r.set_ip(value);
    if (f == "phonenumber") r.set_phonenumber(value);
    if (f == "describe") r.set_describe(value);
    return r;
  };
  struct Case {
    const char* field;
    std::string value;
    std::string name;  // "kept" when unchanged
  } const cases[] = {
      {"h323id", "alice.room", "Alice"}, {"e164", "1002", "Bob"},       {"ip", "10.0.0.1", "Alice"},
      {"phonenumber", "555-1", "Alice"}, {"describe", "front desk", "Alice"}, {"describe", "1002", "Bob"},
      {"describe", "alice.room", "Alice"}, {"e164", "9999", "kept"},    {"e164", "", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    std::string name = "kept";
    EXPECT_EQ(RecordFixture::Roster().GetRosterNameByRecord(record(c.field, c.value), name), 1u);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
