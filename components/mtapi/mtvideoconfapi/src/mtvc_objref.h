#pragma once
// How a video-conference entry function reaches one interface of its
// session's function set:
//
//   MtVcObjRef<IMtConf> o(dwSessionId, IID_IMtConf);
//   return o ? o->AcceptCmd() : 1;
//
// The package's session check and the set's query run with the package's
// session map read-locked (VcModule::QuerySessionIF); the reference is
// released when the call is done. Empty (and nothing called) before the
// package's start, after its stop, for a session without a set and for an
// interface the set does not hold.

#include <cstdint>

#include "mtpackage_objref.h"

class MtVcObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtVcObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtVcObjRef = mtpkg::ObjRef<MtVcObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_vc_entries.h, in the
// tables' order (generated in mtapi_vc_entries.cpp).
extern "C" const void* const kMtVcEntries[];
extern "C" const uint32_t kMtVcEntryCount;
