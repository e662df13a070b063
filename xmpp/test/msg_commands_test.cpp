// The message task's command channel: headline operations, DMS roster
// pushes and meeting notices. First on a client that is not connected
// (stanzas handed to HandleStanza, sends caught by the task sink), then end
// to end through prosody with slixmpp as a second resource of the own
// account, as a stranger and as the platform's notify component.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "road_harness.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "task_events.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"

namespace msg_commands_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;
using tasktest::OnNotify;
using tasktest::OnSend;
using tasktest::TestRunner;


// Shares the bare JID alice@localhost with the self JID that SetUp installs and differs only in
// the resource, phone against desk. The own-account commands are accepted on exactly that
// difference.
constexpr const char* kOwnOther = "alice@localhost/phone";
constexpr const char* kStranger = "bob@localhost/pc";

// Drives the message task directly, with no connection behind it. A test hands a stanza to Handle
// or Dms and then looks at two places: g_events, which holds what the task sent or raised, and
// g_cJingleData, which holds the state it changed.
class MsgCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_cJingleData is global and outlives a test. The DMS tests number their groups and members
    // from 1, so serials or lists left by an earlier test would make their first push look out of
    // sequence.
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(OnSend);
    // The callback is a global pointer too. The previous one is kept so that TearDown can put it
    // back, and both hooks are in place before the client and its task exist.
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = OnNotify;
    // This must stay equal to the "to" address that Handle writes, alice@localhost/desk. The tests
    // for the own full JID and the own other resource compare senders against it.
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    client_ = new buzz::XmppClient(&runner_);
    task_ = new buzz::XmppMsgTask(client_);  // owned by the client
  }
  void TearDown() override {
    // The sink and the callback are process-wide, so a later suite that runs a real client would
    // otherwise still send and notify into this fixture's recorder.
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
  }
  // A message stanza in the stream's namespace.
  bool Handle(const std::string& from, const std::string& type, const std::string& inner) {
    // An empty `from` leaves the attribute out altogether instead of writing from=''. That is how
    // the tests build a stanza with no sender. `inner` goes in unescaped, so it has to be
    // well-formed XML, and it inherits the jabber:client namespace.
    const std::string text = "<message xmlns='jabber:client' to='alice@localhost/desk'" +
                             (from.empty() ? std::string() : " from='" + from + "'") + " type='" + type + "'>" +
                             inner + "</message>";
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    EXPECT_NE(stanza, nullptr) << text;
    // True means that the task consumed the stanza, not that the stanza had an effect: refused
    // commands return true as well. Tests therefore check the events or the data besides this
    // result. The stanza is freed on return.
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }
  static std::string Operation(const std::string& command, const std::string& items) {
    return "<operation type='" + command + "'>" + items + "</operation>";
  }
  // The id filter applies to "notify" events only, and id 0 matches every notice. The result is a
  // copy made under the mutex, so the caller can inspect it without holding the lock.
  std::vector<Event> Events(const std::string& kind, uint32_t id = 0) {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      if (e.kind == kind && (kind != "notify" || id == 0 || e.id == id)) out.push_back(e);
    }
    return out;
  }
  // A DMS push from the own other resource.
  void Dms(const std::string& command, const std::string& item) {
    // Checks only that the push was consumed, which holds for ignored pushes too. Whether it was
    // applied shows in GroupCount and MemberGroups.
    EXPECT_TRUE(Handle(kOwnOther, "dms", "<operation type='" + command + "' ver='1.0'>" + item + "</operation>"));
  }
  static uint64_t GroupCount() {
    // Takes the data lock itself, as MemberGroups does, so the tests call both outside their own
    // JAutoLock scopes.
    JAutoLock lock;
    return g_cJingleData.m_vDmsGroups.size();
  }
  // Walks the blocks in storage order and gives one group id per record of the JID. A member in
  // groups 2 and 1, added in that order, comes back as {2, 1}, and an unknown JID gives an empty
  // vector.
  static std::vector<uint64_t> MemberGroups(const std::string& jid) {
    JAutoLock lock;
    std::vector<uint64_t> groups;
    for (const auto& block : g_cJingleData.m_vDmsMembers) {
      for (const TDmsMember* m : block) {
        if (jid == m->szJid) groups.push_back(m->dwGroupId);
      }
    }
    return groups;
  }

  TestRunner runner_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppMsgTask* task_ = nullptr;
  PfnOnMessage saved_notify_ = nullptr;
};

// ---------------------------------------------------------------- headline operations

TEST_F(MsgCommandsTest, GetStatusTwiceAnswersTwiceWithOneWatcher) {
  const std::string op = Operation("get status", "<item id='bob@localhost/pc'/>");
  EXPECT_TRUE(Handle(kStranger, "headline", op));
  // The sender is the resource "other" but the item names "tab". Both have the bare JID
  // bob@localhost, so the request is accepted, and the answer goes to the JID in the item, not to
  // the sending resource.
  EXPECT_TRUE(Handle("bob@localhost/other", "headline", Operation("get status", "<item id='bob@localhost/tab'/>")));
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].text.find("to=\"bob@localhost/pc\""), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[0].text.find("type=\"info status\""), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[1].text.find("to=\"bob@localhost/tab\""), std::string::npos) << sent[1].text;
  JAutoLock lock;
  // Two requests from two resources of bob leave a single watcher entry, although each request got
  // its own answer.
  EXPECT_EQ(g_cJingleData.m_vStatusWatchers.size(), 1u);
}

