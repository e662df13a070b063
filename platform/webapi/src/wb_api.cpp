// The older XML web-API family: block copies, URL builders by API id, the
// start and the completion order (header hook, body, status).
#include <curl/curl.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "wb_internal.h"
#include "webapi/wbapi.h"

namespace {

enum class WbApiKind { kText, kU32 };

// How an id's request is sent.
enum class WbApiSend {
  kGetQuery,   // GET, the fields as the query
  kPostForm,   // POST, the fields as a form body (credentials never go in a URL)
  kMultipart,  // POST multipart: the fields as parts, the block's file as the part "file"
  kBlockUrl,   // GET of the whole URL the block holds
};

// One parameter of a block: its query key, where it is in the block and how
// it is written.
struct WbApiField {
  const char* key;
  size_t offset;
  size_t size;
  WbApiKind kind;
};

template <class M>
constexpr WbApiField WbApiMakeField(const char* key, size_t offset) {
  if constexpr (std::is_array_v<M>) {
    static_assert(std::is_same_v<std::remove_extent_t<M>, char>);
    return WbApiField{key, offset, sizeof(M), WbApiKind::kText};
  } else {
    static_assert(std::is_same_v<M, uint32_t>);
    return WbApiField{key, offset, sizeof(M), WbApiKind::kU32};
  }
}

#define WBAPI_FIELD(T, f) WbApiMakeField<decltype(T::tParam.f)>(#f, offsetof(T, tParam.f))

// The parameters of each id, in query order.
constexpr WbApiField kWbApiFields2[] = {WBAPI_FIELD(TRestApiParam2, oauth_consumer_key),
                                        WBAPI_FIELD(TRestApiParam2, oauth_consumer_secret)};
constexpr WbApiField kWbApiFields4[] = {WBAPI_FIELD(TRestApiParam4, username), WBAPI_FIELD(TRestApiParam4, password)};
constexpr WbApiField kWbApiFields41[] = {
    WBAPI_FIELD(TRestApiParam41, oauth_consumer_key), WBAPI_FIELD(TRestApiParam41, oauth_consumer_secret),
    WBAPI_FIELD(TRestApiParam41, username),           WBAPI_FIELD(TRestApiParam41, password),
    WBAPI_FIELD(TRestApiParam41, deviceType),         WBAPI_FIELD(TRestApiParam41, apiHost)};
constexpr WbApiField kWbApiFields42[] = {WBAPI_FIELD(TRestApiParam42, username)};
// contextId is the requester's, never sent.
constexpr WbApiField kWbApiFields43[] = {
    WBAPI_FIELD(TRestApiParam43, username), WBAPI_FIELD(TRestApiParam43, mobileNum),
    WBAPI_FIELD(TRestApiParam43, extNum),   WBAPI_FIELD(TRestApiParam43, seat),
    WBAPI_FIELD(TRestApiParam43, position), WBAPI_FIELD(TRestApiParam43, brief),
    WBAPI_FIELD(TRestApiParam43, sex),      WBAPI_FIELD(TRestApiParam43, name)};
constexpr WbApiField kWbApiFields44[] = {WBAPI_FIELD(TRestApiParam44, username),
                                         WBAPI_FIELD(TRestApiParam44, oldPassword),
                                         WBAPI_FIELD(TRestApiParam44, newPassword)};
constexpr WbApiField kWbApiFields46[] = {WBAPI_FIELD(TRestApiParam46, department_id)};
constexpr WbApiField kWbApiFields47[] = {WBAPI_FIELD(TRestApiParam47, department_id)};
constexpr WbApiField kWbApiFields54[] = {WBAPI_FIELD(TRestApiParam54, usernames)};
constexpr WbApiField kWbApiFields55[] = {WBAPI_FIELD(TRestApiParam55, x1), WBAPI_FIELD(TRestApiParam55, y1),
                                         WBAPI_FIELD(TRestApiParam55, width), WBAPI_FIELD(TRestApiParam55, height)};
constexpr WbApiField kWbApiFields66[] = {WBAPI_FIELD(TRestApiParam66, username), WBAPI_FIELD(TRestApiParam66, brief)};
constexpr WbApiField kWbApiFields67[] = {WBAPI_FIELD(TRestApiParam67, username), WBAPI_FIELD(TRestApiParam67, name),
                                         WBAPI_FIELD(TRestApiParam67, startRow),
                                         WBAPI_FIELD(TRestApiParam67, pageSize)};
constexpr WbApiField kWbApiFields68[] = {WBAPI_FIELD(TRestApiParam68, mail)};
constexpr WbApiField kWbApiFields69[] = {WBAPI_FIELD(TRestApiParam69, current_page),
                                         WBAPI_FIELD(TRestApiParam69, page_size)};
constexpr WbApiField kWbApiFields70[] = {WBAPI_FIELD(TRestApiParam70, jid), WBAPI_FIELD(TRestApiParam70, isLikeQuery)};
constexpr WbApiField kWbApiFields71[] = {WBAPI_FIELD(TRestApiParam71, jid), WBAPI_FIELD(TRestApiParam71, authMode)};
constexpr WbApiField kWbApiFields72[] = {
    WBAPI_FIELD(TRestApiParam72, inEnt),       WBAPI_FIELD(TRestApiParam72, email),
    WBAPI_FIELD(TRestApiParam72, e164),        WBAPI_FIELD(TRestApiParam72, name),
    WBAPI_FIELD(TRestApiParam72, mobilePhone), WBAPI_FIELD(TRestApiParam72, startRow),
    WBAPI_FIELD(TRestApiParam72, pageSize)};
constexpr WbApiField kWbApiFields76[] = {
    WBAPI_FIELD(TRestApiParam76, startDay), WBAPI_FIELD(TRestApiParam76, endDay),
    WBAPI_FIELD(TRestApiParam76, isConfirm), WBAPI_FIELD(TRestApiParam76, count),
    WBAPI_FIELD(TRestApiParam76, start),    WBAPI_FIELD(TRestApiParam76, order)};
constexpr WbApiField kWbApiFields77[] = {WBAPI_FIELD(TRestApiParam77, meetingId)};
constexpr WbApiField kWbApiFields78[] = {
    WBAPI_FIELD(TRestApiParam78, startTime), WBAPI_FIELD(TRestApiParam78, endTime),
    WBAPI_FIELD(TRestApiParam78, count),     WBAPI_FIELD(TRestApiParam78, start),
    WBAPI_FIELD(TRestApiParam78, order),     WBAPI_FIELD(TRestApiParam78, meetingRoomId)};
constexpr WbApiField kWbApiFields79[] = {
    WBAPI_FIELD(TRestApiParam79, startTime), WBAPI_FIELD(TRestApiParam79, endTime),
    WBAPI_FIELD(TRestApiParam79, count),     WBAPI_FIELD(TRestApiParam79, start),
    WBAPI_FIELD(TRestApiParam79, order),     WBAPI_FIELD(TRestApiParam79, niId)};
constexpr WbApiField kWbApiFields80[] = {WBAPI_FIELD(TRestApiParam80, meetingId)};
constexpr WbApiField kWbApiFields81[] = {WBAPI_FIELD(TRestApiParam81, meetingId)};
constexpr WbApiField kWbApiFields82[] = {WBAPI_FIELD(TRestApiParam82, meetingId)};
constexpr WbApiField kWbApiFields83[] = {
    WBAPI_FIELD(TRestApiParam83, meetingId), WBAPI_FIELD(TRestApiParam83, accept),
    WBAPI_FIELD(TRestApiParam83, joinType),  WBAPI_FIELD(TRestApiParam83, participateNO),
    WBAPI_FIELD(TRestApiParam83, reasonId)};
constexpr WbApiField kWbApiFields84[] = {WBAPI_FIELD(TRestApiParam84, startTime),
                                         WBAPI_FIELD(TRestApiParam84, endTime)};
constexpr WbApiField kWbApiFields85[] = {WBAPI_FIELD(TRestApiParam85, start), WBAPI_FIELD(TRestApiParam85, count),
                                         WBAPI_FIELD(TRestApiParam85, order)};
constexpr WbApiField kWbApiFields86[] = {WBAPI_FIELD(TRestApiParam86, meetingRoomId)};
constexpr WbApiField kWbApiFields87[] = {WBAPI_FIELD(TRestApiParam87, meetingRoomId)};
constexpr WbApiField kWbApiFields88[] = {WBAPI_FIELD(TRestApiParam88, start), WBAPI_FIELD(TRestApiParam88, count),
                                         WBAPI_FIELD(TRestApiParam88, order),
                                         WBAPI_FIELD(TRestApiParam88, meetingRoomName)};
constexpr WbApiField kWbApiFields89[] = {
    WBAPI_FIELD(TRestApiParam89, start),       WBAPI_FIELD(TRestApiParam89, count),
    WBAPI_FIELD(TRestApiParam89, order),       WBAPI_FIELD(TRestApiParam89, peopleAdmit),
    WBAPI_FIELD(TRestApiParam89, deviceIds)};
constexpr WbApiField kWbApiFields90[] = {WBAPI_FIELD(TRestApiParam90, start), WBAPI_FIELD(TRestApiParam90, count),
                                         WBAPI_FIELD(TRestApiParam90, order)};
constexpr WbApiField kWbApiFields91[] = {WBAPI_FIELD(TRestApiParam91, id)};
constexpr WbApiField kWbApiFields92[] = {WBAPI_FIELD(TRestApiParam92, meetingId),
                                         WBAPI_FIELD(TRestApiParam92, noticeTypes),
                                         WBAPI_FIELD(TRestApiParam92, titleType)};
constexpr WbApiField kWbApiFields94[] = {WBAPI_FIELD(TRestApiParam94, meetingRoomId),
                                         WBAPI_FIELD(TRestApiParam94, startTime),
                                         WBAPI_FIELD(TRestApiParam94, endTime)};
constexpr WbApiField kWbApiFields95[] = {WBAPI_FIELD(TRestApiParam95, notifyId),
                                         WBAPI_FIELD(TRestApiParam95, messageType)};
constexpr WbApiField kWbApiFields96[] = {WBAPI_FIELD(TRestApiParam96, notifyId)};
constexpr WbApiField kWbApiFields97[] = {WBAPI_FIELD(TRestApiParam97, meetingId)};
constexpr WbApiField kWbApiFields98[] = {WBAPI_FIELD(TRestApiParam98, meetingFormKey)};
constexpr WbApiField kWbApiFields99[] = {WBAPI_FIELD(TRestApiParam99, id)};

#undef WBAPI_FIELD

// One id the client builds requests for.
struct WbApiRow {
  int id;
  const char* path;  // null for the block's URL (53)
  WbApiSend send;
  size_t blockSize;
  std::span<const WbApiField> fields;
};

constexpr WbApiRow kWbApiRows[] = {
    {2, "/api/accountToken", WbApiSend::kPostForm, sizeof(TRestApiParam2), kWbApiFields2},
    {4, "/api/login", WbApiSend::kPostForm, sizeof(TRestApiParam4), kWbApiFields4},
    {41, "/api/ams/validateClientAccount", WbApiSend::kPostForm, sizeof(TRestApiParam41), kWbApiFields41},
    {42, "/api/ams/getAccountInfo", WbApiSend::kGetQuery, sizeof(TRestApiParam42), kWbApiFields42},
    {43, "/api/ams/updateAccountInfo", WbApiSend::kGetQuery, sizeof(TRestApiParam43), kWbApiFields43},
    {44, "/api/ams/updatePassword", WbApiSend::kPostForm, sizeof(TRestApiParam44), kWbApiFields44},
    {45, "/api/department/all", WbApiSend::kGetQuery, sizeof(TRestApiParam45), {}},
    {46, "/api/department/company", WbApiSend::kGetQuery, sizeof(TRestApiParam46), kWbApiFields46},
    {47, "/api/department/user", WbApiSend::kGetQuery, sizeof(TRestApiParam47), kWbApiFields47},
    {53, nullptr, WbApiSend::kBlockUrl, sizeof(TRestApiParam53), {}},
    {54, "/api/ams/batchGetAccountInfo", WbApiSend::kGetQuery, sizeof(TRestApiParam54), kWbApiFields54},
    {55, "/api5/users/confirmPortrait", WbApiSend::kMultipart, sizeof(TRestApiParam55), kWbApiFields55},
    {56, "/api/department/getDepartmentVersion", WbApiSend::kGetQuery, sizeof(TRestApiParam56), {}},
    {61, "/api/users/keepHeartbeat", WbApiSend::kGetQuery, sizeof(TRestApiParam61), {}},
    {66, "/api/ams/updateBrief", WbApiSend::kGetQuery, sizeof(TRestApiParam66), kWbApiFields66},
    {67, "/api/ams/listAccountByEntAndSn", WbApiSend::kGetQuery, sizeof(TRestApiParam67), kWbApiFields67},
    {68, "/api/ams/password/reset/mail", WbApiSend::kGetQuery, sizeof(TRestApiParam68), kWbApiFields68},
    {69, "/tsoapi/messages/likesme/t_data", WbApiSend::kGetQuery, sizeof(TRestApiParam69), kWbApiFields69},
    {70, "/api/ams/setIsLikeQuery", WbApiSend::kGetQuery, sizeof(TRestApiParam70), kWbApiFields70},
    {71, "/api/ams/setAuthMode", WbApiSend::kGetQuery, sizeof(TRestApiParam71), kWbApiFields71},
    {72, "/api/ams/conditionQueryForPage", WbApiSend::kGetQuery, sizeof(TRestApiParam72), kWbApiFields72},
    {76, "/meetingapi/meeting/list", WbApiSend::kGetQuery, sizeof(TRestApiParam76), kWbApiFields76},
    {77, "/meetingapi/meeting/getById", WbApiSend::kGetQuery, sizeof(TRestApiParam77), kWbApiFields77},
    {78, "/meetingapi/meeting/listByRoom", WbApiSend::kGetQuery, sizeof(TRestApiParam78), kWbApiFields78},
    {79, "/meetingapi/meeting/listByUser", WbApiSend::kGetQuery, sizeof(TRestApiParam79), kWbApiFields79},
    {80, "/meetingapi/meeting/delete", WbApiSend::kGetQuery, sizeof(TRestApiParam80), kWbApiFields80},
    {81, "/meetingapi/meeting/start", WbApiSend::kGetQuery, sizeof(TRestApiParam81), kWbApiFields81},
    {82, "/meetingapi/meeting/end", WbApiSend::kGetQuery, sizeof(TRestApiParam82), kWbApiFields82},
    {83, "/meetingapi/meeting/feedback", WbApiSend::kGetQuery, sizeof(TRestApiParam83), kWbApiFields83},
    {84, "/meetingapi/room/getRecommendedVRoom", WbApiSend::kGetQuery, sizeof(TRestApiParam84), kWbApiFields84},
    {85, "/meetingapi/room/listNormal", WbApiSend::kGetQuery, sizeof(TRestApiParam85), kWbApiFields85},
    {86, "/meetingapi/room/getById", WbApiSend::kGetQuery, sizeof(TRestApiParam86), kWbApiFields86},
    {87, "/meetingapi/room/getStatusById", WbApiSend::kGetQuery, sizeof(TRestApiParam87), kWbApiFields87},
    {88, "/meetingapi/room/searchByName", WbApiSend::kGetQuery, sizeof(TRestApiParam88), kWbApiFields88},
    {89, "/meetingapi/room/advanceSearch", WbApiSend::kGetQuery, sizeof(TRestApiParam89), kWbApiFields89},
    {90, "/meetingapi/template/list", WbApiSend::kGetQuery, sizeof(TRestApiParam90), kWbApiFields90},
    {91, "/meetingapi/template/getTemplateById", WbApiSend::kGetQuery, sizeof(TRestApiParam91), kWbApiFields91},
    {92, "/meetingapi/notify/add", WbApiSend::kGetQuery, sizeof(TRestApiParam92), kWbApiFields92},
    {93, "/meetingapi/meeting/getDeadLine", WbApiSend::kGetQuery, sizeof(TRestApiParam93), {}},
    {94, "/meetingapi/room/lockForOne", WbApiSend::kGetQuery, sizeof(TRestApiParam94), kWbApiFields94},
    {95, "/meetingapi/notify/listNotifyByMax", WbApiSend::kGetQuery, sizeof(TRestApiParam95), kWbApiFields95},
    {96, "/meetingapi/notify/getById", WbApiSend::kGetQuery, sizeof(TRestApiParam96), kWbApiFields96},
    {97, "/meetingapi/room/deleteBookedMeetingRoom", WbApiSend::kGetQuery, sizeof(TRestApiParam97),
     kWbApiFields97},
    {98, "/meetingapi/room/isExistLockByFormKey", WbApiSend::kGetQuery, sizeof(TRestApiParam98), kWbApiFields98},
    {99, "/meetingapi/regularMeeting/getById", WbApiSend::kGetQuery, sizeof(TRestApiParam99), kWbApiFields99},
};

const WbApiRow* WbApiFindRow(int id) {
  for (const WbApiRow& row : kWbApiRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// A text field of a block, never read past the field.
std::string_view WbApiText(const unsigned char* block, size_t offset, size_t size) {
  const char* text = reinterpret_cast<const char*>(block + offset);
  return std::string_view(text, strnlen(text, size));
}

// The fields of a block as "key=value&..." (texts escaped, numbers decimal).
std::string WbApiQuery(const WbApiRow& row, const unsigned char* block) {
  std::string query;
  for (const WbApiField& f : row.fields) {
    if (!query.empty()) query += '&';
    query += f.key;
    query += '=';
    if (f.kind == WbApiKind::kU32) {
      uint32_t value = 0;
      std::memcpy(&value, block + f.offset, sizeof value);
      query += std::to_string(value);
    } else {
      query += loWeibo_url_escape(WbApiText(block, f.offset, f.size));
    }
  }
  return query;
}

// The completion of a request of the family (network thread): the block's
// body callback, then its status callback, which owns the request from then
// on. A block without status callback would leave the request to nobody: the
// client destroys it itself.
void WbApiOnResponse(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                     uint32_t bodyLen, const char* /*header*/, uint32_t /*headerLen*/, void* /*userData*/) {
  TRestApiCallBack callbacks{};
  std::memcpy(&callbacks, request->apiBlock.data() + offsetof(TRestApiParam, tCallBack), sizeof callbacks);
  void* const userData = request->optUserData;
  if (callbacks.pfnBody != nullptr) {
    if (transferError != 0) {
      callbacks.pfnBody(0, nullptr, 0, userData);
    } else {
      callbacks.pfnBody(httpCode, body, bodyLen, userData);
    }
  }
  if (callbacks.pfnStatus != nullptr) {
    callbacks.pfnStatus(kWbApiStatusDone, 0, userData, request);
  } else {
    loWeibo_request_destroy(request);
  }
}

// The request could not be built (no base URL, no usable URL in the block):
// it ends through its callbacks as a transfer without answer.
int WbApiFailStart(loWeibo_request* r, const std::string& url, const char* why) {
  webapi::WbLog("[loWeibo_request_start_api] id %d: %s, finished without answer", r->apiId, why);
  r->fullUrl = url;
  r->url = webapi::WbUrl{};
  r->callback = &WbApiOnResponse;
  r->userData = nullptr;
  r->failCode = CURLE_URL_MALFORMAT;
  r->callbackOwnsRequest = true;
  if (!webapi::WbSubmit(r, false)) {
    r->callbackOwnsRequest = false;
    r->failCode = 0;
    return -1;
  }
  return 0;
}

// Starts a request whose option 2 is set: the id's URL and the transfer.
int WbApiStart(loWeibo_request* r) {
  const WbApiRow* row = WbApiFindRow(r->apiId);
  if (row == nullptr || r->apiBlock.size() != row->blockSize) return -1;
  const unsigned char* block = r->apiBlock.data();
  std::string base = r->baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string url;
  if (row->send == WbApiSend::kBlockUrl) {
    // The first slot holding a URL; a slot filled to its end holds none.
    for (size_t slot = 0; slot < kWbApiPortraitSlots && url.empty(); ++slot) {
      const size_t offset = offsetof(TRestApiParam53, tParam.url) + slot * kWbApiLongText;
      const char* text = reinterpret_cast<const char*>(block + offset);
      const size_t len = strnlen(text, kWbApiLongText);
      if (len > 0 && len < kWbApiLongText) url.assign(text, len);
    }
    if (url.empty()) return WbApiFailStart(r, url, "no URL in the block");
  } else {
    if (base.empty()) return WbApiFailStart(r, row->path, "no base URL");
    url = base + row->path;
  }
  webapi::WbUrl parsed;
  if (!webapi::WbParseUrl(url, &parsed)) return WbApiFailStart(r, url, "URL refused");
  // The account token goes to the base URL's server only (a block's URL may
  // name another one).
  webapi::WbUrl baseParsed;
  r->sendToken = webapi::WbParseUrl(base.empty() ? std::string() : base + "/", &baseParsed) &&
                 baseParsed.https == parsed.https && webapi::WbEqualNoCase(baseParsed.host, parsed.host) &&
                 baseParsed.port == parsed.port;
  const std::string query = WbApiQuery(*row, block);
  int method = kWbMethodGet;
  int formUpload = 0;
  switch (row->send) {
    case WbApiSend::kGetQuery:
    case WbApiSend::kBlockUrl:
      break;
    case WbApiSend::kPostForm:
      method = kWbMethodPost;
      break;
    case WbApiSend::kMultipart: {
      method = kWbMethodPost;
      formUpload = 1;
      const std::string_view file =
          WbApiText(block, offsetof(TRestApiParam55, tParam.file), sizeof(TWbApiParamConfirmPortrait::file));
      if (file.empty()) {
        webapi::WbLog("[loWeibo_request_start_api] id %d: no file to upload, return ", r->apiId);
        return -1;
      }
      r->uploadField = "file";
      r->uploadPath.assign(file);
      break;
    }
  }
  r->methodOverride = -1;
  r->callbackOwnsRequest = true;
  const int rc = loWeibo_request_startex(r, url.c_str(), query.c_str(), method, &WbApiOnResponse, nullptr, nullptr, 0,
                                         nullptr, formUpload, 0);
  if (rc != 0) r->callbackOwnsRequest = false;  // still the caller's
  return rc;
}

int WbApiStartWith(loWeibo_request* request, int apiId, const void* block, void* userData) {
  if (request == nullptr || block == nullptr) {
    webapi::WbLog("pWBReq or pt_paraIn is NULL, error! ");
    return -1;
  }
  loWeibo_request_setopt(request, kWbOptStartMode, 1);
  loWeibo_request_setopt(request, kWbOptUserData, userData);
  if (loWeibo_request_setopt(request, kWbOptApi, apiId, block) != 0) {
    webapi::WbLog("[loWeibo_request_start_api] id %d refused, return ", apiId);
    return -1;
  }
  return WbApiStart(request);
}

}  // namespace

namespace webapi {

bool WbSetApiBlock(loWeibo_request* r, int apiId, const void* block) {
  const WbApiRow* row = apiId >= 1 && apiId <= 99 ? WbApiFindRow(apiId) : nullptr;
  if (row == nullptr) return false;
  r->apiId = apiId;
  if (block == nullptr) {  // the id alone: a request without a block (never started as one of the family)
    r->apiBlock.clear();
    return true;
  }
  r->apiBlock.assign(static_cast<const unsigned char*>(block), static_cast<const unsigned char*>(block) + row->blockSize);
  TRestApiHeader head{};
  std::memcpy(&head, r->apiBlock.data(), sizeof head);
  head.apiId = apiId;
  head.startMode = r->startMode;
  std::memcpy(r->apiBlock.data(), &head, sizeof head);
  return true;
}

}  // namespace webapi

size_t loWeibo_api_block_size(int apiId) {
  const WbApiRow* row = WbApiFindRow(apiId);
  return row == nullptr ? 0 : row->blockSize;
}

int loWeibo_request_start_api(loWeibo_request* request, int apiId, const void* block) {
  return WbApiStartWith(request, apiId, block, request);
}
int loWeibo_request_start_api53(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 53, b, u); }
int loWeibo_request_start_api55(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 55, b, u); }
int loWeibo_request_start_api71(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 71, b, u); }
int loWeibo_request_start_api72(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 72, b, u); }
int loWeibo_request_start_api73(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 73, b, u); }
int loWeibo_request_start_api74(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 74, b, u); }
int loWeibo_request_start_api75(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 75, b, u); }
int loWeibo_request_start_api76(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 76, b, u); }
int loWeibo_request_start_api77(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 77, b, u); }
int loWeibo_request_start_api78(loWeibo_request* r, const void* b, void* u) { return WbApiStartWith(r, 78, b, u); }

const void* loWeibo_request_get_context(const loWeibo_request* request) {
  return request == nullptr || request->apiBlock.empty() ? nullptr : request->apiBlock.data();
}
