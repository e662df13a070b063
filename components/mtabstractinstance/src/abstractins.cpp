// CAbstractIns: the instance base of every component (init, exit and the two
// message entries), the application start and stop, the processing-time
// trace and the module's shell commands.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/step.h"

// The task checker is on unless the build switches it off (MT_TASK_CHECK=0).
#ifndef MT_TASK_CHECK
#define MT_TASK_CHECK 1
#endif

namespace {

constexpr const char* kVersion = "mtabstraceinstance-1.1.20140317";
constexpr const char* kMiscModule = "MDL_MISC";
constexpr const char* kSourceName = "abstractins";
constexpr uint32_t kQuitPollMax = 101;   // polls of 100 ms while an application quits
constexpr uint32_t kQuitPollStepMs = 100;

// Trace settings (written by the shell task, read by every application task).
std::atomic<uint32_t> g_dwThreshold{10};
std::atomic<uint16_t> g_wAppId{0};
// Node id of the connection to a kernel in another process.
std::atomic<uint32_t> g_dwKernelNodeId{0};

bool TraceMatches(uint32_t dstId) {
  const uint16_t app = g_wAppId.load(std::memory_order_relaxed);
  return app == 0 || app == ZurGetAppID(dstId);
}

uint32_t InitParamOf(const CMessage* msg) {
  uint32_t param = 0;
  if (msg->content != nullptr && msg->length >= sizeof(param)) {
    std::memcpy(&param, msg->content, sizeof(param));
  }
  return param;
}

void LocalTimeText(char* buf, size_t size) {
  TZurLocalTime t{};
  ZurGetLocalTime(&t);
  char text[64];
  snprintf(text, sizeof(text), "%d-%d-%d %d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  snprintf(buf, size, "%.30s", text);  // at most 30 characters
}

}  // namespace

// ---------------------------------------------------------------- instance

CAbstractIns::CAbstractIns() = default;

CAbstractIns::~CAbstractIns() { m_pcApp = nullptr; }

void CAbstractIns::CheckTask() {
#if MT_TASK_CHECK
  // All of an instance's work runs on its application's task; the checker
  // is bound by the init event. A handler entered from another task is a
  // fault that must not go on: it stops the process.
  if (m_boundTask != 0 && m_boundTask != ZurTaskSelf()) [[unlikely]] {
    std::fprintf(stderr, "[CAbstractIns::CheckTask]app %d ins %d entered from a foreign task\n",
                 static_cast<int>(GetAppID()), static_cast<int>(GetInsID()));
    std::abort();
  }
#endif
}

bool CAbstractIns::TaskCheckOn() { return MT_TASK_CHECK != 0; }

void CAbstractIns::InstanceEntry(CMessage* msg) {
  if (msg == nullptr) return;
  switch (msg->event) {
    case EV_MTINS_QUIT:
      CheckTask();
      ZurPrintf(1, 0, "[CAbstractIns::InstanceEntry]1,%d,m_emInsState=%d\n", GetAppID(),
                static_cast<int>(m_emInsState));
      if (m_emInsState != emInsIdle) {
        InsExit();
        m_emInsState = emInsIdle;
        ZurPrintf(1, 0, "[CAbstractIns::InstanceEntry]2,%d,m_emInsState=%d\n", GetAppID(),
                  static_cast<int>(m_emInsState));
      }
      return;
    case EV_MTINS_INIT:
      if (m_emInsState != emInsRunning) {
        m_boundTask = ZurTaskSelf();
        if (InsInit(InitParamOf(msg)) != 0) m_emInsState = emInsRunning;
      }
      return;
    default:
      break;
  }
  if (m_emInsState != emInsRunning) {  // before init or after quit: dropped
    if (msg->event == EV_MTINS_DUMP) NoteDumpNotRunning(msg);
    return;
  }
  CheckTask();

  if (msg->event == EV_MTMSG) {
    CMtMsg mtMsg;
    // A message that does not decode completely still reaches the handler
    // with what was read.
    (void)mtMsg.Decode(msg->content, msg->length);
    RecordLastMsg(mtMsg.GetMsgId());
    // Platform ticks of 10 ms from the coarse clock (it never steps back).
    const uint32_t start = static_cast<uint32_t>(ZurClockCoarseTicks());
    MessageProc(&mtMsg, msg->srcid, msg->srcnode);
    const uint32_t interval = static_cast<uint32_t>(ZurClockCoarseTicks()) - start;
    if (interval >= g_dwThreshold.load(std::memory_order_relaxed) && TraceMatches(msg->dstid)) {
      mtPrintfLn("rcvapp:%d, rcvins:%d, msg->%s, dwIntv->%d", ZurGetAppID(msg->dstid),
                 ZurGetInsID(msg->dstid), mtMsg.GetMsgId().c_str(), static_cast<int>(interval));
    }
    return;
  }

  MessageProc(msg);
  if (g_dwThreshold.load(std::memory_order_relaxed) == 0 && TraceMatches(msg->dstid)) {
    ZurPrintf(1, 0, "rcvapp:%d, rcvins:%d, wEvent->%d, dwIntv->%d\n", ZurGetAppID(msg->dstid),
              ZurGetInsID(msg->dstid), msg->event, 0);
  }
}

void CAbstractIns::DaemonInstanceEntry(CMessage* msg, CApp* app) {
  if (msg == nullptr) return;
  switch (msg->event) {
    case EV_MTINS_QUIT:
      CheckTask();
      ZurPrintf(1, 0, "[CAbstractIns::DaemonInstanceEntry]1,%d,m_emInsState=%d\n", GetAppID(),
                static_cast<int>(m_emInsState));
      if (m_emInsState != emInsIdle) {
        DaemonInsExit();
        m_emInsState = emInsIdle;
        ZurPrintf(1, 0, "[CAbstractIns::DaemonInstanceEntry]2,%d,m_emInsState=%d\n", GetAppID(),
                  static_cast<int>(m_emInsState));
      }
      return;
    case EV_MTINS_INIT:
      if (m_emInsState != emInsRunning) {
        m_boundTask = ZurTaskSelf();
        if (DaemonInsInit(InitParamOf(msg), app) != 0) m_emInsState = emInsRunning;
      }
      return;
    default:
      break;
  }
  if (m_emInsState != emInsRunning) return;
  CheckTask();

  if (msg->event == EV_MTMSG) {
    CMtMsg mtMsg;
    (void)mtMsg.Decode(msg->content, msg->length);
    DaemonMessageProc(&mtMsg, app, msg->srcid, msg->srcnode);
    RecordLastMsg(mtMsg.GetMsgId());
    return;
  }
  DaemonMessageProc(msg, app);
}

uint32_t CAbstractIns::DaemonInsInit(uint32_t /*initParam*/, CApp* app) {
  m_pcApp = app;
  return 1;
}

void CAbstractIns::DaemonInsExit() {
  if (m_pcApp == nullptr) return;
  const uint16_t appId = m_pcApp->m_wAppId;
  ZurPrintf(1, 0, "[CAbstractIns::DaemonInsExit] ZUR_QUIT %d...\n", appId);
  // Shutdown path: the post core logs a refused quit; QuitApp's wait reports it.
  (void)ZurPost(ZurMakeIID(appId, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0,
                MT_POST_TIMEOUT_MS);
}

// The defaults take nothing: 0, "not handled".
uint32_t CAbstractIns::MessageProc(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CAbstractIns::DaemonMessageProc(CMtMsg* /*msg*/, CApp* /*app*/, uint32_t /*srcId*/,
                                         uint32_t /*srcNode*/) {
  return 0;
}

uint32_t CAbstractIns::MessageProc(CMessage* /*msg*/) { return 0; }

uint32_t CAbstractIns::DaemonMessageProc(CMessage* /*msg*/, CApp* /*app*/) { return 0; }

void CAbstractIns::RecordLastMsg(std::string_view name) {
  std::string text;
  if (m_dqLastMsgs.size() >= kLastMsgMax) {
    // The oldest name makes room; its storage is reused for the new one
    // (no allocation per message once the list is full).
    text = std::move(m_dqLastMsgs.front());
    while (m_dqLastMsgs.size() >= kLastMsgMax) m_dqLastMsgs.pop_front();
  }
  text.assign(name);
  m_dqLastMsgs.push_back(std::move(text));
}

void CAbstractIns::ShowLastMsgs() const {
  for (const std::string& name : m_dqLastMsgs) mtPrintf("%s\n", name.c_str());
}

// ---------------------------------------------------------------- start and stop

int MtStartApp(CApp* app, const char* name, uint16_t appId, uint8_t priority, uint16_t queueSize,
               uint32_t stackSize, uint32_t initParam) {
  if (app == nullptr || name == nullptr) return 0;
  if (app->CreateApp(name, appId, priority, queueSize, stackSize) != 0) return 0;
  // Init events: the daemon first, then instances 1..N, in mailbox order.
  // Intended: the result is the creation's; the post core logs a refused
  // init event, and the instance then stays idle.
  (void)ZurPost(ZurMakeIID(appId, CINSTANCE_DAEMON), EV_MTINS_INIT, &initParam, sizeof(initParam),
                0, CINSTANCE_ALIAS, 0, MT_POST_TIMEOUT_MS);
  const uint32_t count = app->GetInstanceNumber();
  for (uint32_t ins = 1; ins <= count; ++ins) {
    (void)ZurPost(ZurMakeIID(appId, static_cast<uint16_t>(ins)), EV_MTINS_INIT, &initParam,
                  sizeof(initParam), 0, CINSTANCE_ALIAS, 0, MT_POST_TIMEOUT_MS);
  }
  return 1;
}

int QuitApp(CApp* app) {
  if (app == nullptr) return 0;
  // Read before the application tears itself down.
  const uint16_t appId = app->m_wAppId;
  char name[64] = {};
  if (app->GetName() != nullptr) snprintf(name, sizeof(name), "%s", app->GetName());
  const uint32_t count = app->GetInstanceNumber();

  char now[31];
  LocalTimeText(now, sizeof(now));
  mtPrintfLn("\n%s---[QuitApp %s,%d] start QuitApp ...", now, name, appId);
  mtLogInfo(kSourceName, __LINE__, kMiscModule, "[QuitApp %s,%d] start QuitApp ...", name, appId);

  // A refused quit event shows as the time-out of the wait below.
  for (uint32_t ins = 1; ins <= count; ++ins) {
    (void)ZurPost(ZurMakeIID(appId, static_cast<uint16_t>(ins)), EV_MTINS_QUIT, nullptr, 0, 0,
                  CINSTANCE_ALIAS, 0, MT_POST_TIMEOUT_MS);
  }
  (void)ZurPost(ZurMakeIID(appId, CINSTANCE_DAEMON), EV_MTINS_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS,
                0, MT_POST_TIMEOUT_MS);

  uint32_t polls = 0;
  bool ended = false;
  while (true) {
    {
      CAppRef ref(appId);
      // Out of the pool, and its task done tearing the object down: the
      // caller may then start it again or free it.
      ended = !ref && !app->IsExiting();
    }
    if (ended || polls >= kQuitPollMax) break;
    LocalTimeText(now, sizeof(now));
    mtPrintfLn("%s---[QuitApp %d] in while ZurGetAppPriority, dwTime=%d...", now, appId,
               static_cast<int>(polls));
    mtLogInfo(kSourceName, __LINE__, kMiscModule, "[QuitApp %d] in while ZurGetAppPriority, dwTime=%d",
              appId, static_cast<int>(polls));
    // Woken by the application's end; a poll ends after 100 ms of platform time.
    (void)ZurAppWaitEnded(appId, app, kQuitPollStepMs);
    ++polls;
  }

  LocalTimeText(now, sizeof(now));
  if (!ended) {
    // The application did not end in time: a failure, never reported as success.
    mtPrintfLn("%s---[QuitApp %d] quit timeout\n", now, appId);
    mtLogError(kMiscModule, "[QuitApp %d] quit timeout after %d polls\n", appId, static_cast<int>(polls));
    return 0;
  }
  mtPrintfLn("%s---[QuitApp %d] quit success\n", now, appId);
  mtLogInfo(kSourceName, __LINE__, kMiscModule, "[QuitApp %d] quit success\n.", appId);
  return 1;
}

// ---------------------------------------------------------------- kernel node, commands

uint32_t MtGetKernelNodeId() { return g_dwKernelNodeId.load(std::memory_order_relaxed); }

void MtSetKernelNodeId(uint32_t nodeId) { g_dwKernelNodeId.store(nodeId, std::memory_order_relaxed); }

void MtAbsInsRegCmd() {
  ZurRegCommand("mtabstractinstancehelp", ZUR_CMD_FN(mtabstractinstancehelp), "");
  ZurRegCommand("mtabstractinstancever", ZUR_CMD_FN(mtabstractinstancever), "");
  ZurRegCommand("mttracemsg", ZUR_CMD_FN(mttracemsg), "");
}

int mtabstractinstancehelp() {
  ZurPrintf(1, 0, "mtabstractinstancever():打印mtabstractinstance模块版本号\n");
  ZurPrintf(1, 0,
            "mttracemsg(u32 dwThreshold, u16 wAppId):跟踪消息，wAppId对应的APP如果对于消息的处理时间超过"
            "dwThreshold毫秒，则打印出此条消息。wAppId为0时代表所有APP\n");
  return 0;
}

int mtabstractinstancever() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kVersion, __DATE__, __TIME__);
  return 0;
}

int mttracemsg(uint32_t dwThreshold, uint16_t wAppId) {
  g_dwThreshold.store(dwThreshold, std::memory_order_relaxed);
  g_wAppId.store(wAppId, std::memory_order_relaxed);
  ZurPrintf(1, 0, "g_dwThreshold->%d, g_wAppId->%d\n", static_cast<int>(dwThreshold), wAppId);
  return 0;
}
