#pragma once
// The data-conference adapter DcsAdp: the terminal's end of the
// data-conference protocol over two WebSocket sessions of websocketapi, the
// login session (kind 0) and the conference session (kind 1).
//
// Every protocol message is one text message: a JSON object written
// compactly (no white space, members in ascending byte order, one line feed
// at the end) whose "msgtype" names it ("MT_DCS_..." from the terminal,
// "DCS_MT_..." from the server).
//
// Threads: the MtDcs task calls the request functions, the connects and the
// closes; the socket task of websocketapi calls MtDcsCallBack and, through
// it, the readers of the server's messages and the result callback. The
// session ids are atomic, the account token sits under a lock.
//
// Records hold texts in fixed arrays; a copied text keeps at most the width
// less one character and is NUL-terminated. Every record starts zero-filled.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "websocketapi/websocketapi.h"

class CMtMsg;

inline constexpr uint32_t kDcsAdpMaxUsers = 33;
inline constexpr uint32_t kDcsAdpMaxBoards = 65;
// The account token with its terminating zero (at most 256 characters).
inline constexpr size_t kDcsAdpTokenWidth = 257;

// Terminal type on the adapter's side: an EmMtDcsType value (0-8), 255 for
// any other.
using EmDcsAdpType = uint32_t;
inline constexpr EmDcsAdpType kDcsAdpTypeUnknown = 255;

// The two sessions.
enum EmDcsConnectType : uint32_t { emConnectLogin = 0, emConnectConf = 1 };

// Connection codes (the values of EmDcsConnectErrCode).
inline constexpr uint32_t kDcsAdpConfSuccess = 1;
inline constexpr uint32_t kDcsAdpConfFailed = 2;
inline constexpr uint32_t kDcsAdpConfDisconnect = 3;
inline constexpr uint32_t kDcsAdpLoginSuccess = 4;
inline constexpr uint32_t kDcsAdpLoginFailed = 5;
inline constexpr uint32_t kDcsAdpLoginDisconnect = 6;

// ---------------------------------------------------------------- records

struct TDcsAdpConfUserInfo {
  char m_achE164[14] = {};
  char m_achName[257] = {};
  uint32_t m_emMtType = 0;
  uint32_t m_bOnline = 0;
  uint32_t m_bIsOper = 0;
  uint32_t m_bIsConfAdmin = 0;
};

struct TDcsAdpLoginInfo {
  char m_achUserName[129] = {};
  char m_achPassword[65] = {};
};

struct TDcsAdpConfAdmin {
  char m_achE164[14] = {};
  uint32_t m_emMtType = 0;
};

struct TDcsAdpCreateConf {
  uint32_t m_dwConfType = 0;  // 0 point-to-point, 1 multi-party
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  uint32_t m_dwConfMode = 0;  // 0 managed, 1 any other
  uint32_t m_dwCount = 0;
  TDcsAdpConfUserInfo m_atUser[kDcsAdpMaxUsers] = {};
  TDcsAdpConfAdmin m_tConfAdmin = {};
};

struct TDcsAdpConfUserList {
  char m_achConfE164[65] = {};
  uint32_t m_dwCount = 0;
  TDcsAdpConfUserInfo m_atUser[kDcsAdpMaxUsers] = {};
};

struct TDcsAdpBoardInfo {
  char m_achWbName[257] = {};
  uint32_t m_dwWbMode = 0;  // 1 document, 0 whiteboard
  uint32_t m_dwPageNum = 0;
  uint32_t m_dwCreateTime = 0;
  char m_achTabId[65] = {};
  uint32_t m_dwPageId = 0;
  char m_achCreator[14] = {};
  uint32_t m_dwWidth = 0;
  uint32_t m_dwHeight = 0;
  uint32_t m_dwSerialNumber = 0;
  char m_achUploadUrl[513] = {};
  char m_achElementUrl[513] = {};
  char m_achDownloadUrl[513] = {};
  uint32_t m_dwAnonyId = 0;
};

struct TDcsAdpNewWhiteBoard {
  char m_achConfE164[65] = {};
  TDcsAdpBoardInfo m_tBoardInfo = {};
};

struct TDcsAdpSwitchReq {
  char m_achConfE164[65] = {};
  char m_achTabId[65] = {};
  uint32_t m_dwPageId = 0;
};

