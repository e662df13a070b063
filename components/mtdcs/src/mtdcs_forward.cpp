// The bridge's requests that go straight on to the adapter: member and
// operator lists, conference information, whiteboards, images, quitting,
// releasing, rejecting and the drawing operations. They change no state of
// the handler and answer nothing: the server's answers come back through the
// result callback.
//
// Each handler takes its bodies by position with their record types checked
// (a missing or mistyped body: nothing is sent), fills a zeroed adapter
// record (texts cut to the field), calls the adapter once and returns 1.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "mtdcs_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace {

// A terminal type of a list entry on the adapter's side: 0-8 as they are,
// anything else 255 (a number the schema does not list included; unset
// reads as emTypeUnknown, 0).
uint32_t FwdAdpMtType(const mt::TDCSConfUserInfo& user) {
  const std::optional<uint64_t> mttype = DcsRawVarint(user, mt::TDCSConfUserInfo::kMttypeFieldNumber);
  if (!mttype) return 0;
  return *mttype <= 8 ? static_cast<uint32_t>(*mttype) : kDcsAdpTypeUnknown;
}

// The member list of the five list requests (members, operators): the
// conference E.164 and each entry's E.164 and terminal type. A list longer
// than the record's 33 entries is cut to 33 (logged).
void FwdFillUserList(const char* handler, const std::string& confE164,
                     const google::protobuf::RepeatedPtrField<mt::TDCSConfUserInfo>& users,
                     TDcsAdpConfUserList* list) {
  DcsAdpCopyText(list->m_achConfE164, confE164);
  uint32_t count = static_cast<uint32_t>(users.size());
  if (count > kDcsAdpMaxUsers) {
    MT_LOG_INFO(kMdlMtDcs, "[CMtDcsMsgHandler::%s] %u list entries, only the first %u are sent", handler, count,
                kDcsAdpMaxUsers);
    count = kDcsAdpMaxUsers;
  }
  list->m_dwCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    const mt::TDCSConfUserInfo& user = users.Get(static_cast<int>(i));
    DcsAdpCopyText(list->m_atUser[i].m_achE164, user.e164());
    list->m_atUser[i].m_emMtType = FwdAdpMtType(user);
  }
}

// The list requests: body 0 a member list (`userlist`) or an operator list
// (`operlist`); nothing is sent without it.
template <class Record>
void FwdSendUserList(const CMtMsg* msg, const char* handler, uint32_t (*send)(const TDcsAdpConfUserList&)) {
  const auto* body = msg != nullptr ? msg->GetBody<Record>(0) : nullptr;
  if (body == nullptr) return;
  TDcsAdpConfUserList list{};
  if constexpr (std::is_same_v<Record, mt::TDCSMemberInfo>) {
    FwdFillUserList(handler, body->confe164(), body->userlist(), &list);
  } else {
    FwdFillUserList(handler, body->confe164(), body->operlist(), &list);
  }
  (void)send(list);
}

// The single-E.164 requests: body 0 a TString, cut to 64 characters;
// nothing is sent without it.
void FwdSendE164(const CMtMsg* msg, uint32_t (*send)(const char*)) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  if (body == nullptr) return;
  char achE164[65] = {};
  DcsAdpCopyText(achE164, body->value());
  (void)send(achE164);
}

// The board requests: the E.164 and the tab id, two TStrings; nothing is
// sent without both.
void FwdSendBoard(const CMtMsg* msg, uint32_t (*send)(const char*, const char*)) {
  if (msg == nullptr) return;
  const auto* e164 = msg->GetBody<mt::TString>(0);
  const auto* tabId = msg->GetBody<mt::TString>(1);
  if (e164 == nullptr || tabId == nullptr) return;
  (void)send(e164->value().c_str(), tabId->value().c_str());
}

// The reject reason on the wire: emRejectJoinConf_start .. _unknown (1-6)
// become 0-5; everything else (emRejectJoinConf_end, a number the schema
// does not list, no reason) 255.
uint32_t FwdRejectReason(const mt::TDCSRejectJoinConf& body) {
  const std::optional<uint64_t> reason = DcsRawVarint(body, mt::TDCSRejectJoinConf::kReasonFieldNumber);
  if (reason && *reason >= mt::emRejectJoinConf_start && *reason <= mt::emRejectJoinConf_unknown) {
    return static_cast<uint32_t>(*reason) - mt::emRejectJoinConf_start;
  }
  return 255;
}

}  // namespace

// ---------------------------------------------------------------- conference

