// The common frame of the configuration read entry functions (the functions
// themselves are generated: mtapi_cfgget.cpp, one line each).

#include "mtlocdateshare.h"
#include "zur/log.h"

uint32_t MtCfgGetEntry(uint32_t sessionId, void* out, uint32_t arg, TCfgGetCall call) {
  IMtFSet* fset = nullptr;
  if (MtBsGetSessionFSet(sessionId, &fset) != 0 || fset == nullptr) {
    return 1;  // unknown session or API not up: the output is untouched
  }
  // The member answering IMtDataShare, with a reference (every interface
  // derives singly from IMtApiIF, so the object's address is the interface's).
  auto* ds = static_cast<IMtDataShare*>(fset->FindObject(IID_IMtDataShare));
  const uint32_t ret = ds != nullptr ? 0 : 1;
  (void)fset->Release();
  if (ds == nullptr) {
    ZurPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] dwRet = %d, pcIMtDataShare = %p\n", int(ret),
              static_cast<void*>(ds));
    return 1;
  }
  const uint32_t answer = call(ds, out, arg);
  (void)ds->Release();
  return answer;
}

// Until the core's session table provides the lookup: every session unknown
// (the base API not up).
__attribute__((weak)) uint32_t MtBsGetSessionFSet(uint32_t /*sessionId*/, IMtFSet** fset) {
  *fset = nullptr;
  return 10100001;
}
