// The adapter's results to the bus: one handler per callback type turns the
// adapter's record into the schema record of its Ev_MT_DCS_ message and
// posts it from MtDcs instance 1. The handlers run on the WebSocket
// client's socket thread (the connection results 44 and 45 also on the
// MtDcs task); they keep nothing between calls. What they share with the
// service (the saved conference result, the creator flag, the logout timer,
// the post) is safe to use from any thread.

#include "mtdcs_results.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

#include "dcsadp.h"
#include "enum.pb.h"
#include "mtdcs_handler.h"
#include "mtdcs_shared.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace dcsresults {

// Turns adapter callbacks into bus messages. OnDcsAdpCallBack picks a handler from kResultRows by
// type number; the handler converts the raw record field by field into schema bodies and posts
// them through PostBodies. In the list, board and address answers the second body is left out on
// failure, so a receiver has to read the result first. NotifySvrState serves the login side: it
// posts the server state and then writes it to the data store. Handlers must not count on running
// on the MtDcs task.
constexpr char kDcsResultsSrvStateKey[] = "emMt_Rt_DCSSrvState";
// A bare conference number keeps at most this many characters.
constexpr size_t kDcsResultsMaxE164 = 64;
// The account token as the adapter hands it with the login answer (its
// field with the end NUL).

// ---------------------------------------------------------------- copies

// The record as a zero-filled local of its type: at most its size is
// copied, a shorter input leaves the rest zero, a null one gives zeros.
template <class T>
T CopyRecord(const void* record, uint32_t length) {
  // Filling an object bytewise is defined just for such types; a record that gained a std::string
  // member would stop compiling here.
  static_assert(std::is_trivially_copyable_v<T>);
  T local;
  std::memset(static_cast<void*>(&local), 0, sizeof(T));
  if (record != nullptr && length > 0) {
    // The smaller size wins: 10 bytes for a 100-byte type fill the first 10 and leave 90 zero,
    // while 120 bytes are cut to 100. The zeros later read as a failed result, a count of 0 and
    // empty texts.
    std::memcpy(static_cast<void*>(&local), record, length < sizeof(T) ? length : sizeof(T));
  }
  return local;
}

// A character array as a string: up to the first NUL, at most the width
// less one, never past the array.
template <size_t N>
std::string Text(const char (&field)[N]) {
  // Stopping at N - 1 keeps to what a terminated field of that width can hold: an array of 8
  // without any NUL gives 7 characters.
  return std::string(field, strnlen(field, N - 1));
}

// A bare text of `length` bytes (the conference number of types 25, 38-40):
// up to its first NUL, at most 64 characters, never past the record.
std::string BareE164(const void* record, uint32_t length) {
  if (record == nullptr) return {};
  const char* text = static_cast<const char*>(record);
  // The text need not end in a NUL, so both limits count: a 12-byte record is searched for 12
  // bytes, a 200-byte one for 64.
  size_t max = length < kDcsResultsMaxE164 ? length : kDcsResultsMaxE164;
  return std::string(text, strnlen(text, max));
}

// ---------------------------------------------------------------- conversions

mt::EmMtDcsType MtType(uint32_t type) {
  // The value is unsigned, so one upper bound is enough; a number above it becomes emTypeButt
  // instead of being cast as it stands.
  return type <= mt::emTypeThirdPartyTer ? static_cast<mt::EmMtDcsType>(type) : mt::emTypeButt;
}

// Any non-zero mode is automatic, whereas the conference type and board mode below test for
// exactly 1. A raw 2 therefore gives emConfModeAuto, but emConfTypeP2P and emWbModeWB. A zeroed
// record reads as managed, P2P and whiteboard.
mt::EmMtDcsConfMode ConfMode(uint32_t mode) { return mode != 0 ? mt::emConfModeAuto : mt::emConfModeManage; }

mt::EmMtDcsConfType ConfType(uint32_t type) { return type == 1 ? mt::emConfTypeMCC : mt::emConfTypeP2P; }

mt::EmMtDcsWbMode WbMode(uint32_t mode) { return mode == 1 ? mt::emWBModeDOC : mt::emWbModeWB; }

// Adapter flags are 32-bit numbers, and any non-zero value is true, not just 1.
bool Flag(uint32_t flag) { return flag != 0; }

// ---------------------------------------------------------------- posts

void Post(CMtMsg& msg) {
  // There is no second attempt, and the caller is not told: the log line is the sole trace of a
  // lost result.
  if (CMtDcsMsgHandler::PostToDispatch(msg) != 1) {
    MT_LOG_ERROR(kMdlMtDcs, "[OnDcsAdpCallBack] post %s failed: the result is dropped", msg.GetMsgId().c_str());
  }
}

// The message with these bodies, in order.
template <class... Bodies>
void PostBodies(const char* name, const Bodies&... bodies) {
  // The argument order becomes the body index that receivers pass to GetBody, as OnDCSLoginSrvRsp
  // does with 0, so swapping arguments breaks the readers. Without bodies the message goes out
  // bare, as Ev_MT_DCS_RetryLogin_Cmd does.
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  Post(msg);
}

mt::TString StringBody(const std::string& value) {
  mt::TString body;
  body.set_value(value);
  return body;
}

// ---------------------------------------------------------------- fillers

