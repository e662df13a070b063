// Platform start-up (ZurInitEx) and stop (ZurQuit).

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <string>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app_internal.h"
#include "os_log.h"
#include "os_task_internal.h"
#include "shell_internal.h"
#include "startup_internal.h"
#include "zur/agent.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/node.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/shell.h"
#include "zur/sysinfo.h"
#include "zur/timer.h"
#include "zur/zur.h"

namespace {

constexpr size_t kModuleNameMax = 63;
// How long the stop waits for the platform's tasks to end by themselves
// before it cancels what is left (in place of a blind one-second sleep).
constexpr uint32_t kTaskEndWaitMs = 1000;

// The init semaphore exists from program load.
ZurSemHandle InitSem() {
  static ZurSemHandle sem = [] {
    ZurSemHandle s = nullptr;
    ZurSemBCreate(&s);
    return s;
  }();
  return sem;
}
const bool g_init_sem_at_load = InitSem() != nullptr;

// Written under the init semaphore; read without it so that code running
// inside start-up or stop (which holds the semaphore) can ask.
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_quitting{false};
char g_module_name[kModuleNameMax + 1] = "zur";
uint32_t g_init_flag = 0;
int g_internal_client = -1;
int g_internal_server = -1;
ZurSemHandle g_tick_sem = nullptr;

uint64_t RealMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

constexpr int kMaxListedTasks = 8192;
constexpr uint32_t kDefaultAppEndWaitMs = 5000;
std::atomic<uint32_t> g_app_end_wait_ms{kDefaultAppEndWaitMs};

// Flushes run by ZurLeaveProcess (upper layers' logs).
constexpr int kMaxLeaveFlushes = 8;
std::atomic<void (*)()> g_leave_flushes[kMaxLeaveFlushes];

// The name the task registry has for a task, or "?".
std::string TaskName(ZurTaskId task) {
  for (int i = 0; i < ZurTaskInfoCount(); ++i) {
    ZurTaskInfo info{};
    if (ZurTaskInfoAt(i, &info) && info.task_handle == task) return info.name;
  }
  return "?";
}

// The tasks of the platform's list, with their serials.
struct ListedTasks {
  ZurTaskId* ids = new ZurTaskId[kMaxListedTasks];
  uint64_t* serials = new uint64_t[kMaxListedTasks];
  int n = ZurTaskListHandles(ZurGlobalTaskList(), ids, kMaxListedTasks, serials);
  ListedTasks() = default;
  ListedTasks(const ListedTasks&) = delete;
  ListedTasks& operator=(const ListedTasks&) = delete;
  ~ListedTasks() {
    delete[] ids;
    delete[] serials;
  }
  bool Has(ZurTaskId task, uint64_t serial) const {
    for (int i = 0; i < n; ++i) {
      if (ids[i] == task && serials[i] == serial) return true;
    }
    return false;
  }
};

// Waits for the tasks of `before` that are no longer listed (the application
// tasks just told to quit) to end, at most ZurAppEndWaitMs() in all; never
// for the caller itself. An application task that has not ended by then
// would run on while what it uses is freed: it is reported and the process
// leaves. A task is known by its id and serial: a task made during the stop
// that got the id of one that has ended (its thread's stack) is not that one.
void WaitForRemovedTasks(const ListedTasks& before) {
  const ListedTasks after;
  const uint32_t bound = ZurAppEndWaitMs();
  const uint64_t start = RealMs();
  std::string stuck;
  for (int i = 0; i < before.n; ++i) {
    const ZurTaskId task = before.ids[i];
    const uint64_t serial = before.serials[i];
    if (task == ZurTaskSelf() || after.Has(task, serial)) continue;
    const uint64_t spent = RealMs() - start;
    const uint32_t left = spent >= bound ? 0 : static_cast<uint32_t>(bound - spent);
    if (!ZurTaskWaitEnded(task, left, serial) && ZurTaskIsLive(task, serial)) {
      if (!stuck.empty()) stuck += ", ";
      stuck += TaskName(task);
    }
  }
  if (!stuck.empty()) {
    ZurLeaveProcess(1, "application task(s) %s did not end within %u ms of the platform's stop\n", stuck.c_str(),
                    static_cast<unsigned>(bound));
  }
}

// Waits for the threads of the tasks that have ended to go, at most
// ZurAppEndWaitMs(): until then they still run their thread-local
// destructors and libraries' thread-stop handlers, which may touch what the
// stop or the process's exit frees next. One still there by then is reported
// and the process leaves.
void WaitForLeavingThreads() {
  const uint32_t bound = ZurAppEndWaitMs();
  std::string still;
  if (ZurTaskWaitAllLeft(bound, &still)) return;
  ZurLeaveProcess(1, "the thread(s) of task(s) %s did not end within %u ms of the platform's stop\n", still.c_str(),
                  static_cast<unsigned>(bound));
}

// A process that leaves main with the platform up: its applications end
// (bounded), their threads included, before the static objects they use are
// destroyed. The rest of the platform stays as it is.
void EndApplicationsAtExit() {
  if (!g_initialised.load() || g_quitting.load()) return;
  // No application starts from here on (the process ends).
  ZurAppPoolClose(true);
  const ListedTasks before;
  ZurAppPoolQuitAll();
  WaitForRemovedTasks(before);
  WaitForLeavingThreads();
}

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void LogStatus(const char* text) { ZUR_LOG("HINT", "ZurInitExStatus", ZUR_LOG_ERROR, "%s", text); }

// Failures after the log and before the end of start-up: log, print, stop.
uint32_t Fail(uint32_t code, const char* log_text, const char* print_text) {
  LogStatus(log_text);
  Print(print_text);
  Print("\n");
  _ZurQuit();
  ZurSemGive(InitSem());
  return code;
}

bool CreateInternalPair(int* err) {
  if (g_internal_client >= 0 && g_internal_server >= 0) return true;  // kept from an earlier start
  // A socketpair: nobody outside the process can connect to it, so no
  // loopback port is opened and no peer has to be checked.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    *err = errno;
    return false;
  }
  g_internal_server = fds[0];  // read by the post daemon
  g_internal_client = fds[1];  // written to wake it
  ZUR_LOG("HINT", "ZurInitEx", ZUR_LOG_INFOR, "internal client sock %d, server sock %d\n", g_internal_client,
          g_internal_server);
  return true;
}

