// The server's messages in. MtDcsCallBackMsgHandle runs on websocketapi's
// socket task, inside the receive callback: it picks the one reader of the
// message's "msgtype"; the reader copies what it knows of the message into
// zero-filled result records and calls the result callback once.
//
// Every member is read through the typed reads of dcsadp_json.h, so a
// missing or mistyped member gives its default and nothing throws; lists are
// clipped to the records' arrays (33 users, 65 boards); texts are cut to the
// width of their field less one.

#include "dcsadp_readers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "mtlog/mtlog.h"

namespace {

// Turns one parsed server message into fixed-size result records and hands them to
// DcsAdp::ReportResult. A row of the table at the end leads from the msgtype to an OnDCSAdp...
// reader; that reader zero-fills its records, lets the shared pieces fill them and reports through
// DcsReadersReport or ReportResult itself. Zeroing must come first, because a member that is
// skipped leaves its field untouched. Most answers send a result record first and, on success, a
// second record with the details, while notices send one record. The registration answer also
// stores the account token in the adapter.
constexpr char kDcsReadersModule[] = "MDL_MTDCS";
// A msgtype is logged with at most this many characters (a server's text
// could carry anything there).
constexpr size_t kDcsReadersLogTypeCut = 64;

// An URL for a log line: its path alone (the query, which may carry a
// signature, is left out).
std::string DcsReadersLogUrl(const char* url) {
  const std::string_view text(url);
  // Without a '?' find gives npos and substr keeps the whole text. "a/b.png?x=1" is logged as
  // "a/b.png"; a scheme and host in front of the path stay.
  return DcsLogText(text.substr(0, text.find('?')));
}

// ---------------------------------------------------------------- members

template <size_t N>
void DcsReadersText(char (&field)[N], const Json::Value& object, const char* key) {
  // N is deduced from the array, so the copy knows the width of the field it fills. A pointer
  // would not compile here, which keeps a wrong width from slipping in.
  DcsAdpCopyText(field, DcsJsonText(object, key));
}

// The records hold their flags as 32-bit numbers, so the bool becomes exactly 1 or 0 and readers
// can test it against 0.
uint32_t DcsReadersFlag(const Json::Value& object, const char* key) { return DcsJsonBool(object, key) ? 1 : 0; }

// An EmMtDcsType value: 1 to 8 stay, anything else is 0.
uint32_t DcsReadersMtType(const Json::Value& object, const char* key) {
  const uint32_t type = DcsJsonU32(object, key);
  return type >= 1 && type <= 8 ? type : 0;
}

// 1 unless "confmode" is 1 (a missing one included).
uint32_t DcsReadersConfMode(const Json::Value& object) { return DcsJsonU32(object, "confmode") == 1 ? 0 : 1; }
// 1 only when "conftype" is 1.
uint32_t DcsReadersConfType(const Json::Value& object) { return DcsJsonU32(object, "conftype") == 1 ? 1 : 0; }
// 1 (document) only when the wire's "wbmode" is 2.
uint32_t DcsReadersWbMode(const Json::Value& value) { return DcsJsonU32(value) == 2 ? 1 : 0; }

// "success" as a flag, and "error_code" only when it is not successful.
void DcsReadersSuccess(const Json::Value& root, uint32_t* success, uint32_t* errorCode) {
  *success = DcsReadersFlag(root, "success");
  *errorCode = *success != 0 ? 0 : DcsJsonU32(root, "error_code");
}

void DcsReadersConfAddr(const Json::Value& root, TDcsAdpConfAddr* addr) {
  // The address sits in its own "confaddr" object, not at the top level. When that object is
  // missing, the three reads below give their defaults, so no check is needed first.
  const Json::Value& confaddr = DcsJsonObject(root, "confaddr");
  DcsReadersText(addr->m_achIp, confaddr, "ip");
  DcsReadersText(addr->m_achDomain, confaddr, "domain");
  addr->m_dwPort = DcsJsonU32(confaddr, "port");
}

// ---------------------------------------------------------------- boards

// The members of a whiteboard object, as bits: each reader names those it
// takes.
enum : uint32_t {
  // Each member has a bit of its own, because the masks below are joined with | and tested with &.
  // A new member needs a free bit, a line in DcsReadersBoard and a place in each mask whose
  // message carries it; without the last it is never read.
  kDcsReadersWbName = 1u << 0,
  kDcsReadersWbMode = 1u << 1,
  kDcsReadersWbPageNum = 1u << 2,
  kDcsReadersWbCreateTime = 1u << 3,
  kDcsReadersWbIndex = 1u << 4,
  kDcsReadersWbPageId = 1u << 5,
  kDcsReadersWbCreator = 1u << 6,
  kDcsReadersWbWidth = 1u << 7,
  kDcsReadersWbHeight = 1u << 8,
  kDcsReadersWbSerialNumber = 1u << 9,
  kDcsReadersWbUploadUrl = 1u << 10,
  kDcsReadersWbElementUrl = 1u << 11,
  kDcsReadersWbDownloadUrl = 1u << 12,
  kDcsReadersWbAnonyId = 1u << 13,
};

// What ReadDcsAdpBoardInfo takes (no upload URL).
constexpr uint32_t kDcsReadersBoardInfoFields =
    kDcsReadersWbMode | kDcsReadersWbCreateTime | kDcsReadersWbIndex | kDcsReadersWbElementUrl |
    kDcsReadersWbPageNum | kDcsReadersWbName | kDcsReadersWbDownloadUrl | kDcsReadersWbPageId |
    kDcsReadersWbCreator | kDcsReadersWbAnonyId | kDcsReadersWbWidth | kDcsReadersWbHeight |
    kDcsReadersWbSerialNumber;
// What each entry of ReadDcsAdpBoardList takes (no page id, no upload or
// download URL).
constexpr uint32_t kDcsReadersBoardListFields =
    kDcsReadersWbMode | kDcsReadersWbCreateTime | kDcsReadersWbIndex | kDcsReadersWbElementUrl |
    kDcsReadersWbPageNum | kDcsReadersWbName | kDcsReadersWbCreator | kDcsReadersWbAnonyId | kDcsReadersWbWidth |
    kDcsReadersWbHeight | kDcsReadersWbSerialNumber;
// A new board (answer and notice): no page id, no download URL.
constexpr uint32_t kDcsReadersNewBoardFields =
    kDcsReadersWbName | kDcsReadersWbMode | kDcsReadersWbPageNum | kDcsReadersWbCreateTime | kDcsReadersWbIndex |
    kDcsReadersWbCreator | kDcsReadersWbHeight | kDcsReadersWbWidth | kDcsReadersWbAnonyId |
    kDcsReadersWbSerialNumber | kDcsReadersWbUploadUrl | kDcsReadersWbElementUrl;
// A switched board: of the URLs only the element URL.
constexpr uint32_t kDcsReadersSwitchFields =
    kDcsReadersWbName | kDcsReadersWbMode | kDcsReadersWbPageNum | kDcsReadersWbCreateTime | kDcsReadersWbIndex |
    kDcsReadersWbPageId | kDcsReadersWbCreator | kDcsReadersWbWidth | kDcsReadersWbHeight |
    kDcsReadersWbSerialNumber | kDcsReadersWbElementUrl | kDcsReadersWbAnonyId;

// With `kindChecked`, a member is taken only when it has its kind (an
// integer for a number, a string for a text); otherwise as the typed reads
// convert it.
class DcsReadersBoardReader {
 public:
  // Keeps a reference to the board object, not a copy, so the reader must not outlive the parsed
  // message. DcsReadersBoard uses it only within one call.
  DcsReadersBoardReader(const Json::Value& wb, bool kindChecked) : wb_(wb), kindChecked_(kindChecked) {}

