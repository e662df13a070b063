// Stand-in for the misc component's start and stop: the application reports
// its start and keep-alives like the real component and handles nothing
// else. The real component replaces this file.

#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "mtmisc/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MISC";

constexpr TMtStandInApp kApp = {kMtMiscApp, kModule, {"misc", 15000, "1.0", 15000, false}};

}  // namespace

int MiscStart(void* /*startParam*/) {
  mtUtilsInit(mtPrintf);
  if (MtStandInStartApp(kApp) != 1) return 0;
  mtLogRegModule(kModule, "misc", 0);
  MT_LOG_INFO(kModule, "[MiscStart]...");
  return 1;
}

int MiscStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[MiscStop]...");
  return result;
}
