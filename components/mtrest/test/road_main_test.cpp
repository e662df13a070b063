// The main road of the REST service against the fake web-API server over
// HTTPS: token, login through the Digest_SM3 round, account, conferences,
// meetings and the personal room, each answered on its route; the login
// faults (an endless challenge, transport failures, an expired session, a
// new command during a retry);
// an unknown server CA; logout.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtdsc/mtdsc.h"
#include "rest_common.h"
#include "rest_helpers.h"
#include "rest_instance.h"
#include "rest_login.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/app.h"
#include "zur/step.h"

namespace {

using roadtest::RoadErrorId;
using roadtest::RoadTest;
using std::chrono_literals::operator""ms;

size_t RoadCount(const std::vector<webapitest::FakeRequest>& seen, const std::string& method, const std::string& path) {
  return static_cast<size_t>(std::count_if(seen.begin(), seen.end(), [&](const webapitest::FakeRequest& r) {
    return r.method == method && r.path == path;
  }));
}

std::string RoadString(const mtbustest::Expectation& answer, uint32_t index) {
  const auto* text = answer.Found() ? answer.Msg().GetBody<mt::TString>(index) : nullptr;
  return text != nullptr ? text->value() : std::string("<none>");
}

TEST_F(RoadTest, MainRoadAnswersOnItsRoutes) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  StartRest();
  LogIn();

  mt::TMTAccountManagerSystem account;
  account.set_username(roadtest::kRoadUser);
  Send(ev::Ev_MT_RestGetAccountInfo_Req, &account);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetAccountInfo_Rsp)), 1000u);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_ImQueryAccountInfo_Rsp)), 1000u);

  mt::TMTInstantConference conference;
  conference.set_name("Weekly");
  conference.set_duration(60);
  Send(ev::Ev_MT_RestCreateConference_Req, &conference);
  auto created = AwaitAnswer(ev::Ev_MT_RestCreateConference_Rsp);
  EXPECT_EQ(RoadErrorId(created), 1000u);
  EXPECT_EQ(RoadString(created, 1), "c-100");
  EXPECT_EQ(RoadString(created, 2), "m-200");

  mt::TString meetingId;
  meetingId.set_value("m-200");
  Send(ev::Ev_MT_RestGetConferenceInfoByID_Req, &meetingId);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetConferenceInfoByID_Rsp)), 1000u);

  mt::TConfNameVerify verify;
  verify.set_conf_name("Weekly");
  Send(ev::Ev_MT_RestGetConfNameVerify_Req, &verify);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetConfNameVerify_Rsp)), 1000u);

  mt::TMTGetIntanceConfList confs;
  confs.set_start(0);
  confs.set_count(10);
  Send(ev::Ev_MT_RestGetConferenceList_Req, &confs);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetConferenceList_Rsp)), 1000u);
  EXPECT_TRUE(AwaitAnswer(ev::Ev_MT_RestGetConferenceList_Fin_Rsp).Found());

  mt::TMTMeetingListParam meetings;
  meetings.set_count(10);
  Send(ev::Ev_MT_RestGetMeetingsList_Req, &meetings);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetMeetingsList_Rsp)), 1000u);
  EXPECT_TRUE(AwaitAnswer(ev::Ev_MT_RestGetMeetingsList_Fin_Rsp).Found());

  Send(ev::Ev_MT_RestGetPersonalMeetingRoom_Req);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp)), 1000u);

  Send(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req);
  auto opened = AwaitAnswer(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp);
  EXPECT_EQ(RoadErrorId(opened), 1000u);
  EXPECT_EQ(RoadString(opened, 1), "c-300");

  mt::TString confId;
  confId.set_value("c-100");
  Send(ev::Ev_MT_RestStopConference_Req, &confId);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestStopConference_Rsp)), 1000u);

  const auto seen = Fake().Requests();
  // Login: the bare command is challenged, the digest answer goes to sloginNew.
  EXPECT_EQ(RoadCount(seen, "POST", "/api5/login"), 1u);
  ASSERT_EQ(RoadCount(seen, "POST", "/api5/sloginNew"), 1u);
  for (const auto& r : seen) {
    SCOPED_TRACE(r.method + " " + r.path + "?" + r.query);
    const std::string url = r.path + "?" + r.query;
    // No password, token or client credential ever travels in a URL.
    EXPECT_EQ(url.find(roadtest::kRoadPassword), std::string::npos);
    EXPECT_EQ(url.find(roadtest::kRoadToken), std::string::npos);
    EXPECT_EQ(url.find(roadtest::kRoadClientSecret), std::string::npos);
    if (r.path == "/api5/sloginNew") {
      EXPECT_EQ(r.Header("Authorization").rfind("Digest_SM3 ", 0), 0u);
      EXPECT_EQ(r.body.find(roadtest::kRoadPassword), std::string::npos);
    }
    if (r.path == "/api5/accountToken") {
      EXPECT_NE(r.body.find(std::string("oauth_consumer_key=") + roadtest::kRoadClientName), std::string::npos);
    }
    const bool afterLogin = r.path != "/api5/accountToken" && r.path != "/api5/login" && r.path != "/api5/sloginNew";
    if (afterLogin) {
      // The login's cookie comes back with every later request.
      EXPECT_NE(r.Header("Cookie").find(roadtest::kRoadSessionCookie), std::string::npos);
    }
    if (r.path.rfind("/api/v1/mc/", 0) == 0) {
      if (r.method == "GET" || r.method == "DELETE") {
        EXPECT_EQ(r.Header("X-Account-Token"), roadtest::kRoadToken);
      } else {
        EXPECT_NE(r.body.find(std::string("account_token=") + roadtest::kRoadToken), std::string::npos);
      }
    }
  }
}