int CmdMailShow() {
  ZurMailShow();
  return 0;
}
int CmdSemShow() {
  ZurSemShow();
  return 0;
}
int CmdTaskShow() {
  ZurTaskShow();
  return 0;
}
int CmdMemShow() {
  ZurMemShow();
  return 0;
}
int CmdMemCreate(intptr_t value) {
  ZurMemCreate(static_cast<int>(value));
  return 0;
}
int CmdZurvc(intptr_t enable) { return zurvc(static_cast<int>(enable)); }
int CmdMailBoxShow() {
  ZurMailBoxShow();
  return 0;
}
int CmdOsBit() { return zurosbit(); }

void RegisterCommands() {
  ZurTelRegCommands();  // zurinhelp, zurhelp, ZurTelSvrStop, ZurTelSvrShowState, zurtelbye
  ZurLogRegCommands();  // zurver, ZurLogShow, traces, levels, event names, ZurLogSet, ...
  ZurAppRegCommands();  // ZurTimerShow, ZurTimerShowAll, ZurAppEchoTest, ZurMsgDumpSet
  ZurSysInfoRegCommands();  // ZurCpuShow, zurfeatureshow, zurnicdump, zurdumpfd, rlimits
  ZurDumpRegCommands();     // ZurAppShow, ZurNodeShow, ZurInstShow, ZurInstShowAll, ZurDispatchShow
  ZurAgentRegCommands();    // ZurAgentStart
  ZurRegInnerCommand("ZurMailShow", ZUR_CMD_FN(&CmdMailShow), " - Show mailbox info");
  ZurRegInnerCommand("ZurSemShow", ZUR_CMD_FN(&CmdSemShow), " - Show semaphores info");
  ZurRegInnerCommand("ZurTaskShow", ZUR_CMD_FN(&CmdTaskShow), " - Show current task info");
  ZurRegInnerCommand("ZurMemShow", ZUR_CMD_FN(&CmdMemShow), " - Show current status of ZUR internal memory block");
  ZurRegInnerCommand("ZurMemCreate", ZUR_CMD_FN(&CmdMemCreate), " - Show new memory block create");
  ZurRegInnerCommand("zurvc", ZUR_CMD_FN(&CmdZurvc), " - genarate core file");
  ZurRegInnerCommand("ZurMailBoxShow", ZUR_CMD_FN(&CmdMailBoxShow), " - Show detail description of mail box");
  ZurRegInnerCommand("zurosbit", ZUR_CMD_FN(&CmdOsBit), " - GetLinuxOSBits");
}

}  // namespace

// ---------------------------------------------------------------- start-up

int ZurInitParamDefault(TZurInitParam* param) {
  if (!param) return 0;
  *param = TZurInitParam{};
  return 1;
}

