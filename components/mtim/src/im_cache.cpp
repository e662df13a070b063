// The IM service's process-wide tables and their semaphores.

#include "im_cache.h"

#include "im_common.h"
#include "im_scalars.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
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
bool ImTryLockSentMsgCache() {
  ZurSemHandle sem = CacheSentSem();
  return sem == nullptr || ZurSemTakeByTime(sem, 0) == 1;
}

TImSentMsgCache& ImSentMsgCacheUnlocked() {
  static TImSentMsgCache cache;
  return cache;
}

void ImClearSentMsgCache() {
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  for (mt::TCacheP2PMsg& place : cache.atP2P) place.Clear();
  for (mt::TCacheGroupChatMsg& place : cache.atGroup) place.Clear();
  ImUnlockSentMsgCache();
}

void ImAnswerP2PPlace(const mt::TCacheP2PMsg& place, uint32_t error) {
  CMtMsg msg;
  ImRestoreRoute(msg, ImRouteFromBytes(place.session(), place.session_cnt()));
  msg.SetMsgId(ev::Ev_MT_ImSendP2PMessage_Rsp);
  msg.AddBody(ImU32(error));
  msg.AddBody(ImU32(place.handle()));
  msg.AddBody(place.data());
  (void)ImPostToDispatch(msg);
}

void ImAnswerGroupPlace(const mt::TCacheGroupChatMsg& place, uint32_t error) {
  CMtMsg msg;
  ImRestoreRoute(msg, ImRouteFromBytes(place.session(), place.session_cnt()));
  msg.SetMsgId(ev::Ev_MT_ImSendMulitSMS_Rsp);
  msg.AddBody(ImU32(error));
  msg.AddBody(ImU32(place.handle()));
  msg.AddBody(place.data());
  (void)ImPostToDispatch(msg);
}

uint32_t ImEndSessionSentMsgs(uint32_t handle) {
  uint32_t answered = 0;
  uint32_t rooms = 0;
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  for (mt::TCacheP2PMsg& place : cache.atP2P) {
    if (!place.used() || place.handle() != handle) continue;
    ImAnswerP2PPlace(place, kImErrNoReceipt);
    place.Clear();
    ++answered;
  }
  for (mt::TCacheGroupChatMsg& place : cache.atGroup) {
    if (!place.used() || place.handle() != handle) continue;
    ImAnswerGroupPlace(place, kImErrNoReceipt);
    place.Clear();
    ++rooms;
  }
  ImUnlockSentMsgCache();
  // The session's meeting-room requests parked for the conference service
  // are not tried once it has ended.
  ImEndSessionMucWaits(handle);
  if (answered != 0 || rooms != 0) {
    MT_LOG_INFO(kImModule, "[ImEndSessionSentMsgs] hApp:%u, %u p2p and %u room messages answered", handle,
                answered, rooms);
  }
  return answered + rooms;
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
