// The worker's roster-group (DMS) handlers and the DMS member storage: the
// roster pushes of group and member changes, the two-phase deletions, the
// delayed subscription, the member blocks in private storage (written, and
// read back by a new login against prosody), the "dms" operation messages,
// custom configuration and messages, temporary subscriptions and the
// conference query.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_dms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/xmlelement.h"
#include "xmpptest/prosody.h"
#include "zur/clock.h"

#include "worker_fixture.h"

namespace dms_worker_test {

using namespace std::chrono_literals;
using DmsNote = worker_fixture::Note;

// Gives no resource argument; the tests that need one copy it into the record themselves, as SetUp
// does with "desk".
TJidRecord DmsJid(const char* node, const char* domain = "localhost") { return worker_fixture::Jid(node, domain); }

// Builds a zeroed record and fills the name (68 bytes) and the bitrate (32 bytes) by byte offset.
// dwSerial stays 0, so a test that modifies a stored entry has to set the serial afterwards.
TDmsMember DmsMemberRecord(const char* jid, uint64_t group, const char* name, uint32_t type,
                           const char* bitrate = "") {
  TDmsMember m = {};
  CopyXmppText(jid, m.szJid, sizeof m.szJid);
  m.dwGroupId = group;
  CopyXmppText(name, reinterpret_cast<char*>(&m) + DMS_MEMBER_NAME_OFFSET, 68);
  m.dwType = type;
  CopyXmppText(bitrate, reinterpret_cast<char*>(&m) + DMS_MEMBER_BITRATE_OFFSET, 32);
  return m;
}

size_t DmsCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The DMS roster of the client data emptied (freed).
void DmsClearStore() {
  JAutoLock lock;
  // The lists hold plain pointers that they own, so each record is deleted before its list is
  // cleared; clearing alone would leak them.
  for (TDmsGroup* g : g_cJingleData.m_vDmsGroups) delete g;
  g_cJingleData.m_vDmsGroups.clear();
  for (auto& block : g_cJingleData.m_vDmsMembers) {
    for (TDmsMember* m : block) delete m;
    // Only the contents go. The blocks themselves stay in m_vDmsMembers, so indexing block 0 or 1
    // still works on an emptied store.
    block.clear();
  }
  // With the serials back at 0 the next stored member gets id 1, which the expected stanza texts
  // spell out.
  g_cJingleData.m_dwDmsGroupSerial = 0;
  g_cJingleData.m_dwDmsMemberSerial = 0;
  // Login waits for both flags. Left set from an earlier login, they would end that wait before
  // the new documents had come.
  g_cJingleData.m_bDmsGroupsReceived = 0;
  g_cJingleData.m_bDmsMembersReceived = 0;
}

// The client data is one global shared by all tests and the worker thread, so it is emptied both
// before and after each test. A test seeds it under JAutoLock, runs a handler on the worker
// through Call, then checks three results: the client data, the notes, and the stanzas collected
// in recorder_.
class DmsWorkerTest : public worker_fixture::WorkerStage<> {
 protected:
  void SetUp() override {
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    DmsClearStore();
    // The notes are hooked before the worker is made, and TearDown unhooks them only after the
    // worker has ended, so no handler runs without the hook.
    HookNotes();
    // The account is alice@localhost/desk. Announcements are expected at the bare alice@localhost,
    // and the storage refuses this JID as a member of type 0.
    g_cJingleData.SetSelfJid([] {
      TJidRecord self = DmsJid("alice");
      std::strcpy(self.resource, "desk");
      return self;
    }());
    // The renaming test needs this name in place: a group may not take it, even while no group of
    // that name is listed.
    std::strcpy(g_cJingleData.m_szDefaultGroupName, "未分组联系人");
    NewApp();
  }
  void TearDown() override {
    EndApp();
    UnhookNotes();
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    DmsClearStore();
  }
  // With the hook the stanzas end up in recorder_.sent, where TakeSent finds them. The tests that
  // log in pass false, so that the stanzas reach the server.
  void NewApp(bool hook = true) {
    NewWorker(hook);
    ASSERT_TRUE(app_->Start("XmppApp"));
  }
  void EndApp() { EndWorker(); }
  // Calls a handler on the worker with a record of ours; the record's bytes
  // afterwards.
  template <class T>
  T Call(void (CXmppApp::*handler)(talk_base::MessageData*), const T& record) {
    auto msg = std::unique_ptr<CommonMsg>(CommonMsg::CopyOf(&record, sizeof record));
    // The message belongs to this function and not to the handler, so its bytes can still be read
    // once Run has returned. That is how a result written into the record, such as the new group's
    // id, gets back to the test.
    worker_->Run([&] { (app_.get()->*handler)(msg.get()); });
    T out;
    std::memcpy(&out, msg->m_pData, sizeof out);
    return out;
  }
  // A roster contact in the named groups (its member entries and contact record).
  void Contact(const char* node, uint32_t subscription, const std::vector<std::string>& groups,
               const char* name = "", uint32_t type = 0) {
    // A contact is held twice: as one member entry in each group, and as one contact record that
    // lists the group names. Both are filled here with the same values, since a handler that takes
    // a contact out of one group must know which others remain.
    JAutoLock lock;
    const TJidRecord jid = DmsJid(node);
    for (const std::string& g : groups) {
      // Contacts that share a group rely on AddGroup handing back the group that already has the
      // name, as when bob and carol are both put in "work".
      TRosterGroup* group = g_cJingleData.AddGroup(g.c_str());
      ASSERT_NE(group, nullptr);
      TRosterMember member;
      member.jid = jid;
      CopyXmppText(name, member.szName, sizeof member.szName);
      member.dwSubscription = subscription;
      member.dwType = type;
      g_cJingleData.AddMember(group, &member);
    }
    TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(jid);
    CopyXmppText(name, contact->szName, sizeof contact->szName);
    contact->dwSubscription = subscription;
    contact->dwType = type;
    contact->groupNames = groups;
  }
  // Returns 0 for an unknown name, so callers compare the result with 0 before using it as an id.
  uint32_t GroupId(const char* name) {
    JAutoLock lock;
    TRosterGroup* group = g_cJingleData.FindGroupByName(name);
    return group != nullptr ? group->dwGroupId : 0;
  }
  // Ids belong to entries and not to contacts: bob in "a" and in "b" has two of them, hence the
  // group name argument. Only the node is compared, and 0 means no such group or entry.
  uint32_t MemberId(const char* node, const char* group_name) {
    JAutoLock lock;
    TRosterGroup* group = g_cJingleData.FindGroupByName(group_name);
    for (TRosterMember* m = group != nullptr ? group->pChild : nullptr; m != nullptr; m = m->pNext) {
      if (std::strcmp(m->jid.node, node) == 0) return m->dwMemberId;
    }
    return 0;
  }
  // Puts the group straight into the client data, so nothing is sent or announced. The list takes
  // ownership and DmsClearStore frees the record.
  void AddDmsGroup(uint64_t id, const char* name) {
    JAutoLock lock;
    auto* g = new TDmsGroup();
    *g = {};
    g->dwGroupId = id;
    CopyXmppText(name, g->szName, sizeof g->szName);
    g_cJingleData.m_vDmsGroups.push_back(g);
  }
  std::vector<std::string> TakeSent() {
    // The worker appends to the same list, so the swap is done under the recorder's mutex. Taking
    // the stanzas also empties the list, and each later check sees just what was sent since the
    // last call.
    std::lock_guard<std::mutex> lock(recorder_.m);
    std::vector<std::string> out;
    out.swap(recorder_.sent);
    return out;
  }

};

// ---------------------------------------------------------------- groups

TEST_F(DmsWorkerTest, AddingAGroupCreatesAnnouncesAndAnExistingOneOnlyGivesItsId) {
  TDmsGroup request = {};
  CopyXmppText("work", request.szName, sizeof request.szName);
  const TDmsGroup created = Call(&CXmppApp::OnDmsAddGroup, request);
  // Id 1 belongs to the default group, so the first group added to an empty roster gets 2.
  EXPECT_EQ(created.dwGroupId, 2u);
  const auto notes = recorder_.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, ON_DMS_GROUP_ADD);
  ASSERT_EQ(notes[0].data.size(), sizeof(TDmsGroup));
  uint64_t id = 0;
  // The group id is the first 8 bytes of the announced record.
  std::memcpy(&id, notes[0].data.data(), 8);
  EXPECT_EQ(id, 2u);
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // The closing quote right after the domain shows that the headline goes to the bare JID, without
  // the "desk" resource.
  EXPECT_NE(sent[0].find("to=\"alice@localhost\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("type=\"headline\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("<operation xmlns=\"\" type=\"add group\"><item>work</item></operation>"), std::string::npos)
      << sent[0];