// Board fields, one bit each; the sets the handlers use.
enum : uint32_t {
  // Each bit guards one setter in FillBoardFields. A new field needs a bit here, a line there and
  // a larger shift in kBoardAll; sets D and E would then pick it up by themselves, since they are
  // built by subtraction.
  kBoardWbName = 1u << 0,
  kBoardWbMode = 1u << 1,
  kBoardPageNum = 1u << 2,
  kBoardCreateTime = 1u << 3,
  kBoardTabId = 1u << 4,
  kBoardPageId = 1u << 5,
  kBoardCreator = 1u << 6,
  kBoardWidth = 1u << 7,
  kBoardHeight = 1u << 8,
  kBoardSerial = 1u << 9,
  kBoardAnonyId = 1u << 10,
  kBoardUploadUrl = 1u << 11,
  kBoardDownloadUrl = 1u << 12,
  kBoardElementUrl = 1u << 13,
  // (1 << 14) - 1 is 0x3FFF, that is bits 0 to 13, the fourteen fields above.
  kBoardAll = (1u << 14) - 1,
};
// Eleven fields: the page id and the upload and download addresses are missing. Besides the
// answers of types 20 and 21, the boards inside a list use it through FillDcsBoardInfo.
constexpr uint32_t kBoardSetA = kBoardWbName | kBoardWbMode | kBoardPageNum | kBoardCreateTime | kBoardTabId |
                                kBoardCreator | kBoardWidth | kBoardHeight | kBoardAnonyId | kBoardElementUrl |
                                kBoardSerial;
// Twelve fields, for a new board: both the answer to its creation and the notice about it carry
// the upload address.
constexpr uint32_t kBoardSetB = kBoardSetA | kBoardUploadUrl;
// Nine fields, for the switch answer. It has the page id and download address that set A lacks,
// but no creator, width, height, m_dwAnonyId or upload address.
constexpr uint32_t kBoardSetC = kBoardWbName | kBoardWbMode | kBoardPageNum | kBoardCreateTime | kBoardTabId |
                                kBoardDownloadUrl | kBoardElementUrl | kBoardPageId | kBoardSerial;
// Twelve fields, for the switch notice: set C with width, height and m_dwAnonyId added.
constexpr uint32_t kBoardSetD = kBoardAll & ~(kBoardCreator | kBoardUploadUrl);
// Thirteen fields, for the current-board notice: set D with the creator added.
constexpr uint32_t kBoardSetE = kBoardAll & ~kBoardUploadUrl;

// A field outside the set is left untouched in dst, so the receiver sees the schema's default
// there whatever the adapter's record holds.
void FillBoardFields(const TDcsAdpBoardInfo& src, uint32_t fields, mt::TDCSBoardInfo* dst) {
  if (fields & kBoardWbName) dst->set_wbname(Text(src.m_achWbName));
  if (fields & kBoardWbMode) dst->set_wbmode(WbMode(src.m_dwWbMode));
  if (fields & kBoardPageNum) dst->set_wbpagenum(src.m_dwPageNum);
  if (fields & kBoardCreateTime) dst->set_wbcreatetime(src.m_dwCreateTime);
  if (fields & kBoardTabId) dst->set_tabid(Text(src.m_achTabId));
  if (fields & kBoardPageId) dst->set_pageid(src.m_dwPageId);
  if (fields & kBoardCreator) dst->set_wbcreator(Text(src.m_achCreator));
  if (fields & kBoardWidth) dst->set_wbwidth(src.m_dwWidth);
  if (fields & kBoardHeight) dst->set_wbheight(src.m_dwHeight);
  if (fields & kBoardSerial) dst->set_wbserialnumber(src.m_dwSerialNumber);
  if (fields & kBoardAnonyId) dst->set_wbanonyid(src.m_dwAnonyId);
  if (fields & kBoardUploadUrl) dst->set_uploadurl(Text(src.m_achUploadUrl));
  if (fields & kBoardDownloadUrl) dst->set_downloadurl(Text(src.m_achDownloadUrl));
  if (fields & kBoardElementUrl) dst->set_elementurl(Text(src.m_achElementUrl));
}

void FillMtDcsResult(const TDcsAdpResult& src, mt::TMTDCSResult* dst) {
  dst->set_success(Flag(src.m_bSuccess));
  // Copied as it is, even beside a success flag; FillListResult is the variant that forces 0 on
  // success.
  dst->set_errorcode(src.m_dwErrorCode);
  dst->set_confe164(Text(src.m_achConfE164));
}

void FillDcsBoardResult(const TDcsAdpBoardResult& src, mt::TDCSBoardResult* dst) {
  dst->set_success(Flag(src.m_bSuccess));
  dst->set_errorcode(src.m_dwErrorCode);
  dst->set_confe164(Text(src.m_achConfE164));
  dst->set_tabid(Text(src.m_achTabId));
}

// Fixes the field set for boards inside a list, so a list entry carries the same fields as the
// single board of types 20 and 21.
void FillDcsBoardInfo(const TDcsAdpBoardInfo& src, mt::TDCSBoardInfo* dst) { FillBoardFields(src, kBoardSetA, dst); }

void FillDcsUserInfo(const TDcsAdpUserInfo& src, mt::TDCSUserInfo* dst) {
  dst->set_confe164(Text(src.m_achConfE164));
  dst->set_confname(Text(src.m_achConfName));
  // Calling mutable_userinfo creates the nested record, so it is present in the message even when
  // its texts are empty.
  mt::TDCSConfUserInfo* user = dst->mutable_userinfo();
  user->set_e164(Text(src.m_tUser.m_achE164));
  user->set_name(Text(src.m_tUser.m_achName));
  user->set_mttype(MtType(src.m_tUser.m_emMtType));
}

// IP and domain are both handed on, and either may be empty; the choice between them is the
// receiver's.
void FillConfAddr(const TDcsAdpConfAddr& src, mt::TDCSConfAddr* dst) {
  dst->set_ip(Text(src.m_achIp));
  dst->set_domain(Text(src.m_achDomain));
  dst->set_port(src.m_dwPort);
}

void FillImageUrl(const TDcsAdpImageUrl& src, bool withPicUrl, mt::TDCSImageUrl* dst) {
  dst->set_confe164(Text(src.m_achConfE164));
  dst->set_tabid(Text(src.m_achTabId));
  dst->set_pageid(src.m_dwPageId);
  // Skipped for the upload notice alone, where picurl stays unset; the other image messages fill
  // it.
  if (withPicUrl) dst->set_picurl(Text(src.m_achPicUrl));
  dst->set_wbpicentityid(Text(src.m_achPicEntityId));
}

