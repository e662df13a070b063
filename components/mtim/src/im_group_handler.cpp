// CMtImMsgGroupHandler: chat rooms on the im task. Every client call names
// its room by the request's room id text; the request's room handle serves
// the answers and the screened check only. A request without a room id is
// refused (3): an empty id names no room.

#include "im_group_handler.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_login_handler.h"
#include "im_roster_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/os.h"

namespace {
namespace groupchat_cpp {

constexpr char kGroupClass[] = "CMtImMsgGroupHandler";
constexpr size_t kGroupRoomIdMost = 128;    // room id text handed to the client
// Longest room id text that OnNotifyCreateChatRoomResult writes into a creation's info. It is a
// separate and wider limit than the one for ids handed to the client.
constexpr size_t kGroupInfoRoomIdMost = 255;
constexpr size_t kGroupMeetingNameMost = 14;
constexpr size_t kGroupTimeAt = 64;         // the send time in the bus chat body
// Wait before a queued creation gets its second try, and also the gap between two queued
// creations, because the timer is armed for one of them at a time.
constexpr uint32_t kGroupRetryMs = 500;
// Places scanned in the sent-message cache, so at most 40 room messages can wait for their echo at
// once. The next unscreened send is refused with kImErrSentCacheFull.
constexpr uint32_t kGroupCachePlaces = 40;
constexpr uint32_t kGroupMemberPage = 10;
// Result codes of the creation notice. Both count as success and are answered with 0; a larger
// value is an error code and is answered as it is.
constexpr uint32_t kGroupCreateNew = 0;     // a new room, owned by the user
constexpr uint32_t kGroupCreateEntered = 1; // an existing room entered

// The names subscribed on the bus, in this order. The three inner notices
// come straight from im itself and are not subscribed; nor is the service
// notice: the relay hands it to im directly (and to the bus for the others),
// so that a notice raised while im stops is never posted to it by the bus.
constexpr std::string_view kGroupSubscribed[] = {
    ev::Ev_MT_ImMulitChatCreate_Req,
    ev::Ev_MT_ImMulitChatDestroy_Req,
    ev::Ev_MT_ImMulitChatAddMember_Req,
    ev::Ev_MT_ImMulitChatDelMember_Req,
    ev::Ev_MT_ImMulitChatQuit_Req,
    ev::Ev_MT_ImSetChatroom_Req,
    ev::Ev_MT_ImSendMulitSMS_Req,
    ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Req,
    ev::Ev_MT_ImGetHoldPersistentRoom_Req,
    ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req,
};

mt::TU32 GroupU32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

uint32_t GroupHandleOf(const void* room) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(room)); }

// Takes back what GroupHandleOf made. The pointer is only handed to the client or printed in a log
// here, never dereferenced.
void* GroupRoomOf(uint32_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }

// Reads a fixed-size field up to its first zero byte or its full size, so a field filled to the
// last byte without a terminator is not read past its end.
std::string GroupField(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Copies with truncation and terminates the field: of a 100 character text, a 64 byte field takes
// 63 characters and the zero. The size must be at least 1, since size - 1 would wrap around at 0.
void GroupCopy(char* field, size_t size, const std::string& text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Logs a request whose bodies cannot be read. The true it returns becomes the handler's 1, which
// marks the message as handled; the requester gets no answer in this case.
bool GroupDropped(const CMtMsg& msg) {
  MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler] %s: bodies missing or of another type, dropped",
              msg.GetMsgId().c_str());
  return true;
}

// The room handle, node and service of a request. A non-zero handle is
// kept; node and service are read back from the room, and taken from the
// room id text when the handle names no room the client holds.
struct TGroupRoom {
  uint32_t handle = 0;
  TRoomPair pair{};
};

TGroupRoom GroupResolve(void* client, uint32_t handle, const std::string& roomId) {
  TGroupRoom out;
  // The client call fills both halves of one buffer, the node in the first JID_PART_LEN bytes and
  // the service in the second. They are split by position, and the last byte of each part is
  // forced to zero afterwards.
  char both[2 * JID_PART_LEN] = {};
  out.handle = GroupHandleOf(ImGetRoomHandle(client, GroupRoomOf(handle), roomId, both));
  std::memcpy(out.pair.roomId, both, JID_PART_LEN);
  std::memcpy(out.pair.service, both + JID_PART_LEN, JID_PART_LEN);
  out.pair.roomId[JID_PART_LEN - 1] = out.pair.service[JID_PART_LEN - 1] = '\0';
  // Only when both parts are empty is the room id text parsed. A pair that the client filled even
  // partly is kept as it is, and a text that is no JID leaves the pair empty.
  if (out.pair.roomId[0] == '\0' && out.pair.service[0] == '\0') {
    TJidRecord jid{};
    if (ImJidFromText(roomId, &jid)) {
      GroupCopy(out.pair.roomId, JID_PART_LEN, GroupField(jid.node, sizeof jid.node));
      GroupCopy(out.pair.service, JID_PART_LEN, GroupField(jid.domain, sizeof jid.domain));
    }
  }
  return out;
}

// A missing room id and an empty one both come out as an empty string, so the callers need a
// single check to refuse the request. Longer ids are cut to 128 characters.
std::string GroupRoomText(const mt::TRoomId* room) {
  if (room == nullptr) return {};
  return room->roomid().substr(0, kGroupRoomIdMost);
}

// Free delayed-room place `index` takes a creation (or an invitation).
void GroupTakePlace(int index, uint32_t app, uint32_t room, bool invited, const mt::TImMulitChatCreateInfo& info,
                    const std::string& session, uint32_t sessionCnt) {
  // The index is used unchecked, so a caller must have seen GetFreeDelayChatRoom return 0 or more.
  // The place then stays used until the notice with the same app and room handle arrives and frees
  // it.
  mt::TDelayChatRoomInfo& place = ImDelayChatRooms()[index];
  place.Clear();
  place.set_used(true);
  place.set_invited(invited);
  place.set_app(app);
  place.set_room(room);
  *place.mutable_info() = info;
  // For a creation the room handle becomes the session id, so the later answer carries the handle
  // the client gave. An invitation already has its session id in the info, and OnInvited passes
  // that same value as the room.
  if (!invited) place.mutable_info()->set_sessionid(room);
  // The requester's route is kept as bytes because the answer is sent from a later notice, when
  // the request itself is no longer at hand.
  place.set_session(session);
  place.set_session_cnt(sessionCnt);
}

