// The IM bridge's contacts and own online state, built from the IM service's
// answers and notifications on the real bus (and the platform's user
// information handed over directly, as the REST bridge does): scenarios of
// messages, then what call control would find.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceimhandler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtpbtest::Str;
using mtpbtest::U32;

// ---- the messages of a scenario

// One step: a message from the IM service, or (direct) the user
// information the REST bridge hands over.
struct BridgeImStep {
  // Shared, so copying a step out of the scenario table's initializer lists does not copy the
  // message. It also lets the test set the session id on the message through a const step.
  std::shared_ptr<CMtMsg> msg;
  // True only for the two builders of user information, whose messages go straight to SetUserInfo
  // instead of over the bus.
  bool direct = false;
};

BridgeImStep BridgeImSend(CMtMsg msg, bool direct = false) {
  return {std::make_shared<CMtMsg>(std::move(msg)), direct};
}

// The handler's contact takes membersn as its xmppno, memberno as its jid and the weiboinfo's e164
// as its number. So ("sn1", "no1", "111") is later listed as "sn1/no1/111".
mt::TImMemberInfo BridgeImMember(const std::string& sn, const std::string& no, const char* e164) {
  mt::TImMemberInfo m;
  m.set_membersn(sn);
  m.set_memberno(no);
  m.set_groupsn("g1");
  if (e164 != nullptr) m.mutable_weiboinfo()->set_e164(e164);  // null: no weiboinfo
  return m;
}

BridgeImStep BridgeImQuery(std::initializer_list<mt::TImMemberInfo> members) {
  mt::TImMemberList list;
  for (const auto& m : members) *list.add_array() = m;
  // The count is a field of its own beside the array, so it has to be set after the last member is
  // added to agree with it.
  list.set_array_count(list.array_size());
  // The member list is the second body; an empty TImSn holds the first place.
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Rsp, mt::TImSn(), list));
}

// The name is a parameter because the answers to adding and to copying a member carry the same
// three bodies: result, request string, full member information.
BridgeImStep BridgeImAdd(const char* name, uint32_t result, const mt::TImMemberInfo& m) {
  mt::TImMemberFullInfo full;
  *full.mutable_memberinfo() = m;
  return BridgeImSend(svctest::Msg(name, U32(result), Str("req"), full));
}

// The answer names the member by its old serial and gives no new one. That is why a moved contact
// is left with serial 0 until a member-added notification brings the next serial.
BridgeImStep BridgeImMove(uint32_t result, const std::string& sn) {
  mt::TImMoveMember move;
  move.set_membersn(sn);
  move.set_newgroupsn("g2");
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImMoveMemberInfo_Rsp, U32(result), Str("req"), move));
}

// Items noN with e164 "9N" for N in [from, to).
BridgeImStep BridgeImBatch(uint32_t result, int from, int to) {
  // The items carry no serial, so a contact made from them starts with serial 0. The range is half
  // open: from 1 to 3 gives no1/91 and no2/92.
  mt::TBatchAddContacts batch;
  for (int n = from; n < to; ++n) {
    auto* item = batch.add_batchcontacts();
    item->set_memberno("no" + std::to_string(n));
    item->set_e164("9" + std::to_string(n));
  }
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImBatchAddContacts_Rsp, U32(result), Str("req"), batch));
}

// Sent without weiboinfo, so a number still listed after this notification must have come from the
// contact as it was before.
BridgeImStep BridgeImMemberAdded(const std::string& sn, const std::string& no) {
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImMemberAdd_Ntf, Str("g1"), BridgeImMember(sn, no, nullptr)));
}

// A deletion names the member by serial alone, and the serial has to be wrapped in a TImSn: a
// plain string body is one of the wrong bodies tried below.
BridgeImStep BridgeImMemberDeleted(const std::string& sn) {
  mt::TImSn imSn;
  imSn.set_sn(sn);
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImMemberDel_Ntf, Str("g1"), imSn));
}

mt::TImSetUserState BridgeImState(mt::EmMtOnlineState state) {
  mt::TImSetUserState s;
  s.set_no("1001");
  s.set_state(state);
  return s;
}

BridgeImStep BridgeImSelfState(uint32_t result, mt::EmMtOnlineState state) {
  return BridgeImSend(svctest::Msg(ev::Ev_MT_ImModifySelfState_Rsp, U32(result), Str("req"), BridgeImState(state)));
}

