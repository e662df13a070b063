// Platform timers: a five-level timing wheel for relative timers, a sorted
// list for absolute timers, the timer task and the instance timer calls.

#include "zur/timer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "app_internal.h"
#include "timer_internal.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"
#include "zur/zur.h"

struct TimerLink {
  TimerLink* next;
  TimerLink* prev;
};

struct TZurTimerNode : TimerLink {
  uint64_t expiry;    // extended tick of expiry (relative timers)
  uint16_t appId;
  uint16_t insId;
  uint16_t timerId;
  uint16_t gen;       // generation carried by the expiry; 0 = not checked on delivery
  uint64_t param;
  uint32_t interval;  // requested time in ticks
  uint16_t retries;   // failed posts of this expiry
  int64_t time;       // expiry of an absolute timer (calendar seconds)
  uint32_t dataFlag;  // 1 for a data timer
  void* data;         // owned copy of a data timer's content
  uint16_t dataLen;
};
static_assert(sizeof(TZurTimerNode) <= 80, "timer node must fit the timer pool");

// An entry lives from the set call until the expiry is delivered (or the
// timer is killed or set again), so an expiry already posted can still be
// recognised as stale: delivery takes only the expiry whose generation
// matches the instance's entry of that timer id.
struct TZurInstTimer {
  TZurInstTimer* next;
  uint32_t timerId;
  uint16_t gen;
  uint16_t kind;        // TimerKind
  TZurTimerNode* node;  // the queued node; null once a plain or absolute expiry is posted
};
static_assert(sizeof(TZurInstTimer) <= 24, "entry must fit the instance timer pool");

