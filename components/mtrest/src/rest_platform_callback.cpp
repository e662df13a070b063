// The platform-API response frame ApiCallBack_: cookies, success / XML error
// / transport failure, the dispatch table of the parsers, the error answers
// and the release of the request context.

#include "rest_platform_callback.h"

#include <google/protobuf/io/coded_stream.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <variant>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_org_task.h"
#include "rest_platform_account.h"
#include "rest_platform_meeting.h"
#include "rest_platform_notify.h"
#include "rest_platform_org.h"
#include "rest_platform_template.h"
#include "rest_push.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"
#include "zur/post.h"

namespace {

using TRestParserR = void (*)(const wbXmlElement*, const TRestRouteEntry*, uint16_t);
using TRestParserU = void (*)(const wbXmlElement*, const void*, const TRestRouteEntry*, uint16_t);
using TRestParserB = void (*)(const char*, uint32_t, const TRestRouteEntry*, uint16_t);
using TRestParserP = void (*)(const TRestRouteEntry*, uint16_t);
using TRestParserN = void (*)();
using TRestParser = std::variant<TRestParserR, TRestParserU, TRestParserB, TRestParserP, TRestParserN>;

struct TRestPlatformRow {
  const char* eventId;
  TRestParser parser;
  const char* finAnswer = nullptr;  // the closing answer of a paged list
};

// The answers read before any XML parsing: the push-message fetch (JSON)
// and the department download (JSON, queued for the organization task).
struct TRestPlatformRawRow {
  const char* eventId;
  TRestParserB parser;
  const char* finAnswer = nullptr;
};
constexpr TRestPlatformRawRow kRestPlatformRawRows[] = {
    {ev::Ev_MT_RestGetCometdMessage_Cmd,
     [](const char* body, uint32_t bodyLen, const TRestRouteEntry*, uint16_t) { OnGetCometdMessageNtf(body, bodyLen); }},
    {ev::Ev_MT_RestGetDepartmentAllUser_Req, &OnRestGetDepartmentAllUserRsp, ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp},
};

// The parsers of the platform API's XML answers by request event, tested in
// this order after the body parsed as XML with a root other than "errorCode";
// the first match wins. A name without a row gets no answer to its 200.
// finAnswer: the last closing answer of a paged list, posted after the
// error answer when a parser fails.
constexpr TRestPlatformRow kRestPlatformRows[] = {
    {ev::Ev_MT_RestGetPlatformAccountToken_Req, TRestParserR{&OnRestGetPlatformAccountTokenRsp}},
    {ev::Ev_MT_RestPlatformAPILogin_Req, TRestParserR{&OnRestPlatformAPILoginRsp}},
    {ev::Ev_MT_RestGetAccountInfo_Req, TRestParserU{&OnRestGetAccountInfoRsp}},
    {ev::Ev_MT_RestQueryUserInfo_Req, TRestParserR{&OnRestQueryUserInfoRsp}, ev::Ev_MT_RestQueryUserInfo_Fin_Rsp},
    {ev::Ev_MT_RestUserListByStr_Req, TRestParserU{&OnRestUserListByStrRsp}},
    {ev::Ev_MT_RestConditionQuery_Req, TRestParserR{&OnRestConditionQueryRsp}},
    {ev::Ev_MT_RestUpdateAccountInfo_Req, TRestParserU{&OnRestUpdateAccountInfoRsp}},
    {ev::Ev_MT_RestUpdatePassword_Req, TRestParserR{&OnRestUpdatePasswordRsp}},
    {ev::Ev_MT_RestMotifyUserPortrait_Req, TRestParserN{&OnRestMotifyUserPortraitRsp}},
    {ev::Ev_MT_RestResumeUserPortrait_Req, TRestParserR{&OnRestResumeUserPortraitRsp}},
    {ev::Ev_MT_RestUpdateBrief_Req, TRestParserR{&OnRestUpdateBriefRsp}},
    {ev::Ev_MT_RestPassWordByMail_Req, TRestParserR{&OnRestPassWordByMailRsp}},
    {ev::Ev_MT_RestGetSharedDirectoryVer_Req, TRestParserR{&OnRestGetSharedDirectoryVerRsp}},
    {ev::Ev_MT_RestGetSharedDirectory_Req, TRestParserR{&OnSharedDirectoryRsp}, ev::Ev_MT_RestGetSharedDirectory_Fin_Rsp},
    {ev::Ev_MT_RestGetDepartmentVersion_Req, TRestParserR{&OnRestGetDepartmentVersionRsp}},
    {ev::Ev_MT_RestGetDepartmentAll_Req, TRestParserR{&OnRestGetDepartmentAllRsp}, ev::Ev_MT_RestGetDepartmentAll_Fin_Rsp},
    {ev::Ev_MT_RestGetDepartmentCompany_Req, TRestParserR{&ptMTWbParse_Quor_Department},
     ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp},
    {ev::Ev_MT_RestGetDepartmentUser_Req, TRestParserR{&OnRestGetDepartmentUserRsp},
     ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp},
    {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, TRestParserR{&OnCompanyEmployeeCountRsp}},
    {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, TRestParserR{&OnRestGetUserDomainAddressBookForPageRsp}},
    {ev::Ev_MT_RestGetPersonalTemplateList_Req, TRestParserR{&OnGetPersonalTemplateListRsp},
     ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp},
    {ev::Ev_MT_RestGetPersonalTemplateByID_Req, TRestParserR{&OnGetPersonalTemplateByIDRsp}},
    {ev::Ev_MT_RestAddPersonalTemplate_Req, TRestParserR{&OnAddPersonalTemplateRsp}},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Req, TRestParserR{&OnUpdatePersonalTemplateRsp}},
    {ev::Ev_MT_RestDelPersonalTemplate_Req, TRestParserR{&OnDelPersonalTemplateRsp}},
    {ev::Ev_MT_RestGetPublicTemplateList_Req, TRestParserR{&OnGetPublicTemplateListRsp},
     ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp},
    {ev::Ev_MT_RestGetPublicTemplateByID_Req, TRestParserR{&OnGetPublicTemplateByIDRsp}},
    {ev::Ev_MT_RestAddPublicTemplate_Req, TRestParserR{&OnAddPublicTemplateRsp}},
    {ev::Ev_MT_RestUpdatePublicTemplate_Req, TRestParserR{&OnUpdatePublicTemplateRsp}},
    {ev::Ev_MT_RestDelPublicTemplate_Req, TRestParserR{&OnDelPublicTemplateRsp}},
    {ev::Ev_MT_RestGetAllMonitors_Req, TRestParserR{&OnGetAllMonitorsRsp}, ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp},
    {ev::Ev_MT_RestAppGetAllNotify_Req, TRestParserB{&OnAppGetAllNotifyRsp}},
    {ev::Ev_MT_RestAppClearNotify_Req, TRestParserP{&OnAppClearNotifyRsp}},
    {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, TRestParserP{&OnAppClearAllMeetingNotifyRsp}},
    {ev::Ev_MT_RestMeetingUnlock_Req, TRestParserP{&OnMeetingUnlockRsp}},
    {ev::Ev_MT_RestMeetingRegularFeed_Req, TRestParserR{&OnMeetingRegularFeedRsp}},
    {ev::Ev_MT_RestAddMeeting_Req, TRestParserR{&OnAddMeetingRsp}},
    {ev::Ev_MT_RestModifyMeeting_Req, TRestParserR{&OnModifyMeetingRsp}},
    {ev::Ev_MT_RestQueryFreeRooms_Req, TRestParserB{&OnQueryFreeRoomsRsp}, ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp},
    {ev::Ev_MT_RestQueryMeetingRegions_Req, TRestParserB{&OnQueryMeetingRegionsRsp},
     ev::Ev_MT_RestQueryMeetingRegions_Fin_Rsp},
    {ev::Ev_MT_RestLockMeetingRooms_Req, TRestParserB{&OnLockMeetingRoomsRsp}, ev::Ev_MT_RestLockMeetingRooms_Fin_Rsp},
    {ev::Ev_MT_RestStartMeetingNow_Req, TRestParserR{&OnStartMeetingNowRsp}},
    {ev::Ev_MT_RestGetNotifyById_Req, TRestParserR{&OnGetNotifyByIdRsp}},
    {ev::Ev_MT_RestGetMeetingInfo_Req, TRestParserR{&OnGetMeetingInfoRsp}, ev::Ev_MT_RestGetParticipants_Fin_Rsp},
    {ev::Ev_MT_RestGetUserDomain_Req, TRestParserR{&OnRestGetUserDomainRsp}, ev::Ev_MT_RestGetUserDomain_Fin_Rsp},
    {ev::Ev_MT_RestGetUserDomainDepartments_Req, TRestParserR{&OnRestGetUserDomainDepartmentsRsp},
     ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp},
    {ev::Ev_MT_RestGetAllUserDomainUser_Req, TRestParserB{&OnRestGetAllUserDomainUserRsp},
     ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp},
    {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, TRestParserR{&OnRestGetGroupAllDepartmentUserCountRsp}},
    {ev::Ev_MT_RestGetGroup_Req, TRestParserR{&OnRestGetGroupRsp}},
    {ev::Ev_MT_RestGetPublicGroupVersion_Req, TRestParserR{&OnRestGetPublicGroupVersionRsp}},
    {ev::Ev_MT_RestGetPublicGroup_Req, TRestParserR{&OnRestGetPublicGroupRsp}, ev::Ev_MT_RestGetPublicGroup_Fin_Rsp},
    {ev::Ev_MT_RestGetPublicGroupUser_Req, TRestParserR{&OnRestGetPublicGroupUserRsp},
     ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp},
};

