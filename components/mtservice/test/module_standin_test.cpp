// The neighbouring modules' entry points that the rest of the service calls:
// the agent's reports, the contact lookups.

#include <string>

#include <gtest/gtest.h>

#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceimhandler.h"
#include "modules/mtserviceupgradehandler.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

using mtbustest::FakePeer;

const uint32_t kStandinServiceIid = MtAppInsId(kMtServiceApp);

TEST(ModuleAgent, ReportsGoToTheSubscribersOnly) {
  mtservicetest::ServiceFixture fx;
  FakePeer agent = fx.Bus().Fake("agent");
  agent.Subscribe({ev::Ev_MT_Agent_ConfStatus_Cmd, ev::Ev_MT_Agent_NetInfo_Cmd, ev::Ev_MT_Agent_Report_ConSrvs_Cmd});
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  auto* module = static_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
  ASSERT_NE(module, nullptr);

  mt::TAgentConfStatus status;
  status.set_conf_status(mt::emCallMCC);
  status.set_mt_e164("1234");
  status.set_bitrate(1024);
  EXPECT_EQ(module->OnConfStatusCmd(status, 1), 1u);
  mt::TNetUsedInfo net;
  net.set_ip(0x0100000A);
  net.set_dns(0x08080808);
  net.set_gateway_ip(0xFE00000A);
  EXPECT_EQ(module->OnNetInfoCmd(net), 1u);
  mt::TServerInfos servers;
  servers.add_svr_infos();
  EXPECT_EQ(module->OnReportConSrvsCmd(servers), 1u);
  fx.Bus().RunUntilIdle();
  agent.Expect(ev::Ev_MT_Agent_ConfStatus_Cmd).From(kStandinServiceIid).WithBodyCount(2).With(status).With(mtpbtest::Bool(true));
  // The agent takes the network settings as three dotted texts.
  mt::TNMSNetInfo netText;
  netText.set_ip("10.0.0.1");
  netText.set_dns("8.8.8.8");
  netText.set_gateway("10.0.0.254");
  agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).From(kStandinServiceIid).WithBodyCount(1).With(netText);
  agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kStandinServiceIid).WithBodyCount(1).With(servers);
  agent.ExpectNothingElse();
}

// (The security module's strong authentication: sec_auth_test.cpp.)
TEST(ModuleStandIns, ContactsAreLookedUpWhole) {
  CMtServiceImHandler* im = CMtServiceImHandler::GetInstance();
  for (const char* e164 : {"1001", "alice"}) {
    mt::TImFriendInfo contact;
    contact.set_e164(e164);
    im->m_lstFriendInfo.push_back(contact);
  }
  // (The address book's contacts: bridge_record_book_test.cpp.)
  struct Case {
    const char* text;
    bool im;
  } const cases[] = {
      {"", false}, {"1001", true}, {"100", false}, {"alice", true}, {"bob", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(im->IsFriendByE164(c.text) == 1, c.im) << c.text;
  }
  im->Exit();

  CMtServiceUpgradeHandler* upgrade = CMtServiceUpgradeHandler::GetInstance();
  EXPECT_EQ(upgrade->CheckUpgradeStatusForCall(), 1u);
  upgrade->m_bIsInDownloadFile = 1;
  EXPECT_EQ(upgrade->CheckUpgradeStatusForCall(), 1u);  // the call is allowed, and noted
  EXPECT_EQ(upgrade->m_bIsInDownloadFileBefore, 1u);
  upgrade->Exit();
}

}  // namespace
