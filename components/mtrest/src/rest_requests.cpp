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

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_helpers.h"
#include "rest_meeting_api.h"
#include "rest_platform_callback.h"
#include "rest_platform_org.h"
#include "rest_push.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

constexpr char kRequestsTokenField[] = "account_token";
constexpr char kRequestsTokenHeader[] = "X-Account-Token";

}  // namespace

bool RequestsNoParams(const CMtMsg& /*request*/, TRestRequestParts& /*parts*/) { return true; }

namespace {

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

// ---- the account requests: the platform's query keys, in its order

// Several users at once (TMTQueryUser): the first usernum user numbers,
// comma-separated, as "usernames".
bool RequestsQueryUserParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* query = request.GetBody<mt::TMTQueryUser>(0);
  const int n = query == nullptr ? 0 : static_cast<int>(std::min<uint64_t>(query->usernum(), query->userno_size()));
  if (n == 0) {
    parts.strError = "no user number";
    return false;
  }
  std::string names;
  for (int i = 0; i < n; ++i) {
    if (i != 0) names += ',';
    names += query->userno(i);
  }
  parts.vecFields.emplace_back("usernames", names);
  return true;
}

// A search by name (TMTUserListByStr); the searched text, at most 1023
// characters, is kept for the answer.
constexpr size_t kReqSearchTextBuf = 1024;
bool RequestsUserListByStrParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* search = request.GetBody<mt::TMTUserListByStr>(0);
  if (search == nullptr) {
    parts.strError = "no TMTUserListByStr";
    return false;
  }
  parts.vecFields.emplace_back("username", search->username());
  parts.vecFields.emplace_back("name", search->str());
  parts.vecFields.emplace_back("startRow", std::to_string(search->startrow()));
  parts.vecFields.emplace_back("pageSize", std::to_string(search->pagesize()));
  parts.pUserData = RestNewUserArray(search->str(), kReqSearchTextBuf);
  parts.emUserDataKind = ERestUserDataKind::kArray;
  return true;
}

// A query by conditions (TMTConditionQuery).
bool RequestsConditionQueryParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* query = request.GetBody<mt::TMTConditionQuery>(0);
  if (query == nullptr) {
    parts.strError = "no TMTConditionQuery";
    return false;
  }
  parts.vecFields.emplace_back("inEnt", std::to_string(query->inent()));
  parts.vecFields.emplace_back("email", query->email());
  parts.vecFields.emplace_back("e164", query->e164());
  parts.vecFields.emplace_back("name", query->name());
  parts.vecFields.emplace_back("mobilePhone", query->mobilephone());
  parts.vecFields.emplace_back("startRow", std::to_string(query->startrow()));
  parts.vecFields.emplace_back("pageSize", std::to_string(query->pagesize()));
  return true;
}

// The account's own information (TMTAccountManagerSystem); its context id
// is kept for the answer.
bool RequestsUpdateAccountParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* account = request.GetBody<mt::TMTAccountManagerSystem>(0);
  if (account == nullptr || account->username().empty()) {
    parts.strError = "no account record";
    return false;
  }
  parts.vecFields.emplace_back("username", account->username());
  parts.vecFields.emplace_back("mobileNum", account->mobilenum());
  parts.vecFields.emplace_back("extNum", account->extnum());
  parts.vecFields.emplace_back("seat", account->seat());
  parts.vecFields.emplace_back("position", account->position());
  parts.vecFields.emplace_back("brief", account->brief());
  parts.vecFields.emplace_back("sex", account->male() ? "1" : "0");
  parts.vecFields.emplace_back("name", account->name());
  parts.pUserData = new uint32_t(account->contextid());
  parts.emUserDataKind = ERestUserDataKind::kContextId;
  return true;
}

// A password change (TModifyPwd): both passwords in the POST body only.
bool RequestsUpdatePasswordParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* change = request.GetBody<mt::TModifyPwd>(0);
  if (change == nullptr || change->username().empty()) {
    parts.strError = "no TModifyPwd";
    return false;
  }
  parts.vecFields.emplace_back("username", change->username());
  parts.vecFields.emplace_back("oldPassword", change->oldpwd());
  parts.vecFields.emplace_back("newPassword", change->newpwd());
  return true;
}