const TRestPlatformRawRow* PlatformFindRawRow(std::string_view eventId) {
  for (const TRestPlatformRawRow& row : kRestPlatformRawRows) {
    if (eventId == row.eventId) return &row;
  }
  return nullptr;
}

const TRestPlatformRow* PlatformFindRow(std::string_view eventId) {
  for (const TRestPlatformRow& row : kRestPlatformRows) {
    if (eventId == row.eventId) return &row;
  }
  return nullptr;
}

// The requests whose XML error document carries an id of their own: the
// key of the id in the document and the answer that carries it.
struct TPlatformIdRow {
  const char* eventId;
  const char* idKey;
  const char* answer;
};
constexpr TPlatformIdRow kPlatformIdRows[] = {
    {ev::Ev_MT_RestMeetingRegularFeed_Req, "regularId", ev::Ev_MT_RestMeetingRegularFeed_Rsp},
    {ev::Ev_MT_RestGetMeetingInfo_Req, "meetingId", ev::Ev_MT_RestGetMeetingInfo_Rsp},
    {ev::Ev_MT_RestModifyMeeting_Req, "meetingId", ev::Ev_MT_RestModifyMeeting_Rsp},
};

constexpr uint32_t kPlatformHttpOk = 200;
constexpr uint32_t kPlatformHttpChallenge = 401;
constexpr char kPlatformDigestMarker[] = "WWW-Authenticate: Digest_SM3";

