// The log line of a state change (TMtState).

#include "mtabstractinstance/mtstate.h"

#include "mtlog/mtlog.h"

void MtLogStateChange(const char* module, const char* owner, const char* from, const char* to) {
  MT_LOG_INFO(module, "[%s] state %s -> %s\n", owner, from, to);
}
