#pragma once
// The client API's base functions: start and stop, sessions, the observer.
//
//   ZrtMt_BSInitalize(0, 0, nullptr);       // in-process client: one session
//   ZrtMt_SetNotifyCallback(&OnApiEvent);   // every session and package
//   TMtCreateSessionParam_Api p = {};       // app type, mode, user, password
//   uint32_t id = 0;
//   ZrtMt_CreateSession(&id, &p);           // id 1; event 1025 reports the login
//   ...                                     // ZrtMt_ entry functions on session id
//   ZrtMt_DestroySession(id);               // event 1026
//   ZrtMt_BSUninit();
//
// Results: 0 success; 1 or a code 10100000 + n (below) otherwise.
// Threads: any caller thread. The observer is called on the task of the API
// application "mtapi5.0" (and, for a destroy, on the caller's thread) while
// the API lock is held: a flat function that takes the lock, called from
// there, returns 1 at once (logged) instead of waiting for ever.

#include <cstdint>

#include "mtapi/mtapi_basefset.h"  // TMtCreateSessionParam_Api, the session's events

// (event id, first payload, second payload, first length, second length,
// session id). The same type as the object model's.
using MtApiNotifyCallback = uint32_t (*)(uint32_t eventId, const void* param1, const void* param2, uint32_t len1,
                                         uint32_t len2, uint16_t sessionId);

// Error codes of the base package.
enum : uint32_t {
  ERR_MTAPI_BS_NOT_INITED = 10100001,
  ERR_MTAPI_BS_SESSION_FULL = 10100003,
  ERR_MTAPI_BS_ALREADY_CONNECTED = 10100004,
  ERR_MTAPI_BS_CONNECT_FAILED = 10100005,
  ERR_MTAPI_BS_NOT_CONNECTED = 10100006,  // also: platform start of a version request
  ERR_MTAPI_BS_ENCODE = 10100007,
  ERR_MTAPI_BS_POST = 10100008,
  ERR_MTAPI_BS_DISPATCH = 10100010,
  ERR_MTAPI_BS_NO_ADDRESS = 10100011,
  ERR_MTAPI_BS_NO_PARAM = 10100012,
  ERR_MTAPI_BS_PLATFORM = 10100013,
  ERR_MTAPI_BS_APP = 10100014,
};

// A session hook of another package: called with the session id.
using MtBsSessionHook = void (*)(uint32_t sessionId);

extern "C" {

// Application type 0: the stack runs in this process (one session); 1: the
// terminals are reached over platform TCP nodes (128 sessions). Type 1 starts
// the log client: to ".\conf\mtclog.txt" with fileLog set, else remote with
// logCfgPath (1 without one). 10100013 / 10100014 when the platform or the
// API application cannot be started (the API stays uninitialised). Empties
// the hook registries: packages start after it. While initialised it
// changes nothing and answers 0.
uint32_t ZrtMt_BSInitalize(uint32_t appType, int fileLog, const char* logCfgPath);
// Destroys every session (destroy hooks first); 10100001 when not initialised.
uint32_t ZrtMt_BSUninit();
int ZrtMt_IsBSInited();
// 10100012 without param; 10100001 when not initialised; 10100003 when the
// session table is full; 10100011 for type 1 without an address; 1 when the
// terminal cannot be connected. The create hooks run before it returns.
uint32_t ZrtMt_CreateSession(uint32_t* sessionId, const TMtCreateSessionParam_Api* param);
// 1 for an unknown session. The destroy hooks run first.
uint32_t ZrtMt_DestroySession(uint32_t sessionId);
// 1 for a null callback.
uint32_t ZrtMt_SetNotifyCallback(MtApiNotifyCallback cb);
// 0 when not initialised.
uint32_t ZrtMt_GetMaxSessionNum();
uint32_t ZrtMt_GetSessionNum();
// Asks a terminal for its version; the answer is event 1582.
uint32_t ZrtMt_GetMtVersionInfoReq(const char* mtIp, uint32_t appType);

// 0 the session exists, 1 it does not, 10100001 not initialised.
uint32_t CheckBsSession(uint32_t sessionId);

// Hooks of the other packages, each function at most once (the first name
// stays; the name must outlive the registration), called in the order of the
// registry's keys (the functions), under the API lock: a hook must not call
// a base function that takes it. Reg: nonzero. UnReg: 1 when it was
// registered, else 0.
uint32_t RegBsSessionCreateHook(MtBsSessionHook fn, const char* name);
uint32_t UnRegBsSessionCreateHook(MtBsSessionHook fn);
uint32_t RegBsSessionDestroyHook(MtBsSessionHook fn, const char* name);
uint32_t UnRegBsSessionDestroyHook(MtBsSessionHook fn);

// Debug-shell commands.
int mtbaseapiver();
int mtbaseapishow();
int mtapihelp();
int mtapiver();

}  // extern "C"