void GroupPostCreateRsp(uint32_t code, uint32_t app, const mt::TImMulitChatCreateInfo& info,
                        const std::string& session, uint32_t sessionCnt) {
  // Builds the creation answer from nothing but stored data: the route bytes address it to the
  // requester, and the bodies are the result code, the app handle and the info, in that order.
  CMtMsg msg;
  ImRestoreRoute(msg, ImRouteFromBytes(session, sessionCnt));
  msg.SetMsgId(ev::Ev_MT_ImMulitChatCreate_Rsp);
  msg.AddBody(GroupU32(code));
  msg.AddBody(GroupU32(app));
  msg.AddBody(info);
  (void)ImPostToDispatch(msg);
}

}  // namespace groupchat_cpp
}  // namespace

using namespace groupchat_cpp;

// ---------------------------------------------------------------- wait list

struct CMucWaitList::Impl {
  ZurSemHandle sem = nullptr;
  mt::TCreateOrEnterChatroom places[kPlaces];
  bool inUse[kPlaces] = {};
};

CMucWaitList::CMucWaitList() : impl_(std::make_unique<Impl>()) {
  // ZurSemBCreate reports success with 1. After a failure the handle stays null, and Lock and
  // Unlock do nothing.
  if (ZurSemBCreate(&impl_->sem) != 1) {
    impl_->sem = nullptr;
    MT_LOG_WARN(kImModule, "[CMucWaitList] ZurSemBCreate failed");
  }
}

CMucWaitList& CMucWaitList::Instance() {
  // The first call creates the list, which C++ makes thread-safe for a local static. The object is
  // not destroyed at exit, so code that runs late can still reach it.
  static CMucWaitList* list = new CMucWaitList();  // lives until the process ends
  return *list;
}

// The other methods of the list do not take the semaphore themselves. A caller holds it around a
// whole scan, so that the answer of InUse still holds when At or Release follows.
void CMucWaitList::Lock() {
  if (impl_->sem != nullptr) (void)ZurSemTake(impl_->sem);
}

void CMucWaitList::Unlock() {
  if (impl_->sem != nullptr) (void)ZurSemGive(impl_->sem);
}

int CMucWaitList::Park(uint32_t app, const mt::TImMulitChatCreateInfo& info, const std::string& session,
                       uint32_t sessionCnt) {
  // Takes the lowest free place, so the order in the list need not be the order of arrival. With
  // places 0 and 1 taken and 0 released, the next request goes into 0 and is served before the
  // older one in 1.
  for (uint32_t i = 0; i < kPlaces; ++i) {
    if (impl_->inUse[i]) continue;
    mt::TCreateOrEnterChatroom& place = impl_->places[i];
    place.Clear();
    place.set_app(app);
    *place.mutable_info() = info;
    place.set_session(session);
    place.set_session_cnt(sessionCnt);
    impl_->inUse[i] = true;
    return static_cast<int>(i);
  }
  // A full list is reported with -1 and nothing is stored.
  return -1;
}

bool CMucWaitList::InUse(uint32_t index) const { return index < kPlaces && impl_->inUse[index]; }

// Throws for a free place as well as for an index out of range, so callers ask InUse first. The
// reference points into the place itself and its content is gone after Release; whoever needs it
// longer takes a copy.
const mt::TCreateOrEnterChatroom& CMucWaitList::At(uint32_t index) const {
  if (index >= kPlaces) throw std::out_of_range("CMucWaitList: index out of range");
  if (!impl_->inUse[index]) throw std::out_of_range("CMucWaitList: place not in use");
  return impl_->places[index];
}

// Releasing a free place or an index out of range changes nothing that matters, so Clear can run
// over the whole list without looking.
void CMucWaitList::Release(uint32_t index) {
  if (index >= kPlaces) return;
  impl_->inUse[index] = false;
  impl_->places[index].Clear();
}

uint32_t CMucWaitList::CountInUse() const {
  uint32_t n = 0;
  for (bool used : impl_->inUse) n += used ? 1 : 0;
  return n;
}

void CMucWaitList::Clear() {
  for (uint32_t i = 0; i < kPlaces; ++i) Release(i);
}

// Drops the parked requests of one client handle when its session ends, so that a later service
// notice does not try to enter rooms for it. The requesters are not answered from here; the return
// value is the number dropped.
uint32_t ImEndSessionMucWaits(uint32_t handle) {
  CMucWaitList& list = CMucWaitList::Instance();
  uint32_t dropped = 0;
  list.Lock();
  for (uint32_t i = 0; i < CMucWaitList::kPlaces; ++i) {
    // The order of the two tests matters: At throws for a place that is not in use.
    if (!list.InUse(i) || list.At(i).app() != handle) continue;
    list.Release(i);
    ++dropped;
  }
  list.Unlock();
  if (dropped != 0) {
    MT_LOG_INFO(kImModule, "[ImEndSessionMucWaits] hApp:%u, %u parked meeting-room requests dropped", handle,
                dropped);
  }
  return dropped;
}

// ---------------------------------------------------------------- handler

const TMtMsgRoute<CMtImMsgGroupHandler> CMtImMsgGroupHandler::kRoutes[] = {
    {ev::Ev_MT_ImMulitChatCreate_Req, &CMtImMsgGroupHandler::OnQueryCreateChatRoom},
    {ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf, &CMtImMsgGroupHandler::OnNotifyCreateChatRoomResult},
    {ev::Ev_MT_ImChatroomServiceAvailable_Ntf, &CMtImMsgGroupHandler::OnMucAvailable},
    {ev::Ev_MT_ImInnerMulitChatCreate_Ntf, &CMtImMsgGroupHandler::OnInvited},
    {ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf, &CMtImMsgGroupHandler::OnIndicateAcceptInvite},
    {ev::Ev_MT_ImMulitChatDestroy_Req, &CMtImMsgGroupHandler::OnDestroyRoom},
    {ev::Ev_MT_ImMulitChatAddMember_Req, &CMtImMsgGroupHandler::OnAddMember},
    {ev::Ev_MT_ImMulitChatDelMember_Req, &CMtImMsgGroupHandler::OnDelMember},
    {ev::Ev_MT_ImMulitChatQuit_Req, &CMtImMsgGroupHandler::OnQuitRoom},
    {ev::Ev_MT_ImSetChatroom_Req, &CMtImMsgGroupHandler::OnSetRoomName},
    {ev::Ev_MT_ImSendMulitSMS_Req, &CMtImMsgGroupHandler::OnQuerySendGroupChatMessage},
    {ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Req, &CMtImMsgGroupHandler::OnQueryEnterSavedPersistentRooms},
    {ev::Ev_MT_ImGetHoldPersistentRoom_Req, &CMtImMsgGroupHandler::OnGetHoldPersistentRoom},
    {ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, &CMtImMsgGroupHandler::OnQueryMemberByGroupAndPosition},
};