// The answer and the later status changes go to the requester named in the
// item: only the sender may name itself.
TEST_F(MsgCommandsTest, GetStatusNamingAThirdPartyIsIgnored) {
  EXPECT_TRUE(Handle(kStranger, "headline", Operation("get status", "<item id='carol@localhost'/>")));
  // With no sender at all there is nothing that the named JID could match, so this is refused like
  // the stranger's request for carol.
  EXPECT_TRUE(Handle("", "headline", Operation("get status", "<item id='carol@localhost'/>")));
  EXPECT_TRUE(Events("send").empty());
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_vStatusWatchers.empty());
}

TEST_F(MsgCommandsTest, InfoStatusWithoutShowCountsAsAvailableAndUnknownShowRemoves) {
  EXPECT_TRUE(Handle(kStranger, "headline", Operation("info status", "<item ext='audio video' ver='2.5.2.0'/>")));
  {
    JAutoLock lock;
    ASSERT_EQ(g_cJingleData.m_vStatusPeers.size(), 1u);
    EXPECT_STREQ(g_cJingleData.m_vStatusPeers[0].jid.resource, "pc");
  }
  // The show attribute is namespace-qualified and needs the prefix c, because a default namespace
  // does not apply to attributes. "sleeping" is not a known show value, so the entry that the
  // first stanza made for the same JID is taken out again.
  EXPECT_TRUE(Handle(kStranger, "headline",
                     Operation("info status", "<item xmlns:c='jabber:client' c:show='sleeping'/>")));
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_vStatusPeers.empty());
}

TEST_F(MsgCommandsTest, SynchronizeRaisesOneItemPerChildInOrder) {
  EXPECT_TRUE(Handle(kOwnOther, "headline",
                     Operation("synchronize", "<item key='a'>1</item><item key='b'>2</item><item key='c'>3</item>")));
  // Each item element becomes a notice of its own, with the key attribute in szKey and the element
  // text in szValue. Three items must give three notices, not one combined notice.
  const auto items = Events("notify", buzz::ON_SYNCHRONIZE_ITEM);
  ASSERT_EQ(items.size(), 3u);
  const char* keys[] = {"a", "b", "c"};
  const char* values[] = {"1", "2", "3"};
  for (size_t i = 0; i < 3; ++i) {
    const auto item = As<buzz::TSyncItem>(items[i]);
    EXPECT_STREQ(item.szKey, keys[i]);
    EXPECT_STREQ(item.szValue, values[i]);
  }
}

// The own-account commands come only from another resource of the own bare
// JID: not from a stranger, the own bare JID alone, the own full JID, the
// server, or a look-alike domain.
TEST_F(MsgCommandsTest, OwnAccountHeadlinesOnlyFromTheOwnOtherResource) {
  // Two commands with different effects are tried for each sender: "synchronize" only raises
  // notices, while "add group" changes the roster data.
  const std::string sync = Operation("synchronize", "<item key='k'>v</item>");
  const std::string add = Operation("add group", "<item>Friends</item>");
  {
    JAutoLock lock;
    g_cJingleData.m_bRosterReceived = 1;  // the group headlines wait for the roster
  }
  const struct {
    const char* from;
    bool taken;
  } cases[] = {
      {kOwnOther, true},           {kStranger, false},          {"alice@localhost", false},
      {"alice@localhost/desk", false}, {"localhost", false},    {"alice@localhost.evil/phone", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      // Events pile up over the rows. Without this the notice from the accepted first row would be
      // counted again for every refused sender after it.
      g_events.clear();
    }
    EXPECT_TRUE(Handle(c.from, "headline", sync));
    EXPECT_EQ(Events("notify", buzz::ON_SYNCHRONIZE_ITEM).size(), c.taken ? 1u : 0u);
    EXPECT_TRUE(Handle(c.from, "headline", add));
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.FindGroupByName("Friends") != nullptr, c.taken);
    // The accepted first row creates the group. It is removed here so that the following rows,
    // which expect no "Friends", do not find the one left by that row.
    if (TRosterGroup* g = g_cJingleData.FindGroupByName("Friends")) g_cJingleData.RemoveGroup(g);
  }
}

TEST_F(MsgCommandsTest, AddAndDeleteRosterGroupRaiseTheirNotices) {
  {
    JAutoLock lock;
    // Group headlines are ignored until the roster has been received, so the flag is set by hand
    // in place of a real roster result.
    g_cJingleData.m_bRosterReceived = 1;
  }
  EXPECT_TRUE(Handle(kOwnOther, "headline", Operation("add group", "<item>Team</item>")));
  const auto added = Events("notify", ON_GROUP_ADDED);
  ASSERT_EQ(added.size(), 1u);
  const auto info = As<TRosterGroupInfo>(added[0]);
  EXPECT_STREQ(info.szName, "Team");
  EXPECT_EQ(info.dwParentId, 0u);
  // A second "add group" of the same name creates nothing.
  EXPECT_TRUE(Handle(kOwnOther, "headline", Operation("add group", "<item>Team</item>")));
  // The event list was not cleared, so the count of 1 is the notice of the first "add group" and
  // shows that the repeat raised none.
  EXPECT_EQ(Events("notify", ON_GROUP_ADDED).size(), 1u);

  EXPECT_TRUE(Handle(kOwnOther, "headline", Operation("delete group", "<item>Team</item>")));
  const auto deleted = Events("notify", ON_GROUP_DELETED);
  ASSERT_EQ(deleted.size(), 1u);
  // The deletion notice carries two 32-bit words instead of a struct. The first is the id that the
  // add notice reported, and the second is 0 for this group. The bytes are copied out with memcpy,
  // which needs no alignment of the buffer.
  ASSERT_EQ(deleted[0].data.size(), 8u);
  uint32_t words[2] = {};
  std::memcpy(words, deleted[0].data.data(), 8);
  EXPECT_EQ(words[0], info.dwGroupId);
  EXPECT_EQ(words[1], 0u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("Team"), nullptr);
}

