// Roads of a login: the real client on the service fixture (bus, data store,
// a fake terminal service) against the fake address server over real HTTP
// and HTTPS on loopback.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aps_env.h"
#include "apstest/fake_aps.h"
#include "mtapscommon.h"
#include "mtapsloginbase.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zurtest/test_ca.h"

namespace {

using namespace std::chrono_literals;
using apstest::FakeAps;

constexpr auto kRoadWait = 15000ms;  // real time for the network's answers

std::string RoadReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A data-store value; empty when the key was never written.
template <class T>
T RoadStored(const std::string& key) {
  T record;
  if (mtDscGetData(key, &record) != 0) record.Clear();
  return record;
}

// The field names of a query or form text, in order.
std::vector<std::string> RoadFieldNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string pair;
  while (std::getline(in, pair, '&')) names.push_back(pair.substr(0, pair.find('=')));
  return names;
}

// The value of one field of a query or form text (still escaped).
std::string RoadField(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string pair;
  while (std::getline(in, pair, '&')) {
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
  }
  return "<absent>";
}

mt::TMtApsLoginParam RoadLoginParam() {
  mt::TMtApsLoginParam p;
  p.set_username(apstest::kFakeUser);
  p.set_password(apstest::kFakePassword);
  p.set_software_ver("5.2.0");
  p.set_model_name("Orb");
  p.set_oem_info("quorvan");
  return p;
}

struct RoadSetup {
  std::vector<std::string> configured = {"127.0.0.1"};
  bool bussMt = false;
  bool backup = false;  // a backup list for the last configured address, leading
                        // to 127.0.0.3
  bool cfgsrv = false;
  std::string caFile;  // empty: the fake's CA
};

RoadSetup RoadAt(std::vector<std::string> configured, bool bussMt = false, bool backup = false) {
  RoadSetup s;
  s.configured = std::move(configured);
  s.bussMt = bussMt;
  s.backup = backup;
  return s;
}

apstest::ApsEnvOptions RoadEnvOptions(bool cfgsrv) {
  apstest::ApsEnvOptions o;
  o.startAps = false;
  o.cfgsrv = cfgsrv;
  return o;
}

TApsSettings RoadSettings(const std::string& caFile) {
  TApsSettings s;
  s.strCaFile = caFile;
  return s;
}

struct RoadWalkRow;

class RoadLoginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(aps_.Start()); }
  void TearDown() override { End(); }

  // The client's log file: every line of the client, DEBUG included.
  std::string LogFile() const { return env_->Fx().Base() + "/log/mtlog.txt"; }
  apstest::ApsLogCapture& Log() { return *log_; }

  // Ends the environment; a failed test shows the end of the client's log.
  void End() {
    if (log_ != nullptr && HasFailure()) {
      const std::string text = log_->Text();
      std::cerr << "---- end of the client's log ----\n"
                << (text.size() > 12000 ? text.substr(text.size() - 12000) : text) << "---- end ----\n";
    }
    log_.reset();
    env_.reset();
  }

  // The environment with the client configured for the fake; the client
  // starts after the configuration (it loads the backup list at start).
  void Begin(const RoadSetup& setup) {
    End();
    env_ = std::make_unique<apstest::ApsEnv>(RoadEnvOptions(setup.cfgsrv));
    log_ = std::make_unique<apstest::ApsLogCapture>(LogFile());
    apstest::WriteApsConfig(setup.configured, aps_.HttpPort(), aps_.HttpsPort());
    apstest::Write("emMt_Rt_IsBusiSecSoftMt", mtpbtest::Bool(setup.bussMt));
    mt::TMtCallLinkSate call;
    call.set_call_state(mt::emCallIdle);
    apstest::Write("emMt_Rt_CallInfo", call);
    if (setup.backup) {
      mt::TMtAPSAddrCfgs cfgs;
      mt::TMtAPSAddrCfg* cfg = cfgs.add_cfg_svr_list();
      cfg->set_platform(mt::emCOMM_PLATFORM);
      cfg->set_aps_cfg_ip(apstest::Ipv4(setup.configured.back().c_str()));
      mt::TMtAPSSvrAddr* a = cfg->mutable_addrs_from_srv()->add_srv_list();
      a->set_aps_login_ip(apstest::Ipv4("127.0.0.3"));
      a->set_aps_login_port(aps_.HttpsPort());
      a->set_timeout(60000);
      a->set_is_new_aps(true);
      a->set_is_recover(true);
      a->set_is_sort_fininsh(true);
      apstest::Write("emMt_Cfg_BackUpAPSList", cfgs);
    }
    env_->StartAps();
    ApsSetSettingsForTest(RoadSettings(setup.caFile.empty() ? aps_.CaFile() : setup.caFile));
  }

  void Login() { env_->Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, RoadLoginParam()); }

  // The next login result (body 0). The network's answers are awaited in
  // real time; while none is due, the platform clock moves on to the next
  // retry (the client's retries wait on its timers).
  mt::TMtApsLoginErrcode AwaitResult() {
    const auto deadline = std::chrono::steady_clock::now() + kRoadWait;
    auto has = [this] {
      for (const std::string& name : env_->Svc().PendingNames()) {
        if (name == ev::Ev_MT_ApsLoginResult_Ntf) return true;
      }
      return false;
    };
    while (!env_->Bus().RunUntil(has, 250ms) && std::chrono::steady_clock::now() < deadline) {
      env_->Bus().AdvanceBy(std::chrono::milliseconds(kApsRetryMaxMs));
    }
    const mtbustest::Expectation got = env_->Svc().Prepone(ev::Ev_MT_ApsLoginResult_Ntf);
    const mt::TMtApsLoginErrcode* r = got.Found() ? got.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
    EXPECT_NE(r, nullptr) << "no login result";
    return r != nullptr ? *r : mt::TMtApsLoginErrcode();
  }

  // Every request so far: the fake has answered them all once the client
  // reported its result.
  std::vector<apstest::ApsRequest> Seen() { return aps_.Requests(); }

  apstest::ApsEnv& Env() { return *env_; }
  void RunWalk(const RoadWalkRow& row);

  FakeAps aps_;
  std::unique_ptr<apstest::ApsEnv> env_;  // ends before the fake
  std::unique_ptr<apstest::ApsLogCapture> log_;
};

