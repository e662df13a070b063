// Stand-in for the data conference service's start and stop: the application
// handles nothing yet. The real service replaces this file.

#include "mtdcs/start.h"
#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MTDCS";

constexpr TMtStandInApp kApp = {kMtDcsApp, kModule, {}};

}  // namespace

int StartMtDcs(void* /*startParam*/) {
  mtLogRegModule(kModule, "MtDcs", 0);
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[StartMtDcs]...");
  return 1;
}

int StopMtDcs() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[StopMtDcs]...");
  return result;
}