std::mutex g_platformRetryMutex;
std::function<void()> g_platformRetryPost;  // tests only

void PlatformPostRetryLogin() {
  {
    std::lock_guard<std::mutex> lock(g_platformRetryMutex);
    if (g_platformRetryPost) {
      g_platformRetryPost();
      return;
    }
  }
  if (ZurPost(kRestInsId, static_cast<uint16_t>(kRestRetryLoginEvent), nullptr, 0, 0, kRestInsId, 0, 2000) != 0) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] : retry login event not posted");
  }
}

// The header block as a terminated text.
std::string PlatformHeaderText(const char* header, uint32_t headerLen) {
  return header != nullptr ? std::string(header, headerLen) : std::string();
}

// The account record of an account-info answer from the request's saved structure.
mt::TMTAccountManagerSystem PlatformAccountRecord(const void* userData) {
  mt::TMTAccountManagerSystem record;
  const auto* account = static_cast<const TRestAccountUserData*>(userData);
  if (account == nullptr) return record;
  auto text = [](const char* field, size_t width) { return std::string(field, strnlen(field, width)); };
  record.set_username(text(account->username, sizeof(account->username)));
  record.set_password(text(account->password, sizeof(account->password)));
  record.set_bitmask(account->bitmask);
  record.set_mobilenum(text(account->mobilenum, sizeof(account->mobilenum)));
  record.set_extnum(text(account->extnum, sizeof(account->extnum)));
  record.set_seat(text(account->seat, sizeof(account->seat)));
  record.set_brief(text(account->brief, sizeof(account->brief)));
  record.set_position(text(account->position, sizeof(account->position)));
  record.set_male(account->male != 0);
  record.set_name(text(account->name, sizeof(account->name)));
  record.set_isadding(account->isadding != 0);
  record.set_apiaddr(text(account->apiaddr, sizeof(account->apiaddr)));
  record.set_contextid(account->contextid);
  record.set_email(text(account->email, sizeof(account->email)));
  return record;
}

