// The request builder: the rows of the requests the REST service sends and
// the one start that serves them.
//
// Paths and user data follow the platform's resources. Where the platform
// gives no method, parameter names or body, the choice is ours and marked
// "our design" below: POST bodies are forms; the meeting API takes its
// structured parameters as the JSON text of the request record in the form
// field "params"; the account token travels in the form field
// "account_token" of POST and PUT requests and in the header
// "X-Account-Token" of GET and DELETE requests (in the query only when the
// secrets-in-URL setting asks for it).

#include "rest_requests.h"

#include <google/protobuf/util/json_util.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_helpers.h"
#include "rest_meeting_api.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

constexpr char kRequestsTokenField[] = "account_token";
constexpr char kRequestsTokenHeader[] = "X-Account-Token";

bool RequestsNoParams(const CMtMsg& /*request*/, TRestRequestParts& /*parts*/) { return true; }

// Account token: the client record by the terminal model (our design: form
// fields named as the record's fields).
bool RequestsTokenParams(const CMtMsg& /*request*/, TRestRequestParts& parts) {
  mt::TOauth oauth;
  MakeRestOauth(oauth);
  parts.vecFields.emplace_back("oauth_consumer_key", oauth.oauth_consumer_key());
  parts.vecFields.emplace_back("oauth_consumer_secret", oauth.oauth_consumer_secret());
  return true;
}

// Platform login (our design: form fields "username" and "password").
bool RequestsLoginParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* login = request.GetBody<mt::TMTWeiboLogin>(0);
  if (login == nullptr || login->username().empty()) {
    parts.strError = "no user name";
    return false;
  }
  parts.vecFields.emplace_back("username", login->username());
  parts.vecFields.emplace_back("password", login->password());
  return true;
}

// Account information of a user (our design: GET with "account"); the
// request record is kept for the answer.
bool RequestsAccountInfoParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* account = request.GetBody<mt::TMTAccountManagerSystem>(0);
  if (account == nullptr) {
    parts.strError = "no account record";
    return false;
  }
  parts.vecFields.emplace_back("account", account->username());
  auto* kept = new TRestAccountUserData{};
  auto copy = [](auto& dst, const std::string& src) { std::strncpy(dst, src.c_str(), sizeof dst - 1); };
  copy(kept->username, account->username());
  copy(kept->password, account->password());
  kept->bitmask = account->bitmask();
  copy(kept->mobilenum, account->mobilenum());
  copy(kept->extnum, account->extnum());
  copy(kept->seat, account->seat());
  copy(kept->brief, account->brief());
  copy(kept->position, account->position());
  kept->male = account->male() ? 1 : 0;
  copy(kept->name, account->name());
  kept->isadding = account->isadding() ? 1 : 0;
  copy(kept->apiaddr, account->apiaddr());
  kept->contextid = account->contextid();
  copy(kept->email, account->email());
  parts.pUserData = kept;
  parts.emUserDataKind = ERestUserDataKind::kAccount;
  return true;
}

// An id becomes the last segment of the path, escaped; "." and ".." would
// still name another resource once the URL's dot segments are resolved.
bool RequestsTakePathId(const std::string& id, TRestRequestParts& parts) {
  if (id == "." || id == "..") {
    parts.strError = "bad id";
    return false;
  }
  parts.strPathId = id;
  return true;
}

// The id of the resource: a TString body.
bool RequestsIdParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* id = request.GetBody<mt::TString>(0);
  if (id == nullptr || id->value().empty()) {
    parts.strError = "no id";
    return false;
  }
  return RequestsTakePathId(id->value(), parts);
}

// An optional TString id.
bool RequestsOptionalIdParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* id = request.GetBody<mt::TString>(0);
  return id == nullptr || RequestsTakePathId(id->value(), parts);
}

// The request record as JSON text in "params" (our design); no body: no field.
bool RequestsJsonParams(const CMtMsg& request, TRestRequestParts& parts) {
  const google::protobuf::Message* body = request.GetBody(0);
  if (body == nullptr) return true;
  std::string json;
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  if (!google::protobuf::util::MessageToJsonString(*body, &json, options).ok()) {
    parts.strError = "record not convertible";
    return false;
  }
  parts.vecFields.emplace_back("params", json);
  return true;
}

// Conference name check (our design: the record's fields as query fields).
bool RequestsNameVerifyParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* verify = request.GetBody<mt::TConfNameVerify>(0);
  if (verify == nullptr) {
    parts.strError = "no TConfNameVerify";
    return false;
  }
  parts.vecFields.emplace_back("conf_name", verify->conf_name());
  if (!verify->meeting_id().empty()) parts.vecFields.emplace_back("meeting_id", verify->meeting_id());
  if (!verify->start_time().empty()) parts.vecFields.emplace_back("start_time", verify->start_time());
  if (!verify->end_time().empty()) parts.vecFields.emplace_back("end_time", verify->end_time());
  return true;
}

