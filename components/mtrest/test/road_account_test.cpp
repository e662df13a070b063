// The account requests on the road: "rest" on the bus, logged in at the fake
// web API over HTTPS, which answers them as the account service does (every
// element of a user, the searches with their total, the changes with their
// "success"). Each request goes out with the platform's keys and its answers
// come back on the request's route.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace road_account_test {
namespace {

using roadtest::RoadErrorId;
using roadtest::RoadNames;
using roadtest::RoadRequestsAt;

// The service is up and logged in only after Start, so a test calls it before its first Send. A
// test that needs its own main routes does not use it, since Start sets those of MainRoutes.
class RoadAccount : public roadtest::RoadTest {
 protected:
  // The variants are loaded after the login, on top of the "accounts" routes, so they touch only
  // requests the test sends itself. A failed ASSERT in here leaves just this function, which is
  // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Start(const std::vector<std::string>& variants = {}) {
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn({"accounts"}));
    if (!variants.empty()) {
      ASSERT_TRUE(Fake().LoadRoutes("accounts", variants));
    }
  }
  // The one request the fake saw at `path`.
  webapitest::FakeRequest Seen(const std::string& path) {
    // A second request at the same path fails the check as surely as none, so a test calls this
    // before it sends the same kind of request again.
    const auto seen = RoadRequestsAt(Fake().Requests(), path);
    EXPECT_EQ(seen.size(), 1u) << path;
    // With nothing seen, an empty request is returned: the caller's checks on method, query or
    // body then fail one by one instead of reading past an empty vector.
    return seen.empty() ? webapitest::FakeRequest{} : seen[0];
  }
};

// Every element the account service writes for user n (the fake's
// account_users answer) arrives in its field.
void ExpectFakeUser(const mt::TMTWbParse_Quor_EntUser& u, int n, int depts) {
  // Callers run this in loops, with the same checks for each user; the trace puts the user's
  // number into every failure message.
  SCOPED_TRACE("user " + std::to_string(n));
  const std::string k = "-" + std::to_string(n);
  EXPECT_EQ(u.niid(), "niid" + k);
  EXPECT_EQ(u.jid(), "user" + std::to_string(n) + "@org.example");
  EXPECT_EQ(u.account(), "account" + k);
  EXPECT_EQ(u.entmail(), "user" + std::to_string(n) + "@org.example");
  EXPECT_EQ(u.userdomainniid(), "userDomainNiid" + k);
  EXPECT_EQ(u.userdomainname(), "userDomainName" + k);
  EXPECT_EQ(u.deviceguid(), "deviceGuid" + k);
  EXPECT_EQ(u.nuserverid(), "nuServerId" + k);
  EXPECT_EQ(u.devicetype(), "deviceType" + k);
  EXPECT_EQ(u.entname(), "name" + k);
  EXPECT_EQ(u.brief(), "brief" + k);
  EXPECT_EQ(u.jobnum(), "jobNum" + k);
  EXPECT_EQ(u.extnum(), "extNum" + k);
  EXPECT_EQ(u.seat(), "seat" + k);
  EXPECT_EQ(u.officelocation(), "officeLocation" + k);
  EXPECT_EQ(u.fax(), "fax" + k);
  EXPECT_EQ(u.restrictusedon(), "restrictUsedOn" + k);
  EXPECT_EQ(u.portrait32(), "/portrait/32/" + std::to_string(n) + ".png");
  EXPECT_EQ(u.portrait256(), "/portrait/256/" + std::to_string(n) + ".png");
  // The flags follow the parity of n, so neighbouring users differ: user 1 is enabled and not
  // limited, user 2 limited and not enabled. A flag that was never filled in fails for one of the
  // two.
  EXPECT_EQ(u.enable(), n % 2 == 1);
  EXPECT_EQ(u.limited(), n % 2 == 0);
  EXPECT_EQ(u.male(), n % 2 == 1);  // "sex" 1 / 0
  // The flags alternate in the service's order, starting with enableWeibo.
  EXPECT_EQ(u.enableweibo(), n % 2 == 1);
  EXPECT_EQ(u.enablemeetingsms(), n % 2 == 0);
  // An even offset keeps the parity of enableWeibo: user 1 gives 31 % 2 = 1, set, and user 2 gives
  // 32 % 2 = 0, clear.
  EXPECT_EQ(u.enabledownload(), (n + 30) % 2 == 1);
  // The department message must be present even when depts is 0; then its count is 0 and the loop
  // below does not run.
  ASSERT_TRUE(u.has_wbparsequordepts());
  EXPECT_EQ(u.wbparsequordepts().deptnum(), static_cast<uint32_t>(depts));
  // Fatal, because the loop indexes the list up to depts.
  ASSERT_EQ(u.wbparsequordepts().quordept_size(), depts);
  for (int d = 0; d < depts; ++d) {
    const auto& dept = u.wbparsequordepts().quordept(d);
    const std::string tag = std::to_string(n) + "." + std::to_string(d + 1);
    // For user 2 and its second department (d = 1) the id is 100 * 2 + 1 + 1 = 202 and the tag
    // "2.2".
    EXPECT_EQ(dept.departmentid(), static_cast<uint32_t>(100 * n + d + 1));
    EXPECT_EQ(dept.departmentname(), "Department " + tag);
    EXPECT_EQ(dept.fullpath(), "/Company/Department " + tag);
    EXPECT_EQ(dept.deptposition(), "Position " + tag);
  }
}