// The pairs stay in a vector, not a map, so that one jid can appear twice and the order of the
// users decides which number counts. An errorId of 1000 is the successful one.
BridgeImStep BridgeImUserInfo(uint32_t errorId, std::vector<std::pair<std::string, std::string>> jidE164) {
  mt::TRestErrorInfo error;
  error.set_errorid(errorId);
  mt::TMTWbParse_Quor_EntUsers users;
  for (const auto& [jid, e164] : jidE164) {
    auto* u = users.add_user();
    u->set_jid(jid);
    u->set_e164(e164);
  }
  return BridgeImSend(svctest::Msg(ev::Ev_MT_BLL_RestQueryUserInfo_Rsp, error, users), true);
}

// A successful answer without its list of users.
BridgeImStep BridgeImNoUsers() {
  mt::TRestErrorInfo error;
  error.set_errorid(1000);
  return BridgeImSend(svctest::Msg(ev::Ev_MT_BLL_RestQueryUserInfo_Rsp, error), true);
}

// For messages whose bodies are missing or of the wrong type. They still travel over the bus, so
// the handler meets them the way it meets proper answers.
BridgeImStep BridgeImRaw(CMtMsg msg) { return BridgeImSend(std::move(msg)); }

// "xmppno/jid/e164" of every contact, in list order.
std::vector<std::string> BridgeImListed() {
  std::vector<std::string> out;
  for (const mt::TImFriendInfo& f : CMtServiceImHandler::GetInstance()->m_lstFriendInfo) {
    // An unset field would read back as its default and could pass for an empty number, so
    // presence is checked apart from the text.
    EXPECT_TRUE(f.has_xmppno() && f.has_jid() && f.has_e164());
    out.push_back(f.xmppno() + "/" + f.jid() + "/" + f.e164());
  }
  return out;
}

// The contacts expected from BridgeImBatch with the same range: serial 0, then the item's number.
// For n = 63 that is "0/no63/963".
std::vector<std::string> BridgeImBatchListed(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n < to; ++n) out.push_back("0/no" + std::to_string(n) + "/9" + std::to_string(n));
  return out;
}

// Filled by position, so the order of the fields matters. The state comes last and defaults to
// offline, the state after Init, which lets the contact scenarios leave it out.
struct BridgeImScenario {
  const char* name;
  std::vector<BridgeImStep> steps;
  std::vector<std::pair<std::string, uint32_t>> lookups;  // number, IsFriendByE164
  std::vector<std::string> listed;
  mt::EmMtOnlineState state = mt::em_state_offline;
};

