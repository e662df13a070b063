#pragma once
// The older XML web-API family of the platform: requests known by an API id
// (1 to 99), each started with a parameter block of the id's own type. The
// client copies the block into the request when it starts, builds the URL,
// path and query from the id and the block's parameters, and on completion
// calls the REST header hook, then the block's body callback, then its status
// callback with status 4 (the transfer is over). It never calls pfnHeader.
//
// Every block begins with the common header (the client's) and the three
// callbacks; the API's own parameters follow (TRestApiBlock<P>). Texts are
// terminated char fields; numbers are sent as decimal text.

#include <cstddef>
#include <cstdint>

#include "webapi/loweibo.h"

// ---- Callbacks and the common part of every block ---------------------------------

// Status of a transfer given to pfnStatus: the transfer is over (the answer,
// if any, has been delivered to pfnBody).
inline constexpr int kWbApiStatusDone = 4;

// (status, a value no callback reads, user data, request).
using TRestApiStatusFn = void (*)(int status, long value, void* userData, loWeibo_request* request);
// (HTTP code (0: no answer), body (may be null, not terminated), length, user data).
using TRestApiBodyFn = void (*)(uint32_t httpCode, const char* body, uint32_t length, void* userData);
// (header text, length, user data); kept in the table, never called by the client.
using TRestApiHeaderFn = void (*)(const char* header, uint32_t length, void* userData);

struct TRestApiCallBack {
  TRestApiStatusFn pfnStatus;
  TRestApiBodyFn pfnBody;
  TRestApiHeaderFn pfnHeader;
};

// The client's part of a block: cleared by the block's initialiser, written
// by the client in its own copy.
struct TRestApiHeader {
  int32_t apiId;
  int32_t startMode;  // option 5
  uint32_t reserved[6];
};

// What every block begins with.
struct TRestApiParam {
  TRestApiHeader tHead;
  TRestApiCallBack tCallBack;
};

// The block of an id whose parameters are P.
template <class P>
struct TRestApiBlock {
  TRestApiHeader tHead;
  TRestApiCallBack tCallBack;
  P tParam;
};

// ---- Parameters of each id (the query keys in the comments) ------------------------

inline constexpr size_t kWbApiText = 129;      // names, accounts, passwords, keys
inline constexpr size_t kWbApiTime = 30;       // times and days as the platform writes them
inline constexpr size_t kWbApiId = 74;         // platform ids (niId, template id, form key)
inline constexpr size_t kWbApiLongText = 1025; // brief, user lists, URLs
inline constexpr size_t kWbApiPortraitSlots = 5;

