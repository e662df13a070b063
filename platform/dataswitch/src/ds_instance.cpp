// Module settings, the instance table and the start of an instance: its
// tables, its private command channel, its inter-instance pair and its task.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include <zur/os.h>
#include <zur/shell.h>

#include "ds_internal.h"

uint32_t g_dsMaxSwitchNodes = DS_MAX_SWITCH_NODES;
uint32_t g_dsMaxTargets = DS_MAX_SWITCH_TARGETS;
int32_t g_dsCmdTimeoutMs = 10000;
volatile uint32_t g_dsInitialized = 0;
volatile uint32_t g_dsSn = 0;
ZurSemHandle g_dsInstSem[DS_MAX_INSTANCES] = {};
ZurSemHandle g_dsStopSem[DS_MAX_INSTANCES] = {};

namespace {

std::once_flag g_dsInstModuleOnce;
volatile int g_dsInstFailStep = 0;
// Other instances' tasks send through interPeer while this one may close it:
// sends hold the lock shared, the close holds it alone.
std::shared_mutex g_dsInterLock[DS_MAX_INSTANCES];

constexpr uint8_t kDsTaskPriority = 60;
constexpr uint32_t kDsTaskStack = 0x100000;
constexpr int kDsInterSndBuf = 4 * 1024 * 1024;

void dsInstModuleInit() {
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    ZurSemBCreate(&g_dsInstSem[i]);
    // The stop semaphore starts taken: the task gives it once it has stopped.
    ZurSemCCreate(&g_dsStopSem[i], 0, 1);
  }
  dsResetInstNos();
  dsInitModule();
  ZurRegModuleDll("dataswitchdll.dll");
  g_dsInitialized = 1;
}

// Closes what CreateInterSock and CreateInterUdpSock made.
void dsInstCloseChannels(CSockSwitch* inst) {
  dsCloseSock(&inst->chanTask);
  dsCloseSock(&inst->chanCaller);
  dsCloseSock(&inst->interSock);
  dsInstCloseInterPeer(inst);
  inst->InterUdpPort = 0;
}

bool dsInstStepFails(int step) { return g_dsInstFailStep == step; }

// The command channel: a connected stream pair private to the process. The
// task reads commands from chanTask; callers write to chanCaller.
int CreateInterSock(CSockSwitch* inst) {
  int sv[2] = {-1, -1};
  if (dsInstStepFails(4) || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    const int err = dsInstStepFails(4) ? EMFILE : errno;
    dsLog(DS_LOG_SYS, "%s %d : create socket error(%d)\n", __FILE__, __LINE__, err);
    dsLog(DS_LOG_ERR, "Bind failed !! Server listen port.\n");
    errno = err;
    return 0;
  }
  inst->chanTask = sv[0];
  inst->chanCaller = sv[1];
  return 1;
}

// The inter-instance pair: other instances' tasks send frames to interPeer,
// this task reads them from interSock.
int CreateInterUdpSock(CSockSwitch* inst) {
  int sv[2] = {-1, -1};
  if (dsInstStepFails(5) || socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv) != 0) {
    const int err = dsInstStepFails(5) ? EMFILE : errno;
    dsLog(DS_LOG_SYS, "%s %d : create udp socket error(%d)\n", __FILE__, __LINE__, err);
    errno = err;
    return 0;
  }
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  // A sender never waits for a busy instance: a full queue drops the frame.
  fcntl(sv[1], F_SETFL, fcntl(sv[1], F_GETFL) | O_NONBLOCK);
  setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &kDsInterSndBuf, sizeof kDsInterSndBuf);
  inst->interSock = sv[0];
  inst->interPeer = sv[1];
  inst->InterUdpPort = 1;
  return 1;
}

// Starts the instance whose m_Id is set; 1 when it runs. A failed start
// releases everything it made.
int dsInstStart(CSockSwitch* inst) {
  if (__atomic_load_n(&inst->running, __ATOMIC_ACQUIRE)) return 1;
  // Whatever a previous life of the slot left open goes now.
  dsInstCloseChannels(inst);
  dsBuildMuteFrames(inst);

  if (dsInstStepFails(2) || dsInstAllocTables(inst) == 0) {
    // A failed AllocMemory has released what it made.
    dsLog(DS_LOG_SYS, "AllocMemory(%d)\n", dsInstStepFails(2) ? ENOMEM : errno);
    return 0;
  }
  if (!CreateInterSock(inst)) {
    dsLog(DS_LOG_SYS, "CreateInterSock(%d)\n", errno);
    dsInstReleaseTables(inst);
    return 0;
  }
  if (!CreateInterUdpSock(inst)) {
    dsLog(DS_LOG_SYS, "CreateInterUdpSock(%d)\n", errno);
    dsInstCloseChannels(inst);
    dsInstReleaseTables(inst);
    return 0;
  }
  dsOpenRawSockets(inst);

  inst->srcStat = TDSStatRec{};
  inst->dstStat = TDSStatRec{};
  inst->nextMutePassMs = 0;
  inst->exitFlag = 0;
  inst->cmdStep = 0;

  // A stop the last life of the slot gave and nobody took (a lost channel)
  // would end this life's destroy wait early.
  ZurSemHandle stopSem = g_dsStopSem[inst - DsInstances()];
  while (ZurSemTakeByTime(stopSem, 0) == 1) {
  }

  char name[kZurTaskNameLen + 1];
  snprintf(name, sizeof name, "DSTask%02d", inst->m_Id);
  // Running before the task starts: a task that ends at once clears it.
  inst->running = 1;
  ZurTaskId id = 0;
  const ZurTaskId task = dsInstStepFails(7) ? 0
                                            : ZurTaskCreate(&CSockSwitchDataSwitchTaskProc, name, kDsTaskPriority,
                                                            kDsTaskStack, inst, 0, &id);
  if (task == 0) {
    inst->running = 0;
    dsLog(DS_LOG_SYS, "ZurTaskCreate %s failed(%d)\n", name, errno);
    dsCloseRawSockets(inst);
    dsFreeSendWork(inst);
    dsInstCloseChannels(inst);
    dsInstReleaseTables(inst);
    return 0;
  }
  inst->task = task;
  return 1;
}

}  // namespace

