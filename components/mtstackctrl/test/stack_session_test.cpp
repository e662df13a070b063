// A desktop session through the running stack: it hand-shakes and logs in at
// the access gateway, asks for a registered component with the desktop name
// of the start command, and the terminal service's system control renames it
// for the service manager, which starts the component; its start result comes
// back to the session under the desktop name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtstackctrl/mtstackctrl.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/app.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace {

constexpr char kInnerPwd[] = "session-test-inner-secret";

TTerminalInfo_Api Record() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  std::strncpy(r.achSoftwareVer, "V7.0.0.1.20261217", sizeof r.achSoftwareVer - 1);
  return r;
}

using mtpbtest::Str;

TEST(StackSession, DesktopStartCommandReachesTheServiceManagerAndItsResultComesBack) {
  const std::string base = zurtest::MakeTempDir("mtstacksession");
  ASSERT_FALSE(base.empty());
  // With its "/", as mtstack gives it: the path table appends some rows
  // without one ("./conf/netlog/").
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});  // real clock
    ASSERT_EQ(bus.Call([] { return MtStackStart(Record()); }), 0);
    ASSERT_FALSE(CAppRef(121));  // "rest" is registered, not started

    {
      mtapitest::ApiSessionOptions opt;
      opt.sessionNo = 1;
      opt.appType = 9;   // a client in this process that logs in for real
      opt.authType = 1;  // inner password
      opt.password = kInnerPwd;
      mtapitest::ApiSession session(opt);
      ASSERT_TRUE(session.HandShake());
      ASSERT_TRUE(session.Login());
      session.Subscribe({ev::Ev_MT_BLL_SrvStartResult_Ntf});
      session.Send(ev::Ev_MT_BLL_SrvStart_Cmd, Str("rest"));

      auto result = session.WaitFor(ev::Ev_MT_BLL_SrvStartResult_Ntf);
      ASSERT_TRUE(result.has_value());
      ASSERT_EQ(result->GetBodyCount(), 3u);
      ASSERT_NE(result->GetBody<mt::TBOOL32>(0), nullptr);
      EXPECT_TRUE(result->GetBody<mt::TBOOL32>(0)->value());
      const auto* info = result->GetBody<mt::TSrvKeepLiveInfo>(1);
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->sysalias(), "rest");
      EXPECT_EQ(info->mtaid(), 121u);
      EXPECT_TRUE(CAppRef(121));
    }
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  mtDscQuit();
  QuitDSS();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
