// Stand-in for the terminal service's start and stop: it brings up the two
// applications; of the service's modules only system control is there
// (sysctrl_forward.cpp). The real service replaces these files.

#include "mtlog/mtlog.h"
#include "mtservice/start.h"
#include "mtstandin/standin.h"
#include "sysctrl_forward.h"

namespace {

constexpr char kModule[] = "MDL_MTSERVICE";

constexpr const TMtAppRow& kService = MtAppRow(kMtServiceApp);
constexpr TMtStandInApp kPingTest = {kMtPingTestApp, kModule, {}};

}  // namespace

int MtServiceStart(void* startParam) {
  mtLogRegModule(kModule, "mtservice", 0);
  if (MtEnsurePlatform(kModule, "MtServiceStart") != 1) return 0;
  if (MtConnectKernel(startParam, kModule, "[MtServiceStart]connect to kernel failed!\n") != 1) return 0;
  if (MtServiceAppStart(kService.appId, kService.priority, kService.queueSize, kService.stackSize) != 1) {
    mtLogError(kModule, "[MtServiceStart] create app mtservice failed\n");
    return 0;
  }
  if (MtStandInStartApp(kPingTest) != 1) return 0;
  MT_LOG_INFO(kModule, "[MtServiceStart]...");
  return 1;
}

int MtServiceStop() {
  int result = 1;
  if (MtServiceAppStop() != 1) {
    mtLogError(kModule, "[MtServiceStop] mtservice did not quit in time\n");
    result = 0;
  }
  if (MtStandInStopApp(kPingTest) != 1) result = 0;
  MT_LOG_INFO(kModule, "[MtServiceStop]...");
  return result;
}
