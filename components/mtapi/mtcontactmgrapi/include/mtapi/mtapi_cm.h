#pragma once
// The client API's contact-manager package: every session's organization
// directory, local address book, call records and other-contact (account,
// other system's terminals, monitors) objects.
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_CMIsInited() == 0) ZrtMt_CMInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_RestGetDepartmentAllUserReq(7, nullptr, id);   // events 6080, 6081
//   ...
//   ZrtMt_CMUninit();
//
// The organization and other-contact objects are reached by the flat
// ZrtMt_... entry functions of mtapi/mtapi_cm_entries.h (arguments, then the
// session id), the call records by those of mtapi/mtapi_cm_record.h, the
// local address book through its interface (CmQuerySessionIF). Results: an
// entry function answers 1 when the package is not up, the session has no
// contact-manager set or the set lacks the object; else the operation's
// result (0 posted). The module functions answer 10500001 while the package
// is not up. Events: 6030-6127 (records 6030-6037 and 6064-6069, address
// book 6038-6063, organization 6070-6090 and 6112-6126, other contact
// 6091-6111 and 6127).

#include <cstdint>

#include "mtapi/apistruct_structbase.h"  // TMTVersion_Api (events 6071, 6095, 6103)
#include "mtapi/mtapi.h"                 // MtApiNotifyCallback
#include "mtapi/mtapi_cm_entries.h"
#include "mtapi/mtapi_cm_local.h"
#include "mtapi/mtapi_cm_record.h"
#include "mtapi/mtapi_imtobject.h"  // TMtApiGuid

class CMtMsg;

enum : uint32_t {
  ERR_MTAPI_CM_NOT_INITED = 10500001,
};