namespace {

constexpr uint32_t kTv1Size = 256;
constexpr uint32_t kTvnSize = 64;
constexpr uint32_t kZoneSize = 20480;
constexpr uint32_t kMaxSteps = 513;
constexpr uint16_t kMaxRetries = 100;

// What an instance timer-list entry stands for.
enum TimerKind : uint16_t {
  kKindRelative = 0,  // SetTimer(id, ...)
  kKindAbsolute = 1,  // SetAbsTimer
  kKindData = 2,      // SetTimer(handle, ...): found by its handle, never by id
};

// ---------------------------------------------------------------- lists

void ListInit(TimerLink* head) { head->next = head->prev = head; }
bool ListEmpty(const TimerLink* head) { return head->next == head; }

void ListAddTail(TimerLink* head, TimerLink* node) {
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

void ListInsertBefore(TimerLink* pos, TimerLink* node) {
  node->next = pos;
  node->prev = pos->prev;
  pos->prev->next = node;
  pos->prev = node;
}

// Moves every node of `from` to the empty list `to`.
void ListSplice(TimerLink* from, TimerLink* to) {
  ListInit(to);
  if (ListEmpty(from)) return;
  to->next = from->next;
  to->prev = from->prev;
  to->next->prev = to;
  to->prev->next = to;
  ListInit(from);
}

bool Linked(const TZurTimerNode* n) { return n->next && n->next != n; }

// ---------------------------------------------------------------- statistics

uint32_t g_dwErrorTick = 0;
uint32_t g_dwCarryTick = 0;
uint32_t g_dwTimeout1000ms = 0;
uint64_t g_qwTimeout1000msLastTick = 0;
uint64_t g_qwTimeout1000msCurrTick = 0;
uint64_t g_qwMaxTimeout = 0;

void ShowZone(const uint8_t* zone, int which);

// ---------------------------------------------------------------- the queue

class TimerQueue {
 public:
  TimerQueue() {
    ZurSemBCreate(&sem_);
    for (auto& s : tv1_) ListInit(&s);
    for (auto& lvl : tvn_)
      for (auto& s : lvl) ListInit(&s);
    ListInit(&abs_);
    memset(zone1_, 0, sizeof(zone1_));
    memset(zone2_, 0, sizeof(zone2_));
    m_nBaseTick = ExtendedTick() / 10;
  }

  // Under the semaphore.
  uint64_t ExtendedTick() {
    const uint32_t r = static_cast<uint32_t>(ZurTickGet());
    if (r == 0xFFFFFFFFu) ++g_dwErrorTick;
    if (r < m_dwTickLast) {
      m_uTickBase += 0x100000000ull;
      ++g_dwCarryTick;
    }
    m_dwTickLast = r;
    const uint64_t now = m_uTickBase + r;
    if (have_last_) {
      const uint64_t gap = now >= last_ext_ ? now - last_ext_ : 0;
      if (gap >= 100) {
        ++g_dwTimeout1000ms;
        g_qwTimeout1000msLastTick = last_ext_;
        g_qwTimeout1000msCurrTick = now;
      }
      if (gap > g_qwMaxTimeout) g_qwMaxTimeout = gap;
    }
    last_ext_ = now;
    have_last_ = true;
    return now;
  }

  // Files a node by its expiry; false when it is too far ahead to ever fire.
  bool File(TZurTimerNode* n, int cascadeLevel = 0, uint32_t cascadeSlot = 0) {
    const uint64_t s = n->expiry == 0 ? 0 : (n->expiry - 1) / 10 + 1;
    const int64_t d = static_cast<int64_t>(s) - static_cast<int64_t>(m_nBaseTick);
    TimerLink* slot;
    int level;
    uint32_t idx;
    if (d < 0) {
      level = 1;
      idx = m_nBaseTick % kTv1Size;
    } else if (d <= 255) {
      level = 1;
      idx = s % kTv1Size;
    } else if (d <= 0x3FFF) {
      level = 2;
      idx = (s >> 8) % kTvnSize;
    } else if (d <= 0xFFFFF) {
      level = 3;
      idx = (s >> 14) % kTvnSize;
    } else if (d <= 0x3FFFFFF) {
      level = 4;
      idx = (s >> 20) % kTvnSize;
    } else if (d < 0x100000000ll) {
      level = 5;
      idx = (s >> 26) % kTvnSize;
    } else {
      n->next = n->prev = n;
      return false;
    }
    if (level > 1 && level == cascadeLevel && idx == cascadeSlot) idx = (idx + 1) % kTvnSize;
    slot = level == 1 ? &tv1_[idx] : &tvn_[level - 2][idx];
    ListAddTail(slot, n);
    return true;
  }

  void ListDel(TZurTimerNode* n) {
    if (!n->next || !n->prev) {
      printf("pointer is null in TimerQueue::ListDel, mem ruined\n");
      ZurPrintf(1, 0, "pointer is null in TimerQueue::ListDel, mem ruined\n");
      CheckZones();
      return;
    }
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->next = n->prev = n;
  }

  TZurTimerNode* NewNode() {
    void* p = GetStack(ZurTimerStackPool());
    if (!p) return nullptr;
    memset(p, 0, sizeof(TZurTimerNode));
    auto* n = new (p) TZurTimerNode();
    n->next = n->prev = n;
    ++active_;
    return n;
  }

  void ReleaseNode(TZurTimerNode* n) {
    memset(static_cast<void*>(n), 0, sizeof(TZurTimerNode));
    ReturnStack(ZurTimerStackPool(), n);
    if (active_) --active_;
  }

  // Relative (and data) timer; the node, or null (no node, or too long to
  // ever fire). `entry`, when given, goes to the head of the instance's list
  // and the expiry carries a new generation of the timer id.
  TZurTimerNode* AddTimer(CInstance* ins, uint16_t timerId, uint64_t ticks, uint64_t param,
                          bool isData, void* data, uint16_t dataLen, TZurInstTimer* entry) {
    ZurSemTake(sem_);
    TZurTimerNode* n = NewNode();
    if (!n) {
      ZurSemGive(sem_);
      return nullptr;
    }
    n->appId = ins->m_wAppId;
    n->insId = ins->m_wInsId;
    n->timerId = timerId;
    n->param = param;
    n->interval = static_cast<uint32_t>(ticks > 0xFFFFFFFFu ? 0xFFFFFFFFu : ticks);
    n->expiry = ExtendedTick() + ticks;
    n->dataFlag = isData ? 1 : 0;
    n->data = data;
    n->dataLen = dataLen;
    if (!File(n)) {
      ReleaseNode(n);
      ZurSemGive(sem_);
      return nullptr;
    }
    if (entry) {
      n->gen = NextGen(timerId);
      PushEntry(ins, entry, timerId, isData ? kKindData : kKindRelative, n);
    }
    ZurSemGive(sem_);
    return n;
  }

  TZurTimerNode* AddAbsTimer(CInstance* ins, uint16_t timerId, int64_t when, uint64_t param,
                             TZurInstTimer* entry) {
    ZurSemTake(sem_);
    TZurTimerNode* n = NewNode();
    if (!n) {
      ZurSemGive(sem_);
      return nullptr;
    }
    n->appId = ins->m_wAppId;
    n->insId = ins->m_wInsId;
    n->timerId = timerId;
    n->param = param;
    n->time = when;
    TimerLink* pos = abs_.next;
    while (pos != &abs_ && static_cast<TZurTimerNode*>(pos)->time <= when) pos = pos->next;
    ListInsertBefore(pos, n);
    if (entry) {
      n->gen = NextGen(timerId);
      PushEntry(ins, entry, timerId, kKindAbsolute, n);
    }
    ZurSemGive(sem_);
    return n;
  }

  bool KillTimer(uint16_t app, uint16_t ins, uint16_t timerId, TZurTimerNode* n) {
    ZurSemTake(sem_);
    bool acted = false;
    if (Linked(n) && n->appId == app && n->insId == ins && n->timerId == timerId) {
      ListDel(n);
      if (n->data) ZurFreeMem(n->data);
      ReleaseNode(n);
      ++killed_;
      acted = true;
    }
    ZurSemGive(sem_);
    return acted;
  }

  bool KillQueTimer(TZurTimerNode* n, uint16_t app, uint16_t ins) {
    if (!ZurSemTake(sem_)) {
      ZurPrintf(1, 0, "zur take killquetimer sema fail\n");
      return false;
    }
    bool acted = false;
    if (n->appId == app && n->insId == ins && n->dataFlag == 1) {
      if (n->data) ZurFreeMem(n->data);
      n->data = nullptr;
      if (Linked(n)) ListDel(n);
      ReleaseNode(n);
      ++killed_;
      acted = true;
    }
    ZurSemGive(sem_);
    return acted;
  }

  // Removes the first queued absolute timer of (app, ins, id); its node or null.
  TZurTimerNode* KillAbsTimer(uint16_t app, uint16_t ins, uint16_t timerId) {
    ZurSemTake(sem_);
    TZurTimerNode* found = nullptr;
    for (TimerLink* p = abs_.next; p != &abs_; p = p->next) {
      auto* n = static_cast<TZurTimerNode*>(p);
      if (n->appId == app && n->insId == ins && n->timerId == timerId) {
        found = n;
        break;
      }
    }
    if (found) {
      ListDel(found);
      ReleaseNode(found);
      ++killed_;
    }
    ZurSemGive(sem_);
    return found;
  }

  void Run() {
    ZurSemTake(sem_);
    for (uint32_t steps = 0; steps < kMaxSteps && ExtendedTick() / 10 >= m_nBaseTick; ++steps) {
      const uint32_t i = m_nBaseTick % kTv1Size;
      if (i == 0) {
        const uint32_t j2 = (m_nBaseTick >> 8) % kTvnSize;
        Cascade(2, j2);
        if (j2 == 0) {
          const uint32_t j3 = (m_nBaseTick >> 14) % kTvnSize;
          Cascade(3, j3);
          if (j3 == 0) {
            const uint32_t j4 = (m_nBaseTick >> 20) % kTvnSize;
            Cascade(4, j4);
            if (j4 == 0) Cascade(5, (m_nBaseTick >> 26) % kTvnSize);
          }
        }
      }
      ++m_nBaseTick;
      TimerLink due;
      ListSplice(&tv1_[i], &due);
      while (!ListEmpty(&due)) {
        auto* n = static_cast<TZurTimerNode*>(due.next);
        ListDel(n);
        Expire(n);
      }
    }
    ZurSemGive(sem_);
  }

  void RunAbs() {
    ZurSemTake(sem_);
    const int64_t now = ZurClockWallNowSec();
    TimerLink* p = abs_.next;
    while (p != &abs_) {
      if (!p->next) {
        ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "HINT", "RunAbsTimerList", ZUR_LOG_ERROR, __LINE__, 1,
                      "bug in abstimerrun\n");
        break;
      }
      auto* n = static_cast<TZurTimerNode*>(p);
      if (n->time > now) break;
      TimerLink* next = p->next;
      if (PostExpiry(n, &n->param, sizeof(n->param))) {
        ListDel(n);
        MarkPosted(n);
        ReleaseNode(n);
      }
      p = next;
    }
    ZurSemGive(sem_);
  }

  // Platform stop: every wheel node back to its pool.
  void ReleaseAll() {
    ZurSemTake(sem_);
    auto drain = [this](TimerLink* head) {
      while (!ListEmpty(head)) {
        auto* n = static_cast<TZurTimerNode*>(head->next);
        ListDel(n);
        if (n->data) ZurFreeMem(n->data);
        ReleaseNode(n);
      }
    };
    for (auto& s : tv1_) drain(&s);
    for (auto& lvl : tvn_)
      for (auto& s : lvl) drain(&s);
    ZurSemGive(sem_);
  }

  TZurTimerStats Stats() {
    TZurTimerStats s{};
    ZurSemTake(sem_);
    s.active = active_;
    s.killed = killed_;
    s.reorder = reorder_;
    s.ttlDrop = ttl_drop_;
    ZurSemGive(sem_);
    s.freeNodes = ZurStackGetStat(ZurTimerStackPool()).free_count;
    return s;
  }

  void ShowAll();
  void CheckZones() {
    ShowZone(zone1_, 1);
    ShowZone(zone2_, 2);
    printf("timer zone check finished\n");
    ZurPrintf(1, 0, "timer zone check finished\n");
  }

  // Pushes (id, node) at the head of the instance's timer list (the caller
  // holds the timer semaphore: timer, then the instance's list).
  static void PushEntry(CInstance* ins, TZurInstTimer* e, uint32_t timerId, TimerKind kind,
                        TZurTimerNode* n) {
    e->timerId = timerId;
    e->gen = n->gen;
    e->kind = kind;
    e->node = n;
    ZurSemTake(ins->m_hTimerSem);
    e->next = ins->m_ptTimerList;
    ins->m_ptTimerList = e;
    ZurSemGive(ins->m_hTimerSem);
  }

 private:
  void Cascade(int level, uint32_t j) {
    TimerLink moving;
    ListSplice(&tvn_[level - 2][j], &moving);
    while (!ListEmpty(&moving)) {
      auto* n = static_cast<TZurTimerNode*>(moving.next);
      ListDel(n);
      File(n, level, j);
    }
  }

  // Posts an expiry (type 5, capacity check on, no time-out); true when posted.
  static bool PostExpiry(TZurTimerNode* n, const void* content, uint16_t len) {
    {
      CAppRef app(n->appId);
      if (app) app->TimerMsgInc();
    }
    TZurPostArgs a;
    a.dstId = ZurMakeIID(n->appId, n->insId);
    a.event = n->timerId;
    a.content = content;
    a.len = len;
    a.dropWhenFull = true;
    a.type = ZUR_MSGTYPE_TIMERACK;
    a.timeoutMs = 0;
    a.synctag = n->gen;  // checked against the instance's entry on delivery
    return ZurPostCore(a) == 0;
  }

  // Runs fn on the instance's entry of the node's expiry, under the
  // instance's list semaphore (timer, app, then list). fn returns true to
  // take the entry out of the list.
  template <typename Fn>
  static void WithEntry(const TZurTimerNode* n, Fn fn) {
    if (n->gen == 0) return;  // no entry
    CAppRef app(n->appId);
    if (!app) return;
    CInstance* ins = app->GetInstance(n->insId);
    if (!ins || !ins->m_hTimerSem || !ZurSemTake(ins->m_hTimerSem)) return;
    for (TZurInstTimer** pp = &ins->m_ptTimerList; *pp; pp = &(*pp)->next) {
      TZurInstTimer* e = *pp;
      if (static_cast<uint16_t>(e->timerId) == n->timerId && e->gen == n->gen) {
        if (fn(e)) {
          *pp = e->next;
          ReturnStack(ZurInstTimerStackPool(), e);
        }
        break;
      }
    }
    ZurSemGive(ins->m_hTimerSem);
  }

  // The expiry is on its way: the entry stays, without its node, until the
  // expiry is delivered or the timer is killed or set again.
  static void MarkPosted(const TZurTimerNode* n) {
    WithEntry(n, [](TZurInstTimer* e) {
      e->node = nullptr;
      return false;
    });
  }

  // No expiry will come: the entry goes.
  static void DropEntry(const TZurTimerNode* n) {
    WithEntry(n, [](TZurInstTimer*) { return true; });
  }

  uint16_t NextGen(uint16_t timerId) {
    uint16_t g = ++gens_[timerId];
    if (g == 0) g = ++gens_[timerId];  // 0 stands for "not checked"
    return g;
  }

  void Expire(TZurTimerNode* n) {
    const bool posted = n->dataFlag ? PostExpiry(n, n->data, n->dataLen)
                                    : PostExpiry(n, &n->param, sizeof(n->param));
    if (posted) {
      // A data timer's node waits, unlinked and still counted, for
      // KillTimer(handle); its entry keeps the node for that kill.
      if (!n->dataFlag) {
        MarkPosted(n);
        ReleaseNode(n);
      }
      return;
    }
    if (++n->retries <= kMaxRetries) {
      n->expiry += n->interval / 10 + 1;
      File(n);
      ++reorder_;
      return;
    }
    ++ttl_drop_;
    DropEntry(n);
    if (!n->dataFlag) ReleaseNode(n);
  }

  ZurSemHandle sem_ = nullptr;
  TimerLink abs_;
  uint64_t m_uTickBase = 0;
  uint32_t m_dwTickLast = 0;
  uint64_t m_nBaseTick = 0;
  uint32_t active_ = 0;
  uint32_t reorder_ = 0;
  uint32_t ttl_drop_ = 0;
  uint32_t killed_ = 0;
  bool have_last_ = false;
  uint64_t last_ext_ = 0;
  uint16_t gens_[65536] = {};  // last generation handed out, per timer id
  uint8_t zone1_[kZoneSize];
  TimerLink tv1_[kTv1Size];
  TimerLink tvn_[4][kTvnSize];
  uint8_t zone2_[kZoneSize];

  friend void ::ZurTimerShowAll();
  friend int ::ZurTimerTestSetTicks(CInstance*, uint16_t, uint64_t);
};

TimerQueue& Queue() {
  static TimerQueue* q = new TimerQueue;  // lives as long as the process
  return *q;
}

void ShowZone(const uint8_t* zone, int which) {
  bool ruined = false;
  for (uint32_t i = 0; i < kZoneSize; ++i) {
    if (zone[i] == 0) continue;
    ruined = true;
    printf("zur timer zone%d pos[%d] value[%d]\n", which, static_cast<int>(i), zone[i]);
    ZurPrintf(1, 0, "zur timer zone%d pos[%d] value[%d]\n", which, static_cast<int>(i), zone[i]);
  }
  if (ruined) {
    printf("timer zone%d ruined\n", which);
    ZurPrintf(1, 0, "timer zone%d ruined\n", which);
  }
}

// ---------------------------------------------------------------- the task

struct TaskState {
  std::atomic<bool> running{false};
  std::atomic<bool> quit{false};
  ZurSemHandle wake = nullptr;
  ZurSemHandle done = nullptr;
  ZurTaskId id = 0;
};

TaskState& Task() {
  static TaskState* t = [] {
    auto* s = new TaskState;
    ZurSemCCreate(&s->wake, 0, 1);
    ZurSemCCreate(&s->done, 0, 1);
    return s;
  }();
  return *t;
}

void TimerTaskEntry(void*) {
  TaskState& t = Task();
  uint32_t pass = 0;
  while (!t.quit.load() && !ZurIsQuitting()) {
    Queue().Run();
    if (++pass % 300 == 0) Queue().RunAbs();
    ZurSemTakeByTime(t.wake, 20);
  }
  Queue().ReleaseAll();
  ZurTaskListDel(t.id);
  t.running.store(false);
  ZurSemGive(t.done);
}

// ---------------------------------------------------------------- instance lists

// Takes the first entry that matches out of the instance's list; null when
// none does. The caller owns the entry (see DropTimer).
template <typename Match>
TZurInstTimer* ListTake(CInstance* ins, Match match) {
  if (!ins->m_hTimerSem || !ZurSemTake(ins->m_hTimerSem)) return nullptr;
  TZurInstTimer* found = nullptr;
  for (TZurInstTimer** pp = &ins->m_ptTimerList; *pp; pp = &(*pp)->next) {
    if (match(**pp)) {
      found = *pp;
      *pp = found->next;
      break;
    }
  }
  ZurSemGive(ins->m_hTimerSem);
  return found;
}

// The instance's timer of that id (relative or absolute; data timers are
// known by their handle only).
TZurInstTimer* TakeById(CInstance* ins, uint32_t timerId) {
  return ListTake(ins, [timerId](const TZurInstTimer& e) {
    return e.timerId == timerId && e.kind != kKindData;
  });
}

bool HasId(CInstance* ins, uint32_t timerId) {
  if (!ins->m_hTimerSem || !ZurSemTake(ins->m_hTimerSem)) return false;
  bool found = false;
  for (TZurInstTimer* e = ins->m_ptTimerList; e && !found; e = e->next)
    found = e->timerId == timerId && e->kind != kKindData;
  ZurSemGive(ins->m_hTimerSem);
  return found;
}

// Stops what a taken entry stands for: its node when still queued, and,
// since the entry is gone, an expiry already posted (dropped on delivery).
void DropTimer(CInstance* ins, TZurInstTimer* e) {
  if (!e) return;
  if (e->node)
    Queue().KillTimer(ins->m_wAppId, ins->m_wInsId, static_cast<uint16_t>(e->timerId), e->node);
  ReturnStack(ZurInstTimerStackPool(), e);
}

bool AppTrace(uint16_t appId, int* scr, int* file, const char* func) {
  CAppRef app(appId);
  if (!app) {
    ZurLogUniCall(ZUR_LOG_HANDLE_ZUR, "MSG", func, ZUR_LOG_ERROR, __LINE__, 1,
                  "AppPool not save %u App\n", appId);
    return false;
  }
  *scr = (app->m_wScrnTrcFlag & ZUR_TRC_TIMER) != 0;
  *file = (app->m_wFileTrcFlag & ZUR_TRC_TIMER) != 0;
  return true;
}

bool ValidTimerApp(const CInstance* ins) {
  return ins->m_wAppId >= 1 && ins->m_wAppId <= ZUR_MAX_APP_NUM;
}

}  // namespace