  template <size_t N>
  void Text(char (&field)[N], const char* key) const {
    const Json::Value* value = DcsJsonFind(wb_, key);
    // Returning here leaves the field as it was, which is empty in a zeroed record. With
    // kindChecked a "wbname" of 12 is skipped; without it the number goes to DcsJsonText to
    // convert.
    if (value == nullptr || (kindChecked_ && !value->isString())) return;
    DcsAdpCopyText(field, DcsJsonText(*value));
  }
  // `convert` lets one method serve both plain numbers and mapped ones such as "wbmode". The
  // parameter's type also picks the one-argument overload of DcsJsonU32.
  void Number(uint32_t* field, const char* key, uint32_t (*convert)(const Json::Value&) = &DcsJsonU32) const {
    const Json::Value* value = DcsJsonFind(wb_, key);
    // isIntegral goes by the value and not by how it is written: 3 and 3.0 pass, while 3.5 and the
    // string "3" are skipped and the field keeps its zero.
    if (value == nullptr || (kindChecked_ && !value->isIntegral())) return;
    *field = convert(*value);
  }

 private:
  const Json::Value& wb_;
  bool kindChecked_;
};

// Fills only the members named in `fields`, whatever else the message carries. With
// kDcsReadersBoardListFields, for example, a "wbpageid" of 7 is ignored and m_dwPageId stays 0.
// The board must be zeroed by the caller, since neither an unnamed nor a missing member is
// written. The conference number is not among the members read here.
void DcsReadersBoard(const Json::Value& wb, uint32_t fields, bool kindChecked, TDcsAdpBoardInfo* board) {
  const DcsReadersBoardReader read(wb, kindChecked);
  if (fields & kDcsReadersWbName) read.Text(board->m_achWbName, "wbname");
  // The wire value is mapped, not copied: 2 becomes 1 (document) and any other number becomes 0. A
  // missing "wbmode" leaves the zero of the record, which reads the same as a board that is not a
  // document.
  if (fields & kDcsReadersWbMode) read.Number(&board->m_dwWbMode, "wbmode", &DcsReadersWbMode);
  if (fields & kDcsReadersWbPageNum) read.Number(&board->m_dwPageNum, "wbpagenum");
  if (fields & kDcsReadersWbCreateTime) read.Number(&board->m_dwCreateTime, "wbcreatetime");
  if (fields & kDcsReadersWbIndex) read.Text(board->m_achTabId, "wbindex");
  if (fields & kDcsReadersWbPageId) read.Number(&board->m_dwPageId, "wbpageid");
  if (fields & kDcsReadersWbCreator) read.Text(board->m_achCreator, "wbcreator");
  if (fields & kDcsReadersWbWidth) read.Number(&board->m_dwWidth, "wbwidth");
  if (fields & kDcsReadersWbHeight) read.Number(&board->m_dwHeight, "wbheight");
  if (fields & kDcsReadersWbSerialNumber) read.Number(&board->m_dwSerialNumber, "wbserialnumber");
  if (fields & kDcsReadersWbUploadUrl) read.Text(board->m_achUploadUrl, "uploadurl");
  if (fields & kDcsReadersWbElementUrl) read.Text(board->m_achElementUrl, "elementurl");
  if (fields & kDcsReadersWbDownloadUrl) read.Text(board->m_achDownloadUrl, "downloadurl");
  if (fields & kDcsReadersWbAnonyId) read.Number(&board->m_dwAnonyId, "wbanonyid");
}

// ---------------------------------------------------------------- shared pieces

void ReadDcsAdpResult(const Json::Value& root, TDcsAdpResult* result) {
  // An "error_code" sent along with a success is dropped: success true with code 5 is reported as
  // 1 and 0.
  DcsReadersSuccess(root, &result->m_bSuccess, &result->m_dwErrorCode);
  DcsReadersText(result->m_achConfE164, root, "confE164");
}

// Takes the board's "wbindex" from the top level of the message, while the new-board, delete and
// switch answers take it from the "whiteboard" object. It does not read "error_code";
// DcsReadersBoardAnswer adds that on failure.
void ReadDcsAdpBoardResult(const Json::Value& root, TDcsAdpBoardResult* result) {
  DcsReadersText(result->m_achConfE164, root, "confE164");
  DcsReadersText(result->m_achTabId, root, "wbindex");
  result->m_bSuccess = DcsReadersFlag(root, "success");
  const Json::Value* pageId = DcsJsonFind(DcsJsonObject(root, "whiteboard"), "wbpageid");
  // The page id is taken only when it is a whole number; otherwise it keeps the zero set by the
  // caller.
  if (pageId != nullptr && pageId->isIntegral()) result->m_dwPageId = DcsJsonU32(*pageId);
}

// The kind-checked read of a single board, shared by the get answers, the switch answer and the
// current-board notice, so a change of its mask reaches all of them.
void ReadDcsAdpBoardInfo(const Json::Value& root, TDcsAdpBoardInfo* board) {
  DcsReadersBoard(DcsJsonObject(root, "whiteboard"), kDcsReadersBoardInfoFields, true, board);
}

// Fills the conference number and the boards in the order of the message. An entry with missing or
// mistyped members still keeps its place and is counted, so index i of the message is index i of
// the record.
void ReadDcsAdpBoardList(const Json::Value& root, TDcsAdpGetAllBoard* boards) {
  DcsReadersText(boards->m_achConfE164, root, "confE164");
  const Json::Value& list = DcsJsonArray(root, "whiteboardlist");
  // The clip protects m_atBoard, which has a fixed size: of 70 boards the first 65 are kept and
  // the count is 65. The explicit template argument gives both sides of std::min the same type.
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(list.size(), kDcsAdpMaxBoards);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    DcsReadersBoard(list[i], kDcsReadersBoardListFields, true, &boards->m_atBoard[i]);
  }
  boards->m_dwCount = count;
}