  recorder_.Clear();
  const TDmsGroup again = Call(&CXmppApp::OnDmsAddGroup, request);
  EXPECT_EQ(again.dwGroupId, 2u);
  EXPECT_TRUE(recorder_.Notes().empty());
  EXPECT_TRUE(TakeSent().empty());
}

// A group with members can't go at once: its members are first pushed to the server without it,
// and the group stays marked with bRemoved meanwhile. An empty group has nothing to wait for, so
// it is removed and announced in the same call.
TEST_F(DmsWorkerTest, DeletingAGroup) {
  struct Case {
    const char* name;
    uint32_t option;
    bool with_members;
    bool removed_at_once;
    std::vector<std::string> pushes;  // texts each push must hold, in order
  };
  // Bob is in "work" and "home". Deleting "work" with option 0 pushes him with "home" alone; with
  // option 1 he also gets the empty group element, which stands for the default group. Carol's
  // push has the same groups, so two texts are expected.
  const std::vector<Case> cases = {
      {"members also elsewhere", 0, true, false,
       {"<group>home</group>", "<group>home</group>"}},
      {"empty group", 0, false, true, {}},
      {"members kept: into the default group", 1, true, false,
       {"<group>home</group><group/>", "<group>home</group><group/>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty roster, so members or a marked group left by the previous one
    // can't change the result.
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    recorder_.Clear();
    {
      JAutoLock lock;
      g_cJingleData.AddGroup("work");
    }
    if (c.with_members) {
      Contact("bob", ROSTER_SUB_BOTH, {"work", "home"}, "Bob");
      Contact("carol", ROSTER_SUB_BOTH, {"work", "home"}, "Carol");
    }
    const uint32_t work = GroupId("work");
    ASSERT_NE(work, 0u);
    // The request is two 32-bit words, the group id and then the option.
    const std::array<uint32_t, 2> body = {work, c.option};
    Call(&CXmppApp::OnDmsDelGroup, body);
    const auto sent = TakeSent();
    // Taken only after Call has returned, so the handler on the worker thread never has to wait
    // for a lock held here.
    JAutoLock lock;
    TRosterGroup* group = g_cJingleData.FindGroup(work);
    if (c.removed_at_once) {
      EXPECT_EQ(group, nullptr);
      const auto notes = recorder_.Notes();
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].id, ON_DMS_GROUP_DEL);
      ASSERT_EQ(notes[0].data.size(), 8u);
      uint32_t got[2] = {};
      std::memcpy(got, notes[0].data.data(), 8);
      EXPECT_EQ(got[0], work);
      EXPECT_EQ(got[1], 0u);
      // (The "delete group" headline goes through the client data's own
      // worker, which this test has not.)
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_NE(group, nullptr);
    // The mark is all that changes locally. The note about the deletion must wait until the group
    // is really gone.
    EXPECT_EQ(group->bRemoved, 1u);
    EXPECT_TRUE(recorder_.Notes().empty());
    ASSERT_EQ(sent.size(), c.pushes.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_NE(sent[i].find("<query xmlns=\"jabber:iq:roster\">"), std::string::npos) << sent[i];
      // The closing item tag is part of the search text, so the push must end with exactly these
      // groups and no further one can follow them.
      EXPECT_NE(sent[i].find(c.pushes[i] + "</item>"), std::string::npos) << sent[i];
      EXPECT_EQ(sent[i].find("work"), std::string::npos) << sent[i];
    }
  }
}

TEST_F(DmsWorkerTest, TheDefaultGroupIsNeverDeleted) {
  // The empty name stands for the default group, whose id is 1.
  Contact("bob", ROSTER_SUB_BOTH, {""}, "Bob");
  for (uint32_t option : {1u, 0u}) {
    const std::array<uint32_t, 2> body = {1, option};
    Call(&CXmppApp::OnDmsDelGroup, body);
    JAutoLock lock;
    ASSERT_NE(g_cJingleData.FindGroup(1), nullptr) << option;
    EXPECT_EQ(g_cJingleData.FindGroup(1)->bRemoved, 0u);
  }
  // With the option set nothing is sent at all; without it bob is left with
  // no group: kept without groups and unsubscribed (he has the "from" part).
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  // The search text has no closing bracket, so it would also find the empty group element: bob
  // must not land in the default group either.
  EXPECT_EQ(sent[0].find("<group"), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1], "<presence to='bob@localhost' type='unsubscribe'/>");
}