// The account's brief (TMTModifyBrief).
bool RequestsUpdateBriefParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* brief = request.GetBody<mt::TMTModifyBrief>(0);
  if (brief == nullptr || brief->username().empty()) {
    parts.strError = "no TMTModifyBrief";
    return false;
  }
  parts.vecFields.emplace_back("username", brief->username());
  parts.vecFields.emplace_back("brief", brief->brief());
  return true;
}

// One text (TString) under the platform's key: the mail address of a
// password reset, the user of a portrait reset.
template <const char* Key>
bool ReqTextParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* text = request.GetBody<mt::TString>(0);
  if (text == nullptr || text->value().empty()) {
    parts.strError = std::string("no ") + Key;
    return false;
  }
  parts.vecFields.emplace_back(Key, text->value());
  return true;
}
constexpr char kReqMailKey[] = "mail";
constexpr char kReqUserKey[] = "username";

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

}  // namespace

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

namespace {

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

// ---- the platform's organization, template, meeting, room and notification
// requests and the push server's ------------------------------------------------

// A record as form or query fields (our design): every field that is set,
// under its own name in the schema; a record inside a record under
// "outer.inner", the n-th record of a list under "list.n."; a list of
// values as the same name once per value. Numbers in decimal, enumerations
// by their number, booleans as "true" / "false".
void ReqFlattenRecord(const google::protobuf::Message& record, const std::string& prefix,
                      std::vector<std::pair<std::string, std::string>>& fields) {
  using google::protobuf::FieldDescriptor;
  const google::protobuf::Reflection* reflection = record.GetReflection();
  std::vector<const FieldDescriptor*> set;
  reflection->ListFields(record, &set);
  for (const FieldDescriptor* field : set) {
    const std::string name = prefix + field->name();
    const int count = field->is_repeated() ? reflection->FieldSize(record, field) : 1;
    for (int n = 0; n < count; ++n) {
      const bool list = field->is_repeated();
      std::string value;
      switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE: {
          const google::protobuf::Message& inner =
              list ? reflection->GetRepeatedMessage(record, field, n) : reflection->GetMessage(record, field);
          ReqFlattenRecord(inner, list ? name + "." + std::to_string(n) + "." : name + ".", fields);
          continue;
        }
        case FieldDescriptor::CPPTYPE_INT32:
          value = std::to_string(list ? reflection->GetRepeatedInt32(record, field, n)
                                      : reflection->GetInt32(record, field));
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          value = std::to_string(list ? reflection->GetRepeatedInt64(record, field, n)
                                      : reflection->GetInt64(record, field));
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          value = std::to_string(list ? reflection->GetRepeatedUInt32(record, field, n)
                                      : reflection->GetUInt32(record, field));
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          value = std::to_string(list ? reflection->GetRepeatedUInt64(record, field, n)
                                      : reflection->GetUInt64(record, field));
          break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
          value = std::to_string(list ? reflection->GetRepeatedDouble(record, field, n)
                                      : reflection->GetDouble(record, field));
          break;
        case FieldDescriptor::CPPTYPE_FLOAT:
          value = std::to_string(list ? reflection->GetRepeatedFloat(record, field, n)
                                      : reflection->GetFloat(record, field));
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          value = (list ? reflection->GetRepeatedBool(record, field, n) : reflection->GetBool(record, field))
                      ? "true"
                      : "false";
          break;
        case FieldDescriptor::CPPTYPE_ENUM:
          value = std::to_string(list ? reflection->GetRepeatedEnumValue(record, field, n)
                                      : reflection->GetEnumValue(record, field));
          break;
        case FieldDescriptor::CPPTYPE_STRING:
          value = list ? reflection->GetRepeatedString(record, field, n) : reflection->GetString(record, field);
          break;
      }
      fields.emplace_back(name, std::move(value));
    }
  }
}

// The request record (body 0, of type T) as fields; a request without one
// is refused.
template <class T>
bool ReqRecordParams(const CMtMsg& request, TRestRequestParts& parts) {
  const T* body = request.GetBody<T>(0);
  if (body == nullptr) {
    parts.strError = "no " + T::descriptor()->name();
    return false;
  }
  ReqFlattenRecord(*body, "", parts.vecFields);
  return true;
}

// The same where the record is optional (a list of the server's first page);
// a body of another type is refused.
template <class T>
bool ReqOptionalRecordParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (request.GetBodyCount() == 0) return true;
  return ReqRecordParams<T>(request, parts);
}