// Platform information over HTTP, then the normal login over HTTPS as a POST
// form with its fields in order; the bus carries the results and the
// registration change, the data store what the reply brought.
TEST_F(RoadLoginTest, NormalLoginStoresTheReplyAndReports) {
  Begin(RoadSetup());
  mt::TMTCallerProtocol callProtocol;
  callProtocol.set_protocol(mt::emsip);
  apstest::Write("emMt_Cfg_CallProtocol", callProtocol);
  Login();
  mtbustest::Expectation state = Env().Svc().Await(ev::Ev_MT_Svr_State_Ntf, kRoadWait);
  state.WithBody(0, mtpbtest::U32(0)).WithBody(1, mtpbtest::U32(mt::emLogin_Succ));
  const mt::TMtApsLoginErrcode result = AwaitResult();
  EXPECT_TRUE(result.is_sucess()) << result.ShortDebugString();
  Env().Bus().RunUntilIdle();
  // This client sets no platform version: the registration switches the
  // call protocol's server only, whatever version the platform names.
  std::vector<uint32_t> switched;
  for (const std::string& name : Env().Svc().PendingNames()) {
    if (name != ev::Ev_MT_ChangeGk_Ntf) continue;
    const mtbustest::Expectation gk = Env().Svc().Prepone(ev::Ev_MT_ChangeGk_Ntf);  // holds the message
    const mt::TU32* p = gk.Found() ? gk.Msg().GetBody<mt::TU32>(0) : nullptr;
    switched.push_back(p != nullptr ? p->value() : 0xFFFFFFFFu);
  }
  EXPECT_EQ(switched, std::vector<uint32_t>{mt::emsip});

  const std::vector<apstest::ApsRequest> seen = Seen();
  ASSERT_EQ(apstest::RequestRoad(seen), "P1 L1");
  EXPECT_EQ(seen[0].scheme, "http");
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, "UserName=alice");
  const apstest::ApsRequest& login = seen[1];
  EXPECT_EQ(login.scheme, "https");
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.query, "") << "no credential in the URL";
  EXPECT_EQ(login.verdict, "ok");
  EXPECT_EQ(RoadFieldNames(login.body),
            (std::vector<std::string>{"Version", "UserName", "PassWord", "OemMark", "DeviceType", "ApsLocalIp",
                                      "PreferredApsIp", "MainType", "SubType", "TerminalType", "EncType",
                                      "SupportProtocol"}));
  EXPECT_EQ(RoadField(login.body, "PassWord"), apstest::Md5Hex(apstest::kFakePassword));
  EXPECT_EQ(RoadField(login.body, "ApsLocalIp"), "127.0.0.1");
  EXPECT_EQ(login.Header("Content-Type"), "application/x-www-form-urlencoded");

  const auto type = apstest::Read<mt::TPlatformType>("emMt_Rt_PlatformType");
  EXPECT_EQ(type.em_platform(), mt::emCOMM_PLATFORM);
  EXPECT_TRUE(type.https());
  const auto api = apstest::Read<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi");
  EXPECT_EQ(api.ip(), apstest::Ipv4("127.0.0.1"));
  EXPECT_EQ(api.port(), apstest::kFakePlatApiTlsPort) << "the TLS port on a platform reached over HTTPS";
  const auto rtcSvr = apstest::Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  EXPECT_EQ(rtcSvr.port(), apstest::kFakeRtcTlsPort);
  EXPECT_FALSE(rtcSvr.is_enable()) << "not switched on: not the call protocol";
  const auto user = apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  EXPECT_EQ(user.e164(), apstest::kFakeE164);
  EXPECT_EQ(user.jid(), apstest::kFakeJid);
  EXPECT_EQ(user.xmpp_pwd(), apstest::kFakeXmppPwd);
  const auto priv = apstest::Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
  EXPECT_TRUE(priv.enablecall());
  EXPECT_TRUE(priv.enablehd());
  EXPECT_TRUE(priv.enablemeeting());
  EXPECT_FALSE(priv.enableadmin());
  EXPECT_FALSE(priv.has_platform_ver()) << "this client never sets the platform version";
  EXPECT_EQ(priv.emconftype(), mt::emSupportMediaPortConf);
  const auto cur = apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  EXPECT_EQ(cur.aps_login_ip(), apstest::Ipv4("127.0.0.1"));
  const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(list.srv_list_size(), 1);
  EXPECT_EQ(list.srv_list(0).aps_login_ip(), apstest::Ipv4("127.0.0.1"));
}

