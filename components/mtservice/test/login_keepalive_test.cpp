// The login module and the address server's keep-alive replies: reply bodies
// written here are handed to the reply callback, which posts them to the
// module as a real reply would arrive. The error id and the relogin, the new
// address list and the change of address server, the comparison of the
// announced servers and the changes held back during a call or a data
// conference (timer 29526), on the manual clock.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "login_env.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace login_keepalive_test {

using namespace logintest;

// Addresses in network byte order (first octet in the lowest byte).
constexpr uint32_t KaIp(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

const uint32_t kKaServiceIid = logintest::kServiceIid;
constexpr uint32_t kKaApsIpA = KaIp(10, 0, 0, 10);
constexpr uint32_t kKaApsIpB = KaIp(10, 0, 0, 11);
constexpr uint32_t kKaApsPort = 80;
// Long enough that the keep-alive never expires while a test runs.
constexpr uint32_t kKaPeriodMs = 3600 * 1000;
constexpr char kKaToken[] = "fake-keepalive-token";

// The server keys of a reply's "m_tSrvInfo", each an object ({} when the
// reply gives nothing for it).
const char* const kKaSrvKeys[] = {
    "m_tNmsAddrInfo",   "m_tNdsAddrInfo",    "m_tSusAddrInfo",   "m_tPlatApiAddrInfo", "m_tMeetingAddrInfo",
    "m_tWeiboAddrInfo", "m_tNtpAddrInfo",    "m_tVrsAddrInfo",   "m_tDcsAddrInfo",     "m_tXmppAddrInfo",
    "m_tStdH323AddrInfo", "m_tNonH323AddrInfo", "m_tSipAddrInfo", "m_tNsAddrInfo",     "m_tKisAddrInfo",
    "m_tWebrtcAddrInfo", "m_tCvsAddrInfo",
};

// One server object of a reply.
std::string KaSrv(const std::string& ip, uint32_t port, const std::string& domain = "", uint32_t tls = 0,
                  uint32_t sino = 0) {
  std::ostringstream o;
  o << "{\"m_szIpAddr\": \"" << ip << "\", \"m_wPort\": " << port;
  if (!domain.empty()) o << ", \"m_szNetDomainName\": \"" << domain << "\"";
  if (tls != 0) o << ", \"m_wTlsPort\": " << tls;
  if (sino != 0) o << ", \"m_wSinoTlsPort\": " << sino;
  o << "}";
  return o.str();
}

struct KaAps {
  std::string ip;
  uint32_t port;
  uint32_t priority;
};

std::string KaApsList(std::initializer_list<KaAps> entries) {
  std::ostringstream o;
  o << "{\"m_dwCurSize\": " << entries.size() << ", \"m_atArray\": [";
  const char* sep = "";
  for (const KaAps& e : entries) {
    o << sep << "{\"m_szIpAddr\": \"" << e.ip << "\", \"m_wPort\": " << e.port << ", \"priority\": " << e.priority
      << ", \"timeout\": 3000}";
    sep = ", ";
  }
  o << "]}";
  return o.str();
}

// The current address server, alone in the new list at its place.
const std::string kKaSameApsList = KaApsList({{"10.0.0.10", kKaApsPort, 0}});

// A keep-alive reply announcing changed servers: the given server objects
// (by key), the others empty.
std::string KaChangeBody(const std::map<std::string, std::string>& servers,
                         const std::string& apsList = kKaSameApsList) {
  std::ostringstream o;
  o << "{\"m_dwErrorId\": 0, \"m_bServerChange\": true, \"m_tSrvInfo\": {\"m_tApsBackupList\": " << apsList;
  for (const char* key : kKaSrvKeys) {
    const auto it = servers.find(key);
    o << ", \"" << key << "\": " << (it != servers.end() ? it->second : "{}");
  }
  o << "}}";
  return o.str();
}

mt::TMTServerAddr KaAnnounced(mt::EmServerType type, uint32_t ip, uint32_t port, const std::string& domain = "") {
  mt::TMTServerAddr a;
  a.set_emtype(type);
  a.set_domain(domain);
  a.set_ipv4(ip);
  a.set_port(port);
  a.set_ipv6("");
  return a;
}

mt::TMTServerAddrs KaAnnouncedList(std::initializer_list<mt::TMTServerAddr> entries) {
  mt::TMTServerAddrs list;
  for (const auto& e : entries) *list.add_server_addr() = e;
  return list;
}

// The stored record, empty when there is none.
template <class T>
T KaRead(const char* key) {
  T record;
  (void)ReadKey(key, &record);
  return record;
}

mt::TMtCallLinkSate KaCall(mt::EmMtCallState state) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  return call;
}

mt::TDCSSrvState KaDcs(bool inConf) {
  mt::TDCSSrvState dcs;
  dcs.set_in_conf(inConf);
  return dcs;
}