// Before the roster result the saved roster is still to be used: the group
// headlines change nothing (no group, no notice, no file written).
TEST_F(MsgCommandsTest, RosterGroupHeadlinesBeforeTheRosterAreLeft) {
  {
    JAutoLock lock;
    // Puts a group in place directly, past the headline handling, so that the "delete group" below
    // has something it could remove. The roster-received flag is left unset on purpose.
    g_cJingleData.AddGroup("Old");
  }
  EXPECT_TRUE(Handle(kOwnOther, "headline", Operation("add group", "<item>Team</item>")));
  EXPECT_TRUE(Handle(kOwnOther, "headline", Operation("delete group", "<item>Old</item>")));
  EXPECT_TRUE(Events("notify", ON_GROUP_ADDED).empty());
  EXPECT_TRUE(Events("notify", ON_GROUP_DELETED).empty());
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.FindGroupByName("Team"), nullptr);
  EXPECT_NE(g_cJingleData.FindGroupByName("Old"), nullptr);
  // Adding "Old" directly leaves this flag at 0, so a nonzero value here could only come from one
  // of the two headlines.
  EXPECT_EQ(g_cJingleData.m_bRosterChanged, 0u);
}

// A node over 63 bytes does not parse: it would be read as an empty JID.
TEST_F(MsgCommandsTest, StatusAndConferenceInfoFromAnUnusableJidAreIgnored) {
  const std::string from = std::string(70, 'n') + "@localhost/pc";
  EXPECT_TRUE(Handle(from, "headline", Operation("info status", "<item ext='audio'/>")));
  EXPECT_TRUE(Handle(from, "headline",
                     Operation("conference info", "<item id='r1' service='conference.localhost' name='W'/>")));
  EXPECT_TRUE(Events("notify", ON_FRIEND_CONFERENCE).empty());
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleData.m_vStatusPeers.empty());
}

// A JID text that the 64-byte record would cut names someone else: refused,
// and its serial stays free.
TEST_F(MsgCommandsTest, DmsAddMemberWithAJidTooLongForTheRecordIsRefused) {
  // The member pushes below name group 1 as their parent, so it must exist first. Otherwise they
  // would be refused for the missing parent and not for the length of the JID.
  Dms("add group", "<item id='1' parentid='0' name='Default'/>");
  const std::string fits = std::string(53, 'f') + "@localhost";  // 63 bytes
  const std::string too_long = std::string(54, 'l') + "@localhost";  // 64 bytes
  Dms("add member", "<item id='1' parentid='1' type='0' name='L' jid='" + too_long + "'/>");
  EXPECT_TRUE(MemberGroups(too_long).empty());
  // A record that had been cut would sit under the first 63 characters, ending in "@localhos", and
  // the search for the full text would miss it. Both forms are looked up.
  EXPECT_TRUE(MemberGroups(too_long.substr(0, 63)).empty());
  // Uses id 1 again. Members are accepted only with the next id in sequence, so this push succeeds
  // only if the refused one did not use up the serial. 63 bytes and the terminator fill the
  // 64-byte record exactly.
  Dms("add member", "<item id='1' parentid='1' type='0' name='F' jid='" + fits + "'/>");
  EXPECT_EQ(MemberGroups(fits), std::vector<uint64_t>{1});
}

TEST_F(MsgCommandsTest, HeadlineNotNamedOperationOrFromOwnFullJidIsConsumedWithoutEffect) {
  // The type and the item are those of a valid status request, but the element is called "command"
  // instead of "operation", so the content is passed over.
  EXPECT_TRUE(Handle(kStranger, "headline", "<command type='get status'><item id='bob@localhost/pc'/></command>"));
  EXPECT_TRUE(Handle("alice@localhost/desk", "headline", Operation("get status", "<item id='bob@localhost/pc'/>")));
  EXPECT_TRUE(Events("send").empty());
}

TEST_F(MsgCommandsTest, ConferenceInfoWithoutPendingRequestStillRaisesWithZeroRecord) {
  // No request for conference details is outstanding here. The notice is raised all the same, with
  // the sender and the room fields taken from the stanza.
  EXPECT_TRUE(Handle(kStranger, "headline",
                     Operation("conference info", "<item id='r1' service='conference.localhost' name='Weekly'/>")));
  const auto raised = Events("notify", ON_FRIEND_CONFERENCE);
  ASSERT_EQ(raised.size(), 1u);
  const auto info = As<buzz::TConferenceRoomInfo>(raised[0]);
  EXPECT_STREQ(info.sender.node, "bob");
  EXPECT_STREQ(info.szRoomId, "r1");
  EXPECT_STREQ(info.szService, "conference.localhost");
  EXPECT_STREQ(info.szRoomName, "Weekly");
  // With no pending request to copy from, the request part of the notice must be all zero bytes
  // and not leftover memory.
  for (uint8_t b : info.abyRequest) ASSERT_EQ(b, 0);
}