// A result whose error code is 0 on success and the adapter's on failure.
void FillListResult(const TDcsAdpResult& src, mt::TMTDCSResult* dst) {
  dst->set_success(Flag(src.m_bSuccess));
  dst->set_confe164(Text(src.m_achConfE164));
  dst->set_errorcode(Flag(src.m_bSuccess) ? 0 : src.m_dwErrorCode);
}

// The board list of types 19 and 41: read where it lies when the whole
// record is there, else from a zero-filled copy (it is too large for the
// stack).
void FillBoardList(const void* record, uint32_t length, mt::TDCSGetAllBoard* dst) {
  // Owns the fallback copy until the function ends. The list pointer refers either to it or to the
  // caller's record, so that record has to stay valid for the whole call.
  std::unique_ptr<TDcsAdpGetAllBoard> copy;
  const TDcsAdpGetAllBoard* list = nullptr;
  if (record != nullptr && length >= sizeof(TDcsAdpGetAllBoard)) {
    list = static_cast<const TDcsAdpGetAllBoard*>(record);
  } else {
    copy = std::make_unique<TDcsAdpGetAllBoard>();
    // No cut to the struct size is needed: this branch is reached with a null record or with a
    // length below that size.
    if (record != nullptr && length > 0) std::memcpy(static_cast<void*>(copy.get()), record, length);
    list = copy.get();
  }
  dst->set_confe164(Text(list->m_achConfE164));
  // The count comes from the record, so it is held to the size of m_atBoard before the loop
  // indexes it. A null record gives count 0 and thus an empty list; a board within the count whose
  // bytes did not arrive comes out empty.
  const uint32_t count = list->m_dwCount < kDcsAdpMaxBoards ? list->m_dwCount : kDcsAdpMaxBoards;
  for (uint32_t i = 0; i < count; ++i) FillDcsBoardInfo(list->m_atBoard[i], dst->add_boardinfo());
}

// User-list notices: the sets L1 (names), L2 (online, isoper true), L3 (online).
enum class EmUserSet { kL1, kL2, kL3 };

void FillUserInfos(const TDcsAdpUserInfos& src, EmUserSet set, mt::TDCSUserInfos* dst) {
  dst->set_confe164(Text(src.m_achConfE164));
  // Same guard as for boards: a count of kDcsAdpMaxUsers + 1 still yields kDcsAdpMaxUsers entries
  // and no read past m_atUser.
  const uint32_t count = src.m_dwCount < kDcsAdpMaxUsers ? src.m_dwCount : kDcsAdpMaxUsers;
  for (uint32_t i = 0; i < count; ++i) {
    const TDcsAdpConfUserInfo& from = src.m_atUser[i];
    mt::TDCSConfUserInfo* user = dst->add_userinfo();
    user->set_e164(Text(from.m_achE164));
    // Names go out in the two failure notices. The operator notices leave the name unset and carry
    // the online flag instead, so a receiver there has to find the user by number.
    if (set == EmUserSet::kL1) user->set_name(Text(from.m_achName));
    user->set_mttype(MtType(from.m_emMtType));
    if (set != EmUserSet::kL1) user->set_online(Flag(from.m_bOnline));
    // Set without a look at the record's m_bIsOper, which the user-list answer does copy. The
    // notice of added operators is the one that uses this set.
    if (set == EmUserSet::kL2) user->set_isoper(true);
  }
}

// ---------------------------------------------------------------- handlers

void OnDCSMtUserRegistRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtUserRegistRsp] m_bSucces[%d] m_dwErrorCode[%d]", static_cast<int>(result.m_bSuccess),
              static_cast<int>(result.m_dwErrorCode));
  // CopyRecord returns its result by value, which a bare array cannot do, hence the struct around
  // it.
  struct TToken {
    char m_achToken[kDcsAdpTokenWidth];
  };
  const auto token = CopyRecord<TToken>(extra, extraLength);
  // A refusal leaves the published state where the connect result put it; acceptance moves it on
  // to emLogin_Succ, ahead of the answer itself.
  if (Flag(result.m_bSuccess)) NotifySvrState(mt::emLogin_Succ);
  mt::TMTDCSResult body;
  body.set_success(Flag(result.m_bSuccess));
  body.set_errorcode(result.m_dwErrorCode);
  // The token body is sent on failure too, empty when no extra record came. The same-login answer
  // of OnDCSLoginSrvReq has this two-body form as well, so receivers can read either alike. The
  // token stays out of the log lines.
  PostBodies(ev::Ev_MT_DCS_LoginSrv_Rsp, body, StringBody(Text(token.m_achToken)));
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtUserRegistRsp] tResult.m_bSuccess = %d, tResult.m_dwErrorCode = %d.",
              static_cast<int>(body.success()), static_cast<int>(body.errorcode()));
}

void OnDCSMtUserUpdateRegRsp(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  // Success needs no message. A failure, and equally a null record, which reads as one, goes to
  // OnDCSRetryLoginCmd, which reopens the login session after 10 s unless the login is idle.
  if (Flag(result.m_bSuccess)) return;
  PostBodies(ev::Ev_MT_DCS_RetryLogin_Cmd);
}

