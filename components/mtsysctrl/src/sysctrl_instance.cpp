#include "sysctrl_instance.h"

#include <atomic>
#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "sysctrl_handler.h"
#include "sysctrl_names.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"

namespace {

constexpr const char kVersion[] = "mtsysctrl-1.1.20140327";

// Never destroyed: its task may still run while the process exits.
CMtSysCtrlApp& g_cMtSysCtrlApp = *new CMtSysCtrlApp;
// Cleared by an exit whose service ends failed; read by MtSysCtrlAppStop.
std::atomic<bool> g_bExitOk{true};
std::atomic<uint16_t> g_wDssPort{0};
std::atomic<uint16_t> g_wRpcServerPort{0};

int mtsysctrlver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kVersion, __DATE__, __TIME__);
  return 0;
}

int mtsysctrlhelp() {
  ZurPrintf(1, 0, "mtsysctrl help：\n");
  ZurPrintf(1, 0, "----------------------------------------------\n");
  ZurPrintf(1, 0, "mtsysctrlver：\t\tshow version\n");
  ZurPrintf(1, 0, "\n");
  ZurPrintf(1, 0, "mtsysctrlshowservice：\t\tshow runing service info\n");
  ZurPrintf(1, 0, "\n");
  ZurPrintf(1, 0, "mtsysctrlshowdefservice：\tshow def service info\n");
  ZurPrintf(1, 0, "----------------------------------------------\n");
  ZurPrintf(1, 0, "dssPort:%d, rpcServerPort:%d\n", static_cast<int>(g_wDssPort.load()),
            static_cast<int>(g_wRpcServerPort.load()));
  ZurPrintf(1, 0, "mtsysctrllastmsg() show last msg\n");
  return 0;
}

// The tables belong to the manager's task, which prints the dumps (the
// shell's task only asks for them).
int mtsysctrlshowservice() {
  ZurPrintf(1, 0, "Show The Running Service Info: \n");
  return MtShellDump("mtsysctrlshowservice", kMtSysCtrlInsId, CMtSysCtrlMsgHandler::kDumpServices);
}

int mtsysctrlshowdefservice() {
  return MtShellDump("mtsysctrlshowdefservice", kMtSysCtrlInsId, CMtSysCtrlMsgHandler::kDumpDefServices);
}

int mtsysctrllastmsg() {
  return MtShellDump("mtsysctrllastmsg", kMtSysCtrlInsId, CMtSysCtrlMsgHandler::kDumpLastMsgs);
}

}  // namespace

void MtSysCtrlKeepDssPort(uint16_t port) { g_wDssPort = port; }

void MtSysCtrlKeepRpcServerPort(uint16_t port) { g_wRpcServerPort = port; }

void MtSysCtrlSetPorts(uint16_t dssPort, uint16_t rpcServerPort) {
  g_wDssPort = dssPort;
  g_wRpcServerPort = rpcServerPort;
}

// ---------------------------------------------------------------- instance

CMtSysCtrl::~CMtSysCtrl() { delete m_pHandler; }

uint32_t CMtSysCtrl::InsInit(uint32_t) {
  delete m_pHandler;
  m_pHandler = new CMtSysCtrlMsgHandler(this);
  CMtSysCtrlMsgHandler::SetInstance(m_pHandler);
  static bool s_bAbsCmdsDone = false;  // this task only; once per process
  if (!s_bAbsCmdsDone) {
    s_bAbsCmdsDone = true;
    MtAbsInsRegCmd();
  }
  m_pHandler->InitServiceTable();
  return 1;
}

void CMtSysCtrl::InsExit() {
  if (m_pHandler == nullptr) return;
  // First off the bus: what it would route here from now on (the end
  // reports of the services ended below, the keep-alives of a component
  // that outlives the stack) finds no receiver once this application is gone.
  UnsubscribeAtExit();
  if (!m_pHandler->ExitAllServices()) g_bExitOk = false;
  // Released on its owner's task, so a later start builds a fresh table.
  CMtSysCtrlMsgHandler::SetInstance(nullptr);
  delete m_pHandler;
  m_pHandler = nullptr;
}

uint32_t CMtSysCtrl::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_DEBUG(kMtSysCtrlLogModule, "[CMtSysCtrl::MessageProc]: Func In(Protobuf). ");
  if (m_pHandler == nullptr) return 0;
  return m_pHandler->HandleMsg(msg, srcId, srcNode) != 0 ? 1 : 0;
}

uint32_t CMtSysCtrl::MessageProc(CMessage* msg) {
  MT_LOG_DEBUG(kMtSysCtrlLogModule, "[CMtSysCtrl::MessageProc]: Func In(ZUR). ");
  if (m_pHandler == nullptr) return 0;
  return m_pHandler->HandleMsg(msg) != 0 ? 1 : 0;
}