// Fills one record from two lists, "userlist" and "operlist". Both write to the same m_atUser
// slots by index, so the order of the loops matters: the operator loop runs last, and its number
// and terminal type stand wherever both lists have an entry. m_bOnline comes from the operator
// loop alone.
void ReadDcsAdpUserInfos(const Json::Value& root, TDcsAdpUserInfos* infos) {
  DcsReadersText(infos->m_achConfE164, root, "confE164");
  const Json::Value& users = DcsJsonArray(root, "userlist");
  const Json::ArrayIndex userCount = std::min<Json::ArrayIndex>(users.size(), kDcsAdpMaxUsers);
  for (Json::ArrayIndex i = 0; i < userCount; ++i) {
    TDcsAdpConfUserInfo& user = infos->m_atUser[i];
    DcsReadersText(user.m_achName, users[i], "username");
    DcsReadersText(user.m_achE164, users[i], "userE164");
    user.m_emMtType = DcsReadersMtType(users[i], "mttype");
  }
  // The count is that of the operator list, read over the user list.
  const Json::Value& opers = DcsJsonArray(root, "operlist");
  // Clipped on its own, since its length does not depend on that of the user list; both loops must
  // stay within the 33 slots.
  const Json::ArrayIndex operCount = std::min<Json::ArrayIndex>(opers.size(), kDcsAdpMaxUsers);
  for (Json::ArrayIndex i = 0; i < operCount; ++i) {
    TDcsAdpConfUserInfo& user = infos->m_atUser[i];
    DcsReadersText(user.m_achE164, opers[i], "userE164");
    user.m_emMtType = DcsReadersMtType(opers[i], "mttype");
    user.m_bOnline = DcsReadersFlag(opers[i], "online");
  }
  infos->m_dwCount = operCount;
}

// Reads what identifies a picture: conference, board, page and picture entity. m_achPicUrl is left
// empty on purpose of use: the callers fill it, since the key is "downloadurl" or "uploadurl"
// depending on the message.
void ReadDcsAdpImageUrl(const Json::Value& root, TDcsAdpImageUrl* image) {
  const Json::Value& wb = DcsJsonObject(root, "whiteboard");
  image->m_dwPageId = DcsJsonU32(wb, "wbpageid");
  DcsReadersText(image->m_achTabId, wb, "wbindex");
  DcsReadersText(image->m_achConfE164, root, "confE164");
  DcsReadersText(image->m_achPicEntityId, wb, "wbpicentityid");
}

// "confname", "confE164" and the one "user" of a member notice.
void DcsReadersUserInfo(const Json::Value& root, TDcsAdpUserInfo* info) {
  // The conference members are at the top level, while the person is in the nested "user" object.
  // The caller zeroes the record first.
  DcsReadersText(info->m_achConfE164, root, "confE164");
  DcsReadersText(info->m_achConfName, root, "confname");
  const Json::Value& user = DcsJsonObject(root, "user");
  DcsReadersText(info->m_tUser.m_achName, user, "username");
  DcsReadersText(info->m_tUser.m_achE164, user, "userE164");
  info->m_tUser.m_emMtType = DcsReadersMtType(user, "mttype");
}

// Reports one record. T must be the record itself: passing a pointer would compile too, but sizeof
// would then give the size of the pointer. The callback gets the address of the caller's local
// record, valid only until the reader returns.
template <class T>
void DcsReadersReport(uint32_t type, const T& record) {
  DcsAdp::ReportResult(type, &record, sizeof record);
}

// Reports a result together with a second record, given by pointer. The size comes from the type
// E, so the pointer must keep its real record type and not be cast to void* before the call.
template <class T, class E>
void DcsReadersReport(uint32_t type, const T& record, const E* extra) {
  // A null `extra` is reported with size 0, so address and size always agree.
  DcsAdp::ReportResult(type, &record, sizeof record, extra, extra != nullptr ? sizeof *extra : 0);
}

// The plain answers: a TDcsAdpResult by ReadDcsAdpResult.
void DcsReadersPlainResult(uint32_t type, const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  // This also fills the conference number, on failure as well as on success, so the receiver can
  // tell which conference a refusal belongs to.
  ReadDcsAdpResult(root, &result);
  DcsReadersReport(type, result);
}

