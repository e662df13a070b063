// Placeholder: the adapter's sessions, state and receive callback.

#include "dcsadp.h"

TDcsAdpSettings DcsAdpReadSettings() { return {}; }

namespace DcsAdp {

uint32_t DcsAdpInit(PfDcsAdpCallBack /*callback*/) { return 1; }
void DcsAdpExit() {}
uint32_t DcsAdpConnectWebSocket(const char* /*address*/, uint16_t /*port*/, uint32_t /*kind*/) { return 1; }
uint32_t DcsAdpCloseLoginWebSocket() { return 1; }
uint32_t DcsAdpCloseConfWebSocket() { return 1; }
void SetLoginSSID(uint64_t /*sessionId*/) {}
void SetConfSSID(uint64_t /*sessionId*/) {}
uint64_t GetLoginSSID() { return 0; }
uint64_t GetConfSSID() { return 0; }
void SetAccountToken(const char* /*token*/) {}
std::string GetAccountToken() { return std::string(); }
void ReportResult(uint32_t /*type*/, const void* /*record*/, uint32_t /*length*/, const void* /*extra*/, uint32_t /*extraLength*/) {}
uint32_t SendText(uint64_t /*sessionId*/, const std::string& /*text*/) { return 1; }

}  // namespace DcsAdp

void MtDcsCallBack(TWsCallbackMsg /*msg*/) {}
