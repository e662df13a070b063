// The login module and the address server's replies to its own requests:
// login, platform information and registration bodies (JSON written here)
// handed to the reply callbacks, which post them to the module as a real
// request's reply would arrive; then the data store and what the peers got.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <json/json.h>

#include "login_env.h"
#include "mtlogtest/error_log_capture.h"
#include "zurtest/scoped_env.h"
#include "modules/mtserviceloginstatic.h"
#include "mtmsg/describe_record.h"

namespace login_reply_test {

using namespace logintest;
using mtbustest::DescribeWhole;

// The numbers hold the address in network byte order on a little-endian machine, so the lowest
// byte is the first octet: 0x0500000A reads 0A, 00, 00, 05 from the low end up, which is 10.0.0.5.
// Written the other way round, the comparisons with parsed addresses would fail.
constexpr uint32_t kReplyIpA = 0x0500000A;  // 10.0.0.5
constexpr uint32_t kReplyIpB = 0x0100000A;  // 10.0.0.1
constexpr uint32_t kReplyIpC = 0x0300000A;  // 10.0.0.3
constexpr uint32_t kReplyCfgIp = 0x1401A8C0;  // 192.168.1.20, the configured server

// LoginBody walks this table and looks each name up in the map a test passes. A key in that map
// that is not listed here is dropped without notice, so a new server object has to be added here
// before a test can fill it.
constexpr const char* kReplySrvKeys[] = {
    "m_tNmsAddrInfo",     "m_tNdsAddrInfo",    "m_tSusAddrInfo",    "m_tPlatApiAddrInfo", "m_tMeetingAddrInfo",
    "m_tWeiboAddrInfo",   "m_tNtpAddrInfo",    "m_tVrsAddrInfo",    "m_tDcsAddrInfo",     "m_tXmppAddrInfo",
    "m_tStdH323AddrInfo", "m_tNonH323AddrInfo", "m_tSipAddrInfo",   "m_tNsAddrInfo",      "m_tKisAddrInfo",
    "m_tWebrtcAddrInfo",  "m_tCvsAddrInfo",
};

// One entry of the current list form.
std::string Entry(const std::string& ip, uint32_t priority, uint32_t timeout = 3000) {
  // The address goes in as it is, unchecked, so tests can also hand over IPv6 texts or
  // 255.255.255.255. Domain and ports are the same in each entry; only address, priority and
  // timeout tell entries apart.
  return R"({"m_szIpAddr":")" + ip + R"(","m_szNetDomainName":"aps.example","m_wPort":80,"m_wTlsPort":443,)" +
         R"("priority":)" + std::to_string(priority) + R"(,"timeout":)" + std::to_string(timeout) + "}";
}

// The stated size is independent of the number of entries, which lets a test claim 9 for an array
// of 3. A negative curSize leaves the member out altogether, which is a different case from a
// stated 0.
std::string List(const std::string& entries, int curSize) {
  std::string out = "{";
  if (curSize >= 0) out += R"("m_dwCurSize":)" + std::to_string(curSize) + ",";
  return out + R"("m_atArray":[)" + entries + "]}";
}

// A login reply: the error id, "m_tSrvInfo" with the list member (may be
// empty) and every server object (empty unless given), then further
// top-level members (each ending with a comma or empty).
std::string LoginBody(const std::string& listMember, const std::map<std::string, std::string>& servers = {},
                      const std::string& more = "", uint32_t errId = 0) {
  // listMember comes without a comma and gets one here, unlike the texts passed in more, which
  // must bring their own because the error id is written straight after them.
  std::string info;
  if (!listMember.empty()) info = listMember + ",";
  for (const char* key : kReplySrvKeys) {
    const auto given = servers.find(key);
    info += "\"" + std::string(key) + "\":" + (given != servers.end() ? given->second : "{}") + ",";
  }
  // Each server object above ended with a comma; the last one has to go or the object would not be
  // valid JSON. The key table is not empty, so there is always a comma to remove.
  info.pop_back();
  return "{" + more + R"("m_dwErrorId":)" + std::to_string(errId) + R"(,"m_tSrvInfo":{)" + info + "}}";
}

// The result ends with a comma so that it can be passed as the further members of LoginBody. The
// secret texts begin with "fake-" and are unlike any other text here, so the log checks can search
// for them. The keep-alive duration of 30 is in seconds and shows up as 30000 in
// g_dwKeepAliveDuration.
std::string MtInfo(const std::string& privileges, const std::string& e164 = "1234567") {
  return R"("m_tMtInfo":{"m_szE164NO":")" + e164 +
         R"(","m_szAlias":"Room 7","m_szNiid":"n-1","m_szEmail":"a@example.test","m_szJID":"j@example.test",)"
         R"("m_szXmppPwd":"fake-xmpp-secret","m_szOriginalPwd":"fake-original-secret","m_szAccount":"acct7",)"
         R"("m_szVirtualRoomId":"vr7","m_bRegMode":2,"m_bIsGuest":1,"m_szPrivilegeList":")" +
         privileges + R"(","m_szToken":"fake-token-value","m_dwKeepAliveDuration":30},)";
}

// selfBuilt is pasted in as a bare JSON literal and must be true or false, while confType is
// placed between quotes. Tests leave this member out to get a reply whose user information is not
// stored.
std::string PlatformAttr(const std::string& selfBuilt = "false", const std::string& confType = "0,1") {
  return R"("m_tPlatformAttr":{"m_szVersion":"5.2.1","m_dwResourceType":2,"m_bSelfBuilt":)" + selfBuilt +
         R"(,"m_bSupportPortMedia":true,"m_szSupportConfType":")" + confType + R"("},)";
}

// A negative aps leaves aps_errcode unset, meaning that no error id could be read from the reply;
// 0 means that one was read and was 0. The parameter has 64 bits so that -1 does not take a value
// away from the 32-bit ids.
mt::TMtApsLoginErrcode Err(bool ok, uint32_t http, int64_t aps = -1) {
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(ok);
  err.set_http_errcode(http);
  if (aps >= 0) err.set_aps_errcode(static_cast<uint32_t>(aps));
  return err;
}

// Each test hands a reply to one of the module's static callbacks, lets the bus run until idle and
// then looks at three places: what the peer replies_ received, the records in the data store and
// the module's own members and globals. The module posts several of these messages to itself, so
// replies_ subscribes to them to make them visible.
class LoginReplyTest : public testing::Test {
 protected:
  LoginReplyTest() : LoginReplyTest(mtservicetest::ServiceOptions{}) {}
  // env_ is built in the initializer list, so the bus and the module exist before Reset registers
  // a peer on that bus. Derived fixtures use this constructor to run the module on another model.
  explicit LoginReplyTest(mtservicetest::ServiceOptions options) : env_(std::move(options)) { Reset(); }

  // These globals belong to the process, not to the fixture, so a value left by an earlier test
  // would otherwise decide which path a reply takes here.
  void Reset() {
    g_bUpdateLastSuccessAps = false;
    g_bEnableLDAP = false;
    g_bTestUseHttp = false;
    g_tApsLoginErrcode.Clear();
    g_strPlatformVersion.clear();
    g_emResourceType = mt::emResourceType_None;
    replies_ = env_.Bus().Fake("replies");
    replies_.Subscribe({ev::Ev_MT_LoginApsSvr_Rsp, ev::Ev_MT_GotoLoginAps, ev::Ev_MT_CheckPing_Req,
                        ev::Ev_MT_ChangeAps_Ntf, ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf,
                        ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd});
    // Lets the subscription be dealt with before a test posts its first reply; a message sent
    // earlier could miss this peer.
    env_.Bus().RunUntilIdle();
  }

  static CMtServiceLoginHandler* Login() { return LoginEnv::Login(); }

  // An empty body or head is handed over as a null pointer with length 0, as when a reply has
  // none. The callback takes a pointer it may write to, so it gets a copy, which lives until the
  // bus is idle and leaves the caller's context untouched. Without a context the module answers
  // with an empty TU32.
  void LoginReply(uint32_t code, const std::string& body, const TApsRequestContext* ctx = nullptr,
                  const std::string& head = "") {
    TApsRequestContext copy = ctx != nullptr ? *ctx : TApsRequestContext{};
    CMtServiceLoginHandler::HttpsCallBack(0, code, body.empty() ? nullptr : body.c_str(),
                                          static_cast<int32_t>(body.size()), head.empty() ? nullptr : head.c_str(),
                                          static_cast<int32_t>(head.size()), ctx != nullptr ? &copy : nullptr);
    env_.Bus().RunUntilIdle();
  }
  // The context of this callback is a plain number, not a TApsRequestContext. It comes back as the
  // first body of the login response, which is why tests with the default value expect U32(7).
  void PlatInfoReply(uint32_t code, const std::string& body, uint32_t value = 7) {
    uint32_t copy = value;
    CMtServiceLoginHandler::PlatinfoCallBack(0, code, body.empty() ? nullptr : body.c_str(),
                                             static_cast<int32_t>(body.size()), nullptr, 0, &copy);
    env_.Bus().RunUntilIdle();
  }
  // Registration passes no context, and its outcome is seen in the stored account, in
  // g_tApsLoginErrcode and in a new login attempt rather than in a login response.
  void RegisterReply(uint32_t code, const std::string& body) {
    CMtServiceLoginHandler::AliApsRegisterCallBack(0, code, body.empty() ? nullptr : body.c_str(),
                                                   static_cast<int32_t>(body.size()), nullptr, 0, nullptr);
    env_.Bus().RunUntilIdle();
  }