// Two numbers are asked for, but the fake answers with 25 users, so that the split into pages
// shows: 10, 10 and 5, each in its own message, then a separate end message.
TEST_F(RoadAccount, ABatchQueryComesInPagesOfTenThenItsEnd) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_account_batch.log");
  ASSERT_NO_FATAL_FAILURE(Start());
  mt::TMTQueryUser query;
  query.set_usernum(2);
  query.add_userno("0512001");
  query.add_userno("0512002");
  query.add_userno("not-asked");  // beyond usernum
  Send(ev::Ev_MT_RestQueryUserInfo_Req, &query);
  const auto answers = AnswersUntil(ev::Ev_MT_RestQueryUserInfo_Fin_Rsp);
  const std::vector<std::string> expected = {ev::Ev_MT_RestQueryUserInfo_Rsp, ev::Ev_MT_RestQueryUserInfo_Rsp,
                                             ev::Ev_MT_RestQueryUserInfo_Rsp, ev::Ev_MT_RestQueryUserInfo_Fin_Rsp};
  // Fatal, since answers[0] to answers[3] are read below; it also fixes the order, with the end
  // behind the last page.
  ASSERT_EQ(RoadNames(answers), expected);
  const uint32_t pages[] = {10, 10, 5};
  int n = 0;
  // n runs on across the pages: the first must hold users 1 to 10, the second 11 to 20, the third
  // 21 to 25. A lost, doubled or misplaced user therefore shows up as a mismatch in its fields.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(RoadErrorId(answers[i]), 1000u);
    // Body 0 is the error info that RoadErrorId reads; the payload follows as body 1, here and in
    // the other answers.
    const auto* users = answers[i].Msg().GetBody<mt::TMTWbParse_Quor_EntUsers>(1);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->usernum(), pages[i]);
    ASSERT_EQ(users->user_size(), static_cast<int>(pages[i]));
    for (const auto& u : users->user()) ExpectFakeUser(u, ++n, 2);
  }
  // Unlike the pages, the end has not even an error info, so no error id is checked on it.
  EXPECT_EQ(answers[3].Msg().GetBodyCount(), 0u);
  const webapitest::FakeRequest seen = Seen("/api5/ams/batchGetAccountInfo");
  EXPECT_EQ(seen.method, "GET");
  // The numbers go out as one value, joined by a comma that is percent-encoded as %2C.
  EXPECT_NE(seen.query.find("usernames=0512001%2C0512002"), std::string::npos) << seen.query;
  EXPECT_EQ(seen.query.find("not-asked"), std::string::npos);
  EXPECT_EQ(errors.Text(), "");

  // No user found: only the end.
  ASSERT_TRUE(Fake().LoadRoutes("accounts", {"batch_get_account_info_none"}));
  Send(ev::Ev_MT_RestQueryUserInfo_Req, &query);
  // The whole list is compared, so an empty page in front of the end would fail too.
  EXPECT_EQ(RoadNames(AnswersUntil(ev::Ev_MT_RestQueryUserInfo_Fin_Rsp)),
            std::vector<std::string>{ev::Ev_MT_RestQueryUserInfo_Fin_Rsp});
}