const TMtTimerRoute<CMtImMsgGroupHandler> CMtImMsgGroupHandler::kTimers[] = {
    {kImTimerGroupRetry, &CMtImMsgGroupHandler::OnGroupRetryTimer},
};

CMtImMsgGroupHandler::CMtImMsgGroupHandler(CInstance* owner) : CMtImAbstractHandler(owner) {
  (void)RegRoutes(kRoutes, kTimers);
}

CMtImMsgGroupHandler::~CMtImMsgGroupHandler() = default;

void CMtImMsgGroupHandler::SubscribeMsg() {
  // A new bus request needs its name in kGroupSubscribed as well as a row in kRoutes: the row
  // alone finds the method, but the bus is not asked to deliver the message.
  SubscribeNames(kGroupClass, kGroupSubscribed, std::size(kGroupSubscribed));
}


// ---------------------------------------------------------------- creation

uint32_t CMtImMsgGroupHandler::OnQueryCreateChatRoom(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQueryCreateChatRoom] ");
  const auto* appBody = msg->GetBody<mt::TU32>(0);
  const auto* infoBody = msg->GetBody<mt::TImMulitChatCreateInfo>(1);
  if (appBody == nullptr || infoBody == nullptr) return GroupDropped(*msg);
  const uint32_t app = appBody->value();
  const mt::TImMulitChatCreateInfo info = *infoBody;
  if (!IsValidHandle(app)) {
    ReplyResult(ev::Ev_MT_ImMulitChatCreate_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Checked before the client is asked for a room. The result arrives later as a notice and is
  // matched through a delayed-room place; without one, a room could be created whose requester is
  // never answered.
  if (GetFreeDelayChatRoom() < 0) {
    ReplyResult(ev::Ev_MT_ImMulitChatCreate_Rsp, kImErrNoDelayRoom, *msg);
    return 1;
  }
  // A successful call sends no answer yet. That comes from OnNotifyCreateChatRoomResult once the
  // client has reported how the creation ended.
  TryCreateRoom(*msg, app, info, false);
  return 1;
}

// Makes one attempt at a creation and decides what follows. Success takes a delayed-room place and
// waits for the notice. A missing conference service queues a first attempt for the timer, and on
// the second attempt parks a meeting room for OnMucAvailable. Both callers have checked the
// session and a free place just before.
void CMtImMsgGroupHandler::TryCreateRoom(CMtMsg& request, uint32_t app, const mt::TImMulitChatCreateInfo& info,
                                         bool second) {
  void* client = CMtImMsgLoginHandler::ClientOf(app);
  void* room = nullptr;
  uint32_t rc = 0;
  // An empty confe164 asks for a new room with a unique name. Otherwise the number itself names
  // the room, which is entered if it exists and created if not.
  if (info.confe164().empty()) {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CreateUniqueRoom()");
    rc = LibJingleEx::CreateUniqueRoom(client, &room, info.chatname().c_str(), info.persistent() ? 1 : 0);
  } else {
    if (!second) {
      MT_LOG_INFO(kImModule,
                  "[CMtImMsgGroupHandler::OnQueryCreateChatRoom]: try to enter chat-room for visual meeting, e164 = %s",
                  info.confe164().c_str());
    } else {
      MT_LOG_INFO(kImModule,
                  "[CMtImMsgGroupHandler::OnQueryCreateChatRoom]: try to enter chat-room for visual meeting again ");
    }
    // The record starts zeroed, so a request without a room id yields an empty service name; with
    // one, the domain part of the id is used.
    TJidRecord jid{};
    if (!info.roomid().empty()) (void)ImJidFromText(info.roomid(), &jid);
    const std::string service = GroupField(jid.domain, sizeof jid.domain);
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CreateOrEnterRoom()");
    rc = LibJingleEx::CreateOrEnterRoom(client, &room, info.confe164().c_str(), info.chatname().c_str(),
                                        service.c_str());
  }
  if (rc == JINGLE_ERR_NO_CONFERENCE_SERVICE && !second) {
    // The second try comes 500 ms later; the im task serves other requests
    // meanwhile, and waiting creations take their turns one after another.
    TCreateRetry retry;
    (void)request.Encode(retry.request);
    // The app handle and the info are kept beside the encoded request, so the retry need not take
    // them out of the message bodies again. The decoded request serves the route and the error
    // answers.
    retry.app = app;
    retry.info = std::make_unique<mt::TImMulitChatCreateInfo>(info);
    // The timer is armed only when the queue was empty; otherwise it is already running for the
    // entry in front. Three creations queued at 0 ms are tried at about 500, 1000 and 1500 ms.
    const bool first = m_dqCreateRetries.empty();
    m_dqCreateRetries.push_back(std::move(retry));
    if (first) SetTimer(kImTimerGroupRetry, kGroupRetryMs);
    return;
  }
  // Only a meeting room can wait for the service. A unique room that finds no conference service
  // on its second try goes on to the general error branch and is answered with that code.
  if (!info.confe164().empty()) {
    if (rc == JINGLE_ERR_NO_CONFERENCE_SERVICE) {
      TImRoute route{};
      (void)ImSaveRoute(request, &route);
      // The parked entry carries the route bytes, so OnMucAvailable can answer the requester long
      // after this request has ended.
      CMucWaitList& list = CMucWaitList::Instance();
      list.Lock();
      const int place = list.Park(app, info, ImRouteBytes(route), route.wCount);
      list.Unlock();
      if (place < 0) {
        MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnQueryCreateChatRoom]: all %u waiting places taken, e164 = %s dropped",
                    CMucWaitList::kPlaces, info.confe164().c_str());
      } else {
        MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQueryCreateChatRoom]: waiting for muc jid......");
      }
      return;
    }
    if (rc == JINGLE_ERR_ROOM_EXISTS) {
      MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQueryCreateChatRoom]: meeting room exist!");
      return;
    }
  }
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImMulitChatCreate_Rsp, rc, request);
    return;
  }
  TImRoute route{};
  (void)ImSaveRoute(request, &route);
  // The room handle is known only after the client call, so the place is filled here.
  // FindDelayChatRoom later looks for exactly this pair of app and room handle.
  GroupTakePlace(GetFreeDelayChatRoom(), app, GroupHandleOf(room), false, info, ImRouteBytes(route), route.wCount);
}

