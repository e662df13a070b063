// The client data's roster: groups and members with their ids and hidden
// members, the removal of a contact, the DMS member blocks, the flat API's
// paging, presence and capability queries, the roster file and the roster
// and DMS sections of the debug dump.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"

namespace roster_data_test {

// One recorded notification. The payload is copied into the vector so that a test can look at it
// after the callback has returned.
struct Note {
  uint32_t id;
  std::vector<uint8_t> data;
};

// Guards g_notes and g_printed, which the callbacks fill and the tests read. It is not recursive:
// code that holds it must not call anything that prints or raises a note, or the thread would
// block on itself.
std::mutex g_mutex;
std::vector<Note> g_notes;
std::string g_printed;

// Installed as g_pfnOnMessage in SetUp. A null payload is stored as an empty vector, whatever len
// says, so no null pointer is used as a range.
void OnNote(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* p = static_cast<const uint8_t*>(data);
  g_notes.push_back({id, p != nullptr ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()});
}

// Appends, so the text holds all output since SetUp or the last clear. The tests therefore search
// it for a fragment instead of comparing the whole.
void OnPrint(const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_printed += text;
}

// The record is zeroed first, so a part that Str2Jid does not write reads as an empty string.
TJidRecord Jid(const char* text) {
  TJidRecord jid = {};
  Str2Jid(text, &jid);
  return jid;
}

// Builds a roster entry for AddMember. The member id is not set here: AddMember writes it into the
// object it is given, which is why the tests pass a named variable and read dwMemberId from it
// afterwards.
TRosterMember Member(const char* jid, uint32_t subscription, uint32_t ask = 0, uint32_t type = 0,
                     const char* name = "", const char* bitrate = "") {
  TRosterMember m;
  m.jid = Jid(jid);
  m.dwSubscription = subscription;
  m.dwAsk = ask;
  m.dwType = type;
  CopyXmppText(name, m.szName, sizeof(m.szName));
  CopyXmppText(bitrate, m.szBitrate, sizeof(m.szBitrate));
  return m;
}

// Gives a contact one more online resource, creating the contact record if there is none. There is
// no search for an existing resource of that name, so a second call with the same name adds a
// second entry. The entry is allocated here and handed to the contact's list; no test deletes it.
// Takes the data lock itself.
void AddResource(const char* jid, const char* resource, int32_t presence, uint32_t audio = 0, uint32_t video = 0,
                 uint32_t call = 0) {
  JAutoLock lock;
  TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(Jid(jid));
  auto* r = new TResourceEntry();
  CopyXmppText(resource, r->szResource, sizeof(r->szResource));
  r->nPresence = presence;
  r->bAudio = audio;
  r->bVideo = video;
  r->bCall = call;
  contact->resources.push_back(r);
}

// The resource-name table of the capability queries (64 bytes a name).
std::vector<char> Names(const std::vector<std::string>& names) {
  // Name i starts at byte i * 64 and the rest of its slot stays zero. For {"np", "xx", "lk"} the
  // table has 192 bytes and "lk" starts at 128.
  std::vector<char> table(names.size() * 64, '\0');
  for (size_t i = 0; i < names.size(); ++i) CopyXmppText(names[i].c_str(), &table[i * 64], 64);
  return table;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture for all cases. They work on the one global g_cJingleData, so it is emptied both before
// and after each case; otherwise ids and groups of one case would shift the numbers expected by
// the next.
class RosterDataTest : public ::testing::Test {
 protected:
  // The data is emptied before the callbacks are installed, so cleaning up leftovers is not
  // recorded. The recordings are cleared last, which leaves each case with no notes and no text at
  // its start.
  void SetUp() override {
    Reset();
    XmppInitLogLevels();
    g_pfnOnMessage = OnNote;
    XmppSetOutputs(nullptr, OnPrint);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notes.clear();
    g_printed.clear();
  }
  // The callbacks are taken out before the reset, so nothing that the reset raises reaches the
  // recordings. The folder is deleted only if UseConfigFolder made one: with an empty dir_ there
  // is nothing to remove.
  void TearDown() override {
    g_pfnOnMessage = nullptr;
    XmppSetOutputs(nullptr, nullptr);
    Reset();
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  // Both calls are needed for an empty start: ResetSession starts the group and member ids over,
  // and ClearLists empties the DMS groups and blocks as well as the roster groups.
  static void Reset() {
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
  // Returns a copy made under the mutex, so the caller can walk it without holding the lock.
  std::vector<Note> Notes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_notes;
  }
  std::string Printed() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_printed;
  }
  // A login with a fresh config folder and the own JID alice@localhost.
  std::string UseConfigFolder(const char* node = "alice", const char* domain = "localhost") {
    // mkdtemp writes the final name into this array, so it cannot be a string literal. The folder
    // is remembered in dir_ for TearDown; since a second call would overwrite that name, call this
    // once per case.
    char pattern[] = "/tmp/roster_data_test.XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made != nullptr ? made : "";
    TLoginSettings login = {};
    CopyXmppText(node, login.szUserName, sizeof(login.szUserName));
    CopyXmppText(domain, login.szDomain, sizeof(login.szDomain));
    CopyXmppText(dir_.c_str(), login.szConfigPath, sizeof(login.szConfigPath));
    g_cJingleData.SetLoginInfo(login);
    TJidRecord self = {};
    CopyXmppText(node, self.node, sizeof(self.node));
    CopyXmppText(domain, self.domain, sizeof(self.domain));
    CopyXmppText("desk", self.resource, sizeof(self.resource));
    g_cJingleData.SetSelfJid(self);
    return dir_;
  }
  // Groups "work" (2) and "home" (3) and the default group (1); members as
  // the cases need them; the roster counts as received.
  void FillRoster() {
    // Six entries are made, five of them shown: bob in "work", dave, the phone, bob again in
    // "home", and eve. The phone has no subscription but counts as shown because its type is 3.
    // Many expected numbers below depend on this set and on its order, such as bob in "work"
    // having member id 1.
    JAutoLock lock;
    TRosterGroup* def = g_cJingleData.AddGroup("");
    TRosterGroup* work = g_cJingleData.AddGroup("work");
    TRosterGroup* home = g_cJingleData.AddGroup("home");
    TRosterMember m[] = {
        Member("bob@localhost", ROSTER_SUB_BOTH, 0, 0, "Bob", "768"),
        Member("carol@localhost", ROSTER_SUB_FROM),  // hidden
        Member("dave@localhost", ROSTER_SUB_TO, 0, 0, "Dave"),
        Member("+86100@localhost", ROSTER_SUB_NONE, 0, 3, "Phone"),
    };
    for (TRosterMember& member : m) g_cJingleData.AddMember(work, &member);
    TRosterMember bob = Member("bob@localhost", ROSTER_SUB_BOTH);
    g_cJingleData.AddMember(home, &bob);
    TRosterMember eve = Member("eve@localhost", ROSTER_SUB_BOTH);
    g_cJingleData.AddMember(def, &eve);
    // The group and member queries answer 59 as long as the roster has not been filled.
    g_cJingleData.m_bRosterReceived = 1;
  }

  // The folder made by UseConfigFolder; empty means none was made, and TearDown then deletes
  // nothing.
  std::string dir_;
};

// ---------------------------------------------------------------- groups and members

TEST_F(RosterDataTest, DefaultGroupHasIdOneAndNamedGroupsCountFromTwo) {
  JAutoLock lock;
  // Starts at a value the call does not return, so that a result of 0 or 1 proves the output was
  // written.
  uint32_t created = 9;
  TRosterGroup* def = g_cJingleData.AddGroup("", &created);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(created, 1u);
  EXPECT_EQ(def->dwGroupId, 1u);
  EXPECT_STREQ(def->szName, "");
  // The default group can be reached by two names, the empty one and this text. Both have to lead
  // to the same group, otherwise ungrouped contacts would be split over two.
  EXPECT_EQ(g_cJingleData.AddGroup("未分组联系人", &created), def);
  EXPECT_EQ(created, 0u);
  // The default group has a fixed id and leaves the counter alone, and the first named group still
  // gets 2.
  EXPECT_EQ(g_cJingleData.m_dwLastGroupId, 0u);
  TRosterGroup* work = g_cJingleData.AddGroup("work", &created);
  EXPECT_EQ(created, 1u);
  EXPECT_EQ(work->dwGroupId, 2u);
  EXPECT_EQ(g_cJingleData.AddGroup("home")->dwGroupId, 3u);
  EXPECT_EQ(g_cJingleData.AddGroup("work", &created), work);
  EXPECT_EQ(created, 0u);
  EXPECT_EQ(g_cJingleData.FindGroup(3), g_cJingleData.FindGroupByName("home"));
  EXPECT_EQ(g_cJingleData.FindGroupByName("未分组联系人"), def);
  EXPECT_EQ(g_cJingleData.FindGroup(0), nullptr);
  EXPECT_EQ(g_cJingleData.AddGroup(nullptr), nullptr);
  // Ids are not reused; the list keeps the order of creation.
  EXPECT_EQ(g_cJingleData.RemoveGroup(work), 1u);
  EXPECT_EQ(g_cJingleData.AddGroup("work")->dwGroupId, 4u);
  std::vector<uint32_t> ids;
  for (const TRosterGroup* g = g_cJingleData.m_pRosterGroups; g != nullptr; g = g->pNext) ids.push_back(g->dwGroupId);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 4}));
  // A group that is not in the list is refused with 0. This one lives on the stack, so removal
  // must not try to free it.
  TRosterGroup stranger;
  EXPECT_EQ(g_cJingleData.RemoveGroup(&stranger), 0u);
}

