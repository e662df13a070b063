// The account lookup before an IM contact is added, with a fake REST
// service that answers Ev_MT_RestGetAccountInfo_Req as the REST service
// does (Ev_MT_ImQueryAccountInfo_Rsp along the request's route, every body),
// and the real client adding the contact on prosody.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "im_common.h"
#include "roster_env.h"

namespace roster_lookup_test {

using namespace std::chrono_literals;
using roster_env::U32;

class RosterLookupTest : public roster_env::RosterEnvTest {
 protected:
  void SetUp() override {
    RosterEnvTest::SetUp();
    rest_ = Bus().Fake("mtrest");
    rest_.Subscribe({ev::Ev_MT_RestGetAccountInfo_Req});
    Run();
  }

  mt::TImMemberInfo Member(const std::string& number, const std::string& group) {
    mt::TImMemberInfo m;
    m.set_groupsn(group);
    m.set_memberno(number);
    m.set_markname("mark " + number);
    m.set_membertype(mt::em_member_im_id);
    m.set_bitrate(768);
    return m;
  }

  // Sends the add; the REST request it makes (taken also from the bridge,
  // whose session the request names).
  mtbustest::Expectation AddByNumber(uint32_t handle, const mt::TImMemberInfo& member) {
    const mt::TU32 h = U32(handle);
    Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &member}));
    auto query = rest_.Expect(ev::Ev_MT_RestGetAccountInfo_Req);
    if (query.Found()) {
      const auto* account = query.Msg().GetBody<mt::TMTAccountManagerSystem>(0);
      EXPECT_NE(account, nullptr);
      if (account != nullptr) {
        EXPECT_EQ(account->username(), member.memberno());
        EXPECT_TRUE(account->isadding());
      }
      query.WithBodyCount(1).WithPath(RequestPath());
    }
    (void)Svc().Prepone(ev::Ev_MT_RestGetAccountInfo_Req);
    Svc().ExpectNothingElse();  // nothing answered yet
    return query;
  }

  // A platform account with every field the REST service fills.
  static mt::TMTWbParse_Quor_EntUser Account(const std::string& jid, const std::string& mail,
                                             const std::string& e164) {
    mt::TMTWbParse_Quor_EntUser a;
    a.set_niid("niid-1");
    a.set_jid(jid);
    a.set_account("acc-" + jid);
    a.set_entmail(mail);
    a.set_e164(e164);
    a.set_mobilenum("13800000000");
    a.set_userdomainniid("ud-1");
    a.set_userdomainname("domain one");
    a.set_deviceguid("guid-1");
    a.set_nuserverid("nu-1");
    a.set_devicetype("pc");
    a.set_enable(true);
    a.set_limited(false);
    a.set_entname("Example Ltd");
    a.set_brief("brief");
    a.set_jobnum("7");
    a.set_male(true);
    a.set_extnum("801");
    a.set_seat("A-1");
    a.set_officelocation("B2");
    a.set_dateofbirth("1990-01-01");
    a.set_fax("fax");
    a.set_restrictusedon("");
    a.set_portrait64("http://portrait/64");
    a.set_enableweibo(true);
    a.set_enablemeeting(true);
    a.set_enablecall(true);
    return a;
  }

  static mt::TRestErrorInfo Success() {
    mt::TRestErrorInfo info;
    info.set_errorid(1000);
    return info;
  }

  // Answers a lookup as the REST service does: along the request's route.
  void AnswerFound(const mtbustest::Expectation& query, const mt::TMTWbParse_Quor_EntUser& account) {
    const mt::TRestErrorInfo info = Success();
    rest_.Reply(query, ev::Ev_MT_ImQueryAccountInfo_Rsp, {info, account});
  }
  void AnswerFailed(const mtbustest::Expectation& query, uint32_t errorid) {
    mt::TRestErrorInfo info;
    info.set_errorid(errorid);
    info.set_errorinfo("no such account");
    info.set_apitype(mt::emPlatformAPI);
    const auto* asked = query.Msg().GetBody<mt::TMTAccountManagerSystem>(0);
    ASSERT_NE(asked, nullptr);
    rest_.Reply(query, ev::Ev_MT_ImQueryAccountInfo_Rsp, {info, *asked});
  }

  mtbustest::FakePeer rest_;
};

