#pragma once
// The client API's process-wide state as the other parts of the library
// reach it: the API lock's scope for the base functions, the session table
// of the entry functions and the clean-up of a session whose node went away.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

// Scope of the API lock (mtapi_app.h) for a base function named `who`.
// Taken() false: the calling thread holds the lock already (the observer
// or a hook calling a base function); taking it again would never return,
// so nothing is taken and the refusal is logged as "[who] ...". A null
// `who` logs nothing: for what may run either way (a read-only base
// function called by the observer, a node loss inside a delivery), which
// then goes on under the lock its thread holds.
class CMtApiLockScope {
 public:
  explicit CMtApiLockScope(const char* who);
  ~CMtApiLockScope();
  CMtApiLockScope(const CMtApiLockScope&) = delete;
  CMtApiLockScope& operator=(const CMtApiLockScope&) = delete;
  bool Taken() const { return taken_; }

 private:
  bool taken_;
};

// The base API object while the API is initialised, else null; no
// reference: use it under the API lock (the packages' start and stop
// register there with RegPackage / UnRegPackage).
class IMtBaseApi;
IMtBaseApi* MtBsApiObject();

// QueryBsSessionIF: see mtapi/mtapi_imtobject.h.

// A session whose node went away (the base set's disconnect handler, on the
// API task under the API lock): runs the destroy hooks, lets the base API
// object release it and removes it from the session table.
void MtBsApiSessionLost(uint32_t sessionId);