// Both account-info answers of a failure: the IM one with the account record first.
void PlatformAccountInfoError(const TRestCallbackParam& param, uint32_t code, const wbXmlElement* root,
                              const char* nullText) {
  if (param.pUserData == nullptr) MT_LOG_ERROR(kRestModule, "%s", nullText);
  const mt::TMTAccountManagerSystem account = PlatformAccountRecord(param.pUserData);
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, code, param.emApiType, root, nullptr);
  RestPostAnswer(ev::Ev_MT_ImQueryAccountInfo_Rsp, param.ptRoute, param.wRouteNum, {&info, &account});
  RestPostAnswer(ev::Ev_MT_RestGetAccountInfo_Rsp, param.ptRoute, param.wRouteNum, {&info});
}

// The answer under the request's "_Rsp" name; nothing for other names.
void PlatformGenericError(const TRestCallbackParam& param, uint32_t code, const wbXmlElement* root) {
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, code, param.emApiType, root, nullptr);
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&info});
}

// The id the two id-carrying requests saved: the regular meeting of a
// feedback (a serialized TRegularFeed in 1024 bytes), the meeting of a
// meeting-information request (decimal text in 17 bytes).
uint32_t PlatformSavedId(const TRestCallbackParam& param, bool regularFeed) {
  if (param.pUserData == nullptr) {
    MT_LOG_ERROR(kRestModule, "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!", 0u,
                 0, 0u, 0, __FILE_NAME__, __LINE__);
    return 0;
  }
  if (regularFeed) {
    // The record is followed by zero bytes up to the buffer's end; a zero
    // tag ends the read, and what was read before it counts.
    google::protobuf::io::CodedInputStream in(static_cast<const uint8_t*>(param.pUserData),
                                              static_cast<int>(kPlatformRegularFeedBuf));
    mt::TRegularFeed feed;
    (void)feed.MergePartialFromCodedStream(&in);
    return feed.regularid();
  }
  const char* text = static_cast<const char*>(param.pUserData);
  const std::string digits(text, strnlen(text, kPlatformMeetingIdChars));
  return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
}

// Answers of the regular-meeting feedback and the meeting information when
// the body could not be read or no answer came: 10000 and the request's id.
void PlatformIdError(const TRestCallbackParam& param, bool regularFeed) {
  mt::TRestErrorInfo info;
  info.set_errorid(kRestErrUnreadable);
  info.set_apitype(mt::emPlatformAPI);
  AppendRestErrorParam(info, PlatformSavedId(param, regularFeed));
  RestPostAnswer(regularFeed ? ev::Ev_MT_RestMeetingRegularFeed_Rsp : ev::Ev_MT_RestGetMeetingInfo_Rsp,
                 param.ptRoute, param.wRouteNum, {&info});
}

bool PlatformIsLogin(const TRestCallbackParam& param) { return param.strEventId == ev::Ev_MT_RestPlatformAPILogin_Req; }

// XML error document (HTTP 200, root "errorCode").
void PlatformXmlError(const TRestCallbackParam& param, const wbXmlElement* root) {
  MT_LOG_ERROR(kRestModule, "[ApiCallBack_] xml error code[%d] strEventId[%s]", 200, param.strEventId.c_str());
  for (const TPlatformIdRow& row : kPlatformIdRows) {
    if (param.strEventId != row.eventId) continue;
    mt::TRestErrorInfo info;
    GetRestErrorInfo(info, 0, param.emApiType, root, row.idKey);
    RestPostAnswer(row.answer, param.ptRoute, param.wRouteNum, {&info});
    return;
  }
  if (param.strEventId == ev::Ev_MT_RestGetAccountInfo_Req) {
    PlatformAccountInfoError(param, 0, root, "[ApiCallBack_] : Ev_MT_RestGetAccountInfo_Rsp: Reply Error! ");
    return;
  }
  if (!RestAnswerName(param.strEventId).empty()) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_]: error_eventId: %s ", param.strEventId.c_str());
  }
  PlatformGenericError(param, 0, root);
  if (PlatformIsLogin(param)) RestOnLoginFinished(false);
}

