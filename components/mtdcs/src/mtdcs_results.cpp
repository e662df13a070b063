// Placeholder: the adapter's results to the bus.

#include "mtdcs_results.h"

void OnDcsAdpCallBack(uint32_t /*type*/, const void* /*record*/, uint32_t /*length*/, const void* /*extra*/,
                      uint32_t /*extraLength*/) {}
void NotifySvrState(uint32_t /*state*/) {}