// ---------------------------------------------------------------- public

uint32_t ZurMs2Tick(uint32_t ms) {
  if (ms == 0) return 0;
  if (ms < 10) return 1;
  return ms / 10;
}

uint64_t ZurTick2Ms(uint64_t ticks) { return ticks * 10; }

int ZurTimerInit() {
  Queue();
  TaskState& t = Task();
  if (t.running.load()) return 1;
  // A task that ended by itself (platform stop) left its done signal behind.
  while (ZurSemTakeByTime(t.done, 0)) {
  }
  t.quit.store(false);
  t.running.store(true);
  t.id = 0;
  const ZurTaskId id = ZurTaskCreate(&TimerTaskEntry, "TimerTask", 40, 204800, nullptr, 0, &t.id);
  if (!id) {
    t.running.store(false);
    return 0;
  }
  ZurTaskListAdd(id, id, "TimerTask");
  return 1;
}

void ZurTimerQuit() {
  TaskState& t = Task();
  if (!t.running.load()) return;
  t.quit.store(true);
  ZurSemGive(t.wake);
  ZurSemTake(t.done);
}

void ZurTimerRunOnce(bool withAbs) {
  Queue().Run();
  if (withAbs) Queue().RunAbs();
}

TZurTimerStats ZurTimerGetStats() { return Queue().Stats(); }

