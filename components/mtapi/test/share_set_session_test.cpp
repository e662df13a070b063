// The configuration road through a real API session of this process: an
// entry function on the caller's thread posts its command on session 1, the
// bus takes it to the terminal service (a fake peer subscribed to it), and
// the notification the access application (a fake peer too) delivers to the
// session reaches the observer on the API task.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "mtbasefset.h"
#include "mtapi/mtapi.h"
#include "mtapi_baseapi.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

struct ShareSessionEvent {
  uint32_t event;
  std::vector<uint8_t> p1;
  uint16_t session;
  std::thread::id thread;
};
std::mutex g_shareSessionLock;
std::vector<ShareSessionEvent> g_shareSessionEvents;

uint32_t ShareSessionObserver(uint32_t event, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t session) {
  ShareSessionEvent e{event, {}, session, std::this_thread::get_id()};
  if (p1) e.p1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  std::lock_guard<std::mutex> g(g_shareSessionLock);
  g_shareSessionEvents.push_back(std::move(e));
  return 0;
}

std::vector<ShareSessionEvent> ShareSessionEventsOf(uint32_t event) {
  std::lock_guard<std::mutex> g(g_shareSessionLock);
  std::vector<ShareSessionEvent> out;
  for (const auto& e : g_shareSessionEvents)
    if (e.event == event) out.push_back(e);
  return out;
}

class ShareSetSessionTest : public coretest::CoreApiTest {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_shareSessionLock);
      g_shareSessionEvents.clear();
    }
    ASSERT_EQ(Init(0), 0u);
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&ShareSessionObserver), 0u);
    TMtCreateSessionParam_Api p = LocalParam();
    uint32_t id = 0;
    ASSERT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
    ASSERT_EQ(id, 1u);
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
  void Deliver(const CMtMsg& msg) {
    std::string wire;
    ASSERT_TRUE(msg.Encode(wire));
    ASSERT_EQ(access_.PostRaw(0x6E0001, kEvMtApiPlain, wire.data(), uint16_t(wire.size())), 0);
    bus_.RunUntilIdle();
  }
  mtbustest::FakePeer svc_;
};

TEST_F(ShareSetSessionTest, MtuGoesOutAndItsNotificationReachesTheObserverOnTheApiTask) {
  EXPECT_EQ(ZrtMt_CFGCheckDataShare(1), 0u);
  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 1), 0u);
  mt::TU32 mtu;
  mtu.set_value(1400);
  svc_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtu);

  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Ntf);
  ntf.AddBody(mtu);
  Deliver(ntf);
  const auto events = ShareSessionEventsOf(1061);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].session, 1u);
  ASSERT_EQ(events[0].p1.size(), 4u);
  uint32_t got = 0;
  std::memcpy(&got, events[0].p1.data(), 4);
  EXPECT_EQ(got, 1400u);
  EXPECT_NE(events[0].thread, std::this_thread::get_id()) << "delivered on the API task";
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
  mt::TU32 volume;
  volume.set_value(12);
  mt::TBOOL32 soft;
  soft.set_value(true);
  svc_.Expect(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd).WithBodyCount(2).With(volume).With(soft);

  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "admin");
  std::strcpy(account.achPassword, "s3cret!");
  EXPECT_EQ(ZrtMt_CFGSetTelnetFtpUserInfoCfg(account, 1), 0u);
  mt::TBytes user, pwd;
  user.set_value("YWRtaW4=");
  pwd.set_value("czNjcmV0IQ==");
  svc_.Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd).WithBodyCount(2).With(user).With(pwd);

  // The stack's form of the volume notification: one value, the flag from the name.
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf);
  ntf.AddBody(volume);
  Deliver(ntf);
  const auto events = ShareSessionEventsOf(1117);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].p1.size(), 4u);
}

}  // namespace
