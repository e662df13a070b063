#pragma once
// The client API's IM package: every session's chat and file-transfer
// objects, reached by the flat ZrtMt_Im... entry functions of
// mtapi/mtapi_im_entries.h (arguments, then the session id).
//
//   ZrtMt_BSInitalize(0, 0, nullptr);
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // the package takes it over at its start
//   if (ZrtMt_IMIsInited() == 0) ZrtMt_IMInit();
//   ZrtMt_CreateSession(&id, &param);        // the session gets its set (create hook)
//   ZrtMt_ImUserLoginReq(&login, id);        // events 5029-5161
//   ...
//   ZrtMt_BSUninit();
//   ZrtMt_IMUninit();
//
// Results: an entry function answers the package's session check as it is
// (10500001 while the package is not up, 1 for a session without an IM
// set), else the operation's result (0 posted; 10500010 the post was
// refused; 1 the session is not bound yet). Threads: any caller thread, the
// observer's among them; only the start, the stop and SetImNotifyCallback
// take the API lock (those three answer 1 when called from the observer).

#include <cstdint>

#include "mtapi/mtapi.h"  // MtApiNotifyCallback
#include "mtapi/mtapi_im_entries.h"

enum : uint32_t {
  ERR_MTAPI_IM_NOT_INITED = 10500001,
  ERR_MTAPI_IM_POST = 10500010,
};

// The IM events are numbered 5029-5161; the desktop names the lost IM
// connection's event so.
enum : uint32_t {
  Ev_MtApi_ImDisconnected_Ntf = 5097,
};

extern "C" {

// Starts the package after the API core (ZrtMt_BSInitalize): it registers
// with the core, takes the core's notify callback over and gives every
// session that exists its function set. 0 started (also when it was up); 1
// before the API core's start and when the package object cannot be made.
uint32_t ZrtMt_IMInit();
// 0 stopped (every set released); 10500001 when not up.
uint32_t ZrtMt_IMUninit();
// 1 while the package is up (IsImApiInited is the same query).
uint32_t ZrtMt_IMIsInited();
uint32_t IsImApiInited();
// The session hooks the core calls (also callable with the API lock held):
// 0; 10500001 when not up; 1 when the session gets no set.
uint32_t ZrtMt_IMCreateInstance(uint32_t sessionId);
// 0 the session's set was released; 1 it had none; 10500001.
uint32_t ZrtMt_IMDestoryInstance(uint32_t sessionId);
// 0 the session has a set; 1 it has none; 10500001 the package is not up.
uint32_t CheckImSession(uint32_t sessionId);
// The session's addressing and key for its set and every member: 0; 1 no
// set; 10500001.
uint32_t SetImSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, uint32_t sessionId,
                          const uint8_t* key, const uint16_t* keyLen, uint32_t keyType);
// 0; 1 for a null callback (the earlier one stays); 10500001.
uint32_t SetImNotifyCallback(MtApiNotifyCallback cb);
// Debug shell: the version line; RegImApiCommand registers it (the start
// does so itself).
int mtimapiver();
void RegImApiCommand();

}  // extern "C"