int CMtImMsgGroupHandler::OnGroupRetryTimer(CMessage*) {
  // The timer is stopped first and armed again below only if entries remain, so it does not keep
  // firing over an empty queue.
  KillTimer(kImTimerGroupRetry);
  if (m_dqCreateRetries.empty()) return 1;
  TCreateRetry retry = std::move(m_dqCreateRetries.front());
  m_dqCreateRetries.pop_front();
  // Armed before this entry is tried, because the checks below can return early. The creations
  // behind it would otherwise stay in the queue with no timer to fetch them.
  if (!m_dqCreateRetries.empty()) SetTimer(kImTimerGroupRetry, kGroupRetryMs);
  CMtMsg request;
  (void)request.Decode(retry.request.data(), static_cast<uint16_t>(retry.request.size()));
  // The session or the places may have gone meanwhile: checked again.
  if (!IsValidHandle(retry.app)) {
    ReplyResult(ev::Ev_MT_ImMulitChatCreate_Rsp, kImErrInvalidHandle, request);
    return 1;
  }
  if (GetFreeDelayChatRoom() < 0) {
    ReplyResult(ev::Ev_MT_ImMulitChatCreate_Rsp, kImErrNoDelayRoom, request);
    return 1;
  }
  // The true marks this as the second try, which TryCreateRoom does not queue again. A creation
  // therefore passes through the timer at most once.
  TryCreateRoom(request, retry.app, *retry.info, true);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnNotifyCreateChatRoomResult(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  // The notice frees a place and produces an answer, so it is taken from im alone and not from
  // another sender that knows the message name.
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnNotifyCreateChatRoomResult] not from im (0x%x), dropped", srcId);
    return 1;
  }
  const auto* result = msg->GetBody<mt::TU32>(0);
  const auto* app = msg->GetBody<mt::TU32>(1);
  const auto* room = msg->GetBody<mt::TU32>(2);
  const auto* node = msg->GetBody<mt::TString>(3);
  const auto* service = msg->GetBody<mt::TString>(4);
  if (result == nullptr || app == nullptr || room == nullptr || node == nullptr || service == nullptr) {
    return GroupDropped(*msg);
  }
  // No place with this app and room handle means that nobody waits for the result any more, so the
  // notice ends here without an answer.
  const int index = FindDelayChatRoom(app->value(), room->value());
  if (index < 0) return 1;
  mt::TDelayChatRoomInfo& place = ImDelayChatRooms()[index];
  mt::TImMulitChatCreateInfo* info = place.mutable_info();
  info->set_roomid((node->value() + "@" + service->value()).substr(0, kGroupInfoRoomIdMost));
  const uint32_t code = result->value();
  if (code > kGroupCreateEntered) {
    GroupPostCreateRsp(code, app->value(), *info, place.session(), place.session_cnt());
    MT_LOG_WARN(kImModule,
                "[CMtImMsgGroupHandler::OnNotifyCreateChatRoomResult]: failed to create/enter chat-room-> dwErrID = %d ",
                static_cast<int>(code));
  } else {
    // Only a newly created room makes the user its owner. Code 1, an existing room entered, leaves
    // the flag as the request had it and is still answered with 0.
    if (code == kGroupCreateNew) info->set_owner(true);
    GroupPostCreateRsp(0, app->value(), *info, place.session(), place.session_cnt());
    if (!info->confe164().empty()) {
      MT_LOG_INFO(kImModule,
                  "enter chat-room for visual meeting successfully! E164 = %s, room id = %s, room type = %d, "
                  "session id = 0x%08x, hRoom = %p",
                  info->confe164().c_str(), info->roomid().c_str(), static_cast<int>(info->multichattype()),
                  info->sessionid(), GroupRoomOf(room->value()));
    }
  }
  // Only the two flags are reset. The old content may stay, because GroupTakePlace clears the
  // whole place before its next use.
  place.set_used(false);
  place.set_invited(false);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnMucAvailable(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "OnMucAvailable");
  // The notice of an earlier session's client is not this one's.
  const auto* appBody = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  // A notice without a readable handle is accepted and serves the waiting list; only a handle that
  // is present and not valid stops it here.
  if (appBody != nullptr && !IsValidHandle(appBody->value())) {
    MT_LOG_INFO(kImModule, "[OnMucAvailable] hApp:%u is not the logged-in client, ignored", appBody->value());
    return 1;
  }
  CMucWaitList& list = CMucWaitList::Instance();
  list.Lock();
  for (uint32_t i = 0; i < CMucWaitList::kPlaces; ++i) {
    if (!list.InUse(i)) continue;
    // A copy, since the info is still read after other calls and Release clears the place at the
    // end of the round.
    const mt::TCreateOrEnterChatroom waiting = list.At(i);
    const mt::TImMulitChatCreateInfo& info = waiting.info();
    // Asked anew in each round, because a successful round takes one of the places. With two
    // places free and three requests waiting, the first two can enter and the third is answered
    // with kImErrNoDelayRoom.
    const int free = GetFreeDelayChatRoom();
    if (free < 0) {
      GroupPostCreateRsp(kImErrNoDelayRoom, waiting.app(), info, waiting.session(), waiting.session_cnt());
      MT_LOG_WARN(kImModule, "no delay chatroom info resource!");
    } else {
      TJidRecord jid{};
      if (!info.roomid().empty()) (void)ImJidFromText(info.roomid(), &jid);
      // The meeting number names the room; without one, the node of the room id does. The name is
      // cut to 14 characters, so a 16 digit number loses its last two.
      std::string name = info.confe164().empty() ? GroupField(jid.node, sizeof jid.node) : info.confe164();
      name = name.substr(0, kGroupMeetingNameMost);
      const std::string service = GroupField(jid.domain, sizeof jid.domain);
      MT_LOG_INFO(kImModule, "enter visual meeting room");
      void* room = nullptr;
      uint32_t rc = 0;
      {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CreateOrEnterRoom()");
        rc = LibJingleEx::CreateOrEnterRoom(CMtImMsgLoginHandler::ClientOf(waiting.app()), &room, name.c_str(),
                                            info.chatname().c_str(), service.c_str());
      }
      if (rc != 0) {
        GroupPostCreateRsp(rc, waiting.app(), info, waiting.session(), waiting.session_cnt());
        MT_LOG_WARN(kImModule, "failed to LibJingleEx::CreateOrEnterRoom() when muc ready!");
      } else {
        // The route bytes move on unchanged from the wait list to the delayed-room place, so the
        // original requester is still the one answered when the creation notice comes.
        GroupTakePlace(free, waiting.app(), GroupHandleOf(room), false, info, waiting.session(),
                       waiting.session_cnt());
      }
    }
    // Released whatever the outcome: the request was either answered with an error or handed over
    // to a delayed-room place. A second service notice does not try it again.
    list.Release(i);
  }
  list.Unlock();
  return 1;
}