TEST_F(MsgCommandsTest, SyncChatroomSendsTheEntryAndAddsTheRoomOnce) {
  const std::string op =
      Operation("sync chatroom", "<item id='r7' service='conference.localhost' name='Ops' type='persistent'/>");
  EXPECT_TRUE(Handle(kOwnOther, "headline", op));
  // The second push finds the room already listed, so it sends no second entry and adds no second
  // record. The single "send" event below covers both pushes.
  EXPECT_TRUE(Handle(kOwnOther, "headline", op));
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 1u);
  // The nickname is the own full JID, which itself holds a slash. In the occupant address
  // everything after the first slash is the resource, so the nick is "alice@localhost/desk" as a
  // whole.
  EXPECT_NE(sent[0].text.find("to=\"r7@conference.localhost/alice@localhost/desk\""), std::string::npos)
      << sent[0].text;
  // In the multi-user chat protocol this limits the room history sent on entry. Zero asks for
  // none.
  EXPECT_NE(sent[0].text.find("maxstanzas=\"0\""), std::string::npos) << sent[0].text;
  JAutoLock lock;
  TRoomRecord* room = g_cJingleData.FindRoomByJid("r7", "conference.localhost");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->dwState, 11u);
  EXPECT_EQ(room->bPersistent, 1u);
  EXPECT_STREQ(room->szRoomName, "Ops");
  EXPECT_STREQ(room->szNick, "alice@localhost/desk");
}

// ---------------------------------------------------------------- DMS pushes

TEST_F(MsgCommandsTest, DmsGroupsAndMembersApplyOnlyInSequence) {
  // Group ids must arrive without gaps. After id 1, id 3 is ignored and id 2 is taken. Id 3 is
  // then next in line but names parent 9, which does not exist, so two groups remain.
  Dms("add group", "<item id='1' parentid='0' name='Default'/>");
  Dms("add group", "<item id='3' parentid='0' name='Skipped'/>");  // not next: ignored
  Dms("add group", "<item id='2' parentid='0' name='Sales'/>");
  Dms("add group", "<item id='3' parentid='9' name='Orphan'/>");  // no such parent
  EXPECT_EQ(GroupCount(), 2u);
  // Members count on a serial of their own, which also starts at 1 whatever the group ids are.
  Dms("add member", "<item id='1' parentid='2' type='0' name='Carol' jid='carol@localhost'/>");
  Dms("add member", "<item id='1' parentid='2' type='0' name='Again' jid='dave@localhost'/>");  // same id
  // Id 2 is next in sequence, but group 2 already holds carol, so the push is refused and the id
  // stays free. The push for group 1 further down uses id 2 again and is taken, since one JID may
  // be in several groups.
  Dms("add member", "<item id='2' parentid='2' type='0' name='Dup' jid='carol@localhost'/>");   // in group
  EXPECT_EQ(MemberGroups("carol@localhost"), std::vector<uint64_t>{2});
  EXPECT_TRUE(MemberGroups("dave@localhost").empty());
  Dms("add member", "<item id='2' parentid='1' type='0' name='Carol' jid='carol@localhost'/>");
  EXPECT_EQ(MemberGroups("carol@localhost"), (std::vector<uint64_t>{2, 1}));

  // The push names only member id 1, yet the new name and reserved text must appear in both
  // records of carol, ids 1 and 2. A change belongs to the person, not to one group entry. The
  // attribute is spelled reserverd1 in the push.
  Dms("modify member", "<item id='1' name='Carol Smith' reserverd1='r1'/>");
  {
    JAutoLock lock;
    for (const auto& block : g_cJingleData.m_vDmsMembers) {
      for (const TDmsMember* m : block) {
        // Name and reserved text are read at byte offsets from the start of the record, so a
        // change to the layout of TDmsMember has to keep these two constants in step.
        EXPECT_STREQ(reinterpret_cast<const char*>(m) + DMS_MEMBER_NAME_OFFSET, "Carol Smith");
        EXPECT_STREQ(reinterpret_cast<const char*>(m) + DMS_MEMBER_RESERVED_OFFSET, "r1");
      }
    }
  }
  // Unlike a modification, a deletion touches only the record with that id. Member 2 was carol in
  // group 1, so her entry in group 2 stays.
  Dms("delete member", "<item id='2'/>");
  EXPECT_EQ(MemberGroups("carol@localhost"), std::vector<uint64_t>{2});
  Dms("modify group", "<item id='2' name='Field Sales'/>");
  JAutoLock lock;
  ASSERT_NE(g_cJingleData.FindDmsGroup(2), nullptr);
  EXPECT_STREQ(g_cJingleData.FindDmsGroup(2)->szName, "Field Sales");
}

TEST_F(MsgCommandsTest, DmsDeleteGroupWithSubGroupChangesNothing) {
  Dms("add group", "<item id='1' parentid='0' name='Default'/>");
  Dms("add group", "<item id='2' parentid='0' name='Top'/>");
  Dms("add group", "<item id='3' parentid='2' name='Sub'/>");
  Dms("add member", "<item id='1' parentid='2' type='0' name='Eve' jid='eve@localhost'/>");
  // Group 3 still has group 2 as its parent, so the deletion is refused as a whole: the groups
  // stay, and so does the member eve, who is not removed halfway.
  Dms("delete group", "<item id='2'/>");
  EXPECT_EQ(GroupCount(), 3u);
  EXPECT_EQ(MemberGroups("eve@localhost"), std::vector<uint64_t>{2});
  // With the sub group gone, the same deletion of group 2 now goes through and takes eve's record
  // with it. Only the default group is left.
  Dms("delete group", "<item id='3'/>");
  Dms("delete group", "<item id='2'/>");
  EXPECT_EQ(GroupCount(), 1u);
  EXPECT_TRUE(MemberGroups("eve@localhost").empty());
}