int ZurInit(uint32_t flag, uint32_t telnet_port, const char* module_name, uint32_t node_num,
            uint32_t dispatch_que_size) {
  TZurInitParam param;
  param.dwFlag = flag;
  param.dwTelnetOff = 0;
  param.dwTelnetPort = telnet_port;
  param.pchModuleName = module_name;
  param.dwNodeNum = node_num;
  param.dwDispatchQueSize = dispatch_que_size;
  return ZurInitEx(&param) == ZUR_INIT_OK ? 1 : 0;
}

uint32_t ZurInitEx(const TZurInitParam* param) {
  if (!param) {
    Print("[ZurInitEx] init with invalid pointer");
    return ZUR_INIT_NULL_PARAM;
  }
  ZurSemTake(InitSem());
  if (g_initialised.load()) {
    ZUR_LOG("HINT", "ZurInitExStatus", ZUR_LOG_ERROR, "%s", "already initiated before.\n");
    ZurSemGive(InitSem());
    return ZUR_INIT_ALREADY;
  }
  if (!NodePoolInit(param->dwNodeNum, param->dwDispatchQueSize)) {
    ZUR_LOG("HINT", "ZurInitExStatus", ZUR_LOG_ERROR, "node mem alloc fail, node num[%d]\n",
            static_cast<int>(param->dwNodeNum));
    std::printf("node mem alloc fail, node num[%d]\n", static_cast<int>(param->dwNodeNum));
    std::fflush(stdout);
    ZurSemGive(InitSem());
    return ZUR_INIT_NODE_MEM;
  }
  if (param->pchModuleName) {
    const size_t len = std::strlen(param->pchModuleName);
    if (len > kModuleNameMax) {
      std::printf("Zur: zur module name too long . The Max length is %d, namelen:%u\n", static_cast<int>(kModuleNameMax),
                  static_cast<unsigned>(len));
      std::fflush(stdout);
      ZurSemGive(InitSem());
      return ZUR_INIT_MODULE_NAME;
    }
    std::memcpy(g_module_name, param->pchModuleName, len + 1);
  } else {
    std::strcpy(g_module_name, "zur");
  }

  g_quitting.store(false);
  while (ZurTaskInfoCount() > 0) {
    ZurTaskInfo info{};
    if (!ZurTaskInfoAt(0, &info) || !ZurTaskInfoDel(info.task_handle)) break;
  }
  if (!g_tick_sem && ZurSemBCreate(&g_tick_sem)) ZurOsSetTickSem(g_tick_sem);

  if (!LogSysInit()) return Fail(ZUR_INIT_LOG, "LogSysInit failed.\n", "LogSysInit failed.");
  if (!DispatchSysInit()) return Fail(ZUR_INIT_DISPATCH, "DispatchSysInit fail\n", "DispatchSysInit fail");
  if (!SockInit()) return Fail(ZUR_INIT_SOCK, "SockInit failed\n", "SockInit failed");

  int err = 0;
  if (!CreateInternalPair(&err)) {
    return Fail(ZUR_INIT_INTERNAL_LISTEN + 256u * static_cast<uint32_t>(err), "create internal listen sock fail\n",
                "\ncreate internal listen socket fail");
  }

  if (!ZurTimerInit()) return Fail(ZUR_INIT_TIMER, "create Timer task fail\n", "\ntimer system init fail");

  if (!ZurTelSvrInit()) {
    _ZurQuit();
    ZurSemGive(InitSem());
    return ZUR_INIT_TELNET;
  }
  ZurTelSvrSetPort(static_cast<uint16_t>(param->dwTelnetPort & 0xFFFF));
  if (param->dwTelnetOff == 0) {
    ZurTelSvrStart();  // refused while no account is configured
  } else {
    ZurTelSvrStop();
  }

  g_init_flag = param->dwFlag;

  if (!PostDaemonStart(g_internal_server, g_internal_client)) {
    return Fail(ZUR_INIT_POST_DAEMON, "PostDaemon task fail, zur init fail\n", "\nZur: create  PostDaemon task fail");
  }
  if (!NodeManInitialize()) {
    return Fail(ZUR_INIT_NODE_MAN, "node pool initialize fail, zur init failed\n", "\nZur: node pool initialize fail");
  }

  ZurInitEventDesc();

  ZUR_LOG("HINT", "ZurInitEx", ZUR_LOG_INFOR, "%s", "Zur: initial success!\n");
  g_initialised.store(true);
  ZurSemGive(InitSem());
  // Registered after every static object made before the first start, so it
  // runs before their destructors.
  static const bool at_exit = std::atexit(&EndApplicationsAtExit) == 0;
  (void)at_exit;

  RegisterCommands();
  ZurTaskInfoAdd(ZurTaskSelf(), static_cast<uint32_t>(getpid()), "main");
  if (ZurClkRateGet() != kZurClkRate) std::abort();
  ZUR_LOG("CON", "ZurInitEx", ZUR_LOG_INFOR, "%s", "hello zur\n");
  return ZUR_INIT_OK;
}

