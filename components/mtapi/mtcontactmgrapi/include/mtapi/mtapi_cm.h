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
// result (0 posted). The module functions answer 10700001 while the package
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
  ERR_MTAPI_CM_NOT_INITED = 10700001,
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set, bound and subscribed. 0 started
// (also when it was up); 1 before the API core's start; else the factory's
// answer.
uint32_t ZrtMt_CMInit();
// 0 stopped (every set released); 10700001 when not up.
uint32_t ZrtMt_CMUninit();
// 1 while the package is up.
uint32_t ZrtMt_CMIsInited();
// The session hooks the core calls (registered under these names): 0;
// 10700001 when not up; 1 when the session gets no set (the 129th) or, for
// the destroy hook, has none.
uint32_t ZrtMt_CMCreateInstance(uint32_t sessionId);
uint32_t ZrtMt_CMDestoryInstance(uint32_t sessionId);
// 0; 1 for a null callback (the earlier one stays); 10700001.
uint32_t ZrtMt_CMSetNotifyCallback(MtApiNotifyCallback cb);
// The session's addressing and key for its set and every member: 0; 1 no
// set; 10700001.
uint32_t ZrtMt_CMSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 0 the session has a set; 1 it has none; 10700001 the package is not up.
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
