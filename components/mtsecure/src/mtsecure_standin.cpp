// Stand-in for the security application's start and stop: the application
// handles nothing yet. The real component replaces this file.

#include "mtlog/mtlog.h"
#include "mtsecure/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MTSEC";

constexpr TMtStandInApp kApp = {kMtSecApp, kModule, {}};

}  // namespace

int MtSecureStart(void* startParam) {
  mtLogRegModule(kModule, "mtsec", 0);
  if (MtEnsurePlatform(kModule, "MtSecureStart") != 1) return 0;
  if (MtConnectKernel(startParam, kModule, "[MtSecureStart]connect to kernel failed!\n") != 1) return 0;
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[MtSecureStart]...");
  return 1;
}

int MtSecureStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[MtSecureStop]...");
  return result;
}
