#pragma once
// The client API's meeting-manager package: every session's meeting-control
// object, reached by the flat ZrtMt_ entry functions of
// mtapi/mtapi_mg_entries.h (arguments, then the session id; 1 when the
// package is down, the session has no set or the object is missing). The
// answers come back as events 4028-4171.
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_MGIsInited() == 0) ZrtMt_MGInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_RestGetMeetingDeadLineReq(id);     // event 4047 later
//   ...
//   ZrtMt_BSUninit();
//   ZrtMt_MGUninit();
//
// Results: 0 success; 1, 10400000 + n or 10500001 (the package is
// not up). Threads: any caller thread, the observer's among them: nothing
// here but the start, the stop and MgApiSetNotifyCallBack takes the API
// lock (those three answer 1 when called from the observer).

#include <cstdint>

#include "mtapi/mtapi.h"  // MtApiNotifyCallback
#include "mtapi/mtapi_mg_entries.h"

class CMtMsg;

enum : uint32_t {
  ERR_MTAPI_MG_NOT_INITED = 10500001,
  ERR_MTAPI_MG_POST = 10400010,
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set. 0 started (also when it was up); 1
// before the API core's start and when the package object cannot be made.
uint32_t ZrtMt_MGInit();
// 0 stopped (every set released); 10500001 when not up.
uint32_t ZrtMt_MGUninit();
// 1 while the package is up.
uint32_t ZrtMt_MGIsInited();
// The session hooks the core calls (also callable with the API lock held):
// 0; 10500001 when not up; 1 when the session gets no set.
uint32_t ZrtMt_MGCreateInstance(uint32_t sessionId);
// 0 the session's set was released; 1 it had none; 10500001.
uint32_t ZrtMt_MGDestoryInstance(uint32_t sessionId);
// 0 the session has a set; 1 it has none; 10500001 the package is not up
// (then logged as "[CheckMgSession] g_bIsMgApiInited: 0").
uint32_t CheckMgSession(uint32_t sessionId);
// The package's delivery of one message to the session's set (the API
// lock held): 0 delivered; 1 no set or the package is down.
int MgApiMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
// 0; 1 for a null callback (the earlier one stays); 10500001.
uint32_t MgApiSetNotifyCallBack(MtApiNotifyCallback cb);
// The session's addressing and key for its set and its control object: 0;
// 1 no set; 10500001.
uint32_t MgApiSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                             const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 10400000 + code.
uint32_t GetMgErrCode(uint32_t code);
// Debug shell: the version line; RegMgApiCommand registers it (the start
// does so itself).
int mtmeetingmgrapiver();
void RegMgApiCommand();

}  // extern "C"
