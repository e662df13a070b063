// The configuration adapter on the real client API of this process with the
// terminal's own services behind it: session 1 logged in at the access
// gateway with the inner password, a setter's command taken by the terminal
// service, stored by the configuration service in the data store, and read
// back by the adapter's getter from the session's (local) data share. The
// setters pass the caller's values, the odd getters deliver what the models
// expect, a request of an unknown session posts nothing, and the
// remote-share requests answer 1 and send nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "ctrltest/ctrl_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapitesting/api_events.h"
#include "mtc/ctrl/configctrl.h"
#include "mtmsg/msgnames.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "structbase.pb.h"

namespace {

using namespace std::chrono_literals;

constexpr char kConfigRoadPwd[] = "config-road-inner-secret";
constexpr uint32_t kConfigRoadMtuEvent = 1061;

class ConfigRoadTest : public ::testing::Test {
 protected:
  ConfigRoadTest()
      : pwdSet_(MtAccessSetInnerPwd(kConfigRoadPwd)),
        fx_(mtservicetest::ServiceOptions{
            .cfgsrv = true, .access = true, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {}

  void SetUp() override {
    ASSERT_TRUE(pwdSet_);
    mtapitesting::ClearApiEvents();
    auto& bus = fx_.Bus();
    ASSERT_EQ(bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    apiUp_ = true;
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
    // The desktop's session: inner password, as the owner opens it.
    TMtCreateSessionParam_Api param{};
    param.emAppType = 7;
    param.emMode = 1;
    std::strncpy(param.achPassword, kConfigRoadPwd, sizeof param.achPassword - 1);
    uint32_t id = 0;
    ASSERT_EQ(bus.Call([&] { return ZrtMt_CreateSession(&id, &param); }), 0u);
    ASSERT_EQ(id, 1u);
    ASSERT_TRUE(bus.RunUntil([] { return !mtapitesting::ApiEventsOf(kMtApiEvLoginResult).empty(); }));
    bus.RunUntilIdle();
    // Every command the session's requests send, as the bus carries them to
    // the terminal service.
    watch_ = bus.Fake("mtmisc");
    watch_.Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Cmd, ev::Ev_MT_BLL_SetMCCfg_Cmd, ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd,
                      ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd});
    bus.RunUntilIdle();
  }
  void TearDown() override {
    if (apiUp_) {
      (void)fx_.Bus().Call([] { return ZrtMt_BSUninit(); });
    }
  }

  // Runs the stack until the read gives the value (bounded).
  bool Until(const std::function<bool()>& stored) { return fx_.Bus().RunUntil(stored); }

  bool pwdSet_;
  mtservicetest::ServiceFixture fx_;
  bool apiUp_ = false;
  mtbustest::FakePeer watch_;
  CConfigCtrl ctrl_;
  ctrltest::PrintLines print_;
};

// The MTU and the switch of the terminal's own multipoint unit reach the
// stack as the caller gave them (they used to go out as 1024 and FALSE).
TEST_F(ConfigRoadTest, TheMtuAndTheMcSwitchAreStoredAsTheCallerGaveThem) {
  EXPECT_EQ(ctrl_.SetMTUCfgCmd(1400, 1), 0u);
  uint32_t mtu = 0;
  EXPECT_TRUE(Until([&] { return ctrl_.GetMTUCfg(&mtu, 1) == 0 && mtu == 1400; })) << mtu;
  EXPECT_EQ(mtu, 1400u);
  watch_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd);
  const auto mtus = mtapitesting::ApiEventsOf(kConfigRoadMtuEvent);
  ASSERT_EQ(mtus.size(), 1u);
  uint32_t announced = 0;
  EXPECT_TRUE(mtus[0].First(&announced));
  EXPECT_EQ(announced, 1400u);
  EXPECT_EQ(mtus[0].session, 1u);