struct TDcsAdpRejectJoinConf {
  char m_achConfE164[65] = {};
  uint32_t m_dwReason = 0;  // as it goes on the wire
};

struct TDcsAdpResult {
  uint32_t m_bSuccess = 0;
  uint32_t m_dwErrorCode = 0;
  char m_achConfE164[65] = {};
};

struct TDcsAdpConfAddr {
  char m_achIp[65] = {};
  char m_achDomain[257] = {};
  uint32_t m_dwPort = 0;
};

struct TDcsAdpCreateConfResult {
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  uint32_t m_bSuccess = 0;
  uint32_t m_dwErrorCode = 0;
  uint32_t m_dwConfMode = 0;
  uint32_t m_dwConfType = 0;
  TDcsAdpConfAddr m_tConfAddr = {};
};

struct TDcsAdpInviteUsr {
  char m_achConfE164[65] = {};
  TDcsAdpConfAddr m_tConfAddr = {};
};

struct TDcsAdpJoinConfResult {
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  uint32_t m_bSuccess = 0;
  uint32_t m_dwErrorCode = 0;
  uint32_t m_dwConfMode = 0;
  uint32_t m_dwConfType = 0;
  uint32_t m_bIsOper = 0;
  uint32_t m_bIsConfAdmin = 0;
};

struct TDcsAdpSetConfInfoResult {
  uint32_t m_bSuccess = 0;
  uint32_t m_dwErrorCode = 0;
  char m_achConfE164[65] = {};
  char m_achConfName[257] = {};
  uint32_t m_dwConfMode = 0;
  uint32_t m_dwConfType = 0;
};

struct TDcsAdpGetUserList {
  uint32_t m_dwCount = 0;
  TDcsAdpConfUserInfo m_atUser[kDcsAdpMaxUsers] = {};
};

struct TDcsAdpUserInfo {
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  TDcsAdpConfUserInfo m_tUser = {};
};

struct TDcsAdpUserInfos {
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  uint32_t m_dwCount = 0;
  TDcsAdpConfUserInfo m_atUser[kDcsAdpMaxUsers] = {};
};

struct TDcsAdpConfInfo {
  char m_achConfE164[65] = {};
  char m_achConfName[129] = {};
  uint32_t m_dwConfMode = 0;
  uint32_t m_dwConfType = 0;
};

struct TDcsAdpBoardResult {
  uint32_t m_bSuccess = 0;
  uint32_t m_dwErrorCode = 0;
  char m_achConfE164[65] = {};
  char m_achTabId[65] = {};
  uint32_t m_dwPageId = 0;
};

struct TDcsAdpGetAllBoard {
  char m_achConfE164[65] = {};
  uint32_t m_dwCount = 0;
  TDcsAdpBoardInfo m_atBoard[kDcsAdpMaxBoards] = {};
};

struct TDcsAdpDelWhiteBoardInfo {
  char m_achConfE164[65] = {};
  char m_achTabId[65] = {};
  char m_achFromE164[65] = {};
};

struct TDcsAdpImageUrl {
  char m_achConfE164[65] = {};
  char m_achTabId[65] = {};
  uint32_t m_dwPageId = 0;
  char m_achPicEntityId[65] = {};
  char m_achPicUrl[257] = {};
};

struct TDcsAdpConnectResult {
  uint32_t m_bSuccess = 0;
  uint32_t m_emErrorCode = 0;  // an EmDcsConnectErrCode value
};

// ---------------------------------------------------------------- result callback

// type, main record and its size, extra record (or null) and its size (or
// 0). The records belong to the caller and live only during the call.
using PfDcsAdpCallBack = void (*)(uint32_t type, const void* record, uint32_t length, const void* extra,
                                  uint32_t extraLength);

