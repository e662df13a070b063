// The adapter owner against the real client API of this process: the bus
// harness with a fake access application as the session's peer (the API's
// own test fixtures), the owner's callback registered by the owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "ctrltest/ctrl_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_im.h"
#include "mtapi/mtapi_mg.h"
#include "mtapi/mtapi_vc.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace {

std::vector<std::string> Names(const std::vector<mtc::ctrl::StartStep>& steps) {
  std::vector<std::string> out;
  for (const auto& s : steps) out.push_back(s.name);
  return out;
}

// The owner (queues drained by hand, notifications of 1025 and 1026
// recorded) and the bus with the fake gateway; the test starts the API.
class FrameApiTest : public ::testing::Test {
 protected:
  FrameApiTest() : access_(bus_.Fake(kMtAccessApp)) {}
  void SetUp() override {
    mtc::platform::DispatchQueue::setManual(true);
    CMtEntityCtrl::CreateInstance();
    notes_.Observe({1025, 1026});
  }
  void TearDown() override {
    if (ZrtMt_IsBSInited() != 0) bus_.Call([] {
      MtEntityPtr()->DestroyApiInstances();
      return 0u;
    });
    bus_.RunUntilIdle();
    Drain();
    notes_.Stop();
    CMtEntityCtrl::DestroyInstance();
    mtc::platform::DispatchQueue::setManual(false);
  }

  void CreateApiInstances(uint32_t appType) {
    bus_.Call([appType] {
      MtEntityPtr()->CreateApiInstances(appType);
      return 0u;
    });
    bus_.RunUntilIdle();
  }
  static void Drain() { (void)ctrltest::DrainQueues(); }
  std::vector<ctrltest::Note> Notes() const { return notes_.Notes(); }
  // The gateway's answer to session 1's login.
  void LoginAnswer(bool ok) {
    mt::TMtcLoginRet ret;
    ret.set_result(ok);
    CMtMsg login = MtMakeMsg(ev::Ev_MT_BLL_NewMtcLogin_Rsp, {&ret});
    std::string wire;
    ASSERT_TRUE(login.Encode(wire));
    ASSERT_EQ(access_.PostRaw(MtAppInsId(kMtApiApp, 1), kEvMtApiPlain, wire.data(), uint16_t(wire.size())), 0);
    bus_.RunUntilIdle();
  }

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer access_;
  ctrltest::PrintLines print_;
  ctrltest::NoteRecorder notes_;
};

TEST_F(FrameApiTest, CreateApiInstancesStartsTheCoreThePackagesAndSessionOne) {
  ASSERT_TRUE(MtEntityPtr()->SetInnerPwd("frame-inner-secret"));
  ASSERT_TRUE(MtEntityPtr()->HasInnerPwd());
  CreateApiInstances(0);
  EXPECT_FALSE(MtEntityPtr()->HasInnerPwd()) << "the owner's copy is wiped once the session exists";
  const auto report = MtEntityPtr()->StartReport();
  EXPECT_EQ(Names(report), (std::vector<std::string>{"ZrtMt_BSInitalize", "ZrtMt_SetNotifyCallback", "ZrtMt_VCInit",
                                                     "ZrtMt_DiagnoseInit", "ZrtMt_MGInit", "ZrtMt_CMInit",
                                                     "ZrtMt_IMInit", "ZrtMt_DCSInit", "ZrtMt_CreateSession"}));
  for (const auto& s : report) EXPECT_TRUE(s.ok) << s.name << " code " << s.code;
  EXPECT_EQ(ZrtMt_VCIsInited(), 1u);
  EXPECT_EQ(ZrtMt_DiagnoseIsInited(), 1u);
  EXPECT_EQ(ZrtMt_MGIsInited(), 1u);
  EXPECT_EQ(ZrtMt_IMIsInited(), 1u);
  EXPECT_EQ(ZrtMt_DCSIsInited(), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
  EXPECT_EQ(CheckBsSession(1), 0u);
  // The data-conference package started before the session: the session has
  // its function set.
  EXPECT_EQ(CheckDcsSession(1), 0u);
  // The session opens its login with the gateway.
  EXPECT_TRUE(access_.Prepone(ev::Ev_MT_BLL_HandShake_Req).Found());

  // The login's answer reaches the owner's callback: notification "1025",
  // recorded in the report.
  LoginAnswer(true);
  Drain();
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].name, "1025");
  EXPECT_EQ(ctrltest::CtrlTest::ValueOf<TMtcLoginRet_Api>(notes[0], "TMtcLoginRet_Api").dwResult, 1u);
  const auto after = MtEntityPtr()->StartReport();
  ASSERT_EQ(after.size(), report.size() + 1);
  EXPECT_EQ(after.back().name, "session 1 login");
  EXPECT_TRUE(after.back().ok);
  EXPECT_EQ(MtEntityPtr()->FailedStep(), nullptr);
  EXPECT_EQ(print_.CountContaining("failed"), 0u);
}

