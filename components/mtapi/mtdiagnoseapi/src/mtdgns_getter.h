#pragma once
// The entry function of a diagnose getter:
//
//   uint32_t ZrtMt_GetPortInfo(TMTTotalUsedPort_Api* a0, uint32_t dwSessionId) {
//     return DgnsGetterEntry(dwSessionId, IID_IMtCallInfo, a0, &IMtCallInfo::GetPortInfo);
//   }
//
// The session check's code (out memory untouched) before the object is
// reached, 1 for no out memory; else 0 and the object's copy in *out.

#include <cstdint>

#include "mtdgns_objref.h"

template <class I, class R>
uint32_t DgnsGetterEntry(uint32_t sessionId, const TMtApiGuid& iid, R* out, R (I::*getter)()) {
  MtDgnsObjRef<I> o(sessionId, iid);
  if (!o) return o.Code();
  if (out == nullptr) return 1;
  *out = (o.get()->*getter)();
  return 0;
}
