// Disabling the call server and restarting the stack: the call-server record
// replaced by one that holds only is_enable false (nothing announced), the
// registration told at once, the stack off 1000 ms later and on 1000 ms after
// that on the platform clock; during a call no stack command at all.

#include <gtest/gtest.h>

#include <string>

#include "cfg_stack_fixture.h"
#include "modules/mtservicecfghandler.h"

namespace {

using namespace std::chrono_literals;
using cfgstacktest::StackFixture;

TEST(CfgStackCsu, CallServerOffThenStackRestart) {
  struct Case {
    const char* name;
    bool inCall;
  };
  const Case cases[] = {{"no call", false}, {"during a call", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    mt::TMtCSUAddr old;
    old.set_is_enable(true);
    old.set_domain("csu.example");
    old.set_ip(0x0A000001);
    old.set_port(1719);
    old.set_number("8001");
    old.set_password("csu-secret-7Q");
    old.set_ipv6("fd00::7");
    svctest::WriteKey("emMt_Cfg_CSU", old);
    // What registration control reads besides, as the configuration service
    // has it.
    mt::TMtTerminalName name;
    name.set_alias("desk-7");
    svctest::WriteKey("emMt_Cfg_TerminalName", name);
    StackFixture::SetProxy(false);
    StackFixture::SetLogin(false);
    StackFixture::SetCall(c.inCall);

    CMtServiceCfgHandler::GetInstance()->DisableCsuAndRebootStack();
    f.Bus().RunUntilIdle();
    mt::TMtCSUAddr only;
    only.set_is_enable(false);
    std::string bytes;
    ASSERT_TRUE(mtservicetest::ServiceFixture::DsBytes("emMt_Cfg_CSU", &bytes));
    EXPECT_EQ(bytes, only.SerializeAsString());
    EXPECT_NE(f.Log().find("[CMtReg::OnGkParamChange]"), std::string::npos);

    // The platform's timers fire in slots of 100 ms, never early: off within
    // [1000, 1090] ms, on 1000 ms after the off (so not before 2000 ms).
    f.Bus().AdvanceBy(990ms);
    f.ExpectQuiet();
    f.Bus().AdvanceBy(100ms);
    if (!c.inCall) f.ExpectStack(false);
    f.Bus().AdvanceBy(900ms);
    f.ExpectQuiet();
    f.Bus().AdvanceBy(200ms);
    if (!c.inCall) f.ExpectStack(true);
    f.Bus().AdvanceBy(5000ms);
    f.ExpectQuiet();  // nothing to the configuration service either
    f.StopLog();
    EXPECT_EQ(f.Log().find("csu-secret-7Q"), std::string::npos);
    EXPECT_EQ(f.Errors(), "");
  }
}

}  // namespace