// Success and error code alone (the conference number stays empty).
void DcsReadersRegistrationResult(uint32_t type, const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  DcsReadersReport(type, result);
}

// The conference number alone: the text, its length the number of its
// characters.
void DcsReadersConfE164Text(uint32_t type, const Json::Value& root) {
  // Room for 64 characters and the terminator. The array starts as zeros, so an absent number
  // gives an empty text.
  char achConfE164[65] = {};
  DcsReadersText(achConfE164, root, "confE164");
  // The length leaves out the terminator, unlike the other reports, which send the size of a whole
  // record. A number of 7 characters is sent with length 7, an empty one with 0.
  DcsAdp::ReportResult(type, achConfE164, static_cast<uint32_t>(std::strlen(achConfE164)));
}

void DcsReadersUserInfos(uint32_t type, const Json::Value& root) {
  // The record has room for 33 users and is built on the stack, unlike the far larger board lists,
  // which the readers allocate.
  TDcsAdpUserInfos infos;
  DcsAdpZeroRecord(infos);
  ReadDcsAdpUserInfos(root, &infos);
  DcsReadersReport(type, infos);
}

// Get-whiteboard and get-current-whiteboard answers.
void DcsReadersBoardAnswer(uint32_t type, const Json::Value& root) {
  TDcsAdpBoardResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpBoardResult(root, &result);
  if (result.m_bSuccess == 0) {
    // Needed here because ReadDcsAdpBoardResult leaves the error code alone. A refusal is sent
    // without a board record; on success the code keeps its zero.
    result.m_dwErrorCode = DcsJsonU32(root, "error_code");
    DcsReadersReport(type, result);
    return;
  }
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  ReadDcsAdpBoardInfo(root, &board);
  DcsReadersReport(type, result, &board);
}

// ---------------------------------------------------------------- readers

void OnDCSAdpUserRegistRsp(const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  // Stored before the token is read back below, so a successful registration reports the new
  // token. After a failure the adapter's token is unchanged and the earlier one is reported.
  if (result.m_bSuccess != 0) DcsAdp::SetAccountToken(DcsJsonText(root, "account_token").c_str());
  // The adapter's token goes along whether or not the registration succeeded.
  char achAccountToken[kDcsAdpTokenWidth] = {};
  DcsAdpCopyText(achAccountToken, DcsAdp::GetAccountToken());
  // The token is sent at the full width of its array, not at its text length; the receiver finds
  // the end by the terminator.
  DcsAdp::ReportResult(emDcsAdpUserRegistRsp, &result, sizeof result, achAccountToken, sizeof achAccountToken);
}

// Updating and ending a registration report the outcome alone; unlike OnDCSAdpUserRegistRsp,
// neither reader calls SetAccountToken.
void OnDCSAdpUserUpdateRegRsp(const Json::Value& root) { DcsReadersRegistrationResult(emDcsAdpUserUpdateRegRsp, root); }
void OnDCSAdpUserUnRegRsp(const Json::Value& root) { DcsReadersRegistrationResult(emDcsAdpUserUnRegRsp, root); }

void OnDCSAdpCreateConfRsp(const Json::Value& root) {
  TDcsAdpCreateConfResult result;
  DcsAdpZeroRecord(result);
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  // On failure the details stay zero. That matters for m_dwConfMode: 0 is also what a "confmode"
  // of 1 gives, while a success without "confmode" gives 1. The fields mean something only when
  // m_bSuccess is set.
  if (result.m_bSuccess != 0) {
    DcsReadersText(result.m_achConfName, root, "confname");
    DcsReadersConfAddr(root, &result.m_tConfAddr);
    result.m_dwConfMode = DcsReadersConfMode(root);
    result.m_dwConfType = DcsReadersConfType(root);
  }
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpCreateConfRsp] Success = %d", static_cast<int>(result.m_bSuccess));
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpCreateConfRsp] ConfE164 = %s", DcsLogText(result.m_achConfE164).c_str());
  DcsReadersReport(emDcsAdpCreateConfRsp, result);
}

// A command from the server and not an answer, so there is no success flag: the conference number
// and address are read and reported as they come.
void OnDCSAdpInviteConfCmd(const Json::Value& root) {
  TDcsAdpInviteUsr invite;
  DcsAdpZeroRecord(invite);
  DcsReadersText(invite.m_achConfE164, root, "confE164");
  DcsReadersConfAddr(root, &invite.m_tConfAddr);
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpInviteConfCmd] ConfE164 = %s ",
              DcsLogText(invite.m_achConfE164).c_str());
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpInviteConfCmd] Ip = %s", DcsLogText(invite.m_tConfAddr.m_achIp).c_str());
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpInviteConfCmd] Domain = %s",
              DcsLogText(invite.m_tConfAddr.m_achDomain).c_str());
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpInviteConfCmd] Port = %d", static_cast<int>(invite.m_tConfAddr.m_dwPort));
  DcsReadersReport(emDcsAdpInviteConfCmd, invite);
}

void OnDCSAdpJoinConfRsp(const Json::Value& root) {
  TDcsAdpJoinConfResult result;
  DcsAdpZeroRecord(result);
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  // The name, mode, type and the user's own roles are read only after a successful join. The
  // answer's address, if it has one, is not taken; that comes with the create answer, the
  // invitation or the address answer.
  if (result.m_bSuccess != 0) {
    DcsReadersText(result.m_achConfName, root, "confname");
    result.m_dwConfType = DcsReadersConfType(root);
    result.m_dwConfMode = DcsReadersConfMode(root);
    result.m_bIsOper = DcsReadersFlag(root, "isoper");
    result.m_bIsConfAdmin = DcsReadersFlag(root, "isconfadmin");
  }
  DcsReadersReport(emDcsAdpJoinConfRsp, result);
}

