#pragma once
// How a meeting-manager entry function reaches its session's control
// object:
//
//   MtMgObjRef<IMtMeetingCtrl> o(dwSessionId, IID_IMtMeetingCtrl);
//   return o ? o->RestGetMeetingDeadLineReq() : 1;
//
// The package's session check (with its log line while the package is
// down) and the set's query run with the package's session map read-locked
// (MgModule::QuerySessionIF); the reference is released when the call is
// done. Empty (and nothing called) before the package's start, after its
// stop, for a session without a set and for an interface the set does not
// hold.

#include <cstdint>

#include "mtpackage_objref.h"

class MtMgObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtMgObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtMgObjRef = mtpkg::ObjRef<MtMgObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_mg_entries.h, in the
// tables' order (generated in mtapi_mg_entries.cpp).
extern "C" const void* const kMtMgEntries[];
extern "C" const uint32_t kMtMgEntryCount;
