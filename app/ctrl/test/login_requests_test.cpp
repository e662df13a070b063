// The requests of the sign-in adapters on the real client API of this
// process: session 1 started by the owner and logged in at the fake access
// application on the bus harness. Each request answers the entry function's
// result and sends its one bus message; the records with a password leave
// no password in the adapter's copy; an alias too long for its buffer is
// refused; results the gateway delivers come back as notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structnet.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_mg_entries.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace login_requests_test {

using ctrltest::CtrlTest;  // its readers of a notification

// A request, its result and the one message it must send ("": none), its
// bodies as a subset check in text form and (when not -1) its body count.
struct LoginCall {
  std::string what;
  // Makes the request when RunCalls reaches the row, not while the table is built, so the requests
  // go out one at a time in table order.
  std::function<uint32_t()> call;
  // In the tables below 0 goes with a message sent, and 1 with a session that does not exist; the
  // platform login without a record takes its value from the entry function.
  uint32_t result;
  std::string name;
  std::vector<mtbustest::Body> bodies = {};
  // Tells "no body" from "not checked": 0 demands a message without bodies, while -1 leaves the
  // number open.
  int bodyCount = -1;
};

// Copies the adapter's records showed after their wipe.
struct LoginWiped {
  // The adapter's method name as the hook reports it, such as "LoginApsSvrCmd".
  std::string operation;
  std::vector<uint8_t> bytes;
};
// Guards g_wiped, which the hook fills and the tests read. Both are globals because the hook is a
// free function and has no fixture object to write to.
std::mutex g_wipedLock;
std::vector<LoginWiped> g_wiped;

// Installed as the login adapter's hook. It takes the bytes over at once, since the memory belongs
// to the adapter, and appends them, so the list keeps the order of the calls.
void LoginKeepWiped(const char* operation, const void* copy, size_t size) {
  const auto* b = static_cast<const uint8_t*>(copy);
  std::lock_guard<std::mutex> g(g_wipedLock);
  g_wiped.push_back({operation, std::vector<uint8_t>(b, b + size)});
}