  // The response the module posted to itself.
  void ExpectRsp(const mt::TU32& value, const mt::TMtApsLoginErrcode& err) {
    // The order of the bodies matters: first the value from the request's context, then the
    // result. The body count is checked too, so an additional body fails the test.
    replies_.Prepone(ev::Ev_MT_LoginApsSvr_Rsp).WithBodyCount(2).With(value).With(err);
  }
  static mt::TMtAPSAddrFromSrv RtAps() {
    mt::TMtAPSAddrFromSrv list;
    (void)ReadKey("emMt_Rt_APS", &list);  // nothing stored: an empty list
    return list;
  }
  // Replaces the whole configured list by one server, so this address is the one that the first
  // entry of a new list is compared with.
  static void ConfigureAps(uint32_t ip) {
    mt::TMtAPSSvrList cfg;
    *cfg.add_srv_addr_list() = ConfiguredAps(ip);
    WriteKey("emMt_Cfg_APSList", cfg);
  }
  // A run-time list that is not empty keeps a login reply off the two paths meant for the first
  // list, the ping check and the notice of a changed server. Tests that only want the plain login
  // response call this first.
  static void SeedRtAps() { WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kReplyCfgIp, 0)})); }

  LoginEnv env_;
  FakePeer replies_;
};

// ---------------------------------------------------------------- address lists

TEST_F(LoginReplyTest, CurrentListIsSortedRenumberedAndStored) {
  SeedRtAps();  // a list before: no change of server is looked for
  const std::string entries = Entry("10.0.0.5", 5) + "," + Entry("10.0.0.1", 1) + "," + Entry("10.0.0.3", 3);
  // The value is arbitrary; it only has to come back in the response to show that the context
  // travelled with the reply through the bus.
  TApsRequestContext ctx{.value = 42};
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(entries, 3)), &ctx);

  ExpectRsp(U32(42), Err(false, 200, 0));  // no user information: not successful
  const mt::TMtAPSAddrFromSrv list = RtAps();
  ASSERT_EQ(list.srv_list_size(), 3);
  // The priorities 5, 1 and 3 of the reply sort to 1, 3, 5, which gives B, C, A. The stored
  // priorities are then the positions 0, 1, 2, no longer the numbers the server sent.
  const uint32_t order[] = {kReplyIpB, kReplyIpC, kReplyIpA};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.srv_list(i).aps_login_ip(), order[i]);
    EXPECT_EQ(list.srv_list(i).priority(), static_cast<uint32_t>(i));
    EXPECT_TRUE(list.srv_list(i).is_new_aps());
    EXPECT_TRUE(list.srv_list(i).is_recover());
    EXPECT_TRUE(list.srv_list(i).is_sort_fininsh());
  }
  // The module's own copy of the reply must be in the same sorted order as the stored list, not in
  // the order of the array.
  ASSERT_EQ(Login()->m_tSrvInfoFromAps.aps_list_size(), 3);
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.aps_list(0).ip(), kReplyIpB);
}

TEST_F(LoginReplyTest, CurSizeDecidesHowManyEntriesAreTaken) {
  struct Case {
    const char* what;
    int curSize;  // -1: missing
    std::vector<uint32_t> stored;
  };
  // The cut comes before the sort. With a size of 2 the first two of the array are taken, A with
  // priority 5 and B with 1, and sorting gives B, A. Had the sort come first, C with priority 3
  // would have replaced A. A size larger than the array is limited to the entries that exist.
  const Case cases[] = {
      {"two of three", 2, {kReplyIpB, kReplyIpA}},
      {"more than the array", 9, {kReplyIpB, kReplyIpC, kReplyIpA}},
      {"missing: none, the list before stays", -1, {kReplyCfgIp}},
      {"zero: none", 0, {kReplyCfgIp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored again for each row, because a row that takes entries replaces the list, and the rows
    // that take none must find the configured address still there.
    SeedRtAps();
    const std::string entries = Entry("10.0.0.5", 5) + "," + Entry("10.0.0.1", 1) + "," + Entry("10.0.0.3", 3);
    LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(entries, c.curSize)));
    ExpectRsp(mt::TU32(), Err(false, 200, 0));
    std::vector<uint32_t> got;
    const mt::TMtAPSAddrFromSrv list = RtAps();
    for (const auto& e : list.srv_list()) got.push_back(e.aps_login_ip());
    EXPECT_EQ(got, c.stored);
  }
}

TEST_F(LoginReplyTest, IpTextsThatAreNoIpv4AddressAreKeptAsIpv6) {
  SeedRtAps();
  const std::string entries = Entry("fd00::5", 0) + "," + Entry("255.255.255.255", 1);
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(entries, 2),
                            {{"m_tSipAddrInfo", R"({"m_szIpAddr":"fd00::9","m_wPort":5060,"m_wTlsPort":5061,)"
                                                R"("m_wSinoTlsPort":5062})"},
                             {"m_tNmsAddrInfo", R"({"m_szIpAddr":"10.0.0.3","m_szNetDomainName":"nms.example"})"}}));
  const mt::TMTSrvInfoFromAps& got = Login()->m_tSrvInfoFromAps;
  ASSERT_EQ(got.aps_list_size(), 2);
  EXPECT_EQ(got.aps_list(0).ipv6(), "fd00::5");
  EXPECT_EQ(got.aps_list(0).ip(), 0u);
  EXPECT_EQ(got.aps_list(1).ipv6(), "255.255.255.255");
  EXPECT_EQ(got.aps_list(1).ip(), 0u);
  EXPECT_EQ(got.sip().ipv6(), "fd00::9");
  EXPECT_EQ(got.sip().ip(), 0u);
  EXPECT_EQ(got.sip().port(), 5060u);
  EXPECT_EQ(got.sip().tls_port(), 5061u);
  EXPECT_EQ(got.sip().sino_tls_port(), 5062u);
  EXPECT_EQ(got.nms().ip(), kReplyIpC);
  // For a dotted address the ipv6 field is set but empty. This is more than an unset field when
  // records are compared as a whole, so both the presence and the empty value are checked.
  EXPECT_TRUE(got.nms().has_ipv6());
  EXPECT_EQ(got.nms().ipv6(), "");
  EXPECT_EQ(got.nms().domain(), "nms.example");
  const mt::TMtAPSAddrFromSrv list = RtAps();
  ASSERT_EQ(list.srv_list_size(), 2);
  EXPECT_EQ(list.srv_list(0).ipv6(), "fd00::5");
  EXPECT_EQ(list.srv_list(1).ipv6(), "255.255.255.255");
}

TEST_F(LoginReplyTest, OldListFormIsStoredOnlyOnThePingPath) {
  // The stated size of 3 counts array elements, not usable entries. The 7 in the middle is no
  // object and is skipped, yet it uses up its position, so the two servers end up with the
  // priorities 0 and 2.
  const std::string oldList =
      R"("m_tApsSrvIpList":{"m_dwCurSize":3,"m_atArray":[{"m_szIpAddr":"10.0.0.5","m_wPort":80},7,)"
      R"({"m_szIpAddr":"10.0.0.1","m_szNetDomainName":"b.example","m_wPort":81}]})";
  struct Case {
    const char* what;
    bool seeded;  // a run-time list before the reply
    bool ctx;
    uint32_t isIpSvr;
    bool ping;
  };
  // The ping path needs three things at once: no run-time list, a request context, and a server
  // that was not configured by address. Each of the other rows takes away one of them, and the
  // reply is then answered directly while the list is not stored.
  const Case cases[] = {
      {"empty list, configured by name: the ping module probes", false, true, 0, true},
      {"configured by address: answered, not stored", false, true, 1, false},
      {"no context: answered, not stored", false, false, 0, false},
      {"a list before: answered, not stored", true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.seeded) {
      SeedRtAps();
    } else {
      mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
    }
    // Both flags start with the opposite of what the ping path leaves, so the checks below see a
    // real change: a list waits to be saved as backup, and the login no longer runs on a backup
    // list.
    g_bUpdateLastSuccessAps = false;
    g_bLoginBackUp = true;
    TApsRequestContext ctx{.value = 3, .is_ip_svr = c.isIpSvr};
    LoginReply(200, LoginBody(oldList), c.ctx ? &ctx : nullptr);
    if (c.ping) {
      auto got = replies_.Prepone(ev::Ev_MT_CheckPing_Req);
      ASSERT_TRUE(got.Found());
      const auto* sent = got.Msg().GetBody<mt::TMtAPSAddrFromSrv>(0);
      ASSERT_NE(sent, nullptr);
      // The list as stored, in array order, nothing new or sorted (the ping
      // module may reorder the stored one at once).
      ASSERT_EQ(sent->srv_list_size(), 2);
      EXPECT_EQ(sent->srv_list(0).aps_login_ip(), kReplyIpA);
      EXPECT_EQ(sent->srv_list(0).priority(), 0u);
      EXPECT_EQ(sent->srv_list(1).aps_login_ip(), kReplyIpB);
      EXPECT_EQ(sent->srv_list(1).priority(), 2u);  // its position in the array
      for (const auto& e : sent->srv_list()) {
        EXPECT_FALSE(e.is_new_aps());
        EXPECT_FALSE(e.is_recover());
        EXPECT_FALSE(e.is_sort_fininsh());
      }
      EXPECT_EQ(RtAps().srv_list_size(), 2);
      EXPECT_TRUE(g_bUpdateLastSuccessAps);
      EXPECT_FALSE(g_bLoginBackUp);
      // On this path the login is not answered yet; a response now would end the attempt before
      // the addresses have been probed.
      replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
    } else {
      ExpectRsp(c.ctx ? U32(3) : mt::TU32(), Err(false, 200, 0));
      replies_.ExpectNone(ev::Ev_MT_CheckPing_Req);
      // Either the one seeded entry or nothing, and in no case the two servers of the reply.
      EXPECT_EQ(RtAps().srv_list_size(), c.seeded ? 1 : 0);
    }
    // Removes what this row left with the peer, so that it cannot satisfy or break the
    // expectations of the next row.
    replies_.Clear();
  }
}

