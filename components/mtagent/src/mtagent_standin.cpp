// Stand-in for the agent's start and stop: the agent application reports its
// start, keep-alives and end like the real agent and handles nothing else.
// The real agent replaces this file.

#include "mtagent/start.h"
#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_AGENT";

constexpr TMtStandInApp kAgentApp = {"agent", 108, 80, 80, 204800, {"agent", 10000, "", 5000, true}};
constexpr TMtStandInApp kGuardApp = {"guard", 109, 80, 80, 204800, {}};

}  // namespace

int AgentStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "agent", 0);
  if (MtStandInStartApp(kAgentApp, kModule) != 1) return 0;
  if (MtStandInStartApp(kGuardApp, kModule) != 1) return 0;
  MT_LOG_INFO(kModule, "[AgentStart]...");
  return 1;
}

int AgentStop() {
  int result = MtStandInStopApp(kGuardApp, kModule);
  if (MtStandInStopApp(kAgentApp, kModule) != 1) result = 0;
  MT_LOG_INFO(kModule, "[AgentStop]...");
  return result;
}
