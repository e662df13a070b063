// Stand-in for the upgrade component's start and stop: the application
// reports its start and keep-alives like the real component and handles
// nothing else. The real component replaces this file.

#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"
#include "mtsuc/start.h"

namespace {

constexpr char kModule[] = "MDL_UPGRADE";
constexpr char kConnectModule[] = "MDL_MTCONNECTSUS";

constexpr TMtStandInApp kApp = {kMtUpgradeApp, kModule, {"upgrade", 15000, "", 15000, false}};

}  // namespace

int UpgradeStart(void* /*startParam*/) {
  if (MtStandInStartApp(kApp) != 1) return 0;
  mtLogRegModule(kModule, "UPGRADE", 0);
  mtLogRegModule(kConnectModule, "mtconnectsus", 0);
  MT_LOG_INFO(kModule, "[UpgradeStart]...");
  return 1;
}

// Intended: 1 without quitting anything; the upgrade application ends with the process.
int UpgradeStop() { return 1; }