TEST_F(RosterLookupTest, AccountFoundByMailIsAddedUnderItsJidWithItsE164) {
  const uint32_t handle = LoginWithRoster("lkmail", {{"keep@localhost", "Crew"}});
  ASSERT_NE(handle, 0u);
  const std::string crew = std::to_string(roster_env::ClientGroupId(Client(), "Crew"));
  const mt::TImMemberInfo member = Member("ann@example.com", crew);
  auto query = AddByNumber(handle, member);
  ASSERT_TRUE(query.Found());
  const mt::TMTWbParse_Quor_EntUser account = Account("ann@localhost", "ann@example.com", "1234567");
  AnswerFound(query, account);

  auto added = Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp);
  ASSERT_TRUE(added.Found());
  // Back to the requester of the add, along its own route.
  added.With(U32(0)).With(U32(handle)).WithBodyCount(3).From(kImInsId).WithPath(RequestPath());
  const auto* full = added.Msg().GetBody<mt::TImMemberFullInfo>(2);
  ASSERT_NE(full, nullptr);
  mt::TImMemberInfo expected = member;
  expected.set_memberno("ann@localhost");
  expected.set_membersn("0");
  *expected.mutable_weiboinfo() = account;
  EXPECT_EQ(full->memberinfo().DebugString(), expected.DebugString());
  EXPECT_EQ(full->memberstate(), mt::em_state_offline);
  Svc().ExpectNothingElse();
  // The server's roster gets the account's JID, not the typed address.
  std::string stored;
  EXPECT_TRUE(RunUntil([&] {
    stored = roster_env::StoredRoster(Server(), "lkmail");
    return stored.find("\"ann@localhost\"") != std::string::npos;
  })) << stored;
  EXPECT_EQ(stored.find("[\"ann@example.com\"]"), std::string::npos) << stored;  // no contact of that name
  Svc().Clear();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterLookupTest, LookupOutcomesByWhatTheNumberMatches) {
  const uint32_t handle = LoginWithRoster("lkmatch", {{"keep@localhost", "Crew"}});
  ASSERT_NE(handle, 0u);
  const std::string crew = std::to_string(roster_env::ClientGroupId(Client(), "Crew"));

  // Found by its mail, but without an E.164 number: 31, nothing added.
  auto noE164 = AddByNumber(handle, Member("bea@example.com", crew));
  ASSERT_TRUE(noE164.Found());
  AnswerFound(noE164, Account("bea@localhost", "bea@example.com", ""));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(31)).WithBodyCount(1).From(kImInsId);
  Svc().ExpectNothingElse();

  // By its E.164 or its JID: added even without a mail.
  struct MatchCase {
    const char* number;
    const char* jid;
    const char* e164;
  };
  for (const MatchCase& c : {MatchCase{"5550001", "cid@localhost", "5550001"}, MatchCase{"dan@localhost", "dan@localhost", ""}}) {
    SCOPED_TRACE(c.number);
    auto q = AddByNumber(handle, Member(c.number, crew));
    ASSERT_TRUE(q.Found());
    AnswerFound(q, Account(c.jid, "", c.e164));
    auto added = Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp);
    added.With(U32(0)).With(U32(handle));
    const auto* full = added.Found() ? added.Msg().GetBody<mt::TImMemberFullInfo>(2) : nullptr;
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->memberinfo().memberno(), c.jid);
    Svc().ExpectNothingElse();
  }

  // Two waiting for one number: one answer adds both.
  auto first = AddByNumber(handle, Member("eve@example.com", crew));
  auto second = AddByNumber(handle, Member("eve@example.com", crew));
  ASSERT_TRUE(first.Found() && second.Found());
  AnswerFound(first, Account("eve@localhost", "eve@example.com", "5550002"));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(0));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp);
  Svc().ExpectNothingElse();
  // The second answer finds nothing waiting any more.
  AnswerFound(second, Account("eve@localhost", "eve@example.com", "5550002"));
  Run();
  Svc().ExpectNothingElse();

  // An account whose number matches nothing waiting: nothing happens.
  auto other = AddByNumber(handle, Member("fay", crew));  // the account's name, not a number of it
  ASSERT_TRUE(other.Found());
  AnswerFound(other, Account("fay@localhost", "fay@example.com", "5550003"));
  Run();
  Svc().ExpectNothingElse();
  Svc().Clear();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterLookupTest, FailedLookupAnswersOnlyTheLookupItBelongsTo) {
  const uint32_t handle = LoginWithRoster("lkfail", {});
  ASSERT_NE(handle, 0u);
  const mt::TImMemberInfo bob = Member("bob", "1");
  auto first = AddByNumber(handle, bob);
  auto second = AddByNumber(handle, bob);
  ASSERT_TRUE(first.Found() && second.Found());
  AnswerFailed(first, 21000);
  // The answer reaches im twice (its route and its subscription): still
  // only the first lookup is answered, with the REST error and the entry.
  auto failed = Svc().Expect(ev::Ev_MT_ImQueryAddMemberInfo_Rsp);
  ASSERT_TRUE(failed.Found());
  failed.WithBodyCount(2).From(kImInsId).WithPath(RequestPath());
  EXPECT_EQ(failed.Msg().GetBody<mt::TRestErrorInfo>(0)->errorid(), 21000u);
  mt::TMTSearchUserInfo entry;
  entry.set_emoperateuser(mt::emOperateUserAdd);
  entry.set_xmppno(handle);
  *entry.mutable_immemberinfo() = bob;
  failed.WithBody(1, entry);
  Run();
  Svc().ExpectNothingElse();
  // The second waits for its own answer.
  AnswerFailed(second, 21000);
  Svc().Expect(ev::Ev_MT_ImQueryAddMemberInfo_Rsp).WithBody(1, entry);
  Run();
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterLookupTest, EleventhLookupIsRefusedAtOnceAndAnEmptyNumberGetsFour) {
  const uint32_t handle = LoginWithRoster("lkbusy", {});
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  // No number: 4 at once, nothing asked.
  const mt::TImMemberInfo empty = Member("", "1");
  Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &empty}));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(JINGLE_ERR_INVALID_JID)).With(h).With(empty);
  rest_.ExpectNone(ev::Ev_MT_RestGetAccountInfo_Req);

  std::vector<mtbustest::Expectation> waiting;
  for (int i = 0; i < 10; ++i) waiting.push_back(AddByNumber(handle, Member("u" + std::to_string(i), "1")));
  const mt::TImMemberInfo eleventh = Member("u10", "1");
  Send(Request(ev::Ev_MT_ImAddMemberInfo_Req, {&h, &eleventh}));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp)
      .With(U32(kImErrLookupBusy))
      .With(h)
      .With(eleventh)
      .From(kImInsId)
      .WithPath(RequestPath());
  rest_.ExpectNone(ev::Ev_MT_RestGetAccountInfo_Req);
  // A place freed by an answer takes the next lookup.
  AnswerFailed(waiting[3], 21000);
  Svc().Expect(ev::Ev_MT_ImQueryAddMemberInfo_Rsp);
  auto again = AddByNumber(handle, eleventh);
  EXPECT_TRUE(again.Found());
  for (size_t i = 0; i < waiting.size(); ++i)
    if (i != 3) AnswerFailed(waiting[i], 21000);
  AnswerFailed(again, 21000);
  for (int i = 0; i < 10; ++i) Svc().Expect(ev::Ev_MT_ImQueryAddMemberInfo_Rsp);
  Run();
  Svc().ExpectNothingElse();
  ASSERT_TRUE(Logout(handle));
}