// The server knows groups only as names on roster items, so renaming a group with members means
// pushing every member with the new name. The old group is marked as in a deletion, and no note is
// sent yet.
TEST_F(DmsWorkerTest, RenamingAGroupWithMembersPushesTheNewName) {
  Contact("bob", ROSTER_SUB_BOTH, {"work"}, "Bob");
  {
    JAutoLock lock;
    g_cJingleData.AddGroup("empty");
  }
  TDmsGroup request = {};
  request.dwGroupId = GroupId("work");
  CopyXmppText("office", request.szName, sizeof request.szName);
  Call(&CXmppApp::OnDmsModifyGroup, request);
  auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("<group>office</group>"), std::string::npos) << sent[0];
  EXPECT_EQ(sent[0].find("<group>work</group>"), std::string::npos) << sent[0];
  {
    JAutoLock lock;
    // The request still holds the old group's id; that group stays listed, marked, until the
    // server answers.
    EXPECT_EQ(g_cJingleData.FindGroup(static_cast<uint32_t>(request.dwGroupId))->bRemoved, 1u);
  }
  EXPECT_TRUE(recorder_.Notes().empty());
  // An empty group is renamed at once; a taken name changes nothing.
  request.dwGroupId = GroupId("empty");
  CopyXmppText("spare", request.szName, sizeof request.szName);
  Call(&CXmppApp::OnDmsModifyGroup, request);
  EXPECT_NE(GroupId("spare"), 0u);
  // This single note is from the empty group; the renaming of "work" above has given none so far.
  ASSERT_EQ(recorder_.Notes().size(), 1u);
  EXPECT_EQ(recorder_.Notes()[0].id, ON_DMS_GROUP_MODIFY);
  // Nor is a group renamed to the default group's name, listed or not.
  for (const char* name : {"未分组联系人", ""}) {
    // The field is zeroed first so that no bytes of the previous name are left behind a shorter
    // one.
    std::memset(request.szName, 0, sizeof request.szName);
    CopyXmppText(name, request.szName, sizeof request.szName);
    request.dwGroupId = GroupId("spare");
    Call(&CXmppApp::OnDmsModifyGroup, request);
    EXPECT_NE(GroupId("spare"), 0u) << name;
  }
  EXPECT_EQ(recorder_.Notes().size(), 1u);
  EXPECT_TRUE(TakeSent().empty());
}

// ---------------------------------------------------------------- members

TEST_F(DmsWorkerTest, AContactLeftWithNoGroupIsRemovedOrKeptUnsubscribed) {
  struct Case {
    const char* name;
    uint32_t subscription;
    bool removed;
  };
  for (const Case& c : {Case{"to only", ROSTER_SUB_TO, true}, Case{"both", ROSTER_SUB_BOTH, false},
                        Case{"from only", ROSTER_SUB_FROM, false}}) {
    SCOPED_TRACE(c.name);
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    TakeSent();
    // A member with only "from" is hidden unless its type is not 0.
    Contact("bob", c.subscription, {"work"}, "Bob", c.subscription == ROSTER_SUB_FROM ? 1 : 0);
    TDmsMember request = {};
    const uint32_t id = MemberId("bob", "work");
    ASSERT_NE(id, 0u);
    // The request carries only the member's id, as 32 bits at byte 64; the rest is zero, so the
    // handler has no JID or group to go by.
    std::memcpy(reinterpret_cast<uint8_t*>(&request) + 64, &id, 4);
    Call(&CXmppApp::OnDmsDelMember, request);
    const auto sent = TakeSent();
    if (c.removed) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_NE(sent[0].find("subscription=\"remove\""), std::string::npos) << sent[0];
    } else {
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_EQ(sent[0].find("subscription="), std::string::npos) << sent[0];
      EXPECT_EQ(sent[0].find("<group"), std::string::npos) << sent[0];
      EXPECT_EQ(sent[1], "<presence to='bob@localhost' type='unsubscribe'/>");
    }
  }
}

