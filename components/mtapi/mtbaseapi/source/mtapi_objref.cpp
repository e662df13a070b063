// The lookup frame of the feature objects' entry functions.

#include "mtapi_objref.h"

#include "mtapi_baseapi.h"

MtObjRefBase::MtObjRefBase(uint32_t sessionId, const TMtApiGuid& iid) {
  void* out = nullptr;
  result_ = QueryBsSessionIF(sessionId, iid, &out);
  if (result_ != 0 || !out) {
    if (result_ == 0) result_ = 1;
    return;
  }
  // The out pointer is the object's IMtApiIF address.
  obj_ = static_cast<IMtApiIF*>(out);
}

MtObjRefBase::~MtObjRefBase() {
  if (obj_) obj_->Release();
}
