// Stand-in for the APS login client's start: the application handles nothing
// yet. The real client replaces this file.

#include "mtaps/start.h"
#include "mtlog/mtlog.h"
#include "mtstandin/standin.h"
#include "zur/shell.h"

namespace {

constexpr char kModule[] = "MDL_MTAPS";

constexpr TMtStandInApp kApp = {kMtApsApp, kModule, {}};

}  // namespace

int MtApsStart(void* startParam) {
  ZurRegModuleDll("mtapsdll.dll");
  mtLogRegModule(kModule, "mtaps", 0);
  if (MtEnsurePlatform(kModule, "MtApsStart") != 1) return 0;
  if (MtConnectKernel(startParam, kModule, "[MtApsStart] connect to kernel failed!") != 1) return 0;
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[MtApsStart]...");
  return 1;
}
