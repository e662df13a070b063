// The bus application on the platform: delivery to the header's session and
// to the subscribers, session ids, subscriptions, records, keep-alive.

#include <gtest/gtest.h>

#include "msg_bus.h"
#include "mtbustest/bus_harness.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;

using mtpbtest::U32;

CMtMsg Msg(const char* name, const std::string& sessionId = "", std::vector<std::string> path = {}) {
  CMtMsg m;
  m.SetMsgId(name);
  m.SetSessionId(sessionId);
  m.SetReqPath(path);
  return m;
}

class DispatchRouting : public ::testing::Test {
 protected:
  BusHarness bus;
  FakePeer svc = bus.Fake("mtservice");
  FakePeer cfg = bus.Fake("cfgsrv");
  FakePeer api = bus.Fake("api");
};

TEST_F(DispatchRouting, NotificationReachesEverySubscriberWithTheSendersKey) {
  svc.Subscribe({ev::Ev_MT_Aec_Ntf});
  api.Subscribe({ev::Ev_MT_Aec_Ntf, ev::Ev_MT_Other_Ntf});
  bus.RunUntilIdle();

  // Whatever the sender wrote as session id, deliveries carry its own key.
  CMtMsg ntf = Msg(ev::Ev_MT_Aec_Ntf, "garbage");
  ntf.AddBody(U32(7));
  cfg.Send(ntf);
  bus.RunUntilIdle();

  svc.Expect(ev::Ev_MT_Aec_Ntf).With(U32(7)).WithSession(cfg.Key());
  api.Expect(ev::Ev_MT_Aec_Ntf).With(U32(7)).WithSession(cfg.Key());
  svc.ExpectNothingElse();
  api.ExpectNothingElse();
  cfg.ExpectNothingElse();
}

TEST_F(DispatchRouting, RequestGoesToTheNamedSessionAndTheReplyFindsTheRequester) {
  cfg.Subscribe({ev::Ev_MT_GetAec_Req});
  bus.RunUntilIdle();

  // The requester names nobody: subscribers only, the path travels as is.
  svc.Send(Msg(ev::Ev_MT_GetAec_Req, "", {"7209985*0"}));
  bus.RunUntilIdle();
  const auto req = cfg.Expect(ev::Ev_MT_GetAec_Req).WithSession(svc.Key()).WithPath({"7209985*0"});
  ASSERT_TRUE(req.Found());

  // The answer names the requester's key: it goes there and nowhere else.
  CMtMsg rsp = Msg(ev::Ev_MT_GetAec_Rsp, req.Msg().GetSessionId(), req.Msg().GetReqPath());
  rsp.AddBody(U32(1));
  cfg.Send(rsp);
  bus.RunUntilIdle();
  svc.Expect(ev::Ev_MT_GetAec_Rsp).With(U32(1)).WithSession(cfg.Key()).WithPath({"7209985*0"});
  svc.ExpectNothingElse();
  api.ExpectNothingElse();
  cfg.ExpectNothingElse();
}

TEST_F(DispatchRouting, NamedSessionThatAlsoSubscribedReceivesTwice) {
  svc.Subscribe({ev::Ev_MT_GetAec_Rsp});
  api.Subscribe({ev::Ev_MT_GetAec_Rsp});
  bus.RunUntilIdle();
  cfg.Send(Msg(ev::Ev_MT_GetAec_Rsp, svc.Key()));
  bus.RunUntilIdle();
  svc.Expect(ev::Ev_MT_GetAec_Rsp).WithSession(cfg.Key());  // as the named session
  svc.Expect(ev::Ev_MT_GetAec_Rsp).WithSession(cfg.Key());  // as a subscriber
  api.Expect(ev::Ev_MT_GetAec_Rsp);
  svc.ExpectNothingElse();
  api.ExpectNothingElse();
}

TEST_F(DispatchRouting, SenderThatSubscribedItsOwnMessageGetsItBack) {
  svc.Subscribe({ev::Ev_MT_Echo_Ntf});
  bus.RunUntilIdle();
  svc.Send(ev::Ev_MT_Echo_Ntf, U32(3));
  bus.RunUntilIdle();
  svc.Expect(ev::Ev_MT_Echo_Ntf).With(U32(3)).WithSession(svc.Key());
  svc.ExpectNothingElse();
}