// The stores a reply may change, as stored bytes (empty when unreadable).
std::map<std::string, std::string> KaStores() {
  std::map<std::string, std::string> out;
  auto take = [&out](const char* key, google::protobuf::Message&& record) {
    out[key] = ReadKey(key, &record) ? record.SerializeAsString() : std::string();
  };
  take("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  take("emMt_Rt_CurAPS", mt::TMtAPSSvrAddr());
  take("emMt_Cfg_SipSvr", mt::TMtSipSvrAddr());
  take("emMt_Cfg_DCS", mt::TMtDCSSvrAddr());
  take("emMt_Rt_XNU", mt::TMtXMPPInfo());
  take("emMt_Cfg_NMS", mt::TMtNMSAddr());
  return out;
}

class LoginKeepAliveTest : public testing::Test {
 protected:
  LoginKeepAliveTest() : errors_(env_.Fixture().Base() + "/login_keepalive.log", log4cplus::ERROR_LOG_LEVEL) {
    // As after an address-server login: a token and a period are known.
    g_strToken = kKaToken;
    g_dwKeepAliveDuration = kKaPeriodMs;
    g_tApsLoginErrcode.Clear();
    watch_ = env_.Bus().Fake("kawatch");
    watch_.Subscribe({ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, ev::Ev_MT_ChangeAps_Ntf, ev::Ev_MT_GotoLoginAps});
    // The current address server, first in the run-time list.
    mt::TMtAPSSvrAddr cur = ApsAddr(kKaApsIpA, 0);
    cur.set_aps_login_port(kKaApsPort);
    cur.set_is_recover(true);
    WriteKey("emMt_Rt_CurAPS", cur);
    mt::TMtAPSAddrFromSrv list;
    *list.add_srv_list() = cur;
    WriteKey("emMt_Rt_APS", list);
    env_.Bus().RunUntilIdle();
  }
  ~LoginKeepAliveTest() override { g_strToken.clear(); }

  static CMtServiceLoginHandler* Login() { return LoginEnv::Login(); }

  // A reply as the web-API client hands it over, then the bus until idle.
  void Reply(int32_t error, uint32_t code, const std::string& body) {
    CMtServiceLoginHandler::APSKeepAliveCallBack(error, code, body.empty() ? nullptr : body.c_str(),
                                                 static_cast<int32_t>(body.size()), nullptr, 0);
    env_.Bus().RunUntilIdle();
  }
  void Reply(const std::string& body) { Reply(0, 200, body); }

  // Whether timer 29525 runs; the probe stops it.
  static bool KeepAliveRunsThenStop() {
    return Login()->GetOwner()->KillTimer(CMtServiceLoginHandler::kApsKeepAliveTimer) == 0;
  }

  // Every ERROR line logged holds one of the texts (none when empty).
  void ExpectOnlyErrors(std::initializer_list<const char*> allowed) {
    std::istringstream lines(errors_.Text());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      bool ok = false;
      for (const char* a : allowed) ok = ok || line.find(a) != std::string::npos;
      EXPECT_TRUE(ok) << "unexpected ERROR line: " << line;
    }
  }
  void ExpectError(const char* text) { EXPECT_NE(errors_.Text().find(text), std::string::npos) << text; }

  LoginEnv env_;
  svctest::ServiceLogCapture errors_;
  FakePeer watch_;
};

// ---------------------------------------------------------------- the callback

// The callback runs on the web-API client's thread: it only copies the reply
// and posts it to the module.
TEST_F(LoginKeepAliveTest, CallbackFromAnotherThreadPostsTheReplyAsItCame) {
  watch_.Subscribe({ev::Ev_MT_ApsKeepAliveCB_Cmd});
  env_.Bus().RunUntilIdle();
  const std::string body = std::string("{\"m_dwErrorId\": 0}") + '\0' + "trailing";
  const std::string head = "HTTP/1.1 200 OK";
  std::thread client([&] {
    CMtServiceLoginHandler::APSKeepAliveCallBack(-3, 200, body.data(), static_cast<int32_t>(body.size()),
                                                 head.c_str(), static_cast<int32_t>(head.size()));
  });
  client.join();
  auto got = watch_.Await(ev::Ev_MT_ApsKeepAliveCB_Cmd).From(kKaServiceIid).WithBodyCount(1);
  ASSERT_TRUE(got.Found());
  mt::THttpCBParam expected;
  expected.set_error(-3);
  expected.set_code(200);
  expected.set_body_len(static_cast<uint32_t>(body.size()));
  expected.set_head_len(static_cast<uint32_t>(head.size()));
  expected.set_body_data("{\"m_dwErrorId\": 0}");  // up to the first NUL
  expected.set_head_data(head);
  got.With(expected);
  env_.Bus().RunUntilIdle();
  EXPECT_TRUE(KeepAliveRunsThenStop());  // the module took it: nothing changed
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// The callback never reads past the length it is given, and without a body
// or header leaves both out.
TEST_F(LoginKeepAliveTest, CallbackKeepsToTheGivenLengths) {
  watch_.Subscribe({ev::Ev_MT_ApsKeepAliveCB_Cmd});
  env_.Bus().RunUntilIdle();
  const char text[] = "{}xyz";  // the length says two bytes
  CMtServiceLoginHandler::APSKeepAliveCallBack(0, 200, text, 2, text, 1);
  CMtServiceLoginHandler::APSKeepAliveCallBack(7, 503, nullptr, 0, nullptr, 0);
  env_.Bus().RunUntilIdle();
  auto first = watch_.Expect(ev::Ev_MT_ApsKeepAliveCB_Cmd);
  ASSERT_TRUE(first.Found());
  const auto* p = first.Msg().GetBody<mt::THttpCBParam>(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->body_data(), "{}");
  EXPECT_EQ(p->head_data(), "{");
  auto second = watch_.Expect(ev::Ev_MT_ApsKeepAliveCB_Cmd);
  ASSERT_TRUE(second.Found());
  p = second.Msg().GetBody<mt::THttpCBParam>(0);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->has_body_data());
  EXPECT_FALSE(p->has_head_data());
  EXPECT_EQ(p->body_len(), 0u);
  EXPECT_EQ(p->code(), 503u);
  watch_.Prepone(ev::Ev_MT_GotoLoginAps);  // the failed reply outside a call
  ExpectOnlyErrors({"[OnApsKeepAliveCBCmd] recieve nError[7] http dwCode[503]"});
}

