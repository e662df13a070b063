// Stand-in for the REST service's start and stop: the application reports its
// start and keep-alives like the real service and handles nothing else. The
// real service replaces this file.

#include "mtlog/mtlog.h"
#include "mtrest/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_REST";

constexpr TMtStandInApp kApp = {kMtRestApp, kModule, {"rest", 5000, "", 5000, false}};

}  // namespace

int RestStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "rest", 0);
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[RestStart]...");
  return 1;
}

int RestStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[RestStop]...");
  return result;
}
