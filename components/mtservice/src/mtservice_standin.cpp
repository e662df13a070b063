// Stand-in for the terminal service's start and stop: it brings up the two
// applications, which handle nothing yet. The real service replaces this file.

#include "mtlog/mtlog.h"
#include "mtservice/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MTSERVICE";

constexpr TMtStandInApp kApps[] = {
    {"mtservice", 131, 80, 1024, 409600, {}},
    {"pingtest", 136, 80, 1024, 409600, {}},
};

}  // namespace

int MtServiceStart(void* startParam) {
  mtLogRegModule(kModule, "mtservice", 0);
  if (MtStandInEnsurePlatform(kModule) != 1) return 0;
  if (MtStandInConnectKernel(startParam, kModule, "[MtServiceStart]connect to kernel failed!\n") != 1) return 0;
  for (const TMtStandInApp& app : kApps) {
    if (MtStandInStartApp(app, kModule) != 1) return 0;
  }
  MT_LOG_INFO(kModule, "[MtServiceStart]...");
  return 1;
}

int MtServiceStop() {
  int result = 1;
  for (const TMtStandInApp& app : kApps) {
    if (MtStandInStopApp(app, kModule) != 1) result = 0;
  }
  MT_LOG_INFO(kModule, "[MtServiceStop]...");
  return result;
}
