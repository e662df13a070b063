// The conference state machine against the fake server over wss: create,
// address, connect and join; a create while joined or while another one is
// set up; an existing conference (25601); a domain-only address and its
// resolution (in time, late, without an address); the create and the
// address time-outs; the end of the conference.

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "dcs_env.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace svc_conf_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;
using dcstest::Text;

constexpr char kCreate[] = "MT_DCS_CREATE_CONF_REQ";
constexpr char kGetAddr[] = "MT_DCS_GET_CONFADDR_REQ";
constexpr char kJoin[] = "MT_DCS_JOIN_CONF_REQ";

mt::TDCSCreateConf Create(const std::string& e164, const std::string& name = "conf-name") {
  mt::TDCSCreateConf create;
  create.set_conftype(mt::emConfTypeMCC);
  create.set_confe164(e164);
  create.set_confname(name);
  create.set_confmode(mt::emConfModeManage);
  return create;
}

// The next create answer the bridge receives (waiting for the socket
// thread when needed).
mt::TDCSCreateConfResult AwaitCreateAnswer(DcsEnv& env) {
  mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_CreateConf_Rsp);
  env.Run();
  if (!rsp.Found()) return {};
  const auto* result = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  EXPECT_NE(result, nullptr);
  return result != nullptr ? *result : mt::TDCSCreateConfResult();
}

class SvcConfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<DcsEnv>();
    ASSERT_TRUE(env_->LoginToFake());
  }
  void TearDown() override { env_.reset(); }
  DcsEnv& Env() { return *env_; }

  std::unique_ptr<DcsEnv> env_;
};

TEST_F(SvcConfTest, CreateAsksForTheAddressConnectsAndJoins) {
  const auto joined = Env().JoinConfOnFake("5550001");
  ASSERT_TRUE(joined.has_value());
  EXPECT_TRUE(joined->success());
  EXPECT_EQ(joined->confe164(), "5550001");
  EXPECT_EQ(joined->confname(), dcstest::kDcsEnvConfName);
  EXPECT_TRUE(joined->bcreator());
  EXPECT_EQ(Env().Requests(kCreate).size(), 1u);
  ASSERT_EQ(Env().Requests(kGetAddr).size(), 1u);
  EXPECT_NE(Env().Requests(kGetAddr)[0].find("\"confE164\":\"5550001\""), std::string::npos);
  ASSERT_EQ(Env().Requests(kJoin).size(), 1u);
  for (const mtdcstest::DcsFrame& frame : Env().Fake().Frames()) {
    if (frame.text.find(kJoin) != std::string::npos) {
      EXPECT_EQ(frame.conn.rfind("conf", 0), 0u) << frame.conn;
    }
  }
  // The create's time-out was stopped by the join.
  Env().Advance(31s);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
  EXPECT_EQ(Env().ConfState(), emDcsConfJoined);
}

TEST_F(SvcConfTest, ACreateWhileJoinedNamesTheJoinedConference) {
  ASSERT_TRUE(Env().JoinConfOnFake("5550001").has_value());
  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550002", "another"));
  Env().Run();
  const mt::TDCSCreateConfResult answer = AwaitCreateAnswer(Env());
  EXPECT_TRUE(answer.success());
  EXPECT_EQ(answer.errorcode(), 0u);
  EXPECT_EQ(answer.confe164(), "5550001");
  EXPECT_EQ(answer.confname(), dcstest::kDcsEnvConfName);
  EXPECT_EQ(answer.conftype(), mt::emConfTypeMCC);
  EXPECT_TRUE(answer.bcreator());
  EXPECT_EQ(Env().ConfState(), emDcsConfJoined);
  EXPECT_EQ(Env().Requests(kCreate).size(), 1u);  // the server is not asked
}

TEST_F(SvcConfTest, ACreateWhileAnotherIsSetUpIsBusyAndTheFirstTimesOut) {
  ASSERT_TRUE(Env().Fake().Script(kCreate, "drop"));
  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550001"));
  Env().Run();
  ASSERT_TRUE(Env().WaitRequests(kCreate, 1));
  EXPECT_EQ(Env().ConfState(), emDcsConfCreating);
  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550002", "second"));
  Env().Run();
  Env().Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550002' confname: 'second' success: false errorcode: 24001 "
                                           "confmode: emConfModeManage conftype: emConfTypeMCC bcreator: false"));
  EXPECT_EQ(Env().ConfState(), emDcsConfCreating);
  Env().Advance(30s + 200ms);
  const mt::TDCSCreateConfResult timedOut = AwaitCreateAnswer(Env());
  EXPECT_FALSE(timedOut.success());
  EXPECT_EQ(timedOut.errorcode(), 24000u);
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
}

