// The in-process session against the whole stack in this process: the real
// access gateway answers the handshake and checks the inner password's
// digest; the session logs in as session 1 and ends with one event 1026;
// the stack's log file keeps neither the password nor the digest.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fset_session_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtutils/mtcrypto.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace fsettest;

constexpr char kFsetStackPwd[] = "fset-stack-inner-secret";

TTerminalInfo_Api FsetStackRecord() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  std::strncpy(r.achSoftwareVer, "V7.0.0.1.20261217", sizeof r.achSoftwareVer - 1);
  return r;
}

std::string FsetReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FsetHexOf(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string FsetBytesOfHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The last hex value logged under a label ("nonce: 0a1b...").
std::string FsetLoggedHex(const std::string& log, const std::string& label) {
  const std::regex re(label + ": ([0-9a-f]+)");
  std::string last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it) last = (*it)[1];
  return last;
}

TEST(FsetStack, InProcessSessionLogsInAsSessionOneAndEndsOnceWithoutSecretsInTheLog) {
  const std::string base = zurtest::MakeTempDir("fsetstack");
  ASSERT_FALSE(base.empty());
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  ASSERT_TRUE(MtAccessSetInnerPwd(kFsetStackPwd));
  FsetProbe::Reset();
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});  // real clock
    ASSERT_EQ(bus.Call([] { return MtStackStart(FsetStackRecord()); }), 0);
    mtLogRegModule("MDL_MTAPI_BS", "mtapi_base", 1);
    FsetBaseApi api;
    ASSERT_EQ(bus.Call([&] { return MtApiAppStart(api.Binding()); }), 0u);
    CMtBaseFSet* set = FsetMakeSet(0, 1, kMtApiAccessIID, FsetParam(7, 1, "", kFsetStackPwd));
    ASSERT_NE(set, nullptr);
    api.Put(1, set);
    {
      CMtApiAutoLock lock;
      set->HandShakeReq();
      set->SubscribeMsg();
    }
    ASSERT_TRUE(bus.RunUntil([] { return !FsetProbe::EventsOf(kMtApiEvLoginResult).empty(); }));
    const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
    ASSERT_EQ(logins.size(), 1u);
    TMtcLoginRet_Api ret{};
    ASSERT_EQ(logins[0].data.size(), sizeof ret);
    std::memcpy(&ret, logins[0].data.data(), sizeof ret);
    EXPECT_EQ(ret.dwResult, 1u);
    EXPECT_EQ(logins[0].session, 1u);
    EXPECT_TRUE(logins[0].onApiTask);
    EXPECT_EQ(set->IsLogin(), 1u);
    EXPECT_FALSE(set->HasSessionKey());

    {
      CMtApiAutoLock lock;
      EXPECT_EQ(set->DisConnectMt(0), 0u);
    }
    bus.RunUntilIdle();
    EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvDisconnected).size(), 1u);
    api.Drop(1);
    set->Release();
    MtApiAppStop();
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  mtLogStop();
  mtDscQuit();
  QuitDSS();

  const std::string log = FsetReadFile(base + "/log/mtlog.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.find("[CMtBaseFSet::HandShakeReq]"), std::string::npos);
  EXPECT_EQ(log.find(kFsetStackPwd), std::string::npos);
  // The digest the session sent, rebuilt from the nonces that are logged
  // (they are public): neither it nor its hex form is in the log.
  const std::string nonce = FsetBytesOfHex(FsetLoggedHex(log, "nonce"));
  const std::string cnonce = FsetBytesOfHex(FsetLoggedHex(log, "conce"));
  ASSERT_FALSE(nonce.empty());
  ASSERT_EQ(cnonce.size(), 16u);
  for (uint32_t type : {0u, 1u}) {
    const std::string digest = FsetExpectedDigest(type, kFsetStackPwd, nonce, cnonce);
    ASSERT_FALSE(digest.empty());
    EXPECT_EQ(log.find(digest), std::string::npos) << type;
    EXPECT_EQ(log.find(FsetHexOf(digest)), std::string::npos) << type;
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