TEST_F(MsgCommandsTest, DmsDeleteGroupMembersReservedMovesMembersToTheFirstGroup) {
  Dms("add group", "<item id='1' parentid='0' name='Default'/>");
  Dms("add group", "<item id='2' parentid='0' name='Gone'/>");
  Dms("add member", "<item id='1' parentid='2' type='0' name='Kept' jid='kept@localhost'/>");
  Dms("add member", "<item id='2' parentid='1' type='0' name='Both' jid='both@localhost'/>");
  Dms("add member", "<item id='3' parentid='2' type='0' name='Both' jid='both@localhost'/>");
  // Group 2 goes but its members are kept by moving them to group 1. The JID both@localhost is
  // already there, so its second record disappears instead of becoming a duplicate. Each of the
  // two JIDs ends up with exactly one entry.
  Dms("delete group members reserved", "<item id='2'/>");
  EXPECT_EQ(GroupCount(), 1u);
  EXPECT_EQ(MemberGroups("kept@localhost"), std::vector<uint64_t>{1});
  EXPECT_EQ(MemberGroups("both@localhost"), std::vector<uint64_t>{1});
}

TEST_F(MsgCommandsTest, DmsMoveMemberOnlyToAnExistingGroupWithoutThatJid) {
  Dms("add group", "<item id='1' parentid='0' name='Default'/>");
  Dms("add group", "<item id='2' parentid='0' name='Two'/>");
  Dms("add member", "<item id='1' parentid='1' type='0' name='Fay' jid='fay@localhost'/>");
  // The target group is checked before the member is changed, so a refused move leaves it in group
  // 1.
  Dms("move member", "<item id='1' parentid='7'/>");  // no such group
  EXPECT_EQ(MemberGroups("fay@localhost"), std::vector<uint64_t>{1});
  Dms("move member", "<item id='1' parentid='2'/>");
  // A single entry for group 2 shows that the record was moved and not copied.
  EXPECT_EQ(MemberGroups("fay@localhost"), std::vector<uint64_t>{2});
}