// The login's challenge is its first step, not a failure: a login through
// the digest round logs no ERROR line.
TEST_F(RoadTest, DigestLoginLogsNoError) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "rest_digest.log", {{kRestModule, "rest"}},
                                 [this] { (void)bus_->RunUntilIdle(); });
  StartRest();
  LogIn();
  log.Stop();
  EXPECT_NE(log.Text().find("[ApiCallBack_] error code[401]"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// A server that challenges every digest answer gets one digest round per
// command; the command then ends with 401.
TEST_F(RoadTest, EndlessChallengeEndsWithOneDigestRound) {
  std::string routes = MainRoutes();
  const std::string always = R"("algorithm": "SM3", "always_challenge": true,)";
  const size_t at = routes.find(R"("algorithm": "SM3",)", routes.find("/api5/sloginNew"));
  ASSERT_NE(at, std::string::npos);
  routes.replace(at, std::string(R"("algorithm": "SM3",)").size(), always);
  ASSERT_TRUE(Fake().SetRoutes(routes));
  StartRest();

  Send(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  ASSERT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetPlatformAccountToken_Rsp)), 1000u);
  SendLogin();
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 401u);
  bus_->RunUntilIdle();

  const auto seen = Fake().Requests();
  EXPECT_EQ(RoadCount(seen, "POST", "/api5/login"), 1u);
  EXPECT_EQ(RoadCount(seen, "POST", "/api5/sloginNew"), 1u);

  // The next command gets its own round.
  SendLogin();
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 401u);
  EXPECT_EQ(RoadCount(Fake().Requests(), "POST", "/api5/sloginNew"), 2u);
}

// 10102 from the platform: the expiry notification, then a new login after
// the backoff (virtual time), never at once.
TEST_F(RoadTest, ExpiredSessionLogsInAgainAfterTheBackoff) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  StartRest();
  peer_.Subscribe({ev::Ev_MT_RestUserSessionExpired_Ntf});
  LogIn();
  // Routes match in order: the expired session comes first.
  std::string routes = MainRoutes();
  routes.insert(1, R"({"method": "GET", "path": "/api5/ams/getAccountInfo", "status": 200,
      "body": "<errorCode><code>10102</code><error>session expired</error></errorCode>"},)");
  ASSERT_TRUE(Fake().SetRoutes(routes));

  mt::TMTAccountManagerSystem account;
  account.set_username(roadtest::kRoadUser);
  Send(ev::Ev_MT_RestGetAccountInfo_Req, &account);
  EXPECT_TRUE(peer_.Await(ev::Ev_MT_RestUserSessionExpired_Ntf, 15000ms).Found());
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetAccountInfo_Rsp)), 10102u);
  peer_.Clear();
  bus_->RunUntilIdle();

  auto logins = [&] { return RoadCount(Fake().Requests(), "POST", "/api5/sloginNew"); };
  ASSERT_EQ(logins(), 1u);
  bus_->AdvanceBy(1900ms);
  EXPECT_EQ(RoadCount(Fake().Requests(), "POST", "/api5/login"), 1u);
  bus_->AdvanceBy(200ms);
  EXPECT_TRUE(bus_->RunUntil([&] { return logins() == 2; }, 15000ms)) << "no login after the backoff";
  EXPECT_EQ(RoadCount(Fake().Requests(), "POST", "/api5/login"), 2u);
}