// Reply bodies carry tokens and passwords: neither the callback nor the
// handler logs them, only their lengths.
TEST(LoginKeepAliveLog, BodyIsNeverLogged) {
  LoginEnv env;
  svctest::LevelLogCapture log(env.Fixture().Base() + "/login_keepalive_body.log");
  g_strToken = kKaToken;
  g_dwKeepAliveDuration = kKaPeriodMs;
  const std::string secret = "fake-secret-in-body";
  for (const std::string& body : {"{\"m_dwErrorId\": 0, \"m_szToken\": \"" + secret + "\"}",
                                  "{\"m_szToken\": \"" + secret + "\" not json"}) {
    CMtServiceLoginHandler::APSKeepAliveCallBack(0, 200, body.c_str(), static_cast<int32_t>(body.size()),
                                                 secret.c_str(), static_cast<int32_t>(secret.size()));
    env.Bus().RunUntilIdle();
  }
  log.Stop();
  const std::string all = svctest::AllLogText(env.Fixture().Base(), log.All());
  EXPECT_NE(all.find("[APSKeepAliveCallBack] ptParam:"), std::string::npos);
  EXPECT_NE(all.find("[OnApsKeepAliveCBCmd] info from APSKeepAliveCallBack:"), std::string::npos);
  EXPECT_NE(all.find("[OnApsKeepAliveCBCmd] json parse error["), std::string::npos);
  EXPECT_EQ(all.find(secret), std::string::npos);
  EXPECT_EQ(all.find(kKaToken), std::string::npos);
  g_strToken.clear();
}

// ---------------------------------------------------------------- replies that change nothing