void OnDCSMtUserUnRegRsp(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  // Stopped before anything else and for either outcome: the server has answered, and a timer
  // still running would have OnLogoutTime post a second Ev_MT_DCS_Logout_Rsp.
  CMtDcsMsgHandler::StopLogoutTimer();
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtUserUnRegRsp]");
  // A refused unregistration changes nothing in the published state, though its error code still
  // goes out in the answer.
  if (Flag(result.m_bSuccess)) NotifySvrState(mt::emLogging_Out);
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtUserUnRegRsp]tResult.m_dwErrorCode[%d]", static_cast<int>(result.m_dwErrorCode));
  mt::TMTDCSResult body;
  body.set_success(Flag(result.m_bSuccess));
  body.set_errorcode(result.m_dwErrorCode);
  PostBodies(ev::Ev_MT_DCS_Logout_Rsp, body);
}

void OnDCSMtCreateConfRsp(const void* record, uint32_t length) {
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtCreateConfRsp]");
  const auto result = CopyRecord<TDcsAdpCreateConfResult>(record, length);
  mt::TDCSCreateConfResult body;
  body.set_confe164(Text(result.m_achConfE164));
  body.set_confname(Text(result.m_achConfName));
  body.set_success(Flag(result.m_bSuccess));
  body.set_errorcode(result.m_dwErrorCode);
  body.set_confmode(ConfMode(result.m_dwConfMode));
  body.set_conftype(ConfType(result.m_dwConfType));
  FillConfAddr(result.m_tConfAddr, body.mutable_confaddr());
  // This is the intermediate result, with the conference address. Ev_MT_DCS_CreateConf_Rsp, which
  // carries the creator flag, is a different message and is posted by the join handler below.
  PostBodies(ev::Ev_MT_DCS_CreateConf_Result_Rsp, body);
}

void OnDCSMtInviteConfCmd(const void* record, uint32_t length) {
  const auto invite = CopyRecord<TDcsAdpInviteUsr>(record, length);
  mt::TDCSInviteUsr body;
  body.set_confe164(Text(invite.m_achConfE164));
  // An invitation has no success flag or error code; the conference number and address are what
  // the receiver gets to join with.
  FillConfAddr(invite.m_tConfAddr, body.mutable_confaddr());
  PostBodies(ev::Ev_MT_DCS_InviteUser_Cmd, body);
}

void OnDCSMtJoinConfRsp(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpJoinConfResult>(record, length);
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtJoinConfRsp] m_bSuccess = %d, m_dwErrorCode = %d",
              static_cast<int>(result.m_bSuccess), static_cast<int>(result.m_dwErrorCode));
  mt::TDCSCreateConfResult body;
  body.set_confe164(Text(result.m_achConfE164));
  body.set_confname(Text(result.m_achConfName));
  body.set_success(Flag(result.m_bSuccess));
  body.set_errorcode(result.m_dwErrorCode);
  body.set_confmode(ConfMode(result.m_dwConfMode));
  body.set_conftype(ConfType(result.m_dwConfType));
  // Taken from the shared flag and not from the record, so the flag must not be reset before this
  // answer has been built.
  body.set_bcreator(MtDcsIsCreator());
  PostBodies(ev::Ev_MT_DCS_CreateConf_Rsp, body);
  // Saved before the join message goes out. That message is handled on another task, and its
  // receiver could otherwise look for the saved result, or clear it, before it has been written.
  MtDcsSaveConfResult(body);
  mt::TBOOL32 joined;
  joined.set_value(body.success());
  PostBodies(ev::Ev_MT_DCS_JoinConf_Result_Rsp, joined);
}

// Types 6-9 and 11-14: the result alone.
template <const char* Name>
void OnDCSMtResult(const void* record, uint32_t length) {
  // Serves eight types with one body each. The event name is a template argument, so another
  // result of this form needs no more than a table row.
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  mt::TMTDCSResult body;
  FillMtDcsResult(result, &body);
  PostBodies(Name, body);
}

void OnDCSMtSetConfInfoRsp(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpSetConfInfoResult>(record, length);
  mt::TDCSSetConfInfoResult body;
  body.set_success(Flag(result.m_bSuccess));
  body.set_errorcode(result.m_dwErrorCode);
  body.set_confe164(Text(result.m_achConfE164));
  body.set_confname(Text(result.m_achConfName));
  body.set_confmode(ConfMode(result.m_dwConfMode));
  body.set_conftype(ConfType(result.m_dwConfType));
  // Brought up to date ahead of the post, so a receiver that reads the saved conference on this
  // message finds the same name, mode and type as in the body.
  MtDcsUpdateSavedConfInfo(body.confname(), body.confmode(), body.conftype());
  PostBodies(ev::Ev_MT_DCS_SetConfInfo_Rsp, body);
}

void OnDCSMtGetUserListRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  mt::TMTDCSResult body;
  FillListResult(result, &body);
  // A failed answer has one body, a successful one two, and the extra record is not read at all on
  // failure.
  if (!body.success()) {
    PostBodies(ev::Ev_MT_DCS_GetUserList_Rsp, body);
    return;
  }
  const auto list = CopyRecord<TDcsAdpGetUserList>(extra, extraLength);
  mt::TDCSGetUserList users;
  // Limits the loop to the array in the copied record. With a missing extra record the count is 0,
  // and a successful answer then carries an empty second body.
  const uint32_t count = list.m_dwCount < kDcsAdpMaxUsers ? list.m_dwCount : kDcsAdpMaxUsers;
  for (uint32_t i = 0; i < count; ++i) {
    const TDcsAdpConfUserInfo& from = list.m_atUser[i];
    mt::TDCSConfUserInfo* user = users.add_userlist();
    user->set_e164(Text(from.m_achE164));
    user->set_name(Text(from.m_achName));
    user->set_mttype(MtType(from.m_emMtType));
    user->set_online(Flag(from.m_bOnline));
    user->set_isoper(Flag(from.m_bIsOper));
    user->set_isconfadmin(Flag(from.m_bIsConfAdmin));
  }
  PostBodies(ev::Ev_MT_DCS_GetUserList_Rsp, body, users);
}

void OnDCSMtNewWhiteBoardRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpBoardResult>(record, length);
  mt::TDCSBoardResult body;
  body.set_success(Flag(result.m_bSuccess));
  body.set_confe164(Text(result.m_achConfE164));
  body.set_tabid(Text(result.m_achTabId));
  if (!body.success()) {
    // Set on failure alone; on success the field keeps the protobuf default, which reads as 0.
    body.set_errorcode(result.m_dwErrorCode);
    PostBodies(ev::Ev_MT_DCS_NewWhiteBoard_Rsp, body);
    return;
  }
  const auto board = CopyRecord<TDcsAdpBoardInfo>(extra, extraLength);
  mt::TDCSBoardInfo info;
  FillBoardFields(board, kBoardSetB, &info);
  PostBodies(ev::Ev_MT_DCS_NewWhiteBoard_Rsp, body, info);
}

// Types 17 and 18: the board result alone.
template <const char* Name>
void OnDCSMtBoardResult(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpBoardResult>(record, length);
  mt::TDCSBoardResult body;
  // The adapter's error code passes through unchanged here, unlike in the answers that also carry
  // a board, where success means 0.
  FillDcsBoardResult(result, &body);
  PostBodies(Name, body);
}

void OnDCSMtGetAllWhiteBoardRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  mt::TMTDCSResult body;
  FillListResult(result, &body);
  if (!body.success()) {
    PostBodies(ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp, body);
    return;
  }
  mt::TDCSGetAllBoard boards;
  // Passes the raw extra record on instead of using CopyRecord, whose local would put the whole
  // list on the stack.
  FillBoardList(extra, extraLength, &boards);
  PostBodies(ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp, body, boards);
}

// Types 20-22: a board result (with the page id for 22) and, on success,
// the board with the type's fields.
template <const char* Name, bool WithPageId, uint32_t Fields>
void OnDCSMtBoardInfoRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpBoardResult>(record, length);
  mt::TDCSBoardResult body;
  body.set_success(Flag(result.m_bSuccess));
  body.set_confe164(Text(result.m_achConfE164));
  body.set_tabid(Text(result.m_achTabId));
  // True for the switch answer, type 22; for types 20 and 21 the page id stays unset in the result
  // body.
  if (WithPageId) body.set_pageid(result.m_dwPageId);
  // A non-zero code that arrives beside a success flag is replaced by 0, so receivers may test
  // either field.
  body.set_errorcode(body.success() ? 0 : result.m_dwErrorCode);
  if (!body.success()) {
    PostBodies(Name, body);
    return;
  }
  const auto board = CopyRecord<TDcsAdpBoardInfo>(extra, extraLength);
  mt::TDCSBoardInfo info;
  // The set is fixed per table row: A for types 20 and 21, C for 22.
  FillBoardFields(board, Fields, &info);
  PostBodies(Name, body, info);
}

// Types 23, 24 and 31: one user with set U.
template <const char* Name>
void OnDCSMtUserNtf(const void* record, uint32_t length) {
  const auto info = CopyRecord<TDcsAdpUserInfo>(record, length);
  mt::TDCSUserInfo body;
  FillDcsUserInfo(info, &body);
  PostBodies(Name, body);
}

// Types 25 and 38-40: the conference number.
template <const char* Name>
void OnDCSMtE164Ntf(const void* record, uint32_t length) {
  // A null or empty record still posts the notice, with an empty number.
  PostBodies(Name, StringBody(BareE164(record, length)));
}

// Types 26, 27, 29 and 30: a user list with the type's set.
template <const char* Name, EmUserSet Set>
void OnDCSMtUserListNtf(const void* record, uint32_t length) {
  // Copying first means that a short record gives zeroed users instead of a read past its end;
  // FillUserInfos then limits the count.
  const auto infos = CopyRecord<TDcsAdpUserInfos>(record, length);
  mt::TDCSUserInfos body;
  FillUserInfos(infos, Set, &body);
  PostBodies(Name, body);
}

void OnDCSMtUpdateConfInfoNtf(const void* record, uint32_t length) {
  const auto info = CopyRecord<TDcsAdpConfInfo>(record, length);
  mt::TDCSConfInfo body;
  body.set_confe164(Text(info.m_achConfE164));
  body.set_confname(Text(info.m_achConfName));
  body.set_confmode(ConfMode(info.m_dwConfMode));
  body.set_conftype(ConfType(info.m_dwConfType));
  // The saved conference follows changes announced by the server as well as those this terminal
  // asked for, and again it is updated before the message is posted.
  MtDcsUpdateSavedConfInfo(body.confname(), body.confmode(), body.conftype());
  PostBodies(ev::Ev_MT_DCS_UpdateConfInfo_Ntf, body);
}

// Types 32, 35 and 46: one board with the type's fields.
template <const char* Name, uint32_t Fields>
void OnDCSMtBoardNtf(const void* record, uint32_t length) {
  const auto board = CopyRecord<TDcsAdpBoardInfo>(record, length);
  mt::TDCSBoardInfo body;
  // Type 32 passes set B, 35 set D and 46 set E, so the same schema record arrives with different
  // fields filled.
  FillBoardFields(board, Fields, &body);
  PostBodies(Name, body);
}

void OnDCSMtDelWhiteBoardNtf(const void* record, uint32_t length) {
  // A null record posts nothing here, unlike the conference-number notices, which go out with an
  // empty text.
  if (record == nullptr) return;
  const auto info = CopyRecord<TDcsAdpDelWhiteBoardInfo>(record, length);
  // Three bodies of one type, told apart by position alone: conference number, tab id, then
  // m_achFromE164. Their order must not change.
  PostBodies(ev::Ev_MT_DCS_DelWhiteBoard_Ntf, StringBody(Text(info.m_achConfE164)), StringBody(Text(info.m_achTabId)),
                                               StringBody(Text(info.m_achFromE164)));
}

