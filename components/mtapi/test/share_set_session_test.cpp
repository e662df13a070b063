// The configuration road through a real API session of this process: an
// entry function on the caller's thread posts its command on session 1, the
// bus takes it to the terminal service (a fake peer subscribed to it), and
// the notification the access application (a fake peer too) delivers to the
// session reaches the observer on the API task.

#include <gtest/gtest.h>

#include <cstring>

#include "core_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtbasefset.h"
#include "mtapi/mtapi.h"
#include "mtapi_baseapi.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"

namespace {

class ShareSetSessionTest : public coretest::CoreApiTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartSessionOne(), 1u);
    bus_.RunUntilIdle();
    // Logged in as the access application's answer would leave it: the
    // session's commands go to the bus.
    void* set = nullptr;
    ASSERT_EQ(QueryBsSessionIF(1, IID_IMtBaseFSet, &set), 0u);
    auto* base = static_cast<IMtBaseFSet*>(static_cast<IMtApiIF*>(set));
    (void)base->SetLoginState(1);
    base->Release();
    svc_ = bus_.Fake("mtservice");
    svc_.Subscribe({ev::Ev_MT_BLL_SetMTUCfg_Cmd, ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd,
                    ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd});
    bus_.RunUntilIdle();
  }
  // The access application delivers a notification to session 1.
  void DeliverNtf(const CMtMsg& msg) {
    Deliver(msg, kEvMtApiPlain);
    bus_.RunUntilIdle();
  }
  mtbustest::FakePeer svc_;
};

TEST_F(ShareSetSessionTest, MtuGoesOutAndItsNotificationReachesTheObserverOnTheApiTask) {
  EXPECT_EQ(ZrtMt_CFGCheckDataShare(1), 0u);
  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 1), 0u);
  const mt::TU32 mtu = mtpbtest::U32(1400);
  svc_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtu);

  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Ntf);
  ntf.AddBody(mtu);
  DeliverNtf(ntf);
  const auto events = coretest::CoreObserver::EventsOf(1061);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sessionId, 1u);
  ASSERT_EQ(events[0].data.size(), 4u);
  uint32_t got = 0;
  std::memcpy(&got, events[0].data.data(), 4);
  EXPECT_EQ(got, 1400u);
  CAppRef app(kMtApiApp);
  ASSERT_TRUE(app);
  EXPECT_EQ(events[0].task, app->m_hTask) << "delivered on the API task";
}

TEST_F(ShareSetSessionTest, RefusedValuesAndUnknownSessionsPostNothing) {
  TMTMainVideoPriorCfg_Api empty{};
  EXPECT_EQ(ZrtMt_CFGSetCallProtocolCfg(99, 1), 1u);
  EXPECT_EQ(ZrtMt_CFGSetPriVidPriorCfg(&empty, 1), 1u);
  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 2), 1u);
  EXPECT_EQ(ZrtMt_CFGCheckDataShare(2), 1u);
  bus_.RunUntilIdle();
  svc_.ExpectNothingElse();
}

TEST_F(ShareSetSessionTest, OutputVolumeAndAccountThroughTheEntryFunctions) {
  EXPECT_EQ(ZrtMt_CFGSetAudVolOutCfg(12, 1, 1), 0u);
  const mt::TU32 volume = mtpbtest::U32(12);
  svc_.Expect(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd).WithBodyCount(2).With(volume).With(mtpbtest::Bool(true));

  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "admin");
  std::strcpy(account.achPassword, "s3cret!");
  EXPECT_EQ(ZrtMt_CFGSetTelnetFtpUserInfoCfg(account, 1), 0u);
  svc_.Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd)
      .WithBodyCount(2)
      .With(mtpbtest::Bytes("YWRtaW4="))
      .With(mtpbtest::Bytes("czNjcmV0IQ=="));

  // The stack's form of the volume notification: one value, the flag from the name.
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf);
  ntf.AddBody(volume);
  DeliverNtf(ntf);
  const auto events = coretest::CoreObserver::EventsOf(1117);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].data.size(), 4u);
}

}  // namespace