// The callback's type numbers, one per server message (the reader's name
// without "OnDCSAdp") and the two connection results.
enum EmDcsAdpResultType : uint32_t {
  emDcsAdpUserRegistRsp = 0,
  emDcsAdpUserUpdateRegRsp = 1,
  emDcsAdpUserUnRegRsp = 2,
  emDcsAdpCreateConfRsp = 3,
  emDcsAdpInviteConfCmd = 4,
  emDcsAdpJoinConfRsp = 5,
  emDcsAdpQuitConfRsp = 6,
  emDcsAdpReleaseConfRsp = 7,
  emDcsAdpAddUserRsp = 8,
  emDcsAdpDelUserRsp = 9,
  emDcsAdpSetConfInfoRsp = 10,
  emDcsAdpAddOperatorRsp = 11,
  emDcsAdpDelOperatorRsp = 12,
  emDcsAdpApplyOperRsp = 13,
  emDcsAdpCancelOperRsp = 14,
  emDcsAdpGetUserListRsp = 15,
  emDcsAdpNewWhiteBoardRsp = 16,
  emDcsAdpDelWhiteBoardRsp = 17,
  emDcsAdpDelAllWhiteBoardRsp = 18,
  emDcsAdpGetAllWhiteBoardRsp = 19,
  emDcsAdpGetWhiteBoardRsp = 20,
  emDcsAdpGetCurWhiteBoardRsp = 21,
  emDcsAdpSwitchRsp = 22,
  emDcsAdpUserJoinConfNtf = 23,
  emDcsAdpUserQuitConfNtf = 24,
  emDcsAdpReleaseConfNtf = 25,
  emDcsAdpAddUserFailNtf = 26,
  emDcsAdpDelUserFailNtf = 27,
  emDcsAdpUpdateConfInfoNtf = 28,
  emDcsAdpAddOperatorNtf = 29,
  emDcsAdpDelOperatorNtf = 30,
  emDcsAdpUserApplyOperNtf = 31,
  emDcsAdpNewWhiteBoardNtf = 32,
  emDcsAdpDelWhiteBoardNtf = 33,
  emDcsAdpDelAllWhiteBoardNtf = 34,
  emDcsAdpSwitchNtf = 35,
  emDcsAdpGetConfAddrRsp = 36,
  emDcsAdpRejectOperNtf = 37,
  emDcsAdpDropConfCallNtf = 38,
  emDcsAdpJoinCascadeConfNtf = 39,
  emDcsAdpCascadeDelAllWhiteBoardNtf = 40,
  emDcsAdpDataSyncNtf = 41,
  emDcsAdpDrawEntityRsp = 42,  // not used with the callback
  emDcsAdpDrawEntityNtf = 43,  // not used with the callback
  emDcsAdpLoginConnectResult = 44,
  emDcsAdpConfConnectResult = 45,
  emDcsAdpCurrentWhiteBoardNtf = 46,
  emDcsAdpDownloadImageRsp = 47,
  emDcsAdpUploadImageRsp = 48,
  emDcsAdpDownloadImageNtf = 49,
  emDcsAdpUploadImageNtf = 50,
};

// ---------------------------------------------------------------- settings

// How the adapter connects, read by DcsAdpInit from the environment:
// wss, the server's certificate verified against MTSTACK_DCS_CA_FILE (PEM;
// unset or empty: the system's trusted certificates); plain ws only with
// MTSTACK_DCS_ALLOW_WS=1.
struct TDcsAdpSettings {
  bool bTls = true;
  std::string strCaFile;
};
TDcsAdpSettings DcsAdpReadSettings();

// ---------------------------------------------------------------- the adapter

