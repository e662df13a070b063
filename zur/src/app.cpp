// Platform applications and instances: creation and teardown, the table of
// applications, priorities, aliases, message history and counters.

#include "zur/app.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "app_internal.h"
#include "step_internal.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace {

constexpr uint16_t kAliasNone = 0xFFFF;

// A place of the table: `state` holds whether an application is in the pool
// (kSlotOpen) and how many holds (CAppHold) are on it; the holds are taken
// and given without a lock, by atomic operations on `state` alone. A hold is
// only taken while kSlotOpen is set (a compare-and-swap that sees the bit),
// so once the bit is cleared the count only falls; `app` changes only while
// the state is 0 (no application, no hold) and under the pool's semaphore.
// The states are kept apart from the pointers, packed: the stepper of tests
// looks at every place at each step.
constexpr uint32_t kSlotOpen = 0x80000000u;
constexpr uint32_t kSlotHolds = 0x7FFFFFFFu;

struct AppSlot {
  std::atomic<uint32_t>& state;
  std::atomic<CApp*>& app;
};

struct PoolState {
  std::atomic<uint32_t> slot_state[ZUR_MAX_APP_NUM + 1] = {};
  std::atomic<CApp*> slot_app[ZUR_MAX_APP_NUM + 1] = {};
  // Serialises the changes of the table (an application put in or taken
  // out) and the visits of ZurAppPoolVisit; lookups do not take it.
  ZurSemHandle sem = nullptr;
  // The open places, one bit each, changed and read under `sem` only: a
  // visit skips the empty places (nearly all of them) a word at a time.
  uint64_t open_bits[(ZUR_MAX_APP_NUM + 64) / 64] = {};
  void MarkOpen(uint32_t id, bool open) {
    const uint64_t bit = uint64_t{1} << (id % 64);
    open_bits[id / 64] = open ? (open_bits[id / 64] | bit) : (open_bits[id / 64] & ~bit);
  }
  // Set by the platform's stop before it tells the applications to quit,
  // cleared when the stop is over: an application started meanwhile would
  // never be told (see ZurAppPoolClose).
  std::atomic<bool> closed{false};
  std::atomic<uint16_t> glo_file_trc{0};
  std::atomic<uint16_t> glo_scrn_trc{0};
  std::atomic<uint32_t> max_waiting{0};

  AppSlot Slot(uint32_t id) { return AppSlot{slot_state[id], slot_app[id]}; }
};

PoolState& Pool() {
  static PoolState* state = [] {
    auto* s = new PoolState;  // lives as long as the process: tasks may outlive main
    ZurSemBCreate(&s->sem);
    return s;
  }();
  return *state;
}

bool ValidAppId(uint32_t id) { return id >= 1 && id <= ZUR_MAX_APP_NUM; }

// Prepares an instance at creation (daemon and 1..N alike).
void PrepareInstance(CInstance* ins, uint16_t appId, uint16_t insId, uint8_t maxAlias) {
  ins->m_wAppId = appId;
  ins->m_wInsId = insId;
  ins->m_dwCurState = 0;
  ins->m_dwPrevState = 0;
  ins->m_byMaxAliasLen = maxAlias;
  ins->m_byAliasLen = 0;
  if (maxAlias > 0) memset(ins->m_abyAlias, 0, sizeof(ins->m_abyAlias));
  if (ins->m_hTimerSem) ZurSemDelete(ins->m_hTimerSem);
  ins->m_hTimerSem = nullptr;
  ZurSemBCreate(&ins->m_hTimerSem);
  ins->m_ptTimerList = nullptr;
}

void TeardownInstance(CInstance* ins) {
  ins->InstanceExit();
  ins->m_byAliasLen = 0;
  ZurInstTimerListRelease(ins);
  if (ins->m_hTimerSem) ZurSemDelete(ins->m_hTimerSem);
  ins->m_hTimerSem = nullptr;
}

void AppTaskEntry(void* param) { ZurAppEntry(static_cast<CApp*>(param)); }

// Tells a task that CreateApp has just started to end (a start that fails
// once the task runs): the quit goes straight into its mailbox.
void QuitOwnTask(CApp* app) {
  auto* quit = static_cast<CMessage*>(ZurAllocMem(sizeof(CMessage)));
  if (!quit) return;
  memset(quit, 0, sizeof(CMessage));
  quit->dstid = ZurMakeIID(app->m_wAppId, 0);
  quit->srcid = ZurMakeIID(0, CINSTANCE_ALIAS);
  quit->event = ZUR_QUIT;
  quit->type = ZUR_MSGTYPE_ASYNC;
  std::atomic_ref<uint32_t>(app->msgInCome).fetch_add(1, std::memory_order_release);
  if (ZurMailboxWrite(app->m_nQueSendId, &quit, sizeof(quit), 2000)) {
    app->MsgWritten();
  } else {
    ZurFreeMem(quit);
  }
}