TEST_F(RosterLookupTest, AnswersWithoutAWaitingLookupOrWithBadBodiesChangeNothing) {
  const uint32_t handle = LoginWithRoster("lkidle", {});
  ASSERT_NE(handle, 0u);
  // Nothing waits: an account answer of someone else's lookup is ignored.
  const mt::TRestErrorInfo success = Success();
  rest_.Send(MtMakeMsg(ev::Ev_MT_ImQueryAccountInfo_Rsp, {&success}));
  Run();
  Svc().ExpectNothingElse();
  auto query = AddByNumber(handle, Member("gil@example.com", "1"));
  ASSERT_TRUE(query.Found());
  // Mistyped answers leave the lookup waiting.
  const mt::TU32 wrong = U32(1000);
  const mt::TRestErrorInfo ok = Success();
  const mt::TRestErrorInfo failedInfo = [] {
    mt::TRestErrorInfo i;
    i.set_errorid(5);
    return i;
  }();
  rest_.Send(MtMakeMsg(ev::Ev_MT_ImQueryAccountInfo_Rsp, {&wrong}));
  rest_.Send(MtMakeMsg(ev::Ev_MT_ImQueryAccountInfo_Rsp, {&ok, &wrong}));
  rest_.Send(MtMakeMsg(ev::Ev_MT_ImQueryAccountInfo_Rsp, {&failedInfo, &wrong}));
  Run();
  Svc().ExpectNothingElse();
  AnswerFound(query, Account("gil@localhost", "gil@example.com", "5550009"));
  Svc().Expect(ev::Ev_MT_ImAddMemberInfo_Rsp).With(U32(0));
  Svc().Clear();
  ASSERT_TRUE(Logout(handle));
}

}  // namespace roster_lookup_test