// Each scenario starts from a freshly initialised handler, so none depends on the one before it.
// Within a scenario the order of the steps counts.
std::vector<BridgeImScenario> BridgeImScenarios() {
  const auto m1 = BridgeImMember("sn1", "no1", "111");
  const auto m2 = BridgeImMember("sn2", "no2", "222");
  const auto bare = BridgeImMember("sn3", "no3", nullptr);
  std::vector<BridgeImScenario> s;
  // With no contacts even the empty number is not found; it is found once a contact without a
  // number is listed, as in a later scenario.
  s.push_back({"nothing yet: empty list, offline", {}, {{"111", 0}, {"", 0}}, {}});
  // "11" and "1111" are a shorter and a longer neighbour of "111": a number matches only as a
  // whole.
  s.push_back({"a member query lists its members in order",
               {BridgeImQuery({m1, m2})},
               {{"111", 1}, {"222", 1}, {"11", 0}, {"1111", 0}},
               {"sn1/no1/111", "sn2/no2/222"}});
  // Had the second answer added another entry, a single deletion could leave "111" to be found.
  s.push_back({"a member answered twice is listed once and gone after one deletion",
               {BridgeImQuery({m1, m2}), BridgeImQuery({m1}), BridgeImMemberDeleted("sn1")},
               {{"111", 0}, {"222", 1}},
               {"sn2/no2/222"}});
  s.push_back({"an added member answered again is listed once and gone after one deletion",
               {BridgeImAdd(ev::Ev_MT_ImAddMemberInfo_Rsp, 0, m2), BridgeImAdd(ev::Ev_MT_ImCopyMember_Rsp, 0, m2),
                BridgeImQuery({m2}), BridgeImMemberDeleted("sn2")},
               {{"222", 0}},
               {}});
  // The serial tells contacts apart, not the jid or number. Deleting sn1 leaves sn9, so "111" is
  // still found.
  s.push_back({"the same number under another serial is another contact",
               {BridgeImQuery({m1, BridgeImMember("sn9", "no1", "111")}), BridgeImMemberDeleted("sn1")},
               {{"111", 1}},
               {"sn9/no1/111"}});
  s.push_back({"a member without weiboinfo has no number",
               {BridgeImQuery({bare})},
               {{"", 1}, {"sn3", 0}, {"no3", 0}},
               {"sn3/no3/"}});
  // The contact goes from sn1 to 0 to sn7, matched by no1 in the last step, and keeps its number
  // and its place ahead of sn2.
  s.push_back({"a move waits for the member-added serial",
               {BridgeImQuery({m1, m2}), BridgeImMove(0, "sn1"), BridgeImMemberAdded("sn7", "no1")},
               {{"111", 1}},
               {"sn7/no1/111", "sn2/no2/222"}});
  // The second move names a serial nobody has and must leave the list as it is.
  s.push_back({"a moved member keeps serial 0 until its notification",
               {BridgeImQuery({m1}), BridgeImMove(0, "sn1"), BridgeImMove(0, "snX")},
               {{"111", 1}},
               {"0/no1/111"}});
  // Only a contact with serial 0 takes a serial from the notification. no1 already has sn1, so sn5
  // is ignored, and noX is not added.
  s.push_back({"a member-added notification for a settled or unknown member changes nothing",
               {BridgeImQuery({m1}), BridgeImMemberAdded("sn5", "no1"), BridgeImMemberAdded("sn6", "noX")},
               {{"111", 1}},
               {"sn1/no1/111"}});
  // Items 0 to 63 are kept, so 963 is the last number found and 964 the first one dropped.
  s.push_back({"a batch of 70 lists the first 64 with serial 0",
               {BridgeImBatch(0, 0, 70)},
               {{"90", 1}, {"963", 1}, {"964", 0}, {"969", 0}},
               BridgeImBatchListed(0, 64)});
  // Both contacts have serial 0, so the serial cannot tell them apart here, nor show that the
  // second answer repeats the first. The notification then settles no1 and leaves no2 waiting.
  s.push_back({"a batch answered twice lists each contact once; the notification settles it",
               {BridgeImBatch(0, 1, 3), BridgeImBatch(0, 1, 3), BridgeImMemberAdded("sn8", "no1")},
               {{"91", 1}, {"92", 1}},
               {"sn8/no1/91", "0/no2/92"}});
  // Each answer would show if it were taken: m2 or the batch would add entries, and the move would
  // turn sn1 into 0.
  s.push_back({"result 2004 changes nothing",
               {BridgeImQuery({m1}), BridgeImAdd(ev::Ev_MT_ImAddMemberInfo_Rsp, 2004, m2),
                BridgeImAdd(ev::Ev_MT_ImCopyMember_Rsp, 2004, m2), BridgeImMove(2004, "sn1"), BridgeImBatch(2004, 0, 2)},
               {{"222", 0}, {"90", 0}},
               {"sn1/no1/111"}});
  // The cases cover a wrong type in place of the list, no bodies at all, the result as a string
  // instead of a number, and a body left out after a good result.
  s.push_back({"missing or other bodies change nothing",
               {BridgeImQuery({m1}), BridgeImRaw(svctest::Msg(ev::Ev_MT_ImQueryMemberInfoByGroupSn_Rsp, U32(0), U32(1))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImAddMemberInfo_Rsp)),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImCopyMember_Rsp, Str("0"), Str("req"), m2)),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImAddMemberInfo_Rsp, U32(0), Str("req"))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImMoveMemberInfo_Rsp, U32(0))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImBatchAddContacts_Rsp, U32(0), Str("req"), Str("x"))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImMemberDel_Ntf, Str("g1"), Str("sn1"))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImMemberAdd_Ntf))},
               {{"111", 1}},
               {"sn1/no1/111"}});
  // no1 keeps 111, so 999 is not found. no3 takes 333 and is then no longer empty, so 334 comes
  // too late. "nobody" matches no contact and adds none, and no empty number is left to find.
  s.push_back({"user information fills empty numbers by jid only",
               {BridgeImQuery({m1, bare}), BridgeImBatch(0, 4, 5),
                BridgeImUserInfo(1000, {{"no1", "999"}, {"no3", "333"}, {"no3", "334"}, {"nobody", "555"}})},
               {{"333", 1}, {"111", 1}, {"999", 0}, {"94", 1}, {"", 0}},
               {"sn1/no1/111", "sn3/no3/333", "0/no4/94"}});
  s.push_back({"user information with another errorid or no users changes nothing",
               {BridgeImQuery({bare}), BridgeImUserInfo(1001, {{"no3", "333"}}),
                BridgeImNoUsers()},
               {{"333", 0}, {"", 1}},
               {"sn3/no3/"}});
  s.push_back({"a successful own-state answer stores the state",
               {BridgeImSelfState(0, mt::em_state_no_disturb)}, {}, {}, mt::em_state_no_disturb});
  // The state first moves away from offline, so a kept state can be told from a reset one.
  s.push_back({"a failed own-state answer keeps the last state",
               {BridgeImSelfState(0, mt::em_state_leave), BridgeImSelfState(2004, mt::em_state_no_disturb)},
               {}, {}, mt::em_state_leave});
  // The first answer has a proper state but its result is a string, so the state must not be
  // taken.
  s.push_back({"an own-state answer without a result or a state keeps the state",
               {BridgeImRaw(svctest::Msg(ev::Ev_MT_ImModifySelfState_Rsp, Str("0"), Str("req"),
                                         BridgeImState(mt::em_state_no_disturb))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImModifySelfState_Rsp, U32(0), Str("req"))),
                BridgeImRaw(svctest::Msg(ev::Ev_MT_ImModifySelfState_Rsp))},
               {}, {}, mt::em_state_offline});
  return s;
}