TEST_F(RoadAccount, TheSearchesCarryTheirTotalAndTheirUsers) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_account_search.log");
  ASSERT_NO_FATAL_FAILURE(Start());
  mt::TMTUserListByStr byName;
  byName.set_username(roadtest::kRoadUser);
  byName.set_str("Ann Lee");
  byName.set_startrow(20);
  byName.set_pagesize(10);
  Send(ev::Ev_MT_RestUserListByStr_Req, &byName);
  auto found = AwaitAnswer(ev::Ev_MT_RestUserListByStr_Rsp);
  ASSERT_TRUE(found.Found());
  EXPECT_EQ(RoadErrorId(found), 1000u);
  const auto* search = found.Msg().GetBody<mt::TMTWbParse_Quor_SearchUsers>(1);
  ASSERT_NE(search, nullptr);
  // The total counts the matches on the platform, not the users in this answer: 42 against the 3
  // that follow.
  EXPECT_EQ(search->totalcount(), 42u);
  EXPECT_EQ(search->str(), "Ann Lee");  // the searched text, kept by the request
  EXPECT_EQ(search->users().usernum(), 3u);
  ASSERT_EQ(search->users().user_size(), 3);
  for (int i = 0; i < 3; ++i) ExpectFakeUser(search->users().user(i), i + 1, 2);
  webapitest::FakeRequest seen = Seen("/api5/ams/listAccountByUserDomainAndName");
  EXPECT_EQ(seen.method, "GET");
  // Each key is looked for on its own, so the order of the parameters is free. The space of the
  // searched text must arrive as %20.
  for (const char* key : {"username=alice", "name=Ann%20Lee", "startRow=20", "pageSize=10"}) {
    EXPECT_NE(seen.query.find(key), std::string::npos) << key << " in " << seen.query;
  }

  mt::TMTConditionQuery condition;
  condition.set_inent(1);
  condition.set_email("user1@org.example");
  condition.set_e164("0512");
  condition.set_name("User");
  condition.set_mobilephone("139");
  condition.set_startrow(0);
  condition.set_pagesize(2);
  Send(ev::Ev_MT_RestConditionQuery_Req, &condition);
  auto queried = AwaitAnswer(ev::Ev_MT_RestConditionQuery_Rsp);
  ASSERT_TRUE(queried.Found());
  EXPECT_EQ(RoadErrorId(queried), 1000u);
  const auto* users = queried.Msg().GetBody<mt::TMTWBParse_Quor_QueryUsers>(1);
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->totalcount(), 2u);
  ASSERT_EQ(users->users().user_size(), 2);
  // The last argument is 0: users of this query come without departments, but with the empty
  // department message still in place.
  for (int i = 0; i < 2; ++i) ExpectFakeUser(users->users().user(i), i + 1, 0);
  seen = Seen("/api5/ams/conditionQueryForPage");
  // A start row of 0 must be written out like any other value and not be dropped as a default; the
  // @ of the address is encoded as %40.
  for (const char* key : {"inEnt=1", "email=user1%40org.example", "e164=0512", "name=User", "mobilePhone=139",
                          "startRow=0", "pageSize=2"}) {
    EXPECT_NE(seen.query.find(key), std::string::npos) << key << " in " << seen.query;
  }
  EXPECT_EQ(errors.Text(), "");
}