// A roster push replaces the contact's whole group list, so the two entries of bob must be worked
// into one push. From "a", "b" and "keep" he ends with "keep" and "target", with "target" named
// once; carol goes from "a" to "target".
TEST_F(DmsWorkerTest, MovingTwoEntriesOfOneContactSendsOnePush) {
  Contact("bob", ROSTER_SUB_BOTH, {"a", "b", "keep"}, "Bob", 0);
  Contact("carol", ROSTER_SUB_BOTH, {"a"}, "Carol", 0);
  {
    JAutoLock lock;
    g_cJingleData.AddGroup("target");
  }
  TDmsMove move = {};
  move.adwMemberIds[0] = MemberId("bob", "a");
  move.adwMemberIds[1] = MemberId("bob", "b");
  move.adwMemberIds[2] = 9999;  // no such member: skipped
  move.adwMemberIds[3] = MemberId("carol", "a");
  move.dwCount = 4;
  move.dwTargetGroup = GroupId("target");
  Call(&CXmppApp::OnDmsMoveMember, move);
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("jid=\"bob@localhost\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("<group>keep</group><group>target</group></item>"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("jid=\"carol@localhost\""), std::string::npos) << sent[1];
  EXPECT_NE(sent[1].find("<group>target</group></item>"), std::string::npos) << sent[1];
  // A count beyond the record reads only the ids it holds.
  move.dwCount = 100000;
  move.dwTargetGroup = GroupId("target");
  Call(&CXmppApp::OnDmsMoveMember, move);
  EXPECT_EQ(TakeSent().size(), 2u);
}

TEST_F(DmsWorkerTest, AddingAMemberPushesStoresAndSubscribesASecondLater) {
  // Time stands still until Advance is called, so the one second delay is tested without sleeping.
  // The clock must be in place before the handler sets the delay going.
  ZurManualClock clock;
  // The member storage needs its group 1; without it the entry would be refused with
  // DMS_ERR_NO_GROUP and only the roster push would be right.
  AddDmsGroup(1, "");
  {
    JAutoLock lock;
    g_cJingleData.AddGroup("work");
  }
  const TDmsMember request = DmsMemberRecord("Bob@LocalHost", GroupId("work"), "Bob", 0, "512");
  Call(&CXmppApp::OnDmsAddMember, request);
  auto sent = TakeSent();
  // Stops the test before the indexes below run past the end; the exact count is checked after the
  // texts.
  ASSERT_GE(sent.size(), 3u);
  // The roster push keeps the capitals of the request, while the stored entry below has the JID in
  // lower case.
  EXPECT_NE(sent[0].find("<query xmlns=\"jabber:iq:roster\"><item jid=\"Bob@LocalHost\" name=\"Bob\">"
                         "<bitrate xmlns=\"quor:roster\" value=\"512\"/><group>work</group></item>"),
            std::string::npos)
      << sent[0];
  // The DMS entry: stored in block 0 in lower case and announced.
  EXPECT_NE(sent[1].find("<member xmlns=\"http://mtstack.invalid/dms/member\"><item xmlns=\"\" jid=\"bob@localhost\""
                         " id=\"1\" parentid=\"1\" name=\"Bob\" type=\"0\" reserverd1=\"\" reserverd2=\"512\""
                         " reserverd3=\"\" reserverd4=\"\"/></member>"),
            std::string::npos)
      << sent[1];
  EXPECT_NE(sent[2].find("type=\"dms\""), std::string::npos) << sent[2];
  EXPECT_NE(sent[2].find("<operation xmlns=\"\" type=\"add member\"><item id=\"1\" parentid=\"1\" name=\"Bob\""
                         " jid=\"bob@localhost\" type=\"0\""),
            std::string::npos)
      << sent[2];
  EXPECT_EQ(sent.size(), 3u);
  clock.Advance(999);
  // An empty job makes the worker go through its queue once, so a subscription sent too early
  // would be seen by the next check.
  worker_->Run([] {});
  EXPECT_TRUE(TakeSent().empty());
  clock.Advance(1);
  // The delay is over at 999 + 1 = 1000 ms, but the worker sends the request in its own time, so
  // the test waits for it.
  ASSERT_TRUE(recorder_.Wait([&] { return !recorder_.sent.empty(); }));
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("<presence to=\"Bob@LocalHost\" type=\"subscribe\""), std::string::npos) << sent[0];
}

TEST_F(DmsWorkerTest, OverlongNamesStopTheAddition) {
  AddDmsGroup(1, "");
  {
    JAutoLock lock;
    g_cJingleData.AddGroup("work");
  }
  // 64 characters and the terminator fit the record's 68-byte name field, so the full length
  // reaches the handler and it is the handler's own limit that stops the addition.
  const std::string name(64, 'n');
  Call(&CXmppApp::OnDmsAddMember, DmsMemberRecord("bob@localhost", GroupId("work"), name.c_str(), 1));
  Call(&CXmppApp::OnDmsAddMember, DmsMemberRecord("bob@localhost", 4242, "Bob", 1));  // no such group
  EXPECT_TRUE(TakeSent().empty());
}

