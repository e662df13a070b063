#pragma once
// The client API's data-conference package: every session's data-conference
// (whiteboard) control object, reached by the flat ZrtMt_DCS entry functions
// of mtapi/mtapi_dcs_entries.h (arguments, then the session id; 1 when the
// package is down, the session has no set or the object is missing). The
// answers come back as events 8032-8130; uploads, downloads and the element
// replay raise theirs (8121-8124, the replayed operations 8065-8087) from the
// second HTTP stack's task.
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_DCSIsInited() == 0) ZrtMt_DCSInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_DCSLoginSrvReq(&reg, id);          // events 8032 and 8115 later
//   ...
//   ZrtMt_BSUninit();
//   ZrtMt_DCSUninit();
//
// Results: 0 success; 1 or 11000000 + n otherwise (11000001: the package is
// not up). Threads: any caller thread, the observer's among them: nothing
// here but the start, the stop and DcsApiSetNotifyCallBack takes the API
// lock (those three answer 1 when called from the observer).

#include <cstdint>

#include "mtapi/apistruct_structcommon.h"  // TDCSDelWhiteBoardInfo_Api, TDcsCacheElementParseResult_Api
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/mtapi.h"  // MtApiNotifyCallback
#include "mtapi/mtapi_dcs_entries.h"

class CMtMsg;

enum : uint32_t {
  ERR_MTAPI_DCS_NOT_INITED = 11000001,
  ERR_MTAPI_DCS_POST = 11000010,
};

// The events of the package beyond the bus answers (the payloads' records).
enum : uint32_t {
  kDcsEvGetConfInfo = 8035,         // TDCSCreateConfResult_Api: the current conference
  kDcsEvUploadFile = 8121,          // TDCSFileLoadResult_Api
  kDcsEvDownloadFile = 8122,        // TDCSFileLoadResult_Api
  kDcsEvCacheElementStart = 8123,   // char[65] the board's tab id, uint32 the first element's sequence
  kDcsEvCacheElementResult = 8124,  // TDcsCacheElementParseResult_Api
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over, starts the second
// HTTP stack and gives every session that exists its function set. 0
// started (also when it was up); 1 before the API core's start and when the
// package object cannot be made.
uint32_t ZrtMt_DCSInit();
// 0 stopped (every set released); 11000001 when not up.
uint32_t ZrtMt_DCSUninit();
// 1 while the package is up.
uint32_t ZrtMt_DCSIsInited();
// The session hooks the core calls (also callable with the API lock held):
// 0; 11000001 when not up; 1 when the session gets no set.
uint32_t ZrtMt_DCSCreateInstance(uint32_t sessionId);
// 1: the package object keeps its sets (the session's set stays); 11000001.
uint32_t ZrtMt_DCSDestoryInstance(uint32_t sessionId);
// 0 the session has a set; 1 it has none; 11000001 the package is not up
// (then logged as "[CheckDcsSession] g_bIsDcsApiInited: 0").
uint32_t CheckDcsSession(uint32_t sessionId);
// The package's delivery of one message to the session's set (the API
// lock held): 0 delivered; 1 no set or the package is down.
int DcsApiMsgCallBack(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
// 0; 1 for a null callback (the earlier one stays); 11000001.
uint32_t DcsApiSetNotifyCallBack(MtApiNotifyCallback cb);
// The session's addressing and key for its set and its control object: 0;
// 1 no set; 11000001.
uint32_t DcsApiSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                              const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 11000000 + code.
uint32_t GetDcsErrCode(uint32_t code);
// Debug shell: the version line; RegDcsApiCommand registers it (the start
// does so itself).
int mtdcsapiver();
void RegDcsApiCommand();

}  // extern "C"
