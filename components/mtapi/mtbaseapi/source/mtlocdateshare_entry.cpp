// The common frame of the configuration read entry functions (the functions
// themselves are generated: mtapi_cfgget.cpp, one line each).

#include "imtdatashare_entry.h"
#include "mtapi_baseapi.h"
#include "mtlocdateshare.h"

uint32_t MtCfgGetEntry(uint32_t sessionId, void* out, uint32_t arg, TCfgGetCall call) {
  // The session's data share, with a reference, as the change entry
  // functions take it; the output is untouched without one.
  ShareRef share(sessionId);
  return share ? call(share.get(), out, arg) : 1;
}