// The digest login of a business-security terminal on a business platform:
// bare request, 401, then the request with query and Authorization that the
// fake accepts, for MD5 and SM3; a second login after the success runs the
// same exchange again.
TEST_F(RoadLoginTest, DigestLoginMd5ThenSm3AndAgainAfterSuccess) {
  for (const char* algorithm : {"MD5", "SM3"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_TRUE(aps_.Reset());
    ASSERT_TRUE(aps_.SetScenario(std::string(R"({"platinfo": {"sino_encrypt": 1}, "digest": {"algorithm": ")") +
                                 algorithm + R"("}})"));
    Begin(RoadAt({"127.0.0.1"}, true));
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      Login();
      Env().Svc().Await(ev::Ev_MT_Svr_State_Ntf, kRoadWait).WithBody(1, mtpbtest::U32(mt::emLogin_Succ));
      const mt::TMtApsLoginErrcode result = AwaitResult();
      EXPECT_TRUE(result.is_sucess()) << result.ShortDebugString();
      const std::vector<apstest::ApsRequest> seen = Seen();
      EXPECT_EQ(apstest::RequestRoad(seen), round == 1 ? "P1 B1 A1" : "P1 B1 A1 P1 B1 A1");
      for (const apstest::ApsRequest& r : seen) {
        EXPECT_EQ(r.verdict, "ok") << r.path << "?" << r.query;
        EXPECT_EQ(r.scheme, r.path == apstest::kFakePlatInfoPath ? "http" : "https") << r.path;
      }
      const apstest::ApsRequest& bare = seen[seen.size() - 2];
      EXPECT_EQ(bare.query, "");
      EXPECT_EQ(bare.Header("Authorization"), "");
      const apstest::ApsRequest& authed = seen.back();
      EXPECT_EQ(authed.Header("Authorization").rfind("Digest ", 0), 0u) << authed.Header("Authorization");
      EXPECT_EQ(authed.query.find("PassWord"), std::string::npos);
      EXPECT_EQ(authed.query.find(apstest::Md5Hex(apstest::kFakePassword)), std::string::npos);
      EXPECT_GT(authed.nc, 0);
      const auto type = apstest::Read<mt::TPlatformType>("emMt_Rt_PlatformType");
      EXPECT_EQ(type.em_platform(), mt::emBUSS_PLATFORM);
      EXPECT_EQ(apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps").jid(), apstest::kFakeJid);
      Env().Svc().Clear();
    }
  }
}