int ZurTimerTestSetTicks(CInstance* ins, uint16_t timerId, uint64_t ticks) {
  if (!ValidTimerApp(ins)) return 1;
  return Queue().AddTimer(ins, timerId, ticks, 0, false, nullptr, 0, nullptr) ? 0 : 1;
}

void ZurInstTimerListRelease(CInstance* ins) {
  if (!ins->m_hTimerSem || !ZurSemTake(ins->m_hTimerSem)) {
    ins->m_ptTimerList = nullptr;
    return;
  }
  TZurInstTimer* e = ins->m_ptTimerList;
  ins->m_ptTimerList = nullptr;
  while (e) {
    TZurInstTimer* next = e->next;
    ReturnStack(ZurInstTimerStackPool(), e);
    e = next;
  }
  ZurSemGive(ins->m_hTimerSem);
}

void ZurTimerShow() {
  const TZurTimerStats s = ZurTimerGetStats();
  ZurPrintf(1, 0, "total active timer %d \n", static_cast<int>(s.active));
  ZurPrintf(1, 0, "total free timer %d \n", static_cast<int>(s.freeNodes));
  ZurPrintf(1, 0, "total killed timer %d \n", static_cast<int>(s.killed));
  ZurPrintf(1, 0, "total %d times reorder timer dueto post <timeout> failed \n",
            static_cast<int>(s.reorder));
  ZurPrintf(1, 0, "total %d timer dropped dueto exceed TTL\n", static_cast<int>(s.ttlDrop));
}