TEST_F(LoginReplyTest, NewListOnAnEmptyRunTimeListAnnouncesAnotherServer) {
  ConfigureAps(kReplyCfgIp);
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(Entry("10.0.0.5", 0), 1)));
  auto got = replies_.Prepone(ev::Ev_MT_ChangeAps_Ntf);
  ASSERT_TRUE(got.Found());
  EXPECT_EQ(got.Msg().GetBody<mt::TMTServerAddress>(0)->ip(), kReplyIpA);
  replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
  // The list is new, so it is marked as still to be saved as a backup. The saving itself follows
  // with an accepted login, which clears the flag again.
  EXPECT_TRUE(g_bUpdateLastSuccessAps);

  // The configured server itself first in the list: no change, answered.
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(Entry("192.168.1.20", 0), 1)));
  replies_.ExpectNone(ev::Ev_MT_ChangeAps_Ntf);
  ExpectRsp(mt::TU32(), Err(false, 200, 0));
}

// ---------------------------------------------------------------- error ids

TEST_F(LoginReplyTest, ErrorIdsAreMappedAndKeptAsTheLastFailure) {
  // Three kinds of mapping are covered: 23003 and 23004 are replaced by ids of their own, 21000,
  // 22005 and 23002 pass unchanged, and ids without a mapping, here 99 and 22008, become the
  // general failure 1.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {23003, 10000}, {23004, 23005}, {22005, 22005}, {99, 1}, {21000, 21000}, {23002, 23002}, {22008, 1},
  };
  for (const auto& [id, mapped] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CMtServiceLoginHandler::MapApsErrId(id), mapped);
    LoginReply(200, LoginBody("", {}, "", id));
    ExpectRsp(mt::TU32(), Err(false, 200, mapped));
    // The global keeps the same record as the response, already with the mapped id, for those who
    // ask for the reason of the last failure later.
    EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 200, mapped)));
  }
  // Zero has to stay zero, since it stands for success and must not fall into the general failure.
  EXPECT_EQ(CMtServiceLoginHandler::MapApsErrId(0), 0u);
}

TEST_F(LoginReplyTest, UnparsableOrIncompleteRepliesAreAnsweredUnsuccessfully) {
  struct Case {
    const char* what;
    std::string body;
    int64_t aps;  // -1: no error id read
  };
  // The aps column tells two kinds of failure apart. If the text cannot be parsed, which includes
  // nesting 200 levels deep, no id is set. If it parses but has no usable id, as with "x" or an
  // array at the top, the id reads as 0, and the login still fails because m_tSrvInfo is missing.
  const Case cases[] = {
      {"no JSON", "{\"m_dwErrorId\":0,", -1},
      {"no m_tSrvInfo", R"({"m_dwErrorId":0})", 0},
      {"m_tSrvInfo not an object", R"({"m_dwErrorId":0,"m_tSrvInfo":[1,2]})", 0},
      {"an array, not an object", R"([{"m_dwErrorId":3}])", 0},
      {"error id of the wrong type", R"({"m_dwErrorId":"x","m_tSrvInfo":7})", 0},
      {"nested beyond the limit", std::string(200, '[') + std::string(200, ']'), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoginReply(200, c.body);
    ExpectRsp(mt::TU32(), Err(false, 200, c.aps));
  }
}

TEST_F(LoginReplyTest, ParserRefusesTooLargeBodies) {
  Json::Value doc;
  // The padding alone is 1024 * 1024 characters, so together with the JSON around it the body is
  // longer than 1 MiB. The JSON is well formed, so the size is the only reason to refuse it.
  std::string big = R"({"m_dwErrorId":0,"pad":")" + std::string(1024 * 1024, 'x') + "\"}";
  EXPECT_FALSE(CMtServiceLoginHandler::PreParseHttpCBParam(big, static_cast<uint32_t>(big.size()), doc));
  EXPECT_TRUE(CMtServiceLoginHandler::PreParseHttpCBParam("/* c */ {\"a\":1}", 14, doc));
  EXPECT_FALSE(CMtServiceLoginHandler::PreParseHttpCBParam("", 0, doc));

  // A body the bus cannot carry arrives without its text: a failed attempt.
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_reply_big.log");
  mtlogtest::ErrorLogCapture errors;
  LoginReply(200, big);
  ExpectRsp(mt::TU32(), Err(false, 200));
  const std::string lines = errors.NewLines("MDL_MTSERVICE");
  // The log names the reply but must not contain its text; the run of x from the padding would
  // give it away.
  EXPECT_NE(lines.find("[HttpsCallBack] reply of "), std::string::npos) << lines;
  EXPECT_EQ(lines.find("xxxx"), std::string::npos);
}

// ---------------------------------------------------------------- user information and privileges

