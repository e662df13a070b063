// Start and stop of the REST service application "rest" (121).

#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "mtrest/start.h"
#include "rest_common.h"
#include "rest_instance.h"
#include "rest_login.h"
#include "webapi/loweibo.h"

namespace {

using CRestStartApp = zTemplate<CMtRestIns, 1>;

// Built on first use; lives until the process ends.
CRestStartApp& RestStartApp() {
  static CRestStartApp app;
  return app;
}

// The web-API client's log lines go to the REST log at debug level (the
// client masks secrets before it hands a line over).
void RestStartWebApiLog(const char* text) {
  if (text != nullptr) MT_LOG_DEBUG(kRestModule, "%s", text);
}

}  // namespace

int RestStart(void* /*startParam*/) {
  mtLogRegModule(kRestModule, "rest", 0);
  if (MtEnsurePlatform(kRestModule, "RestStart") != 1) return 0;
  RestLoadSettings();
  RestRegisterCommands();
  RestInitLock();
  loWeibo_set_log_callback(&RestStartWebApiLog);
  loWeibo_start_transfer_threads();
  RestOpenAnswers();
  if (MtComponentStartApp(kRestRow, &RestStartApp(), "RestStart") != 1) return 0;
  MT_LOG_INFO(kRestModule, "[RestStart]...");
  return 1;
}

int RestStop() {
  const int result = MtComponentStopApp(kRestRow, &RestStartApp(), "RestStop");
  // What the web-API client finishes from now on is not posted: the
  // components it would reach (the IM service, the bus) stop after this one.
  RestCloseAnswers();
  MT_LOG_INFO(kRestModule, "[RestStop]...");
  return result;
}
