// The server's texts as the conference session receives them: any bytes as
// one data event of the adapter's receive callback, parsed, dispatched by
// their "msgtype" and read into the result records.
// The result callback checks every call: the record of its type at its
// size, the extra record absent or at its size (present exactly when an
// answer that carries one succeeded), texts terminated within their
// fields, counts within the arrays, flags 0 or 1. Each input makes at most
// one call, and exactly one when its msgtype is one the readers know (but
// the two drawn-entity ones, which post to the bus instead).
// The platform runs without a bus: a drawn entity's post fails (logged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "mtlogtest/fuzz_platform.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "MtDcs" application
// reads the server's texts.
MT_FUZZ_TASK_STACK(MtAppRow(kMtDcsApp).stackSize);

namespace {

// The result calls of the input being run.
int g_serverTextFuzzCalls = 0;

// The msgtypes that make one result call each.
constexpr const char* kServerTextFuzzKnown[] = {
    "DCS_MT_USER_REGIST_RSP",       "DCS_MT_USER_UPDATEREG_RSP",    "DCS_MT_USER_UNREG_RSP",
    "DCS_MT_CREATE_CONF_RSP",       "DCS_MT_INVITE_CONF_CMD",       "DCS_MT_JOIN_CONF_RSP",
    "DCS_MT_QUIT_CONF_RSP",         "DCS_MT_RELEASE_CONF_RSP",      "DCS_MT_ADD_USER_RSP",
    "DCS_MT_DEL_USER_RSP",          "DCS_MT_SET_CONFINFO_RSP",      "DCS_MT_ADD_OPERATOR_RSP",
    "DCS_MT_DEL_OPERATOR_RSP",      "DCS_MT_APPLY_OPER_RSP",        "DCS_MT_CANCEL_OPER_RSP",
    "DCS_MT_GET_USERLIST_RSP",      "DCS_MT_NEW_WHITEBOARD_RSP",    "DCS_MT_DEL_WHITEBOARD_RSP",
    "DCS_MT_DEL_ALLWHITEBOARD_RSP", "DCS_MT_GET_ALLWHITEBOARD_RSP", "DCS_MT_GET_WHITEBOARD_RSP",
    "DCS_MT_GET_CURWHITEBOARD_RSP", "DCS_MT_SWITCH_RSP",            "DCS_MT_USERJOIN_CONF_NTF",
    "DCS_MT_USERQUIT_CONF_NTF",     "DCS_MT_RELEASE_CONF_NTF",      "DCS_MT_ADDUSER_FAIL_NTF",
    "DCS_MT_DELUSER_FAIL_NTF",      "DCS_MT_UPDATE_CONFINFO_NTF",   "DCS_MT_ADD_OPERATOR_NTF",
    "DCS_MT_DEL_OPERATOR_NTF",      "DCS_MT_USER_APPLYOPER_NTF",    "DCS_MT_NEW_WHITEBOARD_NTF",
    "DCS_MT_DEL_WHITEBOARD_NTF",    "DCS_MT_DEL_ALLWHITEBOARD_NTF", "DCS_MT_SWITCH_NTF",
    "DCS_MT_CURRENT_WHITEBOARD_NTF", "DCS_MT_GET_CONFADDR_RSP",     "DCS_MT_DOWNLOAD_IMAGE_RSP",
    "DCS_MT_UPLOAD_IMAGE_RSP",      "DCS_MT_DOWNLOADIMAGE_NTF",     "DCS_MT_UPLOADIMAGE_NTF",
    "DCS_MT_REJECT_OPER_NTF",       "DCS_MT_DROP_CONFCALL_NTF",     "DCS_MT_JOIN_CASCADE_CONF_NTF",
    "DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF", "DCS_MT_DATA_SYNC_NTF",
};

// Whether the input reaches a reader that makes a result call: it parses
// to an object whose "msgtype" (absent, or a scalar read as text) is known.
bool ServerTextFuzzExpectsCall(const uint8_t* data, size_t size) {
  Json::Value root;
  if (!DcsJsonParse(reinterpret_cast<const char*>(data), size, &root) || !root.isObject()) return false;
  const Json::Value* member = root.find("msgtype", "msgtype" + std::strlen("msgtype"));
  if (member == nullptr || member->isObject() || member->isArray()) return false;
  const std::string msgtype = DcsJsonText(*member);
  for (const char* known : kServerTextFuzzKnown) {
    if (msgtype == known) return true;
  }
  return false;
}

template <size_t N>
void ServerTextFuzzText(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

template <class T>
const T& ServerTextFuzzRecord(const void* record, uint32_t length) {
  if (record == nullptr || length != sizeof(T)) std::abort();
  return *static_cast<const T*>(record);
}

void ServerTextFuzzNoExtra(const void* extra, uint32_t length) {
  if (extra != nullptr || length != 0) std::abort();
}

// An answer's extra record comes exactly when it succeeded.
void ServerTextFuzzExtraOnSuccess(uint32_t success, const void* extra) {
  if ((success != 0) != (extra != nullptr)) std::abort();
}

// The extra record of an answer: none, or one of its size.
template <class T>
const T* ServerTextFuzzExtra(const void* extra, uint32_t length) {
  if (extra == nullptr) {
    if (length != 0) std::abort();
    return nullptr;
  }
  return &ServerTextFuzzRecord<T>(extra, length);
}

void ServerTextFuzzUser(const TDcsAdpConfUserInfo& user) {
  ServerTextFuzzText(user.m_achE164);
  ServerTextFuzzText(user.m_achName);
  if (user.m_emMtType > 8 || user.m_bOnline > 1 || user.m_bIsOper > 1 || user.m_bIsConfAdmin > 1) std::abort();
}

void ServerTextFuzzAddr(const TDcsAdpConfAddr& addr) {
  ServerTextFuzzText(addr.m_achIp);
  ServerTextFuzzText(addr.m_achDomain);
}

void ServerTextFuzzBoard(const TDcsAdpBoardInfo& board) {
  ServerTextFuzzText(board.m_achWbName);
  ServerTextFuzzText(board.m_achTabId);
  ServerTextFuzzText(board.m_achCreator);
  ServerTextFuzzText(board.m_achUploadUrl);
  ServerTextFuzzText(board.m_achElementUrl);
  ServerTextFuzzText(board.m_achDownloadUrl);
  if (board.m_dwWbMode > 1) std::abort();
}

void ServerTextFuzzBoards(const TDcsAdpGetAllBoard& boards) {
  ServerTextFuzzText(boards.m_achConfE164);
  if (boards.m_dwCount > kDcsAdpMaxBoards) std::abort();
  for (const TDcsAdpBoardInfo& board : boards.m_atBoard) ServerTextFuzzBoard(board);
}

void ServerTextFuzzResult(const TDcsAdpResult& result) {
  ServerTextFuzzText(result.m_achConfE164);
  if (result.m_bSuccess > 1 || (result.m_bSuccess == 1 && result.m_dwErrorCode != 0)) std::abort();
}

void ServerTextFuzzBoardResult(const TDcsAdpBoardResult& result) {
  ServerTextFuzzText(result.m_achConfE164);
  ServerTextFuzzText(result.m_achTabId);
  if (result.m_bSuccess > 1) std::abort();
}

void ServerTextFuzzUserInfo(const TDcsAdpUserInfo& info) {
  ServerTextFuzzText(info.m_achConfE164);
  ServerTextFuzzText(info.m_achConfName);
  ServerTextFuzzUser(info.m_tUser);
}

void ServerTextFuzzUserInfos(const TDcsAdpUserInfos& infos) {
  ServerTextFuzzText(infos.m_achConfE164);
  ServerTextFuzzText(infos.m_achConfName);
  if (infos.m_dwCount > kDcsAdpMaxUsers) std::abort();
  for (const TDcsAdpConfUserInfo& user : infos.m_atUser) ServerTextFuzzUser(user);
}

void ServerTextFuzzImage(const TDcsAdpImageUrl& image) {
  ServerTextFuzzText(image.m_achConfE164);
  ServerTextFuzzText(image.m_achTabId);
  ServerTextFuzzText(image.m_achPicEntityId);
  ServerTextFuzzText(image.m_achPicUrl);
}

void ServerTextFuzzCallback(uint32_t type, const void* record, uint32_t length, const void* extra,
                            uint32_t extraLength) {
  if (++g_serverTextFuzzCalls > 1) std::abort();
  switch (type) {
    case emDcsAdpUserRegistRsp: {
      ServerTextFuzzResult(ServerTextFuzzRecord<TDcsAdpResult>(record, length));
      if (extra == nullptr || extraLength != 257 || std::memchr(extra, '\0', 257) == nullptr) std::abort();
      break;
    }
    case emDcsAdpUserUpdateRegRsp:
    case emDcsAdpUserUnRegRsp:
    case emDcsAdpQuitConfRsp:
    case emDcsAdpReleaseConfRsp:
    case emDcsAdpAddUserRsp:
    case emDcsAdpDelUserRsp:
    case emDcsAdpAddOperatorRsp:
    case emDcsAdpDelOperatorRsp:
    case emDcsAdpApplyOperRsp:
    case emDcsAdpCancelOperRsp:
      ServerTextFuzzResult(ServerTextFuzzRecord<TDcsAdpResult>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpCreateConfRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpCreateConfResult>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzText(r.m_achConfName);
      ServerTextFuzzAddr(r.m_tConfAddr);
      if (r.m_dwConfMode > 1 || r.m_dwConfType > 1) std::abort();
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpInviteConfCmd: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpInviteUsr>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzAddr(r.m_tConfAddr);
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpJoinConfRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpJoinConfResult>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzText(r.m_achConfName);
      if (r.m_dwConfMode > 1 || r.m_dwConfType > 1 || r.m_bIsOper > 1 || r.m_bIsConfAdmin > 1) std::abort();
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpSetConfInfoRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpSetConfInfoResult>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzText(r.m_achConfName);
      if (r.m_bSuccess > 1 || r.m_dwConfMode > 1 || r.m_dwConfType > 1) std::abort();
      if (r.m_bSuccess == 1 && r.m_dwErrorCode != 0) std::abort();
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpGetUserListRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpResult>(record, length);
      ServerTextFuzzResult(r);
      ServerTextFuzzExtraOnSuccess(r.m_bSuccess, extra);
      if (const auto* list = ServerTextFuzzExtra<TDcsAdpGetUserList>(extra, extraLength)) {
        if (list->m_dwCount > kDcsAdpMaxUsers) std::abort();
        for (const TDcsAdpConfUserInfo& user : list->m_atUser) ServerTextFuzzUser(user);
      }
      break;
    }
    case emDcsAdpNewWhiteBoardRsp:
    case emDcsAdpGetWhiteBoardRsp:
    case emDcsAdpGetCurWhiteBoardRsp:
    case emDcsAdpSwitchRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpBoardResult>(record, length);
      ServerTextFuzzBoardResult(r);
      ServerTextFuzzExtraOnSuccess(r.m_bSuccess, extra);
      if (const auto* board = ServerTextFuzzExtra<TDcsAdpBoardInfo>(extra, extraLength)) ServerTextFuzzBoard(*board);
      break;
    }
    case emDcsAdpDelWhiteBoardRsp:
    case emDcsAdpDelAllWhiteBoardRsp:
      ServerTextFuzzBoardResult(ServerTextFuzzRecord<TDcsAdpBoardResult>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpGetAllWhiteBoardRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpResult>(record, length);
      ServerTextFuzzResult(r);
      ServerTextFuzzExtraOnSuccess(r.m_bSuccess, extra);
      if (const auto* boards = ServerTextFuzzExtra<TDcsAdpGetAllBoard>(extra, extraLength)) {
        ServerTextFuzzBoards(*boards);
      }
      break;
    }
    case emDcsAdpUserJoinConfNtf:
    case emDcsAdpUserQuitConfNtf:
    case emDcsAdpUserApplyOperNtf:
    case emDcsAdpRejectOperNtf:
      ServerTextFuzzUserInfo(ServerTextFuzzRecord<TDcsAdpUserInfo>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpReleaseConfNtf:
    case emDcsAdpDropConfCallNtf:
    case emDcsAdpJoinCascadeConfNtf:
    case emDcsAdpCascadeDelAllWhiteBoardNtf:
      // The number's characters, at most 64, none of them NUL.
      if (record == nullptr || length > 64 || std::memchr(record, '\0', length) != nullptr) std::abort();
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpAddUserFailNtf:
    case emDcsAdpDelUserFailNtf:
    case emDcsAdpAddOperatorNtf:
    case emDcsAdpDelOperatorNtf:
      ServerTextFuzzUserInfos(ServerTextFuzzRecord<TDcsAdpUserInfos>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpUpdateConfInfoNtf: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpConfInfo>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzText(r.m_achConfName);
      if (r.m_dwConfMode > 1 || r.m_dwConfType > 1) std::abort();
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpNewWhiteBoardNtf:
    case emDcsAdpSwitchNtf:
    case emDcsAdpCurrentWhiteBoardNtf:
      ServerTextFuzzBoard(ServerTextFuzzRecord<TDcsAdpBoardInfo>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpDelWhiteBoardNtf:
    case emDcsAdpDelAllWhiteBoardNtf: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpDelWhiteBoardInfo>(record, length);
      ServerTextFuzzText(r.m_achConfE164);
      ServerTextFuzzText(r.m_achTabId);
      ServerTextFuzzText(r.m_achFromE164);
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    }
    case emDcsAdpGetConfAddrRsp: {
      const auto& r = ServerTextFuzzRecord<TDcsAdpResult>(record, length);
      ServerTextFuzzResult(r);
      ServerTextFuzzExtraOnSuccess(r.m_bSuccess, extra);
      if (const auto* addr = ServerTextFuzzExtra<TDcsAdpConfAddr>(extra, extraLength)) ServerTextFuzzAddr(*addr);
      break;
    }
    case emDcsAdpDownloadImageRsp:
    case emDcsAdpUploadImageRsp:
      ServerTextFuzzResult(ServerTextFuzzRecord<TDcsAdpResult>(record, length));
      ServerTextFuzzImage(ServerTextFuzzRecord<TDcsAdpImageUrl>(extra, extraLength));
      break;
    case emDcsAdpDownloadImageNtf:
    case emDcsAdpUploadImageNtf:
      ServerTextFuzzImage(ServerTextFuzzRecord<TDcsAdpImageUrl>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    case emDcsAdpDataSyncNtf:
      ServerTextFuzzBoards(ServerTextFuzzRecord<TDcsAdpGetAllBoard>(record, length));
      ServerTextFuzzNoExtra(extra, extraLength);
      break;
    default:
      // A received text makes no connection result and no drawn-entity call.
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  DcsAdp::SetResultCallback(&ServerTextFuzzCallback);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWsCallbackMsg msg;
  msg.dwEvent = emWsEventData;
  msg.pData = data;
  msg.dwLen = static_cast<uint32_t>(size);
  g_serverTextFuzzCalls = 0;
  MtDcsCallBack(msg);
  if (ServerTextFuzzExpectsCall(data, size) && g_serverTextFuzzCalls != 1) std::abort();
  return 0;
}