// Looks for the characters without a terminating zero, so a secret is found in the middle of a
// record too. The text must not be empty: an empty one counts as found in any bytes there are.
bool LoginHolds(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The records with a password the sign-in requests take: user "alice"
// (the platform login: "bob") with the caller's secrets.
TMtApsLoginParam_Api LoginAps(const char* password, const char* md5password) {
  // Starts from zero, so fields the test leaves out stay empty. The strings are copied without a
  // length check and must fit the record's fields, terminator included.
  TMtApsLoginParam_Api aps{};
  std::strcpy(aps.achUsername, "alice");
  std::strcpy(aps.achPassword, password);
  std::strcpy(aps.achMd5password, md5password);
  return aps;
}
TMTWeiboLogin_Api LoginWeb(const char* password) {
  TMTWeiboLogin_Api web{};
  std::strcpy(web.achUsername, "bob");
  std::strcpy(web.achPassword, password);
  return web;
}
TModifyPwd_Api LoginPwd(const char* oldpwd, const char* newpwd) {
  TModifyPwd_Api pwd{};
  std::strcpy(pwd.achUsername, "alice");
  std::strcpy(pwd.achOldpwd, oldpwd);
  std::strcpy(pwd.achNewpwd, newpwd);
  return pwd;
}

// A definition list of n entries, entry i with alias "svc<i>" (29,700 bytes:
// on the heap).
std::shared_ptr<TMutiTServiceDefInfo_Api> LoginDefs(uint16_t n) {
  // The loop fills n places without comparing n with the size of the array, so n must stay within
  // it; the test here uses 3.
  std::shared_ptr<TMutiTServiceDefInfo_Api> l = mtapitesting::Zeroed<TMutiTServiceDefInfo_Api>();
  for (uint16_t i = 0; i < n; ++i) {
    TServiceDefInfo_Api& e = l->atServiceDefInfo[i];
    e.dwIndex = i;
    std::snprintf(e.achPath, sizeof e.achPath, "/opt/mt/lib/libsvc%u.so", unsigned(i));
    // Entry 0 becomes "svc0", the alias the delete request of the service test names.
    std::snprintf(e.achSysalias, sizeof e.achSysalias, "svc%u", unsigned(i));
    e.dwStartmod = 1;
    std::strcpy(e.achSrtfuncname, "SvcStart");
    std::strcpy(e.achEndfuncname, "SvcEnd");
  }
  // The count is a field of its own, and entries beyond it stay zero from Zeroed.
  l->wServiceDefInfoNum = n;
  return l;
}

// Adds the wiped-copy hook to the client API fixture, and gives the request tables a common runner
// and short ways to the three adapters.
class LoginRequestsTest : public ctrltest::CtrlApiTest {
 protected:
  void SetUp() override {
    ctrltest::CtrlApiTest::SetUp();
    {
      // The list outlives a single test, so what an earlier test recorded is dropped before the
      // hook goes in; otherwise the count of three wiped copies would depend on which tests ran
      // before.
      std::lock_guard<std::mutex> g(g_wipedLock);
      g_wiped.clear();
    }
    CLoginCtrl::SetWipedCopyHookForTest(&LoginKeepWiped);
  }
  void TearDown() override {
    // Taken out before the base class ends its work, so the hook neither records during that nor
    // stays installed for the next test.
    CLoginCtrl::SetWipedCopyHookForTest(nullptr);
    ctrltest::CtrlApiTest::TearDown();
  }

  // Runs the rows in order, checking result and message of each before the next request is made.
  // The checks are EXPECTs, so a failed row does not keep the later ones from running.
  void RunCalls(const std::vector<LoginCall>& calls) {
    for (const LoginCall& c : calls) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.call(), c.result);
      // An empty name skips this step; the check below then states that the request sent nothing
      // at all.
      if (!c.name.empty()) {
        EXPECT_TRUE(ExpectPosted(c.name, c.bodies, c.bodyCount));
      }
      // Made after each row, so a second message is reported under the request that sent it and
      // cannot be taken for the answer to the next one.
      ExpectNothingPosted();
    }
  }

  // Returns a copy made under the lock, so the caller can go through it without holding the mutex.
  static std::vector<LoginWiped> Wiped() {
    std::lock_guard<std::mutex> g(g_wipedLock);
    return g_wiped;
  }

  // Static, so the lambdas in the tables can call it without capturing the fixture. The adapter is
  // asked for anew on each call and no pointer to it is kept.
  static CLoginCtrl* Login() { return MtEntityPtr()->GetLoginCtrl(); }
  static CServiceCfgCtrl* Service() { return MtEntityPtr()->GetServiceCfgCtrl(); }
  static CCommonCtrl* Common() { return MtEntityPtr()->GetCommonCtrl(); }
};

