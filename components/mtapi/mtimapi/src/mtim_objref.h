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

#include "mtapi/mtapi_imtobject.h"

class MtImObjRefBase {
 public:
  MtImObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
  ~MtImObjRefBase();
  MtImObjRefBase(const MtImObjRefBase&) = delete;
  MtImObjRefBase& operator=(const MtImObjRefBase&) = delete;
  explicit operator bool() const { return obj_ != nullptr; }
  // The check's answer when empty (0 when the object was found).
  uint32_t Code() const { return code_; }

 protected:
  IMtApiIF* obj_ = nullptr;
  uint32_t code_ = 1;
};

template <class I>
class MtImObjRef : public MtImObjRefBase {
 public:
  MtImObjRef(uint32_t sessionId, const TMtApiGuid& iid) : MtImObjRefBase(sessionId, iid) {}
  I* operator->() const { return get(); }
  I* get() const { return static_cast<I*>(obj_); }
};

// The addresses of every entry function of mtapi/mtapi_im_entries.h, in the
// tables' order (generated in mtapi_im_entries.cpp).
extern "C" const void* const kMtImEntries[];
extern "C" const uint32_t kMtImEntryCount;
