// The stack's start and stop: the registered components, StartMtSysCtrl and
// StopMtSysCtrl in their fixed order, and the desktop facade.

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "mtagent/start.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtaccess/mtaccess.h"
#include "mtaps/start.h"
#include "mtblock/mtblock.h"
#include "mtcommon/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdcs/start.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtim/start.h"
#include "mtlog/mtlog.h"
#include "mtmisc/start.h"
#include "mtmsg/mtmsg.h"
#include "mtport/mediarpc.h"
#include "mtrecord/start.h"
#include "mtrest/start.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtrtcservice/start.h"
#include "mtsecure/start.h"
#include "mtservice/start.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtsuc/start.h"
#include "mtsysctrl/mtsysctrl.h"
#include "enum.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

constexpr char kMdl[] = "MDL_SYSCTRL";

// The components linked into the process, registered with the service
// manager in this order (they become its table slots 0 to 7). None is
// started here: each starts on an Ev_MT_SrvStart_Cmd with its alias.
struct TRegisteredRow {
  const char* alias;
  const char* startName;
  MtSrvStartFunc start;
  const char* endName;
  MtSrvEndFunc end;
};
constexpr TRegisteredRow kRegistered[] = {
    {"agent", "AgentStart", &AgentStart, "AgentStop", &AgentStop},
    {"misc", "MiscStart", &MiscStart, "MiscStop", &MiscStop},
    {"rest", "RestStart", &RestStart, "RestStop", &RestStop},
    {"upgrade", "UpgradeStart", &UpgradeStart, "UpgradeStop", &UpgradeStop},
    {"record", "RecordStart", &RecordStart, "RecordStop", &RecordStop},
    {"im", "ImStart", &ImStart, "ImStop", &ImStop},
    {"dcs", "StartMtDcs", &StartMtDcs, "StopMtDcs", &StopMtDcs},
    {"mtrtcservice", "MtRtcServiceStart", &MtRtcServiceStart, "MtRtcServiceStop", &MtRtcServiceStop},
};

// The ports the data store and the RPC server are told to try first.
constexpr uint16_t kDssFirstPort = kMtDssDefaultPort;
constexpr uint32_t kSubscribeSettleMs = 500;
constexpr uint32_t kLogPathSize = 256;
constexpr uint32_t kLogFileKind = 9;
constexpr uint32_t kConfDirKind = 2;

std::atomic<MtStackStepObserver> g_observer{nullptr};
std::atomic<bool> g_running{false};

// Every step is logged and shown to the observer before it runs.
void Step(const char* caller, const char* step) {
  MT_LOG_INFO(kMdl, "[%s] %s", caller, step);
  if (MtStackStepObserver observer = g_observer.load()) observer(step);
}

// The registered functions go through these, so that the steps the service
// manager runs on its own task are logged like the others.
template <size_t I>
int RegisteredStart(void* startParam) {
  Step("CMtSysCtrlMsgHandler::ServiceStartByLib", kRegistered[I].startName);
  return kRegistered[I].start(startParam);
}
template <size_t I>
int RegisteredEnd() {
  Step("CMtSysCtrlMsgHandler::ServiceEnd", kRegistered[I].endName);
  return kRegistered[I].end();
}
// A refused row is printed by OnAdd; binding that alias then fails at the
// service manager, which reports it.
template <size_t... I>
void RegisterComponents(std::index_sequence<I...>) {
  ((void)CSysCtrlLoadLib::GetInstance()->OnAdd(kRegistered[I].alias, &RegisteredStart<I>, &RegisteredEnd<I>), ...);
}

// A text field of the record, read up to its NUL or its size.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

mt::TTerminalInfo ToTerminalInfo(const TTerminalInfo_Api& record) {
  mt::TTerminalInfo info;
  info.set_model(static_cast<mt::EmMtModel>(record.emModel));
  info.set_model_name(Text(record.achModelName));
  const std::string mainModel = Text(record.achMainModelName);
  info.set_main_model_name(mainModel.empty() ? info.model_name() : mainModel);
  info.set_hardware_ver(Text(record.achHardwareVer));
  info.set_software_ver(Text(record.achSoftwareVer));
  info.set_oem_info(Text(record.achOemInfo));
  info.set_fpga1_ver(Text(record.achFpga1Ver));
  info.set_fpga2_ver(Text(record.achFpga2Ver));
  info.set_cpld_ver(Text(record.achCpldVer));
  info.set_serial_num(Text(record.achSerialNum));
  info.set_infrared_ver(Text(record.achInfraredVer));
  info.set_fpga3_ver(Text(record.achFpga3Ver));
  info.set_fpga4_ver(Text(record.achFpga4Ver));
  info.set_ptz_ver(Text(record.achPtzVer));
  return info;
}