// HTTP 200 whose body is not XML (or is cut short).
void PlatformNotXml(const TRestCallbackParam& param) {
  if (param.strEventId == ev::Ev_MT_RestMeetingRegularFeed_Req) {
    PlatformIdError(param, true);
  } else if (param.strEventId == ev::Ev_MT_RestGetMeetingInfo_Req) {
    PlatformIdError(param, false);
  } else if (param.strEventId == ev::Ev_MT_RestGetAllUserDomainUser_Req) {
    // The user-domain download is answered as its task answers a list it
    // cannot read: the error, then the list closed, so the requester stops waiting.
    RestPostErrorAnswer(ev::Ev_MT_RestGetAllUserDomainUser_Rsp, kRestErrUnreadable, mt::emPlatformAPI, param.ptRoute,
                        param.wRouteNum);
    RestPostAnswer(ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, param.ptRoute, param.wRouteNum, {});
  } else {
    PlatformGenericError(param, kRestErrUnreadable, nullptr);
    if (PlatformIsLogin(param)) RestOnLoginFinished(false);
  }
}

void PlatformLoginErrorAnswer(const TRestCallbackParam& param, uint32_t httpCode, uint32_t serverCode,
                              bool hasRoot) {
  MT_LOG_ERROR(kRestModule, "[ApiCallBack_] _RestPlatformAPILogin_Rsp error... ");
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, httpCode, param.emApiType, nullptr, nullptr);
  if (hasRoot && serverCode != 0) info.set_errorid(serverCode);
  RestPostAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp, param.ptRoute, param.wRouteNum, {&info});
  RestOnLoginFinished(false);
}

// Sends the saved login command again, so that the login handler answers the
// challenge. The command is copied under the lock and posted outside it.
void PlatformRepostLogin() {
  std::string encoded;
  {
    CRestLockGuard lock;
    g_tRestLoginMsg.Encode(encoded);
  }
  CMtMsg login;
  if (encoded.size() > kMtMsgMaxLen || !login.Decode(encoded.data(), static_cast<uint16_t>(encoded.size()))) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] saved login command unreadable");
    return;
  }
  PostToDispatch(login);
}

// Failure path of the platform login.
void PlatformLoginFailure(const TRestCallbackParam& param, uint32_t httpCode, const char* body, uint32_t bodyLen,
                          const char* header, uint32_t headerLen) {
  wbXmlElement* root = nullptr;
  if (body != nullptr && bodyLen > 0) root = wbXmlParse(std::string(body, bodyLen).c_str());
  uint32_t serverCode = 0;
  if (httpCode != kPlatformHttpChallenge) {
    PlatformLoginErrorAnswer(param, httpCode, serverCode, root != nullptr);
    wbXmlFree(root);
    return;
  }
  if (root != nullptr) {
    serverCode = static_cast<uint32_t>(wbXmlChildLong("code", root));
    MT_LOG_WARN(kRestModule, "[ApiCallBack_] 401, code: %d", static_cast<int>(serverCode));
  }
  if (headerLen == 0 || header == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] dwHeaderLen[%d] ", 0);
    // No challenge to answer and no answer to the requester: the login is over.
    RestOnLoginFinished(false);
  } else if (root != nullptr && serverCode >= 100004 && serverCode <= 100006) {
    PlatformLoginErrorAnswer(param, httpCode, serverCode, true);
  } else if (g_bRestDigestSent.load() != 0) {
    // The digest answer of this command was refused with a new challenge:
    // one round per command, so the login ends here with 401.
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] 401 after the digest answer: login refused");
    PlatformLoginErrorAnswer(param, httpCode, serverCode, root != nullptr);
  } else {
    const std::string headerText = PlatformHeaderText(header, headerLen);
    bool found = false;
    {
      CRestLockGuard lock;
      std::memset(&g_tRestDigest, 0, sizeof(g_tRestDigest));
      found = loWeibo_digest_parse_challenge(headerText.c_str(), headerText.size() + 1, kPlatformDigestMarker,
                                             &g_tRestDigest);
      if (found) {
        g_bRestHasCheckApsServerAuth = 1;
        g_bRestBussPlatform = 1;
      }
    }
    if (found) {
      PlatformRepostLogin();
    } else {
      // A 401 without a challenge we can answer: nothing to send again.
      PlatformLoginErrorAnswer(param, httpCode, serverCode, root != nullptr);
    }
  }
  wbXmlFree(root);
}

