// Stand-in for the address-book and call-record service's start and stop:
// the application reports its start and keep-alives like the real service
// and handles nothing else. The real service replaces this file.

#include "mtlog/mtlog.h"
#include "mtrecord/start.h"
#include "mtstandin/standin.h"

namespace {

constexpr char kModule[] = "MDL_RECORD";

constexpr TMtStandInApp kApp = {kMtRecordApp, kModule, {"record", 5000, "", 5000, false}};

}  // namespace

int RecordStart(void* /*startParam*/) {
  mtLogRegModule(kModule, "record", 0);
  if (MtStandInStartApp(kApp) != 1) return 0;
  MT_LOG_INFO(kModule, "[RecordStart]...");
  return 1;
}

int RecordStop() {
  const int result = MtStandInStopApp(kApp);
  MT_LOG_INFO(kModule, "[RecordStop]...");
  return result;
}