TEST_F(SvcConfTest, AnExistingConferenceIsJoinedWithoutBeingItsCreator) {
  ASSERT_TRUE(Env().JoinConfOnFake("5550001").has_value());
  mt::TString e164;
  e164.set_value("5550001");
  mt::TU32 force;
  force.set_value(0);
  Env().Svc().Send(dcstest::Msg(ev::Ev_MT_DCS_QuitConf_Req, {&e164, &force}));
  Env().Svc().Await(ev::Ev_MT_DCS_QuitConf_Rsp);
  ASSERT_TRUE(Env().WaitConfState(emDcsConfIdle));
  Env().Svc().Clear();

  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550001"));
  const auto result = Env().Svc().Await(ev::Ev_MT_DCS_CreateConf_Result_Rsp);
  ASSERT_TRUE(result.Found());
  const auto* created = result.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->errorcode(), 25601u);
  const mt::TDCSCreateConfResult joined = AwaitCreateAnswer(Env());
  EXPECT_TRUE(joined.success());
  EXPECT_EQ(joined.confe164(), "5550001");
  EXPECT_FALSE(joined.bcreator());
  ASSERT_TRUE(Env().WaitConfState(emDcsConfJoined));
  // The following answers carry it too.
  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550001"));
  Env().Run();
  EXPECT_FALSE(AwaitCreateAnswer(Env()).bcreator());
}

TEST_F(SvcConfTest, ARefusedCreateIsAnsweredWithTheServersCode) {
  ASSERT_TRUE(Env().Fake().Script(kCreate, R"({"success":false,"error_code":25605})"));
  Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create("5550001"));
  const mt::TDCSCreateConfResult answer = AwaitCreateAnswer(Env());
  EXPECT_FALSE(answer.success());
  EXPECT_EQ(answer.errorcode(), 25605u);
  EXPECT_EQ(answer.confe164(), "5550001");
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
  Env().Advance(31s);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);  // the time-out was stopped
  EXPECT_TRUE(Env().Requests(kGetAddr).empty());
}

struct AddressRow {
  const char* name;
  std::string overlay;  // over the address answer
  uint32_t errorCode;
};

TEST_F(SvcConfTest, AnUnusableOrRefusedAddressEndsTheCreate) {
  const AddressRow rows[] = {
      {"neither address nor domain", R"({"confaddr":{"ip":"","domain":"","port":1}})", 24003},
      {"refused", R"({"success":false,"error_code":25602})", 25602},
  };
  int n = 0;
  for (const AddressRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string e164 = "555100" + std::to_string(n++);
    ASSERT_TRUE(Env().Fake().Script(kGetAddr, row.overlay));
    Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create(e164));
    const mt::TDCSCreateConfResult answer = AwaitCreateAnswer(Env());
    EXPECT_FALSE(answer.success());
    EXPECT_EQ(answer.errorcode(), row.errorCode);
    EXPECT_EQ(answer.confe164(), e164);
    EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
    EXPECT_TRUE(Env().Requests(kJoin).empty());
    Env().Svc().Clear();
  }
}

class SvcConfDomainTest : public SvcConfTest {
 protected:
  // A create whose address names only a domain: Ev_MT_DCS_JoinConf_Domain_Req.
  void CreateWithDomain(const std::string& e164) {
    ASSERT_TRUE(Env().Fake().Script(
        kGetAddr, R"({"confaddr":{"ip":"","domain":"dcs.example.test","port":)" +
                      std::to_string(Env().Fake().TlsPort()) + "}}"));
    Env().Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, Create(e164));
    Env().Svc()
        .Await(ev::Ev_MT_DCS_JoinConf_Domain_Req)
        .With(Text<mt::TDCSConfAddr>("domain: 'dcs.example.test'"));
    Env().Run();
    EXPECT_EQ(Env().ConfState(), emDcsConfDomainQuery);
  }
  void Resolve(const std::string& ip) {
    mt::TDCSConfAddr resolved;
    resolved.set_ip(ip);
    resolved.set_domain("dcs.example.test");
    Env().Svc().Send(ev::Ev_MT_DCS_JoinConf_Domain_Rsp, resolved);
    Env().Run();
  }
};

TEST_F(SvcConfDomainTest, TheResolvedAddressIsJoinedOnTheAddressesPort) {
  CreateWithDomain("5550001");
  Resolve(dcstest::kDcsEnvHost);
  const mt::TDCSCreateConfResult joined = AwaitCreateAnswer(Env());
  EXPECT_TRUE(joined.success());
  EXPECT_EQ(joined.confe164(), "5550001");
  EXPECT_TRUE(Env().WaitConfState(emDcsConfJoined));
}

TEST_F(SvcConfDomainTest, AResolvedAddressAfterTheTimeOutIsRefused) {
  CreateWithDomain("5550001");
  Env().Advance(30s + 200ms);
  const mt::TDCSCreateConfResult timedOut = AwaitCreateAnswer(Env());
  EXPECT_EQ(timedOut.errorcode(), 24000u);
  EXPECT_EQ(timedOut.confe164(), "5550001");
  Resolve(dcstest::kDcsEnvHost);
  Env().Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '' success: false errorcode: 24004 bcreator: false"));
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
  EXPECT_TRUE(Env().Requests(kJoin).empty());
}

