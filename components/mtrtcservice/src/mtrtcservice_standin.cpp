// Stand-in for the RTC service's start and stop: the application reports its
// start and end like the real service and handles nothing else. The real
// service replaces this file.

#include "mtlog/mtlog.h"
#include "mtrtcservice/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_MTRTCSERVICE";
constexpr char kAdpModule[] = "MDL_MTRTCADP";

constexpr TMtStandInApp kApp = {kMtRtcServiceApp, kModule, {"mtrtcservice", 15000, "", 0, true}};

}  // namespace

int MtRtcServiceStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "mtrtcservice", 0);
  mtLogRegModule(kAdpModule, "mtrtcadp", 0);
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[MtRtcServiceStart]...");
  return 1;
}

int MtRtcServiceStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[MtRtcServiceStop]...");
  return result;
}