// Failure path: an HTTP code other than 200, or no body.
void PlatformFailure(const TRestCallbackParam& param, uint32_t httpCode, const char* body, uint32_t bodyLen,
                     const char* header, uint32_t headerLen) {
  const bool login = PlatformIsLogin(param);
  if (httpCode == kPlatformHttpChallenge && login && g_bRestDigestSent.load() == 0) {
    // The login's challenge: the first step of the digest round.
    MT_LOG_INFO(kRestModule, "[ApiCallBack_] error code[%d] strEventId[%s]", static_cast<int>(httpCode),
                param.strEventId.c_str());
  } else {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] error code[%d] strEventId[%s]", static_cast<int>(httpCode),
                 param.strEventId.c_str());
  }
  if (httpCode == 0 && (login || param.strEventId == ev::Ev_MT_RestGetPlatformAccountToken_Req)) {
    bool retry = false;
    {
      CRestLockGuard lock;
      retry = g_szRestPlatformHost[0] != '\0' && g_szAccountToken[0] != '\0';
    }
    if (retry) {
      mt::TU32 serverType;
      serverType.set_value(mt::emNiPlatform);
      mt::TU32 state;
      state.set_value(mt::emLogin_Err);
      RestPostAnswer(ev::Ev_MT_ServerState_Ntf, nullptr, 0, {&serverType, &state});
      MT_LOG_INFO(kRestModule, "[ApiCallBack_] : Ev_MT_ServerState_Ntf ");
      PlatformPostRetryLogin();
      MT_LOG_INFO(kRestModule, "[ApiCallBack_] : send  Ev_Rest_Timer_RetryLogin");
    }
  }
  if (param.strEventId == ev::Ev_MT_RestMeetingRegularFeed_Req) {
    PlatformIdError(param, true);
  } else if (param.strEventId == ev::Ev_MT_RestGetMeetingInfo_Req) {
    PlatformIdError(param, false);
  } else if (param.strEventId == ev::Ev_MT_RestGetAccountInfo_Req) {
    PlatformAccountInfoError(param, httpCode, nullptr, "[ApiCallBack_] : Ev_MT_RestGetAccountInfo_Rsp: NO Reply!");
  } else if (login) {
    PlatformLoginFailure(param, httpCode, body, bodyLen, header, headerLen);
  } else {
    PlatformGenericError(param, httpCode, nullptr);
  }
}

template <class... F>
struct PlatformOverloaded : F... {
  using F::operator()...;
};
template <class... F>
PlatformOverloaded(F...) -> PlatformOverloaded<F...>;  // clang 14 deduces no aggregate

// Success path (HTTP 200 with a body).
void PlatformSuccess(const TRestCallbackParam& param, const char* body, uint32_t bodyLen) {
  if (const TRestPlatformRawRow* raw = PlatformFindRawRow(param.strEventId)) {
    raw->parser(body, bodyLen, param.ptRoute, param.wRouteNum);
    return;
  }
  // The answer as a terminated text: a body may hold a zero byte of its own,
  // which ends the document early and so makes it unreadable, never longer.
  const std::string text(body, bodyLen);
  wbXmlElement* root = wbXmlParse(text.c_str());
  if (root == nullptr) {
    PlatformNotXml(param);
    return;
  }
  struct TRootFree {
    wbXmlElement* root;
    ~TRootFree() { wbXmlFree(root); }
  } rootFree{root};
  const char* name = wbXmlName(root);
  if (name != nullptr && std::strcmp(name, "errorCode") == 0) {
    PlatformXmlError(param, root);
    return;
  }
  const TRestPlatformRow* row = PlatformFindRow(param.strEventId);
  if (row == nullptr) return;
  const TRestRouteEntry* route = param.ptRoute;
  const uint16_t routeNum = param.wRouteNum;
  std::visit(PlatformOverloaded{
                 [&](TRestParserR fn) { fn(root, route, routeNum); },
                 [&](TRestParserU fn) { fn(root, param.pUserData, route, routeNum); },
                 [&](TRestParserB fn) { fn(text.data(), bodyLen, route, routeNum); },
                 [&](TRestParserP fn) { fn(route, routeNum); },
                 [&](TRestParserN fn) { fn(); },
             },
             row->parser);
}

}  // namespace

