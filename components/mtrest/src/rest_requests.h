#pragma once
// The request builder of the REST handlers: one constexpr row per request
// event (API family, method, path, how the parameters come from the body,
// callback, user-data kind), and one generic start that serves every row.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rest_common.h"

// Which handler takes a row's event.
enum class ERestRequestOwner : uint8_t { kLogin, kConference, kMeeting, kOther };

// Where a row's request goes: the host of its API family (apiType 3 the
// meeting host, any other the platform host), or the push server (the NS
// server of the data store, emMt_Rt_NS; the platform host when it has none).
// kMeetingHost: the meeting host and the meeting API's token placement for a
// row that answers as another family (its apiType kept for the answers).
enum class ERestRequestHost : uint8_t { kApiFamily, kPushServer, kMeetingHost };

// What a row's parameter function makes of a request body.
struct TRestRequestParts {
  std::string strPathId;  // appended as "/" + id (escaped)
  std::string strPathTail;  // appended after the id as is: a fixed text of the row's, never a peer's
  // Query fields (GET, DELETE) or form fields of the body (POST, PUT), in order.
  std::vector<std::pair<std::string, std::string>> vecFields;
  void* pUserData = nullptr;  // of the row's user-data kind; owned until the context takes it
  ERestUserDataKind emUserDataKind = ERestUserDataKind::kNone;
  std::string strError;  // why the body was refused
  // Set with a false result: the body asks for no request (an end mark),
  // so nothing is sent and nothing answered.
  bool bNothingToSend = false;
  // The row's path is whole: its final "/" belongs to the resource, no id follows.
  bool bWholePath = false;
  // The account token in the header "X-Account-Token" whatever the API
  // family and method (never in a field or the query).
  bool bTokenHeader = false;
  // A file sent as the multipart part "file" of a POST (the fields become
  // the other parts); checked by the parameter function.
  std::string strUploadFile;
};
// False when the body is missing or unusable (strError says why).
using TRestParamFn = bool (*)(const CMtMsg& request, TRestRequestParts& parts);

struct TRestRequestRow {
  const char* event;
  ERestRequestOwner owner;
  int32_t apiType;         // 1 platform API, 3 meeting API, 4 notification and organization requests
  int method;              // kWbHttpGet / Post / Put / Delete
  const char* path;        // ending in "/": an id from the body follows
  TRestParamFn params;
  loWeibo_response_fn callback;
  bool secret;             // sends credentials: never over plain HTTP unless allowed
  // Run on the REST task just before the request starts, once nothing can
  // refuse it but the start itself; may be null. Its answer is read on the
  // network thread and may be complete before the start returns, so what
  // the answer fills is prepared here, never after the start.
  void (*beforeStart)();
  ERestRequestHost host = ERestRequestHost::kApiFamily;
};

// The push-message answer of a push-server request that could not start.
inline constexpr uint32_t kRestPushFailureCode = 4000;

// Every row: the platform and first meeting rows, then the meeting API's
// further rows (rest_requests_meeting.cpp) and the virtual-room and
// operations rows (rest_requests_vconf.cpp).
std::span<const TRestRequestRow> RestRequestRows();
std::span<const TRestRequestRow> RestMeetingRequestRows();
std::span<const TRestRequestRow> RestVconfRequestRows();

// Parameter functions the row tables share: none; the id of a TString body
// as the path's last segment (required, optional); the request record as
// the JSON text of the field "params" (no body: no field).
bool RequestsNoParams(const CMtMsg& request, TRestRequestParts& parts);
bool RequestsIdParams(const CMtMsg& request, TRestRequestParts& parts);
bool RequestsOptionalIdParams(const CMtMsg& request, TRestRequestParts& parts);
bool RequestsJsonParams(const CMtMsg& request, TRestRequestParts& parts);
// The row of an event; null when none.
const TRestRequestRow* RestFindRequestRow(std::string_view event);

// Result of a start: the request runs (its callback will answer), or it was
// answered at once with an error (errorid below) and nothing runs.
enum class ERestStart : uint8_t { kStarted, kRefused };

// The bus request of a row: parameters from the body, route saved, sent
// with the cookie table; answered at once with an error when it cannot start.
ERestStart RestStartRowRequest(const TRestRequestRow& row, CMtMsg& request);

// The common part: sends a row's request with the given parts. route and
// routeNum: where the answer goes (copied; routeNum 0: no route). digest:
// the Authorization of the request, or null. path: replaces the row's path
// when not null. The answer of a refused start goes to the route as well.
ERestStart RestSendRowRequest(const TRestRequestRow& row, TRestRequestParts& parts, const TRestRouteEntry* route,
                              uint16_t routeNum, const t_wbDigestAuth* digest = nullptr,
                              const char* path = nullptr);

// Tests: when set, called on the starting thread each time a row's request
// has been handed to the network thread, just before the start returns, with
// the row's event. Empty function: nothing is called.
void RestSetStartedHookForTest(std::function<void(std::string_view event)> hook);

// Tests: when set, called on the network thread each time the callback of a
// row's request started afterwards has returned (its answers posted, its
// context freed), with the row's event. Empty function: nothing is called.
void RestSetFinishedHookForTest(std::function<void(std::string_view event)> hook);
// Callback of requests whose answer nobody waits for (the logout): frees the context.
void RestQuietCallBack(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                       uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
