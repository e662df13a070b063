// Start and stop of the configuration service application "cfgsrv".

#include <cstdint>

#include "cfg_commands.h"
#include "cfg_instance.h"
#include "debug_cfg.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtconfigservice/start.h"
#include "mtlog/mtlog.h"
#include "zur/zur.h"

namespace {

constexpr char kCfgSrvAppName[] = "cfgsrv";
constexpr uint8_t kCfgSrvPriority = 80;
constexpr uint16_t kCfgSrvQueueSize = 500;
constexpr uint32_t kCfgSrvStackSize = 204800;

using CCfgSrvApp = zTemplate<CMtConfigServiceIns, 1>;

// Built on first use (its two instances: the daemon first, instance 1
// second, so the instance pointer names instance 1); lives until the
// process ends.
CCfgSrvApp& CfgSrvApp() {
  static CCfgSrvApp app;
  return app;
}

}  // namespace

int ConfigServiceStart(void* /*param*/) {
  mtLogRegModule(kCfgSrvModule, kCfgSrvAppName, 0);
  if (!ZurIsInitialized()) {
    TZurInitParam init;
    init.dwTelnetOff = 1;
    init.dwTelnetPort = 0;
    init.pchModuleName = nullptr;
    init.dwNodeNum = 512;
    init.dwDispatchQueSize = 1024;
    const uint32_t code = ZurInitEx(&init);
    if (code != ZUR_INIT_OK) {
      MT_LOG_ERROR(kCfgSrvModule, "[ConfigServiceStart] platform init failed, code %u\n", code);
      return 0;
    }
  }
  static const bool commandsRegistered = (RegisterCfgCommands(), true);  // once per process
  (void)commandsRegistered;
  CfgSrvApp();
  // The whole configuration is in the data store before the application
  // exists: the database (or the defaults), then the debug configuration
  // over it.
  if (g_pcMtConfigServiceIns != nullptr) ConfigServicePrepare(g_pcMtConfigServiceIns);
  LoadMtDbgCfg();
  // An application that could not be created is reported as a failed start,
  // never as a success: the service manager would wait for a start report
  // that cannot come.
  if (MtStartApp(&CfgSrvApp(), kCfgSrvAppName, kCfgSrvAppId, kCfgSrvPriority, kCfgSrvQueueSize, kCfgSrvStackSize,
                 0) != 1) {
    MT_LOG_ERROR(kCfgSrvModule, "[ConfigServiceStart] create app %s failed\n", kCfgSrvAppName);
    return 0;
  }
  MT_LOG_INFO(kCfgSrvModule, "[ConfigServiceStart]...\n");
  return 1;
}

int ConfigServiceStop() {
  if (QuitApp(&CfgSrvApp()) != 1) {
    MT_LOG_ERROR(kCfgSrvModule, "[ConfigServiceStop] quit %s timed out\n", kCfgSrvAppName);
    return 0;
  }
  MT_LOG_INFO(kCfgSrvModule, "[ConfigServiceStop]...\n");
  return 1;
}
