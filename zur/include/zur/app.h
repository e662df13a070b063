#pragma once
// Platform applications and instances: ids, the application base CApp, the
// template zTemplate that supplies the instances, the instance base CInstance
// and the table of all applications (AppPool).

#include <atomic>
#include <cstdint>

#include "zur/message.h"
#include "zur/os.h"

class CApp;

// ---------------------------------------------------------------- ids

constexpr uint16_t ZUR_MAX_APP_NUM = 4096;        // application ids are 1..4096
constexpr uint32_t ZUR_APP_QUEUE_LIMIT = 60000;   // largest mailbox capacity
constexpr uint8_t ZUR_APP_MIN_PRIORITY = 80;      // least value an application task gets
constexpr uint32_t ZUR_APP_MIN_STACK = 819200;    // smallest application task stack
constexpr uint32_t ZUR_APP_HISTORY_NUM = 100;     // message history ring size
constexpr uint8_t ZUR_MAX_ALIAS_LEN = 255;

// Reserved instance numbers.
constexpr uint16_t CINSTANCE_PENDING = 0;         // next idle instance
constexpr uint16_t CINSTANCE_ALIAS = 0xFFFB;      // addressed by alias (also: "no instance")
constexpr uint16_t CINSTANCE_DAEMON = 0xFFFC;     // the daemon instance
constexpr uint16_t CINSTANCE_CONNTEST = 0xFFFD;   // connection test, answered with ZUR_APPCONN_ACK
constexpr uint16_t CINSTANCE_EACHACK = 0xFFFE;    // every busy instance, then ZUR_BROADCASTACK
constexpr uint16_t CINSTANCE_EACH = 0xFFFF;       // every busy instance, no answer

constexpr uint32_t ZurMakeIID(uint16_t appId, uint16_t insId) {
  return (static_cast<uint32_t>(appId) << 16) | insId;
}
constexpr uint16_t ZurGetAppID(uint32_t iid) { return static_cast<uint16_t>(iid >> 16); }
constexpr uint16_t ZurGetInsID(uint32_t iid) { return static_cast<uint16_t>(iid & 0xFFFF); }

// Trace flag bits (screen and file trace flags of an application).
enum : uint16_t {
  ZUR_TRC_STATE = 1,  // state changes
  ZUR_TRC_MSG = 2,    // messages
  ZUR_TRC_TIMER = 4,  // timers
};

// Receiver of raw frames: (context, node or parameter, data, length).
using ZurRawCallBack = void (*)(void* context, uint32_t node, const uint8_t* data, uint32_t length);

// Opaque handle of a data timer (CInstance::SetTimer with data).
struct TZurTimerNode;
using ZurTimerHandle = TZurTimerNode*;

struct TZurInstTimer;  // entry of an instance's timer list

// ---------------------------------------------------------------- instance

class CInstance {
 public:
  CInstance();
  virtual ~CInstance();

  // Message entry of the daemon instance; the default one logs that the
  // application has no daemon of its own.
  virtual void DaemonInstanceEntry(CMessage* msg, CApp* app);
  virtual void InstanceEntry(CMessage* msg) = 0;
  virtual void InstanceDump(uint32_t /*param*/) {}
  virtual void DaemonInstanceDump(uint32_t /*param*/) {}
  virtual void InstanceExit() {}

  uint16_t GetAppID() const { return m_wAppId; }
  uint16_t GetInsID() const { return m_wInsId; }
  // The state is written by the instance's own task only; the shell's dumps
  // and other tasks may read it at any time.
  uint32_t CurState() const { return m_dwCurState.load(std::memory_order_relaxed); }
  uint32_t PrevState() const { return m_dwPrevState; }
  // Sets the state (previous takes current); traces when the application asks. Returns 0.
  int NextState(uint32_t state, const char* stateName = nullptr);

  // 0 set; 1 refused (bad argument, no application, table full); 5 taken by an instance.
  int SetAlias(const void* alias, uint8_t len);
  void DelAlias();
  // 1 and the alias bytes (no terminator); 0 when empty or the buffer is too small.
  int GetAlias(void* buf, uint8_t bufSize, uint8_t* outLen = nullptr) const;