TEST_F(LoginKeepAliveTest, NoServerChangeLeavesEveryStoreAndRestartsTheKeepAlive) {
  const std::string sip = "{\"m_tSipAddrInfo\": " + KaSrv("10.9.9.9", 5060) + "}";
  const struct {
    const char* what;
    std::string body;
  } rows[] = {
      {"m_bServerChange false", "{\"m_dwErrorId\": 0, \"m_bServerChange\": false, \"m_tSrvInfo\": " + sip + "}"},
      {"m_bServerChange missing", "{\"m_dwErrorId\": 0, \"m_tSrvInfo\": " + sip + "}"},
      {"m_bServerChange not a bool", "{\"m_dwErrorId\": 0, \"m_bServerChange\": 1, \"m_tSrvInfo\": " + sip + "}"},
      {"error id missing, with a comment", "/* keep-alive */ {\"m_bServerChange\": false}"},
      {"a document that is no object", "[1, 2, 3]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto before = KaStores();
    Reply(row.body);
    EXPECT_EQ(KaStores(), before);
    EXPECT_EQ(Login()->m_tSrvInfoFromAps.ByteSizeLong(), 0u);
    EXPECT_TRUE(Login()->m_mapDelayedSrvAddr.empty());
    EXPECT_FALSE(g_tApsLoginErrcode.has_is_sucess());  // no failure kept
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({});
}

// Replies that cannot be used only restart the keep-alive timer.
TEST_F(LoginKeepAliveTest, UnusableRepliesOnlyRestartTheKeepAlive) {
  const struct {
    const char* what;
    std::string body;
    const char* error;
  } rows[] = {
      {"not JSON", "{\"m_dwErrorId\": 0,", "[OnApsKeepAliveCBCmd] json parse error["},
      {"nested beyond the parser's limit", std::string(200, '[') + std::string(200, ']'),
       "[OnApsKeepAliveCBCmd] json parse error["},
      {"m_tSrvInfo not an object", "{\"m_dwErrorId\": 0, \"m_bServerChange\": true, \"m_tSrvInfo\": 5}",
       "[OnApsKeepAliveCBCmd] m_tSrvInfo is error, set keep_alive timer again"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto before = KaStores();
    Reply(row.body);
    ExpectError(row.error);
    EXPECT_EQ(KaStores(), before);
    EXPECT_FALSE(g_tApsLoginErrcode.has_is_sucess());
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({"[OnApsKeepAliveCBCmd] json parse error[", "[OnApsKeepAliveCBCmd] m_tSrvInfo is error"});
}

// ---------------------------------------------------------------- error ids and failed replies

TEST_F(LoginKeepAliveTest, ErrorIdKeepsTheFailureAndLogsInAgain) {
  const struct {
    uint32_t id;
    uint32_t mapped;
  } rows[] = {{23004, 23005}, {23003, 10000}, {22005, 22005}, {99, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const auto before = KaStores();
    Reply("{\"m_dwErrorId\": " + std::to_string(row.id) + ", \"m_bServerChange\": true, \"m_tSrvInfo\": {}}");
    mt::TMtApsLoginErrcode expected;
    expected.set_is_sucess(false);
    expected.set_http_errcode(200);
    expected.set_aps_errcode(row.mapped);
    EXPECT_EQ(g_tApsLoginErrcode.SerializeAsString(), expected.SerializeAsString())
        << g_tApsLoginErrcode.ShortDebugString();
    watch_.Expect(ev::Ev_MT_GotoLoginAps).From(kKaServiceIid).WithBodyCount(0);
    EXPECT_EQ(KaStores(), before);
    EXPECT_FALSE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({});
}

// An error id outside the u32 range names no known error: never a success.
TEST_F(LoginKeepAliveTest, ErrorIdOutsideTheU32RangeIsAFailure) {
  for (const char* id : {"-1", "4294967296", "-4294967296", "1e30"}) {
    SCOPED_TRACE(id);
    g_tApsLoginErrcode.Clear();
    Reply(std::string("{\"m_dwErrorId\": ") + id + ", \"m_bServerChange\": false}");
    EXPECT_EQ(g_tApsLoginErrcode.aps_errcode(), 1u) << g_tApsLoginErrcode.ShortDebugString();
    EXPECT_FALSE(g_tApsLoginErrcode.is_sucess());
    watch_.Expect(ev::Ev_MT_GotoLoginAps).From(kKaServiceIid);
    EXPECT_FALSE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  // Not an integer: as missing, no error.
  g_tApsLoginErrcode.Clear();
  Reply("{\"m_dwErrorId\": 1.5, \"m_bServerChange\": false}");
  EXPECT_FALSE(g_tApsLoginErrcode.has_is_sucess());
  EXPECT_TRUE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// A reply too large for the bus arrives without its texts and takes the
// failed-reply path: outside a call the login starts again, during one the
// keep-alive goes on. It is never lost.
TEST_F(LoginKeepAliveTest, ReplyTooLargeForTheBusIsAFailedReply) {
  const std::string big = "{\"m_dwErrorId\": 0, \"pad\": \"" + std::string(70 * 1024, 'x') + "\"}";
  for (const mt::EmMtCallState state : {mt::emCallIdle, mt::emCallConnected}) {
    SCOPED_TRACE(state == mt::emCallIdle ? "no call" : "in a call");
    WriteKey("emMt_Rt_CallInfo", KaCall(state));
    g_tApsLoginErrcode.Clear();
    Reply(big);
    EXPECT_FALSE(g_tApsLoginErrcode.is_sucess());
    EXPECT_EQ(g_tApsLoginErrcode.http_errcode(), 200u);
    if (state == mt::emCallIdle) {
      watch_.Expect(ev::Ev_MT_GotoLoginAps).From(kKaServiceIid);
      EXPECT_FALSE(KeepAliveRunsThenStop());
    } else {
      EXPECT_TRUE(KeepAliveRunsThenStop());
    }
    watch_.ExpectNothingElse();
  }
  ExpectError("[APSKeepAliveCallBack] reply of ");
  EXPECT_EQ(errors_.Text().find("xxxx"), std::string::npos);
  ExpectOnlyErrors({"[APSKeepAliveCallBack] reply of ", "[OnApsKeepAliveCBCmd] recieve nError[0] http dwCode[200]"});
}

// A reply without a usable answer marks the address as not recovering;
// outside a call the login starts again, during a call the keep-alive goes
// on with the same address server.
TEST_F(LoginKeepAliveTest, FailedReplyRelogsOutsideACallAndKeepsAliveDuringOne) {
  const struct {
    const char* what;
    int32_t error;
    uint32_t code;
    std::string body;
  } replies[] = {
      {"transport failure", -5, 0, ""},
      {"HTTP 500 with a body", 0, 500, "{\"m_dwErrorId\": 0}"},
      {"HTTP 200 without a body", 0, 200, ""},
  };
  for (const mt::EmMtCallState state : {mt::emCallIdle, mt::emCallConnected}) {
    for (const auto& r : replies) {
      SCOPED_TRACE(std::string(r.what) + (state == mt::emCallIdle ? ", no call" : ", in a call"));
      WriteKey("emMt_Rt_CallInfo", KaCall(state));
      mt::TMtAPSSvrAddr cur = LoginEnv::CurAps();
      cur.set_is_recover(true);
      WriteKey("emMt_Rt_CurAPS", cur);
      Login()->m_bRecoverAps = 1;
      Reply(r.error, r.code, r.body);

      mt::TMtApsLoginErrcode expected;
      expected.set_is_sucess(false);
      expected.set_http_errcode(r.code);
      EXPECT_EQ(g_tApsLoginErrcode.SerializeAsString(), expected.SerializeAsString());
      cur.set_is_recover(false);
      EXPECT_EQ(LoginEnv::CurAps().SerializeAsString(), cur.SerializeAsString());
      EXPECT_EQ(Login()->m_bRecoverAps, 0u);
      if (state == mt::emCallIdle) {
        watch_.Expect(ev::Ev_MT_GotoLoginAps).From(kKaServiceIid);
        EXPECT_FALSE(KeepAliveRunsThenStop());
      } else {
        EXPECT_TRUE(KeepAliveRunsThenStop());
      }
      watch_.ExpectNothingElse();
    }
  }
  ExpectOnlyErrors({"[OnApsKeepAliveCBCmd] recieve nError["});
}

// ---------------------------------------------------------------- the address-server list

TEST_F(LoginKeepAliveTest, CurrentAddressGoneFromTheNewListChangesTheAddressServer) {
  const std::string sip = KaSrv("10.9.9.9", 5060);
  const struct {
    const char* what;
    std::string list;
    bool change;
    uint32_t firstIp;
  } rows[] = {
      {"another address in front", KaApsList({{"10.0.0.10", kKaApsPort, 9}, {"10.0.0.11", kKaApsPort, 5}}), true,
       kKaApsIpB},
      {"the same address on another port", KaApsList({{"10.0.0.10", 8080, 1}}), true, kKaApsIpA},
      {"the same address at its place", KaApsList({{"10.0.0.10", kKaApsPort, 3}, {"10.0.0.11", kKaApsPort, 7}}),
       false, kKaApsIpA},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LoginEnv::Login()->m_tSrvInfoFromAps.Clear();
    Reply(KaChangeBody({{"m_tSipAddrInfo", sip}}, row.list));
    // The new list replaces the run-time list, sorted and renumbered.
    const auto stored = KaRead<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    ASSERT_GE(stored.srv_list_size(), 1);
    EXPECT_EQ(stored.srv_list(0).aps_login_ip(), row.firstIp);
    EXPECT_EQ(stored.srv_list(0).priority(), 0u);
    if (row.change) {
      auto got = watch_.Expect(ev::Ev_MT_ChangeAps_Ntf).From(kKaServiceIid).WithBodyCount(1);
      ASSERT_TRUE(got.Found());
      const auto* addr = got.Msg().GetBody<mt::TMTServerAddress>(0);
      ASSERT_NE(addr, nullptr);
      EXPECT_EQ(addr->ip(), row.firstIp);
      EXPECT_EQ(addr->priority(), 0u);
      EXPECT_TRUE(addr->is_new_aps());
      EXPECT_EQ(Login()->m_tSrvInfoFromAps.ByteSizeLong(), 0u);  // no comparison
      EXPECT_FALSE(KeepAliveRunsThenStop());
    } else {
      watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
          .With(KaAnnouncedList({KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060)}));
      EXPECT_TRUE(KeepAliveRunsThenStop());
    }
    watch_.ExpectNothingElse();
    // The next row starts from the current address alone.
    mt::TMtAPSAddrFromSrv list;
    *list.add_srv_list() = LoginEnv::CurAps();
    WriteKey("emMt_Rt_APS", list);
  }
  ExpectOnlyErrors({});
}

// Without a usable new list no change of address server is announced; the
// run-time list is emptied and the servers are compared all the same.
TEST_F(LoginKeepAliveTest, NoNewAddressListStillComparesTheServers) {
  const struct {
    const char* what;
    std::string list;
    const char* error;
  } rows[] = {
      {"an empty list", "{\"m_dwCurSize\": 0, \"m_atArray\": []}", "[ParseAndStoreAPSAddrs] dwApsNum <= 0"},
      {"no list", "null", "[OnApsKeepAliveCBCmd] m_tApsBackupList is null"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Login()->m_tSrvInfoFromAps.Clear();
    Reply(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060)}}, row.list));
    ExpectError(row.error);
    EXPECT_EQ(KaRead<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
    watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
        .With(KaAnnouncedList({KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060)}));
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({"[ParseAndStoreAPSAddrs] dwApsNum <= 0", "[OnApsKeepAliveCBCmd] m_tApsBackupList is null"});
}

// The run-time list is emptied before the new one is taken also when the
// store holds nothing under it yet.
TEST_F(LoginKeepAliveTest, NewListIsTakenWhenTheRunTimeListHoldsNothing) {
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());  // no value at all
  Reply(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060)}}));
  const auto stored = KaRead<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(stored.srv_list_size(), 1);
  EXPECT_EQ(stored.srv_list(0).aps_login_ip(), kKaApsIpA);
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
      .With(KaAnnouncedList({KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060)}));
  EXPECT_TRUE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// A message of the service without the reply record is taken and changes