TEST_F(LoginRequestsTest, LoginRequestsSendTheirMessageOnSessionOne) {
  // Opened before the first request so that what the API logs about the passwords would be in the
  // text searched at the end. The callback lets the bus finish its pending work.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "login_requests_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  // Each secret in this test is a different text, so a hit in the log tells which field it came
  // from.
  TMtApsLoginParam_Api aps = LoginAps("aps-Secret-41", "0123456789abcdef0123456789abcdef");
  std::strcpy(aps.achSoftwareVer, "7.0.1");
  std::strcpy(aps.achModelName, "OrbDesk");
  TMtNMSAddr_Api nms{};
  // The message body shows the same number in decimal: 0x0A0A0A0A is 168430090.
  nms.dwIp = 0x0A0A0A0A;
  std::strcpy(nms.achDomain, "nms.example");
  nms.dwPort = 8080;
  TMTWeiboLogin_Api web = LoginWeb("web-Secret-44");
  const TModifyPwd_Api pwd = LoginPwd("old-Secret-42", "new-Secret-43");
  TMTPushSrvReq_Api push{};
  std::strcpy(push.achUsername, "alice");
  std::strcpy(push.achPassword, "push-Secret-45");
  std::strcpy(push.achE164, "0512110001");
  // Asks the entry function directly what it answers to a null record; the adapter's row below
  // must return that same value. The assertion after it makes sure the value is an error, since a
  // 0 could not be told from success.
  const uint32_t noRecord = ZrtMt_LoginPlatformAPIReq(nullptr, 1);
  ASSERT_NE(noRecord, 0u);
  ExpectNothingPosted();

  // The web and push records are captured by reference because the requests take pointers; that
  // holds as the table is used up within this call, while the locals still exist.
  RunCalls({
      {"APS logout", [] { return Login()->LogoutApsSvrCmd(); }, 0, ev::Ev_MT_BLL_LogoutApsSvr_Cmd, {}, 0},
      {"APS login", [aps] { return Login()->LoginApsSvrCmd(aps); }, 0, ev::Ev_MT_BLL_LoginApsSvr_Cmd,
       {{"mt.TMtApsLoginParam",
         "username: \"alice\" password: \"aps-Secret-41\" software_ver: \"7.0.1\" model_name: \"OrbDesk\" "
         "md5password: \"0123456789abcdef0123456789abcdef\""}},
       1},
      {"network-management address", [nms] { return Login()->SetNMSCfgCmd(nms); }, 0, ev::Ev_MT_BLL_SetNMSCfg_Cmd,
       {{"mt.TMtNMSAddr", "domain: \"nms.example\" ip: 168430090 port: 8080"}}, 1},
      {"agent logout", [] { return Login()->AgentLogOutCmd(); }, 0, ev::Ev_MT_BLL_AgentLogOut_Cmd, {}, 0},
      {"platform login", [&web] { return Login()->LoginPlatformAPIReq(&web); }, 0,
       ev::Ev_MT_BLL_RestPlatformAPILogin_Req, {{"mt.TMTWeiboLogin", "username: \"bob\" password: \"web-Secret-44\""}},
       1},
      {"platform login without a record: the entry function's answer", [] { return Login()->LoginPlatformAPIReq(nullptr); },
       noRecord, ""},
      {"platform logout", [] { return Login()->LogoutPlatformAPICmd(); }, 0, ev::Ev_MT_BLL_RestPlatformAPILogOut_Cmd, {},
       0},
      {"password change", [pwd] { return Login()->UpdatePasswordReq(pwd); }, 0, ev::Ev_MT_BLL_RestUpdatePassword_Req,
       {{"mt.TModifyPwd", "username: \"alice\" oldpwd: \"old-Secret-42\" newpwd: \"new-Secret-43\""}}, 1},
      {"push-server login", [&push] { return Login()->PushSrvLoginReq(&push); }, 0, ev::Ev_MT_BLL_PushSrvLogin_Req,
       {{"mt.TMTPushSrvReq", "username: \"alice\" password: \"push-Secret-45\" e164: \"0512110001\""}}, 1},
      {"push-server logout", [] { return Login()->PushSrvLogoutReq("alice"); }, 0, ev::Ev_MT_BLL_PushSrvLogout_Req,
       {{"mt.TString", "value: \"alice\""}}, 1},
  });
  // The capture is ended first and the text read afterwards, so the search runs over a finished
  // log.
  log.Stop();
  const std::string text = log.Text();
  // Without this line the searches below would also succeed on an empty log and prove nothing.
  EXPECT_NE(text.find("[CMtServerLogin::LoginPlatformAPIReq]"), std::string::npos) << "the API's log was captured";
  // Each secret is looked for in two places: the API's captured log and the lines the adapters
  // print.
  for (const char* secret : {"aps-Secret-41", "0123456789abcdef0123456789abcdef", "web-Secret-44", "old-Secret-42",
                             "new-Secret-43", "push-Secret-45"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << "a secret in the log: " << secret;
    for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
}

// The APS login, the platform login and the password change: the bus
// message carries the password, the adapter's copy of the record holds
// none of it once the call has returned; the caller's record is its own.
TEST_F(LoginRequestsTest, TheAdaptersCopyOfARecordWithAPasswordIsWipedAfterTheCall) {
  TMtApsLoginParam_Api aps = LoginAps("aps-Secret-51", "fedcba9876543210fedcba9876543210");
  TMTWeiboLogin_Api web = LoginWeb("web-Secret-54");
  const TModifyPwd_Api pwd = LoginPwd("old-Secret-52", "new-Secret-53");

  // The three requests are made in the order of the want table below, because the hook's records
  // are compared with it by position.
  EXPECT_EQ(Login()->LoginApsSvrCmd(aps), 0u);
  // Names just the password fields. The body is checked as a subset, so the other fields need no
  // mention, and finding the secrets here shows that the wipe did not come before the message was
  // built.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd,
                           {{"mt.TMtApsLoginParam",
                             "password: \"aps-Secret-51\" md5password: \"fedcba9876543210fedcba9876543210\""}}));
  EXPECT_EQ(Login()->LoginPlatformAPIReq(&web), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestPlatformAPILogin_Req, {{"mt.TMTWeiboLogin", "password: \"web-Secret-54\""}}));
  EXPECT_EQ(Login()->UpdatePasswordReq(pwd), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdatePassword_Req,
                           {{"mt.TModifyPwd", "oldpwd: \"old-Secret-52\" newpwd: \"new-Secret-53\""}}));
  ExpectNothingPosted();

  const std::vector<LoginWiped> wiped = Wiped();
  // The loop below indexes three entries, so a different number has to stop the test here. It also
  // shows that each request reported one copy.
  ASSERT_EQ(wiped.size(), 3u);
  // The sizes are those of the full records: the hook must be given the complete structure and not
  // just its password field.
  const struct {
    const char* operation;
    size_t size;
  } want[] = {{"LoginApsSvrCmd", sizeof(TMtApsLoginParam_Api)},
              {"LoginPlatformAPIReq", sizeof(TMTWeiboLogin_Api)},
              {"UpdatePasswordReq", sizeof(TModifyPwd_Api)}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].operation);
    EXPECT_EQ(wiped[i].operation, want[i].operation);
    EXPECT_EQ(wiped[i].bytes.size(), want[i].size);
    // Each copy is searched for the secrets of all three requests. The 16 characters
    // "fedcba9876543210" are half of the 32-character digest text, so a digest wiped halfway would
    // still be found.
    for (const char* secret : {"aps-Secret-51", "fedcba9876543210", "web-Secret-54", "old-Secret-52", "new-Secret-53"})
      EXPECT_FALSE(LoginHolds(wiped[i].bytes, secret)) << secret;
    // Stricter than the search: the user name and the other fields must be gone as well. The
    // search stays useful because it names the secret that was left.
    EXPECT_TRUE(std::all_of(wiped[i].bytes.begin(), wiped[i].bytes.end(), [](uint8_t b) { return b == 0; }));
  }
  // The platform login gets a pointer to the caller's record, so wiping through that pointer
  // instead of in a copy would show in these two lines.
  EXPECT_STREQ(aps.achPassword, "aps-Secret-51") << "the caller's record is left as it was";
  EXPECT_STREQ(web.achPassword, "web-Secret-54");
}

