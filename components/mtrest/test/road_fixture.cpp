/*
 * Runs the REST service on a test bus against a fake HTTPS web API, which it finds through
 * addresses written to the data store. The fake lasts for a whole suite, while the bus, the data
 * store and the environment are made anew for each test. A test sets the fake's routes, starts the
 * service and logs in, then sends requests as the peer "mtservice" and waits for the answers on
 * that same peer. The free functions at the end read answers and seen requests, and return a
 * marker value when something is missing.
 */
#include "road_fixture.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrest/start.h"
#include "rest_common.h"
#include "rest_org_task.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace roadtest {

// Static, so it outlives the single test; SetUp resets it to keep one test's routes and requests
// out of the next.
std::unique_ptr<webapitest::FakeWebApi> RoadTest::s_fake;

void RoadTest::SetUpTestSuite() {
  s_fake = std::make_unique<webapitest::FakeWebApi>();
  ASSERT_TRUE(s_fake->Start(/*https=*/true));
}

void RoadTest::TearDownTestSuite() {
  if (s_fake) s_fake->Stop();
  s_fake.reset();
}

void RoadTest::SetUp() {
  ASSERT_TRUE(s_fake != nullptr);
  ASSERT_TRUE(Fake().Reset());
  env_.emplace();
  env_->Set("MTSTACK_REST_CA_FILE", Fake().CaFile());
  env_->Set("MTSTACK_REST_CLIENT_NAME", kRoadClientName);
  env_->Set("MTSTACK_REST_CLIENT_SECRET", kRoadClientSecret);
  // Unset rather than left alone, so that a value from the surrounding shell cannot change how the
  // service behaves here.
  env_->Unset("MTSTACK_REST_ALLOW_HTTP");
  env_->Unset("MTSTACK_REST_SECRETS_IN_URL");
  // All tests may share one process, so a login from an earlier one must not carry over.
  RestForgetSession();

  bus_ = std::make_unique<mtbustest::BusHarness>();
  uint16_t port = 0;
  // InitDSS fills in the port that InitMtDsc needs, so the store has to come up before its client.
  ASSERT_EQ(InitDSS(&port, nullptr), 1);
  InitMtDsc(port);
  // Set only once both are up: if an ASSERT above ends SetUp early, TearDown does not quit what
  // never started.
  dataStoreUp_ = true;
  PointAtFake(Fake().Host(), Fake().Port());
  peer_ = bus_->Fake("mtservice");
}

// Takes things down in the reverse order of SetUp: the bus goes while the data store is still
// there, then the store's client, the store, and last the environment.
void RoadTest::TearDown() {
  bus_.reset();
  if (dataStoreUp_) {
    mtDscQuit();
    QuitDSS();
    dataStoreUp_ = false;
  }
  env_.reset();
}

// One fake plays both the platform and the meeting server, so both entries get the same host and
// port. The https flag has to match how SetUpTestSuite started the fake. Here 0 means success,
// whereas InitDSS reports it as 1.
void RoadTest::PointAtFake(const std::string& host, uint16_t port) {
  mt::TMtPlatformApiAddr platform;
  platform.set_domain(host);
  platform.set_port(port);
  ASSERT_EQ(mtDscSetData("emMt_Rt_PlatformApi", &platform), 0);
  mt::TMtMeetingSvrAddr meeting;
  meeting.set_domain(host);
  meeting.set_port(port);
  ASSERT_EQ(mtDscSetData("emMt_Rt_MeetingCtrl", &meeting), 0);
  mt::TPlatformType type;
  type.set_https(true);
  ASSERT_EQ(mtDscSetData("emMt_Rt_PlatformType", &type), 0);
}

void RoadTest::StartRest() { bus_->Start("rest", &RestStart, &RestStop); }