// These answers carry nothing beyond outcome and conference number, so they share
// DcsReadersPlainResult and differ only in the type reported.
void OnDCSAdpQuitConfRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpQuitConfRsp, root); }
void OnDCSAdpReleaseConfRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpReleaseConfRsp, root); }
void OnDCSAdpAddUserRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpAddUserRsp, root); }
void OnDCSAdpDelUserRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpDelUserRsp, root); }

void OnDCSAdpSetConfInfoRsp(const Json::Value& root) {
  TDcsAdpSetConfInfoResult result;
  DcsAdpZeroRecord(result);
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  if (result.m_bSuccess != 0) {
    DcsReadersText(result.m_achConfName, root, "confname");
    result.m_dwConfMode = DcsReadersConfMode(root);
    result.m_dwConfType = DcsReadersConfType(root);
  }
  // Read outside the success branch, so a refused change still names its conference.
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersReport(emDcsAdpSetConfInfoRsp, result);
}

void OnDCSAdpAddOperatorRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpAddOperatorRsp, root); }
void OnDCSAdpDelOperatorRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpDelOperatorRsp, root); }
void OnDCSAdpApplyOperRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpApplyOperRsp, root); }
void OnDCSAdpCancelOperRsp(const Json::Value& root) { DcsReadersPlainResult(emDcsAdpCancelOperRsp, root); }

void OnDCSAdpGetUserListRsp(const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpResult(root, &result);
  // A refused request reports the result alone. The receiver must therefore check m_bSuccess
  // before it looks for a user list.
  if (result.m_bSuccess == 0) {
    DcsReadersReport(emDcsAdpGetUserListRsp, result);
    return;
  }
  TDcsAdpGetUserList list;
  DcsAdpZeroRecord(list);
  const Json::Value& users = DcsJsonArray(root, "userlist");
  // The clipped count is stored first and then bounds the loop, so it matches the slots filled: 40
  // users give 33, 5 give 5. Here one list carries online state and roles per user, and no
  // operator list is merged in.
  list.m_dwCount = std::min<Json::ArrayIndex>(users.size(), kDcsAdpMaxUsers);
  for (Json::ArrayIndex i = 0; i < list.m_dwCount; ++i) {
    TDcsAdpConfUserInfo& user = list.m_atUser[i];
    DcsReadersText(user.m_achName, users[i], "username");
    DcsReadersText(user.m_achE164, users[i], "userE164");
    user.m_bOnline = DcsReadersFlag(users[i], "online");
    user.m_bIsOper = DcsReadersFlag(users[i], "isoper");
    user.m_bIsConfAdmin = DcsReadersFlag(users[i], "isconfadmin");
    user.m_emMtType = DcsReadersMtType(users[i], "mttype");
  }
  DcsReadersReport(emDcsAdpGetUserListRsp, result, &list);
}

void OnDCSAdpNewWhiteBoardRsp(const Json::Value& root) {
  const Json::Value& wb = DcsJsonObject(root, "whiteboard");
  TDcsAdpBoardResult result;
  DcsAdpZeroRecord(result);
  DcsReadersText(result.m_achConfE164, root, "confE164");
  // Read before the success check, so a refusal also carries the board's index if the server sent
  // one.
  DcsReadersText(result.m_achTabId, wb, "wbindex");
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  if (result.m_bSuccess == 0) {
    DcsReadersReport(emDcsAdpNewWhiteBoardRsp, result);
    return;
  }
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  // Not kind-checked, so the typed reads convert what they can, as in the notice of a new board.
  // The mask takes an upload URL and no page id.
  DcsReadersBoard(wb, kDcsReadersNewBoardFields, false, &board);
  DcsReadersReport(emDcsAdpNewWhiteBoardRsp, result, &board);
}

void OnDCSAdpDelWhiteBoardRsp(const Json::Value& root) {
  TDcsAdpBoardResult result;
  DcsAdpZeroRecord(result);
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  // Only the index identifies the deleted board. The page id is not read and stays 0.
  DcsReadersText(result.m_achTabId, DcsJsonObject(root, "whiteboard"), "wbindex");
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersReport(emDcsAdpDelWhiteBoardRsp, result);
}

void OnDCSAdpDelAllWhiteBoardRsp(const Json::Value& root) {
  TDcsAdpBoardResult result;
  DcsAdpZeroRecord(result);
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  // The answer concerns every board of the conference, so m_achTabId stays empty.
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersReport(emDcsAdpDelAllWhiteBoardRsp, result);
}

void OnDCSAdpGetAllWhiteBoardRsp(const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpResult(root, &result);
  if (result.m_bSuccess == 0) {
    DcsReadersReport(emDcsAdpGetAllWhiteBoardRsp, result);
    return;
  }
  const auto boards = std::make_unique<TDcsAdpGetAllBoard>();  // too large for the socket task's stack
  DcsAdpZeroRecord(*boards);
  ReadDcsAdpBoardList(root, boards.get());
  // The list is freed when this reader returns, so its address is good only during the report.
  DcsReadersReport(emDcsAdpGetAllWhiteBoardRsp, result, boards.get());
}

void OnDCSAdpGetWhiteBoardRsp(const Json::Value& root) { DcsReadersBoardAnswer(emDcsAdpGetWhiteBoardRsp, root); }
void OnDCSAdpGetCurWhiteBoardRsp(const Json::Value& root) {
  DcsReadersBoardAnswer(emDcsAdpGetCurWhiteBoardRsp, root);
}

void OnDCSAdpSwitchRsp(const Json::Value& root) {
  const Json::Value& wb = DcsJsonObject(root, "whiteboard");
  TDcsAdpBoardResult result;
  DcsAdpZeroRecord(result);
  DcsReadersText(result.m_achConfE164, root, "confE164");
  DcsReadersText(result.m_achTabId, wb, "wbindex");
  // The page id is read on failure too, and without the whole-number check that
  // ReadDcsAdpBoardResult makes.
  result.m_dwPageId = DcsJsonU32(wb, "wbpageid");
  DcsReadersSuccess(root, &result.m_bSuccess, &result.m_dwErrorCode);
  if (result.m_bSuccess == 0) {
    DcsReadersReport(emDcsAdpSwitchRsp, result);
    return;
  }
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  // The answer uses the kind-checked board read, which also takes the download URL.
  // OnDCSAdpSwitchNtf reads the same object without that check and without that URL.
  ReadDcsAdpBoardInfo(root, &board);
  DcsReadersReport(emDcsAdpSwitchRsp, result, &board);
}

