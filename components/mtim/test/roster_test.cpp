// The roster handler on the running "im" with the real XMPP client against
// prosody: group and member pages, the single changes, batches, the handle
// check, bodies that do not fit, and subscription requests.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_roster_handler.h"
#include "mtlogtest/log_capture.h"
#include "roster_env.h"
#include "zurtest/peer_process.h"

namespace roster_test {

using namespace std::chrono_literals;
using roster_env::Sn;
using roster_env::U32;

constexpr char kRosterTestDefaultGroup[] = "未分组联系人";

class RosterTest : public roster_env::RosterEnvTest {
 protected:
  // The pages of a group query until its end answer: the sizes.
  std::vector<uint32_t> GroupPages(std::string_view page, std::string_view fin, uint32_t handle,
                                   std::vector<mt::TImGroupInfo>* groups) {
    std::vector<uint32_t> sizes;
    for (;;) {
      if (Svc().Allow(fin)) return sizes;
      auto e = Svc().Expect(page);
      if (!e.Found()) return sizes;
      e.With(U32(handle)).WithBodyCount(2);
      const auto* list = e.Msg().GetBody<mt::TImGroupList>(1);
      if (list == nullptr) {
        ADD_FAILURE() << "a page without its list";
        return sizes;
      }
      EXPECT_EQ(list->array_count(), static_cast<uint32_t>(list->array_size()));
      sizes.push_back(list->array_count());
      if (groups != nullptr) groups->insert(groups->end(), list->array().begin(), list->array().end());
    }
  }
};

struct GroupCase {
  const char* user;
  uint32_t groups;  // the default group included
  std::vector<uint32_t> pages;
};

class RosterGroupPagesTest : public RosterTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(RosterGroupPagesTest, GroupQueryPostsPagesOfTwentyPerClientCallThenTheEnd) {
  const GroupCase& c = GetParam();
  const uint32_t handle =
      LoginWithRoster(c.user, roster_env::Contacts(std::string(c.user) + "c", c.groups - 1, "G", false));
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  Send(Request(ev::Ev_MT_ImQueryGroupInfo_Req, {&h}));
  std::vector<mt::TImGroupInfo> groups;
  EXPECT_EQ(GroupPages(ev::Ev_MT_ImQueryGroupInfo_Rsp, ev::Ev_MT_ImQueryGroupInfo_Fin_Rsp, handle, &groups), c.pages);
  ASSERT_EQ(groups.size(), c.groups);
  EXPECT_EQ(groups[0].groupsn(), "1");
  EXPECT_EQ(groups[0].groupname(), kRosterTestDefaultGroup);
  std::vector<std::string> names;
  std::vector<std::string> expected;
  for (uint32_t i = 1; i < groups.size(); ++i) {
    names.push_back(groups[i].groupname());
    EXPECT_EQ(groups[i].parentgroupsn(), "0");
    EXPECT_EQ(groups[i].grouplevel(), 1u);
    EXPECT_NE(groups[i].groupsn(), "1");
    char name[8];
    std::snprintf(name, sizeof(name), "G%03u", i);
    expected.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

INSTANTIATE_TEST_SUITE_P(Counts, RosterGroupPagesTest,
                         ::testing::Values(GroupCase{"gpages20", 20, {20}},
                                           GroupCase{"gpages128", 128, {20, 20, 20, 20, 20, 20, 8}},
                                           // The second client call brings the 129th group as a page of its own.
                                           GroupCase{"gpages129", 129, {20, 20, 20, 20, 20, 20, 8, 1}}),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.user); });

TEST_F(RosterTest, EmptyRosterListsOnlyTheDefaultGroupAndAnySubGroupQueryOnlyEnds) {
  const uint32_t handle = LoginWithRoster("gempty", {});
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  Send(Request(ev::Ev_MT_ImQueryGroupInfo_Req, {&h}));
  std::vector<mt::TImGroupInfo> groups;
  EXPECT_EQ(GroupPages(ev::Ev_MT_ImQueryGroupInfo_Rsp, ev::Ev_MT_ImQueryGroupInfo_Fin_Rsp, handle, &groups),
            std::vector<uint32_t>{1});
  // No group below a group: only the end answer, with the request's bodies.
  const mt::TImSn five = Sn("5");
  Send(Request(ev::Ev_MT_ImQueryGroupInfoByGroupSn_Req, {&h, &five}));
  Svc().Expect(ev::Ev_MT_ImQueryGroupInfoByGroupSn_Fin_Rsp).With(h).With(five).WithBodyCount(2);
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterTest, MemberQueryPostsPagesOfTenWithWholeJids) {
  std::vector<roster_env::SeedItem> items = roster_env::Contacts("mpc", 25, "Team", true);
  // 63 characters: the most a member record holds, more than a cut to 62 keeps.
  const std::string longJid = std::string(53, 'l') + "@localhost";
  ASSERT_EQ(longJid.size(), 63u);
  items.push_back({longJid, "Team"});
  const uint32_t handle = LoginWithRoster("mpages", items);
  ASSERT_NE(handle, 0u);
  const uint32_t team = roster_env::ClientGroupId(Client(), "Team");
  ASSERT_NE(team, 0u);
  const mt::TU32 h = U32(handle);
  const mt::TImSn sn = Sn(" " + std::to_string(team));  // leading blanks are skipped
  Send(Request(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Req, {&h, &sn}));
  std::vector<uint32_t> sizes;
  std::vector<mt::TImMemberInfo> members;
  while (!Svc().Allow(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Fin_Rsp)) {
    auto e = Svc().Expect(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Rsp);
    ASSERT_TRUE(e.Found());
    e.With(h).WithBodyCount(2).From(kImInsId).WithPath(RequestPath());
    const auto* list = e.Msg().GetBody<mt::TImMemberList>(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->array_count(), static_cast<uint32_t>(list->array_size()));
    sizes.push_back(list->array_count());
    members.insert(members.end(), list->array().begin(), list->array().end());
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{10, 10, 6}));
  ASSERT_EQ(members.size(), 26u);
  bool sawLong = false;
  for (const mt::TImMemberInfo& m : members) {
    EXPECT_EQ(m.groupsn(), std::to_string(team));
    EXPECT_NE(m.membersn(), "0");
    EXPECT_EQ(m.membertype(), mt::em_member_im_id);
    EXPECT_EQ(m.bitrate(), 0u);  // no bitrate text
    sawLong = sawLong || m.memberno() == longJid;
  }
  EXPECT_TRUE(sawLong) << "the 63-character JID was not listed whole";
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterTest, SingleChangesAnswerTheClientsResultAndReachTheRoster) {
  const uint32_t handle =
      LoginWithRoster("changes", {{"bob@localhost", "Old"}, {"carl@localhost", "Old"}, {"dora@localhost", "Old"}});
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  const uint32_t old = roster_env::ClientGroupId(Client(), "Old");
  ASSERT_NE(old, 0u);

  // Groups: only top-level ones; the new id comes later with the notice.
  mt::TImGroupInfo nested;
  nested.set_groupname("Nested");
  nested.set_parentgroupsn("5");
  Send(Request(ev::Ev_MT_ImAddGroupInfo_Req, {&h, &nested}));
  Svc().Expect(ev::Ev_MT_ImAddGroupInfo_Rsp).With(U32(JINGLE_ERR_NESTED_GROUP)).With(h).With(nested);
  mt::TImGroupInfo pals;
  pals.set_groupname("Pals");
  Send(Request(ev::Ev_MT_ImAddGroupInfo_Req, {&h, &pals}));
  mt::TImGroupInfo palsAnswered = pals;
  palsAnswered.set_groupsn("0");
  Svc().Expect(ev::Ev_MT_ImAddGroupInfo_Rsp).With(U32(0)).With(h).With(palsAnswered).From(kImInsId);
  ASSERT_TRUE(RunUntil([&] { return roster_env::ClientGroupId(Client(), "Pals") != 0; }));
  const uint32_t palsId = roster_env::ClientGroupId(Client(), "Pals");
  mt::TImGroupInfo renameDefault;
  renameDefault.set_groupsn("1");
  renameDefault.set_groupname("Mine");
  Send(Request(ev::Ev_MT_ImModifyGroupInfo_Req, {&h, &renameDefault}));
  Svc().Expect(ev::Ev_MT_ImModifyGroupInfo_Rsp).With(U32(JINGLE_ERR_DEFAULT_GROUP)).With(h).With(renameDefault);
  // The group's own name again: accepted, the request's record unchanged.
  mt::TImGroupInfo same;
  same.set_groupsn(std::to_string(palsId));
  same.set_groupname("Pals");
  Send(Request(ev::Ev_MT_ImModifyGroupInfo_Req, {&h, &same}));
  Svc().Expect(ev::Ev_MT_ImModifyGroupInfo_Rsp).With(U32(0)).With(h).With(same).WithBodyCount(3);

  // Members: the own account is refused with the request's member.
  mt::TImMemberInfo self;
  self.set_groupsn(std::to_string(old));
  self.set_memberno(Jid("changes"));
  self.set_membertype(mt::em_member_im_id);
  self.set_noquery(true);
  Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &self}));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(JINGLE_ERR_SELF_MEMBER)).With(h).With(self).WithBodyCount(3);
  // Without the lookup flag only IM and telephone members are added: fxo
  // and unknown types are dropped unanswered.
  for (const mt::EmMtMemberType type : {mt::em_member_fxo, mt::em_member_invalid}) {
    mt::TImMemberInfo other = self;
    other.set_memberno("1234");
    other.set_noquery(false);
    other.set_membertype(type);
    Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &other}));
  }
  Run();
  Svc().ExpectNothingElse();

  // A copy of a known contact into a second group: its presence and the
  // eight terminal types of its capabilities.
  mt::TImMemberInfo copy;
  copy.set_groupsn(std::to_string(palsId));
  copy.set_memberno("bob@localhost");
  copy.set_markname("Bob");
  copy.set_membertype(mt::em_member_im_id);
  Send(Request(ev::Ev_MT_ImCopyMember_Req, {&h, &copy}));
  auto copied = Svc().Expect(ev::Ev_MT_ImCopyMember_Rsp);
  ASSERT_TRUE(copied.Found());
  copied.With(U32(0)).With(h).WithBodyCount(3);
  const auto* full = copied.Msg().GetBody<mt::TImMemberFullInfo>(2);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->memberinfo().membersn(), "0");
  EXPECT_EQ(full->memberinfo().memberno(), "bob@localhost");
  EXPECT_EQ(full->memberstate(), mt::em_state_offline);
  ASSERT_EQ(full->mtstate_size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(full->mtstate(i).emtype(), i + 1);
  ASSERT_TRUE(RunUntil([&] {
    for (const TDmsMember& m : roster_env::ClientMembers(Client(), palsId))
      if (roster_env::MemberJid(m) == "bob@localhost") return true;
    return false;
  }));

  auto idIn = [&](uint32_t group, const std::string& jid) -> uint32_t {
    for (const TDmsMember& m : roster_env::ClientMembers(Client(), group))
      if (roster_env::MemberJid(m) == jid) return static_cast<uint32_t>(m.dwSerial);
    return 0;
  };
  // Modify: the name; answered with the member as received.
  mt::TImMemberInfo rename;
  rename.set_membersn(std::to_string(idIn(old, "carl@localhost")));
  rename.set_markname("Carl");
  rename.set_bitrate(768);
  Send(Request(ev::Ev_MT_ImModifyMemberInfo_Req, {&h, &rename}));
  Svc().Expect(ev::Ev_MT_ImModifyMemberInfo_Rsp).With(U32(0)).With(h).With(rename);
  // Move carl from Old to Pals.
  mt::TImMoveMember move;
  move.set_membersn(std::to_string(idIn(old, "carl@localhost")));
  move.set_oldgroupsn(std::to_string(old));
  move.set_newgroupsn(std::to_string(palsId));
  Send(Request(ev::Ev_MT_ImMoveMemberInfo_Req, {&h, &move}));
  Svc().Expect(ev::Ev_MT_ImMoveMemberInfo_Rsp).With(U32(0)).With(h).With(move);
  EXPECT_TRUE(RunUntil([&] { return idIn(palsId, "carl@localhost") != 0 && idIn(old, "carl@localhost") == 0; }));
  // Delete dora.
  const mt::TImSn dora = Sn(std::to_string(idIn(old, "dora@localhost")));
  Send(Request(ev::Ev_MT_ImDelMemberInfo_Req, {&h, &dora}));
  Svc().Expect(ev::Ev_MT_ImDelMemberInfo_Rsp).With(U32(0)).With(h).With(dora).WithBodyCount(3);
  EXPECT_TRUE(RunUntil([&] { return idIn(old, "dora@localhost") == 0; }));
  // Delete the group Pals, its members into the default group.
  const mt::TImSn palsSn = Sn(std::to_string(palsId));
  mt::TBOOL32 keep;
  keep.set_value(true);
  Send(Request(ev::Ev_MT_ImDelGroupInfo_Req, {&h, &palsSn, &keep}));
  Svc().Expect(ev::Ev_MT_ImDelGroupInfo_Rsp).With(U32(0)).With(h).With(palsSn).With(keep);
  Svc().Clear();  // the relay's group and member notices
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterTest, BatchHandsTheClientAtMostSixtyFourAndAnswersTheWholeRequest) {
  const uint32_t handle = LoginWithRoster("batch", {{"keep@localhost", "Crew"}});
  ASSERT_NE(handle, 0u);
  const uint32_t crew = roster_env::ClientGroupId(Client(), "Crew");
  ASSERT_NE(crew, 0u);
  const mt::TU32 h = U32(handle);
  mt::TBatchAddContacts add;
  for (const roster_env::SeedItem& item : roster_env::Contacts("bt", 70, "", true)) {
    mt::TBatchAddContactsItem* c = add.add_batchcontacts();
    c->set_memberno(item.jid);
    c->set_markname("m " + item.jid);
    c->set_membertype(mt::em_member_im_id);
  }
  add.set_destgroupsn(std::to_string(crew));
  Send(Request(ev::Ev_MT_ImBatchAddContacts_Req, {&h, &add}));
  Svc().Expect(ev::Ev_MT_ImBatchAddContacts_Rsp).With(U32(0)).With(h).With(add).WithBodyCount(3);
  // keep and the first 64 of the batch (bt001..bt064), never bt065.
  // The server's roster gets the first 64 of the batch (bt001..bt064), never bt065.
  std::string stored;
  EXPECT_TRUE(RunUntil([&] {
    stored = roster_env::StoredRoster(Server(), "batch");
    return stored.find("\"bt064@localhost\"") != std::string::npos;
  }, 20s)) << stored;
  Run();
  stored = roster_env::StoredRoster(Server(), "batch");
  for (uint32_t i = 1; i <= 64; ++i) {
    char jid[24];
    std::snprintf(jid, sizeof(jid), "\"bt%03u@localhost\"", i);
    EXPECT_NE(stored.find(jid), std::string::npos) << jid;
  }
  EXPECT_EQ(stored.find("bt065@localhost"), std::string::npos);

  // An empty deletion: the client's 3, as an error answer.
  const mt::TBatchDelContacts none;
  Send(Request(ev::Ev_MT_ImBatchDelContacts_Req, {&h, &none}));
  Svc().Expect(ev::Ev_MT_ImBatchDelContacts_Rsp).With(U32(JINGLE_ERR_INVALID_ARG)).With(h).With(none);
  // A move into a group that does not exist.
  mt::TBatchMoveContacts move;
  move.add_batchcontacts()->set_sn("2");
  move.set_destgroupsn("4242");
  Send(Request(ev::Ev_MT_ImBatchMoveContacts_Req, {&h, &move}));
  Svc().Expect(ev::Ev_MT_ImBatchMoveContacts_Rsp).With(U32(JINGLE_ERR_NO_SUCH_GROUP)).With(h).With(move);
  Svc().Clear();  // the relay's member notices
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterTest, LongJidIsRefusedRatherThanCutToSomeoneElse) {
  const uint32_t handle = LoginWithRoster("longjid", {{"bob@localhost", "Old"}});
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  // 64 characters do not fit the client's record: cut, they would name
  // another account.
  mt::TImMemberInfo member;
  member.set_groupsn(std::to_string(roster_env::ClientGroupId(Client(), "Old")));
  member.set_memberno(std::string(54, 'x') + "@localhost");
  member.set_membertype(mt::em_member_im_id);
  member.set_noquery(true);
  Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &member}));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(JINGLE_ERR_INVALID_JID)).With(h).With(member);
  mt::TBatchAddContacts batch;
  batch.add_batchcontacts()->set_memberno(member.memberno());
  batch.set_destgroupsn(member.groupsn());
  Send(Request(ev::Ev_MT_ImBatchAddContacts_Req, {&h, &batch}));
  Svc().Expect(ev::Ev_MT_ImBatchAddContacts_Rsp).With(U32(JINGLE_ERR_INVALID_JID)).With(h).With(batch);
  Run();
  for (const TDmsMember& m : roster_env::ClientMembers(Client(), roster_env::ClientGroupId(Client(), "Old")))
    EXPECT_EQ(roster_env::MemberJid(m), "bob@localhost");
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