// One row: the fake's answers, the configured addresses, and what follows.
struct RoadWalkRow {
  const char* name;
  const char* scenario;
  RoadSetup setup;
  bool success;
  uint32_t httpCode;  // of a failure
  uint32_t apsCode;
  bool finalError;  // Ev_MT_Svr_State_Ntf (0, 6)
  const char* road;
};

// The scenario with a reply that lists the configured addresses, in their
// order, as the address server's own list (unless it names a list): the
// login then stays where it succeeded.
std::string RoadListingConfigured(const std::string& scenario, const std::vector<std::string>& configured) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(scenario);
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << scenario << ": " << errors;
  if (!root["reply"].isMember("backup_list")) {
    for (const std::string& host : configured) {
      Json::Value entry;
      entry["ip"] = host;
      root["reply"]["backup_list"].append(entry);
    }
  }
  return Json::writeString(Json::StreamWriterBuilder(), root);
}

// Runs a row on a fresh client: the requests the fake saw, in order, and
// the result on the bus.
void RoadLoginTest::RunWalk(const RoadWalkRow& row) {
  RoadLoginTest* t = this;
  SCOPED_TRACE(row.name);
  ASSERT_TRUE(t->aps_.Reset());
  ASSERT_TRUE(t->aps_.SetScenario(RoadListingConfigured(row.scenario, row.setup.configured)));
  t->Begin(row.setup);
  t->Login();
  const mt::TMtApsLoginErrcode result = t->AwaitResult();
  EXPECT_EQ(result.is_sucess(), row.success) << result.ShortDebugString();
  if (!row.success) {
    EXPECT_EQ(result.http_errcode(), row.httpCode);
    EXPECT_EQ(result.aps_errcode(), row.apsCode);
  }
  if (row.success || row.finalError) {
    mtbustest::Expectation state = t->Env().Svc().Prepone(ev::Ev_MT_Svr_State_Ntf);
    EXPECT_TRUE(state.Found());
    state.WithBody(0, mtpbtest::U32(0)).WithBody(1, mtpbtest::U32(row.success ? mt::emLogin_Succ : mt::emLogin_Err));
  }
  t->Env().Bus().RunUntilIdle();
  const std::vector<apstest::ApsRequest> seen = t->Seen();
  EXPECT_EQ(apstest::RequestRoad(seen), row.road);
  for (const apstest::ApsRequest& r : seen) {
    // Only the platform information goes over plain HTTP, whatever it said.
    EXPECT_EQ(r.scheme, r.path == apstest::kFakePlatInfoPath ? "http" : "https") << r.path << " at " << r.host;
  }
  if (!HasFailure()) End();
}

// A platform information that fails: the next configured address gets the
// login directly; a 405 or an unusable document logs in at the same address.
TEST_F(RoadLoginTest, PlatformInformationFailuresWalkOn) {
  const RoadSetup two = RoadAt({"127.0.0.2", "127.0.0.1"});
  const RoadWalkRow rows[] = {
      {"500", R"({"hosts": {"127.0.0.2": {"platinfo": {"status": 500}}}})", two, true, 0, 0, false, "P2 L1"},
      {"500, the reply moves the login to the first address it lists",
       R"({"reply": {"backup_list": [{"ip": "127.0.0.1"}]}, "hosts": {"127.0.0.2": {"platinfo": {"status": 500}}}})",
       two, true, 0, 0, false, "P2 L1 L1"},
      {"405", R"({"hosts": {"127.0.0.2": {"platinfo": {"status": 405}}}})", two, true, 0, 0, false, "P2 L2"},
      {"empty", R"({"hosts": {"127.0.0.2": {"platinfo": {"body": ""}}}})", two, true, 0, 0, false, "P2 L1"},
      {"not JSON", R"({"hosts": {"127.0.0.2": {"platinfo": {"body": "<html/>"}}}})", two, true, 0, 0, false, "P2 L2"},
      {"wrong kind", R"({"hosts": {"127.0.0.2": {"platinfo": {"body": "[1, 2]"}}}})", two, true, 0, 0, false, "P2 L2"},
      {"error id", R"({"hosts": {"127.0.0.2": {"platinfo": {"m_dwErrorId": 22002}}}})", two, true, 0, 0, false,
       "P2 L2"},
      {"500, then the backup list", R"({"platinfo": {"status": 500}})", RoadAt({"127.0.0.2"}, false, true), true, 0, 0,
       false, "P2 L3"},
      {"500 and no backup", R"({"platinfo": {"status": 500}})", RoadAt({"127.0.0.2"}), false, 500, 0, false, "P2"},
  };
  for (const RoadWalkRow& row : rows) RunWalk(row);
}

