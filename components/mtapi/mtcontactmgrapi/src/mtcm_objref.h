#pragma once
// How a contact-manager entry function reaches one interface of its
// session's function set:
//
//   MtCmObjRef<IMtOrganazation> o(dwSessionId, IID_IMtOrganazation);
//   return o ? o->RestGetGroupReq() : 1;
//
// The package's session check and the set's query run with the package's
// session map read-locked (CmModule::QuerySessionIF); the reference is
// released when the call is done. Empty (and nothing called) before the
// package's start, after its stop, for a session without a set and for an
// interface the set does not hold: the entry then answers 1.

#include <cstdint>

#include "mtpackage_objref.h"

class MtCmObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtCmObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtCmObjRef = mtpkg::ObjRef<MtCmObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_cm_entries.h, in the
// tables' order (generated in mtapi_cm_entries.cpp).
extern "C" const void* const kMtCmEntries[];
extern "C" const uint32_t kMtCmEntryCount;
