// The service handler base and the posting operations of the terminal
// service. Every post leaves from "mtservice" instance 1 (0x830001) for the
// bus (0x6B0001) as event 29302.

#include "mtserviceabstracthandler.h"

#include <string.h>

#include "mtabstractinstance/mtapps.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/post.h"

namespace {

// Sender of every post of the service.
constexpr uint32_t kMtServicePostSrcId = MtAppInsId(kMtServiceApp, 1);  // 0x830001

// The log module and texts of one post operation (kept as the service has
// always written them: PostTo's under the record module).
struct TMtServicePostTexts {
  const char* module;
  const char* encodeFailed;
  const char* postFailed;
};
constexpr TMtServicePostTexts kDispatchTexts = {
    kMdlMtService,
    "[::PostMsgToDispatch] msg encode failed, msg=%s\n",
    "[::PostMsgToDispatch] zurpost failed, msg=%s,res=%d\n",
};
constexpr TMtServicePostTexts kPostToTexts = {
    "MDL_RECORD",
    "[CMtServiceAbstractHandler::PostToDispatch] msg encode failed, msg=%s\n",
    "[CMtServiceAbstractHandler::PostTo] zurpost failed, msg=%s,res=%d\n",
};

// Encodes msg and posts it to the bus. The buffer lives on the caller's
// stack (the service task's stack is 400 KB), so no buffer is shared between
// posts. 1 posted; 0 logged.
uint32_t MtServicePostEncoded(const CMtMsg& msg, const TMtServicePostTexts& texts) {
  uint8_t buf[kMtMsgMaxLen];
  uint16_t len = sizeof(buf);
  if (!msg.Encode(buf, len)) {
    MT_LOG_ERROR(texts.module, texts.encodeFailed, msg.GetMsgId().c_str());
    return 0;
  }
  const int res = ZurPost(MT_DISPATCH_IID, EV_MTMSG, buf, len, MtGetKernelNodeId(), kMtServicePostSrcId, 0,
                          MT_POST_TIMEOUT_MS);
  // The encoded copy may hold a secret (a dynamic password): not left behind.
  explicit_bzero(buf, len);
  if (res != 0) {
    MT_LOG_ERROR(texts.module, texts.postFailed, msg.GetMsgId().c_str(), res);
    return 0;
  }
  return 1;
}

// One Ev_MT_Subscribe_Cmd with ids as its body, mode 2, not to the protocol
// side. 1 posted, 0 not.
uint32_t PostSubscribe(const mt::TSubsMsgID& ids) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(ids);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

}  // namespace

// ---------------------------------------------------------------- handler base

CMtServiceAbstractHandler::CMtServiceAbstractHandler(CAbstractIns* owner) : CAbstractMsgHandler(owner) {
  // The base's own posts (InitRoutes, Reply, ...) of a handler without an
  // owner leave from the service instance too.
  SetPostSrcId(kMtServicePostSrcId);
}

CMtServiceAbstractHandler::~CMtServiceAbstractHandler() = default;

uint32_t CMtServiceAbstractHandler::SubscribeMsg(const mt::TSubsMsgID& ids) { return PostSubscribe(ids); }

uint32_t CMtServiceAbstractHandler::PostTo(CMtMsg& msg, uint32_t mode) {
  switch (mode) {
    case emRouteReply:
      msg.SetSessionId(msg.PopReqPath());
      break;
    case emRouteRequest:
      msg.PushReqPath();  // the session id stays
      break;
    default:
      break;  // session id and path as they are
  }
  return MtServicePostEncoded(msg, kPostToTexts);
}

uint32_t CMtServiceAbstractHandler::SubscribeMsgMap(const CAbstractMsgHandler& handler) {
  return ::SubscribeMsgMap(handler);
}

// ---------------------------------------------------------------- free posting functions