// "set_chatroom_read_messages" from another resource of the account: the
// room's talks become the oldest ids of the room's ring up to the named one
// (all of them when it is not in the ring), each id counted and saved; only
// for an available persistent room.
TEST_F(MsgCommandsTest, DmsSetChatroomReadMessagesFillsTheRoomsTalks) {
  auto* room = new TRoomRecord();
  std::strcpy(room->roomJid.node, "r1");
  std::strcpy(room->roomJid.domain, "conference.localhost");
  // Ids are added from m1 to m8, which makes m1 the oldest. The expected lists in the rows below
  // follow that order.
  for (int i = 1; i <= 8; ++i) AddMessageId(&room->ring, ("m" + std::to_string(i)).c_str());
  {
    JAutoLock lock;
    g_cJingleData.m_Rooms.push_back(room);
  }
  // Gives the ids from oldest to newest. {"none"} stands for no talks record at all, which differs
  // from a record with an empty ring, so a refused push is told apart from one that copied
  // nothing.
  const auto talks = []() -> std::vector<std::string> {
    JAutoLock lock;
    const TRoomTalks* found = g_cJingleData.FindRoomMsgIds("r1", "conference.localhost");
    if (found == nullptr) return {"none"};
    std::vector<std::string> ids;
    const uint32_t slots = sizeof found->ring.aszIds / sizeof found->ring.aszIds[0];
    // Head and tail are reduced to slot positions, and the walk stops at the tail, which is not
    // itself an entry. With head at slot 0 and tail at slot 5, slots 0 to 4 are read. The modulo
    // step lets the walk pass the end of the array.
    for (uint32_t i = found->ring.dwHead % slots; i != found->ring.dwTail % slots; i = (i + 1) % slots) {
      ids.emplace_back(found->ring.aszIds[i]);
    }
    return ids;
  };
  struct Row {
    const char* name;
    const char* id;
    uint32_t state;
    uint32_t persistent;
    std::vector<std::string> talks;
  } const rows[] = {
      {"the fifth-oldest", "m5", ROOM_STATE_AVAILABLE, 1, {"m1", "m2", "m3", "m4", "m5"}},
      {"the oldest", "m1", ROOM_STATE_AVAILABLE, 1, {"m1"}},
      {"not in the ring: every id", "m9", ROOM_STATE_AVAILABLE, 1, {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}},
      {"a room not persistent", "m5", ROOM_STATE_AVAILABLE, 0, {"none"}},
      {"a room not available", "m5", ROOM_STATE_HOLD_PERSISTENT, 1, {"none"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint64_t before = 0;
    {
      JAutoLock lock;
      // Drops the talks of the previous row, whose ids would otherwise still be there when this
      // row is compared. The records are held by raw pointer, so they are deleted before the
      // vector is cleared.
      for (TRoomTalks* t : g_cJingleData.m_vRoomTalks) delete t;
      g_cJingleData.m_vRoomTalks.clear();
      room->dwState = row.state;
      room->bPersistent = row.persistent;
      // The version keeps rising from row to row, so only the difference across one push is
      // compared. For "m5" that is 5, for the unknown "m9" it is 8, and for the refused rows 0.
      before = g_cJingleData.m_dwChatRoomHistoryVersion;
    }
    Dms("set_chatroom_read_messages",
        std::string("<item id='r1' service='conference.localhost'>") + row.id + "</item>");
    EXPECT_EQ(talks(), row.talks);
    JAutoLock lock;
    const uint64_t saved = row.talks == std::vector<std::string>{"none"} ? 0 : row.talks.size();
    EXPECT_EQ(g_cJingleData.m_dwChatRoomHistoryVersion - before, saved) << "one save per id copied";
  }
}

TEST_F(MsgCommandsTest, DmsPushFromStrangerOrOwnFullJidIsIgnored) {
  for (const char* from : {kStranger, "alice@localhost/desk", "alice@localhost", ""}) {
    SCOPED_TRACE(from);
    // The bare JID and the missing sender are refused along with the stranger and the own full
    // JID. The push is still consumed each time, and the group count is checked after each sender
    // so that the trace names the one that failed.
    EXPECT_TRUE(Handle(from, "dms", "<operation type='add group'><item id='1' parentid='0' name='X'/></operation>"));
    EXPECT_EQ(GroupCount(), 0u);
  }
}

// ---------------------------------------------------------------- meeting notices

std::string Notice(const std::string& type, int pairs) {
  std::string data;
  for (int i = 0; i < pairs; ++i) data += "<k" + std::to_string(i) + ">v" + std::to_string(i) + "</k" + std::to_string(i) + ">";
  return "<sysnotify xmlns='plexa:sysnotify'><messageType>" + type + "</messageType><data>" + data +
         "</data></sysnotify>";
}

TEST_F(MsgCommandsTest, MeetingNoticeCarriesAtMostSixteenPairs) {
  // Twenty pairs go in as k0 to k19, and the notice has room for sixteen. The first sixteen are
  // kept, so the last slot holds k15, and k16 to k19 are dropped without losing the notice itself.
  EXPECT_TRUE(Handle("notify.localhost", "normal", Notice("meeting_invite", 20)));
  const auto raised = Events("notify", ON_MEETING_NOTIFY);
  ASSERT_EQ(raised.size(), 1u);
  const auto notice = As<buzz::TMeetingNotice>(raised[0]);
  EXPECT_STREQ(notice.szType, "meeting_invite");
  EXPECT_EQ(notice.dwCount, 16u);
  EXPECT_STREQ(notice.aszKeys[0], "k0");
  EXPECT_STREQ(notice.aszValues[0], "v0");
  EXPECT_STREQ(notice.aszKeys[15], "k15");
  EXPECT_STREQ(notice.aszValues[15], "v15");
}

TEST_F(MsgCommandsTest, MeetingNoticeOnlyFromTheServerOrAServiceUnderIt) {
  // A sender counts when it is the own domain or ends in "." plus that domain, with no node and no
  // resource. "evillocalhost" lacks the dot, and "x.localhost.evil" contains the domain but does
  // not end in it. A stanza without a sender counts as coming from the server.
  const struct {
    const char* from;
    bool taken;
  } cases[] = {
      {"notify.localhost", true},      {"localhost", true},           {"", true},
      {"meet@notify.localhost", false}, {"bob@localhost/pc", false},    {"alice@localhost/phone", false},
      {"notify.evil.example", false},  {"evillocalhost", false},      {"x.localhost.evil", false},
      {"room@conference.localhost/nick", false}, {"notify.localhost/bot", false}, {"localhost/res", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    EXPECT_TRUE(Handle(c.from, "normal", Notice("meeting", 1)));
    EXPECT_EQ(Events("notify", ON_MEETING_NOTIFY).size(), c.taken ? 1u : 0u);
  }
}

TEST_F(MsgCommandsTest, MeetingNoticeWithoutMessageTypeIsLoggedAndDropped) {
  // The sender is one that the test above accepts, so the missing messageType is what keeps the
  // notice from being raised.
  EXPECT_TRUE(Handle("notify.localhost", "normal",
                     "<sysnotify xmlns='plexa:sysnotify'><data><a>1</a></data></sysnotify>"));
  EXPECT_TRUE(Events("notify", ON_MEETING_NOTIFY).empty());
}

// ---------------------------------------------------------------- end to end

class MsgCommandsRoadTest : public ::testing::Test {
 protected:
  // One server serves the whole suite. If it does not start, the pointer goes back to null, and
  // the check in SetUp then fails each test at once instead of letting it run against nothing.
  static void SetUpTestSuite() {
    xmpptest::ProsodyOptions options;
    options.users = {{"alice", "secret"}, {"bob", "bobpw"}};
    // Made up anew for each run from the clock and kept in a static, because the component has to
    // log in later with the same value that the server was configured with.
    secret_ = "notify-" + std::to_string(ZurClockNowMs() ^ 0x5a5a5a);
    options.components = {{"notify.localhost", secret_}};
    server_ = new xmpptest::Prosody(options);
    if (!server_->Start()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    // client_ is a plain member, and the test framework builds a new fixture object for each test,
    // so every test signs in afresh as alice@localhost/desk. The peers address their stanzas to
    // that resource.
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(road::Client::Settings("alice", "secret", server_->Port(), "desk")));
  }
  // A slixmpp client signed in as `jid`.
  void Sign(road::JsonPeer& peer, const std::string& jid, const std::string& password) {
    ASSERT_TRUE(peer.StartSlixmpp());
    ASSERT_TRUE(peer.Call(road::SlixLogin(jid, password, server_->Port()))["ok"].asBool());
  }
  // Sends the text as it stands, which allows message types such as "dms" that the XMPP standard
  // does not define. The ok reply comes from the peer process and does not show that our client
  // has handled the stanza. Marker is used for that.
  static void Raw(road::JsonPeer& peer, const std::string& xml) {
    Json::Value cmd = road::Cmd("raw");
    cmd["xml"] = xml;
    EXPECT_TRUE(peer.Call(cmd)["ok"].asBool());
  }
  // A chat from the peer: once our client raises it, all the peer sent
  // before has been handled (one stream, in order).
  static void Marker(road::JsonPeer& peer, const std::string& text) {
    // The order holds only for stanzas of the same peer, so the marker must come from the peer
    // whose stanzas are awaited. The text should differ from the other markers of the test,
    // because it is what the wait looks for.
    Json::Value cmd = road::Cmd("send");
    cmd["to"] = "alice@localhost/desk";
    cmd["content"] = text;
    cmd["request"] = false;
    EXPECT_TRUE(peer.Call(cmd)["ok"].asBool());
    auto got = road::Recorder::Get().Next([&](const road::Notice& n) {
      // The id is compared first, since only a chat notice may be read as a TP2PChatMessageInfo.
      return n.id == ON_CHAT_MESSAGE && std::string(n.As<TP2PChatMessageInfo>().msg.szContent) == text;
    });
    EXPECT_TRUE(got) << "no marker " << text;
  }
  static std::string DmsPush(const std::string& command, const std::string& item) {
    return "<message xmlns='jabber:client' to='alice@localhost/desk' type='dms'><operation type='" + command +
           "' ver='1.0'>" + item + "</operation></message>";
  }

  static xmpptest::Prosody* server_;
  static std::string secret_;
  road::Client client_;
};

xmpptest::Prosody* MsgCommandsRoadTest::server_ = nullptr;
std::string MsgCommandsRoadTest::secret_;

TEST_F(MsgCommandsRoadTest, DmsPushFromOwnOtherResourceAppliedFromStrangerIgnored) {
  road::JsonPeer bob;
  Sign(bob, "bob@localhost/pc", "bobpw");
  // What the login asked of the server has been answered before a later
  // stanza of another party arrives: the DMS roster stored for the account
  // (if any) is in place, and its counters with it.
  Marker(bob, "before the pushes");
  uint64_t next = 0;
  size_t groups = 0;
  {
    JAutoLock lock;
    // The account may already have a stored DMS roster, so the next free id is taken from the
    // serial and not assumed to be 1. The lock is confined to this block so that it is not held
    // while Marker waits for the client.
    next = g_cJingleData.m_dwDmsGroupSerial + 1;
    groups = g_cJingleData.m_vDmsGroups.size();
  }
  // The stranger uses the very id that is next in sequence under parent 0, so the push would fit
  // by number. What must stop it is the sender.
  const std::string item = "<item id='" + std::to_string(next) + "' parentid='0' name='Stranger'/>";
  Raw(bob, DmsPush("add group", item));
  Marker(bob, "after the stranger's push");
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_vDmsGroups.size(), groups);
    EXPECT_EQ(g_cJingleData.FindDmsGroup(next), nullptr);
    // The refused push must not use up the id either, because the phone sends the same one below
    // and is expected to succeed.
    EXPECT_EQ(g_cJingleData.m_dwDmsGroupSerial + 1, next);
  }

  road::JsonPeer phone;
  Sign(phone, "alice@localhost/phone", "secret");
  uint64_t member = 0;
  {
    JAutoLock lock;
    member = g_cJingleData.m_dwDmsMemberSerial + 1;
  }
  // The group goes first because the member names it as its parent. Both travel on one stream, so
  // they arrive in that order.
  Raw(phone, DmsPush("add group", "<item id='" + std::to_string(next) + "' parentid='0' name='Sales'/>"));
  Raw(phone, DmsPush("add member", "<item id='" + std::to_string(member) + "' parentid='" + std::to_string(next) +
                                       "' type='0' name='Bob' jid='bob@localhost'/>"));
  Marker(phone, "after the own push");
  JAutoLock lock;
  ASSERT_NE(g_cJingleData.FindDmsGroup(next), nullptr);
  EXPECT_STREQ(g_cJingleData.FindDmsGroup(next)->szName, "Sales");
  TDmsMember* added = g_cJingleData.FindDmsMember(member);
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->szJid, "bob@localhost");
  EXPECT_EQ(added->dwGroupId, next);
}