// The cases share one store and depend on their order: the second finds the member that the first
// has stored in lower case. The account's own JID is refused for type 0 and accepted for type 1.
TEST_F(DmsWorkerTest, MemberStorageResults) {
  AddDmsGroup(1, "");
  struct Case {
    const char* name;
    const char* jid;
    uint64_t group;
    uint32_t type;
    uint32_t result;
  };
  const std::vector<Case> cases = {
      {"capitals stored lower", "Carol@LocalHost", 1, 1, 0},
      {"again, other case", "CAROL@localhost", 1, 1, DMS_ERR_IN_GROUP},
      {"own JID, type 0", "alice@localhost", 1, 0, DMS_ERR_OWN_JID},
      {"own JID, type 1", "alice@localhost", 1, 1, 0},
      {"another group", "dave@localhost", 2, 1, JINGLE_ERR_INVALID_ARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDmsMember m = DmsMemberRecord(c.jid, c.group, "N", c.type);
    uint32_t rc = 0;
    worker_->Run([&] { rc = _DmsAddMember(app_.get(), &m); });
    EXPECT_EQ(rc, c.result);
  }
  // With the store empty, group 1 is missing as well, so adding, modifying and deleting each give
  // their own error.
  DmsClearStore();
  TDmsMember m = DmsMemberRecord("erin@localhost", 1, "N", 1);
  uint32_t rc = 0;
  worker_->Run([&] { rc = _DmsAddMember(app_.get(), &m); });
  EXPECT_EQ(rc, DMS_ERR_NO_GROUP);
  worker_->Run([&] { rc = _DmsModifyMember(app_.get(), &m); });
  EXPECT_EQ(rc, DMS_ERR_NO_MEMBER);
  worker_->Run([&] { rc = _DmsDelMember(app_.get(), 77); });
  EXPECT_EQ(rc, DMS_ERR_NOT_FOUND);
  TakeSent();
  AddDmsGroup(1, "");
  worker_->Run([&] { rc = _DmsAddMember(app_.get(), &m); });
  ASSERT_EQ(rc, 0u);
  {
    JAutoLock lock;
    // The addition writes the new serial back into the caller's record, and it is the highest one
    // given out so far.
    EXPECT_EQ(m.dwSerial, g_cJingleData.m_dwDmsMemberSerial);
  }
  TakeSent();
  // The entry is found by its serial alone. The JID given here is not taken over, so the stored
  // block must still say erin@localhost.
  TDmsMember change = DmsMemberRecord("ignored@localhost", 1, "Erin", 1, "1024");
  change.dwSerial = m.dwSerial;
  worker_->Run([&] { rc = _DmsModifyMember(app_.get(), &change); });
  ASSERT_EQ(rc, 0u);
  auto sent = TakeSent();
  // A change sends two stanzas in this order: the whole member block to private storage, then the
  // operation message with the changed fields.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("jid=\"erin@localhost\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("name=\"Erin\""), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("<operation xmlns=\"\" type=\"modify member\"><item id=\"" + std::to_string(m.dwSerial) +
                         "\" name=\"Erin\" reserverd1=\"\" reserverd2=\"1024\" reserverd3=\"\" reserverd4=\"\"/>"),
            std::string::npos)
      << sent[1];
  worker_->Run([&] { rc = _DmsDelMember(app_.get(), m.dwSerial); });
  ASSERT_EQ(rc, 0u);
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  // Deleting the last member still writes the block, as an empty element. Without that write the
  // server would keep the old block and the member would be back at the next login.
  EXPECT_NE(sent[0].find("<member xmlns=\"http://mtstack.invalid/dms/member\"/>"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("type=\"delete member\"><item id=\"" + std::to_string(m.dwSerial) + "\"/>"),
            std::string::npos)
      << sent[1];
}