TEST_F(LoginReplyTest, UserInformationAndPrivilegesAreStoredWithoutLoggingSecrets) {
  SeedRtAps();
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/login_reply_user.log");  // DEBUG lines too
  mtlogtest::ErrorLogCapture errors;
  mtservicetest::WriteRecord("emMt_Cfg_TerminalName", mt::TMtTerminalName());  // no alias yet
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(Entry("192.168.1.20", 0), 1),
                            {{"m_tSipAddrInfo", R"({"m_szIpAddr":"10.0.0.3","m_wPort":5060})"}},
                            MtInfo("enableCall;enableSatellite;") + PlatformAttr()));
  // The login counts as successful here because the reply holds both the user information and the
  // platform attributes. Tests that leave one of them out get false with the same error id 0.
  ExpectRsp(mt::TU32(), Err(true, 200, 0));

  const auto user = ReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  EXPECT_EQ(user.e164(), "1234567");
  EXPECT_EQ(user.alias(), "Room 7");
  EXPECT_EQ(user.xmpp_pwd(), "fake-xmpp-secret");
  EXPECT_EQ(user.original_pwd(), "fake-original-secret");
  EXPECT_EQ(user.account(), "acct7");
  EXPECT_EQ(user.virtual_roomid(), "vr7");
  EXPECT_EQ(user.regmode(), 2u);
  EXPECT_TRUE(user.isguest());
  EXPECT_EQ(g_strToken, "fake-token-value");
  // The 30 seconds of the reply are kept in milliseconds.
  EXPECT_EQ(g_dwKeepAliveDuration, 30000u);
  EXPECT_EQ(g_strPlatformVersion, "5.2.1");
  EXPECT_EQ(g_emResourceType, static_cast<uint32_t>(mt::emResourceType_LimitPR));

  const auto prev = ReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
  EXPECT_TRUE(prev.enablecall());
  EXPECT_TRUE(prev.enablesatellite());
  EXPECT_FALSE(prev.enabledcs());
  EXPECT_FALSE(prev.selfbuilt());
  EXPECT_TRUE(prev.portmedia());
  EXPECT_EQ(prev.emconftype(), mt::emSupportMediaPortConf);
  // The satellite flag describes the last name taken.
  EXPECT_TRUE(ReadKey<mt::TMTSatelliteFlag>("emMt_Rt_IsSatelliteMT").is_sate());
  // Two notices are expected, one after the platform attributes are stored and one after the
  // privilege names. The second replaces the first in ntf, and only it can equal the final record.
  auto ntf = replies_.Prepone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf);  // the attributes
  ntf = replies_.Prepone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf);       // the names
  ASSERT_TRUE(ntf.Found());
  EXPECT_EQ(DescribeWhole(*ntf.Msg().GetBody<mt::TMTUserPrevilege>(0)), DescribeWhole(prev));

  const auto name = ReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  EXPECT_EQ(name.e164(), "1234567");
  EXPECT_EQ(name.alias(), "1234567");  // the empty alias takes the number
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ip(), kReplyIpC);

  EXPECT_EQ(errors.Text(), "");
  // Both captures are stopped before the text is read, so the search covers the complete log of
  // the login.
  errors.Stop();
  log.Stop();
  const std::string text = svctest::AllLogText(env_.Fixture().Base(), log.All());
  // This line proves that the log reached the end of the saving code. Without it the search for
  // secrets below would also pass on an empty log.
  EXPECT_NE(text.find("[SaveServerAndUserInfoFromApsToDs] End"), std::string::npos);
  for (const char* secret : {"fake-token-value", "fake-xmpp-secret", "fake-original-secret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(LoginReplyTest, PrivilegeNamesAreTakenUpToTheLastSemicolon) {
  struct Case {
    const char* what;
    const char* list;
    bool call, dcs, satellite, isSate;
  };
  // The text is cut at its last semicolon and whatever follows is ignored: in
  // "enableCall;enableDCS" only enableCall is ended. A semicolon at the very start yields nothing
  // at all, even if complete names come after it. The satellite record is written anew for each
  // known name, so the order of the names decides its final value.
  const Case cases[] = {
      {"only the first name is ended", "enableCall;enableDCS", true, false, false, false},
      {"satellite then call: the flag record describes call", "enableSatellite;enableCall;", true, false, true, false},
      {"call then satellite", "enableCall;enableSatellite;", true, false, true, true},
      {"begins with a semicolon: nothing", ";enableCall;", false, false, false, false},
      {"no semicolon: nothing", "enableCall", false, false, false, false},
      {"unknown names change nothing", "enableNothing;enableDCS;", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Privileges are only ever added by a reply, so without empty records at the start of each row
    // the names of earlier rows would still be set.
    mtservicetest::WriteRecord("emMt_Rt_UserPrevilege", mt::TMTUserPrevilege());
    mtservicetest::WriteRecord("emMt_Rt_IsSatelliteMT", mt::TMTSatelliteFlag());
    SeedRtAps();
    // The platform attributes have to be in the body, because without them none of the privileges
    // would be stored.
    LoginReply(200, LoginBody("", {}, MtInfo(c.list) + PlatformAttr()));
    const auto prev = ReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
    EXPECT_EQ(prev.enablecall(), c.call);
    EXPECT_EQ(prev.enabledcs(), c.dcs);
    EXPECT_EQ(prev.enablesatellite(), c.satellite);
    mt::TMTSatelliteFlag sate;
    (void)ReadKey("emMt_Rt_IsSatelliteMT", &sate);
    EXPECT_EQ(sate.is_sate(), c.isSate);
  }
  // A privilege absent from a later reply stays set.
  mtservicetest::WriteRecord("emMt_Rt_UserPrevilege", mt::TMTUserPrevilege());
  LoginReply(200, LoginBody("", {}, MtInfo("enableCall;") + PlatformAttr()));
  LoginReply(200, LoginBody("", {}, MtInfo("enableDCS;") + PlatformAttr()));
  const auto prev = ReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
  EXPECT_TRUE(prev.enablecall());
  EXPECT_TRUE(prev.enabledcs());
}

TEST_F(LoginReplyTest, TerminalNameKeepsItsAlias) {
  mt::TMtTerminalName name;
  name.set_alias("Board room");
  WriteKey("emMt_Cfg_TerminalName", name);
  // The counterpart of the empty alias case: the number is replaced by the one from the reply, but
  // an alias that already has text is left alone.
  LoginReply(200, LoginBody("", {}, MtInfo("", "7654321") + PlatformAttr()));
  const auto got = ReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  EXPECT_EQ(got.e164(), "7654321");
  EXPECT_EQ(got.alias(), "Board room");
}

TEST_F(LoginReplyTest, UserInformationWithoutPlatformAttributesIsNotStored) {
  mt::TMtSipSvrAddr sipBefore;
  sipBefore.set_ip(kReplyIpA);
  sipBefore.set_port(5070);
  WriteKey("emMt_Cfg_SipSvr", sipBefore);
  // The reply has user information but no platform attributes. The module still updates what it
  // holds in memory, the server addresses, the token and the keep-alive period, but writes neither
  // user, privileges nor server records to the data store, and the login counts as failed.
  LoginReply(200, LoginBody("", {{"m_tSipAddrInfo", R"({"m_szIpAddr":"10.0.0.3"})"}}, MtInfo("enableCall;")));
  ExpectRsp(mt::TU32(), Err(false, 200, 0));
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ip(), kReplyIpC);
  EXPECT_EQ(g_strToken, "fake-token-value");
  EXPECT_EQ(g_dwKeepAliveDuration, 30000u);
  mt::TMTUserInfoFromAps user;
  EXPECT_FALSE(ReadKey("emMt_Rt_UserInfoFromAps", &user));
  mt::TMTUserPrevilege prev;
  // A missing record and a record without the privilege are both accepted; what matters is that
  // enableCall from this reply did not get in.
  EXPECT_FALSE(ReadKey("emMt_Rt_UserPrevilege", &prev) && prev.enablecall());
  replies_.ExpectNone(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf);
  // No server key is written: the SIP server stays the one stored before.
  EXPECT_EQ(DescribeWhole(ReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr")), DescribeWhole(sipBefore));
}

TEST(LoginReplyConfType, CommaSeparatedItems) {
  // A "0" adds media conferences and a "1" adds port conferences; both together give the combined
  // type. Empty items and other numbers are skipped, and if nothing is left the type is invalid.
  // In the last row eight times "0," fills exactly 16 characters, so the "1" is the 17th and is
  // not read.
  const std::pair<const char*, mt::EmPltSupportConfType> cases[] = {
      {"0,1", mt::emSupportMediaPortConf},
      {"1", mt::emSupportPortConf},
      {"0,,0", mt::emSupportMediaConf},
      {"", mt::emPltConfTypeInvalid},
      {"2,3", mt::emPltConfTypeInvalid},
      {"0,0,0,0,0,0,0,0,1", mt::emSupportMediaConf},  // the "1" lies beyond 16 characters
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    mt::TMTUserPrevilege prev;
    CMtServiceLoginHandler::SplitSupportConfType(text, prev);
    EXPECT_EQ(prev.emconftype(), want);
  }
}

// ---------------------------------------------------------------- self-built platforms and the H.323 stack

class LoginReplyFlagAZeroTest : public LoginReplyTest {
 protected:
  LoginReplyFlagAZeroTest() : LoginReplyTest(mtservicetest::ServiceOptions{.model = 12}) {}
};

TEST_F(LoginReplyFlagAZeroTest, SelfBuiltPlatformIsRefusedWithoutStoringTheUser) {
  // The refusal below depends on this property of model 12. If the model table changes, the test
  // stops here instead of failing with a misleading result.
  ASSERT_EQ(MtCurModelFlagA(), 0);
  TApsRequestContext ctx{.value = 9};
  LoginReply(200, LoginBody("", {{"m_tSipAddrInfo", R"({"m_szIpAddr":"10.0.0.3"})"}},
                            MtInfo("enableCall;") + PlatformAttr("true")),
             &ctx);
  // The login itself is reported as successful and the refusal is carried by the id 60000, so code
  // that looks at is_sucess alone would miss it. The context holds 9 to show that this answer does
  // not return it.
  ExpectRsp(mt::TU32(), Err(true, 200, 60000));  // without the context's value
  mt::TMTUserInfoFromAps user;
  EXPECT_FALSE(ReadKey("emMt_Rt_UserInfoFromAps", &user));
  const auto prev = ReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");  // the attributes are
  // The attributes are written before the check for a self-built platform, so they remain in the
  // store after the refusal, while the privilege names come later and are missing.
  EXPECT_TRUE(prev.selfbuilt());
  EXPECT_FALSE(prev.enablecall());
}

TEST(LoginReplyStack, SelfBuiltPlatformSetsTheStackByModel) {
  struct Case {
    const char* what;
    uint32_t model;
    bool forced, forcedStand;
    bool standard;
  };
  // Without forcing, the model decides: the mobile and the Windows model keep the non-standard
  // stack and the other desktop model gets the standard one. With forcing, the configured value
  // wins over the model in both directions, as model 9 ends up non-standard and model 1 standard.
  const Case cases[] = {
      {"mobile model", 2, false, false, false},
      {"Windows model, not forced", 1, false, false, false},
      {"other desktop model", 9, false, false, true},
      {"forced non-standard", 9, true, false, false},
      {"forced standard on Windows", 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model is given when the service is created, so each row needs an environment of its own.
    LoginEnv env(mtservicetest::ServiceOptions{.model = c.model});
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/login_reply_stack.log");
    // Non-standard before: the standard form shows as a change (the switch to
    // the non-standard form picks its port on the real clock).
    mtservicetest::WriteRecord("emMt_Rt_IsH323StackStand", Bool(false));
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
    mt::TMtForceSetH323Stack force;
    force.set_enable(c.forced);
    force.set_bstand(c.forcedStand);
    WriteKey("emMt_Cfg_TForceSet323Stack", force);
    const std::string body = LoginBody("", {}, MtInfo("") + PlatformAttr("true"));
    CMtServiceLoginHandler::HttpsCallBack(0, 200, body.c_str(), static_cast<int32_t>(body.size()), nullptr, 0,
                                          nullptr);
    env.Bus().RunUntilIdle();
    log.Stop();
    const std::string line = std::string("[Handle323Stack] bSelfBuild=1, bCfgEnable=") + (c.forced ? "1" : "0") +
                             ", bCfgStand=" + (c.forcedStand ? "1" : "0") +
                             ", bSetStackStand=" + (c.standard ? "1" : "0");
    EXPECT_NE(log.Text().find(line), std::string::npos) << line;
    // The log line shows the decision, this record its effect. The record was false before, so
    // only the standard rows change it.
    EXPECT_EQ(ReadKey<mt::TBOOL32>("emMt_Rt_IsH323StackStand").value(), c.standard);
  }
}

// ---------------------------------------------------------------- HTTP failures

TEST_F(LoginReplyTest, HttpFailuresOfTheLoginReply) {
  const std::string head = "WWW-Authenticate: Digest nonce=\"fake-nonce-value\"";
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/login_reply_http.log");
  // Two servers in the queue make it visible whether a failure drops the front one. The flag says
  // something about the head of the queue, so it has to be cleared whenever the head is removed.
  Login()->m_queApsLogin = {ConfiguredAps(kReplyIpA), ConfiguredAps(kReplyIpB)};
  Login()->m_bQueueHeadStored = 1;
  TApsRequestContext ctx{.value = 5};

  LoginReply(401, "", &ctx, head);  // a challenge: log in again
  replies_.Prepone(ev::Ev_MT_GotoLoginAps);
  replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
  EXPECT_EQ(Login()->m_queApsLogin.size(), 2u);

  // The new login started by the challenge may have touched the queue, so it is put back to a
  // known state before the next case.
  Login()->m_queApsLogin = {ConfiguredAps(kReplyIpA), ConfiguredAps(kReplyIpB)};
  // The same code without a header block offers no challenge to answer, so the attempt is reported
  // as failed. The server is kept nevertheless, since it did reply.
  LoginReply(401, "", &ctx);  // without a header block: answered, the queue stays
  ExpectRsp(U32(5), Err(false, 401));
  EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 401)));
  EXPECT_EQ(Login()->m_queApsLogin.size(), 2u);
  EXPECT_EQ(Login()->m_bQueueHeadStored, 1u);
  Login()->m_queApsLogin = {ConfiguredAps(kReplyIpA), ConfiguredAps(kReplyIpB)};
  Login()->m_bQueueHeadStored = 1;

  LoginReply(500, "oops", &ctx);  // any other: the front server is dropped
  ExpectRsp(U32(5), Err(false, 500));
  // A was at the front and is gone, so the next attempt starts with B, and the head flag no longer
  // applies.
  ASSERT_EQ(Login()->m_queApsLogin.size(), 1u);
  EXPECT_EQ(Login()->m_queApsLogin.front().aps_login_ip(), kReplyIpB);
  EXPECT_EQ(Login()->m_bQueueHeadStored, 0u);

  // Set to another platform first, so that the change to the old one is visible. The stored
  // platform type then also says that https is not used.
  g_emPlatform = mt::emCOMM_PLATFORM;
  LoginReply(405, "", &ctx);  // the old platform, log in again
  replies_.Prepone(ev::Ev_MT_GotoLoginAps);
  replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
  EXPECT_EQ(g_emPlatform, static_cast<uint32_t>(mt::emOLD_PLATFORM));
  const auto type = ReadKey<mt::TPlatformType>("emMt_Rt_PlatformType");
  EXPECT_EQ(type.em_platform(), mt::emOLD_PLATFORM);
  EXPECT_FALSE(type.https());

  log.Stop();
  const std::string text = log.All();
  // The presence of the line shows that the header was logged at all; only then does the missing
  // nonce mean that it was masked.
  EXPECT_NE(text.find("[HttpsCallBack] 401 header:"), std::string::npos);
  EXPECT_EQ(text.find("fake-nonce-value"), std::string::npos);
}

TEST_F(LoginReplyTest, RepliesAreDroppedAfterTheUserLoggedOut) {
  // This is the flag the logout from the desktop side sets. While it is set, replies still on
  // their way must have no effect: no response, no new login even for 500 or 405, and no token or
  // platform taken from them.
  g_bApsExit = 1;
  LoginReply(200, LoginBody("", {}, MtInfo("enableCall;") + PlatformAttr()));
  LoginReply(500, "");
  PlatInfoReply(200, R"({"m_dwErrorId":0,"sino_encrypt":0})");
  PlatInfoReply(405, "");
  replies_.ExpectNothingElse();
  EXPECT_EQ(g_strToken, "");
  mt::TPlatformType type;
  EXPECT_FALSE(ReadKey("emMt_Rt_PlatformType", &type));
  // The flag is global and would make later tests drop their replies too.
  g_bApsExit = 0;
}

// ---------------------------------------------------------------- platform information

TEST_F(LoginReplyTest, PlatformInformationChoosesThePlatform) {
  // Each element brings its own comma, so a last element can be appended directly. The large
  // number shows that the search does not stop after some fixed count.
  std::string many;
  for (int i = 0; i < 300; ++i) many += R"({"auth_type":1,"enc_type":[0]},)";
  struct Case {
    const char* what;
    std::string body;
    bool testHttp;
    mt::EmPlatform platform;
    bool https;
    bool ldap;
  };
  // LDAP needs one element with auth_type 0 whose enc_type contains the number 0: [0,1] matches,
  // while ["0"] holds a text and does not. A match selects the common platform over https even if
  // sino_encrypt is 1. Without one, sino_encrypt decides, and the test switch overrides that with
  // the old platform over http.
  const Case cases[] = {
      {"sino_encrypt 0", R"({"m_dwErrorId":0,"sino_encrypt":0})", false, mt::emCOMM_PLATFORM, true, false},
      {"sino_encrypt 1", R"({"m_dwErrorId":0,"sino_encrypt":1})", false, mt::emBUSS_PLATFORM, false, false},
      {"LDAP whatever sino_encrypt says",
       R"({"m_dwErrorId":0,"authentication":[5,{"auth_type":1,"enc_type":[0]},{"auth_type":0,"enc_type":[0]}],)"
       R"("sino_encrypt":1})",
       false, mt::emCOMM_PLATFORM, true, true},
      {"300 non-matching elements, the last one matches",
       R"({"m_dwErrorId":0,"authentication":[)" + many + R"({"auth_type":0,"enc_type":[0,1]}],"sino_encrypt":1})",
       false, mt::emCOMM_PLATFORM, true, true},
      {"300 non-matching elements", R"({"m_dwErrorId":0,"authentication":[)" + many +
                                        R"({"auth_type":0,"enc_type":["0"]}],"sino_encrypt":1})",
       false, mt::emBUSS_PLATFORM, false, false},
      {"the test switch", R"({"m_dwErrorId":0,"sino_encrypt":0})", true, mt::emOLD_PLATFORM, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_bTestUseHttp = c.testHttp;
    PlatInfoReply(200, c.body);
    replies_.Prepone(ev::Ev_MT_GotoLoginAps);
    replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
    EXPECT_EQ(g_emPlatform, static_cast<uint32_t>(c.platform));
    EXPECT_EQ(g_bEnableLDAP, c.ldap);
    const auto type = ReadKey<mt::TPlatformType>("emMt_Rt_PlatformType");
    EXPECT_EQ(type.em_platform(), c.platform);
    EXPECT_EQ(type.https(), c.https);
    // The scheme of later requests follows from the platform just chosen, so it must agree with
    // the https flag in the store.
    EXPECT_EQ(CMtServiceLoginHandler::GetApsHttpScheme(), c.https ? "https" : "http");
  }
  g_bTestUseHttp = false;
}

TEST_F(LoginReplyTest, PlatformInformationFailures) {
  Login()->m_queApsLogin = {ConfiguredAps(kReplyIpA), ConfiguredAps(kReplyIpB)};
  // The error id is 0, but without sino_encrypt no platform can be chosen, so the request counts
  // as failed. The server did answer, so the queue is left as it is.
  PlatInfoReply(200, R"({"m_dwErrorId":0})", 11);  // no sino_encrypt
  ExpectRsp(U32(11), Err(false, 200, 0));
  replies_.ExpectNone(ev::Ev_MT_GotoLoginAps);
  EXPECT_EQ(Login()->m_queApsLogin.size(), 2u);

  PlatInfoReply(200, R"({"m_dwErrorId":23004,"sino_encrypt":0})", 11);
  ExpectRsp(U32(11), Err(false, 200, 23005));

  // This differs from the login reply, where a 401 without a header keeps the queue: here one of
  // the two servers is removed.
  PlatInfoReply(401, "", 11);  // like any other code: the front is dropped
  ExpectRsp(U32(11), Err(false, 401));
  EXPECT_EQ(Login()->m_queApsLogin.size(), 1u);

  g_emPlatform = mt::emBUSS_PLATFORM;
  PlatInfoReply(405, "", 11);
  replies_.Prepone(ev::Ev_MT_GotoLoginAps);
  replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
  // As with the login, a 405 selects the old platform and starts the login again instead of
  // answering. The failure is nevertheless kept in the global record.
  EXPECT_EQ(g_emPlatform, static_cast<uint32_t>(mt::emOLD_PLATFORM));
  EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 405)));
}