// ---------------------------------------------------------------- without a login

struct HandleCase {
  const char* request;
  const char* answer;
  std::vector<const google::protobuf::Message*> rest;  // the bodies after the handle
};

TEST_F(RosterTest, InvalidHandleIsAnsweredWith2004AndTheRequestsBodies) {
  const mt::TImSn sn = Sn("3");
  mt::TBOOL32 flag;
  flag.set_value(false);
  mt::TImGroupInfo group;
  group.set_groupname("g");
  mt::TImMemberInfo member;
  member.set_memberno("bob@localhost");
  member.set_membertype(mt::em_member_im_id);
  mt::TImMoveMember move;
  move.set_membersn("2");
  mt::TBatchAddContacts add;
  add.add_batchcontacts()->set_memberno("bob@localhost");
  mt::TBatchDelContacts del;
  del.add_batchcontacts()->set_sn("2");
  mt::TBatchMoveContacts bmove;
  bmove.add_batchcontacts()->set_sn("2");
  const HandleCase cases[] = {
      {ev::Ev_MT_ImQueryGroupInfo_Req, ev::Ev_MT_ImQueryGroupInfo_Error_Rsp, {}},
      {ev::Ev_MT_ImQueryGroupInfoByGroupSn_Req, ev::Ev_MT_ImQueryGroupInfoByGroupSn_Error_Rsp, {&sn}},
      {ev::Ev_MT_ImAddGroupInfo_Req, ev::Ev_MT_ImAddGroupInfo_Rsp, {&group}},
      {ev::Ev_MT_ImDelGroupInfo_Req, ev::Ev_MT_ImDelGroupInfo_Rsp, {&sn, &flag}},
      {ev::Ev_MT_ImModifyGroupInfo_Req, ev::Ev_MT_ImModifyGroupInfo_Rsp, {&group}},
      {ev::Ev_MT_ImQueryMemberInfoByGroupSn_Req, ev::Ev_MT_ImQueryMemberInfoByGroupSn_Error_Rsp, {&sn}},
      {ev::Ev_MT_ImAddMemberInfo_Req, ev::Ev_MT_ImAddMemberInfo_Rsp, {&member}},
      {ev::Ev_MT_ImCopyMember_Req, ev::Ev_MT_ImCopyMember_Rsp, {&member}},
      {ev::Ev_MT_ImDelMemberInfo_Req, ev::Ev_MT_ImDelMemberInfo_Rsp, {&sn}},
      {ev::Ev_MT_ImModifyMemberInfo_Req, ev::Ev_MT_ImModifyMemberInfo_Rsp, {&member}},
      {ev::Ev_MT_ImMoveMemberInfo_Req, ev::Ev_MT_ImMoveMemberInfo_Rsp, {&move}},
      {ev::Ev_MT_ImBatchAddContacts_Req, ev::Ev_MT_ImBatchAddContacts_Rsp, {&add}},
      {ev::Ev_MT_ImBatchDelContacts_Req, ev::Ev_MT_ImBatchDelContacts_Rsp, {&del}},
      {ev::Ev_MT_ImBatchMoveContacts_Req, ev::Ev_MT_ImBatchMoveContacts_Rsp, {&bmove}},
  };
  for (const uint32_t handle : {0u, 77u}) {
    for (const HandleCase& c : cases) {
      SCOPED_TRACE(std::string(c.request) + " handle " + std::to_string(handle));
      const mt::TU32 h = U32(handle);
      CMtMsg req = Request(c.request, {&h});
      for (const auto* body : c.rest) req.AddBody(*body);
      Send(req);
      auto e = Svc().Expect(c.answer);
      e.With(U32(kImErrInvalidHandle)).With(h).From(kImInsId).WithPath(RequestPath());
      for (const auto* body : c.rest) e.With(*body);
      e.WithBodyCount(static_cast<uint32_t>(c.rest.size()) + 2);
    }
  }
  Svc().ExpectNothingElse();
}

