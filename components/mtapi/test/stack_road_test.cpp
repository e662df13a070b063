// One road through every part of the client API with the whole stack in
// this process, through the flat functions only: the API starts over the
// running stack, session 1 logs in at the real access gateway with the inner
// password, a configuration change goes from the entry function through the
// data share, the terminal service and the configuration service into the
// data store and comes back to the observer as its notification on the API
// task, the read entry function answers the new value, and the destroy ends
// the session with one event 1026 (after it, the session's entry functions
// refuse). The entry functions are called from the test's own thread, as
// the desktop calls them: they return without waiting for the stack. The
// component log keeps no secret of the session.

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "fset_session_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi_app.h"
#include "mtapi_baseapi.h"
#include "mtbustest/bus_harness.h"
#include "mtbasefset.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtstackctrl/mtstackctrl.h"
#include "stack_road_fixture.h"
#include "structbase.pb.h"
#include "zur/app.h"
#include "zur/os.h"

namespace {

constexpr char kStackRoadPwd[] = "stack-road-inner-secret";
constexpr uint32_t kStackRoadEvMtu = 1061;

std::string StackRoadHex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string StackRoadUnhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Every hex value logged under a label ("nonce: 0a1b...").
std::vector<std::string> StackRoadLoggedHex(const std::string& log, const std::string& label) {
  const std::regex re(label + ": ([0-9a-f]+)");
  std::vector<std::string> all;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
    all.push_back((*it)[1]);
  return all;
}

// The session's key as the session's own set holds it (bytes and type),
// and the set's login state.
std::string StackRoadSessionKey(uint32_t sessionId, uint32_t* type, uint32_t* login) {
  *type = 0;
  *login = 0;
  void* p = nullptr;
  if (QueryBsSessionIF(sessionId, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return {};
  auto* set = static_cast<IMtBaseFSet*>(static_cast<IMtApiIF*>(p));
  *login = set->IsLogin();
  uint8_t key[kMtApiKeyMax + 1] = {};
  uint16_t len = sizeof key;
  std::string out;
  if (set->GetSessionKey(key, &len, type) == 0) out.assign(reinterpret_cast<char*>(key), len);
  set->Release();
  return out;
}

TEST(StackRoad, SessionOneLogsInSetsTheMtuThroughTheStackReadsItBackAndEndsOnceWithoutSecretsInTheLog) {
  const std::string base = stackroad::StackRoadBegin("stackroad", kStackRoadPwd);
  ASSERT_FALSE(base.empty());
  coretest::CoreObserver::Clear();
  coretest::CoreObserver::SetReentry(nullptr);
  coretest::CoreObserver::result = 0;
  ZurTaskId apiTask = 0;  // the API application's task, where the observer runs
  std::string sessionKey;
  uint32_t sessionKeyType = 0;
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});  // real clock
    ASSERT_EQ(bus.Call([] { return MtStackStart(stackroad::StackRoadRecord()); }), 0);
    (void)mtLogEnableAll(1);  // every module's INFO lines reach the file: the secrets check sees them all

    ASSERT_EQ(bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    {
      CAppRef app(kMtApiApp);
      ASSERT_TRUE(app);
      apiTask = app->m_hTask;
    }
    ASSERT_NE(apiTask, 0u);
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&coretest::CoreObserver::Callback), 0u);

    TMtCreateSessionParam_Api param{};
    param.emAppType = 7;  // the desktop
    param.emMode = 1;     // inner password
    std::strncpy(param.achPassword, kStackRoadPwd, sizeof param.achPassword - 1);
    param.wPort = 60001;
    uint32_t sessionId = 0;
    ASSERT_EQ(bus.Call([&] { return ZrtMt_CreateSession(&sessionId, &param); }), 0u);
    EXPECT_EQ(sessionId, 1u);
    ASSERT_TRUE(bus.RunUntil([] { return !coretest::CoreObserver::EventsOf(kMtApiEvLoginResult).empty(); }));
    const auto logins = coretest::CoreObserver::EventsOf(kMtApiEvLoginResult);
    ASSERT_EQ(logins.size(), 1u);
    TMtcLoginRet_Api ret{};
    ASSERT_EQ(logins[0].data.size(), sizeof ret);
    std::memcpy(&ret, logins[0].data.data(), sizeof ret);
    EXPECT_EQ(ret.dwResult, 1u);
    EXPECT_EQ(logins[0].sessionId, 1u);
    EXPECT_EQ(logins[0].task, apiTask);
    EXPECT_TRUE(logins[0].underApiLock);
    uint32_t loginState = 0;
    sessionKey = StackRoadSessionKey(1, &sessionKeyType, &loginState);
    EXPECT_EQ(loginState, 1u) << "the session's set is logged in";

