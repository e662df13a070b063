// Start and stop of the terminal service ("mtservice" 131 and "pingtest"
// 136) and its debug-shell commands.
//
// Both applications come up and down through the component lifecycle; they
// report no start result, no keep-alive and no end of their own.

#include <cstdint>
#include <mutex>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "modules/mtservicesechandler.h"
#include "mtservice/start.h"
#include "mtservice_commands.h"
#include "mtservicelog.h"
#include "mtserviceins.h"
#include "ping/mtservicepingins.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr char kMtServiceVersion[] = "mtservice-1.1.20140913";

constexpr TMtComponentRow kMtServiceRow = {kMtServiceApp, kMdlMtService, {}};
constexpr TMtComponentRow kMtPingTestRow = {kMtPingTestApp, kMdlMtService, {}};

constexpr uint32_t kMtServiceInsId = MtAppInsId(kMtServiceApp, 1);  // 0x830001

using CMtServiceApp = zTemplate<CMtServiceIns, 1>;
using CMtPingTestApp = zTemplate<CMtServicePingIns, 1>;

// Built on first use; live until the process ends, so that their tasks never
// outlive them.
CMtServiceApp& MtServiceApp() {
  static auto* app = new CMtServiceApp();
  return *app;
}
CMtPingTestApp& MtPingTestApp() {
  static auto* app = new CMtPingTestApp();
  return *app;
}

}  // namespace

// ---------------------------------------------------------------- debug-shell commands
// Each runs on the shell's task and only posts a request to the service.

int mtservicehelp() {
  ZurPrintf(1, 0, "mtservicehelp(): print this help\n");
  ZurPrintf(1, 0, "mtservicelastevent(): print the last 100 handled messages\n");
  ZurPrintf(1, 0, "mtservicever(): print the version of mtservice\n");
  ZurPrintf(1, 0, "mtservicemsgtrace(u8 byTrace): 1 traces the handled messages, anything else stops\n");
  ZurPrintf(1, 0, "mtservicediagnosedebug 0/1: open/close serviceping \n");
  ZurPrintf(1, 0, "mtqtlogon(): QT log output on\n");
  ZurPrintf(1, 0, "mtqtlogoff(): QT log output off\n");
  ZurPrintf(1, 0, "mtSetBackUp(): log in to the next address server\n");
  ZurPrintf(1, 0, "mtSetPlatform(u32 bTest): the platform keep-alive test\n");
  return 0;
}

int mtservicelastevent() {
  return MtShellDump("mtservicelastevent", kMtServiceInsId, CMtServiceIns::kDumpLastEvents);
}

int mtservicever() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kMtServiceVersion, __DATE__, __TIME__);
  return 0;
}

int mtservicemsgtrace(intptr_t byTrace) {
  return MtShellDump("mtservicemsgtrace", kMtServiceInsId, CMtServiceIns::kDumpMsgTrace,
                     static_cast<uint8_t>(byTrace));
}

int mtservicediagnosedebug(intptr_t bDebug) {
  return MtShellDump("mtservicediagnosedebug", kMtServiceInsId, CMtServiceIns::kDumpDiagnoseDebug,
                     static_cast<uint32_t>(bDebug));
}

// The security module's QT log level (it keeps none: both only call it).
int mtqtlogon() {
  CMtServiceSecHandler::SetQtLogLevel(0);
  return 0;
}

int mtqtlogoff() {
  CMtServiceSecHandler::SetQtLogLevel(40000);
  return 0;
}

int mtSetBackUp(intptr_t /*ignored*/) {
  return MtShellDump("mtSetBackUp", kMtServiceInsId, CMtServiceIns::kDumpSetBackUp);
}

int mtSetPlatform(intptr_t bTest) {
  return MtShellDump("mtSetPlatform", kMtServiceInsId, CMtServiceIns::kDumpSetPlatform, static_cast<uint32_t>(bTest));
}

namespace {

void MtServiceRegCommands() {
  struct TMtServiceCommandRow {
    const char* name;
    ZurCmdFunc func;
  };
  const TMtServiceCommandRow rows[] = {
      {"mtservicehelp", ZUR_CMD_FN(&mtservicehelp)},
      {"mtservicelastevent", ZUR_CMD_FN(&mtservicelastevent)},
      {"mtservicever", ZUR_CMD_FN(&mtservicever)},
      {"mtservicemsgtrace", ZUR_CMD_FN(&mtservicemsgtrace)},
      {"mtservicediagnosedebug", ZUR_CMD_FN(&mtservicediagnosedebug)},
      {"mtqtlogon", ZUR_CMD_FN(&mtqtlogon)},
      {"mtqtlogoff", ZUR_CMD_FN(&mtqtlogoff)},
      {"mtSetBackUp", ZUR_CMD_FN(&mtSetBackUp)},
      {"mtSetPlatform", ZUR_CMD_FN(&mtSetPlatform)},
  };
  for (const TMtServiceCommandRow& row : rows) ZurRegCommand(row.name, row.func, "");
}

}  // namespace

// ---------------------------------------------------------------- start and stop

int MtServiceStart(void* startParam) {
  mtLogRegModule(kMdlMtService, MtAppRow(kMtServiceApp).name, 0);
  if (MtEnsurePlatform(kMdlMtService, "MtServiceStart") != 1) return 0;
  if (MtConnectKernel(startParam, kMdlMtService, "[MtServiceStart]connect to kernel failed!\n") != 1) return 0;
  static std::once_flag commandsOnce;  // the shell keeps every registration: once per process
  std::call_once(commandsOnce, MtServiceRegCommands);
  (void)mtUtilsInit(mtPrintf);
  // An application that could not be made is a failed start, never a success.
  if (MtComponentStartApp(kMtServiceRow, &MtServiceApp(), "MtServiceStart") != 1) return 0;
  if (MtComponentStartApp(kMtPingTestRow, &MtPingTestApp(), "MtServiceStart") != 1) return 0;
  MT_LOG_INFO(kMdlMtService, "[MtServiceStart]...\n");
  return 1;
}

int MtServiceStop() {
  int result = 1;
  if (MtComponentStopApp(kMtServiceRow, &MtServiceApp(), "MtServiceStop") != 1) result = 0;
  if (MtComponentStopApp(kMtPingTestRow, &MtPingTestApp(), "MtServiceStop") != 1) result = 0;
  MT_LOG_INFO(kMdlMtService, "[MtServiceStop]...\n");
  return result;
}