namespace {
unsigned Hi(uint64_t v) { return static_cast<unsigned>(v >> 32); }
unsigned Lo(uint64_t v) { return static_cast<unsigned>(v & 0xFFFFFFFFu); }
}  // namespace

void ZurTimerShowAll() {
  ZurTimerShow();
  TimerQueue& q = Queue();
  if (!ZurSemTakeByTime(q.sem_, 1000)) return;
  char desc[256] = {};
  ZurSemDesc(q.sem_, desc, sizeof(desc));
  ZurPrintf(1, 0, "timer semaphor(0x%x 0x%x)\n", 0u, 1u);
  ZurPrintf(1, 0, "m_uTickBase(0x%x 0x%x)\n", Hi(q.m_uTickBase), Lo(q.m_uTickBase));
  ZurPrintf(1, 0, "m_dwTickLast(0x%x)\n", q.m_dwTickLast);
  const uint64_t cur = q.ExtendedTick();
  ZurPrintf(1, 0, "currentTick(0x%x 0x%x)\n", Hi(cur), Lo(cur));
  ZurPrintf(1, 0, "currentTickTemp(0x%x 0x%x)\n", Hi(cur / 10), Lo(cur / 10));
  ZurPrintf(1, 0, "m_nBaseTick(0x%x 0x%x)\n", Hi(q.m_nBaseTick), Lo(q.m_nBaseTick));
  ZurPrintf(1, 0, "g_qwMaxTimeout(0x%x 0x%x)\n", Hi(g_qwMaxTimeout), Lo(g_qwMaxTimeout));
  ZurPrintf(1, 0, "g_dwErrorTick(0x%x)\n", g_dwErrorTick);
  ZurPrintf(1, 0, "g_dwCarryTick(0x%x)\n", g_dwCarryTick);
  ZurPrintf(1, 0, "g_dwTimeout1000ms(0x%x)\n", g_dwTimeout1000ms);
  ZurPrintf(1, 0, "g_qwTimeout1000msLastTick(0x%x 0x%x)\n", Hi(g_qwTimeout1000msLastTick),
            Lo(g_qwTimeout1000msLastTick));
  ZurPrintf(1, 0, "g_qwTimeout1000msCurrTick(0x%x 0x%x)\n", Hi(g_qwTimeout1000msCurrTick),
            Lo(g_qwTimeout1000msCurrTick));
  ZurTimebaseDump();
  auto dump = [](TimerLink* head) {
    for (TimerLink* p = head->next; p != head; p = p->next) {
      auto* n = static_cast<TZurTimerNode*>(p);
      ZurPrintf(1, 0, "Timer target appId=%d, instId=%d, timerid=%d, 0x%x 0x%x ticks\n", n->appId,
                n->insId, n->timerId, Hi(n->expiry), Lo(n->expiry));
    }
  };
  ZurPrintf(1, 0, "TV1:\n");
  for (auto& s : q.tv1_) dump(&s);
  for (int lvl = 0; lvl < 4; ++lvl) {
    ZurPrintf(1, 0, "TV%d:\n", lvl + 2);
    for (auto& s : q.tvn_[lvl]) dump(&s);
  }
  ZurSemGive(q.sem_);
}