    // The change: the entry function posts the command and returns; the
    // stack stores the value and announces it; the session's data share
    // hands it to the observer on the API task.
    EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 1), 0u);
    ASSERT_TRUE(bus.RunUntil([] { return !coretest::CoreObserver::EventsOf(kStackRoadEvMtu).empty(); }));
    bus.RunUntilIdle();
    const auto mtus = coretest::CoreObserver::EventsOf(kStackRoadEvMtu);
    ASSERT_EQ(mtus.size(), 1u);
    uint32_t announced = 0;
    ASSERT_EQ(mtus[0].data.size(), sizeof announced);
    std::memcpy(&announced, mtus[0].data.data(), sizeof announced);
    EXPECT_EQ(announced, 1400u);
    EXPECT_EQ(mtus[0].sessionId, 1u);
    EXPECT_EQ(mtus[0].task, apiTask);
    EXPECT_TRUE(mtus[0].underApiLock);

    uint32_t read = 0;
    EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&read, 1), 0u);
    EXPECT_EQ(read, 1400u);
    mt::TU32 stored;
    ASSERT_EQ(mtDscGetData("emMt_Cfg_MTU", &stored), 0);
    EXPECT_EQ(stored.value(), 1400u);

    EXPECT_EQ(bus.Call([] { return ZrtMt_DestroySession(1); }), 0u);
    bus.RunUntilIdle();
    EXPECT_EQ(coretest::CoreObserver::EventsOf(kMtApiEvDisconnected).size(), 1u);
    EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
    EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1300, 1), 1u) << "no session 1 any more";
    EXPECT_EQ(bus.Call([] { return ZrtMt_BSUninit(); }), 0u);
    EXPECT_EQ(coretest::CoreObserver::EventsOf(kMtApiEvDisconnected).size(), 1u);  // the stop ends no session twice
    EXPECT_EQ(bus.Call([] { return stackroad::StackRoadStop(); }), 0);
  }
  const std::string log = stackroad::StackRoadEnd(base);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.find("[ZrtMt_CreateSession]"), std::string::npos);
  EXPECT_NE(log.find("[CMtBaseFSet::HandShakeReq]"), std::string::npos);
  EXPECT_EQ(log.find("] ERROR - "), std::string::npos) << "a normal run logs no error";
  EXPECT_EQ(log.find(kStackRoadPwd), std::string::npos);
  EXPECT_EQ(log.find(StackRoadHex(kStackRoadPwd)), std::string::npos);
  // The digest the session sent, rebuilt from the nonces that are logged
  // (they are public), in either digest type: neither it nor its hex form.
  const std::vector<std::string> nonces = StackRoadLoggedHex(log, "nonce");
  const std::vector<std::string> cnonces = StackRoadLoggedHex(log, "conce");
  ASSERT_FALSE(nonces.empty());
  ASSERT_FALSE(cnonces.empty());
  for (const std::string& cnonce : cnonces) EXPECT_EQ(cnonce.size(), 32u) << "a 16-byte client nonce";
  for (const std::string& nonce : nonces) {
    for (const std::string& cnonce : cnonces) {
      for (uint32_t type : {0u, 1u}) {
        const std::string digest =
            fsettest::FsetExpectedDigest(type, kStackRoadPwd, StackRoadUnhex(nonce), StackRoadUnhex(cnonce));
        ASSERT_FALSE(digest.empty());
        EXPECT_EQ(log.find(digest), std::string::npos) << type;
        EXPECT_EQ(log.find(StackRoadHex(digest)), std::string::npos) << type;
      }
    }
  }
  // A session in the terminal's process agrees on no key (its messages
  // never leave the process): nothing of one can reach the log.
  EXPECT_TRUE(sessionKey.empty()) << "key type " << sessionKeyType << ", logged: "
                                  << (log.find(StackRoadHex(sessionKey)) != std::string::npos);
}

}  // namespace