// nothing.
TEST_F(LoginKeepAliveTest, MessageWithoutTheReplyIsIgnored) {
  const auto before = KaStores();
  CMtMsg bare;
  bare.SetMsgId(ev::Ev_MT_ApsKeepAliveCB_Cmd);
  ASSERT_EQ(PostMsgToDispatch(bare, emRouteNotify, 0), 1u);  // as the service posts
  CMtMsg other = Msg(ev::Ev_MT_ApsKeepAliveCB_Cmd, U32(200));
  ASSERT_EQ(PostMsgToDispatch(other, emRouteNotify, 0), 1u);
  env_.Bus().RunUntilIdle();
  EXPECT_EQ(KaStores(), before);
  EXPECT_FALSE(g_tApsLoginErrcode.has_is_sucess());
  EXPECT_FALSE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// Only the callback posts the reply: the same message from another peer of
// the bus is dropped, whatever it says.
TEST_F(LoginKeepAliveTest, ReplyForgedByAPeerIsIgnored) {
  svctest::ServiceLogCapture warns(env_.Fixture().Base() + "/login_keepalive_forged.log", log4cplus::WARN_LOG_LEVEL);
  const auto before = KaStores();
  mt::THttpCBParam failed;  // would log in again
  failed.set_error(7);
  failed.set_code(503);
  mt::THttpCBParam change;  // would store and announce a server
  change.set_code(200);
  change.set_body_data(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.6.6.6", 5060)}}));
  change.set_body_len(static_cast<uint32_t>(change.body_data().size()));
  for (const mt::THttpCBParam& param : {failed, change}) {
    env_.aps.Send(Msg(ev::Ev_MT_ApsKeepAliveCB_Cmd, param));
    env_.Bus().RunUntilIdle();
  }
  EXPECT_EQ(KaStores(), before);
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.ByteSizeLong(), 0u);
  EXPECT_FALSE(g_tApsLoginErrcode.has_is_sucess());
  EXPECT_FALSE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();
  warns.Stop();
  EXPECT_NE(warns.Text().find("[OnApsKeepAliveCBCmd] not posted by the service"), std::string::npos) << warns.Text();
  ExpectOnlyErrors({});
}

// ---------------------------------------------------------------- the server comparison

TEST_F(LoginKeepAliveTest, ChangedServersAreStoredAndAnnouncedOutsideACall) {
  Reply(KaChangeBody({{"m_tNmsAddrInfo", KaSrv("10.2.2.2", 8080, "nms.example.test")},
                      {"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060, "sip.example.test", 5061)}}));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
      .From(kKaServiceIid)
      .With(KaAnnouncedList({KaAnnounced(mt::emNMS, KaIp(10, 2, 2, 2), 8080, "nms.example.test"),
                             KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060, "sip.example.test")}));
  const auto sipKey = KaRead<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  EXPECT_EQ(sipKey.ip(), KaIp(10, 9, 9, 9));
  EXPECT_EQ(sipKey.port(), 5060u);
  EXPECT_EQ(sipKey.domain(), "sip.example.test");
  EXPECT_EQ(KaRead<mt::TMtNMSAddr>("emMt_Cfg_NMS").ip(), KaIp(10, 2, 2, 2));
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().tls_port(), 5061u);
  EXPECT_TRUE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();

  // The same servers again: nothing changed.
  Reply(KaChangeBody({{"m_tNmsAddrInfo", KaSrv("10.2.2.2", 8080, "nms.example.test")},
                      {"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060, "sip.example.test", 5061)}}));
  EXPECT_TRUE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();

  // Each compared field alone makes a change; a server gone is one too.
  const struct {
    const char* what;
    std::string sip;
    mt::TMTServerAddr announced;
  } rows[] = {
      {"ip", KaSrv("10.9.9.8", 5060, "sip.example.test", 5061),
       KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 8), 5060, "sip.example.test")},
      {"port", KaSrv("10.9.9.8", 5070, "sip.example.test", 5061),
       KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 8), 5070, "sip.example.test")},
      {"domain", KaSrv("10.9.9.8", 5070, "sip2.example.test", 5061),
       KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 8), 5070, "sip2.example.test")},
      {"tls_port", KaSrv("10.9.9.8", 5070, "sip2.example.test", 5071),
       KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 8), 5070, "sip2.example.test")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Reply(KaChangeBody({{"m_tNmsAddrInfo", KaSrv("10.2.2.2", 8080, "nms.example.test")},
                        {"m_tSipAddrInfo", row.sip}}));
    watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaAnnouncedList({row.announced}));
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({});
}