void showtimerzone() { Queue().CheckZones(); }

// ---------------------------------------------------------------- instance calls

int CInstance::SetTimer(uint32_t timerId, uint32_t ms, uint32_t param) {
  if (!ValidTimerApp(this) || m_wInsId == CINSTANCE_ALIAS) return 1;
  DropTimer(this, TakeById(this, timerId));
  int scr = 0, file = 0;
  if (!AppTrace(m_wAppId, &scr, &file, "SetTimer")) return 1;
  if (scr || file)
    ZurTrcPrintf(scr, file, "app %d, ins %d set timer %d\n", m_wAppId, m_wInsId,
                 static_cast<int>(timerId));
  auto* entry = static_cast<TZurInstTimer*>(GetStack(ZurInstTimerStackPool()));
  if (!entry) return 1;
  if (!Queue().AddTimer(this, static_cast<uint16_t>(timerId), ZurMs2Tick(ms), param, false,
                        nullptr, 0, entry)) {
    ReturnStack(ZurInstTimerStackPool(), entry);
    return 1;
  }
  return 0;
}

int CInstance::KillTimer(uint32_t timerId) {
  if (!ValidTimerApp(this)) return 1;
  if (!HasId(this, timerId)) return 1;
  int scr = 0, file = 0;
  if (!AppTrace(m_wAppId, &scr, &file, "KillTimer")) return 1;
  if (scr || file)
    ZurTrcPrintf(scr, file, "app %d, ins %d kill timer %u\n", m_wAppId, m_wInsId, timerId);
  // Also when its expiry is already posted: that expiry is then dropped.
  DropTimer(this, TakeById(this, timerId));
  return 0;
}