TEST_F(RosterTest, RequestsWithMissingOrMistypedBodiesAreDropped) {
  const mt::TU32 h = U32(77);
  const mt::TImSn sn = Sn("3");
  const char* const requests[] = {
      ev::Ev_MT_ImQueryGroupInfoByGroupSn_Req, ev::Ev_MT_ImAddGroupInfo_Req,      ev::Ev_MT_ImDelGroupInfo_Req,
      ev::Ev_MT_ImModifyGroupInfo_Req,         ev::Ev_MT_ImQueryMemberInfoByGroupSn_Req,
      ev::Ev_MT_ImAddMemberInfo_Req,           ev::Ev_MT_ImCopyMember_Req,        ev::Ev_MT_ImDelMemberInfo_Req,
      ev::Ev_MT_ImModifyMemberInfo_Req,        ev::Ev_MT_ImMoveMemberInfo_Req,    ev::Ev_MT_ImQuerySubscribe_Ntf,
      ev::Ev_MT_ImBatchAddContacts_Req,        ev::Ev_MT_ImBatchDelContacts_Req,  ev::Ev_MT_ImBatchMoveContacts_Req,
  };
  for (const char* name : requests) {
    SCOPED_TRACE(name);
    Send(Request(name, {&h}));                      // the record missing
    Send(Request(name, {&h, &h, &sn}));             // a record of the wrong type
    Send(Request(name, {&sn, &sn}));                // no handle
  }
  Send(Request(ev::Ev_MT_ImQueryGroupInfo_Req, {&sn}));
  Send(Request(ev::Ev_MT_ImQueryGroupInfo_Req));
  Run();
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- subscription requests

// slixmpp as a second user (JSON lines).
class RosterTestSlix {
 public:
  bool Start() {
    peer_.set_stdin_pipe(true);
    return peer_.Start({zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/slixmpp_peer.py"});
  }
  bool Call(const std::string& json, const std::string& name) {
    if (!peer_.WriteLine(json)) return false;
    return Wait("\"reply\": \"" + name + "\"", 30s).find("\"ok\": true") != std::string::npos;
  }
  // The next line holding `part` ("" when none within the limit).
  std::string Wait(const std::string& part, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      auto line = peer_.WaitLine(left);
      if (!line) return {};
      if (line->find(part) != std::string::npos) return *line;
    }
  }

 private:
  zurtest::PeerProcess peer_;
};

TEST_F(RosterTest, SubscriptionRequestsAreAcceptedOnlyFromTheOwnDomain) {
  AddUser("subcarol", "pw-carol");
  const uint32_t handle = LoginWithRoster("subalice", {});
  ASSERT_NE(handle, 0u);

  // The client's presence goes out (and requests reach it) once it is ready.
  const mt::TU32 ready = U32(handle);
  Send(Request(ev::Ev_MT_ImSetReady_Req, {&ready}));
  Run();
  Svc().Clear();

  auto* warnings = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  log4cplus::SharedAppenderPtr appender(warnings);
  log4cplus::Logger::getRoot().addAppender(appender);

  // From another domain (as the relay posts it): left, logged.
  mt::TImNO stranger;
  stranger.set_no("mallory@elsewhere.invalid/pc");
  const mt::TU32 h = U32(handle);
  Svc().Send(MtMakeMsg(ev::Ev_MT_ImQuerySubscribe_Ntf, {&h, &stranger}));
  Run();
  EXPECT_TRUE(warnings->WaitFor("subscription of mallory@elsewhere.invalid/pc left", 5s)) << warnings->Text();
  // Of the own domain, but of another session than the one logged in: no
  // login to judge it by.
  mt::TImNO stale;
  stale.set_no("dave@localhost/pc");
  const mt::TU32 other = U32(handle + 1);
  Svc().Send(MtMakeMsg(ev::Ev_MT_ImQuerySubscribe_Ntf, {&other, &stale}));
  Run();
  EXPECT_TRUE(warnings->WaitFor("subscription of dave@localhost/pc left", 5s)) << warnings->Text();

  // A user of the own domain asks: the relay's notice, then "subscribed".
  RosterTestSlix carol;
  ASSERT_TRUE(carol.Start());
  ASSERT_TRUE(carol.Call("{\"cmd\": \"login\", \"jid\": \"subcarol@localhost/pc\", \"password\": \"pw-carol\", "
                         "\"port\": " + std::to_string(ServerPort()) + "}",
                         "login"));
  ASSERT_TRUE(carol.Call("{\"cmd\": \"subscribe\", \"to\": \"subalice@localhost\"}", "subscribe"));
  // The server records the approval: carol may see alice ("from" on
  // alice's side).
  std::string stored;
  EXPECT_TRUE(RunUntil([&] {
    stored = roster_env::StoredRoster(Server(), "subalice");
    const size_t at = stored.find("\"subcarol@localhost\"");
    return at != std::string::npos && stored.find("\"from\"", at) != std::string::npos;
  }, 20s)) << stored;
  EXPECT_EQ(warnings->Text().find("subcarol"), std::string::npos) << warnings->Text();
  log4cplus::Logger::getRoot().removeAppender(appender);
  (void)carol.Call("{\"cmd\": \"quit\"}", "quit");
  Svc().Clear();
  ASSERT_TRUE(Logout(handle));
}

TEST(RosterBitrateText, IsReadAsAWhole32BitNumber) {
  // The add and the modify write "%u" of a 32-bit bitrate: a 16-bit read
  // listed 70000 as 4464. (The client keeps no bitrate for roster members,
  // so the conversion is shown here.)
  const struct {
    const char* text;
    uint32_t bitrate;
  } cases[] = {{"768", 768}, {"70000", 70000}, {" 2048", 2048}, {"4294967295", 4294967295u}, {"", 0}, {"fast", 0}};
  for (const auto& c : cases) EXPECT_EQ(ImRosterBitrateOf(c.text), c.bitrate) << c.text;
}

TEST_F(RosterTest, BatchDeleteAndMoveOfKnownMembersAreAnsweredZero) {
  const uint32_t handle = LoginWithRoster(
      "bmoves", {{"ann@localhost", "Old"}, {"ben@localhost", "Old"}, {"cat@localhost", "Old"}, {"dan@localhost", "New"}});
  ASSERT_NE(handle, 0u);
  const uint32_t old = roster_env::ClientGroupId(Client(), "Old");
  const uint32_t fresh = roster_env::ClientGroupId(Client(), "New");
  ASSERT_NE(old, 0u);
  ASSERT_NE(fresh, 0u);
  auto idIn = [&](uint32_t group, const std::string& jid) -> uint32_t {
    for (const TDmsMember& m : roster_env::ClientMembers(Client(), group))
      if (roster_env::MemberJid(m) == jid) return static_cast<uint32_t>(m.dwSerial);
    return 0;
  };
  const mt::TU32 h = U32(handle);
  // ann and ben deleted at once.
  mt::TBatchDelContacts del;
  del.add_batchcontacts()->set_sn(std::to_string(idIn(old, "ann@localhost")));
  del.add_batchcontacts()->set_sn(std::to_string(idIn(old, "ben@localhost")));
  Send(Request(ev::Ev_MT_ImBatchDelContacts_Req, {&h, &del}));
  Svc().Prepone(ev::Ev_MT_ImBatchDelContacts_Rsp).With(U32(0)).With(h).With(del).WithBodyCount(3);
  EXPECT_TRUE(RunUntil([&] { return idIn(old, "ann@localhost") == 0 && idIn(old, "ben@localhost") == 0; }));
  // cat moved into New.
  mt::TBatchMoveContacts move;
  move.add_batchcontacts()->set_sn(std::to_string(idIn(old, "cat@localhost")));
  move.set_destgroupsn(std::to_string(fresh));
  Send(Request(ev::Ev_MT_ImBatchMoveContacts_Req, {&h, &move}));
  Svc().Prepone(ev::Ev_MT_ImBatchMoveContacts_Rsp).With(U32(0)).With(h).With(move).WithBodyCount(3);
  EXPECT_TRUE(RunUntil([&] { return idIn(fresh, "cat@localhost") != 0 && idIn(old, "cat@localhost") == 0; }));
  Svc().Clear();  // the relay's member notices
  ASSERT_TRUE(Logout(handle));
}

}  // namespace roster_test