// Platform layer with the default init record; the shell's idle logout is
// switched off. Skipped when the platform is already up.
bool InitPlatform() {
  if (ZurIsInitialized()) return true;
  if (MtEnsurePlatform(kMdl, "StartMtSysCtrl") != 1) {
    mtPrintf("Zur Init failed! ");
    return false;
  }
  ZurTelSvrSetAutoByeTimeout(0);
  return true;
}

// The data store on 12581 or the port it settles on; a store that already
// runs (a second start in this process) keeps its port.
uint16_t InitDataStore() {
  char confDir[kLogPathSize] = {};
  MtGetSysDirPathChecked(kConfDirKind, confDir, sizeof confDir, 0);
  uint16_t port = kDssFirstPort;
  if (InitDSS(&port, confDir) != 1) {
    port = DssPort();
    if (port == 0) {
      MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] InitDSS failed!");
      return 0;
    }
  }
  InitMtDsc(port);
  return port;
}

// The media RPC server on 8000 or the port it settles on, with the media
// methods of mtport (the data switch's and the port pool's), and the shared
// RPC client pointed at it; 0 when nothing listens (the client is then left
// unset, so its calls fail at once).
uint16_t InitMediaRpc() {
  MtPortUseRpcServer();
  uint16_t port = kMtRpcServerFirstPort;
  if (InitRpcServer(&port) != 1) {
    port = RpcServerPort();
    if (port == 0) {
      MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] InitRpcServer failed!");
      return 0;
    }
  }
  Step("StartMtSysCtrl", "RPC_InitClient");
  RPC_InitClient(port);
  return port;
}

// The MC run information starts with no MC present (a failed read still
// writes). False when the write failed.
bool ClearMcRunInfo() {
  mt::TInnerMCRunInfo mc;
  (void)mtDscGetData("emMt_Rt_MCInfo", &mc);
  mc.set_mc_is_exist(false);
  if (mtDscSetData("emMt_Rt_MCInfo", &mc) != 0) {
    MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] set emMt_Rt_MCInfo failed!");
    return false;
  }
  return true;
}

bool SetBusiSecSoftMt() {
  mt::TBOOL32 flag;
  flag.set_value(MtIsBusiSecSoftMt() != 0);
  if (mtDscSetData("emMt_Rt_IsBusiSecSoftMt", &flag) != 0) {
    MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] set emMt_Rt_IsBusiSecSoftMt failed!");
    return false;
  }
  return true;
}

// The step at which the last start failed (null: none failed).
std::atomic<const char*> g_failedStep{nullptr};

// The steps of the start after the log client, in their fixed order. The
// name of the first step that failed, or null when all of them worked. A
// stack without its data store, bus, service manager or one of its own
// applications is of no use to anyone, so the start ends at the first of
// them that fails rather than going on and reporting success.
const char* BringUpComponents(void* startParam, const mt::TTerminalInfo* info) {
  // The gateway's first hand-shake key takes a while to make: it is made
  // beside the steps before the gateway.
  MtAccessPrepareKeys();
  Step("StartMtSysCtrl", "InitDSS");
  const uint16_t dssPort = InitDataStore();
  MtSysCtrlSetPorts(dssPort, 0);  // the RPC server starts after the configuration service
  if (dssPort == 0) return "InitDSS";

  Step("StartMtSysCtrl", "MtSysCtrlAppStart");
  if (MtSysCtrlAppStart() != 1) return "MtSysCtrlAppStart";
  Step("StartMtSysCtrl", "MtDispatchStart");
  if (MtDispatchStart(static_cast<const int*>(startParam)) != 1) return "MtDispatchStart";
  Step("StartMtSysCtrl", "SetMtInfo");
  if (info != nullptr && MtSysCtrlSetMtInfo(*info) != 1) return "SetMtInfo";
  Step("StartMtSysCtrl", "ConfigServiceStart");
  if (ConfigServiceStart(startParam) != 1) return "ConfigServiceStart";
  if (!ClearMcRunInfo()) return "ClearMcRunInfo";
  Step("StartMtSysCtrl", "InitRpcServer");
  const uint16_t rpcPort = InitMediaRpc();
  MtSysCtrlSetPorts(dssPort, rpcPort);
  if (rpcPort == 0) return "InitRpcServer";
  Step("StartMtSysCtrl", "MtServiceStart");
  if (MtServiceStart(startParam) != 1) return "MtServiceStart";
  mtUtilsInit(mtPrintf);
  Step("StartMtSysCtrl", "SubscribeMsg");
  if (MtSysCtrlSubscribeMsg() != 1) return "SubscribeMsg";
  // Lets the subscriptions reach the bus before the gateway lets sessions in.
  ZurDelay(kSubscribeSettleMs);
  Step("StartMtSysCtrl", "MtSecureStart");
  if (MtSecureStart(startParam) != 1) return "MtSecureStart";
  Step("StartMtSysCtrl", "MtAccessStart");
  if (MtAccessStart(startParam) != 1) return "MtAccessStart";
  Step("StartMtSysCtrl", "MtApsStart");
  if (MtApsStart(startParam) != 1) return "MtApsStart";
  if (!SetBusiSecSoftMt()) return "SetBusiSecSoftMt";
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the stack

int StartMtSysCtrl(void* startParam, const mt::TTerminalInfo* info) {
  g_failedStep = nullptr;
  if (!InitPlatform()) {
    g_failedStep = "ZurInitEx";
    return 0;
  }
  if (g_running.exchange(true)) {
    MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] the stack is already running!");
    return 0;
  }
  MtMakeSysPaths();
  char logFile[kLogPathSize] = {};
  MtGetSysFilePath(kLogFileKind, logFile, sizeof logFile, 1);
  mtLogInit(logFile, 0, "");
  mtLogRegModule(kMdl, "MtSysCtrl", 0);
  if (MtMsgLibInit() != 1) MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] Init MtMsgLib Failed. Error. ");
  mtLogEnableAll(1);
  MT_LOG_INFO(kMdl, "[StartMtSysCtrl] start... ");

  if (const char* failed = BringUpComponents(startParam, info)) {
    MT_LOG_ERROR(kMdl, "[StartMtSysCtrl] %s failed, the stack is stopped again", failed);
    g_failedStep = failed;
    // Ends what did start, in the order of a stop (each stop function
    // accepts an application that never started).
    (void)StopMtSysCtrl();
    return 0;
  }
  MT_LOG_INFO(kMdl, "[StartMtSysCtrl] end. ");
  return 1;
}

