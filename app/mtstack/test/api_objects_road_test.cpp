// The client API's feature objects on the whole stack: the desktop's real
// client API in this process (one "mtapi5.0", session 1 logged in at the
// access gateway with the inner password), the real service manager,
// configuration service, access gateway, terminal service and REST
// service behind it, the fake address server and the fake web API in front.
// Each road calls the flat entry functions from the test's thread, as the
// desktop does, and reads what comes back through the observer; the
// component log of the run keeps no secret it used and no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_imtobject.h"  // QueryBsSessionIF
#include "mtapi/mtuser.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "mtdsc/mtdsc.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace api_objects_road {

using namespace mtstacktest::road;
using mtstacktest::kEvSrvStartResult;
using mtstacktest::StartedAlias;

constexpr uint32_t kEvMtu = 1061;
constexpr uint32_t kEvReInitDss = 1454;
constexpr uint32_t kEvExportMtcfg = 1482;
constexpr uint32_t kEvDynamicPwd = 1580;
constexpr uint32_t kEvSoftIntegrityResult = 1560;
constexpr uint32_t kEvSoftIntegrityNtf = 1561;

// What the fake address server says of its platform.
constexpr char kRoadPlatformVersion[] = "7.1.3.20261220";
// Its resource type 2 is the terminal's emResourceType_LimitPR (1).
constexpr char kRoadPlatformAttr[] = R"({"m_szVersion": "7.1.3.20261220", "m_dwResourceType": 2})";

// The stack with the client API, without media.
mtstacktest::WholeStackOptions RoadOptions() {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = false;
  options.apsPlatformAttr = kRoadPlatformAttr;
  return options;
}

using mtstacktest::Md5Hex;
using mtstacktest::Upper;

// The component log holds none of the secrets (nor a secret of the set-up:
// the inner password).
void ExpectNoSecrets(const WholeStack& stack, const std::vector<std::string>& secrets) {
  const std::string log = stack.ComponentLog();
  ASSERT_FALSE(log.empty());
  std::vector<std::string> all = secrets;
  all.emplace_back(mtstacktest::kInnerPwd);
  for (const std::string& secret : all) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
}

class ApiObjectsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    stack_.emplace(RoadOptions());
    ASSERT_TRUE(stack_->Up());
  }

  WholeStack& Stack() { return *stack_; }

 private:
  std::optional<WholeStack> stack_;
};


