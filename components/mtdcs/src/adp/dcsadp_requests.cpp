// The terminal's requests: each builds one protocol object, writes it
// compactly and sends it on the login (L) or the conference (C) session.
// They run on the MtDcs task.

#include <cstring>
#include <string>

#include <json/value.h>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "mtlog/mtlog.h"

// INFO lines of the requests carry the adapter's source name.
#define DCSADP_REQ_INFO(...) mtLogInfo("mtdcsadphandler", __LINE__, "MDL_MTDCS", __VA_ARGS__)

namespace {

constexpr char kDcsAdpReqModule[] = "MDL_MTDCS";
// Widths of a plain-text argument's copy and of the registered user name.
constexpr size_t kDcsAdpReqArgWidth = 65;
constexpr uint32_t kDcsAdpReqMtTypeLimit = 9;

enum class DcsAdpReqConn { kLogin, kConf };

// The user name of the last registration request (MtDcs task only; never
// logged).
char s_achDcsAdpReqUserName[129] = {};

// A plain-text argument, cut to 64 characters.
std::string DcsAdpReqArg(const char* text) {
  char buffer[kDcsAdpReqArgWidth];
  DcsAdpCopyText(buffer, text);
  return std::string(buffer);
}

// A record's text field, never read past its width.
template <size_t N>
std::string DcsAdpReqField(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

Json::Value DcsAdpReqU32(uint32_t value) { return Json::Value(static_cast<Json::UInt>(value)); }
Json::Value DcsAdpReqI32(uint32_t value) { return Json::Value(static_cast<Json::Int>(static_cast<int32_t>(value))); }

uint32_t DcsAdpReqMtType(uint32_t type) { return type < kDcsAdpReqMtTypeLimit ? type : kDcsAdpTypeUnknown; }
uint32_t DcsAdpReqConfType(uint32_t type) { return type == 0 ? 2 : 1; }
// "confmode" and "wbmode": record 1 goes as 2, anything else as 1.
uint32_t DcsAdpReqMode(uint32_t mode) { return mode == 1 ? 2 : 1; }

Json::Value DcsAdpReqMessage(const char* msgtype) {
  Json::Value root(Json::objectValue);
  root["msgtype"] = msgtype;
  return root;
}

// The entries a list writer takes: at most the record's 33.
uint32_t DcsAdpReqListCount(const char* function, uint32_t count) {
  if (count <= kDcsAdpMaxUsers) return count;
  DCSADP_REQ_INFO("[DcsAdp::%s] %u list entries, the first %u are sent", function, static_cast<unsigned>(count),
                  static_cast<unsigned>(kDcsAdpMaxUsers));
  return kDcsAdpMaxUsers;
}

// "userE164" and "mttype" of one member; the type as stored (signed) or
// converted (unsigned).
Json::Value DcsAdpReqUser(const TDcsAdpConfUserInfo& user, bool converted) {
  Json::Value entry(Json::objectValue);
  entry["userE164"] = DcsAdpReqField(user.m_achE164);
  entry["mttype"] = converted ? DcsAdpReqU32(DcsAdpReqMtType(user.m_emMtType)) : DcsAdpReqI32(user.m_emMtType);
  return entry;
}

// "userlist": an empty array when there is no entry.
Json::Value DcsAdpReqUserList(const char* function, const TDcsAdpConfUserInfo* users, uint32_t count,
                              bool converted) {
  Json::Value list(Json::arrayValue);
  const uint32_t taken = DcsAdpReqListCount(function, count);
  for (uint32_t i = 0; i < taken; ++i) list[i] = DcsAdpReqUser(users[i], converted);
  return list;
}

// "operlist": null when there is no entry.
Json::Value DcsAdpReqOperList(const char* function, const TDcsAdpConfUserList& list) {
  Json::Value operators;
  const uint32_t taken = DcsAdpReqListCount(function, list.m_dwCount);
  for (uint32_t i = 0; i < taken; ++i) operators[i] = DcsAdpReqUser(list.m_atUser[i], true);
  return operators;
}

// Writes and sends the object on the named session (its id read now); a
// failure is logged with the function's name.
uint32_t DcsAdpReqSend(const char* function, DcsAdpReqConn conn, const Json::Value& root, bool failureIsError) {
  const std::string text = DcsJsonWrite(root);
  const uint64_t sessionId = conn == DcsAdpReqConn::kLogin ? DcsAdp::GetLoginSSID() : DcsAdp::GetConfSSID();
  const uint32_t result = DcsAdp::SendText(sessionId, text);
  if (result != 0) {
    if (failureIsError) {
      MT_LOG_ERROR(kDcsAdpReqModule, "[DcsAdp::%s]: Send WebSocketMsg Error = %d ", function, static_cast<int>(result));
    } else {
      MT_LOG_DEBUG(kDcsAdpReqModule, "[DcsAdp::%s]: Send WebSocketMsg Error = %d ", function, static_cast<int>(result));
    }
  }
  return result;
}

uint32_t DcsAdpReqSend(const char* function, DcsAdpReqConn conn, const Json::Value& root) {
  return DcsAdpReqSend(function, conn, root, false);
}

// The requests whose only member is the conference's E.164.
uint32_t DcsAdpReqE164Only(const char* function, const char* msgtype, const char* achE164) {
  Json::Value root = DcsAdpReqMessage(msgtype);
  root["confE164"] = DcsAdpReqArg(achE164);
  return DcsAdpReqSend(function, DcsAdpReqConn::kConf, root);
}

// The requests that address one board by its tab id.
uint32_t DcsAdpReqBoard(const char* function, const char* msgtype, const char* achE164, const char* achTabId) {
  Json::Value root = DcsAdpReqMessage(msgtype);
  root["confE164"] = DcsAdpReqArg(achE164);
  Json::Value board(Json::objectValue);
  board["wbindex"] = DcsAdpReqArg(achTabId);
  root["whiteboard"] = board;
  return DcsAdpReqSend(function, DcsAdpReqConn::kConf, root);
}

uint32_t DcsAdpReqImage(const char* function, const char* msgtype, const TDcsAdpImageUrl& image) {
  Json::Value root = DcsAdpReqMessage(msgtype);
  root["confE164"] = DcsAdpReqField(image.m_achConfE164);
  Json::Value board(Json::objectValue);
  board["wbindex"] = DcsAdpReqField(image.m_achTabId);
  board["wbpageid"] = DcsAdpReqU32(image.m_dwPageId);
  board["wbpicentityid"] = DcsAdpReqField(image.m_achPicEntityId);
  root["whiteboard"] = board;
  return DcsAdpReqSend(function, DcsAdpReqConn::kConf, root);
}

uint32_t DcsAdpReqMembers(const char* function, const char* msgtype, const TDcsAdpConfUserList& list, bool converted) {
  Json::Value root = DcsAdpReqMessage(msgtype);
  root["confE164"] = DcsAdpReqField(list.m_achConfE164);
  root["userlist"] = DcsAdpReqUserList(function, list.m_atUser, list.m_dwCount, converted);
  return DcsAdpReqSend(function, DcsAdpReqConn::kConf, root);
}

uint32_t DcsAdpReqOperators(const char* function, const char* msgtype, const TDcsAdpConfUserList& list) {
  Json::Value root = DcsAdpReqMessage(msgtype);
  root["confE164"] = DcsAdpReqField(list.m_achConfE164);
  root["operlist"] = DcsAdpReqOperList(function, list);
  return DcsAdpReqSend(function, DcsAdpReqConn::kConf, root);
}

}  // namespace

namespace DcsAdp {

uint32_t OnDcsAdpLoginSrvReq(EmDcsAdpType type, const TDcsAdpLoginInfo& info) {
  DCSADP_REQ_INFO("[DcsAdp::OnDcsAdpLoginSrvReq]: EmDcsAdpType = %d ", static_cast<int>(type));
  DcsAdpCopyText(s_achDcsAdpReqUserName, DcsAdpReqField(info.m_achUserName));
  Json::Value root = DcsAdpReqMessage("MT_DCS_USER_REGIST_REQ");
  root["username"] = DcsAdpReqField(info.m_achUserName);
  // The server checks the password itself; it travels only in this request.
  root["userpwd"] = DcsAdpReqField(info.m_achPassword);
  root["mttype"] = DcsAdpReqU32(DcsAdpReqMtType(type));
  return DcsAdpReqSend("OnDcsAdpLoginSrvReq", DcsAdpReqConn::kLogin, root, true);
}

uint32_t OnDcsAdpKeepAlive(const TDcsAdpLoginInfo& info) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_USER_UPDATEREG_REQ");
  root["username"] = DcsAdpReqField(info.m_achUserName);
  root["account_token"] = GetAccountToken();
  return DcsAdpReqSend("OnDcsAdpKeepAlive", DcsAdpReqConn::kLogin, root);
}

uint32_t OnDcsAdpLogoutReq() {
  Json::Value root = DcsAdpReqMessage("MT_DCS_USER_UNREG_REQ");
  root["username"] = DcsAdpReqField(s_achDcsAdpReqUserName);
  root["account_token"] = GetAccountToken();
  const uint32_t result = DcsAdpReqSend("OnDcsAdpLogoutReq", DcsAdpReqConn::kLogin, root);
  if (result != 0) {
    // The service hears of the failed unregistration as of a server answer.
    TDcsAdpResult failed;
    DcsAdpZeroRecord(failed);
    failed.m_bSuccess = 0;
    failed.m_dwErrorCode = result;
    ReportResult(emDcsAdpUserUnRegRsp, &failed, sizeof(failed));
  }
  return result;
}

uint32_t OnDcsAdpCreateConfReq(const TDcsAdpCreateConf& conf) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_CREATE_CONF_REQ");
  root["account_token"] = GetAccountToken();
  root["conftype"] = DcsAdpReqU32(DcsAdpReqConfType(conf.m_dwConfType));
  root["confE164"] = DcsAdpReqField(conf.m_achConfE164);
  root["confname"] = DcsAdpReqField(conf.m_achConfName);
  root["confmode"] = DcsAdpReqU32(DcsAdpReqMode(conf.m_dwConfMode));
  root["userlist"] = DcsAdpReqUserList("OnDcsAdpCreateConfReq", conf.m_atUser, conf.m_dwCount, false);
  Json::Value admin(Json::objectValue);
  admin["userE164"] = DcsAdpReqField(conf.m_tConfAdmin.m_achE164);
  admin["mttype"] = DcsAdpReqU32(DcsAdpReqMtType(conf.m_tConfAdmin.m_emMtType));
  root["confadmin"] = admin;
  return DcsAdpReqSend("OnDcsAdpCreateConfReq", DcsAdpReqConn::kLogin, root);
}