void OnDCSMtDelAllWhiteBoardNtf(const void* record, uint32_t length) {
  if (record == nullptr) return;
  const auto info = CopyRecord<TDcsAdpDelWhiteBoardInfo>(record, length);
  // Two bodies and no tab id, so index 1 holds m_achFromE164 here, where the single-board notice
  // has the tab.
  PostBodies(ev::Ev_MT_DCS_DelAllWhiteBoard_Ntf,
             StringBody(Text(info.m_achConfE164)), StringBody(Text(info.m_achFromE164)));
}

void OnDCSMtGetConfAddrRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  mt::TMTDCSResult body;
  FillMtDcsResult(result, &body);
  // Without success there is no address body, so a receiver that asks for the second body has to
  // allow for its absence.
  if (!body.success()) {
    PostBodies(ev::Ev_MT_DCS_GetConfAddr_Rsp, body);
    return;
  }
  const auto addr = CopyRecord<TDcsAdpConfAddr>(extra, extraLength);
  mt::TDCSConfAddr address;
  FillConfAddr(addr, &address);
  PostBodies(ev::Ev_MT_DCS_GetConfAddr_Rsp, body, address);
}

void OnDCSMtRejectOperNtf(const void* record, uint32_t length) {
  const auto info = CopyRecord<TDcsAdpUserInfo>(record, length);
  mt::TDCSUserInfo body;
  body.set_confe164(Text(info.m_achConfE164));
  // Filled by hand instead of through FillDcsUserInfo, because this notice leaves the conference
  // name and the user's name unset.
  mt::TDCSConfUserInfo* user = body.mutable_userinfo();
  user->set_e164(Text(info.m_tUser.m_achE164));
  user->set_mttype(MtType(info.m_tUser.m_emMtType));
  PostBodies(ev::Ev_MT_DCS_RejectOper_Ntf, body);
}

void OnDCSMtDataSyncNtf(const void* record, uint32_t length) {
  mt::TDCSGetAllBoard body;
  // The list is the main record here, not the extra one as for type 19, and the message has no
  // result body in front of it.
  FillBoardList(record, length, &body);
  PostBodies(ev::Ev_MT_DCS_DataSync_Ntf, body);
}

void OnDCSMtLoginResultNtf(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpConnectResult>(record, length);
  MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtLoginResultNtf] tResult.m_emErrorCode[%d]", static_cast<int>(result.m_emErrorCode));
  mt::TDCSConnectResult body;
  body.set_success(Flag(result.m_bSuccess));
  // An open session is reported as emLogging_In, not as logged in: the registration still has to
  // be accepted, and OnDCSMtUserRegistRsp reports that.
  if (result.m_emErrorCode == kDcsAdpLoginSuccess) {
    body.set_errorcode(mt::emLoginSuccess);
    NotifySvrState(mt::emLogging_In);
  } else if (result.m_emErrorCode == kDcsAdpLoginDisconnect) {
    body.set_errorcode(mt::emLoginDisconnect);
    NotifySvrState(mt::emDisconnected);
  } else {
    // A code that is neither success nor disconnect counts as failed. OnDCSLoginResultNtf treats
    // both of these as a lost session and retries after 10 s, unless the login is idle.
    body.set_errorcode(mt::emLoginFailed);
    NotifySvrState(mt::emDisconnected);
  }
  PostBodies(ev::Ev_MT_DCS_LoginResult_Ntf, body);
}

void OnDCSMtConfResultNtf(const void* record, uint32_t length) {
  const auto result = CopyRecord<TDcsAdpConnectResult>(record, length);
  mt::TDCSConnectResult body;
  body.set_success(Flag(result.m_bSuccess));
  if (result.m_emErrorCode == kDcsAdpConfSuccess) {
    body.set_errorcode(mt::emConfSuccess);
  } else if (result.m_emErrorCode == kDcsAdpConfFailed) {
    body.set_errorcode(mt::emConfFailed);
  } else {
    // The fallback differs from the login case: an unlisted code is reported as a disconnect, not
    // as a failure. The published server state is left alone, since it follows the login session.
    body.set_errorcode(mt::emConfDisconnect);
  }
  PostBodies(ev::Ev_MT_DCS_ConfResult_Ntf, body);
}

// Types 47 and 48: the result and the image, whatever the outcome.
template <const char* Name, bool Logs>
void OnDCSMtImageRsp(const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const auto result = CopyRecord<TDcsAdpResult>(record, length);
  // Read and posted on failure too, so this message has two bodies in either case; a missing extra
  // record gives an image body with empty texts.
  const auto image = CopyRecord<TDcsAdpImageUrl>(extra, extraLength);
  // True for type 47 alone, which is why the log texts can name the download.
  if (Logs) {
    MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtDownloadImageRsp] tResult.m_achConfE164 = %s", Text(result.m_achConfE164).c_str());
    MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtDownloadImageRsp] tResult.m_dwErrorCode = %d",
                static_cast<int>(result.m_dwErrorCode));
    MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtDownloadImageRsp] tImageUrl.m_achConfE164 = %s", Text(image.m_achConfE164).c_str());
    MT_LOG_INFO(kMdlMtDcs, "[OnDCSMtDownloadImageRsp] tImageUrl.m_achPicUrl = %s", Text(image.m_achPicUrl).c_str());
  }
  mt::TMTDCSResult body;
  FillMtDcsResult(result, &body);
  mt::TDCSImageUrl url;
  FillImageUrl(image, true, &url);
  PostBodies(Name, body, url);
}

// Types 49 and 50: the image (50 without its address).
template <const char* Name, bool WithPicUrl>
void OnDCSMtImageNtf(const void* record, uint32_t length) {
  const auto image = CopyRecord<TDcsAdpImageUrl>(record, length);
  mt::TDCSImageUrl body;
  // Type 49 passes true and carries the picture's address; type 50 passes false and leaves it out.
  FillImageUrl(image, WithPicUrl, &body);
  PostBodies(Name, body);
}

