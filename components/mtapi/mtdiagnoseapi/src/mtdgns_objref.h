#pragma once
// How a diagnose entry function reaches one interface of its session's
// function set:
//
//   MtDgnsObjRef<IMtCallInfo> o(dwSessionId, IID_IMtCallInfo);
//   return o ? o->GetPortInfoReq() : o.Code();
//
// The package's session check and the set's query run with the package's
// session map read-locked (DgnsModule::QuerySessionIF); the reference is
// released when the call is done. Empty (and nothing called) while the
// package is down (Code() 10800001), for a session without a set and for an
// interface the set does not hold (Code() 1).

#include <cstdint>

#include "mtpackage_objref.h"

class MtDgnsObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtDgnsObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtDgnsObjRef = mtpkg::ObjRef<MtDgnsObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_dgns_entries.h, in the
// tables' order (generated in mtapi_dgns_entries.cpp).
extern "C" const void* const kMtDgnsEntries[];
extern "C" const uint32_t kMtDgnsEntryCount;