TEST_F(LoginKeepAliveTest, Ipv6AndSinoTlsPortAloneAreNoChange) {
  Reply(KaChangeBody({{"m_tNmsAddrInfo", KaSrv("10.2.2.2", 8080, "", 0, 1)},
                      {"m_tSipAddrInfo", KaSrv("fe80::1", 5060, "", 0, 5062)}}));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);  // the first list: both are new
  EXPECT_TRUE(KeepAliveRunsThenStop());

  Reply(KaChangeBody({{"m_tNmsAddrInfo", KaSrv("10.2.2.2", 8080, "", 0, 2)},
                      {"m_tSipAddrInfo", KaSrv("fe80::2", 5060, "", 0, 5063)}}));
  EXPECT_TRUE(KeepAliveRunsThenStop());
  watch_.ExpectNothingElse();
  // The new list is still the base of the next comparison.
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ipv6(), "fe80::2");
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.nms().sino_tls_port(), 2u);
  ExpectOnlyErrors({});
}

// ---------------------------------------------------------------- changes held back (timer 29526)

// A new SIP server during a call is held back; timer 29526 looks every 20 s
// and announces it once the call is over.
TEST_F(LoginKeepAliveTest, SipChangeDuringACallIsAnnouncedAfterIt) {
  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallConnected));
  const auto sipBefore = KaStores()["emMt_Cfg_SipSvr"];
  Reply(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060, "sip.example.test")}}));
  EXPECT_EQ(Login()->m_mapDelayedSrvAddr.count(mt::emSIP), 1u);
  EXPECT_EQ(KaStores()["emMt_Cfg_SipSvr"], sipBefore);  // not written yet
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ip(), KaIp(10, 9, 9, 9));  // the base moves on
  watch_.ExpectNothingElse();

  env_.Bus().AdvanceBy(std::chrono::milliseconds(19900));
  watch_.ExpectNothingElse();
  env_.Bus().AdvanceBy(std::chrono::milliseconds(300));  // looked at during the call: again in 20 s
  watch_.ExpectNothingElse();
  EXPECT_EQ(Login()->m_mapDelayedSrvAddr.size(), 1u);

  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallIdle));  // the call ends
  env_.Bus().AdvanceBy(std::chrono::milliseconds(19500));
  watch_.ExpectNothingElse();
  env_.Bus().AdvanceBy(std::chrono::milliseconds(600));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
      .From(kKaServiceIid)
      .With(KaAnnouncedList({KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060, "sip.example.test")}));
  const auto sipKey = KaRead<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  EXPECT_EQ(sipKey.ip(), KaIp(10, 9, 9, 9));
  EXPECT_EQ(sipKey.port(), 5060u);
  EXPECT_EQ(sipKey.domain(), "sip.example.test");
  EXPECT_TRUE(Login()->m_mapDelayedSrvAddr.empty());

  env_.Bus().AdvanceBy(std::chrono::milliseconds(40000));  // the timer does not run on
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

