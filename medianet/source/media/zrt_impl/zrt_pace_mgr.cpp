// The paced-send manager of legacy RTP sessions.
#include "source/media/zrt_impl/zrt_pace_mgr.h"

#include <time.h>

#include <atomic>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"

namespace zrt_pace_mgr {

// Shares m_dwState with the running mark, which is 16, so both can stand at once: a stop asked of
// a running task reads 17.
constexpr u32 kStopBit = 1u;
// Both the task's sleep between rounds and the polling step of Close, so 200 polls make the 2 s.
constexpr u32 kRoundMs = 10;
constexpr u32 kCloseRounds = 200;  // 2 s
// The legacy stack's process debug level (nothing changes it).
constexpr u32 kProcessDebugLevel = 0;

// Changed only under ProcessLock, by CreateSendManager and DestroySendManager; GetSendManager
// reads it without that lock, hence the atomic.
std::atomic<CSendManager*> g_manager{nullptr};
mnet_os_mutex_t* ProcessLock() {
  static mnet_os_mutex_t* lock = mnet_os_mutex_create();
  return lock;
}

// An interrupted nanosleep writes the time left into ts, so the loop sleeps only the rest.
void Delay(u32 ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace zrt_pace_mgr

void zrt_pace_join(TZrtPaceState* state, s32 bit_rate) {
  if (state == nullptr) return;
  state->m_bPaced = 1;
  // For 400000 bit/s this is 1000, the bytes that rate carries in 20 ms.
  state->m_nRateUnit = bit_rate / 400;
  state->m_nBudget = 0;
}

void zrt_pace_step(TZrtPaceState* state, u32 now_ms, ZrtPaceSendFn send, void* session) {
  if (state == nullptr || !state->m_bPaced || send == nullptr) return;
  // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFFF6 to 20 gives
  // 30.
  const u32 diff = now_ms - state->m_dwLastStepMs;
  if (diff < 20) return;  // the budget for the whole interval comes later
  // After a long gap only the clock is set anew and nothing is sent, so the idle time does not
  // turn into a burst.
  if (diff > 1000) {
    state->m_dwLastStepMs = now_ms;
    state->m_nBudget = 0;
    return;
  }
  // 64-bit products: a high rate must not overflow the budget.
  const s64 rate = state->m_nRateUnit;
  // rate * 50 is bytes per second. With rate 1000 and 40 ms passed, the budget grows by 2000.
  s64 budget = state->m_nBudget + rate * static_cast<s64>(diff) * 50 / 1000;
  if (budget > rate * 50) budget = rate * 50;  // one second of traffic
  s64 allowance = budget < rate * 4 ? budget : rate * 4;  // 80 ms of traffic
  // Reached when the rate unit is zero or negative, as for a bit rate below 400; a fixed amount
  // then keeps the queue moving.
  if (allowance <= 0) allowance = 100000;
  if (allowance > 0x7FFFFFFF) allowance = 0x7FFFFFFF;
  s32 sent = 0;
  send(session, static_cast<s32>(allowance), &sent);
  // Nothing went out, so the credit is dropped rather than saved. Otherwise the rest carries over:
  // budget 5000 less 4200 sent leaves 800, and overshoot ends at 0.
  if (sent <= 0) {
    budget = 0;
  } else {
    budget -= sent;
    if (budget < 0) budget = 0;
  }
  state->m_nBudget = static_cast<s32>(budget);
  state->m_dwLastStepMs = now_ms;
}

u32 GetTickMs() { return static_cast<u32>(mnet_time_us() / 1000u); }

CSendManager::CSendManager() {}

CSendManager::~CSendManager() { Close(); }

u16 CSendManager::Open() {
  Close();
  // The lock must exist before the task starts, because its first round takes it.
  m_hLock = mnet_os_mutex_create();
  if (m_hLock == nullptr) {
    Close();
    return 0xFFFF;
  }
  __atomic_store_n(&m_dwState, 0u, __ATOMIC_RELEASE);
  m_hTask = mnet_os_thread_create(&CSendManager::SendMgrTask, this, ZRT_PACE_TASK_STACK);
  if (m_hTask == nullptr) {
    Close();
    return 0xFFFF;
  }
  return 0;
}

// Can be called again or after a failed Open, since null handles are skipped. The task must have
// ended before the lock it uses is destroyed.
u16 CSendManager::Close() {
  using namespace zrt_pace_mgr;
  if (m_hTask != nullptr) {
    // The lock is not held here: the task needs it to finish its round.
    __atomic_fetch_or(&m_dwState, kStopBit, __ATOMIC_ACQ_REL);
    for (u32 i = 0; i < kCloseRounds && State() != 0; ++i) Delay(kRoundMs);
    // The manager is never freed under a running task: its end is awaited.
    mnet_os_thread_wait(m_hTask, nullptr);
    m_hTask = nullptr;
  }
  if (m_hLock != nullptr) {
    mnet_os_mutex_destroy(m_hLock);
    m_hLock = nullptr;
  }
  for (CZrtPacedSession*& s : m_apSession) s = nullptr;
  __atomic_store_n(&m_dwState, 0u, __ATOMIC_RELEASE);
  return 0;
}

// The list has no holes, so the first null slot is its end and a session already listed is met
// before it.
u16 CSendManager::Add(CZrtPacedSession* session) {
  if (session == nullptr || m_hLock == nullptr) return 0xFFFF;
  mnet_os_mutex_lock(m_hLock);
  u16 r = 0xFFFF;
  for (CZrtPacedSession*& s : m_apSession) {
    if (s == session) {
      r = 0;
      break;
    }
    if (s == nullptr) {
      s = session;
      r = 0;
      break;
    }
  }
  mnet_os_mutex_unlock(m_hLock);
  return r;
}

// Waits for a round in progress; after a successful return this manager no longer calls the
// session.
u16 CSendManager::Remove(CZrtPacedSession* session) {
  if (m_hLock == nullptr) return 0xFFFF;
  mnet_os_mutex_lock(m_hLock);
  u16 r = 0xFFFF;
  for (u32 i = 0; i < ZRT_PACE_MAX_SESSIONS && m_apSession[i] != nullptr; ++i) {
    if (m_apSession[i] != session) continue;
    // Closes the gap, since Round and Count stop at the first null: A, B, C without B becomes A,
    // C.
    for (u32 j = i; j + 1 < ZRT_PACE_MAX_SESSIONS; ++j) m_apSession[j] = m_apSession[j + 1];
    m_apSession[ZRT_PACE_MAX_SESSIONS - 1] = nullptr;
    r = 0;
    break;
  }
  mnet_os_mutex_unlock(m_hLock);
  if (r != 0) mnet_printf("CSendManager::Remove.\n");
  return r;
}

void CSendManager::Round(u32 now_ms) {
  if (m_hLock == nullptr) return;
  // Held across the PacedSend calls, so a slow session delays the others as well as Add and
  // Remove.
  mnet_os_mutex_lock(m_hLock);
  for (CZrtPacedSession* s : m_apSession) {
    if (s == nullptr) break;
    s->PacedSend(now_ms);
  }
  mnet_os_mutex_unlock(m_hLock);
}

u32 CSendManager::Count() {
  if (m_hLock == nullptr) return 0;
  mnet_os_mutex_lock(m_hLock);
  u32 n = 0;
  while (n < ZRT_PACE_MAX_SESSIONS && m_apSession[n] != nullptr) ++n;
  mnet_os_mutex_unlock(m_hLock);
  return n;
}

s32 CSendManager::SendMgrTask(void* arg) {
  using namespace zrt_pace_mgr;
  auto* self = static_cast<CSendManager*>(arg);
  mnet_printf("SendMgrTask is Running.\n");
  // A stop requested before the task got here is kept.
  __atomic_fetch_or(&self->m_dwState, ZRT_PACE_STATE_RUNNING, __ATOMIC_ACQ_REL);
  u32 rounds = 0;
  while ((self->State() & kStopBit) == 0) {
    if (++rounds % 500 == 0 && kProcessDebugLevel == 2) {
      mnet_printf("SendMgrTask is running..............\n");
    }
    self->Round(GetTickMs());
    Delay(kRoundMs);
  }
  mnet_printf("DiskCheck task is Eixted.\n");
  // Ends the polling in Close; self is not touched after this.
  __atomic_store_n(&self->m_dwState, 0u, __ATOMIC_RELEASE);
  return 0;
}

u16 CreateSendManager() {
  using namespace zrt_pace_mgr;
  mnet_os_mutex_t* lock = ProcessLock();
  if (lock == nullptr) return 0xFFFF;
  // Held through Open, so two callers cannot both make a manager; the pointer is published only
  // once the task exists.
  mnet_os_mutex_lock(lock);
  if (g_manager.load() != nullptr) {
    mnet_os_mutex_unlock(lock);
    return 0;
  }
  auto* m = new (std::nothrow) CSendManager();
  u16 r = 0xFFFF;
  if (m != nullptr) {
    r = m->Open();
    if (r != 0) {
      delete m;
    } else {
      g_manager.store(m);
    }
  }
  mnet_os_mutex_unlock(lock);
  return r;
}

u16 DestroySendManager() {
  using namespace zrt_pace_mgr;
  mnet_os_mutex_t* lock = ProcessLock();
  if (lock == nullptr) return 0;
  mnet_os_mutex_lock(lock);
  // Taken out under the lock but deleted after it, so waiting for the task's end does not block
  // CreateSendManager.
  CSendManager* m = g_manager.exchange(nullptr);
  mnet_os_mutex_unlock(lock);
  delete m;  // closes it
  return 0;
}

CSendManager* GetSendManager() { return zrt_pace_mgr::g_manager.load(); }

u16 zrt_send_manager_add(CZrtPacedSession* session) {
  CSendManager* m = GetSendManager();
  return m != nullptr ? m->Add(session) : static_cast<u16>(0xFFFF);
}

u16 zrt_send_manager_remove(CZrtPacedSession* session) {
  CSendManager* m = GetSendManager();
  return m != nullptr ? m->Remove(session) : static_cast<u16>(0xFFFF);
}
