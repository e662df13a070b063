#pragma once
// How a configuration entry function reaches its session's data share:
//
//   ShareRef s(dwSessionId);
//   return s ? s->SetMTUCfgCmd(a0) : 1;
//
// The feature objects' lookup (mtapi_objref.h) for IMtDataShare; a session
// or a share that cannot be found is also printed.

#include <cstdint>

#include "mtapi_objref.h"

class IMtDataShare;

class ShareRef : public MtObjRef<IMtDataShare> {
 public:
  explicit ShareRef(uint32_t sessionId);
};
