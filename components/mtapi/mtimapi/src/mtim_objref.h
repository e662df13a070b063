#pragma once
// How an IM entry function reaches one interface of its session's function
// set:
//
//   MtImObjRef<IMtChat> o(dwSessionId, IID_IMtChat);
//   return o ? o->ImLogOutCmd(a0) : o.Code();
//
// Unlike the video-conference entries, an IM entry answers the package's
// session check as it is: 10500001 before the start and after the stop, 1
// for a session without a set (or a set without the interface). The check
// and the set's query run with the package's session map read-locked
// (ImModule::QuerySessionIF); the reference is released when the call is
// done.

#include <cstdint>

#include "mtpackage_objref.h"

class MtImObjRefBase : public mtpkg::ObjRefBase {
 public:
  MtImObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
};
template <class I>
using MtImObjRef = mtpkg::ObjRef<MtImObjRefBase, I>;

// The addresses of every entry function of mtapi/mtapi_im_entries.h, in the
// tables' order (generated in mtapi_im_entries.cpp).
extern "C" const void* const kMtImEntries[];
extern "C" const uint32_t kMtImEntryCount;