TEST_F(DispatchRouting, OnlyDigitsStarDigitsNameASession) {
  api.Subscribe({ev::Ev_MT_X_Ntf});
  bus.RunUntilIdle();
  const std::string svcIns = std::to_string(svc.InsId());
  const struct {
    std::string sessionId;
    bool toSvc;
  } cases[] = {
      {"", false},
      {svcIns, false},                        // no asterisk
      {"*0", false},
      {svcIns + "*", false},
      {"+" + svcIns + "*0", false},           // a sign is not a digit
      {svcIns + "*0x", false},
      {"12345678901*0", false},               // 11 digits before the asterisk
      {"0*0", false},                         // instance 0 is nobody
      {svcIns + "*0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("session id '" + c.sessionId + "'");
    cfg.Send(Msg(ev::Ev_MT_X_Ntf, c.sessionId));
    bus.RunUntilIdle();
    if (c.toSvc) svc.Expect(ev::Ev_MT_X_Ntf).WithSession(cfg.Key());
    svc.ExpectNothingElse();
    api.Expect(ev::Ev_MT_X_Ntf).WithSession(cfg.Key());
    api.ExpectNothingElse();
  }
}

TEST_F(DispatchRouting, SubscriptionCommandsStopAtTheBus) {
  api.Subscribe({ev::Ev_MT_Subscribe_Cmd, ev::Ev_MT_UnSubscribe_Cmd});
  bus.RunUntilIdle();
  // Without a TSubsMsgID body nothing is registered and nothing forwarded.
  svc.Send(ev::Ev_MT_Subscribe_Cmd, U32(1));
  svc.Send(ev::Ev_MT_Subscribe_Cmd);
  svc.Subscribe({ev::Ev_MT_Y_Ntf});
  svc.Unsubscribe({ev::Ev_MT_Y_Ntf});
  bus.RunUntilIdle();
  api.ExpectNothingElse();

  cfg.Send(ev::Ev_MT_Y_Ntf);
  bus.RunUntilIdle();
  svc.ExpectNothingElse();  // unsubscribed
  const auto failed = CMsgBus::GetInstance()->GetRecord(1).Snapshot();
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back().name, ev::Ev_MT_Y_Ntf);  // no live subscriber: a failure record
}

TEST_F(DispatchRouting, UnsubscribeStopsOnlyThatSessionAndThoseNames) {
  svc.Subscribe({ev::Ev_MT_A_Ntf, ev::Ev_MT_B_Ntf});
  api.Subscribe({ev::Ev_MT_A_Ntf});
  bus.RunUntilIdle();
  svc.Unsubscribe({ev::Ev_MT_A_Ntf});
  bus.RunUntilIdle();
  cfg.Send(ev::Ev_MT_A_Ntf);
  cfg.Send(ev::Ev_MT_B_Ntf);
  bus.RunUntilIdle();
  svc.Expect(ev::Ev_MT_B_Ntf);
  svc.ExpectNothingElse();
  api.Expect(ev::Ev_MT_A_Ntf);
  api.ExpectNothingElse();
}

TEST_F(DispatchRouting, RecordsKeepTheNewestDeliveries) {
  api.Subscribe({ev::Ev_MT_R_Ntf});
  bus.RunUntilIdle();
  mtsetdisprcount(3);
  for (uint32_t i = 0; i < 5; ++i) cfg.Send(ev::Ev_MT_R_Ntf, U32(i));
  cfg.Send(ev::Ev_MT_Nobody_Ntf);
  bus.RunUntilIdle();
  for (uint32_t i = 0; i < 5; ++i) api.Expect(ev::Ev_MT_R_Ntf).With(U32(i));

  const auto ok = CMsgBus::GetInstance()->GetRecord(0).Snapshot();
  ASSERT_EQ(ok.size(), 3u);
  for (const auto& e : ok) {
    EXPECT_EQ(e.name, ev::Ev_MT_R_Ntf);
    EXPECT_EQ(e.src.dwInsId, cfg.InsId());
    EXPECT_EQ(e.dst.dwInsId, api.InsId());
    EXPECT_EQ(e.type, 1);
  }
  const auto failed = CMsgBus::GetInstance()->GetRecord(1).Snapshot();
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back().name, ev::Ev_MT_Nobody_Ntf);
  EXPECT_EQ(failed.back().src.dwNodeId, kNoNode);  // recorded as nobody to nobody

  mtsetdisprcount(0);  // runs on the bus's task
  bus.RunUntilIdle();
  EXPECT_TRUE(CMsgBus::GetInstance()->GetRecord(0).Snapshot().empty());
}

