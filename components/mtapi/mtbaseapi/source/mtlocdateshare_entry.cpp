// The common frame of the configuration read entry functions (the functions
// themselves are generated: mtapi_cfgget.cpp, one line each).

#include "imtdatashare_entry.h"
#include "mtlocdateshare.h"
#include "zur/log.h"

uint32_t MtCfgGetEntry(uint32_t sessionId, void* out, uint32_t arg, TCfgGetCall call) {
  // The session's base function set, with a reference (the core's session
  // table, read under its reader lock); none: unknown session or API not up.
  IMtFSet* fset = MtApiFindSessionFSet(sessionId);
  if (fset == nullptr) {
    return 1;  // the output is untouched
  }
  void* obj = nullptr;
  const uint32_t ret = fset->QueryInterface(IID_IMtDataShare, &obj, sessionId);
  (void)fset->Release();
  if (ret != 0 || obj == nullptr) {
    ZurPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] dwRet = %d, pcIMtDataShare = %p\n", int(ret), obj);
    return 1;
  }
  // Every interface derives singly from IMtApiIF: the out pointer is the
  // object's IMtApiIF address, which is the interface's too.
  auto* ds = static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(obj));
  const uint32_t answer = call(ds, out, arg);
  (void)ds->Release();
  return answer;
}
