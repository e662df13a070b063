#pragma once
// CMtImMsgGroupHandler: chat rooms. Room creation (temporary rooms with a
// unique name, meeting rooms by their E.164 number), the invitations the
// client reports (accepted into rooms of the own conference service while a
// place is free, declined otherwise), members, leaving and destroying, the
// room name, room messages, the saved persistent rooms, and the member page
// of a contact group by position.
//
// Creations and invitations wait for the client's result in a delayed-room
// place (the relay's inner notices finish them); meeting-room requests made
// before the conference service is known wait in CMucWaitList until the
// relay reports the service.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "im_handler.h"

namespace mt {
class TImMulitChatCreateInfo;
class TCreateOrEnterChatroom;
}  // namespace mt

// The room creation's second try, 500 ms after a first that found no
// conference service (a timer of the im task).
inline constexpr uint32_t kImTimerGroupRetry = 29518;

class CMtImMsgGroupHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgGroupHandler(CInstance* owner = nullptr);
  ~CMtImMsgGroupHandler() override;
  void SubscribeMsg() override;

  // Ev_MT_ImMulitChatCreate_Req [TU32 app, TImMulitChatCreateInfo].
  uint32_t OnQueryCreateChatRoom(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImInnerNotifyCreateChatRoom_Ntf (from im itself).
  uint32_t OnNotifyCreateChatRoomResult(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImChatroomServiceAvailable_Ntf: the parked meeting-room requests
  // (only on the logged-in client's notice; the session's end drops them).
  uint32_t OnMucAvailable(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImInnerMulitChatCreate_Ntf (from im itself): an invitation.
  uint32_t OnInvited(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImInnerNotifyAcceptInvite_Ntf (from im itself).
  uint32_t OnIndicateAcceptInvite(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDestroyRoom(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAddMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDelMember(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQuitRoom(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetRoomName(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImSendMulitSMS_Req [TU32 app, TImMultiChatMessage].
  uint32_t OnQuerySendGroupChatMessage(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryEnterSavedPersistentRooms(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetHoldPersistentRoom(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req [TU32 app, TImSn, TU32 position].
  uint32_t OnQueryMemberByGroupAndPosition(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Timer kImTimerGroupRetry: the second try of the oldest waiting creation.
  int OnGroupRetryTimer(CMessage* msg);

  static const TMtMsgRoute<CMtImMsgGroupHandler> kRoutes[];
  static const TMtTimerRoute<CMtImMsgGroupHandler> kTimers[];

 private:
  // A creation waiting for its second try: the request as it came (its
  // route and bodies, encoded), the handle and the creation record.
  struct TCreateRetry {
    std::string request;
    uint32_t app = 0;
    std::unique_ptr<mt::TImMulitChatCreateInfo> info;
  };
  // Members added or removed: one client call per number of the list.
  uint32_t OnMembers(CMtMsg* msg, bool add);
  // One try of a room creation (the first, or the second after the pause)
  // and what follows from its result.
  void TryCreateRoom(CMtMsg& request, uint32_t app, const mt::TImMulitChatCreateInfo& info, bool second);

  // Creations waiting for their second try, oldest first; the timer runs
  // for the front one. The tries follow one another 500 ms apart.
  std::deque<TCreateRetry> m_dqCreateRetries;
};

// The meeting-room requests waiting for the conference service: 8 places,
// each with an in-use flag, under one semaphore; one per process (made on
// first use, kept until the process ends). Lock() before any other call.
class CMucWaitList {
 public:
  static constexpr uint32_t kPlaces = 8;
  static CMucWaitList& Instance();

  void Lock();
  void Unlock();
  // The first place not in use takes the request: its index, -1 when all
  // are in use.
  int Park(uint32_t app, const mt::TImMulitChatCreateInfo& info, const std::string& session, uint32_t sessionCnt);
  bool InUse(uint32_t index) const;
  // The place's request; std::out_of_range for an index of kPlaces or more
  // or a place not in use.
  const mt::TCreateOrEnterChatroom& At(uint32_t index) const;
  void Release(uint32_t index);
  uint32_t CountInUse() const;
  // Every place free (the tests' start: the list outlives a service run).
  void Clear();

 private:
  CMucWaitList();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