TEST_F(DmsWorkerTest, BlockMaskSendsTheMarkedBlocksInOrder) {
  struct Case {
    uint32_t mask;
    std::vector<std::string> namespaces;
  };
  // Bit n stands for block n, and the blocks go out in rising order: bits 2 and 5 give "member2"
  // and "member5". Block 0 has no number, so its text includes the closing quote to tell it from
  // the others. Bits 10 and 31 lie beyond the blocks and send nothing.
  const std::vector<Case> cases = {
      {(1u << 2) | (1u << 5), {"member2", "member5"}},
      {0, {}},
      {(1u << 10) | (1u << 31), {}},
      {1u, {"member\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    worker_->Run([&] { SaveDmsMemberBlocks(app_.get(), c.mask); });
    const auto sent = TakeSent();
    // The store is empty here, so a marked block is sent even when it has no members.
    ASSERT_EQ(sent.size(), c.namespaces.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_NE(sent[i].find("type=\"set\""), std::string::npos);
      EXPECT_NE(sent[i].find("http://mtstack.invalid/dms/" + c.namespaces[i]), std::string::npos) << sent[i];
    }
  }
}

// ---------------------------------------------------------------- custom, presence queries, conference

TEST_F(DmsWorkerTest, CustomConfigurationIsStoredAndAnnounced) {
  std::vector<uint8_t> body(16520, 0);
  std::memcpy(body.data(), "theme", 5);
  std::memcpy(body.data() + 32, "dark", 4);
  const uint64_t count = 1;
  // The record holds the name at byte 0, the value at byte 32 and a 64-bit count of entries at
  // byte 16512, which ends it at 16520.
  std::memcpy(body.data() + 16512, &count, 8);
  {
    JAutoLock lock;
    g_cJingleData.m_pCustomCfg->Set("theme", "dark");
    // An entry with an empty value must be left out of the stored document: the expected text
    // closes right after "theme".
    g_cJingleData.m_pCustomCfg->Set("gone", "");
  }
  auto msg = std::unique_ptr<CommonMsg>(CommonMsg::CopyOf(body.data(), static_cast<uint32_t>(body.size())));
  worker_->Run([&] { app_->OnSetCustomCfg(msg.get()); });
  const auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("<query xmlns=\"jabber:iq:private\"><custom_config xmlns=\"quorvan:custom_config\">"
                         "<item xmlns=\"\" name=\"theme\">dark</item></custom_config></query>"),
            std::string::npos)
      << sent[0];
  EXPECT_NE(sent[1].find("to=\"alice@localhost\""), std::string::npos) << sent[1];
  EXPECT_NE(sent[1].find("<operation xmlns=\"\" type=\"custom config\"><item name=\"theme\">dark</item>"),
            std::string::npos)
      << sent[1];
}

TEST_F(DmsWorkerTest, CustomMessagesGoOutAsCustomOrHeadline) {
  for (uint32_t flag : {0u, 1u}) {
    auto msg = std::make_unique<XmppCustomMsg>();
    msg->m_jid = DmsJid("bob");
    // The resource is set to show that it is dropped: the stanza is expected at the bare
    // bob@localhost for both flags.
    std::strcpy(msg->m_jid.resource, "pc");
    msg->m_body.nType = 1;
    msg->m_body.dwSelect = flag;
    std::strcpy(msg->m_body.szText, "hi");
    worker_->Run([&] { app_->OnSendCustomMsg(msg.get()); });
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(flag != 0 ? "type=\"custom\"" : "type=\"headline\""), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("to=\"bob@localhost\""), std::string::npos) << sent[0];
  }
}

TEST_F(DmsWorkerTest, TemporarySubscriptionsAskOnlyPeersNotOnline) {
  {
    JAutoLock lock;
    TMemberGroup* online = g_cJingleData.FindOrAddMemberGroup(DmsJid("bob"));
    auto* resource = new TResourceEntry();
    std::strcpy(resource->szResource, "pc");
    resource->nPresence = PRESENCE_ONLINE;
    online->resources.push_back(resource);
  }
  TJidRecord bob = DmsJid("bob");
  std::strcpy(bob.resource, "pc");
  // Bob is online on "pc", so there is nothing to ask him, but the subscription is recorded all
  // the same.
  Call(&CXmppApp::OnTempSubscribe, bob);
  EXPECT_TRUE(TakeSent().empty());
  Call(&CXmppApp::OnTempSubscribe, DmsJid("carol"));
  Call(&CXmppApp::OnTempSubscribe, DmsJid("carol"));
  auto sent = TakeSent();
  // Both calls for carol send a question, since no answer has come in between.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find("to=\"carol@localhost\""), std::string::npos) << sent[0];
  // The item names the asking side, alice, without her resource.
  EXPECT_NE(sent[0].find("<operation xmlns=\"\" type=\"get status\"><item id=\"alice@localhost\"/>"),
            std::string::npos)
      << sent[0];
  {
    JAutoLock lock;
    // Three calls leave two entries, bob and carol: a repeated subscription is not recorded twice.
    // Bob's is kept without the "pc" he was given with.
    ASSERT_EQ(g_cJingleData.m_vTempSubscriptions.size(), 2u);
    EXPECT_STREQ(g_cJingleData.m_vTempSubscriptions[0].jid.node, "bob");
    EXPECT_STREQ(g_cJingleData.m_vTempSubscriptions[0].jid.resource, "");
  }
  // The peer-status query asks only a peer not yet recorded.
  uint8_t query[200] = {};
  const TJidRecord dave = DmsJid("dave");
  // The JID starts at byte 8 of the query record.
  std::memcpy(query + 8, &dave, sizeof dave);
  auto msg = std::unique_ptr<CommonMsg>(CommonMsg::CopyOf(query, sizeof query));
  worker_->Run([&] { app_->OnQueryPeerStatus(msg.get()); });
  worker_->Run([&] { app_->OnQueryPeerStatus(msg.get()); });
  // The first query records dave, so the second finds him and sends nothing.
  EXPECT_EQ(TakeSent().size(), 1u);
  // The end of a subscription drops the stranger's contact record and the entry.
  Call(&CXmppApp::OnUnTempSubscribe, DmsJid("carol"));
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.FindMemberGroup(DmsJid("carol")), nullptr);
    // Bob, carol and dave made three entries, as the status query adds one too; without carol two
    // are left.
    EXPECT_EQ(g_cJingleData.m_vTempSubscriptions.size(), 2u);
  }
  // A roster contact keeps its record: its roster fields and presences.
  Contact("erin", ROSTER_SUB_BOTH, {"work"}, "Erin");
  Call(&CXmppApp::OnTempSubscribe, DmsJid("erin"));
  Call(&CXmppApp::OnUnTempSubscribe, DmsJid("erin"));
  JAutoLock lock;
  // Ending the subscription removes erin's temporary entry, but she is in the roster, so dropping
  // her record as was done with carol's would lose her name and groups.
  const TMemberGroup* erin = g_cJingleData.FindMemberGroup(DmsJid("erin"));
  ASSERT_NE(erin, nullptr);
  EXPECT_STREQ(erin->szName, "Erin");
  EXPECT_EQ(erin->groupNames, std::vector<std::string>{"work"});
  EXPECT_EQ(g_cJingleData.m_vTempSubscriptions.size(), 2u);
}

