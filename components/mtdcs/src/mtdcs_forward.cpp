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
#include <string>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "mtdcs_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace {

// A terminal type of a list entry on the adapter's side: 0-8 as they are,
// anything else 255.
uint32_t FwdAdpMtType(uint32_t mttype) { return mttype <= 8 ? mttype : kDcsAdpTypeUnknown; }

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
    list->m_atUser[i].m_emMtType = FwdAdpMtType(static_cast<uint32_t>(user.mttype()));
  }
}

// The E.164 of a single-TString request, cut to 64 characters; false when
// body 0 is missing or not a TString.
bool FwdTakeE164(const CMtMsg* msg, char (&e164)[65]) {
  if (msg == nullptr) return false;
  const auto* body = msg->GetBody<mt::TString>(0);
  if (body == nullptr) return false;
  DcsAdpCopyText(e164, body->value());
  return true;
}

// The reject reason on the wire: emRejectJoinConf_start .. _unknown (1-6)
// become 0-5; everything else (emRejectJoinConf_end included) 255.
uint32_t FwdRejectReason(uint32_t reason) {
  if (reason >= mt::emRejectJoinConf_start && reason <= mt::emRejectJoinConf_unknown) {
    return reason - mt::emRejectJoinConf_start;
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
  reject.m_dwReason = FwdRejectReason(static_cast<uint32_t>(body->reason()));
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
  DcsAdp::OnDcsAdpQuitConfReq(achE164, force->value());
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSReleaseConfReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpReleaseConfReq(achE164);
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
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSMemberInfo>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfUserList list{};
  FwdFillUserList("OnDCSAddMemberReq", body->confe164(), body->userlist(), &list);
  DcsAdp::OnDcsAdpAddMemberReq(list);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelMemberReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSMemberInfo>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfUserList list{};
  FwdFillUserList("OnDCSDelMemberReq", body->confe164(), body->userlist(), &list);
  DcsAdp::OnDcsAdpDelMemberReq(list);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSAddOperatorReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSOperator>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfUserList list{};
  FwdFillUserList("OnDCSAddOperatorReq", body->confe164(), body->operlist(), &list);
  DcsAdp::OnDcsAdpAddOperatorReq(list);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelOperatorReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSOperator>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfUserList list{};
  FwdFillUserList("OnDCSDelOperatorReq", body->confe164(), body->operlist(), &list);
  DcsAdp::OnDcsAdpDelOperatorReq(list);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSRejectOperatorCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TDCSOperator>(0) : nullptr;
  if (body == nullptr) return 1;
  TDcsAdpConfUserList list{};
  FwdFillUserList("OnDCSRejectOperatorCmd", body->confe164(), body->operlist(), &list);
  DcsAdp::OnDcsAdpRejectOperatorCmd(list);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSApplyOperReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpApplyOperReq(achE164);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSCancelOperReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpCancelOperReq(achE164);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetUserListReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpGetUserListReq(achE164);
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
  if (msg == nullptr) return 1;
  const auto* e164 = msg->GetBody<mt::TString>(0);
  const auto* tabId = msg->GetBody<mt::TString>(1);
  if (e164 == nullptr || tabId == nullptr) return 1;
  DcsAdp::OnDcsAdpDelWhiteBoardReq(e164->value().c_str(), tabId->value().c_str());
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSDelAllWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpDelAllWhiteBoardReq(achE164);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetAllWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpGetAllWhiteBoardReq(achE164);
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* e164 = msg->GetBody<mt::TString>(0);
  const auto* tabId = msg->GetBody<mt::TString>(1);
  if (e164 == nullptr || tabId == nullptr) return 1;
  DcsAdp::OnDcsAdpGetWhiteBoardReq(e164->value().c_str(), tabId->value().c_str());
  return 1;
}

uint32_t CMtDcsMsgHandler::OnDCSGetCurWhiteBoardReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  char achE164[65] = {};
  if (!FwdTakeE164(msg, achE164)) return 1;
  DcsAdp::OnDcsAdpGetCurWhiteBoardReq(achE164);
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