// Join, quit and operator-request notices fill the same TDcsAdpUserInfo; the reported type alone
// tells the receiver what happened.
void OnDCSAdpUserJoinConfNtf(const Json::Value& root) {
  TDcsAdpUserInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersUserInfo(root, &info);
  DcsReadersReport(emDcsAdpUserJoinConfNtf, info);
}

void OnDCSAdpUserQuitConfNtf(const Json::Value& root) {
  TDcsAdpUserInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersUserInfo(root, &info);
  DcsReadersReport(emDcsAdpUserQuitConfNtf, info);
}

void OnDCSAdpReleaseConfNtf(const Json::Value& root) { DcsReadersConfE164Text(emDcsAdpReleaseConfNtf, root); }
void OnDCSAdpAddUserFailNtf(const Json::Value& root) { DcsReadersUserInfos(emDcsAdpAddUserFailNtf, root); }
void OnDCSAdpDelUserFailNtf(const Json::Value& root) { DcsReadersUserInfos(emDcsAdpDelUserFailNtf, root); }

void OnDCSAdpUpdateConfInfoNtf(const Json::Value& root) {
  TDcsAdpConfInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersText(info.m_achConfE164, root, "confE164");
  DcsReadersText(info.m_achConfName, root, "confname");
  // A missing member is not reported as unchanged: a notice with only a new name gives mode 1 and
  // type 0, the defaults of the two helpers.
  info.m_dwConfMode = DcsReadersConfMode(root);
  info.m_dwConfType = DcsReadersConfType(root);
  DcsReadersReport(emDcsAdpUpdateConfInfoNtf, info);
}

void OnDCSAdpAddOperatorNtf(const Json::Value& root) { DcsReadersUserInfos(emDcsAdpAddOperatorNtf, root); }
void OnDCSAdpDelOperatorNtf(const Json::Value& root) { DcsReadersUserInfos(emDcsAdpDelOperatorNtf, root); }

void OnDCSAdpUserApplyOperNtf(const Json::Value& root) {
  TDcsAdpUserInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersUserInfo(root, &info);
  DcsReadersReport(emDcsAdpUserApplyOperNtf, info);
}

// The board is the only record, with no result before it, so the receiver must tell this notice
// from the new-board answer by its type.
void OnDCSAdpNewWhiteBoardNtf(const Json::Value& root) {
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  DcsReadersBoard(DcsJsonObject(root, "whiteboard"), kDcsReadersNewBoardFields, false, &board);
  DcsReadersReport(emDcsAdpNewWhiteBoardNtf, board);
}

// "fromE164" is at the top level and is kept apart from the conference number, while the board's
// index comes from the "whiteboard" object.
void OnDCSAdpDelWhiteBoardNtf(const Json::Value& root) {
  TDcsAdpDelWhiteBoardInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersText(info.m_achConfE164, root, "confE164");
  DcsReadersText(info.m_achTabId, DcsJsonObject(root, "whiteboard"), "wbindex");
  DcsReadersText(info.m_achFromE164, root, "fromE164");
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpDelWhiteBoardNtf], ConfE164 = %s ", DcsLogText(info.m_achConfE164).c_str());
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpDelWhiteBoardNtf], WbIndex = %s ", DcsLogText(info.m_achTabId).c_str());
  MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpDelWhiteBoardNtf], FromE164 = %s", DcsLogText(info.m_achFromE164).c_str());
  DcsReadersReport(emDcsAdpDelWhiteBoardNtf, info);
}

// Uses the record of the single delete with m_achTabId left empty, since no one board is named.
void OnDCSAdpDelAllWhiteBoardNtf(const Json::Value& root) {
  TDcsAdpDelWhiteBoardInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersText(info.m_achConfE164, root, "confE164");
  DcsReadersText(info.m_achFromE164, root, "fromE164");
  DcsReadersReport(emDcsAdpDelAllWhiteBoardNtf, info);
}

void OnDCSAdpSwitchNtf(const Json::Value& root) {
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  DcsReadersBoard(DcsJsonObject(root, "whiteboard"), kDcsReadersSwitchFields, false, &board);
  DcsReadersReport(emDcsAdpSwitchNtf, board);
}

// Notice and answer differ only in the type passed on; OnDCSAdpDrawEntityResult does the work for
// both.
void OnDCSAdpDrawEntityNtf(const Json::Value& root) { OnDCSAdpDrawEntityResult(emDcsAdpDrawEntityNtf, root); }
void OnDCSAdpDrawEntityRsp(const Json::Value& root) { OnDCSAdpDrawEntityResult(emDcsAdpDrawEntityRsp, root); }

void OnDCSAdpCurrentWhiteBoardNtf(const Json::Value& root) {
  TDcsAdpBoardInfo board;
  DcsAdpZeroRecord(board);
  // Kind-checked like the get answers, unlike the notices of a new or switched board.
  ReadDcsAdpBoardInfo(root, &board);
  DcsReadersReport(emDcsAdpCurrentWhiteBoardNtf, board);
}

void OnDCSAdpGetConfAddrRsp(const Json::Value& root) {
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpResult(root, &result);
  // An address record goes out only with a success, so a refusal cannot be mistaken for an address
  // with port 0.
  if (result.m_bSuccess == 0) {
    DcsReadersReport(emDcsAdpGetConfAddrRsp, result);
    return;
  }
  TDcsAdpConfAddr addr;
  DcsAdpZeroRecord(addr);
  DcsReadersConfAddr(root, &addr);
  DcsReadersReport(emDcsAdpGetConfAddrRsp, result, &addr);
}

