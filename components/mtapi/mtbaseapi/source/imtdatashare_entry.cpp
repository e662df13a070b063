// The lookup frame of the configuration entry functions.

#include "imtdatashare_entry.h"

#include "zur/log.h"

// Until the generated API structs are there, the data share cannot be built.
#if __has_include("mtapi/mtapi_structs.h")
#include "imtdatashare.h"
#define MT_SHARE_ENTRY_READY 1
#endif

// Until the API core's session table links in, no session is known.
__attribute__((weak)) IMtFSet* MtApiFindSessionFSet(uint32_t) { return nullptr; }

#ifdef MT_SHARE_ENTRY_READY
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
#endif
