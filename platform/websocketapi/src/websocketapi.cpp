// Placeholder: the library's sessions on the WebSocket wrapper.
#include "websocketapi/websocketapi.h"

uint32_t InitWebSocket() { return kWsCreateFailed; }
uint32_t InitWebSocket(const TWsInitOption&) { return kWsCreateFailed; }
uint32_t ConnectWebSocket(const char*, int, int, PfWsUserCallBack) { return kWsNotInited; }
uint32_t SendWebSocketMsg(uint64_t, const char*) { return kWsNotInited; }
uint32_t CloseWebSocket(uint64_t) { return kWsNotInited; }
uint32_t DestoryWebSocket() { return kWsNotInited; }
int32_t GetWebSocketState(const char*, int, int) { return -1; }
std::string MakeWsSessionKey(const std::string& host, uint16_t port, uint32_t type) {
  return host + ":" + std::to_string(port) + "|" + std::to_string(type);
}
void WsSetLogSink(PfWsLogSink) {}
