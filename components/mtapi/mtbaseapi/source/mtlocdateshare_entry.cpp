// The common frame of the configuration read entry functions (the functions
// themselves are generated: mtapi_cfgget.cpp, one line each).

#include "mtapi_baseapi.h"
#include "mtlocdateshare.h"
#include "zur/log.h"

uint32_t MtCfgGetEntry(uint32_t sessionId, void* out, uint32_t arg, TCfgGetCall call) {
  // The session's data share, with a reference, asked of its base function
  // set under the session table's read lock (the core's session check).
  void* obj = nullptr;
  const uint32_t ret = QueryBsSessionIF(sessionId, IID_IMtDataShare, &obj);
  if (ret != 0 || obj == nullptr) {
    ZurPrintf(1, 0, "[MTAPI_DATASHARE_PROCESS_BGN] dwRet = %d, pcIMtDataShare = %p\n", int(ret), obj);
    return 1;  // the output is untouched
  }
  // Every interface derives singly from IMtApiIF: the out pointer is the
  // object's IMtApiIF address, which is the interface's too.
  auto* ds = static_cast<IMtDataShare*>(static_cast<IMtApiIF*>(obj));
  const uint32_t answer = call(ds, out, arg);
  (void)ds->Release();
  return answer;
}