// ---------------------------------------------------------------- registration

TEST_F(LoginReplyTest, RegistrationReply) {
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/login_reply_register.log");  // DEBUG lines too
  mt::TMtApsLoginParam param;
  param.set_username("before");
  param.set_password("fake-before-secret");
  WriteKey("emMt_Cfg_ApsLoginParam", param);

  // The registration failed, with id 5 mapped to the general failure 1. The login is started again
  // all the same, but with the account stored before; the number and the hash of this reply must
  // not replace it.
  RegisterReply(200, R"({"m_dwErrorId":5,"m_szE164NO":"111","m_szPwdMd5":"fake-md5"})");
  replies_.Prepone(ev::Ev_MT_GotoLoginAps);
  EXPECT_EQ(DescribeWhole(ReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam")), DescribeWhole(param));
  EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 200, 1)));

  // Cleared so that the next check proves that the 500 itself was recorded and is not reading the
  // failure from above.
  g_tApsLoginErrcode.Clear();
  RegisterReply(500, "");  // only kept as the last failure
  replies_.ExpectNone(ev::Ev_MT_GotoLoginAps);
  EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 500)));
  RegisterReply(200, "not json");
  replies_.ExpectNone(ev::Ev_MT_GotoLoginAps);

  RegisterReply(200, R"({"m_dwErrorId":0,"m_szE164NO":"2223334","m_szPwdMd5":"fake-md5-value"})");
  replies_.Prepone(ev::Ev_MT_GotoLoginAps);
  const auto stored = ReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  // The number assigned by the server becomes the user name and the hash from the reply becomes
  // the password, so the login that follows uses the new account.
  EXPECT_EQ(stored.username(), "2223334");
  EXPECT_EQ(stored.password(), "fake-md5-value");
  log.Stop();
  const std::string text = svctest::AllLogText(env_.Fixture().Base(), log.All());
  EXPECT_NE(text.find("[AliApsRegisterCallBack] dwError = "), std::string::npos);
  // The closing quote in the last text ties it to the hash of the first reply as it stands in the
  // JSON body; without it the search would also match the longer hash of the last reply.
  for (const char* secret : {"fake-md5-value", "fake-before-secret", "fake-md5\""}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(LoginReplyTest, RegisterAddressUsesTheClientsScheme) {
  mt::TMtAPSSvrAddr cur;
  cur.set_aps_login_ip(kReplyIpA);
  cur.set_aps_login_port(8080);
  WriteKey("emMt_Rt_CurAPS", cur);
  mt::TServerLoginPort port;
  port.set_http_port(60080);
  WriteKey("emMt_Cfg_ServerLoginPort", port);

  {
    // The variable is removed for this block, whatever the environment of the test run holds, so
    // the scheme is https. The address and the port 8080 come from the current server.
    const zurtest::ScopedEnv env({}, {"MTSTACK_APS_ALLOW_HTTP"});
    Login()->AliApsRegister();
  }
  EXPECT_EQ(Login()->m_strLastRegisterUrl, "https://10.0.0.5:8080/v5/aps/register/");
  Login()->m_queApsLogin = {ConfiguredAps(kReplyCfgIp)};
  {
    const zurtest::ScopedEnv env({{"MTSTACK_APS_ALLOW_HTTP", "1"}});
    Login()->AliApsRegister();
  }
  EXPECT_EQ(Login()->m_strLastRegisterUrl, "http://192.168.1.20:60080/v5/aps/register/");
}

// ---------------------------------------------------------------- backup lists

TEST_F(LoginReplyTest, AcceptedLoginStoresTheNewListAsBackup) {
  ConfigureAps(kReplyCfgIp);
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  // The backup list is filed under the address of this server, so it has to be known before the
  // reply arrives.
  Login()->m_tCurApsSvr = ConfiguredAps(kReplyCfgIp);
  g_emPlatform = mt::emCOMM_PLATFORM;
  // The configured server comes first, so no change of server is announced and the login can be
  // accepted at once. The list was new, so the accepted login also triggers the saving of the
  // backup.
  LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(Entry("192.168.1.20", 0) + "," + Entry("10.0.0.5", 1), 2),
                            {}, MtInfo("") + PlatformAttr()));
  ExpectRsp(mt::TU32(), Err(true, 200, 0));
  auto got = replies_.Prepone(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  ASSERT_TRUE(got.Found());
  const auto* cfgs = got.Msg().GetBody<mt::TMtAPSAddrCfgs>(0);
  ASSERT_NE(cfgs, nullptr);
  ASSERT_EQ(cfgs->cfg_svr_list_size(), 1);
  EXPECT_EQ(cfgs->cfg_svr_list(0).aps_cfg_ip(), kReplyCfgIp);
  EXPECT_EQ(cfgs->cfg_svr_list(0).platform(), mt::emCOMM_PLATFORM);
  // The backup must hold the list exactly as it was stored, including the order and the flags.
  EXPECT_EQ(DescribeWhole(cfgs->cfg_svr_list(0).addrs_from_srv()), DescribeWhole(RtAps()));
  // Cleared by the saving, so that the next login does not post the same backup again.
  EXPECT_FALSE(g_bUpdateLastSuccessAps);
}