TEST_F(LoginKeepAliveTest, TwoHeldChangesOfOneTypeAreAnnouncedOnceWithTheLater) {
  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallConnected));
  Reply(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.9.9.1", 5060)}}));
  env_.Bus().AdvanceBy(std::chrono::milliseconds(5000));
  Reply(KaChangeBody({{"m_tSipAddrInfo", KaSrv("10.9.9.2", 5062)}}));
  EXPECT_EQ(Login()->m_mapDelayedSrvAddr.size(), 1u);
  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallIdle));
  env_.Bus().AdvanceBy(std::chrono::milliseconds(20300));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
      .With(KaAnnouncedList({KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 2), 5062)}));
  EXPECT_EQ(KaRead<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip(), KaIp(10, 9, 9, 2));
  env_.Bus().AdvanceBy(std::chrono::milliseconds(40000));
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// During a data conference its server is held back with the call's servers;
// during a call it is announced at once.
TEST_F(LoginKeepAliveTest, DataConferenceServerHeldOnlyDuringADataConference) {
  const mt::TMTServerAddr xmpp = KaAnnounced(mt::emXNU, KaIp(10, 3, 3, 3), 5222);
  const mt::TMTServerAddr dcs = KaAnnounced(mt::emDCS, KaIp(10, 4, 4, 4), 9000);
  const mt::TMTServerAddr sip = KaAnnounced(mt::emSIP, KaIp(10, 9, 9, 9), 5060);
  const struct {
    const char* what;
    bool inDcsConf;
    mt::EmMtCallState call;
    mt::TMTServerAddrs now;
    mt::TMTServerAddrs later;  // empty: nothing held
  } rows[] = {
      {"data conference", true, mt::emCallIdle, KaAnnouncedList({xmpp}), KaAnnouncedList({sip, dcs})},
      {"data conference during a call", true, mt::emCallConnected, KaAnnouncedList({xmpp}),
       KaAnnouncedList({sip, dcs})},
      {"call", false, mt::emCallConnected, KaAnnouncedList({xmpp, dcs}), KaAnnouncedList({sip})},
      {"neither", false, mt::emCallIdle, KaAnnouncedList({xmpp, dcs, sip}), KaAnnouncedList({})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Login()->m_tSrvInfoFromAps.Clear();
    WriteKey("emMt_Rt_DCSSrvState", KaDcs(row.inDcsConf));
    WriteKey("emMt_Rt_CallInfo", KaCall(row.call));
    Reply(KaChangeBody({{"m_tXmppAddrInfo", KaSrv("10.3.3.3", 5222)},
                        {"m_tDcsAddrInfo", KaSrv("10.4.4.4", 9000)},
                        {"m_tSipAddrInfo", KaSrv("10.9.9.9", 5060)}}));
    watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(row.now);
    EXPECT_EQ(KaRead<mt::TMtXMPPInfo>("emMt_Rt_XNU").ip(), KaIp(10, 3, 3, 3));
    const bool dcsHeld = row.inDcsConf;
    EXPECT_EQ(Login()->m_mapDelayedSrvAddr.count(mt::emDCS), dcsHeld ? 1u : 0u);
    EXPECT_EQ(KaRead<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip() == KaIp(10, 4, 4, 4), !dcsHeld);
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();

    WriteKey("emMt_Rt_DCSSrvState", KaDcs(false));
    WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallIdle));
    env_.Bus().AdvanceBy(std::chrono::milliseconds(20300));
    if (row.later.server_addr_size() > 0) {
      watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(row.later);  // ascending server type
      EXPECT_EQ(KaRead<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip(), KaIp(10, 4, 4, 4));
      EXPECT_EQ(KaRead<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip(), KaIp(10, 9, 9, 9));
    }
    EXPECT_TRUE(Login()->m_mapDelayedSrvAddr.empty());
    watch_.ExpectNothingElse();
    // The next row finds the servers stored afresh.
    WriteKey("emMt_Cfg_DCS", mt::TMtDCSSvrAddr());
    WriteKey("emMt_Rt_XNU", mt::TMtXMPPInfo());
  }
  ExpectOnlyErrors({});
}