// The lookup has to cut the name in the same way as the stored one. Comparing all 80 characters
// with the stored 67 would find no match, and each AddGroup of a long name would make a further
// group.
TEST_F(RosterDataTest, LongGroupNamesAreCutToSixtySevenAndFoundAgain) {
  JAutoLock lock;
  const std::string name(80, 'g');
  TRosterGroup* group = g_cJingleData.AddGroup(name.c_str());
  EXPECT_EQ(std::strlen(group->szName), 67u);
  EXPECT_EQ(g_cJingleData.AddGroup(name.c_str()), group);
  EXPECT_EQ(g_cJingleData.FindGroupByName(name.c_str()), group);
}

// A member is hidden only if its type is 0, no request is pending and the subscription is none or
// from. One differing value shows it: {0, FROM, 1} is shown for its ask, {7, NONE, 0} for its
// type.
TEST_F(RosterDataTest, HiddenMembersTable) {
  struct Case {
    uint32_t type, subscription, ask;
    bool hidden;
  } cases[] = {
      {0, ROSTER_SUB_NONE, 0, true}, {0, ROSTER_SUB_FROM, 0, true},  {0, ROSTER_SUB_TO, 0, false},
      {0, ROSTER_SUB_BOTH, 0, false}, {0, ROSTER_SUB_FROM, 1, false}, {7, ROSTER_SUB_FROM, 0, false},
      {7, ROSTER_SUB_NONE, 0, false},
  };
  for (const Case& c : cases) {
    const TRosterMember m = Member("x@localhost", c.subscription, c.ask, c.type);
    EXPECT_EQ(IsUnlinkedRosterItem(m), c.hidden) << c.type << "/" << c.subscription << "/" << c.ask;
  }
}

// Counting goes by entries and not by contacts: bob in two groups gives 2, and carol, with no
// subscription, adds nothing.
TEST_F(RosterDataTest, AContactInTwoGroupsHasTwoEntriesAndIsCountedTwice) {
  JAutoLock lock;
  TRosterGroup* work = g_cJingleData.AddGroup("work");
  TRosterGroup* home = g_cJingleData.AddGroup("home");
  TRosterMember a = Member("bob@localhost", ROSTER_SUB_BOTH);
  TRosterMember b = Member("bob@localhost", ROSTER_SUB_BOTH);
  TRosterMember hidden = Member("carol@localhost", ROSTER_SUB_NONE);
  EXPECT_EQ(g_cJingleData.AddMember(work, &a), 1u);
  EXPECT_EQ(g_cJingleData.AddMember(home, &b), 1u);
  EXPECT_EQ(g_cJingleData.AddMember(home, &hidden), 1u);
  EXPECT_NE(a.dwMemberId, 0u);
  EXPECT_NE(a.dwMemberId, b.dwMemberId);
  EXPECT_EQ(g_cJingleData.CountVisibleMembers(), 2u);
  TRosterGroup* found_in = nullptr;
  // The id alone leads to the entry in "home", although the same JID is also in "work". Zero is
  // not an id and finds nothing.
  EXPECT_EQ(g_cJingleData.FindMemberById(b.dwMemberId, &found_in), home->pChild);
  EXPECT_EQ(found_in, home);
  EXPECT_EQ(g_cJingleData.FindMemberById(0), nullptr);
}