// The id of a TU32 or TString body (text; empty when there is none).
std::string ReqIdText(const CMtMsg& request) {
  if (const auto* number = request.GetBody<mt::TU32>(0)) return std::to_string(number->value());
  if (const auto* text = request.GetBody<mt::TString>(0)) return text->value();
  return {};
}

// The id of the request (a TU32 or TString body) as the field Key (our
// design: the platform's name of the id); a request without one is refused.
template <const char* Key>
bool ReqKeyParams(const CMtMsg& request, TRestRequestParts& parts) {
  const std::string id = ReqIdText(request);
  if (id.empty()) {
    parts.strError = "no id";
    return false;
  }
  parts.vecFields.emplace_back(Key, id);
  return true;
}

// The same where the id may be left out (the server's default then).
template <const char* Key>
bool ReqOptionalKeyParams(const CMtMsg& request, TRestRequestParts& parts) {
  const std::string id = ReqIdText(request);
  if (!id.empty()) parts.vecFields.emplace_back(Key, id);
  return true;
}

constexpr char kReqDepartmentIdKey[] = "departmentId";
constexpr char kReqUserDomainIdKey[] = "userDomainMoid";
constexpr char kReqGroupIdKey[] = "groupId";
constexpr char kReqIdKey[] = "id";
constexpr char kReqTemplateKey[] = "templateKey";
constexpr char kReqMeetingIdKey[] = "meetingId";
constexpr char kReqUserNameKey[] = "username";

// Meeting information: the meeting id (TU32) as "meetingId"; the answer of a
// failure carries it, so it is kept as decimal text in 17 bytes.
bool ReqMeetingInfoParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* id = request.GetBody<mt::TU32>(0);
  if (id == nullptr) {
    parts.strError = "no meeting id";
    return false;
  }
  const std::string text = std::to_string(id->value());
  parts.vecFields.emplace_back(kReqMeetingIdKey, text);
  parts.pUserData = RestNewUserArray(text, kPlatformMeetingIdChars + 1);
  parts.emUserDataKind = ERestUserDataKind::kArray;
  return true;
}

// Regular-meeting feedback: the TRegularFeed as fields, and kept serialized
// in 1024 bytes for the answer of a failure (its regular id comes first).
bool ReqRegularFeedParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* feed = request.GetBody<mt::TRegularFeed>(0);
  if (feed == nullptr) {
    parts.strError = "no TRegularFeed";
    return false;
  }
  ReqFlattenRecord(*feed, "", parts.vecFields);
  parts.pUserData = RestNewUserArray(feed->SerializeAsString(), kPlatformRegularFeedBuf);
  parts.emUserDataKind = ERestUserDataKind::kArray;
  return true;
}

constexpr char kReqNsKey[] = "emMt_Rt_NS";