// During a call the call's servers (SIP, both H.323 servers, WebRTC) are
// held; a data conference holds its own server as well.
TEST_F(LoginKeepAliveTest, CallServersAreHeldDuringACallOrDataConference) {
  const mt::TMTServerAddr non = KaAnnounced(mt::emNonH323, KaIp(10, 5, 5, 6), 1719);
  const mt::TMTServerAddr std323 = KaAnnounced(mt::emStdH323, KaIp(10, 5, 5, 7), 1720);
  const mt::TMTServerAddr rtc = KaAnnounced(mt::emWebRtc, KaIp(10, 5, 5, 16), 7000);
  for (const bool dataConf : {false, true}) {
    SCOPED_TRACE(dataConf ? "data conference" : "call");
    Login()->m_tSrvInfoFromAps.Clear();
    WriteKey("emMt_Rt_DCSSrvState", KaDcs(dataConf));
    WriteKey("emMt_Rt_CallInfo", KaCall(dataConf ? mt::emCallIdle : mt::emCallConnected));
    Reply(KaChangeBody({{"m_tNonH323AddrInfo", KaSrv("10.5.5.6", 1719)},
                        {"m_tStdH323AddrInfo", KaSrv("10.5.5.7", 1720)},
                        {"m_tWebrtcAddrInfo", KaSrv("10.5.5.16", 7000)}}));
    EXPECT_EQ(Login()->m_mapDelayedSrvAddr.size(), 3u);
    for (const uint32_t type : {mt::emNonH323, mt::emStdH323, mt::emWebRtc}) {
      EXPECT_EQ(Login()->m_mapDelayedSrvAddr.count(type), 1u) << type;
    }
    EXPECT_TRUE(KeepAliveRunsThenStop());
    watch_.ExpectNothingElse();  // nothing announced now

    WriteKey("emMt_Rt_DCSSrvState", KaDcs(false));
    WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallIdle));
    env_.Bus().AdvanceBy(std::chrono::milliseconds(20300));
    watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(KaAnnouncedList({non, std323, rtc}));
    EXPECT_TRUE(Login()->m_mapDelayedSrvAddr.empty());
    watch_.ExpectNothingElse();
  }
  ExpectOnlyErrors({});
}

// Timer 29526 with nothing held still posts the (empty) notice.
TEST_F(LoginKeepAliveTest, DelayTimerWithNothingHeldPostsAnEmptyNotice) {
  Login()->m_mapDelayedSrvAddr.clear();
  Login()->SetTimer2(CMtServiceLoginHandler::kApsDelayLogoutTimer, 20000);
  env_.Bus().AdvanceBy(std::chrono::milliseconds(20300));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).From(kKaServiceIid).With(mt::TMTServerAddrs());
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

// A change held during a data conference gives way to a newer address of
// the same server announced at once (the conference over, a call still
// running): the later flush must not announce and store the older one.
TEST_F(LoginKeepAliveTest, HeldChangeGivesWayToANewerOneAnnouncedAtOnce) {
  WriteKey("emMt_Rt_DCSSrvState", KaDcs(true));
  Reply(KaChangeBody({{"m_tDcsAddrInfo", KaSrv("10.4.4.1", 9000)}}));  // held
  ASSERT_EQ(Login()->m_mapDelayedSrvAddr.count(mt::emDCS), 1u);
  watch_.ExpectNothingElse();

  WriteKey("emMt_Rt_DCSSrvState", KaDcs(false));
  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallConnected));
  Reply(KaChangeBody({{"m_tDcsAddrInfo", KaSrv("10.4.4.2", 9000)}}));  // announced at once
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf)
      .With(KaAnnouncedList({KaAnnounced(mt::emDCS, KaIp(10, 4, 4, 2), 9000)}));
  EXPECT_EQ(KaRead<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip(), KaIp(10, 4, 4, 2));
  EXPECT_TRUE(Login()->m_mapDelayedSrvAddr.empty());

  WriteKey("emMt_Rt_CallInfo", KaCall(mt::emCallIdle));
  env_.Bus().AdvanceBy(std::chrono::milliseconds(20300));
  watch_.Expect(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf).With(mt::TMTServerAddrs());  // the timer ran already
  EXPECT_EQ(KaRead<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS").ip(), KaIp(10, 4, 4, 2));
  env_.Bus().AdvanceBy(std::chrono::milliseconds(40000));
  watch_.ExpectNothingElse();
  ExpectOnlyErrors({});
}

}  // namespace login_keepalive_test