// Ongoing conferences (our design: "start", "count", "own_conf"); no body:
// the server's defaults.
bool RequestsConfListParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (const auto* list = request.GetBody<mt::TMTGetIntanceConfList>(0)) {
    parts.vecFields.emplace_back("start", std::to_string(list->start()));
    parts.vecFields.emplace_back("count", std::to_string(list->count()));
    parts.vecFields.emplace_back("own_conf", std::to_string(list->ownconf()));
  }
  return true;
}

// Meetings list (our design: the record's fields in snake case).
bool RequestsMeetingsListParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (const auto* list = request.GetBody<mt::TMTMeetingListParam>(0)) {
    if (!list->startime().empty()) parts.vecFields.emplace_back("start_time", list->startime());
    if (!list->endtime().empty()) parts.vecFields.emplace_back("end_time", list->endtime());
    parts.vecFields.emplace_back("start", std::to_string(list->start()));
    parts.vecFields.emplace_back("count", std::to_string(list->count()));
    parts.vecFields.emplace_back("order", std::to_string(list->order()));
    parts.vecFields.emplace_back("state", std::to_string(list->state()));
  }
  return true;
}

void RequestsClearJoinList() { RestClearJoinConfList(); }

using O = ERestRequestOwner;

// Methods are our design except where a resource is a plain read (GET),
// a creation (POST) or an end (DELETE).
constexpr TRestRequestRow kRequestRows[] = {
    {ev::Ev_MT_RestGetPlatformAccountToken_Req, O::kLogin, 1, kWbHttpPost, "/api5/accountToken", &RequestsTokenParams,
     &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestPlatformAPILogin_Req, O::kLogin, 1, kWbHttpPost, "/api5/login", &RequestsLoginParams,
     &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestPlatformAPILogOut_Cmd, O::kLogin, 1, kWbHttpPost, "/api5/logout", &RequestsNoParams,
     &RestQuietCallBack, false, nullptr},
    {ev::Ev_MT_RestGetAccountInfo_Req, O::kOther, 1, kWbHttpGet, "/api5/ams/getAccountInfo",
     &RequestsAccountInfoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestCreateConference_Req, O::kConference, 3, kWbHttpPost, "/api/v1/mc/confs", &RequestsJsonParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetConferenceInfoByID_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/meetings/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestStopConference_Req, O::kConference, 3, kWbHttpDelete, "/api/v1/mc/confs/", &RequestsIdParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetConfNameVerify_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/valid_conf_name",
     &RequestsNameVerifyParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetConferenceList_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/confs", &RequestsConfListParams,
     &ApiCallBack_Meeting, true, &RequestsClearJoinList},
    {ev::Ev_MT_RestGetMeetingsList_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/meetings",
     &RequestsMeetingsListParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetPersonalMeetingRoom_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_meeting_room",
     &RequestsOptionalIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req, O::kMeeting, 3, kWbHttpPost,
     "/api/v1/mc/confs_personal_meeting_room", &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
};

// The error answer of a request that did not start (nothing for commands).
void RequestsAnswerError(const TRestRequestRow& row, const TRestRouteEntry* route, uint16_t routeNum,
                         uint32_t errorId, const std::string& why) {
  MT_LOG_ERROR(kRestModule, "[RestSendRowRequest] %s not sent: %s", row.event, why.c_str());
  const std::string answer = RestAnswerName(row.event);
  if (answer.empty()) return;
  mt::TRestErrorInfo error;
  error.set_errorid(errorId);
  error.set_errorinfo(why);
  error.set_apitype(row.apiType == 3 ? mt::emMeetingAPI : mt::emPlatformAPI);
  RestPostAnswer(answer, route, routeNum, {&error});
}

// A start that cannot be made: the parts' user data is freed and the error answered.
ERestStart RequestsRefuse(const TRestRequestRow& row, TRestRequestParts& parts, const TRestRouteEntry* route,
                          uint16_t routeNum, uint32_t errorId, const std::string& why) {
  RestFreeUserData(parts.pUserData, parts.emUserDataKind);
  RequestsAnswerError(row, route, routeNum, errorId, why);
  return ERestStart::kRefused;
}

std::mutex g_requestsHookMutex;
std::function<void(std::string_view)> g_requestsStartedHook;

void RequestsStarted(std::string_view event) {
  std::function<void(std::string_view)> hook;
  {
    std::lock_guard<std::mutex> lock(g_requestsHookMutex);
    hook = g_requestsStartedHook;
  }
  if (hook) hook(event);
}

std::string RequestsJoinFields(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    if (!text.empty()) text += '&';
    text += loWeibo_url_escape(name);
    text += '=';
    text += loWeibo_url_escape(value);
  }
  return text;
}

}  // namespace

std::span<const TRestRequestRow> RestRequestRows() { return kRequestRows; }

const TRestRequestRow* RestFindRequestRow(std::string_view event) {
  for (const TRestRequestRow& row : kRequestRows) {
    if (event == row.event) return &row;
  }
  return nullptr;
}

ERestStart RestStartRowRequest(const TRestRequestRow& row, CMtMsg& request) {
  TRestRequestParts parts;
  uint16_t routeNum = 0;
  TRestRouteEntry* route = SaveMsgRoute(request, routeNum);
  const ERestStart result = row.params(request, parts)
                                ? RestSendRowRequest(row, parts, route, routeNum)
                                : RequestsRefuse(row, parts, route, routeNum, kRestErrUnreadable, parts.strError);
  delete[] route;
  return result;
}