// The platform's instance dump may run on any task: it asks the manager's
// task for the dump.
void CMtSysCtrl::InstanceDump(uint32_t param) {
  if (param == 0) MtShellDump("InstanceDump", kMtSysCtrlInsId, CMtSysCtrlMsgHandler::kDumpServices);
  if (param == 1) MtShellDump("InstanceDump", kMtSysCtrlInsId, CMtSysCtrlMsgHandler::kDumpDefServices);
}

int CMtSysCtrl::SetMtInfo(const mt::TTerminalInfo& info) {
  const bool ok = mtDscSetData("emMt_Rt_TerlInfo", &info) == 0;
  if (!ok) MT_LOG_ERROR(kMtSysCtrlLogModule, "[CMtSysCtrl::SetMtInfo]: set tMTLocalParam.model Info failed!");
  MT_LOG_INFO(kMtSysCtrlLogModule, "[CMtSysCtrl::SetMtInfo]: TerInfo = %s\n ",
              DescribeRecord(info, {.single_line = true}).c_str());
  return ok ? 1 : 0;
}

int MtSysCtrlSetMtInfo(const mt::TTerminalInfo& info) { return CMtSysCtrl::SetMtInfo(info); }

// ---------------------------------------------------------------- start and stop

int MtSysCtrlAppStart() {
  mtLogRegModule(kMtSysCtrlLogModule, kMtSysCtrlAppName, 0);
  g_bExitOk = true;
  constexpr const TMtAppRow& kApp = MtAppRow(kMtSysCtrlApp);
  if (MtStartApp(&g_cMtSysCtrlApp, kApp.name, kApp.appId, kApp.priority, kApp.queueSize, kApp.stackSize, 0) == 0) {
    MT_LOG_ERROR(kMtSysCtrlLogModule, "[MtSysCtrlAppStart] create app MtSysCtrl failed!");
    return 0;
  }
  // Once per process: the shell keeps every registration of a name.
  static std::atomic<bool> s_bCmdsDone{false};
  if (!s_bCmdsDone.exchange(true)) {
    ZurRegCommand("mtsysctrlver", ZUR_CMD_FN(mtsysctrlver), "");
    ZurRegCommand("mtsysctrlhelp", ZUR_CMD_FN(mtsysctrlhelp), "");
    ZurRegCommand("mtsysctrlshowservice", ZUR_CMD_FN(mtsysctrlshowservice), "");
    ZurRegCommand("mtsysctrlshowdefservice", ZUR_CMD_FN(mtsysctrlshowdefservice), "");
    ZurRegCommand("mtsysctrllastmsg", ZUR_CMD_FN(mtsysctrllastmsg), "");
  }
  return 1;
}

namespace {

// The bus message (Ev_MT_Subscribe_Cmd or Ev_MT_UnSubscribe_Cmd) naming every
// message the manager subscribes.
CMtMsg SubscriptionMsg(const char* msgId) {
  CMtMsg msg;
  msg.SetMsgId(msgId);
  mt::TSubsMsgID ids;
  for (const std::string& name : MtSysCtrlSubscribedNames()) ids.add_msgid(name);
  msg.AddBody(ids);
  return msg;
}

}  // namespace

void CMtSysCtrl::UnsubscribeAtExit() {
  if (!CAppRef(MT_DISPATCH_APPID)) return;  // no bus: nothing is subscribed
  const CMtMsg msg = SubscriptionMsg(ev::Ev_MT_UnSubscribe_Cmd);
  if (MtPostMsgToDispatch(msg, kMtSysCtrlInsId, 0) != 1) {
    MT_LOG_WARN(kMtSysCtrlLogModule, "[CMtSysCtrl::InsExit] post the unsubscribe msg failed");
  }
}

int MtSysCtrlSubscribeMsg() {
  const CMtMsg msg = SubscriptionMsg(ev::Ev_MT_Subscribe_Cmd);
  char buf[4096];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    MT_LOG_ERROR(kMtSysCtrlLogModule, "[CMtSysCtrlMsgHandler::SubscribeMsg] encode the subscribe msg failed");
    return 0;
  }
  if (ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, 0, kMtSysCtrlInsId, 0, MT_POST_TIMEOUT_MS) != 0) {
    MT_LOG_ERROR(kMtSysCtrlLogModule, "[CMtSysCtrlMsgHandler::SubscribeMsg] post msg failed");
    return 0;
  }
  MT_LOG_INFO(kMtSysCtrlLogModule, "[CMtSysCtrlMsgHandler::SubscribeMsg] post the subscribe msg success");
  return 1;
}

int MtSysCtrlAppStop() {
  const int quit = QuitApp(&g_cMtSysCtrlApp);
  const bool exitOk = g_bExitOk.exchange(true);
  if (quit == 0) {
    MT_LOG_ERROR(kMtSysCtrlLogModule, "[MtSysCtrlAppStop] MtSysCtrl did not quit in time!");
    return 0;
  }
  if (!exitOk) {
    MT_LOG_ERROR(kMtSysCtrlLogModule, "[MtSysCtrlAppStop] a service did not end!");
    return 0;
  }
  return 1;
}