TEST_F(DmsWorkerTest, ConferenceQueryAndBadRecords) {
  Call(&CXmppApp::OnQueryConfRoom, DmsJid("bob"));
  auto sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("type=\"headline\""), std::string::npos);
  EXPECT_NE(sent[0].find("<operation xmlns=\"\" type=\"get conference\"/>"), std::string::npos) << sent[0];
  // Records of the wrong size, or none, are dropped.
  const uint8_t small[4] = {};
  auto msg = std::unique_ptr<CommonMsg>(CommonMsg::CopyOf(small, sizeof small));
  // One message serves every handler in turn, which works only because a handler that drops a
  // record does not free it. Each handler must also accept a null message.
  worker_->Run([&] {
    for (auto handler : {&CXmppApp::OnDmsAddGroup, &CXmppApp::OnDmsDelGroup, &CXmppApp::OnDmsModifyGroup,
                         &CXmppApp::OnDmsAddMember, &CXmppApp::OnDmsDelMember, &CXmppApp::OnDmsModifyMember,
                         &CXmppApp::OnDmsMoveMember, &CXmppApp::OnSetCustomCfg, &CXmppApp::OnSendCustomMsg,
                         &CXmppApp::OnTempSubscribe, &CXmppApp::OnUnTempSubscribe, &CXmppApp::OnQueryConfRoom,
                         &CXmppApp::OnQueryPeerStatus, &CXmppApp::OnSendDelayedStanza}) {
      (app_.get()->*handler)(msg.get());
      (app_.get()->*handler)(nullptr);
    }
  });
  EXPECT_TRUE(TakeSent().empty());
}

// ---------------------------------------------------------------- against prosody

class DmsProsodyTest : public DmsWorkerTest {
 protected:
  static talk_base::CryptString Secret(const std::string& text) {
    talk_base::InsecureCryptStringImpl impl;
    impl.SetPassword(text.data(), text.size());
    return talk_base::CryptString(impl);
  }
  void Login(uint16_t port, const char* user = "dmsuser") {
    // The login data passes to the message through Owning, so it is not deleted here.
    auto* login = new LoginData();
    login->settings.set_user(user);
    login->settings.set_host(xmpptest::Prosody::kDomain);
    login->settings.set_resource("desk");
    login->settings.set_pass(Secret("secret"));
    login->settings.set_server(talk_base::SocketAddress("127.0.0.1", port));
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(login));
    ASSERT_TRUE(recorder_.Wait([&] {
      // Other events can come before the answer, so the whole list is searched and not just its
      // last entry.
      for (uint16_t e : recorder_.events) {
        if (e == EV_XMPP_JINGLE_LOGIN_ACK) return true;
      }
      return false;
    }));
    // Every private document answered.
    ASSERT_TRUE(worker_->Until([&] {
      JAutoLock lock;
      buzz::XmppPrivateTask* task = app_->GetPump()->private_task();
      // An empty list of pending requests could also mean that nothing has been asked yet, so the
      // flags of the received documents are checked with it.
      return task != nullptr && task->PendingIds().empty() && g_cJingleData.m_bDmsGroupsReceived != 0 &&
             g_cJingleData.m_bDmsMembersReceived != 0 && g_cJingleData.m_bCustomCfgAvailable != 0;
    }));
  }
  void Logout() {
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
    ASSERT_TRUE(recorder_.Wait([&] {
      for (uint16_t e : recorder_.events) {
        if (e == EV_XMPP_JINGLE_LOGOUT_ACK) return true;
      }
      return false;
    }));
  }
};