int CInstance::SetTimer(ZurTimerHandle* outHandle, uint32_t timerId, uint32_t ms,
                        const void* data, uint16_t len) {
  if (!ValidTimerApp(this) || m_wInsId == CINSTANCE_ALIAS) return 1;
  if (!outHandle) return 1;
  {
    CAppRef app(m_wAppId);
    if (!app) {
      ZUR_LOG("MSG", "SetTimer", ZUR_LOG_ERROR, "app %u not in app pool\n", m_wAppId);
      return 1;
    }
    const int scr = (app->m_wScrnTrcFlag & ZUR_TRC_TIMER) != 0;
    const int file = (app->m_wFileTrcFlag & ZUR_TRC_TIMER) != 0;
    if (scr || file)
      ZurTrcPrintf(scr, file, "app %d, ins %d set timer %d\n", m_wAppId, m_wInsId,
                   static_cast<int>(timerId));
  }
  auto* entry = static_cast<TZurInstTimer*>(GetStack(ZurInstTimerStackPool()));
  if (!entry) return 1;
  void* copy = nullptr;
  const uint16_t n = data ? len : 0;
  if (n) {
    copy = ZurAllocMem(n);
    if (!copy) {
      ReturnStack(ZurInstTimerStackPool(), entry);
      return 1;
    }
    memcpy(copy, data, n);
  }
  TZurTimerNode* node = Queue().AddTimer(this, static_cast<uint16_t>(timerId), ZurMs2Tick(ms), 0,
                                         true, copy, n, entry);
  if (!node) {
    if (copy) ZurFreeMem(copy);
    ReturnStack(ZurInstTimerStackPool(), entry);
    return 1;
  }
  *outHandle = node;
  return 0;
}

