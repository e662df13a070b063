// CMtImMsgChatHandler: one-to-one chat messages. A send holds the cache
// semaphore from the search for a free place until the place is filled (or
// the send failed), so the receipt the relay handles on the XMPP client's
// thread always finds the place complete.

#include "im_chat_handler.h"

#include <cstring>
#include <string>

#include "im_cache.h"
#include "im_common.h"
#include "im_login_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {

constexpr size_t kChatHandlerTimeAt = 64;  // the time field of the bus chat body
constexpr uint32_t kChatHandlerPlaces = 40;

}  // namespace

const TMtMsgRoute<CMtImMsgChatHandler> CMtImMsgChatHandler::kRoutes[] = {
    {ev::Ev_MT_ImSendP2PMessage_Req, &CMtImMsgChatHandler::OnSendP2PMessage},
};

CMtImMsgChatHandler::CMtImMsgChatHandler(CInstance* owner) : CMtImAbstractHandler(owner) { (void)RegRoutes(kRoutes); }

CMtImMsgChatHandler::~CMtImMsgChatHandler() = default;

void CMtImMsgChatHandler::SubscribeMsg() {
  static constexpr std::string_view kNames[] = {ev::Ev_MT_ImSendP2PMessage_Req};
  SubscribeNames("CMtImMsgChatHandler", kNames, std::size(kNames));
}

uint32_t CMtImMsgChatHandler::OnSendP2PMessage(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TU32* handleBody = msg->GetBody<mt::TU32>(0);
  const mt::TImP2PChatMessage* request = msg->GetBody<mt::TImP2PChatMessage>(1);
  if (handleBody == nullptr || request == nullptr) {
    MT_LOG_WARN(kImModule, "[CMtImMsgChatHandler::OnSendP2PMessage] bodies missing or of another type, dropped");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  mt::TImP2PChatMessage copy = *request;
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImSendP2PMessage_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }

  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  mt::TCacheP2PMsg* place = nullptr;
  for (uint32_t i = 0; i < kChatHandlerPlaces; ++i) {
    if (!cache.atP2P[i].used()) {
      place = &cache.atP2P[i];
      break;
    }
  }
  if (place == nullptr) {
    ImUnlockSentMsgCache();
    ReplyResult(ev::Ev_MT_ImSendP2PMessage_Rsp, kImErrSentCacheFull, *msg);
    return 1;
  }

  TJidRecord peer = {};
  (void)ImJidFromText(copy.dstno(), &peer);
  // The bus body, as if zero-padded to its full length.
  std::string body = copy.messagebuf().mgsbody();
  body.resize(kImChatContentLen, '\0');
  TChatMessage chat;
  std::memset(&chat, 0, sizeof chat);
  ImChatContentToXmppMsg(body, copy.contextid(), &chat);
  const uint32_t serial = ++cache.dwSerial;
  uint32_t serverTime = 0;
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendMsg()");
    res = LibJingleEx::SendMsg(CMtImMsgLoginHandler::ClientOf(handle), &peer, &chat, &serverTime, serial);
  }
  if (res != 0) {
    ImUnlockSentMsgCache();
    ReplyResult(ev::Ev_MT_ImSendP2PMessage_Rsp, res, *msg);
    return 1;
  }
  std::memcpy(body.data() + kChatHandlerTimeAt, &serverTime, sizeof serverTime);
  copy.mutable_messagebuf()->set_mgsbody(body);

  TImRoute route;
  std::memset(&route, 0, sizeof route);
  route.wCount = 0;
  (void)ImSaveRoute(*msg, &route);
  place->Clear();
  place->set_used(true);
  place->set_contextid(serial);
  place->set_handle(handle);
  *place->mutable_data() = copy;
  place->set_session(ImRouteBytes(route));
  place->set_session_cnt(route.wCount);
  ImUnlockSentMsgCache();

  mt::TU32 echoHandle;
  echoHandle.set_value(handle);
  CMtMsg echo = MtMakeMsg(ev::Ev_MT_ImSendP2PMessageInstant_Rsp, {&echoHandle, &copy});
  echo.SetSessionId(msg->GetSessionId());
  echo.SetReqPath(msg->GetReqPath());
  ImPostToDispatch(echo);
  return 1;
}