struct TWbApiNoParam {
  uint8_t unused;
};
// 2 "/api/accountToken", 41 (with more), credentials: sent in a POST form body.
struct TWbApiParamOauth {
  char oauth_consumer_key[kWbApiText];
  char oauth_consumer_secret[kWbApiText];
};
// 4 "/api/login": POST form body.
struct TWbApiParamLogin {
  char username[kWbApiText];
  char password[kWbApiText];
};
// 41 "/api/ams/validateClientAccount": POST form body.
struct TWbApiParamValidate {
  char oauth_consumer_key[kWbApiText];
  char oauth_consumer_secret[kWbApiText];
  char username[kWbApiText];
  char password[kWbApiText];
  char deviceType[33];
  char apiHost[65];
};
// 42 "/api/ams/getAccountInfo"
struct TWbApiParamUser {
  char username[kWbApiText];
};
// 43 "/api/ams/updateAccountInfo"; contextId is ours (not sent): the
// requester's context id, answered back in the error record.
struct TWbApiParamUpdateAccount {
  char username[kWbApiText];
  char mobileNum[33];
  char extNum[33];
  char seat[kWbApiText];
  char position[kWbApiText];
  char brief[kWbApiLongText];
  uint32_t sex;
  char name[kWbApiText];
  uint32_t contextId;
};
// 44 "/api/ams/updatePassword": POST form body.
struct TWbApiParamPassword {
  char username[kWbApiText];
  char oldPassword[kWbApiText];
  char newPassword[kWbApiText];
};
// 46 "/api/department/company", 47 "/api/department/user"
struct TWbApiParamDepartment {
  uint32_t department_id;
};
// 53: the whole picture URL of the slot being fetched (see kWbApiPortraitSlot*).
struct TWbApiParamPortrait {
  char url[kWbApiPortraitSlots][kWbApiLongText];
};
// 54 "/api/ams/batchGetAccountInfo"
struct TWbApiParamUsers {
  char usernames[kWbApiLongText];
};
// 55 "/api5/users/confirmPortrait": x1, y1, width, height, and the picture
// file uploaded as a multipart form.
struct TWbApiParamConfirmPortrait {
  uint32_t x1;
  uint32_t y1;
  uint32_t width;
  uint32_t height;
  char file[513];
};
// 66 "/api/ams/updateBrief"
struct TWbApiParamBrief {
  char username[kWbApiText];
  char brief[kWbApiLongText];
};
// 67 "/api/ams/listAccountByEntAndSn"
struct TWbApiParamListAccount {
  char username[kWbApiText];
  char name[kWbApiText];
  uint32_t startRow;
  uint32_t pageSize;
};
// 68 "/api/ams/password/reset/mail"
struct TWbApiParamMail {
  char mail[kWbApiText];
};
// 69 "/tsoapi/messages/likesme/t_data" (no request of ours)
struct TWbApiParamPage {
  uint32_t current_page;
  uint32_t page_size;
};
// 70 "/api/ams/setIsLikeQuery"
struct TWbApiParamLikeQuery {
  char jid[65];
  uint32_t isLikeQuery;
};
// 71 "/api/ams/setAuthMode"
struct TWbApiParamAuthMode {
  char jid[65];
  uint32_t authMode;
};
// 72 "/api/ams/conditionQueryForPage"
struct TWbApiParamConditionQuery {
  uint32_t inEnt;
  char email[kWbApiText];
  char e164[33];
  char name[kWbApiText];
  char mobilePhone[33];
  uint32_t startRow;
  uint32_t pageSize;
};
// 76 "/meetingapi/meeting/list"
struct TWbApiParamMeetingList {
  char startDay[kWbApiTime];
  char endDay[kWbApiTime];
  uint32_t isConfirm;
  uint32_t count;
  uint32_t start;
  uint32_t order;
};
// 77 "/meetingapi/meeting/getById", 80 delete, 81 start, 82 end,
// 97 "/meetingapi/room/deleteBookedMeetingRoom": meetingId
struct TWbApiParamMeetingId {
  uint32_t meetingId;
};
// 78 "/meetingapi/meeting/listByRoom"
struct TWbApiParamBookingInfo {
  char startTime[kWbApiTime];
  char endTime[kWbApiTime];
  uint32_t count;
  uint32_t start;
  uint32_t order;
  uint32_t meetingRoomId;
};
// 79 "/meetingapi/meeting/listByUser"
struct TWbApiParamPersonMeetings {
  char startTime[kWbApiTime];
  char endTime[kWbApiTime];
  uint32_t count;
  uint32_t start;
  uint32_t order;
  char niId[kWbApiId];
};
// 83 "/meetingapi/meeting/feedback"
struct TWbApiParamFeed {
  uint32_t meetingId;
  uint32_t accept;
  uint32_t joinType;
  char participateNO[kWbApiTime];
  uint32_t reasonId;
};
// 84 "/meetingapi/room/getRecommendedVRoom"
struct TWbApiParamPeriod {
  char startTime[kWbApiTime];
  char endTime[kWbApiTime];
};
// 85 "/meetingapi/room/listNormal", 90 "/meetingapi/template/list"
struct TWbApiParamRange {
  uint32_t start;
  uint32_t count;
  uint32_t order;
};
// 86 "/meetingapi/room/getById", 87 "/meetingapi/room/getStatusById"
struct TWbApiParamRoomId {
  uint32_t meetingRoomId;
};
// 88 "/meetingapi/room/searchByName"
struct TWbApiParamRoomByName {
  uint32_t start;
  uint32_t count;
  uint32_t order;
  char meetingRoomName[266];
};
// 89 "/meetingapi/room/advanceSearch"
struct TWbApiParamQueryRooms {
  uint32_t start;
  uint32_t count;
  uint32_t order;
  uint32_t peopleAdmit;
  char deviceIds[kWbApiText];
};
// 91 "/meetingapi/template/getTemplateById"
struct TWbApiParamTemplateId {
  char id[kWbApiId];
};
// 92 "/meetingapi/notify/add"
struct TWbApiParamNotify {
  uint32_t meetingId;
  char noticeTypes[kWbApiText];
  uint32_t titleType;
};
// 94 "/meetingapi/room/lockForOne"
struct TWbApiParamLockRoom {
  uint32_t meetingRoomId;
  char startTime[kWbApiTime];
  char endTime[kWbApiTime];
};
// 95 "/meetingapi/notify/listNotifyByMax"
struct TWbApiParamNotifyByMax {
  uint32_t notifyId;
  char messageType[kWbApiId];
};
// 96 "/meetingapi/notify/getById"
struct TWbApiParamNotifyId {
  uint32_t notifyId;
};
// 98 "/meetingapi/room/isExistLockByFormKey"
struct TWbApiParamFormKey {
  char meetingFormKey[kWbApiId];
};
// 99 "/meetingapi/regularMeeting/getById"
struct TWbApiParamRegularId {
  uint32_t id;
};

// The portrait slots of id 53 by the requested size.
inline constexpr int kWbApiPortraitSlot32 = 0;   // mtportrait32
inline constexpr int kWbApiPortraitSlot64 = 2;   // mtportrait64
inline constexpr int kWbApiPortraitSlot256 = 4;  // mtportrait256
inline constexpr int kWbApiPortraitSlotOther = 3;

// ---- Block types by id -----------------------------------------------------------------

