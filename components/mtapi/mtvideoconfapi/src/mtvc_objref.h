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

#include "mtapi/mtapi_imtobject.h"

class MtVcObjRefBase {
 public:
  MtVcObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
  ~MtVcObjRefBase();
  MtVcObjRefBase(const MtVcObjRefBase&) = delete;
  MtVcObjRefBase& operator=(const MtVcObjRefBase&) = delete;
  explicit operator bool() const { return obj_ != nullptr; }

 protected:
  IMtApiIF* obj_ = nullptr;
};

template <class I>
class MtVcObjRef : public MtVcObjRefBase {
 public:
  MtVcObjRef(uint32_t sessionId, const TMtApiGuid& iid) : MtVcObjRefBase(sessionId, iid) {}
  I* operator->() const { return get(); }
  I* get() const { return static_cast<I*>(obj_); }
};

// The addresses of every entry function of mtapi/mtapi_vc_entries.h, in the
// tables' order (generated in mtapi_vc_entries.cpp).
extern "C" const void* const kMtVcEntries[];
extern "C" const uint32_t kMtVcEntryCount;
