// Placeholder: the adapter's sessions, state and receive callback.

#include "dcsadp.h"

TDcsAdpSettings DcsAdpReadSettings() { return {}; }

namespace DcsAdp {

uint32_t DcsAdpInit(PfDcsAdpCallBack /*callback*/) { return 1; }
void DcsAdpExit() {}
uint32_t DcsAdpConnectWebSocket(const char* /*address*/, uint16_t /*port*/, uint32_t /*kind*/) { return 1; }
uint32_t DcsAdpCloseLoginWebSocket() { return 1; }
uint32_t DcsAdpCloseConfWebSocket() { return 1; }

}  // namespace DcsAdp

void MtDcsCallBack(TWsCallbackMsg /*msg*/) {}