int StopMtSysCtrl() {
  if (!g_running.load()) return 1;  // nothing was started
  int result = 1;
  Step("StopMtSysCtrl", "MtSysCtrlAppStop");
  if (MtSysCtrlAppStop() != 1) result = 0;
  Step("StopMtSysCtrl", "StopRpcServer");
  StopRpcServer();
  MT_LOG_INFO(kMdl, "[StopMtSysCtrl]...");
  Step("StopMtSysCtrl", "MtDispatchStop");
  if (MtDispatchStop() != 1) result = 0;
  Step("StopMtSysCtrl", "ConfigServiceStop");
  if (ConfigServiceStop() != 1) result = 0;
  Step("StopMtSysCtrl", "MtSecureStop");
  if (MtSecureStop() != 1) result = 0;
  Step("StopMtSysCtrl", "MtServiceStop");
  if (MtServiceStop() != 1) result = 0;
  // The gateway itself stays, as ever; the thread making its next
  // hand-shake key ends with the stack (begun again by the next start).
  MtAccessReleaseKeys();
  // The data store began the start: it ends the stop, after everything that
  // reads it, and its token and port files go with it (a later start makes
  // a new store).
  Step("StopMtSysCtrl", "QuitDSS");
  mtDscQuit();
  QuitDSS();
  if (result != 1) MT_LOG_ERROR(kMdl, "[StopMtSysCtrl] an application did not end in time!");
  // Last, so that the stops above are in the log too.
  Step("StopMtSysCtrl", "mtLogStop");
  mtLogStop();
  g_running = false;
  return result;
}

const char* MtStackFailedStep() { return g_failedStep.load(); }

void MtStackSetStepObserver(MtStackStepObserver observer) { g_observer = observer; }

// ---------------------------------------------------------------- facade

int MtStackStart(TTerminalInfo_Api record) {
  RegisterComponents(std::make_index_sequence<std::size(kRegistered)>());
  if (!mt::EmMtModel_IsValid(record.emModel)) {
    mtPrintf("[MtStackStart] model %d is not a terminal model; the stack is not started\n", record.emModel);
    return 1;
  }
  const mt::TTerminalInfo info = ToTerminalInfo(record);
  uint64_t startParam = 0;  // run mode 0: every component runs in this process
  return StartMtSysCtrl(&startParam, &info) == 1 ? 0 : 1;
}

int MtStackStop() { return StopMtSysCtrl() == 1 ? 0 : 1; }

int MtStackSetBaseDir(const char* path, int isLog) {
  MtSetSysBaseDir(path, isLog);
  return 0;
}

int MtStackGetSysDirPath(uint32_t type, char* buffer, uint32_t length, int isLog) {
  return MtGetSysDirPathChecked(type, buffer, length, isLog);
}