void OnDCSAdpDownloadImageRsp(const Json::Value& root) {
  TDcsAdpImageUrl image;
  DcsAdpZeroRecord(image);
  ReadDcsAdpImageUrl(root, &image);
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpResult(root, &result);
  if (result.m_bSuccess != 0) DcsReadersText(image.m_achPicUrl, DcsJsonObject(root, "whiteboard"), "downloadurl");
  // The image record goes along on failure too, unlike the board answers, so the receiver can tell
  // which picture was refused; m_achPicUrl is then empty.
  DcsReadersReport(emDcsAdpDownloadImageRsp, result, &image);
}

void OnDCSAdpUploadImageRsp(const Json::Value& root) {
  TDcsAdpImageUrl image;
  DcsAdpZeroRecord(image);
  ReadDcsAdpImageUrl(root, &image);
  TDcsAdpResult result;
  DcsAdpZeroRecord(result);
  ReadDcsAdpResult(root, &result);
  if (result.m_bSuccess != 0) {
    // The upload answer gives its address under "uploadurl", the download answer under
    // "downloadurl"; both end up in m_achPicUrl.
    DcsReadersText(image.m_achPicUrl, DcsJsonObject(root, "whiteboard"), "uploadurl");
    MT_LOG_INFO(kDcsReadersModule, "[OnDCSAdpUploadImageRsp] tImageUrl.m_achPicUrl = %s",
                DcsReadersLogUrl(image.m_achPicUrl).c_str());
  }
  DcsReadersReport(emDcsAdpUploadImageRsp, result, &image);
}

void OnDCSAdpDownloadImageNtf(const Json::Value& root) {
  TDcsAdpImageUrl image;
  DcsAdpZeroRecord(image);
  ReadDcsAdpImageUrl(root, &image);
  // A notice has no success flag, so the URL is read unconditionally and is empty if the message
  // has none.
  DcsReadersText(image.m_achPicUrl, DcsJsonObject(root, "whiteboard"), "downloadurl");
  DcsReadersReport(emDcsAdpDownloadImageNtf, image);
}

// Reports only which picture is meant; m_achPicUrl stays empty.
void OnDCSAdpUploadImageNtf(const Json::Value& root) {
  TDcsAdpImageUrl image;
  DcsAdpZeroRecord(image);
  ReadDcsAdpImageUrl(root, &image);
  DcsReadersReport(emDcsAdpUploadImageNtf, image);
}

// Takes just the number and terminal type of the user, so the user's name and the conference name
// stay empty, unlike in the notices read by DcsReadersUserInfo.
void OnDCSAdpRejectOperNtf(const Json::Value& root) {
  TDcsAdpUserInfo info;
  DcsAdpZeroRecord(info);
  DcsReadersText(info.m_achConfE164, root, "confE164");
  const Json::Value& user = DcsJsonObject(root, "user");
  DcsReadersText(info.m_tUser.m_achE164, user, "userE164");
  info.m_tUser.m_emMtType = DcsReadersMtType(user, "mttype");
  DcsReadersReport(emDcsAdpRejectOperNtf, info);
}

// These three notices only name a conference, so the receiver gets plain text and its length, not
// a record.
void OnDCSAdpDropConfCallNtf(const Json::Value& root) { DcsReadersConfE164Text(emDcsAdpDropConfCallNtf, root); }
void OnDCSAdpJoinCascadeConfNtf(const Json::Value& root) {
  DcsReadersConfE164Text(emDcsAdpJoinCascadeConfNtf, root);
}
void OnDCSAdpCascadeDelAllWhiteBoardNtf(const Json::Value& root) {
  DcsReadersConfE164Text(emDcsAdpCascadeDelAllWhiteBoardNtf, root);
}

void OnDCSAdpDataSyncNtf(const Json::Value& root) {
  const auto boards = std::make_unique<TDcsAdpGetAllBoard>();  // too large for the socket task's stack
  DcsAdpZeroRecord(*boards);
  ReadDcsAdpBoardList(root, boards.get());
  // The board list is the first and only record here, while OnDCSAdpGetAllWhiteBoardRsp sends it
  // second, after a result. The size is that of the record, not of the pointer.
  DcsAdp::ReportResult(emDcsAdpDataSyncNtf, boards.get(), sizeof *boards);
}

// ---------------------------------------------------------------- the table

struct TDcsReadersRow {
  // Compared whole and with case, so it must match the server's spelling exactly.
  const char* msgtype;
  void (*reader)(const Json::Value& root);
};