TEST_F(SvcConfDomainTest, AResolutionWithoutAnAddressEndsTheCreate) {
  CreateWithDomain("5550001");
  Resolve("");
  Env().Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 24003 bcreator: true"));
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
}

TEST_F(SvcConfTest, TheAddressRequestTimesOutWithTheStoredNumber) {
  ASSERT_TRUE(Env().Fake().Script(kGetAddr, "drop"));
  mt::TString e164;
  e164.set_value("5559999");
  Env().Svc().Send(ev::Ev_MT_DCS_GetConfAddr_Req, e164);
  Env().Run();
  ASSERT_TRUE(Env().WaitRequests(kGetAddr, 1));
  Env().Advance(9900ms);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_GetConfAddr_Rsp);
  Env().Advance(200ms);
  Env().Svc()
      .Prepone(ev::Ev_MT_DCS_GetConfAddr_Rsp)
      .With(Text<mt::TMTDCSResult>("success: false errorcode: 25502 confe164: '5559999'"));
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);  // outside a create it is only logged
  Env().Advance(11s);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_GetConfAddr_Rsp);
}

TEST_F(SvcConfTest, TheServersAddressAnswerStopsTheAddressTimeOut) {
  mt::TString e164;
  e164.set_value("5559999");  // unknown to the server: refused
  Env().Svc().Send(ev::Ev_MT_DCS_GetConfAddr_Req, e164);
  Env().Svc().Await(ev::Ev_MT_DCS_GetConfAddr_Rsp);
  Env().Run();
  Env().Advance(11s);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_GetConfAddr_Rsp);
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
}

TEST_F(SvcConfTest, TheEndOfTheVideoCallEndsTheConference) {
  ASSERT_TRUE(Env().JoinConfOnFake("5550001").has_value());
  ASSERT_EQ(Env().Fake().OpenConnections(), 2u);
  mtbustest::FakePeer rtc = Env().Bus().Fake("rtcservice");
  mt::TU32 zero;
  rtc.Send(dcstest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, {&zero, &zero, &zero}));
  Env().Run();
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
  EXPECT_TRUE(Env().Bus().RunUntilEvery([&] { return Env().Fake().OpenConnections() == 1; }, 10s, 20ms));
  Env().Run();
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
}

TEST_F(SvcConfTest, TheEndOfAVideoCallWithoutAConferenceClosesNothing) {
  mtbustest::FakePeer rtc = Env().Bus().Fake("rtcservice");
  mt::TU32 zero;
  rtc.Send(dcstest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, {&zero, &zero, &zero}));
  Env().Run();
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
  EXPECT_EQ(Env().Fake().OpenConnections(), 1u);  // the login session stays
  EXPECT_EQ(Env().TakeErrors(), "");              // no close of a session that is not there
}

TEST_F(SvcConfTest, ADroppedConferenceSessionResetsTheConference) {
  ASSERT_TRUE(Env().JoinConfOnFake("5550001").has_value());
  ASSERT_TRUE(Env().Fake().Close("conf"));
  Env().Svc()
      .Await(ev::Ev_MT_DCS_ConfResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: false errorcode: emConfDisconnect"));
  EXPECT_TRUE(Env().WaitConfState(emDcsConfIdle));
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
  // A new conference can be set up.
  const auto again = Env().JoinConfOnFake("5550002");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->success());
}

TEST(SvcConfListTest, MembersOverThirtyThreeAreCutAndLogged) {
  DcsEnv env({.captureLog = true});
  ASSERT_TRUE(env.LoginToFake());
  mt::TDCSCreateConf create = Create("5550001");
  for (int i = 0; i < 40; ++i) {
    mt::TDCSConfUserInfo* user = create.add_userlist();
    user->set_e164("10000000000" + std::to_string(10 + i));
    user->set_mttype(mt::emTypeLumalink);
  }
  env.Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, create);
  env.Run();
  ASSERT_TRUE(env.WaitRequests(kCreate, 1));
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string text = env.Requests(kCreate)[0];
  std::string errors;
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  ASSERT_TRUE(root["userlist"].isArray());
  ASSERT_EQ(root["userlist"].size(), 33u);
  EXPECT_EQ(root["userlist"][32]["userE164"].asString(), "1000000000042");
  EXPECT_NE(env.Log().find("40 members given, the first 33 are sent"), std::string::npos);
  // The create goes on to the join: ended before the stop, so no session is
  // cut while it is being opened.
  EXPECT_TRUE(env.WaitConfState(emDcsConfJoined));
}

}  // namespace svc_conf_test