int ZurIsInitialized() { return g_initialised.load() ? 1 : 0; }

bool ZurIsQuitting() { return g_quitting.load(); }

const char* ZurModuleName() { return g_module_name; }

uint32_t ZurInitFlag() { return g_init_flag; }

int32_t ZurInternalClientSock() { return g_internal_client; }
int32_t ZurInternalServerSock() { return g_internal_server; }

// ---------------------------------------------------------------- stop

void ZurSetAppEndWaitMs(uint32_t ms) { g_app_end_wait_ms.store(ms == 0 ? kDefaultAppEndWaitMs : ms); }

uint32_t ZurAppEndWaitMs() { return g_app_end_wait_ms.load(); }

void ZurAddLeaveFlush(void (*flush)()) {
  if (flush == nullptr) return;
  for (auto& slot : g_leave_flushes) {
    void (*expected)() = nullptr;
    if (slot.load() == flush) return;
    if (slot.compare_exchange_strong(expected, flush)) return;
    if (expected == flush) return;
  }
}

void ZurLeaveProcess(int status, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ZUR_LOG("HINT", "ZurLeaveProcess", ZUR_LOG_ERROR, "%s", text);
  std::fprintf(stderr, "Zur: %s", text);
  std::fprintf(stderr, "Zur: leaving the process (status %d) without its static destructors\n", status);
  for (auto& slot : g_leave_flushes) {
    if (void (*flush)() = slot.load()) flush();
  }
  (void)ZurLogFlush(2000);
  std::fflush(nullptr);
  _exit(status);
}

void ZurQuit() {
  ZurSemTake(InitSem());
  if (g_initialised.load()) {
    Print("Zur:  User quit Zur, please wait...");
    Print("\n");
    _ZurQuit();
    Print("Zur: Zur quit success!");
    Print("\n");
    g_initialised.store(false);
  }
  ZurSemGive(InitSem());
}

void _ZurQuit() {
  ZUR_LOG("HINT", "_ZurQuit", ZUR_LOG_INFOR, "%s", "is called\n");
  g_quitting.store(true);

  // Applications end on ZUR_QUIT; their tasks leave the task list. Wait
  // (bounded, real time) until those tasks have ended, so that a start-up
  // right after the stop finds the application table free again. No
  // application starts until the stop is over: none is left that was never
  // told to quit.
  ZurAppPoolClose(true);
  {
    const ListedTasks before;
    ZurAppPoolQuitAll();
    WaitForRemovedTasks(before);
  }

  // The node layer's tasks end by themselves once woken.
  DispatchTaskQuit();
  PostDaemonWake();

  // Telnet server off.
  const uint16_t port = ZurTelSvrPort();
  int32_t listen_fd = -1;
  int32_t client_fd = -1;
  TelnetSocks(&listen_fd, &client_fd);
  ZurTelSvrStop();
  char when[64] = "";
  const time_t now = static_cast<time_t>(ZurClockWallNowSec());
  tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::printf("zur telnet server quit fd:%d port:%u time:%s\n", listen_fd, static_cast<unsigned>(port), when);
  std::fflush(stdout);
  ZurPrintf(1, 0, "zur telnet server quit fd:%d port:%u time:%s\n", listen_fd, static_cast<unsigned>(port), when);
  ZurTelSvrQuit();

  ZurTimerQuit();

  // Give what is still listed the chance to end by itself, then cancel it.
  ZurTaskListDel(ZurGlobalTaskList(), ZurTaskSelf());
  ZurTaskListDrain(ZurGlobalTaskList(), kTaskEndWaitMs);

  SockCleanUp();
  ZurOsSetTickSem(nullptr);
  if (g_tick_sem) {
    ZurSemDelete(g_tick_sem);
    g_tick_sem = nullptr;
  }
  ZurReleaseEventDesc();

  // The log goes last so that the lines above still get out.
  LogSysQuit();
  // Every task that ended, also before this stop, has left its thread: what
  // the caller frees next (and the process's exit) is no longer in use.
  WaitForLeavingThreads();
  ZurStackReleaseAll();
  ZurAppPoolClose(false);
}