// AddMember returns 1 for a new entry and 0 for an update. The two are told apart by the JID
// without its resource, so bob@localhost/pc updates the entry of bob@localhost.
TEST_F(RosterDataTest, AddMemberOfTheSameBareJidUpdatesTheEntry) {
  JAutoLock lock;
  TRosterGroup* work = g_cJingleData.AddGroup("work");
  // Subscription from with no request pending makes a hidden entry. Adding it reports neither
  // flag, since nothing became visible and nothing shown went away.
  TRosterMember first = Member("bob@localhost", ROSTER_SUB_FROM, 0, 0, "Bob");
  uint32_t changed = 9, visible = 9, hidden = 9;
  EXPECT_EQ(g_cJingleData.AddMember(work, &first, nullptr, &changed, &visible, &hidden), 1u);
  EXPECT_EQ(visible, 0u);  // a new hidden member
  EXPECT_EQ(hidden, 0u);
  // The cases build on one another: each is applied to the entry as the case before left it, so
  // their order matters. A move between hidden and shown sets only visible or hidden, not changed,
  // as in the step from from to both. The last case sets two flags: the type goes from 0 to 2,
  // which is a change and also shows the member again.
  struct Case {
    const char* what;
    TRosterMember member;
    uint32_t changed, visible, hidden;
  } cases[] = {
      {"becomes shown", Member("bob@localhost/pc", ROSTER_SUB_BOTH, 0, 0, "Bob"), 0, 1, 0},
      {"unchanged", Member("bob@localhost", ROSTER_SUB_BOTH, 0, 0, "Bob"), 0, 0, 0},
      {"renamed", Member("bob@localhost", ROSTER_SUB_BOTH, 0, 0, "Robert"), 1, 0, 0},
      {"bitrate", Member("bob@localhost", ROSTER_SUB_BOTH, 0, 0, "Robert", "384"), 1, 0, 0},
      {"becomes hidden", Member("bob@localhost", ROSTER_SUB_NONE, 0, 0, "Robert", "384"), 0, 0, 1},
      {"type", Member("bob@localhost", ROSTER_SUB_NONE, 0, 2, "Robert", "384"), 1, 1, 0},
  };
  for (Case& c : cases) {
    TRosterMember old;
    // All three outputs have to be written on each call. The variables carry over from round to
    // round, so "unchanged" would still see visible = 1 from the case before it.
    EXPECT_EQ(g_cJingleData.AddMember(work, &c.member, &old, &changed, &visible, &hidden), 0u) << c.what;
    EXPECT_EQ(c.member.dwMemberId, first.dwMemberId) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(visible, c.visible) << c.what;
    EXPECT_EQ(hidden, c.hidden) << c.what;
    EXPECT_EQ(old.dwMemberId, first.dwMemberId) << c.what;
    EXPECT_STREQ(work->pChild->szName, c.member.szName) << c.what;
  }
  EXPECT_EQ(work->pChild->pNext, nullptr);
  EXPECT_STREQ(work->pChild->szBitrate, "384");
}

// Checks the order of events when a contact goes: its entries group by group, then the group
// itself. "home" is marked as removed and bob is its last member, so it disappears with him.
// "work" is not marked and still has other members, so it stays.
TEST_F(RosterDataTest, RemovingTheLastMemberOfARemovedGroupRaisesMemberThenGroupDeleted) {
  FillRoster();
  uint32_t bob_work = 0, bob_home = 0, group_id = 0;
  {
    // The ids are noted before the removal, because the entries that carry them are gone
    // afterwards. The lock is released at the end of this block, before AddResource takes it
    // again.
    JAutoLock lock;
    TRosterGroup* home = g_cJingleData.FindGroupByName("home");
    home->bRemoved = 1;
    group_id = home->dwGroupId;
    bob_home = home->pChild->dwMemberId;
    bob_work = g_cJingleData.FindGroupByName("work")->pChild->dwMemberId;
    TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(Jid("bob@localhost"));
    contact->groupNames = {"work", "home"};
    CopyXmppText("Bob", contact->szName, sizeof(contact->szName));
    contact->dwSubscription = ROSTER_SUB_BOTH;
  }
  AddResource("bob@localhost", "pc", PRESENCE_ONLINE);
  g_cJingleData.RemoveContact(Jid("bob@localhost"));
  const auto notes = Notes();
  // Two entries and one group give three notes. The entry in "work" comes first because that group
  // was created before "home".
  ASSERT_EQ(notes.size(), 3u);
  uint32_t id = 0;
  EXPECT_EQ(notes[0].id, ON_DMS_MEMBER_DEL);
  // The payload of a member deletion is the bare 4-byte member id. It is copied out with memcpy
  // because a byte vector is not a uint32_t object.
  ASSERT_EQ(notes[0].data.size(), 4u);
  std::memcpy(&id, notes[0].data.data(), 4);
  EXPECT_EQ(id, bob_work);
  EXPECT_EQ(notes[1].id, ON_DMS_MEMBER_DEL);
  std::memcpy(&id, notes[1].data.data(), 4);
  EXPECT_EQ(id, bob_home);
  EXPECT_EQ(notes[2].id, ON_DMS_GROUP_DEL);
  // A group deletion carries two 32-bit words: the group id and then 0.
  ASSERT_EQ(notes[2].data.size(), 8u);
  uint32_t info[2] = {};
  std::memcpy(info, notes[2].data.data(), 8);
  EXPECT_EQ(info[0], group_id);
  EXPECT_EQ(info[1], 0u);
  // No worker here: the delete-group headline has no client to go out on.
  EXPECT_NE(Printed().find("no XMPP client, group [home] not announced"), std::string::npos) << Printed();
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("home"), nullptr);
  ASSERT_NE(g_cJingleData.FindGroupByName("work"), nullptr);
  // The contact record outlives its roster entries. Name, subscription and groups are emptied,
  // while the resources remain, so the presence is still known.
  TMemberGroup* contact = g_cJingleData.FindMemberGroup(Jid("bob@localhost"));
  ASSERT_NE(contact, nullptr);
  EXPECT_TRUE(contact->groupNames.empty());
  EXPECT_STREQ(contact->szName, "");
  EXPECT_EQ(contact->dwSubscription, 0u);
  EXPECT_EQ(contact->resources.size(), 1u);  // the presence stays
}