using TRestApiParam1 = TRestApiBlock<TWbApiNoParam>;
using TRestApiParam2 = TRestApiBlock<TWbApiParamOauth>;
using TRestApiParam4 = TRestApiBlock<TWbApiParamLogin>;
using TRestApiParam41 = TRestApiBlock<TWbApiParamValidate>;
using TRestApiParam42 = TRestApiBlock<TWbApiParamUser>;
using TRestApiParam43 = TRestApiBlock<TWbApiParamUpdateAccount>;
using TRestApiParam44 = TRestApiBlock<TWbApiParamPassword>;
using TRestApiParam45 = TRestApiBlock<TWbApiNoParam>;
using TRestApiParam46 = TRestApiBlock<TWbApiParamDepartment>;
using TRestApiParam47 = TRestApiBlock<TWbApiParamDepartment>;
using TRestApiParam53 = TRestApiBlock<TWbApiParamPortrait>;
using TRestApiParam54 = TRestApiBlock<TWbApiParamUsers>;
using TRestApiParam55 = TRestApiBlock<TWbApiParamConfirmPortrait>;
using TRestApiParam56 = TRestApiBlock<TWbApiNoParam>;
using TRestApiParam61 = TRestApiBlock<TWbApiNoParam>;
using TRestApiParam66 = TRestApiBlock<TWbApiParamBrief>;
using TRestApiParam67 = TRestApiBlock<TWbApiParamListAccount>;
using TRestApiParam68 = TRestApiBlock<TWbApiParamMail>;
using TRestApiParam69 = TRestApiBlock<TWbApiParamPage>;
using TRestApiParam70 = TRestApiBlock<TWbApiParamLikeQuery>;
using TRestApiParam71 = TRestApiBlock<TWbApiParamAuthMode>;
using TRestApiParam72 = TRestApiBlock<TWbApiParamConditionQuery>;
using TRestApiParam76 = TRestApiBlock<TWbApiParamMeetingList>;
using TRestApiParam77 = TRestApiBlock<TWbApiParamMeetingId>;
using TRestApiParam78 = TRestApiBlock<TWbApiParamBookingInfo>;
using TRestApiParam79 = TRestApiBlock<TWbApiParamPersonMeetings>;
using TRestApiParam80 = TRestApiBlock<TWbApiParamMeetingId>;
using TRestApiParam81 = TRestApiBlock<TWbApiParamMeetingId>;
using TRestApiParam82 = TRestApiBlock<TWbApiParamMeetingId>;
using TRestApiParam83 = TRestApiBlock<TWbApiParamFeed>;
using TRestApiParam84 = TRestApiBlock<TWbApiParamPeriod>;
using TRestApiParam85 = TRestApiBlock<TWbApiParamRange>;
using TRestApiParam86 = TRestApiBlock<TWbApiParamRoomId>;
using TRestApiParam87 = TRestApiBlock<TWbApiParamRoomId>;
using TRestApiParam88 = TRestApiBlock<TWbApiParamRoomByName>;
using TRestApiParam89 = TRestApiBlock<TWbApiParamQueryRooms>;
using TRestApiParam90 = TRestApiBlock<TWbApiParamRange>;
using TRestApiParam91 = TRestApiBlock<TWbApiParamTemplateId>;
using TRestApiParam92 = TRestApiBlock<TWbApiParamNotify>;
using TRestApiParam93 = TRestApiBlock<TWbApiNoParam>;
using TRestApiParam94 = TRestApiBlock<TWbApiParamLockRoom>;
using TRestApiParam95 = TRestApiBlock<TWbApiParamNotifyByMax>;
using TRestApiParam96 = TRestApiBlock<TWbApiParamNotifyId>;
using TRestApiParam97 = TRestApiBlock<TWbApiParamMeetingId>;
using TRestApiParam98 = TRestApiBlock<TWbApiParamFormKey>;
using TRestApiParam99 = TRestApiBlock<TWbApiParamRegularId>;

// The size of an id's block; 0 for an id the client has no path for.
size_t loWeibo_api_block_size(int apiId);

// ---- Starting and reading a request of the family -------------------------------------

// Sets option 5 to 1, the user data to the request itself and option 2 to
// (id, block), and starts the request asynchronously. 0, or -1 after
// printing "pWBReq or pt_paraIn is NULL, error! " for a null request or
// block; -1 too for an id the client refuses and for an upload file (id 55)
// it refuses (the request is then the caller's). A request whose URL cannot
// be built (no base URL, no URL in id 53's block) still starts and ends
// through its callbacks (code 0, then status 4). A started request belongs to
// the block's status callback, which destroys it at status 4; one whose block
// has no status callback is destroyed by the client after its body callback.
int loWeibo_request_start_api(loWeibo_request* request, int apiId, const void* block);
// The variants fixed to one id take the user data as an argument.
int loWeibo_request_start_api53(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api55(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api71(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api72(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api73(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api74(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api75(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api76(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api77(loWeibo_request* request, const void* block, void* userData);
int loWeibo_request_start_api78(loWeibo_request* request, const void* block, void* userData);

// The request's own copy of the block it was started with (option 2); null
// for a null request or one without a block.
const void* loWeibo_request_get_context(const loWeibo_request* request);