// Returns a JSON array as text. extra holds further route objects, separated by commas but with
// none at either end. A test can also put a route in front by inserting it at position 1, with a
// comma behind it.
std::string RoadTest::MainRoutes(const std::string& extra) {
  // Shared by both login routes; user and password must be the ones SendLogin sends.
  const std::string digest = std::string(R"("digest": {"scheme": "Digest_SM3", "realm": "platform", "nonce": "n-1",
      "opaque": "o-1", "algorithm": "SM3", "user": ")") + kRoadUser + R"(", "password": ")" + kRoadPassword + R"("})";
  // The ids belong together: creating a conference yields c-100 and m-200, and the later paths for
  // reading and deleting use just these.
  std::string routes = std::string("[") +
      R"({"method": "POST", "path": "/api5/accountToken", "status": 200,
          "body": "<result><accountToken>)" + kRoadToken + R"(</accountToken></result>"},)" +
      R"({"method": "POST", "path": "/api5/login", "status": 200, "body": "<result/>", )" + digest + "}," +
      R"({"method": "POST", "path": "/api5/sloginNew", "status": 200, "set_cookies": [")" + kRoadSessionCookie +
      R"(; Path=/; Secure"], "body": "<result><username>)" + kRoadUser + R"(</username></result>", )" + digest + "}," +
      R"({"method": "POST", "path": "/api5/logout", "status": 200, "body": "<result/>"},)" +
      R"({"method": "GET", "path": "/api5/ams/getAccountInfo", "status": 200,
          "body": "<user><account>alice</account><name>Alice</name><e164>1001</e164></user>"},)" +
      R"({"method": "POST", "path": "/api/v1/mc/confs", "status": 200,
          "body": "{\"success\": true, \"conf_id\": \"c-100\", \"meeting_id\": \"m-200\"}"},)" +
      R"({"method": "GET", "path": "/api/v1/mc/meetings/m-200", "status": 200,
          "body": "{\"success\": true, \"name\": \"Weekly\", \"conf_id\": \"c-100\", \"meeting_id\": \"m-200\", \"duration\": 60}"},)" +
      R"({"method": "DELETE", "path": "/api/v1/mc/confs/c-100", "status": 200, "body": "{\"success\": true}"},)" +
      R"({"method": "GET", "path": "/api/v1/mc/valid_conf_name", "status": 200, "body": "{\"success\": true}"},)" +
      R"({"method": "GET", "path": "/api/v1/mc/confs", "status": 200,
          "body": "{\"success\": true, \"total\": 1, \"confs\": [{\"name\": \"Weekly\", \"conf_id\": \"c-100\"}]}"},)" +
      R"({"method": "GET", "path": "/api/v1/mc/meetings", "status": 200,
          "body": "{\"success\": true, \"total\": 1, \"meetings\": [{\"name\": \"Weekly\", \"conf_id\": \"c-100\", \"meeting_id\": \"m-200\", \"state\": 2}]}"},)" +
      R"({"method": "GET", "path": "/api/v1/mc/personal_meeting_room", "status": 200,
          "body": "{\"success\": true, \"name\": \"Alice's room\", \"conf_e164\": \"9001\"}"},)" +
      R"({"method": "POST", "path": "/api/v1/mc/confs_personal_meeting_room", "status": 200,
          "body": "{\"success\": true, \"conf_id\": \"c-300\", \"meeting_id\": \"m-300\"}"})";
  // The comma is added only with something behind it, as JSON allows none before the closing
  // bracket.
  if (!extra.empty()) routes += "," + extra;
  routes += "]";
  return routes;
}

void RoadTest::Send(const std::string& name, const google::protobuf::Message* body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.SetSessionId(kRoadSession);
  msg.SetReqPath(path_);
  if (body != nullptr) msg.AddBody(*body);
  peer_.Send(msg);
}

mtbustest::Expectation RoadTest::AwaitAnswer(const std::string& name) {
  mtbustest::Expectation answer = peer_.Await(name, std::chrono::milliseconds(15000));
  // A missing answer is returned as it is, without a route check; the caller sees it through
  // Found() or RoadErrorId.
  if (answer.Found()) answer.WithPath(path_);
  return answer;
}

void RoadTest::SendLogin() {
  mt::TMTWeiboLogin login;
  login.set_username(kRoadUser);
  login.set_password(kRoadPassword);
  Send(ev::Ev_MT_RestPlatformAPILogin_Req, &login);
}

// Needs the routes set and the service started. The account token is fetched before the login, and
// a failure at either step ends the function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void RoadTest::LogIn() {
  Send(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  auto token = AwaitAnswer(ev::Ev_MT_RestGetPlatformAccountToken_Rsp);
  ASSERT_TRUE(token.Found());
  ASSERT_EQ(RoadErrorId(token), 1000u);
  SendLogin();
  auto answer = AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp);
  ASSERT_TRUE(answer.Found());
  ASSERT_EQ(RoadErrorId(answer), 1000u);
}