// The four changes and the portrait reset: the platform's keys in the POST
// body, "success" "true" as 1000, anything else as 10000.
TEST_F(RoadAccount, TheChangesPostTheirKeysAndAnswerBySuccess) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "road_account_change.log");
  ASSERT_NO_FATAL_FAILURE(Start());
  mt::TMTAccountManagerSystem account;
  account.set_username(roadtest::kRoadUser);
  account.set_mobilenum("13900000001");
  account.set_extnum("8001");
  account.set_seat("A-12");
  account.set_position("Engineer");
  account.set_brief("hello");
  account.set_male(true);
  account.set_name("Alice");
  // The context id is not among the keys looked for in the POST; it has to come back to the asker
  // in body 1 of the answer.
  account.set_contextid(77);
  Send(ev::Ev_MT_RestUpdateAccountInfo_Req, &account);
  auto updated = AwaitAnswer(ev::Ev_MT_RestUpdateAccountInfo_Rsp);
  ASSERT_TRUE(updated.Found());
  EXPECT_EQ(RoadErrorId(updated), 1000u);
  const auto* context = updated.Msg().GetBody<mt::TU32>(1);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->value(), 77u);
  webapitest::FakeRequest seen = Seen("/api5/ams/updateAccountInfo");
  EXPECT_EQ(seen.method, "POST");
  // The bool male travels as "sex", true as 1, the same coding ExpectFakeUser checks on the way
  // in.
  for (const char* key : {"username=alice", "mobileNum=13900000001", "extNum=8001", "seat=A-12", "position=Engineer",
                          "brief=hello", "sex=1", "name=Alice"}) {
    EXPECT_NE(seen.body.find(key), std::string::npos) << key << " in " << seen.body;
  }

  mt::TModifyPwd pwd;
  pwd.set_username(roadtest::kRoadUser);
  pwd.set_oldpwd("Old-pw-1");
  pwd.set_newpwd("New-pw-2");
  Send(ev::Ev_MT_RestUpdatePassword_Req, &pwd);
  // No separate check that the answer came: RoadErrorId gives 0xFFFFFFFF for a missing one, which
  // never equals 1000.
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestUpdatePassword_Rsp)), 1000u);
  seen = Seen("/api5/ams/updatePassword");
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.query.find("Old-pw-1"), std::string::npos) << "no password in the URL";
  EXPECT_NE(seen.body.find("oldPassword=Old-pw-1"), std::string::npos);
  EXPECT_NE(seen.body.find("newPassword=New-pw-2"), std::string::npos);

  mt::TMTModifyBrief brief;
  brief.set_username(roadtest::kRoadUser);
  brief.set_brief("out of office");
  Send(ev::Ev_MT_RestUpdateBrief_Req, &brief);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestUpdateBrief_Rsp)), 1000u);
  EXPECT_NE(Seen("/api5/ams/updateBrief").body.find("brief=out%20of%20office"), std::string::npos);

  mt::TString mail;
  mail.set_value("alice@org.example");
  Send(ev::Ev_MT_RestPassWordByMail_Req, &mail);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPassWordByMail_Rsp)), 1000u);
  EXPECT_NE(Seen("/api5/ams/password/reset/mail").body.find("mail=alice%40org.example"), std::string::npos);

  mt::TString user;
  user.set_value(roadtest::kRoadUser);
  Send(ev::Ev_MT_RestResumeUserPortrait_Req, &user);
  auto resumed = AwaitAnswer(ev::Ev_MT_RestResumeUserPortrait_Rsp);
  EXPECT_EQ(RoadErrorId(resumed), 1000u);
  // The message itself is read next, so the test has to end here if none came.
  ASSERT_TRUE(resumed.Found());
  EXPECT_EQ(resumed.Msg().GetBody<mt::TRestErrorInfo>(0)->apitype(), mt::emPlatformAPI);
  EXPECT_NE(Seen("/api5/ams/resumePortrait").body.find("username=alice"), std::string::npos);

  // A change the platform refuses.
  ASSERT_TRUE(Fake().LoadRoutes("accounts", {"update_password_refused"}));
  // The same request as before, with only the fake's route changed, so the 10000 can come from
  // nothing but the platform's reply.
  Send(ev::Ev_MT_RestUpdatePassword_Req, &pwd);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestUpdatePassword_Rsp)), 10000u);
  EXPECT_EQ(errors.Text(), "");
}