// ---------------------------------------------------------------- invitations

uint32_t CMtImMsgGroupHandler::OnInvited(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnInvited] not from im (0x%x), dropped", srcId);
    return 1;
  }
  const auto* appBody = msg->GetBody<mt::TU32>(0);
  const auto* infoBody = msg->GetBody<mt::TImMulitChatCreateInfo>(1);
  if (appBody == nullptr || infoBody == nullptr) return GroupDropped(*msg);
  const uint32_t app = appBody->value();
  const mt::TImMulitChatCreateInfo& info = *infoBody;
  // The place is looked for before anything is accepted, because OnIndicateAcceptInvite needs it
  // to report the room. Without one the invitation is neither accepted nor declined.
  const int free = GetFreeDelayChatRoom();
  if (free < 0) {
    MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnInvited] no free delayed-room place, invitation into %s ignored",
                info.roomid().c_str());
    return 1;
  }
  const std::string roomId = info.roomid().substr(0, kGroupRoomIdMost);
  // Only rooms of the own conference service are entered by themselves.
  char own[JID_PART_LEN * 4] = {};
  const bool known = LibJingleEx::GetConferenceService(own, sizeof own) == 0;
  // The service is the text behind the first '@'. A room id without one gives an empty service,
  // which the check below declines.
  const size_t at = roomId.find('@');
  const std::string service = at == std::string::npos ? std::string() : roomId.substr(at + 1);
  // Compared without regard to case, as domain names are. If the own service cannot be read, the
  // invitation is declined as well.
  if (!known || service.empty() || strcasecmp(service.c_str(), own) != 0) {
    MT_LOG_WARN(kImModule,
                "[CMtImMsgGroupHandler::OnInvited] invitation of %s into %s declined: not a room of the own "
                "conference service (%s)",
                info.inviterno().c_str(), roomId.c_str(), known ? own : "not known");
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::AcceptInvite()");
    (void)LibJingleEx::AcceptInvite(roomId.c_str(), 0);
    return 1;
  }
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::AcceptInvite()");
    rc = LibJingleEx::AcceptInvite(roomId.c_str(), 1);
  }
  if (rc == 0) {
    // The invitation's session id serves as the room handle under which OnIndicateAcceptInvite
    // finds the place again. There is no request behind it, hence the empty route.
    GroupTakePlace(free, app, info.sessionid(), true, info, std::string(), 0);
    return 1;
  }
  // Two failures mean that the user has reached the limit of temporary or persistent rooms. In
  // these cases the inviter is also told the code, before the invitation itself is declined below.
  if (rc == JINGLE_ERR_MAX_TEMP_ROOMS || rc == JINGLE_ERR_MAX_PERSISTENT_ROOMS) {
    if (at != std::string::npos) {
      const std::string node = roomId.substr(0, at).substr(0, JID_PART_LEN);
      const std::string svc = service.substr(0, JID_PART_LEN);
      TJidRecord inviter{};
      (void)ImJidFromText(info.inviterno(), &inviter);
      MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnInvited] decline the invitation of %s into %s, code = %u",
                  info.inviterno().c_str(), roomId.c_str(), rc);
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::NotifyInviterDeclineMsg()");
      (void)LibJingleEx::NotifyInviterDeclineMsg(CMtImMsgLoginHandler::ClientOf(app), node.c_str(), svc.c_str(),
                                                 &inviter, rc, info.chatname().c_str());
    }
  }
  // Reached after any failed acceptance, so that the invitation is declined with 0 and does not
  // stay open.
  CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::AcceptInvite()");
  (void)LibJingleEx::AcceptInvite(roomId.c_str(), 0);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnIndicateAcceptInvite(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!ImFromSelf(srcId, srcNode)) {
    MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnIndicateAcceptInvite] not from im (0x%x), dropped", srcId);
    return 1;
  }
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* room = msg->GetBody<mt::TU32>(1);
  const auto* accepted = msg->GetBody<mt::TBOOL32>(2);
  if (app == nullptr || room == nullptr || accepted == nullptr) return GroupDropped(*msg);
  // Finds the place that OnInvited filled, by app and session id. An unknown pair is ignored.
  const int index = FindDelayChatRoom(app->value(), room->value());
  if (index < 0) return 1;
  mt::TDelayChatRoomInfo& place = ImDelayChatRooms()[index];
  // Only an accepted invitation is announced to the others, with the info stored when it came in.
  // The place is freed below in both cases.
  if (accepted->value()) {
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_ImMulitChatCreate_Ntf);
    ntf.AddBody(GroupU32(app->value()));
    ntf.AddBody(place.info());
    (void)ImPostToDispatch(ntf);
    MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnIndicateAcceptInvite]: Post Ev_MT_ImMulitChatCreate_Ntf");
  }
  place.set_used(false);
  place.set_invited(false);
  return 1;
}

