// The lookup frame of the configuration entry functions.

#include "imtdatashare_entry.h"

#include "imtdatashare.h"
#include "zur/log.h"

ShareRef::ShareRef(uint32_t sessionId) : MtObjRef(sessionId, IID_IMtDataShare) {
  if (!*this) {
    ZurPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] dwRet = %d, pcIMtDataShare = %p\n", Result(), nullptr);
  }
}
