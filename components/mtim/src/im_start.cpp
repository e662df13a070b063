// Stand-in for the IM service's start and stop: the application reports its
// start and keep-alives like the real service and handles nothing else. The
// real service replaces this file.

#include "mtim/start.h"
#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_IM";
constexpr char kJingleModule[] = "MDL_JINGLE";

constexpr TMtStandInApp kApp = {kMtImApp, kModule, {"im", 5000, "", 5000, false}};

}  // namespace

int ImStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "im", 0);
  mtLogRegModule(kJingleModule, "libjingle", 0);
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[ImStart]...End ");
  return 1;
}

int ImStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[ImStop]...");
  return result;
}