// ---------------------------------------------------------------- destroy, quit, name

uint32_t CMtImMsgGroupHandler::OnDestroyRoom(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* room = msg->GetBody<mt::TU32>(1);
  const auto* roomId = msg->GetBody<mt::TRoomId>(2);
  if (app == nullptr || room == nullptr || roomId == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImMulitChatDestroy_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const std::string id = GroupRoomText(roomId);
  if (id.empty()) {
    ReplyResult(ev::Ev_MT_ImMulitChatDestroy_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  // The handle is resolved before the room is destroyed, while the client can still know the room.
  // It goes into the answer only on success; a failed request is answered with the handle it
  // brought.
  const uint32_t handle = GroupResolve(CMtImMsgLoginHandler::ClientOf(app->value()), room->value(), id).handle;
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DestroyRoom()");
    rc = LibJingleEx::DestroyRoom(id.c_str());
  }
  if (rc == 0) {
    if (auto* body = msg->GetMutableBody<mt::TU32>(1)) body->set_value(handle);
  }
  ReplyResult(ev::Ev_MT_ImMulitChatDestroy_Rsp, rc, *msg);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnQuitRoom(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* room = msg->GetBody<mt::TU32>(1);
  const auto* roomId = msg->GetBody<mt::TRoomId>(2);
  if (app == nullptr || room == nullptr || roomId == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImMulitChatQuit_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const std::string id = GroupRoomText(roomId);
  if (id.empty()) {
    ReplyResult(ev::Ev_MT_ImMulitChatQuit_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  // Resolved only for the log line below. The client finds the room by its id text, and the answer
  // keeps the handle of the request.
  const uint32_t handle = GroupResolve(CMtImMsgLoginHandler::ClientOf(app->value()), room->value(), id).handle;
  MT_LOG_INFO(kImModule, "try to quit chat-room!, hRoom = %p", GroupRoomOf(handle));
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::QuitRoom()");
    rc = LibJingleEx::QuitRoom(id.c_str());
  }
  ReplyResult(ev::Ev_MT_ImMulitChatQuit_Rsp, rc, *msg);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnSetRoomName(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* infoBody = msg->GetBody<mt::TImChatRoomInfo>(1);
  if (app == nullptr || infoBody == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImSetChatroom_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // The room id sits inside the info body here and may be absent. An absent one is passed on as
  // null and refused like an empty one.
  const std::string id = GroupRoomText(infoBody->has_roomid() ? &infoBody->roomid() : nullptr);
  if (id.empty()) {
    ReplyResult(ev::Ev_MT_ImSetChatroom_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  const uint32_t handle =
      GroupResolve(CMtImMsgLoginHandler::ClientOf(app->value()), infoBody->sessionid(), id).handle;
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetRoomName()");
    rc = LibJingleEx::SetRoomName(id.c_str(), infoBody->chatname().c_str());
  }
  if (rc == 0) {
    // The session id field carries the room handle in this body. It is set to the resolved one
    // only when the name was changed.
    if (auto* body = msg->GetMutableBody<mt::TImChatRoomInfo>(1)) body->set_sessionid(handle);
  }
  ReplyResult(ev::Ev_MT_ImSetChatroom_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- members

uint32_t CMtImMsgGroupHandler::OnAddMember(CMtMsg* msg, uint32_t, uint32_t) { return OnMembers(msg, true); }

uint32_t CMtImMsgGroupHandler::OnDelMember(CMtMsg* msg, uint32_t, uint32_t) { return OnMembers(msg, false); }

// Common path for inviting and removing. The members are handled one by one, and one that fails is
// logged and passed over, so the answer is positive once the session and the room id are valid. It
// does not tell which members succeeded.
uint32_t CMtImMsgGroupHandler::OnMembers(CMtMsg* msg, bool add) {
  const std::string_view answer = add ? ev::Ev_MT_ImMulitChatAddMember_Rsp : ev::Ev_MT_ImMulitChatDelMember_Rsp;
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* infoBody = msg->GetBody<mt::TImMultiChatMemberInfo>(1);
  if (app == nullptr || infoBody == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(answer, kImErrInvalidHandle, *msg);
    return 1;
  }
  const std::string id = GroupRoomText(infoBody->has_roomid() ? &infoBody->roomid() : nullptr);
  if (id.empty()) {
    ReplyResult(answer, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  const uint32_t handle =
      GroupResolve(CMtImMsgLoginHandler::ClientOf(app->value()), infoBody->sessionid(), id).handle;
  for (const mt::TImNO& member : infoBody->nolist().array()) {
    TJidRecord jid{};
    const bool own = member.no().empty();  // removing without a number: the user himself
    // Parsed only when a number is given. A text that is no JID skips this member and the loop
    // goes on with the next.
    if (!own && !ImJidFromText(member.no(), &jid)) {
      MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler] %s: member %s is no JID, skipped", msg->GetMsgId().c_str(),
                  member.no().c_str());
      continue;
    }
    uint32_t rc = 0;
    if (add) {
      // An entry without a number stands for the user himself, who cannot be invited into his own
      // room, so it has a meaning only when removing.
      if (own) continue;
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::InviteParticipant()");
      rc = LibJingleEx::InviteParticipant(id.c_str(), &jid);
    } else {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::KickRoomMember()");
      rc = LibJingleEx::KickRoomMember(id.c_str(), own ? nullptr : &jid);
    }
    if (rc != 0) {
      MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler] %s: member %s skipped, eRet = %u", msg->GetMsgId().c_str(),
                  member.no().c_str(), rc);
    }
  }
  // Written after the loop, as the loop still reads the member list from this same body.
  if (auto* body = msg->GetMutableBody<mt::TImMultiChatMemberInfo>(1)) body->set_sessionid(handle);
  ReplyOk(answer, *msg);
  return 1;
}

// ---------------------------------------------------------------- room message

uint32_t CMtImMsgGroupHandler::OnQuerySendGroupChatMessage(CMtMsg* msg, uint32_t, uint32_t) {
  // A send runs in three steps: reserve a cache place under the semaphore, call the client without
  // it, then take it again to settle the place and post the instant answer. The final answer comes
  // with the room's echo, or straight from here when the room is screened.
  MT_LOG_INFO(kImModule, "[OnQuerySendGroupChatMessage] begin");
  const auto* appBody = msg->GetBody<mt::TU32>(0);
  const auto* request = msg->GetBody<mt::TImMultiChatMessage>(1);
  if (appBody == nullptr || request == nullptr) return GroupDropped(*msg);
  const uint32_t app = appBody->value();
  if (!IsValidHandle(app)) {
    ReplyResult(ev::Ev_MT_ImSendMulitSMS_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Handle, body text and send time are changed in this copy. The request is overwritten only
  // after a successful send, so an error answer goes out with the bodies that came in.
  mt::TImMultiChatMessage copy = *request;
  const std::string id = GroupRoomText(copy.has_roomid() ? &copy.roomid() : nullptr);
  // The body is one whole chat record: a shorter one is not read past its end.
  if (id.empty() || copy.messagebuf().mgsbody().size() < kImChatContentLen) {
    MT_LOG_WARN(kImModule, "[OnQuerySendGroupChatMessage] refused: room id of %zu characters, body of %zu bytes",
                id.size(), copy.messagebuf().mgsbody().size());
    ReplyResult(ev::Ev_MT_ImSendMulitSMS_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(app);
  const TGroupRoom room = GroupResolve(client, copy.sessionid(), id);
  copy.set_sessionid(room.handle);
  uint32_t screened = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::IsScreenedChatroom()");
    (void)LibJingleEx::IsScreenedChatroom(client, &room.pair, &screened);
  }
  MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQuerySendGroupChatMessage]: bScreened = %d ",
              static_cast<int>(screened));

  // Cut to exactly one record. The check above made sure that the text is at least that long, so
  // the body now has a known size for the conversion and for the send time written into it later.
  std::string body = copy.messagebuf().mgsbody().substr(0, kImChatContentLen);
  copy.mutable_messagebuf()->set_mgsbody(body);
  TChatMessage chat;
  std::memset(&chat, 0, sizeof chat);
  ImChatContentToXmppMsg(body, 0, &chat);
  TImRoute route{};
  (void)ImSaveRoute(*msg, &route);
  // A room message waits for the room's echo in a place of the cache. The
  // place is reserved before the send and the semaphore given back during
  // it: the send takes the XMPP client's data lock, and the client's worker
  // relays an echo (which takes the semaphore) while it holds that lock.
  int place = -1;
  uint32_t serial = 0;
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  // A screened room gets no cache place, so its message does not wait for an echo and place stays
  // -1. That value later decides who sends the final answer.
  if (screened == 0) {
    for (uint32_t i = 0; i < kGroupCachePlaces; ++i) {
      if (!cache.atGroup[i].used()) {
        place = static_cast<int>(i);
        break;
      }
    }
    if (place < 0) {
      // The semaphore is given back before the answer on this early way out; otherwise the next
      // user of the cache would wait for it.
      ImUnlockSentMsgCache();
      ReplyResult(ev::Ev_MT_ImSendMulitSMS_Rsp, kImErrSentCacheFull, *msg);
      MT_LOG_INFO(kImModule, "[OnQuerySendGroupChatMessage] end");
      return 1;
    }
  }
  // Drawn under the semaphore, so that two sends cannot get the same number. It goes to the client
  // with the message and is also kept in the place as its contextid.
  serial = ++cache.dwSerial;
  if (place >= 0) {
    mt::TCacheGroupChatMsg& mine = cache.atGroup[place];
    mine.Clear();
    mine.set_used(true);
    mine.set_handle(app);
    mine.set_contextid(serial);
    *mine.mutable_data() = copy;
    mine.set_session(ImRouteBytes(route));
    mine.set_session_cnt(route.wCount);
    // Marks this send as under way and clears the echo flag left by an earlier one. An echo that
    // arrives during the client call is then noted in the cache fields and not answered before the
    // instant answer.
    cache.dwGroupSending = serial;
    cache.bGroupEchoed = false;
  }
  ImUnlockSentMsgCache();
  uint32_t sendTime = 0;
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendRoomMessage()");
    rc = LibJingleEx::SendRoomMessage(id.c_str(), &chat, &sendTime, serial);
  }
  if (rc == 0) {
    // Writes the client's send time into bytes 64 to 67 of the record. The instant answer and the
    // cached copy both get this body, so the final answer shows the same time.
    std::memcpy(body.data() + kGroupTimeAt, &sendTime, sizeof sendTime);
    copy.mutable_messagebuf()->set_mgsbody(body);
    if (auto* mine = msg->GetMutableBody<mt::TImMultiChatMessage>(1)) *mine = copy;
    msg->SetMsgId(ev::Ev_MT_ImSendMulitSMSInstant_Rsp);
  }
  ImLockSentMsgCache();
  TImSentMsgCache& after = ImSentMsgCacheUnlocked();
  // The place stays this send's while the semaphore was given back: an echo
  // that came meanwhile waits in the cache's echo fields (the session's end
  // may have answered and freed the place, though).
  mt::TCacheGroupChatMsg* mine = nullptr;
  // A used place is not proof enough: it may have been freed and taken again while the semaphore
  // was free. Only the serial shows that it still belongs to this send.
  if (place >= 0 && after.atGroup[place].used() && after.atGroup[place].contextid() == serial) {
    mine = &after.atGroup[place];
    if (rc == 0) {
      mine->mutable_data()->mutable_messagebuf()->set_mgsbody(body);
    } else {
      // A failed send gets no echo to wait for, so its place is freed at once. The error answer
      // follows after the semaphore is given back.
      mine->Clear();
      mine = nullptr;
    }
  }
  // Under the semaphore, so that the echo's final answer comes after it.
  if (rc == 0) (void)ImPostToDispatch(*msg);
  // The echo overtook the end of the send. Its result was noted in dwGroupEchoError, so the final
  // answer is given here and the place is freed.
  if (mine != nullptr && after.bGroupEchoed) {
    ImAnswerGroupPlace(*mine, after.dwGroupEchoError);
    mine->set_used(false);
  }
  // From here on no send is under way, so a later echo is no longer held back in these fields.
  after.dwGroupSending = 0;
  after.bGroupEchoed = false;
  ImUnlockSentMsgCache();
  if (rc != 0) {
    ReplyResult(ev::Ev_MT_ImSendMulitSMS_Rsp, rc, *msg);
    MT_LOG_INFO(kImModule, "[OnQuerySendGroupChatMessage] end");
    return 1;
  }
  // Without a cache place no echo will complete this send, so the final answer follows the instant
  // one directly.
  if (place < 0) {
    ReplyOk(ev::Ev_MT_ImSendMulitSMS_Rsp, *msg);
    MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQuerySendGroupChatMessage]: Ev_MT_ImSendMulitSMS_Rsp successed\n");
  }
  MT_LOG_INFO(kImModule, "[OnQuerySendGroupChatMessage] end");
  return 1;
}

// ---------------------------------------------------------------- persistent rooms

uint32_t CMtImMsgGroupHandler::OnQueryEnterSavedPersistentRooms(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* rooms = msg->GetBody<mt::TPersistentChatroomList>(1);
  if (app == nullptr || rooms == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(app->value());
  uint32_t position = 0;
  for (const mt::TPersistentChatroomItem& item : rooms->array()) {
    // Counts from 1 and serves the log only.
    ++position;
    TJidRecord jid{};
    (void)ImJidFromText(item.roomid(), &jid);
    MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQueryEnterSavedPersistentRooms] room id = %s \n",
                item.roomid().c_str());
    uint32_t rc = 0;
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::EnterPersistentRoom()");
      rc = LibJingleEx::EnterPersistentRoom(client, &jid);
    }
    // The first failure ends the run and is answered with its code. If the second of three rooms
    // fails, the first stays entered and the third is not tried.
    if (rc != 0) {
      MT_LOG_WARN(kImModule, "====[ XmppService ev_ImQueryEnterSavedPersistentChatrooms error!  %uth, eRet = %u ]",
                  position, rc);
      ReplyResult(ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Rsp, rc, *msg);
      return 1;
    }
  }
  ReplyOk(ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Rsp, *msg);
  return 1;
}

uint32_t CMtImMsgGroupHandler::OnGetHoldPersistentRoom(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* app = msg->GetBody<mt::TU32>(0);
  if (app == nullptr) return GroupDropped(*msg);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetHoldPersistentRoom()");
    rc = LibJingleEx::GetHoldPersistentRoom(CMtImMsgLoginHandler::ClientOf(app->value()));
  }
  if (rc != 0) {
    MT_LOG_WARN(kImModule, "[CMtImMsgGroupHandler::OnGetHoldPersistentRoom] eRet[%d]", static_cast<int>(rc));
  }
  // The client's code is passed on unchanged, so success and failure share this one answer.
  ReplyResult(ev::Ev_MT_ImGetHoldPersistentRoom_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- member page

uint32_t CMtImMsgGroupHandler::OnQueryMemberByGroupAndPosition(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kImModule, "[CMtImMsgGroupHandler::OnQueryMemberByGroupAndPosition]");
  const auto* app = msg->GetBody<mt::TU32>(0);
  const auto* sn = msg->GetBody<mt::TImSn>(1);
  const auto* position = msg->GetBody<mt::TU32>(2);
  if (app == nullptr || sn == nullptr || position == nullptr) return GroupDropped(*msg);
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  unsigned group = 0;
  // The group number arrives as text. Leading blanks are skipped and reading stops at the first
  // other character, so " 12x" gives 12; a text without a number falls back to group 0.
  if (std::sscanf(sn->sn().c_str(), " %u", &group) != 1) group = 0;
  TDmsMember page[kGroupMemberPage] = {};
  // Goes in as the room in the page and comes back as the number of members filled in. The start
  // position is a local copy too, so the request body keeps its value whatever the client writes
  // there.
  uint32_t count = kGroupMemberPage;
  uint32_t start = position->value();
  uint32_t next = 0xFFFFFFFFu;
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsQueryMembers()");
    rc = LibJingleEx::DmsQueryMembers(CMtImMsgLoginHandler::ClientOf(app->value()), group, page, &count, &start,
                                      &next);
  }
  // JINGLE_ERR_MORE_ITEMS is no failure here: the page is valid and further members follow it.
  if (rc != 0 && rc != JINGLE_ERR_MORE_ITEMS) {
    ReplyResult(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp, rc, *msg);
    return 1;
  }
  // Bounds the loop below by the size of the page array, whatever count the client returned.
  if (count > kGroupMemberPage) count = kGroupMemberPage;
  mt::TImMemberList list;
  list.set_array_count(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TDmsMember& r = page[i];
    mt::TImMemberInfo* info = list.add_array();
    info->set_membersn(std::to_string(r.dwSerial));
    info->set_groupsn(std::to_string(r.dwGroupId));
    info->set_memberno(GroupField(r.szJid, sizeof r.szJid));
    info->set_markname(GroupField(reinterpret_cast<const char*>(r.abyInfo), sizeof r.abyInfo));
    info->set_membertype(static_cast<mt::EmMtMemberType>(ImMemberTypeFromXmpp(static_cast<int32_t>(r.dwType))));
    // The bit rate is derived from a text field in bytes 32 to 63 of abyMore, read with the same
    // limit as the other fixed-size fields.
    info->set_bitrate(ImRosterBitrateOf(GroupField(reinterpret_cast<const char*>(r.abyMore + 32), 32)));
  }
  mt::TBOOL32 last;
  // True only for a plain 0, which marks the last page. With JINGLE_ERR_MORE_ITEMS it is false,
  // and the requester can ask again from a later position.
  last.set_value(rc == 0);
  // Both bodies are appended to the request, which is sent back as the answer. Behind the app
  // handle, the group and the position they become bodies 3 and 4, so the order of these two lines
  // is part of the message format.
  msg->AddBody(list);
  msg->AddBody(last);
  ReplyOk(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp, *msg);
  return 1;
}
