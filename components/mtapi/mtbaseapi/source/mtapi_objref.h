#pragma once
// How an entry function reaches one interface of its session's base
// function set:
//
//   MtObjRef<IMtServerLogin> o(dwSessionId, IID_IMtServerLogin);
//   return o ? o->LogoutApsSvrCmd() : 1;
//
// The set is asked for the interface through the API core's session table
// (QueryBsSessionIF, under the table's reader lock); the reference is
// released when the call is done. Empty when the session or the interface
// cannot be found.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

class MtObjRefBase {
 public:
  MtObjRefBase(uint32_t sessionId, const TMtApiGuid& iid);
  ~MtObjRefBase();
  MtObjRefBase(const MtObjRefBase&) = delete;
  MtObjRefBase& operator=(const MtObjRefBase&) = delete;
  explicit operator bool() const { return obj_ != nullptr; }
  // The answer of the session table (0 found).
  uint32_t Result() const { return result_; }

 protected:
  IMtApiIF* obj_ = nullptr;
  uint32_t result_ = 1;
};

template <class I>
class MtObjRef : public MtObjRefBase {
 public:
  MtObjRef(uint32_t sessionId, const TMtApiGuid& iid) : MtObjRefBase(sessionId, iid) {}
  I* operator->() const { return get(); }
  // Every interface derives singly from IMtApiIF.
  I* get() const { return static_cast<I*>(obj_); }
};

// The addresses of every entry function of mtapi/mtapi_features.h, in the
// table's order (generated in mtapi_features.cpp): a hand-written entry that
// is declared but not written fails the link of whatever uses the table.
extern "C" const void* const kMtApiFeatureEntries[];
extern "C" const uint32_t kMtApiFeatureEntryCount;
