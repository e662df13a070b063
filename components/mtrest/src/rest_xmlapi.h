#pragma once
// The older XML web-API family of the platform (requests by API id 1..99):
// the callback table, the block initialisers, the static blocks, the start
// of a request from a bus request, the frame every body callback shares
// (error answers, expiry notices, meeting lists and notifications), and the
// body callbacks themselves.
//
// Body and status callbacks run on the web-API client's network thread; the
// bodies answer with PostToDispatch, without route (every subscriber of the
// name gets the answer). The status callback releases the request at status 4.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "rest_common.h"
#include "rest_requests.h"
#include "webapi/wbapi.h"
#include "webapi/wbparse_xmlapi.h"

// ---- Tables and blocks (rest_xmlapi_table.cpp) ----------------------------------------

inline constexpr uint32_t kRestApiIds = 100;

// Indexed by API id; entry 0 and the ids without callbacks are all null.
extern const TRestApiCallBack g_atRestApiCallBack[kRestApiIds];
// The id's entry when 1 <= id <= 99, else entry 0.
const TRestApiCallBack* GetRestApiCallBack(uint32_t apiId);
// Clears the id's whole block and copies its callbacks (id 1: cleared only);
// false, block untouched, for an id without an initialiser.
bool InitRestApiParam(uint32_t apiId, void* block);
// The size of the id's block type (what its initialiser clears); 0 for an
// id without an initialiser.
size_t RestApiParamSize(uint32_t apiId);

// The static blocks of the account and organization ids, filled and started
// in place by the request side.
struct TRestApiParams {
  TRestApiParam2 t2;
  TRestApiParam4 t4;
  TRestApiParam41 t41;
  TRestApiParam42 t42;
  TRestApiParam43 t43;
  TRestApiParam44 t44;
  TRestApiParam45 t45;
  TRestApiParam46 t46;
  TRestApiParam47 t47;
  TRestApiParam53 t53;
  TRestApiParam54 t54;
  TRestApiParam55 t55;
  TRestApiParam56 t56;
  TRestApiParam61 t61;
  TRestApiParam66 t66;
  TRestApiParam67 t67;
  TRestApiParam68 t68;
  TRestApiParam71 t71;
  TRestApiParam72 t72;
};
extern TRestApiParams g_tRestApiParams;
// The id's block in g_tRestApiParams; null for an id without a static block.
void* RestApiStaticBlock(uint32_t apiId);

// Prepares g_tRestApiParams and starts the task "MicroblogDataProc"; the
// last step of building the REST handler manager.
void InitRestApiModule();

// Status callbacks by kind: the user data is the request; a heap holder
// whose first member is the request; the portrait query (TRestPortraitQuery).
void RestApiStatusRequest(int status, long value, void* userData, loWeibo_request* request);
void RestApiStatusHolder(int status, long value, void* userData, loWeibo_request* request);
void RestApiStatusPortrait(int status, long value, void* userData, loWeibo_request* request);

// The user data of the "holder" status kind (ids 42 and 67): made with new,
// deleted by the status callback after it destroyed the request.
struct TRestApiRequestHolder {
  loWeibo_request* pRequest;
};

// The user data of a portrait download (id 53).
struct TRestPortraitQuery {
  uint32_t dwPortraitSize;  // mtportrait value of the request
  char achPortrait[129];    // the request's portraitstr
  char achFileName[65];     // the request's filename
  loWeibo_request* pRequest;
};

// ---- Starting a request of the family (rest_xmlapi_request.cpp) -------------------------

// One bus request that starts a request of the family.
struct TRestApiRequestRow {
  const char* event;
  ERestRequestOwner owner;
  uint32_t apiId;
  int32_t family;  // CreateRestRequest's API family: 1 "/api", 3 "/meetingapi"
  // Fills the id's block (prepared with InitRestApiParam, or the static one)
  // from the request; false with the reason when the request is refused.
  bool (*fill)(const CMtMsg& request, void* block, std::string& error);
  // Replaces the generic start (the portrait download); null for most rows.
  ERestStart (*start)(const TRestApiRequestRow& row, CMtMsg& request);
};

// The rows of the account and meeting-list ids (rest_xmlapi_account.cpp) and
// of the meeting, room and notification ids (rest_xmlapi_meeting.cpp).
std::span<const TRestApiRequestRow> RestApiAccountRequestRows();
std::span<const TRestApiRequestRow> RestApiMeetingRequestRows();
// Both, in that order.
std::span<const TRestApiRequestRow> RestApiRequestRows();
const TRestApiRequestRow* RestFindApiRequestRow(std::string_view event);

// The generic start: block of the id (static when the id has one, else
// prepared with InitRestApiParam on the stack), filled by the row, a request
// from CreateRestRequest, started with the request as its user data. A
// refused request is answered with NOTIFY_ERROR_EX (10000) under its
// "_Rsp" name.
ERestStart RestStartApiRequest(const TRestApiRequestRow& row, CMtMsg& request);

// Creates a request of the family: API family 1 (cookie path "/api") or 3
// ("/meetingapi"), the account token, the cookies when cookies is 1, the base
// URL from the host (a given host replaces the stored one); any other
// family: no cookies only. Null when no request can be made.
loWeibo_request* CreateRestRequest(int32_t family, int32_t cookies, const char* host);

// ---- The frame (rest_xmlapi_frame.cpp) -------------------------------------------------------

// The error text of the family's failures ("connection to the server timed out").
inline constexpr char kRestApiErrorText[] = "连接服务器超时！";
inline constexpr uint32_t kRestApiMissingElement = 65535;

// The error answer of an XML error record (expiry codes become the expiry notices).
void NotifyError(const char* answer, const TWbXmlError* error, int apiType);
// The error answer of a failed transfer or an unreadable body.
void NOTIFY_ERROR_EX(int code, const char* answer, int apiType);
void NOTIFY_ERROR_EY(int code, const char* answer, int apiType, const char* text);
void NOTIFY_ERROR_EX1(int code, const char* answer, int apiType, uint32_t param);
// A meeting list as short rooms, room ids and short meetings in pages of 20,
// closed by the family's "_Fin_Ntf"; answer: one of the three list answers.
void PostShortMeetingList(const t_wbParse_m_meeting_list* list, const char* answer);
// One platform notification under the answer name (types 102..119 only).
void PostNotifyContent(const t_wbParse_m_notify* notify, const char* answer);
// The error record of a meeting member's "errorCode" answer: cleared, then
// the root's "request" and "code" texts cut to their fields.
void RestApiErrorOfRoot(const wbXmlElement* root, TWbXmlError& error);

// ---- Body callbacks by id ---------------------------------------------------------------------

// Account and organization ids, the portrait, the meeting list and a
// meeting's information (rest_xmlapi_account.cpp).
void RestApiBody1(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody2(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody4(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiHeader4(const char* header, uint32_t length, void* userData);
void RestApiBody42(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody43(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody44(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody45(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody46(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody47(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody53(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody54(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody55(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody56(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody61(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody66(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody67(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody68(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody70(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody71(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody72(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody76(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody77(uint32_t httpCode, const char* body, uint32_t length, void* userData);

// Meeting operations, rooms and templates, notifications, locks and regular
// meetings (rest_xmlapi_meeting.cpp).
void RestApiBody78(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody79(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody80(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody81(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody82(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody83(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody84(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody85(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody86(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody88(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody89(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody90(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody91(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody92(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody93(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody94(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody95(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody96(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody97(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody98(uint32_t httpCode, const char* body, uint32_t length, void* userData);
void RestApiBody99(uint32_t httpCode, const char* body, uint32_t length, void* userData);