// The push server: the NS server of the data store (its TLS port over
// https), else the platform host.
std::string ReqPushHost(bool https, const std::string& platformHost) {
  mt::TMtNSAddr ns;
  if (mtDscGetData(kReqNsKey, &ns) == 0) {
    const uint32_t port = https && ns.tls_port() != 0 ? ns.tls_port() : ns.port();
    std::string host = RestFormatHost(ns.domain(), ns.ip(), port, https);
    if (!host.empty()) return host;
  }
  return platformHost;
}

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
    {ev::Ev_MT_RestQueryUserInfo_Req, O::kOther, 1, kWbHttpGet, "/api5/ams/batchGetAccountInfo",
     &RequestsQueryUserParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestUserListByStr_Req, O::kOther, 1, kWbHttpGet, "/api5/ams/listAccountByUserDomainAndName",
     &RequestsUserListByStrParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestConditionQuery_Req, O::kOther, 1, kWbHttpGet, "/api5/ams/conditionQueryForPage",
     &RequestsConditionQueryParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestUpdateAccountInfo_Req, O::kOther, 1, kWbHttpPost, "/api5/ams/updateAccountInfo",
     &RequestsUpdateAccountParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestUpdatePassword_Req, O::kOther, 1, kWbHttpPost, "/api5/ams/updatePassword",
     &RequestsUpdatePasswordParams, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestUpdateBrief_Req, O::kOther, 1, kWbHttpPost, "/api5/ams/updateBrief", &RequestsUpdateBriefParams,
     &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestPassWordByMail_Req, O::kOther, 1, kWbHttpPost, "/api5/ams/password/reset/mail",
     &ReqTextParams<kReqMailKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestResumeUserPortrait_Req, O::kOther, 1, kWbHttpPost, "/api5/ams/resumePortrait",
     &ReqTextParams<kReqUserKey>, &ApiCallBack_, false, nullptr},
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
    // ---- organization (apiType 4): reads
    {ev::Ev_MT_RestGetSharedDirectoryVer_Req, O::kOther, 4, kWbHttpGet, "/api5/ams/getAddressBookVersion",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetSharedDirectory_Req, O::kOther, 4, kWbHttpGet, "/api5/ams/getUserDomainAddressBook",
     &RequestsNoParams, &ApiCallBack_, false, &RestClearSharedDirectory},
    {ev::Ev_MT_RestGetDepartmentVersion_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getDepartmentVersion",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetDepartmentAll_Req, O::kOther, 4, kWbHttpGet, "/api5/department/all", &RequestsNoParams,
     &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetDepartmentCompany_Req, O::kOther, 4, kWbHttpGet, "/api5/department/userDomain",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetDepartmentUser_Req, O::kOther, 4, kWbHttpGet, "/api5/department/user",
     &ReqKeyParams<kReqDepartmentIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, O::kOther, 4, kWbHttpGet, "/api5/department/allCount",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, O::kOther, 4, kWbHttpGet,
     "/api5/ams/getUserDomainAddressBookForPage", &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetUserDomain_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getUserDomain",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetUserDomainDepartments_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getUserDomainDepartments",
     &ReqKeyParams<kReqUserDomainIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, O::kOther, 4, kWbHttpGet, "/api5/department/groupAllCount",
     &ReqOptionalKeyParams<kReqGroupIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetGroup_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getGroup",
     &ReqOptionalKeyParams<kReqGroupIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetPublicGroupVersion_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getPublicGroupVersion",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetPublicGroup_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getPublicGroup",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    // Sent bare by the organization API (all public groups' users); a group
    // id given is passed on.
    {ev::Ev_MT_RestGetPublicGroupUser_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getPublicGroupUser",
     &ReqOptionalKeyParams<kReqGroupIdKey>, &ApiCallBack_, false, nullptr},
    // ---- the two organization downloads, answered by the organization task
    {ev::Ev_MT_RestGetDepartmentAllUser_Req, O::kOther, 4, kWbHttpGet, "/api5/department/allDepartmentsAndUsers",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetAllUserDomainUser_Req, O::kOther, 4, kWbHttpGet, "/api5/department/getAllUserDomainUser",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    // ---- templates (platform API): reads GET, changes POST; a template's
    // password and encryption key make its changes secret. The /meetingapi/
    // rows are platform-API requests (apiType 1): 3 would send them to the
    // meeting host and answer them through the JSON callback.
    {ev::Ev_MT_RestGetPersonalTemplateList_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/personalTemplate/list",
     &ReqOptionalRecordParams<mt::TMTGetPerTemplateList>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetPersonalTemplateByID_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/personalTemplate/getById",
     &ReqKeyParams<kReqIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestAddPersonalTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/personalTemplate/add",
     &ReqRecordParams<mt::TMTPerTemplate>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/personalTemplate/update",
     &ReqRecordParams<mt::TMTPerTemplate>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestDelPersonalTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/personalTemplate/delete",
     &ReqKeyParams<kReqIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetPublicTemplateList_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/publicTemplate/list",
     &ReqOptionalRecordParams<mt::TMTGetPubTemplateList>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetPublicTemplateByID_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/publicTemplate/getById",
     &ReqKeyParams<kReqTemplateKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestAddPublicTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/publicTemplate/add",
     &ReqRecordParams<mt::TMTPubTemplate>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestUpdatePublicTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/publicTemplate/update",
     &ReqRecordParams<mt::TMTPubTemplate>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestDelPublicTemplate_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/publicTemplate/delete",
     &ReqKeyParams<kReqTemplateKey>, &ApiCallBack_, false, nullptr},
    // ---- monitors, notifications (apiType 4), meetings, rooms, regions, locks
    {ev::Ev_MT_RestGetAllMonitors_Req, O::kOther, 1, kWbHttpGet, "/api5/monitor/all", &RequestsNoParams,
     &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestAppGetAllNotify_Req, O::kOther, 4, kWbHttpGet, "/service/notify/getAllNotify",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestAppClearNotify_Req, O::kOther, 4, kWbHttpPost, "/service/notify/clearNotify",
     &ReqRecordParams<mt::TAppClearNotify>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, O::kOther, 4, kWbHttpPost, "/appapi/notify/clearMeetingNotify",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetNotifyById_Req, O::kOther, 4, kWbHttpGet, "/meetingapi/notify/getById",
     &ReqKeyParams<kReqIdKey>, &ApiCallBack_, false, nullptr},
    // Platform API (apiType 1) like every /meetingapi/ row, not the meeting API's 3.
    {ev::Ev_MT_RestMeetingUnlock_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/room/unlockByFormKey",
     &ReqRecordParams<mt::TMeetingUnlock>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestMeetingRegularFeed_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/regularMeeting/feedback",
     &ReqRegularFeedParams, &ApiCallBack_, false, nullptr},
    // A meeting's video settings may hold its password and encryption key.
    {ev::Ev_MT_RestAddMeeting_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/meeting/add",
     &ReqRecordParams<mt::TMTAddMeeting>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestModifyMeeting_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/meeting/update",
     &ReqRecordParams<mt::TMTModifyMeeting>, &ApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestStartMeetingNow_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/meeting/startMeetingNow",
     &ReqKeyParams<kReqMeetingIdKey>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestGetMeetingInfo_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/meeting/getById",
     &ReqMeetingInfoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestQueryFreeRooms_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/room/listFreeByCondition",
     &ReqRecordParams<mt::TMTQueryFreeRooms>, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestQueryMeetingRegions_Req, O::kMeeting, 1, kWbHttpGet, "/meetingapi/room/listAllRegion",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_RestLockMeetingRooms_Req, O::kMeeting, 1, kWbHttpPost, "/meetingapi/room/lockForMore",
     &ReqRecordParams<mt::TMTLockRooms>, &ApiCallBack_, false, nullptr},
    // ---- push messages: the fetch (JSON, read by the platform frame) and the
    // push server's login and logout (the login handler's)
    {ev::Ev_MT_RestGetCometdMessage_Cmd, O::kOther, 4, kWbHttpGet, "/service/cometdservice/getCometdMessage",
     &RequestsNoParams, &ApiCallBack_, false, nullptr},
    {ev::Ev_MT_PushSrvLogin_Req, O::kLogin, 4, kWbHttpPost, "/ns/mt/login", &ReqRecordParams<mt::TMTPushSrvReq>,
     &PushApiCallBack_, true, nullptr, ERestRequestHost::kPushServer},
    {ev::Ev_MT_PushSrvLogout_Req, O::kLogin, 4, kWbHttpPost, "/ns/mt/logout", &ReqOptionalKeyParams<kReqUserNameKey>,
     &PushApiCallBack_, false, nullptr, ERestRequestHost::kPushServer},
};

// How a refused start is logged: a fault (ERROR), or the normal outcome of a
// request made while there is nothing to send it to (WARN).
enum class ERequestsRefusal { kFault, kExpected };

// The error answer of a request that did not start (nothing for commands).
void RequestsAnswerError(const TRestRequestRow& row, const TRestRouteEntry* route, uint16_t routeNum,
                         uint32_t errorId, const std::string& why,
                         ERequestsRefusal refusal = ERequestsRefusal::kFault) {
  if (refusal == ERequestsRefusal::kExpected) {
    MT_LOG_WARN(kRestModule, "[RestSendRowRequest] %s not sent: %s", row.event, why.c_str());
  } else {
    MT_LOG_ERROR(kRestModule, "[RestSendRowRequest] %s not sent: %s", row.event, why.c_str());
  }
  const std::string answer = RestAnswerName(row.event);
  if (answer.empty()) return;
  if (row.callback == &PushApiCallBack_) {
    // The push server's answers carry their own result record.
    RestPostPushFailure(answer, route, routeNum);
    return;
  }
  mt::TRestErrorInfo error;
  error.set_errorid(errorId);
  error.set_errorinfo(why);
  error.set_apitype(row.apiType == 3   ? mt::emMeetingAPI
                    : row.apiType == 4 ? mt::emAppAPI
                                       : mt::emPlatformAPI);
  RestPostAnswer(answer, route, routeNum, {&error});
}

// A start that cannot be made: the parts' user data is freed and the error answered.
ERestStart RequestsRefuse(const TRestRequestRow& row, TRestRequestParts& parts, const TRestRouteEntry* route,
                          uint16_t routeNum, uint32_t errorId, const std::string& why,
                          ERequestsRefusal refusal = ERequestsRefusal::kFault) {
  RestFreeUserData(parts.pUserData, parts.emUserDataKind);
  RequestsAnswerError(row, route, routeNum, errorId, why, refusal);
  return ERestStart::kRefused;
}

std::mutex g_requestsHookMutex;
std::function<void(std::string_view)> g_requestsStartedHook;
// Tests: the finished hook, and the row callback of each context started
// while it was set (the context is the callback's only argument of ours).
std::function<void(std::string_view)> g_requestsFinishedHook;
std::unordered_map<const void*, loWeibo_response_fn> g_requestsFinishedCallbacks;

// Stands for a row's callback while the finished hook is set: calls it, then the hook.
void RequestsFinishedCallBack(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                              uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  loWeibo_response_fn callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_requestsHookMutex);
    const auto it = g_requestsFinishedCallbacks.find(userData);
    if (it != g_requestsFinishedCallbacks.end()) {
      callback = it->second;
      g_requestsFinishedCallbacks.erase(it);
    }
  }
  const std::string event = userData != nullptr ? static_cast<TRestCallbackParam*>(userData)->strEventId : "";
  if (callback != nullptr) callback(request, transferError, httpCode, body, bodyLen, header, headerLen, userData);
  std::function<void(std::string_view)> hook;
  {
    std::lock_guard<std::mutex> lock(g_requestsHookMutex);
    hook = g_requestsFinishedHook;
  }
  if (hook) hook(event);
}

