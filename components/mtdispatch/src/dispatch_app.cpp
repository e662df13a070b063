// The bus application "dispatch": its instance, start and stop, and the
// shell commands.

#include <atomic>

#include "dispatch_handler.h"
#include "msg_bus.h"
#include "mtdispatch/mtdispatch.h"
#include "mtlog/mtlog.h"
#include "zur/node.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

// The bus's application and its reports: start result (alias "dispatch",
// time 10000, the version text), a keep-alive every 5000 ms on timer 29412
// and an end report whose result is false, as in every component's end
// report to the service manager.
constexpr TMtComponentRow kDispatchRow = {
    kMtDispatchApp, kMdlDispatch, {"dispatch", 10000, kDispatchVersion, kDispatchKeepAliveMs, true,
                                   kDispatchKeepAliveTimer, false}};

class CMtDispatchIns : public CMtReportingIns {
 public:
  using CMtReportingIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    return m_pcHandler && m_pcHandler->HandleMsg(msg, srcId, srcNode) != 0;
  }

 protected:
  // Without the handler (made with the application object) nothing is
  // reported.
  uint32_t StartIns(uint32_t /*initParam*/) override {
    m_pcHandler = CMtDispatchMsgHandler::GetInstance();
    return m_pcHandler ? 1 : 0;
  }
  uint32_t EventProc(CMessage* msg) override { return m_pcHandler && m_pcHandler->HandleMsg(msg) != 0; }
  void PostReport(const CMtMsg& msg, EmMtReport kind) override {
    if (m_pcHandler) m_pcHandler->PostReport(msg, kind);
  }

 private:
  CMtDispatchMsgHandler* m_pcHandler = nullptr;
};

using CMtDispatchApp = zTemplate<CMtDispatchIns, 1, CAppNoData, (unsigned char)0>;

// The application object, with the handler and the bus, is made on the first
// start and lives until the process ends (a restart keeps the tables).
CMtDispatchApp* DispatchApp() {
  static CMtDispatchApp* app = [] {
    auto* a = new CMtDispatchApp();
    CMtDispatchMsgHandler::Init(a->GetInstance(1));
    return a;
  }();
  return app;
}

std::atomic<bool> g_bStarted{false};

// From the shell only a text argument is an address; a number is refused.
int ShellShowSubString(intptr_t name) {
  if (!ZurCmdArgIsText(name)) return 0;
  return mtshowsubstring(reinterpret_cast<const char*>(name));
}

void RegCommands() {
  ZurRegCommand("mtshowsubstring", ZUR_CMD_FN(ShellShowSubString), "");
  ZurRegCommand("mtdispatchhelp", ZUR_CMD_FN(mtdispatchhelp), "");
  ZurRegCommand("mtdispatchver", ZUR_CMD_FN(mtdispatchver), "");
  ZurRegCommand("mtshowsubstab", ZUR_CMD_FN(mtshowsubstab), "");
  ZurRegCommand("mtshowsubs", ZUR_CMD_FN(mtshowsubs), "");
  ZurRegCommand("mtshowdisp", ZUR_CMD_FN(mtshowdisp), "");
  ZurRegCommand("mtsetdisprcount", ZUR_CMD_FN(mtsetdisprcount), "");
}

}  // namespace

int MtDispatchStart(const int* mode) {
  if (g_bStarted.load()) return 1;
  mtLogRegModule(kMdlDispatch, nullptr, 0);
  if (MtEnsurePlatform(kMdlDispatch, "MtDispatchStart", /*telnetOn=*/true) != 1) return 0;
  // Only run mode 1 connects; the node id of a success is not kept.
  if (mode && *mode == 1 &&
      MtConnectKernelNode(kMdlDispatch, "[MtDispatchStart]Connect to kernel failed!", /*keepNode=*/false) != 1) {
    return 0;
  }
  RegCommands();
  // Not reported as started when the application is not there: nothing
  // would carry the bus messages.
  if (MtComponentStartApp(kDispatchRow, DispatchApp(), "MtDispatchStart") != 1) return 0;
  MT_LOG_INFO(kMdlDispatch, "[MtDispatchStart]...");
  g_bStarted.store(true);
  return 1;
}

int MtDispatchStop() {
  if (!g_bStarted.exchange(false)) return 1;
  const int ret = MtComponentStopApp(kDispatchRow, DispatchApp(), "MtDispatchStop");
  MT_LOG_INFO(kMdlDispatch, "[MtDispatchStop]...");
  return ret;
}

// ---------------------------------------------------------------- shell

int mtdispatchhelp() {
  mtPrintf("mtdisptachver():print mtdispatch version\n");
  mtPrintf("mtshowsubstab():display subscribe table info\n");
  mtPrintf("mtshowsubs():display subscribe table record info\n");
  mtPrintf("mtshowdisp( dwType):display dispatch msg record,param 0 is dispatch msg success，1 is dispatch msg "
           "failed\n");
  mtPrintf("mtsetdisprcount( dwCount):set dispatch msg reord's max num\n");
  return 0;
}

int mtdispatchver() {
  mtPrintf("version: %s   compile time: %s:%s\n", kDispatchVersion, __DATE__, __TIME__);
  return 0;
}

// The tables belong to the bus's task, which prints the dumps (the shell's
// task only asks for them).
int mtshowsubstab() {
  return MtShellDump("mtshowsubstab", kDispatchInsId, CMtDispatchMsgHandler::kDumpSessionTable);
}

int mtshowsubs() { return MtShellDump("mtshowsubs", kDispatchInsId, CMtDispatchMsgHandler::kDumpSubsTable); }

int mtshowsubstring(const char* name) {
  if (!name) return 0;
  return MtShellDump("mtshowsubstring", kDispatchInsId, CMtDispatchMsgHandler::kDumpSubsOfMsg, 0, 0, name);
}

int mtshowdisp(uint32_t type) {
  return MtShellDump("mtshowdisp", kDispatchInsId, CMtDispatchMsgHandler::kDumpRecords, type);
}

int mtsetdisprcount(uint32_t count) {
  // With the bus stopped the count becomes the default of its next start (a
  // process-wide value, not the bus's state).
  if (!g_bStarted.load()) {
    SetDispatchRecordDefaultLimit(count);
    return 0;
  }
  return MtShellDump("mtsetdisprcount", kDispatchInsId, CMtDispatchMsgHandler::kDumpSetRecordCount, count);
}