uint32_t CMtDcsMsgHandler::OnDCSRejectJoinConfCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSRejectJoinConf>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpRejectJoinConf reject{};
  DcsAdpCopyText(reject.m_achConfE164, body->confe164());
  reject.m_dwReason = FwdRejectReason(*body);
  DcsAdp::OnDcsAdpRejectJoinConfCmd(reject);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSQuitConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* e164 = msg->GetBody<mt::TString>(0);
  const auto* force = msg->GetBody<mt::TU32>(1);
  if (e164 == nullptr || force == nullptr) return 1;
  char achE164[65] = {};
  DcsAdpCopyText(achE164, e164->value());
  // The force flag goes on as the number the caller sent.
  DcsAdp::OnDcsAdpQuitConfReq(achE164, force->value());
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSReleaseConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpReleaseConfReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSSetConfInfoReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSConfInfo>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfInfo info{};
  DcsAdpCopyText(info.m_achConfE164, body->confe164());
  DcsAdpCopyText(info.m_achConfName, body->confname());
  info.m_dwConfMode = body->confmode() == mt::emConfModeManage ? 0 : 1;
  info.m_dwConfType = body->conftype() == mt::emConfTypeMCC ? 1 : 0;
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSSetConfInfoReq] [%d][%d]", static_cast<int>(body->confmode()),
              static_cast<int>(info.m_dwConfMode));
  DcsAdp::OnDcsAdpSetConfInfoReq(info);
  return 1;
}

// ---------------------------------------------------------------- members and operators

uint32_t CMtDcsMsgHandler::OnDCSAddMemberReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendUserList<mt::TDCSMemberInfo>(msg, "OnDCSAddMemberReq", DcsAdp::OnDcsAdpAddMemberReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelMemberReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendUserList<mt::TDCSMemberInfo>(msg, "OnDCSDelMemberReq", DcsAdp::OnDcsAdpDelMemberReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSAddOperatorReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendUserList<mt::TDCSOperator>(msg, "OnDCSAddOperatorReq", DcsAdp::OnDcsAdpAddOperatorReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelOperatorReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendUserList<mt::TDCSOperator>(msg, "OnDCSDelOperatorReq", DcsAdp::OnDcsAdpDelOperatorReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSRejectOperatorCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendUserList<mt::TDCSOperator>(msg, "OnDCSRejectOperatorCmd", DcsAdp::OnDcsAdpRejectOperatorCmd);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSApplyOperReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpApplyOperReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSCancelOperReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpCancelOperReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetUserListReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpGetUserListReq);
  return 1;
}

// ---------------------------------------------------------------- whiteboards

uint32_t CMtDcsMsgHandler::OnDCSNewWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSNewWhiteBoard>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpNewWhiteBoard board{};
  DcsAdpCopyText(board.m_achConfE164, body->confe164());
  const mt::TDCSBoardInfo& info = body->boardinfo();
  TDcsAdpBoardInfo& out = board.m_tBoardInfo;
  DcsAdpCopyText(out.m_achWbName, info.wbname());
  out.m_dwWbMode = info.wbmode() == mt::emWBModeDOC ? 1 : 0;
  out.m_dwPageNum = info.wbpagenum();
  DcsAdpCopyText(out.m_achTabId, info.tabid());
  DcsAdpCopyText(out.m_achCreator, info.wbcreator());
  out.m_dwWidth = info.wbwidth();
  out.m_dwHeight = info.wbheight();
  out.m_dwSerialNumber = info.wbserialnumber();
  DcsAdp::OnDcsAdpNewWhiteBoardReq(board);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendBoard(msg, DcsAdp::OnDcsAdpDelWhiteBoardReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelAllWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpDelAllWhiteBoardReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetAllWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpGetAllWhiteBoardReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendBoard(msg, DcsAdp::OnDcsAdpGetWhiteBoardReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetCurWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  FwdSendE164(msg, DcsAdp::OnDcsAdpGetCurWhiteBoardReq);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSSwitchReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSSwitchReq>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpSwitchReq req{};
  DcsAdpCopyText(req.m_achConfE164, body->confe164());
  DcsAdpCopyText(req.m_achTabId, body->tabid());
  req.m_dwPageId = body->wbpageid();
  DcsAdp::OnDcsAdpSwitchReq(req);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSOperCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The dispatcher checks both bodies and picks the writer for `oper`.
  if (msg != nullptr) DispatchWbOper(*msg);
  return 1;
}

// ---------------------------------------------------------------- images

namespace {

// The image request's record; false when body 0 is missing or mistyped.
// `picurl` is not passed.
bool FwdTakeImageUrl(const CMtMsg* msg, TDcsAdpImageUrl* image) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSImageUrl>(0) : nullptr;
  if (body == nullptr) return false;
  DcsAdpCopyText(image->m_achConfE164, body->confe164());
  DcsAdpCopyText(image->m_achTabId, body->tabid());
  image->m_dwPageId = body->pageid();
  DcsAdpCopyText(image->m_achPicEntityId, body->wbpicentityid());
  return true;
}

}  // namespace

uint32_t CMtDcsMsgHandler::OnDCSDownloadImageReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  TDcsAdpImageUrl image{};
  if (!FwdTakeImageUrl(msg, &image)) return 1;
  DcsAdp::OnDcsAdpDownloadImageReq(image);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSUploadImageReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  TDcsAdpImageUrl image{};
  if (!FwdTakeImageUrl(msg, &image)) return 1;
  DcsAdp::OnDcsAdpUploadImageReq(image);
  return 1;
}
