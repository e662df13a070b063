// Start, stop and restart of the NMS adapter's application "agentadp".

#include <atomic>

#include "adp/agentadp.h"
#include "adp/agentadp_cmd.h"
#include "adp/agentadp_ins.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "zur/os.h"

CAgentAdpApp g_cAgentAdpApp;

namespace {

constexpr const TMtAppRow& kAdpAppRow = MtAppRow(kMtAgentAdpApp);

std::atomic<bool> g_bAgentAdpStarted{false};
std::atomic<bool> g_bAgentAdpCmdsRegistered{false};
// Exists only while a restart waits for the instance's exit.
std::atomic<ZurSemHandle> g_semAgentAdp{nullptr};

int AdpCreateApp() {
  return MtStartApp(&g_cAgentAdpApp, kAdpAppRow.name, kAdpAppRow.appId, kAdpAppRow.priority, kAdpAppRow.queueSize,
                    kAdpAppRow.stackSize, 0);
}

}  // namespace

bool AgentAdpGiveRestartSem() {
  ZurSemHandle sem = g_semAgentAdp.load();
  if (!sem) return false;
  (void)ZurSemGive(sem);
  return true;
}

int AgentAdpStart() {
  if (g_bAgentAdpStarted.load()) return 1;
  if (MtEnsurePlatform(kAgtAdpModule, "AgentAdpStart") != 1) return 1;
  (void)mtLogRegModule(kAgtAdpModule, kAdpAppRow.name, 0);
  if (AdpCreateApp() != 1) {
    MT_LOG_ERROR(kAgtAdpModule, "[AgentAdpStart]create app %s(%u) failed\n", kAdpAppRow.name,
                 static_cast<unsigned>(kAdpAppRow.appId));
    return 1;
  }
  MT_LOG_INFO(kAgtAdpModule, "[AgentAdpStart]...\n");
  g_bAgentAdpStarted.store(true);
  if (!g_bAgentAdpCmdsRegistered.exchange(true)) AgentAdpRegCommands();
  return 1;
}

int AgentAdpStop() {
  if (!g_bAgentAdpStarted.load()) return 1;
  (void)QuitApp(&g_cAgentAdpApp);
  g_bAgentAdpStarted.store(false);
  MT_LOG_INFO(kAgtAdpModule, "[AgentAdpStop]...\n");
  return 1;
}

int RestartAgentAdp() {
  if (!g_bAgentAdpStarted.load()) return 1;
  if (!g_semAgentAdp.load()) {
    ZurSemHandle sem = nullptr;
    if (ZurSemCCreate(&sem, 0, 1) != 1 || !sem) {
      MT_LOG_ERROR(kAgtAdpModule, "[RestartAgentAdp]create sem failed\n");
      return 0;
    }
    g_semAgentAdp.store(sem);
  }
  const int quit = QuitApp(&g_cAgentAdpApp);
  MT_LOG_INFO(kAgtAdpModule, "[RestartAgentAdp] g_semAgentAdp...\n");
  ZurSemHandle sem = g_semAgentAdp.exchange(nullptr);
  // The exit gave it when the application ended; an application that did
  // not end in time may never give it, so the wait is only for one that did.
  // (Kept, not deleted, when it did not end: its exit may still give it.)
  if (quit == 1) {
    (void)ZurSemTake(sem);
    (void)ZurSemDelete(sem);
  }
  mtPrintf("[stop g_cAgentAdpApp ]  start go to while ZurGetAppPriority...");
  uint8_t priority = 0;
  while (ZurGetAppPriority(kMtAgentAdpApp, &priority) != 0) {
    mtPrintf("[RestartAgentAdp] in while ZurGetAppPriority");
    ZurDelay(100);
  }
  g_bAgentAdpStarted.store(false);
  MT_LOG_INFO(kAgtAdpModule, "[RestartAgentAdp]...\n");
  if (AdpCreateApp() != 1) {
    MT_LOG_ERROR(kAgtAdpModule, "[RestartAgentAdp]create app %s(%u) failed\n", kAdpAppRow.name,
                 static_cast<unsigned>(kAdpAppRow.appId));
    return 1;
  }
  MT_LOG_INFO(kAgtAdpModule, "[RestartAgentAdp].CreateApp..\n");
  g_bAgentAdpStarted.store(true);
  return 1;
}