int32_t dsSetCapacity(uint32_t maxSwitchNodes, uint32_t maxTargetsPerNode) {
  if (g_dsInitialized) {
    dsLog(DS_LOG_DBG, "Can't set capacity after dataswitch module has been initialized!\n");
    return 0;
  }
  if (maxSwitchNodes > DS_MAX_SWITCH_NODES) {
    dsLog(DS_LOG_DBG, "It's limited that max num of switch node is %d!\n", DS_MAX_SWITCH_NODES);
    return 0;
  }
  if (maxTargetsPerNode > DS_MAX_SWITCH_TARGETS) {
    dsLog(DS_LOG_DBG, "It's limited that max num of switch target per recv node is %d!\n", DS_MAX_SWITCH_TARGETS);
    return 0;
  }
  if (static_cast<uint64_t>(maxSwitchNodes) * maxTargetsPerNode > 0x1000000u) {
    dsLog(DS_LOG_DBG, "It's limited that max num of switch target is %d!\n", 0x1000000);
    return 0;
  }
  g_dsMaxSwitchNodes = maxSwitchNodes;
  g_dsMaxTargets = maxTargetsPerNode;
  return 1;
}

void dsSetCmdTimeout(int32_t ms) { g_dsCmdTimeoutMs = ms <= 0 ? 10000 : ms; }

int32_t dsCreate() {
  std::call_once(g_dsInstModuleOnce, &dsInstModuleInit);

  const int32_t no = dsAllocInstNo();
  if (no < 1 || no > static_cast<int32_t>(DS_MAX_INSTANCES)) return -1;
  const int32_t i = no - 1;
  CSockSwitch* inst = &DsInstances()[i];

  ZurSemTake(g_dsInstSem[i]);
  inst->m_Id = i;
  const int ok = dsInstStart(inst);
  if (!ok) inst->m_Id = -1;
  ZurSemGive(g_dsInstSem[i]);
  if (!ok) {
    dsFreeInstNo(no);
    return -1;
  }
  return no;
}

bool dsInstLive(int32_t instIdx) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES) || !g_dsInitialized) return false;
  const CSockSwitch& inst = DsInstances()[instIdx];
  return inst.m_Id == instIdx && __atomic_load_n(&inst.running, __ATOMIC_ACQUIRE) &&
         !__atomic_load_n(&inst.exitFlag, __ATOMIC_ACQUIRE) && inst.chanCaller >= 0;
}

int dsInterPeerSendMsg(int32_t instIdx, const msghdr* msg, int flags) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES) || msg == nullptr) return -1;
  std::shared_lock<std::shared_mutex> lock(g_dsInterLock[instIdx]);
  const CSockSwitch& inst = DsInstances()[instIdx];
  if (!__atomic_load_n(&inst.running, __ATOMIC_ACQUIRE) || inst.interPeer < 0) {
    errno = ENOTCONN;
    return -1;
  }
  return static_cast<int>(sendmsg(inst.interPeer, msg, flags | MSG_DONTWAIT | MSG_NOSIGNAL));
}

void dsInstCloseInterPeer(CSockSwitch* inst) {
  const auto idx = static_cast<size_t>(inst - DsInstances());
  if (idx >= DS_MAX_INSTANCES) return;
  std::unique_lock<std::shared_mutex> lock(g_dsInterLock[idx]);
  dsCloseSock(&inst->interPeer);
}

void dsCloseSock(int32_t* sock) {
  if (*sock >= 0) close(*sock);
  *sock = -1;
}

void dsSetStartFailStepForTest(int step) { g_dsInstFailStep = step; }

uint32_t dsSetInitParam(const TDSInitParam* param) {
  if (g_dsInitialized || param == nullptr) return 0;
  g_dsInitParam = *param;
  g_dsInitParam.LogPath[sizeof g_dsInitParam.LogPath - 1] = '\0';
  g_dsInitParam.LogFile[sizeof g_dsInitParam.LogFile - 1] = '\0';
  g_bSetInitParam = 1;
  return 1;
}

uint32_t dsReleaseAllLocks() {
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    if (g_dsInstSem[i] != nullptr) ZurSemGive(g_dsInstSem[i]);
  }
  return 1;
}

uint32_t dsIsInstActive(int32_t DsId) {
  if (DsId < 1 || DsId > static_cast<int32_t>(DS_MAX_INSTANCES)) return 0;
  return __atomic_load_n(&DsInstances()[DsId - 1].running, __ATOMIC_ACQUIRE) ? 1 : 0;
}

uint64_t dsGetTotalRecvBytes() {
  uint64_t sum = 0;
  for (auto& inst : DsInstances()) sum += __atomic_load_n(&inst.recvBytes, __ATOMIC_RELAXED);
  return sum;
}

uint64_t dsGetTotalSendBytes() {
  uint64_t sum = 0;
  for (auto& inst : DsInstances()) sum += __atomic_load_n(&inst.sendBytes, __ATOMIC_RELAXED);
  return sum;
}