int CInstance::KillTimer(ZurTimerHandle handle) {
  if (!ValidTimerApp(this) || !handle) return 1;
  int scr = 0, file = 0;
  if (!AppTrace(m_wAppId, &scr, &file, "KillTimer")) return 1;
  if (scr || file)
    ZurTrcPrintf(scr, file, "app %d, ins %d kill timer 0x%x\n", m_wAppId, m_wInsId,
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
  // Without its entry, an expiry already posted is dropped on delivery.
  if (TZurInstTimer* e = ListTake(this, [handle](const TZurInstTimer& t) {
        return t.kind == kKindData && t.node == handle;
      }))
    ReturnStack(ZurInstTimerStackPool(), e);
  return Queue().KillQueTimer(handle, m_wAppId, m_wInsId) ? 0 : 1;
}

int CInstance::SetAbsTimer(uint32_t timerId, uint16_t year, uint8_t month, uint8_t day,
                           uint8_t hour, uint8_t minute, uint8_t second, uint32_t param) {
  if (!ValidTimerApp(this) || m_wInsId == CINSTANCE_ALIAS) return 1;
  if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return 1;
  struct tm tmv {};
  tmv.tm_year = year - 1900;
  tmv.tm_mon = month - 1;
  tmv.tm_mday = day;
  tmv.tm_hour = hour;
  tmv.tm_min = minute;
  tmv.tm_sec = second;
  tmv.tm_isdst = -1;
  const time_t when = mktime(&tmv);
  if (when == static_cast<time_t>(-1)) return 1;
  if (static_cast<int64_t>(when) <= ZurClockWallNowSec()) return 1;
  DropTimer(this, TakeById(this, timerId));
  int scr = 0, file = 0;
  if (!AppTrace(m_wAppId, &scr, &file, "SetAbsTimer")) return 1;
  if (scr || file)
    ZurTrcPrintf(scr, file, "app %d, ins %d set AbsTimer %u\n", m_wAppId, m_wInsId, timerId);
  auto* entry = static_cast<TZurInstTimer*>(GetStack(ZurInstTimerStackPool()));
  if (!entry) return 1;
  if (!Queue().AddAbsTimer(this, static_cast<uint16_t>(timerId), when, param, entry)) {
    ReturnStack(ZurInstTimerStackPool(), entry);
    return 1;
  }
  return 0;
}

int CInstance::KillAbsTimer(uint32_t timerId) {
  if (!ValidTimerApp(this) || m_wInsId == CINSTANCE_ALIAS) return 1;
  int scr = 0, file = 0;
  if (!AppTrace(m_wAppId, &scr, &file, "KillAbsTimer")) return 1;
  if (scr || file)
    ZurTrcPrintf(scr, file, "app %d, ins %d del AbsTimer %u\n", m_wAppId, m_wInsId, timerId);
  TZurInstTimer* e = ListTake(this, [timerId](const TZurInstTimer& t) {
    return t.timerId == timerId && t.kind == kKindAbsolute;
  });
  if (e) {
    DropTimer(this, e);  // also when its expiry is already posted
    return 0;
  }
  // A queued absolute timer without an entry (its instance's list was released).
  return Queue().KillAbsTimer(m_wAppId, m_wInsId, static_cast<uint16_t>(timerId)) ? 0 : 1;
}

// ---------------------------------------------------------------- delivery

bool ZurTimerAcceptExpiry(CApp* app, const CMessage* msg) {
  if (!app || !msg || msg->type != ZUR_MSGTYPE_TIMERACK || msg->synctag == 0) return true;
  CInstance* ins = app->GetInstance(ZurGetInsID(msg->dstid));
  if (!ins) return true;
  TZurInstTimer* e = ListTake(ins, [msg](const TZurInstTimer& t) {
    return static_cast<uint16_t>(t.timerId) == msg->event && t.gen == msg->synctag;
  });
  if (!e) return false;  // killed or set again after this expiry was posted
  ReturnStack(ZurInstTimerStackPool(), e);
  return true;
}