TEST_F(LoginRequestsTest, ServiceAndCommonRequestsSendTheirMessageOnTheCallersSession) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "login_service_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  // The lambdas hold the shared pointer by value and so keep the list alive for as long as the
  // table exists.
  const auto defs = LoginDefs(3);
  // Rows of 64 bytes, the form the unbind request takes; the count of 3 is passed beside the
  // array.
  const char aliases[3][64] = {"a", "b", "c"};
  TNetUsedInfo_Api net{};
  net.dwIp = 335653056;
  // For the rows that carry a definition list the bodies are left empty and the count is 1: the
  // message must have one body, whose contents are not compared. The last rows address session 7
  // and expect 1 and no message, which shows that the session argument is used.
  RunCalls({
      {"start", [] { return Service()->SrvStartCmd("rest", 1); }, 0, ev::Ev_MT_BLL_SrvStart_Cmd,
       {{"mt.TString", "value: \"rest\""}}, 1},
      {"end", [] { return Service()->SrvEndCmd("mtrtcservice", 1); }, 0, ev::Ev_MT_BLL_SrvEnd_Cmd,
       {{"mt.TString", "value: \"mtrtcservice\""}}, 1},
      {"bind", [defs] { return Service()->SrvBindCmd(defs.get(), 1); }, 0, ev::Ev_MT_BLL_SrvBind_Cmd, {}, 1},
      {"unbind a, b, c", [&aliases] { return Service()->SrvUnBindCmd(aliases, 3, 1); }, 0, ev::Ev_MT_BLL_SrvUnBind_Cmd,
       {{"mt.TMultiStr", "str: [\"a\", \"b\", \"c\"]"}}, 1},
      {"add definitions", [defs] { return Service()->SrvAddSrvDefListCmd(defs.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvAddSrvDefListCmd, {}, 1},
      {"modify definitions", [defs] { return Service()->SrvModifySrvDefListCmd(defs.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvModifySrvDefListCmd, {}, 1},
      {"delete a definition", [] { return Service()->SrvDelSrvDefListCmd("svc0", 1); }, 0,
       ev::Ev_MT_BLL_SrvDelSrvDefListCmd, {{"mt.TString", "value: \"svc0\""}}, 1},
      {"data-share service", [] { return Service()->GetDataShareSrvCmd(1); }, 0, ev::Ev_MT_BLL_GetDataShareSrvCmd, {},
       0},
      {"re-initialise the data store", [] { return Service()->ReInitDssCmd(1); }, 0, ev::Ev_MT_BLL_ReInitDss_Cmd, {}, 0},
      {"network in use", [&net] { return Common()->SendUsedNetInfoNtf(&net, 1); }, 0, ev::Ev_MT_BLL_NetInfo_Ntf,
       {{"mt.TNetUsedInfo", "ip: 335653056"}}, 1},
      // the caller's session is the one addressed: session 7 does not exist
      {"start on session 7", [] { return Service()->SrvStartCmd("rest", 7); }, 1, ""},
      {"end on session 7", [] { return Service()->SrvEndCmd("rest", 7); }, 1, ""},
      {"unbind on session 7", [&aliases] { return Service()->SrvUnBindCmd(aliases, 3, 7); }, 1, ""},
      {"data share on session 7", [] { return Service()->GetDataShareSrvCmd(7); }, 1, ""},
      {"network on session 7", [&net] { return Common()->SendUsedNetInfoNtf(&net, 7); }, 1, ""},
  });
  log.Stop();
  EXPECT_EQ(log.Errors(), "");
}

// A module alias goes in a 64-byte buffer: 63 characters go whole; a
// longer alias would be cut into another module's name and is refused: 1,
// one warning, nothing sent.
TEST_F(LoginRequestsTest, AnAliasOverSixtyThreeCharactersIsRefusedNotCut) {
  // 63 characters and the terminating zero fill the 64 bytes exactly; a64 would need 65 bytes and
  // a70 would need 71.
  const std::string a63(63, 'm');
  const std::string a64 = a63 + "x";
  // Shares its first 63 characters with a64, so cutting would turn both into a63, a valid alias
  // that is accepted just below.
  const std::string a70 = a63 + "-second";
  RunCalls({
      {"start, 63 characters", [a63] { return Service()->SrvStartCmd(a63.c_str(), 1); }, 0, ev::Ev_MT_BLL_SrvStart_Cmd,
       {{"mt.TString", "value: \"" + a63 + "\""}}, 1},
      {"end, 63 characters", [a63] { return Service()->SrvEndCmd(a63.c_str(), 1); }, 0, ev::Ev_MT_BLL_SrvEnd_Cmd,
       {{"mt.TString", "value: \"" + a63 + "\""}}, 1},
      {"delete, 63 characters", [a63] { return Service()->SrvDelSrvDefListCmd(a63.c_str(), 1); }, 0,
       ev::Ev_MT_BLL_SrvDelSrvDefListCmd, {{"mt.TString", "value: \"" + a63 + "\""}}, 1},
  });
  // Read after the accepted aliases and before the refused ones, so a warning at exactly 63
  // characters, a limit off by one, is noticed.
  EXPECT_EQ(print_.CountContaining("refused"), 0u);

  // Pairs each request with the method name its warning must print; the name is also used to build
  // the expected line.
  struct Refused {
    const char* operation;
    std::function<uint32_t(const char*)> call;
  };
  const Refused refused[] = {
      {"SrvStartCmd", [](const char* a) { return Service()->SrvStartCmd(a, 1); }},
      {"SrvEndCmd", [](const char* a) { return Service()->SrvEndCmd(a, 1); }},
      {"SrvDelSrvDefListCmd", [](const char* a) { return Service()->SrvDelSrvDefListCmd(a, 1); }},
  };
  for (const Refused& r : refused) {
    for (const std::string& alias : {a64, a70}) {
      SCOPED_TRACE(std::string(r.operation) + " with " + std::to_string(alias.size()) + " characters");
      // Clearing before each call lets the comparison below demand exactly one line, for each of
      // the six pairs of request and alias.
      print_.Clear();
      EXPECT_EQ(r.call(alias.c_str()), 1u);
      ExpectNothingPosted();
      // Compares the complete list of printed lines, so a second warning or a different wording
      // fails too.
      EXPECT_EQ(print_.Lines(), std::vector<std::string>{"[CServiceCfgCtrl::" + std::string(r.operation) +
                                                         "] module alias longer than 63 characters refused"});
    }
  }
}

// Results the gateway delivers reach the models through the real API and
// the owner: the APS login result and a module's start result.
TEST_F(LoginRequestsTest, ResultsFromTheGatewayArriveAsNotifications) {
  // Comes before the deliveries, so that both notifications are recorded when the queue is
  // drained.
  Observe({1379, 1175});
  // The message carries the result alone, without a platform record; the notification must still
  // have both keys, the second one filled with zeros.
  Deliver(ev::Ev_MT_BLL_ApsLoginResult_Ntf,
          {{"mt.TMtApsLoginErrcode", "is_sucess: false http_errcode: 401 aps_errcode: 30007"}});
  Deliver(ev::Ev_MT_BLL_SrvStartResult_Ntf,
          {{"mt.TBOOL32", "value: true"}, {"mt.TSrvKeepLiveInfo", "sysalias: \"rest\" mtaid: 8585217 time: 15"}});
  // One drain serves both deliveries; NotesOf then picks the notifications out by number.
  Drain();
  const auto aps = NotesOf(1379);
  ASSERT_EQ(aps.size(), 1u);
  EXPECT_EQ(CtrlTest::Keys(aps[0]), (std::vector<std::string>{"TMtApsLoginErrcode_Api", "TPlatformInfo_Api"}));
  const auto code = CtrlTest::ValueOf<TMtApsLoginErrcode_Api>(aps[0], "TMtApsLoginErrcode_Api");
  EXPECT_EQ(code.bIsSucess, 0);
  EXPECT_EQ(code.dwApsErrcode, 30007u);
  const auto platform = CtrlTest::ValueOf<TPlatformInfo_Api>(aps[0], "TPlatformInfo_Api");
  const TPlatformInfo_Api zero{};
  // Compares the record as raw bytes, so a stray value in any field of it would be seen.
  EXPECT_EQ(std::memcmp(&platform, &zero, sizeof zero), 0) << "a zero platform record";

  const auto started = NotesOf(1175);
  ASSERT_EQ(started.size(), 1u);
  // The message's boolean true arrives as the four-byte integer 1 under the key "BOOL32".
  EXPECT_EQ(CtrlTest::ValueOf<int32_t>(started[0], "BOOL32"), 1);
  const auto keep = CtrlTest::ValueOf<TSrvKeepLiveInfo_Api>(started[0], "TSrvKeepLiveInfo_Api");
  EXPECT_STREQ(keep.achSysalias, "rest");
  EXPECT_EQ(keep.dwMtaid, 8585217u);
  EXPECT_EQ(keep.dwTime, 15u);
}

}  // namespace login_requests_test