TEST_F(MsgCommandsRoadTest, MeetingNoticeFromTheNotifyComponentIsRaised) {
  road::JsonPeer component;
  ASSERT_TRUE(component.StartSlixmpp());
  Json::Value login = road::Cmd("component");
  login["jid"] = "notify.localhost";
  login["secret"] = secret_;
  login["port"] = server_->ComponentPort();
  ASSERT_TRUE(component.Call(login)["ok"].asBool());

  // A stranger's notice first: dropped.
  road::JsonPeer bob;
  Sign(bob, "bob@localhost/pc", "bobpw");
  Json::Value fake = road::Cmd("sysnotify");
  fake["to"] = "alice@localhost/desk";
  fake["message_type"] = "fake_meeting";
  bob.Call(fake);
  // Bob's marker travels behind his notice on the same stream. Once it is here the notice has been
  // handled, so a count of zero means it was dropped and not that it is still on its way.
  Marker(bob, "after the fake notice");
  EXPECT_EQ(road::Recorder::Get().Count(ON_MEETING_NOTIFY), 0u);

  Json::Value notice = road::Cmd("sysnotify");
  notice["to"] = "alice@localhost/desk";
  // A component has to state its own sender address, while the server stamps the sender on what a
  // client sends. That address is what makes this notice acceptable.
  notice["from"] = "notify.localhost";
  notice["message_type"] = "meeting_start";
  // An array of [key, value] arrays keeps the order of the pairs, which the checks by index below
  // depend on. The values travel as text, so "0512345" keeps its leading zero.
  Json::Value data(Json::arrayValue);
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"confname", "Weekly"}, {"e164", "0512345"}}) {
    Json::Value pair(Json::arrayValue);
    pair.append(key);
    pair.append(value);
    data.append(pair);
  }
  notice["data"] = data;
  ASSERT_TRUE(component.Call(notice)["ok"].asBool());
  auto raised = road::Recorder::Get().NextId(ON_MEETING_NOTIFY);
  ASSERT_TRUE(raised);
  const auto info = raised->As<buzz::TMeetingNotice>();
  EXPECT_STREQ(info.szType, "meeting_start");
  ASSERT_EQ(info.dwCount, 2u);
  EXPECT_STREQ(info.aszKeys[0], "confname");
  EXPECT_STREQ(info.aszValues[0], "Weekly");
  EXPECT_STREQ(info.aszKeys[1], "e164");
  EXPECT_STREQ(info.aszValues[1], "0512345");
}

