#pragma once
// How a package's entry function reaches one interface of its session's
// function set: the package's reference (MtVcObjRef, MtImObjRef... of its
// mt*_objref.h) is an ObjRef over the package's base, whose constructor runs
// the package's session check and the set's query (CMtPackage::QuerySessionIF,
// with the package's session map read-locked):
//
//   MtImObjRef<IMtChat> o(dwSessionId, IID_IMtChat);
//   return o ? o->ImLogOutCmd(a0) : o.Code();
//
// Empty (and nothing called) when the check or the query fails; the
// reference is released when the call is done.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

namespace mtpkg {

class ObjRefBase {
 public:
  ObjRefBase(const ObjRefBase&) = delete;
  ObjRefBase& operator=(const ObjRefBase&) = delete;
  explicit operator bool() const { return obj_ != nullptr; }
  // The session check's answer when empty (the package's code while it is
  // down, 1 for a session without a set or a set without the interface); 0
  // when the object was reached.
  uint32_t Code() const { return code_; }

 protected:
  using Query = uint32_t (*)(uint32_t sessionId, const TMtApiGuid& iid, void** out);
  ObjRefBase(uint32_t sessionId, const TMtApiGuid& iid, Query query) {
    void* p = nullptr;
    code_ = query(sessionId, iid, &p);
    if (code_ == 0 && p != nullptr) {
      obj_ = static_cast<IMtApiIF*>(p);
    } else if (code_ == 0) {
      code_ = 1;
    }
  }
  ~ObjRefBase() {
    if (obj_ != nullptr) obj_->Release();
  }

  IMtApiIF* obj_ = nullptr;
  uint32_t code_ = 1;
};

// A package's reference to its interface I (Base: the package's ObjRefBase).
template <class Base, class I>
class ObjRef : public Base {
 public:
  ObjRef(uint32_t sessionId, const TMtApiGuid& iid) : Base(sessionId, iid) {}
  I* operator->() const { return get(); }
  I* get() const { return static_cast<I*>(this->obj_); }
};

}  // namespace mtpkg