bool RestPlatformParserShape(std::string_view eventId, ERestParserShape& shape) {
  if (PlatformFindRawRow(eventId) != nullptr) {
    shape = ERestParserShape::kBody;
    return true;
  }
  const TRestPlatformRow* row = PlatformFindRow(eventId);
  if (row == nullptr) return false;
  static_assert(std::variant_size_v<TRestParser> == 5);
  constexpr ERestParserShape kShapes[] = {ERestParserShape::kRoot, ERestParserShape::kRootUserData,
                                          ERestParserShape::kBody, ERestParserShape::kRoute, ERestParserShape::kNone};
  shape = kShapes[row->parser.index()];
  return true;
}

std::vector<const char*> RestPlatformAnswerEvents() {
  std::vector<const char*> events;
  for (const TRestPlatformRow& row : kRestPlatformRows) events.push_back(row.eventId);
  for (const TPlatformIdRow& row : kPlatformIdRows) {
    if (PlatformFindRow(row.eventId) == nullptr) events.push_back(row.eventId);
  }
  for (const TRestPlatformRawRow& row : kRestPlatformRawRows) events.push_back(row.eventId);
  return events;
}

void RestPlatformSetRetryPostForTest(std::function<void()> post) {
  std::lock_guard<std::mutex> lock(g_platformRetryMutex);
  g_platformRetryPost = std::move(post);
}

void ApiCallBack_(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body, uint32_t bodyLen,
                  const char* header, uint32_t headerLen, void* userData) {
  if (headerLen != 0 && header != nullptr) {
    RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
  }
  auto* param = static_cast<TRestCallbackParam*>(userData);
  if (param == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] : pParam = NULL: Error! return!");
    return;
  }
  MT_LOG_DEBUG(kRestModule, "[ApiCallBack_ ] strEventId[%s] dwCode[%d], dwDataLen[%d] ", param->strEventId.c_str(),
               static_cast<int>(httpCode), static_cast<int>(bodyLen));
  if (transferError != 0) {
    MT_LOG_DEBUG(kRestModule, "[ApiCallBack_ ] strEventId[%s] transfer error %d", param->strEventId.c_str(),
                 transferError);
  }
  try {
    if (httpCode == kPlatformHttpOk && body != nullptr && bodyLen != 0) {
      PlatformSuccess(*param, body, bodyLen);
    } else {
      PlatformFailure(*param, httpCode, body, bodyLen, header, headerLen);
    }
  } catch (const std::exception& e) {
    // Nothing a parser meets may leave the network thread: the request gets
    // its error answer and the context is still freed.
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] strEventId[%s] answer unreadable: %s", param->strEventId.c_str(),
                 e.what());
    try {
      PlatformGenericError(*param, kRestErrUnreadable, nullptr);
      const TRestPlatformRow* row = PlatformFindRow(param->strEventId);
      const TRestPlatformRawRow* raw = PlatformFindRawRow(param->strEventId);
      const char* fin = row != nullptr ? row->finAnswer : raw != nullptr ? raw->finAnswer : nullptr;
      if (fin != nullptr) {
        RestPostAnswer(fin, param->ptRoute, param->wRouteNum, {});
      }
    } catch (const std::exception&) {
      MT_LOG_ERROR(kRestModule, "[ApiCallBack_] strEventId[%s] error answer lost", param->strEventId.c_str());
    }
    if (PlatformIsLogin(*param)) RestOnLoginFinished(false);
  }
  RestFreeCallbackParam(param);
}