// Searched from the top, and the first match wins, so a second row with the same msgtype would
// never be reached. A new message needs its reader above and a row here.
constexpr TDcsReadersRow kDcsReadersRows[] = {
    {"DCS_MT_USER_REGIST_RSP", &OnDCSAdpUserRegistRsp},
    {"DCS_MT_USER_UPDATEREG_RSP", &OnDCSAdpUserUpdateRegRsp},
    {"DCS_MT_USER_UNREG_RSP", &OnDCSAdpUserUnRegRsp},
    {"DCS_MT_CREATE_CONF_RSP", &OnDCSAdpCreateConfRsp},
    {"DCS_MT_INVITE_CONF_CMD", &OnDCSAdpInviteConfCmd},
    {"DCS_MT_JOIN_CONF_RSP", &OnDCSAdpJoinConfRsp},
    {"DCS_MT_QUIT_CONF_RSP", &OnDCSAdpQuitConfRsp},
    {"DCS_MT_RELEASE_CONF_RSP", &OnDCSAdpReleaseConfRsp},
    {"DCS_MT_ADD_USER_RSP", &OnDCSAdpAddUserRsp},
    {"DCS_MT_DEL_USER_RSP", &OnDCSAdpDelUserRsp},
    {"DCS_MT_SET_CONFINFO_RSP", &OnDCSAdpSetConfInfoRsp},
    {"DCS_MT_ADD_OPERATOR_RSP", &OnDCSAdpAddOperatorRsp},
    {"DCS_MT_DEL_OPERATOR_RSP", &OnDCSAdpDelOperatorRsp},
    {"DCS_MT_APPLY_OPER_RSP", &OnDCSAdpApplyOperRsp},
    {"DCS_MT_CANCEL_OPER_RSP", &OnDCSAdpCancelOperRsp},
    {"DCS_MT_GET_USERLIST_RSP", &OnDCSAdpGetUserListRsp},
    {"DCS_MT_NEW_WHITEBOARD_RSP", &OnDCSAdpNewWhiteBoardRsp},
    {"DCS_MT_DEL_WHITEBOARD_RSP", &OnDCSAdpDelWhiteBoardRsp},
    {"DCS_MT_DEL_ALLWHITEBOARD_RSP", &OnDCSAdpDelAllWhiteBoardRsp},
    {"DCS_MT_GET_ALLWHITEBOARD_RSP", &OnDCSAdpGetAllWhiteBoardRsp},
    {"DCS_MT_GET_WHITEBOARD_RSP", &OnDCSAdpGetWhiteBoardRsp},
    {"DCS_MT_GET_CURWHITEBOARD_RSP", &OnDCSAdpGetCurWhiteBoardRsp},
    {"DCS_MT_SWITCH_RSP", &OnDCSAdpSwitchRsp},
    {"DCS_MT_USERJOIN_CONF_NTF", &OnDCSAdpUserJoinConfNtf},
    {"DCS_MT_USERQUIT_CONF_NTF", &OnDCSAdpUserQuitConfNtf},
    {"DCS_MT_RELEASE_CONF_NTF", &OnDCSAdpReleaseConfNtf},
    {"DCS_MT_ADDUSER_FAIL_NTF", &OnDCSAdpAddUserFailNtf},
    {"DCS_MT_DELUSER_FAIL_NTF", &OnDCSAdpDelUserFailNtf},
    {"DCS_MT_UPDATE_CONFINFO_NTF", &OnDCSAdpUpdateConfInfoNtf},
    {"DCS_MT_ADD_OPERATOR_NTF", &OnDCSAdpAddOperatorNtf},
    {"DCS_MT_DEL_OPERATOR_NTF", &OnDCSAdpDelOperatorNtf},
    {"DCS_MT_USER_APPLYOPER_NTF", &OnDCSAdpUserApplyOperNtf},
    {"DCS_MT_NEW_WHITEBOARD_NTF", &OnDCSAdpNewWhiteBoardNtf},
    {"DCS_MT_DEL_WHITEBOARD_NTF", &OnDCSAdpDelWhiteBoardNtf},
    {"DCS_MT_DEL_ALLWHITEBOARD_NTF", &OnDCSAdpDelAllWhiteBoardNtf},
    {"DCS_MT_SWITCH_NTF", &OnDCSAdpSwitchNtf},
    {"DCS_MT_DRAWENTITY_NTF", &OnDCSAdpDrawEntityNtf},
    {"DCS_MT_DRAWENTITY_RSP", &OnDCSAdpDrawEntityRsp},
    {"DCS_MT_CURRENT_WHITEBOARD_NTF", &OnDCSAdpCurrentWhiteBoardNtf},
    {"DCS_MT_GET_CONFADDR_RSP", &OnDCSAdpGetConfAddrRsp},
    {"DCS_MT_DOWNLOAD_IMAGE_RSP", &OnDCSAdpDownloadImageRsp},
    {"DCS_MT_UPLOAD_IMAGE_RSP", &OnDCSAdpUploadImageRsp},
    {"DCS_MT_DOWNLOADIMAGE_NTF", &OnDCSAdpDownloadImageNtf},
    {"DCS_MT_UPLOADIMAGE_NTF", &OnDCSAdpUploadImageNtf},
    {"DCS_MT_REJECT_OPER_NTF", &OnDCSAdpRejectOperNtf},
    {"DCS_MT_DROP_CONFCALL_NTF", &OnDCSAdpDropConfCallNtf},
    {"DCS_MT_JOIN_CASCADE_CONF_NTF", &OnDCSAdpJoinCascadeConfNtf},
    {"DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF", &OnDCSAdpCascadeDelAllWhiteBoardNtf},
    {"DCS_MT_DATA_SYNC_NTF", &OnDCSAdpDataSyncNtf},
};

}  // namespace

// Makes a text fit for one log line by cutting it to at most `limit` bytes and replacing control
// characters. The result is a new string, so the record or message itself is not changed.
std::string DcsLogText(std::string_view text, size_t limit) {
  if (text.size() > limit) {
    // text[cut] is the first byte dropped, and it exists because the text is longer than the
    // limit. Take 'a' followed by the two bytes C3 A9 with limit 2: text[2] is A9, a continuation
    // byte, so the cut moves to 1, where C3 starts the character, and only 'a' is kept.
    size_t cut = limit;
    // Not inside a UTF-8 sequence: back to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // A line feed or other control character becomes '?', so one text cannot break up the log.
    // Bytes from 0x80 up stay, which keeps UTF-8 text readable.
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return shown;
}

// Calls at most one reader. A msgtype without a row leaves its log line and nothing else: no
// record is built and no callback is made from here.
void MtDcsCallBackMsgHandle(const std::string& msgtype, const Json::Value& root) {
  const std::string logged = DcsLogText(msgtype, kDcsReadersLogTypeCut);
  MT_LOG_INFO(kDcsReadersModule, "[MtDcsCallBackMsgHandle] strEventId = %s", logged.c_str());
  for (const TDcsReadersRow& row : kDcsReadersRows) {
    // Compares the full msgtype, not the shortened copy made for the log, so the log's cut has no
    // effect on which reader is picked.
    if (msgtype == row.msgtype) {
      row.reader(root);
      return;
    }
  }
}
