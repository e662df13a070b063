// The lookup frame of the configuration entry functions.

#include "imtdatashare_entry.h"

#include "imtdatashare.h"
#include "mtapi_baseapi.h"
#include "zur/log.h"

ShareRef::ShareRef(uint32_t sessionId) {
  void* out = nullptr;
  const uint32_t ret = QueryBsSessionIF(sessionId, IID_IMtDataShare, &out);
  if (ret != 0 || !out) {
    ZurPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] dwRet = %d, pcIMtDataShare = %p\n", ret, out);
    return;
  }
  // Every interface derives singly from IMtApiIF: the out pointer is the
  // object's IMtApiIF address.
  share_ = static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(out));
}

ShareRef::~ShareRef() {
  if (share_) share_->Release();
}