uint32_t PostMsgToDispatch(CMtMsg& msg, uint32_t mode, uint32_t toPa) {
  if (toPa == 1) SetPaTarget(msg);
  switch (mode) {
    case emRouteReply:  // the base's PostReply
      msg.SetSessionId(msg.PopReqPath());
      break;
    case emRouteRequest:  // the base's PostRequest
      msg.PushReqPath();
      msg.SetSessionId({});
      break;
    default:  // the base's PostNotify: subscribers only
      msg.SetSessionId({});
      break;
  }
  return MtServicePostEncoded(msg, kDispatchTexts);
}

void PostMsgToPa(CMtMsg& msg) {
  SetPaTarget(msg);
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);  // a failure is logged
}

void SetPaTarget(CMtMsg& msg) {
  mt::TInnerMCRunInfo mc;
  if (mtDscGetData("emMt_Rt_MCInfo", &mc) != 0) mc.Clear();  // unreadable: the defaults
  msg.SetUserData(mc.mc_is_inconf() ? kMtmcUserId : kMtpaUserId);
}

uint32_t SubscribeMsgMap(const CAbstractMsgHandler& handler) {
  mt::TSubsMsgID ids;
  for (const std::string& name : handler.GetMsgNames()) ids.add_msgid(name);  // ascending
  return PostSubscribe(ids);
}

void RelayAs(CMtMsg& msg, const char* name) {
  msg.SetMsgId(name);
  msg.SetSessionId("");
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);
}

void NotifySubscribers(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg ntf;
  ntf.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) ntf.AddBody(*body);
  NotifySubscribers(ntf);
}

void RelayToPa(CMtMsg& msg, const char* name) {
  msg.SetMsgId(name);
  msg.SetSessionId("");
  PostMsgToPa(msg);
}

namespace {

// Without a session and a path nothing names the requester: a posted answer
// would reach every subscriber of its name instead. True when one does (the
// refusal logged otherwise).
bool HasRequester(const CMtMsg& req, const char* answer) {
  if (!req.GetSessionId().empty() || !req.GetReqPath().empty()) return true;
  MT_LOG_WARN(kMdlMtService, "[::AnswerRequest] %s has neither a session nor a path, %s not sent\n",
              req.GetMsgId().c_str(), answer);
  return false;
}

// The answer with the request's path and its session pushed as the last
// hop, posted in reply mode (which pops the hop just pushed, or the path's
// last, into the session).
uint32_t PostAnswerMsg(const CMtMsg& req, CMtMsg& rsp) {
  rsp.SetReqPath(req.GetReqPath());
  rsp.PushReqPath(req.GetSessionId());  // nothing when the request's session is empty
  return PostMsgToDispatch(rsp, emRouteReply, 0);
}

}  // namespace

void AnswerRequest(const CMtMsg& req, const char* name,
                   std::initializer_list<const google::protobuf::Message*> bodies) {
  if (!HasRequester(req, name)) return;
  (void)PostAnswer(req, name, bodies);  // a failure is logged
}

void AnswerRequestWith(const CMtMsg& req, CMtMsg& rsp) {
  if (!HasRequester(req, rsp.GetMsgId().c_str())) return;
  (void)PostAnswerMsg(req, rsp);  // a failure is logged
}

uint32_t PostAnswer(const CMtMsg& req, const char* name,
                    std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg rsp;
  rsp.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) rsp.AddBody(*body);
  return PostAnswerMsg(req, rsp);
}

void ReplyKeepingSession(const CMtMsg& req, CMtMsg& rsp) {
  rsp.SetSessionId(req.GetSessionId());
  rsp.SetReqPath(req.GetReqPath());
  (void)CMtServiceAbstractHandler::PostTo(rsp, emRouteNotify);  // a failure is logged
}

uint32_t SubscribeNames(CMtServiceAbstractHandler& handler, std::span<const char* const> names) {
  mt::TSubsMsgID ids;
  for (const char* name : names) ids.add_msgid(name);
  return handler.SubscribeMsg(ids);
}

bool MtServiceIsOwnSession(const std::string& session) {
  int node = 0;
  int instance = 0;
  return MtParseAppInsKey(session, node, instance) && static_cast<uint32_t>(instance) == MtAppInsId(kMtServiceApp, 1);
}