  // Prints through ZurTrcPrintf when the application's screen or file level is at least `level`.
  void Log(uint8_t level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

  // Messaging (0 success, 1 failure).
  [[nodiscard]] int post(uint32_t dstId, uint16_t event, const void* content = nullptr,
                         uint16_t len = 0, uint32_t dstNode = 0);
  [[nodiscard]] int post(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                         const void* content = nullptr, uint16_t len = 0, uint32_t dstNode = 0);
  // Synchronous send: 0 done, 1 failed, 3 timed out, 4 reply does not fit, 9 empty reply
  // although a buffer was given. A time-out of 0 waits without limit.
  [[nodiscard]] int send(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
                         uint32_t dstNode, void* replyBuf, uint16_t replyBufSize,
                         uint16_t* replyLen, uint16_t timeoutMs);
  [[nodiscard]] int send(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                         const void* content, uint16_t len, uint32_t dstNode, void* replyBuf,
                         uint16_t replyBufSize, uint16_t* replyLen, uint16_t timeoutMs);
  // Attaches a copy of data as the reply of the message being handled.
  int reply(const void* data, uint16_t len);

  // Timers (0 success, 1 failure); expiries arrive as type 5 messages whose event is the id.
  int SetTimer(uint32_t timerId, uint32_t ms, uint32_t param = 0);
  int KillTimer(uint32_t timerId);
  int SetTimer(ZurTimerHandle* outHandle, uint32_t timerId, uint32_t ms, const void* data,
               uint16_t len);
  int KillTimer(ZurTimerHandle handle);
  int SetAbsTimer(uint32_t timerId, uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                  uint8_t minute, uint8_t second, uint32_t param = 0);
  int KillAbsTimer(uint32_t timerId);

  // Fields (in this order; the platform reads them directly).
  uint16_t m_wAppId = 0;
  uint16_t m_wInsId = 0;
  uint8_t m_abyAlias[ZUR_MAX_ALIAS_LEN] = {};
  uint8_t m_byAliasLen = 0;
  uint8_t m_byMaxAliasLen = 0;
  std::atomic<uint32_t> m_dwCurState{0};
  uint32_t m_dwPrevState = 0;
  ZurSemHandle m_hTimerSem = nullptr;      // guards m_ptTimerList
  TZurInstTimer* m_ptTimerList = nullptr;  // this instance's timers by id
};

// ---------------------------------------------------------------- application

struct TZurAliasEntry {
  uint32_t dwHash;
  uint32_t dwNext;   // index into the overflow table, 0xFFFF = none
  uint16_t wInsId;   // 0xFFFF = free
};

struct TZurInstInfo {
  uint32_t dwState;
  uint16_t wInsId;
  uint16_t wEventRecv;
  uint16_t wEventSend;
};

class CApp {
 public:
  CApp();
  virtual ~CApp();

  // Supplied by zTemplate.
  virtual CInstance* GetInstance(uint16_t insId) = 0;
  virtual int SetInstAlias(uint16_t insId, const void* alias, uint8_t len) = 0;
  virtual CInstance* FindInstByAlias(const void* alias, uint8_t len) = 0;
  virtual uint32_t GetInstanceNumber() = 0;
  virtual uint8_t GetMaxAliasLen() = 0;
  virtual int InitAliasArray() = 0;
  virtual int ClearInstAlias(uint16_t insId, const void* alias, uint8_t len) = 0;

  // 0 on success, 1 on failure. Starts the application task.
  int CreateApp(const char* name, uint16_t appId, uint8_t priority, uint16_t queueSize,
                uint32_t stackSize);
  // Teardown, run by the application task itself when it takes ZUR_QUIT.
  void AppExit();
  // Ends the application's task before the object goes away (every
  // zTemplate's destructor calls it, also for a static object destroyed at
  // process exit): an application still running is told to quit and its
  // task is waited for, at most ZurAppEndWaitMs(). A task that does not end
  // in that bound is reported and the process leaves (ZurLeaveProcess):
  // nothing is destroyed under a running task. Nothing to do for an
  // application that never started or has ended.
  void EndBeforeDestroy();

  int SetPriority(uint8_t priority);  // 1 done, 0 failed
  const char* GetName() const { return m_pszName; }
  void SetName(const char* name);
  void SetRawCallBack(ZurRawCallBack cb, void* context);

