#pragma once
// The client API's video-conference package: every session's conference,
// camera, monitor, audio, remote-control, video-on-demand, multipoint-
// control and snapshot objects, reached by the flat ZrtMt_ entry functions
// of mtapi/mtapi_vc_entries.h (arguments, then the session id; 1 when the
// package is down, the session has no set or the object is missing).
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_VCIsInited() == 0) ZrtMt_VCInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_MakeCallCmd("0512119990001", 2048, 5, id);   // events 2026-2309
//   ...
//   ZrtMt_BSUninit();
//   ZrtMt_VCUninit();
//
// Results: 0 success; 1 or 10200000 + n otherwise (10200001: the package is
// not up). Threads: any caller thread, the observer's among them: nothing
// here but the start, the stop and ZrtMt_VCSetNotifyCallback takes the API
// lock (those three answer 1 when called from the observer).

#include <cstdint>

#include "mtapi/mtapi.h"  // MtApiNotifyCallback
#include "mtapi/mtapi_vc_entries.h"
#include "mtapi/mtapi_vc_vod.h"  // the video-on-demand records' interface names

enum : uint32_t {
  ERR_MTAPI_VC_NOT_INITED = 10200001,
  ERR_MTAPI_VC_NULL_ARRAY = 10200003,
  ERR_MTAPI_VC_START_BEYOND = 10200005,
  ERR_MTAPI_VC_POST = 10200010,
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set. 0 started (also when it was up); 1
// before the API core's start and when the package object cannot be made.
uint32_t ZrtMt_VCInit();
// 0 stopped (every set released); 10200001 when not up.
uint32_t ZrtMt_VCUninit();
// 1 while the package is up.
uint32_t ZrtMt_VCIsInited();
// The session hooks the core calls (also callable with the API lock held):
// 0; 10200001 when not up; 1 when the session gets no set.
uint32_t ZrtMt_VCCreateInstance(uint32_t sessionId);
// 0 the session's set was released; 1 it had none; 10200001.
uint32_t ZrtMt_VCDestoryInstance(uint32_t sessionId);
// 0 the session has a set; 1 it has none; 10200001 the package is not up.
uint32_t CheckVcSession(uint32_t sessionId);
// The session's addressing and key for its set and every member: 0; 1 no
// set; 10200001.
uint32_t ZrtMt_VCSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 0; 1 for a null callback (the earlier one stays); 10200001.
uint32_t ZrtMt_VCSetNotifyCallback(MtApiNotifyCallback cb);
// 10200000 + code.
uint32_t GetVcErrCode(uint32_t code);
// Debug shell: the version line; RegVcApiCommand registers it (the start
// does so itself).
int mtvideoconfapiver();
void RegVcApiCommand();

}  // extern "C"
