#pragma once
// The client API's diagnose package: every session's call-information,
// device-information, terminal-information, server-information and
// detection objects, reached by the flat ZrtMt_ entry functions of
// mtapi/mtapi_dgns_entries.h (arguments, then the session id). IMtDeviceInfo
// and IMtServerInfo have no entry functions: a client queries the session's
// diagnose set for them (mtapi/mtdeviceinfo.h, mtapi/mtserverinfo.h).
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_VCIsInited() == 0) ZrtMt_VCInit();
//   if (ZrtMt_DiagnoseIsInited() == 0) ZrtMt_DiagnoseInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_GetPortInfoReq(id);                // event 7033
//   ...
//   ZrtMt_BSUninit();
//   ZrtMt_VCUninit();
//   ZrtMt_DiagnoseUninit();
//
// Results: an entry answers the session check's code as it is: 10800001
// while the package is not up, 1 for a session without a diagnose set (or an
// interface the set lacks, or a null argument); else the operation's answer
// (a getter: 0 and the value copied out). Threads: any caller thread, the
// observer's among them; only the start, the stop and
// SetDiagnoseNotifyCallback take the API lock (they answer 1 when called
// from the observer).

#include <cstdint>

#include "mtapi/mtapi.h"  // MtApiNotifyCallback
#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_dgns_entries.h"

class CMtMsg;

enum : uint32_t {
  ERR_MTAPI_DGNS_NOT_INITED = 10800001,
  ERR_MTAPI_DGNS_POST = 10800010,
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set. 0 started (also when it was up); 1
// before the API core's start and when the package object cannot be made.
uint32_t ZrtMt_DiagnoseInit();
// 0 stopped (every set released); 10800001 when not up.
uint32_t ZrtMt_DiagnoseUninit();
// 1 while the package is up (IsDiagnoseApiInited is the same flag).
uint32_t ZrtMt_DiagnoseIsInited();
uint32_t IsDiagnoseApiInited();
// The session hooks the core calls (also callable with the API lock held):
// 0; 10800001 when not up; 1 when the session gets no set.
uint32_t ZrtMt_DiagnoseCreateInstance(uint32_t sessionId);
// 0 the session's set was released; 1 it had none; 10800001.
uint32_t ZrtMt_DiagnoseDestoryInstance(uint32_t sessionId);
// 0 the session has a set; 1 it has none; 10800001 the package is not up.
uint32_t CheckDiagnoseSession(uint32_t sessionId);
// The session's addressing and key for its set and every member: 0; 1 no
// set; 10800001.
uint32_t SetDiagnoseSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 0; 1 for a null callback (the earlier one stays); 10800001.
uint32_t SetDiagnoseNotifyCallback(MtApiNotifyCallback cb);
// The package callback the API core delivers every message through (API
// task, API lock held): the package object's answer, 1 without one.
int OnDiagnosePackageMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
// The package's factory: 0 and the object (one reference, handed out
// through its row's interface id); 1 and null for an unknown class id.
uint32_t CreateDiagnoseObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
// 10800000 + code.
uint32_t GetDiagnoseErrCode(uint32_t code);
// Debug shell: the version line; RegDiagnoseApiCommand registers it (the
// start does so itself).
int mtdiagnoseapiver();
void RegDiagnoseApiCommand();

}  // extern "C"

// The entries under the names the desktop adapters call them by; these are
// the same functions under the methods' own names.
// The terminal's run time (event 7031): ZrtMt_DiagnoseGetMTRunTimeReq.
inline uint32_t ZrtMt_GetMTRunTimeReq(uint32_t dwSessionId) { return ZrtMt_DiagnoseGetMTRunTimeReq(dwSessionId); }
// The kept codec statistics raised again (event 7034): ZrtMt_PostCallStatistics.
inline uint32_t ZrtMt_NotifyCallStatisticsInfo(uint32_t dwSessionId) { return ZrtMt_PostCallStatistics(dwSessionId); }