// The callback to hand to the client for a context: the row's, or its
// stand-in while the finished hook is set.
loWeibo_response_fn RequestsCallbackFor(const TRestRequestRow& row, const TRestCallbackParam* param) {
  std::lock_guard<std::mutex> lock(g_requestsHookMutex);
  if (!g_requestsFinishedHook) return row.callback;
  g_requestsFinishedCallbacks[param] = row.callback;
  return &RequestsFinishedCallBack;
}

void RequestsForgetCallback(const TRestCallbackParam* param) {
  std::lock_guard<std::mutex> lock(g_requestsHookMutex);
  g_requestsFinishedCallbacks.erase(param);
}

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

std::span<const TRestRequestRow> RestRequestRows() {
  static const std::vector<TRestRequestRow> rows = [] {
    std::vector<TRestRequestRow> all(std::begin(kRequestRows), std::end(kRequestRows));
    for (std::span<const TRestRequestRow> more : {RestMeetingRequestRows(), RestVconfRequestRows()}) {
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }();
  return rows;
}

const TRestRequestRow* RestFindRequestRow(std::string_view event) {
  for (const TRestRequestRow& row : RestRequestRows()) {
    if (event == row.event) return &row;
  }
  return nullptr;
}

ERestStart RestStartRowRequest(const TRestRequestRow& row, CMtMsg& request) {
  TRestRequestParts parts;
  const bool usable = row.params(request, parts);
  if (!usable && parts.bNothingToSend) {
    RestFreeUserData(parts.pUserData, parts.emUserDataKind);
    MT_LOG_INFO(kRestModule, "[RestStartRowRequest] %s: nothing to send", row.event);
    return ERestStart::kRefused;
  }
  uint16_t routeNum = 0;
  TRestRouteEntry* route = SaveMsgRoute(request, routeNum);
  const ERestStart result = usable ? RestSendRowRequest(row, parts, route, routeNum)
                                   : RequestsRefuse(row, parts, route, routeNum, kRestErrUnreadable, parts.strError);
  delete[] route;
  return result;
}

ERestStart RestSendRowRequest(const TRestRequestRow& row, TRestRequestParts& parts, const TRestRouteEntry* route,
                              uint16_t routeNum, const t_wbDigestAuth* digest, const char* path) {
  const TRestSettings& settings = RestSettings();
  const std::string_view rowPath = path != nullptr ? path : row.path;
  const bool idRequired = !parts.bWholePath && !rowPath.empty() && rowPath.back() == '/';
  if (idRequired && parts.strPathId.empty()) {
    return RequestsRefuse(row, parts, route, routeNum, kRestErrUnreadable, "no id");
  }
  std::string fullPath(rowPath);
  if (!parts.strPathId.empty()) {
    if (!idRequired) fullPath += '/';
    fullPath += loWeibo_url_escape(parts.strPathId);
  }
  fullPath += parts.strPathTail;

  const bool bodyMethod = row.method == kWbHttpPost || row.method == kWbHttpPut;
  std::string host;
  std::string token;
  bool https = false;
  const bool meetingApi = row.apiType == 3 || row.host == ERestRequestHost::kMeetingHost;
  {
    CRestLockGuard guard;
    host = meetingApi ? g_szRestMeetingHost : g_szRestPlatformHost;
    token = g_szAccountToken;
    https = g_bRestUseHttps != 0;
  }
  if (row.host == ERestRequestHost::kPushServer) host = ReqPushHost(https, host);
  if (host.empty()) {
    // No platform session (none yet, or the user logged out): nothing to
    // send to, whatever the transport would have been.
    return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "no platform session",
                          ERequestsRefusal::kExpected);
  }
  if (row.secret && !https && !settings.bAllowPlainHttp) {
    return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "plain http refused");
  }
  std::string tokenHeader;
  if (parts.bTokenHeader && !token.empty()) {
    tokenHeader = std::string(kRequestsTokenHeader) + ": " + token;
  } else if (meetingApi && !token.empty()) {
    if (bodyMethod || settings.bSecretsInUrl) {
      parts.vecFields.emplace_back(kRequestsTokenField, token);
    } else {
      tokenHeader = std::string(kRequestsTokenHeader) + ": " + token;
    }
  }
  const std::string fields = RequestsJoinFields(parts.vecFields);

  loWeibo_request* request = loWeibo_request_new();
  if (request == nullptr) return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "no request");
  const std::string base = std::string(RestHttpScheme()) + "://" + host;
  bool ok = loWeibo_request_setopt(request, kWbOptBaseUrl, base.c_str()) == 0;
  if (ok && row.method != kWbHttpGet && row.method != kWbHttpPost) {
    ok = loWeibo_request_setopt(request, kWbOptMethod, row.method) == 0;
  }
  if (ok && !settings.strCaFile.empty()) ok = loWeibo_request_setopt(request, kWbOptCaFile, settings.strCaFile.c_str()) == 0;
  if (ok && !tokenHeader.empty()) ok = loWeibo_request_setopt(request, kWbOptHeader, tokenHeader.c_str()) == 0;
  if (ok && !parts.strUploadFile.empty()) {
    ok = loWeibo_request_setopt(request, kWbOptUploadFile, "file", parts.strUploadFile.c_str()) == 0;
  }
  if (!ok) {
    loWeibo_request_destroy(request);
    return RequestsRefuse(row, parts, route, routeNum, kRestErrNoTransfer, "url refused");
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
  const loWeibo_response_fn callback = RequestsCallbackFor(row, param);
  {
    CRestLockGuard guard;
    started = loWeibo_request_startex(request, fullPath.c_str(), fields.c_str(), startMethod, callback, param,
                                      g_atRestCookie, kRestCookieEntries, digest,
                                      parts.strUploadFile.empty() ? 0 : 1);
  }
  if (started != 0) {
    RequestsForgetCallback(param);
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

void RestSetFinishedHookForTest(std::function<void(std::string_view event)> hook) {
  std::lock_guard<std::mutex> lock(g_requestsHookMutex);
  g_requestsFinishedHook = std::move(hook);
}

void RestQuietCallBack(loWeibo_request* /*request*/, int /*transferError*/, uint32_t httpCode, const char* /*body*/,
                       uint32_t /*bodyLen*/, const char* /*header*/, uint32_t /*headerLen*/, void* userData) {
  auto* param = static_cast<TRestCallbackParam*>(userData);
  if (param != nullptr) {
    MT_LOG_DEBUG(kRestModule, "[RestQuietCallBack] strEventId[%s] dwCode[%u]", param->strEventId.c_str(), httpCode);
  }
  RestFreeCallbackParam(param);
}
