#pragma once
// Base of every handler of the terminal service (the fifteen modules, call
// control, registration control, conference control, the channel manager and
// the channels), and the posting operations all of the service's code uses.
//
// Everything here runs on the one task of the "mtservice" application.
//
// Route modes of the posting operations:
//   0 request  - the reply comes back over the request path
//   1 reply    - answers a request that reached the service
//   2 forward or notify - to the subscribers only
//
// The bodies of messages are built by the callers; this header stays free of
// the schema (mtmsg's CMtMsg is only declared here).

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtMsg;
class CAbstractIns;

namespace google::protobuf {
class Message;
}

namespace mt {
class TSubsMsgID;
}

// Route modes (the second argument of PostMsgToDispatch and PostTo).
enum : uint32_t { emRouteRequest = 0, emRouteReply = 1, emRouteNotify = 2 };

// Protocol-side user ids carried in the user data of commands for the
// protocol side.
inline constexpr char kMtpaUserId[] = "mtpa*0*0";  // the protocol adapter (RTC service)
inline constexpr char kMtmcUserId[] = "mtmc*1*0";  // the terminal's inner MC

class CMtServiceAbstractHandler : public CAbstractMsgHandler {
 public:
  // owner may be null: such a handler registers timers but never gets one.
  // Either way the base's own posts (InitRoutes, Reply, ...) leave from the
  // service instance 0x830001.
  explicit CMtServiceAbstractHandler(CAbstractIns* owner);
  ~CMtServiceAbstractHandler() override;

  // Modules build their route tables and subscribe in Init, and tear down
  // (ExitRoutes) and delete their singleton in Exit. Empty here.
  virtual void Init() {}
  virtual void Exit() {}
  // One Ev_MT_Subscribe_Cmd with the record as its body, mode 2, not to the
  // protocol side. 1 posted, 0 not.
  virtual uint32_t SubscribeMsg(const mt::TSubsMsgID& ids);

  // Posts with the given route mode. Mode 1 pops the last hop of the request
  // path into the session id; mode 0 pushes the session id onto the path and
  // keeps it; mode 2 leaves session id and path as they are (so a received
  // message re-posted also goes back to its sender; clear the session id for
  // the subscribers only). 1 / 0 (logged).
  static uint32_t PostTo(CMtMsg& msg, uint32_t mode);

  // The free SubscribeMsgMap below, reachable unqualified from members of
  // derived handlers (the base's SubscribeMsgMap() would hide it).
  using CAbstractMsgHandler::SubscribeMsgMap;
  static uint32_t SubscribeMsgMap(const CAbstractMsgHandler& handler);
};

// Posts from "mtservice" (0x830001) to the bus. toPa 1: SetPaTarget first.
// Mode 1 pops the request path into the session id; mode 0 pushes the session
// id onto the path and empties it; mode 2 empties the session id. 1 / 0.
uint32_t PostMsgToDispatch(CMtMsg& msg, uint32_t mode, uint32_t toPa);
// SetPaTarget, then PostTo in mode 2.
void PostMsgToPa(CMtMsg& msg);
// User data "mtmc*1*0" while emMt_Rt_MCInfo says the inner MC is in a
// conference, else "mtpa*0*0" (also when the key cannot be read).
void SetPaTarget(CMtMsg& msg);
// One Ev_MT_Subscribe_Cmd with every name of the handler's map, ascending.
uint32_t SubscribeMsgMap(const CAbstractMsgHandler& handler);
// One Ev_MT_Subscribe_Cmd of the handler (its SubscribeMsg) with the names
// in this order. 1 posted / 0.
uint32_t SubscribeNames(CMtServiceAbstractHandler& handler, std::span<const char* const> names);
// A notification: posted in mode 2 (session id emptied) to the subscribers of
// its name. A failure is logged by the post.
inline void NotifySubscribers(CMtMsg& msg) { (void)PostMsgToDispatch(msg, emRouteNotify, 0); }
// A new notification named name with the bodies in order, posted as above.
void NotifySubscribers(const char* name, std::initializer_list<const google::protobuf::Message*> bodies);
// Renames a received message, empties its session id and posts it (mode 2)
// to the subscribers of the new name. A failure is logged.
void RelayAs(CMtMsg& msg, const char* name);
// Renames a received message, empties its session id and sends it to the
// protocol side (PostMsgToPa), bodies as they came.
void RelayToPa(CMtMsg& msg, const char* name);
// Answers a request: a new message named name with the bodies in order, the
// request's path and its session id pushed as the last hop, posted in reply
// mode: the requesting session (the path's last hop when the request had no
// session) gets it, with the request's own path. A request with neither a
// session nor a path gets no answer (logged); a failed post is logged.
void AnswerRequest(const CMtMsg& req, const char* name,
                   std::initializer_list<const google::protobuf::Message*> bodies);
// The posting half of AnswerRequest, without its check for a requester: the
// answer with the request's path and its session pushed as the last hop,
// posted in reply mode. 1 posted, 0 not (logged by the post).
uint32_t PostAnswer(const CMtMsg& req, const char* name,
                    std::initializer_list<const google::protobuf::Message*> bodies);
// AnswerRequest with an answer the caller has named and filled (its bodies
// made in the message, not copied into it): rsp gets the request's path and
// its session pushed as the last hop and is posted in reply mode; the same
// check for a requester and the same logs.
void AnswerRequestWith(const CMtMsg& req, CMtMsg& rsp);
// Replies to a request in notify mode: rsp gets the request's session id and
// path and is posted in mode 2 through PostTo, which keeps both: the asking
// session gets it, and the subscribers of its name. A failure is logged.
void ReplyKeepingSession(const CMtMsg& req, CMtMsg& rsp);
// True when the session key names the terminal service's own instance
// (instance 1 of mtservice): a message the service itself posted.
bool MtServiceIsOwnSession(const std::string& session);
