// The IM service's process-wide tables and their semaphores.

#include "im_cache.h"

#include "im_common.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "zur/os.h"

namespace {

// A binary semaphore made on first use (C++ makes the static once, from
// whichever thread comes first).
ZurSemHandle CacheMakeSem(const char* what) {
  ZurSemHandle sem = nullptr;
  if (ZurSemBCreate(&sem) != 1) {
    mtLogError(kImModule, "[%s] ZurSemBCreate error\n", what);
    return nullptr;
  }
  return sem;
}

ZurSemHandle CacheSentSem() {
  static ZurSemHandle sem = CacheMakeSem("ImSentMsgCache");
  return sem;
}

ZurSemHandle CacheMemberSem() {
  static ZurSemHandle sem = CacheMakeSem("ImMemberStatus");
  return sem;
}

void CacheTake(ZurSemHandle sem) {
  if (sem != nullptr) (void)ZurSemTake(sem);
}
void CacheGive(ZurSemHandle sem) {
  if (sem != nullptr) (void)ZurSemGive(sem);
}

mt::TDeviceOnlineStateCacheList*& CachePresence() {
  static mt::TDeviceOnlineStateCacheList* list = nullptr;
  return list;
}

}  // namespace

void ImLockSentMsgCache() { CacheTake(CacheSentSem()); }
void ImUnlockSentMsgCache() { CacheGive(CacheSentSem()); }

TImSentMsgCache& ImSentMsgCacheUnlocked() {
  static TImSentMsgCache cache;
  return cache;
}

mt::TDelayChatRoomInfo* ImDelayChatRooms() {
  static mt::TDelayChatRoomInfo rooms[kImDelayRooms];
  return rooms;
}

TImQueryUserList& ImQueryUserList() {
  static TImQueryUserList list;
  return list;
}

void ImLockMemberStatus() { CacheTake(CacheMemberSem()); }
void ImUnlockMemberStatus() { CacheGive(CacheMemberSem()); }

mt::TDeviceOnlineStateCacheList& ImPresenceCacheUnlocked() {
  mt::TDeviceOnlineStateCacheList*& list = CachePresence();
  if (list == nullptr) list = new mt::TDeviceOnlineStateCacheList();
  return *list;
}

void ImFlushPresenceCache(int atLeast) {
  ImLockMemberStatus();
  mt::TDeviceOnlineStateCacheList& list = ImPresenceCacheUnlocked();
  if (list.array_size() > 0 && list.array_size() >= atLeast) {
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_ImPushMemberStatus_Ntf);
    msg.AddBody(list);
    (void)ImPostToDispatch(msg);
    list.Clear();
  }
  ImUnlockMemberStatus();
}

void ImFreePresenceCache() {
  ImLockMemberStatus();
  mt::TDeviceOnlineStateCacheList*& list = CachePresence();
  delete list;
  list = nullptr;
  ImUnlockMemberStatus();
}

void ImMakeCacheSems() {
  (void)CacheSentSem();
  (void)CacheMemberSem();
}