void RoadTest::LogInWithoutAnAnswer() {
  std::string routes = MainRoutes();
  // Placed before the normal login route, so the connection is aborted instead of answered; the
  // token request still succeeds.
  routes.insert(1, R"({"method": "POST", "path": "/api5/login", "abort": true},)");
  ASSERT_TRUE(Fake().SetRoutes(routes));
  StartRest();
  peer_.Subscribe({ev::Ev_MT_ServerState_Ntf});
  Send(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  ASSERT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetPlatformAccountToken_Rsp)), 1000u);
  SendLogin();
  EXPECT_TRUE(peer_.Await(ev::Ev_MT_ServerState_Ntf, std::chrono::milliseconds(15000)).Found());
  // 0 is an answer that came with an error info but no code; no answer at all would read
  // 0xFFFFFFFF.
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 0u);
  bus_->RunUntilIdle();
}

void RoadTest::StartLoggedIn(std::initializer_list<const char*> routeFiles) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  for (const char* file : routeFiles) ASSERT_TRUE(Fake().LoadRoutes(file)) << file;
  StartRest();
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // First let everything still under way arrive, then clear; the other way round, leftovers of the
  // login would land among the test's answers.
  bus_->RunUntilIdle();
  peer_.Clear();
}

std::vector<mtbustest::Expectation> RoadTest::AnswersUntil(const std::string& last, std::chrono::milliseconds limit,
                                                           size_t times) {
  // Counts how often the last name is pending, so with times = 2 the wait goes on past the first
  // one.
  auto arrived = [&] {
    const std::vector<std::string> names = peer_.PendingNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), last)) >= times;
  };
  std::vector<mtbustest::Expectation> out;
  if (!RoadRunPastOrgPauses(*bus_, arrived, limit)) {
    std::ostringstream seen;
    for (const std::string& name : peer_.PendingNames()) seen << " " << name;
    ADD_FAILURE() << last << " did not come; arrived:" << seen.str();
    return out;
  }
  RestOrgTaskWaitIdleForTest();  // what the organization task still posts
  bus_->RunUntilIdle();
  // One Expect for each pending name, so three pages of the same name give three entries.
  for (const std::string& name : peer_.PendingNames()) out.push_back(peer_.Expect(name));
  return out;
}

// Waits for done() while moving the bus clock on whenever the organization task pauses. The limit
// is real time, taken from the steady clock, and is not used up by those moves.
bool RoadRunPastOrgPauses(mtbustest::BusHarness& bus, const std::function<bool()>& done,
                          std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  uint64_t passed = 0;  // the last pause the clock was moved past
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Asks done() a last time, so that a result arriving just at the limit still counts.
    if (left.count() <= 0) return done();
    const auto paused = [&] {
      const TRestOrgTaskPauses pauses = RestOrgTaskPausesForTest();
      // begun tells one pause from the next: with passed at 2, a pause with begun 3 is new, and
      // once passed is 3 the same pause no longer ends the wait.
      return pauses.pausing && pauses.begun != passed;
    };
    if (!bus.RunUntil([&] { return done() || paused(); }, left)) return false;
    if (done()) return true;
    // Noted before the clock moves, because the move may let the task run into its next pause,
    // which must still count as new.
    passed = RestOrgTaskPausesForTest().begun;
    bus.AdvanceBy(std::chrono::milliseconds(1));
  }
}

// Gives the size of the first repeated field in the message's declaration order. An empty list is
// 0, while -1 means no answer, no such body or no repeated field.
int RoadListSize(const mtbustest::Expectation& answer, uint32_t index) {
  const google::protobuf::Message* body = answer.Found() ? answer.Msg().GetBody(index) : nullptr;
  if (body == nullptr) return -1;
  const google::protobuf::Descriptor* type = body->GetDescriptor();
  for (int i = 0; i < type->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* field = type->field(i);
    if (field->is_repeated()) return body->GetReflection()->FieldSize(*body, field);
  }
  return -1;
}

std::vector<std::string> RoadNames(const std::vector<mtbustest::Expectation>& answers) {
  std::vector<std::string> names;
  for (const mtbustest::Expectation& a : answers) names.push_back(a.Found() ? a.Msg().GetMsgId() : "<none>");
  return names;
}

std::vector<webapitest::FakeRequest> RoadRequestsAt(const std::vector<webapitest::FakeRequest>& seen,
                                                    const std::string& path) {
  std::vector<webapitest::FakeRequest> out;
  for (const webapitest::FakeRequest& r : seen) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

uint32_t RoadErrorId(const mtbustest::Expectation& answer) {
  // The marker differs from the codes the tests expect (0, 1000, 10000), so a missing answer or
  // error info cannot pass for one of them.
  if (!answer.Found()) return 0xFFFFFFFFu;
  const auto* error = answer.Msg().GetBody<mt::TRestErrorInfo>(0);
  return error != nullptr ? error->errorid() : 0xFFFFFFFFu;
}

}  // namespace roadtest
