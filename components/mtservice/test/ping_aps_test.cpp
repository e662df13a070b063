// The ping application "pingtest" as the service starts it: address checks
// from the login side announce their candidates in order, the next request
// walks on (and past the last names nothing), the exit request stops
// everything. Real bus, real service start; the login side is a fake peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "ping/mtservicepinghandler.h"
#include "service_test_util.h"
#include "structcfg.pb.h"

namespace {

using mtbustest::FakePeer;

const uint32_t kPingApsIid = MtAppInsId(kMtPingTestApp);

mt::TMtAPSAddrFromSrv PingApsList(const std::vector<uint32_t>& ips) {
  mt::TMtAPSAddrFromSrv list;
  for (uint32_t ip : ips) {
    mt::TMtAPSSvrAddr* entry = list.add_srv_list();
    entry->set_domain("aps.example.test");
    entry->set_aps_login_ip(ip);
    entry->set_aps_login_port(60090);
  }
  return list;
}

mt::TMTServerAddress PingApsAddr(uint32_t ip) {
  mt::TMTServerAddress addr;
  addr.set_ip(ip);
  return addr;
}

class PingApsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    login_ = fx_.Bus().Fake("login");
    login_.Subscribe({ev::Ev_MT_ChangeAps_Ntf});
    asker_ = fx_.Bus().Fake("asker");
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    fx_.Bus().RunUntilIdle();
  }
  void Send(const CMtMsg& msg) {
    asker_.Send(msg);
    fx_.Bus().RunUntilIdle();
  }
  // The next announcement: from pingtest, to the subscribers only (the
  // asker, who does not subscribe, never gets it).
  void ExpectAnnounced(uint32_t ip) {
    login_.Expect(ev::Ev_MT_ChangeAps_Ntf).From(kPingApsIid).WithBodyCount(1).With(PingApsAddr(ip));
  }
  void ExpectQuiet() {
    login_.ExpectNothingElse();
    asker_.ExpectNothingElse();
  }

  mtservicetest::ServiceFixture fx_;
  FakePeer login_;
  FakePeer asker_;
};

constexpr uint32_t kPingIpA = 0x0A01A8C0;  // 192.168.1.10
constexpr uint32_t kPingIpB = 0x0B01A8C0;
constexpr uint32_t kPingIpC = 0x0C01A8C0;

TEST_F(PingApsTest, CandidatesAreAnnouncedInOrderThenNothing) {
  struct Case {
    const char* name;
    std::vector<uint32_t> list;       // the check's addresses
    std::vector<uint32_t> announced;  // the check's, then one per next request
  };
  const Case cases[] = {
      {"three", {kPingIpA, kPingIpB, kPingIpC}, {kPingIpA, kPingIpB, kPingIpC}},
      {"one", {kPingIpB}, {kPingIpB}},
      {"entry without address skipped", {kPingIpA, 0, kPingIpC}, {kPingIpA, kPingIpC}},
      // A new check replaces the old list and starts from its first.
      {"again", {kPingIpC, kPingIpA}, {kPingIpC, kPingIpA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList(c.list)));
    ExpectAnnounced(c.announced[0]);
    ExpectQuiet();
    for (size_t i = 1; i < c.announced.size(); ++i) {
      Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req));
      ExpectAnnounced(c.announced[i]);
      ExpectQuiet();
    }
    // Every candidate was handed out: further requests name nothing, the
    // first candidate included.
    for (int extra = 0; extra < 2; ++extra) {
      Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req));
      ExpectQuiet();
    }
  }
}

TEST_F(PingApsTest, ChecksWithoutCandidatesAnnounceNothing) {
  struct Case {
    const char* name;
    CMtMsg msg;
  };
  mt::TU32 other;
  other.set_value(7);
  const Case cases[] = {
      {"no body", svctest::Msg(ev::Ev_MT_CheckPing_Req)},
      {"another record", svctest::Msg(ev::Ev_MT_CheckPing_Req, other)},
      {"empty list", svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList({}))},
      {"only entries without address", svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList({0, 0}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(c.msg);
    Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req));
    ExpectQuiet();
  }
}

TEST_F(PingApsTest, ExitStopsAndEmptiesUntilTheNextCheck) {
  Send(svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList({kPingIpA, kPingIpB})));
  ExpectAnnounced(kPingIpA);
  Send(svctest::Msg(ev::Ev_MT_ExitAllThread_Req));
  ASSERT_TRUE(CMtServicePingHandler::Exists());
  EXPECT_TRUE(CMtServicePingHandler::GetInstance()->IsStopped());
  EXPECT_TRUE(CMtServicePingHandler::GetInstance()->Candidates().empty());
  Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req));
  ExpectQuiet();

  Send(svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList({kPingIpB, kPingIpC})));
  EXPECT_FALSE(CMtServicePingHandler::GetInstance()->IsStopped());
  ExpectAnnounced(kPingIpB);
  Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req));
  ExpectAnnounced(kPingIpC);
  ExpectQuiet();
}

// The service stop ends pingtest and its handler; a new start subscribes
// again, once.
TEST_F(PingApsTest, RestartSubscribesOnce) {
  ASSERT_EQ(fx_.StopNow("mtservice"), 1);
  EXPECT_FALSE(CMtServicePingHandler::Exists());
  fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  fx_.Bus().RunUntilIdle();
  Send(svctest::Msg(ev::Ev_MT_CheckPing_Req, PingApsList({kPingIpC})));
  ExpectAnnounced(kPingIpC);
  ExpectQuiet();
}

}  // namespace