// Login replies that fail: the walk moves to the next configured address,
// then to the backup list; refused credentials end the login.
TEST_F(RoadLoginTest, LoginReplyFailuresWalkOnOrEnd) {
  const RoadSetup two = RoadAt({"127.0.0.2", "127.0.0.1"});
  const RoadSetup one = RoadAt({"127.0.0.2"});
  const RoadWalkRow rows[] = {
      {"wrong password", R"({"hosts": {"127.0.0.2": {"account": {"password": "other"}}}})", two, true, 0, 0, false,
       "P2 L2 L1"},
      {"wrong password, last address", R"({"account": {"password": "other"}})", one, false, 200, 22002, true, "P2 L2"},
      {"not JSON", R"({"hosts": {"127.0.0.2": {"login": {"body": "not json"}}}})", two, true, 0, 0, false, "P2 L2 L1"},
      {"wrong kind", R"({"hosts": {"127.0.0.2": {"login": {"body": "\"text\""}}}})", two, true, 0, 0, false,
       "P2 L2 L1"},
      {"no account record", R"({"hosts": {"127.0.0.2": {"reply": {"omit": ["m_tMtInfo"]}}}})", two, true, 0, 0, false,
       "P2 L2 L1"},
      {"empty, then the backup list", R"({"hosts": {"127.0.0.2": {"login": {"body": ""}}}})",
       RoadAt({"127.0.0.2"}, false, true), true, 0, 0, false, "P2 L2 L3"},
      {"500 and no backup", R"({"login": {"status": 500}})", one, false, 500, 0, false, "P2 L2"},
  };
  for (const RoadWalkRow& row : rows) RunWalk(row);
}

TEST_F(RoadLoginTest, DigestRefusalAndStaleChallenges) {
  const RoadSetup one = RoadAt({"127.0.0.2"}, true);
  const RoadWalkRow rows[] = {
      {"refused", R"({"platinfo": {"sino_encrypt": 1}, "account": {"password": "other"}})", one, false, 401, 22007,
       true, "P2 B2 A2"},
      {"stale once", R"({"platinfo": {"sino_encrypt": 1}, "digest": {"stale": "once"}})", one, true, 0, 0, false,
       "P2 B2 A2 A2"},
      {"stale always", R"({"platinfo": {"sino_encrypt": 1}, "digest": {"stale": "always"}})", one, false, 401, 22007,
       true, "P2 B2 A2 A2"},
      {"SM3 stale once", R"({"platinfo": {"sino_encrypt": 1}, "digest": {"algorithm": "SM3", "stale": "once"}})", one,
       true, 0, 0, false, "P2 B2 A2 A2"},
  };
  for (const RoadWalkRow& row : rows) RunWalk(row);
}

// An LDAP platform takes the password itself (in the form body, over HTTPS)
// with the normal login, even on a business-security terminal.
TEST_F(RoadLoginTest, LdapPlatformTakesThePasswordItself) {
  const RoadWalkRow rows[] = {
      {"LDAP",
       R"({"platinfo": {"sino_encrypt": 1, "authentication": [{"auth_type": 0, "enc_type": [0]}]},
           "account": {"ldap": true}})",
       RoadAt({"127.0.0.1"}, true), true, 0, 0, false, "P1 L1"},
  };
  for (const RoadWalkRow& row : rows) RunWalk(row);
}

// A server whose certificate the client cannot check fails the attempt with
// code 0; nothing reaches it but the plain platform information.
TEST_F(RoadLoginTest, UnknownServerCaFailsWithCodeZero) {
  const zurtest::TestCa& other = zurtest::TestCa::Get();
  ASSERT_TRUE(other.ok());
  RoadSetup setup;
  setup.caFile = other.ca_file();
  Begin(setup);
  Login();
  const mt::TMtApsLoginErrcode result = AwaitResult();
  EXPECT_FALSE(result.is_sucess());
  EXPECT_EQ(result.http_errcode(), 0u);
  Env().Bus().RunUntilIdle();
  EXPECT_EQ(apstest::RequestRoad(Seen()), "P1");
}