// A login that gets no answer at all (transport failure) is retried after
// a backoff that doubles, one login at a time.
TEST_F(RoadTest, TransportFailureRetriesWithADoublingBackoff) {
  ASSERT_NO_FATAL_FAILURE(LogInWithoutAnAnswer());

  // The client may try a dropped connection twice itself: count attempts
  // from what the fake has seen once each failure is through.
  auto logins = [&] { return RoadCount(Fake().Requests(), "POST", "/api5/login"); };
  const size_t first = logins();
  ASSERT_GE(first, 1u);
  bus_->AdvanceBy(1900ms);
  EXPECT_EQ(logins(), first);  // no immediate retry
  bus_->AdvanceBy(200ms);
  ASSERT_TRUE(bus_->RunUntil([&] { return logins() > first; }, 15000ms)) << "no retry after 2 s";
  // The retry fails the same way: the next wait is twice as long.
  ASSERT_TRUE(peer_.Await(ev::Ev_MT_ServerState_Ntf, 15000ms).Found());
  bus_->RunUntilIdle();
  const size_t second = logins();
  bus_->AdvanceBy(3800ms);
  EXPECT_EQ(logins(), second);
  bus_->AdvanceBy(300ms);
  EXPECT_TRUE(bus_->RunUntil([&] { return logins() > second; }, 15000ms)) << "no retry after 4 s";
}

// A new login command ends the retry of the login it replaces: once the new
// one is in, the old retry's timer starts no login of its own.
TEST_F(RoadTest, ANewLoginCommandEndsTheRetryOfTheOldOne) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "rest_retry.log", {{kRestModule, "rest"}},
                                 [this] { (void)bus_->RunUntilIdle(); });
  ASSERT_NO_FATAL_FAILURE(LogInWithoutAnAnswer());
  ASSERT_NE(log.Text().find("[CMtRestMsgLoginHandler::ArmRetryLogin] retry login in 2000 ms"), std::string::npos);

  // The platform answers again, and the user logs in anew before the wait
  // is over.
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  SendLogin();
  ASSERT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 1000u);
  bus_->RunUntilIdle();
  bus_->AdvanceBy(std::chrono::milliseconds(2 * kRestRetryLoginMaxMs));
  bus_->RunUntilIdle();
  EXPECT_EQ(log.Text().find("[CMtRestMsgLoginHandler::OnRetryLoginTimer] retry login"), std::string::npos);
}

// A server whose certificate the configured CA did not sign: no answer
// (code 0), and the requester gets its error answer.
TEST_F(RoadTest, UnknownServerCaGivesCodeZero) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  env_->Set("MTSTACK_REST_CA_FILE", "");  // the system store knows nothing of the test CA
  StartRest();
  Send(ev::Ev_MT_RestGetPlatformAccountToken_Req);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestGetPlatformAccountToken_Rsp)), 0u);
  EXPECT_EQ(RoadCount(Fake().Requests(), "POST", "/api5/accountToken"), 0u);
}

TEST_F(RoadTest, LogoutForgetsTheSessionAndSaysSo) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  StartRest();
  peer_.Subscribe({ev::Ev_MT_ServerState_Ntf});
  LogIn();
  Send(ev::Ev_MT_RestPlatformAPILogOut_Cmd);
  auto state = peer_.Await(ev::Ev_MT_ServerState_Ntf, 15000ms);
  ASSERT_TRUE(state.Found());
  mt::TU32 platform;
  platform.set_value(11);
  mt::TU32 loggedOut;
  loggedOut.set_value(0);
  state.With(platform).With(loggedOut);
  ASSERT_TRUE(bus_->RunUntil([&] { return RoadCount(Fake().Requests(), "POST", "/api5/logout") == 1; }, 15000ms));
  for (const auto& r : Fake().Requests()) {
    if (r.path == "/api5/logout") {
      EXPECT_NE(r.Header("Cookie").find(roadtest::kRoadSessionCookie), std::string::npos);
    }
  }
  CRestLockGuard guard;
  EXPECT_STREQ(g_szAccountToken, "");
  EXPECT_STREQ(g_szRestPlatformHost, "");
  EXPECT_EQ(g_atRestCookie[0].path[0], '\0');
  EXPECT_EQ(g_bRestUseHttps, 0);
}

}  // namespace

namespace {

// A login command without a user name is answered at once; nothing is sent.
TEST_F(RoadTest, LoginWithoutUserNameIsRefused) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  StartRest();
  mt::TMTWeiboLogin login;
  login.set_password(roadtest::kRoadPassword);
  Send(ev::Ev_MT_RestPlatformAPILogin_Req, &login);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 10000u);
  Send(ev::Ev_MT_RestPlatformAPILogin_Req);
  EXPECT_EQ(RoadErrorId(AwaitAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp)), 10000u);
  EXPECT_TRUE(Fake().Requests().empty());
}

