#pragma once
// The paced-send manager of legacy RTP sessions: one per process, made only
// by CreateSendManager. Its task "SendMgrTask" wakes every 10 ms and lets
// each listed session send what its byte budget allows; the budget grows
// with the session's bit rate. Nothing in the library creates the manager,
// so every session sends directly unless a host makes one.
//
// A session takes part through the CZrtPacedSession interface and keeps its
// pacing fields in a TZrtPaceState, stepped by zrt_pace_step under its own
// lock. Lock order: the manager's lock, then a session's lock.

#include "common/mnet_os.h"
#include "common/mnet_types.h"

#define ZRT_PACE_MAX_SESSIONS 16
#define ZRT_PACE_TASK_STACK 512000
#define ZRT_PACE_TASK_PRIO 39
#define ZRT_PACE_STATE_RUNNING 16

// What the manager calls on a listed session once per round.
class CZrtPacedSession {
 public:
  virtual ~CZrtPacedSession() = default;
  virtual void PacedSend(u32 now_ms) = 0;
};

// The pacing fields of a session.
struct TZrtPaceState {
  u32 m_bPaced = 0;
  u32 m_dwLastStepMs = 0;
  s32 m_nRateUnit = 0;  // bit rate / 400: bytes per 20 ms
  s32 m_nBudget = 0;
};
// Drains up to allowance bytes of the session's queue (at least allowance
// bytes or until empty) and tells how many went out.
typedef void (*ZrtPaceSendFn)(void* session, s32 allowance, s32* sent);
// One pacing step at now (ms); nothing for an unpaced state.
void zrt_pace_step(TZrtPaceState* state, u32 now_ms, ZrtPaceSendFn send, void* session);
// Joining: the paced flag, rate unit bit rate / 400 and budget 0.
void zrt_pace_join(TZrtPaceState* state, s32 bit_rate);

class CSendManager {
 public:
  CSendManager();
  ~CSendManager();
  CSendManager(const CSendManager&) = delete;
  CSendManager& operator=(const CSendManager&) = delete;

  // Makes the lock and starts the task (closing first); 0, or 0xFFFF.
  u16 Open();
  // Stops the task (waiting at most 2 s) and deletes the lock; 0.
  u16 Close();
  // 0 (also for a session already listed); 0xFFFF with 16 listed.
  u16 Add(CZrtPacedSession* session);
  // 0; 0xFFFF with "CSendManager::Remove.\n" for a session not listed.
  u16 Remove(CZrtPacedSession* session);
  // One round over the listed sessions at now (the task's loop body).
  void Round(u32 now_ms);
  u32 Count();
  u32 State() const { return __atomic_load_n(&m_dwState, __ATOMIC_ACQUIRE); }

 private:
  static s32 SendMgrTask(void* arg);

  mnet_os_mutex_t* m_hLock = nullptr;
  mnet_os_thread_t* m_hTask = nullptr;
  u32 m_dwState = 0;  // bit 0 stop requested; 16 while the task runs
  CZrtPacedSession* m_apSession[ZRT_PACE_MAX_SESSIONS] = {};
};

// The process manager: 0 (also when it exists) or the error of Open.
u16 CreateSendManager();
u16 DestroySendManager();
CSendManager* GetSendManager();
// Joining and leaving the process manager; 0xFFFF without one.
u16 zrt_send_manager_add(CZrtPacedSession* session);
u16 zrt_send_manager_remove(CZrtPacedSession* session);
// Milliseconds of the library clock, kept within 32 bits.
u32 GetTickMs();