// The organization and other-contact events (first payload | second
// payload). The first payload is the answer's TRestErrorInfo_Api (292
// bytes; errorid 1000 success) but for the finals (none) and 6080; the
// second is all zero unless errorid is 1000 (the list and version answers
// of the other system and the monitors carry theirs always). A final
// (_Fin) carries no data.
enum : uint32_t {
  kCmEvDepartmentVersionRsp = 6070,         // err | u64 version
  kCmEvSharedDirectoryVerRsp = 6071,        // err | TMTVersion_Api
  kCmEvSharedDirectoryRsp = 6072,           // err | TMTAddressBooks_Api (at most 20)
  kCmEvSharedDirectoryFin = 6073,
  kCmEvDepartmentCompanyRsp = 6074,         // err | TMTWbParse_Quor_Departments_Api (at most 20)
  kCmEvDepartmentCompanyFin = 6075,
  kCmEvDepartmentAllRsp = 6076,             // err | TMTWbParse_Quor_departmentUsers_Api (at most 100)
  kCmEvDepartmentAllFin = 6077,
  kCmEvDepartmentUserRsp = 6078,            // err | TMTWbParse_Quor_departmentUsers_Api
  kCmEvDepartmentUserFin = 6079,
  // TMtApiMsgBuf (used length 1532, read position 0: TRestErrorInfo_Api,
  // then the first TMTWbParse_Quor_Department_Api) | TMTWbParse_Quor_departmentUsers_Api
  kCmEvDepartmentAllUserRsp = 6080,
  kCmEvDepartmentAllUserFin = 6081,
  kCmEvConditionQueryRsp = 6082,            // err | TMTWBParse_Quor_QueryUsers_Api
  kCmEvQueryUserInfoRsp = 6083,             // err | TMTWbParse_Quor_EntUsers_Api (at most 10)
  kCmEvQueryUserInfoFin = 6084,
  kCmEvUserPortraitRsp = 6085,              // err | TMTQueryPortrait_Api (the request's token as it was)
  kCmEvModifyUserPortraitRsp = 6086,        // err
  kCmEvUpdateBriefRsp = 6087,               // err
  kCmEvUserListByStrRsp = 6088,             // err | TMTWbParse_Quor_SearchUsers_Api
  kCmEvSetAuthModeRsp = 6089,               // err
  kCmEvCompanyEmployeeCountRsp = 6090,      // err | u32 count
  kCmEvAccountInfoRsp = 6091,               // err | TMTWbParse_Quor_EntUser_Api
  kCmEvUpdateAccountInfoRsp = 6092,         // err | u32
  kCmEvUpdatePasswordRsp = 6093,            // err
  kCmEvPassWordByMailRsp = 6094,            // err
  kCmEvThirdPartySysVerRsp = 6095,          // err | TMTVersion_Api
  kCmEvAllThirdPartyGroupsInfoRsp = 6096,   // err | TMTMonitorGroups_Api (at most 20)
  kCmEvAllThirdPartyDeviceInfoRsp = 6097,   // err | TMTMonitorDevices_Api (at most 10)
  kCmEvAllThirdPartyTerminalsRsp = 6098,    // err
  kCmEvThirdPartyGroupsOnlyRsp = 6099,      // err | TMTMonitorGroups_Api
  kCmEvThirdPartyTerminalGroupsRsp = 6100,  // err
  kCmEvThirdPartyDeviceOnlyRsp = 6101,      // err | TMTMonitorDevices_Api
  kCmEvThirdPartyTerminalsInGroupRsp = 6102,  // err
  kCmEvMonitorGroupVersionRsp = 6103,       // err | TMTVersion_Api
  kCmEvAllMonitorsRsp = 6104,               // err
  kCmEvMonitorGroupsRsp = 6105,             // err | TMTMonitorGroups_Api
  kCmEvMonitorGroupsFin = 6106,
  kCmEvMonitorInGroupRsp = 6107,            // err | TMTMonitorDevices_Api
  kCmEvMonitorInGroupFin = 6108,
  kCmEvUserTokenExpiredNtf = 6109,          // err
  kCmEvUserSessionExpiredNtf = 6110,        // err
  kCmEvApiHeartBeatErrNtf = 6111,           // err
  kCmEvAddressBookForPageRsp = 6112,        // err | u32 total, then TMTAddressBooks_Api
  kCmEvResumeUserPortraitRsp = 6113,        // err
  kCmEvUserDomainRsp = 6114,                // err | TMTUserDomains_Api (at most 16)
  kCmEvUserDomainFin = 6115,
  kCmEvUserDomainDepartmentsRsp = 6116,     // err | TMTUserDomainDepartments_Api (at most 16)
  kCmEvUserDomainDepartmentsFin = 6117,
  kCmEvAllUserDomainUserRsp = 6118,         // err | TMTWbParse_Quor_departmentUsers_Api
  kCmEvAllUserDomainUserFin = 6119,
  kCmEvGroupAllDepartmentUserCountRsp = 6120,  // err | u32 count
  kCmEvGroupRsp = 6121,                     // err | the text (at most 128 bytes) and its zero
  kCmEvPublicGroupVersionRsp = 6122,        // err | u32 version
  kCmEvPublicGroupRsp = 6123,               // err | TMTPublicGroups_Api (at most 16)
  kCmEvPublicGroupFin = 6124,
  kCmEvPublicGroupUserRsp = 6125,           // err | TMTPublicGroupUsers_Api (at most 16)
  kCmEvPublicGroupUserFin = 6126,
  kCmEvUserSSOCookieExpiredNtf = 6127,      // err
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set, bound and subscribed. 0 started
// (also when it was up); 1 before the API core's start; else the factory's
// answer.
uint32_t ZrtMt_CMInit();
// 0 stopped (every set released); 10500001 when not up.
uint32_t ZrtMt_CMUninit();
// 1 while the package is up.
uint32_t ZrtMt_CMIsInited();
// The session hooks the core calls (registered under these names): 0;
// 10500001 when not up; 1 when the session gets no set (the 129th) or, for
// the destroy hook, has none.
uint32_t ZrtMt_CMCreateInstance(uint32_t sessionId);
uint32_t ZrtMt_CMDestoryInstance(uint32_t sessionId);
// 0; 1 for a null callback (the earlier one stays); 10500001.
uint32_t ZrtMt_CMSetNotifyCallback(MtApiNotifyCallback cb);
// The session's addressing and key for its set and every member: 0; 1 no
// set; 10500001.
uint32_t ZrtMt_CMSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 0 the session has a set; 1 it has none; 10500001 the package is not up.
uint32_t CheckCmSession(uint32_t sessionId);
// The API core's delivery of a session's message to the package: 1 for a
// session without a set.
int CMPackageMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
// Debug shell: the version line; RegCmApiCommand registers it (the start
// does so itself).
int mtcontactmgrapiver();
void RegCmApiCommand();

}  // extern "C"

// The session's contact-manager member by its interface id (the ids of mtapi_cm_local.h /
// mtapi_cm_record.h): a counted reference in *ppOut (Release it), 0; 1 when the session or member is missing.
uint32_t CmQuerySessionIF(uint32_t dwSessionId, const TMtApiGuid& iid, void** ppOut);