namespace DcsAdp {

// Starts websocketapi with the settings and installs the result callback
// (in every case). The client's result: 0, or 2 (logged at ERROR).
uint32_t DcsAdpInit(PfDcsAdpCallBack callback);
// Closes both sessions and stops websocketapi (its socket task ended when
// this returns); the session ids go to 0. The callback stays installed. A
// later DcsAdpInit starts the client again.
void DcsAdpExit();

// Opens a session (kind: EmDcsConnectType); the outcome arrives as type 44
// or 45. 3: a session of that address, port and kind exists already; it is
// reported as success at once, on the caller's thread, only while it is
// established (a connecting one reports when its outcome comes).
uint32_t DcsAdpConnectWebSocket(const char* address, uint16_t port, uint32_t kind);
uint32_t DcsAdpCloseLoginWebSocket();
uint32_t DcsAdpCloseConfWebSocket();

void SetLoginSSID(uint64_t sessionId);
void SetConfSSID(uint64_t sessionId);
uint64_t GetLoginSSID();
uint64_t GetConfSSID();
// The account token of the last successful registration (at most 256
// characters); its value is never logged.
void SetAccountToken(const char* token);
std::string GetAccountToken();

// The result callback DcsAdpInit installs (null: none).
void SetResultCallback(PfDcsAdpCallBack callback);
// One call of the installed result callback (nothing when none is).
void ReportResult(uint32_t type, const void* record, uint32_t length, const void* extra = nullptr,
                  uint32_t extraLength = 0);
// Sends one protocol text on a session (SendWebSocketMsg); its result.
uint32_t SendText(uint64_t sessionId, const std::string& text);

// ---- requests; each returns the send result (0 queued, 1, 4, 7)
uint32_t OnDcsAdpLoginSrvReq(EmDcsAdpType type, const TDcsAdpLoginInfo& info);
uint32_t OnDcsAdpKeepAlive(const TDcsAdpLoginInfo& info);
uint32_t OnDcsAdpLogoutReq();
uint32_t OnDcsAdpCreateConfReq(const TDcsAdpCreateConf& conf);
uint32_t OnDcsAdpGetConfAddrReq(const char* achE164);
uint32_t OnDcsAdpJoinConfReq(const char* achE164);
uint32_t OnDcsAdpQuitConfReq(const char* achE164, uint32_t forceFlag);
uint32_t OnDcsAdpReleaseConfReq(const char* achE164);
uint32_t OnDcsAdpRejectJoinConfCmd(const TDcsAdpRejectJoinConf& reject);
uint32_t OnDcsAdpSetConfInfoReq(const TDcsAdpConfInfo& info);
uint32_t OnDcsAdpAddMemberReq(const TDcsAdpConfUserList& list);
uint32_t OnDcsAdpDelMemberReq(const TDcsAdpConfUserList& list);
uint32_t OnDcsAdpAddOperatorReq(const TDcsAdpConfUserList& list);
uint32_t OnDcsAdpDelOperatorReq(const TDcsAdpConfUserList& list);
uint32_t OnDcsAdpRejectOperatorCmd(const TDcsAdpConfUserList& list);
uint32_t OnDcsAdpApplyOperReq(const char* achE164);
uint32_t OnDcsAdpCancelOperReq(const char* achE164);
uint32_t OnDcsAdpGetUserListReq(const char* achE164);
uint32_t OnDcsAdpNewWhiteBoardReq(const TDcsAdpNewWhiteBoard& board);
uint32_t OnDcsAdpDelWhiteBoardReq(const char* achE164, const char* achTabId);
uint32_t OnDcsAdpDelAllWhiteBoardReq(const char* achE164);
uint32_t OnDcsAdpGetWhiteBoardReq(const char* achE164, const char* achTabId);
uint32_t OnDcsAdpGetCurWhiteBoardReq(const char* achE164);
uint32_t OnDcsAdpGetAllWhiteBoardReq(const char* achE164);
uint32_t OnDcsAdpSwitchReq(const TDcsAdpSwitchReq& req);
uint32_t OnDcsAdpDownloadImageReq(const TDcsAdpImageUrl& image);
uint32_t OnDcsAdpUploadImageReq(const TDcsAdpImageUrl& image);

}  // namespace DcsAdp

// The receive callback of both sessions (websocketapi's socket task).
void MtDcsCallBack(TWsCallbackMsg msg);

// Posts a message to the bus from MtDcs instance 1 (each call encodes into
// its own buffer). 1 posted; 0 when it does not encode into 65,535 bytes or
// the post fails.
int DcsAdpPostToDispatch(const CMtMsg& msg);

// Copies text into a field of `width` bytes: at most width - 1 characters,
// NUL-terminated, the rest zero.
void DcsAdpCopyText(char* field, size_t width, const char* text);
template <size_t N>
void DcsAdpCopyText(char (&field)[N], const char* text) {
  DcsAdpCopyText(field, N, text);
}
template <size_t N>
void DcsAdpCopyText(char (&field)[N], const std::string& text) {
  DcsAdpCopyText(field, N, text.c_str());
}

// Clears every byte of a record, its padding included, before its members
// are set: the callback's records are read as bytes by their receivers.
template <class T>
void DcsAdpZeroRecord(T& record) {
  static_assert(std::is_trivially_copyable_v<T>, "a record is plain bytes");
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}
