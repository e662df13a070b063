// CMtImMsgSelfDefHandler: the nickname and portrait kept in the account's
// vCard. The cards themselves come back from the relay (ON_VCARD); this
// handler only asks for them and stores the own one.

#include "im_selfdef_handler.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "im_common.h"
#include "im_login_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {

// Upper bound for the portrait copy in OnModifySelfDefInfo: of a picture of 5000 bytes the first
// 4096 go into the card, a smaller one is copied whole.
constexpr size_t kSelfDefImageMax = 4096;  // portrait bytes carried into the card

// Logs a request that cannot be read. Its callers return right after it without an answer, because
// without the bodies there may be no handle to answer for.
void SelfDefDropped(const char* where) {
  MT_LOG_WARN(kImModule, "[CMtImMsgSelfDefHandler::%s] bodies missing or of another type, dropped", where);
}

}  // namespace

// Routes by message name. The methods share one shape: take the bodies, check the handle, then
// make one client call. The two queries post something themselves just when that call or a check
// fails; a started query is answered later by the relay. The modification also confirms success.
const TMtMsgRoute<CMtImMsgSelfDefHandler> CMtImMsgSelfDefHandler::kRoutes[] = {
    {ev::Ev_MT_ImQuerySelfDefInfo_Req, &CMtImMsgSelfDefHandler::OnQuerySelfDefInfo},
    {ev::Ev_MT_ImModifySelfDefInfo_Req, &CMtImMsgSelfDefHandler::OnModifySelfDefInfo},
    {ev::Ev_MT_ImQueryUserSelfDefInfo_Req, &CMtImMsgSelfDefHandler::OnQueryUserSelfDefInfo},
};

// Registering the routes ties names to methods; the subscription to those names is a separate step
// in SubscribeMsg.
CMtImMsgSelfDefHandler::CMtImMsgSelfDefHandler(CInstance* owner) : CMtImAbstractHandler(owner) {
  (void)RegRoutes(kRoutes);
}

CMtImMsgSelfDefHandler::~CMtImMsgSelfDefHandler() = default;

void CMtImMsgSelfDefHandler::SubscribeMsg() {
  // These names repeat the ones in kRoutes. A request added to the table has to be added here too,
  // or it is routed but not subscribed to.
  static constexpr std::string_view kNames[] = {ev::Ev_MT_ImQuerySelfDefInfo_Req, ev::Ev_MT_ImModifySelfDefInfo_Req,
                                                ev::Ev_MT_ImQueryUserSelfDefInfo_Req};
  SubscribeNames("CMtImMsgSelfDefHandler", kNames, std::size(kNames));
}

uint32_t CMtImMsgSelfDefHandler::OnQuerySelfDefInfo(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TU32* handleBody = msg->GetBody<mt::TU32>(0);
  if (handleBody == nullptr) {
    SelfDefDropped("OnQuerySelfDefInfo");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  // The handle is checked before ClientOf turns it into the client pointer, so the client call is
  // made for valid handles alone.
  if (!IsValidHandle(handle)) {
    PostResult(ev::Ev_MT_ImQuerySelfDefInfo_Rsp, kImErrInvalidHandle, handle);
    return 1;
  }
  uint32_t res = 0;
  {
    // The inner block ends the watch right after the client call, so that posting the result is
    // not counted as part of it.
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetVCard()");
    // The null address asks for the own card; OnQueryUserSelfDefInfo makes the same call with a
    // user's address.
    res = LibJingleEx::GetVCard(CMtImMsgLoginHandler::ClientOf(handle), nullptr);
  }
  // A result of 0 means the request is under way, so nothing is posted here and the requester
  // waits for the card itself.
  if (res != 0) PostResult(ev::Ev_MT_ImQuerySelfDefInfo_Rsp, res, handle);
  return 1;
}

uint32_t CMtImMsgSelfDefHandler::OnModifySelfDefInfo(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TU32* handleBody = msg->GetBody<mt::TU32>(0);
  const mt::TImSelfDefInfo* info = msg->GetBody<mt::TImSelfDefInfo>(1);
  const mt::TImSelfDefPic* pic = msg->GetBody<mt::TImSelfDefPic>(2);
  // All three bodies are needed, even when the account uses no portrait of its own: the picture
  // body is read below without looking at customepic.
  if (handleBody == nullptr || info == nullptr || pic == nullptr) {
    SelfDefDropped("OnModifySelfDefInfo");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  if (!IsValidHandle(handle)) {
    PostResult(ev::Ev_MT_ImModiySelfDefInfo_Rsp, kImErrInvalidHandle, handle);
    return 1;
  }
  // The card belongs to this method and is freed when it returns, on the error path as well; the
  // client gets a plain pointer for the length of the call.
  auto card = std::make_unique<TVCard>();
  // Zeroing first leaves the rest of the name and image arrays as zeros when the nickname or the
  // portrait is shorter than its array.
  std::memset(card.get(), 0, sizeof(TVCard));
  const std::string& nick = info->nickname();
  std::memcpy(card->szName, nick.data(), std::min(nick.size(), sizeof card->szName));
  card->bCustomPortrait = info->customepic() ? 1 : 0;
  card->nPortraitIndex = static_cast<int32_t>(info->pictureindex());
  card->dwImageType = 0;
  const std::string& image = pic->custompicdata();
  std::memcpy(card->abyImage, image.data(), std::min(image.size(), kSelfDefImageMax));
  card->dwImageLen = pic->custompicsize();
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetVCard()");
    res = LibJingleEx::SetVCard(CMtImMsgLoginHandler::ClientOf(handle), card.get());
  }
  // The two outcomes travel differently: a failure is a new message with code and handle, success
  // sends the request itself back through ReplyOk.
  if (res != 0) {
    PostResult(ev::Ev_MT_ImModiySelfDefInfo_Rsp, res, handle);
    return 1;
  }
  ReplyOk(ev::Ev_MT_ImModiySelfDefInfo_Rsp, *msg);
  return 1;
}

uint32_t CMtImMsgSelfDefHandler::OnQueryUserSelfDefInfo(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TU32* handleBody = msg->GetBody<mt::TU32>(0);
  const mt::TImNOList* list = msg->GetBody<mt::TImNOList>(1);
  if (handleBody == nullptr || list == nullptr) {
    SelfDefDropped("OnQueryUserSelfDefInfo");
    return 1;
  }
  // Unlike the two own-card requests, errors here are answered from the request message, so they
  // find their way back to the one who asked.
  if (!IsValidHandle(handleBody->value())) {
    ReplyResult(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // One request asks for one card: an empty list is refused just like a list of two.
  if (list->array_size() != 1) {
    ReplyResult(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, kImErrInvalidParam, *msg);
    return 1;
  }
  TJidRecord jid = {};
  // Text that parses but leaves the user or the domain part empty is refused as well, so the
  // client is asked about a full user address.
  if (!ImJidFromText(list->array(0).no(), &jid) || jid.node[0] == '\0' || jid.domain[0] == '\0') {
    ReplyResult(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, kImErrInvalidParam, *msg);
    return 1;
  }
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetVCard()");
    res = LibJingleEx::GetVCard(CMtImMsgLoginHandler::ClientOf(handleBody->value()), &jid);
  }
  if (res != 0) ReplyResult(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, res, *msg);
  return 1;
}