TEST_F(DispatchRouting, DeliveryToAGoneInstanceIsRecordedAsFailed) {
  // A session named in the header that has no application behind it.
  cfg.Send(Msg(ev::Ev_MT_Lost_Rsp, "262145*0"));  // application 4, instance 1
  bus.RunUntilIdle();
  const auto failed = CMsgBus::GetInstance()->GetRecord(1).Snapshot();
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front().name, ev::Ev_MT_Lost_Rsp);
  EXPECT_EQ(failed.front().dst.dwInsId, 262145u);
  EXPECT_EQ(failed.front().type, 0);
}

// The bus reports to the service manager (instance 0x660001) directly.
TEST(DispatchKeepAlive, StartResultKeepAlivesAndEndResult) {
  BusHarness bus(BusHarnessOptions{.manualClock = true, .startDispatch = false});
  FakePeer sys = bus.Fake("MtSysCtrl");
  if (CMsgBus* b = CMsgBus::GetInstance()) b->Reset();
  // Timers fire on 100 ms wheel steps of the platform clock: start on a
  // step, so that every keep-alive falls due exactly on one.
  if (const uint64_t into_step = bus.NowMs() % 100; into_step != 0)
    bus.AdvanceBy(std::chrono::milliseconds(100 - into_step));
  bus.Start("dispatch", [] { return MtDispatchStart(nullptr); });

  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("dispatch");
  info.set_mtaid(107);
  info.set_time(10000);
  mt::TBOOL32 yes;
  yes.set_value(true);
  mt::TString version;
  version.set_value("mtdispatch-1.1.20140411");
  sys.Expect(ev::Ev_MT_SrvStartResult_Ntf).With(yes).With(info).With(version).WithBodyCount(3);
  sys.ExpectNothingElse();

  // The first keep-alive comes exactly 5000 ms after the start, then exactly
  // one every 5000 ms (the handler re-arms the timer): none a step early,
  // one on the step.
  for (int i = 0; i < 4; ++i) {
    bus.AdvanceBy(4900ms);
    sys.ExpectNone(ev::Ev_MT_SrvKeepAlive_Ntf);
    sys.ExpectNothingElse();
    bus.AdvanceBy(100ms);
    sys.Expect(ev::Ev_MT_SrvKeepAlive_Ntf).With(U32(107)).WithBodyCount(1);
    sys.ExpectNothingElse();
  }

  // The stop, on the same manual clock, comes before the next keep-alive.
  bus.AdvanceBy(4900ms);
  EXPECT_EQ(bus.Call([] { return MtDispatchStop(); }), 1);
  mt::TBOOL32 no;
  no.set_value(false);
  sys.Expect(ev::Ev_MT_SrvEndtResult_Ntf).With(no).With(U32(107));
  sys.ExpectNothingElse();
  bus.AdvanceBy(5000ms);  // its timer went with it
  sys.ExpectNothingElse();
  EXPECT_EQ(bus.Call([] { return MtDispatchStop(); }), 1);  // not running: nothing to do
  sys.ExpectNothingElse();

  // A restart keeps the tables and reports again.
  EXPECT_EQ(bus.Call([] { return MtDispatchStart(nullptr); }), 1);
  EXPECT_EQ(bus.Call([] { return MtDispatchStart(nullptr); }), 1);  // already running
  sys.Expect(ev::Ev_MT_SrvStartResult_Ntf);
  sys.ExpectNothingElse();
  EXPECT_EQ(bus.Call([] { return MtDispatchStop(); }), 1);
  sys.Expect(ev::Ev_MT_SrvEndtResult_Ntf);
  sys.ExpectNothingElse();
}

}  // namespace