TEST_F(MsgCommandsRoadTest, CustomConfigFromOwnOtherResourceGivesOldAndNewValues) {
  road::JsonPeer phone;
  Sign(phone, "alice@localhost/phone", "secret");
  auto config = [](const std::string& items) {
    return "<message xmlns='jabber:client' to='alice@localhost/desk' type='headline'>"
           "<operation type='custom config'>" + items + "</operation></message>";
  };
  Raw(phone, config("<item name='ring'>on</item>"));
  // Takes the notice of the first push out of the way, so that the loop below starts with the
  // first item of the second push.
  ASSERT_TRUE(road::Recorder::Get().NextId(ON_CONFIG_ITEM_CHANGE));
  Raw(phone, config("<item name='RING'>off</item><item name='font'>12</item><item name='ring'>loud</item>"));
  // Names are matched without regard to case but reported as sent. "RING" finds the "on" stored
  // under "ring", "font" has no earlier value and gives an empty one, and the last "ring" already
  // sees the "off" set two items before it in the same stanza.
  const char* expected[][3] = {{"RING", "off", "on"}, {"font", "12", ""}, {"ring", "loud", "off"}};
  for (const auto& e : expected) {
    auto raised = road::Recorder::Get().NextId(ON_CONFIG_ITEM_CHANGE);
    ASSERT_TRUE(raised);
    const auto change = raised->As<buzz::TConfigItemChange>();
    EXPECT_STREQ(change.szName, e[0]);
    EXPECT_STREQ(change.szNewValue, e[1]);
    EXPECT_STREQ(change.szOldValue, e[2]);
  }
}

TEST_F(MsgCommandsRoadTest, GetStatusFromAnotherUserIsAnswered) {
  road::JsonPeer bob;
  Sign(bob, "bob@localhost/pc", "bobpw");
  Raw(bob,
      "<message xmlns='jabber:client' to='alice@localhost/desk' type='headline'>"
      "<operation type='get status'><item id='bob@localhost/pc'/></operation></message>");
  // Bob's stream carries other events as well, so the wait passes over everything that is not a
  // message containing "info status".
  auto answer = bob.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "message" && v["xml"].asString().find("info status") != std::string::npos;
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["from"].asString(), "alice@localhost/desk");
  EXPECT_EQ((*answer)["type"].asString(), "headline");
}

TEST_F(MsgCommandsRoadTest, InfoStatusFromAnotherUserUpdatesItsPresence) {
  road::JsonPeer bob;
  Sign(bob, "bob@localhost/pc", "bobpw");
  Raw(bob,
      "<message xmlns='jabber:client' to='alice@localhost/desk' type='headline'>"
      "<operation type='info status'><item xmlns:c='jabber:client' c:show='dnd' ext='audio video' ver='2.5.2.0'/>"
      "</operation></message>");
  // Bob's sign-in may raise presence notices of its own, so the wait asks for his full JID
  // together with the "dnd" state that only the pushed status carries.
  auto raised = road::Recorder::Get().Next([](const road::Notice& n) {
    return n.id == ON_FRIEND_PRESENCE && road::JidText(n.As<TFriendPresenceInfo>().jid) == "bob@localhost/pc" &&
           n.As<TFriendPresenceInfo>().nPresence == PRESENCE_DND;
  });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->As<TFriendPresenceInfo>().bAudio, 1u);
  EXPECT_EQ(raised->As<TFriendPresenceInfo>().bVideo, 1u);
  // The ext attribute lists "audio video". A capability that it does not name must come out as 0,
  // not be assumed.
  EXPECT_EQ(raised->As<TFriendPresenceInfo>().bCall, 0u);
  JAutoLock lock;
  bool listed = false;
  // The list may hold other peers too, so bob is searched for and not expected at a fixed
  // position.
  for (const TPeerEntry& p : g_cJingleData.m_vStatusPeers) listed = listed || road::JidText(p.jid) == "bob@localhost/pc";
  EXPECT_TRUE(listed);
}

}  // namespace msg_commands_test