ERestStart RestSendRowRequest(const TRestRequestRow& row, TRestRequestParts& parts, const TRestRouteEntry* route,
                              uint16_t routeNum, const t_wbDigestAuth* digest, const char* path) {
  const TRestSettings& settings = RestSettings();
  const std::string_view rowPath = path != nullptr ? path : row.path;
  const bool idRequired = !rowPath.empty() && rowPath.back() == '/';
  if (idRequired && parts.strPathId.empty()) {
    return RequestsRefuse(row, parts, route, routeNum, kRestErrUnreadable, "no id");
  }
  std::string fullPath(rowPath);
  if (!parts.strPathId.empty()) {
    if (!idRequired) fullPath += '/';
    fullPath += loWeibo_url_escape(parts.strPathId);
  }

  const bool bodyMethod = row.method == kWbHttpPost || row.method == kWbHttpPut;
  std::string host;
  std::string token;
  bool https = false;
  {
    CRestLockGuard guard;
    host = row.apiType == 3 ? g_szRestMeetingHost : g_szRestPlatformHost;
    token = g_szAccountToken;
    https = g_bRestUseHttps != 0;
  }
  if (row.secret && !https && !settings.bAllowPlainHttp) {
    return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "plain http refused");
  }
  std::string tokenHeader;
  if (row.apiType == 3 && !token.empty()) {
    if (bodyMethod || settings.bSecretsInUrl) {
      parts.vecFields.emplace_back(kRequestsTokenField, token);
    } else {
      tokenHeader = std::string(kRequestsTokenHeader) + ": " + token;
    }
  }
  const std::string fields = RequestsJoinFields(parts.vecFields);

  loWeibo_request* request = loWeibo_request_new();
  if (request == nullptr) return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "no request");
  const std::string base = std::string(https ? "https" : "http") + "://" + host;
  bool ok = !host.empty() && loWeibo_request_setopt(request, kWbOptBaseUrl, base.c_str()) == 0;
  if (ok && row.method != kWbHttpGet && row.method != kWbHttpPost) {
    ok = loWeibo_request_setopt(request, kWbOptMethod, row.method) == 0;
  }
  if (ok && !settings.strCaFile.empty()) ok = loWeibo_request_setopt(request, kWbOptCaFile, settings.strCaFile.c_str()) == 0;
  if (ok && !tokenHeader.empty()) ok = loWeibo_request_setopt(request, kWbOptHeader, tokenHeader.c_str()) == 0;
  if (!ok) {
    loWeibo_request_destroy(request);
    return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, host.empty() ? "no host" : "url refused");
  }

  auto* param = new TRestCallbackParam;
  param->strEventId = row.event;
  param->emApiType = row.apiType;
  param->pUserData = parts.pUserData;
  param->emUserDataKind = parts.emUserDataKind;
  parts.pUserData = nullptr;
  param->ptRoute = new TRestRouteEntry[kRestRouteEntries];
  std::memset(param->ptRoute, 0, sizeof(TRestRouteEntry) * kRestRouteEntries);
  param->wRouteNum = routeNum > kRestRouteEntries ? kRestRouteEntries : routeNum;
  if (route != nullptr) std::memcpy(param->ptRoute, route, sizeof(TRestRouteEntry) * param->wRouteNum);
  param->bFreeRoute = 1;

  const int startMethod = bodyMethod ? kWbMethodPost : kWbMethodGet;
  if (row.beforeStart != nullptr) row.beforeStart();
  int started = -1;
  {
    CRestLockGuard guard;
    started = loWeibo_request_startex(request, fullPath.c_str(), fields.c_str(), startMethod, row.callback, param,
                                      g_atRestCookie, kRestCookieEntries, digest);
  }
  if (started != 0) {
    loWeibo_request_destroy(request);  // a refused start leaves the request to us
    RequestsAnswerError(row, param->ptRoute, param->wRouteNum, kRestErrNoTransfer, "start refused");
    RestFreeCallbackParam(param);
    return ERestStart::kRefused;
  }
  MT_LOG_INFO(kRestModule, "[RestSendRowRequest] %s started", row.event);
  RequestsStarted(row.event);
  return ERestStart::kStarted;
}

void RestSetStartedHookForTest(std::function<void(std::string_view event)> hook) {
  std::lock_guard<std::mutex> lock(g_requestsHookMutex);
  g_requestsStartedHook = std::move(hook);
}

void RestQuietCallBack(loWeibo_request* /*request*/, int /*transferError*/, uint32_t httpCode, const char* /*body*/,
                       uint32_t /*bodyLen*/, const char* /*header*/, uint32_t /*headerLen*/, void* userData) {
  auto* param = static_cast<TRestCallbackParam*>(userData);
  if (param != nullptr) {
    MT_LOG_DEBUG(kRestModule, "[RestQuietCallBack] strEventId[%s] dwCode[%u]", param->strEventId.c_str(), httpCode);
  }
  RestFreeCallbackParam(param);
}
