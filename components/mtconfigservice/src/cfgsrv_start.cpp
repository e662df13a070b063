// Start and stop of the configuration service application "cfgsrv".

#include <cstdint>

#include "cfg_commands.h"
#include "cfg_instance.h"
#include "debug_cfg.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtconfigservice/start.h"
#include "mtlog/mtlog.h"

namespace {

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
  mtLogRegModule(kCfgSrvModule, MtAppRow(kMtCfgSrvApp).name, 0);
  if (MtEnsurePlatform(kCfgSrvModule, "ConfigServiceStart") != 1) return 0;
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
  if (MtComponentStartApp(kCfgSrvRow, &CfgSrvApp(), "ConfigServiceStart") != 1) return 0;
  MT_LOG_INFO(kCfgSrvModule, "[ConfigServiceStart]...\n");
  return 1;
}

int ConfigServiceStop() {
  if (MtComponentStopApp(kCfgSrvRow, &CfgSrvApp(), "ConfigServiceStop") != 1) return 0;
  MT_LOG_INFO(kCfgSrvModule, "[ConfigServiceStop]...\n");
  return 1;
}
