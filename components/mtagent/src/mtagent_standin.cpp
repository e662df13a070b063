// Stand-in for the agent's start and stop: the agent application reports its
// start, keep-alives and end like the real agent and handles nothing else.
// The real agent replaces this file.

#include "adp/agentadp.h"
#include "mtagent/start.h"
#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"
#include "mtsysctrl/mtsysctrl.h"

namespace {

constexpr char kModule[] = "MDL_AGENT";

constexpr TMtStandInApp kAgentApp = {kMtAgentApp, kModule, {"agent", 10000, "", 5000, true}};
constexpr TMtStandInApp kGuardApp = {kMtGuardApp, kModule, {}};

}  // namespace

int AgentStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "agent", 0);
  if (MtStandInStartApp(kAgentApp) != 1) return 0;
  if (MtStandInStartApp(kGuardApp) != 1) return 0;
  (void)AgentAdpStart();
  // The service manager restarts the adapter when it re-initialises the data store.
  MtSysCtrlSetReInitHook(&RestartAgentAdp);
  MT_LOG_INFO(kModule, "[AgentStart]...");
  return 1;
}

int AgentStop() {
  int result = MtStandInStopApp(kGuardApp);
  if (MtStandInStopApp(kAgentApp) != 1) result = 0;
  MtSysCtrlSetReInitHook(nullptr);
  (void)AgentAdpStop();
  MT_LOG_INFO(kModule, "[AgentStop]...");
  return result;
}