// Hidden members take no part in the notes, so removing carol raises no deletion. The count is 5
// both before and after, as she was not in it.
TEST_F(RosterDataTest, RemovingAHiddenContactRaisesNothing) {
  FillRoster();
  g_cJingleData.RemoveContact(Jid("carol@localhost"));
  EXPECT_TRUE(Notes().empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.CountVisibleMembers(), 5u);
}

TEST_F(RosterDataTest, DeleteGroupNoticeForm) {
  // The caller owns the returned element. The group name holds a control character, which XML 1.0
  // does not allow, and a multi-byte one: the first has to become '*' and the second must survive.
  // The hex escape ends at the 'i', which is not a hex digit.
  std::unique_ptr<buzz::XmlElement> notice(
      jingle_data_roster::BuildDeleteGroupNotice("alice@localhost", "fr\x01iends 友"));
  const std::string text = notice->Str("jabber:client");
  EXPECT_EQ(notice->Attr(buzz::QName("", "to")), "alice@localhost");
  EXPECT_EQ(notice->Attr(buzz::QName("", "type")), "headline");
  const std::string id = notice->Attr(buzz::QName("", "id"));
  // The id is "green" followed by eight more characters. The search with rfind from position 0 is
  // a test for the prefix.
  EXPECT_EQ(id.size(), 13u);
  EXPECT_EQ(id.rfind("green", 0), 0u);
  const buzz::XmlElement* operation = notice->FirstElement();
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->Name(), buzz::QName("jabber:iq:register", "operation"));
  EXPECT_EQ(operation->Attr(buzz::QName("", "type")), "delete group");
  const buzz::XmlElement* item = operation->FirstElement();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name().LocalPart(), "item");
  EXPECT_NE(item->Name().Namespace().find("/chatroom"), std::string::npos);
  EXPECT_EQ(item->BodyText(), "fr*iends 友");  // made safe
}

// ---------------------------------------------------------------- DMS members

TDmsMember DmsMember(const char* jid, uint64_t serial, uint64_t group, const char* name) {
  // The info field is a byte array that carries the name as text, hence the casts here and in the
  // tests that read it. The rest of the record is zero, including the bitrate and reserved parts.
  TDmsMember m = {};
  CopyXmppText(jid, m.szJid, sizeof(m.szJid));
  m.dwSerial = serial;
  m.dwGroupId = group;
  CopyXmppText(name, reinterpret_cast<char*>(m.abyInfo), sizeof(m.abyInfo));
  return m;
}

// Blocks 0 to 8 take 26 members each, 234 in all, so serial s lands in block (s - 1) / 26. A
// member that finds them full goes to block 9. The call returns the block, and the mask has one
// bit for each block that changed.
TEST_F(RosterDataTest, DmsMembersFillBlocksZeroToEightThenNine) {
  JAutoLock lock;
  uint64_t serial = 0;
  for (uint32_t block = 0; block < 9; ++block) {
    for (uint32_t i = 0; i < 26; ++i) {
      // Each member needs its own JID here: a repeated one would also update the older entries and
      // set their blocks' bits in the mask.
      char jid[64];
      std::snprintf(jid, sizeof(jid), "u%llu@localhost", static_cast<unsigned long long>(++serial));
      uint32_t mask = 0;
      EXPECT_EQ(g_cJingleData.AddDmsMember(DmsMember(jid, serial, 1, "x"), &mask), static_cast<int32_t>(block));
      EXPECT_EQ(mask, 1u << block);
    }
  }
  uint32_t mask = 0;
  EXPECT_EQ(g_cJingleData.AddDmsMember(DmsMember("new@localhost", 300, 1, "n"), &mask), 9);
  EXPECT_EQ(mask, 1u << 9);
  // The same JID in another group: a second entry, and the first one takes
  // the new name (blocks 0 and 9 change).
  mask = 0;
  EXPECT_EQ(g_cJingleData.AddDmsMember(DmsMember("u1@localhost", 301, 2, "renamed"), &mask), 9);
  EXPECT_EQ(mask, (1u << 0) | (1u << 9));
  EXPECT_STREQ(reinterpret_cast<const char*>(g_cJingleData.m_vDmsMembers[0][0]->abyInfo), "renamed");
  // A freed place in block 3 is taken first again.
  EXPECT_EQ(g_cJingleData.DelDmsMember(80), 3);
  EXPECT_EQ(g_cJingleData.DelDmsMember(80), -1);
  EXPECT_EQ(g_cJingleData.AddDmsMember(DmsMember("late@localhost", 302, 1, "l"), nullptr), 3);
  // Starts at a value that is neither a block nor the -1 for not found, so the checks below see
  // that it was written.
  int32_t block = -2;
  EXPECT_NE(g_cJingleData.FindDmsMember(302, &block), nullptr);
  EXPECT_EQ(block, 3);
  EXPECT_EQ(g_cJingleData.FindDmsMember(80, &block), nullptr);
  EXPECT_EQ(block, -1);
}