TEST_F(DmsProsodyTest, MemberBlocksAndGroupsAreReadBackAfterANewLogin) {
  xmpptest::Prosody& prosody = xmpptest::SharedProsody();
  ASSERT_TRUE(prosody.AddUser("dmsuser", "secret"));
  // SetUp has already started an app whose stanzas are caught by the hook, so it is ended and
  // replaced.
  EndApp();
  NewApp(false);  // the stanzas go to the server
  // A failed ASSERT inside Login returns only from Login; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(Login(prosody.Port()));
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vDmsGroups.size(), 1u);  // nothing stored yet: the default group
  }
  // Enough members to fill block 0 and reach block 1; one modified, one deleted.
  const size_t kMembers = DMS_BLOCK_CAPACITY + 2;
  std::vector<uint64_t> serials;
  // The whole batch runs as one job on the worker, the thread these functions belong to. An ASSERT
  // in here leaves only the lambda.
  worker_->Run([&] {
    AddDmsGroup(2, "work");
    SaveDmsGroups(app_.get());
    for (size_t i = 0; i < kMembers; ++i) {
      // The capitals check that the JIDs come back in lower case after the new login.
      const std::string jid = "Member" + std::to_string(i) + "@LocalHost";
      TDmsMember m = DmsMemberRecord(jid.c_str(), 1, ("M" + std::to_string(i)).c_str(), 1, "128");
      ASSERT_EQ(_DmsAddMember(app_.get(), &m), 0u);
      serials.push_back(m.dwSerial);
    }
    TDmsMember change = DmsMemberRecord("", 1, "Renamed", 1, "2048");
    // The JID can stay empty because the serial picks the entry.
    change.dwSerial = serials[3];
    ASSERT_EQ(_DmsModifyMember(app_.get(), &change), 0u);
    ASSERT_EQ(_DmsDelMember(app_.get(), serials[5]), 0u);
  });
  // The writes are answered later. Logging out before the last answer could lose a block, and the
  // second login would then read old data.
  ASSERT_TRUE(worker_->Until([&] {
    JAutoLock lock;
    return app_->GetPump()->private_task()->PendingIds().empty();
  }));
  ASSERT_NO_FATAL_FAILURE(Logout());
  EndApp();

  // All local data is wiped, so whatever the checks below find must have been read from the
  // server.
  g_cJingleData.ClearLists();
  g_cJingleData.ResetSession();
  DmsClearStore();
  recorder_.Clear();
  NewApp(false);
  ASSERT_NO_FATAL_FAILURE(Login(prosody.Port()));
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vDmsGroups.size(), 2u);
    EXPECT_EQ(g_cJingleData.m_vDmsGroups[0]->dwGroupId, 1u);
    EXPECT_EQ(g_cJingleData.m_vDmsGroups[1]->dwGroupId, 2u);
    EXPECT_STREQ(g_cJingleData.m_vDmsGroups[1]->szName, "work");
    // The highest serial is recovered from the stored members, so that a member added later does
    // not get an id already in use.
    EXPECT_EQ(g_cJingleData.m_dwDmsMemberSerial, serials.back());
    std::vector<std::string> jids;
    for (const auto& block : g_cJingleData.m_vDmsMembers) {
      for (const TDmsMember* m : block) jids.push_back(m->szJid);
    }
    EXPECT_EQ(jids.size(), kMembers - 1);
    // Block 0 was filled to DMS_BLOCK_CAPACITY and the last two members went to block 1. Deleting
    // the member at index 5 leaves a gap in block 0 that is not filled from block 1, so the sizes
    // are capacity - 1 and 2.
    EXPECT_EQ(g_cJingleData.m_vDmsMembers[0].size(), DMS_BLOCK_CAPACITY - 1);
    EXPECT_EQ(g_cJingleData.m_vDmsMembers[1].size(), 2u);
    EXPECT_EQ(std::count(jids.begin(), jids.end(), "member5@localhost"), 0);
    const TDmsMember* renamed = g_cJingleData.FindDmsMember(serials[3]);
    ASSERT_NE(renamed, nullptr);
    EXPECT_STREQ(renamed->szJid, "member3@localhost");
    EXPECT_STREQ(reinterpret_cast<const char*>(renamed) + DMS_MEMBER_NAME_OFFSET, "Renamed");
    EXPECT_STREQ(reinterpret_cast<const char*>(renamed) + DMS_MEMBER_BITRATE_OFFSET, "2048");
  }
  ASSERT_NO_FATAL_FAILURE(Logout());
}

// A group with a member deleted in two phases: the push removes the member
// on the server, the server's push empties the group, and the group goes.
TEST_F(DmsProsodyTest, AGroupWithAMemberGoesWhenTheServerHasRemovedTheMember) {
  xmpptest::Prosody& prosody = xmpptest::SharedProsody();
  ASSERT_TRUE(prosody.AddUser("dmsroad", "secret"));
  EndApp();
  NewApp(false);
  ASSERT_NO_FATAL_FAILURE(Login(prosody.Port(), "dmsroad"));
  // Login waits for the private documents but not for the roster, and the group and member below
  // are roster changes.
  ASSERT_TRUE(worker_->Until([] {
    JAutoLock lock;
    return g_cJingleData.m_bRosterReceived != 0;
  }));
  TDmsGroup group = {};
  CopyXmppText("road", group.szName, sizeof group.szName);
  const uint32_t road = static_cast<uint32_t>(Call(&CXmppApp::OnDmsAddGroup, group).dwGroupId);
  ASSERT_NE(road, 0u);
  // Type 1 makes the peer a shown member without a subscription, so the group gets its entry as
  // soon as the server's push arrives.
  Call(&CXmppApp::OnDmsAddMember, DmsMemberRecord("roadpeer@localhost", road, "Peer", 1));
  ASSERT_TRUE(worker_->Until([&] {
    JAutoLock lock;
    const TRosterGroup* g = g_cJingleData.FindGroup(road);
    // The member appears only with the server's push. Deleting the group before that would find it
    // empty and remove it at once, without the two phases.
    return g != nullptr && g->pChild != nullptr;
  }));
  // Drops the notes of the addition, so the wait below can end only on a note that came after this
  // point.
  recorder_.Clear();
  Call(&CXmppApp::OnDmsDelGroup, std::array<uint32_t, 2>{road, 0});
  {
    // Marked and kept until the server's push, which may have come already
    // (prosody answers on its own time).
    JAutoLock lock;
    const TRosterGroup* g = g_cJingleData.FindGroup(road);
    if (g != nullptr) {
      EXPECT_EQ(g->bRemoved, 1u);
    }
  }
  ASSERT_TRUE(recorder_.Wait([&] {
    for (const DmsNote& n : recorder_.notes) {
      if (n.id == ON_DMS_GROUP_DEL) return true;
    }
    return false;
  }));
  {
    JAutoLock lock;
    // The group is out of the client data by the time its note is seen, so this check needs no
    // wait of its own.
    EXPECT_EQ(g_cJingleData.FindGroup(road), nullptr);
  }
  ASSERT_NO_FATAL_FAILURE(Logout());
}

}  // namespace dms_worker_test