uint32_t OnDcsAdpGetConfAddrReq(const char* achE164) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_GET_CONFADDR_REQ");
  root["account_token"] = GetAccountToken();
  root["confE164"] = DcsAdpReqArg(achE164);
  return DcsAdpReqSend("OnDcsAdpGetConfAddrReq", DcsAdpReqConn::kLogin, root);
}

uint32_t OnDcsAdpJoinConfReq(const char* achE164) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_JOIN_CONF_REQ");
  root["account_token"] = GetAccountToken();
  root["confE164"] = DcsAdpReqArg(achE164);
  return DcsAdpReqSend("OnDcsAdpJoinConfReq", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpQuitConfReq(const char* achE164, uint32_t forceFlag) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_QUIT_CONF_REQ");
  root["confE164"] = DcsAdpReqArg(achE164);
  root["forceflag"] = DcsAdpReqU32(forceFlag);
  return DcsAdpReqSend("OnDcsAdpQuitConfReq", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpReleaseConfReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpReleaseConfReq", "MT_DCS_RELEASE_CONF_REQ", achE164);
}

uint32_t OnDcsAdpRejectJoinConfCmd(const TDcsAdpRejectJoinConf& reject) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_REJECT_JOINCONF_NTF");
  root["confE164"] = DcsAdpReqField(reject.m_achConfE164);
  root["reason"] = DcsAdpReqI32(reject.m_dwReason);
  return DcsAdpReqSend("OnDcsAdpRejectJoinConfCmd", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpSetConfInfoReq(const TDcsAdpConfInfo& info) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_SET_CONFINFO_REQ");
  root["confE164"] = DcsAdpReqField(info.m_achConfE164);
  root["confname"] = DcsAdpReqField(info.m_achConfName);
  root["confmode"] = DcsAdpReqU32(DcsAdpReqMode(info.m_dwConfMode));
  return DcsAdpReqSend("OnDcsAdpSetConfInfoReq", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpAddMemberReq(const TDcsAdpConfUserList& list) {
  return DcsAdpReqMembers("OnDcsAdpAddMemberReq", "MT_DCS_ADD_USER_REQ", list, false);
}

uint32_t OnDcsAdpDelMemberReq(const TDcsAdpConfUserList& list) {
  return DcsAdpReqMembers("OnDcsAdpDelMemberReq", "MT_DCS_DEL_USER_REQ", list, true);
}

uint32_t OnDcsAdpAddOperatorReq(const TDcsAdpConfUserList& list) {
  return DcsAdpReqOperators("OnDcsAdpAddOperatorReq", "MT_DCS_ADD_OPERATOR_REQ", list);
}

uint32_t OnDcsAdpDelOperatorReq(const TDcsAdpConfUserList& list) {
  return DcsAdpReqOperators("OnDcsAdpDelOperatorReq", "MT_DCS_DEL_OPERATOR_REQ", list);
}

uint32_t OnDcsAdpRejectOperatorCmd(const TDcsAdpConfUserList& list) {
  return DcsAdpReqOperators("OnDcsAdpRejectOperatorCmd", "MT_DCS_REJECT_OPERATOR_CMD", list);
}

uint32_t OnDcsAdpApplyOperReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpApplyOperReq", "MT_DCS_APPLY_OPER_REQ", achE164);
}

uint32_t OnDcsAdpCancelOperReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpCancelOperReq", "MT_DCS_CANCEL_OPER_REQ", achE164);
}

uint32_t OnDcsAdpGetUserListReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpGetUserListReq", "MT_DCS_GET_USERLIST_REQ", achE164);
}