TEST_F(LoginReplyTest, TwoUpdatesForOneServerLeaveTheLaterOne) {
  Login()->m_mapLastSuccessAps.clear();
  Login()->m_tCurApsSvr = ConfiguredAps(kReplyCfgIp);
  WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kReplyIpA, 0)}));
  EXPECT_EQ(Login()->UpdateLastSuccessApsAddrCfg(), 1u);
  WriteKey("emMt_Rt_APS", ApsList({ApsAddr(kReplyIpB, 0), ApsAddr(kReplyIpC, 1)}));
  EXPECT_EQ(Login()->UpdateLastSuccessApsAddrCfg(), 1u);
  env_.Bus().RunUntilIdle();
  // Each update posts the whole set of backups. The first message is passed over here, and the
  // second must hold one entry with the two servers of the later list: an update replaces the
  // entry of its server and does not add another.
  replies_.Prepone(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  auto got = replies_.Prepone(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  ASSERT_TRUE(got.Found());
  const auto* cfgs = got.Msg().GetBody<mt::TMtAPSAddrCfgs>(0);
  ASSERT_EQ(cfgs->cfg_svr_list_size(), 1);
  EXPECT_EQ(cfgs->cfg_svr_list(0).addrs_from_srv().srv_list_size(), 2);
  ASSERT_EQ(Login()->m_mapLastSuccessAps.size(), 1u);

  // An empty run-time list stores nothing.
  mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  // The return value is 1 here too, so it does not tell whether anything was stored. The earlier
  // backup with its two servers is kept, as an empty list would make it useless.
  EXPECT_EQ(Login()->UpdateLastSuccessApsAddrCfg(), 1u);
  env_.Bus().RunUntilIdle();
  replies_.ExpectNone(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  EXPECT_EQ(Login()->m_mapLastSuccessAps.begin()->second.addrs_from_srv().srv_list_size(), 2);
}

TEST_F(LoginReplyTest, NetworkRetryTimerRequeuesTheConfiguredServers) {
  Login()->m_vecApsLoginSvr = {ConfiguredAps(kReplyIpA), ConfiguredAps(kReplyIpB)};
  Login()->m_queApsLogin.clear();
  Login()->m_bQueueHeadStored = 0;
  Login()->SetTimer2(CMtServiceLoginHandler::kLoginApsTryIfNetTimer, 100);
  // The timer of 100 ms expires within this step and fills the queue from the configured servers.
  // The choice of an address runs on a later timer, so time is moved on once more before the
  // result is checked.
  env_.Bus().AdvanceBy(200ms);  // the retry, then the address selection
  env_.Bus().AdvanceBy(kSelectDue);
  ASSERT_EQ(Login()->m_queApsLogin.size(), 2u);
  // The front of the refilled queue has become the current server, and the order of the
  // configuration is kept.
  EXPECT_EQ(LoginEnv::CurAps().aps_login_ip(), kReplyIpA);
}

}  // namespace login_reply_test

namespace login_reply_test {

// ---------------------------------------------------------------- the small members

TEST_F(LoginReplyTest, SmallMembersOfTheModule) {
  std::string text = "unchanged";
  mtservicetest::WriteRecord("emMt_Cfg_APSList", mt::TMtAPSSvrList());
  // The call returns 1 without a configured server too, and leaves the text alone. A caller has to
  // preset the text to notice that there was none.
  EXPECT_EQ(CMtServiceLoginHandler::GetFirstCfgApsAddrText(text), 1u);
  EXPECT_EQ(text, "unchanged");  // no server
  ConfigureAps(kReplyCfgIp);
  (void)CMtServiceLoginHandler::GetFirstCfgApsAddrText(text);
  EXPECT_EQ(text, "192.168.1.20");
  mt::TMtAPSSvrList v6;
  mt::TMtAPSSvr* svr = v6.add_srv_addr_list();
  // All ones counts as no IPv4 address, so the IPv6 text is returned in its place.
  svr->set_aps_login_ip(0xFFFFFFFFu);
  svr->set_ipv6("fd00::20");
  WriteKey("emMt_Cfg_APSList", v6);
  (void)CMtServiceLoginHandler::GetFirstCfgApsAddrText(text);
  EXPECT_EQ(text, "fd00::20");

  // Backup lists of servers no longer configured are dropped.
  Login()->m_vecApsLoginSvr = {ConfiguredAps(kReplyIpB)};
  // Three backups exist but only B is configured, so A and C are removed and the entry of B
  // survives.
  Login()->m_mapLastSuccessAps = {{kReplyIpA, mt::TMtAPSAddrCfg()}, {kReplyIpB, mt::TMtAPSAddrCfg()},
                                  {kReplyIpC, mt::TMtAPSAddrCfg()}};
  EXPECT_EQ(Login()->DeleteNoUseAPSKey(), 1u);
  ASSERT_EQ(Login()->m_mapLastSuccessAps.size(), 1u);
  EXPECT_EQ(Login()->m_mapLastSuccessAps.begin()->first, kReplyIpB);

  Login()->m_queApsLogin = {ConfiguredAps(kReplyIpA)};
  EXPECT_FALSE(Login()->IsApsLoginQueueEmpty());
  EXPECT_EQ(Login()->PopApsLoginQueue(), 1u);
  EXPECT_TRUE(Login()->IsApsLoginQueueEmpty());
  EXPECT_EQ(Login()->PopApsLoginQueue(), 1u);  // nothing to remove
  EXPECT_EQ(Login()->SetQueueHeadStored(1), 1u);
  EXPECT_EQ(Login()->m_bQueueHeadStored, 1u);
  Login()->m_bQueueHeadStored = 0;
  EXPECT_EQ(CMtServiceLoginHandler::TestUseHttp(true), 1u);
  EXPECT_TRUE(g_bTestUseHttp);
  (void)CMtServiceLoginHandler::TestUseHttp(false);

  // A kept login message goes out only for the change of server (23003).
  g_tLoginApsMsg = CMtMsg();
  // With an empty message the call does nothing and still returns 1, so it may be called without
  // checking first whether a login is waiting.
  EXPECT_EQ(CMtServiceLoginHandler::OnLoginApsAfterCloseOtherServer(), 1u);  // nothing kept
  g_tLoginApsMsg = Msg(ev::Ev_MT_LoginApsSvr_Rsp, Err(true, 200, 23004));
  (void)CMtServiceLoginHandler::OnLoginApsAfterCloseOtherServer();
  env_.Bus().RunUntilIdle();
  replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
  // The message with 23004 was not posted and is still held. Only posting empties it, as the check
  // after the 23003 case shows, so the same message does not go out twice.
  EXPECT_EQ(g_tLoginApsMsg.GetBodyCount(), 1u);
  g_tLoginApsMsg = Msg(ev::Ev_MT_LoginApsSvr_Rsp, Err(true, 200, 23003));
  (void)CMtServiceLoginHandler::OnLoginApsAfterCloseOtherServer();
  env_.Bus().RunUntilIdle();
  replies_.Prepone(ev::Ev_MT_LoginApsSvr_Rsp).With(Err(true, 200, 23003));
  EXPECT_EQ(g_tLoginApsMsg.GetBodyCount(), 0u);
}

TEST_F(LoginReplyTest, PredecessorsOfAServer) {
  auto& table = Login()->m_atSvrLoginInfo;
  // A copy of the whole table, written back at the end, since the test changes the module's real
  // dependencies between the servers.
  const auto saved = table;
  table[mt::emXNU].dwPreSvrNum = 1;
  table[mt::emXNU].aemPreSvr[0] = mt::emAPS;
  table[mt::emAPS].dwPreSvrNum = 0;
  table[mt::emAPS].emSvrState = mt::emLogin_Succ;
  // The IM server waits for one predecessor, the address server. Only the state for a successful
  // login lets it go ahead; with emLogin_Err the answer turns to false.
  EXPECT_TRUE(Login()->IsPreSvrAllLoginSucc(mt::emXNU));
  table[mt::emAPS].emSvrState = mt::emLogin_Err;
  EXPECT_FALSE(Login()->IsPreSvrAllLoginSucc(mt::emXNU));
  EXPECT_TRUE(Login()->IsPreSvrAllLoginSucc(mt::emAPS));  // none
  // A type beyond the table must not be used as an index; it is treated like a server without
  // predecessors.
  EXPECT_TRUE(Login()->IsPreSvrAllLoginSucc(99));          // not a server of the table
  table = saved;
}

}  // namespace login_reply_test

namespace login_reply_test {

// A keep-alive period too long for milliseconds in 32 bits stays the longest
// one instead of wrapping to a short period.
TEST_F(LoginReplyTest, KeepAlivePeriodDoesNotWrap) {
  // The limit lies between the second and the third row: 4294967 * 1000 = 4294967000 still fits
  // into 32 bits, while 4294968 * 1000 = 4294968000 is more than 4294967295 and is held at that
  // value. A number written as text is not taken and gives 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"30", 30000u}, {"4294967", 4294967000u}, {"4294968", 0xFFFFFFFFu}, {"\"30\"", 0u}};
  for (const auto& [value, want] : cases) {
    SCOPED_TRACE(value);
    // The member has only the token and the period and the reply lacks platform attributes, yet
    // the period is taken, because these two are set before anything is stored.
    LoginReply(200, LoginBody("", {}, std::string(R"("m_tMtInfo":{"m_szToken":"fake-t","m_dwKeepAliveDuration":)") +
                                          value + "},"));
    EXPECT_EQ(g_dwKeepAliveDuration, want);
  }
}

}  // namespace login_reply_test

namespace login_reply_test {

// ---------------------------------------------------------------- review additions

// An error id outside the u32 range names no known error: the login, the
// platform information and the registration take it as a failure (id 1),
// never as a success.
TEST_F(LoginReplyTest, ErrorIdOutsideTheU32RangeIsAFailure) {
  mt::TMtApsLoginParam param;
  param.set_username("before");
  WriteKey("emMt_Cfg_ApsLoginParam", param);
  const std::string login = LoginBody("", {}, MtInfo("enableCall;") + PlatformAttr());
  const std::string zero = R"("m_dwErrorId":0)";
  // Cut to 32 bits, 4294967296 and -4294967296 would both become 0 and pass as success, which is
  // the case to guard against. The other two are a plain negative number and one beyond any
  // integer type.
  for (const std::string id : {"-1", "4294967296", "-4294967296", "1e30"}) {
    SCOPED_TRACE(id);
    std::string body = login;
    // Apart from the error id the body is that of a successful login, so the id alone must make it
    // fail. A fresh copy is changed in each round, because the text searched for is gone
    // afterwards.
    body.replace(body.find(zero), zero.size(), R"("m_dwErrorId":)" + id);
    LoginReply(200, body);
    ExpectRsp(mt::TU32(), Err(false, 200, 1));
    EXPECT_EQ(g_strToken, "");
    mt::TMTUserInfoFromAps user;
    EXPECT_FALSE(ReadKey("emMt_Rt_UserInfoFromAps", &user));

    PlatInfoReply(200, R"({"m_dwErrorId":)" + id + R"(,"sino_encrypt":0})");
    ExpectRsp(U32(7), Err(false, 200, 1));
    replies_.ExpectNone(ev::Ev_MT_GotoLoginAps);
    mt::TPlatformType type;
    EXPECT_FALSE(ReadKey("emMt_Rt_PlatformType", &type));

    // The platform information above has left the same failure in the record; clearing it shows
    // that the registration sets it by itself.
    g_tApsLoginErrcode.Clear();
    RegisterReply(200, R"({"m_dwErrorId":)" + id + R"(,"m_szE164NO":"999","m_szPwdMd5":"fake-id-md5"})");
    replies_.Prepone(ev::Ev_MT_GotoLoginAps);  // log in again with the account as it was
    EXPECT_EQ(DescribeWhole(g_tApsLoginErrcode), DescribeWhole(Err(false, 200, 1)));
    EXPECT_EQ(ReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").username(), "before");
    replies_.Clear();
  }
}

// Only the callbacks post the replies: the same messages from another peer
// of the bus are dropped (no token, no platform, no account taken from it).
TEST_F(LoginReplyTest, RepliesForgedByAPeerAreIgnored) {
  svctest::ServiceLogCapture warns(env_.Fixture().Base() + "/login_reply_forged.log", log4cplus::WARN_LOG_LEVEL);
  mt::TMtApsLoginParam param;
  param.set_username("before");
  WriteKey("emMt_Cfg_ApsLoginParam", param);
  SeedRtAps();
  // Builds a message with the same fields a callback would post for a 200 reply, so that the
  // sender is the only difference.
  auto reply = [](const std::string& body) {
    mt::THttpCBParam p;
    p.set_code(200);
    p.set_body_data(body);
    p.set_body_len(static_cast<uint32_t>(body.size()));
    return p;
  };
  const struct {
    const char* name;
    std::string body;
    const char* warn;
  } rows[] = {
      {ev::Ev_MT_ApsLoginCB_Cmd,
       LoginBody("", {{"m_tSipAddrInfo", R"({"m_szIpAddr":"10.0.0.3"})"}}, MtInfo("enableCall;") + PlatformAttr()),
       "[HttpsCallBack] not posted by the service"},
      {ev::Ev_MT_ApsPlatInfoCB_Cmd, R"({"m_dwErrorId":0,"sino_encrypt":1})",
       "[PlatinfoCallBack] not posted by the service"},
      {ev::Ev_MT_ApsRegisterCB_Cmd, R"({"m_dwErrorId":0,"m_szE164NO":"666","m_szPwdMd5":"fake-forged-md5"})",
       "[AliApsRegisterCallBack] not posted by the service"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Sent by the fake APS client, not by the service. The bodies are complete and would be
    // accepted from a callback, which makes the unchanged token, address, platform and account
    // below meaningful.
    env_.aps.Send(Msg(row.name, reply(row.body)));
    env_.Bus().RunUntilIdle();
    replies_.ExpectNothingElse();
    // Each of the three handlers checks the sender for itself and logs its own warning, so a
    // missing check shows up in its row.
    EXPECT_NE(warns.Text().find(row.warn), std::string::npos) << row.warn;
  }
  EXPECT_EQ(g_strToken, "");
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ip(), 0u);
  mt::TPlatformType type;
  EXPECT_FALSE(ReadKey("emMt_Rt_PlatformType", &type));
  EXPECT_EQ(ReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").username(), "before");
}

// A new list while a backup list is in use is not taken as the configured
// server's backup: the pending update waits for a login without one.
TEST_F(LoginReplyTest, PendingBackupUpdateWaitsWhileABackupListIsInUse) {
  SeedRtAps();  // a list before: the flags are left as they are
  Login()->m_tCurApsSvr = ConfiguredAps(kReplyCfgIp);
  // An update is pending and a backup list is in use. The reply is accepted, which would normally
  // save the list, but both flags must come out as they went in.
  g_bUpdateLastSuccessAps = true;
  g_bLoginBackUp = true;
  LoginReply(200, LoginBody("", {}, MtInfo("") + PlatformAttr()));
  ExpectRsp(mt::TU32(), Err(true, 200, 0));
  replies_.ExpectNone(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  EXPECT_TRUE(g_bUpdateLastSuccessAps);
  EXPECT_TRUE(g_bLoginBackUp);
  g_bLoginBackUp = false;
}

// A server configured by its IPv6 address: the same address first in the
// new list is no change of server, another one is.
TEST_F(LoginReplyTest, ServerConfiguredByIpv6ChangesOnlyForAnotherAddress) {
  mt::TMtAPSSvrList cfg;
  mt::TMtAPSSvr* svr = cfg.add_srv_addr_list();
  svr->set_addr_type(mt::emSrvAddrTypeDefault);
  svr->set_ipv6("fd00::20");
  WriteKey("emMt_Cfg_APSList", cfg);
  const struct {
    const char* ip;
    bool change;
    uint32_t ipv4;  // what the notice carries for a dotted text
  } rows[] = {{"fd00::20", false, 0}, {"fd00::21", true, 0}, {"10.0.0.5", true, kReplyIpA}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ip);
    // Emptied for each row, since the reply before has stored its list, and the first entry is
    // compared with the configured server only if there is no list yet.
    mtservicetest::WriteRecord("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
    LoginReply(200, LoginBody(R"("m_tApsBackupList":)" + List(Entry(row.ip, 0), 1)));
    if (row.change) {
      auto got = replies_.Prepone(ev::Ev_MT_ChangeAps_Ntf);
      ASSERT_TRUE(got.Found());
      const auto* addr = got.Msg().GetBody<mt::TMTServerAddress>(0);
      ASSERT_NE(addr, nullptr);
      EXPECT_EQ(addr->ip(), row.ipv4);
      // The notice carries the address in one of two fields: a dotted text as a number in ip with
      // an empty ipv6, any other text in ipv6 with ip 0.
      EXPECT_EQ(addr->ipv6(), row.ipv4 != 0 ? "" : row.ip);
      replies_.ExpectNone(ev::Ev_MT_LoginApsSvr_Rsp);
    } else {
      replies_.ExpectNone(ev::Ev_MT_ChangeAps_Ntf);
      ExpectRsp(mt::TU32(), Err(false, 200, 0));
    }
    replies_.Clear();
  }
}

// Members of the wrong JSON type are as missing ones.
TEST_F(LoginReplyTest, MembersOfTheWrongTypeAreNotTaken) {
  SeedRtAps();
  // One member of the wrong type does not spoil the object around it: the port is given as text
  // and reads as 0, while the address and the TLS port beside it are taken. The user information
  // is an array instead of an object and is ignored as a whole, including the token inside it.
  LoginReply(200, LoginBody("", {{"m_tSipAddrInfo", R"({"m_szIpAddr":"10.0.0.3","m_wPort":"5060","m_wTlsPort":5061})"}},
                            R"("m_tMtInfo":[{"m_szE164NO":"1234567","m_szToken":"fake-array-token"}],)" +
                                PlatformAttr()));
  ExpectRsp(mt::TU32(), Err(false, 200, 0));  // no user information
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().ip(), kReplyIpC);
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().port(), 0u);  // a text, not taken
  EXPECT_EQ(Login()->m_tSrvInfoFromAps.sip().tls_port(), 5061u);
  EXPECT_EQ(g_strToken, "");
  mt::TMTUserInfoFromAps user;
  EXPECT_FALSE(ReadKey("emMt_Rt_UserInfoFromAps", &user));
}

// A request just started logs that its reply brought the server list.
TEST_F(LoginReplyTest, ReplyToARequestJustStartedIsLogged) {
  SeedRtAps();
  svctest::LevelLogCapture log(env_.Fixture().Base() + "/login_reply_start.log");
  TApsRequestContext started{.value = 1, .request_state = 1};
  LoginReply(200, LoginBody(""), &started);
  ExpectRsp(U32(1), Err(false, 200, 0));
  const std::string line = "[HttpsCallBack] received m_tSrvInfo, emRequestStart";
  const size_t first = log.All().find(line);
  EXPECT_NE(first, std::string::npos);
  // The second request differs in its state, 0 instead of 1, and its reply also brings the server
  // list, so the state alone decides about the log line.
  TApsRequestContext later{.value = 2, .request_state = 0};
  LoginReply(200, LoginBody(""), &later);
  ExpectRsp(U32(2), Err(false, 200, 0));
  log.Stop();
  // The search starts one character after the first hit, so it finds only a second line, which the
  // later reply must not have written.
  EXPECT_EQ(log.All().find(line, first + 1), std::string::npos);
}

// A reply as posted to its handler shows in log lines without its texts.
TEST(LoginReplyRecordText, ReplyTextsAreMasked) {
  mt::THttpCBParam param;
  param.set_code(200);
  param.set_body_data(R"({"m_szToken":"fake-body-token"})");
  param.set_body_len(32);
  param.set_head_data("WWW-Authenticate: Digest nonce=\"fake-head-nonce\"");
  // Code and length stay readable, so a log line still tells which kind of reply came in, while
  // the texts of body and head, which can carry tokens and nonces, are left out.
  const std::string text = DescribeRecord(param, {.single_line = true});
  EXPECT_EQ(text.find("fake-body-token"), std::string::npos) << text;
  EXPECT_EQ(text.find("fake-head-nonce"), std::string::npos) << text;
  EXPECT_NE(text.find("code: 200"), std::string::npos) << text;
  EXPECT_NE(text.find("body_len: 32"), std::string::npos) << text;
}

}  // namespace login_reply_test
