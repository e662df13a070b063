// The lookup frame of the configuration entry functions.

#include "imtdatashare_entry.h"

#include "zur/log.h"
#include "imtdatashare.h"

// Until the API core's session table links in, no session is known.
__attribute__((weak)) IMtFSet* MtApiFindSessionFSet(uint32_t) { return nullptr; }

ShareRef::ShareRef(uint32_t sessionId) {
  IMtFSet* set = MtApiFindSessionFSet(sessionId);
  if (!set) return;
  void* out = nullptr;
  const uint32_t ret = set->QueryInterface(IID_IMtDataShare, &out, 0);
  set->Release();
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