// ---------------------------------------------------------------- the table

using FnMain = void (*)(const void* record, uint32_t length);
using FnExtra = void (*)(const void* record, uint32_t length, const void* extra, uint32_t extraLength);

// One row per type: the handler of the main record alone, or the one that
// also takes the extra record; none for the types the callback does not
// carry (42, 43).
struct TResultRow {
  // Repeats the row's own index. The dispatcher does not read it; it lets RowsInTypeOrder check
  // the table while compiling.
  uint32_t type;
  // A handler placed here does not see the callback's extra record; one that needs it belongs in
  // withExtra.
  FnMain main;
  FnExtra withExtra;
};

// Indexed directly by the callback type, so rows must not be reordered, and a type without a
// handler still needs a row with two null pointers. No row sets both pointers; if one did,
// withExtra would win.
constexpr TResultRow kResultRows[] = {
    {emDcsAdpUserRegistRsp, nullptr, &OnDCSMtUserRegistRsp},
    {emDcsAdpUserUpdateRegRsp, &OnDCSMtUserUpdateRegRsp, nullptr},
    {emDcsAdpUserUnRegRsp, &OnDCSMtUserUnRegRsp, nullptr},
    {emDcsAdpCreateConfRsp, &OnDCSMtCreateConfRsp, nullptr},
    {emDcsAdpInviteConfCmd, &OnDCSMtInviteConfCmd, nullptr},
    {emDcsAdpJoinConfRsp, &OnDCSMtJoinConfRsp, nullptr},
    {emDcsAdpQuitConfRsp, &OnDCSMtResult<ev::Ev_MT_DCS_QuitConf_Rsp>, nullptr},
    {emDcsAdpReleaseConfRsp, &OnDCSMtResult<ev::Ev_MT_DCS_ReleaseConf_Rsp>, nullptr},
    {emDcsAdpAddUserRsp, &OnDCSMtResult<ev::Ev_MT_DCS_AddMember_Rsp>, nullptr},
    {emDcsAdpDelUserRsp, &OnDCSMtResult<ev::Ev_MT_DCS_DelMember_Rsp>, nullptr},
    {emDcsAdpSetConfInfoRsp, &OnDCSMtSetConfInfoRsp, nullptr},
    {emDcsAdpAddOperatorRsp, &OnDCSMtResult<ev::Ev_MT_DCS_AddOperator_Rsp>, nullptr},
    {emDcsAdpDelOperatorRsp, &OnDCSMtResult<ev::Ev_MT_DCS_DelOperator_Rsp>, nullptr},
    {emDcsAdpApplyOperRsp, &OnDCSMtResult<ev::Ev_MT_DCS_ApplyOper_Rsp>, nullptr},
    {emDcsAdpCancelOperRsp, &OnDCSMtResult<ev::Ev_MT_DCS_CancelOper_Rsp>, nullptr},
    {emDcsAdpGetUserListRsp, nullptr, &OnDCSMtGetUserListRsp},
    {emDcsAdpNewWhiteBoardRsp, nullptr, &OnDCSMtNewWhiteBoardRsp},
    {emDcsAdpDelWhiteBoardRsp, &OnDCSMtBoardResult<ev::Ev_MT_DCS_DelWhiteBoard_Rsp>, nullptr},
    {emDcsAdpDelAllWhiteBoardRsp, &OnDCSMtBoardResult<ev::Ev_MT_DCS_DelAllWhiteBoard_Rsp>, nullptr},
    {emDcsAdpGetAllWhiteBoardRsp, nullptr, &OnDCSMtGetAllWhiteBoardRsp},
    {emDcsAdpGetWhiteBoardRsp, nullptr, &OnDCSMtBoardInfoRsp<ev::Ev_MT_DCS_GetWhiteBoard_Rsp, false, kBoardSetA>},
    {emDcsAdpGetCurWhiteBoardRsp, nullptr,
     &OnDCSMtBoardInfoRsp<ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp, false, kBoardSetA>},
    {emDcsAdpSwitchRsp, nullptr, &OnDCSMtBoardInfoRsp<ev::Ev_MT_DCS_Switch_Rsp, true, kBoardSetC>},
    {emDcsAdpUserJoinConfNtf, &OnDCSMtUserNtf<ev::Ev_MT_DCS_UserJoinConf_Ntf>, nullptr},
    {emDcsAdpUserQuitConfNtf, &OnDCSMtUserNtf<ev::Ev_MT_DCS_UserQuitConf_Ntf>, nullptr},
    {emDcsAdpReleaseConfNtf, &OnDCSMtE164Ntf<ev::Ev_MT_DCS_ReleaseConf_Ntf>, nullptr},
    {emDcsAdpAddUserFailNtf, &OnDCSMtUserListNtf<ev::Ev_MT_DCS_AddUserFail_Ntf, EmUserSet::kL1>, nullptr},
    {emDcsAdpDelUserFailNtf, &OnDCSMtUserListNtf<ev::Ev_MT_DCS_DelUserFail_Ntf, EmUserSet::kL1>, nullptr},
    {emDcsAdpUpdateConfInfoNtf, &OnDCSMtUpdateConfInfoNtf, nullptr},
    {emDcsAdpAddOperatorNtf, &OnDCSMtUserListNtf<ev::Ev_MT_DCS_AddOperator_Ntf, EmUserSet::kL2>, nullptr},
    {emDcsAdpDelOperatorNtf, &OnDCSMtUserListNtf<ev::Ev_MT_DCS_DelOperator_Ntf, EmUserSet::kL3>, nullptr},
    {emDcsAdpUserApplyOperNtf, &OnDCSMtUserNtf<ev::Ev_MT_DCS_UserApplyOper_Ntf>, nullptr},
    {emDcsAdpNewWhiteBoardNtf, &OnDCSMtBoardNtf<ev::Ev_MT_DCS_NewWhiteBoard_Ntf, kBoardSetB>, nullptr},
    {emDcsAdpDelWhiteBoardNtf, &OnDCSMtDelWhiteBoardNtf, nullptr},
    {emDcsAdpDelAllWhiteBoardNtf, &OnDCSMtDelAllWhiteBoardNtf, nullptr},
    {emDcsAdpSwitchNtf, &OnDCSMtBoardNtf<ev::Ev_MT_DCS_Switch_Ntf, kBoardSetD>, nullptr},
    {emDcsAdpGetConfAddrRsp, nullptr, &OnDCSMtGetConfAddrRsp},
    {emDcsAdpRejectOperNtf, &OnDCSMtRejectOperNtf, nullptr},
    {emDcsAdpDropConfCallNtf, &OnDCSMtE164Ntf<ev::Ev_MT_DCS_DropConfCall_Ntf>, nullptr},
    {emDcsAdpJoinCascadeConfNtf, &OnDCSMtE164Ntf<ev::Ev_MT_DCS_JoinCascadeConf_Ntf>, nullptr},
    {emDcsAdpCascadeDelAllWhiteBoardNtf, &OnDCSMtE164Ntf<ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf>, nullptr},
    {emDcsAdpDataSyncNtf, &OnDCSMtDataSyncNtf, nullptr},
    {emDcsAdpDrawEntityRsp, nullptr, nullptr},
    {emDcsAdpDrawEntityNtf, nullptr, nullptr},
    {emDcsAdpLoginConnectResult, &OnDCSMtLoginResultNtf, nullptr},
    {emDcsAdpConfConnectResult, &OnDCSMtConfResultNtf, nullptr},
    {emDcsAdpCurrentWhiteBoardNtf, &OnDCSMtBoardNtf<ev::Ev_MT_DCS_CurrentWhiteBoard_Ntf, kBoardSetE>, nullptr},
    {emDcsAdpDownloadImageRsp, nullptr, &OnDCSMtImageRsp<ev::Ev_MT_DCS_DownloadImage_Rsp, true>},
    {emDcsAdpUploadImageRsp, nullptr, &OnDCSMtImageRsp<ev::Ev_MT_DCS_UploadImage_Rsp, false>},
    {emDcsAdpDownloadImageNtf, &OnDCSMtImageNtf<ev::Ev_MT_DCS_DownloadImage_Ntf, true>, nullptr},
    {emDcsAdpUploadImageNtf, &OnDCSMtImageNtf<ev::Ev_MT_DCS_UploadImage_Ntf, false>, nullptr},
};

