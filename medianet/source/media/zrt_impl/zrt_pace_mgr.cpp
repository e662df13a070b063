// Placeholder bodies; the manager follows.
#include "source/media/zrt_impl/zrt_pace_mgr.h"
void zrt_pace_step(TZrtPaceState*, u32, ZrtPaceSendFn, void*) {}
void zrt_pace_join(TZrtPaceState* s, s32 r) { s->m_bPaced = 1; s->m_nRateUnit = r / 400; s->m_nBudget = 0; }
CSendManager::CSendManager() {}
CSendManager::~CSendManager() {}
u16 CSendManager::Open() { return 0xFFFF; }
u16 CSendManager::Close() { return 0; }
u16 CSendManager::Add(CZrtPacedSession*) { return 0xFFFF; }
u16 CSendManager::Remove(CZrtPacedSession*) { return 0xFFFF; }
void CSendManager::Round(u32) {}
u32 CSendManager::Count() { return 0; }
s32 CSendManager::SendMgrTask(void*) { return 0; }
u16 CreateSendManager() { return 0xFFFF; }
u16 DestroySendManager() { return 0; }
CSendManager* GetSendManager() { return nullptr; }
u16 zrt_send_manager_add(CZrtPacedSession*) { return 0xFFFF; }
u16 zrt_send_manager_remove(CZrtPacedSession*) { return 0xFFFF; }
u32 GetTickMs() { return 0; }
