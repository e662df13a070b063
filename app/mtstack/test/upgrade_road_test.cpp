// The upgrade and misc components on the whole stack: the session starts
// both; the terminal service's upgrade module, played by a fake peer, asks
// for a check against the fake upgrade server, which answers with its
// recommended version; the misc component answers a bandwidth test during
// an RTC call at once. After the stop the upgrade applications are still
// there: they end with the process.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sustest/fake_sus.h"
#include "zur/app.h"
#include "zurtest/temp_dir.h"

namespace upgraderoad {
namespace {

using mtbustest::FakePeer;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

bool Running(uint16_t appId) {
  CAppRef app(appId);
  if (!app) return false;
  const auto* ins = dynamic_cast<const CAbstractIns*>(app->GetInstance(1));
  return ins != nullptr && ins->GetInsState() == CAbstractIns::emInsRunning;
}

std::vector<std::string> ThreadsLeft(const WholeStack& stack, const std::set<std::string>& of) {
  std::vector<std::string> left;
  for (const std::string& name : stack.NewThreads()) {
    if (of.count(name) != 0) left.push_back(name);
  }
  return left;
}

TEST(UpgradeRoad, SessionStartsUpgradeAndMiscAndACheckFindsTheRecommendedVersion) {
  const std::string files = zurtest::MakeTempDir("upgraderoad");
  ASSERT_FALSE(files.empty());
  sustest::FakeSus sus(files);
  ASSERT_TRUE(sus.Start());
  WholeStack stack({.mediaPeer = false});
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.PumpUntil([] { return Running(kMtUpgradeApp) && Running(kMtMiscApp); }))
      << "the session's start of \"upgrade\" and \"misc\" did not come up";

  FakePeer& module = stack.StandIn("upgrademodule", {ev::Ev_MT_ServerState_Ntf, ev::Ev_MT_CheckUpgradeResult_Ntf,
                                                      ev::Ev_MT_UpgradeVersionInfo_Ntf,
                                                      ev::Ev_MT_UpgradeDisconnectServer_Ntf});
  FakePeer& misc = stack.StandIn("miscmodule", {ev::Ev_MT_BandwidthTestResult_Ntf});
  stack.Bus().RunUntilIdle();

  mt::TMTUpgradeClientInfo check;
  check.mutable_server_info()->set_server_ip(inet_addr("127.0.0.1"));
  check.mutable_server_info()->set_port(sus.Port());
  check.mutable_dev_info()->set_dev_type("road terminal type");
  check.mutable_dev_info()->set_e164("1234567");
  check.mutable_dev_info()->set_cur_soft_ver("5.0.1.2");
  module.Send(ev::Ev_MT_CheckUpgrade_Cmd, check);

  mt::TU32 ok;
  ok.set_value(0);
  module.Await(ev::Ev_MT_CheckUpgradeResult_Ntf, kWait).With(ok);
  mtbustest::Expectation info = module.Await(ev::Ev_MT_UpgradeVersionInfo_Ntf, kWait);
  ASSERT_TRUE(info.Found());
  const auto* list = info.Msg().GetBody<mt::TMTUpgradeVersionInfoList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->ver_list_size(), 1);
  EXPECT_FALSE(list->ver_list(0).soft_ver().empty());
  const std::optional<sustest::SusLine> reg = sus.WaitLine("REQ", "reg");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->Field("dev"), "road terminal type") << reg->text;
  EXPECT_EQ(reg->Field("ver"), "5.0.1.2") << reg->text;

  // Cancelled, the run ends and the connection with it.
  module.Send(ev::Ev_MT_CancelCheckUpgrade_Cmd);
  module.Await(ev::Ev_MT_UpgradeDisconnectServer_Ntf, kWait);

  // The bandwidth test during an RTC call: the full rate at once.
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallConnected);
  call.set_conf_protocol(mt::emrtc);
  ASSERT_EQ(mtDscSetData("emMt_Rt_CallInfo", &call), 0);
  mt::TMtNTSAddr nts;
  nts.set_ip(inet_addr("127.0.0.1"));
  nts.set_port(5000);
  misc.Send(ev::Ev_MT_BandwidthTest_Cmd, nts);
  mtbustest::Expectation result = misc.Await(ev::Ev_MT_BandwidthTestResult_Ntf, kWait);
  ASSERT_TRUE(result.Found());
  const auto* status = result.Msg().GetBody<mt::TMTNetStatus>(0);
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->is_timeout());
  EXPECT_EQ(status->up_bandwidth_info().band_width(), 8192u);
  EXPECT_EQ(status->down_bandwidth_info().band_width(), 8192u);

  EXPECT_EQ(stack.StopAll(), 0);
  // The upgrade application, its connection and the file-receive threads
  // end with the process by design; misc ends with the stop.
  const std::vector<std::string> left =
      ThreadsLeft(stack, {"upgrade", "ConnectSus", "FileRcvThreadMg", "FileRcvThreadAp", "misc"});
  EXPECT_EQ(std::count(left.begin(), left.end(), "misc"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "upgrade"), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), "ConnectSus"), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), "FileRcvThreadMg"), 1);  // thread names keep 15 characters
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace upgraderoad