  // Counters.
  void MsgIncome();
  // The capacity check and count of a post, in one atomic step: counts the
  // message in and returns true, or returns false (nothing counted) when
  // dropWhenFull and the mailbox is full. countWithNew: the new message
  // counts towards the capacity (the post core); otherwise only the messages
  // already waiting (raw frames). Raises the highest waiting counts either way.
  bool MsgAdmit(bool dropWhenFull, bool countWithNew);
  void MsgIncomeUndo();
  uint32_t GetMsgWaitingNum() const;
  // True when the main mailbox holds an address not yet taken: the count of
  // writes done is ahead of the count taken. msgInCome moves before the
  // write, so a task that read as soon as it moved would sleep in the read
  // and have the poster wake it; one that waits for this finds the entry.
  bool HasWrittenMail() const {
    const uint32_t written =
        std::atomic_ref<uint32_t>(const_cast<uint32_t&>(msgWritten)).load(std::memory_order_acquire);
    const uint32_t taken =
        std::atomic_ref<uint32_t>(const_cast<uint32_t&>(msgProcessed)).load(std::memory_order_relaxed);
    return static_cast<int32_t>(written - taken) > 0;
  }
  void MsgWritten() { std::atomic_ref<uint32_t>(msgWritten).fetch_add(1, std::memory_order_release); }
  uint32_t GetMsgIncomeNum() const { return msgInCome; }
  void TimerMsgInc() { ++timerProcessed; }
  uint32_t GetBakMsgNum() const {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_dwBakMsgNum)).load(std::memory_order_relaxed);
  }
  int BakMsgNumInc();  // 1 when the old count was below 100
  int BakMsgNumDec();  // 1 when it was not 0

  void SetLogLevel(uint8_t fileLevel, uint8_t scrnLevel);
  void SetTrcFlag(uint16_t fileFlags, uint16_t scrnFlags);
  uint8_t GetFileLogLevel() const { return m_byFileLogLevel; }
  uint8_t GetScrnLogLevel() const { return m_byScrnLogLevel; }
  // Set under the application's semaphore, read by posters without it.
  uint16_t GetFileTrcFlag() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_wFileTrcFlag)).load(std::memory_order_relaxed);
  }
  uint16_t GetScrnTrcFlag() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_wScrnTrcFlag)).load(std::memory_order_relaxed);
  }

  // Message history: keeps the last 99 deliveries.
  void InstInfoAdd(uint16_t insId, uint32_t state, uint16_t eventRecv, uint16_t eventSent);
  void InstInfoShow();

  // Fields (in this order).
  uint32_t msgInCome = 0;       // messages accepted for the mailbox
  uint32_t msgProcessed = 0;    // messages taken from the main mailbox
  uint32_t msgWaitingTop = 0;   // highest (posted - received) seen
  uint32_t timerProcessed = 0;  // timer expiries posted to this application
  uint32_t maxWaiting = 0;      // mailbox capacity
  uint32_t msgdropped = 0;      // posts refused or lost
  char* m_pszName = nullptr;
  int m_nQueSendId = 0;         // main mailbox, write end
  int m_nQueRcvId = 0;          // main mailbox, read end
  uint32_t m_dwBakMsgNum = 0;
  int m_nBakQueSendId = 0;      // backup mailbox, write end
  int m_nBakQueRcvId = 0;       // backup mailbox, read end
  ZurTaskId m_taskId = 0;       // id of the application task
  CMessage* m_ptCurMsg = nullptr;
  uint16_t m_wScrnTrcFlag = 0;
  uint16_t m_wFileTrcFlag = 0;
  uint16_t m_wAppId = 0;
  uint16_t m_wIdleCursor = 0;
  uint16_t m_wLastEventSent = 0;
  uint8_t m_byScrnLogLevel = 0;
  uint8_t m_byFileLogLevel = 0;
  ZurTaskId m_hTask = 0;        // handle of the application task
  ZurSemHandle m_hSem = nullptr;  // guards the fields
  uint8_t m_byPriority = 0;
  uint8_t m_byHistHead = 0;
  uint8_t m_byHistTail = 0;
  TZurInstInfo m_atHistory[ZUR_APP_HISTORY_NUM] = {};
  ZurRawCallBack m_pfRawCallBack = nullptr;
  void* m_pRawContext = nullptr;

  // True while AppExit runs: the application has left the pool but its task
  // still tears the object down. CreateApp on the object waits for the end.
  bool IsExiting() const { return m_bExiting.load(std::memory_order_acquire); }
  std::atomic<bool> m_bExiting{false};
  // Addresses written into the main mailbox (counted after each write).
  uint32_t msgWritten = 0;
  // Guards the message history only, so that recording a delivery never
  // waits for a poster that holds the application's semaphore.
  ZurSemHandle m_hHistSem = nullptr;
};