// The session logged in once, and a configuration change goes from the data
// share's entry function through the stack into the data store and comes
// back as the observer's event on session 1.
TEST_F(ApiObjectsRoad, SessionOneIsLoggedInAndItsDataShareReachesTheStack) {
  WholeStack& stack = Stack();
  std::vector<ApiEvent> logins;
  for (const ApiEvent& e : stack.ApiEvents()) {
    if (e.id == kMtApiEvLoginResult) logins.push_back(e);
  }
  ASSERT_EQ(logins.size(), 1u);
  TMtcLoginRet_Api ret{};
  ASSERT_TRUE(logins[0].First(&ret));
  EXPECT_EQ(ret.dwResult, 1u);
  EXPECT_EQ(logins[0].session, kApiSession);

  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, kApiSession), 0u);
  const std::optional<ApiEvent> mtu = stack.AwaitEvent(kEvMtu);
  ASSERT_TRUE(mtu.has_value());
  uint32_t announced = 0;
  ASSERT_TRUE(mtu->First(&announced));
  EXPECT_EQ(announced, 1400u);
  EXPECT_EQ(mtu->session, kApiSession);
  uint32_t read = 0;
  EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&read, kApiSession), 0u);
  EXPECT_EQ(read, 1400u);
  EXPECT_EQ(mtstacktest::Stored<mt::TU32>("emMt_Cfg_MTU").value(), 1400u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The REST service and the RTC service start through the service control's
// entry function: each start result (1175) says true and carries the
// component's alias in its keep-alive record; the data store's
// re-initialisation ends with event 1454 and no data.
TEST_F(ApiObjectsRoad, ComponentsStartByAliasAndTheDataStoreReinitialises) {
  WholeStack& stack = Stack();
  for (const char* alias : {"rest", "mtrtcservice"}) {
    SCOPED_TRACE(alias);
    EXPECT_TRUE(StartComponent(stack, alias));
  }

  EXPECT_EQ(ZrtMt_ReInitDssCmd(kApiSession), 0u);
  const std::optional<ApiEvent> reinit = stack.AwaitEvent(kEvReInitDss);
  ASSERT_TRUE(reinit.has_value()) << "the data store's re-initialisation ended";
  EXPECT_EQ(reinit->len1, 0u);
  EXPECT_EQ(reinit->len2, 0u);
  EXPECT_TRUE(reinit->data1.empty());
  EXPECT_TRUE(reinit->data2.empty());
  // The data share works over the reconnected store.
  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1300, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvMtu).has_value());
  EXPECT_EQ(mtstacktest::Stored<mt::TU32>("emMt_Cfg_MTU").value(), 1300u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// A bind that any session may send names a library outside the service
// manager's load directory (through ".."): the API forwards it, the service
// manager refuses it at its gate, and the start of that alias starts
// nothing.
TEST_F(ApiObjectsRoad, BindOfALibraryOutsideTheLoadDirectoryStartsNothing) {
  WholeStack& stack = Stack();
  const std::string loadDir = stack.Base() + "/lib";
  const std::string outsideDir = stack.Base() + "/outside";
  std::filesystem::create_directories(loadDir);
  std::filesystem::create_directories(outsideDir);
  const std::string library = loadDir + "/../outside/libprobe.so";
  { std::ofstream(outsideDir + "/libprobe.so") << "not for loading"; }
  MtSysCtrlSetLoadDir(loadDir.c_str());

  auto list = std::make_unique<TMutiTServiceDefInfo_Api>();  // 29 KB: not on the stack
  *list = {};
  list->wServiceDefInfoNum = 1;
  TServiceDefInfo_Api& entry = list->atServiceDefInfo[0];
  entry.dwIndex = 190;
  SetText(entry.achPath, library);
  SetText(entry.achSysalias, "outside");
  entry.dwStartmod = 0;  // as a library
  SetText(entry.achSrtfuncname, "ProbeStart");
  SetText(entry.achEndfuncname, "ProbeStop");
  EXPECT_EQ(ZrtMt_SrvBindCmd(list.get(), kApiSession), 0u);
  const std::string refused = "Alias = outside, Path = " + library +
                              " is neither a registered service nor inside the load directory. Refused.";
  EXPECT_TRUE(stack.PumpUntil([&] { return stack.ComponentLog().find(refused) != std::string::npos; }))
      << "the service manager's gate refused the bind";

  EXPECT_EQ(ZrtMt_SrvStartCmd("outside", kApiSession), 0u);
  EXPECT_TRUE(stack.PumpUntil([&] {
    return stack.ComponentLog().find("Not Find Avaliable Service to Start") != std::string::npos;
  })) << "the start found no bound service of that alias";
  for (const ApiEvent& e : stack.PendingEvents(kEvSrvStartResult)) {
    EXPECT_NE(StartedAlias(e), "outside") << "nothing started";
  }
  const auto services = mtstacktest::Stored<mt::TMutiTServiceInfoRtData>("emMt_Rt_SysCtrlSrvInfo");
  for (const mt::TServiceInfo& service : services.tserviceinfo()) {
    EXPECT_NE(service.sysalias(), "outside");
  }
  MtSysCtrlSetLoadDir(nullptr);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The login at the fake address server (1379: success and the platform of
// its reply), then the platform's web API login through the REST service
// (1406: error id 1000 and the user name the platform answered with). No
// password, MD5 password or token of either login reaches the log.
TEST_F(ApiObjectsRoad, LoginsAtTheAddressServerAndThePlatformAnswerWithTheirResults) {
  WholeStack& stack = Stack();
  const std::optional<ApiEvent> aps = mtstacktest::LogInAtAddressServer(stack);
  ASSERT_TRUE(aps.has_value()) << "the address server's login result";
  TMtApsLoginErrcode_Api code{};
  ASSERT_TRUE(aps->First(&code));
  EXPECT_EQ(code.bIsSucess, 1);
  EXPECT_EQ(code.dwHttpErrcode, 200u);
  EXPECT_EQ(code.dwApsErrcode, 0u);
  TPlatformInfo_Api platform{};
  ASSERT_TRUE(aps->Second(&platform));
  EXPECT_EQ(Text(platform.achVersion), kRoadPlatformVersion);
  EXPECT_EQ(platform.dwIp, apstest::Ipv4("127.0.0.1")) << "the address server's own address";
  EXPECT_EQ(platform.dwResourceType, 1);
  EXPECT_EQ(platform.emProtocol, 1) << "the fake is a common platform: HTTPS";

  ASSERT_TRUE(StartComponent(stack, "rest"));
  const std::optional<ApiEvent> platformLogin = mtstacktest::LogInToPlatformApi(stack);
  ASSERT_TRUE(platformLogin.has_value()) << "the platform login's result";
  TRestErrorInfo_Api error{};
  ASSERT_TRUE(platformLogin->First(&error));
  EXPECT_EQ(error.dwErrorid, kRestSuccess);
  char user[49] = {};
  ASSERT_TRUE(platformLogin->Second(&user));
  EXPECT_EQ(Text(user), apstest::kFakeUser);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  // The logins' own lines are in the log (so the search below sees them):
  // the user name, never the password.
  EXPECT_NE(stack.ComponentLog().find(std::string("[CMtServerLogin::LoginPlatformAPIReq]  username() = ") +
                                      apstest::kFakeUser),
            std::string::npos);
  const std::string md5 = Md5Hex(apstest::kFakePassword);
  ExpectNoSecrets(stack, {apstest::kFakePassword, md5, Upper(md5), apstest::kFakeToken, apstest::kFakeXmppPwd,
                          apstest::kFakeOriginalPwd, mtstacktest::kPlatformToken, mtstacktest::kClientSecret,
                          std::string(mtstacktest::kPlatformCookie).substr(std::strlen("SESSIONID="))});
}

// Whether `digits` stands in the text as a number of its own (no digit
// right before or after it).
bool HoldsNumber(const std::string& text, const std::string& digits) {
  return std::regex_search(text, std::regex("(^|[^0-9])" + digits + "([^0-9]|$)"));
}

// The configuration database exported to a path of the caller: 1482 with
// result 0, and the copy lies there.
TEST_F(ApiObjectsRoad, ConfigurationExportLeavesTheDatabaseAtThePath) {
  WholeStack& stack = Stack();
  const std::string target = stack.Base() + "/export/mtcfg_copy.db";
  std::filesystem::create_directories(stack.Base() + "/export");
  EXPECT_EQ(ZrtMt_ExportMtcfgFileReq(target.c_str(), kApiSession), 0u);
  const std::optional<ApiEvent> exported = stack.AwaitEvent(kEvExportMtcfg);
  ASSERT_TRUE(exported.has_value()) << "the export's result";
  uint32_t result = 1;
  ASSERT_TRUE(exported->First(&result));
  EXPECT_EQ(result, 0u);
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_regular_file(target, ec)) << target;
  EXPECT_GT(std::filesystem::file_size(target, ec), 0u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The user object (queried from the session's base set) asks for the data
// conference's dynamic password; the access gateway makes it: 1580 with four
// digits, and the log does not hold them.
TEST_F(ApiObjectsRoad, DynamicPasswordOfTheUserObjectIsFourDigitsAndNotLogged) {
  WholeStack& stack = Stack();
  // The dynamic password is four random digits: one that the log holds as
  // a number already (a port, a count) proves nothing, so the test asks
  // again for one the log does not hold yet (each request makes a new one).
  std::string pwd;
  std::string before;
  for (int round = 0; round < 5 && pwd.empty(); ++round) {
    before = stack.ComponentLog();
    void* p = nullptr;
    ASSERT_EQ(QueryBsSessionIF(kApiSession, IID_IMtUser, &p), 0u);
    ASSERT_NE(p, nullptr);
    auto* user = static_cast<IMtUser*>(static_cast<IMtApiIF*>(p));
    EXPECT_EQ(user->GetDynamicPwdCmd(), 0u);
    user->Release();
    const std::optional<ApiEvent> got = stack.AwaitEvent(kEvDynamicPwd);
    ASSERT_TRUE(got.has_value()) << "the dynamic password's event";
    char field[33] = {};
    ASSERT_TRUE(got->First(&field));
    const std::string digits = Text(field);
    ASSERT_EQ(digits.size(), 4u) << digits;
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) << digits;
    EXPECT_TRUE(std::all_of(field + 4, field + sizeof field, [](char c) { return c == 0; }));
    if (!HoldsNumber(before, digits)) pwd = digits;
  }
  ASSERT_FALSE(pwd.empty()) << "every dynamic password was a number of the log already";
  ASSERT_TRUE(stack.PumpUntil(
      [&] { return stack.ComponentLog().find("[CMtUser::OnGetDynamicPwd_Ntf]") != std::string::npos; }));

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  const std::string log = stack.ComponentLog();
  EXPECT_FALSE(HoldsNumber(log.substr(std::min(before.size(), log.size())), pwd))
      << "the dynamic password " << pwd << " in the log";
  ExpectNoSecrets(stack, {});
}

// The security module is still a stand-in: a peer in its place answers the
// soft-integrity self test the common object asks for (1560 with its
// result) and reports a later run of its own (1561).
TEST_F(ApiObjectsRoad, SecurityModuleStandInAnswersTheSelfTestThroughTheStack) {
  WholeStack& stack = Stack();
  mtbustest::FakePeer& security = stack.StandIn("securitystandin", {ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Req});
  using namespace mtbustest::rows;
  const mtbustest::Row table[] = {
      Step("the desktop asks", [] { EXPECT_EQ(ZrtMt_GetSoftIntegritySelfTestReq(kApiSession), 0u); }),
      Step("the stand-in answers the asking session",
           [&] {
             mtbustest::Expectation request =
                 security.Await(ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Req, mtstacktest::kWait);
             ASSERT_TRUE(request.Found());
             mt::TU32 result;
             result.set_value(7);
             security.Reply(request, ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Rsp, {result});
           }),
      Step("1560 with the answer's result",
           [&] {
             const std::optional<ApiEvent> got = stack.AwaitEvent(kEvSoftIntegrityResult);
             ASSERT_TRUE(got.has_value());
             uint32_t value = 0;
             ASSERT_TRUE(got->First(&value));
             EXPECT_EQ(value, 7u);
           }),
      Send("securitystandin", ev::Ev_MT_BLL_HD_SoftIntegritySelfTest_Ntf, {{"mt.TU32", "value: 3"}}),
      Step("1561 with the reported result",
           [&] {
             const std::optional<ApiEvent> got = stack.AwaitEvent(kEvSoftIntegrityNtf);
             ASSERT_TRUE(got.has_value());
             uint32_t value = 0;
             ASSERT_TRUE(got->First(&value));
             EXPECT_EQ(value, 3u);
           }),
  };
  EXPECT_TRUE(stack.RunStandIns(table));

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

}  // namespace api_objects_road
