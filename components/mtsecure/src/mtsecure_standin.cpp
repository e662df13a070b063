// Stand-in for the security application's start and stop: the application
// handles nothing yet. The real component replaces this file.

#include "mtlog/mtlog.h"
#include "mtsecure/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MTSEC";

constexpr TMtStandInApp kApp = {"mtsec", 137, 80, 500, 204800, {}};

}  // namespace

int MtSecureStart(void* startParam) {
  mtLogRegModule(kModule, "mtsec", 0);
  if (MtStandInEnsurePlatform(kModule) != 1) return 0;
  if (MtStandInConnectKernel(startParam, kModule, "[MtSecureStart]connect to kernel failed!\n") != 1) return 0;
  if (MtStandInStartApp(kApp, kModule) != 1) return 0;
  MT_LOG_INFO(kModule, "[MtSecureStart]...");
  return 1;
}

int MtSecureStop() {
  const int result = MtStandInStopApp(kApp, kModule);
  MT_LOG_INFO(kModule, "[MtSecureStop]...");
  return result;
}