  for (BOOL32 on : {0, 1}) {
    SCOPED_TRACE(on);
    EXPECT_EQ(ctrl_.SetMCCfgCmd(on, 1), 0u);
    BOOL32 mc = -1;
    EXPECT_TRUE(Until([&] { return ctrl_.GetMCCfg(&mc, 1) == 0 && mc == on; })) << mc;
    watch_.Expect(ev::Ev_MT_BLL_SetMCCfg_Cmd);
  }
  watch_.ExpectNothingElse();
}

// The setters whose entry function takes an address pass the value, not
// the address; the log switch without a session addresses session 1.
TEST_F(ConfigRoadTest, ValuesPassedByAddressArriveAsValues) {
  EXPECT_EQ(ctrl_.SetAnswerModeCfgCmd(3, 1), 0u);
  uint32_t mode = 0;
  EXPECT_TRUE(Until([&] { return ctrl_.GetAnswerModeCfg(&mode, 1) == 0 && mode == 3; })) << mode;
  watch_.Expect(ev::Ev_MT_BLL_SetAnswerModeCfg_Cmd);

  EXPECT_EQ(ctrl_.SetSmoothSendCfgCmd(1, 1), 0u);
  uint32_t smooth = 0;
  EXPECT_TRUE(Until([&] { return ctrl_.GetSmoothSendCfg(&smooth, 1) == 0 && smooth == 1; })) << smooth;

  for (BOOL32 same : {1, 0}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(ctrl_.SetTRtpSamePortCfgCmd(same), 0u);
    BOOL32 got = -1;
    EXPECT_TRUE(Until([&] { return ZrtMt_CFGGetTRtpSamePortCfg(&got, 1) == 0 && got == same; })) << got;
  }

  for (BOOL32 log : {1, 0}) {
    SCOPED_TRACE(log);
    EXPECT_EQ(ctrl_.SetLogCfgCmd(log), 0u);
    BOOL32 got = -1;
    EXPECT_TRUE(Until([&] { return ctrl_.GetLogCfg(&got, 1) == 0 && got == log; })) << got;
  }
  EXPECT_TRUE(print_.Lines().empty());
}

// The output volume is kept twice, for the software volume and the plain
// one; the getter's flag picks which.
TEST_F(ConfigRoadTest, TheOutputVolumeIsReadBackByItsSoftwareFlag) {
  EXPECT_EQ(ctrl_.SetAudVolOutCfgCmd(40, 1), 0u);
  EXPECT_EQ(ctrl_.SetAudVolOutCfgCmd(70, 0), 0u);
  uint32_t soft = 0;
  uint32_t plain = 0;
  EXPECT_TRUE(Until([&] {
    return ctrl_.GetAudOutVolCfg(&soft, 1) == 0 && ctrl_.GetAudOutVolCfg(&plain, 0) == 0 && soft == 40 &&
           plain == 70;
  })) << soft << " " << plain;
}

// The telnet switch goes to the model as one byte: exactly that byte of its
// memory is written, with the value when read and 0 when not. (The value is
// the platform shell's state, which the terminal service stores; no shell
// runs here, so the test stores it as the service does.)
TEST_F(ConfigRoadTest, TheTelnetSwitchWritesExactlyOneByte) {
  mt::TBOOL32 on;
  on.set_value(true);
  mtservicetest::WriteRecord("emMt_Rt_EnableZurTelnet", on);
  BOOL32 stored = 0;
  ASSERT_EQ(ZrtMt_CFGGetUseZurTelnetCfg(&stored, 1), 0u);
  ASSERT_EQ(stored, 1);

  unsigned char memory[8];
  std::memset(memory, 0xA5, sizeof memory);
  EXPECT_EQ(ctrl_.GetEnableZurTelnetRt(reinterpret_cast<bool*>(memory + 3), 1), 0u);
  for (size_t i = 0; i < sizeof memory; ++i) EXPECT_EQ(memory[i], i == 3 ? 1 : 0xA5) << i;

  // An unknown session: the read fails and the byte says off.
  EXPECT_EQ(ctrl_.GetEnableZurTelnetRt(reinterpret_cast<bool*>(memory + 3), 2), 1u);
  for (size_t i = 0; i < sizeof memory; ++i) EXPECT_EQ(memory[i], i == 3 ? 0 : 0xA5) << i;
}

// The HTTP switch is the getter's answer itself: 0 when off and when the
// read failed.
TEST_F(ConfigRoadTest, TheHttpSwitchIsTheAnswerAndZeroWhenTheReadFails) {
  EXPECT_EQ(ctrl_.SetUseHTTPCfgCmd(1, 1), 0u);
  EXPECT_TRUE(Until([&] { return ctrl_.GetUseHTTPCfg(1) == 1; }));
  EXPECT_EQ(ctrl_.GetUseHTTPCfg(2), 0);
  EXPECT_EQ(ctrl_.SetUseHTTPCfgCmd(0, 1), 0u);
  EXPECT_TRUE(Until([&] {
    BOOL32 raw = -1;
    return ZrtMt_CFGGetUseHTTPCfg(&raw, 1) == 0 && raw == 0;
  }));
  EXPECT_EQ(ctrl_.GetUseHTTPCfg(1), 0);
}

TEST_F(ConfigRoadTest, TheEmailIsHandedOverOnlyWhenRead) {
  const std::string address = "someone@example.com";
  EXPECT_EQ(ctrl_.SetEmailCfgCmd(address.c_str()), 0u);
  std::string got;
  EXPECT_TRUE(Until([&] { return ctrl_.GetEmailCfg(&got, 1) == 0 && got == address; })) << got;
  std::string kept = "kept";
  EXPECT_NE(ctrl_.GetEmailCfg(&kept, 2), 0u);
  EXPECT_EQ(kept, "kept");
}

// Records: the terminal name the login model sets at the RTC registration,
// and the H.460 proxy (204 bytes), each read back whole.
TEST_F(ConfigRoadTest, RecordsAreReadBackAsTheyWereSet) {
  TMtTerminalName_Api name{};
  std::strncpy(name.achE164, "0512110000001", sizeof name.achE164 - 1);
  std::strncpy(name.achAlias, "Meeting room 3", sizeof name.achAlias - 1);
  EXPECT_EQ(ctrl_.SetTerminalNameCfgCmd(&name, 1), 0u);
  TMtTerminalName_Api gotName{};
  EXPECT_TRUE(Until([&] {
    return ctrl_.GetTerminalNameCfg(&gotName, 1) == 0 && std::strcmp(gotName.achAlias, name.achAlias) == 0;
  })) << gotName.achAlias;
  EXPECT_STREQ(gotName.achE164, name.achE164);
  watch_.Expect(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd);

  TMtH460PxyCfg_Api h460{};
  h460.bIsEnable = 1;
  h460.dwSrvIp = 0x0A00000B;
  std::strncpy(h460.achNumber, "6001", sizeof h460.achNumber - 1);
  EXPECT_EQ(ctrl_.SetH460CfgCmd(&h460, 1), 0u);
  TMtH460PxyCfg_Api gotH460{};
  EXPECT_TRUE(Until([&] { return ctrl_.GetH460Cfg(&gotH460, 1) == 0 && gotH460.bIsEnable == 1; }));
  EXPECT_EQ(gotH460.dwSrvIp, h460.dwSrvIp);
  EXPECT_STREQ(gotH460.achNumber, "6001");
  watch_.ExpectNothingElse();
}

TEST_F(ConfigRoadTest, ARequestOfAnUnknownSessionAnswers1AndPostsNothing) {
  TMtTerminalName_Api name{};
  std::strncpy(name.achAlias, "desk", sizeof name.achAlias - 1);
  EXPECT_EQ(ctrl_.SetTerminalNameCfgCmd(&name, 2), 1u);
  EXPECT_EQ(ctrl_.SetMTUCfgCmd(1400, 2), 1u);
  uint32_t mtu = 77;
  EXPECT_EQ(ctrl_.GetMTUCfg(&mtu, 2), 1u);
  EXPECT_EQ(mtu, 77u) << "a failed read leaves the caller's value";
  fx_.Bus().RunUntilIdle();
  watch_.ExpectNothingElse();
}

// The adapters' sessions have the local data share: a remote-share request
// answers 1 and sends nothing, whatever session it names.
TEST_F(ConfigRoadTest, RemoteShareRequestsAnswer1AndSendNothing) {
  const std::function<uint32_t()> requests[] = {
      [&] { return ctrl_.GetMTUCfgReq(1); },           [&] { return ctrl_.GetNSRtReq(); },
      [&] { return ctrl_.GetAudVolOutCfgReq(1, 1); },  [&] { return ctrl_.GetUseTelnetCfgReq(1); },
      [&] { return ctrl_.GetH460CfgReq(1); },          [&] { return ctrl_.GetSipConnectionCfgReq(); },
      [&] { return ctrl_.GetTEnableStrongAutCfgReq(); }, [&] { return ctrl_.GetH323CallingPortRtReq(1); },
  };
  mtbustest::FakePeer all = fx_.Bus().Fake("mtupgrade");
  all.Subscribe({ev::Ev_MT_BLL_GetMTUCfg_Req, ev::Ev_MT_BLL_GetNSRt_Req, ev::Ev_MT_BLL_GetAudVolOutCfg_Req,
                 ev::Ev_MT_BLL_GetUseTelnetCfg_Req, ev::Ev_MT_BLL_GetH460Cfg_Req,
                 ev::Ev_MT_BLL_GetSipConnectionCfg_Req, ev::Ev_MT_BLL_GetTEnableStrongAutCfg_Req,
                 ev::Ev_MT_BLL_GetH323CallingPortRt_Req});
  fx_.Bus().RunUntilIdle();
  for (const auto& request : requests) EXPECT_EQ(request(), 1u);
  fx_.Bus().RunUntilIdle();
  all.ExpectNothingElse();
  watch_.ExpectNothingElse();
  EXPECT_TRUE(print_.Lines().empty());
}

}  // namespace