TEST_F(RosterDataTest, DmsMemberModifyGroupTestAndIds) {
  JAutoLock lock;
  // With two places to a block, serials 1 and 2 go to block 0, 3 and 4 to block 1, and 5 to block
  // 2. The size has to be set before the first member is added.
  g_cJingleData.m_dwDmsBlockSize = 2;
  g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 1, 10, "Bob"), nullptr);
  g_cJingleData.AddDmsMember(DmsMember("carol@localhost", 2, 10, "Carol"), nullptr);
  g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 3, 11, "Bob"), nullptr);    // block 1
  g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 4, 12, "Bob"), nullptr);    // block 1
  g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 5, 13, "Bob"), nullptr);    // block 2
  // Serial and group are 0 in the change, so the entries to modify are found by the JID alone. Bob
  // is in blocks 0, 1 and 2, which gives the mask 0x7.
  TDmsMember change = DmsMember("bob@localhost", 0, 0, "Robert");
  CopyXmppText("r1", reinterpret_cast<char*>(&change) + DMS_MEMBER_RESERVED_OFFSET, 32);
  EXPECT_EQ(g_cJingleData.ModifyDmsMember(change), 0x7u);
  const TDmsMember* bob = g_cJingleData.FindDmsMember(4);
  ASSERT_NE(bob, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(bob->abyInfo), "Robert");
  EXPECT_STREQ(reinterpret_cast<const char*>(bob) + DMS_MEMBER_RESERVED_OFFSET, "r1");
  // Carol shares block 0 with bob. The block is reported as changed, but her entry keeps its name.
  EXPECT_STREQ(reinterpret_cast<const char*>(g_cJingleData.FindDmsMember(2)->abyInfo), "Carol");
  EXPECT_EQ(g_cJingleData.ModifyDmsMember(DmsMember("nobody@localhost", 0, 0, "x")), 0u);
  // The group comes from the first argument and the JID from the record, whose own group id is 0.
  // Bob has entries in groups 10 to 13, so 12 is found and 14 is not.
  EXPECT_TRUE(g_cJingleData.IsDmsMemberInGroup(12, change));
  EXPECT_FALSE(g_cJingleData.IsDmsMemberInGroup(14, change));
  // The old content shows that the list is replaced and not appended to. Serial 4 is missing from
  // the result because serial 3 comes before it in block 1.
  std::vector<uint32_t> ids = {99};
  g_cJingleData.GetDmsMemberIds("bob@localhost", &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 5}));  // the first of each block
  g_cJingleData.GetDmsMemberIds("nobody@localhost", &ids);
  EXPECT_TRUE(ids.empty());
}

// ---------------------------------------------------------------- queries

TEST_F(RosterDataTest, QuerySubGroupsPagesTheShownGroups) {
  TDmsGroup items[4] = {};
  uint32_t count = 4, start = 0;
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(0, items, &count, &start), 59u);
  FillRoster();
  // A missing array or counter is refused with 3. A parent without subgroups is no error: the
  // result is 0 with a count of 0.
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(0, nullptr, &count, &start), 3u);
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(0, items, nullptr, &start), 3u);
  count = 4;
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(7, items, &count, &start), 0u);
  EXPECT_EQ(count, 0u);
  {
    JAutoLock lock;
    g_cJingleData.AddGroup("gone")->bRemoved = 1;
    g_cJingleData.AddGroup("last");
  }
  // Five groups, one removed: pages of two.
  count = 2;
  // For each call count goes in as the room in items and comes back as the number written, so it
  // is set again before the next page. start comes back as the place to go on from, and 28 means
  // that more groups follow.
  start = 0;
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(0, items, &count, &start), 28u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(items[0].dwGroupId, 1u);
  // The default group is stored with an empty name but listed under this text.
  EXPECT_STREQ(items[0].szName, "未分组联系人");
  EXPECT_EQ(items[0].dwParentId, 0u);
  EXPECT_STREQ(items[1].szName, "work");
  count = 2;
  EXPECT_EQ(g_cJingleData.DmsQuerySubGroups(0, items, &count, &start), 0u);
  EXPECT_EQ(count, 2u);
  // Positions count the listed groups only. "gone" lies between "home" and "last" and is skipped
  // without using a number, otherwise this would be 5.
  EXPECT_EQ(start, 4u);  // the number of listed groups
  EXPECT_STREQ(items[0].szName, "home");
  EXPECT_STREQ(items[1].szName, "last");
  EXPECT_EQ(g_cJingleData.CountDmsGroups(), 4u);
}

// Unlike the group query, this one returns the next position in a separate output, and the caller
// copies it to start for the next page. An unknown group gives 55, a removed one 56, even if it
// still has members.
TEST_F(RosterDataTest, QueryMembersListsShownMembersWithTheirBitrate) {
  TDmsMember items[2] = {};
  uint32_t count = 2, start = 0, next = 77;
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(2, items, &count, &start, &next), 59u);
  FillRoster();
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(2, nullptr, &count, &start, &next), 3u);
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(9, items, &count, &start, &next), 55u);
  {
    JAutoLock lock;
    g_cJingleData.FindGroup(3)->bRemoved = 1;
  }
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(3, items, &count, &start, &next), 56u);
  // "work": bob, (carol hidden), dave, the phone.
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(2, items, &count, &start, &next), 28u);
  EXPECT_EQ(next, 2u);
  EXPECT_STREQ(items[0].szJid, "bob@localhost");
  EXPECT_STREQ(reinterpret_cast<const char*>(items[0].abyInfo), "Bob");
  EXPECT_EQ(items[0].dwGroupId, 2u);
  EXPECT_NE(items[0].dwSerial, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&items[0]) + DMS_MEMBER_BITRATE_OFFSET, "768");
  EXPECT_STREQ(items[1].szJid, "dave@localhost");
  start = next;
  count = 2;
  EXPECT_EQ(g_cJingleData.DmsQueryMembers(2, items, &count, &start, &next), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(items[0].szJid, "+86100@localhost");
  EXPECT_EQ(items[0].dwType, 3u);
}