// The service's stop ends what is still on its way: the platform's answer
// to an account query that comes after the stop goes to nobody (the IM
// service it is also for, a subscriber, stops after this service, the bus
// last), and the service started again answers as before.
TEST_F(RoadAccount, AnAnswerAfterTheStopIsNotPostedAndTheNextStartAnswersAgain) {
  std::string routes = MainRoutes();
  // Position 1 is right behind the opening bracket, which puts this route ahead of the plain one
  // for the same path. It serves one query and holds its answer until Release("account"); the
  // query after the restart gets the plain route's answer at once.
  routes.insert(1, R"({"method": "GET", "path": "/api5/ams/getAccountInfo", "repeat": 1, "hold": "account",
      "status": 200, "body": "<user><account>alice</account><e164>1001</e164></user>"},)");
  ASSERT_TRUE(Fake().SetRoutes(routes));
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "road_account_late.log", {{kRestModule, "rest"}},
                                 [this] { bus_->RunUntilIdle(); });
  // Started by hand: StartLoggedIn would set MainRoutes again, and the held route would be gone.
  StartRest();
  ASSERT_NO_FATAL_FAILURE(LogIn());
  peer_.Subscribe({ev::Ev_MT_ImQueryAccountInfo_Rsp});  // as the IM service does
  bus_->RunUntilIdle();
  // Drops what the login left behind, so that ExpectNothingElse further down judges only the late
  // answers.
  peer_.Clear();

  mt::TMTAccountManagerSystem account;
  account.set_username(roadtest::kRoadUser);
  Send(ev::Ev_MT_RestGetAccountInfo_Req, &account);
  // The query must have reached the fake before the service stops; otherwise there might be no
  // answer on its way and the test would prove nothing.
  ASSERT_TRUE(bus_->RunUntil([] { return !RoadRequestsAt(Fake().Requests(), "/api5/ams/getAccountInfo").empty(); }))
      << "the account query";
  // The stop comes first and the release second, which makes the answer late in every run,
  // whatever the threads do.
  EXPECT_EQ(bus_->Stop("rest"), 1);
  ASSERT_TRUE(Fake().Release("account"));
  // The account answer for the IM service is the last the query brings.
  EXPECT_TRUE(bus_->RunUntil(
      [&] { return log.Text().find("msg=Ev_MT_ImQueryAccountInfo_Rsp not posted") != std::string::npos; }))
      << "the late answers' end";
  // Checked only after the log has shown the last late answer being dropped; checked earlier,
  // silence could just mean that the answer had not arrived yet.
  peer_.ExpectNothingElse();

  // There is no second LogIn: the query must be answered after the restart without one.
  StartRest();
  Send(ev::Ev_MT_RestGetAccountInfo_Req, &account);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetAccountInfo_Rsp)), 1000u);
  // One query brings two messages, the reply to the asker and this one for subscribers; the peer
  // plays both parts. It is awaited directly because AwaitAnswer would also check it against the
  // request's route.
  const mtbustest::Expectation im = peer_.Await(ev::Ev_MT_ImQueryAccountInfo_Rsp, std::chrono::seconds(15));
  ASSERT_TRUE(im.Found());
  const auto* user = im.Msg().GetBody<mt::TMTWbParse_Quor_EntUser>(1);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->account(), "alice");
  log.Stop();
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace
}  // namespace road_account_test