constexpr bool RowsInTypeOrder() {
  for (size_t i = 0; i < std::size(kResultRows); ++i) {
    // A swapped or forgotten row in the middle shifts the index against the type and fails the
    // build instead of sending results to the wrong handler.
    if (kResultRows[i].type != i) return false;
  }
  return true;
}
static_assert(RowsInTypeOrder(), "one row per callback type, in type order");
// The order check alone would pass with rows missing at the end. This one ties the size to the
// last type: type 50 requires 51 rows.
static_assert(std::size(kResultRows) == emDcsAdpUploadImageNtf + 1);

}  // namespace dcsresults

// The adapter's entry point. Handlers read the records in place or copy them during the call and
// keep no pointer, so the buffers are needed just until it returns.
void OnDcsAdpCallBack(uint32_t type, const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  using namespace dcsresults;
  // Once the handler is gone (the process ends) nothing is reported.
  if (!CMtDcsMsgHandler::Alive()) return;
  // The type is used as an index next, so 51 and above is dropped here without a log line.
  if (type >= std::size(kResultRows)) return;
  const TResultRow& row = kResultRows[type];
  // A row with neither pointer falls through both branches, which is how types 42 and 43 are
  // ignored.
  if (row.withExtra != nullptr) {
    row.withExtra(record, length, extra, extraLength);
  } else if (row.main != nullptr) {
    row.main(record, length);
  }
}

void NotifySvrState(uint32_t state) {
  using namespace dcsresults;
  const bool valid = mt::EmServerState_IsValid(static_cast<int>(state));
  // An undeclared state logs with an empty name; the number beside it still identifies it.
  const std::string name = valid ? mt::EmServerState_Name(static_cast<mt::EmServerState>(state)) : std::string();
  MT_LOG_INFO(kMdlMtDcs, "[NotifySvrState]emDCS[%s][%d] ", name.c_str(), static_cast<int>(state));
  mt::TU32 server;
  server.set_value(mt::emDCS);
  mt::TU32 value;
  value.set_value(state);
  // The first body says which server is meant, the second its state. The message goes out before
  // the store is written and even for an undeclared value; the check below limits just the stored
  // record to valid states.
  PostBodies(ev::Ev_MT_ServerState_Ntf, server, value);
  if (!valid) return;
  // One read-modify-write: in_conf and conf_e164, which others write, stay
  // as they are at that moment.
  mt::TDCSSrvState record;
  // Set from inside the update callback, so after an error it shows how far the update came: still
  // false means the stored record was not reached, true means that the write failed.
  bool read = false;
  const int res = mtDscUpdate(kDcsResultsSrvStateKey, &record, [&](mt::TDCSSrvState& stored) {
    read = true;
    stored.set_server_state(static_cast<mt::EmServerState>(state));
    return true;
  });
  if (res == 0) return;
  if (!read) {
    MT_LOG_ERROR(kMdlMtDcs, "[NotifySvrState] read %s failed: state not written", kDcsResultsSrvStateKey);
  } else {
    MT_LOG_ERROR(kMdlMtDcs, "[NotifySvrState] write %s failed", kDcsResultsSrvStateKey);
  }
}