// A contact's presence is that of its highest-ranked resource. Bob goes from online and dnd, which
// gives dnd, to chat once a third resource has it. The resource in the JID asked for plays no
// part, and an unknown contact gives 0.
TEST_F(RosterDataTest, PresenceByGroupRanksDndAboveOnlineAndOutsideNumbersAreOffline) {
  FillRoster();
  AddResource("bob@localhost", "pc", PRESENCE_ONLINE);
  AddResource("bob@localhost", "phone", PRESENCE_DND);
  AddResource("dave@localhost", "pc", PRESENCE_AWAY);
  // The phone gets a resource with a good presence on purpose: its offline result below then
  // follows from what kind of member it is and not from a lack of resources.
  AddResource("+86100@localhost", "pc", PRESENCE_CHAT);
  EXPECT_EQ(g_cJingleData.GetFriendPresence(Jid("bob@localhost/x")), PRESENCE_DND);
  AddResource("bob@localhost", "tab", PRESENCE_CHAT);
  EXPECT_EQ(g_cJingleData.GetFriendPresence(Jid("bob@localhost")), PRESENCE_CHAT);
  EXPECT_EQ(g_cJingleData.GetFriendPresence(Jid("nobody@localhost")), 0);
  TDmsPresence items[2] = {};
  uint32_t count = 2, position = 0;
  // This query reports that more members follow with 37, where the member list uses 28. position
  // is both input and output, so the second call goes on with the phone.
  EXPECT_EQ(g_cJingleData.DmsGetPresenceByGroup(items, &count, 2, &position), 37u);
  EXPECT_EQ(position, 2u);
  EXPECT_STREQ(items[0].jid.node, "bob");
  EXPECT_EQ(items[0].nPresence, PRESENCE_CHAT);
  EXPECT_EQ(items[1].nPresence, PRESENCE_AWAY);
  count = 2;
  EXPECT_EQ(g_cJingleData.DmsGetPresenceByGroup(items, &count, 2, &position), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(items[0].nPresence, PRESENCE_OFFLINE);  // type 3: only 1
  EXPECT_EQ(g_cJingleData.DmsGetPresenceByGroup(items, &count, 44, &position), 55u);
}

// The results stand in the order of the names asked for and not in that of the contact's
// resources: "np" is 0 and "lk" is 2, though "lk" was added first. "xx" matches no resource and
// keeps presence 0.
TEST_F(RosterDataTest, CapabilitiesPerResourceName) {
  FillRoster();
  AddResource("bob@localhost", "lk", PRESENCE_ONLINE, 1, 0, 1);
  AddResource("bob@localhost", "np", PRESENCE_DND, 0, 1, 0);
  const std::vector<char> names = Names({"np", "xx", "lk"});
  TMemberCapability cap = {};
  // No names, too many names and no table are refused alike. The table holds three names, so a
  // count of 9 has to be turned down before any name is read.
  struct Bad {
    const char* resources;
    uint32_t n;
  } bad[] = {{names.data(), 0}, {names.data(), 9}, {nullptr, 3}};
  for (const Bad& b : bad) {
    EXPECT_EQ(g_cJingleData.GetMemberCapabilities(b.resources, b.n, Jid("bob@localhost"), &cap), 3u) << b.n;
  }
  EXPECT_EQ(g_cJingleData.GetMemberCapabilities(names.data(), 3, Jid("bob@localhost"), nullptr), 3u);
  EXPECT_EQ(g_cJingleData.GetMemberCapabilities(names.data(), 3, Jid("nobody@localhost"), &cap), 9u);
  ASSERT_EQ(g_cJingleData.GetMemberCapabilities(names.data(), 3, Jid("bob@localhost"), &cap), 0u);
  EXPECT_STREQ(cap.szJid, "bob@localhost");
  // The overall presence is the best of bob's resources, dnd over online, while the array keeps
  // the one of each name.
  EXPECT_EQ(cap.dwPresence, static_cast<uint32_t>(PRESENCE_DND));
  EXPECT_EQ(cap.adwPresence[0], static_cast<uint32_t>(PRESENCE_DND));
  EXPECT_EQ(cap.adwPresence[1], 0u);
  EXPECT_EQ(cap.adwPresence[2], static_cast<uint32_t>(PRESENCE_ONLINE));
  EXPECT_EQ(cap.abVideo[0], 1u);
  EXPECT_EQ(cap.abAudio[2], 1u);
  EXPECT_EQ(cap.abCall[2], 1u);
  EXPECT_EQ(cap.abCall[0], 0u);
  EXPECT_EQ(cap.bAnyAudio, 1u);  // audio with call on one resource

  TMemberCapability items[4] = {};
  uint32_t count = 4, position = 0;
  EXPECT_EQ(g_cJingleData.DmsGetPresenceByGroup2(names.data(), 9, items, &count, 2, &position), 3u);
  ASSERT_EQ(g_cJingleData.DmsGetPresenceByGroup2(names.data(), 3, items, &count, 2, &position), 0u);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(items[0].szJid, "bob@localhost");
  EXPECT_EQ(items[0].adwPresence[2], static_cast<uint32_t>(PRESENCE_ONLINE));
  EXPECT_STREQ(items[2].szJid, "+86100@localhost");
  EXPECT_EQ(items[2].dwPresence, 0u);  // not an account: the JID only
}

// A JID text of 64 bytes or more would be cut by the 64-byte records to
// someone else's JID: such a member is left out (logged), never cut.
TEST_F(RosterDataTest, MembersWhoseJidDoesNotFitTheRecordAreLeftOut) {
  FillRoster();
  const std::string long_jid = std::string(60, 'l') + "@localhost";  // each part fits, the text does not
  {
    JAutoLock lock;
    // This JID has 60 + 10 = 70 characters. The roster itself accepts the member; it is the
    // 64-byte record that has no room for it.
    TRosterMember m = Member(long_jid.c_str(), ROSTER_SUB_BOTH);
    ASSERT_EQ(g_cJingleData.AddMember(g_cJingleData.FindGroup(1), &m), 1u);
    TDmsMember record = {};
    EXPECT_FALSE(jingle_data_roster::RosterMemberRecord(m, 1, &record));
    // The longest JID that fits: 53 + 10 = 63 characters and the terminator fill the 64 bytes
    // exactly.
    TRosterMember fits = Member((std::string(53, 'f') + "@localhost").c_str(), ROSTER_SUB_BOTH);
    EXPECT_TRUE(jingle_data_roster::RosterMemberRecord(fits, 1, &record));
    EXPECT_EQ(std::string(record.szJid), std::string(53, 'f') + "@localhost");
  }
  // With a contact record and a resource in place, the refusal at the end comes from the length of
  // the JID and not from an unknown contact.
  AddResource(long_jid.c_str(), "pc", PRESENCE_ONLINE);
  // The default group: eve, then the long JID.
  TDmsMember members[4] = {};
  uint32_t count = 4, start = 0, next = 0;
  // The left-out member is not reported in the result, which is 0 as for a complete list. It shows
  // only in the count and in the log.
  ASSERT_EQ(g_cJingleData.DmsQueryMembers(1, members, &count, &start, &next), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(members[0].szJid, "eve@localhost");
  const std::vector<char> names = Names({"pc"});
  TMemberCapability items[4] = {};
  count = 4;
  uint32_t position = 0;
  ASSERT_EQ(g_cJingleData.DmsGetPresenceByGroup2(names.data(), 1, items, &count, 1, &position), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(items[0].szJid, "eve@localhost");
  TMemberCapability cap = {};
  EXPECT_EQ(g_cJingleData.GetMemberCapabilities(names.data(), 1, Jid(long_jid.c_str()), &cap),
            static_cast<uint32_t>(JINGLE_ERR_INVALID_JID));
  EXPECT_NE(Printed().find("left out, its jid does not fit the record"), std::string::npos) << Printed();
}

// GetFriendAllInfo returns the array it was given, or null if there was none, and in that case
// leaves count as it was. GetDisplayName gives an empty string both for a contact without a
// display name and for an unknown JID.
TEST_F(RosterDataTest, FriendAllInfoAndDisplayName) {
  AddResource("bob@localhost", "pc", PRESENCE_AWAY);
  TFriendResource out[2] = {};
  uint32_t count = 2;
  EXPECT_EQ(g_cJingleData.GetFriendAllInfo(Jid("bob@localhost"), nullptr, &count), nullptr);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(g_cJingleData.GetFriendAllInfo(Jid("bob@localhost"), out, &count), out);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(out[0].szResource, "pc");
  EXPECT_EQ(g_cJingleData.GetDisplayName(Jid("bob@localhost")), "");
  {
    JAutoLock lock;
    CopyXmppText("Bobby", g_cJingleData.FindMemberGroup(Jid("bob@localhost"))->szDisplayName, 16);
  }
  EXPECT_EQ(g_cJingleData.GetDisplayName(Jid("bob@localhost")), "Bobby");
  EXPECT_EQ(g_cJingleData.GetDisplayName(Jid("nobody@localhost")), "");
}

// The string is input and output: the words are added to what it holds. The separating blank comes
// only if there was text before, so an empty string gets no leading one. "utf8" appears although
// only bVideo was set.
TEST_F(RosterDataTest, CapsWordsAreAppendedAfterOneBlank) {
  TLoginSettings login = {};
  login.bVideo = 1;
  g_cJingleData.SetLoginInfo(login);
  std::string ext;
  EXPECT_TRUE(g_cJingleData.GetCapsExt(&ext));
  EXPECT_EQ(ext, "video utf8");
  ext = "pmuc-v1";
  EXPECT_TRUE(g_cJingleData.GetCapsExt(&ext));
  EXPECT_EQ(ext, "pmuc-v1 video utf8");
}

// ---------------------------------------------------------------- roster file

TEST_F(RosterDataTest, RosterDocumentFormat) {
  FillRoster();
  {
    JAutoLock lock;
    CopyXmppText("v7", g_cJingleData.m_szRosterVersion, sizeof(g_cJingleData.m_szRosterVersion));
    // The document is built from the contact records and not from the group entries. Carol's entry
    // has ask 0 and type 0, but the expected text shows the pending request and the type 7 set
    // here. Eve's name holds angle brackets to test the escaping.
    struct Fields {
      const char* jid;
      uint32_t subscription, ask, type;
      const char* name;
      const char* bitrate;
      std::vector<std::string> groups;
    } fields[] = {
        {"bob@localhost", ROSTER_SUB_BOTH, 0, 0, "Bob", "768", {"work", "home"}},
        {"carol@localhost", ROSTER_SUB_FROM, 1, 7, "Carol", "", {"work"}},
        {"eve@localhost", ROSTER_SUB_BOTH, 0, 0, "E<ve>", "", {""}},
    };
    for (const Fields& f : fields) {
      TMemberGroup* c = g_cJingleData.FindOrAddMemberGroup(Jid(f.jid));
      c->dwSubscription = f.subscription;
      c->dwAsk = f.ask;
      c->dwType = f.type;
      CopyXmppText(f.name, c->szName, sizeof(c->szName));
      CopyXmppText(f.bitrate, c->szBitrate, sizeof(c->szBitrate));
      c->groupNames = f.groups;
    }
  }
  std::unique_ptr<buzz::XmlElement> doc;
  {
    JAutoLock lock;
    // The lock is needed only while the shared data is read. The finished tree belongs to the
    // caller and is written out after the lock is released.
    doc.reset(jingle_data_roster::BuildRosterDocument(&g_cJingleData));
  }
  std::string text;
  // Bob is written once, with both his groups, though he has two roster entries. The default group
  // is missing from the list of groups and shows as an empty group element in eve's item. Request,
  // bitrate and type are written only for contacts that have them.
  WriteXmlElement(doc.get(), &text);
  // In the order of the groups (the default group first); dave and the
  // phone have no contact record: left out.
  EXPECT_EQ(text,
            "<roster ver=\"v7\"><groups><group>work</group><group>home</group></groups><contacts>"
            "<item subscription=\"both\" name=\"E&lt;ve&gt;\" jid=\"eve@localhost\"><group/></item>"
            "<item subscription=\"both\" name=\"Bob\" jid=\"bob@localhost\"><group>work</group><group>home</group>"
            "<bitrate value=\"768\"/></item>"
            "<item subscription=\"from\" ask=\"subscribe\" name=\"Carol\" jid=\"carol@localhost\"><group>work</group>"
            "<type value=\"7\"/></item>"
            "</contacts></roster>");
}

TEST_F(RosterDataTest, RosterDataReadsTheVersionOfTheOwnFile) {
  char version[64] = "stale";
  EXPECT_EQ(g_cJingleData.GetRosterData(version, sizeof(version)), 0u);  // no config path
  const std::string dir = UseConfigFolder();
  EXPECT_EQ(g_cJingleData.GetRosterData(version, sizeof(version)), 0u);  // no file
  {
    // The stream sits in its own block so that the file is flushed and closed before it is read.
    std::ofstream out(dir + "/alice@localhost.xml");
    out << "<roster ver=\"abc123\"><groups/><contacts/></roster>";
  }
  ASSERT_EQ(g_cJingleData.GetRosterData(version, sizeof(version)), 1u);
  EXPECT_STREQ(version, "abc123");
  {
    JAutoLock lock;
    ASSERT_NE(g_cJingleData.m_pRosterDoc, nullptr);
  }
  // Four bytes take three characters and the terminator: "abc123" comes back as "abc", still with
  // success.
  char small[4] = {};
  ASSERT_EQ(g_cJingleData.GetRosterData(small, sizeof(small)), 1u);
  EXPECT_STREQ(small, "abc");
  {
    std::ofstream out(dir + "/alice@localhost.xml");
    // Opening the stream again replaces the good file with text that does not parse. The read then
    // fails and also drops the document kept from the earlier success, so stale data is not used.
    out << "<roster ver=";
  }
  EXPECT_EQ(g_cJingleData.GetRosterData(version, sizeof(version)), 0u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_pRosterDoc, nullptr);
}

// The path is the folder, one slash and the JID with ".xml"; a slash already at the end of the
// folder is not doubled. An empty string means there is no usable name: the folder or JID is
// empty, the JID has a slash in it, or its node or domain is "..".
TEST_F(RosterDataTest, RosterFileNamesThatCouldLeaveTheFolderAreRefused) {
  struct Case {
    const char* config;
    const char* jid;
    const char* path;
  } cases[] = {
      {"/cfg", "alice@localhost", "/cfg/alice@localhost.xml"},
      {"/cfg/", "alice@localhost", "/cfg/alice@localhost.xml"},
      {"", "alice@localhost", ""},
      {"/cfg", "", ""},
      {"/cfg", "a/b@localhost", ""},
      {"/cfg", "..@localhost", ""},
      {"/cfg", "alice@..", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jingle_data_roster::RosterFileName(c.config, c.jid), c.path) << c.jid;
  }
  // Through the data: the own JID's domain names a folder above.
  const std::string dir = UseConfigFolder("alice", "..");
  char version[64] = {};
  EXPECT_EQ(g_cJingleData.GetRosterData(version, sizeof(version)), 0u);
  EXPECT_NE(Printed().find("refused the file name of the JID [alice@..]"), std::string::npos) << Printed();
}

// One message covers both an unchanged roster and a missing config path. The path is set here, so
// it is the missing change that stops the save; FillRoster does not mark the roster as changed.
TEST_F(RosterDataTest, SaveWithoutAChangeWritesNothingAndSaysSo) {
  const std::string dir = UseConfigFolder();
  FillRoster();
  g_cJingleData.SaveRoster2File();
  EXPECT_NE(Printed().find("[CJingleData::SaveRoster2File]: Roster not changed or no config path!\n"),
            std::string::npos);
  EXPECT_EQ(access((dir + "/alice@localhost.xml").c_str(), F_OK), -1);
  // Changed, but no worker (no XMPP client): nothing either, the flag stays.
  {
    JAutoLock lock;
    g_cJingleData.m_bRosterChanged = 1;
  }
  g_cJingleData.SaveRoster2File();
  EXPECT_EQ(access((dir + "/alice@localhost.xml").c_str(), F_OK), -1);
  JAutoLock lock;
  // The flag has to survive a save that wrote nothing, otherwise the change would be lost to later
  // saves.
  EXPECT_EQ(g_cJingleData.m_bRosterChanged, 1u);
}

TEST_F(RosterDataTest, ResetAndClearEmptyTheRoster) {
  FillRoster();
  {
    JAutoLock lock;
    g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 1, 1, "Bob"), nullptr);
    // The list holds raw pointers, and this group is handed over to it: the test does not delete
    // it. ClearLists has to leave the list empty.
    g_cJingleData.m_vDmsGroups.push_back(new TDmsGroup{5, 0, "dms", {}});
    g_cJingleData.m_bDmsGroupsReceived = 1;
    g_cJingleData.m_bDmsMembersReceived = 1;
    EXPECT_TRUE(g_cJingleData.IsDmsReady());
  }
  g_cJingleData.ResetSession();
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_pRosterGroups, nullptr);
    EXPECT_FALSE(g_cJingleData.IsDmsReady());
    EXPECT_EQ(g_cJingleData.m_dwLastGroupId, 0u);
    EXPECT_EQ(g_cJingleData.m_dwLastMemberId, 0u);
    // The counter starts over, and the first named group gets 2 even though no default group
    // exists. This group also gives ClearLists a roster to empty below.
    EXPECT_EQ(g_cJingleData.AddGroup("first")->dwGroupId, 2u);
  }
  g_cJingleData.ClearLists();
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_pRosterGroups, nullptr);
  EXPECT_TRUE(g_cJingleData.m_vDmsGroups.empty());
  for (const auto& block : g_cJingleData.m_vDmsMembers) EXPECT_TRUE(block.empty());
}