// The client record follows the terminal model; what is not configured stays empty.
TEST_F(RoadTest, ClientRecordFollowsTheTerminalModel) {
  struct Case {
    const char* label;
    int model;  // 0: no terminal record
    bool lumalinkConfigured;
    const char* key;
    const char* secret;
  };
  const Case cases[] = {
      {"no terminal record", 0, true, roadtest::kRoadClientName, roadtest::kRoadClientSecret},
      {"another model", 12, true, roadtest::kRoadClientName, roadtest::kRoadClientSecret},
      {"model 16", 16, true, "lumalink-client", "lumalink-secret"},
      {"model 16, nothing configured for it", 16, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.model != 0) {
      mt::TTerminalInfo info;
      info.set_model(static_cast<mt::EmMtModel>(c.model));
      ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
    }
    if (c.lumalinkConfigured) {
      env_->Set("MTSTACK_REST_LUMALINK_CLIENT_NAME", "lumalink-client");
      env_->Set("MTSTACK_REST_LUMALINK_CLIENT_SECRET", "lumalink-secret");
    } else {
      env_->Unset("MTSTACK_REST_LUMALINK_CLIENT_NAME");
      env_->Unset("MTSTACK_REST_LUMALINK_CLIENT_SECRET");
    }
    RestLoadSettings();
    mt::TOauth oauth;
    MakeRestOauth(oauth);
    EXPECT_EQ(oauth.oauth_consumer_key(), c.key);
    EXPECT_EQ(oauth.oauth_consumer_secret(), c.secret);
    EXPECT_FALSE(oauth.has_server_ip());
  }
}

}  // namespace

namespace {

std::atomic<int> g_roadDumps{0};

TEST_F(RoadTest, LoginStateCommandDumpsOnTheRestTask) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes()));
  StartRest();
  LogIn();
  g_roadDumps.store(0);
  MtSetDumpHook([](uint32_t insId, uint32_t dumpId) {
    if (insId == kRestInsId && dumpId == CMtRestMsgLoginHandler::kDumpLoginState) g_roadDumps.fetch_add(1);
  });
  EXPECT_EQ(restloginstate(), 0);
  bus_->RunUntilIdle();
  MtSetDumpHook(nullptr);
  EXPECT_EQ(g_roadDumps.load(), 1);
}

// The web-API client's thread posting while the service stops: every
// answer whose post succeeded reaches the bus, in order, and none goes out
// once the stop has returned. The applications run freely, as in the
// program. The poster begins as the stop does and keeps to a pace the bus
// drains (it stands for the answers of requests, not a flood: at most a
// few waiting in the bus's queue); after its first posts it waits for the
// stop's return and posts a few more.
TEST_F(RoadTest, AnswersPostedWhileTheServiceStopsEndWithTheStop) {
  constexpr uint32_t kRacing = 2000;     // posts that may meet the stop
  constexpr uint32_t kAfterStop = 20;    // posts once the stop has returned
  constexpr uint32_t kMostWaiting = 16;  // of the bus's 1024 places
  StartRest();
  peer_.Subscribe({ev::Ev_MT_ImQueryAccountInfo_Rsp});
  bus_->RunUntilIdle();
  std::atomic<bool> go{false};
  std::atomic<bool> stopped{false};
  std::atomic<uint32_t> lastPosted{0};
  std::atomic<uint32_t> postedAfterStop{0};
  std::atomic<uint32_t> tried{0};
  ZurStepEnable(false);
  std::thread poster([&] {
    while (!go.load()) std::this_thread::yield();
    uint32_t afterStop = 0;
    for (uint32_t n = 1; afterStop < kAfterStop; ++n) {
      for (;;) {
        const bool late = stopped.load();
        const CAppRef bus(MT_DISPATCH_APPID);
        if ((n <= kRacing || late) && (!bus || bus->GetMsgWaitingNum() < kMostWaiting)) break;
        std::this_thread::yield();
      }
      const bool late = stopped.load();
      CMtMsg answer;
      answer.SetMsgId(ev::Ev_MT_ImQueryAccountInfo_Rsp);
      mt::TU32 seq;
      seq.set_value(n);
      answer.AddBody(seq);
      const bool posted = PostToDispatch(answer);
      tried = n;
      if (late) ++afterStop;
      if (posted) {
        lastPosted = n;
        if (late) ++postedAfterStop;
      }
    }
  });
  go = true;
  EXPECT_EQ(bus_->Stop("rest"), 1);
  stopped = true;
  poster.join();
  ZurStepEnable(true);
  bus_->RunUntilIdle();
  EXPECT_EQ(postedAfterStop.load(), 0u);
  EXPECT_LT(lastPosted.load(), tried.load());
  for (uint32_t n = 1; n <= lastPosted.load(); ++n) {
    const mtbustest::Expectation got = peer_.Expect(ev::Ev_MT_ImQueryAccountInfo_Rsp);
    ASSERT_TRUE(got.Found()) << n;
    const auto* seq = got.Msg().GetBody<mt::TU32>(0);
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->value(), n);
  }
  peer_.ExpectNothingElse();
}

}  // namespace