// After login and logout no secret is in the configuration database, its
// export or the log file, and none went in a URL; the logout clears what
// the login stored.
TEST_F(RoadLoginTest, LogoutClearsAndNoSecretIsKept) {
  RoadSetup setup;
  setup.cfgsrv = true;
  Begin(setup);
  const std::string logFile = LogFile();
  apstest::ApsLogCapture& log = Log();
  Login();
  ASSERT_TRUE(AwaitResult().is_sucess());
  Env().Bus().RunUntilIdle();
  Env().Svc().Clear();

  Env().Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  Env().Bus().RunUntilIdle();
  Env().Svc().Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf);
  Env().Svc().Prepone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf).With(mt::TMTUserPrevilege());
  EXPECT_EQ(apstest::Read<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi").ByteSizeLong(), 0u);
  EXPECT_EQ(apstest::Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").port(), 0u);
  EXPECT_FALSE(apstest::Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").is_enable());
  EXPECT_EQ(apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").ByteSizeLong(), 0u);
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  EXPECT_EQ(apstest::Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege").ByteSizeLong(), 0u);
  EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_SupportConfProtocol").value(), 7u);
  const auto param = apstest::Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ(param.username(), apstest::kFakeUser);
  EXPECT_EQ(param.password(), "");
  EXPECT_EQ(param.md5password(), "");
  const auto user = apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  EXPECT_EQ(user.e164(), apstest::kFakeE164) << "the account record stays";
  EXPECT_EQ(user.xmpp_pwd(), "");
  EXPECT_EQ(user.original_pwd(), "");

  // The configuration's export.
  Env().Svc().Subscribe({ev::Ev_MT_ExportMtcfg_Rsp});
  Env().Bus().RunUntilIdle();
  const std::string exported = Env().Fx().Base() + "/export.db";
  Env().Svc().Send(ev::Ev_MT_ExportMtcfg_Req, mtpbtest::Str(exported));
  Env().Bus().RunUntilIdle();
  Env().Svc().Prepone(ev::Ev_MT_ExportMtcfg_Rsp);
  log.Stop();

  const std::vector<std::string> secrets = {apstest::kFakePassword, apstest::Md5Hex(apstest::kFakePassword),
                                            apstest::kFakeToken, apstest::kFakeXmppPwd, apstest::kFakeOriginalPwd};
  const struct {
    const char* what;
    std::string text;
  } places[] = {
      {"mtcfg.db", RoadReadFile(Env().Fx().DbPath())},
      {"the export", RoadReadFile(exported)},
      {"mtlog.txt", RoadReadFile(logFile)},
      {"the log", log.Text()},
  };
  for (const auto& place : places) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(place.text.find(secret), std::string::npos) << secret << " is in " << place.what;
    }
  }
  EXPECT_FALSE(RoadReadFile(exported).empty());
  EXPECT_NE(log.Text().find("OnLogoutApsServer"), std::string::npos) << "the log was captured";
  for (const apstest::ApsRequest& r : Seen()) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(r.query.find(secret), std::string::npos) << secret << " in the URL of " << r.path;
    }
  }
}

// A reply that arrives after the logout is dropped: the login goes no further.
// The fake holds its answer until the logout has been handled, so the reply
// cannot overtake the logout on its way through the bus.
TEST_F(RoadLoginTest, LateReplyAfterLogoutIsDropped) {
  ASSERT_TRUE(aps_.SetScenario(R"({"hold": ["/v5/aps/platinfo"]})"));
  Begin(RoadSetup());
  apstest::ApsLogCapture& log = Log();
  Login();
  Env().Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  Env().Bus().RunUntilIdle();  // both commands handled; the answer waits in the fake
  Env().Svc().Prepone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf);  // the logout ran
  ASSERT_EQ(apstest::RequestRoad(aps_.WaitRequests(1)), "P1");
  ASSERT_EQ(aps_.Release(), 1) << "the answer was not held";
  ASSERT_TRUE(Env().Bus().RunUntil(
      [&log] { return log.Text().find("[OnApsPlatInfoNtf] m_bApsExit is true, return ") != std::string::npos; },
      kRoadWait))
      << "the platform information's reply did not come back";
  Env().Bus().RunUntilIdle();
  Env().Svc().ExpectNone(ev::Ev_MT_ApsLoginResult_Ntf);
  Env().Svc().ExpectNone(ev::Ev_MT_Svr_State_Ntf);
  EXPECT_EQ(apstest::RequestRoad(Seen()), "P1");
  // Cleared by the logout, or never written: nothing of the reply was taken in.
  EXPECT_EQ(RoadStored<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi").ByteSizeLong(), 0u);
  EXPECT_EQ(RoadStored<mt::TPlatformType>("emMt_Rt_PlatformType").ByteSizeLong(), 0u);
}

}  // namespace