// ---------------------------------------------------------------- debug dump

TEST_F(RosterDataTest, DebugDumpRosterAndDmsSections) {
  // The first dump lists the whole roster, with the hidden carol marked as ignored. The second
  // leaves her out and adds the DMS section after the roster.
  FillRoster();
  {
    JAutoLock lock;
    g_cJingleData.m_vDmsGroups.push_back(new TDmsGroup{5, 0, "dms", {}});
    g_cJingleData.AddDmsMember(DmsMember("bob@localhost", 7, 5, "Bob"), nullptr);
    // Group 6 is not among the DMS groups, and the dump goes through the groups to reach their
    // members, so this one has no place to be printed.
    g_cJingleData.AddDmsMember(DmsMember("zed@localhost", 8, 6, "Zed"), nullptr);
    CopyXmppText("Bobby", g_cJingleData.FindOrAddMemberGroup(Jid("bob@localhost"))->szDisplayName, 16);
  }
  g_cJingleData.PrintDebugInfo(1);
  std::string all = Printed();
  EXPECT_NE(all.find("== 2th GROUP: work, 2 \r\n"), std::string::npos) << all;
  EXPECT_NE(all.find("jid = bob@localhost(Bobby), subscription = both, ask = none, member id = 1 \r\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("jid = carol@localhost, subscription = from, ask = none(IGNORED)"), std::string::npos) << all;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without this the second search would still find carol in the first dump.
    g_printed.clear();
  }
  g_cJingleData.PrintDebugInfo(0x20 | 8);
  all = Printed();
  EXPECT_EQ(all.find("carol@localhost"), std::string::npos) << all;
  EXPECT_NE(all.find("== 1th GROUP: , 1 \r\n"), std::string::npos) << all;
  EXPECT_NE(all.find("1th DMS group[dms, sn: 5, parent id: 0 ]: \r\n"), std::string::npos) << all;
  EXPECT_NE(all.find("bob@localhost(Bobby), sn: 7, name = Bob \r\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("zed@localhost"), std::string::npos) << all;  // of no listed group
  // The search is case-sensitive, so "GROUP:" matches a roster heading and not "DMS group". If the
  // roster section were missing, npos would make the comparison fail.
  EXPECT_LT(all.find("GROUP:"), all.find("DMS group"));
}

}  // namespace roster_data_test