// Alias table operations shared by every zTemplate (one copy in the library).
struct TZurAliasTable {
  TZurAliasEntry* bucket;    // N entries
  TZurAliasEntry* overflow;  // N entries
  uint32_t* overflowUsed;
  uint32_t n;
  uint8_t maxLen;
};
int ZurAliasSet(CApp* app, const TZurAliasTable& t, uint16_t insId, const void* alias, uint8_t len);
CInstance* ZurAliasFind(CApp* app, const TZurAliasTable& t, const void* alias, uint8_t len);
int ZurAliasClear(CApp* app, const TZurAliasTable& t, uint16_t insId, const void* alias, uint8_t len);
void ZurAliasInit(const TZurAliasTable& t);

struct CAppNoData {};

// An application with N instances of type I, application data D and aliases
// of at most L bytes. The daemon instance is built before instance 1.
template <class I, uint32_t N, class D = CAppNoData, uint8_t L = 0>
class zTemplate : public CApp, public D {
  static_assert(N >= 1 && N < 0xFFFB, "instance count");

 public:
  zTemplate() = default;
  // The task ends before the instances it runs on are destroyed.
  ~zTemplate() override { EndBeforeDestroy(); }
  zTemplate(const zTemplate&) = delete;
  zTemplate& operator=(const zTemplate&) = delete;

  I daemIns;
  I insarray[N];
  TZurAliasEntry m_atBucket[N];
  TZurAliasEntry m_atOverflow[N];
  uint32_t m_dwOverflowUsed = 0;

  CInstance* GetInstance(uint16_t insId) override {
    if (insId == CINSTANCE_DAEMON) return &daemIns;
    if (insId >= 1 && insId <= N) return &insarray[insId - 1];
    return nullptr;
  }
  int SetInstAlias(uint16_t insId, const void* alias, uint8_t len) override {
    return ZurAliasSet(this, Table(), insId, alias, len);
  }
  CInstance* FindInstByAlias(const void* alias, uint8_t len) override {
    return ZurAliasFind(this, Table(), alias, len);
  }
  uint32_t GetInstanceNumber() override { return N; }
  uint8_t GetMaxAliasLen() override { return L; }
  int InitAliasArray() override {
    ZurAliasInit(Table());
    return 1;
  }
  int ClearInstAlias(uint16_t insId, const void* alias, uint8_t len) override {
    return ZurAliasClear(this, Table(), insId, alias, len);
  }

 private:
  TZurAliasTable Table() { return {m_atBucket, m_atOverflow, &m_dwOverflowUsed, N, L}; }
};

// ---------------------------------------------------------------- application table

class AppPool {
 public:
  // The application with its semaphore held, or null (ids outside 1..4096 or
  // not created). Give it back with PutApp. (Posting does not take it: the
  // post core holds the application through the table alone.)
  static CApp* GetApp(uint16_t appId);
  static void PutApp(CApp* app);

  // Trace flags of application 0 (posts and sends made outside any application).
  static uint16_t GetGlobalFileTrcFlag();
  static uint16_t GetGlobalScrnTrcFlag();
  static void SetGlobalTrcFlag(uint16_t fileFlags, uint16_t scrnFlags);
  // Largest (posted - received) seen by any application.
  static uint32_t GetMaxMsgWaiting();
};

// Holds an application's semaphore for a scope (AppPool::GetApp / PutApp).
class CAppRef {
 public:
  explicit CAppRef(uint16_t appId) : app_(AppPool::GetApp(appId)) {}
  ~CAppRef() { if (app_) AppPool::PutApp(app_); }
  CAppRef(const CAppRef&) = delete;
  CAppRef& operator=(const CAppRef&) = delete;
  CApp* get() const { return app_; }
  CApp* operator->() const { return app_; }
  explicit operator bool() const { return app_ != nullptr; }

 private:
  CApp* app_;
};

int ZurSetAppPriority(uint16_t appId, uint8_t priority);
int ZurGetAppPriority(uint16_t appId, uint8_t* priority);
uint32_t ZurGetAppQueueLimit();

// Task entry of every application (starts in CApp::CreateApp).
void ZurAppEntry(CApp* app);
// Debug command: the connection test to an application (answered by its task).
void ZurAppEchoTest(uint16_t appId);
// Platform stop: posts ZUR_QUIT to every application (instance 0, source
// 0xFFFB, time-out 2000) and takes its task off the platform task list.
void ZurAppPoolQuitAll();
// Registers the shell commands of applications, posting and timers
// (ZurTimerShow, ZurTimerShowAll, ZurAppEchoTest, ZurMsgDumpSet).
void ZurAppRegCommands();
// Longest handling time of one message over all applications, in ticks.
uint64_t ZurAppMaxHandleTicks();
