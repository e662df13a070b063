#pragma once
// How a data-conference entry function reaches its session's control
// object:
//
//   MtDcsObjRef<IMtDcsCtrl> o(dwSessionId, IID_IMtDcsCtrl);
//   return o ? o->DCSLogoutReq() : 1;
//
// The package's session check (with its log line while the package is
// down) and the set's query run with the package's session map read-locked
// (DcsModule::QuerySessionIF); the reference is released when the call is
// done. Empty (and nothing called) before the package's start, after its
// stop, for a session without a set and for an interface the set does not
// hold.

#include <cstdint>

#include "mtpackage_objref.h"

class MtDcsObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtDcsObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtDcsObjRef = mtpkg::ObjRef<MtDcsObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_dcs_entries.h, in the
// tables' order (generated in mtapi_dcs_entries.cpp).
extern "C" const void* const kMtDcsEntries[];
extern "C" const uint32_t kMtDcsEntryCount;