TEST(BridgeImContacts, ScenariosOfAnswersAndNotifications) {
  BridgeEnv env;
  const std::string serviceKey = std::to_string(kServiceIid) + "*0";
  const auto subs = CMtServiceImHandler::Subscription();
  // The transparent comparator lets count() take a message name that is not a std::string.
  const std::set<std::string, std::less<>> subscribed(subs.begin(), subs.end());
  for (const BridgeImScenario& sc : BridgeImScenarios()) {
    SCOPED_TRACE(sc.name);
    CMtServiceImHandler* im = CMtServiceImHandler::GetInstance();
    im->Init();  // empty list, offline
    // Anything still queued is delivered now, so it cannot mix with the first step.
    env.Bus().RunUntilIdle();
    for (const BridgeImStep& step : sc.steps) {
      if (step.direct) {
        im->SetUserInfo(*step.msg);  // the bus is idle: nothing else runs
        continue;
      }
      CMtMsg& msg = *step.msg;
      // Answers along the route back to the service unless it subscribes
      // them (the bus would hand them over twice); notifications unrouted.
      if (std::string_view(msg.GetMsgId()).ends_with("_Rsp") && subscribed.count(msg.GetMsgId()) == 0) {
        msg.SetSessionId(serviceKey);
      }
      env.im.Send(msg);
      // Each step is fully handled before the next is sent; a move and its notification depend on
      // that order.
      env.Bus().RunUntilIdle();
    }
    EXPECT_EQ(BridgeImListed(), sc.listed);
    for (const auto& [number, found] : sc.lookups) {
      EXPECT_EQ(im->IsFriendByE164(number), found) << "number \"" << number << "\"";
    }
    // Checked for the contact scenarios too: none of their messages may touch the own state.
    EXPECT_EQ(im->m_emOnlineState, sc.state);
  }
}

TEST(BridgeImContacts, FailedUserInformationIsLoggedWithItsErrorId) {
  BridgeEnv env;
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_im_contacts.log");
  // The user list is empty, so the error id alone has to bring about the log line.
  CMtServiceImHandler::GetInstance()->SetUserInfo(*BridgeImUserInfo(1001, {}).msg);
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceImHandler::SetUserInfo] ErrId = 1001"), std::string::npos) << log.Text();
}

}  // namespace
