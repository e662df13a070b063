// Start and stop of the IM service, the application "im" (123). The stop
// also ends the XMPP client: a session is logged out (the client's bounded
// wait), then the client with its worker and its application (133) is torn
// down, so that a later start in the same process initialises it again.

#include "im_cache.h"
#include "im_common.h"
#include "im_instance.h"
#include "im_login_handler.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtblock/mtblock.h"
#include "mtim/start.h"
#include "mtlog/mtlog.h"
#include "xmpp/libjingleex.h"

namespace {

using CImStartApp = zTemplate<CMtImIns, 1>;

// Built on first use; lives until the process ends.
CImStartApp& ImStartApp() {
  static CImStartApp app;
  return app;
}

}  // namespace

int ImStart(void* startParam) {
  mtLogRegModule(kImModule, "im", 0);
  mtLogRegModule(kImJingleModule, "libjingle", 0);
  MT_LOG_INFO(kImModule, "[ImStart]...Begin \n");
  if (MtEnsurePlatform(kImModule, "ImStart") != 1) return 0;
  if (MtConnectKernel(startParam, kImModule, "[ImStart]connect to kernel failed!\n") != 1) return 0;
  ImRegisterShellCommands();
  ImClearSentMsgCache();  // nothing waits from an earlier run
  MT_LOG_INFO(kImModule, "[ImStart] CreateApp \n");
  (void)MtComponentStartApp(kImRow, &ImStartApp(), "ImStart");
  (void)mtUtilsInit(&mtPrintf);
  MT_LOG_INFO(kImModule, "[ImStart]...End \n");
  return 1;
}

int ImStop() {
  const int result = MtComponentStopApp(kImRow, &ImStartApp(), "ImStop");
  // The handlers are gone: nothing retries a login the logout ends.
  LibJingleEx::Uninit();
  ImClearSentMsgCache();  // the client is gone: no receipt comes for these
  // Nothing reports presence any more either: the cache is freed for good,
  // and the IM passwords leave the data store.
  ImFreePresenceCache();
  CMtImMsgLoginHandler::WipeStoredPasswords();
  MT_LOG_INFO(kImModule, "[ImStop]...\n");
  return result;
}