// Drains a mailbox of message blocks (teardown) so that nothing queued leaks.
void DrainMailbox(int rid) {
  for (;;) {
    CMessage* msg = nullptr;
    uint32_t got = 0;
    if (!ZurMailboxRead(rid, 0, &msg, sizeof(msg), &got) || got != sizeof(msg)) return;
    if (msg) ZurFreeMem(msg);
  }
}

}  // namespace

// ---------------------------------------------------------------- AppPool

CApp* ZurAppHoldTake(uint16_t appId) {
  if (!ValidAppId(appId)) return nullptr;
  AppSlot slot = Pool().Slot(appId);
  // The first swap expects an open place without holds (the usual state):
  // the line, last written by another poster, is fetched once and for
  // writing, instead of once to read the state and again to swap it.
  uint32_t st = kSlotOpen;
  while (!slot.state.compare_exchange_weak(st, st + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    if ((st & kSlotOpen) == 0) return nullptr;
  }
  // Stored before the place opened (a release on `state` that this acquire
  // reads through the chain of holds taken and given since).
  return slot.app.load(std::memory_order_relaxed);
}

void ZurAppHoldGive(uint16_t appId) {
  // Release: what the holder did with the application happens before the
  // end of AppExit's wait for the holds.
  Pool().slot_state[appId].fetch_sub(1, std::memory_order_release);
}

CApp* AppPool::GetApp(uint16_t appId) {
  // The hold keeps the application (and its semaphore) from being torn down
  // until its semaphore is taken; AppExit then waits for the semaphore.
  CApp* app = ZurAppHoldTake(appId);
  if (!app) return nullptr;
  ZurSemTake(app->m_hSem);
  ZurAppHoldGive(appId);
  return app;
}

void AppPool::PutApp(CApp* app) {
  if (app) ZurSemGive(app->m_hSem);
}

uint16_t AppPool::GetGlobalFileTrcFlag() { return Pool().glo_file_trc.load(std::memory_order_relaxed); }
uint16_t AppPool::GetGlobalScrnTrcFlag() { return Pool().glo_scrn_trc.load(std::memory_order_relaxed); }
void AppPool::SetGlobalTrcFlag(uint16_t fileFlags, uint16_t scrnFlags) {
  Pool().glo_file_trc.store(fileFlags, std::memory_order_relaxed);
  Pool().glo_scrn_trc.store(scrnFlags, std::memory_order_relaxed);
}
uint32_t AppPool::GetMaxMsgWaiting() { return Pool().max_waiting.load(std::memory_order_relaxed); }

bool ZurAppPoolContains(uint16_t appId, ZurTaskId* taskId) {
  CAppHold app(appId);
  if (app && taskId) *taskId = app->m_taskId;
  return static_cast<bool>(app);
}

bool ZurAppRuns(const CApp* app) {
  if (app == nullptr) return false;
  if (app->IsExiting()) return true;
  const uint16_t id = app->m_wAppId;
  if (!ValidAppId(id)) return false;
  const AppSlot slot = Pool().Slot(id);
  return (slot.state.load(std::memory_order_acquire) & kSlotOpen) != 0 &&
         slot.app.load(std::memory_order_relaxed) == app;
}

namespace {
thread_local CApp* t_taskOwnApp = nullptr;

void NoteLastEvent(CApp* app, uint16_t event) {
  // Written only when it changes: a run of the same event leaves the line
  // that posters to this application read as it was.
  std::atomic_ref<uint16_t> last(app->m_wLastEventSent);
  if (last.load(std::memory_order_relaxed) != event) last.store(event, std::memory_order_relaxed);
}
}  // namespace

void ZurAppBindTask(CApp* app) { t_taskOwnApp = app; }

CApp* ZurAppOfOwnTask(uint16_t appId) {
  CApp* own = t_taskOwnApp;
  return own != nullptr && own->m_wAppId == appId ? own : nullptr;
}

void ZurAppNoteEventSent(uint16_t appId, uint16_t event) {
  // On the application's own task (where nearly every post of it is made)
  // it cannot leave the pool; elsewhere the hold keeps it in place. The
  // field is atomic, so the application's own semaphore is not needed.
  if (CApp* own = ZurAppOfOwnTask(appId)) {
    NoteLastEvent(own, event);
    return;
  }
  CAppHold app(appId);
  if (app) NoteLastEvent(app.get(), event);
}

void ZurAppPoolVisit(const std::function<void(CApp*)>& fn) {
  PoolState& p = Pool();
  // Under the pool's semaphore no application enters or leaves the table.
  ZurSemTake(p.sem);
  for (uint32_t word = 0; word < std::size(p.open_bits); ++word) {
    for (uint64_t bits = p.open_bits[word]; bits != 0; bits &= bits - 1) {
      const uint32_t id = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
      if ((p.slot_state[id].load(std::memory_order_acquire) & kSlotOpen) == 0) continue;
      if (CApp* app = p.slot_app[id].load(std::memory_order_relaxed)) fn(app);
    }
  }
  ZurSemGive(p.sem);
}

void ZurAppPoolClose(bool closed) {
  Pool().closed.store(closed, std::memory_order_seq_cst);
  // Before any look at the table that follows (CreateApp's counterpart).
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void ZurAppPoolQuitAll() {
  for (uint32_t id = 1; id <= ZUR_MAX_APP_NUM; ++id) {
    ZurTaskId task = 0;
    if (!ZurAppPoolContains(static_cast<uint16_t>(id), &task)) continue;
    // Not refused by a full queue: the pipe has room beyond the capacity.
    // Shutdown: the task is dropped from the list whether or not the quit got through.
    (void)ZurPostMsg(ZurMakeIID(static_cast<uint16_t>(id), 0), ZUR_QUIT, nullptr, 0, 0,
                     ZurMakeIID(0, CINSTANCE_ALIAS), 0, false, ZUR_MSGTYPE_ASYNC, 2000);
    ZurTaskListDel(task);
  }
}

// ---------------------------------------------------------------- CApp

CApp::CApp() = default;
// The object's own resources; the application must have ended (or never
// started) before it is destroyed.
CApp::~CApp() {
  if (m_hHistSem) ZurSemDelete(m_hHistSem);
  m_hHistSem = nullptr;
  if (m_pszName) ZurFreeMem(m_pszName);
  m_pszName = nullptr;
}

void CApp::EndBeforeDestroy() {
  if (!ZurAppRuns(this)) return;
  // Destroyed on its own task (from a handler): nobody else would run it to
  // its end, and waiting here would wait for ever.
  if (m_hTask != 0 && m_hTask == ZurTaskSelf()) return;
  const uint16_t id = m_wAppId;
  const char* name = m_pszName != nullptr ? m_pszName : "?";
  if (!IsExiting()) {
    (void)ZurPostMsg(ZurMakeIID(id, 0), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, false,
                     ZUR_MSGTYPE_ASYNC, 2000);
  }
  const uint32_t bound = ZurAppEndWaitMs();
  if (ZurAppWaitGone(this, bound)) return;
  ZurLeaveProcess(1, "application %s (%u) still runs %u ms after its end was asked, as its object is destroyed\n",
                  name, static_cast<unsigned>(id), static_cast<unsigned>(bound));
}

int CApp::CreateApp(const char* name, uint16_t appId, uint8_t priority, uint16_t queueSize,
                    uint32_t stackSize) {
  const uint32_t insNum = GetInstanceNumber();
  ZUR_LOG("HINT", "CreateApp", ZUR_LOG_INFOR,
          "name:%p(%s), appid:%u, prio:%u, qszie:%u, ssize:%u, insnum:%d\n",
          static_cast<const void*>(name), name ? name : "", appId, priority, queueSize, stackSize,
          static_cast<int>(insNum));
  if (!ValidAppId(appId)) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "illegal appId=%u, max:%u\n", appId,
            ZUR_MAX_APP_NUM);
    return 1;
  }
  if (Pool().closed.load(std::memory_order_seq_cst)) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_WARN, "app%u not started: the platform stops\n", appId);
    return 1;
  }
  // The object may still be torn down by the task of its previous life.
  for (int i = 0; i < 2000 && IsExiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (ZurAppPoolContains(appId, nullptr) || IsExiting()) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR,
            "app%u create twice, maybe cause to unexpected issue.\n", appId);
    return 1;
  }
  m_byPriority = priority < ZUR_APP_MIN_PRIORITY + 1 ? ZUR_APP_MIN_PRIORITY : priority;
  if (!name) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "szName is NULL\n");
    return 1;
  }

  maxWaiting = queueSize < ZUR_APP_QUEUE_LIMIT ? queueSize : ZUR_APP_QUEUE_LIMIT;
  SetName(name);
  InitAliasArray();
  msgInCome = msgProcessed = msgWritten = msgWaitingTop = timerProcessed = msgdropped = 0;
  m_dwBakMsgNum = 0;
  m_wScrnTrcFlag = m_wFileTrcFlag = 0;
  m_byScrnLogLevel = m_byFileLogLevel = 0;
  m_byHistHead = m_byHistTail = 0;
  m_wIdleCursor = 0;
  m_wLastEventSent = 0;
  m_ptCurMsg = nullptr;
  m_wAppId = appId;
  ZurStepAppReset(appId);

  const uint8_t maxAlias = GetMaxAliasLen();
  CInstance* daemon = GetInstance(CINSTANCE_DAEMON);
  if (!daemon) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "Instance daemon cannot be null!\n");
    return 1;
  }
  PrepareInstance(daemon, appId, CINSTANCE_DAEMON, maxAlias);
  for (uint32_t i = 1; i <= insNum; ++i) {
    CInstance* ins = GetInstance(static_cast<uint16_t>(i));
    if (!ins) {
      ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "Instance%u is NULL\n", i);
      continue;
    }
    PrepareInstance(ins, appId, static_cast<uint16_t>(i), maxAlias);
  }
  // A start that fails from here on gives back what the instances took.
  const auto unprepare = [this, insNum] {
    for (uint32_t i = 0; i <= insNum; ++i) {
      CInstance* ins = GetInstance(i == 0 ? CINSTANCE_DAEMON : static_cast<uint16_t>(i));
      if (ins == nullptr || ins->m_hTimerSem == nullptr) continue;
      ZurSemDelete(ins->m_hTimerSem);
      ins->m_hTimerSem = nullptr;
    }
  };

  if (!ZurCreateMailboxEx("ZurAppMailbox", maxWaiting, sizeof(CMessage*), &m_nQueRcvId,
                          &m_nQueSendId, ZurMailboxSizeSlot(appId))) {
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "create %s task mailbox fail\n", name);
    unprepare();
    return 1;
  }
  if (!ZurCreateMailbox("ZurAppBakMailbox", maxWaiting, sizeof(CMessage*), &m_nBakQueRcvId,
                        &m_nBakQueSendId)) {
    ZurCloseMailbox(m_nQueRcvId, m_nQueSendId);
    m_nQueRcvId = m_nQueSendId = 0;
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "create %s task's backup mailbox fail\n", name);
    unprepare();
    return 1;
  }
  // The semaphore exists before the task runs and before anyone can find the
  // application in the pool.
  m_hSem = nullptr;
  ZurSemBCreate(&m_hSem);
  if (!m_hHistSem) ZurSemBCreate(&m_hHistSem);  // kept across restarts of the object

  const uint32_t stack = stackSize > ZUR_APP_MIN_STACK ? stackSize : ZUR_APP_MIN_STACK;
  m_taskId = 0;
  m_hTask = ZurTaskCreate(&AppTaskEntry, name, m_byPriority, stack, this, 0, &m_taskId);
  if (!m_hTask) {
    ZurCloseMailbox(m_nQueRcvId, m_nQueSendId);
    ZurCloseMailbox(m_nBakQueRcvId, m_nBakQueSendId);
    m_nQueRcvId = m_nQueSendId = m_nBakQueRcvId = m_nBakQueSendId = 0;
    ZurSemDelete(m_hSem);
    m_hSem = nullptr;
    ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "create %s task fail\n", name);
    unprepare();
    return 1;
  }
  ZurTaskListAdd(m_hTask, m_taskId, name);

  // Into the table. The place may still carry holds on an application of
  // another object that has just left it (their posts finish while that
  // application's task drains its mailbox): the place is taken once they
  // are given back. `app` is written only while the state is 0: no hold
  // exists then, and none can be taken before the place opens.
  PoolState& p = Pool();
  AppSlot slot = p.Slot(appId);
  for (;;) {
    ZurSemTake(p.sem);
    const uint32_t st = slot.state.load(std::memory_order_acquire);
    if (st == 0) {
      slot.app.store(this, std::memory_order_relaxed);
      // Release: the application (mailboxes, semaphore, instances, task) is
      // complete for whoever takes a hold on it.
      slot.state.store(kSlotOpen, std::memory_order_release);
      p.MarkOpen(appId, true);
    }
    ZurSemGive(p.sem);
    if (st == 0) break;
    if ((st & kSlotOpen) != 0) {
      // Another object took the id since the check above: this
      // application's task is told to end (straight into its own mailbox,
      // nobody can post to it) and the start fails.
      ZUR_LOG("HINT", "CreateApp", ZUR_LOG_ERROR, "app%u create twice, maybe cause to unexpected issue.\n", appId);
      QuitOwnTask(this);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // The stop may have closed the pool since the check above, and passed this
  // id before the place opened: then nobody tells this application to quit.
  // The opening and the closing are each followed by a full fence, so that
  // the stop sees the place open, or this sees the pool closed (or both: a
  // second quit is only drained). Seen closed, the application ends before
  // the start returns, failed.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!p.closed.load(std::memory_order_seq_cst)) return 0;
  ZUR_LOG("HINT", "CreateApp", ZUR_LOG_WARN, "app%u not started: the platform stops\n", appId);
  QuitOwnTask(this);
  (void)ZurAppWaitGone(this, ZurAppEndWaitMs());
  return 1;
}

void CApp::AppExit() {
  m_bExiting.store(true, std::memory_order_release);
  PoolState& p = Pool();
  std::atomic<uint32_t>* slot = nullptr;  // the state of the place left
  if (ValidAppId(m_wAppId)) {
    ZurSemTake(p.sem);
    AppSlot s = p.Slot(m_wAppId);
    if ((s.state.load(std::memory_order_relaxed) & kSlotOpen) != 0 && s.app.load(std::memory_order_relaxed) == this) {
      // Out of the table: no hold can be taken on it any more, the count
      // of holds only falls from here.
      s.state.fetch_and(~kSlotOpen, std::memory_order_acq_rel);
      p.MarkOpen(m_wAppId, false);
      slot = &s.state;
    }
    ZurSemGive(p.sem);
  }
  // Wait for the holds still on it (posters writing into the mailbox, a
  // lookup on its way to the semaphore); drain meanwhile, so that a poster
  // that waits for room gets it. The wait ends when the count is 0, or when
  // the place was opened again by another object (which needs a count of 0
  // first). Acquire: what the holders did happens before the teardown.
  if (slot) {
    for (;;) {
      const uint32_t st = slot->load(std::memory_order_acquire);
      if ((st & kSlotHolds) == 0 || (st & kSlotOpen) != 0) break;
      DrainMailbox(m_nQueRcvId);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  // Whoever holds the application's semaphore (CAppRef) found the
  // application in the table before it left: the semaphore waits for them.
  ZurSemTake(m_hSem);
  if (CInstance* d = GetInstance(CINSTANCE_DAEMON)) TeardownInstance(d);
  const uint32_t n = GetInstanceNumber();
  for (uint32_t i = 1; i <= n; ++i) {
    if (CInstance* ins = GetInstance(static_cast<uint16_t>(i))) TeardownInstance(ins);
  }
  if (CMessage* cur = m_ptCurMsg) {
    std::atomic_ref<CMessage*>(m_ptCurMsg).store(nullptr, std::memory_order_release);
    ZurFreeMem(cur);
  }
  ZurSemGive(m_hSem);
  DrainMailbox(m_nBakQueRcvId);
  DrainMailbox(m_nQueRcvId);
  ZurCloseMailbox(m_nQueRcvId, m_nQueSendId);
  ZurCloseMailbox(m_nBakQueRcvId, m_nBakQueSendId);
  m_nQueRcvId = m_nQueSendId = m_nBakQueRcvId = m_nBakQueSendId = 0;
  m_dwBakMsgNum = 0;
  ZurTaskListDel(m_taskId);
  ZurSemHandle sem = m_hSem;
  ZurSemTake(sem);
  m_hSem = nullptr;
  ZurSemGive(sem);
  ZurSemDelete(sem);
  ZurStepAppReset(m_wAppId);
  m_bExiting.store(false, std::memory_order_release);
  ZurAppNoteEnded();
}

int CApp::SetPriority(uint8_t priority) {
  if (ZurTaskSetPriority(m_hTask, priority, 0) == 1) {
    m_byPriority = priority;
    return 1;
  }
  ZurPrintf(1, 0, "CApp::SetPriority() for app%d failed, byPrior=%d.\n", m_wAppId, priority);
  return 0;
}

void CApp::SetName(const char* name) {
  if (!name) return;
  const size_t len = strlen(name);
  char* copy = static_cast<char*>(ZurAllocMem(len + 1));
  if (!copy) return;
  memcpy(copy, name, len + 1);
  if (m_pszName) ZurFreeMem(m_pszName);
  m_pszName = copy;
}

void CApp::SetRawCallBack(ZurRawCallBack cb, void* context) {
  m_pfRawCallBack = cb;
  m_pRawContext = context;
}

namespace {

// The highest waiting counts: the application's own and the pool's.
void RaiseWaitingTop(uint32_t& own, uint32_t waiting) {
  std::atomic_ref<uint32_t> top(own);
  uint32_t cur = top.load(std::memory_order_relaxed);
  while (waiting > cur && !top.compare_exchange_weak(cur, waiting, std::memory_order_relaxed)) {
  }
  std::atomic<uint32_t>& all = Pool().max_waiting;
  cur = all.load(std::memory_order_relaxed);
  while (waiting > cur && !all.compare_exchange_weak(cur, waiting, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Posters count without a lock (the post core holds the application through
// the table only); the task loop and the stepper of tests read the counts at
// any time, hence the atomic access.
void CApp::MsgIncome() {
  const uint32_t in = std::atomic_ref<uint32_t>(msgInCome).fetch_add(1, std::memory_order_release) + 1;
  const uint32_t processed = std::atomic_ref<uint32_t>(msgProcessed).load(std::memory_order_relaxed);
  if (in > processed) RaiseWaitingTop(msgWaitingTop, in - processed);
}

// A compare-and-swap on the arrival count: the check and the count are one
// step against the other posters, as they were under the application's
// semaphore. The task loop only raises the processed count meanwhile, which
// only makes room.
bool CApp::MsgAdmit(bool dropWhenFull, bool countWithNew) {
  std::atomic_ref<uint32_t> in(msgInCome);
  uint32_t cur = in.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t next = cur + 1;
    const uint32_t processed = std::atomic_ref<uint32_t>(msgProcessed).load(std::memory_order_relaxed);
    const uint32_t waiting = next > processed ? next - processed : 0;
    const uint32_t counted = countWithNew ? waiting : (waiting ? waiting - 1 : 0);
    if (dropWhenFull && counted >= maxWaiting) {
      RaiseWaitingTop(msgWaitingTop, waiting);
      return false;
    }
    // Release, as MsgIncome: the task loop's look at the count pairs with it.
    if (in.compare_exchange_weak(cur, next, std::memory_order_release, std::memory_order_relaxed)) {
      RaiseWaitingTop(msgWaitingTop, waiting);
      return true;
    }
  }
}

void CApp::MsgIncomeUndo() {
  std::atomic_ref<uint32_t> in(msgInCome);
  if (in.load(std::memory_order_relaxed) != 0) in.fetch_sub(1, std::memory_order_release);
}

uint32_t CApp::GetMsgWaitingNum() const {
  const uint32_t processed =
      std::atomic_ref<uint32_t>(const_cast<uint32_t&>(msgProcessed)).load(std::memory_order_relaxed);
  const uint32_t in = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(msgInCome)).load(std::memory_order_relaxed);
  return in > processed ? in - processed : 0;
}

// The backup count changes only on the application's own task; others may read it.
int CApp::BakMsgNumInc() {
  const uint32_t old = std::atomic_ref<uint32_t>(m_dwBakMsgNum).fetch_add(1, std::memory_order_relaxed);
  return old < 100 ? 1 : 0;
}

int CApp::BakMsgNumDec() {
  std::atomic_ref<uint32_t> n(m_dwBakMsgNum);
  if (n.load(std::memory_order_relaxed) == 0) return 0;
  n.fetch_sub(1, std::memory_order_relaxed);
  return 1;
}

void CApp::SetLogLevel(uint8_t fileLevel, uint8_t scrnLevel) {
  m_byFileLogLevel = fileLevel;
  m_byScrnLogLevel = scrnLevel;
}

// Posters read the flags without the application's semaphore.
void CApp::SetTrcFlag(uint16_t fileFlags, uint16_t scrnFlags) {
  std::atomic_ref<uint16_t>(m_wFileTrcFlag).store(fileFlags, std::memory_order_relaxed);
  std::atomic_ref<uint16_t>(m_wScrnTrcFlag).store(scrnFlags, std::memory_order_relaxed);
}

void CApp::InstInfoAdd(uint16_t insId, uint32_t state, uint16_t eventRecv, uint16_t eventSent) {
  if (!m_hHistSem || !ZurSemTakeByTime(m_hHistSem, 20)) {
    ZurPrintf(1, 0, "CApp(id=%hu)::InstInfoAdd take sem timeout\n", m_wAppId);
    return;
  }
  m_atHistory[m_byHistTail] = {state, insId, eventRecv, eventSent};
  m_byHistTail = static_cast<uint8_t>((m_byHistTail + 1) % ZUR_APP_HISTORY_NUM);
  if (m_byHistTail == m_byHistHead)
    m_byHistHead = static_cast<uint8_t>((m_byHistHead + 1) % ZUR_APP_HISTORY_NUM);
  ZurSemGive(m_hHistSem);
}

void CApp::InstInfoShow() {
  TZurInstInfo copy[ZUR_APP_HISTORY_NUM];
  int n = 0;
  if (m_hHistSem && ZurSemTakeByTime(m_hHistSem, 1000)) {
    for (uint8_t i = m_byHistHead; i != m_byHistTail;
         i = static_cast<uint8_t>((i + 1) % ZUR_APP_HISTORY_NUM))
      copy[n++] = m_atHistory[i];
    ZurSemGive(m_hHistSem);
  }
  ZurPrintf(1, 0, "\nNow print the latest history of this app:\n");
  for (int i = 0; i < n; ++i) {
    const TZurInstInfo& e = copy[i];
    ZurPrintf(1, 0, "ins = %d , state = %d , event recv = %d event send = %d\n", e.wInsId,
              static_cast<int>(e.dwState), e.wEventRecv, e.wEventSend);
  }
}

int ZurSetAppPriority(uint16_t appId, uint8_t priority) {
  CAppRef app(appId);
  if (!app) {
    ZurPrintf(1, 0, "Zur: ZurSetAppPriority() but app%d NOT exist.\n", appId);
    return 0;
  }
  return app->SetPriority(priority);
}

int ZurGetAppPriority(uint16_t appId, uint8_t* priority) {
  CAppRef app(appId);
  if (!app) {
    ZurPrintf(1, 0, "Zur: ZurSetAppPriority() but app%d NOT exist.\n", appId);
    return 0;
  }
  if (priority) *priority = app->m_byPriority;
  return 1;
}

uint32_t ZurGetAppQueueLimit() { return ZUR_APP_QUEUE_LIMIT; }

// ---------------------------------------------------------------- CInstance

CInstance::CInstance() = default;
CInstance::~CInstance() = default;

void CInstance::DaemonInstanceEntry(CMessage* /*msg*/, CApp* /*app*/) {
  Log(0,
      "Zur: message received in default daemon instance of app %d.\nCheck your daemon "
      "implementation, please!\n",
      m_wAppId);
}

int CInstance::NextState(uint32_t state, const char* stateName) {
  m_dwPrevState = m_dwCurState.load(std::memory_order_relaxed);
  m_dwCurState.store(state, std::memory_order_relaxed);
  uint16_t scrn = 0, file = 0;
  {
    CAppRef app(m_wAppId);
    if (!app) {
      ZUR_LOG("MSG", "NextState", ZUR_LOG_ERROR, "AppPool not save %u App\n", m_wAppId);
      return 0;
    }
    scrn = app->m_wScrnTrcFlag;
    file = app->m_wFileTrcFlag;
  }
  const int toScrn = (scrn & ZUR_TRC_STATE) != 0;
  const int toFile = (file & ZUR_TRC_STATE) != 0;
  if (toScrn || toFile) {
    if (stateName)
      ZurTrcPrintf(toScrn, toFile, "Zur: app %d, ins %d, goto state '%s'\n", m_wAppId, m_wInsId,
                   stateName);
    else
      ZurTrcPrintf(toScrn, toFile, "Zur: app %d, ins %d, goto state %u\n", m_wAppId, m_wInsId,
                   state);
  }
  return 0;
}

int CInstance::SetAlias(const void* alias, uint8_t len) {
  if (!alias || len == 0 || len > m_byMaxAliasLen) return 1;
  CAppRef app(m_wAppId);
  if (!app) return 1;
  if (app->FindInstByAlias(alias, len)) return 5;
  // A new alias replaces the old one, so that its table entry is not left behind.
  if (m_byAliasLen > 0) {
    app->ClearInstAlias(m_wInsId, m_abyAlias, m_byAliasLen);
    memset(m_abyAlias, 0, sizeof(m_abyAlias));
    m_byAliasLen = 0;
  }
  if (app->SetInstAlias(m_wInsId, alias, len) == 0) return 1;
  memcpy(m_abyAlias, alias, len);
  m_byAliasLen = len;
  return 0;
}

void CInstance::DelAlias() {
  if (m_byAliasLen == 0) return;
  {
    CAppRef app(m_wAppId);
    if (app) app->ClearInstAlias(m_wInsId, m_abyAlias, m_byAliasLen);
  }
  memset(m_abyAlias, 0, sizeof(m_abyAlias));
  m_byAliasLen = 0;
}

int CInstance::GetAlias(void* buf, uint8_t bufSize, uint8_t* outLen) const {
  if (!buf || m_byAliasLen == 0 || m_byAliasLen > bufSize) return 0;
  memcpy(buf, m_abyAlias, m_byAliasLen);
  if (outLen) *outLen = m_byAliasLen;
  return 1;
}

void CInstance::Log(uint8_t level, const char* fmt, ...) {
  uint8_t scrn = 0, file = 0;
  {
    CAppRef app(m_wAppId);
    if (!app) return;
    scrn = app->m_byScrnLogLevel;
    file = app->m_byFileLogLevel;
  }
  if (scrn < level && file < level) return;
  char text[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  ZurTrcPrintf(scrn >= level, file >= level, "%s", text);
}

// ---------------------------------------------------------------- aliases

namespace {

uint32_t AliasHash(const void* alias, uint8_t len) {
  const auto* p = static_cast<const uint8_t*>(alias);
  uint32_t h = 0;
  for (uint8_t i = 0; i < len; ++i) h = h * 33 + p[i];
  return h;
}

bool SameAlias(const CInstance* ins, const void* alias, uint8_t len) {
  return ins && ins->m_byAliasLen == len && memcmp(ins->m_abyAlias, alias, len) == 0;
}

void FreeEntry(TZurAliasEntry& e) {
  e.dwHash = 0;
  e.dwNext = kAliasNone;
  e.wInsId = kAliasNone;
}

}  // namespace

void ZurAliasInit(const TZurAliasTable& t) {
  for (uint32_t i = 0; i < t.n; ++i) {
    FreeEntry(t.bucket[i]);
    FreeEntry(t.overflow[i]);
  }
  *t.overflowUsed = 0;
}

int ZurAliasSet(CApp* app, const TZurAliasTable& t, uint16_t insId, const void* alias,
                uint8_t len) {
  if (insId != CINSTANCE_DAEMON) {
    const uint32_t hash = AliasHash(alias, len);
    TZurAliasEntry& b = t.bucket[hash & (t.n - 1)];
    if (b.wInsId == kAliasNone) {
      b = {hash, kAliasNone, insId};
    } else {
      uint32_t k = 0;
      while (k < t.n && t.overflow[k].wInsId != kAliasNone) ++k;
      if (k == t.n) return 0;
      TZurAliasEntry* last = &b;
      uint32_t steps = 0;
      while (last->dwNext != kAliasNone) {
        if (last->dwNext > t.n - 1) return 0;
        if (++steps > t.n + 1) {
          ZurPrintf(1, 0, "SetInstAlias() return Cycle as dwCycTime=%d\n", t.n + 1);
          return 0;
        }
        last = &t.overflow[last->dwNext];
      }
      t.overflow[k] = {hash, kAliasNone, insId};
      last->dwNext = k;
      ++*t.overflowUsed;
    }
  }
  CInstance* ins = app->GetInstance(insId);
  if (!ins || len > t.maxLen) return 1;
  CInstance* other = ZurAliasFind(app, t, alias, len);
  if (other && other != ins) return 0;
  memcpy(ins->m_abyAlias, alias, len);
  ins->m_byAliasLen = len;
  return 1;
}

CInstance* ZurAliasFind(CApp* app, const TZurAliasTable& t, const void* alias, uint8_t len) {
  if (len > t.maxLen) return nullptr;
  CInstance* daemon = app->GetInstance(CINSTANCE_DAEMON);
  if (SameAlias(daemon, alias, len)) return daemon;
  const TZurAliasEntry* e = &t.bucket[AliasHash(alias, len) & (t.n - 1)];
  for (uint32_t steps = 0;; ++steps) {
    if (steps > t.n + 1) {
      ZurPrintf(1, 0, "FindInstByAlias() return Cycle as dwCycTime=%d\n", t.n + 1);
      return nullptr;
    }
    if (e->wInsId != kAliasNone) {
      CInstance* ins = app->GetInstance(e->wInsId);
      if (SameAlias(ins, alias, len)) return ins;
    }
    if (e->dwNext == kAliasNone || e->dwNext > t.n - 1) return nullptr;
    e = &t.overflow[e->dwNext];
  }
}

int ZurAliasClear(CApp* /*app*/, const TZurAliasTable& t, uint16_t insId, const void* alias,
                  uint8_t len) {
  if (len > t.maxLen || insId == CINSTANCE_DAEMON) return 0;
  TZurAliasEntry* b = &t.bucket[AliasHash(alias, len) & (t.n - 1)];
  // Find the entry of this instance.
  TZurAliasEntry* found = b;
  uint32_t steps = 0;
  while (found->wInsId != insId) {
    if (found->dwNext == kAliasNone || found->dwNext > t.n - 1) return 0;
    if (++steps > t.n + 1) {
      ZurPrintf(1, 0, "ClearInstAlias(1) return Cycle as dwCycTime=%d\n", t.n + 1);
      return 0;
    }
    found = &t.overflow[found->dwNext];
  }
  if (found == b && b->dwNext == kAliasNone) {
    FreeEntry(*b);
    return 1;
  }
  // Move every later entry one place towards the bucket; free the last one.
  TZurAliasEntry* cur = found;
  TZurAliasEntry* prev = nullptr;
  steps = 0;
  while (cur->dwNext != kAliasNone && cur->dwNext <= t.n - 1) {
    if (++steps > t.n + 1) {
      ZurPrintf(1, 0, "ClearInstAlias(2) return Cycle as dwCycTime=%d\n", t.n + 1);
      return 0;
    }
    TZurAliasEntry* nxt = &t.overflow[cur->dwNext];
    cur->dwHash = nxt->dwHash;
    cur->wInsId = nxt->wInsId;
    prev = cur;
    cur = nxt;
  }
  if (!prev) {
    // The found entry is the chain's last (an overflow entry): find its predecessor.
    prev = b;
    steps = 0;
    while (prev->dwNext != kAliasNone && &t.overflow[prev->dwNext] != cur) {
      if (++steps > t.n + 1) {
        ZurPrintf(1, 0, "ClearInstAlias(3) return Cycle as dwCycTime=%d\n", t.n + 1);
        return 0;
      }
      prev = &t.overflow[prev->dwNext];
    }
  }
  FreeEntry(*cur);
  prev->dwNext = kAliasNone;
  if (*t.overflowUsed > 0) --*t.overflowUsed;
  return 1;
}
