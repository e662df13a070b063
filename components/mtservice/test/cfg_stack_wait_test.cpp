// The stack restart's waits across a stop of the service: the stop kills
// the service's timers, and the next start still ends the restart with the
// stack on (after the call server's restart, off and on). Without a timer
// (no running service) the restart does not leave the stack off either.

#include <gtest/gtest.h>

#include <string>

#include "cfg_stack_fixture.h"
#include "modules/mtservicecfghandler.h"
#include "mtservice/start.h"

namespace {

using namespace std::chrono_literals;
using cfgstacktest::StackFixture;

enum class CfgStackWaitKind { kStackOn, kCsuReboot };

TEST(CfgStackWait, AStopDuringTheWaitIsEndedByTheNextStart) {
  struct Case {
    const char* name;
    CfgStackWaitKind kind;
    bool inCall;      // at the start
    bool offAtStart;  // the off the stop cut short comes at the start
    bool onAtStart;
  };
  const Case cases[] = {
      {"stack restart: off posted, on due", CfgStackWaitKind::kStackOn, false, false, true},
      {"stack restart, a call by the start: on all the same", CfgStackWaitKind::kStackOn, true, false, true},
      {"call server's restart due", CfgStackWaitKind::kCsuReboot, false, true, true},
      {"call server's restart due, a call by the start", CfgStackWaitKind::kCsuReboot, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    StackFixture::SetProxy(false);
    StackFixture::SetCall(false);
    // What registration control reads on the call server's change.
    mt::TMtTerminalName name;
    name.set_alias("desk-7");
    svctest::WriteKey("emMt_Cfg_TerminalName", name);
    if (c.kind == CfgStackWaitKind::kStackOn) {
      StackFixture::SetStand(false);
      StackFixture::SetLogin(true);
      f.SetStack(true);
      f.ExpectStack(false);
    } else {
      StackFixture::SetLogin(false);
      CMtServiceCfgHandler::GetInstance()->DisableCsuAndRebootStack();
      f.Bus().RunUntilIdle();
    }
    f.Bus().AdvanceBy(500ms);
    f.ExpectQuiet();

    ASSERT_EQ(f.Bus().Stop("mtservice"), 1);
    f.Bus().AdvanceBy(3000ms);  // the killed timers stay dead
    f.ExpectQuiet();
    StackFixture::SetCall(c.inCall);
    f.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    if (c.offAtStart) f.ExpectStack(false);
    if (c.onAtStart) f.ExpectStack(true);
    f.ExpectQuiet();
    // Ended: nothing more on a later start or later on.
    f.Bus().AdvanceBy(5000ms);
    ASSERT_EQ(f.Bus().Stop("mtservice"), 1);
    f.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    f.Bus().AdvanceBy(5000ms);
    f.ExpectQuiet();
    f.StopLog();
    EXPECT_EQ(f.Errors(), "");
  }
}

// No running service, so no timer: the restart's "on" is posted at once,
// with the timer's ERROR line.
TEST(CfgStackWait, WithoutATimerTheRestartDoesNotLeaveTheStackOff) {
  StackFixture f;
  StackFixture::SetCall(false);
  ASSERT_EQ(f.Bus().Stop("mtservice"), 1);
  CMtServiceCfgHandler::GetInstance()->RebootStackinApp();
  f.Bus().RunUntilIdle();
  f.ExpectStack(false);
  f.ExpectStack(true);
  f.ExpectQuiet();
  // Nothing left due for the next start.
  f.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  f.Bus().AdvanceBy(5000ms);
  f.ExpectQuiet();
  f.StopLog();
  const std::string errors = f.Errors();
  EXPECT_NE(errors.find("[CMtServiceCfgHandler::StartServiceTimer] timer 29596 (1000 ms) not started: no running "
                        "service"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("MDL_"), errors.rfind("MDL_")) << "one ERROR line only: " << errors;
}

}  // namespace