uint32_t OnDcsAdpNewWhiteBoardReq(const TDcsAdpNewWhiteBoard& board) {
  const TDcsAdpBoardInfo& info = board.m_tBoardInfo;
  Json::Value root = DcsAdpReqMessage("MT_DCS_NEW_WHITEBOARD_REQ");
  root["confE164"] = DcsAdpReqField(board.m_achConfE164);
  Json::Value whiteboard(Json::objectValue);
  whiteboard["wbname"] = DcsAdpReqField(info.m_achWbName);
  whiteboard["wbmode"] = DcsAdpReqU32(DcsAdpReqMode(info.m_dwWbMode));
  whiteboard["wbpagenum"] = DcsAdpReqU32(info.m_dwPageNum);
  whiteboard["wbindex"] = DcsAdpReqField(info.m_achTabId);
  whiteboard["wbcreator"] = DcsAdpReqField(info.m_achCreator);
  whiteboard["wbwidth"] = DcsAdpReqU32(info.m_dwWidth);
  whiteboard["wbheight"] = DcsAdpReqU32(info.m_dwHeight);
  whiteboard["wbserialnumber"] = DcsAdpReqU32(info.m_dwSerialNumber);
  root["whiteboard"] = whiteboard;
  return DcsAdpReqSend("OnDcsAdpNewWhiteBoardReq", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpDelWhiteBoardReq(const char* achE164, const char* achTabId) {
  return DcsAdpReqBoard("OnDcsAdpDelWhiteBoardReq", "MT_DCS_DEL_WHITEBOARD_REQ", achE164, achTabId);
}

uint32_t OnDcsAdpDelAllWhiteBoardReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpDelAllWhiteBoardReq", "MT_DCS_DEL_ALLWHITEBOARD_REQ", achE164);
}

uint32_t OnDcsAdpGetWhiteBoardReq(const char* achE164, const char* achTabId) {
  return DcsAdpReqBoard("OnDcsAdpGetWhiteBoardReq", "MT_DCS_GET_WHITEBOARD_REQ", achE164, achTabId);
}

uint32_t OnDcsAdpGetCurWhiteBoardReq(const char* achE164) {
  const std::string e164 = DcsAdpReqArg(achE164);
  DCSADP_REQ_INFO("[OnDcsAdpGetCurWhiteBoardReq] achE164 = %s", e164.c_str());
  return DcsAdpReqE164Only("OnDcsAdpGetCurWhiteBoardReq", "MT_DCS_GET_CURWHITEBOARD_REQ", e164.c_str());
}

uint32_t OnDcsAdpGetAllWhiteBoardReq(const char* achE164) {
  return DcsAdpReqE164Only("OnDcsAdpGetAllWhiteBoardReq", "MT_DCS_GET_ALLWHITEBOARD_REQ", achE164);
}

uint32_t OnDcsAdpSwitchReq(const TDcsAdpSwitchReq& req) {
  Json::Value root = DcsAdpReqMessage("MT_DCS_SWITCH_REQ");
  root["confE164"] = DcsAdpReqField(req.m_achConfE164);
  Json::Value whiteboard(Json::objectValue);
  whiteboard["wbindex"] = DcsAdpReqField(req.m_achTabId);
  whiteboard["wbpageid"] = DcsAdpReqU32(req.m_dwPageId);
  root["whiteboard"] = whiteboard;
  return DcsAdpReqSend("OnDcsAdpSwitchReq", DcsAdpReqConn::kConf, root);
}

uint32_t OnDcsAdpDownloadImageReq(const TDcsAdpImageUrl& image) {
  return DcsAdpReqImage("OnDcsAdpDownloadImageReq", "MT_DCS_DOWNLOAD_IMAGE_REQ", image);
}

uint32_t OnDcsAdpUploadImageReq(const TDcsAdpImageUrl& image) {
  return DcsAdpReqImage("OnDcsAdpUploadImageReq", "MT_DCS_UPLOAD_IMAGE_REQ", image);
}

}  // namespace DcsAdp

#undef DCSADP_REQ_INFO
