#pragma once
// The IM service's process-wide tables (their lifetime is the process's):
// the sent-message cache (40 one-to-one and 40 room places waiting for a
// receipt, with the send serial, under one semaphore: the chat handlers take
// places on the im task, the relay frees them on the XMPP client's threads),
// the delayed-room table (128 places, im task only), the ten pending
// account lookups (im task only), and the relay's presence cache (under the
// member-status semaphore). Only sources that use these records include
// this header (it brings structim.pb.h).

#include <cstdint>
#include <optional>

#include "structim.pb.h"

struct TImSentMsgCache {
  mt::TCacheP2PMsg atP2P[40];
  mt::TCacheGroupChatMsg atGroup[40];
  uint32_t dwSerial = 0;  // the next send takes ++dwSerial as its context id
  // The room send in progress (its instant answer not posted yet; sends run
  // one at a time on the service's task): an echo that comes meanwhile is
  // kept here, and the send answers it after its instant answer, so the
  // final answer never comes first.
  uint32_t dwGroupSending = 0;  // the send's context id; 0: none
  bool bGroupEchoed = false;
  uint32_t dwGroupEchoError = 0;
};

// Runs fn(cache) with the cache semaphore held (created on first use).
template <class Fn>
void ImWithSentMsgCache(Fn&& fn);
void ImLockSentMsgCache();
void ImUnlockSentMsgCache();
// Takes the semaphore only when it is free at once: true when taken.
bool ImTryLockSentMsgCache();
TImSentMsgCache& ImSentMsgCacheUnlocked();
template <class Fn>
void ImWithSentMsgCache(Fn&& fn) {
  ImLockSentMsgCache();
  fn(ImSentMsgCacheUnlocked());
  ImUnlockSentMsgCache();
}

// Empties every place (the service's start and stop: nothing waits across
// them). The send serial goes on.
void ImClearSentMsgCache();
// A session of the client ended (logout, disconnection): each place of
// that handle still waiting is answered with kImErrNoReceipt along its saved
// route and freed (one-to-one: Ev_MT_ImSendP2PMessage_Rsp, room:
// Ev_MT_ImSendMulitSMS_Rsp, both [TU32 error, TU32 handle, the message]),
// and the session's parked meeting-room requests are dropped. Returns the
// places answered.
uint32_t ImEndSessionSentMsgs(uint32_t handle);
// Drops the meeting-room requests of that handle parked for the conference
// service (the group-chat handler's wait list); returns how many.
uint32_t ImEndSessionMucWaits(uint32_t handle);
// Answers a one-to-one place's send along its saved route:
// Ev_MT_ImSendP2PMessage_Rsp [TU32 error, TU32 handle, the message]. The
// caller holds the cache's semaphore and frees the place.
void ImAnswerP2PPlace(const mt::TCacheP2PMsg& place, uint32_t error);
// The same for a room place: Ev_MT_ImSendMulitSMS_Rsp [TU32 error, TU32
// handle, the message].
void ImAnswerGroupPlace(const mt::TCacheGroupChatMsg& place, uint32_t error);

inline constexpr uint32_t kImDelayRooms = 128;
mt::TDelayChatRoomInfo* ImDelayChatRooms();  // kImDelayRooms places

// Pending account lookups: ten nodes linked by number (0 = none).
struct TImQueryUserNode {
  mt::TMTSearchUserInfo tInfo;
  uint32_t dwNext = 0;
};
struct TImQueryUserList {
  TImQueryUserNode atNode[10];
  uint32_t dwFirst = 0;
  uint32_t dwLast = 0;
};
TImQueryUserList& ImQueryUserList();

// The relay's presence cache, under the member-status semaphore.
void ImLockMemberStatus();
void ImUnlockMemberStatus();
mt::TDeviceOnlineStateCacheList& ImPresenceCacheUnlocked();
// Posts the cache as one Ev_MT_ImPushMemberStatus_Ntf and empties it when it
// holds at least `atLeast` items (1: the login handler's 2 s flush; 10: the
// relay's batch). Takes the semaphore itself.
void ImFlushPresenceCache(int atLeast);
void ImFreePresenceCache();
// Makes the cache and member-status semaphores now (the instance's start;
// they are also made on first use).
void ImMakeCacheSems();