TEST_F(FrameApiTest, ASecondCreateApiInstancesStartsNoPackageTwiceAndItsSessionFails) {
  ASSERT_TRUE(MtEntityPtr()->SetInnerPwd("frame-inner-secret"));
  CreateApiInstances(0);
  const size_t first = MtEntityPtr()->StartReport().size();
  CreateApiInstances(0);
  auto report = MtEntityPtr()->StartReport();
  ASSERT_GE(report.size(), first);
  report.erase(report.begin(), report.begin() + static_cast<long>(first));
  EXPECT_EQ(Names(report), (std::vector<std::string>{"ZrtMt_SetNotifyCallback", "ZrtMt_CreateSession"}));
  ASSERT_EQ(report.size(), 2u);
  EXPECT_TRUE(report[0].ok);
  EXPECT_FALSE(report[1].ok) << "one session for the local application type";
  EXPECT_EQ(report[1].code, static_cast<uint32_t>(ERR_MTAPI_BS_SESSION_FULL));
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
  EXPECT_EQ(print_.Count("start step ZrtMt_CreateSession failed (code " +
                         std::to_string(ERR_MTAPI_BS_SESSION_FULL) + ")\n"),
            1u);
  // The callback is still the owner's: the first session's login arrives.
  LoginAnswer(true);
  Drain();
  EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(FrameApiTest, AnotherApplicationTypeStartsThePackagesButCreatesNoSession) {
  ASSERT_EQ(bus_.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);  // the core is up already
  bus_.RunUntilIdle();
  CreateApiInstances(1);
  EXPECT_EQ(Names(MtEntityPtr()->StartReport()),
            (std::vector<std::string>{"ZrtMt_SetNotifyCallback", "ZrtMt_VCInit", "ZrtMt_DiagnoseInit",
                                      "ZrtMt_MGInit", "ZrtMt_CMInit", "ZrtMt_IMInit", "ZrtMt_DCSInit"}));
  EXPECT_EQ(ZrtMt_VCIsInited(), 1u);
  EXPECT_EQ(ZrtMt_IMIsInited(), 1u);
  EXPECT_EQ(ZrtMt_DCSIsInited(), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
  access_.ExpectNone(ev::Ev_MT_BLL_HandShake_Req);
}

// The service modules through session 1 of the real API: the owner asks
// for them in order, the media pair never, mtrtcservice only with RTC.
class FrameModulesTest : public ctrltest::CtrlApiTest {
 protected:
  void ExpectModules(const std::vector<std::string>& aliases) {
    for (const std::string& alias : aliases) {
      SCOPED_TRACE(alias);
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SrvStart_Cmd, {{"mt.TString", "value: \"" + alias + "\""}}, 1));
    }
    ExpectNothingPosted();
  }
};

TEST_F(FrameModulesTest, WithoutRtcTheSevenModulesInOrder) {
  MtEntityPtr()->EnableServiceModules(0, 0);
  ExpectModules({"agent", "misc", "rest", "im", "vod", "dcs", "upgrade"});
  for (const auto& s : MtEntityPtr()->StartReport()) EXPECT_TRUE(s.ok) << s.name;
  EXPECT_EQ(print_.CountContaining("failed"), 0u);
}

TEST_F(FrameModulesTest, WithRtcTheRtcServiceAfterIm) {
  MtEntityPtr()->EnableServiceModules(1, 0);
  ExpectModules({"agent", "misc", "rest", "im", "mtrtcservice", "vod", "dcs", "upgrade"});
}

TEST_F(FrameModulesTest, TheMediaFlagAddsTheMediaPair) {
  MtEntityPtr()->EnableServiceModules(0, 1);
  ExpectModules({"agent", "misc", "rest", "im", "mtmp", "mtpa", "vod", "dcs", "upgrade"});
}

}  // namespace
